// Account sums, balances and the monthly register against rows of a scratch information base: payments counted
// by whole days, recalculation signs, balances with and without a register row, debt, the recalculation and
// balance lists, register writes creating the row, and the checks of month texts and register expressions.
#include "account_fixture.h"

#include <gtest/gtest.h>

namespace {

struct NumberCase {
    const char* script;
    double expected;
};

}  // namespace

class SumBuiltins : public AccountScriptTest {
protected:
    void CheckNumbers(std::initializer_list<NumberCase> cases) {
        for (const NumberCase& c : cases) {
            try {
                EXPECT_DOUBLE_EQ(Number(c.script), c.expected) << c.script;
            } catch (const std::exception& e) {
                ADD_FAILURE() << c.script << ": " << ScriptErrorMessage(e).toStdString();
            }
        }
    }
};

TEST_F(SumBuiltins, PaymentsCountWholeDaysOfThePeriod) {
    Sql({"insert into `pay` (`idowner`, `date`, `sum`, `service`, `sum2`, `sum3`) values "
         "(17, '2024-03-01 00:00:00', 100, 2, 60, 40), "
         "(17, '2024-03-31 23:59:59', 50, 3, 0, 50), "   // late on the last day: inside the month
         "(17, '2024-04-01 00:00:00', 1000, 2, 0, 0), "  // next month
         "(17, '2024-02-29 12:00:00', 2000, 2, 0, 0), "  // month before
         "(17, '2024-03-15 10:00:00', 7, 6, 0, 0), "     // a penalty service that does not count in the balance
         "(18, '2024-03-10 00:00:00', 500, 2, 0, 0)",    // another account
         "insert into `servpay` (`idowner`, `date`, `sum`) values (17, '2024-03-31', 12), (17, '2024-04-01', 99)"});
    CheckNumbers({
        {"СУММАОПЛ()", 150},
        {"СУМОПЛ(3)", 50},
        {"СУММАОПЛ(2, 3)", 150},
        {"СУММАОПЛ(4)", 0},
        {"СУММАОПЛУСЛ(2, 2, 3)", 100},    // the split of the payments of service 2
        {"СУММАОПЛУСЛ(999, 3)", 90},      // every service
        {"СУМОПЛПЕНИ()", 7},              // only the service carrying penalties
        {"СУМПЛАТУСЛ()", 12},
    });
    EXPECT_EQ(Text("LISTPAYSERV()"), "2,60;3,90;");

    // A period of one day takes the payments of that day, also late in it.
    r.an.Period.Date1 = r.an.Period.Date2 = tdt::EncodeDate(2024, 3, 31);
    CheckNumbers({{"СУММАОПЛ()", 50}, {"СУМПЛАТУСЛ()", 12}});
}

TEST_F(SumBuiltins, RecalculationSignsAndLists) {
    Sql({"insert into `recalc` (`idowner`, `date`, `sum`, `Service`, `Reason`) values "
         "(17, '202403', -30, 2, 4), (17, '202403', 10, 3, 1), (17, '202403', 5.5, 3, 2), "
         "(17, '202402', 1000, 3, 1), (18, '202403', 1000, 3, 1)"});
    CheckNumbers({
        {"СУММАПЕР(2)", 30},  // reductions read positive
        {"СУММАПЕР(1)", 15.5},
        {"СУММАПЕР(0)", -14.5},
        {"СУМПЕР()", -14.5},
        {"СУММАПЕР(0, 3)", 15.5},
        {"СУММАПЕР(2, 3)", 0},
        {"СУММАПЕР(0, 2, 3)", -14.5},
    });
    EXPECT_EQ(Text("LISTPERSERV(3)"), "2,4,-30;3,1,10;3,2,5.5;");  // one record per row
    EXPECT_EQ(Text("LISTPERSERV()"), "2,-30;3,15.5;");             // added per service
    EXPECT_EQ(Text("LISTPERSERV(1)"), "3,15.5;");
    EXPECT_EQ(Text("LISTPERSERV(2)"), "2,-30;");

    SetPeriod(2024, 2, 2024, 3);
    EXPECT_DOUBLE_EQ(Number("СУММАПЕР(1)"), 1015.5);
}

TEST_F(SumBuiltins, BalancesDebtAndPenalty) {
    Sql({"insert into `reg_accounts` (`idowner`, `date`, `balance`, `balance3`, `balance5`, `peni_month`) values "
         "(17, '202402', -150, -100, -50, 3), (17, '202403', -80, -80, 0, 4), (18, '202403', 500, 0, 0, 0)"});
    SetPeriod(2024, 2, 2024, 3);
    CheckNumbers({
        {"BALANCE()", -150},  // the first month of the period
        {"САЛЬДО(3, 5)", -150},
        {"BALANCE(5)", -50},
        {"СУММАДОЛГА()", 80},  // the working month, whatever the period
        {"ПЕНЯ()", 7},
        {"АРХИВ(\"BALANCE3\")", -180},
    });
    EXPECT_EQ(Text("LISTSALSERV()"), "3,-100;5,-50;");

    SetPeriod(2024, 1, 2024, 1);  // no register row of the month
    CheckNumbers({{"BALANCE()", 0}, {"BALANCE(3, 5)", 0}, {"ПЕНЯ()", 0}});
    EXPECT_EQ(Text("LISTSALSERV()"), "");

    ScriptTables(r.an).AccountId = QStringLiteral("18");  // a positive balance is no debt
    ScriptTables(r.an).ReopenWhere(QStringLiteral("accounts"), QStringLiteral("`id`=18"));
    EXPECT_DOUBLE_EQ(Number("СУММАДОЛГА()"), 0);
}

