// Meters and readings: the last readings of a meter, metered volumes over a range of months, whether an account
// has a working meter, an owner's meters, and the volume of a service from its meters' readings. It keeps no
// state of its own beyond the session it reads through, so a routine may make one where it needs it: TMeters(db).
#pragma once

#include "database/meter_types.h"

#include <QString>

class TDbSession;

class TMeters {
public:
    explicit TMeters(TDbSession& db) : db_(db) {}

    // Meter and service ids are full integers. Table is "countersval" (flat meters) or "countersvalhome".
    // The last two readings of a meter up to Month. With ThisMonthOnly the current reading is taken only
    // from a reading of Month itself; without one the current reading is 0 and the previous one is the
    // latest earlier reading. True when a current reading was taken.
    bool RetCountValue(const QString& ownerId, const QString& month, int serviceId, int number, bool thisMonthOnly,
                       const QString& table, TCountValues& values);
    // The previous reading of a flat meter as text when two readings exist, else the latest one.
    QString RetCountInfo(const QString& ownerId, const QString& month, int serviceId, int number, bool thisMonthOnly);
    // The metered volume of a service over the range's months; a negative sum gives 0.
    double VolumeCount(const QString& accountId, const TDateRange& range, int serviceId);
    double VolumeCountHome(const QString& houseId, const TDateRange& range, int serviceId);
    // The account has a meter of the service installed by the month's last day and not removed. An empty
    // month is the working month.
    bool CheckCount(const QString& accountId, int serviceId, const QString& month);
    // The meters of an owner for a service from "counters" or "countershome", by number.
    void RetCounts(const QString& ownerId, int serviceId, const QString& table, TArrInfoCount& meters);
    // The volume of a service from the meters of an account (Kind "acc") or house ("home") in the range's
    // first month. Another kind raises sql::Error.
    double CNTR(const QString& kind, const QString& ownerId, const TDateRange& range, int serviceId);

private:
    TDbSession& db_;
};
