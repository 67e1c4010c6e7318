// The fixture of the designer windows: a main window with a data module on a scratch copy of the template
// information base (its messages recorded), in Russian, the designers registered in the window factory, and the
// author of the saves (user 7) an administrator of level 1.
#pragma once

#include "common/captions.h"
#include "designers/register_windows.h"
#include "shell/shell_db_fixture.h"
#include "shell/window_factory.h"

#include <QApplication>
#include <QDir>

class DesignerTest : public ShellEditorTest {
protected:
    DesignerTest() { designers::Register(Windows(), dm); }

    // Saves a picture of a widget under the temporary folder's "designer-pictures"; its path.
    static QString Grab(QWidget* w, const QString& name) { return GrabInto(QStringLiteral("designer-pictures"), w, name); }
};
