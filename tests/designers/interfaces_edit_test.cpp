// The menu and toolbar set designer on the scratch base: menu set 1 opened, an item and a button added through the
// item property dialog and saved, then built by the main window and clicked; copies, failed saves, the texts kept
// byte for byte, the tree buttons, the questions, and who may open it.
#include "designer_fixture.h"
#include "designers/admin_menu_window.h"
#include "designers/open_dialog.h"
#include "designers/interfaces_edit_window.h"
#include "windows/designer_widgets.h"
#include "support/controls.h"

#include <QAction>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace {

using designers::ItemTreeKind;
using designers::NewNodeKind;
using designers::TItemTree;

constexpr auto Menu = ItemTreeKind::Menu;
constexpr auto Panel = ItemTreeKind::Panel;

int Find(const TItemTree& tree, const QString& name) {
    for (int id : tree.AllNodes())
        if (tree.Item(id).Name == name) return id;
    return -1;
}

class MenuSetDesigner : public DesignerTest {
protected:
    TFormAdminInterfacesEdit* Open(int id, const QString& mode) {
        if (!Windows().Open("menusetdesigner", {{"Id", id}, {"Mode", mode}})) return nullptr;
        return Opened<TFormAdminInterfacesEdit>();
    }
    // Adds an item before the named node and makes it run a system command through the property dialog.
    QString AddCommand(TFormAdminInterfacesEdit* w, ItemTreeKind kind, const QString& before, const QString& caption,
                       const QString& command) {
        const TItemTree& tree = w->Model().Tree(kind);
        w->SelectNode(kind, Find(tree, before));
        EXPECT_TRUE(w->AddTreeItem(kind, NewNodeKind::Item));
        const int id = w->SelectedNode(kind);
        EXPECT_TRUE(w->EditClick(kind));
        TFormAdminMenu* d = w->Properties();
        EXPECT_TRUE(d->isVisible());
        d->TypeCaption(caption);
        d->ChooseKind("system");
        d->ChooseObject(command);
        EXPECT_EQ(d->Values().Object, command);
        const designers::TExecuteControls shown = d->ExecuteShown();
        EXPECT_FALSE(shown.CommandEnabled);  // the one command, selected
        EXPECT_EQ(d->Values().Command, "execute");
        EXPECT_FALSE(shown.DialogEnabled);
        EXPECT_FALSE(shown.QueryEnabled);
        EXPECT_TRUE(d->OkClick());
        return tree.Item(id).Name;
    }
};

TEST_F(MenuSetDesigner, AnItemAndAButtonAddedToSetOneAreBuiltAndRunByTheMainWindow) {
    TFormAdminInterfacesEdit* w = Open(1, "e");
    ASSERT_TRUE(w);
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join("|").toStdString();  // the shipped names are sound
    const TItemTree& menu = w->Model().Tree(Menu);
    const TItemTree& panel = w->Model().Tree(Panel);
    EXPECT_EQ(w->TopTexts(Menu).value(0), "Справочники");  // captions from language keys

    const QString item = AddCommand(w, Menu, "mCalculator", "Мой калькулятор", "calculator");
    EXPECT_EQ(menu.Parent(Find(menu, item)), Find(menu, "mService"));
    // The toolbar item's name avoids every name of the menu tree as well.
    const QString button = AddCommand(w, Panel, "bHouses", "Калькулятор", "calculator");
    EXPECT_TRUE(item.startsWith("ItemMenu"));
    EXPECT_TRUE(button.startsWith("ItemPanel"));
    EXPECT_EQ(panel.Parent(Find(panel, button)), Find(panel, "MainPanel"));
    w->SelectNode(Menu, Find(menu, item));
    Grab(w, "menu-set-designer.png");
    ASSERT_TRUE(w->EditClick(Menu));
    Grab(w->Properties(), "item-properties.png");
    w->Properties()->ShowExecutePage();
    Grab(w->Properties(), "item-properties-execute.png");
    w->Properties()->reject();
    ASSERT_TRUE(w->OkClick());
    Settle();
    EXPECT_FALSE(Opened<TFormAdminInterfacesEdit>());

    const QString menuText = Value("select `menu` from `interface` where `id`=1");
    EXPECT_TRUE(menuText.contains(QStringLiteral("\"name\":\"%1\",\"item\":\"\",\"caption\":\"Мой калькулятор\","
                                                 "\"parent\":\"mService\",\"action\":\"command\",\"IdObject\":"
                                                 "\"system\",\"object\":\"calculator\",\"command\":\"execute\"")
                                      .arg(item)))
        << menuText.toStdString();
    EXPECT_NE(Value("select `date_upd` from `interface` where `id`=1"), "<none>");

    // The administrator's main window builds both; a click opens the calculator. Its actions and buttons carry the
    // names the stored menu set gives its items, by which they are found here.
    QStringList opened;
    Windows().Register("calculator", [&opened](const QVariantMap&) {
        opened << "calculator";
        return true;
    });
    form.Level = 1;
    form.LoadRights(1);
    form.BuildInterface(1);
    auto* entry = form.findChild<QAction*>(item);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->text(), "Мой калькулятор");
    entry->trigger();
    ASSERT_FALSE(form.ToolBarNames().isEmpty());
    auto* tool = form.findChild<QToolButton*>(button);  // the button by the name its menu set gives it
    ASSERT_TRUE(tool);
    tool->click();
    EXPECT_EQ(opened, QStringList({"calculator", "calculator"}));
}

