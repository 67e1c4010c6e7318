#include "platform/sql.h"
#include "platform/sql_read_cap.h"
#include "platform/sql_local_data.h"
#include "platform/sql_escape.h"
#include "platform/server_order.h"
#include "platform/server_watch.h"
#include "platform/server_key.h"

#include "platform/codepage.h"
#include "platform/tdatetime.h"

#include <mysql.h>
#include <errmsg.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace sql {

QString ServerErrorText(unsigned code, const QString& serverText) {
    // "Duplicate entry 'v' for key 'k'" (the key may come as "table.k").
    static const QRegularExpression duplicate(QStringLiteral("^Duplicate entry '(.*)' for key '(?:[^']*\\.)?([^'.]*)'"));
    // "Data too long for column 'c' at row 1", "Out of range value for column 'c' at row 1".
    static const QRegularExpression column(QStringLiteral("for column (?:`[^`]*`\\.)*[`']([^`']*)[`']"));
    if (code == kDuplicateKeyCode) {
        const QRegularExpressionMatch m = duplicate.match(serverText);
        if (m.hasMatch())
            return QStringLiteral("Значение \"%1\" уже есть (уникальный ключ \"%2\")").arg(m.captured(1), m.captured(2));
    }
    if (code == 1406 || code == 1264) {
        const QRegularExpressionMatch m = column.match(serverText);
        if (m.hasMatch())
            return (code == 1406 ? QStringLiteral("Текст не помещается в поле \"%1\"")
                                 : QStringLiteral("Число не помещается в поле \"%1\""))
                .arg(m.captured(1));
    }
    return serverText;
}

namespace {

QString ServerError(st_mysql* m) {
    return ServerErrorText(mysql_errno(m), codepage::FromCp1251(QByteArray(mysql_error(m))));
}

FieldKind KindOf(const MYSQL_FIELD& f) {
    const bool binary = f.charsetnr == 63;
    switch (f.type) {
    case MYSQL_TYPE_TINY:
        return f.length == 1 ? FieldKind::Boolean : FieldKind::Integer;
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_YEAR:
        return FieldKind::Integer;
    case MYSQL_TYPE_LONGLONG:
        return FieldKind::LargeInt;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return FieldKind::Float;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return FieldKind::Date;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return FieldKind::DateTime;
    case MYSQL_TYPE_TIME:
        return FieldKind::Time;
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
        return binary ? FieldKind::Blob : FieldKind::String;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
        return binary ? FieldKind::Blob : FieldKind::Memo;
    default:
        return FieldKind::Other;
    }
}

std::vector<FieldInfo> FieldsOf(MYSQL_RES* res) {
    std::vector<FieldInfo> out;
    const unsigned n = mysql_num_fields(res);
    MYSQL_FIELD* fs = mysql_fetch_fields(res);
    out.reserve(n);
    for (unsigned i = 0; i < n; ++i) {
        FieldInfo fi;
        fi.name = codepage::FromCp1251(QByteArray(fs[i].name, static_cast<int>(fs[i].name_length)));
        fi.table = codepage::FromCp1251(QByteArray(fs[i].table, static_cast<int>(fs[i].table_length)));
        fi.kind = KindOf(fs[i]);
        fi.serverType = fs[i].type;
        fi.length = fs[i].length;
        fi.decimals = fs[i].decimals;
        fi.binary = fs[i].charsetnr == 63;
        fi.isUnsigned = (fs[i].flags & UNSIGNED_FLAG) != 0;
        fi.computed = fs[i].org_table_length == 0;
        out.push_back(fi);
    }
    return out;
}

// The general float form: at most 15 significant digits, no trailing zeros.
QString FloatText(double v) {
    QString s = QString::number(v, 'g', 15);
    if (s.contains('e')) {
        // 1e+20 -> 1E20, 1e-05 -> 1E-5
        const int e = s.indexOf('e');
        QString mant = s.left(e);
        int exp = s.mid(e + 1).toInt();
        s = mant + 'E' + QString::number(exp);
    }
    return s;
}

QString DateText(double v, bool withTime) {
    if (v == 0.0) return {};
    int y, m, d;
    tdt::DecodeDate(v, y, m, d);
    QString s = QStringLiteral("%1.%2.%3").arg(d, 2, 10, QChar('0')).arg(m, 2, 10, QChar('0')).arg(y, 4, 10, QChar('0'));
    if (withTime) {
        int h, mi, sec, ms;
        tdt::DecodeTime(v, h, mi, sec, ms);
        if (h || mi || sec)
            s += QStringLiteral(" %1:%2:%3").arg(h, 2, 10, QChar('0')).arg(mi, 2, 10, QChar('0')).arg(sec, 2, 10, QChar('0'));
    }
    return s;
}

}  // namespace

bool IsConnectionLoss(unsigned code) {
    return code == CR_SERVER_GONE_ERROR || code == CR_SERVER_LOST || code == CR_CONNECTION_ERROR ||
           code == CR_CONN_HOST_ERROR || code == 1053 /* shutdown in progress */ ||
           code == 1927 /* connection killed */ || code == 4031 /* disconnected for inactivity */ ||
           code == kNodeNotReady;
}

std::vector<ServerAddress> ServerList(const ConnectParams& params) {
    std::vector<ServerAddress> out;
    for (const QString& raw : params.host.split(u',')) {
        const QString item = raw.trimmed();
        if (item.isEmpty()) continue;
        ServerAddress a{item, params.port};
        if (item.startsWith(u'[')) {  // [v6] or [v6]:port
            const qsizetype close = item.indexOf(u']');
            if (close > 0) {
                a.host = item.mid(1, close - 1);
                if (item.mid(close + 1).startsWith(u':')) a.port = item.mid(close + 2).toInt();
            }
        } else if (item.count(u':') == 1) {  // host:port (a bare IPv6 address has several colons)
            const qsizetype colon = item.indexOf(u':');
            bool ok = false;
            const int port = item.mid(colon + 1).toInt(&ok);
            if (ok) {
                a.host = item.left(colon);
                a.port = port;
            }
        }
        out.push_back(a);
    }
    if (out.empty()) out.push_back({QStringLiteral("127.0.0.1"), params.port});
    return out;
}

bool IsLockConflict(unsigned code) { return code == 1213 || code == 1205; }

QString NodeOutOfClusterText(const QString& server, const QString& status) {
    return QStringLiteral("узел %1 вне основной части кластера (wsrep_cluster_status: %2)").arg(server, status);
}

Error::Error(unsigned code, const QString& message, const QString& statement)
    : std::runtime_error(message.toStdString()), code_(code), message_(message), statement_(statement) {}

QString FieldKindLetter(FieldKind kind) {
    switch (kind) {
    case FieldKind::String: return QStringLiteral("C");
    case FieldKind::Boolean: return QStringLiteral("L");
    case FieldKind::Integer: return QStringLiteral("N");
    case FieldKind::Float: return QStringLiteral("F");
    case FieldKind::Date: return QStringLiteral("D");
    case FieldKind::DateTime: return QStringLiteral("DT");
    default: return QStringLiteral("U");
    }
}

// ---------------------------------------------------------------- SessionRegistry

void SessionRegistry::Add(qint64 id) {
    std::lock_guard<std::mutex> lock(mutex_);
    ids_.push_back(id);
    if (ids_.size() > kKept) ids_.pop_front();
}

bool SessionRegistry::Contains(qint64 id) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::find(ids_.begin(), ids_.end(), id) != ids_.end();
}

// ---------------------------------------------------------------- Connection

Connection::Connection() = default;

Connection::~Connection() { Disconnect(); }

namespace {

// The open connections as the watch sees them between their calls (WatchedCall::From::Scopes, never waiting):
// when the watch gives a connection's server up, it shuts the connection's socket too, so its next call ends at
// once and goes to the next server. Each connection's line is made and dropped on its own thread.
std::mutex linesMutex;
std::map<const Connection*, std::unique_ptr<WatchedCall>>& Lines() {
    static auto* lines = new std::map<const Connection*, std::unique_ptr<WatchedCall>>;
    return *lines;
}

void WatchLine(const Connection* c, st_mysql* mysql, const std::shared_ptr<const WatchTarget>& target) {
    auto line = std::make_unique<WatchedCall>(mysql, target, WatchedCall::From::Scopes);
    std::lock_guard<std::mutex> lock(linesMutex);
    Lines()[c] = std::move(line);
}

// Before the connection's socket closes: the watch never shuts a descriptor reused since.
void DropLine(const Connection* c) {
    std::unique_ptr<WatchedCall> line;
    std::lock_guard<std::mutex> lock(linesMutex);
    if (const auto it = Lines().find(c); it != Lines().end()) {
        line = std::move(it->second);
        Lines().erase(it);
    }
}

// The connection's line, when it was cut (its server given up); null otherwise.
const WatchedCall* CutLine(const Connection* c) {
    std::lock_guard<std::mutex> lock(linesMutex);
    const auto it = Lines().find(c);
    return it != Lines().end() && it->second->Verdict() != WatchVerdict::None ? it->second.get() : nullptr;
}

}  // namespace

template <class Call>
auto Connection::Watched(Call call) {
    givenUp_.reset();
    WatchedCall watch(mysql_, watchTarget_);
    auto result = call();
    // A call made after the watch gave the connection's server up between calls fails at once on its shut
    // socket: the line's verdict says why.
    const WatchedCall* line = watch.Verdict() == WatchVerdict::None ? CutLine(this) : nullptr;
    const WatchedCall& cut = line ? *line : watch;
    switch (cut.Verdict()) {
    case WatchVerdict::Silent: givenUp_ = Error(mysql_errno(mysql_), cut.Reason()); break;
    case WatchVerdict::OutOfCluster: givenUp_ = Error(kNodeNotReady, cut.Reason()); break;
    case WatchVerdict::None: break;
    }
    return result;
}

