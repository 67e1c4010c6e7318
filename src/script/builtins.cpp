#include "script/builtins.h"

#include "database/dmform.h"
#include "platform/sql.h"
#include "script/analyzer.h"
#include "script/builtins_files.h"
#include "script/functions.h"

#include <QDir>
#include <QFileInfo>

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

// The server's error for a write inside a read-only transaction.
constexpr unsigned kReadOnlyTransactionError = 1792;

Value CallInReadOnlyTransaction(const TBuiltinEntry& entry, TCall& call) {
    sql::Connection* conn = call.An.DM ? call.An.DM->ConnectionOk() : nullptr;
    if (!conn) return entry.Fn(call);
    conn->Execute(QStringLiteral("START TRANSACTION READ ONLY"));
    try {
        Value v = entry.Fn(call);
        conn->Rollback();
        return v;
    } catch (const sql::Error& e) {
        conn->Rollback();
        if (e.Code() == kReadOnlyTransactionError) throw EScriptError(kWriteBaseRefused);
        throw;
    } catch (...) {
        conn->Rollback();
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
