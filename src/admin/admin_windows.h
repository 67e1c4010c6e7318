// The administration editors in the program's window factory: "adminaccessedit" (a rights set), "adminuseredit"
// (a user), "adminconstant" (a named constant, with Parent the folder of a new one) and "adminproc" (a procedure
// library), each with the arguments Id and Mode as the object browser passes them; "adminref" (the table designer,
// with Kind, Alias, Id and Mode); and "admininterfaces", the list of menu sets.
#pragma once

class TDbSession;
class TRegisters;
class WindowFactory;

// Registers: the session's registers, whose charged services the table designer reads.
void RegisterAdminEditors(WindowFactory& factory, TDbSession& dm, TRegisters& registers);

class QBoxLayout;
class QTableView;
class QWidget;
class QPushButton;
class TWorkWindow;

#include "windows/record_mode.h"

#include <QChar>
#include <QString>

class QKeyEvent;

namespace admin {

// The editors' bottom row: OK (the window's default button, named "okButton") and Cancel (closes the window,
// named "cancelButton"), right-aligned. Returns OK; Cancel receives the Cancel button when given.
QPushButton* AddOkCancelRow(TWorkWindow* window, QBoxLayout* layout, QPushButton** cancel = nullptr);

// A command button of a list's top row: the caption of the language item, the object name, added to Bar.
QPushButton* AddBarButton(QWidget* owner, QBoxLayout* bar, const char* caption, const char* name);

// A read-only grid of whole rows, one selected at a time, without row numbers, titles centred, rows one line high.
QTableView* NewRowGrid(QWidget* owner, const char* name);
// The character a key press types into a grid's typing search (printable, without Ctrl or Alt); null otherwise.
QChar TypedSearchChar(const QKeyEvent* event);

}  // namespace admin