TEST_F(MenuSetDesigner, ACopyInsertsANewAliasWithBothTextsAndIsThenEdited) {
    const QString menu = Value("select `menu` from `interface` where `id`=1");
    const QString panel = Value("select `panel` from `interface` where `id`=1");
    designers::TInterfacesEditModel model;
    const ModelResult<void> loaded = model.Load(dm, 1, editor::TRecordMode::Copy);
    ASSERT_TRUE(loaded.Ok()) << loaded.Message().toStdString();
    model.Name = "Копия";
    const ModelResult<void> saved = model.Save(dm);
    ASSERT_TRUE(saved.Ok()) << saved.Message().toStdString();
    EXPECT_EQ(model.Mode(), editor::TRecordMode::Edit);
    EXPECT_EQ(model.Alias(), "Interface-3");
    const QString id = QString::number(model.Id());
    EXPECT_EQ(Value("select `alias` from `interface` where `id`=" + id), "Interface-3");
    EXPECT_EQ(Value("select `menu` from `interface` where `id`=" + id), menu);
    EXPECT_EQ(Value("select `panel` from `interface` where `id`=" + id), panel);
    EXPECT_EQ(Value("select `author` from `interface` where `id`=" + id), "7");
    // A second save updates the row it inserted.
    model.Name = "Копия 2";
    ASSERT_TRUE(model.Save(dm).Ok());
    EXPECT_EQ(Count("select count(*) from `interface`"), 3);
    EXPECT_EQ(Value("select `name` from `interface` where `id`=" + id), "Копия 2");

    // Through the window: copy mode and OK without changes.
    TFormAdminInterfacesEdit* w = Open(1, "c");
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->OkClick());
    EXPECT_EQ(Count("select count(*) from `interface` where `alias`='Interface-4' and `menu`=(select `menu` from "
                    "`interface` where `id`=1)"),
              1);
}

TEST_F(MenuSetDesigner, AFailedSaveRollsBackSaysSoAndKeepsTheWindow) {
    FailWrites("interface", "update");
    TFormAdminInterfacesEdit* w = Open(1, "e");
    ASSERT_TRUE(w);
    w->TypeName("Другое имя");
    w->SelectNode(Menu, Find(w->Model().Tree(Menu), "mCalculator"));
    ASSERT_TRUE(w->AddTreeItem(Menu, NewNodeKind::Separator));
    dm.TakeChange();
    rec.Clear();
    EXPECT_FALSE(w->OkClick());
    Settle();
    EXPECT_EQ(Opened<TFormAdminInterfacesEdit>(), w);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.contains("\"Interface\"!!!")) << rec.boxes[0].text.toStdString();
    EXPECT_TRUE(rec.boxes[0].text.contains("forced failure"));
    EXPECT_FALSE(dm.ChangePending());
    EXPECT_EQ(Value("select `name` from `interface` where `id`=1"), "Основное меню");
    EXPECT_EQ(w->NameText(), "Другое имя");
    EXPECT_TRUE(w->Model().Changed(Menu));

    // An insert that fails leaves no row either.
    FailWrites("interface", "insert");
    TFormAdminInterfacesEdit* copy = Open(1, "c");
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->OkClick());
    EXPECT_EQ(Count("select count(*) from `interface`"), 2);
    Grab(copy, "menu-set-designer-failed.png");
}

