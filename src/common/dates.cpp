/*
 * Turns dates kept as doubles into calendar parts, period keys, SQL texts and Russian captions,
 * and reads such texts back. Encode builds a date from numbers and throws EConvertError when there
 * is none, while the Try functions report failure by their result; texts typed by a user go
 * through DateScanner. The working month functions share one memo per thread, which keeps the
 * results for the last working date asked for. Period keys are yyyymm or yyyymmdd texts, cut by
 * position. Captions built from globals such as CapYearWhen need LoadCaptions to have run first.
 */
#include "common/dates.h"

#include "common/captions.h"
#include "common/convert_error.h"
#include "common/messages.h"
#include "platform/tdatetime.h"


#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Russian month and weekday names (the program's fixed tables; Monday first for the weekdays).
const char16_t* const kLongMonth[12] = {u"Январь", u"Февраль", u"Март",     u"Апрель",  u"Май",    u"Июнь",
                                        u"Июль",   u"Август",  u"Сентябрь", u"Октябрь", u"Ноябрь", u"Декабрь"};
// The name tables start at index 0, so a month number from 1 to 12 is reduced by one before it is
// used as an index.
const char16_t* const kShortMonth[12] = {u"янв", u"фев", u"мар", u"апр", u"май", u"июн",
                                         u"июл", u"авг", u"сен", u"окт", u"ноя", u"дек"};
const char16_t* const kGenitiveMonth[12] = {u"января", u"февраля", u"марта",    u"апреля",  u"мая",    u"июня",
                                            u"июля",   u"августа", u"сентября", u"октября", u"ноября", u"декабря"};
const char16_t* const kPrepositionalMonth[12] = {u"январе", u"феврале", u"марте",    u"апреле",  u"мае",    u"июне",
                                                 u"июле",   u"августе", u"сентябре", u"октябре", u"ноябре", u"декабре"};
const char16_t* const kLongDay[7] = {u"понедельник", u"вторник", u"среда",      u"четверг",
                                     u"пятница",     u"суббота", u"воскресенье"};
const char16_t* const kShortDay[7] = {u"Пн", u"Вт", u"Ср", u"Чт", u"Пт", u"Сб", u"Вс"};

QString Str(const char16_t* s) { return QString::fromUtf16(s); }

struct Ymd {
    int y = 0, m = 0, d = 0;
};

Ymd Decode(double value) {
    Ymd r;
    tdt::DecodeDate(tdt::DateOf(value), r.y, r.m, r.d);
    return r;
}

struct Hms {
    int h = 0, n = 0, s = 0, z = 0;
};

Hms DecodeClock(double value) {
    Hms r;
    tdt::DecodeTime(value, r.h, r.n, r.s, r.z);
    return r;
}

// The width is a minimum: 7 at width 2 gives "07", while a longer number is kept whole and never
// cut.
QString Pad(long long number, int width) { return QString::number(number).rightJustified(width, QChar('0')); }

QString YmdText(double value, const QString& sep) {
    const Ymd t = Decode(value);
    return Pad(t.y, 4) + sep + Pad(t.m, 2) + sep + Pad(t.d, 2);
}

QString HmsText(double value) {
    const Hms t = DecodeClock(value);
    return Pad(t.h, 2) + ':' + Pad(t.n, 2) + ':' + Pad(t.s, 2);
}

// 0 = Monday ... 6 = Sunday; day 0 (30.12.1899) was a Saturday.
int WeekdayIndex(double value) {
    // Day 0 gives 5, Saturday, and day 2 (01.01.1900) gives 7 % 7 = 0, Monday. In C++ the
    // remainder of a negative number is negative, so the second + 7 keeps days before 1899-12-30
    // in range: day -6 gives -1, then 6, Sunday.
    const long long n = static_cast<long long>(std::floor(tdt::DateOf(value)));
    return static_cast<int>(((n + 5) % 7 + 7) % 7);
}

bool IsAsciiDigit(QChar c) { return c >= QChar('0') && c <= QChar('9'); }

[[noreturn]] void IntegerError(const QString& text) {
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

// The date of year, month and day; EConvertError when they form no date of the years 1..9999.
double Encode(int year, int month, int day) {
    double value;
    if (!tdt::TryEncodeDate(year, month, day, value))
        throw EConvertError(QStringLiteral("Invalid argument to date encode: %1.%2.%3").arg(day).arg(month).arg(year));
    return value;
}

// A strict integer: leading blanks, an optional sign, decimal digits and nothing else, within 32 bits.
int StrictInt(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == QChar(' ')) ++i;
    bool negative = false;
    // The index moves past the sign whichever it is, and the comparison remembers only whether it
    // was a minus.
    if (i < text.size() && (text[i] == QChar('-') || text[i] == QChar('+'))) negative = text[i++] == QChar('-');
    if (i >= text.size()) IntegerError(text);
    // Wider than the result because the magnitude 2147483648 has to be held until the sign is
    // applied.
    long long n = 0;
    for (; i < text.size(); ++i) {
        if (!IsAsciiDigit(text[i])) IntegerError(text);
        n = n * 10 + (text[i].unicode() - '0');
        // Lets through one more than INT_MAX so that "-2147483648" can be read, and stops long
        // digit runs before n itself could overflow.
        if (n > 2147483648LL) IntegerError(text);
    }
    if (negative) n = -n;
    // With the sign applied, this rejects 2147483648 written without a minus.
    if (n > INT_MAX || n < INT_MIN) IntegerError(text);
    return static_cast<int>(n);
}

