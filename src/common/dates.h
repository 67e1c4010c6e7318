// Dates and working periods.
//
// Dates are date-time values (days since 30.12.1899, the time of day in the fraction; 0 is the empty date, see
// platform/tdatetime.h). Months are addressed by "yyyymm" period texts (or "yyyymmdd" with a day), which compare
// as texts in time order; SQL gets "yyyy-mm-dd" and "yyyy-mm-dd hh:mm:ss" texts; documents name periods in
// Russian words. Month and weekday names are fixed Russian tables and every text is formatted explicitly: no
// locale of the machine is ever consulted. The working month is passed in by the routines that use it (the first
// day of the accounting month of the caller's session).
//
// Impossible dates (month 13, 31 April) and malformed numbers in period texts raise EConvertError
// (common/convert_error.h).
#pragma once

#include <QString>

// ---- the working month
//
// Each routine below takes the working date it works with: the first day of the accounting month a session works
// in (TMonthState::WorkDate of the session at hand), or any month a caller passes in. No working month is kept
// here: several sessions in one process (the load benchmark's workstations) each work in their own.

// The working date formatted with FormatDateTime and the given pattern.
QString FormatWorkDate(double workDate, const QString& format);
// The working month as "yyyymm".
QString WorkPeriod(double workDate);
int WorkYear(double workDate);
// The working month's number 1..12.
int WorkMonth(double workDate);
// A date in the working month: "min" day 1, "15" day 15, "max" the last day, any other text the empty date.
double WorkPeriodDate(double workDate, const QString& which);
// Date is not before day 1 of the working month.
bool IsNotBeforeWorkPeriod(double workDate, double date);
// FromPeriod <= WorkPeriod <= ToPeriod, compared as texts.
bool IsWorkPeriodBetween(double workDate, const QString& fromPeriod, const QString& toPeriod);
// WorkPeriod > Period, compared as texts.
bool IsWorkPeriodAfter(double workDate, const QString& period);
// Date is not before day 1 of the working month (midnight) and, when checkEnd, not after the last day of the
// working month at midnight: a time later on the last day counts as after the month.
bool IsInWorkMonth(double workDate, bool checkEnd, double date);

// ---- periods and SQL texts

// The date of a "yyyymm" or "yyyymmdd" text: "min" the given day (day 1 when there is none or it is 00), "max"
// the last day of the month, any other Which the empty date. Year, month and day are read leniently (only the
// digits and "-" count); a zero year or month gives the empty date.
double PeriodToDate(const QString& period, const QString& which);
// "min": "yyyy-mm-dd 00:00:00" (the given day of an eight-character text, else day 1); "max":
// "yyyy-mm-dd 23:59:59" (the given day of an eight-character text, else the month's last day); any other Which
// "yyyy-mm-dd" alone. A zero year, month or day gives the date 1899-12-30.
QString PeriodToSQLBound(const QString& period, const QString& which);
// The "yyyymm" period Months months later (earlier for a negative count).
QString IncPeriod(const QString& period, int months);
// "yyyy-mm-dd"; "0000-00-00" for the empty date.
QString DateToSQL(double date);
// "yyyy-mm-dd hh:mm:ss" from the date part of Date and the time part of Time.
QString DateTimeToSQL(double date, double time);
// Mode 0 "yyyymmdd"; 1 "yyyymm"; 2 "yyyy<sep>mm<sep>dd hh:mm:ss" (00:00:00 when the value has no time);
// 3 "yyyy<sep>mm<sep>dd"; 4 "yyyy"; any other mode an empty text.
QString DateTimeToKey(int mode, const QString& sep, double value);
// "yyyymmdd" when compact is 1, otherwise "dd.mm.yyyy".
QString DateToCompactText(int compact, double date);

// ---- calendar

// Days of a month: 30 for months 4, 6, 9 and 11; February 29 in leap years, else 28; 31 for any other number.
int MonthDayCount(int month, int year);
// The date of the month's last day.
double MonthEndDate(int month, int year);
// The last day of the date's month.
double MonthEndOf(double date);
// Months from FromDate's month to ToDate's month, both counted (1 for the same month); 0 when ToDate's month
// lies before FromDate's.
int MonthCountBetween(double fromDate, double toDate);
// "y" the year, "m" the month, "d" the day of the date; any other text 0.
int DatePart(const QString& part, double date);
int DayOfDate(double date);
// Hours * 3600 + minutes * 60 + seconds of the time part.
int TimeToSeconds(double time);
// The same in milliseconds, plus the milliseconds of the time.
int TimeToMilliseconds(double time);
// "hh:mm:ss" of a number of seconds; the hour part is taken modulo 256, a negative count gives "00:00:00".
QString SecondsToTimeText(int seconds);

