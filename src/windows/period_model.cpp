#include "windows/period_model.h"

#include "common/dates.h"
#include "platform/tdatetime.h"

namespace {

QString PeriodText(int year, int month) {
    return QStringLiteral("%1%2").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
}

int Digits(const QString& text, int from, int count) { return text.mid(from, count).toInt(); }

// "dd.mm.yyyy" of a "yyyymmdd" text.
QString DayTextOf(const QString& compact) {
    return compact.mid(6, 2) + QLatin1Char('.') + compact.mid(4, 2) + QLatin1Char('.') + compact.left(4);
}

// The date of a complete "dd.mm.yyyy" text; false while it is incomplete or impossible.
bool DayDate(const QString& text, double& date) {
    if (!DatePartsValid(text, false)) return false;
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 3 || parts[2].trimmed().size() != 4) return false;
    return tdt::TryEncodeDate(parts[2].trimmed().toInt(), parts[1].trimmed().toInt(), parts[0].trimmed().toInt(), date);
}

}  // namespace

QString MonthListName(int month) {
    const QString name = MonthName(month, false);
    return name.left(1).toUpper() + name.mid(1);
}

void TPeriodModel::Open(const QString& date1, const QString& date2, const QString& format, const QString& info,
                        bool allowDays) {
    format_ = format;
    info_ = info;
    allowDays_ = allowDays;
    year1_ = Digits(date1, 0, 4);
    month1_ = qBound(1, Digits(date1, 4, 2), 12);
    year2_ = Digits(date2, 0, 4);
    month2_ = qBound(1, Digits(date2, 4, 2), 12);
    dayTab_ = date1.size() == 8;
    if (dayTab_) {
        day1_ = DayTextOf(date1);
        day2_ = DayTextOf(date2.size() == 8 ? date2 : date1);
    } else {
        day1_ = DateToStr(PeriodToDate(Period1(), QStringLiteral("min")));
        day2_ = DateToStr(PeriodToDate(Period2(), QStringLiteral("max")));
    }
    monthCaption_.clear();
    UpdateMonthCaption();
}

QString TPeriodModel::Period1() const { return PeriodText(year1_, month1_); }
QString TPeriodModel::Period2() const { return PeriodText(year2_, month2_); }

void TPeriodModel::SetPeriods(const QString& p1, const QString& p2) {
    year1_ = Digits(p1, 0, 4);
    month1_ = Digits(p1, 4, 2);
    year2_ = Digits(p2, 0, 4);
    month2_ = Digits(p2, 4, 2);
    UpdateMonthCaption();
}

void TPeriodModel::Shift(int mode, int months) {
    QString from = Period1(), to = Period2();
    if (mode == 1) {
        from = IncPeriod(from, months);
        if (to < from) to = from;
    } else {
        to = IncPeriod(to, months);
        if (to < from) from = to;
    }
    SetPeriods(from, to);
}

void TPeriodModel::SetYear1(int year) {
    year1_ = year;
    if (year2_ < year1_) year2_ = year1_;
    Shift(1, 0);
}

void TPeriodModel::SetYear2(int year) {
    year2_ = year;
    if (year1_ > year2_) year1_ = year2_;
    Shift(2, 0);
}

void TPeriodModel::SetMonth1(int month) {
    month1_ = qBound(1, month, 12);
    Shift(1, 0);
}

void TPeriodModel::SetMonth2(int month) {
    month2_ = qBound(1, month, 12);
    Shift(2, 0);
}

const QStringList& TPeriodModel::QuickPickItems() {
    static const QStringList items{QStringLiteral("1Q"),       QStringLiteral("2Q"),      QStringLiteral("3Q"),
                                   QStringLiteral("4Q"),       QStringLiteral("HalfYear"), QStringLiteral("9months"),
                                   QStringLiteral("Year")};
    return items;
}

void TPeriodModel::QuickPick(const QString& item) {
    int from = 0, to = 0;
    if (item == u"1Q") from = 1, to = 3;
    else if (item == u"2Q") from = 4, to = 6;
    else if (item == u"3Q") from = 7, to = 9;
    else if (item == u"4Q") from = 10, to = 12;
    else if (item == u"HalfYear") from = 1, to = 6;
    else if (item == u"9months") from = 1, to = 9;
    else if (item == u"Year") from = 1, to = 12;
    else {
        bool ok = false;
        from = to = item.toInt(&ok);
        if (!ok || from < 1 || from > 12) return;
    }
    year2_ = year1_;
    month1_ = from;
    month2_ = to;
    day1_ = DateToStr(PeriodToDate(Period1(), QStringLiteral("min")));
    day2_ = DateToStr(PeriodToDate(Period2(), QStringLiteral("max")));
    UpdateMonthCaption();
}

void TPeriodModel::UpdateMonthCaption() {
    // Years before 1900 leave the caption as it was.
    if (year1_ >= 1900 && year2_ >= 1900) monthCaption_ = PeriodsCaption(Period1(), Period2());
}

void TPeriodModel::SetDayText(int which, const QString& text) { (which == 1 ? day1_ : day2_) = text; }

void TPeriodModel::ShiftDay(int which, int days) {
    QString& text = which == 1 ? day1_ : day2_;
    double date = 0;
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
    if (!OkEnabled() || !DayDate(day1_, d1) || !DayDate(day2_, d2)) return;
    date1 = DateToCompactText(1, d1);
    date2 = DateToCompactText(1, d2);
}
