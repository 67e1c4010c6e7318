// Built-ins: script archive, constants and record lookups.
#include "script/builtins.h"

void RegisterArchiveBuiltins(TBuiltinTable& /*accounting*/) {}
