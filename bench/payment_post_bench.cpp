// Times the posting of a payment on a large information base: three amounts (two divided over the account's
// services by its register balances and last month's charges, one on the penalty service), each with its `pay`
// row and journal row, committed together, as the payment window posts them. The baseline is one bare INSERT
// into `pay` on the same connection. Each figure is taken over many accounts after a warm-up; the median, the
// 95th percentile and the slowest are printed (target: the posting's 95th percentile under 20 ms).
//   payment_post_bench HOST PORT USER DATABASE      (the password comes from MYSQL_PWD)
#include "billing/payment_model.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "script/charges.h"

#include "bench_args.h"
#include "bench_posting.h"
#include "bench_figure.h"

#include <QCoreApplication>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWarmUp = 20;
constexpr int kPayments = 400;

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    sql::ConnectParams params;
    if (!BenchServerArgs(app.arguments(), 5, "payment_post_bench HOST PORT USER DATABASE", params)) return 2;

    MapShell shell;
    SetShell(&shell);
    TDMform dm(shell);
    dm.SetAuthor({.Id = 1});
    if (!dm.Connection(params.host, QStringLiteral("mysql-5"), params.user, params.password, params.database,
                       params.port))
        return 1;
    dm.SetWorkDate(dm.OpenRead({QStringLiteral("select `date_calc` from `setup` where `id`=1")})->AsDateTime(0));
    dm.SetAuthor({.Id = 1});
    TServiceCharges charges(dm);
    charges.Install();
    charges.InitServices();
    dm.InitListNacService();
    dm.InitOrgServices();
    const qint64 accounts = dm.OpenRead({QStringLiteral("select max(`id`) from `accounts`")})->AsInteger(0);
    std::printf("accounts: %lld, charged services: %d, working month %s\n", static_cast<long long>(accounts),
                static_cast<int>(dm.Registers().NacServices().size()), qPrintable(dm.OpenRead({QStringLiteral("select `date_calc` from `setup`")})->AsString(0)));

    std::vector<payment::TPayService> services = payment::ReadPayServices(dm);
    std::vector<payment::TPaymentLine> lines;
    for (const payment::TPayService& s : services) lines.push_back({s.Id, s.Name, Money()});
    if (lines.size() < 3) {
        std::fprintf(stderr, "the base needs three services that take payments\n");
        return 1;
    }
    lines.resize(3);
    QRandomGenerator random(39);

    Figure posting, bare;
    for (int i = 0; i < kWarmUp + kPayments; ++i) {
        const qint64 id = 1 + static_cast<qint64>(random.bounded(static_cast<quint64>(accounts)));
        auto account = dm.OpenRead({QStringLiteral("select `code` from `accounts` where `id`=:id")}, {{"id", id}});
        dm.Conn().Commit();
        payment::TPaymentRequest request;
        request.AccountId = QString::number(id);
        request.AccountCode = account->AsString(0);
        request.Date = dm.Month().WorkDate + 9;
        request.Time = 0.5;
        request.Place = 1;
        request.Lines = lines;
        request.Lines[0].Amount = Money(100000 + random.bounded(300000));
        request.Lines[1].Amount = Money(1000 + random.bounded(5000));
        request.Lines[2].Amount = Money(50000 + random.bounded(100000));

        double ms = 0, bareMs = 0;
        if (!TimePosting(dm, request, ms, bareMs)) return 1;
        if (i >= kWarmUp) {
            posting.Times.push_back(ms);
            bare.Times.push_back(bareMs);
        }
    }
    std::printf("payments posted: %d (after %d for warm-up)\n", kPayments, kWarmUp);
    bare.Print("one bare INSERT into pay (round trip)");
    posting.Print("a payment of three amounts (split, inserts, journal, commit)");
    std::printf("target: p95 of the posting under 20 ms: %s\n", posting.At(0.95) < 20.0 ? "met" : "NOT met");
    return 0;
}
