// Times a fiscal receipt on a large information base through the fiscal payment window's own path: three amounts
// on the emulated АТОЛ register — the receipt number, the `kkm_pay`, `pay` (split over the account's services) and
// journal rows written in one transaction around the print, the day log lines, then the account summary redrawn
// with the amount recorded. The time spent inside the driver (the emulator, its state file and its tape) is taken
// by a timing wrapper around the driver and printed apart from ours. Beside it: the ordinary posting of the same
// amounts (payment::PostPayment) and one bare INSERT into `pay`. Each figure is taken over many accounts after a
// warm-up; the median, the 95th percentile and the slowest are printed (target: our own time's 95th percentile
// under 50 ms).
//   kkm_receipt_bench HOST PORT USER DATABASE      (the password comes from MYSQL_PWD)
#include "billing/payment_model.h"
#include "common/dates.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "fiscal/kkm_dmform.h"
#include "fiscal/kkm_payment_model.h"
#include "fiscalemu/emulator.h"
#include "platform/tdatetime.h"
#include "script/charges.h"

#include "bench_args.h"
#include "bench_figure.h"
#include "bench_posting.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kWarmUp = 20;
constexpr int kReceipts = 300;

// The register's driver with a stopwatch: every exchange is counted as the driver's time.
class TimedDriver : public fiscal::IFiscalDriver {
public:
    explicit TimedDriver(std::unique_ptr<fiscal::IFiscalDriver> inner) : inner_(std::move(inner)) {}
    void Put(const QString& name, const QVariant& value) override {
        QElapsedTimer t;
        t.start();
        inner_->Put(name, value);
        nsecs += t.nsecsElapsed();
    }
    QVariant Get(const QString& name) override {
        QElapsedTimer t;
        t.start();
        QVariant v = inner_->Get(name);
        nsecs += t.nsecsElapsed();
        return v;
    }
    int Call(const QString& method) override {
        QElapsedTimer t;
        t.start();
        const int code = inner_->Call(method);
        nsecs += t.nsecsElapsed();
        return code;
    }
    qint64 nsecs = 0;

private:
    std::unique_ptr<fiscal::IFiscalDriver> inner_;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    sql::ConnectParams params;
    if (!BenchServerArgs(app.arguments(), 5, "kkm_receipt_bench HOST PORT USER DATABASE", params)) return 2;

    MapShell shell;
    SetShell(&shell);
    TDMform dm(shell);
    dm.SetAuthor({.Id = 1});
    if (!dm.Connection(params.host, QStringLiteral("mysql-5"), params.user, params.password, params.database,
                       params.port))
        return 1;
    dm.SetWorkDate(dm.OpenRead({QStringLiteral("select `date_calc` from `setup` where `id`=1")})->AsDateTime(0));
    dm.SetAuthor({.Name = QStringLiteral("Кассир"), .Id = 1});
    TServiceCharges charges(dm);
    charges.Install();
    charges.InitServices();
    dm.InitListNacService();
    dm.InitOrgServices();
    const qint64 accounts = dm.OpenRead({QStringLiteral("select max(`id`) from `accounts`")})->AsInteger(0);
    // A penalty is paid only on an account that has one: the receipts go to those accounts.
    std::vector<qint64> owing;
    {
        auto ds = dm.OpenRead({QStringLiteral("select `idowner` from `reg_accounts` where `date`=:month and `peni_sum`>0")},
                              {{QStringLiteral("month"), WorkPeriod(dm.Month().WorkDate)}});
        for (ds->First(); !ds->Eof(); ds->Next()) owing.push_back(ds->AsInteger(0));
    }
    std::printf("accounts: %lld (%zu with a penalty), charged services: %d\n", static_cast<long long>(accounts),
                owing.size(), static_cast<int>(dm.Registers().NacServices().size()));
    if (owing.empty()) {
        std::fprintf(stderr, "the base has no account with a penalty\n");
        return 1;
    }

