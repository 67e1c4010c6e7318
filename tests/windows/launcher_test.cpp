// Launcher windows: the details text as the window writes it back, the reader's defaults, the entries bound to a
// window and their places, the count of a window's items, the row's writes, the selection handles, and the window
// in run and design mode inside the main window.
#include "support/author.h"
#include "windows/launcher_model.h"
#include "windows/launcher_window.h"
#include "windows/stretch_handles.h"

#include "common/convert_error.h"
#include "common/proptext.h"
#include "common/shell_services.h"
#include "database/dm_fixture.h"
#include "shell/command_runner.h"
#include "shell/main_window.h"
#include "shell/shell_db_fixture.h"
#include "shell/window_factory.h"
#include "platform/tdatetime.h"
#include "support/recorders.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QMdiSubWindow>
#include <QMouseEvent>

namespace {

void Settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

TArrInfoItems Read(const QString& text) {
    TArrInfoItems items;
    ReadItemsList(SplitPropLines(text), items);
    return items;
}

// The details text the window writes for the items of a text, shown as it builds them.
QString WrittenBack(const QString& text, const TLauncherLook& look) {
    const TLauncherItems items = CollectShownItems({}, Read(text));
    QList<TLauncherLabelState> labels;
    for (const TInfoItems& it : items.Shown) labels << LabelOfItem(it, look);
    return BuildDetailsText(labels, look);
}

void SendMouse(QWidget* w, QEvent::Type type, const QPoint& at, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

}  // namespace

// ---- the details text

TEST(LauncherDetails, TheWriterGivesBackWhatItWrote) {
    const TLauncherLook look{"Liberation Sans", 9, 16};
    const char* texts[] = {
        // A text label: type, caption, place; nothing else at the window's font.
        R"("Type"="label","Caption"="Платежи","Top"="10","Left"="20";)",
        // Styles, angle, a font and size not the window's, and colours, which the writer keeps.
        R"("Type"="label","Caption"="Итоги, за месяц","Hint"="Подсказка","Top"="40","Left"="5","Angle"="90",)"
        R"("Font"="Liberation Serif","FontSize"="14","FontBold"="y","FontItalic"="y","FontUnderline"="y",)"
        R"("FontStrikeOut"="y","Color"="255","FontColor"="16711680";)",
        // Command labels: their table, alias and id; an icon, and an icon size other than the window's.
        R"("Type"="action","Table"="system","Alias"="enterpay","Id"="","Caption"="Ввод платежей","Top"="0","Left"="0","Ico"="11";)",
        R"("Type"="action","Table"="system","Alias"="admindb","Id"="7","Caption"="Данные","Top"="70","Left"="25","Ico"="94","SizeIco"="24";)",
        // A line break in a caption stays one line of the text.
        R"("Type"="label","Caption"="две\u0013\u0010строки","Top"="1","Left"="2";)",
    };
    QStringList all;
    for (const char* t : texts) {
        const QString text = QString::fromUtf8(t);
        EXPECT_EQ(WrittenBack(text, look), text) << t;
        all << text;
    }
    // Several lines joined with CR LF.
    EXPECT_EQ(WrittenBack(all.join("\r\n"), look), all.join("\r\n"));
}

TEST(LauncherDetails, WhatTheWriterLeavesOut) {
    const TLauncherLook look{"Liberation Sans", 9, 24};
    struct Case {
        TLauncherLabelState label;
        const char* line;
    };
    TLauncherLabelState text;
    text.Caption = QStringLiteral("Он сказал \"да\"");
    text.Hint = QStringLiteral("\"в кавычках\"");
    text.Top = 3;
    text.Left = 4;
    text.Ico = 5;       // a text label has no image
    text.SizeIco = 16;  // nor an icon list
    text.FontName = look.FontName;
    text.FontSize = look.FontSize;
    text.Angle = -10;
    TLauncherLabelState command;
    command.Action = true;
    command.Table = "system";
    command.Alias = "endperiod";
    command.Caption = "Закрытие";
    command.Ico = -1;   // no image: no "Ico"
    command.SizeIco = 24;  // the window's size
    command.FontName = "Liberation Mono";
    command.FontSize = 9;
    const Case cases[] = {
        {text, R"("Type"="label","Caption"="Он сказал да","Hint"="в кавычках","Top"="3","Left"="4";)"},
        {command, R"("Type"="action","Table"="system","Alias"="endperiod","Id"="","Caption"="Закрытие","Top"="0","Left"="0",)"
                  R"("Font"="Liberation Mono";)"},
    };
    for (const Case& c : cases) EXPECT_EQ(LauncherItemLine(c.label, look), QString::fromUtf8(c.line));
}

TEST(LauncherDetails, TheReadersDefaultsAndItsKeys) {
    const TArrInfoItems items = Read(
        "\"Type\"=\"label\",\"Caption\"=\"a\";\r\n"
        "  \"type\"=\"action\", \"table\"=\"REPORTS\", \"Font\"=\" Liberation Serif \", \"FontStrikeOut\"=\"yes\","
        " \"SizeIco\"=\"big\", \"Top\"=\"x\", \"Left\"=\"-4\";\r\n"
        "\"type\"=\"label\",\"caption\"=\"no end\"\r\n"
        "\"FontName\"=\"Arial\",\"Unknown\"=\"1\";");
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].Ico, -1);
    EXPECT_EQ(items[0].SizeIco, -1);
    EXPECT_EQ(items[0].Color, -1);
    EXPECT_EQ(items[0].FontColor, -1);
    EXPECT_EQ(items[0].Top, 0);
    EXPECT_EQ(items[0].Angle, 0);
    EXPECT_FALSE(items[0].FontBold || items[0].FontStrikeOut);
    EXPECT_EQ(items[1].Table, "reports");
    EXPECT_EQ(items[1].FontName, "Liberation Serif");
    EXPECT_TRUE(items[1].FontStrikeOut);
    EXPECT_EQ(items[1].SizeIco, 0);
    EXPECT_EQ(items[1].Left, -4);
    // A line without its ";" makes no item; unknown keys are skipped.
    EXPECT_EQ(items[2].Caption, "");
    EXPECT_EQ(items[2].FontName, "Arial");
    // A strict number that does not read ends the reading; the items before it stay.
    TArrInfoItems partial;
    EXPECT_EQ(ReadDetailsItems("\"Caption\"=\"a\";\r\n\"Ico\"=\"x\";", partial).isEmpty(), false);
    EXPECT_EQ(partial.size(), 1);
}

