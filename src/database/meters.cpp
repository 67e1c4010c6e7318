// Meters and readings lookups: the last readings of a meter, metered volumes over a range of months, whether an
// account has a working meter, an owner's meters, and the volume of a service from its meters' readings.
#include "common/dates.h"
#include "database/db_session.h"
#include "database/meters.h"
#include "platform/tdatetime.h"

#include <algorithm>

namespace {
// These four names must match the :owner, :service, :number and :month placeholders written in the
// SQL texts below, as values are bound by name.
const QString kOwner = QStringLiteral("owner");
const QString kService = QStringLiteral("service");
const QString kNumber = QStringLiteral("number");
const QString kMonth = QStringLiteral("month");

// The months of a range: the first six characters of its two texts.
QString FromMonth(const TDateRange& range) { return range.Period1.left(6); }
QString ToMonth(const TDateRange& range) { return range.Period2.left(6); }
}  // namespace

// Fetches at most the two newest readings up to and including the month and fills the pair from
// them. The result is true only when Current was set; on false the pair may still carry a
// Previous, so callers must not assume it is all zero.
bool TMeters::RetCountValue(const QString& ownerId, const QString& month, int serviceId, int number,
                            bool thisMonthOnly, const QString& table, TCountValues& values) {
    values = {};
    const QString readings = table.toLower();
    // Lower-casing comes first so that a mixed-case name such as "CountersVal" still picks the
    // counters table; every other name falls to countershome.
    const QString meters = readings == QLatin1String("countersval") ? QStringLiteral("counters")
                                                                    : QStringLiteral("countershome");
    // Two different owners are at play: a reading's IdOwner is the id of its meter, while the
    // meter's idowner is the account or house passed in. Descending month order puts the newest
    // reading first, which the code below relies on.
    auto ds = db_.OpenRead({QStringLiteral("select i.date_month, i.value, c.date_end from %1 as `i`")
                                .arg(sql::QuoteName(readings)),
                            QStringLiteral("left join %1 as `c` on (`i`.`IdOwner` = `c`.`Id`) ")
                                .arg(sql::QuoteName(meters)),
                            QStringLiteral("where `c`.`idowner`=:owner"),
                            QStringLiteral(" and `c`.`Service`=:service and `c`.`Number`=:number"),
                            QStringLiteral(" and `i`.`date_month`<=:month"),
                            QStringLiteral("order by `i`.`date_month` desc"),
                            QStringLiteral("limit 2")},
                           {{kOwner, ownerId}, {kService, serviceId}, {kNumber, number}, {kMonth, month}});
    if (ds->IsEmpty()) return false;
    ds->First();
    if (thisMonthOnly && ds->AsString("date_month") != month) {
        // No reading in the month: the latest earlier reading is the previous one.
        values.Previous = ds->AsFloat("value");
        return false;
    }
    values.Current = ds->AsFloat("value");
    // The second row is the next older reading, however many months back. With readings 100 in
    // 202401 and 130 in 202403, asking for 202403 gives Current 130 and Previous 100; asking for
    // 202402 with thisMonthOnly gives Previous 100 and false.
    ds->Next();
    if (!ds->Eof()) values.Previous = ds->AsFloat("value");
    return true;
}

QString TMeters::RetCountInfo(const QString& ownerId, const QString& month, int serviceId, int number,
                              bool thisMonthOnly) {
    auto ds = db_.OpenRead({QStringLiteral("select i.*, c.* from `countersval` as i"),
                            QStringLiteral("left join `counters` as c on (i.IdOwner = c.Id) "),
                            QStringLiteral("where c.idowner=:owner"),
                            QStringLiteral(" and c.Service=:service and c.Number=:number"),
                            QStringLiteral(" and i.date_month<=:month"), QStringLiteral("order by i.date_month desc"),
                            QStringLiteral("limit 2")},
                           {{kOwner, ownerId}, {kService, serviceId}, {kNumber, number}, {kMonth, month}});
    QString result;
    // Values are returned as text, so an empty string for no reading stays distinct from a reading
    // of zero.
    if (ds->IsEmpty()) return result;
    ds->First();
    if (!thisMonthOnly || ds->AsString("date_month") == month) result = ds->AsString("value");
    ds->Next();
    if (!ds->Eof()) result = ds->AsString("value");
    return result;
}

namespace {
// Adds up the volume column stored with the readings, unlike CNTR, which works volumes out from
// the readings themselves. Account and house meters share this query and differ only in the table
// pair.
double SumVolume(TDbSession& db, const QString& readings, const QString& meters, const QString& ownerId,
                 const TDateRange& range, int serviceId) {
    QStringList lines{
        QStringLiteral("select sum(`i`.`volume`) as `SumVolume` from %1 as `i`").arg(sql::QuoteName(readings)),
        QStringLiteral("left join %1 as `c` on (`i`.`idowner` = `c`.`id`) ").arg(sql::QuoteName(meters)),
        QStringLiteral("WHERE `c`.`idowner`=:owner  and `c`.`service`=:service")};
    const QString from = FromMonth(range);
    const QString to = ToMonth(range);
    // Both ends of a range are included. Comparing months as text works because "yyyymm" has a
    // fixed width with the year first: "202312" sorts before "202401".
    if (from == to)
        lines << QStringLiteral(" and `i`.`date_month`=:from");
    else
        lines << QStringLiteral(" and `i`.`date_month`>=:from and `i`.`date_month`<=:to");
    auto ds = db.OpenRead(lines, {{kOwner, ownerId}, {kService, serviceId}, {QStringLiteral("from"), from},
                                  {QStringLiteral("to"), to}});
    if (ds->IsEmpty()) return 0;
    // The floor applies to the whole sum, not to each reading: 10 and -3 give 7, while 3 and -10
    // give 0.
    return std::max(0.0, ds->AsFloat("SumVolume"));
}
}  // namespace

