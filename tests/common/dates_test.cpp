/*
 * Pins down how dates, "yyyymm" and "yyyymmdd" period texts, SQL bounds and Russian date wording
 * convert into each other. The fixture attaches a shell, fixes the clock and fills the caption
 * globals before each test, then undoes all three, because they are shared state outside the
 * fixture. The tests are mainly tables of input and expected result, including the inputs that
 * must give a zero date, an empty text or EConvertError. The working month is passed in as an
 * argument, while typed dates without a full year, and blank ones, depend on the clock.
 */
#include "common/captions.h"
#include "support/recorders.h"
#include "common/convert_error.h"
#include "common/dates.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "platform/tdatetime.h"

#include <gtest/gtest.h>

namespace {

double D(int y, int m, int d) { return tdt::EncodeDate(y, m, d); }
// A time is a fraction of a day and a date a whole number of days, so the two are added: D(2020,
// 2, 29) + T(12, 0) is noon on that day.
double T(int h, int n, int s = 0, int ms = 0) { return tdt::EncodeTime(h, n, s, ms); }

// The clock at 15.06.2025 10:00, Russian year captions.
class Dates : public ::testing::Test {
protected:
    void SetUp() override {
        SetShell(&shell);
        // The clock carries a time of day on purpose: readings that fall back to today must give
        // D(2025, 6, 15) exactly, without the 10:00.
        tdt::SetClock([] { return D(2025, 6, 15) + T(10, 0); });
        // The period captions are globals, so they are set directly here instead of going through
        // LoadCaptions. The quarter, half-year and year names expected by the caption tests come
        // from these values.
        CapYearWhen = QStringLiteral("года");
        CapYear = QStringLiteral("год");
        CapHalfYear = QStringLiteral("полугодие");
        Cap9months = QStringLiteral("9 месяцев");
        Cap1Q = QStringLiteral("I квартал");
        Cap2Q = QStringLiteral("II квартал");
        Cap3Q = QStringLiteral("III квартал");
        Cap4Q = QStringLiteral("IV квартал");
    }
    void TearDown() override {
        // The shell is a member of the fixture and is destroyed after TearDown, so the global
        // pointer to it has to be cleared first.
        SetShell(nullptr);
        tdt::SetClock({});
        ClearCaptions();
    }
    MapShell shell;
};

}  // namespace

TEST_F(Dates, PeriodTextsGiveDatesAndSqlBounds) {
    struct DateCase { const char* period; const char* which; double want; };
    // Zero means that no date could be made: an unknown or wrongly cased bound name, a zero year
    // or a missing month. A month or day outside the calendar raises an error instead, as a later
    // test shows.
    const DateCase dates[] = {
        {"202002", "max", D(2020, 2, 29)},
        {"202102", "max", D(2021, 2, 28)},
        {"20200200", "min", D(2020, 2, 1)},  // day 00 reads as day 1
        {"20200215", "min", D(2020, 2, 15)},
        {"20200215", "max", D(2020, 2, 29)},  // "max" ignores the day
        {"202002", "min", D(2020, 2, 1)},
        {"202002", "x", 0},
        {"202002", "MIN", 0},
        {"000012", "min", 0},  // zero year
        {"2020", "max", 0},    // no month
        {"", "max", 0},
    };
    for (const auto& c : dates) EXPECT_EQ(PeriodToDate(c.period, c.which), c.want) << c.period << " " << c.which;

    struct BoundCase { const char* period; const char* which; const char* want; };
    // The bounds differ from PeriodToDate in two ways. With a day in the period, "max" stays on
    // that day, so 20200215 ends at 23:59:59 on the 15th and not on the 29th. An unknown bound
    // name gives the first day without a time instead of a zero result.
    const BoundCase bounds[] = {
        {"202002", "max", "2020-02-29 23:59:59"},
        {"202002", "min", "2020-02-01 00:00:00"},
        {"20200215", "min", "2020-02-15 00:00:00"},
        {"20200215", "max", "2020-02-15 23:59:59"},
        {"202002", "x", "2020-02-01"},
        {"20200200", "min", "1899-12-30 00:00:00"},  // a zero day gives the zero date here
        {"000001", "max", "1899-12-30 23:59:59"},
    };
    for (const auto& c : bounds) EXPECT_EQ(PeriodToSQLBound(c.period, c.which), c.want) << c.period << " " << c.which;
}

