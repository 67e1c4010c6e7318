// Times the receipts journal and the reconciliation's registry sums on a large `kkm_pay`: opening the journal of
// one day (its statement with the joined names, the grid model over the rows) against the bare indexed select of
// the same rows, and the registry sums of one shift against the bare indexed select of that shift's rows. Each
// figure is the median of many runs after a warm-up, printed side by side with its ratio (target: each within
// twice its bare select).
//   kkm_journal_bench HOST PORT USER DATABASE DAY SERIAL     (the password comes from MYSQL_PWD)
#include "common/money.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "fiscal/kkm_dmform.h"
#include "fiscal/kkm_journal_model.h"
#include "fiscal/kkm_shift_sums.h"
#include "platform/tdatetime.h"

#include "bench_args.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kWarmUp = 5;
constexpr int kRuns = 60;

double Median(const std::function<void()>& run) {
    for (int i = 0; i < kWarmUp; ++i) run();
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        run();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool Compare(const char* what, double measured, const char* bareWhat, double bare) {
    const double ratio = measured / bare;
    std::printf("%-48s %8.2f ms | %-40s %8.2f ms | ratio %5.2f %s\n", what, measured, bareWhat, bare, ratio,
                ratio <= 2.0 ? "(met)" : "(NOT met)");
    return ratio <= 2.0;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    sql::ConnectParams params;
    if (!BenchServerArgs(args.mid(0, 5), 5, "kkm_journal_bench HOST PORT USER DATABASE DAY SERIAL", params) ||
        args.size() != 7)
        return 2;
    const QString dayText = args[5];
    const QString serial = args[6];

    MapShell shell;
    SetShell(&shell);
    TDMform dm(shell);
    if (!dm.Connection(params.host, QStringLiteral("mysql-5"), params.user, params.password, params.database,
                       params.port))
        return 1;
    Tk_DMform kkm(dm);
    const double day = tdt::FromSqlText(dayText);
    const KkmShiftKey shift{day, serial, 1, 1};

    const qint64 total = dm.OpenRead({QStringLiteral("select count(*) from `kkm_pay`")})->AsInteger(0);
    const QVariantMap dayParams = KkmDayParams(day);
    const int dayRows = int(dm.OpenRead({QStringLiteral("select count(*) from `kkm_pay` where ") + KkmDayCondition()},
                                        dayParams)
                                ->AsInteger(0));
    QVariantMap shiftParams = dayParams;
    shiftParams.insert(QStringLiteral("sn"), serial);
    const QStringList shiftRowsQuery{QStringLiteral("select `sum`, `cod_o` from `kkm_pay` where ") + KkmDayCondition(),
                                     QStringLiteral(" and `sn_kkm`=:sn and `n_sh`=1 and `id_comp`=1")};
    const int shiftRows = dm.OpenRead(shiftRowsQuery, shiftParams)->RecordCount();
    std::printf("kkm_pay rows: %lld; the day %s: %d rows, its shift (%s, 1, desk 1): %d rows; median of %d runs\n",
                static_cast<long long>(total), qPrintable(dayText), dayRows, qPrintable(serial), shiftRows, kRuns);

    bool met = true;

    KkmJournalModel journal(kkm);
    int shown = 0;
    const double open = Median([&] {
        journal.ListDay(day);
        shown = journal.Grid().rowCount();
        for (int c = 0; c < journal.Grid().columnCount(); ++c) journal.Grid().data(journal.Grid().index(0, c));
    });
    const double bareDay = Median([&] {
        auto ds = dm.OpenRead({QStringLiteral("select * from `kkm_pay` where ") + KkmDayCondition()}, dayParams);
        if (ds->RecordCount() != dayRows) std::abort();
    });
    if (shown != dayRows) {
        std::fprintf(stderr, "the journal shows %d rows, the day has %d\n", shown, dayRows);
        return 1;
    }
    met &= Compare("opening the journal of the day", open, "bare select of the day's rows", bareDay);

    KkmShiftSums sums;
    const double registry = Median([&] { sums = ReadShiftSums(kkm, shift); });
    const double bareShift = Median([&] {
        auto ds = dm.OpenRead(shiftRowsQuery, shiftParams);
        if (ds->RecordCount() != shiftRows) std::abort();
    });
    met &= Compare("registry sums of the shift", registry, "bare select of the shift's rows", bareShift);
    std::printf("registry sums: payments %s, refunded %s, refunds %s\n", qPrintable(Money(sums.Payments).FixedText()),
                qPrintable(Money(sums.Refunded).FixedText()), qPrintable(Money(sums.Returns).FixedText()));
    std::printf("target: each within twice its bare select: %s\n", met ? "met" : "NOT met");
    return 0;
}
