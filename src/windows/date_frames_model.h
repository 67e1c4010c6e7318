// The decisions of the period, month and date frames, apart from their widgets: the frame configuration, the
// month period with its ordering rules, the quick choices of the period menu and the checks of typed dates.
#pragma once

#include "database/meter_types.h"

#include <QString>

// The configuration of a period frame: Style "D" (or empty) shows two dates, any other style two months; an empty
// Caption means "DateRange"; the four flags show the group caption, the period labels, the Start and End labels
// and the quick-choice buttons.
struct TViewPeriodDate {
    QString Style;
    QString Caption;
    bool ShowCaption = true;
    bool ShowDayLabels = true;
    bool ShowStartEnd = true;
    bool ShowButtons = true;
};

// A period of whole months as the month view of the period frame keeps it: start year and month, end year and
// month. Every change keeps the start no later than the end, moving the other bound along.
struct TMonthPeriod {
    int Year1 = 2000;
    int Month1 = 1;
    int Year2 = 2000;
    int Month2 = 1;

    QString StartPeriod() const;  // "yyyymm"
    QString EndPeriod() const;

    // A new start month (from the list) or a step of the start month across year ends; the end follows when it
    // would come before the start.
    void SetStartMonth(int month);
    void StepStart(int months);
    // A new end month or a step of it; the start goes back with it when it would come after the end.
    void SetEndMonth(int month);
    void StepEnd(int months);
    // A start year above the end year raises the end year with it; an end year below the start year lowers the
    // start year with it. The months are then put in order as above.
    void SetStartYear(int year);
    void SetEndYear(int year);

    // The first day of the start month to the last day of the end month, with both bounds as "yyyymmdd".
    TDateRange Range() const;
    // The caption of the period label: the months named as a quarter, half-year, year or month range; empty
    // while either year lies before 1900.
    QString Caption() const;
};

// The two dates of a day-view period with both bounds as "yyyymmdd".
TDateRange DayRange(double date1, double date2);
// "dd.mm.yyyy dd.mm.yyyy".
QString PeriodText(const TDateRange& range);

// The quick choices of the period menu: Id1..Id4 the quarters, Id5 the half-year, Id6 nine months, Id7 the
// year, M1..M12 one month. Other item names are no choice (false).
// Day view: the two date texts within Year ("01.04.2021", "30.06.2021").
bool QuickChoiceDays(const QString& item, int year, QString& from, QString& to);
// Month view: the start and end months (1..12) of the choice.
bool QuickChoiceMonths(const QString& item, int& month1, int& month2);
// The year of a day-view start date text (characters 7-10 of "dd.mm.yyyy"); 0 when they are no number.
int YearOfDateText(const QString& text);

// The names the month lists show ("Январь" .. "Декабрь").
QString MonthListName(int month);

// A date text as the date frames check it while it is typed: blank (when blankValid), or day, month and year
// all given and forming a date of the calendar.
bool DateTextValid(const QString& text, bool blankValid);

// ---- the single date field of a form

// What a date field of a form shows and takes, by its element's FormatDate: "yyyy.mm" (any case) a year and a
// month, any other format the whole date "dd.mm.yyyy". The field's date is stored as the editor stores dates;
// a month is stored as its first day.
enum class TDateFieldFormat { Day, Month };
TDateFieldFormat DateFieldFormatOf(const QString& formatDate);
// The input mask of the field: "99.99.9999" or "9999.99".
QString DateFieldMask(TDateFieldFormat format);
// The text the field shows for a date: empty for the empty date.
QString DateFieldTextOf(double date, TDateFieldFormat format);
// No digit typed.
bool DateFieldBlank(const QString& text, TDateFieldFormat format);
// The check while typing: true while a part is still missing (a month not yet typed, a year of fewer than four
// digits), false once the parts can no longer form a date (month 13, day 31 of February).
bool DateFieldPartsValid(const QString& text, TDateFieldFormat format);
// A complete date (a month of a year from 1 on), or a blank text when BlankValid.
bool DateFieldTextValid(const QString& text, TDateFieldFormat format, bool blankValid);
// The date of a complete text (a month: its first day); the empty date for any other text.
double DateFieldDate(const QString& text, TDateFieldFormat format);