TEST_F(Dates, IncPeriodCrossesYearsBothWays) {
    struct Case { const char* period; int months; const char* want; };
    // The result is a six-digit month even when a day is passed in: 20200131 plus 1 gives 202002,
    // so the 31st does not spill over into March. Going back 13 months from 202001 passes two year
    // ends and lands on 201812.
    const Case cases[] = {
        {"202012", 1, "202101"}, {"202003", -3, "201912"}, {"202001", 0, "202001"},
        {"202001", -13, "201812"}, {"202001", 24, "202201"}, {"20200131", 1, "202002"},
    };
    for (const auto& c : cases) EXPECT_EQ(IncPeriod(c.period, c.months), c.want) << c.period << " " << c.months;
}

TEST_F(Dates, ImpossibleDatesRaiseTheConversionError) {
    // These inputs raise an error where others quietly give 0: the text is long enough to be read,
    // but its parts are no number or no calendar date.
    EXPECT_THROW(PeriodToDate("202013", "min"), EConvertError);
    EXPECT_THROW(PeriodToDate("20200431", "min"), EConvertError);
    EXPECT_THROW(PeriodToDate("2020-1", "min"), EConvertError);  // month -1
    EXPECT_THROW(PeriodToSQLBound("202013", "max"), EConvertError);
    EXPECT_THROW(IncPeriod("202013", 1), EConvertError);
    // One month after December 9999 would need the year 10000, which is beyond the range of the
    // date type.
    EXPECT_THROW(IncPeriod("999912", 1), EConvertError);
    // MonthDayCount accepts month 13 and answers 31, but building the actual end date fails, so
    // callers cannot treat the two alike.
    EXPECT_THROW(MonthEndDate(13, 2020), EConvertError);
    EXPECT_THROW(PeriodsCaption("202013", "202014", D(2020, 3, 1)), EConvertError);
    EXPECT_THROW(PeriodRangeText("2020ab", "202003"), EConvertError);
    EXPECT_THROW(PeriodRangeText("20200105", "202003"), EConvertError);  // "To" has no day
    EXPECT_THROW(PeriodsCaption("202001", "20x003", D(2020, 3, 1)), EConvertError);
    EXPECT_THROW(MonthName(0, false), EConvertError);
}

