// Values of the working month that the per-account built-ins of charge formulas read (working meters of a
// service, metered volume, the account's debt), loaded for all accounts in a few set-based queries when a run
// over many accounts starts, so a formula run for one account asks the database nothing.
//
// The built-ins consult RunPreload(an): when it is null (no run is active, or the analyzer's period is not the
// working month) they query as usual; otherwise they answer from memory with the same values.
#pragma once

#include "database/dmform.h"
#include "script/analyzer.h"

#include <QString>

class TRunPreload;

// Loads the working month's values for every account and attaches them to the analyzer until EndRunPreload.
void PrepareRunPreload(TLexicalAnalyzer& an, TDMform& dm);
void EndRunPreload(TLexicalAnalyzer& an);
// The preloaded values when a run is active and the analyzer's period is the working month; null otherwise.
const TRunPreload* RunPreload(TLexicalAnalyzer& an);

#include <unordered_map>
#include <vector>

// The working month's values of every account, read in a few grouped queries. Values of an account or service
// that has none are those the per-account queries give for no rows (0).
class TRunPreload {
public:
    // Reads the values of Month ("yyyymm"); raises sql::Error when a query fails.
    void Load(TDMform& dm, const QString& month);

    QString Month;         // the working month the values are of
    double WorkDate = 0;   // the shell's working date when they were read

    // The account id a built-in works on as a key; false (the built-in queries instead) for a text that is not
    // a plain positive integer.
    static bool AccountKey(const QString& idText, qint64& id);

    // Open meters of the service (`date_end` zero or 1899-12-30), as the meter count of the data module.
    int MeterCount(qint64 account, int service) const;
    // Readings of those meters, any month.
    int ReadingCount(qint64 account, int service) const;
    // The metered volume of the service in Month, never negative.
    double Volume(qint64 account, int service) const;
    // The sum of `balance` of the account's register rows of Month.
    double Balance(qint64 account) const;

private:
    struct TServiceValues {
        int Service = 0;
        int Meters = 0;
        int Readings = 0;
        double Volume = 0;
    };
    TServiceValues* Slot(qint64 account, qint64 service);
    const TServiceValues* Find(qint64 account, int service) const;

    std::unordered_map<qint64, std::vector<TServiceValues>> services_;
    std::unordered_map<qint64, double> balances_;
};