// ---- date texts and checks

// The date lies before 01.01.1900.
bool IsEmptyDate(double date);
// The day, month and year places (characters 1-2, 4-5, 7-10) of a masked "dd.mm.yyyy" text are all blank.
bool IsBlankDateText(const QString& text);
// The text reads as a date (StrToDate).
bool IsDateText(const QString& text);
// True for the blank mask (the text trims to ".  .") or a text that reads as a date and time; otherwise false,
// and with showError a beep and the warning "Дата задана неверно !!!".
bool CheckDateText(const QString& text, bool showError);
// Checks a "dd.mm.yyyy" text part by part: each "." starts the next digit group, other characters are ignored.
// IfIncomplete when the day, month or year group is empty; false for a month outside 1..12 or day 0; otherwise
// whether the day fits the month of that year.
bool DatePartsValid(const QString& text, bool ifIncomplete);
// Today for a blank text or the blank mask; day 1 of the month for a six-character "yyyymm" text (a malformed
// one raises EConvertError); otherwise the date the text reads as, the empty date when it reads as none.
double TextToDateOrToday(const QString& text);
// 1..12 for a trimmed text equal (case-sensitive) to a nominative month name "Январь".."Декабрь"; else 0.
int MonthNameIndex(const QString& text);
// Day 1 of the month from "<month name> <year>"; the empty date when the month or the year reads as 0.
double MonthYearTextToDate(const QString& text);

// ---- names and captions

// The full weekday name in lower case ("среда").
QString WeekdayName(double date);
// The long Russian date form "d MMMM yyyy г." with the genitive month name ("5 января 2020 г.").
QString LongDateText(double date);
// The month name in lower case: nominative ("январь") or genitive ("января"). Throws EConvertError for a
// month outside 1..12.
QString MonthName(int month, bool genitive);
// "[dd ]<month> yyyy года" with the genitive month name, or the prepositional one ("январе") when asked.
QString DateInWords(bool withDay, bool prepositional, double date);
// With the full month name M ("Январь"): mode 0 "M yyyy " + CapYearWhen; 1 "yyyy M"; 2 "M yyyy"; other
// modes "yyyy-mm-dd".
QString MonthYearText(int mode, double date);
// A date in one of the styles 0..15 of the report columns and script formats; any other style an empty text.
QString FormatDateStyle(int style, double date);
// "dd.mm.yyyy - dd.mm.yyyy"; one date when both are equal.
QString DateRangeText(double fromDate, double toDate);
// Russian words for a range of "yyyymm" texts ("январь-март 2020 года") or "yyyymmdd" texts
// ("5 января - 7 марта 2020 года"). Non-numeric year, month or day characters raise EConvertError.
QString PeriodRangeText(const QString& fromPeriod, const QString& toPeriod);
// The name of a "yyyymm" range within one year: quarters, "I полугодие", "9 месяцев", "<year> год"; any other
// range the month names of its ends. A To year of 9999 stands for the working month of workDate.
QString PeriodsCaption(const QString& fromPeriod, const QString& toPeriod, double workDate);
// The same naming for a range of whole months given as dates, from the caption globals; a range that does not
// start on a first and end on a last day of a month is given as "dd-mm-yyyy - dd-mm-yyyy".
QString DateRangeCaption(double fromDate, double toDate);

// ---- formatting and reading dates (the program-wide formats: date separator ".", short date "dd.mm.yyyy")

// Formats a value with a date-time pattern. Pattern letters (any case): d, dd (day), ddd, dddd (short and full
// weekday name), ddddd, dddddd (the short date "dd.mm.yyyy"), m, mm (month number; minutes right after an hour),
// mmm, mmmm (short and full month name), yy, yyyy (year), h, hh (hour), n, nn (minute), s, ss (second), z, zzz
// (milliseconds), am/pm and a/p (12-hour clock), c (short date, and the time "hh:nn:ss" when there is one),
// t, tt (time "hh:nn" and "hh:nn:ss"). Text between double or single quotes and any other character are copied.
QString FormatDateTime(const QString& format, double value);
// "dd.mm.yyyy" of the value.
QString DateToStr(double value);
// Reads a date typed as day.month[.year]: see the rule at TryStrToDate in dates.cpp.
bool TryStrToDate(const QString& text, double& value);
// The same, throwing EConvertError when the text is no date.
double StrToDate(const QString& text);
// Reads a date optionally followed by a time "h[:n[:s[.z]]]", or a time alone.
bool TryStrToDateTime(const QString& text, double& value);