    // The emulated АТОЛ register keeps its state in a folder of its own.
    QTemporaryDir state;
    fiscalemu::RegisterEmulator([folder = state.path()] { return folder; });
    shell.SetSetting(kkmkeys::Type, int(kKkmAtol));
    shell.SetSetting(kkmkeys::Driver, fiscal::kAtolProgId);
    shell.SetSetting(kkmkeys::WriteOperClient, true);
    shell.SetSetting(kkmkeys::PayCash, 0);
    Tk_DMform kkm(dm);
    InitKkmSettings(kkm);
    TimedDriver driver(fiscal::CreateDriver(fiscal::kAtolProgId));

    kkmpay::TKkmPaymentModel model(kkm);
    model.Prepare();
    if (model.Services().size() < 3) {
        std::fprintf(stderr, "the base needs three services sold through the register\n");
        return 1;
    }
    const kkmpay::TKkmPaymentModel::TOpening opening = model.Open(&driver);
    if (!opening.ReceiptAllowed) {
        std::fprintf(stderr, "the register refuses receipts: %s\n", qPrintable(opening.State));
        return 1;
    }
    const QString date = DateToStr(tdt::Today() < dm.Month().WorkDate ? dm.Month().WorkDate : tdt::Today());
    std::vector<payment::TPaymentLine> lines;
    for (size_t k = 0; k < 3; ++k) lines.push_back({model.Services()[k].Id, model.Services()[k].Name, Money()});
    QRandomGenerator random(58);

    Figure ours, inDriver, whole, posting, bare;
    for (int i = 0; i < kWarmUp + kReceipts; ++i) {
        const qint64 id = owing[random.bounded(static_cast<quint32>(owing.size()))];
        const QString code = dm.OpenRead({QStringLiteral("select `code` from `accounts` where `id`=:id")}, {{"id", id}})
                                 ->AsString(0);
        dm.Conn().Commit();
        // The lookup and its summary come before the receipt, as when the cashier types the code.
        if (!model.FindAccount(code).Value()) {
            std::fprintf(stderr, "account %s not found\n", qPrintable(code));
            return 1;
        }
        (void)model.SummaryHtml(Money());
        kkmpay::TServiceAmounts amounts;
        // The penalty service takes the small amount.
        for (size_t k = 0; k < 3; ++k)
            amounts.emplace_back(lines[k].Service, Money(model.Services()[k].Penalty ? 1000 + random.bounded(5000)
                                                                                     : 50000 + random.bounded(300000)));

        driver.nsecs = 0;
        QElapsedTimer t;
        t.start();
        const kkmpay::TReceiptResult r = model.Issue(&driver, code, date, amounts);
        if (!r.Ok()) {
            std::fprintf(stderr, "receipt failed: %s\n", qPrintable(r.Message()));
            return 1;
        }
        (void)model.SummaryHtml(r->Total);
        const double ms = t.nsecsElapsed() / 1e6;
        const double driverMs = driver.nsecs / 1e6;

        // The same amounts posted without a register.
        payment::TPaymentRequest request;
        request.AccountId = model.AccountId();
        request.AccountCode = code;
        request.Date = dm.Month().WorkDate + 9;
        request.Time = 0.5;
        request.Place = model.Place();
        request.Lines = lines;
        for (size_t k = 0; k < 3; ++k) request.Lines[k].Amount = amounts[k].second;
        double postMs = 0, bareMs = 0;
        if (!TimePosting(dm, request, postMs, bareMs)) return 1;
        if (i >= kWarmUp) {
            whole.Times.push_back(ms);
            inDriver.Times.push_back(driverMs);
            ours.Times.push_back(ms - driverMs);
            posting.Times.push_back(postMs);
            bare.Times.push_back(bareMs);
        }
    }
    std::printf("receipts: %d (after %d for warm-up), register: %s\n", kReceipts, kWarmUp, qPrintable(opening.State));
    bare.Print("one bare INSERT into pay (round trip)", 66);
    posting.Print("payment::PostPayment of the same three amounts", 66);
    whole.Print("a fiscal receipt of three amounts, all in", 66);
    inDriver.Print("  of it inside the driver (the emulated register)", 66);
    ours.Print("  of it our own (number, rows, journal, log, commit, summary)", 66);
    std::printf("target: p95 of our own time under 50 ms: %s\n", ours.At(0.95) < 50.0 ? "met" : "NOT met");
    return 0;
}
