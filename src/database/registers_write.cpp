// Register columns and register writes: the charged services and the column texts built from them, the
// wanted columns of the monthly registers and of the payment split, and the writers into reg_accounts,
// reg_houses, pay and recalc.
#include "common/captions.h"
#include "common/convert_error.h"
#include "common/dates.h"
#include "common/field_types.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/open_month.h"
#include "database/lookups.h"
#include "database/registers.h"
#include "database/table_catalog.h"
#include "database/write_exec.h"
#include "platform/tdatetime.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

// Columns described here do not allow NULL and get "0" unless another default is passed. This lets
// WriteRegAccountsRow insert a row without naming any amount, and keeps sums over several columns
// from turning into NULL.
TStrucDb Wanted(const QString& name, const QString& type, int len, int dec, bool isUnsigned,
                const QString& def = QStringLiteral("0")) {
    TStrucDb f;
    f.Name = name;
    f.Type = type;
    f.Len = len;
    f.Dec = dec;
    f.Unsigned = isUnsigned;
    f.Default = def;
    f.Nullable = false;
    return f;
}

QString Num(int n) { return QString::number(n); }

// A value of AddValues written into the statement as it stands when it is a plain number.
bool PlainNumber(const QString& text) {
    // The pattern takes a sign, digits and one dot: "-3", "12.50", "5." and ".5" pass, while
    // "1e3", "abc" and an empty text do not. AddValues writes a match straight into the statement,
    // so widening the pattern widens what can get into the SQL.
    static const QRegularExpression re(QStringLiteral("^[-+]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    return re.match(text).hasMatch();
}

}  // namespace

// ---- charged services

int TRegisters::InitListNacService() {
    // The service list and the four texts built here feed the register reads, the wanted columns
    // and the clearing writes, so this has to run before them and again when the charged services
    // change. Services 3 and 7 give `sum3`,`sum7` as columns and `sum3`+`sum7` as the expression.
    auto ds = db_.OpenRead({QStringLiteral("select `id` from `services`"), QStringLiteral("where `flag_nac`=1"),
                        QStringLiteral("order by `id`")});
    // The old lists are dropped only after the query has succeeded, so a failed read leaves them
    // as they were. Without the clearing, a second call would list each service twice.
    nacServices_.clear();
    balanceColumns_.clear();
    sumColumns_.clear();
    sumExpression_.clear();
    balanceAssignments_.clear();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const int n = static_cast<int>(ds->AsInteger(0));
        nacServices_.push_back(n);
        // All four texts grow together, so one of them being filled shows that separators are due
        // in all. The test has to come before this service is appended.
        if (!balanceColumns_.isEmpty()) {
            balanceColumns_ += QLatin1Char(',');
            sumColumns_ += QLatin1Char(',');
            sumExpression_ += QLatin1Char('+');
            balanceAssignments_ += QLatin1Char(',');
        }
        const QString balance = QStringLiteral("balance%1").arg(n), sum = sql::QuoteName(QStringLiteral("sum%1").arg(n));
        balanceColumns_ += sql::QuoteName(balance);
        sumColumns_ += sum;
        sumExpression_ += sum;
        // The same name serves as the quoted column and as the bare placeholder, which gives
        // `balance3`=:balance3. Whoever uses this text has to bind a value under each of those
        // names.
        balanceAssignments_ += sql::QuoteName(balance) + QStringLiteral("=:") + balance;
    }
    return static_cast<int>(nacServices_.size());
}

// RetSumNac and RetSumOpl ask this before they build a column name from an id, since the
// per-service columns are listed for charged services only.
bool TRegisters::FindNacService(int serviceId) const {
    return std::find(nacServices_.begin(), nacServices_.end(), serviceId) != nacServices_.end();
}

// ---- wanted columns

