/*
 * Holds one period in two forms, a month range and a pair of day texts, with the tab flag choosing
 * which form the caption, the OK state and the result use. Open fills both forms and comes first.
 * The month setters and Shift change the range and then refresh the stored caption, leaving the
 * day texts alone; the day texts stay raw and are parsed again whenever they are asked about.
 * QuickPick rewrites both forms, and Close turns the chosen one back into texts.
 */
#include "windows/period_model.h"

#include "common/convert_error.h"
#include "common/dates.h"
#include "platform/tdatetime.h"

namespace {

// Positions past the end of the text give an empty piece, which converts to 0, so a short or
// non-numeric text yields 0 instead of failing.
int Digits(const QString& text, int from, int count) { return text.mid(from, count).toInt(); }

// "dd.mm.yyyy" of a "yyyymmdd" text.
QString DayTextOf(const QString& compact) {
    return compact.mid(6, 2) + QLatin1Char('.') + compact.mid(4, 2) + QLatin1Char('.') + compact.left(4);
}

// The date of a complete "dd.mm.yyyy" text; false while it is incomplete or impossible.
bool DayDate(const QString& text, double& date) {
    if (!DatePartsValid(text, false)) return false;
    const QStringList parts = text.split(QLatin1Char('.'));
    // The year needs four characters, so a text still being typed, such as "01.02.20", is not yet
    // a date.
    if (parts.size() != 3 || parts[2].trimmed().size() != 4) return false;
    return tdt::TryEncodeDate(parts[2].trimmed().toInt(), parts[1].trimmed().toInt(), parts[0].trimmed().toInt(), date);
}

}  // namespace

void TPeriodModel::Open(const QString& date1, const QString& date2, const QString& format, const QString& info,
                        bool allowDays) {
    format_ = format;
    info_ = info;
    allowDays_ = allowDays;
    months_.Year1 = Digits(date1, 0, 4);
    // A missing month reads as 0 and becomes 1; "202413" gives month 12.
    months_.Month1 = qBound(1, Digits(date1, 4, 2), 12);
    months_.Year2 = Digits(date2, 0, 4);
    months_.Month2 = qBound(1, Digits(date2, 4, 2), 12);
    dayTab_ = date1.size() == 8;
    if (dayTab_) {
        day1_ = DayTextOf(date1);
        day2_ = DayTextOf(date2.size() == 8 ? date2 : date1);
    } else {
        // The day edits are derived from the months set above, so this has to follow them:
        // "202402" and "202403" give 01.02.2024 and 31.03.2024.
        day1_ = DateToStr(PeriodToDate(Period1(), QStringLiteral("min")));
        day2_ = DateToStr(PeriodToDate(Period2(), QStringLiteral("max")));
    }
    // UpdateMonthCaption keeps the old caption when the new one is empty, so the caption of a
    // previous opening has to go first.
    monthCaption_.clear();
    UpdateMonthCaption();
}

QString TPeriodModel::Period1() const { return months_.StartPeriod(); }
QString TPeriodModel::Period2() const { return months_.EndPeriod(); }

void TPeriodModel::Shift(int mode, int months) {
    try {
        if (mode == 1) months_.StepStart(months);
        else months_.StepEnd(months);
    } catch (const EConvertError&) {
        return;  // a move past the first or the last year the calendar knows leaves the months as they were
    }
    UpdateMonthCaption();
}

void TPeriodModel::SetYear1(int year) {
    months_.SetStartYear(year);
    UpdateMonthCaption();
}

void TPeriodModel::SetYear2(int year) {
    months_.SetEndYear(year);
    UpdateMonthCaption();
}

void TPeriodModel::SetMonth1(int month) {
    months_.SetStartMonth(month);
    UpdateMonthCaption();
}

void TPeriodModel::SetMonth2(int month) {
    months_.SetEndMonth(month);
    UpdateMonthCaption();
}

const QStringList& TPeriodModel::QuickPickItems() {
    static const QStringList items{QStringLiteral("1Q"),       QStringLiteral("2Q"),      QStringLiteral("3Q"),
                                   QStringLiteral("4Q"),       QStringLiteral("HalfYear"), QStringLiteral("9months"),
                                   QStringLiteral("Year")};
    return items;
}

void TPeriodModel::QuickPick(const QString& item) {
    // The dialog's items under the names of the frames' quick choices.
    static const QStringList ids{QStringLiteral("Id1"), QStringLiteral("Id2"), QStringLiteral("Id3"), QStringLiteral("Id4"),
                                 QStringLiteral("Id5"), QStringLiteral("Id6"), QStringLiteral("Id7")};
    // The position in the list selects the id: "2Q" is at index 1 and gives "Id2", while "5" is
    // not listed and becomes "M5". An item that QuickChoiceMonths refuses changes nothing.
    const qsizetype named = QuickPickItems().indexOf(item);
    int from = 0, to = 0;
    if (!QuickChoiceMonths(named >= 0 ? ids[named] : QStringLiteral("M") + item, from, to)) return;
    // All three fields are set before the day texts below are computed from them.
    months_.Year2 = months_.Year1;
    months_.Month1 = from;
    months_.Month2 = to;
    day1_ = DateToStr(PeriodToDate(Period1(), QStringLiteral("min")));
    day2_ = DateToStr(PeriodToDate(Period2(), QStringLiteral("max")));
    UpdateMonthCaption();
}

void TPeriodModel::UpdateMonthCaption() {
    // Years before 1900 leave the caption as it was.
    const QString caption = months_.Caption();
    if (!caption.isEmpty()) monthCaption_ = caption;
}

void TPeriodModel::SetDayText(int which, const QString& text) { (which == 1 ? day1_ : day2_) = text; }

void TPeriodModel::ShiftDay(int which, int days) {
    QString& text = which == 1 ? day1_ : day2_;
    double date = 0;
    // An incomplete or impossible text stays as typed, since there is no date to move.
    if (DayDate(text, date)) text = DateToStr(date + days);
}

bool TPeriodModel::DayValid(int which) const {
    double date = 0;
    return DayDate(which == 1 ? day1_ : day2_, date);
}

QString TPeriodModel::Caption() const {
    if (!dayTab_) return monthCaption_;
    double d1 = 0, d2 = 0;
    if (!DayDate(day1_, d1) || !DayDate(day2_, d2)) return QStringLiteral("Ошибка значения даты");
    if (d1 > d2) return QStringLiteral("Неверный интервал дат");
    return DateRangeText(d1, d2);
}

TPeriodModel::Tone TPeriodModel::CaptionTone() const {
    if (!dayTab_) return Tone::Plain;
    return OkEnabled() ? Tone::Good : Tone::Bad;
}

bool TPeriodModel::OkEnabled() const {
    if (!dayTab_) return true;
    double d1 = 0, d2 = 0;
    return DayDate(day1_, d1) && DayDate(day2_, d2) && d1 <= d2;
}

void TPeriodModel::Close(QString& date1, QString& date2, QString& format) const {
    format = format_;
    if (!dayTab_) {
        date1 = Period1();
        date2 = Period2();
        return;
    }
    double d1 = 0, d2 = 0;
    // After OkEnabled the two DayDate calls serve to fill d1 and d2 for the conversion. A refused
    // range leaves the caller's texts untouched.
    if (!OkEnabled() || !DayDate(day1_, d1) || !DayDate(day2_, d2)) return;
    date1 = DateToCompactText(1, d1);
    date2 = DateToCompactText(1, d2);
}
