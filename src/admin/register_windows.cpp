/*
 * Hands the window factory the administration editors, the administration window and the enum
 * editor, all working on one TDMform.
 */
#include "admin/register_windows.h"

#include "admin/admin_db_window.h"
#include "admin/admin_enum_window.h"
#include "admin/admin_windows.h"
#include "database/dmform.h"

namespace admin {

void Register(WindowFactory& factory, TDMform& dm) { 
    RegisterAdminEditors(factory, dm, dm.Registers());
    RegisterAdministrationWindow(factory, dm);
    RegisterEnumEditor(factory, dm);
}

}  // namespace admin
