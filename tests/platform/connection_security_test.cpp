// The password and the connection to the server: no password sent to a server that asks for it in the clear, TLS
// to the test server (scripts/dbserver start --tls) and a server whose certificate another authority signed
// refused, a connection file others can read named, and no password in the environment of the process or of a
// program it starts.
#include "platform/connection_file.h"
#include "platform/process_env.h"
#include "support/testdb.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

const char* const kPassword = "Secret-Pass-98-xyz";

sql::TlsOptions TestServerTls() {
    return connfile::TlsOf(connfile::Read(qEnvironmentVariable("BILLING_TEST_DB_DIR") + QStringLiteral("/connection")));
}

QString SessionCipher(sql::Connection& c) {
    return c.Open(QStringLiteral("show session status like 'Ssl_cipher'"))->AsString(1);
}

}  // namespace

TEST(ConnectionSecurity, NoPasswordGoesToAServerAskingForClearTextAuthentication) {
    QTemporaryDir dir;
    const QString received = dir.filePath(QStringLiteral("received"));
    QProcess server;
    server.start(QStringLiteral("python3"),
                 {QStringLiteral(BILLING_SOURCE_DIR "/tests/platform/fake_auth_server.py"), received});
    // its port, once it listens
    ASSERT_TRUE(WaitUntil([&] {
        server.waitForReadyRead(100);
        return server.canReadLine() || server.state() == QProcess::NotRunning;
    }));
    const int port = server.readLine().trimmed().toInt();
    ASSERT_GT(port, 0) << server.readAllStandardError().toStdString();
    sql::ConnectParams p;
    p.host = QStringLiteral("127.0.0.1");
    p.port = port;
    p.user = QStringLiteral("talvex");
    p.password = QString::fromLatin1(kPassword);
    sql::Connection conn;
    EXPECT_THROW(conn.Connect(p), sql::Error);
    ASSERT_TRUE(server.waitForFinished(60000));
    QFile f(received);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("talvex")) << "the client never answered the greeting";
    EXPECT_FALSE(bytes.contains(kPassword));
}

TEST(ConnectionSecurity, TlsToTheTestServerAndAServerOfAnotherAuthorityRefused) {
    const sql::TlsOptions tls = TestServerTls();
    ASSERT_FALSE(tls.ca.isEmpty()) << "the test server runs without --tls";
    EXPECT_TRUE(tls.verifyServerCert);
    sql::ConnectParams p = testing_support::ServerParams();
    {
        sql::Connection plain;
        plain.Connect(p);
        EXPECT_EQ(SessionCipher(plain), QString());
    }
    p.tls = tls;
    sql::Connection encrypted;
    encrypted.Connect(p);
    EXPECT_FALSE(SessionCipher(encrypted).isEmpty());
    // A certificate authority of its own: the server's certificate is not signed by it.
    QTemporaryDir dir;
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
                   "-subj", "/CN=Another authority", "-keyout", dir.filePath("key.pem"), "-out", dir.filePath("ca.pem")});
    ASSERT_TRUE(openssl.waitForFinished(60000) && openssl.exitCode() == 0) << openssl.readAllStandardError().toStdString();
    for (bool verifyName : {true, false}) {
        p.tls.ca = dir.filePath("ca.pem");
        p.tls.verifyServerCert = verifyName;
        sql::Connection refused;
        EXPECT_THROW(refused.Connect(p), sql::Error) << verifyName;
    }
}

