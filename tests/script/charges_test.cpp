// The working-month charge of one service (formula or fixed method, VAT, volumes written back), the service
// list with its compiled formulas, and the collected errors of a run.
#include "charges_fixture.h"
#include "support/recorders.h"
#include "common/numbers.h"

#include <cmath>

namespace {

class WorkingMonthCharges : public ChargesFixture {
protected:
    WorkingMonthCharges() : calc(dm) {
        calc.InitServices();
        calc.Install();
    }
    double Charge(int account, int service, int tariff) { return calc.CalcServiceCharge(*Account(account), service, tariff); }

    TServiceCharges calc;
};

struct FixedCase {
    const char* rule;
    int account, service, tariff;
    double charge;
    double volume;  // -1: nothing written
};

TEST_F(WorkingMonthCharges, FixedMethodsByUnitAndSpecialServices) {
    const FixedCase cases[] = {
        {"tariff 0", 101, 1, 0, 0, -1},
        {"uncharged house", 102, 1, 10, 0, -1},
        {"closed account", 103, 1, 10, 0, -1},
        {"unit 1 total area", 101, 1, 10, 101.00, 50.5},
        {"unit 2 living area", 101, 2, 11, 90.75, 30.25},
        {"unit 3 residents", 101, 3, 12, 30, 3},
        {"unit 4 one", 101, 7, 13, 55.55, 1},
        {"unit 5 with a meter in place", 105, 8, 14, 30, 7.5},
        {"unit 5, meter removed: no volume", 101, 8, 14, 0, 0},
        {"unit 6 summed readings", 101, 10, 15, 11.25, 2.25},
        {"unit 6 without meters", 105, 10, 15, 0, 0},
        {"unit outside 1..6", 101, 11, 16, 0, 0},
        {"service 4 on total area when not heated", 101, 4, 17, 75.75, 50.5},
        {"service 4 on heated area", 104, 4, 17, 60, 40},
        {"service 16 privatised", 104, 16, 23, 0, -1},
        {"service 16 not privatised", 101, 16, 23, 50.5, 50.5},
        {"service 6 not metered: residents", 101, 6, 19, 90, -1},
        {"service 6 metered: cold and hot meters", 101, 6, 18, 60, 2},
        {"service 6 metered: cold on the norm, no hot service", 105, 6, 18, 294, 9.8},
        {"VAT of 100.00", 101, 12, 24, 120, 1},
        {"VAT of 0.01 rounds to 0.00", 101, 13, 25, 0.01, 1},
    };
    for (const FixedCase& c : cases) {
        SCOPED_TRACE(c.rule);
        ClearVolumes();
        EXPECT_DOUBLE_EQ(Charge(c.account, c.service, c.tariff), c.charge);
        EXPECT_DOUBLE_EQ(Volume(c.account, c.service), c.volume);
    }
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join('\n').toStdString();
}

TEST_F(WorkingMonthCharges, ServiceListAndCommaLists) {
    // Services 17 (not charged) is left out; 24 has flag_eval but no formula: listed, no slot.
    std::vector<int> ids;
    for (const TServices& s : calc.ServiceList) ids.push_back(s.Id);
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 16, 20, 22, 23, 24}));
    EXPECT_EQ(calc.FirstChargedService, 1);
    EXPECT_EQ(dm.Month().FirstChargedService, 1);
    const TServiceFlags& lists = dm.Month().ServiceFlags;
    EXPECT_EQ(lists.Housing, "1,");
    EXPECT_EQ(lists.Communal, "2,");
    EXPECT_EQ(lists.Penalty, "1,");
    EXPECT_EQ(lists.Charged, "1,2,3,4,5,6,7,8,9,10,11,12,13,16,20,22,23,24,");
    EXPECT_EQ(calc.ServiceSlots.size(), 3u);
    EXPECT_GT(calc.ServiceSlots.at(20).Count, 0);
    EXPECT_EQ(calc.ServiceList.back().Formula, "");

    // A rebuild after a service lost its formula clears its slot: it goes by its fixed method again.
    Sql({"update `services` set `flag_eval`=0 where `id`=20"});
    calc.InitServices();
    EXPECT_EQ(calc.ServiceSlots.count(20), 0u);
    EXPECT_DOUBLE_EQ(Charge(101, 20, 26), 1.2);  // unit 4: 1.00 + 20% VAT
}

TEST_F(WorkingMonthCharges, FormulaResultUnroundedPlusRoundedVatAndNoVolume) {
    // 50.5 * 1.001 = 50.5505; VAT 10.1101 rounds to 10.11.
    EXPECT_NEAR(Charge(101, 20, 26), 60.6605, 1e-9);
    EXPECT_DOUBLE_EQ(Volume(101, 20), -1);
    // Tariff 0 gives 0 whatever the formula.
    EXPECT_DOUBLE_EQ(Charge(101, 20, 0), 0);
    EXPECT_DOUBLE_EQ(Charge(103, 20, 26), 0);
}

TEST_F(WorkingMonthCharges, FormulaVariablesCarryOverToTheNextAccount) {
    EXPECT_DOUBLE_EQ(Charge(101, 22, 13), 7);
    EXPECT_DOUBLE_EQ(Charge(104, 22, 13), 7);  // 104 assigns nothing: the value of the run for 101 is still there
    // A rebuild compiles afresh with a new variable table.
    calc.InitServices();
    EXPECT_DOUBLE_EQ(Charge(104, 22, 13), 0);
}

