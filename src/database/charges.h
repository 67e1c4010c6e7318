// What the register sums and the billing routines of the data module need of the charge calculation. The
// script engine computes charges (a service's formula or the fixed method of its tariff) and installs its
// calculator in the data module; the data module only asks through this interface.
#pragma once

namespace sql {
class Dataset;
}

class TChargeCalculator {
public:
    virtual ~TChargeCalculator() = default;
    // The working-month charge of one item of an account's service list, VAT included where the tariff asks
    // for it. The account is the dataset's current row (`accounts` joined with its house: `sdm_flras`,
    // `sdm_id`); tariffId is the item's `price`.`id`.
    virtual double CalcServiceCharge(const sql::Dataset& account, int serviceId, int tariffId) = 0;
};
