/*
 * Passes one factory and one fiscal data module to the three registrations, so their windows share
 * the same register state.
 */
#include "fiscal/register_windows.h"

#include "fiscal/fiscal_commands.h"
#include "fiscal/kkm_payment_window.h"
#include "fiscal/kkm_shift_windows.h"

namespace fiscal {

void Register(WindowFactory& factory, Tk_DMform& kkm) {
    RegisterFiscalCommands(factory, kkm);
    RegisterKkmPaymentWindow(factory, kkm);
    RegisterKkmShiftWindows(factory, kkm);
}

}  // namespace fiscal
