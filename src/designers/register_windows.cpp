#include "designers/register_windows.h"

namespace designers {

void Register(WindowFactory& factory, TDMform& dm) {
    (void)factory;
    (void)dm;
}

}  // namespace designers
