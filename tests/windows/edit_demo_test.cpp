// The shipped edit forms on the demo base: every table with a form opens a record in the record editor without a
// message, new records open too, and pictures of the accounts (each page), houses and payment editors are written
// to build/pictures.
#include "windows/edit_window.h"

#include "common/captions.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "platform/tdatetime.h"
#include "shell/main_window.h"
#include "shell/window_factory.h"
#include "support/recorders.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>

using testing_support::ScratchDatabase;

namespace {

QString PictureDir() {
    const QString dir = QStringLiteral(BILLING_BIN_DIR "/../pictures");
    QDir().mkpath(dir);
    return dir;
}

}  // namespace

TEST(DemoEditors, EveryShippedFormOpensARecordAndANewOne) {
    ScratchDatabase db(ScratchDatabase::Empty);
    QFile f(QStringLiteral(BILLING_SOURCE_DIR "/db/demo_db.sql"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    sql::RunScript(db.Conn(), QString::fromUtf8(f.readAll()));
    db.Conn().Commit();
    ScopedMessageRecorder rec;

    TForm1 form;
    SetShell(&form);
    form.WorkDate = tdt::EncodeDate(2026, 12, 1);
    form.UserId = 1;
    form.LanguageCode = QStringLiteral("rus");
    TDMform dm(form);
    const auto p = db.Params();
    ASSERT_TRUE(dm.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port));
    form.AttachDataModule(&dm);
    dm.AuthorId = 1;
    dm.InitDbSet(QString(), false);
    LoadCaptions();
    RegisterEditorWindows(dm);
    form.resize(1180, 720);
    form.show();

    auto open = [&](const QString& table, int id, const QString& mode) -> TFormEditN* {
        TExecute e;
        e.ObjectKind = "form";
        e.ObjectAlias = e.Table = table;
        e.FormAlias = "main";
        e.Access.Read = e.Access.Show = e.Access.Write = e.Access.Insert = e.Access.Edit = true;
        dm.EditorHandOver.Kind = "form";
        dm.EditorHandOver.Table = table;
        dm.EditorHandOver.Mode = mode;
        dm.EditorHandOver.Id = id;
        if (!Windows().Open("editor", {{"Execute", QVariant::fromValue(e)}, {"Id", id}, {"Mode", mode}})) return nullptr;
        QCoreApplication::processEvents();
        return qobject_cast<TFormEditN*>(form.MdiArea->activeSubWindow()->widget());
    };

    auto tables = db.Conn().Open("select `file` from `forme` where `alias`='main' order by `file`");
    db.Conn().Commit();
    int count = 0;
    for (tables->First(); !tables->Eof(); tables->Next()) {
        const QString table = tables->AsString(0);
        auto first = db.Conn().Open(QString("select min(`id`) from `%1`").arg(table));
        db.Conn().Commit();
        const int id = first->IsNull(0) ? 0 : static_cast<int>(first->AsInteger(0));
        for (const QString mode : {QString("e"), QString("n")}) {
            if (mode == "e" && id == 0) continue;
            TFormEditN* w = open(table, id, mode);
            ASSERT_NE(w, nullptr) << table.toStdString() << " " << rec.Texts().join(" | ").toStdString();
            EXPECT_GT(w->Elements().size(), 3) << table.toStdString();
            EXPECT_TRUE(rec.boxes.empty()) << table.toStdString() << ": " << rec.Texts().join(" | ").toStdString();
            rec.Clear();
            w->CloseWindow();
            QCoreApplication::processEvents();
        }
        ++count;
    }
    EXPECT_EQ(count, 21);

    // The pictures: every page of an account, a house, a payment.
    TFormEditN* acc = open("accounts", 5, "e");
    ASSERT_NE(acc, nullptr);
    EXPECT_TRUE(acc->windowTitle().startsWith("Лицевые счета "));
    EXPECT_FALSE(acc->ButtonEditLine(acc->ElementIndex("ADDRES"))->text().isEmpty());
    for (int page = 0; page < acc->PageCount(); ++page) {
        acc->ShowPage(page);
        QCoreApplication::processEvents();
        EXPECT_TRUE(acc->parentWidget()->grab().save(PictureDir() + QString("/editor_accounts_%1.png").arg(page)));
    }
    acc->CloseWindow();
    TFormEditN* house = open("houses", 1, "e");
    ASSERT_NE(house, nullptr);
    EXPECT_TRUE(house->parentWidget()->grab().save(PictureDir() + "/editor_houses.png"));
    house->ShowPage(2);
    QCoreApplication::processEvents();
    EXPECT_TRUE(house->parentWidget()->grab().save(PictureDir() + "/editor_houses_services.png"));
    house->CloseWindow();
    auto lastPay = db.Conn().Open("select max(`id`) from `pay`");
    db.Conn().Commit();
    TFormEditN* pay = open("pay", static_cast<int>(lastPay->AsInteger(0)), "e");
    ASSERT_NE(pay, nullptr);
    EXPECT_TRUE(pay->parentWidget()->grab().save(PictureDir() + "/editor_pay.png"));
    EXPECT_TRUE(form.grab().save(PictureDir() + "/editor_pay_in_main_window.png"));
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join(" | ").toStdString();
    form.MdiArea->closeAllSubWindows();
    QCoreApplication::processEvents();
    SetShell(nullptr);
}
