/*
 * Forwards to RegisterExchangeWindows, passing dm itself, its Registers() and the address of its
 * Charges.
 */
#include "exchange/register_windows.h"

#include "database/dmform.h"
#include "exchange/importgis_window.h"

namespace exchange {

void Register(WindowFactory& factory, TDMform& dm) { RegisterExchangeWindows(factory, dm, dm.Registers(), &dm.Charges); }

}  // namespace exchange
