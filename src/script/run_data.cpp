// Preloaded working-month values of all accounts for the per-account built-ins of charge formulas.
//
// Each grouped query keeps the conditions of the per-account query it stands for (the same meter states, the
// same months, the same sums of DECIMAL columns), so a built-in answering from memory gives the value its query
// would give.
#include "script/run_data.h"

#include "database/db_session.h"
#include "script/account_context.h"
#include "script/lent_module.h"

#include <QDate>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// Keeps one month's meter counts, reading counts, volumes and balances of all accounts in memory
// for an analyzer. Load reads the meters through the session, then starts a thread that reads
// volumes range by range on a second connection, while readings and balances are queried on first
// use. The lookups answer from the maps, and Volume may block until the thread has published the
// account's range. RunPreload is the gate: it gives out the values just while the lent session,
// its working date and the formula's period still match them.
struct TRunPreloadState : TAnalyzerState {
    std::shared_ptr<TRunPreload> Data;
    TDbSession* Session = nullptr;  // the session the values were read from
};

// Has to accept the same two dates as the byte comparison in Load, or Readings and Meters would
// count different sets of meters. The query it is put into must name the meters table c.
const QString kOpenMeter = QStringLiteral("(`c`.`date_end`='0000-00-00' or `c`.`date_end`='1899-12-30')");

// Turns a null connection into sql::Error, so the callers can stream rows without a check of their
// own.
sql::Connection& ConnectionOf(TDbSession& dm) {
    sql::Connection* c = dm.ConnectionOk();
    if (!c) throw sql::Error(2006, dm.LastError().isEmpty() ? QStringLiteral("no connection") : dm.LastError());
    return *c;
}

}  // namespace

// The thread works on this object's members, so it is joined before they go. A std::thread
// destroyed while still joinable would also terminate the program.
TRunPreload::~TRunPreload() { StopVolumeReader(); }

void TRunPreload::Load(TDbSession& dm, const QString& month) {
    // A repeated Load must not clear the ranges under a thread that is still filling them.
    StopVolumeReader();
    dm_ = &dm;
    Month = month;
    // RunPreload compares this with the session's date at each call, so a working date changed
    // during the run turns the values off.
    WorkDate = dm.Month().WorkDate;
    services_.clear();
    balances_.clear();
    readingsLoaded_ = balancesLoaded_ = false;
    // For "202402" this gives year 2024 and month 2; the first of the month plus one month less
    // one day is "2024-02-29".
    const int year = QStringView(month).left(4).toInt(), monthNo = QStringView(month).mid(4, 2).toInt();
    const QByteArray lastDay = QDate(year, monthNo, 1).addMonths(1).addDays(-1).toString(Qt::ISODate).toLatin1();

    // Every meter, counted here: open ones (`date_end` zero or 1899-12-30), and whether one of them was installed
    // by the month's last day. Dates come as "yyyy-mm-dd" texts, which compare as the dates do.
    std::vector<qint64> owners;
    sql::StreamRows(ConnectionOf(dm),
                    QStringLiteral("select `idowner`, `service`, `date_start`, `date_end` from `counters`"),
                    [&](const sql::RowStream& meters) {
                        const qint64 owner = meters.AsInteger(0);
                        // The owner and the slot are recorded before the test for open meters. The
                        // volume query takes closed meters too, and Volume answers 0 at once for
                        // an account that has no slots.
                        owners.push_back(owner);
                        TServiceValues* v = Slot(owner, meters.AsInteger(1));
                        if (meters.IsNull(3)) return;
                        const QByteArrayView end = meters.View(3);
                        if (end != "0000-00-00" && end != "1899-12-30") return;
                        ++v->Meters;
                        if (!meters.IsNull(2) && meters.View(2) <= QByteArrayView(lastDay)) v->InPlace = true;
                    });
    // Ranges are cut by position in this list, so the ids must be ascending and distinct for the
    // ranges not to overlap.
    std::sort(owners.begin(), owners.end());
    owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
    StartVolumeReader(owners);
}

// Cuts the sorted ids into ranges and starts the thread over them. With 4500 owners and a size of
// 2000 the ranges hold 2000, 2000 and 500 accounts; the last one ends at index min(4500, 6000) - 1
// = 4499. Without owners there is neither a connection nor a thread.
void TRunPreload::StartVolumeReader(const std::vector<qint64>& owners) {
    ranges_.clear();
    // A size of 0 would keep the loop from advancing.
    const std::size_t size = std::max<std::size_t>(1, VolumeRangeSize);
    for (std::size_t i = 0; i < owners.size(); i += size) {
        TVolumeRange r;
        r.First = owners[i];
        r.Last = owners[std::min(owners.size(), i + size) - 1];
        ranges_.push_back(std::move(r));
    }
    rangesReady_ = 0;
    // StopVolumeReader, called by Load, leaves readerStop_ true; without this reset the new thread
    // would return before its first range.
    readerStop_ = readerFailed_ = false;
    readerError_.clear();
    if (ranges_.empty()) return;
    // Connected here, so a connection that fails is the run's error at once.
    readerConnection_ = std::make_unique<sql::Connection>();
    readerConnection_->Connect(dm_->ConnectSettings());
    // From here on ranges_ must not grow or shrink until the thread is joined: the thread and the
    // callers of VolumeRange hold references into it.
    reader_ = std::thread([this] { ReadVolumes(); });
}

