// A main window with a data module on a scratch copy of the template information base, installed as the shell,
// with its messages recorded: the fixture of the settings windows.
#pragma once

#include "common/captions.h"
#include "database/dmform.h"
#include "shell/main_window.h"
#include "support/author.h"
#include "support/recorders.h"
#include "support/testdb.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QEvent>
#include <QWidget>

class ShellDbTest : public ::testing::Test {
protected:
    ShellDbTest() : dm(form) {
        SetShell(&form);
        form.ScreenWidth = [] { return 1920; };
        const auto p = db.Params();
        if (!dm.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port))
            throw std::runtime_error("cannot connect to the scratch database");
        form.AttachDataModule(&dm);
        SetAuthorId(dm, 7);
        form.resize(1100, 760);
    }
    ~ShellDbTest() override {
        form.ActionCloseAllExecute();
        Settle();
        SetShell(nullptr);
    }

    // Runs statements on the test's own connection and commits them.
    void Sql(std::initializer_list<QString> statements) {
        for (const QString& s : statements) db.Conn().Execute(s);
        db.Conn().Commit();
    }
    QString Value(const QString& select) {
        auto ds = db.Conn().Open(select);
        return ds->IsEmpty() ? QStringLiteral("<none>") : ds->AsString(0);
    }
    // Waits until the server lists Count sessions on the scratch database (a closed session leaves the list a
    // moment after its client let go of it).
    bool WaitForSessions(int count) {
        return WaitUntil([&] {
            auto ds = db.Conn().Open(QStringLiteral("select count(*) from information_schema.PROCESSLIST where DB='%1'")
                                         .arg(db.Name()));
            return ds->AsInteger(0) == count;
        });
    }
    static void Settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Saves a picture of a widget under the temporary folder; its path.
    static QString Grab(QWidget* w, const QString& name) {
        const QString path = QDir::temp().filePath(name);
        w->grab().save(path);
        return path;
    }

    testing_support::ScratchDatabase db;
    ScopedMessageRecorder rec;
    TForm1 form;
    TDMform dm;
};

// A work-window fixture in Russian with the captions loaded and the author of the saves (user 7) an administrator
// of level 1.
class ShellEditorTest : public ShellDbTest {
protected:
    ShellEditorTest() {
        form.SetLanguage(QStringLiteral("rus"));
        LoadCaptions();
        Sql({"insert into `users` (`id`, `isfolder`, `UserName`, `stat`, `interface`, `SetRight`) "
             "values (7, 2, 'chief', 1, 1, 1)"});
    }
    ~ShellEditorTest() override { ClearCaptions(); }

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
    // Saves a picture of a widget under a folder of the temporary folder; its path.
    static QString GrabInto(const QString& folder, QWidget* w, const QString& name) {
        QDir(QDir::temp().filePath(folder)).mkpath(QStringLiteral("."));
        QCoreApplication::processEvents();
        return ShellDbTest::Grab(w, folder + QLatin1Char('/') + name);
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
