// What the splits of a posting's lines read, read once for the posting (billing::SplitPayment with a
// TSplitReads).
#pragma once

#include "database/billing_split.h"

#include <map>
#include <memory>

namespace sql {
class Dataset;
}

namespace billing {

// A payment on the service is split over the charged services: it takes payments and is charged or in the
// balance (flag_pay or FLAG_SUM, and FLAG_ALL or FLAG_NAC).
bool SplitsPayment(const TPayServiceFlags& flags);

// What the splits of a posting read of the services and of its account, read at the first line and kept for the
// others. The lines of a posting are written in one transaction and nothing they write changes these rows, so
// each line would read the same: a posting of several lines reads them once instead of once a line.
class TSplitReads {
public:
    TSplitReads();
    ~TSplitReads();
    TSplitReads(const TSplitReads&) = delete;
    TSplitReads& operator=(const TSplitReads&) = delete;

    // The flags of a service (all 0 without its row); every service's row is read in one statement at the
    // first ask.
    TPayServiceFlags Flags(TDbSession& db, int serviceId);
    // FLAG_SUM of a service (false without its row): a charged service so marked takes no share of a split.
    bool FlagSum(TDbSession& db, int serviceId);

    // The account's rows a split reads, for the account and working month they were read for: the house's
    // suppliers, then (for a split over services) whether the account's row with its house is there and the
    // working month's balance and last month's charge of each charged service.
    QString account, month;
    QString suppliers;
    bool sumsRead = false;
    bool haveAccount = false;
    std::unique_ptr<sql::Dataset> sums;

private:
    struct TService {
        TPayServiceFlags flags;
        bool sum = false;  // FLAG_SUM = 1
    };
    const TService* Service(TDbSession& db, int serviceId);
    bool servicesRead_ = false;
    std::map<int, TService> services_;
};

// SplitPayment (billing_split.h) with what earlier lines of the posting read.
TSplitRecords SplitPayment(TDbSession& db, TRegisters& registers, const QString& accountId, const QString& payId,
                           Money amount, int serviceId, bool force, const QString& division, TSplitReads& reads);

}  // namespace billing
