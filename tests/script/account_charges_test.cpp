// Charges of an account over a period inside an analyzer: register months, the computed working month, the
// per-account cache, service filters, the procedure text of the charge environment and the environment of one
// account.
#include "charges_fixture.h"
#include "script/account_charges.h"
#include "script/environment.h"
#include "script/period_charges.h"

#include "common/convert_error.h"
#include "common/numbers.h"
#include "common/text_helpers.h"

#include <cmath>
#include <optional>

namespace {

class PeriodCharges : public ChargesFixture {
protected:
    // The charge environment of an account with the analyzer's period From..To.
    void Prepare(int account, int house, const QString& from, const QString& to) {
        QString fixed;
        const QStringList script = BuildServiceScript(dm, ReadServiceList(dm), nullptr, fixed, QString());
        vars = CreateStdVars(dm.Month().WorkDate, QStringLiteral("e"), from, to);
        procs = CompileProcFile(script, *vars, arrays);
        an = CreateAnalyzer(QStringLiteral("Calculate services"), *vars, arrays, *procs);
        an->LendModule(&dm);
        BindChargeAccount(*an, account, house, fixed);
        SetPeriod(from, to);
    }
    void SetPeriod(const QString& from, const QString& to) {
        an->Period.Period1 = from;
        an->Period.Period2 = to;
    }
    std::map<int, double> List() {
        QString list;
        ServiceCharges(*an, list);
        return Amounts(list);
    }
    double Total(std::vector<Value> args = {}) { return ChargesTotal(*an, args, static_cast<int>(args.size())); }

    TArrays arrays;
    std::unique_ptr<TVars> vars;
    std::unique_ptr<TProcs> procs;
    std::unique_ptr<TLexicalAnalyzer> an;
};

using Amounts_t = std::map<int, double>;

// Account 101 in March: service 1 by total area (listed twice, counted once), 7 by one, 20 by its formula
// (50.5505, no VAT), 8 by unit 5 from the readings of a removed meter (no meter-in-place check here), 11 of an
// unknown unit (0.00, left out) and 22 on tariff 0 (its procedure is not run).
const Amounts_t kMarch101 = {{1, 101}, {7, 55.55}, {8, 12}, {20, 50.55}};

TEST_F(PeriodCharges, RegisterMonthsComputedMonthAndBoth) {
    struct Case {
        const char* rule;
        int account, house;
        const char *from, *to;
        Amounts_t list;
        double total;
    } cases[] = {
        {"before the working month: register only", 101, 1, "202001", "202002", {{1, 30}, {7, 5}}, 35},
        {"the working month alone: computed only", 101, 1, "202003", "202003", kMarch101, 219.10},
        {"spanning: register and computed added", 101, 1, "202002", "202003",
         {{1, 111}, {7, 60.55}, {8, 12}, {20, 50.55}}, 234.10},
        {"uncharged house: register only", 102, 2, "202002", "202003", {{1, 7}}, 7},
        {"closed account: register only", 103, 1, "202002", "202003", {}, 0},
        {"after the working month: nothing", 101, 1, "202004", "202005", {}, 0},
    };
    // The total comes after the list on the same analyzer, so it adds the cached amounts, which the cache keeps
    // rounded to 2 places (the formula's 50.5505 as 50.55).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        Prepare(c.account, c.house, c.from, c.to);
        EXPECT_EQ(List(), c.list);
        EXPECT_NEAR(Total(), c.total, 1e-9);
    }
}

TEST_F(PeriodCharges, TotalsFilteredByServiceAsAccrualsGivesThem) {
    Prepare(101, 1, "202002", "202003");
    EXPECT_NEAR(Total({Value(1), Value(8)}), 10 + 101 + 12, 1e-9);
    EXPECT_NEAR(Total({Value(7.0)}), 5 + 55.55, 1e-9);
    EXPECT_NEAR(AccountChargesTotal(*an, {20}), 50.5505, 1e-9);
    // Through the built-ins of the running script.
    an->Compile(QStringLiteral("RETURN ACCRUALS(1, 8)"));
    TOperList code;
    an->GetCode(code);
    EXPECT_NEAR(an->Run(code).ToNumber(), 123, 1e-9);
    EXPECT_EQ(Amounts(AccountChargesList(*an)), (Amounts_t{{1, 111}, {7, 60.55}, {8, 12}, {20, 50.55}}));

    EXPECT_TRUE(IsServiceListed(5, 0, 2, {Value(9), Value(5.0)}));
    EXPECT_FALSE(IsServiceListed(5, 1, 1, {Value(9), Value(5)}));
    EXPECT_FALSE(IsServiceListed(5, 0, 1, {Value(9), Value(5)}));
}

