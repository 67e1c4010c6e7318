// Register reads and sums: an account's archived values and sums from the monthly register
// reg_accounts for closed months and from the live tables for the working month, charges (archived or computed
// now through the charge calculator), recalculations, payments and their per-service split, counts and dates of
// the register, the penalty settings and the scripts' universal archive reg_uni.
#include "database/registers_read.h"

#include "common/service_list.h"
#include "common/captions.h"
#include "common/dates.h"
#include "common/messages.h"
#include "common/numbers.h"
#include "common/text_helpers.h"
#include "database/charges.h"
#include "database/db_session.h"
#include "database/meter_types.h"
#include "database/registers.h"
#include "database/table_catalog.h"

#include <algorithm>
#include <cmath>

namespace regread {

namespace {
// The register condition on one month or a range of months.
QString MonthCondition(bool oneMonth) {
    // A one-month statement has no :to in its text, though RetSumArcNac and RetListArcNac pass
    // that value in either case. Months in "yyyymm" form sort in calendar order, 202312 before
    // 202401, so a plain comparison of the column covers a range across a year end.
    return oneMonth ? QStringLiteral(" and `date`=:from") : QStringLiteral(" and `date`>=:from and `date`<=:to");
}
}  // namespace


// These columns cannot be summed, so RetArchive reads them as they stand; a text column left out
// of this list would go through sum() there. The comparison is exact, so the name has to be in
// lower case already.
bool IsArchiveTextField(const QString& field) {
    return field == QLatin1String("first_name") || field == QLatin1String("last_name") ||
           field == QLatin1String("middle_name") || field == QLatin1String("comment");
}

// The prefix tests take in the per-service columns too: "balance", "balance7" and "sum12" all
// pass, while "volume7" does not. RetArchive uses the answer to decide whether the working month
// is read from the register or from `accounts`.
bool IsArchiveAmountField(const QString& field) {
    return field.startsWith(QLatin1String("balance")) || field.startsWith(QLatin1String("sum")) ||
           field == QLatin1String("peni_sum") || field == QLatin1String("peni_month") ||
           field == QLatin1String("peni_pay");
}

// Dates are counted in days, so adding 1 to the last day gives the first day of the next month:
// "202402" becomes 2024-02-01 and 2024-03-01. The payment statements compare with >= the first and
// < the second.
TPayDays PaymentDays(const QString& month) {
    const double first = PeriodToDate(month, QStringLiteral("min"));
    const double last = PeriodToDate(month, QStringLiteral("max"));
    // Zero marks a month that could not be read. Without this return, 0 + 1 would be formatted as
    // if it were a real date.
    if (first == 0 || last == 0) return {};
    return {DateToSQL(first), DateToSQL(last + 1)};
}

// The list has to end with a comma: "3,7," splits into "3", "7" and an empty tail and gives 3 and
// 7, while "3,7" gives only 3.
QList<int> ServiceIdList(const QString& list) {
    QList<int> ids;
    const QStringList items = list.split(QLatin1Char(','));
    // Every id is followed by ","; what follows the last "," is no item.
    for (int i = 0; i + 1 < items.size(); ++i) {
        bool ok = false;
        const int id = items.at(i).trimmed().toInt(&ok);
        // A failed conversion returns 0, so the flag is what keeps a bad item from entering the
        // list as service 0.
        if (ok) ids << id;
    }
    return ids;
}

// A sum gives one row, with NULL when no month matches, while a text column gives a row for each
// month and the reader takes the first. The column name cannot be a bound parameter, so it is
// written in through QuoteName.
QStringList ArchiveLines(const QString& field, bool textField, bool oneMonth) {
    QStringList lines;
    lines << (textField ? QStringLiteral("select %1").arg(sql::QuoteName(field))
                        : QStringLiteral("select sum(%1) as `SumResult`").arg(sql::QuoteName(field)))
          << QStringLiteral("from `reg_accounts`") << QStringLiteral("WHERE `idowner`=:account")
          << (oneMonth ? QStringLiteral(" and `date`=:from") : QStringLiteral(" and (`date`>=:from and `date`<=:to)"));
    // The text of a range is that of its earliest month.
    if (textField && !oneMonth) lines << QStringLiteral("order by `date`");
    return lines;
}

QStringList AccountColumnLines(const QString& field) {
    return {QStringLiteral("select %1 from `accounts` where `id`=:account").arg(sql::QuoteName(field))};
}

// There is no sum() here, so the column keeps its own type for FieldValue, and the caller can tell
// a missing row from a stored zero by the row count.
QStringList ArchiveVarLines(const QString& field) {
    return {QStringLiteral("select %1 from `reg_accounts`").arg(sql::QuoteName(field)),
            QStringLiteral("where `idowner`=:account and `date`=:month")};
}

// The column name is made from the id, so service 4 reads `volume4`. RetRegAccountsItems lists
// such a column for each charged service.
QStringList VolumeLines(int serviceId) {
    return {QStringLiteral("select %1 from `reg_accounts`").arg(sql::QuoteName(QStringLiteral("volume%1").arg(serviceId))),
            QStringLiteral("where `idowner`=:account and `date`=:month")};
}

// A blank condition leaves out the where line, and the sum then runs over the whole register, all
// accounts and all months.
QStringList SumArcLines(const QString& field, const QString& condition) {
    QStringList lines{QStringLiteral("select sum(%1) as `SumResult` from `reg_accounts`").arg(sql::QuoteName(field))};
    if (!condition.trimmed().isEmpty()) lines << QStringLiteral("where ") + condition;
    return lines;
}

QStringList CountArcLines(bool oneAccount) {
    QStringList lines{QStringLiteral("select count(*) as `CountResult` from `reg_accounts`")};
    if (oneAccount) lines << QStringLiteral("WHERE `idowner`=:account");
    return lines;
}

QStringList IsArchiveLines(bool oneAccount) {
    QStringList lines{QStringLiteral("select count(*) as `CountResult` from `reg_accounts`"),
                      QStringLiteral("where `date`=:month")};
    if (oneAccount) lines << QStringLiteral("and `idowner`=:account");
    return lines;
}

// MySQL does not tell column names apart by case, so `IdOwner` and `Date` are the same columns the
// other statements write in lower case.
QStringList OkArchiveLines() {
    return {QStringLiteral("select count(*) as `CountResult` from `reg_accounts`"),
            QStringLiteral("where `IdOwner`=:account and `Date`=:month")};
}

// Sorting by month with a limit of one gives the earliest month. When nothing is archived there is
// no row at all, which DateWork tests for; min() would return one row holding NULL.
QStringList DateWorkLines(bool oneAccount) {
    QStringList lines{QStringLiteral("select `date` from `reg_accounts`")};
    if (oneAccount) lines << QStringLiteral("WHERE `idowner`=:account");
    lines << QStringLiteral("order by `date`") << QStringLiteral("limit 1");
    return lines;
}

// The table may be any that has `idowner` and `date` columns. Its name is quoted as an identifier,
// but the expression goes inside sum() unchanged, so it must be valid SQL for one row.
QStringList SumRegisterLines(const QString& table, const QString& expression, bool oneMonth) {
    return {QStringLiteral("select sum(") + expression + QStringLiteral(") as `SumResult` from ") + sql::QuoteName(table),
            QStringLiteral("where `idowner`=:owner"),
            oneMonth ? QStringLiteral("and `date`=:from") : QStringLiteral("and `date`>=:from and `date`<=:to")};
}

QStringList ReadTableLines(const QString& table, bool oneRow) {
    QStringList lines{QStringLiteral("select * from %1").arg(sql::QuoteName(table))};
    if (oneRow) lines << QStringLiteral("where `id`=:id");
    return lines;
}

// Services 3 and 7 give (sum(`sum3`)+sum(`sum7`)). An empty list does not mean zero: it selects
// the total column `sum`. If no row matches, each part is NULL, so the whole sum is NULL and is
// read as 0.
QStringList ArcChargesLines(const std::vector<int>& services, bool oneMonth) {
    QString expression;
    if (services.empty()) {
        expression = QStringLiteral("sum(`sum`)");
    } else {
        QStringList sums;
        for (const int service : services)
            sums << QStringLiteral("sum(%1)").arg(sql::QuoteName(QStringLiteral("sum%1").arg(service)));
        expression = QLatin1Char('(') + sums.join(QLatin1Char('+')) + QLatin1Char(')');
    }
    return {QStringLiteral("select ") + expression + QStringLiteral(" as `SumResult` from `reg_accounts` where `idowner`=:account"),
            MonthCondition(oneMonth)};
}

// The columns arrive as a ready quoted list. With none, the text would be a select without
// columns, so an empty result tells the caller to send nothing.
QStringList ArcChargeColumnsLines(const QString& sumColumns, bool oneMonth) {
    if (sumColumns.isEmpty()) return {};
    return {QStringLiteral("select ") + sumColumns + QStringLiteral(" from `reg_accounts`"), QStringLiteral("WHERE `idowner`=:account"),
            MonthCondition(oneMonth)};
}

QStringList MonthChargesLines(int serviceId) {
    const QString expression =
        serviceId == -1 ? QStringLiteral("sum(`sum`)")
                        : QStringLiteral("sum(%1)").arg(sql::QuoteName(QStringLiteral("sum%1").arg(serviceId)));
    return {QStringLiteral("select ") + expression + QStringLiteral(" as `SumResult` from `reg_accounts`"),
            QStringLiteral("WHERE `idowner`=:account"), QStringLiteral(" and `date`=:month")};
}

// With rows of 100 and -30, kind 0 gives the net 70, kind 1 gives 100 and kind 2 gives -30.
// Service 0 counts as a real service here, and only a negative id means all of them.
QStringList RecalcLines(int kind, int serviceId) {
    QStringList lines{QStringLiteral("select sum(`sum`) as `SumResult` from `recalc`"),
                      QStringLiteral("WHERE idowner=:account"), QStringLiteral(" and date=:month")};
    if (kind == 1) lines << QStringLiteral(" and (Sum>0)");
    else if (kind > 1) lines << QStringLiteral(" and (Sum<0)");
    if (serviceId >= 0) lines << QStringLiteral(" and `Service`=:service");
    return lines;
}

QStringList PaymentLines(int payService, int splitService) {
    QStringList lines;
    // Without a split service the whole amount of the payment is summed. The test on
    // `serv`.`Flag_all` stands in the where part, so a payment whose service has no row in
    // `services` drops out despite the left join. Both tables are in play, so the filter columns
    // carry their table name.
    if (splitService == -1) {
        lines << QStringLiteral("select sum(`sum`) as `SumResult` from `pay`")
              << QStringLiteral("left join `services` as `serv` on (`pay`.`service` = `serv`.`Id`) ")
              << QStringLiteral("WHERE (`pay`.`idowner`=:account) ")
              << QStringLiteral("and `pay`.`date`>=:first and `pay`.`date`<:next")
              << QStringLiteral("and `serv`.`Flag_all`=1");
        if (payService >= 0) lines << QStringLiteral("and `pay`.`service`=:payservice");
    } else {
        // The split amount is a column of the payment row itself, `sum5` for service 5, so no join
        // is needed and `Flag_all` plays no part.
        lines << QStringLiteral("select sum(%1) as `SumResult` from `pay`").arg(sql::QuoteName(QStringLiteral("sum%1").arg(splitService)))
              << QStringLiteral("WHERE (`idowner`=:account) ")
              << QStringLiteral("and (`date`>=:first and `date`<:next)");
        if (payService >= 0) lines << QStringLiteral("and (`Service`=:payservice)");
    }
    return lines;
}

// Two services give "and ( (`Service`=:peni1) or (`Service`=:peni2) )". The outer brackets matter
// because "and" binds tighter than "or": without them the second service would bring in payments
// of other accounts and other months.
QStringList PenaltyPaymentLines(int serviceCount) {
    QStringList lines{QStringLiteral("select sum(`sum`) as `SumResult` from `pay`"),
                      QStringLiteral("left join `services` as `Serv` on (`pay`.`Service` = `Serv`.`Id`) "),
                      QStringLiteral("WHERE (`pay`.`idowner`=:account) "),
                      QStringLiteral("and (`pay`.`date`>=:first and `pay`.`date`<:next)")};
    for (int k = 1; k <= serviceCount; ++k)
        lines << (k == 1 ? QStringLiteral("and ( (`Service`=:peni1)")
                         : QStringLiteral(" or (`Service`=:peni") + QString::number(k) + QLatin1Char(')'));
    // This closes the bracket opened for the first service, so it is written only when there was
    // one.
    if (serviceCount > 0) lines << QStringLiteral(")");
    return lines;
}

// The expression is a ready text such as `sum3`+`sum7`, so one payment's split columns come back
// as a single total.
QStringList PaySplitLines(const QString& sumExpression) {
    if (sumExpression.isEmpty()) return {};
    return {QStringLiteral("select sum(") + sumExpression + QStringLiteral(") as `SumResult` from `pay`"),
            QStringLiteral("WHERE `id`=:id")};
}

QStringList ServiceColumnLines(const QString& field) {
    return {QStringLiteral("select %1 from `services`").arg(sql::QuoteName(field)), QStringLiteral("WHERE `id`=:service")};
}

QStringList PenaltySettingsLines() { return {QStringLiteral("select * from `setup` WHERE `id`=1")}; }

// "between" includes both ends, as the >= and <= pairs of the other statements do. The date test
// comes first after "where" and so has no "and" before it.
QStringList UniArchiveLines(bool oneDate) {
    return {QStringLiteral("select sum(`value`) as `SumResult` from `reg_uni`"), QStringLiteral("where"),
            oneDate ? QStringLiteral("`date`=:from") : QStringLiteral("(`date` between :from and :to)"),
            QStringLiteral("and `owner`=:owner and `alias`=:alias and `field`=:field")};
}

}  // namespace regread

