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

#include <cstdint>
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

// What a built-in may change outside the running script. Every entry of a dispatch table declares it where it is
// registered; an analyzer in read-only mode (text typed by a user who does not administer the base) refuses the
// call before the routine runs when the effect is a write, and CallBuiltin below is the one place that decides.
enum class TEffectKind : std::uint8_t {
    Reads,        // computes, reads the base, asks the user: free in every mode (a read-only run's statements pass
                  // the typed-SQL guard on the connection, database/typed_run.h)
    ReadsFile,    // reads files or folders named by its arguments (ReadArgs)
    SqlText,      // runs SQL text the script gives: in read-only mode under the base's cap on a read
    WritesBase,   // inserts, updates or deletes rows
    WritesFile,   // writes, moves or deletes files and folders
    RunsProgram,  // starts another program
};

struct TEffect {
    TEffectKind Kind = TEffectKind::Reads;
    // WritesFile: the arguments (from 0) that name the files written, or the argument that is the handle of a
    // file opened earlier. A read-only run may write a file only when every one of them lies in the user's
    // temporary folder or the scripts' work folder; a file writer that names none is always refused.
    std::int8_t PathArg1 = -1;
    std::int8_t PathArg2 = -1;
    std::int8_t HandleArg = -1;
    // The arguments (a bit each, from 0) that name a file or folder the built-in reads, whatever its kind (a copy
    // reads its source, an archive the files it packs). A read-only run reads only inside the scripts' work
    // folder and the temporary folder, and files the user picked in a file dialog of the run; the program's
    // settings, connection and database-list files never.
    std::uint64_t ReadArgs = 0;
};

namespace effect {
constexpr TEffect Reads{TEffectKind::Reads};
constexpr TEffect ReadsFile{TEffectKind::ReadsFile};  // checks the paths it reads itself (FileReadRefusal)
constexpr TEffect SqlText{TEffectKind::SqlText};
constexpr TEffect WritesBase{TEffectKind::WritesBase};
constexpr TEffect RunsProgram{TEffectKind::RunsProgram};
constexpr TEffect WritesFile{TEffectKind::WritesFile};  // no file named: refused in a read-only run
constexpr TEffect WritesFileAt(int pathArg, int pathArg2 = -1) {
    return {TEffectKind::WritesFile, static_cast<std::int8_t>(pathArg), static_cast<std::int8_t>(pathArg2)};
}
constexpr TEffect WritesFileByHandle(int handleArg) {
    return {TEffectKind::WritesFile, -1, -1, static_cast<std::int8_t>(handleArg)};
}
// The bits of arguments from..to (from 0, both included).
constexpr std::uint64_t Args(int from, int to) {
    std::uint64_t bits = 0;
    for (int k = from; k <= to; ++k) bits |= std::uint64_t(1) << k;
    return bits;
}
constexpr TEffect ReadsFileAt(int pathArg, int pathArg2 = -1) {
    return {TEffectKind::ReadsFile, -1, -1, -1, Args(pathArg, pathArg) | (pathArg2 >= 0 ? Args(pathArg2, pathArg2) : 0)};
}
// An effect that also reads the files of the given arguments.
constexpr TEffect AlsoReads(TEffect e, std::uint64_t args) {
    e.ReadArgs |= args;
    return e;
}
}  // namespace effect

// One entry of a dispatch table: the routine and what it may change.
struct TBuiltinEntry {
    TBuiltin Fn = nullptr;
    TEffect Effect;
};

// The dispatch table of one library, indexed like its directory (script/functions.h).
class TBuiltinTable {
public:
    explicit TBuiltinTable(int size) : entries_(static_cast<std::size_t>(size)) {}
    void Set(int index, TBuiltin fn, TEffect effect) { entries_.at(static_cast<std::size_t>(index)) = {fn, effect}; }
    TBuiltin Get(int index) const {
        const TBuiltinEntry* e = Entry(index);
        return e ? e->Fn : nullptr;
    }
    // The entry of an index; null when no routine is registered there.
    const TBuiltinEntry* Entry(int index) const {
        return index >= 0 && static_cast<std::size_t>(index) < entries_.size() &&
                       entries_[static_cast<std::size_t>(index)].Fn
                   ? &entries_[static_cast<std::size_t>(index)]
                   : nullptr;
    }
    int Size() const { return static_cast<int>(entries_.size()); }

private:
    std::vector<TBuiltinEntry> entries_;
};

// The refusals of a read-only run.
inline const QString kWriteBaseRefused = QStringLiteral("Запись в базу из формулы недоступна: нет прав администратора");
inline const QString kWriteFileRefused =
    QStringLiteral("Запись файла вне временной папки из формулы недоступна: нет прав администратора");
inline const QString kRunProgramRefused = QStringLiteral("Запуск программ из формулы недоступен: нет прав администратора");

// Calls the entry's routine, first checking its effect against the analyzer's read-only mode: a refused call
// raises EScriptError with one of the texts above (the run ends) and the routine does not run. In read-only mode
// an SqlText routine runs inside a read-only transaction of the data module's connection, so the server refuses
// any statement it reaches that would write (reported with the first text).
Value CallBuiltin(const TBuiltinEntry& entry, TCall& call);
// A file the user picked in a file dialog of the run (GETFILE, GETPICT, PUTFILE): a read-only run may read it.
void NotePickedFile(TLexicalAnalyzer& an, const QString& path);
// Why a read-only run may not read the file or folder; empty when it may. The path is judged by its real path
// (protectedfiles::RealPath); the message names Shown when given (the name the script wrote), else the path.
QString FileReadRefusal(TLexicalAnalyzer& an, const QString& path, const QString& shown = QString());
// Whether a file path lies in a folder a read-only run may write to (the user's temporary folder, the scripts'
// work folder).
bool IsScratchPath(const QString& path);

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
