#include "exchange/register_windows.h"

#include "exchange/importgis_window.h"

namespace exchange {

void Register(WindowFactory& factory, TDMform& dm) { RegisterExchangeWindows(factory, dm); }

}  // namespace exchange
