// The call framework of the three built-in libraries (general, accounting and database, spreadsheet).
//
// Compiled code calls a built-in by library and entry index; the interpreter evaluates the call's arguments
// into its argument slots and calls the routine registered for that entry with a TCall. Each family of
// built-ins lives in a file of its own and registers its routines in the library's dispatch table through its
// Register... function; an entry no family has registered raises "Function ... is not available" when called.
//
// Conventions every routine follows:
//   - arguments are counted from 0 here (the first argument of the call is Arg(0));
//   - an argument position the call left out reads as the integer 0, never as a value of an earlier call;
//   - a routine converts each argument to the kind it expects with the accessors below (N number, I 32-bit
//     integer rounded half to even, C text, L logical, D date-time); a value that cannot be converted raises
//     EVariantError, which ends the run;
//   - a routine that fails raises EScriptError (or lets EVariantError, sql::Error... pass); the run ends and
//     the caller of the interpreter reports the message;
//   - state a family keeps between calls (open files, workbooks, xBase tables...) lives in the analyzer:
//     TLexicalAnalyzer::State<T>() gives the family's own object, destroyed with the analyzer.
#pragma once

#include "platform/value.h"

#include <QString>

#include <stdexcept>
#include <vector>

class TLexicalAnalyzer;

// A run-time error of a script: a built-in that fails, a division by zero, a field that cannot be read.
class EScriptError : public std::runtime_error {
public:
    explicit EScriptError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

private:
    QString message_;
};

// The message of any exception that leaves a script run (EScriptError, EVariantError, ESyntaxError,
// sql::Error, std::exception).
QString ScriptErrorMessage(const std::exception& error);

// One call of a built-in: the analyzer it runs in and the evaluated arguments.
struct TCall {
    TLexicalAnalyzer& An;
    const Value* Slots;  // the interpreter's argument slots
    int Count;           // the number of arguments the call passed

    // Argument k (from 0); the integer 0 when the call passed fewer arguments.
    const Value& Arg(int k) const { return k < Count ? Slots[k] : ZeroArg(); }
    bool Has(int k) const { return k < Count; }
    double N(int k) const { return Arg(k).ToNumber(); }
    int I(int k) const { return Arg(k).ToInteger(); }
    QString C(int k) const { return Arg(k).ToText(); }
    bool L(int k) const { return Arg(k).ToLogical(); }
    double D(int k) const { return Arg(k).ToDate(); }

    static const Value& ZeroArg();
};

using TBuiltin = Value (*)(TCall& call);

// The dispatch table of one library, indexed like its directory (script/functions.h).
class TBuiltinTable {
public:
    explicit TBuiltinTable(int size) : fns_(static_cast<std::size_t>(size), nullptr) {}
    void Set(int index, TBuiltin fn) { fns_.at(static_cast<std::size_t>(index)) = fn; }
    TBuiltin Get(int index) const {
        return index >= 0 && static_cast<std::size_t>(index) < fns_.size() ? fns_[static_cast<std::size_t>(index)]
                                                                            : nullptr;
    }
    int Size() const { return static_cast<int>(fns_.size()); }

private:
    std::vector<TBuiltin> fns_;
};

// The dispatch tables, filled once on first use by the Register... functions below.
const TBuiltinTable& GeneralBuiltins();
const TBuiltinTable& AccountingBuiltins();
const TBuiltinTable& SpreadsheetBuiltins();

// ---- families of the general library
void RegisterNumberBuiltins(TBuiltinTable& general);   // numbers, bits, number formatting (builtins_numbers.cpp)
void RegisterTextBuiltins(TBuiltinTable& general);     // texts and code pages (builtins_text.cpp)
void RegisterDateBuiltins(TBuiltinTable& general);     // dates and times (builtins_dates.cpp)
void RegisterFileBuiltins(TBuiltinTable& general);     // files, folders, system (builtins_files.cpp)
void RegisterDialogBuiltins(TBuiltinTable& general);   // dialogs and form fields (builtins_dialogs.cpp)
void RegisterTableBuiltins(TBuiltinTable& general);    // tables and SQL (builtins_tables.cpp)

// ---- families of the accounting and database library
void RegisterAccountingBuiltins(TBuiltinTable& accounting);   // sums, services, matrices... (builtins_accounting.cpp)
// The accounting families that RegisterAccountingBuiltins fills the table with.
void RegisterSumBuiltins(TBuiltinTable& accounting);        // account sums, balances, register (builtins_sums.cpp)
void RegisterServiceBuiltins(TBuiltinTable& accounting);    // services, tariffs, meters, volumes (builtins_services.cpp)
void RegisterMatrixBuiltins(TBuiltinTable& accounting);     // result matrices (builtins_matrices.cpp)
void RegisterArchiveBuiltins(TBuiltinTable& accounting);    // script archive, constants, lookups (builtins_archive.cpp)
void RegisterPaymentBuiltins(TBuiltinTable& accounting);    // payments, amount lists, number checks (builtins_payments.cpp)
void RegisterReportControlBuiltins(TBuiltinTable& accounting);  // running report, list windows (builtins_reportctl.cpp)
void RegisterReportTableBuiltins(TBuiltinTable& accounting);  // tables of the report document (builtins_reporttables.cpp)
void RegisterDbfBuiltins(TBuiltinTable& accounting);          // .DBF files, zip archives, copy list (builtins_dbf.cpp)

// ---- the spreadsheet library
void RegisterSpreadsheetBuiltins(TBuiltinTable& spreadsheet);  // workbooks (builtins_spreadsheet.cpp)