// The lenient integer reading of period texts: only the digits and "-" of the trimmed text count; nothing
// (or a lone "-") gives 0; what is kept must be a valid integer ("1-2" is not).
int LenientInt(const QString& text) {
    QString kept;
    for (QChar c : text.trimmed())
        if (IsAsciiDigit(c) || c == QChar('-')) kept += c;
    if (kept.isEmpty() || kept == QStringLiteral("-")) return 0;
    return StrictInt(kept);
}

// The value of a run of digits, capped so that a long run cannot overflow.
long long DigitsValue(const QString& digits) {
    // The cap also keeps the result within int, which DatePartsValid relies on when it casts the
    // month and the year.
    long long n = 0;
    for (QChar c : digits) n = std::min(n * 10 + (c.unicode() - '0'), 999999999LL);
    return n;
}

// What an unfilled "dd.mm.yyyy" mask becomes when trimmed: the outer blanks go, and the two
// between the separators stay.
const QString kBlankMaskTrimmed = QStringLiteral(".  .");

// ---- reading typed dates
//
// The rule every date typed by a user goes through (the program-wide short date format "dd.mm.yyyy"):
//  - a date is day, month and year numbers separated by "."; blanks may stand before any number and separator;
//  - a number is a run of digits read until its value reaches 1000 ("2020" is read whole, "20201" leaves a "1"
//    behind and fails);
//  - "d.m" without a year takes the current year of the clock; "d.m." with nothing after the dot fails;
//  - a year of one or two digits lies in the hundred years around today: within the 50 years before the
//    current year and the 49 after it (in 2025 "75".."99" are 1975..1999 and "00".."74" 2000..2074); a year of
//    three or more digits is taken as written ("020" is the year 20);
//  - after the year one more "." and blanks may follow, nothing else;
//  - the numbers must form an existing date of the years 1..9999 ("31.04.2020", "29.02.1900" fail).
// A time may follow a date (TryStrToDateTime): hour[:minute[:second[.millisecond]]], then blanks.
class DateScanner {
public:
    // Only a reference to the text is kept, so the string must outlive the scanner.
    explicit DateScanner(const QString& text) : s_(text) {}

    bool AtEnd() const { return pos_ >= s_.size(); }

    // Leaves the position after the date and its trailing blanks without requiring the end of the
    // text. The caller decides what may follow: TryStrToDate demands the end, TryStrToDateTime
    // goes on with a time.
    bool ScanDate(double& value) {
        int n1, n2, n3, len, yearLength;
        if (!(ScanNumber(n1, len) && ScanChar('.') && ScanNumber(n2, len))) return false;
        int y, m = n2, d = n1;
        if (ScanChar('.')) {
            if (!ScanNumber(n3, yearLength)) return false;
            y = n3;
            if (yearLength <= 2) {
                const int currentYear = Decode(tdt::Now()).y;
                // In 2025 the base is 1975 and its century 1900. A typed 75 becomes 1975 and
                // stays; 74 becomes 1974, which is below the base, and moves to 2074.
                const int centuryBase = currentYear - 50;
                y += centuryBase / 100 * 100;
                if (y < centuryBase) y += 100;
            }
        } else {
            y = Decode(tdt::Now()).y;
        }
        // The result is ignored because this separator is optional. When no year was given, the
        // earlier test has already found no "." here, so this one finds none either.
        ScanChar('.');
        ScanBlanks();
        return tdt::TryEncodeDate(y, m, d, value);
    }

    bool ScanTime(double& value) {
        // Parts that are not typed stay 0, so "14" reads as 14:00:00.
        int h, n = 0, sec = 0, ms = 0, len;
        if (!ScanNumber(h, len)) return false;
        if (ScanChar(':')) {
            if (!ScanNumber(n, len)) return false;
            if (ScanChar(':')) {
                if (!ScanNumber(sec, len)) return false;
                // A "." commits to milliseconds: "10:20:30." fails. The digits are a plain number
                // and not a decimal fraction, so ".5" means 5 milliseconds.
                if (ScanChar('.') && !ScanNumber(ms, len)) return false;
            }
        }
        ScanBlanks();
        return tdt::TryEncodeTime(h, n, sec, ms, value);
    }

private:
    void ScanBlanks() {
        while (pos_ < s_.size() && s_[pos_] == QChar(' ')) ++pos_;
    }
    // Skips blanks even when the character is not found, so after a failed call the position may
    // have moved up to the next non-blank.
    bool ScanChar(char c) {
        ScanBlanks();
        if (pos_ < s_.size() && s_[pos_] == QChar(c)) {
            ++pos_;
            return true;
        }
        return false;
    }
    bool ScanNumber(int& number, int& length) {
        ScanBlanks();
        qsizetype i = pos_;
        int n = 0;
        // The limit is tested before a digit is taken, so n is at most 9999 and cannot overflow.
        // Leading zeros do not count towards it.
        while (i < s_.size() && IsAsciiDigit(s_[i]) && n < 1000) {
            n = n * 10 + (s_[i].unicode() - '0');
            ++i;
        }
        if (i == pos_) return false;
        // The length includes leading zeros, which is how ScanDate tells the year "20" from "020"
        // although both have the value 20.
        length = static_cast<int>(i - pos_);
        number = n;
        pos_ = i;
        return true;
    }

