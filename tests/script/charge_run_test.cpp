// The run over all accounts gives the amounts and volumes of the per-call charge, to the kopeck.
#include "charges_fixture.h"
#include "script/charge_run.h"

#include <cmath>

namespace {

class ChargeRunTest : public ChargesFixture {
protected:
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
    // More accounts in the charged house, with meters, so batches of two split the run.
    Sql({"insert into `accounts` (`id`, `code`, `addres`, `space_total`, `space_living`, `num_act`, `services`) "
         "values (106, '106', 1, 33.3, 20, 4, '1,0,10;3,0,12;6,0,18;10,0,15;8,0,14;12,0,24;20,0,26;22,0,13;'), "
         "(107, '107', 1, 70, 50, 5, '6,0,19;4,0,17;16,0,23;13,0,25;22,0,13;23,0,13;')",
         "insert into `reg_accounts` (`idowner`, `date`) values (106, '202003'), (107, '202003')",
         "insert into `counters` (`id`, `idowner`, `service`, `number`, `date_start`, `date_end`) values "
         "(6, 106, 10, 1, '2019-01-01', '0000-00-00'), (7, 106, 8, 1, '2020-03-31', '0000-00-00'), "
         "(8, 106, 5, 1, '2019-01-01', '0000-00-00'), (9, 106, 10, 2, '2019-01-01', '0000-00-00')",
         "insert into `countersval` (`idowner`, `date_month`, `value`, `volume`) values "
         "(6, '202003', 1, 1.125), (9, '202003', 1, 2.5), (7, '202003', 1, 3.333), (8, '202003', 1, 4.75)"});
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

    // The run, from fresh formula variables and cleared volumes.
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
    // The run did charge something, wrote volumes and met the text formula of account 107 once.
    EXPECT_EQ(run.at(106).front(), (std::pair<int, qint64>{1, 6660}));
    EXPECT_EQ(Volumes().at(106).at(9), 3.625);  // volume10: two meters of service 10
    ASSERT_EQ(perCallErrors.size(), 1);
    EXPECT_TRUE(perCallErrors[0].contains("Лицевой счет 107\r")) << perCallErrors[0];
}

}  // namespace
