// Built-ins: texts and code pages.
#include "script/builtins.h"

void RegisterTextBuiltins(TBuiltinTable& /*general*/) {}