namespace {

// What the process last learnt of each server it connects to: when one last took a connection, and when one
// last failed to (or was lost). A server that failed within kGivenUpSeconds is tried after the others, so that
// every new connection does not wait out its connect timeout again; among the rest the one that answered last
// comes first. Shared by every connection of the process.
constexpr int kGivenUpSeconds = 60;
struct ServerNews {
    std::chrono::steady_clock::time_point answered{}, failed{};
};
std::mutex newsMutex;
std::map<QString, ServerNews>& News() {
    static auto* news = new std::map<QString, ServerNews>;
    return *news;
}
QString NewsKey(const ServerAddress& s) { return s.host + u':' + QString::number(s.port); }

std::atomic<unsigned long long> serversLost{0};

void NoteServer(const ServerAddress& s, bool answered) {
    if (!answered) ++serversLost;
    std::lock_guard<std::mutex> lock(newsMutex);
    ServerNews& n = News()[NewsKey(s)];
    (answered ? n.answered : n.failed) = std::chrono::steady_clock::now();
}

// The order to try SERVERS in: starting from FIRST round the list, servers failed of late moved to the end and
// the one that answered last (and has not failed since) to the front.
std::vector<std::size_t> TryOrder(const std::vector<ServerAddress>& servers, std::size_t first) {
    const auto now = std::chrono::steady_clock::now();
    struct Rank {
        std::size_t index;
        bool givenUp;
        std::chrono::steady_clock::time_point answered;
    };
    std::vector<Rank> ranks;
    {
        std::lock_guard<std::mutex> lock(newsMutex);
        for (std::size_t k = 0; k < servers.size(); ++k) {
            const std::size_t i = (first + k) % servers.size();
            const auto it = News().find(NewsKey(servers[i]));
            const ServerNews n = it == News().end() ? ServerNews{} : it->second;
            const bool givenUp = n.failed > n.answered && now - n.failed < std::chrono::seconds(kGivenUpSeconds);
            ranks.push_back({i, givenUp, givenUp ? std::chrono::steady_clock::time_point{} : n.answered});
        }
    }
    std::stable_sort(ranks.begin(), ranks.end(), [](const Rank& a, const Rank& b) {
        if (a.givenUp != b.givenUp) return !a.givenUp;
        return a.answered > b.answered;
    });
    std::vector<std::size_t> order;
    for (const Rank& r : ranks) order.push_back(r.index);
    return order;
}

}  // namespace

unsigned long long ServersLost() { return serversLost.load(); }

void ForgetServers() {
    std::lock_guard<std::mutex> lock(newsMutex);
    News().clear();
}

void Connection::Connect(const ConnectParams& params) {
    Disconnect();
    params_ = params;
    servers_ = ServerList(params);
    server_ = 0;
    clustered_ = false;
    const std::vector<std::size_t> order = TryOrder(servers_, 0);
    for (std::size_t k = 0;; ++k) {
        try {
            ConnectTo(servers_[order[k]]);
            server_ = order[k];
            return;
        } catch (const Error&) {
            if (k + 1 >= order.size()) throw;
        }
    }
}

// The TLS options and the authentications every connection of the program offers (its own and the watch's probe).
void SecureConnection(st_mysql* mysql, const TlsOptions& tls, const QByteArray& keyFile, bool localSocket) {
    const QByteArray ca = QFile::encodeName(tls.ca), cert = QFile::encodeName(tls.cert), key = QFile::encodeName(tls.key);
    if (tls.Requested()) {
        // mysql_options copies the texts, so they need not outlive this call.
        if (!ca.isEmpty()) mysql_options(mysql, MYSQL_OPT_SSL_CA, ca.constData());
        if (!cert.isEmpty()) mysql_options(mysql, MYSQL_OPT_SSL_CERT, cert.constData());
        if (!key.isEmpty()) mysql_options(mysql, MYSQL_OPT_SSL_KEY, key.constData());
        // Encrypted or not at all: a server without TLS is refused rather than spoken to in the clear.
        my_bool on = 1;
        mysql_options(mysql, MYSQL_OPT_SSL_ENFORCE, &on);
        my_bool verify = tls.verifyServerCert ? 1 : 0;
        mysql_options(mysql, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &verify);
    }
    // The password never reaches a server whose identity is not proved, in the clear or encrypted with a key the
    // server chose: whoever answers at the address could ask for it.
    if (tls.VerifiesServer()) return;
    if (!keyFile.isEmpty() && !tls.Requested() && !localSocket) {
        mysql_options(mysql, MYSQL_SERVER_PUBLIC_KEY, keyFile.constData());
        mysql_options(mysql, MARIADB_OPT_RESTRICTED_AUTH, kAuthWithPinnedKey);
    } else {
        mysql_options(mysql, MARIADB_OPT_RESTRICTED_AUTH, kAuthSendingNoPassword);
    }
}

static_assert(kAuthNotOffered == CR_PLUGIN_NOT_ALLOWED);

QString AuthRefusedText(const TlsOptions& tls, bool localSocket) {
    const QString head = QStringLiteral("Сервер просит аутентификацию, которая передала бы ему пароль, а подлинность "
                                        "сервера не доказана. ");
    // A key given already opens the SHA-2 authentications: the server asked for one that sends the password itself.
    if (!tls.Requested() && !localSocket && tls.serverPublicKey.isEmpty())
        return head + QStringLiteral("Укажите центр сертификации, подписавший сертификат сервера (ssl-ca), или, для "
                                     "аутентификаций caching_sha2_password и sha256_password без TLS, файл открытого "
                                     "ключа сервера (server-public-key).");
    return head + QStringLiteral("Укажите центр сертификации, подписавший сертификат сервера (ssl-ca).");
}

namespace {

// A line that loses this connection alone (a firewall or NAT that dropped its state while new connections pass)
// leaves the server watch nothing to find, since the server answers its probes. The session's own socket therefore
// carries short keepalive timers: the peer's kernel answers them whenever the host is there, also while a long
// statement runs, so only a connection whose other end is gone is ended (after about kKeepIdle + kKeepCount *
// kKeepInterval seconds), and data left unacknowledged ends it after kUnackedMs.
constexpr int kKeepIdle = 5, kKeepInterval = 2, kKeepCount = 4;
constexpr unsigned kUnackedMs = 15000;

void BoundTcpWaits(my_socket fd) {
    if (fd < 0) return;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &kKeepIdle, sizeof kKeepIdle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &kKeepInterval, sizeof kKeepInterval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &kKeepCount, sizeof kKeepCount);
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &kUnackedMs, sizeof kUnackedMs);
}

}  // namespace

