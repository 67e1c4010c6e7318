#include "script/builtins.h"

#include "database/db_session.h"
#include "database/typed_sql.h"
#include "platform/sql.h"
#include "script/analyzer.h"
#include "script/builtins_files.h"
#include "script/functions.h"
#include "script/lent_module.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

QString ScriptErrorMessage(const std::exception& error) {
    if (auto* e = dynamic_cast<const EScriptError*>(&error)) return e->Message();
    if (auto* e = dynamic_cast<const EVariantError*>(&error)) return e->Message();
    if (auto* e = dynamic_cast<const ESyntaxError*>(&error)) return e->Text();
    if (auto* e = dynamic_cast<const sql::Error*>(&error)) return e->Message();
    return QString::fromUtf8(error.what());
}

const Value& TCall::ZeroArg() {
    static const Value zero(0);
    return zero;
}

namespace {

// The folder's real path with a closing "/", so that "/tmp/x" is not taken for a place inside "/tm".
QString FolderPrefix(const QString& folder) {
    const QString real = QFileInfo(folder).canonicalFilePath();
    return (real.isEmpty() ? QDir::cleanPath(folder) : real) + QLatin1Char('/');
}

// The path with its links resolved: the file's own when it exists, else its folder's (the file may not exist yet).
QString RealPath(const QString& path) {
    const QFileInfo info(QDir::cleanPath(path));
    if (const QString whole = info.canonicalFilePath(); !whole.isEmpty()) return whole;
    const QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
    return (dir.isEmpty() ? info.absolutePath() : dir) + QLatin1Char('/') + info.fileName();
}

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
        if (p.isEmpty() || !IsScratchPath(p)) return false;
    return true;
}

// The rights typed SQL is judged by and the base's limits of a read-only run, read once per analyzer.
struct TTypedSqlState : TAnalyzerState {
    std::optional<typedsql::TRights> Rights;
    std::optional<typedsql::TLimits> Limits;
};

// An SQL-text built-in of a read-only run: every statement it sends is judged by the typed-SQL guard first (the
// text's words, then the server's own reading of it) and runs in a read-only transaction under the base's
// statement time limit and cap on what a read brings.
Value CallInReadOnlyTransaction(const TBuiltinEntry& entry, TCall& call) {
    TDbSession* dm = LentSession(call.An);
    sql::Connection* conn = dm ? dm->ConnectionOk() : nullptr;
    if (!conn) return entry.Fn(call);
    auto& state = call.An.State<TTypedSqlState>();
    if (!state.Rights) state.Rights = typedsql::ReadRights(*dm);
    if (!state.Limits) state.Limits = typedsql::Limits(*dm);
    // The names are read once; the user and the rights are the session's at this call.
    typedsql::TRights& rights = *state.Rights;
    rights.Restricted = dm->TypedTextReadOnly();
    rights.Rights = dm->AuthorRights();
    const typedsql::TLimits& limits = *state.Limits;
    try {
        sql::ReadOnlyTransaction run(conn, limits.Seconds, [&rights, conn](const QString& statement) {
            const QString refusal = typedsql::StatementRefusal(*conn, statement, rights, QStringLiteral("Запрос"));
            if (!refusal.isEmpty()) throw EScriptError(refusal);
        });
        const sql::ScopedReadCap cap(conn, limits.Cap());
        return entry.Fn(call);
    } catch (const sql::Error& e) {
        if (e.Code() == sql::kReadOnlyTransaction) throw EScriptError(kWriteBaseRefused);
        if (e.Code() == sql::kStatementTimeout)
            throw EScriptError(QStringLiteral("Запрос остановлен: он выполнялся дольше %1 с").arg(limits.Seconds));
        if (e.Code() == sql::kResultTooLarge) throw EScriptError(e.Message());
        throw;
    }
}

}  // namespace

bool IsScratchPath(const QString& path) {
    const QString real = RealPath(path);
    for (const QString& folder : {QDir::tempPath(), ScriptWorkFolder()})
        if (real.startsWith(FolderPrefix(folder))) return true;
    return false;
}

Value CallBuiltin(const TBuiltinEntry& entry, TCall& call) {
    if (!call.An.ReadOnly) return entry.Fn(call);
    switch (entry.Effect.Kind) {
    case TEffectKind::Reads: return entry.Fn(call);
    case TEffectKind::SqlText: return CallInReadOnlyTransaction(entry, call);
    case TEffectKind::WritesBase: throw EScriptError(kWriteBaseRefused);
    case TEffectKind::RunsProgram: throw EScriptError(kRunProgramRefused);
    case TEffectKind::WritesFile:
        if (!FileWriteAllowed(entry.Effect, call)) throw EScriptError(kWriteFileRefused);
        return entry.Fn(call);
    }
    throw EScriptError(kWriteBaseRefused);
}

const TBuiltinTable& GeneralBuiltins() {
    static const TBuiltinTable table = [] {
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