TEST(ConnectionSecurity, ConnectionFileOptionsAndItsReadersNamed) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("my conn"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("host=db1\nhost=db2:3307\nuser=u\nssl_ca=ca.pem\nssl-cert=/etc/c.pem\nssl-key=k.pem\n"
            "ssl-verify-server-cert=Yes\nserver_public_key=server.pem\n");
    f.close();
    const auto values = connfile::Read(path);
    EXPECT_EQ(values.value("host"), "db1,db2:3307");
    const sql::TlsOptions tls = connfile::TlsOf(values, dir.path());
    EXPECT_EQ(tls.ca, dir.filePath("ca.pem"));
    EXPECT_EQ(tls.cert, "/etc/c.pem");
    EXPECT_EQ(tls.key, dir.filePath("k.pem"));
    EXPECT_EQ(tls.serverPublicKey, dir.filePath("server.pem"));
    EXPECT_TRUE(tls.verifyServerCert);
    sql::TlsOptions over;
    over.ca = "/other/ca.pem";
    over.serverPublicKey = "/other/key.pem";
    const sql::TlsOptions both = connfile::Overlay(tls, over);
    EXPECT_EQ(both.ca, "/other/ca.pem");
    EXPECT_EQ(both.serverPublicKey, "/other/key.pem");
    EXPECT_EQ(both.key, tls.key);
    EXPECT_TRUE(both.verifyServerCert);

    ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(connfile::ReadableByOthersWarning(path), QString());
    ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    EXPECT_EQ(connfile::ReadableByOthersWarning(path),
              "Файл подключения «" + path + "» с паролем базы данных могут читать другие пользователи этого "
              "компьютера. Оставьте его только себе командой: chmod 600 '" + path + "'");
}

// The test program starts itself with the password in the environment it begins with, as the workstation is
// started; that run takes the password out as the program does first, and reports its own /proc/<pid>/environ and
// that of a program started with the helper's environment and of one that inherits the process's.
TEST(ConnectionSecurity, ThePasswordLeavesTheEnvironmentAndNoStartedProgramGetsIt) {
    // Each /proc/<pid>/environ in a file of its own: REPORT.own, REPORT.helper, REPORT.inherited.
    const QString report = qEnvironmentVariable("BILLING_ENV_REPORT");
    const auto write = [&](const char* suffix, const QByteArray& bytes) {
        QFile out(report + QLatin1String(suffix));
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    };
    if (!report.isEmpty()) {
        const QString taken = processenv::TakePasswords();
        QFile own(QStringLiteral("/proc/self/environ"));
        ASSERT_TRUE(own.open(QIODevice::ReadOnly));
        ASSERT_TRUE(write(".own", own.readAll()));
        for (bool helper : {true, false}) {
            QProcess child;
            if (helper) child.setProcessEnvironment(processenv::ChildEnvironment());
            child.start(QStringLiteral("cat"), {QStringLiteral("/proc/self/environ")});
            ASSERT_TRUE(child.waitForFinished(60000));
            ASSERT_TRUE(write(helper ? ".helper" : ".inherited", child.readAllStandardOutput()));
        }
        ASSERT_EQ(taken, QLatin1String(kPassword));
        return;
    }
    QTemporaryDir dir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(processenv::kPasswordVariable), QLatin1String(kPassword));
    environment.insert(QStringLiteral("MYSQL_PWD"), QLatin1String(kPassword));
    environment.insert(QStringLiteral("BILLING_ENV_REPORT"), dir.filePath(QStringLiteral("report")));
    QProcess self;
    self.setProcessEnvironment(environment);
    self.setProcessChannelMode(QProcess::MergedChannels);
    self.start(QCoreApplication::applicationFilePath(),
               {QStringLiteral("--gtest_filter=ConnectionSecurity.ThePasswordLeavesTheEnvironmentAndNoStartedProgramGetsIt")});
    ASSERT_TRUE(self.waitForFinished(120000));
    EXPECT_EQ(self.exitCode(), 0) << self.readAll().toStdString();
    for (const char* suffix : {".own", ".helper", ".inherited"}) {
        QFile f(dir.filePath(QStringLiteral("report")) + QLatin1String(suffix));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << suffix;
        const QByteArray environ = f.readAll();
        EXPECT_TRUE(environ.contains("BILLING_ENV_REPORT=")) << suffix;  // the environment, read whole
        EXPECT_FALSE(environ.contains(kPassword)) << suffix;
        // the process's own keeps the emptied bytes the kernel shows; a started program has no such variable
        if (QByteArray(suffix) != ".own") EXPECT_FALSE(environ.contains("TALVEX_DB_PASSWORD")) << suffix;
    }
}
