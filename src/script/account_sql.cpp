// SQL texts of the accounting built-ins: sums, balances, register rows, services and meters.
#include "script/account_sql.h"

#include "common/dates.h"
#include "database/meter_types.h"
#include "platform/tdatetime.h"

namespace {

// Builds the statements of the accounting built-ins without running them: each builder returns
// text lines together with the named parameters they refer to. MakeAccountPeriod turns an account
// id and a date range into days and months; payment statements filter by the days, recalculation
// and register statements by the months. WithDays and WithMonths start many of the statements, and
// the shared body helpers keep the sums for one account and for many on the same conditions. The
// parameters bound must match the names in the text, so a condition and its binding have to change
// together.
const QString kId = QStringLiteral("id");
const QString kD1 = QStringLiteral("d1");
const QString kD2 = QStringLiteral("d2");
const QString kM1 = QStringLiteral("m1");
const QString kM2 = QStringLiteral("m2");
const QString kMonth = QStringLiteral("month");
const QString kService = QStringLiteral("service");

// Drops the time of day first, so a range from 00:00 to 23:59 of one date gives two equal days and
// takes the one-day form of the conditions.
QDate DayOf(double value) {
    int y = 0, m = 0, d = 0;
    tdt::DecodeDate(tdt::DateOf(value), y, m, d);
    return QDate(y, m, d);
}

// Year first and fixed width make text order the same as time order: "202412" sorts before
// "202501". The month range conditions depend on this.
QString MonthOf(const QDate& day) { return day.toString(QStringLiteral("yyyyMM")); }

// The account and the days of the period bound.
sql::Statement WithDays(const TAccountPeriod& p) {
    sql::Statement s;
    s.params.insert(kId, p.AccountId);
    s.params.insert(kD1, p.Day1);
    // :d2 is bound only when the period spans several days. PayDayCondition and PaidServicesSumSql
    // make the same comparison to decide whether their text mentions :d2.
    if (p.Day1 != p.Day2) s.params.insert(kD2, p.Day2);
    return s;
}

// The account and the months of the period bound.
sql::Statement WithMonths(const TAccountPeriod& p) {
    sql::Statement s;
    s.params.insert(kId, p.AccountId);
    s.params.insert(kM1, p.Month1);
    // The months are compared, not the days: 5 to 20 March has two different days but one month,
    // so only :m1 is bound and the text must use the equality form.
    if (p.Month1 != p.Month2) s.params.insert(kM2, p.Month2);
    return s;
}

// Binds the values as :<prefix>1, :<prefix>2... and returns their parameter names.
template <class T>
QStringList BindList(sql::Statement& s, const QString& prefix, const QList<T>& values) {
    // Parameters are stored without the colon, while the returned names carry it for use in the
    // text. Numbering restarts at 1 on each call, so a second list in the same statement needs
    // another prefix or it would overwrite the first one's values.
    QStringList names;
    for (int i = 0; i < values.size(); ++i) {
        const QString name = prefix + QString::number(i + 1);
        s.params.insert(name, values[i]);
        names << QLatin1Char(':') + name;
    }
    return names;
}

// The service ids bound as :s1, :s2...
QStringList BindServices(sql::Statement& s, const QList<int>& services) {
    return BindList(s, QStringLiteral("s"), services);
}

// The account ids bound as :a1, :a2..., as the list "(:a1,:a2...)" without the brackets.
QString BindAccounts(sql::Statement& s, const QList<qint64>& accounts) {
    // Accounts 15 and 22 give ":a1,:a2". The callers put this inside "in (...)", so they need at
    // least one account: MySQL does not accept an empty "in ()".
    return BindList(s, QStringLiteral("a"), accounts).join(QLatin1Char(','));
}

// The day condition of payments on the date part of `pay`.`date`.
QString PayDayCondition(const TAccountPeriod& p) {
    // The first ten characters of a date-time are its "yyyy-mm-dd" part. Without the cut, a
    // payment made at 18:30 on the last day would compare greater than :d2 and be left out.
    if (p.Day1 == p.Day2) return QStringLiteral("left(`pay`.`date`,10)=:d1");
    return QStringLiteral("left(`pay`.`date`,10)>=:d1 and left(`pay`.`date`,10)<=:d2");
}

// What the payments counted in the balance are read from, with the condition on their owner: the same for one
// account and for many.
void PaySumBody(sql::Statement& s, const TAccountPeriod& p, const QString& owners) {
    // The flag test stands in the WHERE part, so despite the left join a payment whose service has
    // no `services` row is not counted: its flag is NULL and the comparison fails.
    s.lines << QStringLiteral("left join `services` on (`pay`.`service`=`services`.`Id`) ")
            << QStringLiteral("WHERE ") + owners << QStringLiteral("and (") + PayDayCondition(p) + QLatin1Char(')')
            << QStringLiteral("and (`services`.`Flag_all`=1)");
}

// The recalculations of the period's months, with the condition on their owner.
void RecalcSumBody(sql::Statement& s, const TAccountPeriod& p, const QString& owners) {
    // `date` is compared with "yyyymm" texts here, so a recalculation belongs to a whole month and
    // the days of the period play no part.
    s.lines << QStringLiteral("WHERE ") + owners;
    if (p.Month1 == p.Month2) s.lines << QStringLiteral(" and (`date`=:m1)");
    else s.lines << QStringLiteral(" and (`date`>=:m1 and `date`<=:m2)");
}

// "sum(`<prefix><id1>`)+sum(`<prefix><id2>`)..." between brackets; the plain column when there are no ids.
QString SumOfColumns(const QString& prefix, const QList<int>& services) {
    // With the prefix "balance", no ids give sum(`balance`), while ids 3 and 7 give
    // (sum(`balance3`)+sum(`balance7`)). The ids become part of column names, which cannot be
    // bound as parameters.
    if (services.isEmpty()) return QStringLiteral("sum(%1)").arg(sql::QuoteName(prefix));
    QStringList parts;
    for (int id : services) parts << QStringLiteral("sum(%1)").arg(sql::QuoteName(prefix + QString::number(id)));
    return QLatin1Char('(') + parts.join(QLatin1Char('+')) + QLatin1Char(')');
}

}  // namespace

