// The runs over all accounts give the amounts, lists and volumes of the per-call routines, to the kopeck.
#include "charges_fixture.h"
#include "script/account_charges.h"
#include "script/charge_run.h"
#include "script/environment.h"

#include <cmath>

namespace {

class ChargeRunTest : public ChargesFixture {
protected:
    // More accounts in the charged house, with meters and formulas, among them one whose formula fails.
    void AddAccounts() {
        Sql({"insert into `accounts` (`id`, `code`, `addres`, `space_total`, `space_living`, `num_act`, `services`) "
             "values (106, '106', 1, 33.3, 20, 4, '1,0,10;3,0,12;6,0,18;10,0,15;8,0,14;12,0,24;20,0,26;22,0,13;'), "
             "(107, '107', 1, 70, 50, 5, '6,0,19;4,0,17;16,0,23;13,0,25;22,0,13;23,0,13;')",
             "insert into `reg_accounts` (`idowner`, `date`) values (106, '202003'), (107, '202003')",
             "insert into `counters` (`id`, `idowner`, `service`, `number`, `date_start`, `date_end`) values "
             "(6, 106, 10, 1, '2019-01-01', '0000-00-00'), (7, 106, 8, 1, '2020-03-31', '0000-00-00'), "
             "(8, 106, 5, 1, '2019-01-01', '0000-00-00'), (9, 106, 10, 2, '2019-01-01', '0000-00-00')",
             "insert into `countersval` (`idowner`, `date_month`, `value`, `volume`) values "
             "(6, '202003', 1, 1.125), (9, '202003', 1, 2.5), (7, '202003', 1, 3.333), (8, '202003', 1, 4.75)"});
    }
    // Every volume column of the March register rows, by account.
    std::map<qint64, std::vector<double>> Volumes() {
        std::map<qint64, std::vector<double>> out;
        auto ds = db.Conn().Open("select * from reg_accounts where date='202003' order by idowner");
        for (ds->First(); !ds->Eof(); ds->Next())
            for (int n = 1; n <= kMaxService; ++n)
                out[ds->AsInteger("idowner")].push_back(ds->AsFloat(QStringLiteral("volume%1").arg(n)));
        return out;
    }
    static qint64 Kopecks(double v) { return std::llround(v * 100); }
};

TEST_F(ChargeRunTest, RunOverAllAccountsMatchesThePerCallCharges) {
    AddAccounts();
    TServiceCharges calc(dm);

    // Per call, account by account, item by item.
    calc.InitServices();
    std::map<qint64, std::vector<std::pair<int, qint64>>> perCall;
    {
        TChargeRunScope scope(calc);
        auto accounts = dm.OpenRead({"select acc.*, h.flras as `sdm_flras`, `h`.`id` as `sdm_id` from `accounts` "
                                     "as `acc` left join `houses` as `h` on (`acc`.`addres` = `h`.`id`) order by acc.id"});
        for (accounts->First(); !accounts->Eof(); accounts->Next()) {
            auto& items = perCall[accounts->AsInteger("id")];
            for (const QString& item : accounts->AsString("services").split(';', Qt::SkipEmptyParts)) {
                const int service = item.section(',', 0, 0).toInt();
                const int tariff = item.section(',', 2, 2).toInt();
                items.emplace_back(service, Kopecks(calc.CalcServiceCharge(*accounts, service, tariff)));
            }
        }
    }
    const auto perCallVolumes = Volumes();
    const QStringList perCallErrors = rec.Texts();

    // The run, from fresh formula variables and cleared volumes; batches of two accounts.
    ClearVolumes();
    rec.Clear();
    calc.InitServices();
    std::map<qint64, std::vector<std::pair<int, qint64>>> run;
    TChargeRun bulk(calc);
    bulk.BatchSize = 2;
    ASSERT_TRUE(bulk.Run([&](const TAccountCharges& a) {
        for (const auto& [service, charge] : a.Items) run[a.Id].emplace_back(service, Kopecks(charge));
    }));

    EXPECT_EQ(run, perCall);
    EXPECT_EQ(Volumes(), perCallVolumes);
    EXPECT_EQ(rec.Texts(), perCallErrors);
    // The run did charge, wrote volumes and met the text formula of account 107 once.
    EXPECT_EQ(run.at(106).front(), (std::pair<int, qint64>{1, 6660}));
    EXPECT_EQ(Volumes().at(106).at(9), 3.625);  // volume10: two meters of service 10
    ASSERT_EQ(perCallErrors.size(), 1);
    EXPECT_TRUE(perCallErrors[0].contains("Лицевой счет 107\r")) << perCallErrors[0];
}

// A batch of volumes the server refuses (a register without the column of heating) is rolled back and reported;
// the batches before and after it are written, and the run says it failed.
TEST_F(ChargeRunTest, RefusedVolumeBatchIsRolledBackAndReported) {
    db.Conn().Execute("alter table `reg_accounts` drop column `volume4`");
    TServiceCharges calc(dm);
    calc.InitServices();
    TChargeRun bulk(calc);
    bulk.BatchSize = 2;  // 101, 102 | 103, 104 | 105
    EXPECT_FALSE(bulk.Run(nullptr));
    const QStringList errors = rec.Texts();
    ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors[0].contains("reg_accounts") && errors[0].contains("volume4")) << errors[0].toStdString();
    EXPECT_EQ(Volume(101, 1), 50.5);
    EXPECT_EQ(Volume(104, 16), -1);
    EXPECT_EQ(Volume(105, 8), 7.5);
}

