// Values of the working month that the per-account built-ins of charge formulas read (working meters of a
// service, metered volume, the account's debt), loaded for all accounts in a few set-based queries during a run
// over many accounts, so a formula run for one account asks the database nothing. The meters and volumes, which
// the fixed methods need too, are read when the run starts; the readings and balances on their first use.
//
// The built-ins consult RunPreload(an): when it is null (no run is active, or the analyzer's period is not the
// working month) they query as usual; otherwise they answer from memory with the same values.
#pragma once

#include "database/dmform.h"
#include "script/analyzer.h"

#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

class TRunPreload;

// Loads the working month's values for every account and attaches them to the analyzer until EndRunPreload.
void PrepareRunPreload(TLexicalAnalyzer& an, TDMform& dm);
// Attaches values the caller loaded (and keeps using) to the analyzer until EndRunPreload.
void AttachRunPreload(TLexicalAnalyzer& an, TDMform& dm, std::shared_ptr<TRunPreload> data);
void EndRunPreload(TLexicalAnalyzer& an);
// The preloaded values when a run is active and the analyzer's period is the working month; null otherwise.
TRunPreload* RunPreload(TLexicalAnalyzer& an);

// The working month's values of every account, read in a few grouped queries. Values of an account or service
// that has none are those the per-account queries give for no rows (0).
class TRunPreload {
public:
    // Reads the meters and volumes of Month ("yyyymm"); raises sql::Error when a query fails. The data module
    // must outlive the values: the readings and balances are read from it on first use.
    void Load(TDMform& dm, const QString& month);

    QString Month;         // the working month the values are of
    double WorkDate = 0;   // the shell's working date when they were read

    // The account id a built-in works on as a key; false (the built-in queries instead) for a text that is not
    // a plain positive integer.
    static bool AccountKey(const QString& idText, qint64& id);

    // Open meters of the service (`date_end` zero or 1899-12-30), as the meter count of the data module.
    int MeterCount(qint64 account, int service) const;
    // One of those meters was installed by the last day of Month.
    bool MeterInPlace(qint64 account, int service) const;
    // Readings of those meters, any month (read for every account on first use; raises sql::Error).
    int ReadingCount(qint64 account, int service);
    // The metered volume of the service in Month, never negative.
    double Volume(qint64 account, int service) const;
    // The sum of `balance` of the account's register rows of Month (read on first use; raises sql::Error).
    double Balance(qint64 account);

private:
    struct TServiceValues {
        int Service = 0;
        int Meters = 0;
        bool InPlace = false;
        int Readings = 0;
        double Volume = 0;
    };
    TServiceValues* Slot(qint64 account, qint64 service);
    const TServiceValues* Find(qint64 account, int service) const;

    void LoadReadings();
    void LoadBalances();

    TDMform* dm_ = nullptr;
    bool readingsLoaded_ = false;
    bool balancesLoaded_ = false;
    std::unordered_map<qint64, std::vector<TServiceValues>> services_;
    std::unordered_map<qint64, double> balances_;
};