TAccountPeriod MakeAccountPeriod(const QString& accountId, const TDateRange& range) {
    TAccountPeriod p;
    bool ok = false;
    const qint64 id = accountId.trimmed().toLongLong(&ok);
    // Text that is not a whole number, including the empty text of a missing account, becomes id 0
    // and raises no error.
    p.AccountId = ok ? id : 0;
    p.Day1 = DayOf(range.Date1);
    p.Day2 = DayOf(range.Date2);
    p.Month1 = MonthOf(p.Day1);
    p.Month2 = MonthOf(p.Day2);
    return p;
}

// Accepts exactly six ASCII digits ending in 01 to 12: "202412" passes, "202413" and "202400" do
// not. The digit test comes first, so the conversion below cannot fail. The year is not checked.
bool IsMonthText(const QString& month) {
    if (month.size() != 6) return false;
    for (QChar c : month)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    const int m = month.mid(4, 2).toInt();
    return m >= 1 && m <= 12;
}

sql::Statement PaySumSql(const TAccountPeriod& p, const QList<int>& services) {
    sql::Statement s = WithDays(p);
    s.lines << QStringLiteral("select sum(`sum`) as `SumResult` from `pay`");
    PaySumBody(s, p, QStringLiteral("(`pay`.`idowner`=:id) "));
    const QStringList ids = BindServices(s, services);
    // Services 3 and 7 give "and ( (`pay`.`service`=:s1) or (`pay`.`service`=:s2))". The outer
    // bracket, opened by the first id and closed after the loop, is essential: without it the "or"
    // would admit payments of other accounts and days.
    for (int i = 0; i < ids.size(); ++i)
        s.lines << (i == 0 ? QStringLiteral("and ( (`pay`.`service`=") : QStringLiteral(" or (`pay`.`service`=")) + ids[i] +
                       QLatin1Char(')');
    if (!ids.isEmpty()) s.lines << QStringLiteral(")");
    return s;
}

sql::Statement RecalcSumSql(const TAccountPeriod& p, int sign, const QList<int>& services) {
    sql::Statement s = WithMonths(p);
    s.lines << QStringLiteral("select sum(`sum`) as `SumResult` from `recalc`");
    RecalcSumBody(s, p, QStringLiteral("(`idowner`=:id) "));
    // 1 keeps increases only and 0 keeps everything; any other value, not just -1, keeps decreases
    // only.
    if (sign == 1) s.lines << QStringLiteral(" and (`Sum`>0)");
    else if (sign != 0) s.lines << QStringLiteral(" and (`Sum`<0)");
    QStringList ids = BindServices(s, services);
    if (!ids.isEmpty()) {
        // Each parameter name is turned into a whole condition in place, and the join then puts
        // them in one bracket so that "or" stays below the owner and month conditions.
        for (QString& id : ids) id = QStringLiteral("Service=") + id;
        s.lines << QStringLiteral(" and (") + ids.join(QStringLiteral(" or ")) + QLatin1Char(')');
    }
    return s;
}

