/*
 * Turns one chosen function on service lists into database changes, and supplies the texts,
 * tariffs and stored order that its window shows. The edit itself is plain text in, text out
 * through ApplyBulkChange, which the run calls for each account it reads. Changed lists wait in
 * memory until the reading is over, so a cancel or a read error before that leaves nothing to
 * undo. The write then happens in one transaction, whose body may run more than once. Two kinds of
 * failure are kept apart: that of one account, which is collected, and that of the whole run,
 * which ends it.
 */
#include "billing/bulk_services_model.h"

#include "billing/service_editor_model.h"
#include "common/convert_error.h"
#include "common/numbers.h"
#include "common/service_list.h"
#include "database/db_session.h"
#include "database/lookups.h"
#include "database/open_month.h"
#include "database/write_exec.h"
#include "platform/sql.h"

#include <QElapsedTimer>

#include <algorithm>
#include <map>

namespace {

// The first entry of the service (and of the tariff when one is given); -1 when none.
int FindEntry(const std::vector<TServiceListEntry>& entries, int service, int tariff) {
    // For the entries (5,100,1) and (5,100,2), service 5 with tariff 0 gives index 0, with tariff
    // 2 index 1 and with tariff 3 gives -1.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].Service == service && (tariff == 0 || entries[i].Tariff == tariff)) return static_cast<int>(i);
    return -1;
}

// Thrown through the write transaction to undo it when the user cancels.
struct TCancelled {};

// Server errors after which the transaction is gone as a whole (a deadlock, a lock wait timeout): going on with the
// other accounts would commit only part of the change.
bool EndsTransaction(const sql::Error& e) { return e.Code() == 1213 || e.Code() == 1205 || e.Code() == 2006 || e.Code() == 2013; }

// A changed list waiting for the write. Code goes into no statement; it only names the account in
// the report when its own write fails.
struct TPending {
    qint64 Id = 0;
    QString Code;
    QString Services;
};

}  // namespace

// The list is parsed, edited as entries and turned back into text. The result is meant for use
// only after true: a false return either leaves the caller's text in it or fills it with a list
// equal to the old one.
bool ApplyBulkChange(const TBulkChange& change, const QString& services, QString& result) {
    std::vector<TServiceListEntry> entries = ReadServiceList(services, ExtraParts::Drop);
    switch (change.Function) {
    case TBulkFunction::Add:
        if (FindServiceEntry(entries, change.Service1) >= 0) return false;
        if (change.Service2 != 0 && FindEntry(entries, change.Service2, change.Tariff2) < 0) return false;
        // The percent is fixed at 100. Without a chosen tariff, service 5 is added as "5,100,0;".
        entries.push_back({change.Service1, 100, change.Tariff1});
        break;
    case TBulkFunction::Replace: {
        const int i = FindEntry(entries, change.Service1, change.Tariff1);
        if (i < 0) return false;
        // The new entry takes the place of the old one, but not its percent: replacing service 5
        // by service 8 with tariff 2 turns "5,50,1;" into "8,100,2;".
        entries[static_cast<size_t>(i)] = {change.Service2, 100, change.Tariff2};
        break;
    }
    case TBulkFunction::Delete: {
        const int i = FindEntry(entries, change.Service1, change.Tariff1);
        if (i < 0) return false;
        entries.erase(entries.begin() + i);
        break;
    }
    case TBulkFunction::Sort: {
        if (change.SortOrder.empty()) return false;
        std::vector<TServiceListEntry> sorted;
        for (int service : change.SortOrder) {
            const int i = FindServiceEntry(entries, service);
            if (i < 0) continue;
            sorted.push_back(entries[static_cast<size_t>(i)]);
            // A placed entry leaves the source list, or the insert after the loop would add it a
            // second time. With services 5, 3, 7 and the order 7, 9, 3 the loop takes 7, passes
            // over 9, takes 3, and the remaining 5 follows: 7, 3, 5.
            entries.erase(entries.begin() + i);
        }
        sorted.insert(sorted.end(), entries.begin(), entries.end());
        entries = std::move(sorted);
        break;
    }
    case TBulkFunction::None: return false;
    }
    result = ServiceListText(entries);
    // The texts are compared, so an account whose list is already in the wanted order is neither
    // written nor counted as changed.
    return result != services;
}

