/*
 * Checks that a report period keeps its three forms in step: dates, year-and-month strings and SQL
 * datetime texts. Each test sets a working month on the form, builds a period from that form and
 * compares all six fields through one helper. The working month has to be set before the period is
 * built, because the constructor takes its starting dates from it.
 */
#include "common/convert_error.h"
#include "database/dmform.h"
#include "database/report_period.h"
#include "platform/tdatetime.h"

#include <gtest/gtest.h>

namespace {
double D(int y, int m, int d) { return tdt::EncodeDate(y, m, d); }

void ExpectPeriod(const TReportPeriod& p, double from, double to, const char* fromMonth, const char* toMonth,
                  const char* fromSql, const char* toSql) {
    // Exact comparison of doubles is fine here, as these dates are whole days without a time
    // fraction.
    EXPECT_EQ(p.PeriodFrom, from);
    EXPECT_EQ(p.PeriodTo, to);
    EXPECT_EQ(p.PeriodFromMonth, fromMonth);
    EXPECT_EQ(p.PeriodToMonth, toMonth);
    EXPECT_EQ(p.PeriodFromSql, fromSql);
    EXPECT_EQ(p.PeriodToSql, toSql);
}
}  // namespace

TEST(ReportPeriod, APeriodStartsWithItsSessionsWorkingMonth) {
    MapShell shell;
    TDMform dm(shell);
    dm.SetWorkDate(D(2020, 3, 1));
    const TReportPeriod period(dm);
    ExpectPeriod(period, D(2020, 3, 1), D(2020, 3, 1), "202003", "202003", "2020-03-01 00:00:00",
                 "2020-03-01 00:00:00");
}

TEST(ReportPeriod, SetDateTakesMonthsOrDays) {
    MapShell shell;
    TDMform dm(shell);
    dm.SetWorkDate(D(2020, 3, 1));
    TReportPeriod period(dm);
    period.SetDate("202001", "20200315");
    ExpectPeriod(period, D(2020, 1, 1), D(2020, 3, 15), "202001", "202003", "2020-01-01 00:00:00",
                 "2020-03-15 00:00:00");
    period.SetDate("20191231", "202002");  // a month alone gives its first day, also as the last date
    ExpectPeriod(period, D(2019, 12, 31), D(2020, 2, 1), "201912", "202002", "2019-12-31 00:00:00",
                 "2020-02-01 00:00:00");
    // Six digits are a valid length, but month 13 does not exist, so the conversion has to throw
    // and not roll over into January 2021.
    EXPECT_THROW(period.SetDate("202013", "202013"), EConvertError);
}

TEST(ReportPeriod, SetNowDateReturnsToTheCurrentWorkingMonth) {
    MapShell shell;
    TDMform dm(shell);
    dm.SetWorkDate(D(2020, 3, 1));
    TReportPeriod period(dm);
    period.SetDate("201901", "201912");
    dm.SetWorkDate(D(2021, 2, 1));  // the user moved to another working month
    // No date is passed in, so February 2021 can only come from reading the form's work date
    // again.
    period.SetNowDate();
    ExpectPeriod(period, D(2021, 2, 1), D(2021, 2, 1), "202102", "202102", "2021-02-01 00:00:00",
                 "2021-02-01 00:00:00");
}