    const QString& s_;
    qsizetype pos_ = 0;
};

// The whole text must be a time. When the result is false because something follows the time,
// value may already have been written.
bool TryStrToTime(const QString& text, double& value) {
    DateScanner scan(text);
    return scan.ScanTime(value) && scan.AtEnd();
}

// The named spans of months within one year, as they appear in period captions.
enum class Span { None, Q1, Q2, Q3, Q4, Half, NineMonths, Year };

// Only these exact month pairs have a name; a single month, or a run such as 2 to 3, gives None
// and the caller builds its own wording.
Span SpanOf(int fromMonth, int toMonth) {
    if (fromMonth == 1 && toMonth == 3) return Span::Q1;
    if (fromMonth == 1 && toMonth == 6) return Span::Half;
    if (fromMonth == 1 && toMonth == 9) return Span::NineMonths;
    if (fromMonth == 1 && toMonth == 12) return Span::Year;
    if (fromMonth == 4 && toMonth == 6) return Span::Q2;
    if (fromMonth == 7 && toMonth == 9) return Span::Q3;
    if (fromMonth == 10 && toMonth == 12) return Span::Q4;
    return Span::None;
}

}  // namespace

// ---- the working month

QString FormatWorkDate(double workDate, const QString& format) { return FormatDateTime(format, workDate); }

namespace {

// The last working month's text and numbers this thread asked for, made again only for another working date:
// charge runs ask for them for every service of every account. One per thread, so threads never share the texts;
// a cache of the date passed in, not a month of its own.
struct TWorkMonthMemo {
    // The starting date 0 is no false hit: the flags below are still off, so a first request for
    // day 0 is computed like any other.
    double Date = 0;
    bool HasPeriod = false, HasParts = false, HasFirst = false, HasLast = false;
    QString Period;
    Ymd Parts;
    double First = 0, Last = 0;  // the month's first and last day
};

TWorkMonthMemo& WorkMonthMemo(double date) {
    thread_local TWorkMonthMemo memo;
    // The whole double is compared, so a different time on the same day also clears the memo. A
    // NaN never counts as a match. Clearing the flags is enough, since the values behind them are
    // read only when their flag is set.
    if (memo.Date != date || std::isnan(date)) {
        memo.Date = date;
        memo.HasPeriod = memo.HasParts = memo.HasFirst = memo.HasLast = false;
    }
    return memo;
}

// Decodes at most once per remembered date. The reference points into the memo, so a later request
// in this thread for another working date changes what it shows.
const Ymd& WorkParts(TWorkMonthMemo& memo) {
    if (!memo.HasParts) {
        memo.Parts = Decode(memo.Date);
        memo.HasParts = true;
    }
    return memo.Parts;
}

}  // namespace

QString WorkPeriod(double workDate) {
    TWorkMonthMemo& memo = WorkMonthMemo(workDate);
    if (!memo.HasPeriod) {
        memo.Period = FormatWorkDate(workDate, QStringLiteral("yyyymm"));
        memo.HasPeriod = true;
    }
    return memo.Period;
}

int WorkYear(double workDate) { return WorkParts(WorkMonthMemo(workDate)).y; }

int WorkMonth(double workDate) { return WorkParts(WorkMonthMemo(workDate)).m; }

double WorkPeriodDate(double workDate, const QString& which) {
    TWorkMonthMemo& memo = WorkMonthMemo(workDate);
    // Copied out of the memo, so the parts below do not depend on its later state.
    const Ymd t = WorkParts(memo);
    if (which == QLatin1String("min")) {
        if (!memo.HasFirst) {
            memo.First = Encode(t.y, t.m, 1);
            memo.HasFirst = true;
        }
        return memo.First;
    }
    // The middle of the month is built on each call and is not kept in the memo, unlike the first
    // and last day.
    if (which == QLatin1String("15")) return Encode(t.y, t.m, 15);
    if (which == QLatin1String("max")) {
        if (!memo.HasLast) {
            memo.Last = Encode(t.y, t.m, MonthDayCount(t.m, t.y));
            memo.HasLast = true;
        }
        return memo.Last;
    }
    // Any other selector gives the empty date and no error; the comparison is case-sensitive, so
    // "MAX" ends here too.
    return tdt::kEmpty;
}

bool IsNotBeforeWorkPeriod(double workDate, double date) {
    return date >= WorkPeriodDate(workDate, QStringLiteral("min"));
}

bool IsWorkPeriodBetween(double workDate, const QString& fromPeriod, const QString& toPeriod) {
    const QString p = WorkPeriod(workDate);
    // Comparing texts matches the order of time only because the keys are zero-padded and equally
    // long. Both bounds must be yyyymm: "20240501" sorts after "202405" and would shut out its own
    // month.
    return fromPeriod <= p && p <= toPeriod;
}

