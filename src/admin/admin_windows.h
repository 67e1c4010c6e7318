// The administration editors in the program's window factory: "adminaccessedit" (a rights set) and
// "adminuseredit" (a user), each with the arguments Id and Mode as the object browser passes them.
#pragma once

class TDMform;
class WindowFactory;

void RegisterAdminEditors(WindowFactory& factory, TDMform& dm);

class QBoxLayout;
class QPushButton;
class TWorkWindow;

namespace admin {

// The editors' bottom row: OK (the window's default button, named "okButton") and Cancel (closes the window,
// named "cancelButton"), right-aligned.
struct TOkCancel {
    QPushButton* Ok = nullptr;
    QPushButton* Cancel = nullptr;
};
TOkCancel AddOkCancelRow(TWorkWindow* window, QBoxLayout* layout);

}  // namespace admin
