// The fiscal registers in the window factory: the register commands of the settings window, the payment window,
// the end of shift and the receipts journal. The fiscal windows
// work on the fiscal data module (which carries the data module), so the fiscal registration takes it.
#pragma once

class Tk_DMform;
class WindowFactory;

namespace fiscal {
void Register(WindowFactory& factory, Tk_DMform& kkm);
}  // namespace fiscal
