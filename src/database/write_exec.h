// The one way to write of the session, over sql::RunTransaction and sql::RunWrite (src/platform/sql.h):
// every change of several statements is one ExecTransaction; one statement is an ExecWrite. No other code
// commits or rolls back the session's connection.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class TDbSession;

#include "platform/sql.h"

// What the user is told when the database server cannot be reached or dropped the connection; the server's (or
// client library's) own text follows it.
inline const QString kNoServerText = QStringLiteral("Нет связи с сервером базы данных");
// What the user is told when other workstations kept the rows locked through every attempt of a change.
inline const QString kRowsBusyText =
    QStringLiteral("Записи заняты другим рабочим местом, изменение не записано. Повторите действие позже");
// Why a payment of a fiscal receipt is not changed or deleted in an ordinary window (TRecords::FiscalReceiptRow).
inline const QString kFiscalRowText = QStringLiteral(
    "Платеж пробит чеком ККМ: изменить или удалить его здесь нельзя. Верните его чеком возврата в журнале чеков ККМ");
// The message of a failed statement or change as the user reads it: a lost server and a lock held by others say
// so before the server's text; any other error is the server's text alone.
QString DbErrorText(const sql::Error& e);

// The outcome of ExecWrite and ExecTransaction, told by its state and never by its text:
// - Done: written (committed, or a statement of the running ExecTransaction body);
// - Shown: not written, and the user has been told why already: the session could not connect and its own
//   message box said so (TDbSession::ConnectionOk). The caller shows nothing more about it;
// - Refused: not written; Message is what the user is to read (DbErrorText of the server's error, or of a failed
//   nested use). The caller shows it, alone or inside its own message, or hands it on to be shown.
// Message is empty unless Refused.
struct [[nodiscard]] WriteResult {
    enum class Outcome { Done, Shown, Refused };
    Outcome State = Outcome::Done;
    QString Message;

    static WriteResult Written() { return {}; }
    static WriteResult AlreadyShown() { return {Outcome::Shown, {}}; }
    static WriteResult Refusal(const QString& message) { return {Outcome::Refused, message}; }
    bool Ok() const { return State == Outcome::Done; }
    bool Shown() const { return State == Outcome::Shown; }
    bool Refused() const { return State == Outcome::Refused; }
};

// One statement with its parameters. Outside a transaction it is a change of its own (committed, or rolled back
// on failure); inside an ExecTransaction body it is a statement of that transaction: no commit of its own, and
// when it fails the whole transaction is rolled back at its end.
// Shown when there is no connection, Refused when the server refused the statement. InsertId receives the id of
// an inserted row, read only after the statement succeeded (0 otherwise).
WriteResult ExecWrite(TDbSession& db, const QStringList& lines, const QVariantMap& params, quint64* affected = nullptr,
                      quint64* insertId = nullptr);

// Several statements as one change: Body runs them on the session's connection with auto-commit off, then the
// change is committed. Shown when there is no connection. A statement that fails (Body lets sql::Error through)
// rolls the whole change back and the result is Refused with the server's message, as of ExecWrite; nothing of it
// stays written. Any other exception of Body also rolls back and goes on to the caller. A deadlock or lock-wait
// timeout runs Body again (up to sql::kTransactionAttempts times), so Body must be re-runnable: it starts from its
// inputs, resets what it collects, and the caller uses results only after an Ok result. Reads in Body keep their
// row locks ("for update", "lock in share mode") until the end.
// Nesting is an error: an ExecTransaction (or sql::RunTransaction) inside a running Body throws
// sql::Error(sql::kTransactionMisuse); the outer ExecTransaction then rolls everything back and is Refused with
// that message. Journal rows (TJournal::Write) are statements of the running Body.
// Options (sql::TransactionOptions): attempts, and lockRanges for a check before a delete whose locking reads
// must keep other workstations from adding a row to the checked range until the end.
WriteResult ExecTransaction(TDbSession& db, const std::function<void(sql::Connection&)>& body,
                            const sql::TransactionOptions& options = {});

// A statement that defines a table (create table ...), run as it is on the session's connection: done; Shown when
// there is no connection; Refused with the server's text.
WriteResult ExecDefinition(TDbSession& db, const QString& statement);
