// Times how long a call of the program waits on a line that went dead under it, with the program's own settings
// (the watch's silent span and probe limit as shipped): a relay in front of the server first passes a change's
// first statement, then stops passing anything on the open connection alone (a firewall or NAT that lost its
// state; new connections pass), or on every connection and takes no new one (a stopped server whose kernel still
// completes the handshake). Each round times the change's next statement from the freeze to its error, and checks
// that the error is a lost connection and nothing of the change stayed.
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

namespace {

// One change through a relay frozen after its first statement; the seconds from the freeze to the error.
double FrozenChange(const sql::ConnectParams& server, bool wholeServer, int round, bool& ok) {
    testing_support::FreezingRelay relay(server.port);
    sql::ConnectParams p = server;
    p.host = QStringLiteral("127.0.0.1");
    p.port = relay.Port();
    p.socket.clear();
    sql::Connection c;
    c.Connect(p);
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
    const qint64 left = admin.Open(QStringLiteral("select count(*) from `frozen_line`"))->AsInteger(0);
    admin.Execute(QStringLiteral("drop table `frozen_line`"));
    if (left != 0) {
        std::fprintf(stderr, "%lld rows of the lost changes stayed\n", static_cast<long long>(left));
        allOk = false;
    }
    return allOk ? 0 : 1;
}
