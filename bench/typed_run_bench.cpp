// A register of every account whose formula looks a name up for each record (the street of the account's house
// through NAMEITEM, one statement per record), run as an administrator (level 0: no read-only run) and as a
// level-2 user (the whole run read-only, every statement passing the typed-SQL guard, each template judged once).
// The level-2 run's time against the level-0 run's is the cost of the guard (goal: at most 1.3 times).
// bench/typed_run_timing.sh drives it on a generated base.
//   typed_run_bench HOST PORT USER DATABASE
#include "database/dmform.h"
#include "platform/tdatetime.h"
#include "reports/reestr_model.h"
#include "reports/reestr_run.h"

#include "bench_args.h"
#include "bench_figure.h"
#include "bench_module.h"
#include "bench_reestr.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    sql::ConnectParams p;
    if (!BenchServerArgs(args, 5, "typed_run_bench HOST PORT USER DATABASE", p)) return 2;
    BenchModule module;
    if (!module.Connect(p)) return 1;
    TDMform& dm = module.dm;
    TReestrRunInput in = AccountsRegister(module);
    in.Columns = {RegisterColumn("Лицевой счет", "C", "accounts.code", 10),
                  RegisterColumn("Улица", "C", "NAMEITEM(accounts.addres, \"houses\", \"street\")", 30)};

    TAuthor author = dm.Author();
    const int rounds = std::max(1, qEnvironmentVariableIntValue("TYPED_RUN_BENCH_ROUNDS") ?: 3);
    Figure level0, level2;
    std::size_t rows0 = 0, rows2 = 0;
    for (int round = 0; round < rounds; ++round)
        for (const int level : {0, 2}) {
            author.Level = level;
            dm.SetAuthor(author);
            TReestrRunner runner(dm);
            const TReestrResult r = runner.Run(in);
            if (r.State != TReestrResult::Done) {
                std::fprintf(stderr, "typed_run_bench: the run as level %d failed\n", level);
                return 1;
            }
            (level == 0 ? level0 : level2).Times.push_back(r.ComputeMs);
            (level == 0 ? rows0 : rows2) = r.Rows.size();
        }
    std::printf("rows: %zu (level 0), %zu (level 2)\n", rows0, rows2);
    level0.Print("formulas, level 0 (no read-only run)");
    level2.Print("formulas, level 2 (read-only run, every statement judged)");
    std::printf("ratio level 2 / level 0 (medians): %.2f (goal at most 1.3)\n", level2.At(0.5) / std::max(1.0, level0.At(0.5)));
    return rows0 == rows2 ? 0 : 1;
}
