// The state of the working month a session works in: the month, its tariffs, the main suppliers, the charged
// services by flag with the first of them, and the VAT and penalty percents. It is one value, built whole by the
// routines that read it from the base (monthstate::, src/script/month_state.h, at the start; the tariff, supplier
// and service rebuilds of TTariffs and TServiceCharges) and never changed in place: the session owns it
// (TDbSession::Month) and replaces it as a whole, so a reader holds one consistent month.
#pragma once

#include <QString>
#include <vector>

// One tariff of the working month, indexed by price id.
struct TInfoTar {
    double Value = 0;       // the month's value, weighted by the days each price value is in force
    int ServiceId = 0;
    int MeasureId = 0;
    int ValueCount = 0;     // price values of the month that entered Value
    bool Metered = false;   // the unit of measure is read from meters
    bool WithVat = false;
    QString Name;
    QString Alias;          // lower-cased
    QString MeasureName;
};

// A main supplier: an organisation and the services it supplies ("1;2;5;").
struct TMainPost {
    int OrgId = 0;
    QString Services;
};

// The charged services by flag, each id followed by ",": `flag_jil`, `flag_kom`, `flag_tep`, all charged services
// (`flag_nac`) and those carrying penalties (`flag_pen`).
struct TServiceFlags {
    QString Housing{};
    QString Communal{};
    QString Heating{};
    QString Charged{};
    QString Penalty{};
};

struct TMonthState {
    double WorkDate = 0;  // the first day of the working month (0: none read yet)
    // The tariffs of the month by price id (TTariffs::ReadTariffs).
    std::vector<TInfoTar> Tariffs;
    // The main suppliers (TTariffs::ReadMainSuppliers).
    std::vector<TMainPost> MainSuppliers;
    // The charged services by flag and the first charged service (TServiceCharges::InitServices).
    TServiceFlags ServiceFlags;
    int FirstChargedService = 0;
    double VatPercent = 0;
    double PenaltyPercent = 0;

    // The tariff of a price id; null for an id outside the month's tariffs.
    const TInfoTar* Tariff(int priceId) const {
        return priceId >= 0 && static_cast<size_t>(priceId) < Tariffs.size() ? &Tariffs[static_cast<size_t>(priceId)]
                                                                              : nullptr;
    }
};