void TRegisters::ArchivedColumns(const QString& alias, int extraLen, TArrStrucDb& struc) {
    // The columns come from the structure text stored in `files` under this alias, so a change
    // there changes the register. They are appended to the caller's list, which the callers clear
    // first.
    const QString structure =
        TLookups(db_).ReadField(QStringLiteral("files"), QStringLiteral("structure"), {{QStringLiteral("alias"), alias}});
    TArrStrucDb periodic;
    TTableCatalog::ReadStrucDbList(structure, 2, periodic);
    for (const TStrucDb& p : periodic) {
        const bool number = p.Type == QLatin1String("N");
        const bool logical = p.Type == QLatin1String("L");
        // Only numeric columns are widened: a length of 10 with 2 extra becomes 12, and other
        // types keep theirs. The same length goes into the type text and into the description, so
        // the two agree.
        const int len = number ? p.Len + extraLen : p.Len;
        TStrucDb f = Wanted(p.Name, LetterToMySQLType(p.Type, len, p.Dec), len, p.Dec, (number || logical) && p.Unsigned,
                            p.Default);
        // A number gets the default 0 even if its structure names another one. A logical column
        // gets it only when it has none, and other types keep what the structure gives.
        if (number || (logical && f.Default.isEmpty())) f.Default = QStringLiteral("0");
        struc.append(f);
    }
}

void TRegisters::RetRegAccountsItems(int mode, TArrStrucDb& struc) {
    struc.clear();
    ArchivedColumns(QStringLiteral("accounts"), 0, struc);
    // Mode 1 asks only for the columns copied from the account structure; any other mode goes on
    // to the penalty and per-service columns.
    if (mode == 1) return;
    for (const char* name : {"peni_sum", "peni_month", "peni_recalc", "peni_pay"})
        struc.append(Wanted(QLatin1String(name), QStringLiteral("decimal"), 12, 2, false));
    // Service 3 adds `tarif3`, `balance3`, `sum3`, `volume3` and `org3`. The reads and
    // ReplaceVolume and ReplaceSum build the same names from the id, so a prefix cannot be changed
    // here alone. Tariffs and volumes have five decimals, amounts two.
    for (int n : nacServices_) {
        struc.append(Wanted(QStringLiteral("tarif") + Num(n), QStringLiteral("decimal"), 12, 5, true));
        struc.append(Wanted(QStringLiteral("balance") + Num(n), QStringLiteral("decimal"), 10, 2, false));
        struc.append(Wanted(QStringLiteral("sum") + Num(n), QStringLiteral("decimal"), 10, 2, false));
        struc.append(Wanted(QStringLiteral("volume") + Num(n), QStringLiteral("decimal"), 12, 5, false));
        struc.append(Wanted(QStringLiteral("org") + Num(n), QStringLiteral("int"), 5, 0, true));
    }
}

void TRegisters::RetRegHousesItems(int mode, TArrStrucDb& struc) {
    struc.clear();
    ArchivedColumns(QStringLiteral("houses"), 2, struc);
    if (mode == 1) return;
    // ClearRegHouses sets these totals and the per-service columns below to zero by name, so the
    // two lists have to change together.
    for (const char* name : {"balance", "balancek", "balanced", "sum", "recalc", "pay"})
        struc.append(Wanted(QLatin1String(name), QStringLiteral("decimal"), 12, 2, false));
    for (int n : nacServices_) {
        struc.append(Wanted(QStringLiteral("balance") + Num(n), QStringLiteral("decimal"), 12, 2, false));
        struc.append(Wanted(QStringLiteral("sum") + Num(n), QStringLiteral("decimal"), 12, 2, true));
        struc.append(Wanted(QStringLiteral("recalc") + Num(n), QStringLiteral("decimal"), 12, 2, true));
        struc.append(Wanted(QStringLiteral("pay") + Num(n), QStringLiteral("decimal"), 12, 2, true));
    }
}

void TRegisters::RetPayItems(TArrStrucDb& struc) {
    // With no charged service the caller's list is cleared too: no stale columns are left in it.
    struc.clear();
    // The `sum<N>` columns hold the split of one payment by service: RetSumSubServices adds them
    // up and ClearPay sets them to zero.
    for (int n : nacServices_) {
        struc.append(Wanted(QStringLiteral("sum") + Num(n), QStringLiteral("decimal"), 10, 2, false));
        struc.append(Wanted(QStringLiteral("org") + Num(n), QStringLiteral("int"), 5, 0, true));
    }
}

