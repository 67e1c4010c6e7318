// Times how long a call of the program waits on a line that went dead under it, with the program's own settings
// (the watch's silent span and probe limit as shipped): a relay in front of the server first passes a change's
// first statement, then stops passing anything on the open connection alone (a firewall or NAT that lost its
// state; new connections pass), or on every connection and takes no new one (a stopped server whose kernel still
// completes the handshake). Each round times the change's next statement from the freeze to its error, and checks
// that the error is a lost connection and nothing of the change stayed. Then the same for a streamed read frozen
// after its first row (30,000 rows of 200 bytes, more than the line's buffers hold), and once a streamed read whose
// reader pauses twice for 8 s (past a silent span and two probes) while the server, all sent, sleeps: it must
// complete with every row.
//   frozen_line_bench HOST PORT USER DATABASE [ROUNDS]      (the password comes from MYSQL_PWD)
#include "platform/server_watch.h"
#include "platform/sql.h"

#include "bench_args.h"
#include "bench_figure.h"
#include "support/freezing_relay.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// The server's settings, reached through the relay.
sql::ConnectParams Through(const testing_support::FreezingRelay& relay, const sql::ConnectParams& server) {
    sql::ConnectParams p = server;
    p.host = QStringLiteral("127.0.0.1");
    p.port = relay.Port();
    p.socket.clear();
    return p;
}

// One change through a relay frozen after its first statement; the seconds from the freeze to the error.
double FrozenChange(const sql::ConnectParams& server, bool wholeServer, int round, bool& ok) {
    testing_support::FreezingRelay relay(server.port);
    sql::Connection c;
    c.Connect(Through(relay, server));
    std::chrono::steady_clock::time_point frozen;
    ok = false;
    try {
        sql::RunTransaction(c, [&](sql::Connection& t) {
            t.Execute(QStringLiteral("insert into `frozen_line` values (%1)").arg(round * 10 + 1));
            if (wholeServer) relay.Freeze();
            else relay.FreezeOpen();
            frozen = std::chrono::steady_clock::now();
            t.Execute(QStringLiteral("insert into `frozen_line` values (%1)").arg(round * 10 + 2));
        });
        std::fprintf(stderr, "round %d: the change went through a frozen line\n", round);
    } catch (const sql::Error& e) {
        ok = sql::IsConnectionLoss(e.Code());
        if (!ok) std::fprintf(stderr, "round %d: %s\n", round, qUtf8Printable(e.Message()));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - frozen).count();
}

// A streamed read through a relay frozen after its first row; the seconds from the freeze to the error.
double FrozenStream(const sql::ConnectParams& server, bool wholeServer, int round, bool& ok) {
    testing_support::FreezingRelay relay(server.port);
    sql::Connection c;
    c.Connect(Through(relay, server));
    std::chrono::steady_clock::time_point frozen;
    ok = false;
    try {
        auto rows = c.Stream(QStringLiteral("select `id`, `t` from `frozen_stream` order by `id`"));
        rows->Next();
        if (wholeServer) relay.Freeze();
        else relay.FreezeOpen();
        frozen = std::chrono::steady_clock::now();
        while (rows->Next()) {
        }
        std::fprintf(stderr, "round %d: the stream went through a frozen line\n", round);
    } catch (const sql::Error& e) {
        ok = sql::IsConnectionLoss(e.Code());
        if (!ok) std::fprintf(stderr, "round %d: %s\n", round, qUtf8Printable(e.Message()));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - frozen).count();
}

// A streamed read of 600 rows whose reader pauses 8 s at rows 1 and 301, the server having sent everything: true
// when every row came.
bool PausedStream(const sql::ConnectParams& server) {
    testing_support::FreezingRelay relay(server.port);
    sql::Connection c;
    c.Connect(Through(relay, server));
    qint64 count = 0;
    try {
        auto rows = c.Stream(QStringLiteral("select `id` from `frozen_stream` where `id` <= 600 order by `id`"));
        while (rows->Next())
            if (++count % 300 == 1) std::this_thread::sleep_for(std::chrono::seconds(8));
    } catch (const sql::Error& e) {
        std::fprintf(stderr, "the paused stream was cut at row %lld: %s\n", static_cast<long long>(count),
                     qUtf8Printable(e.Message()));
        return false;
    }
    std::printf("a stream whose reader paused 8 s twice: %lld rows of 600\n", static_cast<long long>(count));
    return count == 600;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    sql::ConnectParams p;
    if (!BenchServerArgs(args.mid(0, 5), 5, "frozen_line_bench HOST PORT USER DATABASE [ROUNDS]", p)) return 2;
    const int rounds = args.size() > 5 ? std::max(1, args[5].toInt()) : 3;
    sql::Connection admin;
    admin.Connect(p);
    admin.Execute(QStringLiteral("drop table if exists `frozen_line`"));
    admin.Execute(QStringLiteral("create table `frozen_line` (`id` int primary key) engine=InnoDB"));
    std::printf("the watch: a call that waited %d s has its server probed, each probe step bounded by %d s; "
                "the bound promised: %d s\n", sql::kSilentSeconds, sql::kProbeSeconds, sql::kGiveUpSeconds);
    bool allOk = true;
    for (const bool wholeServer : {false, true}) {
        Figure f;
        for (int r = 0; r < rounds; ++r) {
            bool ok = false;
            const double seconds = FrozenChange(p, wholeServer, r + (wholeServer ? rounds : 0), ok);
            allOk = allOk && ok && seconds < sql::kGiveUpSeconds;
            f.Times.push_back(seconds * 1000);
        }
        f.Print(wholeServer ? "a silent server (nothing passes, no new connection)"
                            : "the open connection alone frozen (new ones pass)");
    }
    admin.Execute(QStringLiteral("drop table if exists `frozen_stream`"));
    admin.Execute(QStringLiteral("create table `frozen_stream` (`id` int primary key, `t` varchar(200)) engine=InnoDB"));
    admin.Execute(QStringLiteral("insert into `frozen_stream` select `seq`, repeat('x', 200) from `seq_1_to_30000`"));
    admin.Commit();
    for (const bool wholeServer : {false, true}) {
        Figure f;
        for (int r = 0; r < rounds; ++r) {
            bool ok = false;
            const double seconds = FrozenStream(p, wholeServer, r, ok);
            allOk = allOk && ok && seconds < sql::kGiveUpSeconds;
            f.Times.push_back(seconds * 1000);
        }
        f.Print(wholeServer ? "a streamed read, its server silent" : "a streamed read, its connection alone frozen");
    }
    allOk = PausedStream(p) && allOk;
    admin.Execute(QStringLiteral("drop table `frozen_stream`"));
    const qint64 left = admin.Open(QStringLiteral("select count(*) from `frozen_line`"))->AsInteger(0);
    admin.Execute(QStringLiteral("drop table `frozen_line`"));
    if (left != 0) {
        std::fprintf(stderr, "%lld rows of the lost changes stayed\n", static_cast<long long>(left));
        allOk = false;
    }
    return allOk ? 0 : 1;
}
