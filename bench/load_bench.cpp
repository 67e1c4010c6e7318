// K workstations posting payments at once on one information base, each a thread with a connection and a data
// module of its own (bench/load_workstations.*), for K = 1, 4, 16 and 32: payments per second over the run and
// the median, 95th and 99th percentile of one posting. Targets: the 95th percentile at 16 workstations under
// 50 ms, and the throughput at 16 at least 8 times that of one. bench/load_timing.sh drives it on a generated base.
//   load_bench HOST PORT USER DATABASE [PAYMENTS]      (the password comes from MYSQL_PWD; PAYMENTS per run)
#include "load_workstations.h"

#include "bench_args.h"
#include "bench_figure.h"

#include <QApplication>

#include <cstdio>
#include <map>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    const int payments = args.size() == 6 ? args.takeLast().toInt() : 1600;
    sql::ConnectParams params;
    if (!BenchServerArgs(args, 5, "load_bench HOST PORT USER DATABASE [PAYMENTS]", params)) return 2;

    // A warm-up run, so that every run finds the server's caches as warm as the next.
    load::TLoadPlan warm;
    warm.Server = params;
    warm.Workstations = 4;
    warm.PaymentsEach = 50;
    load::RunLoad(warm);

    std::printf("%4s %10s %10s %9s %9s %9s %9s\n", "K", "payments", "per sec", "p50 ms", "p95 ms", "p99 ms", "failed");
    std::map<int, double> rate, p95;
    for (int k : {1, 4, 16, 32}) {
        load::TLoadPlan plan;
        plan.Server = params;
        plan.Workstations = k;
        plan.PaymentsEach = std::max(20, payments / k);
        plan.Seed = 1000u + static_cast<quint32>(k);
        const load::TLoadResult r = load::RunLoad(plan);
        if (r.PostMs.empty()) {
            std::fprintf(stderr, "K = %d: nothing was posted: %s\n", k, qPrintable(r.Errors.join(QStringLiteral("; "))));
            return 1;
        }
        Figure f;
        f.Times = r.PostMs;
        rate[k] = r.PostMs.size() / r.PostingSeconds;
        p95[k] = f.At(0.95);
        std::printf("%4d %10zu %10.1f %9.2f %9.2f %9.2f %9lld\n", k, r.PostMs.size(), rate[k], f.At(0.50), p95[k],
                    f.At(0.99), static_cast<long long>(r.Errors.size()));
        for (const QString& e : r.Errors.mid(0, 5)) std::fprintf(stderr, "  %s\n", qPrintable(e));
    }
    std::printf("target: p95 at 16 workstations under 50 ms: %.2f ms, %s\n", p95[16], p95[16] < 50.0 ? "met" : "NOT met");
    std::printf("target: throughput at 16 at least 8 times that of one: %.2fx, %s\n", rate[16] / rate[1],
                rate[16] >= 8.0 * rate[1] ? "met" : "NOT met");
    return 0;
}
