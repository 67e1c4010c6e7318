#include "admin/register_windows.h"

#include "admin/admin_windows.h"

namespace admin {

void Register(WindowFactory& factory, TDMform& dm) { RegisterAdminEditors(factory, dm); }

}  // namespace admin