// ---- shown items and their places

TEST(LauncherItems, BoundEntriesFirstThenCommandsAndLabelsEachInItsPlace) {
    const TArrInfoItems details = Read(
        "\"Type\"=\"label\",\"Caption\"=\"Заголовок\",\"Top\"=\"10\",\"Left\"=\"30\";\r\n"
        "\"Type\"=\"action\",\"Table\"=\"Reports\",\"Alias\"=\"r1\",\"Id\"=\"5\",\"Caption\"=\"stored caption\",\"Top\"=\"50\","
        "\"Left\"=\"60\",\"Ico\"=\"3\",\"FontBold\"=\"y\";\r\n"
        "\"Type\"=\"action\",\"Table\"=\"reports\",\"Alias\"=\"r1\",\"Id\"=\"5\",\"Top\"=\"90\",\"Left\"=\"61\";\r\n"
        "\"Type\"=\"action\",\"Table\"=\"system\",\"Alias\"=\"enterpay\",\"Caption\"=\"Платежи\",\"Top\"=\"200\",\"Left\"=\"40\";\r\n"
        "\"Type\"=\"action\",\"Table\"=\"files\",\"Alias\"=\"gone\",\"Id\"=\"99\",\"Top\"=\"120\",\"Left\"=\"40\";");
    const TArrInfoItems bound = {BoundEntryItem("reports", "5", "r1", "Отчет 1", "подсказка", -1),
                                 BoundEntryItem("files", "2", "accounts", "Лицевые счета", "", 6),
                                 BoundEntryItem("formi", "4", "formi_4", "Другое окно", "", -1),
                                 BoundEntryItem("reports", "6", "r2", "Отчет 2", "", 2)};
    const TLauncherItems items = CollectShownItems(bound, details);
    EXPECT_EQ(items.MaxTop, 200);
    ASSERT_EQ(items.Shown.size(), 6);
    struct Want {
        const char* name;
        int top, left, ico;
        bool bound;
    };
    const Want want[] = {
        {"Отчет 1", 90, 61, 10, true},         // the last stored item of its table and id; no own icon: 10
        {"Лицевые счета", 235, 25, 6, true},   // not stored: below everything, the first of them
        {"Другое окно", 270, 25, 73, true},    // a launcher without an icon: 73
        {"Отчет 2", 305, 25, 2, true},
        {"Заголовок", 10, 30, -1, false},
        {"Платежи", 200, 40, -1, true},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items.Shown[i].Name, QString::fromUtf8(want[i].name));
        EXPECT_EQ(items.Shown[i].Top, want[i].top);
        EXPECT_EQ(items.Shown[i].Left, want[i].left);
        EXPECT_EQ(items.Shown[i].Ico, want[i].ico);
        EXPECT_EQ(items.Shown[i].Bound, want[i].bound);
    }
    EXPECT_EQ(items.Shown[0].Hint, "подсказка");
    EXPECT_EQ(items.Shown[5].Table, "system");
}

TEST(LauncherItems, WithoutStoredItemsBoundEntriesStartBelowTheTop) {
    const TLauncherItems items = CollectShownItems(
        {BoundEntryItem("reports", "1", "a", "A", "", 1), BoundEntryItem("reports", "2", "b", "B", "", 1)}, {});
    ASSERT_EQ(items.Shown.size(), 2);
    EXPECT_EQ(items.Shown[0].Top, 35);
    EXPECT_EQ(items.Shown[1].Top, 70);
    EXPECT_EQ(items.Shown[1].Left, 25);
}

