#include "platform/server_watch.h"

#include "platform/sql.h"

#include <mysql.h>

#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstddef>
#include <atomic>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace sql {

using Clock = std::chrono::steady_clock;

struct WatchedCall::Entry {
    int fd = -1;
    unsigned long session = 0;  // the connection's id on the server
    std::shared_ptr<const WatchTarget> target;
    // When the program's present wait inside the library began (steady clock, ns); 0 while it does not wait. Set by
    // the calling thread, read by the watch: the same nonzero value on two looks is the same wait.
    std::atomic<qint64> waitingSince{0};
    qint64 heardNs = 0;                         // the watch last found bytes waiting for the program (watch's own)
    WatchVerdict verdict = WatchVerdict::None;  // written by the watch under its mutex
    QString detail;                             // the node's cluster status, for OutOfCluster
};

namespace {

std::atomic<int> silentLimit{kSilentSeconds};
std::atomic<int> probeLimit{kProbeSeconds};

qint64 NowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// Since when the line has been silent under the entry's present wait (ns), or 0 when the program waits for
// nothing. A wait is silent from its start or from the last byte the socket received, whichever is later; bytes
// in the receive buffer mean the program has its answer to read (it is not waiting), and while the program's own
// bytes are not all acknowledged, an acknowledgement is news of the line too (the kernel sends no keep-alive
// then, so only the server's reading brings one). TCP_INFO's times are milliseconds before now.
qint64 SilentSince(WatchedCall::Entry& e, qint64 now) {
    const qint64 since = e.waitingSince.load(std::memory_order_relaxed);
    if (since == 0) return 0;
    int pending = 0;
    if (::ioctl(e.fd, FIONREAD, &pending) == 0 && pending > 0) e.heardNs = now;
    qint64 silent = std::max(since, e.heardNs);
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(e.fd, IPPROTO_TCP, TCP_INFO, &info, &size) == 0 &&
        size >= offsetof(tcp_info, tcpi_last_ack_recv) + sizeof info.tcpi_last_ack_recv) {
        silent = std::max(silent, now - static_cast<qint64>(info.tcpi_last_data_recv) * 1000000);
        int unsent = 0;
        if (::ioctl(e.fd, SIOCOUTQ, &unsent) == 0 && unsent > 0)
            silent = std::max(silent, now - static_cast<qint64>(info.tcpi_last_ack_recv) * 1000000);
    }
    return std::min(silent, now);
}

// The entry waits and its line has been silent for the span.
bool SilentFor(WatchedCall::Entry& e, qint64 now, qint64 spanNs) {
    const qint64 since = SilentSince(e, now);
    return since != 0 && now - since >= spanNs;
}

struct ProbeResult {
    WatchVerdict verdict = WatchVerdict::None;
    QString detail;
    std::vector<unsigned long> lost;  // sessions of waiting calls the server has nothing running for
};

// A call's session that the server lists idle (nothing running for it: no statement, lock wait or commit), or not
// at all, while the program waits inside the call and its line has brought nothing for the silent span, will never
// be answered: its request or its answer was lost on the way (a line that dropped this connection alone, while new
// ones pass). So will a session the server lists writing to the line ("Writing to net": its rows do not get
// through) while the program's socket, waiting for them, has brought nothing for the span. An idle session alone
// proves nothing: a streamed read's server sleeps once it has sent every row, while the program still reads them. Reads the account's own sessions, which it sees without any global right.
// The watch asks twice, a second apart, the same wait still silent, before it gives such a call up.
void FindLostSessions(MYSQL* m, const WatchTarget& t, const std::map<unsigned long, qint64>& waitedMs, ProbeResult& r) {
    if (t.identity.isEmpty()) return;
    static const QByteArray who("select concat(@@hostname, ':', @@port)");
    if (mysql_real_query(m, who.constData(), static_cast<unsigned long>(who.size())) != 0) return;
    MYSQL_RES* server = mysql_store_result(m);
    if (!server) return;
    const MYSQL_ROW at = mysql_fetch_row(server);
    const bool same = at && at[0] && t.identity == at[0];
    mysql_free_result(server);
    if (!same) return;
    QByteArray ask = "select `id`, `command`, `state` from information_schema.processlist where `id` in (";
    bool first = true;
    for (const auto& [id, waited] : waitedMs) {
        ask += (first ? "" : ",") + QByteArray::number(static_cast<qulonglong>(id));
        first = false;
    }
    ask += ')';
    if (mysql_real_query(m, ask.constData(), static_cast<unsigned long>(ask.size())) != 0) return;
    MYSQL_RES* res = mysql_store_result(m);
    if (!res) return;
    std::map<unsigned long, bool> idle;
    while (MYSQL_ROW row = mysql_fetch_row(res))
        if (row[0] && row[1])
            idle[std::strtoul(row[0], nullptr, 10)] =
                std::strcmp(row[1], "Sleep") == 0 || (row[2] && std::strcmp(row[2], "Writing to net") == 0);
    mysql_free_result(res);
    for (const auto& [id, waited] : waitedMs) {
        const auto it = idle.find(id);
        if (it == idle.end() || it->second) r.lost.push_back(id);
    }
}