void Connection::ConnectTo(const ServerAddress& server) {
    Disconnect();
    const ConnectParams& params = params_;
    const bool useSocket = server.host == QLatin1String("localhost") && !params.socket.isEmpty() && servers_.size() == 1;
    // "localhost" is reached through a socket file, the one named or the library's own.
    const bool localSocket = server.host == QLatin1String("localhost");
    // The server's key given beforehand is read and checked before anything reaches the server.
    QByteArray keyFile;
    if (!params.tls.serverPublicKey.isEmpty()) {
        QString why;
        keyFile = serverkey::LibraryFile(params.tls.serverPublicKey, &why);
        if (keyFile.isEmpty()) throw Error(CR_AUTH_PLUGIN_ERR, why);
    }
    mysql_ = mysql_init(nullptr);
    if (!mysql_) throw Error(CR_OUT_OF_MEMORY, QStringLiteral("out of memory"));
    mysql_options(mysql_, MYSQL_SET_CHARSET_NAME, "cp1251");
    unsigned timeout = 10;
    mysql_options(mysql_, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
    // Local data may be sent (sql_local_data.h), but only bytes the program hands over for its own statement:
    // every request of the server for a file is refused.
    unsigned localData = 1;
    mysql_options(mysql_, MYSQL_OPT_LOCAL_INFILE, &localData);
    RefuseLocalFiles(mysql_);
    SecureConnection(mysql_, params.tls, keyFile, localSocket);
    const QByteArray host = server.host.toUtf8();
    const QByteArray user = codepage::ToCp1251(params.user);
    const QByteArray pass = codepage::ToCp1251(params.password);
    const QByteArray db = codepage::ToCp1251(params.database);
    const QByteArray sock = params.socket.toUtf8();
    if (!mysql_real_connect(mysql_, host.constData(), user.constData(), pass.constData(),
                            db.isEmpty() ? nullptr : db.constData(), static_cast<unsigned>(server.port),
                            useSocket ? sock.constData() : nullptr, 0)) {
        Error e(mysql_errno(mysql_), ServerError(mysql_));
        // (The library's own text of it does not name the authentication asked for reliably.)
        if (e.Code() == kAuthNotOffered) e = Error(e.Code(), AuthRefusedText(params.tls, localSocket));
        mysql_close(mysql_);
        mysql_ = nullptr;
        if (IsConnectionLoss(e.Code())) NoteServer(server, false);
        throw e;
    }
    if (params.sessions) params.sessions->Add(static_cast<qint64>(mysql_thread_id(mysql_)));
    if (!useSocket) BoundTcpWaits(mysql_get_socket(mysql_));
    auto target = std::make_shared<WatchTarget>();
    target->host = host;
    target->port = static_cast<unsigned>(server.port);
    if (useSocket) target->socket = sock;
    target->user = user;
    target->password = pass;
    target->name = server.host + u':' + QString::number(server.port);
    target->sessions = params.sessions;
    target->secure = [tls = params.tls, keyFile, localSocket](st_mysql* probe) {
        SecureConnection(probe, tls, keyFile, localSocket);
    };
    watchTarget_ = target;
    connected_ = true;
    everConnected_ = true;
    autoCommit_ = false;
    settingUp_ = true;
    strict_ = false;
    try {
        Check(Watched([&] { return mysql_autocommit(mysql_, 0) ? 1 : 0; }), QStringLiteral("autocommit"));
        Execute(QStringLiteral("SET SESSION sql_mode='NO_ENGINE_SUBSTITUTION'"));
        // Each statement sees what other workstations committed before it.
        Execute(QStringLiteral("SET SESSION TRANSACTION ISOLATION LEVEL READ COMMITTED"));
        // A node of a cluster: it must be part of the cluster's working part (a node that is not answers a read
        // of no table but refuses every other statement), and its reads wait until it has applied what any node
        // committed before them, as one server's reads see whatever was committed. A server without the cluster
        // variable (not MariaDB) is no node.
        bool clustered = false;
        try {
            // The server's identity too: the watch asks the same server about this session (server_watch.cpp).
            auto who = Open(QStringLiteral("select concat(@@hostname, ':', @@port)"));
            auto identified = std::make_shared<WatchTarget>(*watchTarget_);
            identified->identity = who->AsString(0).toUtf8();
            watchTarget_ = identified;
            clustered = Open(QStringLiteral("select @@wsrep_on"))->AsInteger(0) == 1;
        } catch (const Error& e) {
            if (IsConnectionLoss(e.Code())) throw;
        }
        if (clustered) {
            auto ready = Open(QStringLiteral("show status like 'wsrep_ready'"));
            if (ready->IsEmpty() || ready->AsString(1).compare(QLatin1String("ON"), Qt::CaseInsensitive) != 0)
                throw Error(kNodeNotReady, QStringLiteral("%1:%2: WSREP has not yet prepared node for application use")
                                               .arg(server.host).arg(server.port));
            Execute(QStringLiteral("SET SESSION wsrep_sync_wait=1"));
            // From now on the watch also asks the node whether it is in the cluster's primary component.
            auto node = std::make_shared<WatchTarget>(*watchTarget_);
            node->clustered = true;
            watchTarget_ = node;
        }
        clustered_ = clustered;
        // The connection is watched while it is open: when the watch gives its server up, its socket is shut
        // too, so its next call ends at once and goes to the next server.
        WatchLine(this, mysql_, watchTarget_);
        settingUp_ = false;
    } catch (const Error& e) {
        settingUp_ = false;
        Disconnect();
        if (IsConnectionLoss(e.Code()) || e.Code() == kNodeNotReady) NoteServer(server, false);
        throw;
    } catch (...) {
        settingUp_ = false;
        Disconnect();
        throw;
    }
    NoteServer(server, true);
}

namespace {
bool IsReadOnlyStatement(const QString& statement);
// The server's error of a commit it could not make (ER_ERROR_DURING_COMMIT); on a node of a cluster, the replication
// that could not order the change.
constexpr unsigned kReplicationRefused = 1180;
}

void Connection::Reconnect() {
    const bool autoCommit = autoCommit_;
    if (servers_.empty()) servers_ = ServerList(params_);
    // The lost server last (noted as failed, so other connections of the process also try it last for a while):
    // a node that went away, or one that left the cluster, is not asked first.
    const std::size_t n = servers_.size();
    // A node that answers but is not ready may be in the middle of a change of the cluster's members (a node
    // leaving or joining takes every node out of the primary component for a moment): while one does, the round
    // is asked again, for kGiveUpSeconds at most. Servers that do not answer end it at once.
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(kGiveUpSeconds);
    if (server_ < n) NoteServer(servers_[server_], false);
    for (;;) {
        std::optional<Error> last;
        bool made = false, notReady = false;
        const std::vector<std::size_t> order = TryOrder(servers_, (server_ + 1) % n);
        for (std::size_t k = 0; k < n && !made; ++k) {
            const std::size_t i = order[k];
            try {
                ConnectTo(servers_[i]);
                server_ = i;
                made = true;
            } catch (const Error& e) {
                notReady = notReady || e.Code() == kNodeNotReady;
                last = e;
            }
        }
        if (made) break;
        if (!notReady || std::chrono::steady_clock::now() >= giveUpAt) throw *last;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (autoCommit) SetAutoCommit(true);
    if (guardSetup_.isEmpty()) return;
    // The running guard is made again on the new session (its own statements, unchecked and never sent twice);
    // a session that cannot take it is dropped, so the guarded statement fails instead of running without it.
    settingUp_ = true;
    try {
        strict_ = false;
        for (const QString& statement : guardSetup_) Execute(statement);
        settingUp_ = false;
    } catch (...) {
        settingUp_ = false;
        Disconnect();
        throw;
    }
}

bool Connection::MayReconnect() const { return everConnected_ && !inTransaction_ && !pendingWrites_ && !settingUp_; }

void Connection::Disconnect() {
    pendingWrites_ = false;
    DropLine(this);
    if (mysql_) mysql_close(mysql_);
    mysql_ = nullptr;
    connected_ = false;
}

bool Connection::Connected() const { return connected_ && mysql_ != nullptr; }

QString Connection::ClusterStatus() {
    static const QByteArray ask("show status like 'wsrep_cluster_status'");
    QString status;
    if (Watched([&] { return mysql_real_query(mysql_, ask.constData(), static_cast<unsigned long>(ask.size())); }) != 0)
        return status;
    if (MYSQL_RES* res = Watched([&] { return mysql_store_result(mysql_); })) {
        if (MYSQL_ROW row = mysql_fetch_row(res); row && row[1]) status = QString::fromLatin1(row[1]);
        mysql_free_result(res);
    }
    return status;
}

void Connection::Check(int rc, const QString& statement) {
    if (rc == 0) return;
    unsigned code = mysql_errno(mysql_);
    Error e(code, ServerError(mysql_), statement);
    if (givenUp_ && IsConnectionLoss(code)) {
        // The watch cut the call: the message says why (the server was silent, or the node left the cluster).
        e = Error(givenUp_->Code(), givenUp_->Message(), statement);
        code = e.Code();
    } else if (clustered_ && code < CR_MIN_ERROR && !IsConnectionLoss(code)) {
        // A node cut off from the others fails what needs them: a lock held by a change that cannot commit there
        // ends in a lock wait, a commit in an error of replication. Either is the lost node, not what it says.
        const QString status = ClusterStatus();
        if (!status.isEmpty() && status != QLatin1String("Primary")) {
            e = Error(kNodeNotReady, NodeOutOfClusterText(ServerName(), status), statement);
            code = kNodeNotReady;
        } else if (code == kReplicationRefused) {
            // The node's replication could not order the change (it has lost the others): the node is lost for
            // writes even while its status still reads Primary for a moment, before its view changes.
            e = Error(kNodeNotReady, NodeOutOfClusterText(ServerName(), status.isEmpty() ? QStringLiteral("?") : status) +
                                         QStringLiteral(": ") + e.Message(), statement);
            code = kNodeNotReady;
        }
    }
    givenUp_.reset();
    if (IsConnectionLoss(code)) {
        // The server discards whatever the lost session had not committed.
        connected_ = false;
        pendingWrites_ = false;
    }
    throw e;
}

void Connection::SetStatementLimits(const QString& prefix, quint64 largestPacket) {
    statementPrefix_ = prefix;
    largestPacket_ = largestPacket;
    if (!mysql_) return;
    if (largestPacket) {
        if (!libraryPacket_) libraryPacket_ = mysql_->net.max_packet_size;
        mysql_->net.max_packet_size = static_cast<unsigned long>(largestPacket);
    } else if (libraryPacket_) {
        mysql_->net.max_packet_size = libraryPacket_;
        libraryPacket_ = 0;
    }
}

QByteArray Connection::Limited(const QByteArray& bytes, const QString& statement) {
    if (settingUp_) return bytes;
    if (largestPacket_ && mysql_) mysql_->net.max_packet_size = static_cast<unsigned long>(largestPacket_);
    static const QRegularExpression read(QStringLiteral("^\\s*(select|with|\\()"), QRegularExpression::CaseInsensitiveOption);
    if (statementPrefix_.isEmpty() || !read.match(statement).hasMatch()) return bytes;
    return codepage::ToCp1251(statementPrefix_) + bytes;
}

void Connection::Run(const QByteArray& statementBytes, const QString& statement) {
    if (statementCheck_ && !settingUp_) statementCheck_(statement);
    const QByteArray bytes = Limited(statementBytes, statement);
    if (!Connected()) {
        if (!MayReconnect())
            throw Error(CR_SERVER_GONE_ERROR, QStringLiteral("not connected to the database server"), statement);
        Reconnect();
    }
    // With nothing of a change pending, the statement is the first of whatever comes: a connection the server
    // dropped since the last one is made again and the statement sent once more. With auto-commit on only a read
    // is sent again, since a write may have been committed before the answer was lost.
    const bool resendable = MayReconnect() && (!autoCommit_ || IsReadOnlyStatement(statement));
    const auto send = [&] {
        return Watched([&] { return mysql_real_query(mysql_, bytes.constData(), static_cast<unsigned long>(bytes.size())); });
    };
    int rc = send();
    // An error of the server on a node of a cluster is the lost node when the node turns out to be outside the
    // primary component (Check reads its status): a read whose wait for the others failed while the cluster's
    // members changed, say. While the members change the node reached next may be out for a moment too, so the
    // statement goes again (each time to a ready node, the node just left tried last) for as long as it meets a
    // lost connection or a node out of the cluster, for kGiveUpSeconds at most from its first failure: past that
    // the last error goes to the caller. It is always sent again once, however long the first try took.
    std::optional<std::chrono::steady_clock::time_point> giveUpAt;
    while (rc != 0 && resendable) {
        try {
            Check(rc, statement);
        } catch (const Error& e) {
            const auto now = std::chrono::steady_clock::now();
            if (!IsConnectionLoss(e.Code()) || (giveUpAt && now >= *giveUpAt)) throw;
            if (!giveUpAt) giveUpAt = now + std::chrono::seconds(kGiveUpSeconds);
        }
        Reconnect();
        rc = send();
    }
    Check(rc, statement);
}

void Connection::Use(const QString& database) {
    Execute(QStringLiteral("use ") + QuoteName(database));
    params_.database = database;
}

QString Connection::CurrentDatabase() {
    auto ds = Open(QStringLiteral("select database() as `db`"));
    return ds->AsString(0);
}

namespace {
// Statements that change nothing a transaction would have to keep.
bool IsReadOnlyStatement(const QString& statement) {
    static const QRegularExpression re(QStringLiteral("^\\s*(select|show|set|use|describe|desc|explain|commit|rollback)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(statement).hasMatch();
}
// Structure statements commit implicitly on the server.
bool IsImplicitCommit(const QString& statement) {
    static const QRegularExpression re(QStringLiteral("^\\s*(create|drop|alter|rename|truncate)\\b"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re.match(statement).hasMatch();
}
}  // namespace

void Connection::EndReadTransaction() {
    // With auto-commit off every read opens a transaction that holds table metadata locks until it ends;
    // when no write is pending it is ended at once so other workstations' structure changes never wait on us.
    // Inside a RunTransaction body the reads belong to the change (and their row locks must hold): kept open.
    if (commitAfterReads_) EndReads();
}

void Connection::SetStrictMode(bool on) {
    if (on == strict_) return;
    Execute(on ? QStringLiteral("SET SESSION sql_mode='%1'").arg(QLatin1String(kStrictSqlMode))
               : QStringLiteral("SET SESSION sql_mode='NO_ENGINE_SUBSTITUTION'"));
    strict_ = on;
}

void Connection::EndReads() {
    if (pendingWrites_ || inTransaction_ || !mysql_) return;
    // The server says with each answer whether a transaction is open: reads that touched no table, or a run of
    // reads already ended, leave none, and a commit would be a round trip for nothing.
    unsigned int status = 0;
    if (mariadb_get_infov(mysql_, MARIADB_CONNECTION_SERVER_STATUS, &status) == 0 && !(status & SERVER_STATUS_IN_TRANS))
        return;
    Watched([&] { return mysql_commit(mysql_); });
}

quint64 Connection::Execute(const QString& statement) {
    Run(codepage::ToCp1251(statement), statement);
    const bool readOnly = IsReadOnlyStatement(statement);
    if (!readOnly) ++writesSent_;
    if (IsImplicitCommit(statement)) pendingWrites_ = false;
    else if (!readOnly) pendingWrites_ = true;
    // A statement that unexpectedly returns rows: consume them.
    if (MYSQL_RES* res = Watched([&] { return mysql_store_result(mysql_); })) mysql_free_result(res);
    const auto n = mysql_affected_rows(mysql_);
    return n == static_cast<my_ulonglong>(-1) ? 0 : n;
}

namespace {

// The codes a read that met a row longer than the client's largest packet ends with: the library drops the
// connection (2013) or names the packet.
bool IsPacketTooLarge(unsigned code) {
    constexpr unsigned kServerPacketTooLarge = 1153;  // ER_NET_PACKET_TOO_LARGE, as the library reports it
    return code == kServerPacketTooLarge || code == CR_NET_PACKET_TOO_LARGE || code == CR_SERVER_LOST;
}

// The caps of reads (sql_read_cap.h), by connection: set for the span of a guarded run.
struct ReadCaps {
    std::mutex mutex;
    std::unordered_map<const Connection*, ReadCap> caps;
};
ReadCaps& Caps() {
    static ReadCaps caps;
    return caps;
}
ReadCap ReadCapOf(const Connection* c) {
    ReadCaps& all = Caps();
    std::lock_guard<std::mutex> lock(all.mutex);
    const auto it = all.caps.find(c);
    return it == all.caps.end() ? ReadCap{} : it->second;
}

// What keeping one value of a row costs besides its bytes (the optional text object and its allocation), and one
// row (its vector): counted with the bytes, so that a result of many empty values is capped too.
constexpr quint64 kValueCost = 48;
constexpr quint64 kRowCost = 32;

}  // namespace

ScopedReadCap::ScopedReadCap(Connection* connection, ReadCap cap) : connection_(connection) {
    if (!connection_) return;
    ReadCaps& all = Caps();
    std::lock_guard<std::mutex> lock(all.mutex);
    if (const auto it = all.caps.find(connection_); it != all.caps.end()) previous_ = it->second;
    all.caps[connection_] = cap;
}

ScopedReadCap::~ScopedReadCap() {
    if (!connection_) return;
    ReadCaps& all = Caps();
    std::lock_guard<std::mutex> lock(all.mutex);
    if (previous_) all.caps[connection_] = *previous_;
    else all.caps.erase(connection_);
}

std::unique_ptr<Dataset> Connection::Open(const QString& statement) {
    Run(codepage::ToCp1251(statement), statement);
    // Under a cap the rows are read as the server sends them and counted, so the program never holds more than
    // the cap; otherwise the result is stored whole first.
    const ReadCap cap = ReadCapOf(this);
    // Under a largest packet too: a longer row then ends the read here, with its own error.
    const bool capped = cap.rows || cap.bytes || largestPacket_;
    MYSQL_RES* res = Watched([&] { return capped ? mysql_use_result(mysql_) : mysql_store_result(mysql_); });
    if (!res) {
        if (mysql_field_count(mysql_) != 0) Check(1, statement);
        if (!IsReadOnlyStatement(statement)) {
            pendingWrites_ = true;
            ++writesSent_;
        }
        EndReadTransaction();
        return std::make_unique<Dataset>(std::vector<FieldInfo>{}, std::vector<std::vector<std::optional<QByteArray>>>{});
    }
    auto fields = FieldsOf(res);
    std::vector<std::vector<std::optional<QByteArray>>> rows;
    if (!capped) rows.reserve(mysql_num_rows(res));
    const unsigned n = mysql_num_fields(res);
    quint64 bytes = 0;
    auto refuse = [&](const QString& message) {
        // Freeing the result reads what the server still sends and drops it; the server's statement time limit
        // bounds how long that takes.
        rows.clear();
        rows.shrink_to_fit();
        mysql_free_result(res);
        EndReadTransaction();
        return Error(kResultTooLarge, message, statement);
    };
    // Rows read as they come wait for the server: that wait is watched as a single call is.
    std::optional<WatchedCall> rowsWatch;
    if (capped) rowsWatch.emplace(mysql_, watchTarget_);
    while (MYSQL_ROW row = mysql_fetch_row(res)) {
        unsigned long* lengths = mysql_fetch_lengths(res);
        if (capped) {
            bytes += kRowCost + n * kValueCost;
            for (unsigned i = 0; i < n; ++i) bytes += lengths[i];
            if (cap.rows && rows.size() >= cap.rows)
                throw refuse(QStringLiteral("Запрос вернул больше строк, чем разрешено: предел базы — %1 строк").arg(cap.rows));
            if (cap.bytes && bytes > cap.bytes)
                throw refuse(QStringLiteral("Запрос вернул больше данных, чем разрешено: предел базы — %1 МБ")
                                 .arg(cap.bytes / (1024 * 1024)));
        }
        std::vector<std::optional<QByteArray>> r(n);
        for (unsigned i = 0; i < n; ++i)
            if (row[i]) r[i] = QByteArray(row[i], static_cast<qsizetype>(lengths[i]));
        rows.push_back(std::move(r));
    }
    if (const unsigned code = capped ? mysql_errno(mysql_) : 0;
        code && largestPacket_ && IsPacketTooLarge(code) && (!rowsWatch || rowsWatch->Verdict() == WatchVerdict::None)) {
        // A row longer than the largest packet: the connection cannot read on, and is made again now, so that
        // nothing of the read stays held on either side.
        mysql_free_result(res);
        Disconnect();
        const Error e(kRowTooLarge,
                      QStringLiteral("Строка результата длиннее предела базы — %1 МБ: чтение прервано, соединение с "
                                     "сервером установлено заново")
                          .arg(largestPacket_ / (1024 * 1024)),
                      statement);
        if (MayReconnect()) {
            try {
                Reconnect();
            } catch (const Error&) {
                // The next statement tries again.
            }
        }
        throw e;
    }
    if (const unsigned code = capped ? mysql_errno(mysql_) : 0) {
        // A row that never came: the server stopped the statement (its time limit), the connection went, or the
        // watch gave a silent server up.
        const WatchVerdict verdict = rowsWatch ? rowsWatch->Verdict() : WatchVerdict::None;
        const unsigned reported = verdict == WatchVerdict::OutOfCluster ? kNodeNotReady : code;
        Error e(reported, verdict == WatchVerdict::None ? ServerError(mysql_) : rowsWatch->Reason(), statement);
        mysql_free_result(res);
        if (IsConnectionLoss(reported)) {
            connected_ = false;
            pendingWrites_ = false;
        }
        throw e;
    }
    mysql_free_result(res);
    EndReadTransaction();
    return std::make_unique<Dataset>(std::move(fields), std::move(rows));
}

std::vector<FieldInfo> Connection::ResultColumns(const QString& statement) {
    if (!Connected()) throw Error(CR_SERVER_GONE_ERROR, QStringLiteral("not connected to the database server"), statement);
    MYSQL_STMT* prepared = mysql_stmt_init(mysql_);
    if (!prepared) throw Error(CR_OUT_OF_MEMORY, QStringLiteral("out of memory"), statement);
    struct Closed {
        MYSQL_STMT* s;
        ~Closed() { mysql_stmt_close(s); }
    } closed{prepared};
    const QByteArray bytes = codepage::ToCp1251(statement);
    if (Watched([&] { return mysql_stmt_prepare(prepared, bytes.constData(), static_cast<unsigned long>(bytes.size())); }) != 0) {
        const unsigned code = mysql_stmt_errno(prepared);
        throw Error(code, ServerErrorText(code, codepage::FromCp1251(QByteArray(mysql_stmt_error(prepared)))), statement);
    }
    MYSQL_RES* meta = mysql_stmt_result_metadata(prepared);
    if (!meta) return {};
    std::vector<FieldInfo> fields = FieldsOf(meta);
    mysql_free_result(meta);
    return fields;
}

std::unique_ptr<RowStream> Connection::Stream(const QString& statement) {
    Run(codepage::ToCp1251(statement), statement);
    MYSQL_RES* res = Watched([&] { return mysql_use_result(mysql_); });
    if (!res) Check(1, statement);
    return std::make_unique<RowStream>(mysql_, res, statement, watchTarget_);
}

namespace {
Error Misuse(const QString& what) {
    return Error(kTransactionMisuse, what + QStringLiteral(" inside a running transaction: only the transaction helper ends it"));
}
}  // namespace

void Connection::Commit() {
    if (inTransaction_) throw Misuse(QStringLiteral("commit"));
    if (!Connected()) throw Error(CR_SERVER_GONE_ERROR, QStringLiteral("not connected to the database server"));
    Check(Watched([&] { return mysql_commit(mysql_) ? 1 : 0; }), QStringLiteral("commit"));
    pendingWrites_ = false;
}

void Connection::Rollback() {
    if (inTransaction_) throw Misuse(QStringLiteral("rollback"));
    if (!Connected()) return;
    pendingWrites_ = false;
    Check(Watched([&] { return mysql_rollback(mysql_) ? 1 : 0; }), QStringLiteral("rollback"));
}

void Connection::SetAutoCommit(bool on) {
    if (!Connected()) {
        if (!MayReconnect()) return;
        Reconnect();
    }
    // Sent to the server each time, so it is also the check that a transaction starts on a live connection.
    const auto send = [&] { return Watched([&] { return mysql_autocommit(mysql_, on ? 1 : 0) ? 1 : 0; }); };
    int rc = send();
    if (rc != 0 && MayReconnect() && IsConnectionLoss(mysql_errno(mysql_))) {
        Reconnect();
        rc = send();
    }
    Check(rc, QStringLiteral("autocommit"));
    autoCommit_ = on;
}

quint64 Connection::LastInsertId() const { return mysql_ ? mysql_insert_id(mysql_) : 0; }

unsigned long Connection::ThreadId() const { return mysql_ ? mysql_thread_id(mysql_) : 0; }

QString Connection::ServerName() const {
    if (servers_.empty()) return {};
    const ServerAddress& a = servers_[std::min(server_, servers_.size() - 1)];
    return a.host + u':' + QString::number(a.port);
}

// ---------------------------------------------------------------- Dataset

Dataset::Dataset(std::vector<FieldInfo> fields, std::vector<std::vector<std::optional<QByteArray>>> rows)
    : fields_(std::move(fields)), rows_(std::move(rows)) {
    First();
}

int Dataset::FieldIndex(const QString& name) const {
    // Rows are read field by field, by name, many times over: each spelling is looked up once.
    const auto known = fieldIndexes_.find(name);
    if (known != fieldIndexes_.end()) return known->second;
    int index = -1;
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            index = static_cast<int>(i);
            break;
        }
    fieldIndexes_.emplace(name, index);
    return index;
}

int Dataset::Checked(const QString& field) const {
    const int i = FieldIndex(field);
    if (i < 0) throw Error(0, QStringLiteral("Field '%1' not found").arg(field));
    return i;
}

QString Dataset::FieldLetter(const QString& name) const {
    if (name.isEmpty()) return QStringLiteral("U");
    return FieldKindLetter(fields_.at(Checked(name)).kind);
}

void Dataset::First() {
    row_ = rows_.empty() ? -1 : 0;
    eof_ = rows_.empty();
    bof_ = true;
}

void Dataset::Next() {
    if (rows_.empty()) { eof_ = true; return; }
    if (row_ + 1 < static_cast<int>(rows_.size())) {
        ++row_;
        bof_ = false;
    } else {
        eof_ = true;
    }
}

void Dataset::Last() {
    row_ = static_cast<int>(rows_.size()) - 1;
    eof_ = rows_.empty();
    bof_ = rows_.empty();
}

bool Dataset::MoveTo(int recNo) {
    if (recNo < 1 || recNo > static_cast<int>(rows_.size())) return false;
    row_ = recNo - 1;
    eof_ = bof_ = false;
    return true;
}

const std::optional<QByteArray>& Dataset::CellAt(int row, int index) const {
    static const std::optional<QByteArray> kNull;
    if (row < 0 || row >= static_cast<int>(rows_.size())) return kNull;
    return rows_[row].at(index);
}

bool Dataset::IsNullAt(int row, int index) const { return !CellAt(row, index).has_value(); }
bool Dataset::IsNull(int index) const { return IsNullAt(row_, index); }
bool Dataset::IsNull(const QString& field) const { return IsNull(Checked(field)); }

namespace {

// A number cell that is no date, as both a stored and a streamed row read it: what is no number gives 0, an
// integer column in decimal form is rounded half to even.
qint64 IntegerOfCell(QByteArrayView cell) {
    const QByteArrayView t = cell.trimmed();
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (ok) return v;
    const double d = t.toDouble(&ok);
    return ok ? static_cast<qint64>(std::nearbyint(d)) : 0;
}

double FloatOfCell(QByteArrayView cell) {
    bool ok = false;
    const double d = cell.trimmed().toDouble(&ok);
    return ok ? d : 0.0;
}

// A cell that is not NULL as text, the same for a stored and a streamed row: floats in the general form, dates as
// dd.mm.yyyy (with the time of day when the field has one and it is not midnight), Booleans as True or False.
QString CellString(const FieldInfo& f, QByteArrayView cell) {
    switch (f.kind) {
    case FieldKind::Float: return FloatText(FloatOfCell(cell));
    case FieldKind::Date: return DateText(tdt::FromSqlText(QString::fromLatin1(cell)), false);
    case FieldKind::DateTime: return DateText(tdt::FromSqlText(QString::fromLatin1(cell)), true);
    case FieldKind::Boolean: return IntegerOfCell(cell) != 0 ? QStringLiteral("True") : QStringLiteral("False");
    default: return codepage::FromCp1251(cell.data(), cell.size());
    }
}

}  // namespace

QString Dataset::AsStringAt(int row, int index) const {
    const auto& c = CellAt(row, index);
    if (!c) return {};
    return CellString(fields_.at(index), *c);
}
QString Dataset::AsString(int index) const { return AsStringAt(row_, index); }
QString Dataset::AsString(const QString& field) const { return AsString(Checked(field)); }

qint64 Dataset::AsIntegerAt(int row, int index) const {
    const auto& c = CellAt(row, index);
    if (!c) return 0;
    const FieldInfo& f = fields_.at(index);
    if (f.kind == FieldKind::Date || f.kind == FieldKind::DateTime) return static_cast<qint64>(AsDateTimeAt(row, index));
    return IntegerOfCell(*c);
}
qint64 Dataset::AsInteger(int index) const { return AsIntegerAt(row_, index); }
qint64 Dataset::AsInteger(const QString& field) const { return AsInteger(Checked(field)); }

double Dataset::AsFloatAt(int row, int index) const {
    const auto& c = CellAt(row, index);
    if (!c) return 0.0;
    const FieldInfo& f = fields_.at(index);
    if (f.kind == FieldKind::Date || f.kind == FieldKind::DateTime || f.kind == FieldKind::Time)
        return AsDateTimeAt(row, index);
    return FloatOfCell(*c);
}
double Dataset::AsFloat(int index) const { return AsFloatAt(row_, index); }
double Dataset::AsFloat(const QString& field) const { return AsFloat(Checked(field)); }

double Dataset::AsDateTimeAt(int row, int index) const {
    const auto& c = CellAt(row, index);
    if (!c) return 0.0;
    return tdt::FromSqlText(QString::fromLatin1(*c));
}
double Dataset::AsDateTime(int index) const { return AsDateTimeAt(row_, index); }
double Dataset::AsDateTime(const QString& field) const { return AsDateTime(Checked(field)); }

bool Dataset::AsBoolean(const QString& field) const {
    const int i = Checked(field);
    const auto& c = Cell(i);
    if (!c) return false;
    const QString t = codepage::FromCp1251(*c).trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    return AsInteger(i) != 0;
}

QByteArray Dataset::AsBytes(int index) const {
    const auto& c = Cell(index);
    return c ? *c : QByteArray();
}
QByteArray Dataset::AsBytes(const QString& field) const { return AsBytes(Checked(field)); }

bool Dataset::Locate(const QString& field, const QVariant& value, bool caseInsensitive) {
    const int i = Checked(field);
    const int keep = row_;
    const bool numeric = value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong ||
                         value.typeId() == QMetaType::Double || value.typeId() == QMetaType::UInt ||
                         value.typeId() == QMetaType::ULongLong;
    const QString want = value.toString();
    for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
        row_ = r;
        bool match;
        if (value.isNull()) {
            match = IsNull(i);
        } else if (numeric) {
            match = !IsNull(i) && AsFloat(i) == value.toDouble();
        } else {
            match = !IsNull(i) &&
                    AsString(i).compare(want, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
        }
        if (match) {
            eof_ = bof_ = false;
            return true;
        }
    }
    row_ = keep;
    return false;
}

int Dataset::FindRow(int index, qint64 key) const {
    // Integer keys are stored as their decimal text: compare the bytes, converting only what differs in form
    // (leading zeros or blanks).
    const QByteArray want = QByteArray::number(key);
    for (int r = 0; r < static_cast<int>(rows_.size()); ++r) {
        const auto& c = rows_[r].at(index);
        if (!c) continue;
        if (*c == want) return r;
        bool ok = false;
        if (c->size() != want.size() && c->trimmed().toLongLong(&ok) == key && ok) return r;
    }
    return -1;
}

void Dataset::ReplaceRow(int row, const Dataset& from, int fromRow) {
    bool same = from.fields_.size() == fields_.size();
    for (size_t i = 0; same && i < fields_.size(); ++i)
        same = from.fields_[i].name.compare(fields_[i].name, Qt::CaseInsensitive) == 0;
    if (!same) throw Error(0, QStringLiteral("The row read again has other fields than the rows it replaces"));
    rows_.at(row) = from.rows_.at(fromRow);
}

void Dataset::RemoveRow(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size())) throw std::out_of_range("Dataset::RemoveRow");
    rows_.erase(rows_.begin() + row);
    const int n = static_cast<int>(rows_.size());
    if (row_ > row) --row_;
    if (row_ >= n) row_ = n - 1;
    if (n == 0) eof_ = bof_ = true;
}

void Dataset::ReorderRows(const std::vector<int>& order) {
    std::vector<bool> seen(rows_.size(), false);
    for (int from : order) {
        if (from < 0 || static_cast<size_t>(from) >= seen.size() || seen[static_cast<size_t>(from)] ||
            order.size() != rows_.size())
            throw std::invalid_argument("Dataset::ReorderRows: not a permutation");
        seen[static_cast<size_t>(from)] = true;
    }
    std::vector<std::vector<std::optional<QByteArray>>> moved;
    moved.reserve(rows_.size());
    for (int from : order) moved.push_back(std::move(rows_.at(static_cast<size_t>(from))));
    rows_ = std::move(moved);
    First();
}

void Dataset::Reset(Dataset&& other) {
    fields_ = std::move(other.fields_);
    fieldIndexes_.clear();
    rows_ = std::move(other.rows_);
    First();
}

void Dataset::ResetRows(std::vector<std::vector<std::optional<QByteArray>>> rows) {
    rows_ = std::move(rows);
    First();
}

// ---------------------------------------------------------------- RowStream

// The stream is watched for its whole life, and waits only in its fetches: a server given up while the reader works
// on its rows has the stream's socket shut, so the next fetch fails at once.
RowStream::RowStream(st_mysql* mysql, st_mysql_res* res, QString statement, const std::shared_ptr<const WatchTarget>& target)
    : mysql_(mysql), res_(res), statement_(std::move(statement)),
      watch_(std::make_unique<WatchedCall>(mysql, target, WatchedCall::From::Scopes)), fields_(FieldsOf(res)) {}

RowStream::~RowStream() {
    if (!res_) return;
    const WatchedCall::Wait wait(*watch_);
    mysql_free_result(res_);  // reads and drops any rows still pending
}

bool RowStream::Next() {
    {
        // Only the fetch waits for the server: while the reader works on a row, the stream is not waiting, even
        // when the server, all sent, lists its session idle.
        const WatchedCall::Wait wait(*watch_);
        row_ = mysql_fetch_row(res_);
    }
    if (!row_) {
        if (const unsigned code = mysql_errno(mysql_)) {
            const WatchVerdict verdict = watch_->Verdict();
            if (verdict == WatchVerdict::None) throw Error(code, ServerError(mysql_), statement_);
            throw Error(verdict == WatchVerdict::OutOfCluster ? kNodeNotReady : code, watch_->Reason(), statement_);
        }
        return false;
    }
    lengths_ = mysql_fetch_lengths(res_);
    return true;
}

bool RowStream::IsNull(int index) const { return !row_ || !row_[index]; }

QByteArray RowStream::Bytes(int index) const {
    if (IsNull(index)) return {};
    return QByteArray(row_[index], static_cast<qsizetype>(lengths_[index]));
}

QByteArrayView RowStream::View(int index) const {
    if (IsNull(index)) return {};
    return QByteArrayView(row_[index], static_cast<qsizetype>(lengths_[index]));
}

QString RowStream::AsString(int index) const { return codepage::FromCp1251(Bytes(index)); }

QString RowStream::AsDatasetString(int index) const {
    if (IsNull(index)) return {};
    return CellString(fields_.at(static_cast<std::size_t>(index)), View(index));
}

qint64 RowStream::AsInteger(int index) const { return IsNull(index) ? 0 : IntegerOfCell(View(index)); }

double RowStream::AsFloat(int index) const { return IsNull(index) ? 0.0 : FloatOfCell(View(index)); }

void StreamRows(Connection& connection, const QString& statement, const std::function<void(const RowStream&)>& onRow) {
    {
        auto rows = connection.Stream(statement);
        while (rows->Next()) onRow(*rows);
    }
    if (connection.CommitAfterReads()) connection.EndReads();
}

// ---------------------------------------------------------------- parameters

namespace {

bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == '_'; }

// Calls visit(pos) for every position outside quotes and comments; returns nothing.
template <typename Visit>
void WalkCode(const QString& s, Visit visit) {
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == '\'' || c == '"' || c == '`') {
            const QChar q = c;
            ++i;
            while (i < n) {
                if (s[i] == '\\' && q != '`') { i += 2; continue; }
                if (s[i] == q) {
                    if (i + 1 < n && s[i + 1] == q) { i += 2; continue; }
                    break;
                }
                ++i;
            }
            ++i;
            continue;
        }
        if (c == '#' || (c == '-' && i + 2 < n + 1 && i + 1 < n && s[i + 1] == '-' &&
                         (i + 2 >= n || s[i + 2].isSpace()))) {
            while (i < n && s[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            i += 2;
            while (i + 1 < n && !(s[i] == '*' && s[i + 1] == '/')) ++i;
            i += 2;
            continue;
        }
        i = visit(i);
    }
}

}  // namespace

namespace {
Query Bound(Connection& connection, const Statement& statement) {
    Query q(connection);
    for (const QString& line : statement.lines) q.Add(line);
    for (auto p = statement.params.cbegin(); p != statement.params.cend(); ++p) q.Bind(p.key(), p.value());
    return q;
}
}  // namespace

quint64 Execute(Connection& connection, const Statement& statement) { return Bound(connection, statement).Exec(); }

std::unique_ptr<Dataset> Open(Connection& connection, const Statement& statement) {
    return Bound(connection, statement).Open();
}

QString EqualColumns(const ColumnValues& where, QVariantMap& params, const QString& qualifier) {
    QStringList terms;
    for (const ColumnValue& c : where) {
        const QString name = QStringLiteral("where") + QString::number(terms.size());
        terms << qualifier + QuoteName(c.column) + QStringLiteral("=:") + name;
        params.insert(name, c.value);
    }
    return terms.join(QStringLiteral(" and "));
}

std::vector<ParamRef> ScanParams(const QString& s) {
    std::vector<ParamRef> out;
    WalkCode(s, [&](qsizetype i) -> qsizetype {
        if (s[i] != ':') return i + 1;
        const QChar prev = i > 0 ? s[i - 1] : QChar(' ');
        if (i + 1 >= s.size()) return i + 1;
        const QChar next = s[i + 1];
        if (next == ':' ) return i + 2;
        if (next == '=' || IsNameChar(prev) || prev == ':' || !IsNameChar(next)) return i + 1;
        qsizetype j = i + 1;
        while (j < s.size() && IsNameChar(s[j])) ++j;
        out.push_back(ParamRef{s.mid(i + 1, j - i - 1), i, j - i});
        return j;
    });
    return out;
}

// ---------------------------------------------------------------- transactions

namespace {

// A short random pause before a run again: up to 10 ms after the first conflict, doubling with each one after.
void WaitBeforeRetry(int attempt) {
    const int ceiling = 10 << std::min(attempt - 1, 5);
    std::this_thread::sleep_for(std::chrono::milliseconds(1 + QRandomGenerator::global()->bounded(ceiling)));
}

void RollbackQuietly(Connection& c) {
    try {
        c.Rollback();
    } catch (const Error&) {
        // a lost connection has nothing left to roll back
    }
}

// The session goes back to the lenient mode after a change; a lost connection gets it from its next Connect.
void LenientQuietly(Connection& c) {
    try {
        if (c.Connected()) c.SetStrictMode(false);
    } catch (const Error&) {
        // A lost connection takes the lenient mode again at its next Connect.
    }
}
}  // namespace

namespace {
// The COMMIT of a change lost its connection (`lost`): returns when the change is found in the base on the
// connection made again; throws the loss, saying whether the change is known not to be written.
void ReadCommitOutcome(Connection& c, const Error& lost, const TransactionOptions& options) {
    if (!options.committed)
        throw Error(lost.Code(), lost.Message() + u'.' + kCommitOutcomeUnknownText, lost.Statement());
    bool found = false;
    try {
        c.Disconnect();
        c.Reconnect();
        found = options.committed(c);
        c.EndReads();
    } catch (const Error&) {
        throw Error(lost.Code(), lost.Message() + u'.' + kCommitOutcomeUnknownText, lost.Statement());
    }
    if (found) {
        qInfo("sql: the answer to a commit was lost (%s); the change was found written on %s",
              qUtf8Printable(lost.Message()), qUtf8Printable(c.ServerName()));
        return;
    }
    throw Error(lost.Code(), lost.Message() + u'.' + kCommitNotWrittenText, lost.Statement());
}
}  // namespace

void RunTransaction(Connection& c, const std::function<void(Connection&)>& body, const TransactionOptions& options) {
    if (c.inTransaction_)
        throw Error(kTransactionMisuse, QStringLiteral("a transaction was started inside another transaction on the "
                                                       "same connection"));
    for (int attempt = 1;; ++attempt) {
        try {
            if (!options.lenient && !c.strict_ && c.Connected()) {
                // Both in one statement, one round trip: auto-commit off (which also finds a connection lost
                // before the change starts: a read like this is sent again on the connection made again) and the
                // strict mode the change's statements run under.
                c.Execute(QStringLiteral("SET autocommit=0, SESSION sql_mode='%1'").arg(QLatin1String(kStrictSqlMode)));
                c.autoCommit_ = false;
                c.strict_ = true;
            } else {
                c.SetAutoCommit(false);
                c.SetStrictMode(!options.lenient);
            }
            // Applies to the next transaction only; the session stays at its own level.
            if (options.lockRanges) c.Execute(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
            c.inTransaction_ = true;
            c.outsideEffect_ = false;
            c.failedWrite_.reset();
            body(c);
            if (c.failedWrite_) throw Error(*c.failedWrite_);
            c.inTransaction_ = false;
            if (const unsigned code = std::exchange(c.failNextCommit_, 0u))
                throw Error(code, QStringLiteral("commit refused (injected): %1").arg(code), QStringLiteral("commit"));
            try {
                const Connection::LostCommit lose = std::exchange(c.loseNextCommitAnswer_, Connection::LostCommit::None);
                if (lose == Connection::LostCommit::RolledBack) c.Rollback();
                else c.Commit();
                if (lose != Connection::LostCommit::None) {
                    c.Disconnect();
                    throw Error(CR_SERVER_LOST, QStringLiteral("the answer to the commit was lost (injected)"),
                                QStringLiteral("commit"));
                }
            } catch (const Error& e) {
                if (!IsConnectionLoss(e.Code())) throw;
                ReadCommitOutcome(c, e, options);
            }
            LenientQuietly(c);
            return;
        } catch (const Error& e) {
            c.inTransaction_ = false;
            c.failedWrite_.reset();
            RollbackQuietly(c);
            LenientQuietly(c);
            // A body that did something outside the base is never run again: a conflict after that goes on.
            if (IsLockConflict(e.Code()) && attempt < options.attempts && c.Connected() && !c.outsideEffect_) {
                WaitBeforeRetry(attempt);
                continue;
            }
            throw;
        } catch (...) {
            c.inTransaction_ = false;
            c.failedWrite_.reset();
            RollbackQuietly(c);
            LenientQuietly(c);
            throw;
        }
    }
}

void RunWrite(Connection& c, const std::function<void(Connection&)>& statements, bool lenient) {
    if (!c.inTransaction_) {
        RunTransaction(c, statements, {.lenient = lenient});
        return;
    }
    const bool wasStrict = c.strict_;
    try {
        if (lenient) c.SetStrictMode(false);
        statements(c);
        c.SetStrictMode(wasStrict);
    } catch (const Error& e) {
        // The transaction fails whole; its end sets the session's mode back.
        if (!c.failedWrite_) c.failedWrite_ = e;
        throw;
    }
}

// ---------------------------------------------------------------- quoting

namespace {
bool IsPlainName(QStringView s) {
    if (s.isEmpty()) return false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t ch = s[i].unicode();
        const bool letter = (ch >= u'a' && ch <= u'z') || (ch >= u'A' && ch <= u'Z') || ch == u'_';
        if (!letter && !(i > 0 && ch >= u'0' && ch <= u'9')) return false;
    }
    return true;
}

const QString& Checked(const QString& name) {
    if (name.isEmpty() || name.size() > 64 || name.contains(QChar(0)) || name.back().isSpace())
        throw Error(kBadName, QStringLiteral("Invalid name \"%1\"").arg(name));
    return name;
}

QString QuotedName(const QString& name) {
    QString n = Checked(name);
    n.replace(u'`', QStringLiteral("``"));
    return u'`' + n + u'`';
}
}  // namespace

QString QuoteName(const QString& name, NameStyle style) {
    if (style == NameStyle::PlainAsWritten) {
        if (IsPlainName(name)) return Checked(name);
        const qsizetype dot = name.indexOf(u'.');
        if (dot > 0 && IsPlainName(QStringView(name).left(dot))) {
            const QString column = name.mid(dot + 1);
            return Checked(name.left(dot)) + u'.' + (IsPlainName(column) ? Checked(column) : QuotedName(column));
        }
    }
    return QuotedName(name);
}

QString NameList(const QString& list) {
    static const QRegularExpression kItem(QStringLiteral("^(\\s*)(.*?)(\\s+(?:asc|desc))?(\\s*)$"),
                                          QRegularExpression::CaseInsensitiveOption |
                                              QRegularExpression::DotMatchesEverythingOption);
    if (list.trimmed().isEmpty()) return QString();
    QStringList out;
    for (const QString& raw : list.split(u',')) {
        const QRegularExpressionMatch m = kItem.match(raw);
        QString name = m.captured(2);
        // A name the list already back-quoted is taken as the name it stands for.
        if (name.size() > 1 && name.startsWith(u'`') && name.endsWith(u'`'))
            name = name.mid(1, name.size() - 2).replace(QStringLiteral("``"), QStringLiteral("`"));
        out << m.captured(1) + QuoteName(name, NameStyle::PlainAsWritten) + m.captured(3) + m.captured(4);
    }
    return out.join(u',');
}

namespace {

// The escape of one character of a text literal; null when the character stands as it is.
const char* EscapeOf(char16_t c, ControlChars control) {
    switch (c) {
    case 0: return "\\0";
    case 8: return control == ControlChars::KeepTabs ? nullptr : "\\b";
    case 9: return control == ControlChars::KeepTabs ? nullptr : "\\t";
    case 10: return "\\n";
    case 13: return "\\r";
    case 26: return "\\Z";
    case u'"': return "\\\"";
    case u'\'': return "\\'";
    case u'\\': return "\\\\";
    case u'`': return "\\`";
    default: return nullptr;
    }
}

}  // namespace

QString EscapeText(const QString& text, ControlChars control) {
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (const char* e = EscapeOf(c.unicode(), control)) out += QLatin1String(e);
        else out += c;
    }
    return out;
}

char* EscapeBytesTo(char* out, const char* data, std::size_t length, ControlChars control) {
    // The character after the backslash for every byte that is escaped (each escape is two characters), 0 for
    // a byte that stands as it is: a table per mode, made once from EscapeOf.
    struct Table {
        std::array<char, 256> after{};
        explicit Table(ControlChars c) {
            for (int b = 0; b < 256; ++b)
                if (const char* e = EscapeOf(static_cast<char16_t>(b), c)) after[static_cast<std::size_t>(b)] = e[1];
        }
    };
    static const Table escaped(ControlChars::Escaped), keepTabs(ControlChars::KeepTabs);
    const std::array<char, 256>& after = (control == ControlChars::KeepTabs ? keepTabs : escaped).after;
    for (const char* p = data, *end = data + length; p < end; ++p) {
        const char a = after[static_cast<unsigned char>(*p)];
        if (a == 0) {
            *out++ = *p;
        } else {
            *out++ = '\\';
            *out++ = a;
        }
    }
    return out;
}

void AppendEscapedBytes(QByteArray& out, QByteArrayView bytes, ControlChars control) {
    const qsizetype start = out.size();
    out.resize(start + 2 * bytes.size());
    char* end = EscapeBytesTo(out.data() + start, bytes.data(), static_cast<std::size_t>(bytes.size()), control);
    out.resize(end - out.constData());
}

QString QuoteText(const QString& text) { return u'\'' + EscapeText(text) + u'\''; }

QString NumberLiteral(double value) {
    if (!std::isfinite(value)) return QStringLiteral("NULL");
    return QString::number(value, 'g', 17);
}

QString Literal(const QVariant& value, const std::function<QString(const QString&)>& escape) {
    if (!value.isValid() || value.isNull()) return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long: return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong: return QString::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: return NumberLiteral(value.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = value.toByteArray();
        if (b.isEmpty()) return QStringLiteral("''");
        return QStringLiteral("X'") + QString::fromLatin1(b.toHex()) + '\'';
    }
    case QMetaType::QDate: return '\'' + value.toDate().toString(QStringLiteral("yyyy-MM-dd")) + '\'';
    case QMetaType::QDateTime:
        return '\'' + value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + '\'';
    default: return '\'' + escape(value.toString()) + '\'';
    }
}

