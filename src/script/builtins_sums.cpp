// Built-ins: account sums, balances and the monthly register.
#include "script/builtins.h"

void RegisterSumBuiltins(TBuiltinTable& /*accounting*/) {}
