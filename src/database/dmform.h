// The data module: the one database connection of the program, its shared state and the standard read and
// write patterns every database routine follows.
#pragma once

#include "common/shell_services.h"
#include "database/report_period.h"
#include "platform/sql.h"

#include <QStringList>
#include <QVariantMap>
#include <memory>

class TDMform {
public:
    explicit TDMform(ShellServices& shell);
    virtual ~TDMform();
    TDMform(const TDMform&) = delete;
    TDMform& operator=(const TDMform&) = delete;

    ShellServices& Shell() { return shell_; }

    // ---- connection
    // The connection, connecting first when it is not connected; null (after one error box, LastError set)
    // when the server cannot be reached.
    sql::Connection* ConnectionOk();
    // Sets the connection settings, writes host, port and database to the shell, and connects.
    bool Connection(const QString& host, const QString& protocol, const QString& user, const QString& password,
                    const QString& database, int port);
    // Selects the shell's database; false (after a message) when it cannot be used.
    bool UseDbase();
    // The connection object itself, connected or not.
    sql::Connection& Conn() { return *connection_; }
    const sql::ConnectParams& ConnectSettings() const { return params_; }

    // ---- standard read: runs the lines (parameters bound) and returns the stored rows. Throws sql::Error
    // when the statement fails or there is no connection.
    std::unique_ptr<sql::Dataset> OpenRead(const QStringList& lines, const QVariantMap& params = {});
    // ---- standard write: one statement in a transaction. On failure it rolls back, shows the caption of
    // errorKey + "\"" + table + "\" " + the server's message, and returns false. affected gets the rows changed.
    bool WriteStatement(const QStringList& lines, const QVariantMap& params, const QString& errorKey,
                        const QString& table, quint64* affected = nullptr);
    // update `table` set `field`=:value where condition; true when a row changed. Condition is an SQL
    // fragment written by the caller, who binds any outside value in it.
    bool Replace(const QString& table, const QString& field, const QString& condition, const QString& value);

    // ---- folders and the machine
    void SetCurrentFolder();
    QString GetCurrentFolder(const QString& slash) const;
    QString GetFullPathPgm() const;
    QString ComputerName() const;
    // Keyboard layout and Caps Lock switching: no portable way exists, so these do nothing.
    void SetRussian() {}
    void SetEngland() {}
    void SetCapsOn(bool) {}

    // Sets the data-changed mark.
    void MarkChanged(const QString& table, int id, const QString& action = QString());

    // ---- shared state
    QString LastError;
    bool Changed = false;
    QString ChangedTable;
    int ChangedId = 0;
    QString ChangedAction;
    bool ViewChanged = false;
    QString ChangedView;
    bool ReportFilterChanged = false;
    bool Closing = false;
    bool JournalOn = true;
    QString AddressChoice;
    QString AuthorName;
    int AuthorId = 0;
    QString AuthorIdText;
    QString VersionText;
    QString VersionDate;
    QString ExchangeVersion;
    QString ProductName;
    QString ProductNameRu;
    QStringList TableNames;  // the 43 tables every database holds: 18 system tables, then 25 domain tables

    static const QStringList& RequiredTables();
    static constexpr int kSystemTableCount = 18;

private:
    ShellServices& shell_;
    std::unique_ptr<sql::Connection> connection_;
    sql::ConnectParams params_;
    bool haveParams_ = false;

public:
    // The report period (SetNowDate, SetDate); starts as the working month of the shell.
    TReportPeriod ReportPeriod{shell_};
};
