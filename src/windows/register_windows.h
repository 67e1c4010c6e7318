// The generic windows in the window factory: lists, enumerations, the record editor, launchers, list filters,
// folder dialogs, the report list's filter, the calculator and the script test.
#pragma once

class TDMform;
class WindowFactory;

namespace windows {
void Register(WindowFactory& factory, TDMform& dm);
}  // namespace windows

// Registers the calculator (command "calculator": one window on the module's tables, brought forward when open)
// and the self-test (command "test") with the window factory.
void RegisterCalculatorWindows(WindowFactory& factory, TDMform& dm);
