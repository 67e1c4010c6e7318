// Built-ins: dates and times. A date-time is a day count since 30.12.1899 with the time of day as its fraction;
// day 0 stands for "no date". Functions that take a "serial" read any number or date as a day count (a text must
// read as a number); functions for dates only give 0 or "" for a value of any other kind, without an error.
// Month and weekday names are the program's fixed Russian tables (common/dates).
#include "common/dates.h"
#include "common/text_helpers.h"
#include "platform/tdatetime.h"
#include "script/analyzer.h"
#include "script/builtins.h"

#include <QDate>

#include <cmath>
#include <stdexcept>
#include <utility>

namespace {

// The day counts of 01.01.0001 and 31.12.9999.
constexpr double kFirstDay = -693593.0;
constexpr double kLastDay = 2958465.0;

struct Ymd {
    int y = 0, m = 0, d = 0;
};

// Year, month and day of a value; all 0 outside the years 1 to 9999.
Ymd DecodeYmd(double value) {
    Ymd r;
    const double date = tdt::DateOf(value);
    if (!(date >= kFirstDay && date <= kLastDay)) return r;
    tdt::DecodeDate(date, r.y, r.m, r.d);
    return r;
}

struct Hms {
    int h = 0, n = 0, s = 0, z = 0;
};

Hms DecodeHms(double value) {
    Hms r;
    if (std::isfinite(value)) tdt::DecodeTime(value, r.h, r.n, r.s, r.z);
    return r;
}

// A serial of the calendar as a date value; beyond the years 1 to 9999 the run ends.
double Serial(TCall& c, int k) {
    const double v = c.N(k);
    if (!(v >= kFirstDay && v < kLastDay + 1)) {
        throw EScriptError(QStringLiteral("Invalid argument to date encode: %1").arg(v));
    }
    return v;
}

bool IsDate(const Value& v) { return v.Kind() == ValueKind::Date; }

// Argument k when it is a date of the calendar (years 1 to 9999); false for any other value.
bool DateArg(TCall& c, int k, double& d) {
    if (!IsDate(c.Arg(k))) return false;
    d = c.Arg(k).RawFloat();
    return tdt::DateOf(d) >= kFirstDay && tdt::DateOf(d) <= kLastDay;
}

QString Pad(int number, int width) { return QString::number(number).rightJustified(width, u'0'); }

QString YmdText(double value, const QString& sep) {
    const Ymd t = DecodeYmd(value);
    return Pad(t.y, 4) + sep + Pad(t.m, 2) + sep + Pad(t.d, 2);
}

// "hh:mm:ss": the long time form "h:mm:ss" with the leading "0" of a seven-character text.
QString TimeText(double value) {
    const Hms t = DecodeHms(value);
    return Pad(t.h, 2) + u':' + Pad(t.n, 2) + u':' + Pad(t.s, 2);
}

// ---- current date and time

Value DateFn(TCall& c) {
    if (!c.Has(0)) return Value::Date(tdt::Today());
    return Value::Date(tdt::DateOf(Serial(c, 0)));
}

Value NowFn(TCall&) { return Value::Date(tdt::Now()); }

Value TimeFn(TCall& c) { return Value(TimeText(c.Has(0) ? Serial(c, 0) : tdt::Now())); }

Value SecondsFn(TCall&) {
    const Hms t = DecodeHms(tdt::Now());
    return Value(t.h * 3600.0 + t.n * 60.0 + t.s + t.z / 1000.0);
}

// NOWDATE([which]): a day of the working month, "min" when left out.
Value NowDateFn(TCall& c) {
    return Value::Date(WorkPeriodDate(c.An.WorkDate(), c.Has(0) ? c.C(0) : QStringLiteral("min")));
}

// ---- parts of a date (dates only)

// The part of argument 0 that Part picks; 0 when it is not a date.
template <int (*Part)(double)>
Value DatePartFn(TCall& c) {
    double d = 0;
    return Value(DateArg(c, 0, d) ? Part(d) : 0);
}

int DayOf(double d) { return DecodeYmd(d).d; }
int MonthOf(double d) { return DecodeYmd(d).m; }
int YearOf(double d) { return DecodeYmd(d).y; }
int HourOf(double d) { return DecodeHms(d).h; }
int MinuteOf(double d) { return DecodeHms(d).n; }
int SecondOf(double d) { return DecodeHms(d).s; }

// 1 Sunday to 7 Saturday; day 0 (30.12.1899) was a Saturday.
int DowOf(double d) {
    const auto n = static_cast<long long>(tdt::DateOf(d)) % 7;
    return static_cast<int>(((n + 6) % 7 + 7) % 7) + 1;
}

// The ISO 8601 week: weeks start on Monday, week 1 holds the year's first Thursday.
int WeekOf(double d) {
    const Ymd t = DecodeYmd(d);
    return QDate(t.y, t.m, t.d).weekNumber();
}

// ---- date texts

// DTOC(d [, x]): "dd.mm.yyyy", or "yyyymmdd" with a second argument; the one-argument form gives "" for the
// zero date. An empty value gives "".
Value DtocFn(TCall& c) {
    if (VariantTypeLetter(c.Arg(0)) == QStringLiteral("U")) return Value(QString());
    const double d = Serial(c, 0);
    if (c.Count >= 2) return Value(YmdText(d, QString()));
    const QString text = DateToStr(tdt::DateOf(d));
    return Value(text == QStringLiteral("30.12.1899") ? QString() : text);
}

// DTOS(d [, "sql"]): "yyyymmdd", or "yyyy-mm-dd" for "sql" in any case.
Value DtosFn(TCall& c) {
    double d = 0;
    if (!DateArg(c, 0, d)) return Value(QString());
    const bool sql = c.Has(1) && c.C(1).toLower() == QStringLiteral("sql");
    return Value(YmdText(d, sql ? QStringLiteral("-") : QString()));
}

// CMONTH(d [, x]): the month's name ("Январь"); with a second argument the month word of the long date form,
// which is the genitive ("января").
Value CMonthFn(TCall& c) {
    double d = 0;
    if (!DateArg(c, 0, d)) return Value(QString());
    if (c.Count >= 2) return Value(LongDateText(d).split(u' ', Qt::SkipEmptyParts).value(1));
    return Value(FormatDateTime(QStringLiteral("mmmm"), d));
}

Value CDowFn(TCall& c) {
    double d = 0;
    if (!DateArg(c, 0, d)) return Value(QString());
    return Value(WeekdayName(d));
}

// "5 января 2020 г."
Value DmyFn(TCall& c) {
    double d = 0;
    if (!DateArg(c, 0, d)) return Value(QString());
    return Value(TrimText(LongDateText(d)));
}

// "Январь 05 2020"
Value MdyFn(TCall& c) {
    double d = 0;
    if (!DateArg(c, 0, d)) return Value(QString());
    return Value(FormatDateTime(QStringLiteral("mmmm dd yyyy"), d));
}

// FORMATDATETIME(pattern [, d]): d formatted with the pattern, now when left out; "dd mmmm yyyy" gives the long
// date form with the genitive month name.
Value FormatDateTimeFn(TCall& c) {
    const QString pattern = c.C(0);
    const double d = c.Has(1) ? Serial(c, 1) : tdt::Now();
    if (pattern == QStringLiteral("dd mmmm yyyy")) return Value(LongDateText(d));
    return Value(FormatDateTime(pattern, d));
}

// LENGTHOFTIME(from [, to]): the name of the period from..to (to = from when left out).
Value LengthOfTimeFn(TCall& c) {
    const double from = Serial(c, 0);
    const double to = c.Has(1) ? Serial(c, 1) : from;
    return Value(DateRangeCaption(from, to));
}

Value SecToTimeFn(TCall& c) { return Value(SecondsToTimeText(c.I(0))); }

// ---- building and converting

// CTOD(s): "", ".." and the blank date mask ".  ." give the zero date; any other text must read as a date.
Value CtodFn(TCall& c) {
    const QString s = c.C(0);
    if (s.isEmpty() || s == QStringLiteral("..") || TrimText(s) == QStringLiteral(".  .")) return Value::Date(0);
    return Value::Date(StrToDate(s));
}

// GOMONTH(d, n): n months on (back for a negative n); a day beyond the target month's end becomes its last day.
Value GoMonthFn(TCall& c) {
    const double d = Serial(c, 0);
    const int months = c.I(1);
    try {
        return Value::Date(tdt::IncMonth(d, months));
    } catch (const std::invalid_argument&) {
        throw EScriptError(QStringLiteral("Invalid argument to date encode"));
    }
}

Value DateOfFn(TCall& c) { return Value::Date(tdt::DateOf(Serial(c, 0))); }
Value TimeToSecFn(TCall& c) { return Value(TimeToSeconds(Serial(c, 0))); }

// ---- calendar arithmetic and tests

Value IsLeapYearFn(TCall& c) { return Value(tdt::IsLeapYear(c.I(0))); }
Value IsValidDateFn(TCall& c) { return Value(tdt::IsValidDate(c.I(0), c.I(1), c.I(2))); }
Value IsDateFn(TCall& c) { return Value(DatePartsValid(c.C(0), c.L(1))); }

// DAYMONTHCOUNT(): the working month; (d): the month of d; (month, year).
Value DayMonthCountFn(TCall& c) {
    if (c.Count >= 2) return Value(MonthDayCount(c.I(0), c.I(1)));
    const Ymd t = DecodeYmd(c.Count == 1 ? Serial(c, 0) : WorkPeriodDate(c.An.WorkDate(), QStringLiteral("min")));
    return Value(MonthDayCount(t.m, t.y));
}

// MONTHCOUNT(d1, d2): the months from the earlier date's to the later date's, both counted, in either order.
Value MonthCountFn(TCall& c) {
    double a = Serial(c, 0);
    double b = Serial(c, 1);
    if (a > b) std::swap(a, b);
    const Ymd first = DecodeYmd(a);
    const Ymd last = DecodeYmd(b);
    return Value((last.y * 12 + last.m) - (first.y * 12 + first.m) + 1);
}

// OLDYEAR(d1, d2): (d2 - d1) / 365 with its fraction; 0 unless both are dates.
Value OldYearFn(TCall& c) {
    if (!IsDate(c.Arg(0)) || !IsDate(c.Arg(1))) return Value(0.0);
    return Value((c.Arg(1).RawFloat() - c.Arg(0).RawFloat()) / 365.0);
}

}  // namespace