// Asks the server over a connection of its own, every step bounded by `seconds`: whether it answers, on a node
// whether it is in the cluster's primary component, and what it does for the sessions of the calls that wait
// (FindLostSessions). A server that answers with an error of its own (a refused account, too many connections)
// is there.
ProbeResult Probe(const WatchTarget& t, int seconds, const std::map<unsigned long, qint64>& waitedMs,
                  const std::vector<unsigned long>* before = nullptr) {
    ProbeResult r;
    MYSQL* m = mysql_init(nullptr);
    if (!m) return r;
    const unsigned limit = static_cast<unsigned>(seconds);
    mysql_options(m, MYSQL_OPT_CONNECT_TIMEOUT, &limit);
    mysql_options(m, MYSQL_OPT_READ_TIMEOUT, &limit);
    mysql_options(m, MYSQL_OPT_WRITE_TIMEOUT, &limit);
    if (t.secure) t.secure(m);
    if (!mysql_real_connect(m, t.host.constData(), t.user.constData(), t.password.constData(), nullptr, t.port,
                            t.socket.isEmpty() ? nullptr : t.socket.constData(), 0)) {
        if (IsConnectionLoss(mysql_errno(m))) r.verdict = WatchVerdict::Silent;
        mysql_close(m);
        return r;
    }
    if (t.sessions) t.sessions->Add(static_cast<qint64>(mysql_thread_id(m)));
    const char* ask = t.clustered ? "show status like 'wsrep_cluster_status'" : "select 1";
    MYSQL_RES* res = nullptr;
    if (mysql_real_query(m, ask, static_cast<unsigned long>(std::strlen(ask))) != 0 ||
        !(res = mysql_store_result(m))) {
        if (IsConnectionLoss(mysql_errno(m))) r.verdict = WatchVerdict::Silent;
    } else {
        if (t.clustered) {
            MYSQL_ROW row = mysql_fetch_row(res);
            if (row && row[1] && std::strcmp(row[1], "Primary") != 0) {
                r.verdict = WatchVerdict::OutOfCluster;
                r.detail = QString::fromLatin1(row[1]);
            }
        }
        mysql_free_result(res);
    }
    if (r.verdict == WatchVerdict::None && !waitedMs.empty()) FindLostSessions(m, t, waitedMs, r);
    if (before) {
        // Found lost twice: the server ends the session, so what it held (an open change, its locks) goes now,
        // not when the server's own wait for the line runs out.
        std::erase_if(r.lost, [&](unsigned long id) { return std::find(before->begin(), before->end(), id) == before->end(); });
        for (const unsigned long id : r.lost) {
            const QByteArray kill = "kill connection " + QByteArray::number(static_cast<qulonglong>(id));
            if (mysql_real_query(m, kill.constData(), static_cast<unsigned long>(kill.size())) == 0)
                if (MYSQL_RES* none = mysql_store_result(m)) mysql_free_result(none);
        }
    }
    mysql_close(m);
    return r;
}

QString KeyOf(const WatchTarget& t) { return t.name + u'|' + QString::fromUtf8(t.socket) + u'|' + QString::fromUtf8(t.user); }

// The one watch of the process: a thread that looks at the waiting calls a few times a second and probes the
// servers of those that waited too long. It lives as long as the process (never destroyed, so a call made while
// the program ends still finds it).
class Watch {
public:
    static Watch& Instance() {
        static Watch* watch = new Watch;
        return *watch;
    }

    void Add(WatchedCall::Entry* e) {
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_back(e);
        if (!started_) {
            started_ = true;
            std::thread([this] { Run(); }).detach();
        }
        if (idle_) wake_.notify_one();
    }

    void Remove(WatchedCall::Entry* e) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::erase(entries_, e);
    }

    std::mutex& Mutex() { return mutex_; }