namespace {

using namespace regread;

// These are the placeholder names without the colon. They have to match the texts built in
// regread, since the values are bound by name.
const QString kAccount = QStringLiteral("account");
const QString kMonth = QStringLiteral("month");
const QString kFrom = QStringLiteral("from");
const QString kTo = QStringLiteral("to");

// The month a routine works on: an empty text is the session's working month.
QString MonthOrWork(const TDbSession& db, const QString& month) {
    return month.isEmpty() ? WorkPeriod(db.Month().WorkDate) : month;
}

// The first row's sum (0 for no row or a NULL sum).
double SumOf(const sql::Dataset& ds) { return ds.IsEmpty() ? 0.0 : ds.AsFloat(0); }
// The amount of a money column's sum: the server's exact decimal text read as kopecks (0 for no row or NULL).
Money MoneyOf(const sql::Dataset& ds) { return ds.IsEmpty() ? Money() : Money::FromServerText(ds.AsBytes(0)); }
int CountOf(const sql::Dataset& ds) { return ds.IsEmpty() ? 0 : static_cast<int>(ds.AsInteger(0)); }

// A column of the dataset's current row as a value of the column's own kind.
Value FieldValue(const sql::Dataset& ds, int index) {
    // NULL is kept as a null value, apart from 0 and empty text, so it is tested before the kind
    // of the column is looked at.
    if (ds.IsNull(index)) return Value::Null();
    switch (ds.Field(index).kind) {
    case sql::FieldKind::Integer: return Value::Integer(ds.AsInteger(index));
    // The wide form keeps values that do not fit into an ordinary integer.
    case sql::FieldKind::LargeInt: return Value::Integer(ds.AsInteger(index), IntWidth::Int64);
    case sql::FieldKind::Boolean: return Value::Logical(ds.AsInteger(index) != 0);
    case sql::FieldKind::Float: return Value(ds.AsFloat(index));
    case sql::FieldKind::Date:
    case sql::FieldKind::DateTime:
    case sql::FieldKind::Time: return Value::Date(ds.AsDateTime(index));
    // Kinds not named above go out as text.
    default: return Value(ds.AsString(index));
    }
}

QVariantMap PayParams(const TDbSession& db, const QString& accountId, const QString& month) {
    // A month that cannot be read leaves both day limits empty. RetSumOpl and RetSumOplPeni add
    // their service parameters to this map.
    const TPayDays days = PaymentDays(MonthOrWork(db, month));
    return {{kAccount, accountId}, {QStringLiteral("first"), days.First}, {QStringLiteral("next"), days.Next}};
}

}  // namespace