// A menu set needs a name that fits `interface`.`name`: an empty one or a paste past the column is refused before the
// write, the window keeps the input and the row stays.
TEST_F(MenuSetDesigner, AnEmptyNameOrATextPastItsColumnIsRefused) {
    const QString before = Value("select concat_ws('|', `name`, `comment`, `date_upd`) from `interface` where `id`=1");
    const QString name = form.GetLangItem("Name");
    const struct {
        const char* what;
        QString name, comment, box;
    } cases[] = {
        {"an empty name", "", "", "Не заполнено поле \"" + name + "\""},
        {"blanks for a name", "   ", "", "Не заполнено поле \"" + name + "\""},
        {"a paste of 10 000 characters into the name", QString(10000, u'м'), "", "Поле \"" + name + "\" вмещает не больше 100 символов"},
        {"a comment of 256 characters", "Меню", QString(256, u'к'),
         "Поле \"" + form.GetLangItem("Comment") + "\" вмещает не больше 255 символов"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* mode : {"e", "n"}) {
            TFormAdminInterfacesEdit* w = Open(mode == QLatin1String("e") ? 1 : 0, mode);
            ASSERT_TRUE(w);
            w->TypeName(c.name);
            w->TypeComment(c.comment);
            rec.Clear();
            EXPECT_FALSE(w->OkClick());
            Settle();
            EXPECT_EQ(rec.Texts(), QStringList{c.box});
            EXPECT_EQ(Opened<TFormAdminInterfacesEdit>(), w);
            EXPECT_EQ(w->NameText(), c.name);
            EXPECT_EQ(Value("select concat_ws('|', `name`, `comment`, `date_upd`) from `interface` where `id`=1"), before);
            EXPECT_EQ(Count("select count(*) from `interface`"), 2);
            w->CloseWindow();  // the question to save is answered No
            Settle();
        }
    }
    EXPECT_EQ(Count("select count(*) from `interface`"), 2);
}

TEST_F(MenuSetDesigner, TextsStayByteForByteUnlessTheTreesChange) {
    Sql({"update `interface` set `menu`=concat(`menu`, '\\r\\n\"type\":\"menu\",\"name\":\"mLost\",\"caption\":"
         "\"Потерянный\",\"parent\":\"mNowhere\",\"action\":\"command\",\"IdObject\":\"system\",\"object\":\"test\","
         "\"command\":\"execute\";') where `id`=1"});
    const QString menu = Value("select `menu` from `interface` where `id`=1");
    const QString panel = Value("select `panel` from `interface` where `id`=1");

    // Only the name: `menu` and `panel` are not part of the statement.
    TFormAdminInterfacesEdit* w = Open(1, "e");
    ASSERT_TRUE(w);
    w->TypeName("Новое имя");
    EXPECT_FALSE(w->Model().UpdateLines().join(" ").contains("`menu`"));
    ASSERT_TRUE(w->OkClick());
    EXPECT_EQ(Value("select `name` from `interface` where `id`=1"), "Новое имя");

    // Nodes selected and an item edited without change: both texts are written, as they were.
    w = Open(1, "e");
    ASSERT_TRUE(w);
    // The orphan is shown apart under its mark.
    const QStringList tops = w->TopTexts(Menu);
    EXPECT_EQ(tops.last(), "Без родителя");
    EXPECT_EQ(w->ChildTexts(Menu, tops.size() - 1), QStringList{"Потерянный"});
    w->SelectNode(Menu, Find(w->Model().Tree(Menu), "mLost"));
    ASSERT_TRUE(w->EditClick(Menu));
    EXPECT_EQ(w->Properties()->Values().Object, "test");  // not offered, shown as stored
    ASSERT_TRUE(w->Properties()->OkClick());
    w->SelectNode(Panel, Find(w->Model().Tree(Panel), "bHouses"));
    EXPECT_TRUE(w->Model().UpdateLines().join(" ").contains("`panel`"));
    ASSERT_TRUE(w->OkClick());
    EXPECT_EQ(Value("select `menu` from `interface` where `id`=1"), menu);
    EXPECT_EQ(Value("select `panel` from `interface` where `id`=1"), panel);

    // A hidden item is saved with its own icon; it shows the hidden mark.
    w = Open(1, "e");
    ASSERT_TRUE(w);
    const TItemTree& items = w->Model().Tree(Menu);
    const int setup = Find(items, "mSetup");
    w->SelectNode(Menu, setup);
    ASSERT_TRUE(w->EditClick(Menu));
    EXPECT_EQ(w->Properties()->Values().Image, 27);
    w->Properties()->SetItemVisible(false);
    ASSERT_TRUE(w->Properties()->OkClick());
    EXPECT_EQ(items.NodeIcon(setup, false), 33);
    ASSERT_TRUE(w->OkClick());
    const QString saved = Value("select `menu` from `interface` where `id`=1");
    EXPECT_TRUE(saved.contains("\"object\":\"setup\",\"command\":\"execute\",\"image\":\"27\",\"Visible\":\"n\";"));
    // The orphan is written after the others, its parent unchanged.
    EXPECT_TRUE(saved.endsWith("\"parent\":\"mNowhere\",\"action\":\"command\",\"IdObject\":\"system\","
                               "\"object\":\"test\",\"command\":\"execute\";"));
}

