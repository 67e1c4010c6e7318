// Built-ins: tables and SQL.
#include "script/builtins.h"

void RegisterTableBuiltins(TBuiltinTable& /*general*/) {}