// ---- register values

void TRegisters::RetArchive(const QString& accountId, const QString& field, const QString& monthFrom,
                         const QString& monthTo, Value& value) {
    // The result is set before any read, so it already holds 0 if a query throws.
    value = Value(0);
    const QString name = LowerText(field);
    const QString from = MonthOrWork(db_, monthFrom);
    // An empty end month means the start month alone. With both empty and 202405 as the working
    // month, the read covers just 202405.
    const QString to = monthTo.isEmpty() ? from : monthTo;
    const bool text = IsArchiveTextField(name);
    const bool amount = IsArchiveAmountField(name);
    // For the working month a field that is not an amount, such as a name or a volume, is taken
    // from the live `accounts` row. Amounts are read from the register in that month too. Only the
    // start month is compared.
    if (from == WorkPeriod(db_.Month().WorkDate) && !amount) {
        RetAccounts(accountId, name, value);
        return;
    }
    auto ds = db_.OpenRead(ArchiveLines(name, text, from == to), {{kAccount, accountId}, {kFrom, from}, {kTo, to}});
    // A missing row gives empty text here, not 0, so the value has the same type whether or not
    // the month is archived.
    if (text) value = Value(ds->IsEmpty() ? QString() : ds->AsString(0));
    else value = Value(SumOf(*ds));
}

