#include "database/dmform.h"
#include "database/write_exec.h"

#include "common/captions.h"
#include "common/messages.h"
#include "platform/appdirs.h"

#include <QDir>
#include <QSysInfo>
#include <QTimer>

const QStringList& TDMform::RequiredTables() {
    static const QStringList kTables = {
        // system tables
        "access", "barcode", "files", "filters", "forme", "forml", "ico", "interface", "language", "listings",
        "photo", "procedures", "reports", "setup", "template", "constant", "accessf", "jurop",
        // required domain tables
        "accounts", "houses", "price", "priceval", "streets", "registered", "services", "reg_accounts", "recalc",
        "pay", "kkm_pay", "kkm_inkass", "counters", "countersval", "countershome", "countersvalhome", "measure",
        "reg_uni", "orders", "sector", "org", "bank", "orgpay", "reg_houses", "balance_start"};
    return kTables;
}

TDMform::TDMform(ShellServices& shell) : shell_(shell), connection_(std::make_unique<sql::Connection>()) {
    params_.sessions = std::make_shared<sql::SessionRegistry>();
    VersionText = QStringLiteral("15.5.0.25 SQL");
    VersionDate = QStringLiteral("19.07.2020");
    ExchangeVersion = QStringLiteral("13.1.0.3 от 26.12.2019");
    ProductName = QStringLiteral("Rents Zolt Talvex");
    ProductNameRu = QStringLiteral("Квартплата Золта SQL");
    TableNames = RequiredTables();
}

TDMform::~TDMform() { EndSession(); }

sql::Connection* TDMform::ConnectionOk() {
    if (connection_->Connected()) return connection_.get();
    try {
        if (!haveParams_) throw sql::Error(0, QStringLiteral("The database connection is not set up"));
        connection_->Connect(params_);
        return connection_.get();
    } catch (const sql::Error& e) {
        LastError = e.Message();
        ShowError(nullptr, DbErrorText(e), true);
        return nullptr;
    }
}

QString DbErrorText(const sql::Error& e) {
    if (sql::IsConnectionLoss(e.Code())) return kNoServerText + QStringLiteral(": ") + e.Message();
    if (sql::IsLockConflict(e.Code())) return kRowsBusyText + QStringLiteral(" (") + e.Message() + u')';
    return e.Message();
}

bool TDMform::Connection(const QString& host, const QString& /*protocol*/, const QString& user,
                         const QString& password, const QString& database, int port) {
    params_.user = user;
    params_.password = password;
    params_.host = host;
    params_.port = port;
    params_.database = database;
    haveParams_ = true;
    shell_.DatabaseHost = host;
    shell_.DatabasePort = port;
    shell_.DatabaseName = database;
    try {
        EndSession();
        connection_->Connect(params_);
        BeatSession();
        return true;
    } catch (const sql::Error& e) {
        LastError = e.Message();
        ShowError(nullptr, e.Message(), true);
        return false;
    }
}

void TDMform::Disconnect() {
    EndSession();
    if (connection_->Connected()) connection_->Disconnect();
}

bool TDMform::UseDbase() {
    const QString name = shell_.DatabaseName;
    sql::Connection* c = ConnectionOk();
    if (!c) return false;
    try {
        if (sessionDatabase_ != name) EndSession();
        c->Use(name);
        params_.database = name;
        BeatSession();
        return true;
    } catch (const sql::Error& e) {
        ShowError(nullptr, QStringLiteral("DBase \"%1\" ").arg(name) + CapError + e.Message(), true);
        return false;
    }
}

std::unique_ptr<sql::Dataset> TDMform::OpenRead(const QStringList& lines, const QVariantMap& params) {
    sql::Connection* c = ConnectionOk();
    if (!c) throw sql::Error(2006, LastError.isEmpty() ? QStringLiteral("no connection") : LastError);
    sql::Query q(*c);
    for (const QString& l : lines) q.Add(l);
    for (auto it = params.constBegin(); it != params.constEnd(); ++it) q.Bind(it.key(), it.value());
    return q.Open();
}

WriteResult ExecTransaction(TDMform& dm, const std::function<void(sql::Connection&)>& body,
                            const sql::TransactionOptions& options) {
    sql::Connection* c = dm.ConnectionOk();
    if (!c) return WriteResult::AlreadyShown();
    const bool nested = c->InTransaction();
    try {
        sql::RunTransaction(*c, body, options);
        return WriteResult::Written();
    } catch (const sql::Error& e) {
        // Nested use is a fault of the program, not a refused statement: it goes on to the outer transaction,
        // which fails whole and reports it.
        if (nested) throw;
        return WriteResult::Refusal(DbErrorText(e));
    }
}

WriteResult ExecWrite(TDMform& dm, const QStringList& lines, const QVariantMap& params, quint64* affected,
                      quint64* insertId) {
    if (affected) *affected = 0;
    if (insertId) *insertId = 0;
    sql::Connection* c = dm.ConnectionOk();
    if (!c) return WriteResult::AlreadyShown();
    quint64 n = 0, id = 0;
    try {
        sql::RunWrite(*c, [&](sql::Connection& conn) {
            sql::Query q(conn);
            for (const QString& l : lines) q.Add(l);
            for (auto it = params.constBegin(); it != params.constEnd(); ++it) q.Bind(it.key(), it.value());
            n = q.Exec();
            id = conn.LastInsertId();
        });
    } catch (const sql::Error& e) {
        // Inside a transaction the failed write also fails the transaction (RunWrite marks it).
        return WriteResult::Refusal(DbErrorText(e));
    }
    if (affected) *affected = n;
    if (insertId) *insertId = id;
    return WriteResult::Written();
}

bool TDMform::WriteStatement(const QStringList& lines, const QVariantMap& params, const QString& errorKey,
                             const QString& table, quint64* affected) {
    const WriteResult r = ExecWrite(*this, lines, params, affected);
    if (r.Refused())
        ShowError(nullptr, shell_.GetLangItem(errorKey, QString()) + "\"" + table + "\" " + r.Message, true);
    return r.Ok();
}

bool TDMform::Replace(const QString& table, const QString& field, const sql::ColumnValues& where, const QString& value) {
    quint64 n = 0;
    QVariantMap params{{QStringLiteral("value"), value}};
    const QString condition = sql::EqualColumns(where, params);
    const bool ok = WriteStatement({QStringLiteral("update %1 set %2=:value where ")
                                            .arg(sql::QuoteName(table.toLower()), sql::QuoteName(field)) +
                                        condition + u';'},
                                   params, QStringLiteral("ErrCorTableEntries"), table, &n);
    return ok && n > 0;
}

void TDMform::SetCurrentFolder() { QDir::setCurrent(appdirs::ProgramFolder()); }

QString TDMform::GetCurrentFolder(const QString& slash) const {
    QString dir = appdirs::ProgramFolder();
    if ((slash == QLatin1String("\\") || slash == QLatin1String("/")) && !dir.endsWith('/') && !dir.endsWith('\\'))
        dir += '/';
    return dir;
}

QString TDMform::GetFullPathPgm() const { return GetCurrentFolder(QStringLiteral("/")); }

QString TDMform::ComputerName() const { return QSysInfo::machineHostName(); }

void TDMform::MarkChanged(const QString& table, int id, const QString& action) {
    Changed = true;
    ChangedTable = table;
    ChangedId = id;
    ChangedAction = action;
}
