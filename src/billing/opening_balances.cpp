/*
 * Maintains the opening balances of accounts in `balance_start` and spreads each one over services
 * into the month rows of `reg_accounts`. For entry, it lists accounts, checks the typed split and
 * saves one row whose per-service amounts are kept as a text of "service, amount;" records.
 * TOpeningCalculation::Run reads those rows back, takes each account's charges from the charge
 * run, and lets DistributeOpening divide what is not fixed by the stored records. All results are
 * held in memory until the charge run has ended without errors; only then does one transaction
 * write them through a temporary table. The writer and the reader of the record text must change
 * together.
 */
#include "billing/opening_balances.h"

#include "billing/charge_list.h"
#include "common/dataset_money.h"
#include "common/dates.h"
#include "common/money.h"
#include "common/service_list.h"
#include "common/shell_services.h"
#include "database/billing_split.h"
#include "database/db_session.h"
#include "database/dmform.h"
#include "database/lookups.h"
#include "database/table_catalog.h"
#include "database/write_exec.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"
#include "script/charge_run.h"
#include "script/charges.h"

#include <QElapsedTimer>

#include <algorithm>
#include <unordered_map>

// ---- services and texts

QStringList OpeningServicesLines() {
    // ReadOpeningServices takes these columns by position (0, 1, 2), so their order here is part
    // of its contract.
    return {QStringLiteral("select `id`, `name`, `name_short` from `services`"),
            QStringLiteral("where `flag_nac`=1 and `flag_ssb`=1"), QStringLiteral("order by `id`")};
}

ModelResult<std::vector<TSaldoByService>> ReadOpeningServices(TDbSession& dm) {
    return Attempt([&] {
        std::vector<TSaldoByService> services;
        auto ds = dm.OpenRead(OpeningServicesLines());
        for (ds->First(); !ds->Eof(); ds->Next())
            services.push_back({static_cast<int>(ds->AsInteger(0)), ds->AsString(1), ds->AsString(2)});
        return services;
    });
}

// Zero amounts are left out, so an account with nothing entered gives an empty text. Amounts for
// services 3, 5 and 7 with 5 at zero give two records. Reading is unaffected, since
// ServiceOpeningOf returns zero for a service it does not find.
QString OpeningServicesText(const TServiceAmounts& amounts) {
    QString text;
    for (const auto& [service, amount] : amounts)
        if (!amount.IsZero()) text += QString::number(service) + QStringLiteral(", ") + amount.DecimalText() + u';';
    return text;
}

// The first record that matches the service wins. A missing service and a stored zero look the
// same to the caller.
Money ServiceOpeningOf(const QString& text, int serviceId) {
    for (const QString& record : text.split(u';', Qt::SkipEmptyParts)) {
        const int comma = record.indexOf(u',');
        if (comma < 0) continue;
        bool ok = false;
        // A service number that does not parse makes toInt return 0, so the ok test is what keeps
        // such a record from matching service 0. The test stands after the conversion because ||
        // evaluates left to right and ok is set by then.
        if (record.left(comma).trimmed().toInt(&ok) != serviceId || !ok) continue;
        return Money::FromServerText(record.mid(comma + 1).trimmed().toLatin1());
    }
    return Money();
}

