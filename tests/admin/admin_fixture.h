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

class AdminTest : public ShellDbTest {
protected:
    AdminTest() {
        form.SetLanguage(QStringLiteral("rus"));
        LoadCaptions();
        Sql({"insert into `users` (`id`, `isfolder`, `UserName`, `stat`, `interface`, `SetRight`) "
             "values (7, 2, 'chief', 1, 1, 1)"});
        RegisterAdminEditors(Windows(), dm);
    }
    ~AdminTest() override { ClearCaptions(); }

    // The first column of the first row, "<none>" without rows; the read ends the test connection's transaction, so
    // the next read sees what the program committed since.
    QString Value(const QString& select) {
        const QString value = ShellDbTest::Value(select);
        db.Conn().Commit();
        return value;
    }
    int Count(const QString& select) { return Value(select).toInt(); }
    // Makes the server refuse every write of that kind to the table (a trigger), so a save fails at that statement.
    void FailWrites(const QString& table, const QString& event, const QString& condition = QStringLiteral("1")) {
        Sql({QStringLiteral("create trigger `fail_%1_%2` before %2 on `%1` for each row "
                            "if %3 then signal sqlstate '45000' set message_text = 'forced failure'; end if")
                 .arg(table, event, condition)});
    }
    // Saves a picture of a widget under the temporary folder's "admin-pictures"; its path.
    static QString Grab(QWidget* w, const QString& name) {
        QDir(QDir::temp().filePath(QStringLiteral("admin-pictures"))).mkpath(QStringLiteral("."));
        QCoreApplication::processEvents();
        return ShellDbTest::Grab(w, QStringLiteral("admin-pictures/") + name);
    }
    // The work window of that class opened last.
    template <class W>
    W* Opened() {
        const auto windows = form.WorkWindows();
        for (auto it = windows.rbegin(); it != windows.rend(); ++it)
            if (auto* w = qobject_cast<W*>(*it)) return w;
        return nullptr;
    }
};
