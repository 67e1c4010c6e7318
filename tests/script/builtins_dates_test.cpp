// The built-ins of dates and times, run through the compiler and the interpreter under a fixed clock and a
// fixed working month.
#include "script_fixture.h"

#include "common/dates.h"
#include "common/shell_services.h"
#include "platform/tdatetime.h"

#include <gtest/gtest.h>

namespace {

// A whole day as a script value, with no time part. Cases that expect a time of day build the
// value by hand, because a day plus a fraction does not compare equal to this one.
Value Date(int y, int m, int d) { return Value::Date(tdt::EncodeDate(y, m, d)); }

// The clock stands at 05.05.2020 09:05:03.250 and the working month is February 2024.
class DateBuiltins : public ::testing::Test {
protected:
    // The clock and the shell are set through free functions and outlive a single runner, so the
    // fixture installs both before the test body runs. The member shell is fully built by the time
    // this body takes its address.
    DateBuiltins() {
        // A moment is a day number plus a fraction of a day, so date and time are simply added.
        // The quarter second is there so that SECONDS() has a fraction to show.
        tdt::SetClock([] { return tdt::EncodeDate(2020, 5, 5) + tdt::EncodeTime(9, 5, 3, 250); });
        SetShell(&shell);
    }
    ~DateBuiltins() override {
        // The shell pointer is cleared here, while the member is still alive, since members are
        // destroyed after this body. Without it a later test in the same program would be left
        // with a dangling pointer.
        SetShell(nullptr);
        tdt::SetClock({});
    }

    // One row of a table: a complete script in UTF-8, Cyrillic names included, and the value its
    // RETURN must give.
    struct ResultCase {
        const char* script;
        Value expected;
    };

    // Runs each row in a runner of its own, so variables and errors of one script cannot reach the
    // next. The script text goes into the trace, which makes a failure in a long table easy to
    // find.
    static void ExpectResults(const std::vector<ResultCase>& cases) {
        for (const ResultCase& c : cases) {
            SCOPED_TRACE(c.script);
            // The try stands inside the loop, so a script that ends with an exception is recorded
            // as a failure and the remaining rows still run.
            try {
                ScriptRunner r;
                // The working month is set on the analyzer before the run. NOWDATE() and
                // DAYMONTHCOUNT() without arguments answer from it and not from the clock.
                r.an.SetWorkDate(tdt::EncodeDate(2024, 2, 1));
                EXPECT_EQ(r.Run(QString::fromUtf8(c.script)), c.expected);
            } catch (const std::exception& e) {
                ADD_FAILURE() << "run failed: " << ScriptErrorMessage(e).toStdString();
            }
        }
    }

    MapShell shell;
};

}  // namespace

// The day comes from the clock or from the working month, depending on the function. SECONDS()
// counts from midnight: 9 * 3600 + 5 * 60 + 3.25 = 32703.25. DATE(x) cuts the time off, TIME(x)
// keeps just the time, so 0.75 of a day reads as 18:00:00. NOWDATE takes a day number or "max",
// the last day of the month; another word gives day zero and no error.
TEST_F(DateBuiltins, TheClockAndTheWorkingMonth) {
    ExpectResults({
        {"RETURN DATE()", Date(2020, 5, 5)},
        {"RETURN DATE(CTOD(\"07.05.2020\") + 0.75)", Date(2020, 5, 7)},
        {"RETURN NOW()", Value::Date(tdt::EncodeDate(2020, 5, 5) + tdt::EncodeTime(9, 5, 3, 250))},
        {"RETURN TIME()", Value("09:05:03")},
        {"RETURN TIME(CTOD(\"07.05.2020\") + 0.5)", Value("12:00:00")},
        {"RETURN TIME(0.75)", Value("18:00:00")},
        {"RETURN SECONDS()", Value(32703.25)},
        {"RETURN NOWDATE()", Date(2024, 2, 1)},
        {"RETURN NOWDATE(\"15\")", Date(2024, 2, 15)},
        {"RETURN NOWDATE(\"max\")", Date(2024, 2, 29)},
        {"RETURN NOWDATE(\"other\")", Value::Date(0)},
        {"RETURN DAYMONTHCOUNT()", Value(29)},
    });
}