TEST_F(WorkingMonthCharges, FormulaSeesTheCallersCurrentRow) {
    // The caller's dataset holds several accounts; the formula reads the row it stands on.
    Sql({"update `services` set `formula`='RETURN VAL(accounts.code) + accounts.sdm_id / 10' where `id`=20"});
    calc.InitServices();
    auto all = dm.OpenRead({"select acc.*, h.flras as `sdm_flras`, h.id as `sdm_id` from `accounts` as `acc` "
                            "left join `houses` as `h` on (`acc`.`addres` = `h`.`id`) order by acc.id"});
    all->First();
    all->Next();
    all->Next();
    all->Next();  // 104
    EXPECT_DOUBLE_EQ(calc.RasOneService(*all, 20), 104.1);
    // A row from a select without the house columns: the house id comes from the account's address.
    auto plain = dm.OpenRead({"select * from `accounts` where id=105"});
    plain->First();
    EXPECT_DOUBLE_EQ(calc.RasOneService(*plain, 20), 105.1);
    EXPECT_DOUBLE_EQ(calc.RasOneService(QStringLiteral("102"), 20), 102.2);
}

TEST_F(WorkingMonthCharges, TextResultGivesZeroWithTheRunTimeMessage) {
    EXPECT_DOUBLE_EQ(Charge(101, 23, 13), 0);
    ASSERT_EQ(rec.boxes.size(), 1u);
    const QString text = rec.boxes[0].text;
    EXPECT_TRUE(text.startsWith("Расчет услуги с кодом = 23.\rОшибка этапа выполнения!!!\rЛицевой счет 101\r")) << text;
    EXPECT_TRUE(text.endsWith("\rПроверьте алгоритм расчета услуги.")) << text;
}

TEST_F(WorkingMonthCharges, ErrorsOfARunAreShownOnceWithTheirAccounts) {
    {
        TChargeRunScope run(calc);
        for (int account : {101, 104, 105}) EXPECT_DOUBLE_EQ(Charge(account, 23, 13), 0);
        EXPECT_TRUE(rec.boxes.empty());
    }
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.contains("\rЛицевой счет 101, 104, 105\r")) << rec.boxes[0].text;
}

TEST_F(WorkingMonthCharges, FormulaThatDoesNotCompileFallsBackToTheFixedMethod) {
    Sql({"insert into `services` (`id`, `name`, `flag_nac`, `flag_eval`, `formula`) values "
         "(21, 'broken', 1, 1, 'x = (1 +'), (19, 'broken too', 1, 1, 'RETURN )')"});
    rec.Clear();
    calc.InitServices();
    ASSERT_EQ(rec.boxes.size(), 1u);  // both compile errors in one box
    const QString text = rec.boxes[0].text;
    EXPECT_TRUE(text.startsWith("Service code = 19.\rCompilation error \"")) << text;
    EXPECT_TRUE(text.contains("\"\rCheck the service algorithm.\r\rService code = 21.\rCompilation error \"")) << text;
    EXPECT_EQ(calc.ServiceSlots.at(21).Count, 0);
    rec.Clear();
    EXPECT_DOUBLE_EQ(Charge(101, 21, 27), 7);  // unit 4 of tariff 27
    EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(WorkingMonthCharges, InstalledInTheDataModuleForTheRegisterSums) {
    // Account 104: heating 60.00 on the heated area and service 16 free for the privatised flat.
    EXPECT_DOUBLE_EQ(dm.RetSumNac(*Account(104), -1, QString()).ToDouble(), 60);
    EXPECT_DOUBLE_EQ(dm.RetSumNac(*Account(104), 4, QStringLiteral("202003")).ToDouble(), 60);
    EXPECT_DOUBLE_EQ(Volume(104, 4), 40);
}

TEST_F(WorkingMonthCharges, PenaltyRateIsTheMonthsProcpeni) { EXPECT_DOUBLE_EQ(calc.GetPenaltyRate(), 0.1); }

}  // namespace

namespace {

// Errors that differ only by the account make one text; a long run names its first twenty accounts and the count.
TEST(ChargeErrors, GroupsByTextAndNamesTheAccounts) {
    TChargeErrors errors;
    for (int i = 1; i <= 25; ++i) errors.Add("head ", QString::number(i), " tail");
    errors.Add("head ", "3", " tail");  // an account met twice is named once
    errors.Add("head ", "1", " other tail");
    errors.Add("compile error", "", "");
    const QStringList texts = errors.Texts();
    ASSERT_EQ(texts.size(), 3);
    EXPECT_EQ(texts[0], "head 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20 ... (25) tail");
    EXPECT_EQ(texts[1], "head 1 other tail");
    EXPECT_EQ(texts[2], "compile error");

    ScopedMessageRecorder rec;
    errors.Show();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, texts.join("\r\r"));
    EXPECT_TRUE(errors.Empty());
    errors.Show();
    EXPECT_EQ(rec.boxes.size(), 1u);
}

}  // namespace
