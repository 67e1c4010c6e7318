#include "designers/register_windows.h"

#include "designers/interfaces_edit_window.h"

namespace designers {

void Register(WindowFactory& factory, TDMform& dm) { RegisterMenuSetWindows(factory, dm); }

}  // namespace designers
