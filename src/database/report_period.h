// The report period of the data module: the pair of dates that the report runner, the record editor in report
// mode, the charge calculation and the formula calculator set before they run a script, and that the scripts'
// date and register functions read. Each caller sets it before its script runs and does not restore it.
#pragma once

#include "common/shell_services.h"

#include <QString>

class TReportPeriod {
public:
    // The period starts as the working month of the shell.
    explicit TReportPeriod(ShellServices& shell);

    double PeriodFrom = 0;    // first date of the period
    double PeriodTo = 0;      // last date of the period as set ("yyyymm" texts give day 1)
    QString PeriodFromMonth;  // "yyyymm" of the first period
    QString PeriodToMonth;    // "yyyymm" of the last period
    QString PeriodFromSql;    // PeriodFrom as "yyyy-mm-dd hh:mm:ss"
    QString PeriodToSql;      // PeriodTo as "yyyy-mm-dd hh:mm:ss"

    // The period becomes the working month: both months the working period, both dates its first day.
    void SetNowDate();
    // From and To are "yyyymm" or "yyyymmdd" texts: the dates are their given days (day 1 when none), the
    // month texts their first six characters.
    void SetDate(const QString& from, const QString& to);

private:
    ShellServices* shell_;
};
