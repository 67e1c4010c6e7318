// The row sources of the exports and the small lookups they share: the houses and accounts queries as SQL lines,
// the window's house filter, the house kind and address, the resource name of a service kind and whether a
// service takes part in the exchange.
#pragma once

#include <QString>
#include <QStringList>

class TDbSession;
namespace sql {
class Dataset;
}

namespace exchange {

// What the row queries depend on: the window's options and which optional columns the base has.
struct RowSourceOptions {
    QString Selection;             // the key frame's condition (on `houses` for the houses query); may be empty
    bool OnlyCalculated = false;   // "Только расчитываемые дома"
    bool OnlyNew = false;          // "Только новые документы"
    bool CapitalRepairAccounts = false;  // account type "ЛС КР": new means an empty `ACCGIS2`
    bool HousesHaveNogis = false;
    bool AccountsHaveNogis = false;
    bool HousesHaveKrRequisites = false;  // `houses` has `bik_kr` and `rs_kr`
};

// "select * from `houses`", the where-line when there are conditions, the order by street and number.
QStringList HousesQuery(const RowSourceOptions& options);
// The accounts with their house's address, kind, FIAS and cadastral number, and the house's `flras`, `nogis` (as
// `hnogis`) and capital-repair requisites when the base has them, so the house filter reads the house's values;
// Mode "ls" restricts to accounts without an identifier when only new documents are asked for. Not closed, by
// code.
QStringList AccountsQuery(const QString& mode, const RowSourceOptions& options);

// The house filter on the values of one row: false for a house outside the calculation when only calculated
// houses are asked for; otherwise, when houses have `nogis`, true exactly when it is 0.
bool PassesHouseFilter(int flras, int nogis, bool onlyCalculated, bool housesHaveNogis);
// The same on the current row of a house, payment or account row set (`hnogis` before `nogis`).
bool PassesHouseFilter(const sql::Dataset& row, bool onlyCalculated, bool housesHaveNogis);

// The house kind: its `typebuild` when not 0, else 3 (dwelling house) below two flats, else 2 (apartment
// building).
int HouseKind(int typeBuild, int flats);
inline constexpr int kApartmentBuilding = 2;
inline constexpr int kDwellingHouse = 3;
// Upper-cased street, " ", number and letter.
QString HouseAddress(const QString& street, const QString& home, const QString& homeAlpha);

// The state system's name of a resource kind (`services`.`GR2`), empty for other kinds.
QString ResourceName(int kind);
// Whether a service takes part in the exchange: a service that is not found does; a charged one when its `nogis`
// is 0; any other does not.
bool IsExportedService(bool found, int flagNac, int noGis);
// The same, read from `services`.
bool IsExportedService(TDbSession& dm, int serviceId);

}  // namespace exchange
