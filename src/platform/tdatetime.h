// Date-time values compatible with the stored form the system uses everywhere: a double counting days since
// 30.12.1899, the fraction being the time of day. 0 is the empty date.
#pragma once

#include <QString>

#include <functional>

namespace tdt {

constexpr double kEmpty = 0.0;

bool IsValidDate(int year, int month, int day);
// Days since 30.12.1899 of a valid date (throws std::invalid_argument for an invalid one).
double EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, double& value);
// A time of day as a day fraction; TryEncodeTime fails for hour > 23, minute or second > 59, msec > 999.
bool TryEncodeTime(int hour, int minute, int second, int msec, double& value);
double EncodeTime(int hour, int minute, int second, int msec = 0);
void DecodeDate(double value, int& year, int& month, int& day);
void DecodeTime(double value, int& hour, int& minute, int& second, int& msec);
int DaysInMonth(int year, int month);
bool IsLeapYear(int year);

// SQL texts: "yyyy-mm-dd" / "yyyy-mm-dd hh:mm:ss". Empty date gives "0000-00-00" / "0000-00-00 00:00:00".
QString ToSqlDate(double value);
QString ToSqlDateTime(double value);
// The value moved by a number of months (backwards when negative), keeping the time of day; a day beyond the
// end of the target month becomes its last day. Throws std::invalid_argument when the result leaves the years
// 1..9999.
double IncMonth(double value, int months);
// The date part (time removed) and the time part of a value.
double DateOf(double value);
double TimeOf(double value);

// The clock of the program: the local date and time now, and today's date. Tests install a fixed clock;
// an empty function restores the system clock.
double Now();
double Today();
void SetClock(std::function<double()> clock);

// Reads "yyyy-mm-dd[ hh:mm:ss[.frac]]" or "hh:mm:ss" as the server sends them; zero dates give 0.
double FromSqlText(const QString& text);

}  // namespace tdt
