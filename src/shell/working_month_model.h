// The decisions and the one write of the working-month window, apart from its widgets.
#pragma once

#include "database/model_result.h"

#include <QString>

class TDbSession;
class TRegisters;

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
// The same day a month before a date; 0 when there is no month before it.
double MonthBefore(double date);
// The first day of the month before the working month, the month a roll-back goes back to; refused ("Не могу
// определить предыдущий месяц!!!") when there is none.
ModelResult<double> RollBackDate(double workDate);
// Whether the register holds balances (their sum over the archive is not zero); refused with the server's text.
ModelResult<bool> RegisterHoldsBalances(TRegisters& registers);
// Whether the register has the archive of a period ("yyyymm"); refused with the server's text.
ModelResult<bool> ArchiveExists(TRegisters& registers, const QString& period);
// Writes the month's first day into `setup`.`date_calc` of row 1 with the open month's row of `work_month` (one
// change, committed: database/open_month.h, WriteBaseMonth), then makes it the session's working date: the session replaces its month state whole and the shell shows the new date. Refused
// with the caption of "ErrCorTableEntries", "\"setup\" " and the server's text; shown already when the session
// could not connect. Nothing changes when it is not done.
ModelResult<void> WriteWorkingMonth(TDbSession& dm, int year, int month);

