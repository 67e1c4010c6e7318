// The working-month charges of every account in one run.
#include "script/charge_run.h"

#include "common/service_list.h"
#include "common/dates.h"
#include "common/money.h"
#include "common/numbers.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/tariffs.h"
#include "script/account_charges.h"
#include "script/account_context.h"
#include "script/builtins.h"
#include "script/environment.h"
#include "script/run_data.h"
#include "script/script_tables.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace {

qint64 IdOf(const QString& accountId) {
    bool ok = false;
    const qint64 id = accountId.trimmed().toLongLong(&ok);
    if (!ok) throw EScriptError(QStringLiteral("Invalid account id \"") + accountId + QLatin1Char('"'));
    return id;
}

// The run's preloaded working-month values attached to its analyzer, from the start of a run to its end.
class TRunPreloadScope {
public:
    TRunPreloadScope(TLexicalAnalyzer& an, TDbSession& dm, std::shared_ptr<TRunPreload> data) : an_(an) {
        AttachRunPreload(an, dm, std::move(data));
    }
    ~TRunPreloadScope() { EndRunPreload(an_); }
    TRunPreloadScope(const TRunPreloadScope&) = delete;
    TRunPreloadScope& operator=(const TRunPreloadScope&) = delete;

private:
    TLexicalAnalyzer& an_;
};

}  // namespace

// Applies batches of volumes in a thread of its own, in the order they came, each batch one statement and one
// transaction on the writer's own connection. The run's main connection never waits for it while holding
// uncommitted writes (the batch's own writes are committed before it is handed over), so the two never block
// each other for long.
class TVolumeWriter {
public:
    using Batch = std::map<std::pair<qint64, int>, double>;

    TVolumeWriter(const sql::ConnectParams& params, const QString& month) {
        conn_.Connect(params);
        month_ = sql::QuoteText(month);
        thread_ = std::thread([this] { Work(); });
    }
    ~TVolumeWriter() { Stop(); }
    TVolumeWriter(const TVolumeWriter&) = delete;
    TVolumeWriter& operator=(const TVolumeWriter&) = delete;

    void Submit(Batch batch) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(std::move(batch));
        }
        wake_.notify_one();
    }

    // Waits for every batch; the errors of those that failed.
    QStringList Finish() {
        Stop();
        return errors_;
    }

private:
    void Stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        if (thread_.joinable()) thread_.join();
    }

    void Work() {
        for (;;) {
            Batch batch;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return done_ || !queue_.empty(); });
                if (queue_.empty()) return;
                batch = std::move(queue_.front());
                queue_.pop_front();
            }
            Write(batch);
        }
    }

    // One statement for the batch, each register row written once: the batch's values as a derived table of
    // (account, volume per service) joined to the month's register rows; a service an account has no value for
    // keeps the row's own. The values are numbers of our own (account ids and computed volumes), written as
    // literals.
    void Write(const Batch& batch) {
        std::vector<int> services;
        for (const auto& item : batch)
            if (std::find(services.begin(), services.end(), item.first.second) == services.end())
                services.push_back(item.first.second);
        std::sort(services.begin(), services.end());
        QString rows;
        for (auto it = batch.begin(); it != batch.end();) {
            const qint64 account = it->first.first;
            const bool first = rows.isEmpty();
            rows += first ? QStringLiteral("select ") : QStringLiteral("\nunion all select ");
            rows += QString::number(account);
            if (first) rows += QStringLiteral(" as `idowner`");
            for (const int service : services) {
                rows += QStringLiteral(", ");
                if (it != batch.end() && it->first.first == account && it->first.second == service) {
                    // NULL stands for "no value"; a volume that is no number is written as 0.
                    rows += std::isfinite(it->second) ? sql::NumberLiteral(it->second) : QStringLiteral("0");
                    ++it;
                } else {
                    rows += QStringLiteral("NULL");
                }
                if (first) rows += QStringLiteral(" as ") + sql::QuoteName(QStringLiteral("v%1").arg(service));
            }
        }
        QString set;
        for (const int service : services) {
            if (!set.isEmpty()) set += QStringLiteral(", ");
            const QString volume = sql::QuoteName(QStringLiteral("volume%1").arg(service));
            set += QStringLiteral("`r`.") + volume + QStringLiteral(" = coalesce(`t`.") +
                   sql::QuoteName(QStringLiteral("v%1").arg(service)) + QStringLiteral(", `r`.") + volume + u')';
        }
        try {
            // The batch's rows drive the join, each looking up its register row by (account, month): only the
            // batch's rows are locked.
            sql::RunTransaction(conn_, [&](sql::Connection& c) {
                c.Execute(QStringLiteral("update (") + rows +
                          QStringLiteral(") as `t`\nstraight_join `reg_accounts` as `r` on (`r`.`idowner` = `t`.`idowner` "
                                         "and `r`.`date`=") +
                          month_ + QStringLiteral(")\nset ") + set);
            });
        } catch (const std::exception& e) {
            errors_ << ScriptErrorMessage(e);
        }
    }

    sql::Connection conn_;
    QString month_;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Batch> queue_;
    bool done_ = false;
    QStringList errors_;  // the worker's until it is joined
};