ReadOnlyTransaction::ReadOnlyTransaction(Connection* connection, double seconds,
                                         std::function<void(const QString&)> check)
    : connection_(connection) {
    if (!connection_) return;
    // The guard of typed text reads it as the server does under the lenient sql_mode (sql_read_cap.h): the run
    // sets that mode, whatever the session had.
    connection_->SetStrictMode(false);
    const QStringList setup{QStringLiteral("SET SESSION max_statement_time=") + QString::number(seconds, 'f', 3) +
                                QStringLiteral(", sql_mode='") + QLatin1String(kLenientSqlMode) + QLatin1Char('\''),
                            QStringLiteral("START TRANSACTION READ ONLY")};
    connection_->Execute(setup[0]);
    try {
        connection_->Execute(setup[1]);
    } catch (...) {
        connection_->Execute(QStringLiteral("SET SESSION max_statement_time=DEFAULT"));
        throw;
    }
    commitAfterReads_ = connection_->CommitAfterReads();
    connection_->SetCommitAfterReads(false);
    connection_->SetStatementCheck(std::move(check));
    outerSetup_ = connection_->GuardSetup();
    connection_->SetGuardSetup(setup);
}

ReadOnlyTransaction::~ReadOnlyTransaction() {
    if (!connection_) return;
    connection_->SetGuardSetup(outerSetup_);
    connection_->SetStatementCheck({});
    connection_->SetCommitAfterReads(commitAfterReads_);
    try {
        connection_->Rollback();
        connection_->Execute(QStringLiteral("SET SESSION max_statement_time=DEFAULT"));
    } catch (const std::exception&) {
        // A connection lost meanwhile has no transaction and no session left to undo.
    }
}

