// The fixture of the tariff editor, service editor and bulk service change tests: a main window with a data module
// on a scratch copy of the template information base, installed as the shell in Russian with the caption globals
// loaded, the working month August 2024, and its messages recorded.
#pragma once

#include "common/captions.h"
#include "database/dmform.h"
#include "platform/tdatetime.h"
#include "shell/main_window.h"
#include "support/recorders.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QWidget>

class ServiceTariffTest : public ::testing::Test {
protected:
    ServiceTariffTest() : dm(form) {
        SetShell(&form);
        form.ScreenWidth = [] { return 1920; };
        const auto p = db.Params();
        if (!dm.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port))
            throw std::runtime_error("cannot connect to the scratch database");
        form.AttachDataModule(&dm);
        form.SetLanguage(QStringLiteral("rus"));
        LoadCaptions();
        dm.AuthorIdText = QStringLiteral("7");
        dm.AuthorId = 7;
        form.WorkDate = tdt::EncodeDate(2024, 8, 1);
        form.resize(1200, 800);
    }
    ~ServiceTariffTest() override {
        form.ActionCloseAllExecute();
        Settle();
        ClearCaptions();
        SetShell(nullptr);
    }

    // Runs statements on the test's own connection and commits them.
    void Sql(std::initializer_list<QString> statements) {
        for (const QString& s : statements) db.Conn().Execute(s);
        db.Conn().Commit();
    }
    // The first column of the first row, "<none>" without rows.
    QString Value(const QString& select) {
        auto ds = db.Conn().Open(select);
        db.Conn().Commit();
        return ds->IsEmpty() ? QStringLiteral("<none>") : ds->AsString(0);
    }
    // A service with that id and name; charged when asked.
    void AddService(int id, const QString& name, bool charged) {
        Sql({QStringLiteral("insert into `services` (`id`, `name`, `name_short`, `flag_nac`) values (%1, '%2', '%2', %3)")
                 .arg(id)
                 .arg(name)
                 .arg(charged ? 1 : 0)});
    }
    // Shows the main window and makes it the active one, so that its controls take the focus as on a desktop.
    void ShowForm() {
        form.show();
        form.activateWindow();
        QApplication::setActiveWindow(&form);
        QCoreApplication::processEvents();
    }
    // Closes the windows that asked to close and frees them.
    static void Settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Saves a picture of a widget under the temporary folder's "billing-pictures"; its path.
    static QString Grab(QWidget* w, const QString& name) {
        QDir dir(QDir::temp().filePath(QStringLiteral("billing-pictures")));
        dir.mkpath(QStringLiteral("."));
        const QString path = dir.filePath(name);
        QCoreApplication::processEvents();
        w->grab().save(path);
        return path;
    }

    testing_support::ScratchDatabase db;
    ScopedMessageRecorder rec;
    TForm1 form;
    TDMform dm;
};
