#include "designers/register_windows.h"

#include "designers/listview_designer_window.h"
#include "designers/report_designer_window.h"

namespace designers {

void Register(WindowFactory& factory, TDMform& dm) {
    RegisterListViewDesigner(factory, dm);
    RegisterReportDesigner(factory, dm);
}

}  // namespace designers
