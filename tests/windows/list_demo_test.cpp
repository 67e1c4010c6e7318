// The lists of the demo base as a user first sees them: the accounts, houses and payments lists open in the main
// window from the shipped views, with their colours, and a picture of each is written to build/pictures.
#include "support/author.h"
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
#include <QMdiSubWindow>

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

// The main window over the demo base, as a Russian user opens it in December 2026.
class DemoLists : public testing::Test {
protected:
    void SetUp() override {
        LoadDemo(db);
        ASSERT_FALSE(HasFatalFailure());
        SetShell(&form);
        dm.SetWorkDate(tdt::EncodeDate(2026, 12, 1));
        SetAuthorId(dm, 1);
        dm.SetLanguageCode(QStringLiteral("rus"));
        const auto p = db.Params();
        ASSERT_TRUE(dm.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port));
        form.AttachDataModule(&dm);
        SetAuthorId(dm, 1);
        dm.InitDbSet(QString(), false);
        LoadCaptions();
        form.SetStdButtons(DefaultStdButtons());
        RegisterListWindows(Windows(), dm);
        form.resize(1180, 640);
        form.show();
    }
    void TearDown() override {
        form.ActionCloseAllExecute();
        QCoreApplication::processEvents();
        SetShell(nullptr);
    }
    // Opens the view "main" of a table as the list window, maximised.
    TFormListOne* OpenList(const QString& table) {
        TExecute e;
        e.ObjectKind = "file";
        e.ObjectAlias = e.Table = table;
        e.Command = "list";
        e.FormAlias = "main";
        e.Access.Read = e.Access.Insert = e.Access.Edit = e.Access.Delete = true;
        if (!Windows().Open("list", {{"Execute", QVariant::fromValue(e)}})) return nullptr;
        auto* w = qobject_cast<TFormListOne*>(form.ActiveFrame()->widget());
        if (w) form.ActiveFrame()->showMaximized();
        QCoreApplication::processEvents();
        return w;
    }

    ScratchDatabase db{ScratchDatabase::Empty};
    ScopedMessageRecorder rec;
    TForm1 form;
    TDMform dm{form};
};

TEST_F(DemoLists, AccountsHousesAndPaymentsOpenFromTheShippedViews) {
    struct Case {
        const char* table;
        int rows;
        const char* caption;
    };
    const Case cases[] = {{"accounts", 200, "Лицевые счета"}, {"houses", 11, "Дома"}, {"pay", 84, "Оплата декабрь 2026 года"},
                          {"sector", 1, "Участки"}};  // the town's folder at the top level
    for (const Case& c : cases) {
        auto* w = OpenList(c.table);
        ASSERT_NE(w, nullptr) << c.table << rec.Texts().join(" | ").toStdString();
        EXPECT_EQ(w->windowTitle(), c.caption);
        EXPECT_EQ(w->Data().RowCount(), c.rows) << c.table;
        EXPECT_EQ(w->CountText(), QString("Записей: %1").arg(w->Data().RowCount())) << c.table;
        EXPECT_TRUE(form.grab().save(PictureDir() + "/list_" + c.table + ".png")) << c.table;
    }
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join(" | ").toStdString();

    // The accounts list marks the closed accounts grey and the large debts red.
    auto* accounts = qobject_cast<TFormListOne*>(form.Frames().at(0)->widget());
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
}

// Every shipped list view shows its column titles whole, sort marker included, and the values of the demo base
// whole in the columns meant for short values (codes, numbers, dates, names of kinds and models).
TEST_F(DemoLists, EveryShippedViewShowsItsTitlesAndTypicalValuesWhole) {
    auto views = dm.OpenRead({QStringLiteral("select distinct `file` from `forml` where `alias`='main' order by `file`")});
    QStringList tables;
    for (views->First(); !views->Eof(); views->Next()) tables << views->AsString(QStringLiteral("file"));
    ASSERT_GE(tables.size(), 20);
    // Free texts (addresses, notes, full names) may be longer than their column: the rest shows on a hint.
    const QStringList freeTexts = {QStringLiteral("Адрес"), QStringLiteral("Примечание"), QStringLiteral("Наименование"),
                                   QStringLiteral("Название"), QStringLiteral("Комментарий"), QStringLiteral("Описание"),
                                   QStringLiteral("Улица"), QStringLiteral("Полное наименование")};
    // Desktops draw a point or two larger than the test's font: a title and a value fit with a sixth to spare.
    const auto spare = [](int px) { return px + px / 6; };
    QStringList cut;
    for (const QString& table : tables) {
        TFormListOne* w = OpenList(table);
        if (!w) {
            ADD_FAILURE() << table.toStdString() << ": " << rec.Texts().join(" | ").toStdString();
            continue;
        }
        const QAbstractItemModel* m = &w->Data().Model();
        for (int col = 0; col < m->columnCount(); ++col) {
            const QString title = m->headerData(col, Qt::Horizontal).toString();
            if (title.isEmpty()) continue;  // the folder column
            const int width = w->ColumnWidth(col);
            // Room for the sort marker only in the columns a title click sorts.
            const int titleNeed = w->TitleWidthNeeded(col, w->Data().Model().Columns()[col].Sort);
            if (spare(titleNeed) > width) cut << QStringLiteral("%1 «%2» title needs %3, has %4").arg(table, title).arg(spare(titleNeed)).arg(width);
            if (freeTexts.contains(title)) continue;
            const int rows = std::min(m->rowCount(), 200);
            int need = 0;
            QString longest;
            for (int r = 0; r < rows; ++r) {
                const QString text = m->data(m->index(r, col)).toString();
                const int px = w->TextWidthNeeded(text);
                if (px > need) need = px, longest = text;
            }
            if (spare(need) > width) cut << QStringLiteral("%1 «%2» value «%3» needs %4, has %5").arg(table, title, longest).arg(spare(need)).arg(width);
        }
        form.ActionCloseAllExecute();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join(" | ").toStdString();
}
