// The administration editors in the program's window factory: "adminaccessedit" (a rights set), "adminuseredit"
// (a user), "adminconstant" (a named constant, with Parent the folder of a new one) and "adminproc" (a procedure
// library), each with the arguments Id and Mode as the object browser passes them; "adminref" (the table designer,
// with Kind, Alias, Id and Mode); and "admininterfaces", the list of menu sets.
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
