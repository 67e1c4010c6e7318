// The working-month charges of every account in one run.
#include "script/charge_run.h"

#include "common/dates.h"
#include "common/numbers.h"
#include "common/text_helpers.h"
#include "script/account_charges.h"
#include "script/account_context.h"
#include "script/builtins.h"
#include "script/environment.h"
#include "script/run_data.h"
#include "script/script_tables.h"

namespace {

qint64 IdOf(const QString& accountId) {
    bool ok = false;
    const qint64 id = accountId.trimmed().toLongLong(&ok);
    if (!ok) throw EScriptError(QStringLiteral("Invalid account id \"") + accountId + QLatin1Char('"'));
    return id;
}

// While it lives, reads on the connection leave their transaction open instead of committing each (a run
// reads one picture, with no commit round trip per read); at its end the setting is restored and, when reads
// committed before and no write is pending, the run's read transaction is ended with one commit.
class TReadsInOneTransaction {
public:
    explicit TReadsInOneTransaction(sql::Connection& c) : c_(c), was_(c.CommitAfterReads()) {
        c_.SetCommitAfterReads(false);
    }
    ~TReadsInOneTransaction() {
        c_.SetCommitAfterReads(was_);
        if (!was_ || c_.HasPendingWrites() || !c_.Connected()) return;
        try {
            c_.Commit();
        } catch (const std::exception&) {
            // a lost connection has no transaction left to end
        }
    }
    TReadsInOneTransaction(const TReadsInOneTransaction&) = delete;
    TReadsInOneTransaction& operator=(const TReadsInOneTransaction&) = delete;

private:
    sql::Connection& c_;
    bool was_;
};

// The run's preloaded working-month values attached to its analyzer, from the start of a run to its end.
class TRunPreloadScope {
public:
    TRunPreloadScope(TLexicalAnalyzer& an, TDMform& dm, std::shared_ptr<TRunPreload> data) : an_(an) {
        AttachRunPreload(an, dm, std::move(data));
    }
    ~TRunPreloadScope() { EndRunPreload(an_); }
    TRunPreloadScope(const TRunPreloadScope&) = delete;
    TRunPreloadScope& operator=(const TRunPreloadScope&) = delete;

private:
    TLexicalAnalyzer& an_;
};

}  // namespace

double TBulkChargeData::MeterVolume(const QString& accountId, int serviceId) {
    return preload_.Volume(IdOf(accountId), serviceId);
}

bool TBulkChargeData::MeterInPlace(const QString& accountId, int serviceId) {
    return preload_.MeterInPlace(IdOf(accountId), serviceId);
}

void TBulkChargeData::WriteVolume(const QString& accountId, int serviceId, double volume) {
    pending_[{IdOf(accountId), serviceId}] = volume;
}

bool TBulkChargeData::Flush(TChargeErrors& errors) {
    if (pending_.empty()) return true;
    sql::Connection* c = dm_.ConnectionOk();
    if (!c) return false;
    bool ok = true;
    try {
        c->SetAutoCommit(false);
        // One statement for the batch, each register row written once: per service column a CASE on the owner
        // giving the account's volume, or the column's own value for an account with none of that service. The
        // values are numbers of our own (account ids and computed volumes), written as literals.
        std::map<int, QString> cases;  // service -> its "when ... then ..." list
        QString ids;
        qint64 lastId = 0;
        for (const auto& [key, volume] : pending_) {
            const QString id = QString::number(key.first);
            if (ids.isEmpty() || key.first != lastId) {
                if (!ids.isEmpty()) ids += QLatin1Char(',');
                ids += id;
                lastId = key.first;
            }
            QString& when = cases[key.second];
            when += QStringLiteral("\nwhen ") + id + QStringLiteral(" then ") + sql::NumberLiteral(volume);
        }
        QString statement = QStringLiteral("update `reg_accounts` set ");
        bool first = true;
        for (const auto& [service, when] : cases) {
            const QString column = QStringLiteral("`volume%1`").arg(service);
            if (!first) statement += QStringLiteral(",\n");
            first = false;
            statement += column + QStringLiteral(" = case `idowner`") + when + QStringLiteral("\nelse ") + column +
                         QStringLiteral(" end");
        }
        statement += QStringLiteral("\nwhere `date`=") + c->Quote(WorkPeriod()) + QStringLiteral(" and `idowner` in (") +
                     ids + QLatin1Char(')');
        c->Execute(statement);
        c->Commit();
    } catch (const std::exception& e) {
        ok = false;
        try {
            c->Rollback();
        } catch (const std::exception&) {
        }
        errors.Add(QStringLiteral("reg_accounts: ") + ScriptErrorMessage(e), QString(), QString());
    }
    pending_.clear();
    return ok;
}