// ---- SQL texts

TEST(LauncherSql, TheStatementsAndTheirBoundValues) {
    EXPECT_EQ(BoundEntriesSql(3).Text(),
              "select `id`,`alias`,`name`,`ico`,`comment`, \"reports\" as `table` from `reports` where locate(:key,`interfaces`)\n"
              "union\n"
              "select `id`,`alias`,`name`,`ico`,`comment`, \"files\" as `table` from `files` where locate(:key,`interfaces`)\n"
              "union\n"
              "select `id`,`alias`,`name`,`ico`,`comment`, \"formi\" as `table` from `formi` where locate(:key,`interfaces`)");
    EXPECT_EQ(BoundEntriesSql(3).params.value("key"), ",3,");
    EXPECT_EQ(BoundCountSql("files", 13).Text(),
              "select count(*) as `CountResult` from `files` where locate(:key,`interfaces`)");
    EXPECT_EQ(BoundCountSql("files", 13).params.value("key"), ",13,");
    EXPECT_EQ(UpdateLauncherSql().join('\n'),
              "update `formi` set\n`name`=:name\n,`details`=:details\n,`ico`=:ico\n,`SizeIco`=:sizeico\n"
              ",`fontname`=:fontname\n,`fontsize`=:fontsize\n,`width`=:width\n,`height`=:height\n,`author`=:author\n"
              "where `id`=:id");
    EXPECT_EQ(InsertLauncherSql().join('\n'),
              "INSERT into `formi` (\n`alias`, `name`, `details`, `ico`, `SizeIco`, `fontname`, `fontsize`, `width`, "
              "`height`, \n`date_ins`, `author`) \n VALUES (\n:alias,:name,:details\n,:ico\n,:sizeico\n,:fontname\n"
              ",:fontsize\n,:width\n,:height\n,:date_ins\n,:author\n )");
}

// ---- against an information base

namespace {

class LauncherDbTest : public DmTest {
protected:
    LauncherDbTest() {
        SetAuthorId(dm, 1);
        Sql({"insert into `formi` (`id`, `alias`, `name`, `details`, `SizeIco`, `width`, `height`) values "
             "(3, 'Win3', 'Окно 3', concat_ws('\\r\\n', "
             "'\"Type\"=\"label\",\"Caption\"=\"Надпись\",\"Top\"=\"300\",\"Left\"=\"10\";', "
             "'\"Type\"=\"action\",\"Table\"=\"system\",\"Alias\"=\"admindb\",\"Caption\"=\"Данные\",\"Top\"=\"20\",\"Left\"=\"200\";'), "
             "16, 0, 0), (13, 'Win13', 'Окно 13', '', 24, 640, 480)",
             "insert into `reports` (`id`, `alias`, `name`, `interfaces`, `ico`, `comment`) values "
             "(101, 'rep_a', 'Отчет А', ',3,', -1, 'по счетам'), (102, 'rep_b', 'Отчет Б', ',13,', 4, ''), "
             "(103, 'rep_c', 'Отчет В', ',1,3,', 4, ''), (104, 'rep_d', 'Отчет Г', ',2,3,13,', 5, '')",
             "update `files` set `interfaces`=',3,' where `alias`='houses'"});
    }
};

}  // namespace

TEST_F(LauncherDbTest, BoundEntriesMatchTheWindowNumberBetweenCommas) {
    const TArrInfoItems three = ReadBoundEntries(dm, "3").Value();
    QStringList aliases;
    for (const TInfoItems& it : three) aliases << it.Table + ":" + it.Alias;
    aliases.sort();
    // ",13," is not window 3; ",2,3,13," is.
    EXPECT_EQ(aliases, QStringList({"files:houses", "reports:rep_a", "reports:rep_c", "reports:rep_d"}));
    QStringList thirteen;
    const TArrInfoItems boundTo13 = ReadBoundEntries(dm, "13").Value();
    for (const TInfoItems& it : boundTo13) thirteen << it.Alias;
    thirteen.sort();
    EXPECT_EQ(thirteen, QStringList({"rep_b", "rep_d"}));
    EXPECT_TRUE(ReadBoundEntries(dm, "3) or (1").Value().isEmpty());  // an id that is no number binds nothing

    // Three reports and a table bound, one command: five items, and the administration keeps the window.
    EXPECT_EQ(TFormInterfaceWindow::GetActionsCount(dm, "3", "WIN3"), 5);
    EXPECT_EQ(TFormInterfaceWindow::GetActionsCount(dm, "13", "win13"), 2);
    EXPECT_EQ(TFormInterfaceWindow::GetActionsCount(dm, "99", "nowhere"), 0);
}