// Parts of a date come from date values only; anything else gives 0 without an error.
TEST_F(DateBuiltins, PartsOfADate) {
    // DOW counts from Sunday as 1 to Saturday as 7. WEEK follows the ISO rule that a week belongs
    // to the year of its Thursday: 31.12.2024 is a Tuesday, its Thursday is 02.01.2025, so the
    // answer is week 1. An empty CTOD still is a date value, day zero, and so has a weekday, while
    // the plain numbers 43000 and 0.5 give 0.
    ExpectResults({
        {"RETURN DAY(CTOD(\"05.05.2020\"))", Value(5)},
        {"RETURN MONTH(CTOD(\"05.06.2020\"))", Value(6)},
        {"RETURN YEAR(CTOD(\"05.06.2020\"))", Value(2020)},
        {"RETURN ГОД(CTOD(\"05.06.2021\"))", Value(2021)},
        {"RETURN DAY(\"05.05.2020\")", Value(0)},
        {"RETURN MONTH(43000)", Value(0)},
        {"RETURN DOW(CTOD(\"03.05.2020\"))", Value(1)},  // a Sunday
        {"RETURN DOW(CTOD(\"05.05.2020\"))", Value(3)},
        {"RETURN DOW(CTOD(\"09.05.2020\"))", Value(7)},
        {"RETURN DOW(CTOD(\"\"))", Value(7)},  // 30.12.1899 was a Saturday
        {"RETURN WEEK(CTOD(\"01.01.2021\"))", Value(53)},  // a Friday: still the last week of 2020
        {"RETURN WEEK(CTOD(\"04.01.2021\"))", Value(1)},
        {"RETURN WEEK(CTOD(\"31.12.2024\"))", Value(1)},
        {"RETURN WEEK()", Value(0)},
        {"RETURN HOUR(NOW())", Value(9)},
        {"RETURN MINUTE(NOW())", Value(5)},
        {"RETURN SEC(NOW())", Value(3)},
        {"RETURN HOUR(0.5)", Value(0)},
    });
}

// The functions differ in what they accept. DTOC takes a number as a day count, DTOS and CMONTH
// give an empty text for anything but a date. Day zero prints as empty in the plain DTOC form but
// as 18991230 in the form with a second argument. The mere presence of a second argument switches
// CMONTH from the capitalised name to the form used after a day number, even when it is .F. In a
// format, mm after hh means minutes; SECTOTIME(3725) is 3600 + 2 * 60 + 5.
TEST_F(DateBuiltins, DateTexts) {
    ExpectResults({
        {"RETURN DTOC(CTOD(\"\"))", Value("")},
        {"RETURN DTOC(CTOD(\"\"), 1)", Value("18991230")},
        {"RETURN DTOC(CTOD(\"05.05.2020\"), 1)", Value("20200505")},
        {"RETURN DTOC(CTOD(\"05.05.2020\"))", Value("05.05.2020")},
        {"RETURN DTOC(CTOD(\"05.05.2020\") + 0.5)", Value("05.05.2020")},
        {"RETURN DTOC(43956)", Value("05.05.2020")},  // a number is a day count
        {"RETURN DTOS(CTOD(\"05.05.2020\"))", Value("20200505")},
        {"RETURN DTOS(CTOD(\"05.05.2020\"), \"SQL\")", Value("2020-05-05")},
        {"RETURN DTOS(CTOD(\"05.05.2020\"), \"iso\")", Value("20200505")},
        {"RETURN DTOS(\"05.05.2020\")", Value("")},
        {"RETURN CMONTH(CTOD(\"05.01.2020\"))", Value("Январь")},
        {"RETURN МЕСЯЦРУС(CTOD(\"05.03.2020\"), 1)", Value("марта")},
        {"RETURN CMONTH(CTOD(\"05.05.2020\"), .F.)", Value("мая")},  // any second argument
        {"RETURN CMONTH(5)", Value("")},
        {"RETURN CDOW(CTOD(\"05.05.2020\"))", Value("вторник")},
        {"RETURN CDOW(\"x\")", Value("")},
        {"RETURN DMY(CTOD(\"05.01.2020\"))", Value("5 января 2020 г.")},
        {"RETURN MDY(CTOD(\"05.08.2020\"))", Value("Август 05 2020")},
        {"RETURN FORMATDATETIME(\"dd mmmm yyyy\", CTOD(\"05.01.2020\"))", Value("5 января 2020 г.")},
        {"RETURN FORMATDATETIME(\"yyyy-mm-dd hh:mm\", CTOD(\"05.01.2020\") + 0.5)", Value("2020-01-05 12:00")},
        {"RETURN FORMATDATETIME(\"dd.mm.yy\")", Value("05.05.20")},
        {"RETURN SECTOTIME(3725)", Value("01:02:05")},
        {"RETURN LENGTHOFTIME(CTOD(\"05.01.2020\"))", Value("05-01-2020")},
        {"RETURN ПЕРИОДВРЕМЕНИ(CTOD(\"05.01.2020\"), CTOD(\"07.03.2020\"))", Value("05-01-2020 - 07-03-2020")},
    });
}

