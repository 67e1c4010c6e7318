// Built-ins: payments, service-amount lists and number checks.
#include "script/builtins.h"

void RegisterPaymentBuiltins(TBuiltinTable& /*accounting*/) {}
