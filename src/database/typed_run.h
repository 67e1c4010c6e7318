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

class TReadOnlyRun {
public:
    // Holds the run on the session's connection: the user's rights and the base's limits read, the session's
    // statement time limit set, a read-only transaction begun and the check installed. Inside a run already held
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
    int Judgements() const { return judgements_; }

    // The run held on a connection, or null.
    static TReadOnlyRun* Of(const sql::Connection* connection);

private:
    void Check(const QString& statement);

    sql::Connection* connection_ = nullptr;
    TReadOnlyRun* active_ = nullptr;  // this, or the outer run
    TRights rights_;
    TLimits limits_;
    int judgements_ = 0;
    struct TVerdict {
        QString Refusal;  // empty: the statement may run
        bool Change = false;
    };
    QHash<QString, TVerdict> verdicts_;  // by template
    std::optional<sql::ReadOnlyTransaction> transaction_;
};

}  // namespace typedsql