TEST_F(Dates, SqlAndKeyTexts) {
    EXPECT_EQ(DateToSQL(0), "0000-00-00");
    // Only the whole days count: 0.75 is 18:00 on day zero and still gives the zero date text.
    EXPECT_EQ(DateToSQL(0.75), "0000-00-00");
    EXPECT_EQ(DateToSQL(D(2020, 2, 29) + T(12, 0)), "2020-02-29");
    // The date comes from the first argument and the time from the second; the 18:00 of the first
    // and the year 2000 of the second are dropped. The 700 ms are cut off, not rounded up to
    // second 04.
    EXPECT_EQ(DateTimeToSQL(D(2020, 1, 5) + T(18, 0), D(2000, 1, 1) + T(9, 5, 3, 700)), "2020-01-05 09:05:03");

    const double v = D(2020, 1, 5) + T(9, 5, 3);
    struct Case { int mode; const char* sep; double value; const char* want; };
    // The separator matters in modes 2 and 3 only, where it stands between the date parts and may
    // be empty. Modes 0 and 1 stay compact whatever is passed, and a mode outside 0 to 4 gives an
    // empty text.
    const Case cases[] = {
        {0, "-", v, "20200105"},
        {1, "-", v, "202001"},
        {2, "-", v, "2020-01-05 09:05:03"},
        {2, "/", D(2020, 1, 5), "2020/01/05 00:00:00"},
        {3, "-", v, "2020-01-05"},
        {3, "", v, "20200105"},
        {4, "-", v, "2020"},
        {5, "-", v, ""},
        {-1, "-", v, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(DateTimeToKey(c.mode, c.sep, c.value), c.want) << c.mode;
    EXPECT_EQ(DateToCompactText(1, v), "20200105");
    EXPECT_EQ(DateToCompactText(0, v), "05.01.2020");
    EXPECT_EQ(DateToCompactText(2, v), "05.01.2020");
    EXPECT_EQ(DateRangeText(D(2020, 1, 5), D(2020, 3, 7)), "05.01.2020 - 07.03.2020");
    // Equal ends collapse into a single date instead of a range.
    EXPECT_EQ(DateRangeText(D(2020, 1, 5), D(2020, 1, 5)), "05.01.2020");
}

TEST_F(Dates, TheWorkingMonthIsTheDatePassedIn) {
    const double march = D(2020, 3, 1);
    EXPECT_EQ(WorkPeriod(march), "202003");
    EXPECT_EQ(WorkYear(march), 2020);
    EXPECT_EQ(WorkMonth(march), 3);
    EXPECT_EQ(FormatWorkDate(march, "mmmm yyyy"), "Март 2020");
    // The second argument is either "min", "max" or a day number as text. The names are
    // case-sensitive, and a text that is none of these gives the zero date.
    EXPECT_EQ(WorkPeriodDate(march, "min"), D(2020, 3, 1));
    EXPECT_EQ(WorkPeriodDate(march, "15"), D(2020, 3, 15));
    EXPECT_EQ(WorkPeriodDate(march, "max"), D(2020, 3, 31));
    EXPECT_EQ(WorkPeriodDate(march, "MAX"), 0);
    EXPECT_EQ(WorkPeriodDate(march, ""), 0);

    struct InCase { bool checkEnd; double date; bool want; };
    // With checkEnd off only the start of the month is tested, so a date in May 2021 still counts
    // for March 2020. With it on, the end is compared with midnight of the last day.
    const InCase inMonth[] = {
        {true, D(2020, 3, 1), true},
        {true, D(2020, 3, 31), true},
        {true, D(2020, 3, 31) + T(10, 0), false},  // later on the last day counts as after the month
        {false, D(2020, 3, 31) + T(10, 0), true},
        {false, D(2021, 5, 1), true},
        {true, D(2020, 2, 29) + T(23, 59), false},
        {false, D(2020, 2, 29) + T(23, 59), false},
    };
    for (const auto& c : inMonth)
        EXPECT_EQ(IsInWorkMonth(march, c.checkEnd, c.date), c.want) << c.checkEnd << " " << DateToStr(c.date);

    EXPECT_TRUE(IsNotBeforeWorkPeriod(march, D(2020, 3, 1)));
    EXPECT_FALSE(IsNotBeforeWorkPeriod(march, D(2020, 2, 29) + T(23, 0)));
    // Both ends of the range are included, whereas IsWorkPeriodAfter is strict: March is not after
    // 202003.
    EXPECT_TRUE(IsWorkPeriodBetween(march, "202001", "202003"));
    EXPECT_TRUE(IsWorkPeriodBetween(march, "202003", "202003"));
    EXPECT_FALSE(IsWorkPeriodBetween(march, "202004", "202012"));
    EXPECT_TRUE(IsWorkPeriodAfter(march, "202002"));
    EXPECT_FALSE(IsWorkPeriodAfter(march, "202003"));

    // Another month asked for on the same thread (the texts of the last one are kept per thread) gives its own.
    const double february = D(2020, 2, 1);
    EXPECT_EQ(WorkPeriodDate(february, "max"), D(2020, 2, 29));
    EXPECT_EQ(WorkPeriod(february), "202002");
    // Going back to March after February shows that the kept texts are replaced on each change of
    // month and do not leak from one to the other.
    EXPECT_EQ(WorkPeriodDate(march, "max"), D(2020, 3, 31));
    EXPECT_EQ(PeriodsCaption("202001", "999912", february), "Январь 2020 года - Февраль 2020 года");
}

TEST_F(Dates, CalendarArithmetic) {
    struct DaysCase { int month, year, want; };
    // 1900 is divisible by 100 but not by 400, so it is no leap year, while 2000 is. Month numbers
    // outside 1 to 12 give 31 and no error.
    const DaysCase days[] = {
        {2, 1900, 28}, {2, 2000, 29}, {2, 2020, 29}, {2, 2021, 28}, {4, 2020, 30},
        {11, 2020, 30}, {12, 2020, 31}, {13, 2020, 31}, {0, 2020, 31},
    };
    for (const auto& c : days) EXPECT_EQ(MonthDayCount(c.month, c.year), c.want) << c.month << "/" << c.year;
    EXPECT_EQ(MonthEndDate(2, 2020), D(2020, 2, 29));
    EXPECT_EQ(MonthEndOf(D(2021, 2, 10) + T(8, 0)), D(2021, 2, 28));

    struct CountCase { double from, to; int want; };
    // Both end months are counted: November 2019 to February 2020 is a difference of 3 plus 1, so
    // 4. The days play no part, but a range whose end month lies before its start month gives 0,
    // not a negative count.
    const CountCase counts[] = {
        {D(2020, 1, 15), D(2020, 3, 1), 3},
        {D(2020, 3, 31), D(2020, 3, 1), 1},  // same month, whatever the days
        {D(2019, 11, 1), D(2020, 2, 1), 4},
        {D(2020, 3, 1), D(2020, 2, 29), 0},  // ToDate before FromDate
        {D(2021, 1, 1), D(2020, 6, 1), 0},
    };
    for (const auto& c : counts) EXPECT_EQ(MonthCountBetween(c.from, c.to), c.want) << DateToStr(c.from);

    const double v = D(2020, 1, 5) + T(1, 2, 5, 250);
    EXPECT_EQ(DatePart("y", v), 2020);
    EXPECT_EQ(DatePart("m", v), 1);
    EXPECT_EQ(DatePart("d", v), 5);
    EXPECT_EQ(DatePart("Y", v), 0);
    EXPECT_EQ(DayOfDate(v), 5);
    // The date part is ignored: 1 * 3600 + 2 * 60 + 5 = 3725 seconds. The 250 ms show up only in
    // the millisecond count.
    EXPECT_EQ(TimeToSeconds(v), 3725);
    EXPECT_EQ(TimeToMilliseconds(v), 3725250);

    struct TimeCase { int seconds; const char* want; };
    // Hours run past 24 without turning into days: 100000 is 27 * 3600 + 46 * 60 + 40. Negative
    // input gives zero time.
    const TimeCase times[] = {
        {3725, "01:02:05"}, {0, "00:00:00"}, {86399, "23:59:59"}, {100000, "27:46:40"},
        {256 * 3600 + 61, "00:01:01"},  // the hour part wraps at 256
        {-5, "00:00:00"},
    };
    for (const auto& c : times) EXPECT_EQ(SecondsToTimeText(c.seconds), c.want) << c.seconds;

    EXPECT_TRUE(IsEmptyDate(0));
    // Day 1 counts as empty up to its last hours as well; 1 January 1900, day 2, is the first date
    // tested that does not.
    EXPECT_TRUE(IsEmptyDate(D(1899, 12, 31) + T(23, 0)));
    EXPECT_FALSE(IsEmptyDate(D(1900, 1, 1)));
}

TEST_F(Dates, RussianPeriodNames) {
    struct Case { const char* from; const char* to; const char* want; };
    // Six digits give bare month names, eight digits give a day with the month in the genitive.
    // The year is written once when both ends share it, and equal ends give a single name.
    const Case ranges[] = {
        {"202001", "202003", "январь-март 2020 года"},
        {"20200105", "20200307", "5 января - 7 марта 2020 года"},
        {"202005", "202005", "май 2020 года"},
        {"20200105", "20200105", "5 января 2020 года"},
        {"20200105", "20200131", "5 января - 31 января 2020 года"},
        {"201911", "202002", "ноябрь 2019-февраль 2020 года"},
        {"20191130", "20200107", "30 ноября 2019 - 7 января 2020 года"},
    };
    for (const auto& c : ranges) EXPECT_EQ(PeriodRangeText(c.from, c.to), c.want) << c.from << "-" << c.to;

    // A range gets a special name only if it starts and ends exactly on a quarter, a half-year,
    // nine months or a year. February to March misses this and is spelled out month by month, as
    // are ranges across years.
    const Case captions[] = {
        {"202001", "202003", "I квартал 2020 года"},
        {"202004", "202006", "II квартал 2020 года"},
        {"202007", "202009", "III квартал 2020 года"},
        {"202010", "202012", "IV квартал 2020 года"},
        {"202001", "202006", "I полугодие 2020 года"},
        {"202001", "202009", "9 месяцев 2020 года"},
        {"202001", "202012", "2020 год"},
        {"202002", "202003", "Февраль 2020 года - Март 2020 года"},
        {"202005", "202005", "Май 2020 года"},
        {"201912", "202002", "Декабрь 2019 года - Февраль 2020 года"},
        {"202001", "202101", "Январь 2020 года - Январь 2021 года"},
        {"202001", "999912", "I квартал 2020 года"},  // an open end is the working month, March 2020
    };
    for (const auto& c : captions) EXPECT_EQ(PeriodsCaption(c.from, c.to, D(2020, 3, 1)), c.want) << c.from << "-" << c.to;
}

TEST_F(Dates, DateRangeCaptionNamesWholeMonthsAndFallsBackToDays) {
    struct Case { double from, to; const char* want; };
    // The days must cover whole months: moving the start to 2 April or the end to 29 June loses
    // the quarter name and gives plain dates. Unlike PeriodsCaption, February to March of one year
    // also falls back to days, and a range across years leaves out the word года.
    const Case cases[] = {
        {D(2020, 4, 1), D(2020, 6, 30), "II квартал 2020 года"},
        {D(2020, 1, 1), D(2020, 3, 31), "I квартал 2020 года"},
        {D(2020, 7, 1), D(2020, 9, 30), "III квартал 2020 года"},
        {D(2020, 10, 1), D(2020, 12, 31), "IV квартал 2020 года"},
        {D(2020, 1, 1), D(2020, 6, 30), "I полугодие 2020 года"},
        {D(2020, 1, 1), D(2020, 9, 30), "9 месяцев 2020 года"},
        {D(2020, 1, 1), D(2020, 12, 31), "2020 год"},
        {D(2020, 2, 1), D(2020, 2, 29), "Февраль 2020 года"},
        {D(2019, 11, 1), D(2020, 2, 29), "Ноябрь 2019 - Февраль 2020"},
        // fallbacks
        {D(2020, 4, 2), D(2020, 6, 30), "02-04-2020 - 30-06-2020"},
        {D(2020, 4, 1), D(2020, 6, 29), "01-04-2020 - 29-06-2020"},
        {D(2020, 2, 1), D(2020, 3, 31), "01-02-2020 - 31-03-2020"},  // no name for February-March
        {D(2020, 3, 5), D(2020, 3, 5), "05-03-2020"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateRangeCaption(c.from, c.to), c.want) << DateToStr(c.from) << " " << DateToStr(c.to);
}

TEST_F(Dates, EveryDateStyle) {
    const double v = D(2020, 1, 5);  // a Sunday
    // The position in this array is the style number, so the order must match FormatDateStyle. The
    // one-digit day makes padding visible: style 5 writes 5, style 0 writes 05.
    const char* const want[] = {
        "05.01.2020",
        "воскресенье, 05 января 2020 года",
        "05 января 2020 года",
        "05.01.20",
        "2020-01-05",
        "5-янв-20",
        "05/01/2020",
        "Январь 2020 года",
        "2020 Январь",
        "янв-20",
        "20-янв",
        "2020-01",
        "01-2020",
        "\"05\" января 2020 года",
        "января 2020 года",
        "январе 2020 года",
    };
    for (int style = 0; style < 16; ++style) EXPECT_EQ(FormatDateStyle(style, v), want[style]) << style;
    // Numbers just outside 0 to 15 give an empty text instead of an error.
    EXPECT_EQ(FormatDateStyle(16, v), "");
    EXPECT_EQ(FormatDateStyle(-1, v), "");
    // Style 15 needs the prepositional case, and май becomes мае by changing its last letter.
    EXPECT_EQ(FormatDateStyle(15, D(2020, 5, 20)), "мае 2020 года");
}

TEST_F(Dates, MonthAndWeekdayNames) {
    const char* const nominative[] = {"январь", "февраль", "март",     "апрель",  "май",    "июнь",
                                      "июль",   "август",  "сентябрь", "октябрь", "ноябрь", "декабрь"};
    const char* const genitive[] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                                    "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
    for (int m = 1; m <= 12; ++m) {
        EXPECT_EQ(MonthName(m, false), nominative[m - 1]);
        EXPECT_EQ(MonthName(m, true), genitive[m - 1]);
    }
    const char* const weekdays[] = {"понедельник", "вторник", "среда",      "четверг",
                                    "пятница",     "суббота", "воскресенье"};
    // 6 January 2020 is a Monday, so i runs through the week in order. The 23:00 checks that a
    // late hour does not tip the name over to the next day.
    for (int i = 0; i < 7; ++i) EXPECT_EQ(WeekdayName(D(2020, 1, 6 + i) + T(23, 0)), weekdays[i]);
    EXPECT_EQ(WeekdayName(0), "суббота");  // 30.12.1899
    EXPECT_EQ(LongDateText(D(2020, 1, 5)), "5 января 2020 г.");
    EXPECT_EQ(LongDateText(D(2021, 11, 25)), "25 ноября 2021 г.");
    // The first flag adds the two-digit day and the second picks the prepositional month form:
    // марта after a day, сентябре on its own.
    EXPECT_EQ(DateInWords(true, false, D(2020, 3, 8)), "08 марта 2020 года");
    EXPECT_EQ(DateInWords(false, true, D(2020, 9, 8)), "сентябре 2020 года");
    EXPECT_EQ(MonthYearText(0, D(2020, 3, 8)), "Март 2020 года");
    EXPECT_EQ(MonthYearText(1, D(2020, 3, 8)), "2020 Март");
    EXPECT_EQ(MonthYearText(2, D(2020, 3, 8)), "Март 2020");
    EXPECT_EQ(MonthYearText(3, D(2020, 3, 8)), "2020-03-08");

    struct IndexCase { const char* text; int want; };
    // Outer spaces are trimmed, but the name must be complete and capitalised; otherwise the index
    // is 0.
    const IndexCase indexes[] = {{"Март", 3}, {" Декабрь ", 12}, {"март", 0}, {"Мар", 0}, {"", 0}};
    for (const auto& c : indexes) EXPECT_EQ(MonthNameIndex(c.text), c.want) << c.text;
    EXPECT_EQ(MonthYearTextToDate("Март 2020"), D(2020, 3, 1));
    // Repeated spaces and a trailing word do no harm, but the word after the month must be a
    // number, or the result is the zero date.
    EXPECT_EQ(MonthYearTextToDate("Декабрь  2019 года"), D(2019, 12, 1));
    EXPECT_EQ(MonthYearTextToDate("март 2020"), 0);
    EXPECT_EQ(MonthYearTextToDate("Март"), 0);
    EXPECT_EQ(MonthYearTextToDate("Март год"), 0);
}

// The reading rule of typed dates (dates.cpp, DateScanner), with the clock in 2025.
TEST_F(Dates, TypedDatesAreReadLeniently) {
    struct Case { const char* text; double want; };  // want 0: not a date
    // A missing year is accepted only without its dot: "5.1" takes the clock's year, "5.1." fails,
    // yet a dot after a full year passes. The two-digit window starts at 2025 - 50 = 1975, so 75
    // is 1975 and 74 is 2074.
    const Case cases[] = {
        {"05.01.2020", D(2020, 1, 5)},
        {"5.1.2020", D(2020, 1, 5)},
        {" 5 . 1 . 2020  ", D(2020, 1, 5)},
        {"05.01.2020.", D(2020, 1, 5)},
        {"0005.01.2020", D(2020, 1, 5)},
        {"5.1", D(2025, 1, 5)},  // no year: this year
        {"5.1.20", D(2020, 1, 5)},
        {"5.1.0", D(2000, 1, 5)},
        {"5.1.74", D(2074, 1, 5)},  // two-digit years: 50 years back, 49 ahead
        {"5.1.75", D(1975, 1, 5)},
        {"5.1.99", D(1999, 1, 5)},
        {"5.1.020", D(20, 1, 5)},  // three digits: as written
        {"29.02.2000", D(2000, 2, 29)},
        {"29.02.1900", 0},
        {"31.04.2020", 0},
        {"5.1.", 0},
        {"05.01.20201", 0},
        {"05-01-2020", 0},
        {"05.01.2020 x", 0},
        {"05.01.2020 10:00", 0},  // a date alone, no time
        {"", 0},
        {"  .  .    ", 0},
    };
    for (const auto& c : cases) {
        double value = -1;
        const bool ok = TryStrToDate(c.text, value);
        EXPECT_EQ(ok, c.want != 0) << c.text;
        // The value is compared only after success; the test makes no demand on what a failed
        // reading leaves in it.
        if (ok) {
            EXPECT_EQ(value, c.want) << c.text;
        }
        EXPECT_EQ(IsDateText(c.text), c.want != 0) << c.text;
    }
    EXPECT_THROW(StrToDate("31.04.2020"), EConvertError);

    struct TimeCase { const char* text; double want; };
    // Failure is marked with -1 here, since a time without a date is valid and lies on day zero:
    // "10:30" is just a fraction.
    const TimeCase dateTimes[] = {
        {"05.01.2020 10:30", D(2020, 1, 5) + T(10, 30)},
        {"05.01.2020 10:30:15.250", D(2020, 1, 5) + T(10, 30, 15, 250)},
        {"05.01.2020", D(2020, 1, 5)},
        {"10:30", T(10, 30)},
        {"05.01.2020 25:00", -1},
        {"05.01.2020 10:30 x", -1},
    };
    for (const auto& c : dateTimes) {
        double value = -1;
        const bool ok = TryStrToDateTime(c.text, value);
        EXPECT_EQ(ok, c.want != -1) << c.text;
        if (ok) {
            // Adding date and time fractions can differ in the last bits, so a tolerance is used;
            // 1e-9 of a day is about 0.09 ms, well below the finest unit tested.
            EXPECT_NEAR(value, c.want, 1e-9) << c.text;
        }
    }
}

TEST_F(Dates, DateTextChecks) {
    struct BlankCase { const char* text; bool want; };
    // Blank means nothing but spaces and dots, as in an unfilled date mask. One filled group is
    // enough to make it not blank.
    const BlankCase blanks[] = {
        {"  .  .    ", true}, {"", true}, {"05.  .    ", false}, {"  .  .2020", false}, {"  .01.    ", false}};
    for (const auto& c : blanks) EXPECT_EQ(IsBlankDateText(c.text), c.want) << c.text;

    struct PartsCase { const char* text; bool ifIncomplete; bool want; };
    // The flag is the answer for a date with an empty group, as the two "  .01.2020" rows show. It
    // does not soften a complete but impossible date.
    const PartsCase parts[] = {
        {"29.02.2000", false, true},
        {"29.02.1900", false, false},
        {"29.02.2020", false, true},
        {"29.02.2021", false, false},
        {"31.04.2020", false, false},
        {"30.04.2020", false, true},
        {"00.01.2020", false, false},
        {"01.13.2020", false, false},
        {"01.00.2020", false, false},
        {"  .01.2020", true, true},
        {"  .01.2020", false, false},
        {"01.01.    ", true, true},
        {"1a.0b2.2020", false, true},     // other characters are ignored: 1.02.2020
        {"31.12.2020.99", false, true},  // a fourth group is ignored
    };
    for (const auto& c : parts) EXPECT_EQ(DatePartsValid(c.text, c.ifIncomplete), c.want) << c.text;

    struct TodayCase { const char* text; double want; };
    // Outer spaces are trimmed first and blank text gives today. Six characters are taken as a
    // month and must convert, so "2020ab" raises an error, while the seven letters of "garbage"
    // fail as an ordinary date and give 0.
    const TodayCase readings[] = {
        {"", D(2025, 6, 15)},
        {"  .  .    ", D(2025, 6, 15)},
        {"202003", D(2020, 3, 1)},
        {" 202003 ", D(2020, 3, 1)},
        {"05.01.2020", D(2020, 1, 5)},
        {"5.1.2020", D(2020, 1, 5)},
        {"garbage", 0},
        {"31.04.2020", 0},
    };
    for (const auto& c : readings) EXPECT_EQ(TextToDateOrToday(c.text), c.want) << c.text;
    EXPECT_THROW(TextToDateOrToday("2020ab"), EConvertError);
    EXPECT_THROW(TextToDateOrToday("202013"), EConvertError);
    EXPECT_THROW(TextToDateOrToday("5.1.20"), EConvertError);  // any six characters are read as "yyyymm"
}

TEST_F(Dates, CheckDateTextWarnsThroughTheMessageSeam) {
    ScopedMessageRecorder rec;
    EXPECT_TRUE(CheckDateText("  .  .    ", true));
    EXPECT_TRUE(CheckDateText("05.01.2020", true));
    // A time after the date is accepted here, although IsDateText refuses it.
    EXPECT_TRUE(CheckDateText("05.01.2020 10:15", true));
    EXPECT_TRUE(rec.boxes.empty());
    EXPECT_FALSE(CheckDateText("31.02.2020", false));
    // With the flag off the failure is reported through the result alone, so the recorder must
    // still be empty.
    EXPECT_TRUE(rec.boxes.empty());
    EXPECT_FALSE(CheckDateText("31.02.2020", true));
    // ASSERT ends the test on a wrong count, so the lines below do not index an empty list.
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, "Дата задана неверно !!!");
    EXPECT_EQ(rec.boxes[0].kind, MsgDlgType::Warning);
}

TEST_F(Dates, FormatDateTimePatterns) {
    // Day, month, minute and second have one digit and the milliseconds two, so single and
    // repeated letters give visibly different texts.
    const double v = D(2020, 1, 5) + T(14, 7, 9, 45);
    struct Case { const char* format; const char* want; };
    // Pattern letters work in either case, but the am/pm marker keeps the case it was written in
    // and switches the hour to 12-hour form: 14 becomes 2. Quoted text is copied without its
    // quotes.
    const Case cases[] = {
        {"yyyymm", "202001"},
        {"dd.mm.yyyy hh:nn:ss", "05.01.2020 14:07:09"},
        {"DD.MM.YYYY", "05.01.2020"},
        {"d/m/yy", "5/1/20"},
        {"hh:mm", "14:07"},  // m right after an hour is the minute
        {"h:m:s", "14:7:9"},
        {"mmm mmmm", "янв Январь"},
        {"ddd dddd", "Вс воскресенье"},
        {"ddddd", "05.01.2020"},
        {"h:nn am/pm", "2:07 pm"},
        {"hh:nn AM/PM", "02:07 PM"},
        {"h a/p", "2 p"},
        {"z zzz", "45 045"},
        {"'yyyy'-yyyy", "yyyy-2020"},
        {"\"г.\" yyyy", "г. 2020"},
        {"c", "05.01.2020 14:07:09"},
        {"t|tt", "14:07|14:07:09"},
        {"год yyyy", "год 2020"},  // Cyrillic letters are copied as text
    };
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.format, v), c.want) << c.format;
    // At exactly midnight "c" leaves the time out, and in 12-hour form midnight is 12, not 0.
    EXPECT_EQ(FormatDateTime("c", D(2020, 1, 5)), "05.01.2020");
    EXPECT_EQ(FormatDateTime("h:nn am/pm", D(2020, 1, 5)), "12:00 am");
    EXPECT_EQ(DateToStr(0), "30.12.1899");
}
