// Built-ins: dialogs and form fields.
#include "script/builtins.h"

void RegisterDialogBuiltins(TBuiltinTable& /*general*/) {}
