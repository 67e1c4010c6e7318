// Built-ins: .DBF files, zip archives and the copy list.
#include "script/builtins.h"

void RegisterDbfBuiltins(TBuiltinTable& /*accounting*/) {}
