#include "fiscal/register_windows.h"

#include "fiscal/fiscal_commands.h"

namespace fiscal {

void Register(WindowFactory& factory, Tk_DMform& kkm) { RegisterFiscalCommands(factory, kkm); }

}  // namespace fiscal