TEST_F(MenuSetDesigner, TreeButtonsQuestionsAndDragsBetweenTrees) {
    TFormAdminInterfacesEdit* w = Open(1, "e");
    ASSERT_TRUE(w);
    const TItemTree& menu = w->Model().Tree(Menu);
    const TItemTree& panel = w->Model().Tree(Panel);
    struct Case {
        ItemTreeKind kind;
        const char* name;
        bool expanded;
        bool del, edit, up, down, item, group;
    } cases[] = {
        {Menu, "mRefs", true, true, false, false, false, false, true},   // an open group at the top
        {Menu, "mRefs", false, true, false, false, true, false, true},   // closed: it may go down
        {Menu, "mSetup", false, true, true, false, true, true, true},    // the first entry of Сервис
        {Panel, "MainPanel", true, true, false, false, false, false, true},
        {Panel, "bAccounts", false, true, true, false, true, true, false},
    };
    for (const Case& c : cases) {
        const TItemTree& tree = w->Model().Tree(c.kind);
        const int id = Find(tree, c.name);
        w->SelectNode(c.kind, id);
        w->ExpandSelected(c.kind, c.expanded);
        EXPECT_TRUE(w->ToolbarEnabled(c.kind)) << c.name;
        EXPECT_FALSE(w->ToolbarEnabled(c.kind == Menu ? Panel : Menu)) << c.name;
        const designers::TTreeButtons b = w->ButtonsShown(c.kind);
        EXPECT_EQ(b.Delete, c.del) << c.name;
        EXPECT_EQ(b.Edit, c.edit) << c.name;
        EXPECT_EQ(b.Up, c.up) << c.name;
        EXPECT_EQ(b.Down, c.down) << c.name;
        EXPECT_EQ(b.AddItem, c.item) << c.name;
        EXPECT_EQ(b.AddGroup, c.group) << c.name;
    }

    // The delete questions; No keeps the node.
    struct Question {
        ItemTreeKind kind;
        const char* name;
        const char* text;
    } questions[] = {
        {Menu, "mService", "Удалить пункт меню \"Сервис\" и все подпункты ?"},
        {Menu, "mCalculator", "Удалить пункт меню \"Калькулятор\" ?"},
        {Panel, "bHouses", "Удалить кнопку быстрого доступа \"Дома\" ?"},
        {Panel, "MainPanel", "Удалить панель инструментов \"Основная панель\" ?"},
    };
    for (const Question& q : questions) {
        rec.Clear();
        rec.answers.push_back(mrNo);
        w->SelectNode(q.kind, Find(w->Model().Tree(q.kind), q.name));
        EXPECT_FALSE(w->DeleteClick(q.kind));
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].text, QString::fromUtf8(q.text));
    }
    rec.answers.push_back(mrYes);
    const int count = menu.NodeCount();
    w->SelectNode(Menu, Find(menu, "mService"));
    EXPECT_TRUE(w->DeleteClick(Menu));
    EXPECT_EQ(Find(menu, "mCalculator"), -1);
    EXPECT_LT(menu.NodeCount(), count - 5);

    // Nothing is dragged from one tree onto the other; within a tree a node goes before its target.
    EXPECT_FALSE(w->DropNode(Panel, Find(panel, "bHouses"), Menu, Find(menu, "mAccounts")));
    EXPECT_TRUE(w->DropNode(Panel, Find(panel, "bHouses"), Panel, Find(panel, "bAccounts")));
    EXPECT_EQ(panel.NextSibling(Find(panel, "bHouses")), Find(panel, "bAccounts"));

    // A new group of the menu gets its first item; a name typed twice in the set is refused.
    w->SelectNode(Menu, Find(menu, "mRefs"));
    ASSERT_TRUE(w->AddTreeItem(Menu, NewNodeKind::Group));
    const int group = w->SelectedNode(Menu);
    EXPECT_EQ(menu.Item(group).Caption, "Новая группа");
    ASSERT_EQ(menu.Children(group).size(), 1u);
    EXPECT_EQ(menu.Item(menu.Children(group)[0]).Caption, "Новый пункт");
    w->SelectNode(Menu, menu.Children(group)[0]);
    ASSERT_TRUE(w->EditClick(Menu));
    TFormAdminMenu* d = w->Properties();
    EXPECT_FALSE(d->NameEnabled());
    d->PressNameButton();
    EXPECT_TRUE(d->NameEnabled());
    rec.Clear();
    d->TypeName("bAccounts");  // a button of the toolbar
    EXPECT_FALSE(d->OkClick());
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.contains("уже существует"));
    d->TypeName("9lives");
    EXPECT_FALSE(d->OkClick());
    d->TypeName("mMyGroupItem");
    EXPECT_TRUE(d->OkClick());

    // A separator opens with Cancel focused, OK off and its fields hidden.
    w->SelectNode(Menu, Find(menu, "mAccounts"));
    ASSERT_TRUE(w->AddTreeItem(Menu, NewNodeKind::Separator));
    ASSERT_TRUE(w->EditClick(Menu));
    EXPECT_FALSE(d->OkEnabled());
    EXPECT_FALSE(d->CommonRowsShown());
    EXPECT_FALSE(d->ExecuteTabShown());
    EXPECT_EQ(d->Values().Item, "spacer");
    EXPECT_TRUE(d->CancelFocused());
    d->reject();

    // A group of the menu opens with page Execute disabled.
    w->SelectNode(Menu, group);
    w->ExpandSelected(Menu, false);
    ASSERT_TRUE(w->EditClick(Menu));
    EXPECT_FALSE(d->ExecutePageEnabled());
    d->reject();

    // Closing unsaved asks; No closes without a save.
    rec.Clear();
    rec.answers.push_back(mrNo);
    w->CloseWindow();
    Settle();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, "Сохранить изменения набора меню \"Основное меню\" ?");
    EXPECT_FALSE(Opened<TFormAdminInterfacesEdit>());
    EXPECT_NE(Value("select `menu` from `interface` where `id`=1").indexOf("mCalculator"), -1);
}

