// The program: the main window, the data modules and every window library's windows in the window factory; then the
// start-up (settings, database choice, splash with the structure upgrade and the login, the user's menus) and the
// message loop until the main window closes.
//
// The information base may be named on the command line instead of chosen:
//   talvex --host <server[,server...]> [--port N] --user <name> --database <name> [--language rus]
//   talvex --connection-file <file with host, port, user, password lines> --database <name>
//   with either: [--ssl-ca <file>] [--ssl-cert <file> --ssl-key <file>] [--ssl-verify-server-cert]
//                [--server-public-key <file>]
// The options given override the file's lines, and the file's and the options' encryption (TLS) and server key that
// of the program's settings (Setup.ini: DB.SslCA, DB.SslCert, DB.SslKey, DB.SslVerifyServerCert, DB.ServerPublicKey). Several servers (the
// nodes of a cluster) are separated by commas or given as several host lines, each optionally "host:port"; the program works on the first that answers and moves
// on to the next when it goes. The database password comes from the file or the environment (TALVEX_DB_PASSWORD),
// never from the command line.
#include "app/program_windows.h"
#include "common/files_helpers.h"
#include "common/messages.h"
#include "database/db_session.h"
#include "database/dmform.h"
#include "database/user_login.h"
#include "fiscal/kkm_dmform.h"
#include "fiscalemu/emulator.h"
#include "platform/appdirs.h"
#include "platform/connection_file.h"
#include "platform/numeric_locale.h"
#include "platform/process_env.h"
#include "platform/protected_files.h"
#include "platform/read_limits.h"
#include "platform/richdoc/fonts.h"
#include "script/charges.h"
#include "shell/database_list.h"
#include "shell/login_forms.h"
#include "shell/main_window.h"
#include "shell/qt_dialogs.h"
#include "shell/rve_work.h"
#include "shell/select_db.h"
#include "shell/setup_file.h"
#include "shell/startup.h"
#include "shell/state_probe.h"
#include "shell/window_factory.h"
#include "shell/window_services.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/prctl.h>

