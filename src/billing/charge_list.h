// The charges of an account as the charge calculation lists them ("service,sum;" records, the sums the script
// engine's numbers): read once into (service, Money) pairs, so the windows and models that show or spread them
// never read a sum through a double again.
#pragma once

#include "common/money.h"

#include <QString>

#include <vector>

struct TServiceCharge {
    int Service = 0;
    Money Sum;
    bool operator==(const TServiceCharge&) const = default;
};
using TChargeList = std::vector<TServiceCharge>;

// The records of a "service,sum;" list in their order; a record without a comma, or whose service or sum is no
// number, is left out.
TChargeList ChargeListOf(const QString& list);
