// Values of the working month that the per-account built-ins of charge formulas read (working meters of a
// service, metered volume, the account's debt), loaded for all accounts in a few set-based queries during a run
// over many accounts, so a formula run for one account asks the database nothing. The meters, which the fixed
// methods need too, are read when the run starts, and the month's metered volumes from then on by a reader thread
// on a connection of its own, range of accounts by range of accounts, while the run computes the first ones; the
// readings and balances are read on their first use.
//
// The built-ins consult RunPreload(an): when it is null (no run is active, or the analyzer's period is not the
// working month) they query as usual; otherwise they answer from memory with the same values.
#pragma once

#include "platform/sql.h"
#include "script/analyzer.h"

#include <QString>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

class TDbSession;

class TRunPreload;

// Loads the working month's values for every account and attaches them to the analyzer until EndRunPreload.
void PrepareRunPreload(TLexicalAnalyzer& an, TDbSession& dm);
// Attaches values the caller loaded (and keeps using) to the analyzer until EndRunPreload.
void AttachRunPreload(TLexicalAnalyzer& an, TDbSession& dm, std::shared_ptr<TRunPreload> data);
void EndRunPreload(TLexicalAnalyzer& an);
// The preloaded values when a run is active and the analyzer's period is the working month; null otherwise.
TRunPreload* RunPreload(TLexicalAnalyzer& an);

// The working month's values of every account, read in a few grouped queries. Values of an account or service
// that has none are those the per-account queries give for no rows (0).
class TRunPreload {
public:
    TRunPreload() = default;
    ~TRunPreload();  // stops the volume reader
    TRunPreload(const TRunPreload&) = delete;
    TRunPreload& operator=(const TRunPreload&) = delete;

    // Reads the meters of Month ("yyyymm") and starts reading its volumes; raises sql::Error when a query or the
    // reader's connection fails. The session must outlive the values: the readings and balances are read
    // from it on first use.
    void Load(TDbSession& dm, const QString& month);

    QString Month;         // the working month the values are of
    double WorkDate = 0;   // the session's working date when they were read

    // The account id a built-in works on as a key; false (the built-in queries instead) for a text that is not
    // a plain positive integer.
    static bool AccountKey(const QString& idText, qint64& id);

    // Open meters of the service (`date_end` zero or 1899-12-30), as the meter count of the record lookups.
    int MeterCount(qint64 account, int service) const;
    // One of those meters was installed by the last day of Month.
    bool MeterInPlace(qint64 account, int service) const;
    // Readings of those meters, any month (read for every account on first use; raises sql::Error).
    int ReadingCount(qint64 account, int service);
    // The metered volume of the service in Month, never negative; waits until the reader has read the account's
    // range, and raises sql::Error when that read failed.
    double Volume(qint64 account, int service);
    // The sum of `balance` of the account's register rows of Month (read on first use; raises sql::Error).
    double Balance(qint64 account);

    // Accounts with meters per range the volume reader reads in one query (set before Load).
    std::size_t VolumeRangeSize = 2000;

private:
    struct TServiceValues {
        int Service = 0;
        int Meters = 0;
        bool InPlace = false;
        int Readings = 0;
    };
    // The volumes of the accounts First..Last, by account and service; the reader's until it is counted ready.
    struct TVolumeRange {
        qint64 First = 0;
        qint64 Last = 0;
        std::unordered_map<qint64, std::vector<std::pair<int, double>>> Volumes;
    };
    TServiceValues* Slot(qint64 account, qint64 service);
    const TServiceValues* Find(qint64 account, int service) const;

    void LoadReadings();
    void LoadBalances();
    void StartVolumeReader(const std::vector<qint64>& owners);
    void ReadVolumes();
    void StopVolumeReader();
    // The range holding the account, ready to read; null when no range holds it (it has no meter).
    const TVolumeRange* VolumeRange(qint64 account);

    TDbSession* dm_ = nullptr;
    bool readingsLoaded_ = false;
    bool balancesLoaded_ = false;
    std::unordered_map<qint64, std::vector<TServiceValues>> services_;
    std::unordered_map<qint64, double> balances_;

    // The volume reader: ranges in account order, published in that order by counting them ready.
    std::vector<TVolumeRange> ranges_;
    std::atomic<std::size_t> rangesReady_{0};
    std::unique_ptr<sql::Connection> readerConnection_;
    std::thread reader_;
    std::mutex readerMutex_;
    std::condition_variable readerSignal_;
    bool readerStop_ = false;    // under readerMutex_
    bool readerFailed_ = false;  // under readerMutex_
    QString readerError_;        // under readerMutex_
};