// Months are chosen as in RetArchive, but the register is read even for the working month, and the
// sum is taken from the server's decimal text instead of a double. The field must be a column that
// can be summed.
Money TRegisters::ArchiveSum(const QString& accountId, const QString& field, const QString& monthFrom,
                             const QString& monthTo) {
    const QString from = MonthOrWork(db_, monthFrom);
    const QString to = monthTo.isEmpty() ? from : monthTo;
    return MoneyOf(*db_.OpenRead(ArchiveLines(LowerText(field), false, from == to),
                                 {{kAccount, accountId}, {kFrom, from}, {kTo, to}}));
}

void TRegisters::RetAccounts(const QString& accountId, const QString& field, Value& value) {
    value = Value(0);
    // Any result but 0 ends the call with the value at 0, before a select on that column is sent.
    if (TTableCatalog(db_).FindRecSQL(QStringLiteral("accounts"), field) != 0) return;
    auto ds = db_.OpenRead(AccountColumnLines(LowerText(field)), {{kAccount, accountId}});
    if (ds->IsEmpty()) return;
    // Integers and floats keep their type and everything else becomes text, so a caller never gets
    // a date or logical value from here, as it can from RetArchiveVar.
    const QString letter = sql::FieldKindLetter(ds->Field(0).kind);
    if (letter == QLatin1String("N")) value = Value::Integer(ds->AsInteger(0));
    else if (letter == QLatin1String("F")) value = Value(ds->AsFloat(0));
    else value = Value(ds->AsString(0));
}