// The catalog entry under which EnsureOpeningTable registers `balance_start`. The alias must stay
// equal to the one looked up there, or the entry would not be found and would be inserted again.
TFiles OpeningRegistryRow() {
    TFiles f;
    f.Type = QStringLiteral("doc");
    f.Alias = QStringLiteral("balance_start");
    f.Name = QStringLiteral("Ввод начальных остатков");
    f.Ref = QStringLiteral("accounts");
    f.DateMode = QStringLiteral("D");
    f.Comment = QStringLiteral("Ввод начальных остатков по услугам");
    // One line per column. Only sum, services and comment have no "Lock"; the keys, the date and
    // the stamps carry it.
    const QStringList lines = {
        QStringLiteral("\"Name\"=\"id\",\"Caption\"=\"код\",\"Type\"=\"N\",\"Len\"=\"11\",\"Lock\"=\"y\";"),
        QStringLiteral("\"Name\"=\"idowner\",\"Caption\"=\"idowner\",\"Type\"=\"N\",\"Len\"=\"11\",\"Lock\"=\"y\";"),
        QStringLiteral("\"Name\"=\"date\",\"Caption\"=\"Дата\",\"Type\"=\"D\",\"Len\"=\"10\",\"Lock\"=\"y\";"),
        QStringLiteral("\"Name\"=\"sum\",\"Caption\"=\"Сумма\",\"Type\"=\"N\",\"Len\"=\"12\",\"Dec\"=\"2\";"),
        QStringLiteral("\"Name\"=\"services\",\"Caption\"=\"Сальдо по услугам\",\"Type\"=\"C\",\"Len\"=\"250\";"),
        QStringLiteral("\"Name\"=\"comment\",\"Caption\"=\"Комментарий\",\"Type\"=\"C\",\"Len\"=\"100\";"),
        QStringLiteral("\"Name\"=\"picture\",\"Caption\"=\"Картинка\",\"Type\"=\"N\",\"Len\"=\"11\",\"Lock\"=\"y\";"),
        QStringLiteral("\"Name\"=\"date_ins\",\"Caption\"=\"Дата вставки\",\"Type\"=\"DT\",\"Len\"=\"0\",\"Lock\"=\"y\";"),
        QStringLiteral("\"Name\"=\"date_upd\",\"Caption\"=\"Дата модификации\",\"Type\"=\"DT\",\"Len\"=\"0\",\"Lock\"=\"y\";"),
        QStringLiteral("\"Name\"=\"author\",\"Caption\"=\"Автор\",\"Type\"=\"N\",\"Len\"=\"11\",\"Ref\"=\"Users\",\"Lock\"=\"y\";"),
    };
    // The join puts line ends only between the lines; the one added here ends the last line too.
    f.Structure = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    return f;
}

ModelResult<void> EnsureOpeningTable(TDbSession& dm) {
    return Attempt([&] {
        // The catalog row is inserted only while no row has this alias, so repeated calls add
        // nothing.
        if (TLookups(dm).FindRecordS(QStringLiteral("files"), {{QStringLiteral("alias"), QStringLiteral("balance_start")}},
                                     QStringLiteral("id"))
                .isEmpty())
            TTableCatalog(dm).InsertFiles(OpeningRegistryRow(), dm.AuthorId());
    });
}

// Left joins keep accounts that have no house or no opening row; their joined columns are then
// null. The order text goes into the statement as it stands, so it must be a finished list of sort
// columns.
QStringList OpeningListLines(const std::vector<TSaldoByService>& services, const QString& order) {
    QStringList lines = {
        QStringLiteral("select"),
        QStringLiteral("`acc`.`id`, `acc`.`code`, `acc`.`flat`, `acc`.`flat_alpha`, `acc`.`services`, `acc`.`addres`,"),
        QStringLiteral("concat(`acc`.`last_name`, \" \", `acc`.`first_name`, \" \",`acc`.`middle_name`) as `last_name`,"),
        QStringLiteral("`houses`.`street`, `houses`.`home`, `houses`.`home_alpha`,"),
        QStringLiteral("`bs`.`id` as `bsId`, `bs`.`sum` as `bsSum`, `bs`.`services` as `bsServices`, `bs`.`Date` as `bsDate`")};
    // Each service gets a column of its own name, bsSum7 for service 7, but its value is the
    // opening row's id. The amounts themselves are in `bsServices`, as record text.
    for (const TSaldoByService& s : services) lines << QStringLiteral(",`bs`.`id` as ") + sql::QuoteName(QStringLiteral("bsSum%1").arg(s.Id));
    lines << QStringLiteral("from `accounts` as `acc`") << QStringLiteral("left join `houses` on (`acc`.`addres`=`houses`.`id`)")
          << QStringLiteral("left join `balance_start` as `bs` on (`acc`.`id`=`bs`.`idowner`)")
          << QStringLiteral("order by ") + order;
    return lines;
}

