/*
 * Turns calendar dates and clock times into day counts and back, by integer arithmetic on the
 * Gregorian calendar. Dates pass through DayNumber, a count from year 1; the encoders subtract
 * kEpoch from it and DecodeDate adds it back. The time of day is a separate fraction of 86400000
 * milliseconds, which IncMonth and the SQL text functions handle beside the day. The only state
 * that changes is the replaceable clock read by Now.
 */
#include "platform/tdatetime.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tdt {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool IsValidDate(int year, int month, int day) {
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

namespace {
// Days from 01.01.0001 to the given date (proleptic Gregorian), 01.01.0001 being day 1.
long long DayNumber(int y, int m, int d) {
    long long n = 0;
    int yy = y - 1;
    // Whole years before y, plus the leap days among them: for y = 2001 that is 2000/4 - 2000/100
    // + 2000/400 = 500 - 20 + 5 = 485 leap days.
    n = 365LL * yy + yy / 4 - yy / 100 + yy / 400;
    for (int i = 1; i < m; ++i) n += DaysInMonth(y, i);
    return n + d;
}
const long long kEpoch = DayNumber(1899, 12, 30);
}  // namespace

double EncodeDate(int year, int month, int day) {
    if (!IsValidDate(year, month, day)) throw std::invalid_argument("invalid date");
    return static_cast<double>(DayNumber(year, month, day) - kEpoch);
}

bool TryEncodeDate(int year, int month, int day, double& value) {
    if (!IsValidDate(year, month, day)) return false;
    value = static_cast<double>(DayNumber(year, month, day) - kEpoch);
    return true;
}

double EncodeTime(int hour, int minute, int second, int msec) {
    return (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / 86400000.0;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, double& value) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    value = EncodeTime(hour, minute, second, msec);
    return true;
}

double DateOf(double value) { return std::trunc(value); }

double TimeOf(double value) { return std::fabs(value - std::trunc(value)); }

double IncMonth(double value, int months) {
    int y, m, d;
    DecodeDate(value, y, m, d);
    const long long total = static_cast<long long>(y) * 12 + (m - 1) + months;
    // Division rounding down for a negative total too: -1 gives year -1 and month 12, which the
    // range check refuses before the year is narrowed to int.
    const long long ny = total >= 0 ? total / 12 : (total - 11) / 12;
    const int nm = static_cast<int>(total - ny * 12) + 1;
    if (ny < 1 || ny > 9999) throw std::invalid_argument("Invalid date: month increment leaves the calendar");
    // 31.01.2024 plus one month: total is 24289, so the year is 2024, the month 2, and the day
    // min(31, 29) = 29.
    const int nd = std::min(d, DaysInMonth(static_cast<int>(ny), nm));
    const double date = EncodeDate(static_cast<int>(ny), nm, nd);
    const double time = TimeOf(value);
    // Below day 0 the fraction points away from zero, the way DateOf and TimeOf split a value: day
    // -2 with a quarter day is -2.25, not -1.75.
    return date >= 0 ? date + time : date - time;
}

namespace {
std::function<double()>& ClockFunction() {
    // Created on the first call, so it can be used at any moment of startup. No lock guards it:
    // SetClock must not run while another thread calls Now.
    static std::function<double()> clock;
    return clock;
}
}  // namespace

double Now() {
    if (ClockFunction()) return ClockFunction()();
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return EncodeDate(d.year(), d.month(), d.day()) + EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

double Today() { return DateOf(Now()); }

void SetClock(std::function<double()> clock) { ClockFunction() = std::move(clock); }

void DecodeDate(double value, int& year, int& month, int& day) {
    // For 45292 n is 738886; the estimate gives 2024, whose 1 January has that very number, so
    // neither year loop moves it and the date is 01.01.2024.
    long long n = static_cast<long long>(std::floor(value)) + kEpoch;  // day number since 01.01.0001
    // Start from an estimate of the year and correct it.
    int y = static_cast<int>(n / 365.2425) + 1;
    while (y > 1 && DayNumber(y, 1, 1) > n) --y;
    while (DayNumber(y + 1, 1, 1) <= n) ++y;
    int m = 1;
    while (m < 12 && DayNumber(y, m + 1, 1) <= n) ++m;
    year = y;
    month = m;
    day = static_cast<int>(n - DayNumber(y, m, 1) + 1);
}

void DecodeTime(double value, int& hour, int& minute, int& second, int& msec) {
    double frac = std::fabs(value - std::trunc(value));
    // Rounding takes up the binary error of the fraction. It can reach a full day, which is held
    // at 23:59:59.999, since the date is decoded separately and would not move on.
    long long ms = std::llround(frac * 86400000.0);
    if (ms >= 86400000LL) ms = 86399999LL;
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

QString ToSqlDate(double value) {
    if (value == kEmpty) return QStringLiteral("0000-00-00");
    int y, m, d;
    DecodeDate(value, y, m, d);
    return QStringLiteral("%1-%2-%3").arg(y, 4, 10, QChar('0')).arg(m, 2, 10, QChar('0')).arg(d, 2, 10, QChar('0'));
}

QString ToSqlDateTime(double value) {
    if (value == kEmpty) return QStringLiteral("0000-00-00 00:00:00");
    int h, mi, s, ms;
    DecodeTime(value, h, mi, s, ms);
    return ToSqlDate(value) + QStringLiteral(" %1:%2:%3")
                                  .arg(h, 2, 10, QChar('0'))
                                  .arg(mi, 2, 10, QChar('0'))
                                  .arg(s, 2, 10, QChar('0'));
}

double FromSqlText(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return kEmpty;
    int y = 0, m = 0, d = 0, h = 0, mi = 0, s = 0;
    double result = 0;
    QString timePart;
    if (t.size() >= 10 && t[4] == '-' && t[7] == '-') {
        y = t.mid(0, 4).toInt();
        m = t.mid(5, 2).toInt();
        d = t.mid(8, 2).toInt();
        // toInt gives 0 for a part that is no number, so such texts end here together with the
        // zero dates, and a time after them is dropped.
        if (y == 0 || m == 0 || d == 0) return kEmpty;
        if (!IsValidDate(y, m, d)) return kEmpty;
        result = EncodeDate(y, m, d);
        if (t.size() > 10) timePart = t.mid(11);
    } else {
        timePart = t;
    }
    if (!timePart.isEmpty()) {
        const auto parts = timePart.split(':');
        if (parts.size() >= 2) {
            // The hour is not limited to one day: "30:00:00" gives 1.25. Seconds lose their
            // fraction, "59.7" being read as 59.
            h = parts[0].toInt();
            mi = parts[1].toInt();
            if (parts.size() >= 3) s = static_cast<int>(parts[2].toDouble());
            result += EncodeTime(h, mi, s);
        }
    }
    return result;
}

}  // namespace tdt
