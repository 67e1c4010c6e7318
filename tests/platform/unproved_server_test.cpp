// A server whose identity is not proved learns no password: a fake server holding its own RSA key (it switches the
// client to caching_sha2_password, hands over its key and decrypts what comes) gets nothing from the program's
// connection or from the probe of a silent server, without TLS and with TLS without a certificate authority. The
// server's public key given beforehand lets the program in without TLS, and a key file that cannot be used is
// refused before anything reaches the server.
#include "platform/server_key.h"
#include "platform/server_watch.h"
#include "platform/sql.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <tuple>

namespace {

const char* const kPassword = "Sha2-Secret-4471";

class UnprovedServer : public ::testing::Test {
protected:
    // The keys and certificates, made once with openssl: the fake server's pair (key.pem, pub.pem, its
    // certificate cert.pem, the key as PKCS#1 pkcs1.pem), another pair's public key (other.pem), a short RSA key
    // (short.pem) and an EC key (ec.pem).
    static void SetUpTestSuite() {
        dir_ = new QTemporaryDir;
        const auto run = [](const QStringList& args) {
            QProcess p;
            p.setWorkingDirectory(dir_->path());
            p.start(QStringLiteral("openssl"), args);
            return p.waitForFinished(60000) && p.exitCode() == 0;
        };
        ok_ = run({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", "key.pem"}) &&
              run({"pkey", "-in", "key.pem", "-pubout", "-out", "pub.pem"}) &&
              run({"rsa", "-in", "key.pem", "-RSAPublicKey_out", "-out", "pkcs1.pem"}) &&
              run({"req", "-x509", "-key", "key.pem", "-subj", "/CN=fake", "-days", "2", "-out", "cert.pem"}) &&
              run({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048", "-out", "other_key.pem"}) &&
              run({"pkey", "-in", "other_key.pem", "-pubout", "-out", "other.pem"}) &&
              run({"genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:1024", "-out", "short_key.pem"}) &&
              run({"pkey", "-in", "short_key.pem", "-pubout", "-out", "short.pem"}) &&
              run({"genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-out", "ec_key.pem"}) &&
              run({"pkey", "-in", "ec_key.pem", "-pubout", "-out", "ec.pem"});
    }
    static void TearDownTestSuite() { delete dir_; }
    void SetUp() override { ASSERT_TRUE(ok_) << "openssl could not make the keys"; }

    static QString File(const char* name) { return dir_->filePath(QLatin1String(name)); }
    static QByteArray Text(const char* name) {
        QFile f(File(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Starts the fake server (with TLS when tls) and returns its port.
    int StartServer(bool tls, bool nativeFirst = false) {
        received_ = work_.filePath(QStringLiteral("received"));
        QStringList args{QStringLiteral(BILLING_SOURCE_DIR "/tests/platform/fake_sha2_server.py"), File("key.pem"),
                         received_};
        if (tls) args << QStringLiteral("--tls") << File("cert.pem");
        if (nativeFirst) args << QStringLiteral("--native-first");
        server_.start(QStringLiteral("python3"), args);
        if (!WaitUntil([&] {
                server_.waitForReadyRead(100);
                return server_.canReadLine() || server_.state() == QProcess::NotRunning;
            }))
            return 0;
        return server_.readLine().trimmed().toInt();
    }
    // What the clients sent the fake server, once CONNECTIONS of them have ended.
    QByteArray Received(int connections) {
        const QByteArray last = "connection " + QByteArray::number(connections) + " ended";
        QByteArray bytes;
        WaitUntil([&] {
            QFile f(received_);
            bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            return bytes.contains(last);
        });
        return bytes;
    }
    ~UnprovedServer() override {
        server_.closeWriteChannel();
        if (!server_.waitForFinished(30000)) server_.kill();
        server_.waitForFinished(30000);
    }

    sql::ConnectParams Params(int port, bool tls, const char* key) {
        sql::ConnectParams p;
        p.host = QStringLiteral("127.0.0.1");
        p.port = port;
        p.user = QStringLiteral("talvex");
        p.password = QString::fromLatin1(kPassword);
        if (tls) {  // a client certificate only: encrypted, the server unproved
            p.tls.cert = File("cert.pem");
            p.tls.key = File("key.pem");
        }
        if (key) p.tls.serverPublicKey = File(key);
        return p;
    }

    static inline QTemporaryDir* dir_ = nullptr;
    static inline bool ok_ = false;
    QTemporaryDir work_;
    QString received_;
    QProcess server_;
};

TEST_F(UnprovedServer, ThePublicKeyFileIsReadAsTheClientLibraryReadsIt) {
    struct Case {
        const char* file;
        const char* why;  // empty: taken
    } cases[] = {
        {"pub.pem", ""},
        {"key.pem", "в нём нет открытого ключа (-----BEGIN PUBLIC KEY-----)"},
        {"cert.pem", "в нём нет открытого ключа (-----BEGIN PUBLIC KEY-----)"},
        {"pkcs1.pem", "в нём нет открытого ключа (-----BEGIN PUBLIC KEY-----)"},
        {"ec.pem", "в нём нет открытого ключа RSA: блок -----BEGIN PUBLIC KEY----- не читается"},
        {"short.pem", "ключ RSA в нём длиной 1024 бит, а нужен от 2048 до 8192 бит"},
    };
    for (const Case& c : cases) {
        QString why;
        const QByteArray der = serverkey::ParsePem(Text(c.file), &why);
        EXPECT_EQ(why, QString::fromUtf8(c.why)) << c.file;
        EXPECT_EQ(der.isEmpty(), *c.why != 0) << c.file;
    }
    // a character of the body changed, and the body cut short
    QByteArray pem = Text("pub.pem");
    const qsizetype middle = pem.indexOf('\n') + 40;
    for (const QByteArray& broken : {QByteArray(pem).replace(middle, 1, "*"), QByteArray(pem).remove(middle, 8)}) {
        QString why;
        EXPECT_TRUE(serverkey::ParsePem(broken, &why).isEmpty());
        EXPECT_EQ(why, "в нём нет открытого ключа RSA: блок -----BEGIN PUBLIC KEY----- не читается");
    }
}

// The program's connection: refused before the password leaves it, with the option it needs named, unless the key
// it was given lets it encrypt the password for the server that holds that key.
TEST_F(UnprovedServer, TheProgramGivesNoPasswordAndAPinnedKeyLetsItIn) {
    struct Case {
        bool tls;
        const char* key;
        bool connects;
    } cases[] = {
        {false, nullptr, false},
        {true, nullptr, false},
        {true, "pub.pem", false},     // TLS without a certificate authority: the key does not open SHA-2
        {false, "other.pem", false},  // another server's key: this one cannot read the password
        {false, "pub.pem", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tls ? "TLS, " : "no TLS, ") + (c.key ? c.key : "no key"));
        const int port = StartServer(c.tls);
        ASSERT_GT(port, 0) << server_.readAllStandardError().toStdString();
        const sql::ConnectParams p = Params(port, c.tls, c.key);
        sql::Connection conn;
        if (c.connects) {
            ASSERT_NO_THROW(conn.Connect(p));
            conn.Disconnect();
        } else {
            try {
                conn.Connect(p);
                ADD_FAILURE() << "connected";
            } catch (const sql::Error& e) {
                if (!c.key || c.tls) {  // the refusal before the password, not the server's own
                    EXPECT_EQ(e.Code(), sql::kAuthNotOffered);
                    EXPECT_EQ(e.Message(), sql::AuthRefusedText(p.tls, false));
                }
                EXPECT_EQ(e.Message().contains("server-public-key"), !c.tls && !c.key) << e.Message().toStdString();
            }
        }
        const QByteArray bytes = Received(1);
        EXPECT_TRUE(bytes.contains("talvex")) << "the client never answered the greeting";
        EXPECT_EQ(bytes.contains(QByteArray("decrypted: ") + kPassword + '\n'), c.connects);
        EXPECT_EQ(bytes.count(kPassword), c.connects ? 1 : 0);
        EXPECT_FALSE(bytes.contains("key requested"));
        server_.closeWriteChannel();
        ASSERT_TRUE(server_.waitForFinished(30000));
        QFile::remove(received_);
    }
    // The key is named only where it would open an authentication: over TCP without TLS, not given yet.
    const std::tuple<const char*, bool> others[] = {{"pub.pem", false}, {nullptr, true}};
    for (const auto& [key, socket] : others) {
        EXPECT_EQ(sql::AuthRefusedText(Params(0, false, key).tls, socket),
                  "Сервер просит аутентификацию, которая передала бы ему пароль, а подлинность сервера не доказана. "
                  "Укажите центр сертификации, подписавший сертификат сервера (ssl-ca).");
    }
    // A key file that cannot be used is refused before the server hears anything.
    const int port = StartServer(false);
    ASSERT_GT(port, 0);
    for (const char* file : {"missing.pem", "key.pem", "short.pem"}) {
        sql::Connection conn;
        try {
            conn.Connect(Params(port, false, file));
            ADD_FAILURE() << file;
        } catch (const sql::Error& e) {
            EXPECT_TRUE(e.Message().startsWith("Файл открытого ключа сервера (server-public-key) «" + File(file) + "»: "))
                << e.Message().toStdString();
        }
    }
    sql::Connection pinned;
    ASSERT_NO_THROW(pinned.Connect(Params(port, false, "pub.pem")));
    pinned.Disconnect();
    const QByteArray bytes = Received(1);
    EXPECT_TRUE(bytes.contains(QByteArray("decrypted: ") + kPassword + '\n'));
    EXPECT_FALSE(bytes.contains("connection 2 ended"));
}

// The probe of a silent server carries the same password: it offers what the connection it watches offers.
TEST_F(UnprovedServer, TheProbeOfASilentServerGivesNoPassword) {
    sql::SetWatchTimes(1, 1);
    for (bool tls : {false, true}) {
        SCOPED_TRACE(tls ? "TLS" : "no TLS");
        const int port = StartServer(tls, true);
        ASSERT_GT(port, 0) << server_.readAllStandardError().toStdString();
        sql::Connection conn;
        ASSERT_NO_THROW(conn.Connect(Params(port, tls, nullptr)));  // let in on mysql_native_password
        // The server answers nothing until two probes have ended.
        EXPECT_THROW(conn.Execute(QStringLiteral("select sleep(100)")), sql::Error);
        const QByteArray bytes = Received(3);
        EXPECT_EQ(bytes.count("talvex"), bytes.count("ended")) << "a probe never answered the greeting";
        EXPECT_FALSE(bytes.contains(kPassword));
        EXPECT_FALSE(bytes.contains("decrypted"));
        server_.closeWriteChannel();
        ASSERT_TRUE(server_.waitForFinished(30000));
        QFile::remove(received_);
    }
    sql::SetWatchTimes(0, 0);
}

}  // namespace
