// Times the opening balances on a large information base, each figure beside the baseline it is measured against,
// in one run on one server:
//   - the Calculation (every account's charges from the charge run, the spreading, the register written in one
//     transaction) against the charge run alone in the same form (target: the Calculation within 20 s);
//   - opening the account list of the opening balances window and of the penalty window (statement, model, first
//     paint of a 1000 x 700 window) against the bare fetch of the same statement (target: at most 1.5 times, the
//     accounts list window's figure). After a warm-up each opening is taken five times; fastest and median.
// The charge run and the Calculation run ROUNDS times each in alternating order; their medians are printed.
//   opening_balances_bench HOST PORT USER DATABASE [ROUNDS=3]      (the password comes from MYSQL_PWD)
#include "billing/account_list.h"
#include "billing/balance_start_window.h"
#include "billing/opening_balances.h"
#include "billing/penalty_recalc.h"
#include "billing/penalty_window.h"
#include "common/dates.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "platform/tdatetime.h"
#include "script/charge_run.h"
#include "script/charges.h"

#include "bench_args.h"
#include "bench_messages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kRounds = 5;

double Ms(const QElapsedTimer& t) { return t.nsecsElapsed() / 1e6; }

double Time(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return Ms(t);
}

struct Figure {
    std::vector<double> Times;
    double Fastest() const { return *std::min_element(Times.begin(), Times.end()); }
    double Median() const {
        std::vector<double> v = Times;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
};

void Line(const char* name, const Figure& f) { std::printf("%-44s %9.1f / %9.1f ms\n", name, f.Fastest(), f.Median()); }

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    sql::ConnectParams p;
    QStringList args = app.arguments();
    if (args.size() == 6) args.removeLast();  // the rounds
    if (!BenchServerArgs(args, 5, "opening_balances_bench HOST PORT USER DATABASE [ROUNDS]", p)) return 2;

