// Built-ins: account sums, services, matrices and the other accounting built-ins.
#include "script/builtins.h"

void RegisterAccountingBuiltins(TBuiltinTable& /*accounting*/) {}
