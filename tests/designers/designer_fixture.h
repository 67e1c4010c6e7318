// The fixture of the designer windows: a main window with a data module on a scratch copy of the template
// information base (its messages recorded), in Russian, the designers registered in the window factory, and the
// author of the saves (user 7) an administrator of level 1.
#pragma once

#include "common/captions.h"
#include "designers/register_windows.h"
#include "reports/edit_report_window.h"
#include "shell/shell_db_fixture.h"
#include "shell/window_factory.h"
#include "windows/edit_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

class DesignerTest : public ShellEditorTest {
protected:
    DesignerTest() { designers::Register(Windows(), dm); }

    // Saves a picture of a widget under the temporary folder's "designer-pictures"; its path.
    static QString Grab(QWidget* w, const QString& name) { return GrabInto(QStringLiteral("designer-pictures"), w, name); }

    // The record editor on account 1 of the accounts form "main", opened as the list window opens it; null when
    // it does not open (a test failure with the messages). The caller owns it.
    TFormEditN* OpenAccountEditor() {
        TExecute ex;
        ex.ObjectKind = QStringLiteral("form");
        ex.ObjectAlias = ex.Table = QStringLiteral("accounts");
        ex.FormAlias = QStringLiteral("main");
        ex.Access.Read = ex.Access.Show = ex.Access.Write = ex.Access.Edit = true;
        auto* editor = new TFormEditN(dm);
        if (editor->Execute(ex, 1, QStringLiteral("e"))) return editor;
        ADD_FAILURE() << rec.Texts().join(QStringLiteral(" | ")).toStdString();
        delete editor;
        return nullptr;
    }

    // A report's dialog opened as the dispatcher opens it (the editor's opener with the report command in mode
    // "k"), with the record editors and the report dialog registered; the dialog, or null.
    TFormEditReport* OpenReportDialog(const QString& alias) {
        RegisterEditorWindows(Windows(), dm);
        RegisterEditReportWindow(Windows(), dm);
        TExecute exec;
        exec.ObjectKind = QStringLiteral("report");
        exec.ObjectAlias = alias;
        exec.Dialog = QStringLiteral("form");
        exec.Access.Read = exec.Access.Write = true;
        if (!Windows().Open(QStringLiteral("editor"), {{QStringLiteral("Execute"), QVariant::fromValue(exec)},
                                                       {QStringLiteral("Id"), 0},
                                                       {QStringLiteral("Mode"), QStringLiteral("k")}}))
            return nullptr;
        TFormEditReport* dialog = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* r = qobject_cast<TFormEditReport*>(top)) dialog = r;
        return dialog ? dialog : Opened<TFormEditReport>();
    }
};
