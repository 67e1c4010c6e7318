#include "exchange/data_exports.h"

#include "exchange/importgis_model.h"

namespace exchange {

void AddDataExports(ExportDispatcher& dispatcher) {
    dispatcher.Set(0, ExportDwellingHouses);
    dispatcher.Set(1, ExportApartmentHouses);
    dispatcher.Set(2, ExportAccounts);
    dispatcher.Set(4, [](TExportRun& run) { ExportReadings(run, ReadingsMode::FlatMeters); });
    dispatcher.Set(5, [](TExportRun& run) { ExportReadings(run, ReadingsMode::HouseMeters); });
    dispatcher.Set(6, ExportPayments);
}

}  // namespace exchange
