// The report period of the data module: the pair of dates that the report runner, the record editor in report
// mode, the charge calculation and the formula calculator set before they run a script, and that the scripts'
// date and register functions read. Each caller sets it before its script runs and does not restore it.
#pragma once

#include "common/report_desc.h"

#include <QString>

class TDbSession;

class TReportPeriod {
public:
    // The period starts as the working month of the session.
    explicit TReportPeriod(const TDbSession& session);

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
    // The period of a report script (SETDATE): From as given, To moved to the last day of its month.
    void SetPeriodDates(double from, double to);

private:
    const TDbSession* session_;
};

// What a report script leaves in the data module for its report besides the period, and the selections the
// user made in the report dialog. All empty when the module is created.
struct TReportMarks {
    QString ReportFileName;       // NAMEFILE: the output file name of the report
    bool ReportTestMode = false;  // TEST: the test mark of the report
    QString ReportTemplateAlias;  // ВЫБРАТЬШАБЛОН: the template alias of the report
    // The columns whose captions and groups SETNAMECOLUMN and SETGROUPCOLUMN change.
    TArrInfoColumn ReportColumnList;
    // The selections of the report dialog: ids each followed by ","; empty means no selection (all selected).
    QString SelectedChargedServices;
    QString SelectedPaidServices;
    QString SelectedBanks;      // payment acceptors
    QString SelectedReasons;    // recalculation reasons
    QString SelectedOperators;
};
