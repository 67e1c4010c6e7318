// The decisions of the period, month and date frames.
#include "windows/date_frames_model.h"

#include "common/dates.h"
#include "common/text_helpers.h"
#include "platform/tdatetime.h"

#include <algorithm>

namespace {

// The zero padding makes keys of years 0 to 9999 sort as text in calendar order, which the string
// comparisons in SetStartMonth and SetEndMonth depend on. Year 2021 and month 4 give "202104".
QString PeriodOf(int year, int month) {
    return QStringLiteral("%1%2").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
}

// Splits by position, so it expects the padded form PeriodOf builds. A part that is no number
// becomes 0.
void FromPeriod(const QString& period, int& year, int& month) {
    year = period.left(4).toInt();
    month = period.mid(4, 2).toInt();
}

// The digits of a "yyyy.mm" text: the year before the first ".", the month after it (other characters skipped).
void MonthTextParts(const QString& text, QString& year, QString& month) {
    year.clear();
    month.clear();
    int group = 0;
    for (QChar c : text) {
        // QChar::isDigit also accepts digits of other scripts, hence the limit to codes below 128.
        // Mask blanks vanish and anything after a second "." is dropped: "2021.4_" gives "2021"
        // and "4".
        if (c == QLatin1Char('.')) ++group;
        else if (c.isDigit() && c.unicode() < 128 && group < 2) (group == 0 ? year : month) += c;
    }
}

}  // namespace

QString TMonthPeriod::StartPeriod() const { return PeriodOf(Year1, Month1); }
QString TMonthPeriod::EndPeriod() const { return PeriodOf(Year2, Month2); }

// The month is clamped before the keys are compared, since the comparison needs a two-digit month.
// With 202101 to 202103, a start month of 5 makes both bounds 202105.
void TMonthPeriod::SetStartMonth(int month) {
    Month1 = std::clamp(month, 1, 12);
    if (EndPeriod() < StartPeriod()) {
        Year2 = Year1;
        Month2 = Month1;
    }
}

void TMonthPeriod::StepStart(int months) {
    // The step goes through the period key so that IncPeriod carries over year ends. SetStartMonth
    // then gets the month already stored, only to pull the end along.
    FromPeriod(IncPeriod(StartPeriod(), months), Year1, Month1);
    SetStartMonth(Month1);
}

void TMonthPeriod::SetEndMonth(int month) {
    Month2 = std::clamp(month, 1, 12);
    if (StartPeriod() > EndPeriod()) {
        Year1 = Year2;
        Month1 = Month2;
    }
}

void TMonthPeriod::StepEnd(int months) {
    FromPeriod(IncPeriod(EndPeriod(), months), Year2, Month2);
    SetEndMonth(Month2);
}

// With 2020-11 to 2021-03, start year 2021 leaves both years equal but the start at 202111, so
// SetStartMonth moves the end to 202111 as well.
void TMonthPeriod::SetStartYear(int year) {
    Year1 = year;
    if (Year1 > Year2) Year2 = Year1;
    // Within one year the end month may still lie before the start month: the end follows the start.
    SetStartMonth(Month1);
}

// The mirror case: with 2020-11 to 2021-03, end year 2020 gives an end of 202003, and SetEndMonth
// pulls the start back to 202003.
void TMonthPeriod::SetEndYear(int year) {
    Year2 = year;
    if (Year2 < Year1) Year1 = Year2;
    SetEndMonth(Month2);
}

TDateRange TMonthPeriod::Range() const {
    // MonthEndDate takes the month before the year, the reverse of EncodeDate's order.
    return DayRange(tdt::EncodeDate(Year1, Month1, 1), MonthEndDate(Month2, Year2));
}

QString TMonthPeriod::Caption() const {
    if (Year1 < 1900 || Year2 < 1900) return {};
    // A year 9999 picked is that year, not the open end PeriodsCaption reads it as: the end month stands for itself.
    return PeriodsCaption(StartPeriod(), EndPeriod(), tdt::EncodeDate(Year2, Month2, 1));
}

TDateRange DayRange(double date1, double date2) {
    TDateRange r;
    r.Date1 = date1;
    r.Date2 = date2;
    r.Period1 = DateTimeToKey(0, QString(), date1);
    r.Period2 = DateTimeToKey(0, QString(), date2);
    return r;
}

QString PeriodText(const TDateRange& range) { return DateToStr(range.Date1) + QLatin1Char(' ') + DateToStr(range.Date2); }