bool IsWorkPeriodAfter(double workDate, const QString& period) { return WorkPeriod(workDate) > period; }

bool IsInWorkMonth(double workDate, bool checkEnd, double date) {
    if (date < WorkPeriodDate(workDate, QStringLiteral("min"))) return false;
    // The upper bound is the start of the last day, so date is expected without a time of day.
    return !checkEnd || date <= WorkPeriodDate(workDate, QStringLiteral("max"));
}

// ---- periods and SQL texts

double PeriodToDate(const QString& period, const QString& which) {
    // Gives "202402" as 01.02.2024 for "min" and 29.02.2024 for "max"; a selector other than these
    // two gives the empty date.
    const bool first = which == QLatin1String("min");
    if (!first && which != QLatin1String("max")) return tdt::kEmpty;
    const int y = LenientInt(period.mid(0, 4));
    const int m = LenientInt(period.mid(4, 2));
    // "min" keeps a day written in the period ("20240210" gives the 10th) and takes 1 when there
    // is none. "max" ignores a written day and takes the end of the month.
    const int d = first ? std::max(LenientInt(period.mid(6, 2)), 1) : MonthDayCount(m, y);
    // Must come before Encode, which would throw on a zero year or month. A month such as 13 is
    // not caught here and does throw.
    if (y == 0 || m == 0) return tdt::kEmpty;
    return Encode(y, m, d);
}

QString PeriodToSQLBound(const QString& period, const QString& which) {
    const int y = LenientInt(period.mid(0, 4));
    const int m = LenientInt(period.mid(4, 2));
    int d;
    // An eight-character period names its own day, so both bounds fall on that day. Otherwise
    // "max" takes the end of the month: "202402" gives "2024-02-29 23:59:59".
    if (period.size() == 8)
        d = LenientInt(period.mid(6, 2));
    else
        d = which == QLatin1String("max") ? MonthDayCount(m, y) : 1;
    // A zero part falls back to the empty date, which is then written out as its calendar date;
    // only a non-zero impossible date throws.
    const double date = (y == 0 || m == 0 || d == 0) ? tdt::kEmpty : Encode(y, m, d);
    QString text = YmdText(date, QStringLiteral("-"));
    if (which == QLatin1String("min"))
        text += QStringLiteral(" 00:00:00");
    else if (which == QLatin1String("max"))
        text += QStringLiteral(" 23:59:59");
    return text;
}

// Works on the first six characters, so a day in the period is dropped. "202411" moved by 3 gives
// 2024 * 12 + 10 + 3 = 24301, that is year 2025 with remainder 1, hence "202502".
QString IncPeriod(const QString& period, int months) {
    const int year = LenientInt(period.mid(0, 4)), month = LenientInt(period.mid(4, 2));
    Encode(year, month, 1);  // the period itself must be a month
    // Day 1 moved by whole months, counted from January of the year 0.
    const long long total = static_cast<long long>(year) * 12 + (month - 1) + months;
    // C++ division rounds towards zero; the second form rounds a negative total down, so the month
    // stays within 1 to 12 for the range check that follows.
    const long long newYear = total >= 0 ? total / 12 : (total - 11) / 12;
    const long long newMonth = total - newYear * 12 + 1;
    if (newYear < 1 || newYear > 9999)
        throw EConvertError(QStringLiteral("Invalid date: %1 moved by %2 months").arg(period).arg(months));
    return Pad(newYear, 4) + Pad(newMonth, 2);
}

QString DateToSQL(double date) {
    // Day 0 stands for no date and is written as the zero date instead of 1899-12-30.
    if (tdt::DateOf(date) == 0) return QStringLiteral("0000-00-00");
    return YmdText(date, QStringLiteral("-"));
}

QString DateTimeToSQL(double date, double time) {
    // The calendar day comes from date and the clock from time; the time of day inside date is
    // ignored. Day 0 has no special form here, unlike in DateToSQL.
    return YmdText(date, QStringLiteral("-")) + ' ' + HmsText(tdt::TimeOf(time));
}

QString DateTimeToKey(int mode, const QString& sep, double value) {
    const Ymd t = Decode(value);
    // For 05.03.2024 14:07:09 mode 0 gives "20240305", 1 "202403" and 4 "2024". Modes 2 and 3
    // alone use sep: with "-" they give "2024-03-05 14:07:09" and "2024-03-05". An unknown mode
    // gives an empty string.
    switch (mode) {
    case 0: return Pad(t.y, 4) + Pad(t.m, 2) + Pad(t.d, 2);
    case 1: return Pad(t.y, 4) + Pad(t.m, 2);
    case 2: return YmdText(value, sep) + ' ' + HmsText(value);
    case 3: return YmdText(value, sep);
    case 4: return Pad(t.y, 4);
    default: return QString();
    }
}

QString DateToCompactText(int compact, double date) {
    return compact == 1 ? DateTimeToKey(0, QString(), date) : DateToStr(date);
}

// ---- calendar

