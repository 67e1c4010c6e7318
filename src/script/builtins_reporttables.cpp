// Built-ins: tables of the report document.
#include "script/builtins.h"

void RegisterReportTableBuiltins(TBuiltinTable& /*accounting*/) {}