// Tariff 1 is not asked for: without it, delete and replace match the service with whatever tariff
// it has, and add writes tariff 0.
bool BulkOkEnabled(const TBulkChange& change) {
    switch (change.Function) {
    case TBulkFunction::Add:
    case TBulkFunction::Delete: return change.Service1 != 0;
    case TBulkFunction::Replace: return change.Service1 != 0 && change.Service2 != 0 && change.Tariff2 != 0;
    case TBulkFunction::Sort: return !change.SortOrder.empty();
    case TBulkFunction::None: break;
    }
    return false;
}

// The window casts the index of the chosen name to TBulkFunction, so a name moved here without its
// enum value would start a different function.
QStringList BulkFunctionNames() {
    return {QStringLiteral("Добавить новую услугу"), QStringLiteral("Заменить услугу на услугу"),
            QStringLiteral("Удалить услугу"), QStringLiteral("Сортировать услуги")};
}

// The ids 5 and 3 give "5,3,". The window compares this text with the stored one to see whether
// the order changed, so the comma after the last id matters.
QString SortOrderText(const std::vector<int>& ids) {
    QString text;
    for (int id : ids) text += QString::number(id) + QLatin1Char(',');
    return text;
}

QString ReadServiceSortOrder(TDbSession& dm) {
    auto setup = dm.OpenRead({QStringLiteral("select `sortserv` from `setup` where `id`=1")});
    return setup->IsEmpty() ? QString() : setup->AsString(0);
}

ModelResult<bool> StoreServiceSortOrder(TDbSession& dm, const QString& sort) {
    return dm.Replace(QStringLiteral("setup"), QStringLiteral("SortServ"), sql::ColumnValues{{QStringLiteral("id"), 1}}, sort);
}

// The lambda fills the offer by reference, so services read before a failing order query are still
// there when the refusal is returned. The services of the order are checked outside Attempt, one
// by one, so that an error on one of them costs only that service and not the whole offer.
ModelResult<TBulkOffer> ReadBulkOffer(TDbSession& dm) {
    TBulkOffer offer;
    const ModelResult<void> read = Attempt([&] {
        offer.Services = ReadChargedServices(dm);
        offer.StoredSort = ReadServiceSortOrder(dm);
    });
    for (int id : IdsOfList(offer.StoredSort)) {
        try {
            if (TLookups(dm).OkService(id)) offer.SortOrder.push_back(id);
        } catch (const sql::Error&) {
            // Left out of the order, as a service that no longer exists is.
        }
    }
    if (!read.Ok()) return {read.Status(), std::move(offer)};
    return offer;
}

QStringList SortServiceNames(TDbSession& dm, const std::vector<int>& ids) {
    QStringList names;
    for (int id : ids) {
        try {
            names << TLookups(dm).NameUSLUGA(id, false);
        } catch (const sql::Error&) {
            // The name could not be read: the list shows the service's number.
            names << QString::number(id);
        }
    }
    return names;
}

// The run reads these columns by position: 0 the id, 1 the code, 2 the services. The left joins
// keep accounts without a matching house or sector in the result.
QStringList BulkAccountsLines(const TAccountSelection& selection) {
    QStringList lines = {QStringLiteral("select `accounts`.`id`, `accounts`.`code`, `accounts`.`services` from `accounts`"),
                         QStringLiteral("left join `houses` on (`accounts`.`addres` = `houses`.`Id`) "),
                         QStringLiteral("left join `sector` on (`houses`.`sector1` = `sector`.`id`) ")};
    QStringList conditions;
    // The brackets keep an "or" inside the condition from reaching past the "and" that may join it
    // to the id list.
    if (!selection.Condition.trimmed().isEmpty()) conditions << QStringLiteral("(") + selection.Condition + u')';
    if (!selection.AccountIds.empty()) {
        QStringList ids;
        for (qint64 id : selection.AccountIds) ids << QString::number(id);
        conditions << QStringLiteral("`accounts`.`id` in (") + ids.join(u',') + u')';
    }
    if (!conditions.isEmpty()) lines << QStringLiteral("where ") + conditions.join(QStringLiteral(" and "));
    lines << QStringLiteral("order by `accounts`.`id`");
    return lines;
}

