/*
 * Keeps one connection and the state that goes with it, and runs the program's reads and writes
 * through them. Reads return a dataset or throw sql::Error; writes return a WriteResult that tells
 * a refusal, still to be shown, from a missing connection, which ConnectionOk has already shown.
 * ExecWrite is the common path of single writes: WriteStatement adds a caption to its refusals and
 * Replace builds an update on top of that. Identity changes also go through a process-wide list,
 * guarded by a mutex, that decides which session's identity is published.
 */
#include "database/db_session.h"
#include "database/write_exec.h"

#include "common/dates.h"
#include "common/messages.h"

#include <algorithm>
#include <mutex>
#include <vector>

TDbSession::TDbSession(ShellServices& shell) : shell_(shell), connection_(std::make_unique<sql::Connection>()) {
    params_.sessions = std::make_shared<sql::SessionRegistry>();
}

namespace {
// The live sessions that published their identity, the last to publish at the back: the routines that serve no
// session read the identity of the one at the back. Several sessions live at once in one process (the load test's
// workstations), so a session that ends hands the value back to the one that published before it, and only the
// last leaves the default.
std::mutex g_publishersMutex;
// The pointers are not owned. A session enters the list at its first identity change and its
// destructor takes it out, so the entries point to live sessions.
std::vector<const TDbSession*> g_identityPublishers;

// Takes Session out of the list; true when it was the one publishing.
bool Withdraw(std::vector<const TDbSession*>& list, const TDbSession* session) {
    const auto self = std::find(list.begin(), list.end(), session);
    if (self == list.end()) return false;
    // Must be worked out before the erase, which invalidates the iterator.
    const bool wasPublishing = self + 1 == list.end();
    list.erase(self);
    return wasPublishing;
}
}  // namespace

TDbSession::~TDbSession() {
    // The lock is held until the other session's identity has been published, so that session can
    // neither change it nor leave the list meanwhile.
    const std::lock_guard lock(g_publishersMutex);
    if (Withdraw(g_identityPublishers, this))
        PublishIdentity(g_identityPublishers.empty() ? TSessionIdentity{} : g_identityPublishers.back()->Identity());
}

void TDbSession::ReplaceMonth(std::shared_ptr<const TMonthState> next) {
    // A null value becomes a default state, because Month() dereferences the pointer without a
    // check.
    if (!next) next = std::make_shared<const TMonthState>();
    const bool newDate = next->WorkDate != month_->WorkDate;
    month_ = std::move(next);
    // Called after the replacement, so a shell that asks for the month while redrawing gets the
    // new one.
    if (newDate) shell_.ViewDateRas();
}

void TDbSession::ChangeIdentity(const std::function<void(TSessionIdentity&)>& change) {
    const std::lock_guard lock(g_publishersMutex);
    change(identity_);
    // Taking the session out and adding it again moves it to the back without a duplicate. With A
    // then B in the list, a change in A gives B, A; when A ends, B's identity is published again,
    // but if B ends first, nothing is republished.
    Withdraw(g_identityPublishers, this);
    g_identityPublishers.push_back(this);
    PublishIdentity(identity_);
}

void TDbSession::SetConnectionIdentity(const QString& host, int port, const QString& database) {
    ChangeIdentity([&](TSessionIdentity& i) {
        i.DatabaseHost = host;
        i.DatabasePort = port;
        i.DatabaseName = database;
    });
}

void TDbSession::SetLanguageCode(const QString& code) {
    ChangeIdentity([&](TSessionIdentity& i) { i.LanguageCode = code; });
}

void TDbSession::SetAuthor(const TAuthor& author) {
    author_ = author;
    // Setting the same user again, for example with rights read anew, updates author_ but does not
    // publish, so it does not push this session ahead of the others.
    if (identity_.UserId != author.Id) ChangeIdentity([&](TSessionIdentity& i) { i.UserId = author.Id; });
}

void TDbSession::ChangeMonth(const std::function<void(TMonthState&)>& change) {
    // The change works on a copy, so readers holding MonthValue() keep their state, and a change
    // that throws leaves the month as it was.
    TMonthState next = *month_;
    change(next);
    ReplaceMonth(std::move(next));
}

void TDbSession::SetWorkDate(double date) {
    ChangeMonth([date](TMonthState& m) { m.WorkDate = date; });
}

sql::Connection* TDbSession::ConnectionOk() {
    if (connection_->Connected()) return connection_.get();
    try {
        // Thrown inside the try so that missing settings take the same way out as a failed
        // connect: last error set, one box, null returned.
        if (!haveParams_) throw sql::Error(0, QStringLiteral("The database connection is not set up"));
        connection_->Connect(params_);
        return connection_.get();
    } catch (const sql::Error& e) {
        SetLastError(e.Message());
        ShowError(nullptr, DbErrorText(e), true);
        return nullptr;
    }
}