TEST_F(LauncherDbTest, TheRowReadsWithItsDefaults) {
    const TLauncherRow row = ReadLauncherRow(dm, "WIN3").Value();
    ASSERT_TRUE(row.Found);
    EXPECT_EQ(row.Id, "3");
    EXPECT_EQ(row.Caption, "Окно 3");
    EXPECT_EQ(row.Width, 500);
    EXPECT_EQ(row.Height, 350);
    EXPECT_EQ(row.Ico, 73);  // the column's -1
    EXPECT_FALSE(ReadLauncherRow(dm, "none")->Found);
}

TEST_F(LauncherDbTest, SavesBindEveryValueAndNewWindowsGetAFreeAlias) {
    // An update: a caption and font name with quotes go in as they are, bound.
    TLauncherSave s;
    s.Id = "3";
    s.Caption = "Окно \"3\"";
    s.Details = "\"Type\"=\"label\",\"Caption\"=\"x\",\"Top\"=\"1\",\"Left\"=\"2\";";
    s.FontName = "Font\", `ico`=\"5";
    s.FontSize = 11;
    s.Ico = 7;
    s.SizeIco = 24;
    s.Width = 610;
    s.Height = 420;
    s.Author = 1;
    ASSERT_TRUE(SaveLauncherRow(dm, s, false).Ok());
    auto ds = dm.OpenRead({"select * from `formi` where `id`=3"});
    EXPECT_EQ(ds->AsString("name"), "Окно \"3\"");
    EXPECT_EQ(ds->AsString("fontname"), "Font\", `ico`=\"5");
    EXPECT_EQ(ds->AsInteger("ico"), 7);
    EXPECT_EQ(ds->AsInteger("SizeIco"), 24);
    EXPECT_EQ(ds->AsInteger("width"), 610);
    EXPECT_EQ(ds->AsString("details"), s.Details);

    // A new window: the next id is 14, but "formi_14" and "formi_15" are taken.
    Sql({"insert into `formi` (`id`, `alias`) values (4, 'formi_14'), (5, 'FORMI_15')"});
    TLauncherSave n;
    n.Caption = "Новое";
    n.Now = "2024-03-05 10:11:12";
    n.Author = 1;
    ASSERT_TRUE(SaveLauncherRow(dm, n, true).Ok());
    EXPECT_EQ(n.Alias, "formi_16");
    auto row = dm.OpenRead({"select * from `formi` where `alias`='formi_16'"});
    EXPECT_EQ(row->AsString("id"), n.Id);
    EXPECT_EQ(row->AsString("name"), "Новое");
    EXPECT_EQ(tdt::ToSqlDateTime(row->AsDateTime("date_ins")), "2024-03-05 10:11:12");

    // A failed update names the table and the server's message.
    rec.Clear();
    s.Width = -5;  // out of range for the unsigned column in a strict session
    dm.Conn().Execute("set session sql_mode='STRICT_ALL_TABLES'");
    const WriteResult failed = SaveLauncherRow(dm, s, false);
    ASSERT_TRUE(failed.Refused());
    EXPECT_TRUE(failed.Message.startsWith("ErrCorTableEntries \"Formi\"!!!\n\r")) << failed.Message.toStdString();
    EXPECT_TRUE(rec.boxes.empty()) << "the window shows the refusal";
}

// ---- selection handles

TEST(StretchHandles, AttachMoveResizeSnapAndDetach) {
    QWidget surface;
    surface.resize(400, 300);
    QWidget a(&surface), b(&surface);
    a.setGeometry(10, 10, 40, 20);
    b.setGeometry(100, 50, 30, 30);
    TStretchHandle h(&surface);
    h.GridSize = 8;
    h.Attach(&a);
    h.Attach(&a);  // once
    h.Attach(&b);
    EXPECT_EQ(h.Count(), 2);
    EXPECT_EQ(h.Controls(), (QList<QWidget*>{&a, &b}));
    EXPECT_EQ(a.cursor().shape(), h.MultiDragCursor);
    ASSERT_EQ(h.GripsOf(&a).size(), 8);
    EXPECT_TRUE(h.GripsOf(&a)[0]->geometry().contains(QPoint(10, 10)));

    int moves = 0, releases = 0;
    QObject::connect(&h, &TStretchHandle::Moving, [&] { ++moves; });
    QObject::connect(&h, &TStretchHandle::Released, [&] { ++releases; });
    h.MoveBy(3, 5, true);  // onto the grid
    EXPECT_EQ(a.pos(), QPoint(16, 16));
    EXPECT_EQ(b.pos(), QPoint(104, 56));
    h.MoveBy(1, 0, false);
    EXPECT_EQ(a.pos(), QPoint(17, 16));
    // A grip resizes its own control; the size never goes below 4.
    h.ResizeBy(&a, TStretchHandle::BottomRight, 20, 4, true);
    EXPECT_EQ(a.geometry(), QRect(17, 16, 63, 24));
    h.ResizeBy(&a, TStretchHandle::Left, 200, 0, false);
    EXPECT_EQ(a.width(), 4);
    EXPECT_TRUE(h.HandleKey(Qt::Key_Down, Qt::ControlModifier));
    EXPECT_EQ(b.pos(), QPoint(105, 64));
    EXPECT_EQ(moves, 5);

    // A mouse drag of an attached control moves them all by the grid.
    h.Detach();
    h.Attach(&b);
    EXPECT_EQ(b.cursor().shape(), h.DragCursor);
    SendMouse(&b, QEvent::MouseButtonPress, QPoint(5, 5));
    SendMouse(&b, QEvent::MouseMove, QPoint(5 + 17, 5 + 2));
    SendMouse(&b, QEvent::MouseButtonRelease, QPoint(5 + 17, 5 + 2));
    EXPECT_EQ(b.pos(), QPoint(120, 64));
    EXPECT_EQ(releases, 1);
    h.Detach();
    EXPECT_EQ(h.Count(), 0);
    EXPECT_TRUE(h.GripsOf(&b).isEmpty());
    EXPECT_EQ(surface.findChildren<QWidget*>().size(), 2);  // only a and b are left
}

