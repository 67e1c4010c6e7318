// The exports of the state system's exchange window, in the order of its template list: a row of the list is the
// export of that kind. The list's own texts are TemplateList (importgis_model.h).
#pragma once

#include <optional>

namespace exchange {

enum class TGisExport {
    DwellingHouses,
    ApartmentHouses,
    Accounts,
    Meters,
    FlatReadings,
    HouseReadings,
    Payments,
    PaymentDocuments,  // the accepted payment-document template, last when there is one
};
inline constexpr int kGisExportCount = 8;

// The list row of an export and the export of a row (none for -1 or a row past the list).
constexpr int RowOf(TGisExport kind) { return static_cast<int>(kind); }
constexpr std::optional<TGisExport> GisExportOfRow(int row) {
    if (row < 0 || row >= kGisExportCount) return std::nullopt;
    return static_cast<TGisExport>(row);
}

}  // namespace exchange
