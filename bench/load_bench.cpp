// K workstations posting payments at once on one information base, each a thread with a connection and a data
// module of its own (bench/load_workstations.*), for K = 1, 4, 16 and 32: payments per second over the run and
// the median, 95th and 99th percentile of one posting, with the cores the run kept busy (the workstations' CPU time
// and, when BENCH_SERVER_PID names the server's process, the server's, over the run's wall time) and the statements
// the server answered per payment (the workstations' setting up included). Target: the 95th
// percentile at 16 workstations under 50 ms. bench/load_timing.sh drives it on a generated base. HOST may list
// the nodes of a cluster ("host:port,host:port,..."): the workstations are spread over them in turn, and the
// server's cores and statements are those of the first node.
//   load_bench HOST PORT USER DATABASE [PAYMENTS]      (the password comes from MYSQL_PWD; PAYMENTS per run)
#include "load_workstations.h"

#include "bench_args.h"
#include "bench_figure.h"
#include "platform/sql.h"

#include <QApplication>

#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <map>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// CPU seconds of this process so far.
double OwnCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of another process so far (its user and system time in /proc); -1 when it cannot be read.
double ProcessCpuSeconds(qint64 pid) {
    if (pid <= 0) return -1;
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray stat = f.readAll();
    // The fields after the command's closing parenthesis: state is the 3rd field, utime the 14th, stime the 15th.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

// The statements the server has answered so far (all sessions); -1 when it cannot be read.
double ServerQuestions(const sql::ConnectParams& params) {
    try {
        sql::Connection c;
        c.Connect(params);
        return double(c.Open(QStringLiteral("show global status like 'Questions'"))->AsInteger(1));
    } catch (const std::exception&) {
        return -1;
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    const int payments = args.size() == 6 ? args.takeLast().toInt() : 1600;
    sql::ConnectParams params;
    if (!BenchServerArgs(args, 5, "load_bench HOST PORT USER DATABASE [PAYMENTS]", params)) return 2;
    // HOST as "host:port,host:port,...": the nodes of a cluster, the workstations spread over them in turn.
    std::vector<sql::ConnectParams> nodes;
    if (params.host.contains(u',')) {
        for (const QString& node : params.host.split(u',', Qt::SkipEmptyParts)) {
            sql::ConnectParams p = params;
            p.host = node.section(u':', 0, 0).trimmed();
            p.port = node.section(u':', 1, 1).toInt();
            nodes.push_back(p);
        }
        params = nodes.front();
    }

    // A warm-up run, so that every run finds the server's caches as warm as the next.
    load::TLoadPlan warm;
    warm.Server = params;
    warm.Servers = nodes;
    warm.Workstations = 4;
    warm.PaymentsEach = 50;
    load::RunLoad(warm);

    const qint64 serverPid = qEnvironmentVariableIntValue("BENCH_SERVER_PID");
    std::printf("%4s %10s %10s %9s %9s %9s %9s %12s %12s %11s\n", "K", "payments", "per sec", "p50 ms", "p95 ms",
                "p99 ms", "failed", "cores ours", "cores server", "statements");
    std::map<int, double> rate, p95;
    for (int k : {1, 4, 16, 32}) {
        load::TLoadPlan plan;
        plan.Server = params;
        plan.Servers = nodes;
        plan.Workstations = k;
        plan.PaymentsEach = std::max(20, payments / k);
        plan.Seed = 1000u + static_cast<quint32>(k);
        const double questionsBefore = ServerQuestions(params);
        const double ownBefore = OwnCpuSeconds(), serverBefore = ProcessCpuSeconds(serverPid);
        QElapsedTimer wall;
        wall.start();
        const load::TLoadResult r = load::RunLoad(plan);
        const double seconds = std::max(1e-3, double(wall.nsecsElapsed()) / 1e9);
        const double ownCores = (OwnCpuSeconds() - ownBefore) / seconds;
        const double serverAfter = ProcessCpuSeconds(serverPid);
        const double serverCores = serverBefore >= 0 && serverAfter >= 0 ? (serverAfter - serverBefore) / seconds : -1;
        if (r.PostMs.empty()) {
            std::fprintf(stderr, "K = %d: nothing was posted: %s\n", k, qPrintable(r.Errors.join(QStringLiteral("; "))));
            return 1;
        }
        // Statements per payment, the setting up of the workstations and of this count (a few statements each)
        // included.
        const double questionsAfter = ServerQuestions(params);
        const double statements = questionsBefore >= 0 && questionsAfter >= 0
                                      ? (questionsAfter - questionsBefore) / double(r.PostMs.size())
                                      : -1;
        Figure f;
        f.Times = r.PostMs;
        rate[k] = r.PostMs.size() / r.PostingSeconds;
        p95[k] = f.At(0.95);
        std::printf("%4d %10zu %10.1f %9.2f %9.2f %9.2f %9lld %12.2f %12s %11s\n", k, r.PostMs.size(), rate[k],
                    f.At(0.50), p95[k], f.At(0.99), static_cast<long long>(r.Errors.size()), ownCores,
                    serverCores < 0 ? "-" : qPrintable(QString::number(serverCores, 'f', 2)),
                    statements < 0 ? "-" : qPrintable(QString::number(statements, 'f', 2)));
        for (const QString& e : r.Errors.mid(0, 5)) std::fprintf(stderr, "  %s\n", qPrintable(e));
    }
    std::printf("target: p95 at 16 workstations under 50 ms: %.2f ms, %s\n", p95[16], p95[16] < 50.0 ? "met" : "NOT met");
    std::printf("throughput at 4, 16 and 32 against one: %.2fx, %.2fx, %.2fx (cores of this machine: %ld)\n",
                rate[4] / rate[1], rate[16] / rate[1], rate[32] / rate[1], sysconf(_SC_NPROCESSORS_ONLN));
    return 0;
}