TEST(StretchHandles, ASelectionLiesInOneContainerOnAOnePixelGrid) {
    QWidget surface;
    surface.resize(400, 300);
    QWidget sheet(&surface), panel(&surface);
    sheet.setGeometry(0, 0, 200, 300);
    panel.setGeometry(200, 0, 200, 300);
    QWidget a(&sheet), b(&sheet), c(&panel);
    a.setGeometry(10, 10, 40, 20);
    b.setGeometry(60, 10, 40, 20);
    c.setGeometry(5, 5, 30, 30);
    TStretchHandle h(&surface);
    h.GridSize = 1;
    h.Attach(&a);
    h.Attach(&b);
    EXPECT_EQ(h.Count(), 2);
    // The grips stand in the control's own container.
    EXPECT_EQ(h.GripsOf(&a)[0]->parentWidget(), &sheet);
    // A control of another container starts a new selection.
    h.Attach(&c);
    EXPECT_EQ(h.Controls(), QList<QWidget*>{&c});
    EXPECT_EQ(h.GripsOf(&c)[0]->parentWidget(), &panel);
    EXPECT_TRUE(sheet.findChildren<QWidget*>().size() == 2);  // a's and b's grips are gone
    // Arrow keys move by one pixel, a drag by any number of pixels.
    EXPECT_TRUE(h.HandleKey(Qt::Key_Right, Qt::NoModifier));
    EXPECT_EQ(c.pos(), QPoint(6, 5));
    SendMouse(&c, QEvent::MouseButtonPress, QPoint(5, 5));
    SendMouse(&c, QEvent::MouseMove, QPoint(5 + 3, 5 + 7));
    SendMouse(&c, QEvent::MouseButtonRelease, QPoint(5 + 3, 5 + 7));
    EXPECT_EQ(c.pos(), QPoint(9, 12));
    // A window is never attached.
    QWidget window;
    h.Attach(&window);
    EXPECT_EQ(h.Controls(), QList<QWidget*>{&c});
    // Grips whose container went first leave nothing behind.
    h.Detach();
    {
        QWidget box(&surface);
        QWidget d(&box);
        h.Attach(&d);
        h.Detach();
    }
    EXPECT_EQ(h.Count(), 0);
}

// ---- the window in the main window

namespace {

// The main window on a copy of the template base, with the launcher registered and the administration windows
// answered by a record of their names.
class LauncherWindowTest : public ShellDbTest {
protected:
    LauncherWindowTest() {
        form.SetLanguage("rus");
        form.LoadRights(1);
        QByteArray ico16, ico24;
        dm.InitIcon("Ico16", ico16);
        dm.InitIcon("Ico24", ico24);
        form.SetIconSets(ico16, ico24);
        RegisterLauncherWindows(Windows(), dm);
        for (const char* name : {"admindb", "enterpay", "list", "editor", "adminbrowser"})
            Windows().Register(name, [this, name](const QVariantMap& args) {
                opened << QString::fromLatin1(name) + (args.contains("Kind") ? " " + args.value("Kind").toString() : QString());
                lastArgs = args;
                return true;
            });
        form.resize(1200, 760);
    }
    ~LauncherWindowTest() override {
        for (QMdiSubWindow* frame : form.Frames()) delete frame;
        Settle();
        for (const char* name : {"admindb", "enterpay", "list", "editor", "adminbrowser", "launcher"})
            Windows().Register(name, nullptr);
    }

    TFormInterfaceWindow* Open(const QString& alias, const QString& mode) {
        EXPECT_TRUE(Windows().Open("launcher", {{"Alias", alias}, {"Mode", mode}}));
        auto* frame = form.ActiveFrame();
        return frame ? qobject_cast<TFormInterfaceWindow*>(frame->widget()) : nullptr;
    }

    void Show() {
        form.show();
        Settle();
    }

    QStringList opened;
    QVariantMap lastArgs;  // of the last window opened
};

}  // namespace

