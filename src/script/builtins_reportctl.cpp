// Built-ins: controls of the running report and of list windows.
#include "script/builtins.h"

void RegisterReportControlBuiltins(TBuiltinTable& /*accounting*/) {}
