/*
 * Passes the window factory and the data module to each billing area's own registration function
 * in turn; the windows themselves are made later, when the factory is asked for them.
 */
#include "billing/register_windows.h"

#include "billing/balance_start_window.h"
#include "billing/bulk_services_window.h"
#include "billing/end_month_window.h"
#include "billing/meter_windows.h"
#include "billing/payment_window.h"
#include "billing/penalty_window.h"
#include "billing/service_editor_window.h"
#include "billing/streets_window.h"
#include "billing/tariff_editor_window.h"
#include "database/dmform.h"

namespace billing {

void Register(WindowFactory& factory, TDMform& dm) {
    RegisterPaymentWindows(factory, dm);
    RegisterMeterWindows(factory, dm, dm.Registry());
    RegisterStreetWindows(factory, dm);
    // dm.Charges is taken as a reference to a pointer and kept in the factory's callback, so dm
    // has to outlive it.
    RegisterServiceEditor(factory, dm, dm.Registers(), dm.Charges);
    RegisterTariffEditor(factory, dm);
    RegisterBulkServices(factory, dm);
    RegisterBalanceStartWindow(factory, dm);
    RegisterPenaltyRecalcWindow(factory, dm, dm.Registers());
    RegisterMonthClosingWindows(factory, dm);
}

}  // namespace billing
