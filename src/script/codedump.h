// A readable listing of compiled code, one operation a line: its number, operation code and name, its operands
// and its jump target. Used by the scriptc tool and by the tests of the compiler.
#pragma once

#include "platform/operinfo.h"
#include "script/tables.h"

#include <QString>

struct CodeDumpNames {
    const TVars* Vars = nullptr;  // with the tables, variables, arrays and procedures are shown by name
    const TArrays* Arrays = nullptr;
    const TProcs* Procs = nullptr;
};

// One operand: a variable name (or V<index>), ALIAS.FIELD, R<n> for the result of operation n, a number, a
// "string", a {date}, .T./.F., _ for an empty operand.
QString DumpOperand(const TOperand& operand, const CodeDumpNames& names = {});
// One operation, without its number: "<code> <name>[#index] operands [-> target]", e.g. "38 :=#1 X, 5",
// "18 call#30 SUBSTR(S, 2)", "42 if R1 -> 4".
QString DumpOperation(const TOperInfo& operation, const CodeDumpNames& names = {});
// The whole list, "n: operation" per line, each line ended by "\n". Lines are numbered from 1 as result
// references count operations (R3 is the value of line 3); jump targets are the 0-based indexes the operations
// hold, so "-> 3" goes to line 4.
QString DumpCode(const TOperList& code, const CodeDumpNames& names = {});
