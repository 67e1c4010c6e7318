// A read-only run of typed text as a state of the session's connection: while one is held, every statement sent
// on the connection passes the typed-SQL guard (typedsql::StatementRefusal: the words, then the server's own
// reading) before it reaches the server, whichever built-in, lookup, service or model built it. A new routine is
// covered without being named anywhere.
//
// The verdict on a statement is kept for the run by its template (the text before a Query wrote its values in,
// sql::Connection::NoteTemplate; a statement sent without one by its own text), so a formula that looks a name up
// for every record of a register asks the server's reading once. The statements the run itself sends to begin
// and end (its time limit, START TRANSACTION READ ONLY, ROLLBACK, the release of the session's user locks) pass
// outside the check.
#pragma once

#include "database/typed_sql.h"

#include <QHash>
#include <QString>

#include <functional>

#include <optional>
#include <stdexcept>

class TDbSession;

namespace typedsql {

// A statement the run's guard refused: the Russian refusal. It is no sql::Error, so that code which takes a failed
// read for "nothing found" never hides it: the run ends with the refusal.
class TRefusal : public std::runtime_error {
public:
    TRefusal(const QString& message, bool change)
        : std::runtime_error(message.toStdString()), message_(message), change_(change) {}
    const QString& Message() const { return message_; }
    // The statement would change rows.
    bool Change() const { return change_; }

private:
    QString message_;
    bool change_;
};

// The one door of typed text on a connection (the session's, a register's stream, a cluster node's): while it
// lives, every statement sent on the connection is judged by StatementRefusal under the user's whole limits
// (TUserLimits: rights, temporary tables, row width, what string functions build) and a read carries the
// base's statement limits (TLimits::StatementLimits: SET STATEMENT max_statement_time, tmp_disk_table_size,
// max_heap_table_size, max_session_mem_used ... FOR). A refused statement throws TRefusal before it is sent. The
// verdict is kept by the statement's template (sql::Connection::NoteTemplate), or by its text. The gate ends by
// putting back the check and the limits the connection had; the statements the guard itself sends pass unjudged.
class TGate {
public:
    // largestPacket: the longest row a read may bring (the client's largest packet); 0 leaves it as it is.
    TGate(sql::Connection& connection, const TUserLimits& limits, const QString& what, quint64 largestPacket = 0);
    ~TGate();
    TGate(const TGate&) = delete;
    TGate& operator=(const TGate&) = delete;

    // The verdict on a statement as the gate gives it when the statement is sent, kept for then: empty when it may
    // run. ServerError as StatementRefusal's (the server could not take the statement at all).
    QString Judge(const QString& statement, QString* serverError = nullptr);
    // A statement of the program's own that carries the user's text in a frame of its own (a register's selection
    // of all columns around the user's filter) judged by the statement that carries the same text over the same
    // tables (its keys' selection), the verdict kept for both.
    QString JudgeAs(const QString& statement, const QString& judged, QString* serverError = nullptr);
    const TUserLimits& Limits() const { return limits_; }
    // How many statements the gate has judged (the rest took a kept verdict).
    int Judgements() const { return judgements_; }

private:
    struct TVerdict {
        QString Refusal;  // empty: the statement may run
        bool Change = false;
    };
    TVerdict Verdict(const QString& statement, QString* serverError);
    void Check(const QString& statement);

    sql::Connection& connection_;
    TUserLimits limits_;
    QString what_;
    // What the connection had before, put back at the end (a gate inside a run keeps the run's).
    std::function<void(const QString&)> outerCheck_;
    QString outerLimits_;
    quint64 outerPacket_ = 0;
    int judgements_ = 0;
    QHash<QString, TVerdict> verdicts_;  // by template
};

class TReadOnlyRun {
public:
    // Holds the run on the session's connection: the user's whole limits read (UserLimits), the session's
    // statement time limit set, a read-only transaction begun and the gate (TGate) put on the connection. Inside a run already held
    // on that connection it holds nothing and answers with the outer run's rights and limits. A session whose
    // connection was never set up holds nothing; one that cannot be connected throws sql::Error, so a run that
    // cannot be guarded never starts.
    explicit TReadOnlyRun(TDbSession& dm);
    // Ends the run: the transaction rolled back, the time limit undone, and every user lock the run took
    // (GET_LOCK) released.
    ~TReadOnlyRun();
    TReadOnlyRun(const TReadOnlyRun&) = delete;
    TReadOnlyRun& operator=(const TReadOnlyRun&) = delete;

    // This object holds the run (it is the outermost one on a connection).
    bool Holds() const { return transaction_.has_value(); }
    // A run is held on the connection (by this object or an outer one).
    bool Active() const { return active_ != nullptr; }
    const TRights& Rights() const;
    const TLimits& Limits() const;
    // How many statements the run has judged (the rest took a kept verdict).
    int Judgements() const { return gate_ ? gate_->Judgements() : 0; }

    // The run held on a connection, or null.
    static TReadOnlyRun* Of(const sql::Connection* connection);

private:
    sql::Connection* connection_ = nullptr;
    TReadOnlyRun* active_ = nullptr;  // this, or the outer run
    TUserLimits limits_;
    std::optional<sql::ReadOnlyTransaction> transaction_;
    std::optional<TGate> gate_;  // after transaction_: taken off first
};

}  // namespace typedsql