TEST_F(SumBuiltins, RegisterWritesCreateTheRowAndReportFailures) {
    EXPECT_TRUE(r.Run("REPLACESUM(4, 100)").ToLogical());  // no row of the working month: one is made
    EXPECT_TRUE(r.Run("ЗАПИСАТЬСУММУ(4, 120)").ToLogical());  // the same row again
    EXPECT_TRUE(r.Run("REPLACEVOLUME(5, 12.5, \"202402\")").ToLogical());
    auto rows = db.Conn().Open(
        "select `date`, `sum4`, `volume5` from `reg_accounts` where `idowner`=17 order by `date`");
    ASSERT_EQ(rows->RecordCount(), 2);
    rows->First();
    EXPECT_EQ(rows->AsString("date"), "202402");
    EXPECT_DOUBLE_EQ(rows->AsFloat("volume5"), 12.5);
    rows->Next();
    EXPECT_EQ(rows->AsString("date"), "202403");
    EXPECT_DOUBLE_EQ(rows->AsFloat("sum4"), 120);

    CheckNumbers({{"READVOLUME(5, \"202402\")", 12.5}, {"ЧИТАТЬОБЪЕМ(5)", 0}, {"READVOLUME(5, \"202312\")", 0}});

    // A column the register does not have: the write fails, is reported, and gives False.
    EXPECT_FALSE(r.Run("REPLACESUM(99, 1)").ToLogical());
    EXPECT_FALSE(r.rec.boxes.empty());
    // Month texts from scripts are "yyyymm".
    for (const char* bad : {"REPLACESUM(4, 1, \"2024-3\")", "REPLACEVOLUME(5, 1, \"2024031\")",
                            "READVOLUME(5, \"202413\")"})
        EXPECT_TRUE(r.RunError(QString::fromUtf8(bad)).contains("yyyymm")) << bad;
}

TEST_F(SumBuiltins, ReadVolumeOfServiceZeroRunsNoQuery) {
    r.an.LendModule(nullptr);  // any statement would fail without a data module
    EXPECT_DOUBLE_EQ(Number("READVOLUME(0)"), 0);
    EXPECT_DOUBLE_EQ(Number("READVOLUME(0, \"bad\")"), 0);
}

TEST_F(SumBuiltins, RegisterExpressionIsOneStatement) {
    Sql({"insert into `reg_accounts` (`idowner`, `date`, `sum2`, `sum3`) values (17, '202403', 10, 5), "
         "(17, '202402', 100, 100)"});
    ScriptTables(r.an).LoadTables(QStringLiteral("accounts"), kAccount);
    EXPECT_DOUBLE_EQ(Number("SUMREGISTER(\"reg_accounts\", \"`sum2`+`sum3`\")"), 15);
    EXPECT_FALSE(r.RunError("SUMREG(\"reg_accounts\", \"`sum2`; delete from `pay`\")").isEmpty());
    EXPECT_FALSE(r.RunError("SUMREG(\"reg`accounts\", \"`sum2`\")").isEmpty());
}

TEST_F(SumBuiltins, FirstRegisterMonth) {
    Sql({"insert into `reg_accounts` (`idowner`, `date`) values (17, '202311'), (18, '202305')"});
    EXPECT_DOUBLE_EQ(r.Run("DATEWORK(17)").ToDate(), tdt::EncodeDate(2023, 11, 1));
    EXPECT_DOUBLE_EQ(r.Run("ДАТАНАЧАЛАРАСЧЕТА()").ToDate(), tdt::EncodeDate(2023, 5, 1));
}

TEST_F(SumBuiltins, ChargesOfArchivedMonthsComeFromTheRegister) {
    Sql({"insert into `reg_accounts` (`idowner`, `date`, `sum`, `sum3`, `sum5`) values "
         "(17, '202401', 15, 10, 5), (17, '202402', 20, 20, 0), (17, '202312', 1000, 1000, 0), "
         "(18, '202401', 700, 700, 0)"});
    SetPeriod(2024, 1, 2024, 2);  // before the working month: nothing is computed
    CheckNumbers({{"ACCRUALS()", 35}, {"СУМНАЧ(3)", 30}, {"ACCRUALS(5, 4)", 5}});
    EXPECT_EQ(Text("LISTNACSERV()"), "3,30;5,5;");
}