TEST_F(LauncherWindowTest, TheShippedWindowRunsItsEntriesUnderTheUsersRights) {
    TFormInterfaceWindow* w = Open("FORMI_1", "Run");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->DesignMode());
    EXPECT_EQ(w->windowTitle(), "Рабочее место");
    EXPECT_FALSE(w->ToolBarShown());
    EXPECT_EQ(w->StoredSize(), QSize(620, 400));
    const QList<TLauncherLabel*> labels = w->Labels();
    ASSERT_EQ(labels.size(), 12);
    // The bound tables first, with their rows' names, then the stored commands and labels.
    EXPECT_EQ(labels[0]->objectName(), "Action_0");
    EXPECT_EQ(labels[0]->Text(), "Лицевые счета");
    EXPECT_EQ(labels[0]->pos(), QPoint(32, 48));
    EXPECT_EQ(labels[0]->ImageListSize(), 24);
    EXPECT_EQ(labels[2]->objectName(), "Label_2");
    EXPECT_TRUE(labels[2]->font().bold());
    TLauncherLabel* enterpay = w->LabelNamed("Action_3");
    ASSERT_TRUE(enterpay);
    EXPECT_EQ(enterpay->Hint(), "Платежи по лицевому счету");

    // A second request brings the same window forward.
    EXPECT_EQ(Open("formi_1", "run"), w);
    EXPECT_EQ(form.Frames().size(), 1);

    Show();
    Grab(w, "launcher_run.png");
    EXPECT_TRUE(form.grab().save(QDir::temp().filePath("launcher_run_in_main_window.png")));

    // Clicks: a command, a bound table (its list), an administration command.
    w->JvLabel1Click(enterpay);
    w->JvLabel1Click(labels[0]);
    w->JvLabel1Click(w->LabelNamed("Action_10"));  // adminreport: the report browser
    EXPECT_EQ(opened, QStringList({"enterpay", "list", "adminbrowser reports"}));
    EXPECT_TRUE(rec.Texts().isEmpty()) << rec.Texts().join(" | ").toStdString();

    // A user of level 2 is refused the administration command, as in the menus; others still run.
    opened.clear();
    form.Level = 2;
    w->JvLabel1Click(w->LabelNamed("Action_10"));
    w->JvLabel1Click(enterpay);
    EXPECT_EQ(opened, QStringList({"enterpay"}));
    EXPECT_EQ(rec.Texts(), QStringList({"Эта команда доступна только администраторам"}));

    // A real click: press and release on the label.
    opened.clear();
    form.Level = 0;
    const QPoint before = enterpay->pos();
    SendMouse(enterpay, QEvent::MouseButtonPress, QPoint(10, 10));
    EXPECT_EQ(enterpay->pos(), before - QPoint(1, 1));  // the pressed look
    SendMouse(enterpay, QEvent::MouseButtonRelease, QPoint(10, 10));
    EXPECT_EQ(enterpay->pos(), before);
    EXPECT_EQ(opened, QStringList({"enterpay"}));
}

TEST_F(LauncherWindowTest, ReportAndLauncherEntriesOpenAsTheirMenuCommands) {
    db.Conn().Execute("insert into `reports` (`id`, `alias`, `name`, `interfaces`) values (7, 'Rep_Debts', 'Должники', ',2,')");
    db.Conn().Execute("insert into `formi` (`id`, `alias`, `name`, `interfaces`, `comment`) values (2, 'side', 'Боковое', ',1,', 'Второе окно')");
    db.Conn().Commit();
    TFormInterfaceWindow* main = Open("formi_1", "r");
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->Labels().size(), 13);
    // The launcher bound to window 1 is placed below everything stored: 304 + 35.
    TLauncherLabel* side = main->Labels()[2];
    EXPECT_EQ(side->Text(), "Боковое");
    EXPECT_EQ(side->pos(), QPoint(25, 339));
    EXPECT_EQ(side->ImageIndex(), 73);
    EXPECT_EQ(side->Hint(), "Второе окно");
    main->JvLabel1Click(side);
    TFormInterfaceWindow* second = qobject_cast<TFormInterfaceWindow*>(form.ActiveFrame()->widget());
    ASSERT_NE(second, main);
    EXPECT_EQ(second->windowTitle(), "Боковое");
    ASSERT_EQ(second->Labels().size(), 1);
    second->JvLabel1Click(second->Labels()[0]);
    EXPECT_EQ(opened, QStringList({"editor"}));
    const TExecute report = lastArgs.value("Execute").value<TExecute>();
    EXPECT_EQ(report.ObjectKind, "report");
    EXPECT_EQ(report.ObjectAlias, "rep_debts");
    EXPECT_EQ(lastArgs.value("Id").toInt(), 0);
    EXPECT_EQ(lastArgs.value("Mode").toString(), "k");

    // A window without a row opens empty.
    TFormInterfaceWindow* none = Open("nothing", "Run");
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->windowTitle().isEmpty());
    EXPECT_TRUE(none->Labels().isEmpty());
    EXPECT_EQ(none->StoredSize(), QSize(500, 350));
}