ReadsInOneTransaction::ReadsInOneTransaction(Connection& c) : c_(c), was_(c.CommitAfterReads()) {
    c_.SetCommitAfterReads(false);
}

ReadsInOneTransaction::~ReadsInOneTransaction() {
    c_.SetCommitAfterReads(was_);
    if (!was_ || !c_.Connected()) return;
    try {
        c_.EndReads();
    } catch (const std::exception&) {
        // a lost connection has no transaction left to end
    }
}

// ---------------------------------------------------------------- Query

Query::Query(Connection& connection) : connection_(connection) {}

Query& Query::Clear() {
    lines_.clear();
    params_.clear();
    return *this;
}

Query& Query::Add(const QString& line) {
    lines_.append(line);
    return *this;
}

Query& Query::SetSQL(const QString& text) {
    lines_ = QStringList{text};
    params_.clear();
    return *this;
}

Query& Query::Bind(const QString& name, const QVariant& value) {
    params_[name.toLower()] = value;
    return *this;
}

QString Query::Expanded() const {
    const QString s = SQL();
    const auto refs = ScanParams(s);
    auto esc = [](const QString& t) { return EscapeText(t); };
    // The statement is copied once, each parameter's literal in its place: a long statement with many
    // parameters (a multi-row write) costs no more than its length.
    QString out;
    out.reserve(s.size() + static_cast<qsizetype>(refs.size()) * 8);
    qsizetype from = 0;
    for (const ParamRef& ref : refs) {
        auto p = params_.find(ref.name.toLower());
        if (p == params_.end()) throw Error(0, QStringLiteral("Parameter '%1' not found").arg(ref.name), s);
        out += QStringView(s).mid(from, ref.position - from);
        out += Literal(p->second, esc);
        from = ref.position + ref.length;
    }
    out += QStringView(s).mid(from);
    return out;
}