// An untouched set (nodes only selected) closes without the question; a changed name asks.
TEST_F(MenuSetDesigner, AnUntouchedSetClosesWithoutAskingToSave) {
    TFormAdminInterfacesEdit* w = Open(1, "e");
    ASSERT_TRUE(w);
    w->SelectNode(Menu, Find(w->Model().Tree(Menu), "mService"));
    w->SelectNode(Panel, Find(w->Model().Tree(Panel), "bHouses"));
    rec.Clear();
    w->CloseWindow();
    Settle();
    EXPECT_TRUE(rec.boxes.empty());
    EXPECT_FALSE(Opened<TFormAdminInterfacesEdit>());

    w = Open(1, "e");
    ASSERT_TRUE(w);
    w->TypeName("Другое имя");
    rec.Clear();
    rec.answers.push_back(mrNo);
    w->CloseWindow();
    Settle();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(Value("select `name` from `interface` where `id`=1"), "Основное меню");
}

TEST_F(MenuSetDesigner, TheOpenCommandListsTheSetsAndOnlyAdministratorsGetIn) {
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TDesignerOpenDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        dialog->SelectRow(1);
        Control<QPushButton>(dialog, "openButton")->click();
    });
    EXPECT_TRUE(Windows().Open("adminmenusets"));
    TFormAdminInterfacesEdit* w = Opened<TFormAdminInterfacesEdit>();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Model().Id(), 2);
    EXPECT_EQ(w->NameText(), "Меню без администрирования");
    EXPECT_EQ(w->HelpTopic(), "mvqadmininter.htm");

    // A new set starts empty; adding to an empty tree gives a top-level item.
    TFormAdminInterfacesEdit* fresh = Open(0, "n");
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->Model().Tree(Menu).Roots().empty());
    ASSERT_TRUE(fresh->AddTreeItem(Menu, NewNodeKind::Group));
    EXPECT_EQ(fresh->Model().Tree(Menu).Roots().size(), 1u);

    Sql({"update `users` set `stat`=2 where `id`=7"});
    rec.Clear();
    EXPECT_FALSE(Open(1, "e"));
    EXPECT_EQ(rec.Texts(), QStringList({"Эта команда доступна только администраторам"}));
}

}  // namespace
