#include "designers/register_windows.h"

#include "designers/admin_ico_window.h"
#include "designers/admin_template_window.h"
#include "designers/interfaces_edit_window.h"
#include "designers/listview_designer_window.h"

namespace designers {

void Register(WindowFactory& factory, TDMform& dm) {
    RegisterListViewDesigner(factory, dm);
    RegisterMenuSetWindows(factory, dm);
    RegisterIconSetEditor(factory, dm);
    RegisterTemplateEditor(factory, dm);
}

}  // namespace designers
