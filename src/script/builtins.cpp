/*
 * Decides whether a built-in may run and builds the three dispatch tables the calls are looked up
 * in. Outside read-only mode a call goes straight to its routine; in that mode the entry's
 * declared effect picks the checks, which finish before the routine starts. File checks compare
 * resolved paths with the scratch folders and with the picks kept in the analyzer's state, so a
 * pick must be noted before the file is read. Refusals and server errors raised on the way are
 * turned into script errors.
 */
#include "script/builtins.h"

#include "database/db_session.h"
#include "database/typed_run.h"
#include "database/typed_sql.h"
#include "platform/protected_files.h"
#include "platform/sql.h"
#include "script/analyzer.h"
#include "script/builtins_files.h"
#include "script/functions.h"
#include "script/lent_module.h"

#include <QDir>
#include <QFileInfo>


// Tries the types that carry their own QString message first; anything else falls back to what(),
// read as UTF-8.
QString ScriptErrorMessage(const std::exception& error) {
    if (auto* e = dynamic_cast<const EScriptError*>(&error)) return e->Message();
    if (auto* e = dynamic_cast<const EVariantError*>(&error)) return e->Message();
    if (auto* e = dynamic_cast<const ESyntaxError*>(&error)) return e->Text();
    if (auto* e = dynamic_cast<const sql::Error*>(&error)) return e->Message();
    if (auto* e = dynamic_cast<const typedsql::TRefusal*>(&error)) return e->Message();
    return QString::fromUtf8(error.what());
}

// Static because Arg returns a reference, which must outlive this call.
const Value& TCall::ZeroArg() {
    static const Value zero(0);
    return zero;
}

namespace {

// The folder's real path with a closing "/", so that "/tmp/x" is not taken for a place inside "/tm".
QString FolderPrefix(const QString& folder) { return protectedfiles::RealPath(folder) + QLatin1Char('/'); }

// Gathers the paths from the path arguments and the open handle, then demands that each one is
// non-empty, lies in a scratch folder and is not a protected file; one failing path refuses the
// whole call.
bool FileWriteAllowed(const TEffect& effect, TCall& call) {
    std::vector<QString> paths;
    for (const int k : {int(effect.PathArg1), int(effect.PathArg2)})
        if (k >= 0) paths.push_back(ScriptFilePath(call.An, call.C(k)));
    if (effect.HandleArg >= 0) {
        const int handle = call.I(effect.HandleArg);
        QString path;
        for (const TScriptTextFile& f : ScriptTextFiles(call.An))
            if (f.Handle == handle && f.File) path = f.Path;
        // A handle that is not open writes nothing: the routine answers for it as it always does.
        if (path.isEmpty()) return true;
        paths.push_back(path);
    }
    if (paths.empty()) return false;
    for (const QString& p : paths)
        if (p.isEmpty() || !IsScratchPath(p) || protectedfiles::Contains(p)) return false;
    return true;
}

// The files the user picked in file dialogs of the analyzer's run, their links resolved.
struct TPickedFiles : TAnalyzerState {
    // Lives in the analyzer's state, so a pick stays valid until the analyzer is destroyed.
    QStringList Paths;
};

// Every file or folder the call names in its read arguments may be read by a read-only run.
void CheckFileReads(const TEffect& effect, TCall& call) {
    // Stops at 64 because ReadArgs has 64 bits and a wider shift is undefined. ReadArgs 5 (bits 0
    // and 2) checks arguments 0 and 2; with two arguments passed only 0 is checked, so an omitted
    // one is not taken for a file named "0".
    for (int k = 0; k < call.Count && k < 64; ++k)
        if (effect.ReadArgs & (std::uint64_t(1) << k))
            if (const QString refusal = FileReadRefusal(call.An, ScriptFilePath(call.An, call.C(k))); !refusal.isEmpty())
                throw EScriptError(refusal);
}

// An SQL-text built-in of a read-only run: it runs inside the run held on the connection (every statement judged
// by the typed-SQL guard, typedsql::TReadOnlyRun; a run of its own when the caller holds none) and under the
// base's cap on what a read brings.
Value CallInReadOnlyRun(const TBuiltinEntry& entry, TCall& call) {
    TDbSession* dm = LentSession(call.An);
    if (!dm) return entry.Fn(call);
    const typedsql::TReadOnlyRun run(*dm);
    if (!run.Active()) return entry.Fn(call);
    // Declared after the run, so the cap is lifted before the run ends.
    const sql::ScopedReadCap cap(&dm->Conn(), run.Limits().Cap());
    return entry.Fn(call);
}

// The run's refusals and the server's limits as the run's messages.
[[noreturn]] void ThrowReadOnlyError(const sql::Error& e, TLexicalAnalyzer& an) {
    if (e.Code() == sql::kReadOnlyTransaction) throw EScriptError(kWriteBaseRefused);
    // Default limits serve for the message unless a run is still held on the connection.
    typedsql::TLimits limits;
    if (TDbSession* dm = LentSession(an))
        if (const typedsql::TReadOnlyRun* run = typedsql::TReadOnlyRun::Of(&dm->Conn())) limits = run->Limits();
    if (const QString stopped = typedsql::StoppedMessage(e.Code(), limits); !stopped.isEmpty()) throw EScriptError(stopped);
    if (e.Code() == sql::kResultTooLarge || e.Code() == sql::kRowTooLarge) throw EScriptError(e.Message());
    throw e;
}

Value CallReadOnly(const TBuiltinEntry& entry, TCall& call) {
    switch (entry.Effect.Kind) {
    case TEffectKind::Reads:
    case TEffectKind::ReadsFile: CheckFileReads(entry.Effect, call); return entry.Fn(call);
    case TEffectKind::SqlText: return CallInReadOnlyRun(entry, call);
    case TEffectKind::WritesBase: throw EScriptError(kWriteBaseRefused);
    case TEffectKind::RunsProgram: throw EScriptError(kRunProgramRefused);
    case TEffectKind::WritesFile:
        // Tested before the reads, so a call failing both reports the write refusal.
        if (!FileWriteAllowed(entry.Effect, call)) throw EScriptError(kWriteFileRefused);
        CheckFileReads(entry.Effect, call);
        return entry.Fn(call);
    }
    // Reached only by a Kind outside the enumerators, which is refused like a write to the base.
    throw EScriptError(kWriteBaseRefused);
}

}  // namespace