// ---- writers

qint64 TRegisters::WriteRegAccountsRow(sql::Connection& c, const QString& accountId, const QString& month) {
    // Only the key, the insert time and the author are written; the other columns are left to
    // their defaults. The query runs on the caller's connection, and the id has to be read from
    // that same one, because MySQL keeps the last insert id per connection. Errors pass to the
    // caller.
    sql::Query q(c);
    q.Add(QStringLiteral("insert into `reg_accounts` ("))
        .Add(QStringLiteral("`idowner`, `date`,"))
        .Add(QStringLiteral("`date_ins`, `author`) "))
        .Add(QStringLiteral(" values ("))
        .Add(QStringLiteral(":idowner,:date,"))
        .Add(QStringLiteral(":date_ins,:author)"));
    q.BindText(QStringLiteral("idowner"), accountId)
        .BindText(QStringLiteral("date"), month)
        .BindText(QStringLiteral("date_ins"), tdt::ToSqlDateTime(tdt::Now()))
        .Bind(QStringLiteral("author"), db_.AuthorId());
    q.Exec();
    // The id is read only after the insert succeeded.
    return static_cast<qint64>(c.LastInsertId());
}

ModelResult<int> TRegisters::InsertRegAccounts(const QString& accountId, const QString& month) {
    sql::Connection* c = db_.ConnectionOk();
    // Without a connection the result says that the message was already shown, so no second text
    // is made here.
    if (!c) return WriteResult::AlreadyShown();
    int id = 0;
    try {
        // The id leaves the lambda through the captured variable and is returned only when the
        // write did not throw; an error becomes a refusal with the server's text.
        sql::RunWrite(*c, [&](sql::Connection& conn) { id = static_cast<int>(WriteRegAccountsRow(conn, accountId, month)); });
    } catch (const sql::Error& e) {
        return WriteResult::Refusal(e.Message());
    }
    return id;
}

// The rows of all houses for the month stay in place and only their amounts become 0.
WriteResult TRegisters::ClearRegHouses(const QString& month) {
    QStringList lines = {QStringLiteral("update `reg_houses` set "),
                         QStringLiteral("`balance`=0,`balancek`=0,`balanced`=0,`sum`=0,`recalc`=0,`pay`=0")};
    // Each per-service term starts with a comma, which works because the totals are always written
    // before it. Service 3 adds ,`balance3`=0 and likewise `sum3`, `recalc3` and `pay3`.
    for (int n : nacServices_) {
        for (const char* column : {"balance", "sum", "recalc", "pay"})
            lines << QStringLiteral(",") + sql::QuoteName(QLatin1String(column) + QString::number(n)) + QStringLiteral("=0");
    }
    lines << QStringLiteral("where `date`=:month;");
    return db_.WriteStatement(lines, {{QStringLiteral("month"), month}}, QStringLiteral("ErrCorTableEntries"),
                          QStringLiteral("reg_houses"));
}

WriteResult TRegisters::ClearPay(const QString& payId) {
    if (nacServices_.empty()) return WriteResult::Written();  // no split columns: nothing to clear
    QStringList lines = {QStringLiteral("update `pay` set ")};
    // No fixed column stands before the split ones, so the first term goes without a comma:
    // services 3 and 7 give `sum3`=0 and then ,`sum7`=0. The payment's own `sum` is not touched.
    for (size_t i = 0; i < nacServices_.size(); ++i)
        lines << (i == 0 ? QString() : QStringLiteral(",")) + sql::QuoteName(QStringLiteral("sum%1").arg(nacServices_[i])) +
                     QStringLiteral("=0");
    lines << QStringLiteral("where `id`=:id;");
    return db_.WriteStatement(lines, {{QStringLiteral("id"), payId}}, QStringLiteral("ErrCorTableEntries"),
                          QStringLiteral("pay"));
}

