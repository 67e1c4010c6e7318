// The program's session with the database server: the one connection, the settings it is made with, the server's
// last error text, the standard read and write patterns every database routine follows, the user logged in on it
// (the author of its writes), the operations journal of its writes (database/journal.h) and the mark its last
// change leaves for the windows (database/change_marks.h). The data module (TDMform) is built on it; a routine
// that reads, writes, journals and marks its change takes this alone.
#pragma once

#include "common/interface_items.h"
#include "common/session_identity.h"
#include "common/shell_services.h"
#include "database/change_marks.h"
#include "database/journal.h"
#include "database/model_result.h"
#include "database/working_month.h"
#include "platform/sql.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <memory>

// The user logged in: name, id, level (`users`.`stat`: 0 and 1 administer the base) and rights list. Text a user
// above level 1 types (calculator lines, register formulas and filters) runs read-only under these.
struct TAuthor {
    QString Name;
    int Id = 0;
    int Level = 0;
    TArrAccess Rights;
};

class TDbSession : public TChangeMarks {
public:
    explicit TDbSession(ShellServices& shell);
    virtual ~TDbSession();
    TDbSession(const TDbSession&) = delete;
    TDbSession& operator=(const TDbSession&) = delete;

    // The shell the session serves (lent: a reference, also from a const session).
    ShellServices& Shell() const { return shell_; }

    // ---- the working month's state (database/working_month.h): one value the session owns, replaced whole and
    // never changed in place. A reader that keeps it past a replacement holds the value it read (MonthValue).
    const TMonthState& Month() const { return *month_; }
    std::shared_ptr<const TMonthState> MonthValue() const { return month_; }
    // Puts a new value in place of the month's state; a new working date is shown by the shell (ViewDateRas). The
    // month is this session's alone: the date routines of common/dates.h take its WorkDate from whoever calls them.
    void ReplaceMonth(std::shared_ptr<const TMonthState> next);
    void ReplaceMonth(TMonthState next) { ReplaceMonth(std::make_shared<const TMonthState>(std::move(next))); }
    // The month's state as it is with one change: a copy changed by Change replaces it.
    void ChangeMonth(const std::function<void(TMonthState&)>& change);
    // The working date changed, the rest of the month's state kept.
    void SetWorkDate(double date);

    // The connection, connecting first when it is not connected; null (after one error box, LastError() set)
    // when the server cannot be reached.
    sql::Connection* ConnectionOk();
    // The encryption of every connection made from now on (the program's settings, the connection file, the
    // command line); kept by the data module's Connection.
    void SetTls(const sql::TlsOptions& tls) { params_.tls = tls; }
    // The connection object itself, connected or not.
    sql::Connection& Conn() { return *connection_; }
    const sql::ConnectParams& ConnectSettings() const { return params_; }

    // ---- standard read: runs the lines (parameters bound) and returns the stored rows. Throws sql::Error
    // when the statement fails or there is no connection.
    std::unique_ptr<sql::Dataset> OpenRead(const QStringList& lines, const QVariantMap& params = {});
    // ---- standard write: one statement (ExecWrite), shown by nobody here. A statement the server refuses is
    // rolled back and Refused with the caption of errorKey + "\"" + table + "\" " + the server's message; Shown
    // when there is no connection (the session's own box said so). affected gets the rows changed. The caller hands
    // the result to whoever shows it (ShowResult, database/model_result.h).
    WriteResult WriteStatement(const QStringList& lines, const QVariantMap& params, const QString& errorKey,
                               const QString& table, quint64* affected = nullptr);
    // update `table` set `field`=:value where the condition, as WriteStatement with the caption ErrCorTableEntries;
    // done with whether a row changed.
    ModelResult<bool> Replace(const QString& table, const QString& field, const sql::ColumnValues& where,
                              const QString& value);

    // The one check that the database server answers before an action: a connection it dropped (a restart, a
    // KILL) is made again here with its session settings. False when it does not answer, after the message
    // kNoServerText with the server's text when showError is set (LastError() holds the server's text).
    bool ServerAlive(bool showError = true);

    // The server's text of the last failed connection or server read (empty: none since it was cleared).
    const QString& LastError() const { return lastError_; }
    void SetLastError(const QString& text) { lastError_ = text; }
    void ClearLastError() { lastError_.clear(); }

    // ---- who works where (common/session_identity.h), read here by every routine that serves this session. The
    // connection sets the server, port and base (SetConnectionIdentity), the login the user (SetAuthor), the
    // start-up the language (SetLanguageCode); each setting also publishes the identity for the routines that
    // serve no session of their own (PublishedIdentity).
    const TSessionIdentity& Identity() const { return identity_; }
    const QString& DatabaseHost() const { return identity_.DatabaseHost; }
    int DatabasePort() const { return identity_.DatabasePort; }
    const QString& DatabaseName() const { return identity_.DatabaseName; }
    // The language of the user's captions ("rus", "eng", ...).
    const QString& LanguageCode() const { return identity_.LanguageCode; }
    bool RussianCaptions() const { return identity_.Russian(); }
    void SetConnectionIdentity(const QString& host, int port, const QString& database);
    void SetLanguageCode(const QString& code);

    // The user logged in on this session, set at login (and when the rights are read).
    const TAuthor& Author() const { return author_; }
    void SetAuthor(const TAuthor& author);
    const QString& AuthorName() const { return author_.Name; }
    int AuthorId() const { return author_.Id; }
    QString AuthorIdText() const { return QString::number(author_.Id); }
    int AuthorLevel() const { return author_.Level; }
    const TArrAccess& AuthorRights() const { return author_.Rights; }
    bool TypedTextReadOnly() const { return author_.Level > 1; }

    // The operations journal of this session's writes, each row by the user logged in.
    TJournal& Journal() { return journal_; }

    // The program is ending: the frames still shown read nothing more from the base.
    bool Closing() const { return closing_; }
    void SetClosing() { closing_ = true; }

protected:
    // Settings of the connections made from now on (the data module's Connection and database choice).
    sql::ConnectParams& Params() { return params_; }
    bool HaveParams() const { return haveParams_; }
    void SetHaveParams() { haveParams_ = true; }
    // A read of the server itself, connected first when the connection is not (never connected, or lost with a
    // change pending that its caller has since dropped); the first row. Throws sql::Error.
    std::unique_ptr<sql::Dataset> ReadServer(const QString& statement);

    // The shell, for the data module's routines built on the session.
    ShellServices& shell_;

private:
    // Changes the identity and publishes it.
    void ChangeIdentity(const std::function<void(TSessionIdentity&)>& change);

    std::unique_ptr<sql::Connection> connection_;
    sql::ConnectParams params_;
    bool haveParams_ = false;
    QString lastError_;
    TAuthor author_;
    TSessionIdentity identity_;
    bool closing_ = false;
    std::shared_ptr<const TMonthState> month_ = std::make_shared<const TMonthState>();
    TJournal journal_{*this, [this] { return author_.Id; }};
};
