/*
 * Binds each template index to its export function, so that the dispatcher can start an export by
 * index alone. The two readings exports share one function and differ only in the mode their
 * lambdas pass.
 */
#include "exchange/data_exports.h"

#include "exchange/importgis_model.h"

namespace exchange {

void AddDataExports(ExportDispatcher& dispatcher) {
    dispatcher.Set(TGisExport::DwellingHouses, ExportDwellingHouses);
    dispatcher.Set(TGisExport::ApartmentHouses, ExportApartmentHouses);
    dispatcher.Set(TGisExport::Accounts, ExportAccounts);
    dispatcher.Set(TGisExport::FlatReadings, [](TExportRun& run) { ExportReadings(run, ReadingsMode::FlatMeters); });
    dispatcher.Set(TGisExport::HouseReadings, [](TExportRun& run) { ExportReadings(run, ReadingsMode::HouseMeters); });
    dispatcher.Set(TGisExport::Payments, ExportPayments);
}

}  // namespace exchange
