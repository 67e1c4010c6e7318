// The lists of the demo base as a user first sees them: the accounts, houses and payments lists open in the main
// window from the shipped views, with their colours, and a picture of each is written to build/pictures.
#include "windows/list_window.h"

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
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>

using testing_support::ScratchDatabase;

namespace {

void LoadDemo(ScratchDatabase& db) {
    QFile f(QStringLiteral(BILLING_SOURCE_DIR "/db/demo_db.sql"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    sql::RunScript(db.Conn(), QString::fromUtf8(f.readAll()));
    db.Conn().Commit();
    // The Russian captions of the list's standard buttons and status panes, as a base with the program's full
    // caption table holds them.
    db.Conn().Execute(QStringLiteral(
        "insert ignore into `language` (`lang`, `item`, `name`) values "
        "('rus', 'New', 'Новый'), ('rus', 'Edit', 'Изменить'), ('rus', 'Delete', 'Удалить'), "
        "('rus', 'Find', 'Найти'), ('rus', 'View', 'Вид'), ('rus', 'Copy', 'Копировать'), "
        "('rus', 'Select', 'Выбрать'), ('rus', 'Filter', 'Фильтр'), ('rus', 'Report', 'Отчет'), ('rus', 'NumberRecords', 'Записей'), "
        "('rus', 'RequestTime', 'Время запроса'), ('rus', 'PersonalAccount', 'л/с')"));
    db.Conn().Commit();
}

QString PictureDir() {
    const QString dir = QStringLiteral(BILLING_BIN_DIR "/../pictures");
    QDir().mkpath(dir);
    return dir;
}

}  // namespace

TEST(DemoLists, AccountsHousesAndPaymentsOpenFromTheShippedViews) {
    ScratchDatabase db(ScratchDatabase::Empty);
    LoadDemo(db);
    ASSERT_FALSE(HasFatalFailure());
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
    form.StdButtons = DefaultStdButtons();
    RegisterListWindows(Windows(), dm);
    form.resize(1180, 640);
    form.show();

    struct Case {
        const char* table;
        int rows;
        const char* caption;
    };
    const Case cases[] = {{"accounts", 200, "Лицевые счета"}, {"houses", 11, "Дома"}, {"pay", 84, "Оплата декабрь 2026 года"},
                          {"sector", 1, "Участки"}};  // the town's folder at the top level
    for (const Case& c : cases) {
        TExecute e;
        e.ObjectKind = "file";
        e.ObjectAlias = e.Table = c.table;
        e.Command = "list";
        e.FormAlias = "main";
        e.Access.Read = e.Access.Insert = e.Access.Edit = e.Access.Delete = true;
        ASSERT_TRUE(Windows().Open("list", {{"Execute", QVariant::fromValue(e)}})) << rec.Texts().join(" | ").toStdString();
        auto* w = qobject_cast<TFormListOne*>(form.MdiArea->activeSubWindow()->widget());
        ASSERT_NE(w, nullptr) << c.table;
        form.MdiArea->activeSubWindow()->showMaximized();
        QCoreApplication::processEvents();
        EXPECT_EQ(w->windowTitle(), c.caption);
        EXPECT_EQ(w->Data().RowCount(), c.rows) << c.table;
        EXPECT_EQ(w->RzFieldStatus1->text(), QString("Записей: %1").arg(w->Data().RowCount())) << c.table;
        EXPECT_TRUE(form.grab().save(PictureDir() + "/list_" + c.table + ".png")) << c.table;
    }
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join(" | ").toStdString();

    // The accounts list marks the closed accounts grey and the large debts red.
    auto* accounts = qobject_cast<TFormListOne*>(form.MdiArea->subWindowList().at(0)->widget());
    TDatasetModel& m = accounts->Data().Model();
    int grey = 0, red = 0;
    for (int r = 0; r < m.rowCount(); ++r) {
        const QColor c = m.data(m.index(r, 0), Qt::ForegroundRole).value<QBrush>().color();
        grey += c == QColor(0x80, 0x80, 0x80);
        red += c == QColor(0xB0, 0x00, 0x00);
    }
    EXPECT_EQ(grey, 2);
    EXPECT_GT(red, 5);
    EXPECT_LT(red, 50);
    form.MdiArea->closeAllSubWindows();
    QCoreApplication::processEvents();
    SetShell(nullptr);
}