// The register is read even for the working month, unlike in RetArchive. The value is set only
// when exactly one row matches; none or several leave it as empty text.
void TRegisters::RetArchiveVar(const QString& accountId, const QString& field, const QString& month, Value& value) {
    value = Value(QString());
    auto ds = db_.OpenRead(ArchiveVarLines(LowerText(field)), {{kAccount, accountId}, {kMonth, MonthOrWork(db_, month)}});
    if (ds->RecordCount() == 1) value = FieldValue(*ds, 0);
}

// The result is a double and not Money, because volumes are kept with five decimals and Money
// counts in kopecks.
double TRegisters::ReadVolume(const QString& accountId, const QString& month, int serviceId) {
    auto ds = db_.OpenRead(VolumeLines(serviceId), {{kAccount, accountId}, {kMonth, MonthOrWork(db_, month)}});
    return SumOf(*ds);
}

// No parameters are passed with the statement, so any values the condition needs must already
// stand in its text.
Money TRegisters::SumArc(const QString& field, const QString& condition) {
    return MoneyOf(*db_.OpenRead(SumArcLines(LowerText(field), condition)));
}

// Zero or a negative id counts the rows of the whole register. A row is one account in one month,
// so this is not a number of accounts.
int TRegisters::CountArc(int accountId) {
    return CountOf(*db_.OpenRead(CountArcLines(accountId > 0), {{kAccount, accountId}}));
}