TEST_F(PeriodCharges, BothPartsOfTheTotalAreOfTheCurrentRow) {
    Prepare(101, 1, "202002", "202003");
    TScriptTables& tables = ScriptTables(*an);
    tables.AccountId.clear();
    tables.LoadTables(QStringLiteral("accounts"), 0);  // every account
    ASSERT_TRUE(tables.AccountDataSet()->Locate("id", 102));
    tables.AccountId = QStringLiteral("101");  // left over from before: must not be used
    EXPECT_DOUBLE_EQ(Total(), 7);
    ASSERT_TRUE(tables.AccountDataSet()->Locate("id", 101));
    EXPECT_NEAR(Total(), 234.1005, 1e-9);
}

TEST_F(PeriodCharges, CacheAnswersForTheSameAccountUntilCleared) {
    Prepare(101, 1, "202003", "202003");
    EXPECT_EQ(List(), kMarch101);
    Sql({"update `priceval` set `value`=3 where `idowner`=10"});
    dm.DefTarifs(dm.Month().WorkDate);  // the month's tariffs rebuilt, as after an edit of a tariff
    EXPECT_EQ(List()[1], 101);     // from the charge cache
    EXPECT_NEAR(Total({Value(1)}), 101, 1e-9);
    EXPECT_TRUE(ChargeCacheHas(*an, "101", an->ChargePeriodKey, 1, an->ChargePeriodKey));
    EXPECT_DOUBLE_EQ(ChargeCacheGet(*an, "101", an->ChargePeriodKey, 20, an->ChargePeriodKey), 50.55);
    ClearChargeCache(*an);
    EXPECT_EQ(List()[1], 151.5);

    // Another key re-keys the cache and empties it; Put under a foreign key does nothing.
    EXPECT_FALSE(ChargeCacheHas(*an, "105", "202003", 1, "202003"));
    ChargeCachePut(*an, "101", "202003", 5, 1, "202003");
    EXPECT_DOUBLE_EQ(ChargeCacheGet(*an, "105", "202003", 1, "202003"), 0);
    ChargeCachePut(*an, "105", "202003", 1.234, 1, "202003");
    EXPECT_DOUBLE_EQ(ChargeCacheGet(*an, "105", "202003", 1, "202003"), 1.23);
}

// The cache reads back what a "service,amount;" list of its amounts reads back: each amount through its shortest
// text rounded to 2 places, a second amount of the service added to the first, and an amount whose text the list
// cannot read raising as the list does.
TEST_F(PeriodCharges, CacheReadsBackAsAListOfItsAmounts) {
    Prepare(101, 1, "202003", "202003");
    const QString key = an->ChargePeriodKey;
    const auto record = [](double amount) { return QStringLiteral("1,") + FloatToStr(amount) + u';'; };
    const auto listReads = [&](double first, std::optional<double> second) {
        QString list = MergeKeyedSums(QString(), record(first));
        if (second) list = MergeKeyedSums(list, record(*second));
        return TextToFloat(GetListItem(GetListItem(list, 1, ";") + u',', 2, ","));
    };
    const std::pair<double, std::optional<double>> cases[] = {
        {1.234, {}},         {50.5505, 2.005},   {-0.0, {}},          {2.675, -2.675}, {0.125, 0.125},
        {123456789.995, {}}, {1500000000.5, {}}, {99999999.99, 0.01}, {1e-7, {}},      {-7.1, 7.1},
    };
    for (const auto& [first, second] : cases) {
        SCOPED_TRACE(FloatToStr(first).toStdString());
        ASSERT_FALSE(ChargeCacheHas(*an, "999", key, 1, key));  // re-keyed and emptied
        ASSERT_FALSE(ChargeCacheHas(*an, "101", key, 1, key));
        ChargeCachePut(*an, "101", key, first, 1, key);
        if (second) ChargeCachePut(*an, "101", key, *second, 1, key);
        const double got = ChargeCacheGet(*an, "101", key, 1, key);
        EXPECT_EQ(got, listReads(first, second));
        EXPECT_FALSE(std::signbit(got) && got == 0);
    }
    // More places than the list reads (2/3), or a whole part past its range (3e9).
    for (const double refused : {2.0 / 3, 3e9}) {
        EXPECT_THROW(listReads(refused, {}), EConvertError);
        EXPECT_THROW(ChargeCachePut(*an, "101", key, refused, 2, key), EConvertError);
        EXPECT_FALSE(ChargeCacheHas(*an, "101", key, 2, key));
    }
}