void RegisterDateBuiltins(TBuiltinTable& general) {
    general.Set(7, DtocFn, effect::Reads);
    general.Set(8, CtodFn, effect::Reads);
    general.Set(19, DateFn, effect::Reads);
    general.Set(20, CMonthFn, effect::Reads);
    general.Set(21, DatePartFn<DayOf>, effect::Reads);
    general.Set(22, DatePartFn<MonthOf>, effect::Reads);
    general.Set(23, DatePartFn<YearOf>, effect::Reads);
    general.Set(24, GoMonthFn, effect::Reads);
    general.Set(25, DatePartFn<DowOf>, effect::Reads);
    general.Set(26, CDowFn, effect::Reads);
    general.Set(27, DtosFn, effect::Reads);
    general.Set(39, TimeFn, effect::Reads);
    general.Set(59, SecondsFn, effect::Reads);
    general.Set(63, DmyFn, effect::Reads);
    general.Set(64, MdyFn, effect::Reads);
    general.Set(78, IsLeapYearFn, effect::Reads);
    general.Set(99, OldYearFn, effect::Reads);
    general.Set(100, DayMonthCountFn, effect::Reads);
    general.Set(101, MonthCountFn, effect::Reads);
    general.Set(103, LengthOfTimeFn, effect::Reads);
    general.Set(136, NowFn, effect::Reads);
    general.Set(137, FormatDateTimeFn, effect::Reads);
    general.Set(155, IsDateFn, effect::Reads);
    general.Set(166, SecToTimeFn, effect::Reads);
    general.Set(167, TimeToSecFn, effect::Reads);
    general.Set(190, DatePartFn<HourOf>, effect::Reads);
    general.Set(191, DatePartFn<MinuteOf>, effect::Reads);
    general.Set(192, DatePartFn<SecondOf>, effect::Reads);
    general.Set(193, DatePartFn<WeekOf>, effect::Reads);
    general.Set(199, IsValidDateFn, effect::Reads);
    general.Set(200, DateOfFn, effect::Reads);
    general.Set(205, NowDateFn, effect::Reads);
}
