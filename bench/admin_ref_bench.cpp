// Times adding a column to a table of many rows through the table designer's save path (the checks, one ALTER TABLE
// under a strict sql_mode, the live columns read again, the `files` row in one transaction) against the bare
// ALTER TABLE ... ADD of the same column on a twin table, side by side in one run on one server. Each round adds one
// column to each table, in alternating order; fastest and median of ROUNDS rounds and their ratio are printed
// (target: the designer at most 1.2 times the bare statement).
//   admin_ref_bench HOST PORT USER DATABASE [ROWS=100000] [ROUNDS=15]      (the password comes from MYSQL_PWD)
#include "admin/admin_ref_model.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "database/write_exec.h"

#include "bench_args.h"
#include "bench_messages.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

bool Run(TDMform& dm, const QString& statement) {
    const WriteResult r = ExecWrite(dm, {statement}, {});
    if (r.Ok()) return true;
    std::fprintf(stderr, "%s: %s\n", qPrintable(statement.left(200)), qPrintable(r.Message));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList args = app.arguments();
    const int rows = args.size() > 5 ? args[5].toInt() : 100000;
    const int rounds = std::max(1, args.size() > 6 ? args[6].toInt() : 15);
    while (args.size() > 5) args.removeLast();
    sql::ConnectParams p;
    if (!BenchServerArgs(args, 5, "admin_ref_bench HOST PORT USER DATABASE [ROWS] [ROUNDS]", p)) return 2;

    CountingMessages messages;
    SetMessageService(&messages);
    MapShell shell;
    SetShell(&shell);
    TDMform dm(shell);
    if (!dm.Connection(p.host, QStringLiteral("mysql-5"), p.user, p.password, p.database, p.port)) return 1;
    dm.SetAuthor({.Id = 1});

    // The designed table, made by the designer, and its bare twin with the same rows.
    admin::TAdminRefModel made;
    if (!made.Open(dm, dm.Registers(), QStringLiteral("ref"), QString(), 0, editor::TRecordMode::New).Ok()) return 1;
    made.AliasText = QStringLiteral("bench_designed");
    if (const auto saved = made.Save(dm, [](const QString&) { return true; });
        !saved.Ok() || saved.Value() != admin::TAdminRefModel::SaveEnd::Saved) {
        std::fprintf(stderr, "create: %s\n", qPrintable(saved.Message()));
        return 1;
    }
    if (!Run(dm, QStringLiteral("CREATE TABLE `bench_bare` LIKE `bench_designed`"))) return 1;
    const QString fill = QStringLiteral(
        "insert into `%1` (`code`, `name`, `name_short`) "
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < %2) "
        "select concat('c', i), concat('Name of row ', i), concat('r', i) from n");
    if (!Run(dm, QStringLiteral("SET SESSION max_recursive_iterations=%1").arg(rows + 1)) ||
        !Run(dm, fill.arg(QStringLiteral("bench_designed")).arg(rows)) ||
        !Run(dm, fill.arg(QStringLiteral("bench_bare")).arg(rows)))
        return 1;
    std::printf("rows: %d in each table, rounds: %d\n", rows, rounds);

    std::vector<double> designed, bare, registry, strictBare;
    QElapsedTimer t;
    for (int r = 0; r < rounds; ++r) {
        const QString column = QStringLiteral("extra%1").arg(r + 1);
        auto viaDesigner = [&] {
            admin::TAdminRefModel m;
            t.start();
            if (const ModelResult<void> opened =
                    m.Open(dm, dm.Registers(), QStringLiteral("ref"), QStringLiteral("bench_designed"), 0, editor::TRecordMode::Edit);
                !opened.Ok()) {
                std::fprintf(stderr, "open: %s\n", qPrintable(opened.Message()));
                return false;
            }
            TStrucDb f;
            t.restart();  // the save alone
            f.Name = f.OldName = column;
            f.Caption = column;
            f.Type = QStringLiteral("N");
            f.Len = 12;
            f.Dec = 2;
            f.Keep = true;
            m.Insert(f, 4);  // after name
            const auto result = m.Save(dm, [](const QString&) { return true; });
            designed.push_back(t.nsecsElapsed() / 1e6);
            if (!result.Ok() || result.Value() != admin::TAdminRefModel::SaveEnd::Saved) {
                std::fprintf(stderr, "designer: %s\n", qPrintable(result.Message()));
                return false;
            }
            return true;
        };
        auto bareAlter = [&] {
            t.start();
            const bool ok = Run(dm, QStringLiteral("ALTER TABLE `bench_bare` ADD `%1` numeric(12,2) NOT NULL default 0 "
                                                   "after `name`").arg(column));
            bare.push_back(t.nsecsElapsed() / 1e6);
            return ok;
        };
        // What the save adds to the statement: the `files` row written in a transaction of its own.
        auto registryRow = [&] {
            t.start();
            const bool ok = ExecTransaction(dm, [&](sql::Connection& c) {
                sql::Query q(c);
                q.Add(QStringLiteral("UPDATE `files` SET `date_upd`=now() where `alias`='bench_designed'")).Exec();
            }).Ok();
            registry.push_back(t.nsecsElapsed() / 1e6);
            return ok;
        };
        // The same bare statement under the designer's strict mode for the statement.
        auto strictAlter = [&] {
            t.start();
            const bool ok = Run(dm, QStringLiteral("SET STATEMENT sql_mode='STRICT_ALL_TABLES,NO_ENGINE_SUBSTITUTION' FOR "
                                                   "ALTER TABLE `bench_bare` ADD `s%1` numeric(12,2) NOT NULL default 0 "
                                                   "after `name`").arg(column));
            strictBare.push_back(t.nsecsElapsed() / 1e6);
            return ok;
        };
        const bool ok = (r % 2 == 0 ? viaDesigner() && bareAlter() : bareAlter() && viaDesigner()) && registryRow() &&
                        strictAlter();
        if (!ok) return 1;
    }
    const double d = Median(designed), b = Median(bare);
    std::printf("%-46s fastest %9.1f  median %9.1f ms\n", "designer save path (ALTER ... ADD after)",
                *std::min_element(designed.begin(), designed.end()), d);
    std::printf("%-46s fastest %9.1f  median %9.1f ms\n", "bare ALTER TABLE ... ADD on the twin table",
                *std::min_element(bare.begin(), bare.end()), b);
    std::printf("%-46s fastest %9.1f  median %9.1f ms\n", "the bare ALTER under the strict mode",
                *std::min_element(strictBare.begin(), strictBare.end()), Median(strictBare));
    std::printf("%-46s fastest %9.1f  median %9.1f ms\n", "of it: a one-row transaction on `files`",
                *std::min_element(registry.begin(), registry.end()), Median(registry));
    std::printf("ratio: medians %.2f, fastest %.2f (target at most 1.20)\n", d / b,
                *std::min_element(designed.begin(), designed.end()) / *std::min_element(bare.begin(), bare.end()));
    return 0;
}
