// Date-time values compatible with the stored form the system uses everywhere: a double counting days since
// 30.12.1899, the fraction being the time of day. 0 is the empty date.
#pragma once

#include <QString>

namespace tdt {

constexpr double kEmpty = 0.0;

bool IsValidDate(int year, int month, int day);
// Days since 30.12.1899 of a valid date (throws std::invalid_argument for an invalid one).
double EncodeDate(int year, int month, int day);
double EncodeTime(int hour, int minute, int second, int msec = 0);
void DecodeDate(double value, int& year, int& month, int& day);
void DecodeTime(double value, int& hour, int& minute, int& second, int& msec);
int DaysInMonth(int year, int month);
bool IsLeapYear(int year);

// SQL texts: "yyyy-mm-dd" / "yyyy-mm-dd hh:mm:ss". Empty date gives "0000-00-00" / "0000-00-00 00:00:00".
QString ToSqlDate(double value);
QString ToSqlDateTime(double value);
// Reads "yyyy-mm-dd[ hh:mm:ss[.frac]]" or "hh:mm:ss" as the server sends them; zero dates give 0.
double FromSqlText(const QString& text);

}  // namespace tdt