int MonthDayCount(int month, int year) {
    // The default also answers for numbers that are not months, so a result of 31 does not prove
    // the month valid; callers check it themselves or let Encode do so.
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    case 2: return tdt::IsLeapYear(year) ? 29 : 28;
    default: return 31;
    }
}

double MonthEndDate(int month, int year) { return Encode(year, month, MonthDayCount(month, year)); }

double MonthEndOf(double date) {
    const Ymd t = Decode(date);
    return MonthEndDate(t.m, t.y);
}

int MonthCountBetween(double fromDate, double toDate) {
    const Ymd a = Decode(fromDate), b = Decode(toDate);
    // Months are counted with both ends included and days play no part: November 2023 to February
    // 2024 is a difference of 3 and a result of 4. A reversed range gives 0.
    const int span = (b.y * 12 + b.m) - (a.y * 12 + a.m);
    return span < 0 ? 0 : span + 1;
}

int DatePart(const QString& part, double date) {
    const Ymd t = Decode(date);
    if (part == QLatin1String("y")) return t.y;
    if (part == QLatin1String("m")) return t.m;
    if (part == QLatin1String("d")) return t.d;
    return 0;
}

int DayOfDate(double date) { return Decode(date).d; }

int TimeToSeconds(double time) {
    const Hms t = DecodeClock(time);
    return t.h * 3600 + t.n * 60 + t.s;
}

// A full day is at most 86399999 milliseconds, which fits in an int.
int TimeToMilliseconds(double time) { return TimeToSeconds(time) * 1000 + DecodeClock(time).z; }

QString SecondsToTimeText(int seconds) {
    if (seconds < 0) seconds = 0;
    // Hours do not wrap at 24, so 90000 seconds give "25:00:00"; they wrap at 256, so 921600
    // seconds give "00:00:00".
    return Pad(seconds / 3600 % 256, 2) + ':' + Pad(seconds % 3600 / 60, 2) + ':' + Pad(seconds % 60, 2);
}

// ---- date texts and checks

bool IsEmptyDate(double date) { return date < Encode(1900, 1, 1); }

bool IsBlankDateText(const QString& text) {
    // Looks at the fixed positions of dd.mm.yyyy and skips the separators. Positions past the end
    // count as blank, so an empty text is blank as well.
    auto blank = [&](qsizetype from, qsizetype count) { return text.mid(from, count).trimmed().isEmpty(); };
    return blank(0, 2) && blank(3, 2) && blank(6, 4);
}

bool IsDateText(const QString& text) {
    double value;
    return TryStrToDate(text, value);
}

bool CheckDateText(const QString& text, bool showError) {
    double value;
    // An unfilled mask passes as a date left out, and a time alone passes through
    // TryStrToDateTime. A wholly empty text is not the mask and fails.
    if (text.trimmed() == kBlankMaskTrimmed || TryStrToDateTime(text, value)) return true;
    if (showError) {
        SystemBeep();
        ShowWarning(nullptr, QStringLiteral("Дата задана неверно !!!"));
    }
    return false;
}

// Collects digits by the separators before them and skips other characters, so a partly filled
// mask can be judged: the caller chooses through ifIncomplete what a missing day, month or year
// means.
bool DatePartsValid(const QString& text, bool ifIncomplete) {
    QString groups[3];
    int index = 0;
    for (QChar c : text) {
        if (c == QChar('.'))
            ++index;
        else if (IsAsciiDigit(c) && index < 3)
            groups[index] += c;
    }
    if (groups[0].isEmpty() || groups[1].isEmpty() || groups[2].isEmpty()) return ifIncomplete;
    const long long day = DigitsValue(groups[0]), month = DigitsValue(groups[1]), year = DigitsValue(groups[2]);
    // The month is checked before MonthDayCount, which would answer 31 for a wrong one.
    if (month < 1 || month > 12 || day == 0) return false;
    return day <= MonthDayCount(static_cast<int>(month), static_cast<int>(year));
}

double TextToDateOrToday(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty() || t == kBlankMaskTrimmed) return tdt::Today();
    // A six-character text is taken as yyyymm: "202403" gives 01.03.2024. A bad one throws
    // EConvertError, whereas an unreadable text of another length gives the empty date.
    if (t.size() == 6) return Encode(StrictInt(t.mid(0, 4)), StrictInt(t.mid(4, 2)), 1);
    double value;
    return TryStrToDate(t, value) ? value : tdt::kEmpty;
}

// Matches the nominative names exactly, capital included: "Март" gives 3, "март" gives 0.
int MonthNameIndex(const QString& text) {
    const QString t = text.trimmed();
    for (int i = 0; i < 12; ++i)
        if (t == Str(kLongMonth[i])) return i + 1;
    return 0;
}

double MonthYearTextToDate(const QString& text) {
    // Empty parts are skipped so that repeated blanks do not shift the year. In "Март 2024 г." the
    // second word is the year and the rest is ignored.
    const QStringList words = text.split(QChar(' '), Qt::SkipEmptyParts);
    const int month = words.size() > 0 ? MonthNameIndex(words[0]) : 0;
    const int year = words.size() > 1 ? LenientInt(words[1]) : 0;
    if (month == 0 || year == 0) return tdt::kEmpty;
    return Encode(year, month, 1);
}

