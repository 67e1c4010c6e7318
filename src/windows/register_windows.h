// The generic windows in the window factory: lists, enumerations, the record editor, launchers, list filters,
// folder dialogs, the report list's filter, the calculator and the script test.
#pragma once

class TDMform;
class WindowFactory;

namespace windows {
void Register(WindowFactory& factory, TDMform& dm);
}  // namespace windows