TEST_F(PeriodCharges, FixedMethodsOfThePeriodWriteNothingAndAddNoVat) {
    Prepare(105, 1, "202003", "202003");
    EXPECT_EQ(List(), (Amounts_t{{5, 40}, {6, 294}, {8, 30}}));
    Prepare(104, 1, "202003", "202003");
    EXPECT_EQ(List(), (Amounts_t{{4, 60}}));
    EXPECT_DOUBLE_EQ(ChargeByUnit(*an, 12, 4, 100), 100);
    EXPECT_DOUBLE_EQ(FixedCharge(*an, 4, 0), 0);
    EXPECT_DOUBLE_EQ(CombinedVolumeCharge(*an, 19, 30), 30);  // one resident, tariff not metered
    for (int account : {104, 105})
        for (int service : {4, 6, 8}) EXPECT_DOUBLE_EQ(Volume(account, service), -1);
}

// A tariff that changes inside the working month: the period's fixed method weighs both values by their days,
// as the working-month charge does.
TEST_F(PeriodCharges, FixedMethodOfTheWorkingMonthWeighsATariffChange) {
    Sql({"delete from `priceval` where `idowner`=13",
         "insert into `priceval` (`idowner`, `value`, `date_start`, `date_end`) values "
         "(13, 10, '2020-01-01', '2020-03-14'), (13, 12, '2020-03-15', '0000-00-00')"});
    dm.DefTarifs(dm.Month().WorkDate);
    const double march = 11.10;  // 10.00 x 14/31 + 12.00 x 17/31, rounded
    Prepare(101, 1, "202002", "202003");
    EXPECT_NEAR(List()[7], 5 + march, 1e-9);  // February's register amount and March computed
    EXPECT_NEAR(FixedCharge(*an, 7, 13), march, 1e-9);
    TServiceCharges charges(dm);
    EXPECT_NEAR(charges.CalcServiceCharge(*Account(101), 7, 13), march, 1e-9);
}

TEST_F(PeriodCharges, ServiceScriptWithAndWithoutProcedureIds) {
    Sql({"update `procedures` set `content`='procedure Lib1\\r\\nRETURN 1' where `id`=1",
         "insert into `procedures` (`id`, `content`) values (3, 'procedure Lib3\\r\\nRETURN 3'), "
         "(12, 'function Lib12\\nRETURN 12')"});
    const auto services = ReadServiceList(dm);
    QString fixed;
    const QStringList extra{QStringLiteral("procedure Extra"), QStringLiteral("RETURN 0")};
    QStringList lines = BuildServiceScript(dm, services, &extra, fixed, QStringLiteral("3,12,"));
    EXPECT_EQ(fixed, "<1>,<2>,<3>,<4>,<5>,<6>,<7>,<8>,<9>,<10>,<11>,<12>,<13>,<16>,<24>,");
    EXPECT_EQ(lines.mid(0, 2), (QStringList{"procedure EvalService20", "RETURN accounts.space_total * 1.001"}));
    EXPECT_EQ(lines.mid(2, 2), (QStringList{"procedure EvalService22", "IF accounts.code = \"101\"\nk = 7\nENDIF\nRETURN k"}));
    EXPECT_EQ(lines.mid(6), (QStringList{"procedure Lib3", "RETURN 3", "function Lib12", "RETURN 12",
                                         "procedure Extra", "RETURN 0"}));
    lines = BuildServiceScript(dm, services, nullptr, fixed, QString());
    EXPECT_EQ(lines.mid(6), (QStringList{"procedure Lib1", "RETURN 1"}));
}

TEST_F(PeriodCharges, AccountChargesInAnEnvironmentOfTheirOwn) {
    const auto services = ReadServiceList(dm);
    QString list;
    CalcAccountCharges(dm, services, list, 101, 1);
    EXPECT_EQ(Amounts(list), kMarch101);
    CalcAccountCharges(dm, services, list, 102, 2);
    EXPECT_EQ(list, "");

    // Unlike the working-month charge, a formula that does not compile ends the preparation.
    Sql({"insert into `services` (`id`, `name`, `flag_nac`, `flag_eval`, `formula`) values (21, 'b', 1, 1, 'x = (1 +')"});
    EXPECT_THROW(CalcAccountCharges(dm, ReadServiceList(dm), list, 102, 2), ESyntaxError);
}

TEST_F(PeriodCharges, NoChargedServiceGivesEmptyAndZero) {
    Sql({"update `services` set `flag_nac`=0", "delete from `reg_accounts` where `idowner`=101"});
    dm.InitListNacService();
    Prepare(101, 1, "202001", "202003");
    EXPECT_EQ(List(), Amounts_t{});
    EXPECT_DOUBLE_EQ(Total(), 0);
    EXPECT_DOUBLE_EQ(Total({Value(1)}), 0);
}

TEST_F(PeriodCharges, MalformedListItemReachesTheCaller) {
    Sql({"update `accounts` set `services`='1,0,x;' where `id`=101"});
    Prepare(101, 1, "202003", "202003");
    QString list;
    EXPECT_ANY_THROW(ServiceCharges(*an, list));
}

}  // namespace