// With an empty account a single row of any account in that month is enough for true, so the
// answer does not show that all accounts are archived.
bool TRegisters::IsArchive(const QString& month, const QString& accountId) {
    return CountOf(*db_.OpenRead(IsArchiveLines(!accountId.isEmpty()),
                             {{kMonth, MonthOrWork(db_, month)}, {kAccount, accountId}})) > 0;
}

// An empty account id does not widen the check to the whole register as it does in IsArchive,
// since the account condition is part of the text in every case.
bool TRegisters::OkArchive(const QString& accountId, const QString& month) {
    return CountOf(*db_.OpenRead(OkArchiveLines(), {{kAccount, accountId}, {kMonth, MonthOrWork(db_, month)}})) > 0;
}

double TRegisters::DateWork(const QString& accountId) {
    auto ds = db_.OpenRead(DateWorkLines(!accountId.isEmpty()), {{kAccount, accountId}});
    if (!ds->IsEmpty()) {
        const double date = PeriodToDate(ds->AsString(0), QStringLiteral("min"));
        // A stored month that cannot be read gives 0 and falls through to the first day of the
        // working month, the same answer as for an empty register. An earliest month of 202311
        // gives 1 November 2023.
        if (date != 0) return date;
    }
    return WorkPeriodDate(db_.Month().WorkDate, QStringLiteral("min"));
}

// The expression is written by the caller and may fail on the server, so the error is caught here
// instead of being passed on. A result of 0 can thus be a real sum or a failed statement; the
// failure is also reported through MarkError and a message.
double TRegisters::SumRegister(const QString& table, const QString& ownerId, const QString& expression,
                            const QString& monthFrom, const QString& monthTo) {
    const QString from = MonthOrWork(db_, monthFrom);
    const QString to = monthTo.isEmpty() ? from : monthTo;
    try {
        auto ds = db_.OpenRead(SumRegisterLines(LowerText(table), expression, from == to),
                           {{QStringLiteral("owner"), ownerId}, {kFrom, from}, {kTo, to}});
        return SumOf(*ds);
    } catch (const sql::Error& e) {
        MarkError();
        ShowError(nullptr, QStringLiteral("\"") + table + QStringLiteral("\" ") + CapError + QLatin1Char(' ') + e.Message(),
                  true);
        return 0;
    }
}

// The dataset is handed to the caller whatever the result. True means exactly one row: with an id,
// that the record was found; with an empty id the whole table is read, so true then means it holds
// a single row.
bool TRegisters::ReadTable(std::unique_ptr<sql::Dataset>& dataset, const QString& table, const QString& id) {
    dataset = db_.OpenRead(ReadTableLines(LowerText(table), !id.isEmpty()), {{QStringLiteral("id"), id}});
    return dataset->RecordCount() == 1;
}