bool OpeningEditable(TDbSession& dm, const QString& period) {
    // Balances of closed months that cancel out still count: only a register where every other month's balance is 0
    // may be overwritten by the Calculation.
    try {
        // One non-zero balance outside the period settles the question, so the search stops at the
        // first. The period's own rows do not count against editing.
        return dm.OpenRead({QStringLiteral("select 1 from `reg_accounts` where `date`<>:period and `balance`<>0 limit 1")},
                           {{QStringLiteral("period"), period}})
            ->IsEmpty();
    } catch (const sql::Error&) {
        // The registers could not be read: the opening balances are not offered for overwriting.
        return false;
    }
}

// ---- spreading

std::vector<TChargeRecord> ParseChargeList(const QString& list) {
    // The order of the list is kept, because DistributeOpening gives the rounding difference to
    // the first service it spreads over.
    std::vector<TChargeRecord> records;
    for (const TServiceCharge& c : ChargeListOf(list)) records.push_back({c.Service, c.Sum});
    return records;
}

namespace {

// Charge * Rest / ChargeSum rounded half away from zero to whole kopecks, exactly.
Money Share(Money charge, Money rest, Money chargeSum) {
    // The product of two 64-bit amounts can leave 64 bits: 10^10 by 10^10 kopecks is 10^20, above
    // the limit of about 9.2 * 10^18. The caller must rule out a zero ChargeSum, which would
    // divide by zero.
    __int128 num = static_cast<__int128>(charge.Kopecks()) * rest.Kopecks();
    __int128 den = chargeSum.Kopecks();
    // Moving the sign into the numerator leaves a positive divisor, which the rounding test below
    // relies on.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    __int128 q = num / den;
    const __int128 r = num % den;
    // Integer division cuts toward zero, and a remainder of half the divisor or more moves the
    // result one kopeck away from zero: 5/2 gives 2, then 3, and -5/2 gives -2, then -3. The
    // direction comes from num, since q may be 0 and have no sign, as in -1/2, which becomes -1.
    if ((r < 0 ? -r : r) * 2 >= den) q += num < 0 ? -1 : 1;
    return Money(static_cast<qint64>(q));
}

}  // namespace

// Opening services keep their stored amounts; what is left of the total goes to the account's
// other charged services in proportion to their charges. The balances add up to the total exactly,
// provided no service comes twice in either list, except when there is no service at all to take
// the rest, which is then only reported in Note.
TDistribution DistributeOpening(Money total, const QString& openings, const std::vector<TChargeRecord>& charges,
                                const std::vector<int>& openingServices, int firstCharged) {
    struct Record {
        int Service;
        Money Balance;
        Money Charge;
        bool Taken;
    };
    auto isOpening = [&](int s) { return std::find(openingServices.begin(), openingServices.end(), s) != openingServices.end(); };
    std::vector<Record> records;
    Money chargeSum;
    for (const TChargeRecord& c : charges) {
        if (isOpening(c.Service)) {
            // The charge of an opening service stays out of chargeSum, so it neither receives a
            // share nor makes the shares of the others smaller.
            records.push_back({c.Service, ServiceOpeningOf(openings, c.Service), c.Charge, true});
        } else {
            records.push_back({c.Service, Money(), c.Charge, false});
            chargeSum += c.Charge;
        }
    }
    Money rest = total;
    // Every stored amount leaves the rest, whether or not the account is charged for that service.
    // Uncharged ones get a record here, otherwise their amount would vanish from the balances. A
    // total of 1000 with 100 stored leaves 900 to spread.
    for (int s : openingServices) {
        const Money stored = ServiceOpeningOf(openings, s);
        rest -= stored;
        const bool charged = std::any_of(records.begin(), records.end(), [&](const Record& r) { return r.Service == s; });
        if (!charged) records.push_back({s, stored, Money(), true});
    }
    std::vector<std::size_t> spread;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (!records[i].Taken) spread.push_back(i);

    TDistribution d;
    const QString restText = rest.DecimalText();
    if (!spread.empty() && !chargeSum.IsZero()) {
        Money assigned;
        for (std::size_t i : spread) {
            records[i].Balance = Share(records[i].Charge, rest, chargeSum);
            assigned += records[i].Balance;
        }
        // Rounded shares need not add up to the rest, so the first service takes the difference. A
        // rest of 100.00 over three equal charges gives 33.33 each, 99.99 together, and the first
        // becomes 33.34. The difference can be negative: 0.01 over two equal charges rounds to
        // 0.01 twice, and the first falls to 0.00.
        records[spread.front()].Balance += rest - assigned;
    } else if (!spread.empty()) {
        // The proportion is undefined: the whole rest goes to the first service to spread over.
        records[spread.front()].Balance = rest;
        if (!rest.IsZero())
            d.Note = QStringLiteral("начисления по услугам для распределения в сумме 0, остаток %1 отнесен на услугу %2")
                         .arg(restText)
                         .arg(records[spread.front()].Service);
    } else if (!records.empty()) {
        // Only opening services are present, so the first of them takes the rest on top of its
        // stored amount.
        records.front().Balance += rest;
    } else if (!rest.IsZero()) {
        // Reached only when the account has no charges and there are no opening services, so the
        // caller's fallback service is the last place for the rest.
        if (firstCharged > 0) {
            records.push_back({firstCharged, rest, Money(), false});
            d.Note = QStringLiteral("нет начислений, остаток %1 отнесен на услугу %2").arg(restText).arg(firstCharged);
        } else {
            d.Note = QStringLiteral("нет начисляемых услуг, остаток %1 не распределен по услугам").arg(restText);
        }
    }
    for (const Record& r : records) d.Balances.push_back({r.Service, r.Balance});
    return d;
}