QString Query::Noted() const {
    QString text = Expanded();
    connection_.NoteTemplate(SQL(), text);
    return text;
}

std::unique_ptr<Dataset> Query::Open() { return connection_.Open(Noted()); }

quint64 Query::Exec() { return connection_.Execute(Noted()); }

Dataset& Query::OpenKept() {
    kept_ = connection_.Open(Noted());
    return *kept_;
}

Dataset& Query::Keep(std::unique_ptr<Dataset> rows) {
    if (kept_) kept_->Reset(std::move(*rows));
    else kept_ = std::move(rows);
    return *kept_;
}

void Query::Refresh(const QString& keyField) {
    QVariant key;
    if (kept_ && kept_->HasField(keyField) && !kept_->Eof() && kept_->RecNo() > 0)
        key = kept_->AsInteger(keyField);
    auto fresh = connection_.Open(Noted());
    if (!kept_) {
        kept_ = std::move(fresh);
        return;
    }
    kept_->Reset(std::move(*fresh));
    if (key.isValid() && kept_->HasField(keyField)) kept_->Locate(keyField, key);
}

// ---------------------------------------------------------------- scripts

QStringList SplitScript(const QString& script) {
    QStringList out;
    for (ScriptStatement& s : SplitScriptStatements(script)) out.append(std::move(s.text));
    return out;
}