// ---- names and captions

QString WeekdayName(double date) { return Str(kLongDay[WeekdayIndex(date)]); }

QString LongDateText(double date) {
    const Ymd t = Decode(date);
    // MonthName takes the second word of this text as the genitive month, so the day has to stay a
    // single word in front of it.
    return (QString::number(t.d) + ' ' + Str(kGenitiveMonth[t.m - 1]) + ' ' + Pad(t.y, 4) + QStringLiteral(" г."))
        .trimmed();
}

QString MonthName(int month, bool genitive) {
    if (month < 1 || month > 12)
        throw EConvertError(QStringLiteral("Invalid month %1").arg(month));
    // The table is capitalized for use at the start of a caption; both forms returned here are in
    // lower case.
    if (!genitive) return Str(kLongMonth[month - 1]).toLower();
    // The genitive form is the month word of the long date form.
    return LongDateText(Encode(2020, month, 1)).split(QChar(' ')).value(1);
}

QString DateInWords(bool withDay, bool prepositional, double date) {
    const Ymd t = Decode(date);
    // For 05.03.2024 the genitive with the day gives "05 марта 2024 года"; the prepositional
    // without it gives "марте 2024 года", to follow a preposition.
    const QString month = Str(prepositional ? kPrepositionalMonth[t.m - 1] : kGenitiveMonth[t.m - 1]);
    return (withDay ? Pad(t.d, 2) + ' ' : QString()) + month + ' ' + Pad(t.y, 4) + QStringLiteral(" года");
}

QString MonthYearText(int mode, double date) {
    const Ymd t = Decode(date);
    const QString month = Str(kLongMonth[t.m - 1]);
    switch (mode) {
    // While CapYearWhen is empty this text ends in a blank.
    case 0: return month + ' ' + Pad(t.y, 4) + ' ' + CapYearWhen;
    case 1: return Pad(t.y, 4) + ' ' + month;
    case 2: return month + ' ' + Pad(t.y, 4);
    default: return YmdText(date, QStringLiteral("-"));
    }
}

QString FormatDateStyle(int style, double date) {
    const Ymd t = Decode(date);
    const QString dd = Pad(t.d, 2), mm = Pad(t.m, 2), yyyy = Pad(t.y, 4), yy = Pad(t.y % 100, 2);
    const QString mon = Str(kShortMonth[t.m - 1]);
    // For 05.03.2024 style 3 gives "05.03.24", 5 "5-мар-24", 10 "24-мар" and 13 "\"05\" марта 2024
    // года". Styles 7 and 8 hand over to MonthYearText, and an unknown style gives an empty
    // string.
    switch (style) {
    case 0: return dd + '.' + mm + '.' + yyyy;
    case 1: return WeekdayName(date) + QStringLiteral(", ") + DateInWords(true, false, date);
    case 2: return DateInWords(true, false, date);
    case 3: return dd + '.' + mm + '.' + yy;
    case 4: return yyyy + '-' + mm + '-' + dd;
    case 5: return QString::number(t.d) + '-' + mon + '-' + yy;
    case 6: return dd + '/' + mm + '/' + yyyy;
    case 7: return MonthYearText(0, date);
    case 8: return MonthYearText(1, date);
    case 9: return mon + '-' + yy;
    case 10: return yy + '-' + mon;
    case 11: return yyyy + '-' + mm;
    case 12: return mm + '-' + yyyy;
    case 13: return '"' + dd + QStringLiteral("\" ") + DateInWords(false, false, date);
    case 14: return DateInWords(false, false, date);
    case 15: return DateInWords(false, true, date);
    default: return QString();
    }
}

QString DateRangeText(double fromDate, double toDate) {
    if (fromDate == toDate) return DateToStr(fromDate);
    return DateToStr(fromDate) + QStringLiteral(" - ") + DateToStr(toDate);
}

QString PeriodRangeText(const QString& fromPeriod, const QString& toPeriod) {
    // The length of fromPeriod alone chooses the form, so toPeriod must have the same one: a
    // missing day there reaches StrictInt as an empty text and throws. With days the months are in
    // the genitive, without them in the nominative.
    const bool withDays = fromPeriod.size() == 8;
    const int y1 = StrictInt(fromPeriod.mid(0, 4)), m1 = StrictInt(fromPeriod.mid(4, 2));
    const int y2 = StrictInt(toPeriod.mid(0, 4)), m2 = StrictInt(toPeriod.mid(4, 2));
    const QString suffix = QStringLiteral(" года");
    const QString month1 = MonthName(m1, withDays), month2 = MonthName(m2, withDays);
    const QString year1 = QString::number(y1), year2 = QString::number(y2);
    if (!withDays) {
        if (fromPeriod == toPeriod) return month1 + ' ' + year1 + suffix;
        // The year is written once when both ends share it: "202401" and "202403" give
        // "январь-март 2024 года".
        if (y1 == y2) return month1 + '-' + month2 + ' ' + year1 + suffix;
        return month1 + ' ' + year1 + '-' + month2 + ' ' + year2 + suffix;
    }
    const QString day1 = QString::number(StrictInt(fromPeriod.mid(6, 2)));
    const QString day2 = QString::number(StrictInt(toPeriod.mid(6, 2)));
    if (fromPeriod == toPeriod) return day1 + ' ' + month1 + ' ' + year1 + suffix;
    if (y1 == y2) return day1 + ' ' + month1 + QStringLiteral(" - ") + day2 + ' ' + month2 + ' ' + year1 + suffix;
    return day1 + ' ' + month1 + ' ' + year1 + QStringLiteral(" - ") + day2 + ' ' + month2 + ' ' + year2 + suffix;
}