// ---- saving

WriteResult SaveOpening(TDbSession& dm, TOpeningSave& save) {
    // A RowId of 0 asks for a new row; any other value updates that row. The id is worked on in a
    // local copy and handed back only after success, so a failed save leaves the caller's 0 in
    // place and the next attempt inserts again.
    qint64 rowId = save.RowId;
    const WriteResult written = ExecTransaction(dm, [&](sql::Connection& c) {
        rowId = save.RowId;  // a run again after a deadlock starts from the row as it was
        if (rowId == 0) {
            sql::Query q(c);
            // The insert carries only the keys and stamps. The amounts follow in the updates
            // below, which serve new and existing rows alike.
            q.Add(QStringLiteral("insert into `balance_start` ("))
                .Add(QStringLiteral("`idowner`, `date`,"))
                .Add(QStringLiteral("`date_ins`, `author`) "))
                .Add(QStringLiteral(" values ("))
                .Add(QStringLiteral(":idowner,:date,"))
                .Add(QStringLiteral(":date_ins,:author)"));
            q.BindText(QStringLiteral("idowner"), QString::number(save.AccountId)).BindText(QStringLiteral("date"), save.Date);
            q.BindText(QStringLiteral("date_ins"), tdt::ToSqlDateTime(tdt::Now())).Bind(QStringLiteral("author"), dm.AuthorId());
            q.Exec();
            // Must be read on the same connection before another insert, as the server keeps this
            // id per connection.
            rowId = static_cast<qint64>(c.LastInsertId());
        }
        // A column name cannot be a bound parameter, so it is quoted into the text while the value
        // is bound.
        for (const auto& [field, value] : {std::pair{QStringLiteral("sum"), save.Total.DecimalText()},
                                           std::pair{QStringLiteral("services"), OpeningServicesText(save.Services)}}) {
            sql::Query q(c);
            q.Add(QStringLiteral("update `balance_start` set %1=:value where `id`=:id;").arg(sql::QuoteName(field)));
            q.BindText(QStringLiteral("value"), value).Bind(QStringLiteral("id"), rowId);
            q.Exec();
        }
    });
    if (written.Ok()) save.RowId = rowId;
    return written;
}

// Returns an empty text when there is nothing to warn about: no non-zero amount was entered, or
// the amounts match the total. The any flag tells "nothing entered" from amounts that cancel out:
// +50 and -50 against a total of 100 do give a warning, with a rest of 100. Saving is not
// prevented here.
QString OpeningSplitWarning(Money total, const TServiceAmounts& entered) {
    Money sum;
    bool any = false;
    for (const auto& [service, amount] : entered) {
        sum += amount;
        any = any || !amount.IsZero();
    }
    if (!any || sum == total) return {};
    return QStringLiteral("Сумма по услугам %1 не равна сальдо %2. Сохранено как введено; остаток %3 распределит \"Расчет\" "
                          "по остальным начисляемым услугам.")
        .arg(sum.DecimalText(), total.DecimalText(), (total - sum).DecimalText());
}