QString DbErrorText(const sql::Error& e) {
    if (sql::IsConnectionLoss(e.Code())) return kNoServerText + QStringLiteral(": ") + e.Message();
    if (sql::IsLockConflict(e.Code())) return kRowsBusyText + QStringLiteral(" (") + e.Message() + u')';
    return e.Message();
}

std::unique_ptr<sql::Dataset> TDbSession::OpenRead(const QStringList& lines, const QVariantMap& params) {
    sql::Connection* c = ConnectionOk();
    // ConnectionOk has just stored the reason in LastError(), so the exception carries it on; the
    // fixed text serves only when that reason is empty.
    if (!c) throw sql::Error(2006, LastError().isEmpty() ? QStringLiteral("no connection") : LastError());
    sql::Query q(*c);
    for (const QString& l : lines) q.Add(l);
    for (auto it = params.constBegin(); it != params.constEnd(); ++it) q.Bind(it.key(), it.value());
    return q.Open();
}

// Connects without ConnectionOk because that would show a box; here the error is thrown and
// ServerAlive decides by showError whether the user sees it.
std::unique_ptr<sql::Dataset> TDbSession::ReadServer(const QString& statement) {
    if (!connection_->Connected()) {
        if (!haveParams_) throw sql::Error(0, QStringLiteral("The database connection is not set up"));
        connection_->Connect(params_);
    }
    return connection_->Open(statement);
}

bool TDbSession::ServerAlive(bool showError) {
    ClearLastError();
    try {
        ReadServer(QStringLiteral("select 1"));
        return true;
    } catch (const sql::Error& e) {
        SetLastError(e.Message());
        if (showError) ShowError(nullptr, DbErrorText(e), true);
        return false;
    }
}

WriteResult ExecTransaction(TDbSession& db, const std::function<void(sql::Connection&)>& body,
                            const sql::TransactionOptions& options) {
    sql::Connection* c = db.ConnectionOk();
    if (!c) return WriteResult::AlreadyShown();
    // Read before the transaction starts, since a failure may change the connection's state by the
    // time the catch needs the answer.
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

WriteResult ExecWrite(TDbSession& db, const QStringList& lines, const QVariantMap& params, quint64* affected,
                      quint64* insertId) {
    if (affected) *affected = 0;
    if (insertId) *insertId = 0;
    sql::Connection* c = db.ConnectionOk();
    if (!c) return WriteResult::AlreadyShown();
    // The counts are gathered in locals and copied out only after success, so a caller of a
    // refused write finds the zeros set above.
    quint64 n = 0, id = 0;
    try {
        sql::RunWrite(*c, [&](sql::Connection& conn) {
            sql::Query q(conn);
            for (const QString& l : lines) q.Add(l);
            for (auto it = params.constBegin(); it != params.constEnd(); ++it) q.Bind(it.key(), it.value());
            n = q.Exec();
            // Read right after the statement, before another one on this connection can replace
            // the id.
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

WriteResult ExecDefinition(TDbSession& db, const QString& statement) {
    sql::Connection* c = db.ConnectionOk();
    if (!c) return WriteResult::AlreadyShown();
    try {
        // Runs the text as it stands, with no bound parameters and without RunWrite, so the caller
        // must quote names and values itself.
        c->Execute(statement);
    } catch (const sql::Error& e) {
        return WriteResult::Refusal(e.Message());
    }
    return WriteResult::Written();
}

WriteResult TDbSession::WriteStatement(const QStringList& lines, const QVariantMap& params, const QString& errorKey,
                                       const QString& table, quint64* affected) {
    WriteResult r = ExecWrite(*this, lines, params, affected);
    // Only a refusal gets the caption; a missing connection has been shown already and passes
    // unchanged.
    if (r.Refused()) r.Message = shell_.GetLangItem(errorKey, QString()) + "\"" + table + "\" " + r.Message;
    return r;
}

ModelResult<bool> TDbSession::Replace(const QString& table, const QString& field, const sql::ColumnValues& where,
                                      const QString& value) {
    quint64 n = 0;
    QVariantMap params{{QStringLiteral("value"), value}};
    // Built before the write because params serves both calls: it goes in here holding the new
    // value and is then bound to the whole statement.
    const QString condition = sql::EqualColumns(where, params);
    WriteResult written = WriteStatement({QStringLiteral("update %1 set %2=:value where ")
                                                  .arg(sql::QuoteName(table.toLower()), sql::QuoteName(field)) +
                                              condition + u';'},
                                         params, QStringLiteral("ErrCorTableEntries"), table, &n);
    if (!written.Ok()) return written;
    return n > 0;
}
