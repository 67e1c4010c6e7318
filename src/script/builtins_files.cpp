// Built-ins: files, folders and the system.
#include "script/builtins.h"

void RegisterFileBuiltins(TBuiltinTable& /*general*/) {}
