// The exports of the houses, accounts, payments and meter-readings templates, each filling a copy of its template
// from a few queries per run and saving it under the output name. Each is an entry of the window's export
// dispatcher; AddDataExports puts them at their template indexes.
#pragma once

#include <QString>
#include <vector>

namespace exchange {

class ExportDispatcher;
struct TExportRun;

// Template 0: dwelling houses, in the management organisation's or the resource supplier's layout.
void ExportDwellingHouses(TExportRun& run);
// Template 1: apartment buildings with entrances and premises (ten sheets), or the resource supplier's four.
void ExportApartmentHouses(TExportRun& run);
// Template 2: the open accounts with their holder, areas and premises.
void ExportAccounts(TExportRun& run);
// Template 6: the payments of the export month.
void ExportPayments(TExportRun& run);
// Templates 4 and 5: the month's readings of flat meters (by account) or of house meters (by house).
enum class ReadingsMode { FlatMeters, HouseMeters };
void ExportReadings(TExportRun& run, ReadingsMode mode);

// Sets the entries 0, 1, 2, 4, 5 and 6.
void AddDataExports(ExportDispatcher& dispatcher);

// The holder's SNILS among an account's residents: the last resident whose three names, upper-cased, equal the
// holder's upper-cased names; empty when none does.
struct TResident {
    QString LastName, FirstName, MiddleName, Snils;
};
QString OwnerSnils(const QString& lastName, const QString& firstName, const QString& middleName,
                   const std::vector<TResident>& residents);

}  // namespace exchange
