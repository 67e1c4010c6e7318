// Golden SQL texts of the accounting built-ins, with their bound values written out as the server gets them.
#include "script/account_sql.h"

#include "database/dmform.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The statement with every parameter replaced by its literal (texts are not escaped: the goldens hold none
// that need it).
QString Expand(const sql::Statement& s) {
    // The lines are joined with the same "\n" the goldens use, and this has to come before the
    // scan, because the positions found there index this joined text.
    QString text = s.lines.join(QLatin1Char('\n'));
    auto refs = sql::ScanParams(text);
    // Parameters are replaced from the last to the first, since a literal is rarely as long as its
    // name: writing 17 over the seven characters of :where0 shortens the text by five, and every
    // position after it would be off.
    std::reverse(refs.begin(), refs.end());
    for (const sql::ParamRef& r : refs) {
        // Names are looked up in lower case, so a statement may spell a parameter in any case as
        // long as its key in params is lower case.
        const QString key = r.name.toLower();
        // An ASSERT macro can't be used in a function that returns a value. After a missing key
        // the loop goes on with an empty value, so the golden comparison fails as well.
        EXPECT_TRUE(s.params.contains(key)) << "unbound :" << key.toStdString();
        // The literal form keeps the type of the bound value visible: an account bound as a number
        // appears as 17, a month bound as text as '202401'.
        text.replace(r.position, r.length, sql::Literal(s.params.value(key), [](const QString& t) { return t; }));
    }
    return text;
}

// Both ends are whole days and the last one belongs to the range. Only the two dates are set, so
// the month texts of an account period have to be derived from them.
TDateRange Range(int y1, int m1, int d1, int y2, int m2, int d2) {
    TDateRange r;
    r.Date1 = tdt::EncodeDate(y1, m1, d1);
    r.Date2 = tdt::EncodeDate(y2, m2, d2);
    return r;
}

// Two different days in one month: tables filtered by day get a range from '2024-01-01' to
// '2024-01-31', while tables filtered by month get the single comparison `date`='202401'.
const TAccountPeriod kMonth = MakeAccountPeriod("17", Range(2024, 1, 1, 2024, 1, 31));
// Here the months differ as well, so month conditions take their range form, '202401' to '202403'.
// The balance statements still use only the first month.
const TAccountPeriod kQuarter = MakeAccountPeriod("17", Range(2024, 1, 1, 2024, 3, 31));
// Both ends are the same day, which turns most day conditions into one equality; the payment split
// keeps >= and <= even then.
const TAccountPeriod kDay = MakeAccountPeriod("17", Range(2024, 1, 15, 2024, 1, 15));

// One row of the golden table. The statement is already built when the row is initialized, and the
// name is printed when the comparison fails.
struct GoldenCase {
    const char* name;
    sql::Statement sql;
    const char* expected;  // lines joined by "\n"
};

}  // namespace

TEST(AccountSql, PeriodTakesWholeDaysAndMonthsOfTheRange) {
    TDateRange r = Range(2024, 1, 1, 2024, 2, 29);
    // 0.75 of a day is 18:00, so the end becomes 29 February 18:00 and must still give that day
    // and the month 202402.
    r.Date2 += 0.75;  // a time of day on the last day is dropped
    // The blanks around 42 check that the account text is trimmed before it is converted.
    const TAccountPeriod p = MakeAccountPeriod(" 42 ", r);
    EXPECT_EQ(p.AccountId, 42);
    EXPECT_EQ(p.Day1, QDate(2024, 1, 1));
    EXPECT_EQ(p.Day2, QDate(2024, 2, 29));
    EXPECT_EQ(p.Month1, "202401");
    EXPECT_EQ(p.Month2, "202402");
    // An empty text or one that is not a number gives account 0 instead of an error; "x1" is not
    // read as 1.
    EXPECT_EQ(MakeAccountPeriod("", r).AccountId, 0);
    EXPECT_EQ(MakeAccountPeriod("x1", r).AccountId, 0);
}

// The rule is four digits of year and then a month from 01 to 12. The year is not limited, so
// "000001", January of year 0, passes.
TEST(AccountSql, MonthTextsAreSixDigitsOfARealMonth) {
    for (const char* ok : {"202401", "199912", "000001"}) EXPECT_TRUE(IsMonthText(ok)) << ok;
    // Length alone is not enough: "2024-1", "20240a", "2024\"1" and "1 or 1" all have six
    // characters and fail on their content, while "202413" and "202400" are all digits and fail on
    // the month.
    for (const char* bad : {"", "20241", "2024011", "2024-1", "202413", "202400", "20240a", "2024\"1", "1 or 1"})
        EXPECT_FALSE(IsMonthText(bad)) << bad;
}

