// Times the object browser over 10,000 templates in one folder (beside 20 other folders at the top), in one run
// beside a baseline of its own statement:
//   baseline: the browser's list statement for that folder fetched into a stored result;
//   window:   the browser opened on the folder (located by an alias inside it), its grid painted once, closed.
// Target: the window at most 1.5 times the baseline. After a warm-up each figure is taken nine times.
//   admin_browser_bench HOST PORT USER DATABASE      (the password comes from MYSQL_PWD)
#include "admin/admin_browser_model.h"
#include "admin/admin_browser_window.h"
#include "database/write_exec.h"

#include "bench_args.h"
#include "bench_figure.h"
#include "bench_module.h"

#include <QApplication>
#include <QTableView>

namespace {

constexpr int kRounds = 9;
constexpr int kRows = 10000;

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sql::ConnectParams params;
    if (!BenchServerArgs(app.arguments(), 5, "admin_browser_bench HOST PORT USER DATABASE", params)) return 2;
    BenchModule m;
    if (!m.Connect(params)) return 1;
    TDMform& dm = m.dm;
    dm.SetAuthor({.Id = 1});

    const WriteResult filled = ExecTransaction(dm, [](sql::Connection& c) {
        c.Execute(QStringLiteral("insert into `template` (`id`, `parent`, `isfolder`, `alias`, `name`, `format`, `type`) "
                                 "select 1000 + seq, 0, 1, concat('folder_', seq), concat('Папка ', seq), '', '' "
                                 "from seq_1_to_20"));
        c.Execute(QStringLiteral("insert into `template` (`parent`, `isfolder`, `alias`, `name`, `format`, `type`, `comment`, `author`) "
                                 "select 1001, 2, concat('bench_', seq), concat('Шаблон номер ', seq), "
                                 "if(seq % 2, 'rvf', 'xls'), 'Temp', concat('комментарий ', seq), 1 from seq_1_to_%1")
                      .arg(kRows));
    });
    if (!filled.Ok()) {
        std::fprintf(stderr, "%s\n", qPrintable(filled.Message));
        return 1;
    }

    admin::TBrowserQueryInput in;
    in.Kind = QStringLiteral("template");
    in.Folder = 1001;
    in.OrderField = QStringLiteral("name");
    const admin::TBoundStatement st = admin::BrowserQuery(in);
    int listed = 0;
    const auto baseline = [&] { listed = dm.OpenRead(st.Lines, st.Params)->RecordCount(); };
    int shown = 0;
    const auto viaWindow = [&] {
        auto* w = new TFormAdminReport(dm);
        TBrowserArgs a;
        a.Kind = QStringLiteral("template");
        a.LocateAlias = QStringLiteral("bench_5000");
        w->Execute(a);
        w->resize(1000, 700);
        w->Grid()->grab();  // paints the visible rows
        shown = w->Grid()->model()->rowCount();
        w->CloseWindow();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    baseline();
    viaWindow();
    Figure bare, window;
    for (int i = 0; i < kRounds; ++i) {
        bare.Times.push_back(TimeMs(baseline));
        window.Times.push_back(TimeMs(viaWindow));
    }
    if (listed != kRows + 1 || shown != listed) {
        std::fprintf(stderr, "rows listed %d, shown %d, expected %d\n", listed, shown, kRows + 1);
        return 1;
    }
    std::printf("the object browser on a folder of %d templates\n", kRows);
    bare.Print("baseline: its statement fetched into a stored result");
    window.Print("browser: opened, painted, closed");
    const double ratio = window.At(0.5) / bare.At(0.5);
    std::printf("browser / baseline (medians): %.2f (target at most 1.5)\n", ratio);
    return ratio <= 1.5 ? 0 : 3;
}