// Services with a zero amount are left out, while the total is shown even when it is zero.
QString OpeningAlertText(const QString& name, const QString& address, const QString& flat, const QString& balanceCaption,
                         Money total, const std::vector<std::pair<QString, Money>>& services) {
    QString text = name + QStringLiteral(", ") + address + u'-' + flat + QStringLiteral(":\n\r");
    text += QStringLiteral("\n\r") + balanceCaption + QStringLiteral(", ") + total.DecimalText();
    for (const auto& [shortName, amount] : services)
        if (!amount.IsZero()) text += QStringLiteral("\n\r") + shortName + QStringLiteral(", ") + amount.DecimalText();
    return text;
}

// ---- the Calculation

namespace {

// Thrown to leave Run's callback or its batch loop when Progress returns false. It does not derive
// from std::exception, so the error handlers do not take a cancel for a failure.
class TOpeningCancelled {};

// An account's opening as read from `balance_start`: Services is still the record text, and Month
// is already a register key.
struct TOpeningRow {
    Money Total;
    QString Services;
    QString Month;
};

// What one account will write. Balances holds an entry for every charged service, zeros included,
// because each row of the batch insert needs the same number of values.
struct TAccountResult {
    qint64 Id = 0;
    QString Month;
    Money Total;
    std::vector<Money> Balances;  // by charged-service index
};

}  // namespace

TDbSession& TOpeningCalculation::Session() { return dm_; }