// Arguments choose which conditions appear. An empty service list gives the total, a filled one
// narrows it or names the columns to add up. For recalculations 1 keeps sums above zero, 2 those
// below, and 0 or 3 adds no condition. Service 999 in the payment split and -1 in the meter list
// drop the service condition, but for a service column 999 is an ordinary id.
TEST(AccountSql, GoldenTexts) {
    // Meter service 300 and number 258 don't fit in a byte; narrowed to one they would show up as
    // 44 and 2. In the meter list, an end date of '0000-00-00 00:00:00' or '1899-12-30', the zero
    // day of TDateTime, counts as no end, and passing true leaves out the end date condition
    // altogether.
    const GoldenCase cases[] = {
        {"payments, one month, all services", PaySumSql(kMonth, {}),
         "select sum(`sum`) as `SumResult` from `pay`\n"
         "left join `services` on (`pay`.`service`=`services`.`Id`) \n"
         "WHERE (`pay`.`idowner`=17) \n"
         "and (left(`pay`.`date`,10)>='2024-01-01' and left(`pay`.`date`,10)<='2024-01-31')\n"
         "and (`services`.`Flag_all`=1)"},
        {"payments, one day, two services", PaySumSql(kDay, {3, 5}),
         "select sum(`sum`) as `SumResult` from `pay`\n"
         "left join `services` on (`pay`.`service`=`services`.`Id`) \n"
         "WHERE (`pay`.`idowner`=17) \n"
         "and (left(`pay`.`date`,10)='2024-01-15')\n"
         "and (`services`.`Flag_all`=1)\n"
         "and ( (`pay`.`service`=3)\n"
         " or (`pay`.`service`=5)\n"
         ")"},
        {"recalculations, one month, all", RecalcSumSql(kMonth, 0, {}),
         "select sum(`sum`) as `SumResult` from `recalc`\n"
         "WHERE (`idowner`=17) \n"
         " and (`date`='202401')"},
        {"recalculations, range, increases, one service", RecalcSumSql(kQuarter, 1, {4}),
         "select sum(`sum`) as `SumResult` from `recalc`\n"
         "WHERE (`idowner`=17) \n"
         " and (`date`>='202401' and `date`<='202403')\n"
         " and (`Sum`>0)\n"
         " and (Service=4)"},
        {"recalculations, reductions, two services", RecalcSumSql(kMonth, 2, {4, 7}),
         "select sum(`sum`) as `SumResult` from `recalc`\n"
         "WHERE (`idowner`=17) \n"
         " and (`date`='202401')\n"
         " and (`Sum`<0)\n"
         " and (Service=4 or Service=7)"},
        {"payment split of one service", PaySplitSumSql(kMonth, 2, {3, 5}),
         "select sum(`sum3`+`sum5`) as `SumResult` from `pay`\n"
         "WHERE `idowner`=17\n"
         " and left(`date`,10)>='2024-01-01' and left(`date`,10)<='2024-01-31'\n"
         " and `service`=2"},
        {"payment split of every service, one day keeps the range form", PaySplitSumSql(kDay, 999, {2}),
         "select sum(`sum2`) as `SumResult` from `pay`\n"
         "WHERE `idowner`=17\n"
         " and left(`date`,10)>='2024-01-15' and left(`date`,10)<='2024-01-15'"},
        {"penalty payments", PenaltyPaySumSql(kMonth),
         "select sum(`sum`) as `SumResult` from `pay`\n"
         "left join `services` on (`pay`.`service` = `services`.`Id`) \n"
         "WHERE `pay`.`idowner`=17\n"
         " and left(`pay`.`date`,10)>='2024-01-01' and left(`pay`.`date`,10)<='2024-01-31'\n"
         "and `services`.`flag_pen`=1"},
        {"paid services, range", PaidServicesSumSql(kMonth),
         "select sum(`sum`) as `SumResult` from `servpay`\n"
         "WHERE `idowner`=17\n"
         " and `date`>='2024-01-01' and `date`<='2024-01-31'"},
        {"paid services, one day", PaidServicesSumSql(kDay),
         "select sum(`sum`) as `SumResult` from `servpay`\n"
         "WHERE `idowner`=17\n"
         " and `date`='2024-01-15'"},
        {"payment rows for the per-service list", PayListSql(kMonth),
         "select `pay`.* from `pay`\n"
         "left join `services` as `s` on (`pay`.`service` = `s`.`id`) \n"
         "WHERE `pay`.`idowner`=17\n"
         " and left(`pay`.`date`,10)>='2024-01-01' and left(`pay`.`date`,10)<='2024-01-31'\n"
         " and (`s`.`flag_sum`=1 or `s`.`flag_pay`=1) and (`s`.`flag_nac`=1 or `s`.`flag_all`=1)\n"
         "order by `pay`.`id`"},
        {"payment rows of one day", PayListSql(kDay),
         "select `pay`.* from `pay`\n"
         "left join `services` as `s` on (`pay`.`service` = `s`.`id`) \n"
         "WHERE `pay`.`idowner`=17\n"
         " and left(`pay`.`date`,10)='2024-01-15'\n"
         " and (`s`.`flag_sum`=1 or `s`.`flag_pay`=1) and (`s`.`flag_nac`=1 or `s`.`flag_all`=1)\n"
         "order by `pay`.`id`"},
        {"recalculation rows, every row", RecalcListSql(kMonth, 3),
         "select `service`, `reason`, `sum` from `recalc`\n"
         "WHERE `idowner`=17\n"
         " and `date`='202401'\n"
         "order by `id`"},
        {"recalculation rows, range, increases", RecalcListSql(kQuarter, 1),
         "select `service`, `reason`, `sum` from `recalc`\n"
         "WHERE `idowner`=17\n"
         " and (`date`>='202401' and `date`<='202403')\n"
         " and (Sum>0)\n"
         "order by `id`"},
        {"recalculation rows, reductions", RecalcListSql(kMonth, 2),
         "select `service`, `reason`, `sum` from `recalc`\n"
         "WHERE `idowner`=17\n"
         " and `date`='202401'\n"
         " and (Sum<0)\n"
         "order by `id`"},
        {"balance, total, first month of a range", BalanceSql(kQuarter, {}),
         "select sum(`balance`) as `SumResult` from `reg_accounts`\n"
         "WHERE `idowner`=17 and `date`='202401'"},
        {"balance of two services", BalanceSql(kMonth, {3, 5}),
         "select (sum(`balance3`)+sum(`balance5`)) as `SumResult` from `reg_accounts`\n"
         "WHERE `idowner`=17 and `date`='202401'"},
        {"balances per service", BalanceListSql(kQuarter, "`balance1`,`balance4`"),
         "select `balance1`,`balance4` from `reg_accounts`\n"
         "WHERE (`idowner`=17)  and (`date`='202401')"},
        {"penalty charged, one month", PenaltySql(kMonth),
         "select sum(`peni_month`) as `SumResult` from `reg_accounts`\n"
         "WHERE `idowner`=17\n"
         " and `date`='202401'"},
        {"penalty charged, range", PenaltySql(kQuarter),
         "select sum(`peni_month`) as `SumResult` from `reg_accounts`\n"
         "WHERE `idowner`=17\n"
         " and `date`>='202401' and `date`<='202403'"},
        {"register volume", ReadVolumeSql(17, 6, "202402"),
         "select `volume6` from `reg_accounts`\n"
         "where `idowner`=17 and `date`='202402'"},
        {"archived tariff", ArchivedTariffSql(17, 6, "202312"),
         "select `tarif6` from `reg_accounts`\n"
         "WHERE (`idowner`=17) \n"
         " and (`date`='202312')"},
        {"a column of a service", ServiceColumnSql("name_short", 999),
         "select `name_short`\n"
         "from `services`\n"
         "where `id`=999"},
        {"a column name is quoted as one identifier", ServiceColumnSql("a`b", 1),
         "select `a``b`\n"
         "from `services`\n"
         "where `id`=1"},
        {"meters still working in the working month", MeterListSql(17, 5, false, tdt::EncodeDate(2024, 2, 1)),
         "select * from `counters`\n"
         "WHERE `idowner`=17\n"
         " and `service`=5\n"
         " and ((`date_end`='0000-00-00 00:00:00') or (`date_end`='1899-12-30')\n"
         " or (`date_end`>='2024-02-01 00:00:00'))\n"
         "order by `service`, `number`, `id`"},
        {"every meter of every service", MeterListSql(17, -1, true, tdt::EncodeDate(2024, 2, 1)),
         "select * from `counters`\n"
         "WHERE `idowner`=17\n"
         "order by `service`, `number`, `id`"},
        {"readings of a meter", MeterReadingsSql(17, 300, 258, "202401"),
         "select i.*, c.* from `countersval` as i\n"
         "left join `counters` as c on (i.IdOwner = c.Id) \n"
         "where c.idowner=17\n"
         " and c.Service=300 and c.Number=258\n"
         " and i.date_month<='202401'\n"
         "order by i.date_month desc\n"
         "limit 2"},
    };
    // The comparison is exact, including the blank some lines carry before "\n", so a change of
    // spacing in a builder needs the same change here. EXPECT lets the remaining cases run after a
    // mismatch.
    for (const GoldenCase& c : cases) EXPECT_EQ(Expand(c.sql), QString::fromUtf8(c.expected)) << c.name;
}

// The condition must reach the server as placeholders, with its values kept apart from the text.
TEST(AccountSql, RegisterRowConditionIsBound) {
    QVariantMap params;
    // This call also fills params, so it has to run before the two checks below. Placeholders are
    // numbered in column order: where0 is the account, where1 the month.
    EXPECT_EQ(sql::EqualColumns(RegisterRowCondition(17, "202401"), params), "`idowner`=:where0 and `date`=:where1");
    EXPECT_EQ(params.value("where0").toLongLong(), 17);
    EXPECT_EQ(params.value("where1").toString(), "202401");
}

// The word from the caller selects a column and is not copied into the name: case is ignored, as
// "Value" shows, and an empty or unknown word such as "id; drop" falls back to date_in.
TEST(AccountSql, ReadingInfoColumns) {
    const struct {
        const char* what;
        const char* column;
    } cases[] = {{"date", "date_in"},   {"month", "date_month"}, {"value", "value"}, {"info", "info"},
                 {"author", "author"},  {"Value", "value"},      {"", "date_in"},    {"id; drop", "date_in"}};
    for (const auto& c : cases) EXPECT_EQ(ReadingInfoColumn(c.what), c.column) << c.what;
}
