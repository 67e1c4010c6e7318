/*
 * Keeps one report period in three forms: dates, month keys and SQL texts. Each setter fills all
 * six fields, with the SQL texts made from the dates just stored, so changing one field directly
 * leaves the others behind.
 */
#include "database/report_period.h"

#include "common/dates.h"
#include "database/db_session.h"

namespace {
QString SqlText(double date) { return DateTimeToKey(2, QStringLiteral("-"), date); }
}  // namespace

// The session is kept by address and read again by SetNowDate, so it must outlive this object.
TReportPeriod::TReportPeriod(const TDbSession& session) : session_(&session) { SetNowDate(); }

void TReportPeriod::SetNowDate() {
    // The working month of this session (the routines of dates.h read the published one).
    const QString period = DateTimeToKey(1, QString(), session_->Month().WorkDate);
    PeriodFromMonth = period;
    PeriodToMonth = period;
    PeriodFrom = PeriodToDate(period, QStringLiteral("min"));
    PeriodTo = PeriodFrom;
    PeriodFromSql = SqlText(PeriodFrom);
    PeriodToSql = SqlText(PeriodTo);
}

void TReportPeriod::SetDate(const QString& from, const QString& to) {
    PeriodFrom = PeriodToDate(from, QStringLiteral("min"));
    PeriodTo = PeriodToDate(to, QStringLiteral("min"));
    PeriodFromMonth = from.left(6);
    PeriodToMonth = to.left(6);
    PeriodFromSql = SqlText(PeriodFrom);
    PeriodToSql = SqlText(PeriodTo);
}

void TReportPeriod::SetPeriodDates(double from, double to) {
    PeriodFrom = from;
    // Moved before the texts are derived: 10 February 2023 becomes the 28th in PeriodToSql too.
    PeriodTo = MonthEndOf(to);
    PeriodFromMonth = DateTimeToKey(1, QString(), PeriodFrom);
    PeriodToMonth = DateTimeToKey(1, QString(), PeriodTo);
    PeriodFromSql = SqlText(PeriodFrom);
    PeriodToSql = SqlText(PeriodTo);
}