// Body of the reader thread: one grouped query per range, in account order. An exception leaving a
// thread function would end the program, so a std::exception is kept as text, and VolumeRange
// raises it in the thread that asks for a volume.
void TRunPreload::ReadVolumes() {
    const QString statement = QStringLiteral(
        "select `c`.`idowner`, `c`.`service`, sum(`i`.`volume`) from `counters` as `c`\n"
        "straight_join `countersval` as `i` on (`i`.`idowner` = `c`.`id` and `i`.`date_month`=%1)\n"
        "where `c`.`idowner` between %2 and %3\n"
        "group by `c`.`idowner`, `c`.`service`");
    try {
        const QString month = sql::QuoteText(Month);
        for (std::size_t k = 0; k < ranges_.size(); ++k) {
            {
                std::lock_guard<std::mutex> lock(readerMutex_);
                // Looked at between ranges, so StopVolumeReader may have to wait for the query in
                // progress to end.
                if (readerStop_) return;
            }
            TVolumeRange& range = ranges_[k];
            // The month's readings looked up meter by meter through the (meter, month) index.
            sql::StreamRows(*readerConnection_, statement.arg(month).arg(range.First).arg(range.Last),
                            [&](const sql::RowStream& rows) {
                                range.Volumes[rows.AsInteger(0)].emplace_back(static_cast<int>(rows.AsInteger(1)),
                                                                                rows.AsFloat(2));
                            });
            {
                // Counted under the mutex, so a waiter cannot test the condition, miss this change
                // and then sleep through the signal. The release order makes the filled map
                // visible to a thread that reads a count above k.
                std::lock_guard<std::mutex> lock(readerMutex_);
                rangesReady_.store(k + 1, std::memory_order_release);
            }
            readerSignal_.notify_all();
        }
    } catch (const std::exception& e) {
        std::lock_guard<std::mutex> lock(readerMutex_);
        readerFailed_ = true;
        const auto* error = dynamic_cast<const sql::Error*>(&e);
        readerError_ = error ? error->Message() : QString::fromUtf8(e.what());
        readerSignal_.notify_all();
    }
}

// Asks the thread to stop, joins it and then drops its connection; the thread may stream from that
// connection until it is joined. It can be called with no thread running, as the first Load does.
void TRunPreload::StopVolumeReader() {
    {
        std::lock_guard<std::mutex> lock(readerMutex_);
        readerStop_ = true;
    }
    if (reader_.joinable()) reader_.join();
    readerConnection_.reset();
}

const TRunPreload::TVolumeRange* TRunPreload::VolumeRange(qint64 account) {
    const auto after = std::upper_bound(ranges_.begin(), ranges_.end(), account,
                                        [](qint64 id, const TVolumeRange& r) { return id < r.First; });
    if (after == ranges_.begin()) return nullptr;
    const std::size_t k = static_cast<std::size_t>(after - ranges_.begin()) - 1;
    if (account > ranges_[k].Last) return nullptr;
    // A published range is read without the mutex, since the reader does not touch it again once
    // it is counted.
    if (rangesReady_.load(std::memory_order_acquire) <= k) {
        std::unique_lock<std::mutex> lock(readerMutex_);
        readerSignal_.wait(lock, [&] {
            return rangesReady_.load(std::memory_order_acquire) > k || readerFailed_ || readerStop_;
        });
        // A failed reader leaves the ranges it had published usable; the error is raised for
        // accounts in the ranges it did not reach.
        if (rangesReady_.load(std::memory_order_acquire) <= k)
            throw sql::Error(0, readerFailed_ ? readerError_ : QStringLiteral("The meter volumes were not read"));
    }
    return &ranges_[k];
}

// The flag is set after the query, so a read that throws is repeated at the next call. Counts are
// assigned, not added, so the repeat does not double them.
void TRunPreload::LoadReadings() {
    if (readingsLoaded_ || !dm_) return;
    sql::StreamRows(ConnectionOf(*dm_),
                    QStringLiteral("select `c`.`idowner`, `c`.`service`, count(*) from `counters` as `c`\n"
                                   "straight_join `countersval` as `i` on (`i`.`IdOwner` = `c`.`id`)\nwhere ") +
                        kOpenMeter + QStringLiteral("\ngroup by `c`.`idowner`, `c`.`service`"),
                    [&](const sql::RowStream& readings) {
                        Slot(readings.AsInteger(0), readings.AsInteger(1))->Readings =
                            static_cast<int>(readings.AsInteger(2));
                    });
    readingsLoaded_ = true;
}