// ---- charges, recalculations, payments

double TRegisters::RetSumArcNac(const QString& accountId, const TDateRange& range, const std::vector<Value>& services,
                             int count) {
    // A count above the list size would read past its end, and a negative one is treated as 0,
    // which selects the total column. With two services, a count of 5 becomes 2.
    count = std::clamp(count, 0, static_cast<int>(services.size()));
    // The shortcut applies to a list of just this service. The count is tested first, so an empty
    // list is not indexed.
    if (count == 1 && services[0].ToInteger() == kServiceWithoutArchivedCharges) return 0;
    std::vector<int> ids;
    for (int i = 0; i < count; ++i) ids.push_back(services[static_cast<size_t>(i)].ToInteger());
    // Only the "yyyymm" part is kept, so "20240315" becomes "202403". An empty period is not
    // replaced by the working month here.
    const QString from = range.Period1.left(6);
    const QString to = range.Period2.left(6);
    return SumOf(*db_.OpenRead(ArcChargesLines(ids, from == to), {{kAccount, accountId}, {kFrom, from}, {kTo, to}}));
}

QString TRegisters::RetListArcNac(const QString& accountId, const TDateRange& range) {
    const QString from = range.Period1.left(6);
    const QString to = range.Period2.left(6);
    // The column list and nacServices_ are both filled by InitListNacService and name the same
    // services, which is why each `sum<N>` read below is present in the result.
    const QStringList lines = ArcChargeColumnsLines(sumColumns_, from == to);
    QString result;
    if (lines.isEmpty()) return result;
    auto ds = db_.OpenRead(lines, {{kAccount, accountId}, {kFrom, from}, {kTo, to}});
    for (ds->First(); !ds->Eof(); ds->Next())
        for (int n : nacServices_) {
            const double sum = ds->AsFloat(QStringLiteral("sum%1").arg(n));
            // Each month is one row, and a nonzero amount is handed to AddKeyedSum with the
            // service id as its key. Zero amounts are skipped and add no entry.
            if (sum != 0) result = AddKeyedSum(result, n, sum);
        }
    return result;
}

Money TRegisters::RetSumNac(TChargeCalculator* charges, const sql::Dataset& account, int serviceId, const QString& monthArg) {
    const QString month = MonthOrWork(db_, monthArg);
    const QString accountId = account.AsString(QStringLiteral("id"));
    // Each item's charge is rounded to kopecks and the amounts are added exactly.
    Money sum;
    const double work = db_.Month().WorkDate;
    // Charges of the working month are computed from the services listed on the account row. The
    // month is given as both ends, so no other month takes this branch.
    if (IsWorkPeriodBetween(work, month, month)) {
        for (const TServiceListEntry& item : ReadServiceList(account.AsString(QStringLiteral("services")))) {
            if (serviceId != -1 && item.Service != serviceId) continue;
            // Without a calculator each service counts as 0, so the sum for the working month is
            // then zero.
            const double charge = charges ? charges->CalcServiceCharge(account, item.Service, item.Tariff) : 0.0;
            sum += Money::FromDouble(charge);
        }
    }
    // With 202405 as the working month, 202405 returns the sum computed above, 202406 returns
    // zero, and 202404 goes on to the register.
    if (!IsWorkPeriodAfter(work, month)) return sum;
    // The register has `sum<N>` columns for charged services, so for another service zero is
    // returned without sending a statement on a column that may not exist.
    if (serviceId != -1 && !FindNacService(serviceId)) return Money();
    return MoneyOf(*db_.OpenRead(MonthChargesLines(serviceId), {{kAccount, accountId}, {kMonth, month}}));
}