sql::Statement PaySplitSumSql(const TAccountPeriod& p, int service, const QList<int>& subServices) {
    sql::Statement s;
    s.params.insert(kId, p.AccountId);
    // Both days are bound even for a one-day period, because the text below always uses :d1 and
    // :d2. WithDays would leave :d2 out in that case.
    s.params.insert(kD1, p.Day1);
    s.params.insert(kD2, p.Day2);
    QStringList columns;
    // Sub-services 4 and 9 give sum(`sum4`+`sum9`), the parts of a payment kept in its own row.
    // The list must not be empty, or the text would read "sum()".
    for (int id : subServices) columns << sql::QuoteName(QStringLiteral("sum%1").arg(id));
    s.lines << QStringLiteral("select sum(") + columns.join(QLatin1Char('+')) + QStringLiteral(") as `SumResult` from `pay`")
            << QStringLiteral("WHERE `idowner`=:id")
            << QStringLiteral(" and left(`date`,10)>=:d1 and left(`date`,10)<=:d2");
    // A service of 999 or more means no service condition: the parts are summed over payments of
    // every service, and :service is neither mentioned nor bound.
    if (service < 999) {
        s.lines << QStringLiteral(" and `service`=:service");
        s.params.insert(kService, service);
    }
    return s;
}

// Counts payments by the `flag_pen` mark of their service instead of the `Flag_all` mark used by
// PaySumBody. Both days are always bound, as the range form is used for a single day too.
sql::Statement PenaltyPaySumSql(const TAccountPeriod& p) {
    sql::Statement s;
    s.params.insert(kId, p.AccountId);
    s.params.insert(kD1, p.Day1);
    s.params.insert(kD2, p.Day2);
    s.lines << QStringLiteral("select sum(`sum`) as `SumResult` from `pay`")
            << QStringLiteral("left join `services` on (`pay`.`service` = `services`.`Id`) ")
            << QStringLiteral("WHERE `pay`.`idowner`=:id")
            << QStringLiteral(" and left(`pay`.`date`,10)>=:d1 and left(`pay`.`date`,10)<=:d2")
            << QStringLiteral("and `services`.`flag_pen`=1");
    return s;
}

sql::Statement PaidServicesSumSql(const TAccountPeriod& p) {
    sql::Statement s = WithDays(p);
    s.lines << QStringLiteral("select sum(`sum`) as `SumResult` from `servpay`") << QStringLiteral("WHERE `idowner`=:id");
    if (p.Day1 == p.Day2) s.lines << QStringLiteral(" and `date`=:d1");
    else s.lines << QStringLiteral(" and `date`>=:d1 and `date`<=:d2");
    return s;
}

// Returns the payment rows themselves, in id order. A service must have at least one flag of each
// bracket: `flag_sum` with `flag_all` qualifies, `flag_sum` with `flag_pay` alone does not.
sql::Statement PayListSql(const TAccountPeriod& p) {
    sql::Statement s = WithDays(p);
    s.lines << QStringLiteral("select `pay`.* from `pay`")
            << QStringLiteral("left join `services` as `s` on (`pay`.`service` = `s`.`id`) ")
            << QStringLiteral("WHERE `pay`.`idowner`=:id")
            << QStringLiteral(" and ") + PayDayCondition(p)
            << QStringLiteral(" and (`s`.`flag_sum`=1 or `s`.`flag_pay`=1) and (`s`.`flag_nac`=1 or `s`.`flag_all`=1)")
            << QStringLiteral("order by `pay`.`id`");
    return s;
}

sql::Statement RecalcListSql(const TAccountPeriod& p, int mode) {
    sql::Statement s = WithMonths(p);
    s.lines << QStringLiteral("select `service`, `reason`, `sum` from `recalc`") << QStringLiteral("WHERE `idowner`=:id");
    if (p.Month1 == p.Month2) s.lines << QStringLiteral(" and `date`=:m1");
    else s.lines << QStringLiteral(" and (`date`>=:m1 and `date`<=:m2)");
    // Modes 0 and 3 both list everything, 1 lists increases, and any other mode lists decreases.
    // RecalcSumSql differs here: there 3 would mean decreases.
    if (mode == 1) s.lines << QStringLiteral(" and (Sum>0)");
    else if (mode != 0 && mode != 3) s.lines << QStringLiteral(" and (Sum<0)");
    s.lines << QStringLiteral("order by `id`");
    return s;
}