// The assignments are placed directly before `date_upd`, so a text that is not empty has to end
// with a comma, as in "`sum3`=10,". An empty text still makes a valid statement, which then only
// sets the update time.
WriteResult TRegisters::ReplacePaySub(const QString& payId, const QString& assignments) {
    return db_.WriteStatement({QStringLiteral("update `pay` set "), assignments, QStringLiteral("`date_upd`=:now"),
                           QStringLiteral("where `id`=:id;")},
                          {{QStringLiteral("now"), tdt::ToSqlDateTime(tdt::Now())}, {QStringLiteral("id"), payId}},
                          QStringLiteral("ErrCorTableEntries"), QStringLiteral("pay"));
}

WriteResult TRegisters::ReplaceRegister(const QString& column, const sql::ColumnValues& where, double value) {
    sql::Connection* c = db_.ConnectionOk();
    if (!c) return WriteResult::AlreadyShown();
    try {
        sql::RunWrite(*c, [&](sql::Connection& conn) {
            QVariantMap params;
            // EqualColumns writes the condition and fills params with its values in one go, so it
            // runs before the query is put together, and the loop below binds what it left there.
            // All rows that match the condition get the new value.
            const QString condition = sql::EqualColumns(where, params);
            sql::Query q(conn);
            q.Add(QStringLiteral("update `reg_accounts` set"))
                .Add(QStringLiteral("%1=:value").arg(sql::QuoteName(column)))
                .Add(QStringLiteral("where ") + condition)
                .Bind(QStringLiteral("value"), value);
            for (auto p = params.cbegin(); p != params.cend(); ++p) q.Bind(p.key(), p.value());
            q.Exec();
        });
        return WriteResult::Written();
    } catch (const sql::Error& e) {
        return WriteResult::Refusal(e.Message());
    }
}

// The column name comes from the id, `volume3` for service 3. If the register has no such column
// the statement fails, and ReplaceRegister returns that as a refusal.
WriteResult TRegisters::ReplaceVolume(int serviceId, const sql::ColumnValues& where, double volume) {
    return ReplaceRegister(QStringLiteral("volume%1").arg(serviceId), where, volume);
}

WriteResult TRegisters::ReplaceSum(int serviceId, const sql::ColumnValues& where, double sum) {
    return ReplaceRegister(QStringLiteral("sum%1").arg(serviceId), where, sum);
}

// Each value is added to what the column holds and does not replace it: field "sum3" with value
// "10.50" becomes `sum3`=`sum3`+10.50. Fields and values are paired by position.
ModelResult<int> TRegisters::AddValues(const QString& table, const QString& fields, const QString& values, const QString& condition) {
    // This counts commas, one less than the number of fields: "sum3,sum7" gives 1. That is why the
    // loop below runs up to and including n, and the same n is what the caller gets back.
    const int n = static_cast<int>(fields.count(QLatin1Char(',')));
    // Lists of different length throw before anything is sent. This is an exception and not a
    // refusal, so a caller that only looks at the result does not see it.
    if (n != values.count(QLatin1Char(','))) throw EConvertError(QStringLiteral("Неравное число параметров!"));
    const QStringList f = fields.split(QLatin1Char(','));
    const QStringList v = values.split(QLatin1Char(','));
    QStringList lines = {QStringLiteral("update %1 set ").arg(sql::QuoteName(LowerText(table)))};
    QVariantMap params;
    for (int i = 0; i <= n; ++i) {
        const QString name = sql::QuoteName(f.at(i).trimmed());
        const QString value = v.at(i).trimmed();
        QString term;
        if (PlainNumber(value)) {
            term = value;
        } else {
            // The placeholder is numbered by the field's position, so names stay unique even when
            // plain numbers between them take none.
            term = QStringLiteral(":v%1").arg(i);
            params.insert(QStringLiteral("v%1").arg(i), value);
        }
        // A plain number is written as it was typed (the column adds it exactly); any other value is bound.
        lines << (i == 0 ? QString() : QStringLiteral(",")) + name + QLatin1Char('=') + name + QLatin1Char('+') + term;
    }
    // The condition is the caller's SQL, written as it stands. "where" is always added, so an
    // empty condition makes the statement fail instead of updating the whole table.
    lines << QStringLiteral("where ") + condition + QLatin1Char(';');

    // A function of the script language: its statement keeps the lenient sql_mode the formulas were written for.
    sql::Connection* c = db_.ConnectionOk();
    if (!c) return {WriteResult::AlreadyShown(), n};
    try {
        sql::RunWrite(
            *c,
            [&](sql::Connection& conn) {
                sql::Query q(conn);
                for (const QString& l : lines) q.Add(l);
                for (auto it = params.constBegin(); it != params.constEnd(); ++it) q.Bind(it.key(), it.value());
                q.Exec();
            },
            /*lenient=*/true);
    } catch (const sql::Error& e) {
        return {WriteResult::Refusal(db_.Shell().GetLangItem(QStringLiteral("ErrKorTableEntries")) + QStringLiteral(" \"") +
                                     table + QStringLiteral("\"!!!\n\r") + CapError + QLatin1Char(' ') + DbErrorText(e)),
                n};
    }
    return n;
}