    CountingMessages messages;
    SetMessageService(&messages);
    MapShell shell;
    SetShell(&shell);
    TDMform dm(shell);
    if (!dm.Connection(p.host, QStringLiteral("mysql-5"), p.user, p.password, p.database, p.port)) return 1;
    dm.SetAuthor({.Id = 1});
    try {
        dm.SetWorkDate(dm.OpenRead({QStringLiteral("select `date_calc` from `setup` where `id`=1")})->AsDateTime(0));
        int y = 0, m = 0, d = 0;
        tdt::DecodeDate(dm.Month().WorkDate, y, m, d);
        dm.SetWorkDate(tdt::EncodeDate(y, m, 1));
        dm.DefTarifs(dm.Month().WorkDate);
        dm.ChangeMonth([&](TMonthState& ms) { ms.VatPercent = dm.GetNDS(); });
        dm.InitListNacService();
        dm.InitOrgServices();
        TServiceCharges installed(dm);
        installed.InitServices();
        installed.Install();
        const qint64 accounts = dm.OpenRead({QStringLiteral("select count(*) from `accounts`")})->AsInteger(0);
        const ModelResult<std::vector<TSaldoByService>> read = ReadOpeningServices(dm);
        if (!read.Ok()) throw std::runtime_error(read.Message().toStdString());
        const std::vector<TSaldoByService>& services = read.Value();
        std::printf("working month %s, %lld accounts, %d charged services, %d taking an opening amount\n",
                    qPrintable(WorkPeriod(dm.Month().WorkDate)), accounts, static_cast<int>(dm.Registers().NacServices().size()),
                    static_cast<int>(services.size()));

        // The charge run alone, in the form the Calculation uses, and the Calculation, in alternating rounds.
        const int rounds = std::max(1, app.arguments().size() > 5 ? app.arguments()[5].toInt() : 3);
        Figure runTimes, calcTimes;
        bool runOk = true;
        qint64 listed = 0;
        TOpeningRun result;
        QElapsedTimer t;
        for (int i = 0; i < rounds; ++i) {
            t.start();
            TServiceCharges charges(dm);
            charges.InitServices();
            TChargeRun run(charges);
            listed = 0;
            runOk = run.RunPeriodLists([&](qint64, const QString&) { ++listed; }) && runOk;
            runTimes.Times.push_back(t.elapsed() / 1000.0);
            TOpeningCalculation calc(dm);
            t.restart();
            result = calc.Run(services);
            calcTimes.Times.push_back(t.elapsed() / 1000.0);
        }
        const double runTime = runTimes.Median(), calcTime = calcTimes.Median();
        const qint64 written = dm.OpenRead({QStringLiteral("select count(*) from `reg_accounts` where `date`=:p")},
                                           {{QStringLiteral("p"), WorkPeriod(dm.Month().WorkDate)}})
                                   ->AsInteger(0);

        // Opening the lists.
        auto opening = [&](auto make, const sql::Statement& statement, Figure& bare, Figure& window) {
            for (int i = 0; i <= kRounds; ++i) {
                const double b = Time([&] {
                    auto ds = dm.OpenRead(statement.lines, statement.params);
                    dm.Conn().Commit();
                });
                const double w = Time([&] {
                    auto* win = make();
                    win->resize(1000, 700);
                    win->show();
                    const QImage picture = win->grab().toImage();
                    delete win;
                });
                if (i == 0) continue;  // the warm-up
                bare.Times.push_back(b);
                window.Times.push_back(w);
            }
        };
        Figure bareOpening, openingWindow, barePenalty, penaltyWindow;
        opening(
            [&] {
                auto* w = new TFormBalanceStart(dm);
                w->Execute();
                return static_cast<QWidget*>(w);
            },
            sql::Statement{OpeningListLines(services, AccountOrderClause(0, false)), {}}, bareOpening, openingWindow);
        opening(
            [&] {
                auto* w = new TFormPeniReCalc(dm, dm.Registers());
                w->Execute();
                return static_cast<QWidget*>(w);
            },
            PenaltyListSql(WorkPeriod(dm.Month().WorkDate), DefaultPenaltyFilter(), {}, AccountOrderClause(0, false)), barePenalty, penaltyWindow);

        std::printf("charge run:             %.2f s (median of %d), %s, %lld accounts\n", runTime, rounds,
                    runOk ? "ok" : "FAILED", listed);
        std::printf("Calculation:            %.2f s (median; last run: %s%s, %lld accounts (charges and spreading %.2f s, writes and commit "
                    "%.2f s of which the temporary table %.2f s, %d statements)), %lld register rows of the month, %d accounts noted\n",
                    calcTime, result.Ok ? "ok" : "FAILED: ", qPrintable(result.Error), result.Accounts,
                    result.ChargeMs / 1000.0, result.WriteMs / 1000.0, result.LoadMs / 1000.0, result.Statements, written,
                    static_cast<int>(result.Notes.size()));
        std::printf("ratio Calculation / charge run: %.2f; Calculation %.2f s (target at most 20 s)\n",
                    runTime > 0 ? calcTime / runTime : 0.0, calcTime);
        std::printf("%-44s %9s / %9s\n", "", "fastest", "median");
        Line("bare fetch of the opening balances list:", bareOpening);
        Line("opening balances window opened and painted:", openingWindow);
        Line("bare fetch of the penalty list:", barePenalty);
        Line("penalty window opened and painted:", penaltyWindow);
        std::printf("ratio opening balances window / bare fetch: %.2f (target at most 1.5)\n",
                    openingWindow.Median() / std::max(0.001, bareOpening.Median()));
        std::printf("ratio penalty window / bare fetch:          %.2f (target at most 1.5)\n",
                    penaltyWindow.Median() / std::max(0.001, barePenalty.Median()));
        std::printf("message boxes: %d\n", messages.Count);
    } catch (const sql::Error& e) {
        std::fprintf(stderr, "opening_balances_bench: %s\n", qPrintable(e.Message()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "opening_balances_bench: %s\n", e.what());
        return 1;
    }
    SetShell(nullptr);
    SetMessageService(nullptr);
    return 0;
}