TBulkChargeData::TBulkChargeData(TDbSession& dm, TRunPreload& preload) : dm_(dm), preload_(preload) {}

double TBulkChargeData::TariffValue(int tariffId) { return TTariffs(dm_).RetTarif(tariffId, QString()); }

double TBulkChargeData::NormValue(const QString& alias) {
    return TTariffs(dm_).GetTarif(alias, QStringLiteral("value"), {});
}

TBulkChargeData::~TBulkChargeData() = default;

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
    sql::Connection* c = dm_.ConnectionOk();
    if (!c) {
        pending_.clear();
        return false;
    }
    try {
        // Ends the main connection's read transaction (what formulas wrote was committed by each write's own
        // transaction): no lock taken by the run's reads outlives the batch (a structure change elsewhere waiting
        // for one would hold up the writer, and the run waiting for the writer).
        c->EndReads();
        if (!pending_.empty()) {
            if (!writer_) writer_ = std::make_unique<TVolumeWriter>(dm_.ConnectSettings(), WorkPeriod(dm_.Month().WorkDate));
            writer_->Submit(std::move(pending_));
        }
    } catch (const std::exception& e) {
        errors.Add(QStringLiteral("reg_accounts: ") + ScriptErrorMessage(e), QString(), QString());
        pending_.clear();
        return false;
    }
    pending_.clear();
    return true;
}

bool TBulkChargeData::Finish(TChargeErrors& errors) {
    if (!writer_) return true;
    const QStringList failed = writer_->Finish();
    writer_.reset();
    for (const QString& e : failed) errors.Add(QStringLiteral("reg_accounts: ") + e, QString(), QString());
    return failed.isEmpty();
}

namespace {

// Reads the account rows of a stream on a thread of its own and hands them over in chunks, so that fetching and
// copying the rows goes on while the calling thread computes the accounts before them. At most kMaxChunks
// chunks wait; the reader stops early when the consumer stops.
class TAccountReader {
public:
    using Row = std::vector<std::optional<QByteArray>>;
    using Chunk = std::vector<Row>;
    static constexpr std::size_t kChunkRows = 64;
    static constexpr std::size_t kMaxChunks = 64;

    explicit TAccountReader(sql::RowStream& rows) : rows_(rows), thread_([this] { Read(); }) {}
    ~TAccountReader() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    TAccountReader(const TAccountReader&) = delete;
    TAccountReader& operator=(const TAccountReader&) = delete;

    // The next chunk; false at the end of the rows. Rethrows the reader's error.
    bool Next(Chunk& chunk) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !queue_.empty() || done_; });
        if (queue_.empty()) {
            if (error_) std::rethrow_exception(error_);
            return false;
        }
        chunk = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        changed_.notify_all();
        return true;
    }