QString PeriodsCaption(const QString& fromPeriod, const QString& toPeriod, double workDate) {
    const int y1 = StrictInt(fromPeriod.mid(0, 4)), m1 = StrictInt(fromPeriod.mid(4, 2));
    int y2 = StrictInt(toPeriod.mid(0, 4)), m2 = StrictInt(toPeriod.mid(4, 2));
    // The replacement must precede the comparison of years, so that an open end can still form a
    // named span: "202401" to "999912" with a working date in June 2024 gives "I полугодие 2024
    // года".
    if (y2 == 9999) {  // an open end: up to the working month
        y2 = WorkYear(workDate);
        m2 = WorkMonth(workDate);
    }
    if (y1 == y2) {
        const QString y = QString::number(y1);
        const QString of = QStringLiteral(" года");
        switch (SpanOf(m1, m2)) {
        case Span::Q1: return QStringLiteral("I квартал ") + y + of;
        case Span::Half: return QStringLiteral("I полугодие ") + y + of;
        case Span::NineMonths: return QStringLiteral("9 месяцев ") + y + of;
        case Span::Year: return y + QStringLiteral(" год");
        case Span::Q2: return QStringLiteral("II квартал ") + y + of;
        case Span::Q3: return QStringLiteral("III квартал ") + y + of;
        case Span::Q4: return QStringLiteral("IV квартал ") + y + of;
        case Span::None: break;
        }
    }
    // Reached for different years and for spans without a name; a single month is written once,
    // without a range.
    QString text = MonthYearText(0, Encode(y1, m1, 1));
    if (y1 != y2 || m1 != m2) text += QStringLiteral(" - ") + MonthYearText(0, Encode(y2, m2, 1));
    return text;
}

QString DateRangeCaption(double fromDate, double toDate) {
    const Ymd a = Decode(fromDate), b = Decode(toDate);
    // Compares the formatted texts, so two times on the same day still give one date.
    auto dayRange = [&]() {
        const QString from = FormatDateTime(QStringLiteral("dd-mm-yyyy"), fromDate);
        const QString to = FormatDateTime(QStringLiteral("dd-mm-yyyy"), toDate);
        return from == to ? from : from + QStringLiteral(" - ") + to;
    };
    // Month and quarter wording is right only for whole months, so the range must start on day 1
    // and end on the last day of its month.
    if (a.d != 1 || b.d != MonthDayCount(b.m, b.y)) return dayRange();
    if (a.y != b.y) return MonthYearText(2, fromDate) + QStringLiteral(" - ") + MonthYearText(2, toDate);
    if (a.m == b.m) return MonthYearText(0, fromDate);
    const QString y = QString::number(a.y);
    const QString tail = ' ' + y + ' ' + CapYearWhen;
    // 01.04.2024 to 30.06.2024 is months 4 to 6 and gives Cap2Q with the year.
    switch (SpanOf(a.m, b.m)) {
    case Span::Q1: return Cap1Q + tail;
    case Span::Half: return QStringLiteral("I ") + CapHalfYear + tail;
    case Span::NineMonths: return Cap9months + tail;
    case Span::Year: return y + ' ' + CapYear;
    case Span::Q2: return Cap2Q + tail;
    case Span::Q3: return Cap3Q + tail;
    case Span::Q4: return Cap4Q + tail;
    case Span::None: break;
    }
    // Whole months of one year that form no named span are written by days: 01.02.2024 to
    // 31.03.2024 gives "01-02-2024 - 31-03-2024".
    return dayRange();
}

// ---- formatting and reading dates

