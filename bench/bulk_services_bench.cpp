// Times the bulk "add service" over every account of an information base (TBulkServicesRun: one read of the
// accounts, the new lists worked out in memory, multi-row INSERTs into a temporary table and one joined UPDATE in
// one transaction) against
// a bare UPDATE of the same rows to the same texts (one set-based statement, one commit). A charged service no
// account has is added with a tariff of its own; after each stage the lists are put back with one UPDATE
// (untimed). Each stage runs twice and the faster time counts. Prints both times and their ratio.
//   bulk_services_bench HOST PORT USER DATABASE      (the password comes from MYSQL_PWD)
#include "billing/bulk_services_model.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "platform/tdatetime.h"

#include "bench_args.h"
#include "bench_module.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kService = 140;  // a code no demo service uses (codes stay below 150)

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    sql::ConnectParams p;
    if (!BenchServerArgs(app.arguments(), 5, "bulk_services_bench HOST PORT USER DATABASE", p)) return 2;

    BenchModule module;
    if (!module.Connect(p)) return 1;
    TDMform& dm = module.dm;
    sql::Connection own;
    qint64 tariff = 0;
    qint64 accounts = 0;
    try {
        own.Connect(p);
        own.Execute(QStringLiteral("insert into `services` (`id`, `name`, `name_short`, `flag_nac`) values "
                                   "(%1, 'Bench service', 'Bench', 1)").arg(kService));
        own.Execute(QStringLiteral("insert into `price` (`service`, `alias`, `code`, `name`) values "
                                   "(%1, 'BENCH', 'BENCH', 'Bench tariff')").arg(kService));
        tariff = static_cast<qint64>(own.LastInsertId());
        own.Commit();
        accounts = own.Open(QStringLiteral("select count(*) from `accounts`"))->AsInteger(0);
    } catch (const sql::Error& e) {
        std::fprintf(stderr, "bulk_services_bench: %s\n", qPrintable(e.Message()));
        return 1;
    }
    const QString entry = QStringLiteral("%1,100,%2;").arg(kService).arg(tariff);
    auto restore = [&] {
        own.Execute(QStringLiteral("update `accounts` set `services`=replace(`services`, '%1', '')").arg(entry));
        own.Commit();
    };

    TBulkChange change;
    change.Function = TBulkFunction::Add;
    change.Service1 = kService;
    change.Tariff1 = static_cast<int>(tariff);

    double best = 1e30, bare = 1e30;
    int changed = 0;
    try {
        // The account rows read once before either stage, so both find them in memory.
        own.Open(QStringLiteral("select `id`, `services` from `accounts`"));
        for (int round = 0; round < 2; ++round) {
            QElapsedTimer t;
            t.start();
            own.Execute(QStringLiteral("update `accounts` set `services`=concat(`services`, '%1')").arg(entry));
            own.Commit();
            bare = std::min(bare, t.nsecsElapsed() / 1e9);
            restore();

            TBulkServicesRun run(dm);
            t.restart();
            const TBulkResult r = run.Run(change, {});
            best = std::min(best, t.nsecsElapsed() / 1e9);
            if (!r.Ok) {
                std::fprintf(stderr, "bulk_services_bench: the run failed: %s\n", qPrintable(r.Error));
                return 1;
            }
            changed = r.Changed;
            restore();
        }
        own.Execute(QStringLiteral("delete from `price` where `id`=%1").arg(tariff));
        own.Execute(QStringLiteral("delete from `services` where `id`=%1").arg(kService));
        own.Commit();
    } catch (const sql::Error& e) {
        std::fprintf(stderr, "bulk_services_bench: %s\n", qPrintable(e.Message()));
        return 1;
    }
    std::printf("accounts:                          %lld\n", static_cast<long long>(accounts));
    std::printf("accounts changed by the run:       %d\n", changed);
    std::printf("bulk add service (read, compute, write, one commit): %.2f s\n", best);
    std::printf("bare UPDATE of the same rows (one statement, one commit): %.2f s\n", bare);
    std::printf("ratio:                             %.1f\n", bare > 0 ? best / bare : 0.0);
    return 0;
}
