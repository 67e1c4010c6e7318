// Built-ins: numbers, bits and number formatting.
#include "script/builtins.h"

void RegisterNumberBuiltins(TBuiltinTable& /*general*/) {}