double TMeters::VolumeCount(const QString& accountId, const TDateRange& range, int serviceId) {
    return SumVolume(db_, QStringLiteral("countersval"), QStringLiteral("counters"), accountId, range, serviceId);
}

double TMeters::VolumeCountHome(const QString& houseId, const TDateRange& range, int serviceId) {
    return SumVolume(db_, QStringLiteral("countersvalhome"), QStringLiteral("countershome"), houseId, range,
                     serviceId);
}

// A meter counts as working when it started no later than the last day of the month and has no end
// date. One matching row is enough, hence the limit.
bool TMeters::CheckCount(const QString& accountId, int serviceId, const QString& month) {
    const QString m = month.isEmpty() ? DateTimeToKey(1, QString(), db_.Month().WorkDate) : month;
    const int year = m.left(4).toInt();
    const int mon = m.mid(4, 2).toInt();
    // Builds the date text that date_start is compared with, zero-padded to keep its fixed form:
    // "202404" becomes "2024-04-30".
    const QString lastDay = QStringLiteral("%1-%2-%3")
                                .arg(year, 4, 10, QLatin1Char('0'))
                                .arg(mon, 2, 10, QLatin1Char('0'))
                                .arg(MonthDayCount(mon, year), 2, 10, QLatin1Char('0'));
    auto ds = db_.OpenRead({QStringLiteral("select * from `counters`"), QStringLiteral("where `idowner`=:owner"),
                            QStringLiteral(" and `Service`=:service"), QStringLiteral(" and `date_start`<=:last"),
                            QStringLiteral(" and (`date_end`='0000-00-00' or `date_end`='1899-12-30')"),
                            QStringLiteral("limit 1")},
                           {{kOwner, accountId}, {kService, serviceId}, {QStringLiteral("last"), lastDay}});
    return !ds->IsEmpty();
}

// Replaces whatever the caller's list held with the owner's meters for the service, ended ones
// included. Current, Previous and Volume stay zero here; CNTR fills them afterwards.
void TMeters::RetCounts(const QString& ownerId, int serviceId, const QString& table, TArrInfoCount& meters) {
    meters.clear();
    auto ds = db_.OpenRead({QStringLiteral("select `service`, `number`, `scheme`, `size_len`, `size_dec`, `sc_dir`, "
                                           "`date_start`, `date_end` from %1")
                                .arg(sql::QuoteName(table.toLower())),
                            QStringLiteral("WHERE `idowner`=:owner and `service`=:service"),
                            QStringLiteral("order by `number`")},
                           {{kOwner, ownerId}, {kService, serviceId}});
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TInfoCount m;
        m.Service = static_cast<int>(ds->AsInteger("service"));
        m.Number = static_cast<int>(ds->AsInteger("number"));
        m.Scheme = static_cast<int>(ds->AsInteger("scheme"));
        m.SizeLen = static_cast<int>(ds->AsInteger("size_len"));
        m.SizeDec = static_cast<int>(ds->AsInteger("size_dec"));
        m.ScDir = static_cast<int>(ds->AsInteger("sc_dir"));
        m.DateStart = ds->AsDateTime("date_start");
        m.DateEnd = ds->AsDateTime("date_end");
        meters.push_back(m);
    }
}

// Works out a service's volume for the first month of the range from its meters' readings. Scheme
// 0 meters each add their own difference, while schemes 1 and 2 are set against each other after
// the loop.
double TMeters::CNTR(const QString& kind, const QString& ownerId, const TDateRange& range, int serviceId) {
    QString metersTable, readingsTable;
    if (kind.compare(QLatin1String("acc"), Qt::CaseInsensitive) == 0) {
        metersTable = QStringLiteral("Counters");
        readingsTable = QStringLiteral("CountersVal");
    } else if (kind.compare(QLatin1String("home"), Qt::CaseInsensitive) == 0) {
        metersTable = QStringLiteral("CountersHome");
        readingsTable = QStringLiteral("CountersValHome");
    } else {
        // An unknown kind stops here, before any query runs, rather than passing for a zero
        // volume.
        throw sql::Error(0, QStringLiteral("Unknown meter owner kind \"%1\"").arg(kind));
    }
    const QString month = FromMonth(range);
    TArrInfoCount meters;
    RetCounts(ownerId, serviceId, metersTable, meters);
    double total = 0;
    double scheme1 = 0;
    double scheme2 = 0;
    for (TInfoCount& m : meters) {
        TCountValues values;
        // Passing true for thisMonthOnly keeps an older reading from being taken as the current
        // one; Current then stays 0 and the false result forces the volume to 0.
        const bool read = RetCountValue(ownerId, month, m.Service, m.Number, true, readingsTable, values);
        m.Current = values.Current;
        m.Previous = values.Previous;
        // A meter without a reading in the month contributes no volume.
        m.Volume = read ? m.Current - m.Previous : 0;
        // Schemes 1 and 2 keep the reading itself, not its growth since the previous one.
        if (m.Scheme == 0)
            total += m.Volume;
        else if (m.Scheme == 1)
            scheme1 = m.Current;
        else if (m.Scheme == 2)
            scheme2 = m.Current;
    }
    // With scheme 1 at 150, scheme 2 at 120 and 10 from scheme 0 meters, the total is 40. When
    // scheme 2 is equal or higher, the pair adds nothing.
    if (scheme1 > scheme2) total += scheme1 - scheme2;
    // A current reading below the previous one gives a negative volume that lowers the other
    // meters' sum; only the final total is held at zero or above.
    return std::max(0.0, total);
}
