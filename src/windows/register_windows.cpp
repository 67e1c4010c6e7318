#include "windows/register_windows.h"

#include "database/dmform.h"
#include "windows/calc_window.h"
#include "windows/edit_window.h"
#include "windows/enum_window.h"
#include "windows/folder_window.h"
#include "windows/launcher_window.h"
#include "windows/list_filter_window.h"
#include "windows/list_window.h"
#include "windows/report_filter.h"

namespace windows {

void Register(WindowFactory& factory, TDMform& dm) {
    RegisterListWindows(factory, dm);
    RegisterEnumerationWindow(factory, dm);
    RegisterEditorWindows(factory, dm);
    RegisterLauncherWindows(factory, dm);
    RegisterListFilterWindow(factory, dm);
    RegisterFolderWindows(factory, dm);
    RegisterReportFilterWindow(factory, dm);
    RegisterCalculatorWindows(factory, dm);
}

}  // namespace windows