WriteResult TRegisters::AddRecalc(const QString& accountId, const TInfoRecalc& info) {
    sql::Connection* c = db_.ConnectionOk();
    if (!c) return WriteResult::AlreadyShown();
    try {
        sql::RunWrite(*c, [&](sql::Connection& conn) {
            // A recalculation counted in a month the base has closed would change that month's balances.
            const double month = PeriodToDate(info.Date, QStringLiteral("min"));
            // The month is checked on the connection that does the insert and ahead of it. A
            // closed month leaves the lambda as TClosedMonth, so no row is written.
            CheckMonthOpen(conn, month, ClosedMonthText(month));
            sql::Query q(conn);
            q.Add(QStringLiteral("insert into `recalc` ("))
                .Add(QStringLiteral("`idowner`, `date`, `sum`, `nds`, `Service`, `Reason`, "))
                .Add(QStringLiteral("`Date_exec`, `Order`, `Proc`, `Period`, `Comment`, "))
                .Add(QStringLiteral("`date_ins`, `author`) "))
                .Add(QStringLiteral(" VALUES ("))
                .Add(QStringLiteral(":idowner,:date,:sum,:nds,:service,:reason,:date_exec,:order,:proc,:period,:comment,"))
                .Add(QStringLiteral(":date_ins,:author)"));
            // The month is stored in the text form that RecalcLines compares with, and the sum
            // keeps its sign, since the reads tell additions from reductions by it alone.
            q.BindText(QStringLiteral("idowner"), accountId)
                .BindText(QStringLiteral("date"), info.Date)
                .Bind(QStringLiteral("sum"), info.Sum)
                .Bind(QStringLiteral("nds"), info.Nds)
                .Bind(QStringLiteral("service"), info.Service)
                .Bind(QStringLiteral("reason"), info.Reason)
                .BindText(QStringLiteral("date_exec"), tdt::ToSqlDateTime(info.DateExec))
                .Bind(QStringLiteral("order"), info.Order)
                .Bind(QStringLiteral("proc"), info.Proc)
                .BindText(QStringLiteral("period"), info.Period)
                .BindText(QStringLiteral("comment"), info.Comment)
                .BindText(QStringLiteral("date_ins"), tdt::ToSqlDateTime(tdt::Now()))
                .Bind(QStringLiteral("author"), db_.AuthorId());
            q.Exec();
        });
    } catch (const TClosedMonth& e) {
        // A closed month has its own branch: TakeBaseMonth gets the session and the exception, and
        // the refusal then carries the text prepared for the closed month. Server errors go to the
        // branch below, which names the table and adds the server's message.
        TakeBaseMonth(db_, e);
        return WriteResult::Refusal(e.Refusal);
    } catch (const sql::Error& e) {
        return WriteResult::Refusal(db_.Shell().GetLangItem(QStringLiteral("ErrAddTableEntries")) +
                                    QStringLiteral(" \"Recalc\". ") + CapError + QLatin1Char(' ') + e.Message());
    }
    return WriteResult::Written();
}