private:
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            if (entries_.empty()) {
                idle_ = true;
                wake_.wait(lock, [this] { return !entries_.empty(); });
                idle_ = false;
            }
            const auto silent = std::chrono::seconds(silentLimit.load());
            const qint64 silentNs = std::chrono::duration_cast<std::chrono::nanoseconds>(silent).count();
            const Clock::time_point now = Clock::now();
            const qint64 nowNs = NowNs();
            std::shared_ptr<const WatchTarget> due;
            for (WatchedCall::Entry* e : entries_) {
                if (e->verdict != WatchVerdict::None || !SilentFor(*e, nowNs, silentNs)) continue;
                const auto heard = heard_.find(KeyOf(*e->target));
                if (heard != heard_.end() && now - heard->second < silent) continue;
                due = e->target;
                break;
            }
            if (!due) {
                wake_.wait_for(lock, std::chrono::milliseconds(250));
                continue;
            }
            const QString key = KeyOf(*due);
            // The sessions of the calls on that server whose line has been silent the span while they wait, how
            // long they have waited, and which wait it is.
            std::map<unsigned long, qint64> waitedMs;
            std::map<unsigned long, qint64> waits;
            for (WatchedCall::Entry* e : entries_) {
                if (e->verdict != WatchVerdict::None || e->session == 0 || KeyOf(*e->target) != key) continue;
                const qint64 since = e->waitingSince.load(std::memory_order_relaxed);
                if (!SilentFor(*e, nowNs, silentNs)) continue;
                waitedMs[e->session] = (nowNs - since) / 1000000;
                waits[e->session] = since;
            }
            lock.unlock();
            // Given up only when it fails twice, a second apart: a node passing through a change of the cluster's
            // members, or one slow answer, costs no call. So is a session found lost, and only while the program
            // still waits in the same call and its line is still silent: a stream whose consumer has fetched on,
            // or bytes that came meanwhile, keep it.
            const int seconds = probeLimit.load();
            ProbeResult r = Probe(*due, seconds, waitedMs);
            if (r.verdict != WatchVerdict::None || !r.lost.empty()) {
                std::this_thread::sleep_for(std::chrono::seconds(1));
                std::vector<unsigned long> before;
                lock.lock();
                const qint64 againNs = NowNs();
                for (WatchedCall::Entry* e : entries_)
                    if (std::find(r.lost.begin(), r.lost.end(), e->session) != r.lost.end() &&
                        e->waitingSince.load(std::memory_order_relaxed) == waits[e->session] &&
                        SilentFor(*e, againNs, silentNs))
                        before.push_back(e->session);
                lock.unlock();
                r = Probe(*due, seconds, waitedMs, &before);
            }
            lock.lock();
            if (r.verdict == WatchVerdict::None) {
                heard_[key] = Clock::now();
                // The server answers; a call whose session it has nothing running for ends as a lost connection.
                for (WatchedCall::Entry* e : entries_) {
                    if (e->verdict != WatchVerdict::None || KeyOf(*e->target) != key ||
                        std::find(r.lost.begin(), r.lost.end(), e->session) == r.lost.end())
                        continue;
                    e->verdict = WatchVerdict::Silent;
                    e->detail = QStringLiteral("session");
                    ::shutdown(e->fd, SHUT_RDWR);
                }
                continue;
            }
            // Every connection on that server ends now as a lost connection: the calls that wait, also one that
            // began while the probes ran, and the connections between calls, whose next call would otherwise wait
            // through a silent span and probes of its own (past kGiveUpSeconds) on a server that has just failed
            // to answer twice.
            for (WatchedCall::Entry* e : entries_) {
                if (e->verdict != WatchVerdict::None || KeyOf(*e->target) != key) continue;
                e->verdict = r.verdict;
                e->detail = r.detail;
                ::shutdown(e->fd, SHUT_RDWR);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<WatchedCall::Entry*> entries_;
    std::map<QString, Clock::time_point> heard_;  // when each server last answered a probe
    bool started_ = false;
    bool idle_ = false;
};

}  // namespace

WatchedCall::WatchedCall(st_mysql* mysql, const std::shared_ptr<const WatchTarget>& target, From from) {
    if (!mysql || !target) return;
    const int fd = static_cast<int>(mysql_get_socket(mysql));
    if (fd < 0) return;
    entry_ = std::make_unique<Entry>();
    entry_->fd = fd;
    entry_->session = mysql_thread_id(mysql);
    entry_->target = target;
    if (from == From::Now) entry_->waitingSince = NowNs();
    Watch::Instance().Add(entry_.get());
}

WatchedCall::Wait::Wait(WatchedCall& call) : entry_(call.entry_.get()) {
    if (entry_) entry_->waitingSince.store(NowNs(), std::memory_order_relaxed);
}

WatchedCall::Wait::~Wait() {
    if (entry_) entry_->waitingSince.store(0, std::memory_order_relaxed);
}

WatchedCall::~WatchedCall() {
    if (entry_) Watch::Instance().Remove(entry_.get());
}

WatchVerdict WatchedCall::Verdict() const {
    if (!entry_) return WatchVerdict::None;
    std::lock_guard<std::mutex> lock(Watch::Instance().Mutex());
    return entry_->verdict;
}

QString WatchedCall::Reason() const {
    if (!entry_) return {};
    std::lock_guard<std::mutex> lock(Watch::Instance().Mutex());
    switch (entry_->verdict) {
    case WatchVerdict::Silent:
        if (!entry_->detail.isEmpty())
            return QStringLiteral("связь с сервером %1 прервана: ответ на запрос не пришел").arg(entry_->target->name);
        return QStringLiteral("сервер %1 не отвечает").arg(entry_->target->name);
    case WatchVerdict::OutOfCluster:
        return NodeOutOfClusterText(entry_->target->name, entry_->detail);
    case WatchVerdict::None:
        break;
    }
    return {};
}

void SetWatchTimes(int silentSeconds, int probeSeconds) {
    silentLimit = silentSeconds > 0 ? silentSeconds : kSilentSeconds;
    probeLimit = probeSeconds > 0 ? probeSeconds : kProbeSeconds;
}

}  // namespace sql
