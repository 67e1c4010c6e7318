// The fixture of the administration editors: a main window with a data module on a scratch copy of the template
// information base (its messages recorded), in Russian, the editors registered in the window factory, and the
// author of the saves (user 7) an administrator of level 1.
#pragma once

#include "admin/admin_windows.h"
#include "shell/window_factory.h"
#include "common/captions.h"
#include "shell/shell_db_fixture.h"

#include <QApplication>
#include <QDir>

class AdminTest : public ShellEditorTest {
protected:
    AdminTest() { RegisterAdminEditors(Windows(), dm, dm.Registers()); }

    // Saves a picture of a widget under the temporary folder's "admin-pictures"; its path.
    static QString Grab(QWidget* w, const QString& name) { return GrabInto(QStringLiteral("admin-pictures"), w, name); }
};