// The period form over all accounts gives the lists of the per-call routine on one prepared analyzer, as month
// closing computes them; a formula reading the account's house sees its own house as the accounts go from house to
// house and back.
TEST_F(ChargeRunTest, PeriodListsOfAllAccountsMatchThePerCallLists) {
    AddAccounts();
    Sql({"update `accounts` set `services`=concat(`services`, '22,0,13;') where `id` in (104, 105)",
         "insert into `houses` (`id`, `street`, `home`, `flras`) values (3, 'Sadovaya', 3, 1)",
         "insert into `services` (`id`, `name`, `name_short`, `flag_nac`, `flag_eval`, `formula`) values "
         "(28, 'by house', 'h', 1, 1, 'RETURN houses.home * 100')",
         "insert into `accounts` (`id`, `code`, `addres`, `space_total`, `num_act`, `services`) values "
         "(108, '108', 3, 10, 1, '28,0,13;'), (109, '109', 1, 10, 1, '28,0,13;')",
         "update `accounts` set `services`=concat(`services`, '28,0,13;') where `id`=101"});
    TServiceCharges calc(dm);
    calc.InitServices();

    std::map<qint64, QString> perCall;
    {
        TArrays arrays;
        auto vars = CreateStdVars(dm.Month().WorkDate, QStringLiteral("e"), QStringLiteral("202003"), QStringLiteral("202003"));
        QString fixed;
        auto procs = CompileProcFile(BuildServiceScript(dm, calc.ServiceList, nullptr, fixed, QString()), *vars, arrays);
        auto an = CreateAnalyzer(QStringLiteral("Calculate services"), *vars, arrays, *procs);
        an->LendModule(&dm);
        auto accounts = dm.OpenRead({"select id, addres from accounts where id <> 107 order by id"});
        for (accounts->First(); !accounts->Eof(); accounts->Next()) {
            BindChargeAccount(*an, accounts->AsInteger("id"), accounts->AsInteger("addres"), fixed);
            ServiceCharges(*an, perCall[accounts->AsInteger("id")]);
        }
    }
    // Account 107's text formula ends its computation with an error, which the run reports once.
    std::map<qint64, QString> run;
    TChargeRun bulk(calc);
    EXPECT_FALSE(bulk.RunPeriodLists([&](qint64 id, const QString& list) { run[id] = list; }));
    EXPECT_EQ(run, perCall);
    EXPECT_EQ(Amounts(run.at(105)).count(22), 0u);  // a procedure's variables do not outlive its call
    EXPECT_EQ(Amounts(run.at(106)).at(1), 66.6);
    EXPECT_EQ(Amounts(run.at(101)).at(28), 100);
    EXPECT_EQ(Amounts(run.at(108)).at(28), 300);
    EXPECT_EQ(Amounts(run.at(109)).at(28), 100);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.endsWith(" (107)")) << rec.boxes[0].text;
    for (int n = 1; n <= kMaxService; ++n) EXPECT_EQ(Volume(105, n), -1);
}

}  // namespace
