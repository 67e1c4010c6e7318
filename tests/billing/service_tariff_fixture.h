// The fixture of the tariff editor, service editor and bulk service change tests: the settings windows' fixture (a
// main window with a data module on a scratch copy of the template information base, its messages recorded), in
// Russian with the caption globals loaded and the working month August 2024.
#pragma once

#include "common/captions.h"
#include "platform/tdatetime.h"
#include "shell/shell_db_fixture.h"

#include <QApplication>

class ServiceTariffTest : public ShellDbTest {
protected:
    ServiceTariffTest() {
        form.SetLanguage(QStringLiteral("rus"));
        LoadCaptions();
        dm.SetWorkDate(tdt::EncodeDate(2024, 8, 1));
        Sql({QStringLiteral("update `setup` set `date_calc`='2024-08-01' where `id`=1")});  // the base's month too
        form.resize(1200, 800);
    }
    ~ServiceTariffTest() override { ClearCaptions(); }

    // The first column of the first row, "<none>" without rows; the read ends its transaction, so that the next
    // read sees what the program committed since.
    QString Value(const QString& select) {
        const QString value = ShellDbTest::Value(select);
        db.Conn().Commit();
        return value;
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
    // Saves a picture of a widget under the temporary folder's "billing-pictures"; its path.
    static QString Grab(QWidget* w, const QString& name) {
        QDir dir(QDir::temp().filePath(QStringLiteral("billing-pictures")));
        dir.mkpath(QStringLiteral("."));
        QCoreApplication::processEvents();
        return ShellDbTest::Grab(w, QStringLiteral("billing-pictures/") + name);
    }
};