std::vector<ScriptStatement> SplitScriptStatements(const QString& script) {
    std::vector<ScriptStatement> out;
    QString delimiter = QStringLiteral(";");
    const qsizetype n = script.size();
    qsizetype start = -1;  // first code character of the current statement
    qsizetype i = 0;

    // Line numbers are counted lazily up to each statement's start.
    qsizetype counted = 0;
    int line = 1;
    auto flush = [&](qsizetype end) {
        if (start >= 0) {
            line += static_cast<int>(QStringView(script).mid(counted, start - counted).count(u'\n'));
            counted = start;
            out.push_back({script.mid(start, end - start).trimmed(), line});
        }
        start = -1;
    };
    auto mark = [&](qsizetype pos) {
        if (start < 0) start = pos;
    };
    auto atLineStart = [&](qsizetype pos) {
        qsizetype k = pos - 1;
        while (k >= 0 && (script[k] == ' ' || script[k] == '\t')) --k;
        return k < 0 || script[k] == '\n';
    };

    while (i < n) {
        const QChar c = script[i];
        if (c == '\'' || c == '"' || c == '`') {
            mark(i);
            const QChar q = c;
            ++i;
            while (i < n) {
                if (script[i] == '\\' && q != '`') { i += 2; continue; }
                if (script[i] == q) {
                    if (i + 1 < n && script[i + 1] == q) { i += 2; continue; }
                    break;
                }
                ++i;
            }
            ++i;
            continue;
        }
        if (c == '#' || (c == '-' && i + 1 < n && script[i + 1] == '-' && (i + 2 >= n || script[i + 2].isSpace()))) {
            while (i < n && script[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && script[i + 1] == '*') {
            if (i + 2 < n && script[i + 2] == '!') mark(i);  // executable comment
            i += 2;
            while (i + 1 < n && !(script[i] == '*' && script[i + 1] == '/')) ++i;
            i += 2;
            continue;
        }
        if (start < 0 && (c == 'D' || c == 'd') && atLineStart(i) &&
            script.mid(i, 10).compare(QLatin1String("DELIMITER "), Qt::CaseInsensitive) == 0) {
            qsizetype e = script.indexOf('\n', i);
            if (e < 0) e = n;
            delimiter = script.mid(i + 10, e - i - 10).trimmed();
            if (delimiter.isEmpty()) delimiter = QStringLiteral(";");
            i = e;
            continue;
        }
        if (QStringView(script).mid(i, delimiter.size()) == delimiter) {
            flush(i);
            i += delimiter.size();
            continue;
        }
        if (!c.isSpace()) mark(i);
        ++i;
    }
    flush(n);
    return out;
}

int RunScript(Connection& connection, const QString& script, const std::function<void(int, int)>& progress) {
    const std::vector<ScriptStatement> statements = SplitScriptStatements(script);
    for (int k = 0; k < static_cast<int>(statements.size()); ++k) {
        try {
            connection.Execute(statements[k].text);
        } catch (const Error& e) {
            throw ScriptError(e, k, statements[k].text, statements[k].line);
        }
        if (progress) progress(k + 1, static_cast<int>(statements.size()));
    }
    return static_cast<int>(statements.size());
}

// ---------------------------------------------------------------- catalogue

std::vector<ColumnInfo> ListColumns(Connection& connection, const QString& table, const QString& database) {
    Query q(connection);
    q.Add(QStringLiteral("select `COLUMN_NAME`, `DATA_TYPE`, `COLUMN_TYPE`, `CHARACTER_MAXIMUM_LENGTH`,"))
        .Add(QStringLiteral("`NUMERIC_PRECISION`, `NUMERIC_SCALE`, `IS_NULLABLE`, `COLUMN_DEFAULT`, `EXTRA`, `COLUMN_COMMENT`"))
        .Add(QStringLiteral("from `information_schema`.`COLUMNS`"));
    if (database.isEmpty())
        q.Add(QStringLiteral("where `TABLE_SCHEMA`=database() and `TABLE_NAME`=:t"));
    else
        q.Add(QStringLiteral("where `TABLE_SCHEMA`=:d and `TABLE_NAME`=:t")).Bind(QStringLiteral("d"), database);
    q.Add(QStringLiteral("order by `ORDINAL_POSITION`")).Bind(QStringLiteral("t"), table);
    auto ds = q.Open();
    static const QRegularExpression width(QStringLiteral("^[a-z]+\\((\\d+)(?:,(\\d+))?\\)"));
    std::vector<ColumnInfo> out;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        ColumnInfo c;
        c.name = ds->AsString(0);
        c.typeName = ds->AsString(1).toLower();
        c.columnType = ds->AsString(2).toLower();
        const auto m = width.match(c.columnType);
        if (m.hasMatch()) {
            c.size = m.captured(1).toInt();
            if (!m.captured(2).isEmpty()) c.decimals = m.captured(2).toInt();
        } else if (!ds->IsNull(3)) {
            c.size = static_cast<int>(ds->AsInteger(3));
        } else if (!ds->IsNull(4)) {
            c.size = static_cast<int>(ds->AsInteger(4));
        }
        if (!ds->IsNull(5) && c.decimals == 0) c.decimals = static_cast<int>(ds->AsInteger(5));
        c.nullable = ds->AsString(6) == QLatin1String("YES");
        if (!ds->IsNull(7)) {
            QString d = ds->AsString(7);
            if (d == QLatin1String("NULL")) {
                // "default NULL": no default value of its own
            } else if (d.size() >= 2 && d.startsWith('\'') && d.endsWith('\'')) {
                d = d.mid(1, d.size() - 2);
                d.replace(QStringLiteral("''"), QStringLiteral("'"));
                d.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
                c.defaultValue = d;
            } else if (d.compare(QLatin1String("current_timestamp()"), Qt::CaseInsensitive) == 0) {
                c.defaultValue = QStringLiteral("CURRENT_TIMESTAMP");
            } else {
                c.defaultValue = d;
            }
        }
        c.extra = ds->AsString(8);
        c.comment = ds->AsString(9);
        out.push_back(c);
    }
    return out;
}

}  // namespace sql
