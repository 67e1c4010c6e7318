/*
 * Opens, closes and switches the session's connection and answers where the program runs. Each
 * successful connect or switch of base ends with BeatSession, while EndSession comes before the
 * connection is replaced, closed or turned to another base. The settings kept in Params() are also
 * what a later automatic reconnect uses.
 */
#include "database/dmform.h"
#include "database/write_exec.h"

#include "common/captions.h"
#include "common/messages.h"
#include "platform/appdirs.h"

#include <QDir>
#include <QSysInfo>
#include <QTimer>

TDMform::TDMform(ShellServices& shell) : TDbSession(shell) {}

// Runs here because the connection belongs to the base class and still exists at this point.
TDMform::~TDMform() { EndSession(); }

bool TDMform::Connection(const QString& host, const QString& /*protocol*/, const QString& user,
                         const QString& password, const QString& database, int port) {
    sql::ConnectParams& params = Params();
    params.user = user;
    params.password = password;
    params.host = host;
    params.port = port;
    params.database = database;
    // Set before the attempt, so that after a failure ConnectionOk can try again with these
    // settings.
    SetHaveParams();
    SetConnectionIdentity(host, port, database);
    try {
        EndSession();
        Conn().Connect(Params());
        BeatSession();
        return true;
    } catch (const sql::Error& e) {
        SetLastError(e.Message());
        // No server answered: said in the user's words (the client library's own text stays in LastError).
        constexpr unsigned kUnknownHost = 2005;
        if (sql::IsConnectionLoss(e.Code()) || e.Code() == kUnknownHost)
            ShowError(nullptr, kNoServerText + QStringLiteral(": сервер ") + host +
                                   QStringLiteral(" не отвечает или не готов к работе."), true);
        else
            ShowError(nullptr, e.Message(), true);
        return false;
    }
}

void TDMform::Disconnect() {
    EndSession();
    if (Conn().Connected()) Conn().Disconnect();
}

bool TDMform::UseDbase() {
    const QString name = DatabaseName();
    sql::Connection* c = ConnectionOk();
    if (!c) return false;
    try {
        // Must come before Use, while the connection has not yet been switched to the new base.
        if (sessionDatabase_ != name) EndSession();
        c->Use(name);
        // Stored only once the switch has succeeded, so a refused base does not become the one
        // later reconnects ask for.
        Params().database = name;
        BeatSession();
        return true;
    } catch (const sql::Error& e) {
        ShowError(nullptr, QStringLiteral("DBase \"%1\" ").arg(name) + CapError + e.Message(), true);
        return false;
    }
}

void TDMform::SetCurrentFolder() { QDir::setCurrent(appdirs::ProgramFolder()); }

QString TDMform::GetCurrentFolder(const QString& slash) const {
    QString dir = appdirs::ProgramFolder();
    // Either slash asks for a closing separator, and the one added is "/": "C:/app" becomes
    // "C:/app/", while a folder already ending in a slash stays as it is.
    if ((slash == QLatin1String("\\") || slash == QLatin1String("/")) && !dir.endsWith('/') && !dir.endsWith('\\'))
        dir += '/';
    return dir;
}

QString TDMform::GetFullPathPgm() const { return GetCurrentFolder(QStringLiteral("/")); }

QString TDMform::ComputerName() const { return QSysInfo::machineHostName(); }