// An account without register rows in the month gets no entry, which Balance answers as 0.0.
void TRunPreload::LoadBalances() {
    if (balancesLoaded_ || !dm_) return;
    sql::Connection& c = ConnectionOf(*dm_);
    sql::StreamRows(c,
                    QStringLiteral("select `idowner`, sum(`balance`) from `reg_accounts`\nwhere `date`=") +
                        sql::QuoteText(Month) + QStringLiteral(" group by `idowner`"),
                    [&](const sql::RowStream& balances) { balances_[balances.AsInteger(0)] = balances.AsFloat(1); });
    balancesLoaded_ = true;
}

// Finds the service's entry of the account or adds a zero one. The pointer is for use at once: the
// next entry added for the same account may move the list.
TRunPreload::TServiceValues* TRunPreload::Slot(qint64 account, qint64 service) {
    static TServiceValues unused;  // a service id no 32-bit argument can name: kept nowhere
    if (service > std::numeric_limits<int>::max()) return &unused;
    std::vector<TServiceValues>& list = services_[account];
    for (TServiceValues& v : list)
        if (v.Service == service) return &v;
    list.push_back({});
    list.back().Service = static_cast<int>(service);
    return &list.back();
}

// Unlike Slot it adds nothing; null means an unknown account or service, and the callers turn it
// into 0 or false.
const TRunPreload::TServiceValues* TRunPreload::Find(qint64 account, int service) const {
    const auto it = services_.find(account);
    if (it == services_.end()) return nullptr;
    for (const TServiceValues& v : it->second)
        if (v.Service == service) return &v;
    return nullptr;
}

// Zero, negative numbers and an empty text are refused. The id is written even then, so it means
// something just when the result is true.
bool TRunPreload::AccountKey(const QString& idText, qint64& id) {
    bool ok = false;
    id = idText.toLongLong(&ok);
    return ok && id > 0;
}

int TRunPreload::MeterCount(qint64 account, int service) const {
    const TServiceValues* v = Find(account, service);
    return v ? v->Meters : 0;
}

bool TRunPreload::MeterInPlace(qint64 account, int service) const {
    const TServiceValues* v = Find(account, service);
    return v && v->InPlace;
}

int TRunPreload::ReadingCount(qint64 account, int service) {
    // Comes before Find, because loading may add entries and so move the list the found pointer
    // points into.
    LoadReadings();
    const TServiceValues* v = Find(account, service);
    return v ? v->Readings : 0;
}

double TRunPreload::Volume(qint64 account, int service) {
    if (services_.find(account) == services_.end()) return 0.0;  // no meter at all: no volume to wait for
    const TVolumeRange* range = VolumeRange(account);
    if (!range) return 0.0;
    const auto it = range->Volumes.find(account);
    if (it == range->Volumes.end()) return 0.0;
    // The list holds the services with readings in the month; another service falls through to
    // 0.0. A negative sum such as -3.5 is answered as 0.0.
    for (const auto& [s, volume] : it->second)
        if (s == service) return std::max(0.0, volume);
    return 0.0;
}

double TRunPreload::Balance(qint64 account) {
    LoadBalances();
    const auto it = balances_.find(account);
    return it == balances_.end() ? 0.0 : it->second;
}

// The old values are dropped first and the new ones attached after Load has succeeded, so a failed
// load leaves the analyzer with none and RunPreload returns null.
void PrepareRunPreload(TLexicalAnalyzer& an, TDbSession& dm) {
    TRunPreloadState& state = an.State<TRunPreloadState>();
    state.Data.reset();
    state.Session = nullptr;
    auto data = std::make_shared<TRunPreload>();
    try {
        data->Load(dm, DmWorkMonth(dm));
    } catch (const sql::Error&) {
        return;  // the built-ins keep querying, and report a failing query themselves
    }
    state.Data = std::move(data);
    state.Session = &dm;
}

// The session must be the one the data was loaded from, as RunPreload compares its working date
// with the date kept in the data.
void AttachRunPreload(TLexicalAnalyzer& an, TDbSession& dm, std::shared_ptr<TRunPreload> data) {
    TRunPreloadState& state = an.State<TRunPreloadState>();
    state.Data = std::move(data);
    state.Session = &dm;
}

// Lets go of this analyzer's share; the values and their reader thread end with the last owner.
void EndRunPreload(TLexicalAnalyzer& an) {
    TRunPreloadState& state = an.State<TRunPreloadState>();
    state.Data.reset();
    state.Session = nullptr;
}

TRunPreload* RunPreload(TLexicalAnalyzer& an) {
    const TRunPreloadState& state = an.State<TRunPreloadState>();
    TRunPreload* data = state.Data.get();
    // The test for data comes first: without data the session pointer is null and must not be
    // followed.
    if (!data || LentSession(an) != state.Session || state.Session->Month().WorkDate != data->WorkDate) return nullptr;
    const QString& month = data->Month;
    // Both ends of the period must lie in the month: "20240301" to "20240331" matches "202403",
    // while an end of "20240401" makes the built-in query.
    if (an.Period.Period1.size() < 6 || an.Period.Period2.size() < 6) return nullptr;
    if (QStringView(an.Period.Period1).left(6) != month || QStringView(an.Period.Period2).left(6) != month)
        return nullptr;
    return data;
}