// Reads the register row of the period's first month only; the end of the period has no effect.
// Balances are states of a month, so the months of a longer period are not added up.
sql::Statement BalanceSql(const TAccountPeriod& p, const QList<int>& services) {
    sql::Statement s;
    s.params.insert(kId, p.AccountId);
    s.params.insert(kM1, p.Month1);
    s.lines << QStringLiteral("select ") + SumOfColumns(QStringLiteral("balance"), services) +
                   QStringLiteral(" as `SumResult` from `reg_accounts`")
            << QStringLiteral("WHERE `idowner`=:id and `date`=:m1");
    return s;
}

// ---- the same sums of many accounts

sql::Statement PaySumsSql(const TAccountPeriod& p, const QList<qint64>& accounts) {
    sql::Statement s = WithDays(p);
    // WithDays has bound a single account, but this text names its owners as :a1, :a2 and has no
    // :id, so the binding is taken out again.
    s.params.remove(kId);
    s.lines << QStringLiteral("select `pay`.`idowner` as `owner`, sum(`sum`) as `SumResult` from `pay`");
    PaySumBody(s, p, QStringLiteral("`pay`.`idowner` in (") + BindAccounts(s, accounts) + QStringLiteral(") "));
    // An account without matching payments yields no group and so no row. The reader has to match
    // rows by `owner` and take a missing one as 0.
    s.lines << QStringLiteral("group by `pay`.`idowner`");
    return s;
}

sql::Statement RecalcSumsSql(const TAccountPeriod& p, const QList<qint64>& accounts) {
    sql::Statement s = WithMonths(p);
    s.params.remove(kId);
    // One pass gives the three sums RecalcSumSql would need three statements for. Recalculations
    // of 100 and -30 give `SumResult` 70, `SumUp` 100 and `SumDown` -30. An account with no
    // increases gets NULL in `SumUp`, not 0, because the sum then has only NULLs.
    s.lines << QStringLiteral("select `idowner` as `owner`, sum(`sum`) as `SumResult`,")
            << QStringLiteral("sum(if(`Sum`>0, `sum`, null)) as `SumUp`, sum(if(`Sum`<0, `sum`, null)) as `SumDown`")
            << QStringLiteral("from `recalc`");
    RecalcSumBody(s, p, QStringLiteral("`idowner` in (") + BindAccounts(s, accounts) + QStringLiteral(") "));
    s.lines << QStringLiteral("group by `idowner`");
    return s;
}

sql::Statement BalanceSumsSql(const TAccountPeriod& p, const QList<qint64>& accounts) {
    sql::Statement s;
    s.params.insert(kM1, p.Month1);
    s.lines << QStringLiteral("select `idowner` as `owner`, sum(`balance`) as `SumResult` from `reg_accounts`")
            << QStringLiteral("WHERE `idowner` in (") + BindAccounts(s, accounts) + QStringLiteral(") and `date`=:m1")
            << QStringLiteral("group by `idowner`");
    return s;
}

// `balanceColumns` goes into the text unchanged, so the caller must pass a finished, already
// quoted column list.
sql::Statement BalanceListSql(const TAccountPeriod& p, const QString& balanceColumns) {
    sql::Statement s;
    s.params.insert(kId, p.AccountId);
    s.params.insert(kM1, p.Month1);
    s.lines << QStringLiteral("select ") + balanceColumns + QStringLiteral(" from `reg_accounts`")
            << QStringLiteral("WHERE (`idowner`=:id)  and (`date`=:m1)");
    return s;
}

sql::Statement PenaltySql(const TAccountPeriod& p) {
    sql::Statement s = WithMonths(p);
    s.lines << QStringLiteral("select sum(`peni_month`) as `SumResult` from `reg_accounts`")
            << QStringLiteral("WHERE `idowner`=:id");
    if (p.Month1 == p.Month2) s.lines << QStringLiteral(" and `date`=:m1");
    else s.lines << QStringLiteral(" and `date`>=:m1 and `date`<=:m2");
    return s;
}