// A mask with nothing filled in counts as empty and gives day zero. GOMONTH keeps the day where
// the target month has it and otherwise takes that month's last day, so 31.01 plus one month is
// 29.02 in 2020 and 28.02 in 2021. Year ends are crossed both ways: January 2021 minus 13 months
// is December 2019.
TEST_F(DateBuiltins, BuildingDates) {
    ExpectResults({
        {"RETURN CTOD(\"\")", Value::Date(0)},
        {"RETURN CTOD(\"..\")", Value::Date(0)},
        {"RETURN CTOD(\"  .  .    \")", Value::Date(0)},
        {"RETURN CTOD(\"05.05.2020\")", Date(2020, 5, 5)},
        {"RETURN GOMONTH(CTOD(\"31.01.2020\"), 1)", Date(2020, 2, 29)},
        {"RETURN GOMONTH(CTOD(\"31.03.2020\"), -1)", Date(2020, 2, 29)},
        {"RETURN ПЛЮСМЕС(CTOD(\"31.01.2021\"), 1)", Date(2021, 2, 28)},
        {"RETURN GOMONTH(CTOD(\"15.11.2020\"), 3)", Date(2021, 2, 15)},
        {"RETURN GOMONTH(CTOD(\"15.01.2021\"), -13)", Date(2019, 12, 15)},
        {"RETURN GOMONTH(CTOD(\"31.01.2020\") + 0.25, 1)",
         Value::Date(tdt::EncodeDate(2020, 2, 29) + 0.25)},  // the time of day is kept
        {"RETURN DATEOF(CTOD(\"05.05.2020\") + 0.25)", Date(2020, 5, 5)},
        {"RETURN TIMETOSEC(CTOD(\"05.05.2020\") + 0.5)", Value(43200)},
    });
}

// MONTHCOUNT counts the calendar months touched, both ends included, whatever the days or the
// order of the arguments: November 2019 to February 2020 is 3 + 1 = 4. OLDYEAR divides the days
// between the dates by 365 and keeps the sign, so the leap year 2020 gives 366 / 365 and not 1.
// ISDATE refuses an empty month unless its second argument is .T.
TEST_F(DateBuiltins, CalendarArithmeticAndTests) {
    ExpectResults({
        {"RETURN DAYMONTHCOUNT(2, 2024)", Value(29)},
        {"RETURN MONTHDAYS(2, 2023)", Value(28)},
        {"RETURN DAYMONTHCOUNT(CTOD(\"10.04.2023\"))", Value(30)},
        {"RETURN MONTHCOUNT(CTOD(\"15.01.2020\"), CTOD(\"01.03.2020\"))", Value(3)},
        {"RETURN MONTHCOUNT(CTOD(\"01.03.2020\"), CTOD(\"15.01.2020\"))", Value(3)},
        {"RETURN КОЛМЕС(CTOD(\"01.03.2020\"), CTOD(\"31.03.2020\"))", Value(1)},
        {"RETURN MONTHCOUNT(CTOD(\"31.01.2020\"), CTOD(\"01.03.2020\"))", Value(3)},
        {"RETURN MONTHCOUNT(CTOD(\"15.11.2019\"), CTOD(\"01.02.2020\"))", Value(4)},
        {"RETURN OLDYEAR(CTOD(\"01.01.2020\"), CTOD(\"01.01.2021\"))", Value(366.0 / 365.0)},
        {"RETURN OLDYEAR(CTOD(\"01.01.2021\"), CTOD(\"01.01.2020\"))", Value(-366.0 / 365.0)},
        {"RETURN КОЛЛЕТ(1, CTOD(\"01.01.2021\"))", Value(0.0)},
        {"RETURN ISLEAPYEAR(2000)", Value(true)},
        {"RETURN ISLEAPYEAR(1900)", Value(false)},
        {"RETURN ISLEAPYEAR(2024)", Value(true)},
        {"RETURN ISVALIDDATE(2020, 2, 29)", Value(true)},
        {"RETURN ISVALIDDATE(2021, 2, 29)", Value(false)},
        {"RETURN ISVALIDDATE(2021, 13, 1)", Value(false)},
        {"RETURN ISDATE(\"31.04.2020\")", Value(false)},
        {"RETURN ISDATE(\"30.04.2020\")", Value(true)},
        {"RETURN ISDATE(\"12..2020\")", Value(false)},
        {"RETURN ISDATE(\"12..2020\", .T.)", Value(true)},
    });
}

// These inputs stop the script, in contrast to the functions above that answer with a neutral
// value. RunError hands back the message of the failed run, and the same runner serves for the
// next script.
TEST_F(DateBuiltins, TextsThatAreNoDatesEndTheRun) {
    ScriptRunner r;
    EXPECT_EQ(r.RunError(QStringLiteral("RETURN CTOD(\"31.02.2020\")")), "'31.02.2020' is not a valid date");
    EXPECT_EQ(r.RunError(QStringLiteral("RETURN CTOD(\"abc\")")), "'abc' is not a valid date");
    EXPECT_EQ(r.RunError(QStringLiteral("RETURN DTOC(\"05.05.2020\")")),
              "Could not convert variant of type (String) into type (Double)");
    EXPECT_EQ(r.RunError(QStringLiteral("RETURN GOMONTH(\"x\", 1)")),
              "Could not convert variant of type (String) into type (Double)");
    // One month after December 9999 lies outside the years a date can hold. The check asks just
    // for some message and leaves the wording open.
    EXPECT_FALSE(r.RunError(QStringLiteral("RETURN GOMONTH(CTOD(\"01.12.9999\"), 1)")).isEmpty());
}
