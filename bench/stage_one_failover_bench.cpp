// Times stage 1 of the month closing on a cluster whose first node stops answering under it: the stage starts on
// node 1, and node 1 is stopped (SIGSTOP) as the main connection sends its statement after the accounts' count
// (the main connection inside a statement), then again a second into the stage (its readers and the accounts'
// stream inside their reads). Prints the seconds from each stop to the stage's end, the runs it took and where it
// ended, letting node 1 go on (SIGCONT) and waiting until it is back between the two. Also the same stage with no
// fault, for its own time.
//   stage_one_failover_bench HOSTS PORT USER DATABASE NODE1_PID     (the password comes from MYSQL_PWD; HOSTS the
//   cluster's list, node 1 first)
#include "billing/month_closing.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "platform/server_order.h"
#include "platform/tdatetime.h"

#include "bench_args.h"
#include "bench_messages.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>
#include <cstdio>
#include <stdexcept>

namespace {

double SecondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() != 6) {
        std::fprintf(stderr, "usage: stage_one_failover_bench HOSTS PORT USER DATABASE NODE1_PID (password in MYSQL_PWD)\n");
        return 2;
    }
    const pid_t node1 = static_cast<pid_t>(args.takeLast().toLongLong());
    sql::ConnectParams p;
    if (!BenchServerArgs(args, 5, "stage_one_failover_bench HOSTS PORT USER DATABASE NODE1_PID", p)) return 2;
    CountingMessages messages;
    SetMessageService(&messages);
    MapShell shell;
    SetShell(&shell);
    QTemporaryDir dir;
    int rc = 0;
    try {
        TDMform dm(shell);
        if (!dm.Connection(p.host, QStringLiteral("mysql-5"), p.user, p.password, p.database, p.port)) return 1;
        dm.SetAuthor({.Id = 1});
        dm.SetWorkDate(dm.OpenRead({QStringLiteral("select `date_calc` from `setup` where `id`=1")})->AsDateTime(0));
        int y = 0, m = 0, d = 0;
        tdt::DecodeDate(dm.Month().WorkDate, y, m, d);
        dm.SetWorkDate(tdt::EncodeDate(y, m, 1));
        dm.DefTarifs(dm.Month().WorkDate);
        dm.InitListNacService();
        dm.InitOrgServices();
        TMonthClosing mc(dm);
        mc.SetPeriods(dm.Month().WorkDate);
        if (const ModelResult<void> bound = mc.BindFiles(dir.path(), QStringLiteral("Dump")); !bound.Ok())
            throw std::runtime_error(bound.Message().toStdString());
        if (const ModelResult<void> prepared = mc.PrepareRegisters(); !prepared.Ok())
            throw std::runtime_error(prepared.Message().toStdString());
        // When the run under way first told its progress: a run again starts its count afresh.
        std::chrono::steady_clock::time_point runStarted;
        qint64 lastDone = 0;
        mc.Progress = [&](qint64 done, qint64, const QString&) {
            if (done < lastDone || lastDone == 0) runStarted = std::chrono::steady_clock::now();
            lastDone = done;
        };
        const auto times = [&mc] {
            std::printf("  its last run: charges %lld ms, checks %lld ms, wait %lld ms; figures %lld ms, penalty "
                        "inputs %lld ms alongside\n",
                        static_cast<long long>(mc.ControlTimes.Charges), static_cast<long long>(mc.ControlTimes.Checks),
                        static_cast<long long>(mc.ControlTimes.Wait), static_cast<long long>(mc.ControlTimes.Figures),
                        static_cast<long long>(mc.ControlTimes.PenaltyInputs));
        };
        const auto plain = std::chrono::steady_clock::now();
        const ModelResult<TMonthClosing::Result> reference = mc.RunControlStage();
        std::printf("stage 1 with no fault on %s: %.1f s, %lld accounts, %s\n", qPrintable(dm.Conn().ServerName()),
                    SecondsSince(plain), static_cast<long long>(mc.AccountCount),
                    reference.ValueOr(TMonthClosing::Result::Failed) == TMonthClosing::Result::Done ? "done" : "FAILED");
        times();
        const Money charged = mc.ChargedTotal;
        rc = 0;
        for (const bool atStatement : {true, false}) {
            sql::ForgetServers();  // node 1 first again for the stage's own connections
            dm.Conn().Disconnect();
            dm.Conn().Connect(dm.ConnectSettings());
            const QString first = dm.Conn().ServerName();
            bool counted = false;
            std::atomic<bool> stopped{false};
            std::chrono::steady_clock::time_point stoppedAt;
            const auto stop = [&] {
                stoppedAt = std::chrono::steady_clock::now();
                ::kill(node1, SIGSTOP);
                stopped = true;
            };
            std::thread timer;
            if (atStatement) {
                dm.Conn().SetStatementCheck([&](const QString& statement) {
                    if (stopped) return;
                    if (!counted) {
                        counted = statement.startsWith(QLatin1String("select count(*) from `accounts`"));
                        return;
                    }
                    stop();
                });
            } else {
                timer = std::thread([&] {
                    std::this_thread::sleep_for(std::chrono::seconds(1));
                    stop();
                });
            }
            lastDone = 0;
            // When a connection of the process first lost node 1 (the watch gave it up), and the main
            // connection's statements after the stop.
            std::atomic<bool> ended{false};
            std::atomic<double> lostAfter{-1};
            std::thread lostWatch([&] {
                const unsigned long long before = sql::ServersLost();
                while (!ended && sql::ServersLost() == before) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                if (stopped && sql::ServersLost() != before) lostAfter = SecondsSince(stoppedAt);
            });
            QStringList afterStop;
            const auto checkBefore = dm.Conn().StatementCheck();
            dm.Conn().SetStatementCheck([&](const QString& statement) {
                if (checkBefore) checkBefore(statement);
                if (stopped && afterStop.size() < 12)
                    afterStop << QStringLiteral("    +%1 s %2").arg(SecondsSince(stoppedAt), 0, 'f', 1).arg(statement.left(90).simplified());
            });
            const ModelResult<TMonthClosing::Result> run = mc.RunControlStage();
            ended = true;
            lostWatch.join();
            if (timer.joinable()) timer.join();
            const double took = SecondsSince(stoppedAt);
            const double lastRun = SecondsSince(runStarted);
            dm.Conn().SetStatementCheck(nullptr);
            ::kill(node1, SIGCONT);
            const bool ok = stopped && run.Ok() && run.Value() == TMonthClosing::Result::Done && mc.ChargedTotal == charged;
            std::printf("stage 1 started on %s, node 1 stopped %s: ended after %.1f s on %s in %d runs, %s%s\n",
                        qPrintable(first), atStatement ? "at the main connection's statement" : "a second in", took,
                        qPrintable(dm.Conn().ServerName()), mc.ControlRuns, ok ? "done, the same charges" : "FAILED ",
                        ok ? "" : qPrintable(run.Message()));
            std::printf("  node 1 given up %.1f s after the stop; the last run's count began %.1f s after it and took %.1f s\n",
                        lostAfter.load(), took - lastRun, lastRun);
            std::printf("  the main connection's statements after the stop:\n%s\n", qPrintable(afterStop.join(u'\n')));
            times();
            if (!ok || took >= 20) rc = 1;
            // Node 1 back in the cluster's working part, synced, before the next round (which starts there).
            sql::ConnectParams one = dm.ConnectSettings();
            one.host = one.host.section(u',', 0, 0);
            for (int i = 0; i < 600; ++i) {
                try {
                    sql::Connection n1;
                    n1.Connect(one);
                    if (n1.Open(QStringLiteral("show status like 'wsrep_local_state_comment'"))->AsString(1) ==
                        QLatin1String("Synced"))
                        break;
                } catch (const sql::Error&) {
                    // not back yet
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
            }
        }
    } catch (const std::exception& e) {
        ::kill(node1, SIGCONT);
        std::fprintf(stderr, "%s\n", e.what());
        rc = 1;
    }
    SetShell(nullptr);
    return rc;
}
