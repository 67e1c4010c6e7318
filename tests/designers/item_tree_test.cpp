// The designers' plain item tree: reading a menu or toolbar text into nodes (parents without case, orphans kept),
// the nodes' texts and icons, adding, moving and removing, the name rule across both trees of a set, and the
// text written back.
#include "common/interface_items.h"
#include "common/proptext.h"
#include "designers/item_tree_model.h"

#include <gtest/gtest.h>

namespace {

using designers::ItemTreeKind;
using designers::NewNodeKind;
using designers::TItemTree;

const QString kMenu = QStringLiteral(
    "\"type\":\"menu\",\"name\":\"mFile\",\"item\":\"\",\"caption\":\"Файл\",\"parent\":\"_root\";\r\n"
    "\"type\":\"menu\",\"name\":\"mService\",\"item\":\"Service\",\"caption\":\"\",\"parent\":\"_root\";\r\n"
    "\"type\":\"menu\",\"name\":\"mOpen\",\"item\":\"\",\"caption\":\"Открыть\",\"parent\":\"MFILE\","
    "\"action\":\"command\",\"IdObject\":\"system\",\"object\":\"setup\",\"command\":\"execute\",\"image\":\"5\";\r\n"
    "\"type\":\"menu\",\"name\":\"Separator\",\"caption\":\"-\",\"parent\":\"mFile\",\"action\":\"\","
    "\"IdObject\":\"\",\"object\":\"\",\"command\":\"\";\r\n"
    "\"type\":\"menu\",\"name\":\"mCalc\",\"item\":\"\",\"caption\":\"Калькулятор\",\"parent\":\"mService\","
    "\"action\":\"command\",\"IdObject\":\"system\",\"object\":\"calculator\",\"command\":\"execute\","
    "\"image\":\"12\",\"Visible\":\"n\";\r\n"
    "\"type\":\"menu\",\"name\":\"mLost\",\"item\":\"\",\"caption\":\"Потерянный\",\"parent\":\"mNowhere\","
    "\"action\":\"command\",\"IdObject\":\"\",\"object\":\"\",\"command\":\"\";\r\n"
    "\"type\":\"menu\",\"name\":\"mLostChild\",\"item\":\"\",\"caption\":\"Его пункт\",\"parent\":\"mLost\","
    "\"action\":\"command\",\"IdObject\":\"\",\"object\":\"\",\"command\":\"\";\r\n"
    "\"type\":\"menu\",\"name\":\"mLate\",\"item\":\"\",\"caption\":\"Поздний\",\"parent\":\"mLater\","
    "\"action\":\"command\",\"IdObject\":\"\",\"object\":\"\",\"command\":\"\";\r\n"
    "\"type\":\"menu\",\"name\":\"mLater\",\"item\":\"\",\"caption\":\"Группа ниже\",\"parent\":\"mService\","
    "\"action\":\"menu\",\"IdObject\":\"\",\"object\":\"\",\"command\":\"\";\r\n");

TArrMyInterface Read(const QString& text) {
    TArrMyInterface items;
    ReadInterfaceList(SplitPropLines(text), items);
    return items;
}

// The node of that item name; -1 for none.
int Find(const TItemTree& tree, const QString& name) {
    for (int id : tree.AllNodes())
        if (tree.Item(id).Name == name) return id;
    return -1;
}

QStringList Names(const TItemTree& tree, const std::vector<int>& ids) {
    QStringList out;
    for (int id : ids) out << tree.Item(id).Name;
    return out;
}

QStringList SavedNames(const TItemTree& tree) {
    QStringList out;
    for (const TMyInterface& it : tree.SaveOrder()) out << it.Name + "<" + it.Parent;
    return out;
}

TEST(ItemTree, ReadsParentsWithoutCaseWhereverTheyStandAndKeepsOrphansApart) {
    TItemTree tree(ItemTreeKind::Menu);
    tree.Translate = [](const QString& key) { return key == "Service" ? QString("Сервис") : QString(); };
    tree.Load(Read(kMenu));
    EXPECT_EQ(Names(tree, tree.Roots()), QStringList({"mFile", "mService"}));
    EXPECT_EQ(Names(tree, tree.Children(Find(tree, "mFile"))), QStringList({"mOpen", "Separator"}));
    // A parent later in the text still takes its child; the main window and the writer match it so too.
    EXPECT_EQ(Names(tree, tree.Children(Find(tree, "mService"))), QStringList({"mCalc", "mLater"}));
    EXPECT_EQ(Names(tree, tree.Children(Find(tree, "mLater"))), QStringList({"mLate"}));
    // An item whose parent is missing stays, apart, with its own children.
    EXPECT_EQ(Names(tree, tree.Orphans()), QStringList({"mLost"}));
    EXPECT_EQ(Names(tree, tree.Children(Find(tree, "mLost"))), QStringList({"mLostChild"}));
    EXPECT_TRUE(tree.IsOrphan(Find(tree, "mLostChild")));
    EXPECT_EQ(tree.NodeCount(), 9);

    // Texts and icons as the tree shows them.
    struct Case {
        const char* name;
        const char* text;
        int icon;
        int expandedIcon;
    } cases[] = {
        {"mFile", "Файл", 39, 40},        // a group without own icon
        {"mService", "Сервис", 39, 40},   // caption empty: the translated language key
        {"mOpen", "Открыть", 5, 5},       // its own icon
        {"mCalc", "Калькулятор", 33, 33}, // hidden
        {"mLostChild", "Его пункт", 97, 97},
        {"Separator", "--------------------------------------------------", -1, -1},
    };
    for (const Case& c : cases) {
        const int id = Find(tree, c.name);
        EXPECT_EQ(tree.NodeText(id), QString::fromUtf8(c.text)) << c.name;
        EXPECT_EQ(tree.NodeIcon(id, false), c.icon) << c.name;
        EXPECT_EQ(tree.NodeIcon(id, true), c.expandedIcon) << c.name;
    }
    // The hidden item keeps its own icon in the record.
    EXPECT_EQ(tree.Item(Find(tree, "mCalc")).Image, 12);

    // Saved without a change, the text is kept byte for byte; the order puts the orphans last, parents unchanged.
    EXPECT_EQ(tree.TextToSave(kMenu), kMenu);
    EXPECT_EQ(SavedNames(tree), QStringList({"mFile<_root", "mService<_root", "mOpen<MFILE", "Separator<mFile",
                                             "mCalc<mService", "mLater<mService", "mLate<mLater", "mLost<mNowhere",
                                             "mLostChild<mLost"}));
}

TEST(ItemTree, ParentCyclesAreKeptAsOrphans) {
    TItemTree tree(ItemTreeKind::Menu);
    tree.Load(Read("\"type\":\"menu\",\"name\":\"a\",\"parent\":\"b\";\r\n"
                   "\"type\":\"menu\",\"name\":\"b\",\"parent\":\"a\";\r\n"
                   "\"type\":\"menu\",\"name\":\"c\",\"parent\":\"c\";\r\n"));
    EXPECT_EQ(Names(tree, tree.Orphans()), QStringList({"c", "a"}));
    EXPECT_EQ(Names(tree, tree.Children(Find(tree, "a"))), QStringList({"b"}));
    EXPECT_EQ(tree.SaveOrder().size(), 3);
}

TEST(ItemTree, AddsBeforeTheSelectionWithNamesFreeInBothTrees) {
    TItemTree menu(ItemTreeKind::Menu);
    TItemTree panel(ItemTreeKind::Panel);
    menu.NameTakenElsewhere = [&panel](const QString& lower) { return panel.HasName(lower); };
    panel.NameTakenElsewhere = [&menu](const QString& lower) { return menu.HasName(lower); };
    menu.Load(Read(kMenu));
    panel.Load(Read("\"type\":\"Panel\",\"name\":\"MainPanel\",\"caption\":\"\",\"parent\":\"_root\";\r\n"
                    "\"type\":\"button\",\"name\":\"ItemMenu10\",\"caption\":\"b\",\"parent\":\"MainPanel\";\r\n"));

    // A menu item before mCalc: a sibling, named from the node count up, skipping a name the toolbar holds.
    const int calc = Find(menu, "mCalc");
    const int item = menu.Add(NewNodeKind::Item, calc);
    EXPECT_EQ(menu.Item(item).Name, "ItemMenu9");
    EXPECT_EQ(menu.Item(item).Caption, "New item");
    EXPECT_EQ(menu.Item(item).Action, "command");
    EXPECT_EQ(menu.Item(item).Type, "menu");
    EXPECT_EQ(Names(menu, menu.Children(Find(menu, "mService"))), QStringList({"ItemMenu9", "mCalc", "mLater"}));
    const int second = menu.Add(NewNodeKind::Item, calc);
    EXPECT_EQ(menu.Item(second).Name, "ItemMenu11");  // 10 is a button of the toolbar
    // A group gets its first item; a separator is "Separator" with caption "-".
    const int group = menu.Add(NewNodeKind::Group, Find(menu, "mFile"));
    EXPECT_EQ(menu.Item(group).Caption, "New group");
    EXPECT_EQ(menu.Item(group).Action, "menu");
    ASSERT_EQ(menu.Children(group).size(), 1u);
    EXPECT_EQ(menu.Item(menu.Children(group)[0]).Action, "command");
    EXPECT_EQ(menu.Roots().front(), group);
    const int sep = menu.Add(NewNodeKind::Separator, calc);
    EXPECT_EQ(menu.Item(sep).Name, "Separator");
    EXPECT_EQ(menu.Item(sep).Caption, "-");
    EXPECT_EQ(menu.NodeIcon(sep, false), -1);
    EXPECT_EQ(menu.NodeIcon(item, false), 97);
    // Nothing goes before an orphan; an unknown selection appends at the top level.
    EXPECT_EQ(menu.Add(NewNodeKind::Item, menu.Orphans().front()), -1);
    const int last = menu.Add(NewNodeKind::Group, -1);
    EXPECT_EQ(menu.Roots().back(), last);

    // Toolbar: a toolbar with its first button (action "menu"), a button, an entry deeper down, a spacer.
    const int bar = panel.Add(NewNodeKind::Group, Find(panel, "MainPanel"));
    EXPECT_EQ(panel.Item(bar).Type, "Panel");
    const int first = panel.Children(bar)[0];
    EXPECT_EQ(panel.Item(first).Type, "button");
    EXPECT_EQ(panel.Item(first).Caption, "New button");
    EXPECT_EQ(panel.Item(first).Action, "menu");
    EXPECT_EQ(panel.Item(first).Style, "Button");
    const int button = panel.Add(NewNodeKind::Item, first);
    EXPECT_EQ(panel.Item(button).Caption, "New button");
    panel.Item(button).Style = "DropDown";
    const int entry = panel.EnsureDropDownEntry(button);
    ASSERT_GE(entry, 0);
    EXPECT_EQ(panel.Item(entry).Caption, "New item");
    EXPECT_EQ(panel.EnsureDropDownEntry(button), -1);  // it has one now
    const int deeper = panel.Add(NewNodeKind::Item, entry);
    EXPECT_EQ(panel.Item(deeper).Caption, "New item");
    const int spacer = panel.Add(NewNodeKind::Separator, button);
    EXPECT_EQ(panel.Item(spacer).Type, "spacer");

    // Every name of the set is different (separators aside).
    QStringList all;
    for (const TItemTree* t : {&menu, &panel})
        for (int id : t->AllNodes())
            if (!t->IsSeparator(id)) all << t->Item(id).Name.toLower();
    all.sort();
    EXPECT_EQ(all.removeDuplicates(), 0);

    // An empty tree gets a top-level node.
    TItemTree empty(ItemTreeKind::Menu);
    const int only = empty.Add(NewNodeKind::Item, -1);
    EXPECT_EQ(empty.Roots(), std::vector<int>{only});
    EXPECT_EQ(empty.SaveOrder().front().Parent, "_root");
}

TEST(ItemTree, MovesAndRemovesWithChildrenAndWritesTheNewPlaces) {
    TItemTree tree(ItemTreeKind::Menu);
    tree.Load(Read(kMenu));
    const int open = Find(tree, "mOpen");
    const int later = Find(tree, "mLater");
    // Refused: before itself, into its own subtree, among the orphans.
    EXPECT_FALSE(tree.MoveBefore(later, later));
    EXPECT_FALSE(tree.MoveBefore(later, Find(tree, "mLate")));
    EXPECT_FALSE(tree.MoveBefore(open, tree.Orphans().front()));
    EXPECT_FALSE(tree.MoveUp(open));  // the first of its siblings
    EXPECT_TRUE(tree.MoveDown(open));
    EXPECT_EQ(Names(tree, tree.Children(Find(tree, "mFile"))), QStringList({"Separator", "mOpen"}));
    EXPECT_TRUE(tree.MoveUp(open));
    // A group moved under another menu takes its children along; an orphan moved into the tree gets a parent.
    EXPECT_TRUE(tree.MoveBefore(later, open));
    EXPECT_TRUE(tree.MoveBefore(Find(tree, "mLost"), Find(tree, "mCalc")));
    EXPECT_TRUE(tree.Orphans().empty());
    EXPECT_EQ(SavedNames(tree), QStringList({"mFile<_root", "mService<_root", "mLater<mFile", "mLate<mLater",
                                             "mOpen<MFILE", "Separator<mFile", "mLost<mService", "mLostChild<mLost",
                                             "mCalc<mService"}));
    tree.Remove(later);
    EXPECT_EQ(tree.NodeCount(), 7);
    EXPECT_EQ(Find(tree, "mLate"), -1);
    EXPECT_NE(tree.TextToSave(kMenu), kMenu);
    // A hidden item is written with its own icon.
    EXPECT_TRUE(tree.TextToSave(kMenu).contains("\"name\":\"mCalc\"") &&
                tree.TextToSave(kMenu).contains("\"image\":\"12\",\"Visible\":\"n\""));
}

TEST(ItemTree, ToolbarTypesFollowThePlaceAndStoredSpellingsStay) {
    TItemTree tree(ItemTreeKind::Panel);
    const QString text =
        "\"type\":\"PANEL\",\"name\":\"P1\",\"caption\":\"\",\"parent\":\"_root\";\r\n"
        "\"type\":\"Panel\",\"name\":\"P2\",\"caption\":\"Вторая\",\"parent\":\"_root\";\r\n"
        "\"type\":\"separator\",\"name\":\"Separator\",\"caption\":\"-\",\"parent\":\"p1\";\r\n"
        "\"type\":\"Button\",\"name\":\"b1\",\"caption\":\"Кнопка\",\"parent\":\"P1\",\"action\":\"command\","
        "\"IdObject\":\"\",\"object\":\"\",\"command\":\"\";\r\n";
    tree.Load(Read(text));
    EXPECT_EQ(tree.NodeText(Find(tree, "P1")), "P1");  // a toolbar without caption shows its name
    EXPECT_EQ(tree.TextToSave(text), text);
    // A button moved to the top level becomes a toolbar; a toolbar moved under another becomes a button.
    EXPECT_TRUE(tree.MoveBefore(Find(tree, "b1"), Find(tree, "P2")));
    EXPECT_TRUE(tree.MoveBefore(Find(tree, "P2"), Find(tree, "Separator")));
    const TArrMyInterface saved = tree.SaveOrder();
    QStringList types;
    for (const TMyInterface& it : saved) types << it.Name + ":" + it.Type;
    EXPECT_EQ(types, QStringList({"P1:PANEL", "b1:Panel", "P2:button", "Separator:separator"}));
}

TEST(ItemTree, NamesMustBeIdentifiersFreeInTheWholeSet) {
    TItemTree menu(ItemTreeKind::Menu);
    TItemTree panel(ItemTreeKind::Panel);
    menu.NameTakenElsewhere = [&panel](const QString& lower) { return panel.HasName(lower); };
    menu.Load(Read(kMenu));
    panel.Load(Read("\"type\":\"Panel\",\"name\":\"MainPanel\",\"caption\":\"\",\"parent\":\"_root\";\r\n"));
    const int open = Find(menu, "mOpen");
    struct Case {
        const char* name;
        const char* complaint;
    } cases[] = {
        {"mOpen", ""},              // its own name
        {"mOpenFile_2", ""},
        {"MFILE", "AlreadyExists"}, // another item, other case
        {"mainpanel", "AlreadyExists"},  // an item of the toolbar tree
        {"Separator", ""},          // separators share their name and do not count
        {"", "WrongNameID"},
        {"2open", "WrongNameID"},
        {"m Open", "WrongNameID"},
        {"mОткрыть", "WrongNameID"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(designers::CheckItemName(menu, open, QString::fromUtf8(c.name)), c.complaint) << c.name;
}

}  // namespace