Money TRegisters::RetSumPer(const sql::Dataset& account, int kind, int serviceId, const QString& month) {
    auto ds = db_.OpenRead(RecalcLines(kind, serviceId), {{kAccount, account.AsString(QStringLiteral("id"))},
                                                      {kMonth, MonthOrWork(db_, month)},
                                                      {QStringLiteral("service"), serviceId}});
    const Money sum = MoneyOf(*ds);
    // Rows of -30 and -20 come back as 50 for kind 2. A higher kind selects the same rows but
    // keeps the sign and gives -50.
    return kind == 2 ? sum.Abs() : sum;
}

Money TRegisters::RetSumOpl(const sql::Dataset& account, int payService, int splitService, const QString& month) {
    // The id becomes part of a column name in the split form, so it has to be a charged service;
    // any other gives zero without a query.
    if (splitService != -1 && !FindNacService(splitService)) return Money();
    QVariantMap params = PayParams(db_, account.AsString(QStringLiteral("id")), month);
    params.insert(QStringLiteral("payservice"), payService);
    return MoneyOf(*db_.OpenRead(PaymentLines(payService, splitService), params));
}

Money TRegisters::RetSumOplPeni(const sql::Dataset& account, const QString& peniServices, const QString& month) {
    const QList<int> services = ServiceIdList(peniServices);
    QVariantMap params = PayParams(db_, account.AsString(QStringLiteral("id")), month);
    // The statement numbers its placeholders from 1, hence k + 1: "3,7," binds peni1 to 3 and
    // peni2 to 7. The count passed below comes from the same list, so each placeholder has its
    // value.
    for (int k = 0; k < services.size(); ++k) params.insert(QStringLiteral("peni%1").arg(k + 1), services.at(k));
    return MoneyOf(*db_.OpenRead(PenaltyPaymentLines(static_cast<int>(services.size())), params));
}

Money TRegisters::SumPeni(const QString& accountId, const QString& month) {
    return ArchiveSum(accountId, QStringLiteral("peni_sum"), month, month);
}

Money TRegisters::RetSumSubServices(const QString& payId) {
    const QStringList lines = PaySplitLines(sumExpression_);
    if (lines.isEmpty()) return Money();
    return MoneyOf(*db_.OpenRead(lines, {{QStringLiteral("id"), payId}}));
}

// The column is read as an integer. A result of 0 stands both for a stored zero and for a service
// that was not found.
int TRegisters::RetServNumberItem(int serviceId, const QString& field) {
    auto ds = db_.OpenRead(ServiceColumnLines(LowerText(field)), {{QStringLiteral("service"), serviceId}});
    return ds->RecordCount() == 1 ? static_cast<int>(ds->AsInteger(0)) : 0;
}

// ---- penalty settings and the script archive

int TRegisters::RetInfoPeni() {
    auto ds = db_.OpenRead(PenaltySettingsLines());
    if (ds->IsEmpty()) return 0;
    const auto day = static_cast<quint32>(ds->AsInteger(QStringLiteral("daypeni")));
    const auto month = static_cast<quint32>(ds->AsInteger(QStringLiteral("monpeni")));
    // The day goes into the upper 16 bits and the month setting into the lower 16: 10 and 1 give
    // 10 * 65536 + 1 = 655361. The mask keeps a larger month value from spilling into the day. A
    // missing settings row gives 0, the same as two zeros.
    return static_cast<int>((day << 16) | (month & 0xFFFFu));
}

double TRegisters::ReadArchive(const QString& alias, const QString& field, const QString& owner, const QString& dateFrom,
                            const QString& dateTo) {
    // An empty end date means the start date alone. The start date is used as given, and an empty
    // one is not replaced by the working month.
    const QString to = dateTo.isEmpty() ? dateFrom : dateTo;
    return SumOf(*db_.OpenRead(UniArchiveLines(dateFrom == to), {{QStringLiteral("owner"), owner},
                                                              {QStringLiteral("alias"), alias},
                                                              {QStringLiteral("field"), field},
                                                              {kFrom, dateFrom},
                                                              {kTo, to}}));
}