// The month test stands in the join and not in the where clause, so a tariff without a matching
// value still comes back, with empty value columns. The sort puts the rows of one tariff next to
// each other, the latest start last, which ReadServiceTariffs relies on.
sql::Statement ServiceTariffsSql(int serviceId, const QString& month) {
    return {{QStringLiteral("select `price`.*, `priceval`.`idowner` as `IdVal`,`priceval`.`value` from `price`"),
             QStringLiteral("left join `priceval` on (`price`.`id` = `priceval`.`idowner`) "),
             QStringLiteral("and ( (year(`priceval`.`date_end`)=0)"),
             QStringLiteral("or (year(`priceval`.`date_end`)=1899) "),
             QStringLiteral("or (left(`priceval`.`date_end`,7)=:month ) "),
             QStringLiteral("or (left(`priceval`.`date_start`,7)=:month ) ) "),
             QStringLiteral("where `price`.`service`=:service"),
             QStringLiteral("order by `price`.`id`, `priceval`.`date_start`")},
            {{QStringLiteral("month"), month}, {QStringLiteral("service"), serviceId}}};
}

// Only the previous choice is compared with the new row, which finds a repeated tariff because the
// statement sorts by its id.
ModelResult<std::vector<TTariffChoice>> ReadServiceTariffs(TDbSession& dm, int serviceId, const QString& month) {
    return Attempt([&] {
        const sql::Statement tariffs = ServiceTariffsSql(serviceId, month);
        auto ds = dm.OpenRead(tariffs.lines, tariffs.params);
        std::vector<TTariffChoice> out;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const int id = static_cast<int>(ds->AsInteger("id"));
            const QString text = FormatFixed(0, 5, QStringLiteral("."), ds->AsFloat("value"), false).trimmed() +
                                 QStringLiteral(" ¦ ") + ds->AsString("name");
            // A tariff with two values in the month (one ending, one starting) is offered once, by the later one.
            if (!out.empty() && out.back().PriceId == id) out.back().Text = text;
            else out.push_back({id, text});
        }
        return out;
    });
}

// Sort adds no count of its own, so its text ends after the number of accounts. A replace over 120
// accounts that changed 7 reads "Выполнено. Обработано 120 л/с. Заменено услуг 7".
QString BulkDoneText(TBulkFunction function, int accounts, int counter) {
    QString text = QStringLiteral("Выполнено. Обработано %1 л/с. ").arg(accounts);
    switch (function) {
    case TBulkFunction::Add: text += QStringLiteral("Добавлено услуг %1").arg(counter); break;
    case TBulkFunction::Replace: text += QStringLiteral("Заменено услуг %1").arg(counter); break;
    case TBulkFunction::Delete: text += QStringLiteral("Удалено услуг %1").arg(counter); break;
    default: break;
    }
    return text;
}

// The heading gives the full number whatever the limit. With 45 failures and a limit of 40, 40
// lines are followed by "... и еще 5"; with exactly 40 there is no such tail.
QString BulkFailuresText(const std::vector<TBulkFailure>& failures, int limit) {
    QString text = QStringLiteral("Не изменены л/с: %1").arg(failures.size());
    int shown = 0;
    for (const TBulkFailure& f : failures) {
        if (shown == limit) {
            text += QStringLiteral("\n... и еще %1").arg(failures.size() - static_cast<size_t>(shown));
            break;
        }
        text += QStringLiteral("\n") + (f.Code.isEmpty() ? QString::number(f.AccountId) : f.Code) + QStringLiteral(": ") +
                f.Reason;
        ++shown;
    }
    return text;
}

