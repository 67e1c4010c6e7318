// Built-ins: the accounting library, filled family by family.
#include "script/builtins.h"

void RegisterAccountingBuiltins(TBuiltinTable& accounting) {
    RegisterSumBuiltins(accounting);
    RegisterServiceBuiltins(accounting);
    RegisterMatrixBuiltins(accounting);
    RegisterArchiveBuiltins(accounting);
    RegisterPaymentBuiltins(accounting);
    RegisterReportControlBuiltins(accounting);
}