TEST_F(LauncherWindowTest, DesignModeArrangesStylesAndSavesTheWindow) {
    TFormInterfaceWindow* w = Open("formi_1", "Edit");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->DesignMode());
    EXPECT_FALSE(w->IsChanged());
    EXPECT_TRUE(w->ToolBarShown());
    TFormAdminObjIW* props = w->PropertyDialog();
    ASSERT_NE(props, nullptr);
    EXPECT_TRUE(props->isVisible());
    EXPECT_EQ(props->ObjectKind(), "Form");
    // The shipped text is what the writer writes: an unchanged window saves the same text.
    const QString stored = dm.OpenRead({"select `details` from `formi` where `id`=1"})->AsString("details");
    EXPECT_EQ(w->BuildDetailsText(), stored);
    Show();
    Grab(w, "launcher_design.png");

    // Select a label with the mouse, drag it by the grid; the dialog follows and Save is enabled.
    TLauncherLabel* pay = w->LabelNamed("Action_1");
    ASSERT_TRUE(pay);
    SendMouse(pay, QEvent::MouseButtonPress, QPoint(4, 4));
    EXPECT_EQ(w->Selection(), QList<QWidget*>({pay}));
    SendMouse(pay, QEvent::MouseMove, QPoint(4 + 30, 4 + 9));
    SendMouse(pay, QEvent::MouseButtonRelease, QPoint(4 + 30, 4 + 9));
    EXPECT_EQ(pay->pos(), QPoint(64, 104));
    EXPECT_TRUE(w->IsChanged());
    // Shift adds to the selection; the property dialog shows the first one.
    w->ItemClick(w->LabelNamed("Action_3"), Qt::ShiftModifier);
    EXPECT_EQ(w->Selection().size(), 2);
    w->ShowProperties();
    EXPECT_EQ(props->Control(), pay);
    EXPECT_EQ(props->FieldText("Object"), "Admin");
    EXPECT_EQ(props->FieldText("Left"), "64");
    EXPECT_TRUE(props->FieldReadOnly("Hint"));  // a bound entry's hint is its row's comment

    // A text label with the Text tool, then its properties: caption with quotes, angle, font, styles.
    w->TextTool();
    EXPECT_EQ(w->PendingLabelName(), "Label_1");
    w->SurfacePress(QPoint(400, 260));
    TLauncherLabel* text = w->LabelNamed("Label_1");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Text(), "Label_1");
    EXPECT_EQ(props->Control(), text);
    EXPECT_EQ(props->FieldText("Object"), "Текст");
    EXPECT_FALSE(props->FieldEnabled("Icon"));
    props->TypeField("Caption", "Итоги \"месяца\"");
    props->TypeField("Hint", "Подсказка");
    props->TypeField("Angle", "720");
    EXPECT_EQ(text->Angle(), 0);
    EXPECT_EQ(props->FieldText("Angle"), "0");
    props->TypeField("Angle", "90");
    EXPECT_EQ(text->Angle(), 90);
    EXPECT_GT(text->height(), text->width());  // the rotated text stands upright
    props->ChooseFont = [](QFont& f) {
        f.setFamily("Liberation Serif");
        f.setPointSize(15);
        f.setBold(true);
        f.setItalic(true);
        return true;
    };
    props->ClickFont();
    props->TypeField("Top", "250");
    EXPECT_EQ(text->y(), 250);
    Grab(w, "launcher_design_edited.png");
    EXPECT_TRUE(props->grab().save(QDir::temp().filePath("launcher_properties.png")));

    // Delete a command label; the window's icon size for the bound labels.
    TLauncherLabel* report = w->LabelNamed("Action_10");
    w->ItemClick(report);
    w->DeleteSelection();
    EXPECT_EQ(w->LabelNamed("Action_10"), nullptr);
    props->Execute(w, w->IconSize());
    props->TypeField("IconSize", "16");
    EXPECT_EQ(w->IconSize(), 16);
    EXPECT_EQ(pay->ImageListSize(), 16);
    props->TypeField("Caption", "Мое место");

    ASSERT_TRUE(w->SaveWindow());
    EXPECT_FALSE(w->IsChanged());
    EXPECT_TRUE(dm.ChangePending());
    EXPECT_EQ(dm.Mark().Table, "formi");
    EXPECT_EQ(dm.Mark().Id, 1);
    auto row = dm.OpenRead({"select * from `formi` where `id`=1"});
    EXPECT_EQ(row->AsString("name"), "Мое место");
    EXPECT_EQ(row->AsInteger("SizeIco"), 16);
    const QString details = row->AsString("details");
    EXPECT_TRUE(details.contains(R"("Type"="label","Caption"="Итоги месяца","Hint"="Подсказка","Top"="250","Left"="400","Angle"="90",)"
                                 R"("Font"="Liberation Serif","FontSize"="15","FontBold"="y","FontItalic"="y";)"))
        << details.toStdString();
    EXPECT_FALSE(details.contains("adminreport"));
    EXPECT_EQ(TFormInterfaceWindow::GetActionsCount(dm, "1", "formi_1"), 2 + 5);  // two tables, five commands
    w->CloseWindow();
    Settle();
    EXPECT_TRUE(rec.Texts().isEmpty()) << rec.Texts().join(" | ").toStdString();

    // Opened again: the text label with its text, place, font and styles; the moved bound label where it was put.
    TFormInterfaceWindow* again = Open("formi_1", "Run");
    ASSERT_NE(again, nullptr);
    TLauncherLabel* back = nullptr;
    for (TLauncherLabel* l : again->Labels())
        if (l->Text() == "Итоги месяца") back = l;
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pos(), QPoint(400, 250));
    EXPECT_EQ(back->Angle(), 90);
    EXPECT_EQ(back->font().family(), "Liberation Serif");
    EXPECT_EQ(back->font().pointSize(), 15);
    EXPECT_TRUE(back->font().bold() && back->font().italic());
    EXPECT_EQ(back->Hint(), "Подсказка");
    EXPECT_EQ(again->LabelNamed("Action_1")->pos(), QPoint(64, 104));
    EXPECT_EQ(again->LabelNamed("Action_1")->Text(), "Оплата");
    EXPECT_EQ(again->windowTitle(), "Мое место");
}

