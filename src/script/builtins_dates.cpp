// Built-ins: dates and times.
#include "script/builtins.h"

void RegisterDateBuiltins(TBuiltinTable& /*general*/) {}