bool QuickChoiceMonths(const QString& item, int& month1, int& month2) {
    // Id5 to Id7 all start in January and so overlap the quarters; they count from the start of
    // the year.
    static const struct {
        const char* item;
        int from, to;
    } kChoices[] = {{"Id1", 1, 3}, {"Id2", 4, 6}, {"Id3", 7, 9}, {"Id4", 10, 12},
                    {"Id5", 1, 6}, {"Id6", 1, 9}, {"Id7", 1, 12}};
    for (const auto& c : kChoices) {
        if (item == QLatin1String(c.item)) {
            month1 = c.from;
            month2 = c.to;
            return true;
        }
    }
    // The length limit leaves one or two characters after the "M", and the range test then refuses
    // "M0" and "M13". When nothing matches, month1 and month2 keep the caller's values.
    if (item.size() >= 2 && item.size() <= 3 && item.startsWith(QLatin1Char('M'))) {
        bool ok = false;
        const int m = item.mid(1).toInt(&ok);
        if (ok && m >= 1 && m <= 12) {
            month1 = month2 = m;
            return true;
        }
    }
    return false;
}

bool QuickChoiceDays(const QString& item, int year, QString& from, QString& to) {
    int m1 = 0, m2 = 0;
    // The year is tested before any date is encoded, so the 0 that YearOfDateText returns for an
    // unreadable year ends here with from and to untouched.
    if (year < 1 || year > 9999 || !QuickChoiceMonths(item, m1, m2)) return false;
    from = DateToStr(tdt::EncodeDate(year, m1, 1));
    to = DateToStr(MonthEndDate(m2, year));
    return true;
}

int YearOfDateText(const QString& text) {
    bool ok = false;
    // A text shorter than seven characters yields an empty part, which toInt reports as a failure.
    const int year = text.mid(6, 4).trimmed().toInt(&ok);
    return ok ? year : 0;
}

// Only the month name is formatted, so year 2000 and day 1 merely complete the date. The month
// must be 1 to 12.
QString MonthListName(int month) { return FormatDateTime(QStringLiteral("mmmm"), tdt::EncodeDate(2000, month, 1)); }

bool DateTextValid(const QString& text, bool blankValid) {
    // Blank texts are settled first, so an empty mask is never judged as a malformed date.
    if (IsBlankDateText(text) || IsBlank(text)) return blankValid;
    double value = 0;
    return DatePartsValid(text, false) && TryStrToDate(text, value);
}

TDateFieldFormat DateFieldFormatOf(const QString& formatDate) {
    return formatDate.trimmed().compare(QLatin1String("yyyy.mm"), Qt::CaseInsensitive) == 0 ? TDateFieldFormat::Month
                                                                                           : TDateFieldFormat::Day;
}

QString DateFieldMask(TDateFieldFormat format) {
    return format == TDateFieldFormat::Month ? QStringLiteral("9999.99") : QStringLiteral("99.99.9999");
}

QString DateFieldTextOf(double date, TDateFieldFormat format) {
    if (date == tdt::kEmpty) return {};
    if (format == TDateFieldFormat::Day) return DateToStr(date);
    int y = 0, m = 0, d = 0;
    tdt::DecodeDate(date, y, m, d);
    // The dot goes in after the four year digits: "202104" becomes "2021.04".
    return PeriodOf(y, m).insert(4, QLatin1Char('.'));
}

bool DateFieldBlank(const QString& text, TDateFieldFormat format) {
    if (format == TDateFieldFormat::Day) return IsBlankDateText(text) || IsBlank(text);
    QString year, month;
    MonthTextParts(text, year, month);
    return year.isEmpty() && month.isEmpty();
}

bool DateFieldPartsValid(const QString& text, TDateFieldFormat format) {
    if (format == TDateFieldFormat::Day) return DatePartsValid(text, true);
    QString year, month;
    MonthTextParts(text, year, month);
    // A lone "0" may still grow into 01 to 09, so it passes; "00" goes on to the range test and
    // fails.
    if (month.isEmpty() || (month.size() == 1 && month == u"0")) return true;
    const int m = month.toInt();
    if (m < 1 || m > 12) return false;
    // A year of fewer than four digits is still being typed. Once it has four, "0000" is refused.
    return year.size() < 4 || year.toInt() >= 1;
}

bool DateFieldTextValid(const QString& text, TDateFieldFormat format, bool blankValid) {
    if (DateFieldBlank(text, format)) return blankValid;
    if (format == TDateFieldFormat::Day) return DateTextValid(text, blankValid);
    // For a month the conversion itself is the check: the empty date means that the text was
    // incomplete or impossible.
    return DateFieldDate(text, format) != tdt::kEmpty;
}

double DateFieldDate(const QString& text, TDateFieldFormat format) {
    if (format == TDateFieldFormat::Day) {
        double value = 0;
        if (!DateTextValid(text, false) || !TryStrToDate(text, value)) return tdt::kEmpty;
        return value;
    }
    QString year, month;
    MonthTextParts(text, year, month);
    double value = 0;
    // The year needs all four digits, but a single month digit is enough: "2021.4_" gives the
    // first of April 2021. TryEncodeDate turns down month 13 or year 0.
    if (year.size() != 4 || month.isEmpty() || !tdt::TryEncodeDate(year.toInt(), month.toInt(), 1, value))
        return tdt::kEmpty;
    return value;
}