TEST_F(LauncherWindowTest, ANewWindowIsInsertedAndClosesAndClosingAsksToSave) {
    TFormInterfaceWindow* w = Open("", "New");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "New Interface window");
    EXPECT_TRUE(w->IsChanged());
    EXPECT_EQ(w->IconIndex(), 73);
    w->TextTool();
    w->SurfacePress(QPoint(40, 40));
    QPointer<TFormInterfaceWindow> guard(w);
    ASSERT_TRUE(w->SaveWindow());
    Settle();
    EXPECT_TRUE(guard.isNull());  // a new window closes after its save
    auto row = dm.OpenRead({"select * from `formi` where `alias`='formi_2'"});
    ASSERT_FALSE(row->IsEmpty());
    EXPECT_EQ(row->AsString("name"), "New Interface window");
    EXPECT_EQ(row->AsString("details"), R"("Type"="label","Caption"="Label_1","Top"="40","Left"="40";)");
    EXPECT_EQ(row->AsInteger("author"), 7);  // the data module's user

    // Closing a changed window asks: Cancel keeps it, No closes it without saving.
    TFormInterfaceWindow* d = Open("formi_2", "e");
    ASSERT_NE(d, nullptr);
    d->SetChanged(true);
    QPointer<TFormInterfaceWindow> keep(d);
    rec.answers = {mrCancel};
    d->CloseWindow();
    Settle();
    ASSERT_FALSE(keep.isNull());
    EXPECT_EQ(rec.Texts(), QStringList({"Сохранить изменения?"}));
    rec.answers = {mrNo};
    d->CloseWindow();
    Settle();
    EXPECT_TRUE(keep.isNull());
}

// The launcher's own context menu leads an administrator from the running window to its design; the run window
// closes so that it is opened again with what the design saved. Other users get no such entry.
TEST_F(LauncherWindowTest, AnAdministratorOpensTheDesignFromTheRunningWindow) {
    struct Case {
        int stat;
        bool may;
    };
    SetAuthorId(dm, 1);  // the user working is the author of what is written, as in the program
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, false}}) {
        dm.Conn().Execute(QStringLiteral("update `users` set `stat`=%1 where `id`=%2").arg(c.stat).arg(dm.AuthorId()));
        dm.Conn().Commit();
        QPointer<TFormInterfaceWindow> run = Open("formi_1", "run");
        ASSERT_FALSE(run.isNull());
        EXPECT_EQ(run->MayDesign(), c.may) << c.stat;
        EXPECT_EQ(run->contextMenuPolicy(), Qt::CustomContextMenu);
        EXPECT_EQ(run->DesignCommandText(), "Конструктор окна");
        run->OpenDesign();
        Settle();
        if (!c.may) {
            EXPECT_FALSE(run.isNull());  // nothing happens for a user who may not design
            ASSERT_EQ(form.Frames().size(), 1);
            delete form.Frames().first();
            Settle();
            continue;
        }
        EXPECT_TRUE(run.isNull()) << c.stat;
        ASSERT_EQ(form.Frames().size(), 1);
        auto* design = qobject_cast<TFormInterfaceWindow*>(form.Frames().first()->widget());
        ASSERT_NE(design, nullptr);
        EXPECT_TRUE(design->DesignMode());
        EXPECT_EQ(design->Row().Alias, "formi_1");
        delete form.Frames().first();
        Settle();
    }
    EXPECT_TRUE(rec.Texts().isEmpty()) << rec.Texts().join(" | ").toStdString();
}