// The two columns that pick out an account's row of one month, as values for a statement built
// elsewhere; `month` is in the "yyyymm" form of the register.
sql::ColumnValues RegisterRowCondition(qint64 accountId, const QString& month) {
    return {{QStringLiteral("idowner"), accountId}, {QStringLiteral("date"), month}};
}

sql::Statement ReadVolumeSql(qint64 accountId, int service, const QString& month) {
    sql::Statement s;
    // Service 5 reads the column `volume5`: the register keeps a column per service, so the id
    // goes into the quoted name and only account and month are bound.
    s.lines << QStringLiteral("select %1 from `reg_accounts`").arg(sql::QuoteName(QStringLiteral("volume%1").arg(service)))
            << QStringLiteral("where `idowner`=:id and `date`=:month");
    s.params.insert(kId, accountId);
    s.params.insert(kMonth, month);
    return s;
}

sql::Statement ArchivedTariffSql(qint64 accountId, int service, const QString& month) {
    sql::Statement s;
    s.lines << QStringLiteral("select %1 from `reg_accounts`").arg(sql::QuoteName(QStringLiteral("tarif%1").arg(service)))
            << QStringLiteral("WHERE (`idowner`=:id) ") << QStringLiteral(" and (`date`=:month)");
    s.params.insert(kId, accountId);
    s.params.insert(kMonth, month);
    return s;
}

sql::Statement ServiceColumnSql(const QString& column, int service) {
    sql::Statement s;
    s.lines << QStringLiteral("select ") + sql::QuoteName(column) << QStringLiteral("from `services`")
            << QStringLiteral("where `id`=:service");
    s.params.insert(kService, service);
    return s;
}

sql::Statement MeterListSql(qint64 accountId, int service, bool closed, double workMonthStart) {
    sql::Statement s;
    s.lines << QStringLiteral("select * from `counters`") << QStringLiteral("WHERE `idowner`=:id");
    s.params.insert(kId, accountId);
    // Any negative service lists the meters of all services; 0 is still a filter.
    if (service >= 0) {
        s.lines << QStringLiteral(" and `service`=:service");
        s.params.insert(kService, service);
    }
    if (!closed) {
        // A meter still in use has an empty end date, stored either as zeros or as 1899-12-30, day
        // zero of TDateTime, so both forms are tested. Meters ended during the working month stay
        // listed: with a month starting on 1 March, an end on 15 March passes and one on 28
        // February does not.
        s.lines << QStringLiteral(" and ((`date_end`='0000-00-00 00:00:00') or (`date_end`='1899-12-30')")
                << QStringLiteral(" or (`date_end`>=:monthstart))");
        s.params.insert(QStringLiteral("monthstart"), tdt::ToSqlDate(workMonthStart) + QStringLiteral(" 00:00:00"));
    }
    s.lines << QStringLiteral("order by `service`, `number`, `id`");
    return s;
}

sql::Statement MeterReadingsSql(qint64 ownerId, int service, int number, const QString& month) {
    sql::Statement s;
    // A reading's `IdOwner` is the meter, and the meter's `idowner` is what `ownerId` is compared
    // with. Descending order with the limit gives the newest reading up to the month, then the one
    // before it: for readings of 202401, 202402 and 202404, month 202403 returns 202402 and
    // 202401. Fewer than two rows are possible.
    s.lines << QStringLiteral("select i.*, c.* from `countersval` as i")
            << QStringLiteral("left join `counters` as c on (i.IdOwner = c.Id) ")
            << QStringLiteral("where c.idowner=:owner") << QStringLiteral(" and c.Service=:service and c.Number=:number")
            << QStringLiteral(" and i.date_month<=:month") << QStringLiteral("order by i.date_month desc")
            << QStringLiteral("limit 2");
    s.params.insert(QStringLiteral("owner"), ownerId);
    s.params.insert(kService, service);
    s.params.insert(QStringLiteral("number"), number);
    s.params.insert(kMonth, month);
    return s;
}

QString ReadingInfoColumn(const QString& what) {
    // Case and outer spaces are ignored. Whatever is asked, the result is one of five fixed column
    // names; an unknown or empty word gives `date_in`.
    const QString w = what.trimmed().toLower();
    if (w == QLatin1String("month")) return QStringLiteral("date_month");
    if (w == QLatin1String("value")) return QStringLiteral("value");
    if (w == QLatin1String("info")) return QStringLiteral("info");
    if (w == QLatin1String("author")) return QStringLiteral("author");
    return QStringLiteral("date_in");
}
