// SQL texts of the accounting built-ins that read sums, balances, registers, services and meters of the current
// account. Each builder is a pure function: it returns an sql::Statement (the lines and the values to bind), so
// the texts can be checked without a server.
//
// Values are bound as parameters: the account id (as a number), the day and month bounds of the period, service
// ids, months. Column names built from service ids ("`sum5`", "`balance3`") are made of integers and written
// into the text. Payments are compared on whole days: the date part of `pay`.`date` against the first and last
// day of the period, so a payment made late on the period's last day still counts.
#pragma once

#include "platform/sql.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

struct TDateRange;

// The account and period a built-in works on.
struct TAccountPeriod {
    qint64 AccountId = 0;  // `accounts`.`id` of the current account
    QDate Day1;            // first and last day of the period
    QDate Day2;
    QString Month1;  // the months of Day1 and Day2, "yyyymm"
    QString Month2;
};

// The account id text read as a number (0 when it is empty or no number) and the days and months of the range.
TAccountPeriod MakeAccountPeriod(const QString& accountId, const TDateRange& range);

// A month text from a script is six digits "yyyymm" (a month 01..12).
bool IsMonthText(const QString& month);

// ---- sums and lists of the period

// Payments of services that count in the balance, all or of the listed services.
sql::Statement PaySumSql(const TAccountPeriod& p, const QList<int>& services);
// Recalculations: Sign 0 all, 1 increases, any other reductions; of the listed services when any.
sql::Statement RecalcSumSql(const TAccountPeriod& p, int sign, const QList<int>& services);
// The sum of the split columns `sum<N>` of the sub-services over the payments of one service (all services
// when Service is 999 or more).
sql::Statement PaySplitSumSql(const TAccountPeriod& p, int service, const QList<int>& subServices);
// Payments of services that carry penalties.
sql::Statement PenaltyPaySumSql(const TAccountPeriod& p);
// Amounts of paid (extra) services, `servpay`.
sql::Statement PaidServicesSumSql(const TAccountPeriod& p);
// The payment rows of charged or paid services, for the per-service list, in the order they were entered.
sql::Statement PayListSql(const TAccountPeriod& p);
// Recalculation rows (service, reason, sum) in the order they were entered: Mode 1 increases, 0 and 3 all, any
// other reductions.
sql::Statement RecalcListSql(const TAccountPeriod& p, int mode);
// The balance of the period's first month, total or of the listed services.
sql::Statement BalanceSql(const TAccountPeriod& p, const QList<int>& services);
// The balance columns (the data module's "`balance1`,`balance2`..." list) of the period's first month.
sql::Statement BalanceListSql(const TAccountPeriod& p, const QString& balanceColumns);
// Penalty charged in the register months of the period.
sql::Statement PenaltySql(const TAccountPeriod& p);

// ---- the same sums of many accounts at once (the period's, its account left aside): a row per account that has
// any, its id `owner`, the sum `SumResult`; an account without a row has the sum 0, as the single account's
// statement reads NULL then. Conditions are those of the single account's statement without services.
sql::Statement PaySumsSql(const TAccountPeriod& p, const QList<qint64>& accounts);
// RecalcSumSql's sums of Sign 0 (`SumResult`), 1 (`SumUp`) and any other (`SumDown`).
sql::Statement RecalcSumsSql(const TAccountPeriod& p, const QList<qint64>& accounts);
sql::Statement BalanceSumsSql(const TAccountPeriod& p, const QList<qint64>& accounts);

// ---- the register row of one month

// The condition of the account's register row of a month (`idowner` and `date`, bound). The month must be six
// digits (IsMonthText).
sql::ColumnValues RegisterRowCondition(qint64 accountId, const QString& month);
// `volume<Service>` of the account's register row of a month.
sql::Statement ReadVolumeSql(qint64 accountId, int service, const QString& month);
// `tarif<Service>` of the account's register row of a month.
sql::Statement ArchivedTariffSql(qint64 accountId, int service, const QString& month);

// ---- services and meters

// A column of a `services` row; Column must be a column of the table (the caller checks it).
sql::Statement ServiceColumnSql(const QString& column, int service);
// The account's meters, of one service when Service is 0 or more. Unless Closed, only meters still working in
// the working month: not removed ('0000-00-00', '1899-12-30') or removed on or after its first day.
sql::Statement MeterListSql(qint64 accountId, int service, bool closed, double workMonthStart);
// The two latest readings of a flat meter up to a month, newest first.
sql::Statement MeterReadingsSql(qint64 ownerId, int service, int number, const QString& month);
// The reading column a reading-info request names: "date" `date_in`, "month" `date_month`, "value", "info",
// "author"; any other text `date_in`.
QString ReadingInfoColumn(const QString& what);