// Works in two phases: read and compute outside a transaction, then write inside one. Ok stays
// false on each early return and is set only at the end, after the commit.
TBulkResult TBulkServicesRun::Run(const TBulkChange& change, const TAccountSelection& selection) {
    TBulkResult result;
    sql::Connection* c = dm_.ConnectionOk();
    if (!c) {
        result.Error = dm_.LastError();
        return result;
    }
    std::vector<TPending> pending;
    // Stays 0 when the column is not found or reports no size, and then the length check below is
    // skipped.
    int limit = 0;
    try {
        for (const sql::ColumnInfo& column : sql::ListColumns(*c, QStringLiteral("accounts")))
            if (column.name.compare(QLatin1String("services"), Qt::CaseInsensitive) == 0) limit = column.size;
        auto ds = dm_.OpenRead(BulkAccountsLines(selection));
        result.Accounts = ds->RecordCount();
        QElapsedTimer pump;
        pump.start();
        int done = 0;
        for (ds->First(); !ds->Eof(); ds->Next(), ++done) {
            // The clock limits the calls, so a run shorter than ProgressMs may never report. A
            // cancel here can simply return, as no transaction has been opened yet.
            if (Progress && pump.elapsed() >= ProgressMs) {
                pump.restart();
                if (!Progress(done, result.Accounts)) {
                    result.Cancelled = true;
                    return result;
                }
            }
            const QString before = ds->AsString(2);
            QString after;
            try {
                // False means nothing to change: the account is counted in Accounts but goes
                // neither to the pending lists nor to the failures.
                if (!ApplyBulkChange(change, before, after)) continue;
            } catch (const EConvertError& e) {
                result.Failures.push_back({ds->AsInteger(0), ds->AsString(1).trimmed(), e.Message()});
                continue;
            }
            // The lenient server would cut a list that does not fit its column; such an account is left alone.
            if (limit > 0 && after.size() > limit) {
                result.Failures.push_back({ds->AsInteger(0), ds->AsString(1).trimmed(),
                                           QStringLiteral("список услуг длиннее %1 символов").arg(limit)});
                continue;
            }
            pending.push_back({ds->AsInteger(0), ds->AsString(1).trimmed(), after});
        }
    } catch (const sql::Error& e) {
        result.Error = e.Message();
        return result;
    }

    // A batch size of 0 or less would keep the insert loop from moving forward.
    const int batch = std::max(1, BatchSize);
    int written = 0;
    std::vector<TBulkFailure> writeFailures;
    try {
        // In this block the name stands for the outcome of the write and hides the parameter. With
        // nothing pending no transaction is opened, the month is not checked, and the run ends as
        // done with 0 changed.
        const WriteResult change =
            pending.empty() ? WriteResult::Written() : ExecTransaction(dm_, [&](sql::Connection& conn) {
            written = 0;  // a run again after a deadlock counts afresh
            writeFailures.clear();
            // The accounts' services of a month the base has closed stay as that month was closed with.
            CheckMonthOpen(conn, dm_.Month().WorkDate, ClosedMonthText(dm_.Month().WorkDate));
            // The new lists go into a temporary table of this session, many rows a statement; one UPDATE then
            // joins it to the accounts.
            conn.Execute(QStringLiteral("DROP TEMPORARY TABLE IF EXISTS `tmp_bulk_services`"));
            // MySQL does not commit the open transaction for a temporary table, as it would for an
            // ordinary CREATE or DROP TABLE. A rollback does not remove the table either, hence
            // the drop before it when the body runs again.
            conn.Execute(QStringLiteral("CREATE TEMPORARY TABLE `tmp_bulk_services` (`id` int(11) unsigned NOT NULL, "
                                        "`services` text NOT NULL, PRIMARY KEY (`id`)) ENGINE=InnoDB DEFAULT CHARSET=cp1251"));
            QElapsedTimer pump;
            pump.start();
            bool joined = true;
            // With 2500 lists and a batch of 1000 the slices are 0 to 1000, 1000 to 2000 and 2000
            // to 2500. A failed insert ends the loop through joined.
            for (size_t from = 0; from < pending.size() && joined; from += static_cast<size_t>(batch)) {
                if (Progress && pump.elapsed() >= ProgressMs) {
                    pump.restart();
                    // The accounts are all read by now, so the bar stays full and the call serves
                    // to ask about a cancel. This is the last place that asks: the UPDATE and the
                    // single writes below run through.
                    if (!Progress(result.Accounts, result.Accounts)) throw TCancelled();
                }
                const size_t to = std::min(pending.size(), from + static_cast<size_t>(batch));
                sql::Query q(conn);
                q.Add(QStringLiteral("INSERT INTO `tmp_bulk_services` (`id`, `services`) VALUES"));
                for (size_t i = from; i < to; ++i) {
                    // Placeholders are numbered within the batch, as each batch has its own query:
                    // row 1002 of the batch starting at 1000 binds ":id2" and ":s2".
                    const QString n = QString::number(i - from);
                    q.Add((i == from ? QString() : QStringLiteral(",")) + QStringLiteral("(:id") + n + QStringLiteral(", :s") + n +
                          QLatin1Char(')'));
                    q.Bind(QStringLiteral("id") + n, pending[i].Id);
                    q.Bind(QStringLiteral("s") + n, pending[i].Services);
                }
                try {
                    q.Exec();
                } catch (const sql::Error& e) {
                    // Falling back to single writes makes sense only while the transaction is
                    // alive, so the errors that end it go on to the caller.
                    if (EndsTransaction(e)) throw;
                    joined = false;
                }
            }
            if (joined) {
                try {
                    conn.Execute(QStringLiteral("UPDATE `accounts` JOIN `tmp_bulk_services` AS `n` ON (`accounts`.`id` = `n`.`id`) "
                                                "SET `accounts`.`services` = `n`.`services`"));
                    // Counts the accounts sent, not the rows the server reports as touched.
                    written = static_cast<int>(pending.size());
                } catch (const sql::Error& e) {
                    if (EndsTransaction(e)) throw;
                    joined = false;
                }
            }
            if (!joined) {
                // The set-based write failed as a whole: each account is written on its own, so that only the
                // accounts that fail stay unchanged.
                for (const TPending& p : pending) {
                    sql::Query one(conn);
                    one.Add(QStringLiteral("UPDATE `accounts` SET `services`=:services"))
                        .Add(QStringLiteral("WHERE `id`=:id"))
                        .Bind(QStringLiteral("services"), p.Services)
                        .Bind(QStringLiteral("id"), p.Id);
                    // A failed UPDATE undoes only itself in InnoDB, so the accounts written before
                    // it stay part of the transaction.
                    try {
                        one.Exec();
                        ++written;
                    } catch (const sql::Error& e) {
                        if (EndsTransaction(e)) throw;
                        writeFailures.push_back({p.Id, p.Code, e.Message()});
                    }
                }
            }
            conn.Execute(QStringLiteral("DROP TEMPORARY TABLE IF EXISTS `tmp_bulk_services`"));
        });
        if (!change.Ok()) {
            result.Error = change.Message;  // none when the connection has said why
            return result;
        }
    } catch (const TCancelled&) {
        result.Cancelled = true;
        return result;
    } catch (const TClosedMonth& e) {
        // A closed month arrives as an exception and not as a WriteResult, and its refusal becomes
        // the error of the run.
        TakeBaseMonth(dm_, e);
        result.Error = e.Refusal;
        return result;
    }
    result.Ok = true;
    result.Changed = written;
    // Write failures are kept apart until here because a repeated body clears them, while the
    // failures of the reading phase must survive it.
    result.Failures.insert(result.Failures.end(), writeFailures.begin(), writeFailures.end());
    return result;
}
