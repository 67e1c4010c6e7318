// Register reads and sums: the statement texts, and the values read from a small register, recalculations and
// payments of one account around the working month March 2020.
#include "database/registers_read.h"
#include "dm_fixture.h"
#include "platform/tdatetime.h"

#include <map>

namespace {

using namespace regread;

// ---- statement texts

TEST(RegisterReadStatements, PaymentsCompareWholeDays) {
    // The day after the month's last day is the open bound, so payments at any time of the last day count.
    EXPECT_EQ(PaymentDays("202002").First, "2020-02-01");
    // February 2020 has 29 days, and the open bound is still the first day of the next month.
    // December carries into the next year, and an empty month gives an empty first day, not the
    // working month's.
    EXPECT_EQ(PaymentDays("202002").Next, "2020-03-01");
    EXPECT_EQ(PaymentDays("202012").Next, "2021-01-01");
    EXPECT_EQ(PaymentDays("").First, "");

    // -1 stands for no choice. Without a payment service or a split service, the join on
    // `services` keeps the payments of services with `Flag_all` = 1, those counted in the balance.
    EXPECT_EQ(PaymentLines(-1, -1).join('\n'),
              "select sum(`sum`) as `SumResult` from `pay`\n"
              "left join `services` as `serv` on (`pay`.`service` = `serv`.`Id`) \n"
              "WHERE (`pay`.`idowner`=:account) \n"
              "and `pay`.`date`>=:first and `pay`.`date`<:next\n"
              "and `serv`.`Flag_all`=1");
    // The service condition is added to the `Flag_all` one, so a payment service outside the
    // balance sums to 0, as service 9 does in PaymentsOfAMonth.
    EXPECT_EQ(PaymentLines(4, -1).last(), "and `pay`.`service`=:payservice");
    // With a split service the amount comes from that service's own column, here `sum7`, and
    // neither the join nor the `Flag_all` condition is used.
    EXPECT_EQ(PaymentLines(4, 7).join('\n'),
              "select sum(`sum7`) as `SumResult` from `pay`\n"
              "WHERE (`idowner`=:account) \n"
              "and (`date`>=:first and `date`<:next)\n"
              "and (`Service`=:payservice)");
    EXPECT_EQ(PaymentLines(-1, 7).size(), 3);

    // The argument is the number of penalty services; each gets its own parameter, and the
    // conditions are joined by `or` inside one pair of brackets.
    EXPECT_EQ(PenaltyPaymentLines(2).mid(3).join('\n'),
              "and (`pay`.`date`>=:first and `pay`.`date`<:next)\n"
              "and ( (`Service`=:peni1)\n"
              " or (`Service`=:peni2)\n"
              ")");
    // No penalty service: no service condition, every payment of the month counts.
    EXPECT_EQ(PenaltyPaymentLines(0).size(), 4);
    EXPECT_EQ(ServiceIdList("3,7,"), (QList<int>{3, 7}));
    // Reading stops at the first item that is not a number, so the 7 after x is lost; a trailing
    // comma adds no item.
    EXPECT_EQ(ServiceIdList(" 3, x,7"), (QList<int>{3}));
    EXPECT_TRUE(ServiceIdList("").isEmpty());
}

TEST(RegisterReadStatements, RegisterAndChargeTexts) {
    // The second argument chooses a range of months, the third a sum. For one month only `:from`
    // is used; an unsummed range is ordered by date, so its first row is the earliest month.
    EXPECT_EQ(ArchiveLines("balance", false, true).join('\n'),
              "select sum(`balance`) as `SumResult`\nfrom `reg_accounts`\nWHERE `idowner`=:account\n and `date`=:from");
    EXPECT_EQ(ArchiveLines("last_name", true, false).join('\n'),
              "select `last_name`\nfrom `reg_accounts`\nWHERE `idowner`=:account\n"
              " and (`date`>=:from and `date`<=:to)\norder by `date`");
    // A name is always an identifier: a back quote cannot end it.
    EXPECT_EQ(AccountColumnLines("a`b").first(), "select `a``b` from `accounts` where `id`=:account");

    // Here the flag has the opposite sense to that of ArchiveLines: true means one month. An empty
    // service list reads the total column `sum`.
    EXPECT_EQ(ArcChargesLines({}, true).join('\n'),
              "select sum(`sum`) as `SumResult` from `reg_accounts` where `idowner`=:account\n and `date`=:from");
    EXPECT_EQ(ArcChargesLines({2, 5}, false).join('\n'),
              "select (sum(`sum2`)+sum(`sum5`)) as `SumResult` from `reg_accounts` where `idowner`=:account\n"
              " and `date`>=:from and `date`<=:to");
    EXPECT_EQ(MonthChargesLines(-1).first(), "select sum(`sum`) as `SumResult` from `reg_accounts`");
    EXPECT_EQ(MonthChargesLines(12).first(), "select sum(`sum12`) as `SumResult` from `reg_accounts`");

    // No charged service: nothing to read, no statement.
    EXPECT_TRUE(ArcChargeColumnsLines("", true).isEmpty());
    EXPECT_TRUE(PaySplitLines("").isEmpty());
    EXPECT_EQ(ArcChargeColumnsLines("`sum2`,`sum5`", true).first(), "select `sum2`,`sum5` from `reg_accounts`");
    EXPECT_EQ(PaySplitLines("`sum2`+`sum5`").join('\n'),
              "select sum(`sum2`+`sum5`) as `SumResult` from `pay`\nWHERE `id`=:id");

    // The first argument picks the sign: 0 takes every row, 1 those above zero, 2 those below
    // zero. For the service, -1 means no condition, while 0 is an id like any other and does
    // filter.
    const QString recalc = "select sum(`sum`) as `SumResult` from `recalc`\nWHERE idowner=:account\n and date=:month";
    EXPECT_EQ(RecalcLines(0, -1).join('\n'), recalc);
    EXPECT_EQ(RecalcLines(1, -1).join('\n'), recalc + "\n and (Sum>0)");
    EXPECT_EQ(RecalcLines(2, 0).join('\n'), recalc + "\n and (Sum<0)\n and `Service`=:service");

    EXPECT_EQ(SumRegisterLines("reg_houses", "`sum`-`pay`", false).join('\n'),
              "select sum(`sum`-`pay`) as `SumResult` from `reg_houses`\nwhere `idowner`=:owner\n"
              "and `date`>=:from and `date`<=:to");
    EXPECT_EQ(UniArchiveLines(true).join('\n'),
              "select sum(`value`) as `SumResult` from `reg_uni`\nwhere\n`date`=:from\n"
              "and `owner`=:owner and `alias`=:alias and `field`=:field");
    EXPECT_EQ(UniArchiveLines(false)[2], "(`date` between :from and :to)");
}

// The split matters to RetArchive: ArchivedValuesOfAnAccount shows amounts summed over a range, a
// text taken from the first month, and `peni_recalc`, which is neither, looked up in `accounts`
// for the working month.
TEST(RegisterReadStatements, TextAndAmountColumns) {
    struct Case {
        const char* field;
        bool text, amount;
    } cases[] = {{"last_name", true, false},  {"comment", true, false},    {"balance", false, true},
                 {"balance12", false, true},  {"sum", false, true},        {"sum3", false, true},
                 {"peni_sum", false, true},   {"peni_pay", false, true},   {"peni_recalc", false, false},
                 {"space_total", false, false}, {"code", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        EXPECT_EQ(IsArchiveTextField(c.field), c.text);
        EXPECT_EQ(IsArchiveAmountField(c.field), c.amount);
    }
}

// ---- values against the server

// A charge per service and tariff, recording the accounts it was asked about.
class FakeCharges : public TChargeCalculator {
public:
    double CalcServiceCharge(const sql::Dataset& account, int serviceId, int tariffId) override {
        accounts << account.AsString("id");
        // `operator[]` adds a missing pair with the value 0, so a service and tariff without a
        // listed rate cost nothing.
        return rates[{serviceId, tariffId}];
    }
    std::map<std::pair<int, int>, double> rates;
    QStringList accounts;
};

// Sets up two accounts and two charged services in the working month 202003. Register rows come
// only when a test calls Register, so behaviour over an empty register can be checked first.
class RegistersReadTest : public DmTest {
protected:
    RegistersReadTest() {
        dm.SetWorkDate(tdt::EncodeDate(2020, 3, 1));  // working month 202003
        // Charged services 2 and 5 (both counted in the balance), service 9 neither charged nor counted.
        Sql({"insert into `services` (`id`, `name`, `flag_nac`, `flag_all`, `serv_type`) values "
             "(2, 'a', 1, 1, 0), (5, 'b', 1, 1, 3), (9, 'c', 0, 0, 0)",
             "alter table `reg_accounts` add `sum2` decimal(10,2) NOT NULL default 0, add `sum5` decimal(10,2) NOT NULL "
             "default 0, add `volume2` decimal(12,5) NOT NULL default 0",
             "alter table `pay` add `sum2` decimal(10,2) NOT NULL default 0, add `sum5` decimal(10,2) NOT NULL default 0",
             "insert into `accounts` (`id`, `code`, `last_name`, `space_total`, `num_reg`, `services`) values "
             "(1, '001', 'Live', 55.50, 3, '2,100,1;5,100,2;2,100,3;'), (2, '002', 'Other', 10, 1, '')"});
        // Must come after the insert into `services`, from which the list of charged services is
        // made; a test that changes `flag_nac` has to call it again.
        dm.InitListNacService();
    }

    // Account 1's register: January to March 2020, and one row of account 2.
    void Register() {
        // Account 1's live name and space (Live, 55.50) differ from its register rows, so a result
        // shows which table it was read from. Account 2 has a row in February alone, which catches
        // sums that ignore the account.
        Sql({"insert into `reg_accounts` (`idowner`, `date`, `last_name`, `space_total`, `balance`, `sum`, `sum2`, "
             "`sum5`, `volume2`, `peni_recalc`) values "
             "(1, '202001', 'Jan', 50, 10, 20, 12.5, 7.5, 1.5, 3), "
             "(1, '202002', 'Feb', 52, 20, 100, 60, 40, 2.25, 0), "
             "(1, '202003', 'Mar', 54, 30, 0, 0, 0, 0, 0), "
             "(2, '202002', 'Two', 10, 1, 5, 5, 0, 0, 0)"});
    }

    std::unique_ptr<sql::Dataset> Account(int id) {
        return dm.OpenRead({"select * from `accounts` where `id`=:id"}, {{"id", id}});
    }

    static TDateRange Range(const char* from, const char* to) {
        TDateRange r;
        r.Period1 = from;
        r.Period2 = to;
        return r;
    }
};

TEST_F(RegistersReadTest, ArchivedValuesOfAnAccount) {
    Register();
    struct Case {
        const char* field;
        const char* from;
        const char* to;
        const char* kind;  // TypeName of the value
        const char* text;
    } cases[] = {
        {"space_total", "", "", "Double", "55.5"},             // working month: the live value
        {"space_total", "202001", "", "Double", "50"},         // closed month: the register row
        {"balance", "202003", "202003", "Double", "30"},       // an amount is read from the register even now
        {"balance", "202001", "202002", "Double", "30"},       // summed over the range
        {"BALANCE", "", "", "Double", "30"},
        {"last_name", "202001", "202003", "String", "Jan"},    // text of the range's first month
        {"last_name", "202002", "", "String", "Feb"},
        {"last_name", "", "", "String", "Live"},
        {"last_name", "201901", "", "String", ""},             // no register row
        {"no_such_column", "", "", "Integer", "0"},            // not a column of accounts
        {"peni_recalc", "", "", "Integer", "0"},               // not an amount, not in accounts
        {"peni_recalc", "202001", "202002", "Double", "3"},
        {"num_reg", "", "", "Integer", "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(c.field, c.from, c.to));
        Value v;
        // An empty start stands for the working month and an empty end for a single month.
        dm.RetArchive("1", c.field, c.from, c.to, v);
        // The type is checked as well as the text: an unknown column gives the Integer 0, which as
        // text looks like an amount of zero.
        EXPECT_EQ(v.TypeName(), c.kind);
        EXPECT_EQ(v.ToText(), c.text);
    }
}

TEST_F(RegistersReadTest, LiveAndOneMonthColumns) {
    Register();
    Value v;
    dm.RetAccounts("1", "code", v);
    EXPECT_EQ(v, Value("001"));
    dm.RetAccounts("1", "space_total", v);
    EXPECT_EQ(v, Value(55.5));
    dm.RetAccounts("1", "missing", v);
    EXPECT_EQ(v, Value(0));

    dm.RetArchiveVar("1", "num_reg", "202002", v);
    EXPECT_EQ(v.TypeName(), "Integer");
    dm.RetArchiveVar("1", "last_name", "202002", v);
    EXPECT_EQ(v, Value("Feb"));
    dm.RetArchiveVar("1", "last_name", "201901", v);
    EXPECT_EQ(v, Value(QString()));
    Sql({"insert into `reg_accounts` (`idowner`, `date`) values (1, '202002')"});
    dm.RetArchiveVar("1", "last_name", "202002", v);  // two rows: no single value
    EXPECT_EQ(v, Value(QString()));

    EXPECT_DOUBLE_EQ(dm.ReadVolume("1", "202001", 2), 1.5);
    EXPECT_DOUBLE_EQ(dm.ReadVolume("1", "201901", 2), 0);
    // The sums run over all accounts: 100 + 5 for February, and 20 + 100 + 0 + 5 when the
    // condition is empty. Money counts kopecks, so 105.00 is 10500.
    EXPECT_EQ(dm.SumArc("sum", "`date`='202002'"), Money(10500));
    EXPECT_EQ(dm.SumArc("sum", ""), Money(12500));
}

TEST_F(RegistersReadTest, CountsAndDatesOfTheRegister) {
    EXPECT_EQ(dm.CountArc(0), 0);
    EXPECT_FALSE(dm.IsArchive("202001", ""));
    EXPECT_DOUBLE_EQ(dm.DateWork(""), tdt::EncodeDate(2020, 3, 1));  // empty register: the working month
    Register();
    EXPECT_EQ(dm.CountArc(0), 4);
    EXPECT_EQ(dm.CountArc(1), 3);
    EXPECT_EQ(dm.CountArc(7), 0);
    EXPECT_TRUE(dm.IsArchive("202002", ""));
    EXPECT_TRUE(dm.IsArchive("202002", "2"));
    EXPECT_FALSE(dm.IsArchive("202001", "2"));
    EXPECT_TRUE(dm.OkArchive("1", "202001"));
    EXPECT_FALSE(dm.OkArchive("2", "202001"));
    // Gives the earliest register month of the account, or of all accounts for an empty id.
    // Account 7 has no row and falls back to the working month.
    EXPECT_DOUBLE_EQ(dm.DateWork(""), tdt::EncodeDate(2020, 1, 1));
    EXPECT_DOUBLE_EQ(dm.DateWork("2"), tdt::EncodeDate(2020, 2, 1));
    EXPECT_DOUBLE_EQ(dm.DateWork("7"), tdt::EncodeDate(2020, 3, 1));

    std::unique_ptr<sql::Dataset> ds;
    EXPECT_TRUE(dm.ReadTable(ds, "ACCOUNTS", "2"));
    EXPECT_EQ(ds->AsString("code"), "002");
    // Two rows make the result false, but the dataset is open all the same, as its row count
    // shows.
    EXPECT_FALSE(dm.ReadTable(ds, "accounts", ""));  // two rows
    EXPECT_EQ(ds->RecordCount(), 2);
    EXPECT_EQ(dm.RetServNumberItem(5, "serv_type"), 3);
    EXPECT_EQ(dm.RetServNumberItem(6, "serv_type"), 0);
}

TEST_F(RegistersReadTest, SumRegisterFailureSetsTheErrorMark) {
    Register();
    EXPECT_DOUBLE_EQ(dm.SumRegister("REG_ACCOUNTS", "1", "`sum2`+`sum5`", "202001", "202002"), 120);
    EXPECT_DOUBLE_EQ(dm.SumRegister("reg_accounts", "1", "`sum`", "202002", "202002"), 100);
    // An empty end reads January alone: 10, not 10 + 20.
    EXPECT_DOUBLE_EQ(dm.SumRegister("reg_accounts", "1", "`balance`", "202001", ""), 10);
    EXPECT_FALSE(dm.Registers().ErrorMarked());
    EXPECT_TRUE(rec.Texts().isEmpty());

    // A failed statement gives 0, as an empty sum does, so the mark and the recorded text are what
    // tell the two apart. The checks above show the mark clear before the failure.
    EXPECT_DOUBLE_EQ(dm.SumRegister("Reg_Accounts", "1", "`nope`", "202001", "202002"), 0);
    EXPECT_TRUE(dm.Registers().ErrorMarked());
    ASSERT_EQ(rec.Texts().size(), 1);
    EXPECT_TRUE(rec.Texts()[0].startsWith("\"Reg_Accounts\" "));
    EXPECT_TRUE(rec.Texts()[0].contains("nope"));
}

TEST_F(RegistersReadTest, ArchivedCharges) {
    Register();
    const std::vector<Value> services{Value(2), Value(5.0)};
    EXPECT_DOUBLE_EQ(dm.RetSumArcNac("1", Range("20200101", "20200229"), services, 0), 120);
    EXPECT_DOUBLE_EQ(dm.RetSumArcNac("1", Range("20200101", "20200229"), services, 2), 120);
    // A last argument of 1 takes just the first listed service: January's 12.5 without the 7.5 of
    // service 5.
    EXPECT_DOUBLE_EQ(dm.RetSumArcNac("1", Range("202001", "202001"), services, 1), 12.5);
    EXPECT_DOUBLE_EQ(dm.RetSumArcNac("1", Range("202002", "202002"), {Value(5)}, 1), 40);
    // Service 21 alone is never read (the register has no column for it).
    EXPECT_DOUBLE_EQ(dm.RetSumArcNac("1", Range("202001", "202002"), {Value(21)}, 1), 0);

    // Each item is a service id and its sum over the range: 12.5 + 60 = 72.5 and 7.5 + 40 = 47.5.
    // Services whose sum is zero are left out, so account 2 lists service 2 alone and March gives
    // an empty text.
    EXPECT_EQ(dm.RetListArcNac("1", Range("20200101", "20200331")), "2,72.5;5,47.5;");
    EXPECT_EQ(dm.RetListArcNac("2", Range("202002", "202002")), "2,5;");
    EXPECT_EQ(dm.RetListArcNac("1", Range("202003", "202003")), "");

    // No charged service: nothing is sent, the sums are empty.
    Sql({"update `services` set `flag_nac`=0"});
    dm.InitListNacService();
    EXPECT_EQ(dm.RetListArcNac("1", Range("202001", "202002")), "");
    EXPECT_DOUBLE_EQ(dm.RetSumSubServices("1").ToDouble(), 0);
}

TEST_F(RegistersReadTest, ChargesOfAMonth) {
    Register();
    auto acc = Account(1);
    // Without a calculator the working month's charges read as 0.
    EXPECT_DOUBLE_EQ(dm.RetSumNac(*acc, -1, "").ToDouble(), 0);

    FakeCharges charges;
    // The account's `services` text names the pairs (2, 1), (5, 2) and (2, 3). Rounded to 10.00,
    // 20.13 and 1.50 they make 31.63, and the two items of service 2 make 11.50.
    charges.rates = {{{2, 1}, 10.004}, {{5, 2}, 20.126}, {{2, 3}, 1.5}};
    // `dm` is given a plain pointer to this local object, so it is cleared at the end of the test,
    // before `charges` is destroyed.
    dm.Charges = &charges;
    struct Case {
        int service;
        const char* month;
        double sum;
    } cases[] = {
        {-1, "", 31.63},        // working month: each item rounded, service 2 listed twice counts twice
        {-1, "202003", 31.63},
        {2, "", 11.5},
        {5, "202003", 20.13},
        {9, "", 0},             // not in the account's list
        {-1, "202002", 100},    // closed month: the register's total
        {2, "202002", 60},
        {5, "202001", 7.5},
        {9, "202002", 0},       // not a charged service
        {-1, "201901", 0},      // no register row
        {-1, "202004", 0},      // after the working month
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.service).arg(c.month));
        // The month picks the source: the working month goes item by item through the calculator,
        // while an earlier one reads the register, where the total comes from `sum` and a service
        // from its own column.
        EXPECT_DOUBLE_EQ(dm.RetSumNac(*acc, c.service, c.month).ToDouble(), c.sum);
    }
    // The calculator is asked about the dataset's current row.
    charges.accounts.removeDuplicates();
    EXPECT_EQ(charges.accounts, QStringList{"1"});
    dm.Charges = nullptr;
}

TEST_F(RegistersReadTest, RecalculationSigns) {
    Sql({"insert into `recalc` (`idowner`, `date`, `sum`, `Service`) values "
         "(1, '202003', 40, 2), (1, '202003', -30, 2), (1, '202003', -20, 5), (1, '202002', 99, 2), "
         "(2, '202003', 1000, 2)"});
    auto acc = Account(1);
    struct Case {
        int kind, service;
        const char* month;
        double sum;
    } cases[] = {
        {0, -1, "", -10}, {0, -1, "202003", -10}, {1, -1, "", 40},  {2, -1, "", 50}, {3, -1, "", -50},
        {2, 2, "", 30},   {1, 5, "", 0},          {0, 2, "202002", 99}, {2, -1, "202001", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(c.kind).arg(c.service).arg(c.month));
        // Kinds 2 and 3 both sum the negative rows: kind 3 keeps the sign (-50), kind 2 turns it
        // (50). Kind 0 nets 40 - 30 - 20 to -10, and kind 1 gives 40.
        EXPECT_DOUBLE_EQ(dm.RetSumPer(*acc, c.kind, c.service, c.month).ToDouble(), c.sum);
    }
}

TEST_F(RegistersReadTest, PaymentsOfAMonth) {
    Sql({"insert into `pay` (`id`, `idowner`, `date`, `sum`, `service`, `sum2`, `sum5`) values "
         "(1, 1, '2020-03-01 00:00:00', 100, 2, 60, 40), "
         "(2, 1, '2020-03-15 10:00:00', 50, 5, 0, 50), "
         "(3, 1, '2020-03-31 23:59:59', 70, 9, 70, 0), "   // the last day, late: still March
         "(4, 1, '2020-04-01 00:00:00', 1000, 2, 1000, 0), "
         "(5, 1, '2020-02-29 18:30:00', 500, 2, 500, 0), "
         "(6, 2, '2020-03-10 00:00:00', 300, 2, 300, 0)"});
    auto acc = Account(1);
    struct Case {
        int payService, split;
        const char* month;
        double sum;
    } cases[] = {
        {-1, -1, "", 150},        // services counted in the balance only: not service 9
        {-1, -1, "202003", 150},
        {2, -1, "", 100},
        {9, -1, "", 0},
        {-1, 2, "", 130},         // the part split to service 2, whatever service the payment was taken under
        {9, 2, "", 70},
        {-1, 5, "", 90},
        {-1, 9, "", 0},           // not a charged service
        {-1, -1, "202002", 500},  // a later time of the month's last day
        {-1, 2, "202004", 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(c.payService).arg(c.split).arg(c.month));
        // A payment service selects whole payments, a split service one column across payments.
        // For service 2 in March the split is 60 + 0 + 70 = 130, including the payment taken under
        // service 9, which the plain total 100 + 50 = 150 leaves out.
        EXPECT_DOUBLE_EQ(dm.RetSumOpl(*acc, c.payService, c.split, c.month).ToDouble(), c.sum);
    }

    // Penalty services are a comma-separated list in the month's state. Payments of services 2 and
    // 9 give 100 + 70 = 170; service 9 counts here although its `flag_all` is 0.
    dm.ChangeMonth([&](TMonthState& ms) { ms.ServiceFlags = TServiceFlags{.Penalty = "2,9,"}; });
    EXPECT_DOUBLE_EQ(dm.RetSumOplPeni(*acc, "").ToDouble(), 170);
    dm.ChangeMonth([&](TMonthState& ms) { ms.ServiceFlags = TServiceFlags{.Penalty = "5,"}; });
    EXPECT_DOUBLE_EQ(dm.RetSumOplPeni(*acc, "202003").ToDouble(), 50);
    // An empty list removes the service condition, so every March payment of the account counts:
    // 100 + 50 + 70 = 220.
    dm.ChangeMonth([&](TMonthState& ms) { ms.ServiceFlags = TServiceFlags{}; });
    EXPECT_DOUBLE_EQ(dm.RetSumOplPeni(*acc, "").ToDouble(), 220);
    EXPECT_DOUBLE_EQ(dm.RetSumOplPeni(*acc, "202002").ToDouble(), 500);

    // The argument is a payment's id, not an account's: payment 1 is split 60 + 40. An unknown
    // payment gives 0.
    EXPECT_DOUBLE_EQ(dm.RetSumSubServices("1").ToDouble(), 100);
    EXPECT_DOUBLE_EQ(dm.RetSumSubServices("99").ToDouble(), 0);
}

TEST_F(RegistersReadTest, RegisterAmountsAreExactKopecksBeyondADoublesDigits) {
    // 10 000 rows of the largest amount and one of a kopeck: 99 999 999 999 900.01 has more digits than a double
    // holds, so a sum read through a double comes back without its kopeck.
#define DIGITS                                                                                                \
    "(select 0 union all select 1 union all select 2 union all select 3 union all select 4 union all select 5 " \
    "union all select 6 union all select 7 union all select 8 union all select 9)"
    Sql({"insert into `reg_accounts` (`idowner`, `date`, `balance`, `peni_sum`) select 1, '202002', 9999999999.99, "
         "-9999999999.99 from " DIGITS " a, " DIGITS " b, " DIGITS " c, " DIGITS " d",
         "insert into `reg_accounts` (`idowner`, `date`, `balance`, `peni_sum`) values (1, '202002', 0.01, -0.01)"});
#undef DIGITS
    // In kopecks this is 10 000 * 999 999 999 999 + 1. That lies just above 2^53, where a double
    // holds only even whole numbers and would lose the final 1.
    const Money sum(9999999999990001);
    EXPECT_EQ(dm.Registers().ArchiveSum("1", "balance", "202002", ""), sum);
    EXPECT_EQ(dm.Registers().ArchiveSum("1", "balance", "202001", "202003"), sum);
    EXPECT_EQ(dm.SumPeni("1", "202002"), -sum);
    EXPECT_EQ(dm.SumPeni("1", ""), Money());  // no row of the working month
}

TEST_F(RegistersReadTest, PenaltySettingsAndScriptArchive) {
    Sql({"update `setup` set `daypeni`=30, `monpeni`=1 where `id`=1"});
    // The grace day sits above the low 16 bits and the grace months within them: 30 * 65536 + 1 =
    // 1966081.
    EXPECT_EQ(dm.RetInfoPeni(), 1966081);
    Sql({"delete from `setup`"});
    // Without a settings row the result is 0, which DecodePeniSettings reads as grace day 10 and
    // no grace months.
    EXPECT_EQ(dm.RetInfoPeni(), 0);

    Sql({"insert into `reg_uni` (`owner`, `alias`, `field`, `date`, `value`) values "
         "(1, 'acc', 'debt', '202001', 1.5), (1, 'acc', 'debt', '202002', 2.25), (1, 'acc', 'debt', '202003', 4), "
         "(2, 'acc', 'debt', '202002', 100), (1, 'a\"b', 'debt', '202002', 8)"});
    // An empty end means one month. Rows are matched on owner, alias and field together, so owner
    // 2's 100 stays out of these sums.
    EXPECT_DOUBLE_EQ(dm.ReadArchive("acc", "debt", "1", "202002", ""), 2.25);
    EXPECT_DOUBLE_EQ(dm.ReadArchive("acc", "debt", "1", "202002", "202002"), 2.25);
    EXPECT_DOUBLE_EQ(dm.ReadArchive("acc", "debt", "1", "202001", "202002"), 3.75);
    EXPECT_DOUBLE_EQ(dm.ReadArchive("a\"b", "debt", "1", "202001", "202003"), 8);
    EXPECT_DOUBLE_EQ(dm.ReadArchive("acc", "other", "1", "202001", "202003"), 0);
}

}  // namespace