bool TChargeRun::StreamAccounts(const std::function<void(const sql::Dataset& row)>& onRow) {
    // The accounts stream on a connection of their own while the formulas and the writes use the main one.
    sql::Connection stream;
    std::unique_ptr<sql::RowStream> rows;
    try {
        stream.Connect(charges_.DM().ConnectSettings());
        stream.SetCommitAfterReads(false);
        rows = stream.Stream(QStringLiteral("select acc.*, h.flras as `sdm_flras`, `h`.`id` as `sdm_id` "
                                            "from `accounts` as `acc` "
                                            "left join `houses` as `h` on (`acc`.`addres` = `h`.`id`) "
                                            "order by acc.id"));
        // One dataset of the stream's columns holds each row in turn.
        const int n = static_cast<int>(rows->Fields().size());
        sql::Dataset row(rows->Fields(), {});
        while (rows->Next()) {
            std::vector<std::vector<std::optional<QByteArray>>> one(1);
            one[0].reserve(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i)
                one[0].push_back(rows->IsNull(i) ? std::optional<QByteArray>() : rows->Bytes(i));
            row.ResetRows(std::move(one));
            onRow(row);
        }
    } catch (const ESyntaxError&) {
        throw;
    } catch (const std::exception& e) {
        charges_.Errors().Add(ScriptErrorMessage(e), QString(), QString());
        return false;
    }
    return true;
}

bool TChargeRun::Run(const std::function<void(const TAccountCharges&)>& sink) {
    TDMform& dm = charges_.DM();
    TChargeRunScope scope(charges_);
    TReadsInOneTransaction oneRead(dm.Conn());
    auto preload = std::make_shared<TRunPreload>();
    try {
        preload->Load(dm, DmWorkMonth(dm));
    } catch (const std::exception& e) {
        charges_.Errors().Add(ScriptErrorMessage(e), QString(), QString());
        return false;
    }
    TBulkChargeData data(dm, *preload);
    TLexicalAnalyzer analyzer;  // every formula run of the run
    TRunPreloadScope attached(analyzer, dm, preload);
    TChargeCore core(dm, data, TChargeOptions::WorkingMonth());
    bool ok = true;
    int inBatch = 0;
    std::optional<TChargeAccountColumns> columns;  // of the stream's rows, resolved on the first
    ok = StreamAccounts([&](const sql::Dataset& row) {
        if (!columns) columns.emplace(row);
        const TChargeAccount account = TChargeAccount::FromRow(row, *columns);
        TAccountCharges result;
        result.Id = columns->Id >= 0 ? row.AsInteger(columns->Id) : row.AsInteger(QStringLiteral("id"));
        result.Code = columns->Code >= 0 ? account.Code : row.AsString(QStringLiteral("code"));
        if (columns->Services < 0) row.AsString(QStringLiteral("services"));  // raises the missing column
        for (const QStringView item : QStringView(account.Services).split(QLatin1Char(';'))) {
            if (item.trimmed().isEmpty()) continue;
            const auto parts = item.split(QLatin1Char(','));
            const int service = StrToInt(parts.value(0).toString());
            const int tariff = StrToInt(parts.value(2).toString());
            result.Items.emplace_back(service, charges_.Charge(core, &analyzer, row, account, service, tariff));
        }
        if (sink) sink(result);
        if (++inBatch >= BatchSize) {
            ok = data.Flush(charges_.Errors()) && ok;
            inBatch = 0;
        }
    }) && ok;
    return data.Flush(charges_.Errors()) && ok;
}

bool TChargeRun::RunPeriodLists(const std::function<void(qint64 accountId, const QString& list)>& sink) {
    TDMform& dm = charges_.DM();
    TArrays arrays;
    auto vars = CreateStdVars(QStringLiteral("e"), WorkPeriod(), WorkPeriod());
    QString fixedList;
    const QStringList script = BuildServiceScript(dm, charges_.ServiceList, nullptr, fixedList, QString());
    auto procs = CompileProcFile(script, *vars, arrays);
    auto an = CreateAnalyzer(QStringLiteral("Calculate services"), *vars, arrays, *procs);
    an->DM = &dm;
    ChargeState(*an).FixedServices = fixedList;
    TChargeRunScope scope(charges_);
    TChargeTables tables(dm);
    bool ok = true;
    ok = StreamAccounts([&](const sql::Dataset& row) {
        const qint64 id = row.AsInteger("id");
        try {
            tables.Bind(*an, row, QStringLiteral("houses"));
            ScriptTables(*an).OpenTableById(QStringLiteral("houses"), row.AsInteger("addres"));
            QString list;
            ServiceCharges(*an, list);
            if (sink) sink(id, list);
        } catch (const std::exception& e) {
            charges_.Errors().Add(ScriptErrorMessage(e) + QStringLiteral(" ("), row.AsString("code"),
                                  QStringLiteral(")"));
            ok = false;
        }
    }) && ok;
    return ok;
}