namespace {

// Picture mode runs unattended: message boxes go to the error stream instead of waiting for a click.
class StderrMessages : public MessageService {
    int MessageDlg(const QString& text, MsgDlgType, unsigned buttons, QWidget*, int, int) override {
        fprintf(stderr, "message: %s\n", qPrintable(text));
        return CancelButtonResult(buttons);
    }
};

TStartUser StartUser(const TUserInfo& u) {
    TStartUser s;
    s.Id = u.Id;
    s.UserName = u.UserName;
    s.StatusText = UserStatusText(u);
    s.Level = u.Stat;
    s.MenuSet = u.Interface;
    s.RightsSet = u.SetRight;
    s.FormSet = u.SetForm;
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    // No other process of the user reads the program's memory (the passwords it holds) or takes its descriptors
    // (its database connections): ptrace, process_vm_readv, pidfd_getfd and /proc/<pid>/mem need a dumpable
    // process. It also writes no core file. A developer who wants a debugger or a core file starts the program
    // with TALVEX_DUMPABLE=1.
    const char* dumpable = std::getenv("TALVEX_DUMPABLE");
    if (!dumpable || std::strcmp(dumpable, "1") != 0) prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    // The password of the environment leaves it at once: neither /proc/<pid>/environ nor a program the workstation
    // starts shows it.
    const QString environmentPassword = processenv::TakePasswords();
    QApplication app(argc, argv);
    UseCNumbers();
    // End-to-end tests ask the program's state through a local socket they name (shell/state_probe.h).
    stateprobe::StartStateProbeFromEnvironment(&app);
    richdoc::InstallDocumentFontSubstitutions();
    QApplication::setOrganizationName(QStringLiteral("TalvexSQL"));
    QApplication::setApplicationName(QStringLiteral("TalvexSQL"));
    QApplication::setApplicationDisplayName(QString());

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Rent and housing-utility billing"));
    parser.addHelpOption();
    QCommandLineOption connFile(QStringLiteral("connection-file"),
                                QStringLiteral("File with host, port, user and password lines."), QStringLiteral("file"));
    QCommandLineOption host(QStringLiteral("host"),
                            QStringLiteral("Database server, or several separated by commas (host or host:port)."),
                            QStringLiteral("servers"));
    QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port of the servers named without one (3306)."),
                            QStringLiteral("port"));
    QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Database account."), QStringLiteral("name"));
    QCommandLineOption database(QStringLiteral("database"),
                                QStringLiteral("Information base to open (with --host or --connection-file) instead of "
                                               "choosing one."),
                                QStringLiteral("name"));
    QCommandLineOption language(QStringLiteral("language"), QStringLiteral("Language of the captions: eng or rus."),
                                QStringLiteral("code"));
    QCommandLineOption settingsFolder(QStringLiteral("settings-folder"),
                                      QStringLiteral("Folder of Setup.ini and DataBase.ini."), QStringLiteral("folder"));
    QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                  QStringLiteral("Save a picture of the main window to a PNG file after the start and exit."),
                                  QStringLiteral("file"));
    QCommandLineOption sslCa(QStringLiteral("ssl-ca"),
                             QStringLiteral("Encrypted connection: the certificate authority that signed the server's certificate."),
                             QStringLiteral("file"));
    QCommandLineOption sslCert(QStringLiteral("ssl-cert"), QStringLiteral("Encrypted connection: the client's certificate."),
                               QStringLiteral("file"));
    QCommandLineOption sslKey(QStringLiteral("ssl-key"), QStringLiteral("Encrypted connection: the client's key."),
                              QStringLiteral("file"));
    QCommandLineOption sslVerify(QStringLiteral("ssl-verify-server-cert"),
                                 QStringLiteral("Encrypted connection: the server's certificate must name its host."));
    QCommandLineOption serverKey(QStringLiteral("server-public-key"),
                                 QStringLiteral("Without TLS: the server's RSA public key, for the SHA-2 authentications."),
                                 QStringLiteral("file"));
    parser.addOptions({connFile, host, port, user, database, language, settingsFolder, screenshot, sslCa, sslCert, sslKey,
                       sslVerify, serverKey});
    parser.process(app);
    if (parser.isSet(settingsFolder)) appdirs::SetSettingsFolder(parser.value(settingsFolder));

    StderrMessages stderrMessages;
    if (parser.isSet(screenshot)) SetMessageService(&stderrMessages);
    WindowServices windowServices(!parser.isSet(screenshot));

    TForm1 form;
    SetShell(&form);
    // The registers of both makers are the emulator until a driver plug-in registers their ProgIDs; each keeps its
    // state in the "FR" work folder of the open information base.
    fiscalemu::RegisterEmulator([] { return DatabaseWorkFolder() + QStringLiteral("/FR"); });
    TDMform dm(form);
    form.AttachDataModule(&dm);
    dm.ServerLinkChanged = [&form](const QString& warning) { form.ShowServerLink(warning); };
    // The fiscal data module follows the data module; the register commands of the options window reach it.
    Tk_DMform kkm(dm);
    FormRveWork().DataModule = &dm;  // advertising blocks of documents come from this base
    // Bar-code columns of reports draw the definitions of this base.
    FormRveWork().DrawBarCode = [&dm](int number, const QString& value, richdoc::Document& into, int paraNo) {
        dm.CreateBarCode(number, value, into, paraNo);
    };
    RegisterProgramWindows(Windows(), form, dm, kkm);

    // The information base named on the command line, or the database list with its choice.
    const bool named = (parser.isSet(connFile) || parser.isSet(host)) && parser.isSet(database);
    QMap<QString, QString> connection;
    sql::TlsOptions namedTls;
    if (named && parser.isSet(connFile)) {
        const QString file = parser.value(connFile);
        connection = connfile::Read(file);
        protectedfiles::Add(file);
        namedTls = connfile::TlsOf(connection, QFileInfo(file).absolutePath());
        const QString warning = connfile::ReadableByOthersWarning(file);
        if (!warning.isEmpty()) ShowWarning(nullptr, warning);
    }
    for (const QCommandLineOption* o : {&host, &port, &user})
        if (parser.isSet(*o)) connection.insert(o->names().constFirst(), parser.value(*o));
    sql::TlsOptions options;
    options.ca = parser.value(sslCa);
    options.cert = parser.value(sslCert);
    options.key = parser.value(sslKey);
    options.verifyServerCert = parser.isSet(sslVerify);
    options.serverPublicKey = parser.value(serverKey);
    namedTls = connfile::Overlay(namedTls, options);
    dm.SetTls(namedTls);
    TArrDataBase databases;
    TUserInfo loggedIn;

    TStartUp start(form, dm);
    start.ReadSettings = [&](QVariantMap& settings, int userId) {
        ReadSetup(settings, userId);
        // What reading an outside file (a workbook, a document, a picture) may take.
        readlimits::SetMaxBytes(settings.value(QStringLiteral("files.maxreadmb")).toLongLong() << 20);
        if (parser.isSet(language)) settings.insert(QStringLiteral("lang.code"), parser.value(language).toLower());
        // The encryption of the connections is the workstation's (its Setup.ini, read before the first connection),
        // under what the connection file or options give; a user's own file read after the login changes it no more.
        if (userId == 0) {
            sql::TlsOptions tls;
            tls.ca = settings.value(QStringLiteral("db.sslca")).toString().trimmed();
            tls.cert = settings.value(QStringLiteral("db.sslcert")).toString().trimmed();
            tls.key = settings.value(QStringLiteral("db.sslkey")).toString().trimmed();
            tls.verifyServerCert = settings.value(QStringLiteral("db.sslverifyservercert")).toBool();
            tls.serverPublicKey = settings.value(QStringLiteral("db.serverpublickey")).toString().trimmed();
            dm.SetTls(connfile::Overlay(tls, namedTls));
        }
        // The database choice comes before the working language is set: its Qt dialogs already speak the setting's.
        UseQtTranslations(settings.value(QStringLiteral("lang.code")).toString());
    };
    start.ReadDatabaseList = [&] {
        ReadDataBaseList(databases);
        return !named && !databases.empty() && databases.front().SelectDb;
    };
    start.ChooseDatabase = [&](bool ask) {
        if (named) {
            const QString password = connection.value(QStringLiteral("password"), environmentPassword);
            return dm.Connection(connection.value(QStringLiteral("host"), QStringLiteral("127.0.0.1")),
                                 QStringLiteral("mysql-5"), connection.value(QStringLiteral("user")), password,
                                 parser.value(database), connection.value(QStringLiteral("port"), QStringLiteral("3306")).toInt());
        }
        if (ask) {
            // The choice may change the language of the block ("lang.code").
            QVariantMap settings = form.AllSettings();
            const bool chosen = RunDatabaseChoice(dm, databases, settings, dm.Product().VersionText, &form);
            form.ReplaceSettings(settings);
            return chosen;
        }
        // A list edited by hand without the choice: its active entry.
        for (const TDataBase& e : databases)
            if (e.Active) return dm.Connection(e.Host, e.Protocol, e.UserName, e.Password, e.Database, e.Port);
        return false;
    };
    start.SaveDatabaseList = [&] {
        if (!named) SaveDataBaseList(databases);
    };
    start.SplashLogin = [&]() -> std::optional<TStartUser> {
        const std::optional<TUserInfo> user =
            RunSplashLogin(dm, dm.Registers(), form.AllSettings(), dm.Product().VersionText, dm.Product().NameRu, &form);
        if (!user) return std::nullopt;
        loggedIn = *user;
        return StartUser(*user);
    };
    start.ApplyLogin = [&](const TStartUser&) { ApplyLogin(form, dm, loggedIn); };
    start.ConfirmExit = [&] { return ConfirmExit(&form); };
    start.SaveSettings = [&](int userId) { return SaveParms(form, userId); };
    start.AttachToWindow();

    if (!start.Run()) return 0;
    if (parser.isSet(screenshot)) {
        app.processEvents();
        const bool saved = form.grab().save(parser.value(screenshot));
        form.close();
        form.Charges.reset();
        return saved ? 0 : 1;
    }
    const int result = app.exec();
    form.Charges.reset();  // before the data module it is installed in
    return result;
}