// With a real temporary folder "/tmp" the prefix is "/tmp/": "/tmp/a.txt" passes, while
// "/tmpx/a.txt" and "/tmp" itself do not.
bool IsScratchPath(const QString& path) {
    const QString real = protectedfiles::RealPath(path);
    if (real.isEmpty()) return false;
    for (const QString& folder : {QDir::tempPath(), ScriptWorkFolder()})
        if (real.startsWith(FolderPrefix(folder))) return true;
    return false;
}

void NotePickedFile(TLexicalAnalyzer& an, const QString& path) {
    // Stored resolved because FileReadRefusal looks up the resolved path.
    if (!path.isEmpty()) an.State<TPickedFiles>().Paths << protectedfiles::RealPath(path);
}

QString FileReadRefusal(TLexicalAnalyzer& an, const QString& path, const QString& named) {
    const QString shown = QDir::toNativeSeparators(named.isEmpty() ? path : named);
    if (path.isEmpty()) return {};
    // Comes before the scratch and picked tests, so a protected file is refused even when the user
    // picked it.
    if (protectedfiles::Contains(path))
        return QStringLiteral("Чтение файла «%1» из формулы недоступно: файлы настроек и подключения программы "
                              "не читаются")
            .arg(shown);
    if (IsScratchPath(path) || an.State<TPickedFiles>().Paths.contains(protectedfiles::RealPath(path))) return {};
    return QStringLiteral("Чтение файла «%1» из формулы недоступно: читать можно только в рабочей папке скриптов, "
                          "во временной папке и файлы, выбранные в диалоге")
        .arg(shown);
}

Value CallBuiltin(const TBuiltinEntry& entry, TCall& call) {
    if (!call.An.ReadOnly) return entry.Fn(call);
    try {
        return CallReadOnly(entry, call);
    } catch (const typedsql::TRefusal& e) {
        // A refused change gets the same text as any other write to the base; other refusals keep
        // their own message.
        throw EScriptError(e.Change() ? kWriteBaseRefused : e.Message());
    } catch (const sql::Error& e) {
        ThrowReadOnlyError(e, call.An);
    }
}

const TBuiltinTable& GeneralBuiltins() {
    static const TBuiltinTable table = [] {
        // Sized by the library's directory, so registering an index beyond it throws from Set's
        // at() while the table is being built.
        TBuiltinTable t(static_cast<int>(GeneralFunctions().size()));
        RegisterNumberBuiltins(t);
        RegisterTextBuiltins(t);
        RegisterDateBuiltins(t);
        RegisterFileBuiltins(t);
        RegisterDialogBuiltins(t);
        RegisterTableBuiltins(t);
        return t;
    }();
    return table;
}

const TBuiltinTable& AccountingBuiltins() {
    static const TBuiltinTable table = [] {
        // The families share one table: a later one setting an index already taken replaces the
        // earlier routine and its effect.
        TBuiltinTable t(static_cast<int>(AccountingFunctions().size()));
        RegisterAccountingBuiltins(t);
        RegisterReportTableBuiltins(t);
        RegisterDbfBuiltins(t);
        return t;
    }();
    return table;
}

const TBuiltinTable& SpreadsheetBuiltins() {
    static const TBuiltinTable table = [] {
        TBuiltinTable t(static_cast<int>(SpreadsheetFunctions().size()));
        RegisterSpreadsheetBuiltins(t);
        return t;
    }();
    return table;
}