// Works in two phases: the charge run fills results in memory, then one transaction writes them.
// Errors and cancels in the first phase return before anything is written. Ok is set only at the
// end, when the run was neither cancelled nor failed.
TOpeningRun TOpeningCalculation::Run(const std::vector<TSaldoByService>& services) {
    TOpeningRun r;
    QElapsedTimer clock;
    clock.start();
    const QString period = WorkPeriod(dm_.Month().WorkDate);
    std::unordered_map<qint64, TOpeningRow> openings;
    qint64 total = 0;
    std::vector<int> openingIds;
    for (const TSaldoByService& s : services) openingIds.push_back(s.Id);
    try {
        dm_.InitListNacService();
        auto ds = dm_.OpenRead({QStringLiteral("select `idowner`, `sum`, `services`, `date` from `balance_start` order by `id`")});
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const qint64 id = ds->AsInteger(0);
            if (openings.count(id)) continue;  // the first row of an account counts
            // A row without a date reads as 0 and counts for the working period.
            const double date = ds->AsDateTime(3);
            openings[id] = {MoneyOf(*ds, 1), ds->AsString(2),
                            date != 0 ? DateTimeToKey(1, QString(), date) : period};
        }
        total = dm_.OpenRead({QStringLiteral("select count(*) from `accounts`")})->AsInteger(0);
    } catch (const sql::Error& e) {
        r.Error = e.Message();
        return r;
    }
    // The order of this list holds for the whole run: column maps a service to its index, and the
    // balances, the temporary table's columns and the insert values all follow it.
    const std::vector<int> charged = dm_.Registers().NacServices();
    std::unordered_map<int, std::size_t> column;
    for (std::size_t i = 0; i < charged.size(); ++i) column[charged[i]] = i;

    std::vector<TAccountResult> results;
    results.reserve(static_cast<std::size_t>(total));
    auto sink = [&](const sql::Dataset& row, const TPeriodCharges& charges) {
        const QString list = charges.ListText();
        TAccountResult a;
        a.Id = row.AsInteger("id");
        const auto it = openings.find(a.Id);
        // An account without an opening row is not skipped. It goes on with a total of zero in the
        // working period, so its register balances there are overwritten with zeros.
        const TOpeningRow none{Money(), QString(), period};
        const TOpeningRow& open = it != openings.end() ? it->second : none;
        a.Month = open.Month;
        a.Total = open.Total;
        const std::vector<TChargeRecord> records = ParseChargeList(list);
        // The account's first charged service is wanted only when it has no charge at all.
        int firstCharged = 0;
        std::vector<TServiceListEntry> entries;
        // When the service list cannot be read, firstCharged stays 0 and a rest with no other
        // taker ends up in the account's note.
        if (records.empty() && TryReadServiceList(row.AsString("services"), entries))
            for (const TServiceListEntry& e : entries)
                if (column.count(e.Service)) {
                    firstCharged = e.Service;
                    break;
                }
        const TDistribution d = DistributeOpening(open.Total, open.Services, records, openingIds, firstCharged);
        if (!d.Note.isEmpty()) r.Notes << row.AsString("code") + QStringLiteral(": ") + d.Note;
        a.Balances.assign(charged.size(), Money());
        // Only services with a balance column are carried over; the others have no place in the
        // register row.
        for (const auto& [service, balance] : d.Balances)
            if (auto c = column.find(service); c != column.end()) a.Balances[c->second] = balance;
        results.push_back(std::move(a));
        ++r.Accounts;
        // Reports every hundredth account and the last one: 250 accounts report at 100, 200 and
        // 250. The callback returns nothing, so a cancel has to leave the charge run as an
        // exception.
        if (Progress && (r.Accounts % 100 == 0 || r.Accounts == total) && !Progress(r.Accounts, total)) throw TOpeningCancelled();
    };

    TServiceCharges charges(dm_);
    charges.InitServices();
    TChargeRun run(charges);
    bool ok = false;
    try {
        ok = run.RunPeriodRows(sink);
    } catch (const TOpeningCancelled&) {
        r.Cancelled = true;
        return r;
    } catch (const std::exception& e) {
        r.Error = QString::fromUtf8(e.what());
        return r;
    }
    // restart() returns the time of the charge phase and sets the clock back to zero, so LoadMs
    // and WriteMs both count from here and WriteMs includes the loading.
    r.ChargeMs = clock.restart();
    if (!ok) {
        r.Error = QStringLiteral("Начисления рассчитаны с ошибками: начальные остатки не записаны.");
        return r;
    }

    // The writes: one transaction.
    sql::Connection* c = dm_.ConnectionOk();
    // All the writes use this one connection, since a temporary table is visible only to the
    // session that created it.
    if (!c) {
        r.Error = dm_.LastError();
        return r;
    }
    // A statement with parameters is run as its text with the values bound in it (the text the hook sees).
    auto exec = [&](const QString& statement, const QVariantMap& params = {}) {
        QString text = statement;
        if (!params.isEmpty()) {
            sql::Query q(*c);
            q.SetSQL(statement);
            for (auto p = params.cbegin(); p != params.cend(); ++p) q.Bind(p.key(), p.value());
            text = q.Expanded();
        }
        // The hook runs before the statement is counted and sent, so an exception from it stops
        // the statement and fails the transaction.
        if (BeforeStatement) BeforeStatement(text);
        ++r.Statements;
        c->Execute(text);
    };
    // Taken once, so all rows carry the same time, also when the transaction is run again.
    const QVariantMap stamp = {{QStringLiteral("now"), tdt::ToSqlDateTime(tdt::Now())},
                               {QStringLiteral("author"), dm_.AuthorId()}};
    const int statementsBefore = r.Statements;
    try {
        sql::RunTransaction(*c, [&](sql::Connection&) {
            r.Statements = statementsBefore;  // a run again after a deadlock counts afresh
            // These lists grow in step: the table definition, the insert's column names and the
            // update's assignments. The names must stay in the order in which the value rows are
            // built below: account, month, total, then the charged services.
            QStringList defs = {QStringLiteral("`idowner` int unsigned not null"), QStringLiteral("`date` char(6) not null"),
                                QStringLiteral("`balance` decimal(15,2) not null")};
            QStringList names = {QStringLiteral("`idowner`"), QStringLiteral("`date`"), QStringLiteral("`balance`")};
            QStringList sets = {QStringLiteral("r.`balance`=t.`balance`")};
            for (int n : charged) {
                const QString balance = sql::QuoteName(QStringLiteral("balance%1").arg(n));
                defs << balance + QStringLiteral(" decimal(15,2) not null");
                names << balance;
                sets << QStringLiteral("r.") + balance + QStringLiteral("=t.") + balance;
            }
            // A rollback does not remove a temporary table, so a repeated run could find the one
            // from its earlier attempt. Neither this drop nor the create commits the open
            // transaction, as both name a temporary table.
            exec(QStringLiteral("drop temporary table if exists `tmp_balance_start`"));
            // The key allows one row per account and month, so a duplicate result fails the load,
            // and it also serves the joins with the register.
            exec(QStringLiteral("create temporary table `tmp_balance_start` (") + defs.join(u',') +
                 QStringLiteral(", primary key (`idowner`, `date`)) engine=InnoDB default charset=cp1251"));
            const QString head = QStringLiteral("insert into `tmp_balance_start` (") + names.join(u',') + QStringLiteral(") values ");
            QString insert;
            int inBatch = 0;
            qint64 written = 0;
            // Rows are gathered into multi-row inserts of BatchSize. With a size of 500, 1200
            // accounts give statements of 500, 500 and 200 rows, the last one sent after the loop.
            for (const TAccountResult& a : results) {
                insert += (inBatch == 0 ? head : QStringLiteral(",")) + u'(' + QString::number(a.Id) + u',' + sql::QuoteText(a.Month) +
                          u',' + a.Total.DecimalText();
                for (Money b : a.Balances) insert += u',' + b.DecimalText();
                insert += u')';
                ++written;
                if (++inBatch == BatchSize) {
                    exec(insert);
                    insert.clear();
                    inBatch = 0;
                    // A cancel here happens before the register is touched; so far only the
                    // temporary table has been filled.
                    if (Progress && !Progress(written, total)) throw TOpeningCancelled();
                }
            }
            // With no accounts at all no insert is sent, as an empty value list would be a syntax
            // error.
            if (inBatch > 0) exec(insert);
            r.LoadMs = clock.elapsed();
            // Accounts without a register row of their month get one, as the register's own insert makes it.
            exec(QStringLiteral("insert into `reg_accounts` (`idowner`, `date`, `date_ins`, `author`) "
                                "select t.`idowner`, t.`date`, :now, :author from `tmp_balance_start` as t "
                                "left join `reg_accounts` as r on (r.`idowner`=t.`idowner` and r.`date`=t.`date`) "
                                "where r.`id` is null"),
                 stamp);
            // Must follow the insert above: the join then finds a register row for every account,
            // new or old. Rows that already existed keep their `date_ins`, and only `date_upd` and
            // `author` change.
            exec(QStringLiteral("update `reg_accounts` as r join `tmp_balance_start` as t on (r.`idowner`=t.`idowner` and "
                                "r.`date`=t.`date`) set ") +
                 sets.join(u',') + QStringLiteral(", r.`date_upd`=:now, r.`author`=:author"), stamp);
            // Announces the commit to the hook without counting it as a statement. An exception
            // from the hook at this point still comes before the real commit.
            if (BeforeStatement) BeforeStatement(QStringLiteral("commit"));
        });
    } catch (const TOpeningCancelled&) {
        r.Cancelled = true;
    } catch (const std::exception& e) {
        r.Error = QString::fromUtf8(e.what());
        // For a server's error its own message replaces the general text of what().
        if (const auto* s = dynamic_cast<const sql::Error*>(&e)) r.Error = s->Message();
    }
    try {
        // Runs after success, cancel and failure alike. Its own error is swallowed so that it
        // cannot hide the outcome already recorded.
        c->Execute(QStringLiteral("drop temporary table if exists `tmp_balance_start`"));
    } catch (const sql::Error&) {
        // The result above says how the write went; the temporary table goes with the session anyway.
    }
    r.WriteMs = clock.elapsed();
    r.Ok = !r.Cancelled && r.Error.isEmpty();
    return r;
}

ModelResult<void> StoreBalanceMode(TDbSession& dm, int mode) {
    // The mode is addressed in the `setup` row with id 1 and passed as text. Only the success or
    // refusal of the call is returned.
    return dm.Replace(QStringLiteral("setup"), QStringLiteral("balance_mode"), sql::ColumnValues{{QStringLiteral("id"), 1}},
                      QString::number(mode))
        .Status();
}
