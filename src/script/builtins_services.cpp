// Built-ins: services, tariffs, meters and volumes.
#include "script/builtins.h"

void RegisterServiceBuiltins(TBuiltinTable& /*accounting*/) {}