private:
    void Read() {
        try {
            const int n = static_cast<int>(rows_.Fields().size());
            for (bool more = true; more;) {
                Chunk chunk;
                chunk.reserve(kChunkRows);
                while (chunk.size() < kChunkRows && (more = rows_.Next())) {
                    Row row;
                    row.reserve(static_cast<std::size_t>(n));
                    for (int i = 0; i < n; ++i)
                        row.push_back(rows_.IsNull(i) ? std::optional<QByteArray>() : rows_.Bytes(i));
                    chunk.push_back(std::move(row));
                }
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return queue_.size() < kMaxChunks || stop_; });
                if (stop_) break;
                if (!chunk.empty()) queue_.push_back(std::move(chunk));
                lock.unlock();
                changed_.notify_all();
            }
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex_);
            error_ = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
    }

    sql::RowStream& rows_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Chunk> queue_;  // under mutex_
    bool done_ = false;        // under mutex_
    bool stop_ = false;        // under mutex_
    std::exception_ptr error_;  // under mutex_, set before done_
    std::thread thread_;        // started last, once the members it uses exist
};

}  // namespace

bool TChargeRun::StreamAccounts(const std::function<void(const sql::Dataset& row)>& onRow) {
    // The accounts stream on a connection of their own while the formulas and the writes use the main one; a
    // reader thread fetches them while the accounts before are computed.
    sql::Connection stream;
    std::unique_ptr<sql::RowStream> rows;
    try {
        stream.Connect(charges_.Session().ConnectSettings());
        stream.SetCommitAfterReads(false);
        rows = stream.Stream(QStringLiteral("select acc.*, h.flras as `sdm_flras`, `h`.`id` as `sdm_id` "
                                            "from `accounts` as `acc` "
                                            "left join `houses` as `h` on (`acc`.`addres` = `h`.`id`) "
                                            "order by acc.id"));
        // One dataset of the stream's columns holds each row in turn.
        sql::Dataset row(rows->Fields(), {});
        TAccountReader reader(*rows);
        TAccountReader::Chunk chunk;
        while (reader.Next(chunk))
            for (TAccountReader::Row& cells : chunk) {
                std::vector<TAccountReader::Row> one(1);
                one[0] = std::move(cells);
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
    TDbSession& dm = charges_.Session();
    TChargeRunScope scope(charges_);
    sql::ReadsInOneTransaction oneRead(dm.Conn());
    Times = {};
    QElapsedTimer clock;
    clock.start();
    auto preload = std::make_shared<TRunPreload>();
    try {
        preload->Load(dm, DmWorkMonth(dm));
        Times.Load = clock.restart();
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
    try {
        ok = StreamAccounts([&](const sql::Dataset& row) {
            if (!columns) columns.emplace(row);
            const TChargeAccount account = TChargeAccount::FromRow(row, *columns);
            TAccountCharges result;
            result.Id = columns->Id >= 0 ? row.AsInteger(columns->Id) : row.AsInteger(QStringLiteral("id"));
            result.Code = columns->Code >= 0 ? account.Code : row.AsString(QStringLiteral("code"));
            if (columns->Services < 0) row.AsString(QStringLiteral("services"));  // raises the missing column
            for (const TServiceListEntry& item : ReadServiceList(account.Services))
                result.Items.emplace_back(item.Service,
                                          charges_.Charge(core, &analyzer, row, account, item.Service, item.Tariff));
            if (sink) sink(result);
            if (++inBatch >= BatchSize) {
                ok = data.Flush(charges_.Errors()) && ok;
                inBatch = 0;
            }
        }) && ok;
    } catch (...) {
        data.Finish(charges_.Errors());  // the batches handed over are written, and their errors kept
        throw;
    }
    ok = data.Flush(charges_.Errors()) && ok;
    Times.Compute = clock.restart();
    ok = data.Finish(charges_.Errors()) && ok;
    Times.WriterWait = clock.elapsed();
    return ok;
}

struct TChargeSession::TState {
    TState(TServiceCharges& charges, std::shared_ptr<TRunPreload> loaded)
        : scope(charges), oneRead(charges.Session().Conn()), preload(std::move(loaded)), data(charges.Session(), *preload),
          attached(analyzer, charges.Session(), preload), core(charges.Session(), data, TChargeOptions::WorkingMonth()) {}
    TChargeRunScope scope;
    sql::ReadsInOneTransaction oneRead;
    std::shared_ptr<TRunPreload> preload;
    TBulkChargeData data;
    TLexicalAnalyzer analyzer;
    TRunPreloadScope attached;
    TChargeCore core;
    qint64 lastAccount = -1;
    int inBatch = 0;
    bool ok = true;
    bool finished = false;
};

namespace {

std::shared_ptr<TRunPreload> LoadedPreload(TDbSession& dm) {
    auto preload = std::make_shared<TRunPreload>();
    preload->Load(dm, DmWorkMonth(dm));
    return preload;
}

}  // namespace

TChargeSession::TChargeSession(TServiceCharges& charges)
    : charges_(charges), state_(std::make_unique<TState>(charges, LoadedPreload(charges.Session()))) {}

TChargeSession::~TChargeSession() {
    if (!state_->finished) state_->data.Finish(charges_.Errors());
}

qint64 TChargeSession::ServiceKopecks(const sql::Dataset& account, int serviceId) {
    TState& s = *state_;
    const TChargeAccount parsed = TChargeAccount::FromRow(account);
    const qint64 id = account.AsInteger(QStringLiteral("id"));
    if (id != s.lastAccount) {
        // A batch ends between accounts, as in the run.
        if (s.lastAccount != -1 && ++s.inBatch >= BatchSize) {
            s.ok = s.data.Flush(charges_.Errors()) && s.ok;
            s.inBatch = 0;
        }
        s.lastAccount = id;
    }
    qint64 kopecks = 0;
    for (const TServiceListEntry& item : ReadServiceList(parsed.Services)) {
        if (item.Service != serviceId) continue;
        const double charge = charges_.Charge(s.core, &s.analyzer, account, parsed, item.Service, item.Tariff);
        kopecks += Money::FromDouble(charge).Kopecks();
    }
    return kopecks;
}

bool TChargeSession::Finish() {
    TState& s = *state_;
    if (s.finished) return s.ok;
    s.finished = true;
    s.ok = s.data.Flush(charges_.Errors()) && s.ok;
    s.ok = s.data.Finish(charges_.Errors()) && s.ok;
    return s.ok;
}

bool TChargeRun::RunPeriodLists(const std::function<void(qint64 accountId, const QString& list)>& sink) {
    return RunPeriodRows([&](const sql::Dataset& row, const TPeriodCharges& charges) {
        if (sink) sink(row.AsInteger("id"), charges.ListText());
    });
}

bool TChargeRun::RunPeriodRows(const std::function<void(const sql::Dataset& row, const TPeriodCharges& charges)>& sink) {
    TDbSession& dm = charges_.Session();
    TArrays arrays;
    const double work = dm.Month().WorkDate;
    auto vars = CreateStdVars(work, QStringLiteral("e"), WorkPeriod(work), WorkPeriod(work));
    QString fixedList;
    const QStringList script = BuildServiceScript(dm, charges_.ServiceList, nullptr, fixedList, QString());
    auto procs = CompileProcFile(script, *vars, arrays);
    auto an = CreateAnalyzer(QStringLiteral("Calculate services"), *vars, arrays, *procs);
    charges_.LendModule(*an);
    ChargeState(*an).FixedServices = fixedList;
    TChargeRunScope scope(charges_);
    sql::ReadsInOneTransaction oneRead(dm.Conn());
    auto preload = std::make_shared<TRunPreload>();
    try {
        preload->Load(dm, DmWorkMonth(dm));
    } catch (const std::exception& e) {
        charges_.Errors().Add(ScriptErrorMessage(e), QString(), QString());
        return false;
    }
    TRunPreloadScope attached(*an, dm, preload);
    TChargeTables tables(dm);
    bool ok = true;
    // Accounts come in id order, house by house: the house row is read again only when the house changes.
    qint64 openHouse = -1;
    TPeriodCharges charges;
    ok = StreamAccounts([&](const sql::Dataset& row) {
        try {
            tables.Bind(*an, row, QStringLiteral("houses"));
            const qint64 house = row.AsInteger("addres");
            if (house != openHouse) {
                openHouse = -1;
                if (!tables.SeekOpenRow(QStringLiteral("houses"), house))
                    ScriptTables(*an).OpenTableById(QStringLiteral("houses"), house);
                openHouse = house;
            }
            ServiceChargeAmounts(*an, charges);
            if (sink) sink(row, charges);
        } catch (const std::exception& e) {
            charges_.Errors().Add(ScriptErrorMessage(e) + QStringLiteral(" ("), row.AsString("code"),
                                  QStringLiteral(")"));
            ok = false;
        }
    }) && ok;
    return ok;
}
