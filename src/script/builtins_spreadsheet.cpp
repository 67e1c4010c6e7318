// Built-ins: workbooks.
#include "script/builtins.h"

void RegisterSpreadsheetBuiltins(TBuiltinTable& /*spreadsheet*/) {}
