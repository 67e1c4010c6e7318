// Times the accounts list window on a large information base, each figure against a baseline of the same run:
//   opening: the window's whole opening (registry row, view, query, grid model, first paint of a 1000 x 700 window)
//            against the bare fetch of the same statement into a stored result (target: at most 1.5 times);
//   search:  one key of the incremental search that finds the last code, and a name typed into a list sorted by
//            names (target: within 100 ms);
//   sorting: a click on a title that sorts the whole list by names, and back by codes (target: within 100 ms);
//   a save:  the list activated after one account was saved, which reads that row again in place, against
//            reading the whole list again.
// After a warm-up each figure is taken seven times; the fastest and the median are printed.
//   list_window_bench HOST PORT USER DATABASE      (the password comes from MYSQL_PWD)
#include "common/shell_services.h"
#include "database/dmform.h"
#include "platform/tdatetime.h"
#include "windows/list_window.h"

#include "bench_args.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTableView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRounds = 7;

double Ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

struct Figure {
    std::vector<double> Times;
    double Fastest() const { return *std::min_element(Times.begin(), Times.end()); }
    double Median() const {
        std::vector<double> v = Times;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
};

double Time(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return Ms(t);
}

TExecute AccountsList() {
    TExecute e;
    e.ObjectKind = QStringLiteral("file");
    e.ObjectAlias = e.Table = QStringLiteral("accounts");
    e.Command = QStringLiteral("list");
    e.FormAlias = QStringLiteral("main");
    e.Access.Read = e.Access.Insert = e.Access.Edit = e.Access.Delete = true;
    return e;
}

void Line(const char* name, const Figure& f) {
    std::printf("%-52s %9.1f / %9.1f ms\n", name, f.Fastest(), f.Median());
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sql::ConnectParams params;
    if (!BenchServerArgs(app.arguments(), 5, "list_window_bench HOST PORT USER DATABASE", params)) return 2;

    MapShell shell;
    SetShell(&shell);
    TDMform dm(shell);
    dm.SetAuthor({.Id = 1});
    if (!dm.Connection(params.host, QStringLiteral("mysql-5"), params.user, params.password, params.database,
                       params.port))
        return 1;
    dm.SetWorkDate(dm.OpenRead({QStringLiteral("select `date_calc` from `setup` where `id`=1")})->AsDateTime(0));
    dm.SetAuthor({.Id = 1});
    dm.InitDbSet(QString(), false);

    // The opening of a window and its first paint; the window is kept for the other figures when asked.
    const auto open = [&](bool keep) -> TFormListOne* {
        auto* w = new TFormListOne(dm);
        w->Execute(AccountsList());
        w->resize(1000, 700);
        w->show();
        const QImage picture = w->grab().toImage();
        if (keep) return w;
        delete w;
        return nullptr;
    };
    TFormListOne* list = open(true);
    const QString statement = list->Data().CurrentText();
    const int rows = list->Data().RowCount();
    open(false);

    Figure bare, opening;
    for (int i = 0; i < kRounds; ++i) {
        bare.Times.push_back(Time([&] { auto ds = dm.Conn().Open(statement); dm.Conn().Commit(); }));
        opening.Times.push_back(Time([&] { open(false); }));
    }

    // The incremental search: the last code typed digit by digit (the last digit is timed), and a name.
    TListData& d = list->Data();
    const QString lastCode = d.Data()->AsStringAt(rows - 1, d.Data()->FieldIndex(QStringLiteral("code")));
    QString digits = lastCode;
    while (digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
    Figure code, name, byName, byCode, inPlace, whole;
    qint64 clock = 0;
    for (int i = 0; i < kRounds; ++i) {
        clock += 10000;  // a pause: every round starts a new search
        for (qsizetype k = 0; k + 1 < digits.size(); ++k) d.SearchKey(digits[k], clock += 10);
        code.Times.push_back(Time([&] { d.SearchKey(digits.back(), clock += 10); }));
    }
    const bool foundCode = d.CurrentValue(QStringLiteral("code")) == lastCode;

    for (int i = 0; i < kRounds; ++i) {
        byName.Times.push_back(Time([&] { d.TitleClick(1); }));
        clock += 10000;
        name.Times.push_back(Time([&] {
            d.SearchKey(QChar(0x42F), clock += 10);  // "Я", near the end of the names
        }));
        byCode.Times.push_back(Time([&] { d.ChooseSortColumn(0); }));
    }

    // A save: one account changed and marked, then the list activated.
    const qint64 saved = d.Model().KeyOfRow(rows / 2);
    for (int i = 0; i < kRounds; ++i) {
        dm.Conn().Execute(QStringLiteral("update `accounts` set `comment`='%1' where `id`=%2").arg(i).arg(saved));
        dm.Conn().Commit();
        dm.MarkChanged(QStringLiteral("accounts"), static_cast<int>(saved));
        TListData::Activation how = TListData::Activation::Nothing;
        inPlace.Times.push_back(Time([&] { how = d.Activate(); }));
        if (how != TListData::Activation::RowUpdated) std::fprintf(stderr, "the save was not read in place\n");
        whole.Times.push_back(Time([&] { d.Refresh(); }));
    }
    delete list;

    QFile load(QStringLiteral("/proc/loadavg"));
    const QByteArray busy = load.open(QIODevice::ReadOnly) ? load.readLine().trimmed() : QByteArray("?");
    std::printf("accounts: %d, rounds: %d (fastest / median), machine load: %s\n", rows, kRounds, busy.constData());
    Line("(a) bare fetch of the list's statement", bare);
    Line("(b) opening the list window, first paint included", opening);
    std::printf("    ratio b/a: %.3f fastest, %.3f median (target at most 1.5)\n", opening.Fastest() / bare.Fastest(),
                opening.Median() / bare.Median());
    Line("search: the last digit of the last code", code);
    std::printf("    found the last code: %s\n", foundCode ? "yes" : "NO");
    Line("search: a name's first letter, sorted by names", name);
    Line("sorting: by names (title click)", byName);
    Line("sorting: back by codes (key menu)", byCode);
    std::printf("    slowest of search and sorting against 100 ms: %.2f\n",
                std::max({code.Median(), name.Median(), byName.Median(), byCode.Median()}) / 100.0);
    Line("(c) a save read again in place on activation", inPlace);
    Line("(d) the whole list read again", whole);
    std::printf("    ratio c/d: %.4f fastest, %.4f median\n", inPlace.Fastest() / whole.Fastest(),
                inPlace.Median() / whole.Median());
    SetShell(nullptr);
    return 0;
}
