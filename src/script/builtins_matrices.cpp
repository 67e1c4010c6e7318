// Built-ins: result matrices.
#include "script/builtins.h"

void RegisterMatrixBuiltins(TBuiltinTable& /*accounting*/) {}
