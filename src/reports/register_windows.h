// The report library in the window factory: the report runner (which asks its period in the period dialog and
// draws the bar codes of Excel reports with the definitions of the base), the report dialog, document windows, the
// register builder, the bar-code definitions and the advertising blocks.
#pragma once

class TDMform;
class WindowFactory;

namespace reports {
void Register(WindowFactory& factory, TDMform& dm);
}  // namespace reports