QString FormatDateTime(const QString& format, double value) {
    const Ymd t = Decode(value);
    const Hms c = DecodeClock(value);
    // Letters are matched in the lower-cased copy, while literal text is taken from format itself
    // and so keeps its case.
    const QString lower = format.toLower();
    QString out;
    QChar lastToken;  // 'h' right after an hour, so that "m" means minutes
    qsizetype i = 0;
    const qsizetype n = format.size();
    // Consumes the run of one letter at i and returns its length; each case that calls it relies
    // on i having moved past the token.
    auto run = [&](QChar letter) {
        qsizetype k = i;
        while (k < n && lower[k] == letter) ++k;
        const int count = static_cast<int>(k - i);
        i = k;
        return count;
    };
    // A 12-hour clock when an am/pm or a/p marker follows the hour.
    auto twelveHour = [&](qsizetype from) {
        return lower.indexOf(QLatin1String("am/pm"), from) >= 0 || lower.indexOf(QLatin1String("a/p"), from) >= 0;
    };
    while (i < n) {
        const QChar ch = lower[i];
        if (ch == QChar('"') || ch == QChar('\'')) {
            const qsizetype close = format.indexOf(format[i], i + 1);
            // A quote without its partner takes the rest of the format as literal text; i then
            // passes n and the loop ends.
            const qsizetype end = close < 0 ? n : close;
            out += format.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        switch (ch.unicode()) {
        case 'y': {
            const int count = run(ch);
            // Three letters already give the four-digit year.
            out += count <= 2 ? Pad(t.y % 100, 2) : Pad(t.y, 4);
            lastToken = ch;
            break;
        }
        case 'm': {
            const int count = run(ch);
            // Literals leave lastToken alone, so the "m" in "hh:mm" still follows the hour. Once
            // used it is replaced, so in "hh:mm dd.mm" the second "mm" is the month. Three or more
            // letters mean the month name even after an hour.
            if (lastToken == QChar('h') && count <= 2) {
                out += count == 1 ? QString::number(c.n) : Pad(c.n, 2);
            } else if (count == 1) {
                out += QString::number(t.m);
            } else if (count == 2) {
                out += Pad(t.m, 2);
            } else {
                out += Str(count == 3 ? kShortMonth[t.m - 1] : kLongMonth[t.m - 1]);
            }
            lastToken = ch;
            break;
        }
        case 'd': {
            const int count = run(ch);
            switch (count) {
            case 1: out += QString::number(t.d); break;
            case 2: out += Pad(t.d, 2); break;
            case 3: out += Str(kShortDay[WeekdayIndex(value)]); break;
            case 4: out += Str(kLongDay[WeekdayIndex(value)]); break;
            // Five or more letters give the short date.
            default: out += DateToStr(value); break;
            }
            lastToken = ch;
            break;
        }
        case 'h': {
            const qsizetype at = i;
            const int count = run(ch);
            int hour = c.h;
            if (twelveHour(at)) {
                // Hour 0 becomes 12, 12 stays 12 through 0, and 13 becomes 1.
                hour %= 12;
                if (hour == 0) hour = 12;
            }
            out += count == 1 ? QString::number(hour) : Pad(hour, 2);
            lastToken = ch;
            break;
        }
        case 'n': {
            const int count = run(ch);
            out += count == 1 ? QString::number(c.n) : Pad(c.n, 2);
            lastToken = ch;
            break;
        }
        case 's': {
            const int count = run(ch);
            out += count == 1 ? QString::number(c.s) : Pad(c.s, 2);
            lastToken = ch;
            break;
        }
        case 'z': {
            const int count = run(ch);
            out += count < 3 ? QString::number(c.z) : Pad(c.z, 3);
            lastToken = ch;
            break;
        }
        case 't': {
            const int count = run(ch);
            out += Pad(c.h, 2) + ':' + Pad(c.n, 2);
            if (count > 1) out += ':' + Pad(c.s, 2);
            lastToken = ch;
            break;
        }
        case 'c':
            // Moves on one letter only, so each "c" writes the date again. The time is added only
            // when it is not exactly midnight.
            ++i;
            out += DateToStr(value);
            if (tdt::TimeOf(value) != 0) out += ' ' + HmsText(value);
            lastToken = ch;
            break;
        case 'a':
            if (lower.mid(i, 5) == QLatin1String("am/pm")) {
                // The marker keeps the letter case it is written in.
                out += c.h < 12 ? format.mid(i, 2) : format.mid(i + 3, 2);
                i += 5;
            } else if (lower.mid(i, 3) == QLatin1String("a/p")) {
                // The character before the slash serves hours 0 to 11, the one after it the rest
                // of the day.
                out += c.h < 12 ? format.mid(i, 1) : format.mid(i + 2, 1);
                i += 3;
            } else {
                // An "a" that starts no marker is ordinary text.
                out += format[i++];
            }
            break;
        default: out += format[i++]; break;
        }
    }
    return out;
}

QString DateToStr(double value) {
    const Ymd t = Decode(value);
    // The year is padded to four digits so that the text reads back as the same date: "0020" has
    // length 4 and is taken as written, while "20" would be moved into the current hundred years.
    return Pad(t.d, 2) + '.' + Pad(t.m, 2) + '.' + Pad(t.y, 4);
}

bool TryStrToDate(const QString& text, double& value) {
    DateScanner scan(text);
    // On a false result value may still have been written, when a valid date is followed by other
    // text.
    return scan.ScanDate(value) && scan.AtEnd();
}

double StrToDate(const QString& text) {
    double value;
    if (!TryStrToDate(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return value;
}

bool TryStrToDateTime(const QString& text, double& value) {
    DateScanner scan(text);
    double date = 0, time = 0;
    if (scan.ScanDate(date) && (scan.AtEnd() || (scan.ScanTime(time) && scan.AtEnd()))) {
        // In a date before day 0 the fraction still counts forward from midnight, so the time is
        // subtracted: 29.12.1899 06:00 is -1 - 0.25 = -1.25.
        value = date >= 0 ? date + time : date - time;
        return true;
    }
    // Starts again from the beginning of the text, so "12:30" without a date is read as a time on
    // day 0.
    return TryStrToTime(text, value);
}
