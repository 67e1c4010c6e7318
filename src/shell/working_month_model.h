// The decisions and the one write of the working-month window, apart from its widgets.
#pragma once

#include <QString>

class TDbSession;

// Year and month of a working date (taken from its "yyyymmdd" text).
struct TLoadedPeriod {
    int Year = 0;
    int Month = 0;
};
TLoadedPeriod LoadedPeriodOf(double workDate);
// "Ok" of the first page: the year or the month differs from the loaded period.
bool SetMonthOkEnabled(int year, int month, const TLoadedPeriod& loaded);
// "Ok" of the second page: the typed text equals the code (case-sensitive), or the code is switched off.
bool RollBackOkEnabled(const QString& typed, const QString& code, bool codeSwitchedOff);
// The stored form of a month: its first day "yyyy-mm-01 00:00:00".
QString WorkingMonthSQL(int year, int month);
// The question before setting: "Хотите изменить расчетную дату на", a line break, "<month> <year> <Year> ?".
QString SetMonthQuestion(const QString& monthName, int year, const QString& yearWord);
// The message of a register that already holds balances.
QString SetMonthRefusedText();
// Writes `setup`.`date_calc` of row 1 (one statement, committed); false after an error box.
bool WriteWorkingMonth(TDbSession& dm, const QString& sqlDate);

