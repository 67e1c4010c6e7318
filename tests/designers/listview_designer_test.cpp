// The list-view designer: its toolbar tree (building, the text written back, new names, the tools a node allows),
// the rules of columns, colour rules and the Type choice as tables of cases, and the designer on the demo base as an
// administrator meets it: opened from the accounts list, a column and a colour rule added, saved, and the list
// showing them on the same row; a button with a click script that the list's toolbar runs; the questions on
// closing; a refused save that keeps everything. Pictures of each page go to the temporary folder.
#include "common/captions.h"
#include "common/interface_items.h"
#include "common/listview_desc.h"
#include "common/proptext.h"
#include "database/dmform.h"
#include "designer_fixture.h"
#include "designers/admin_menu_window.h"
#include "designers/listview_designer_model.h"
#include "designers/listview_designer_window.h"
#include "designers/toolbar_frame.h"
#include "platform/tdatetime.h"
#include "shell/window_names.h"
#include "support/author.h"
#include "windows/designer_widgets.h"
#include "windows/list_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QStandardItemModel>

namespace {

using designers::TToolbarTree;

// Reads in two steps that share one std array, seeded with the default standard buttons. The order
// matters: the list is completed only after the text has filled it, so standard buttons the text
// names keep their place and the others are added. Of kButtons only "find" is such a button; New,
// Edit, Delete, Filter, Report and View come on top of the text.
TArrMyInterface ReadButtons(const QString& text, bool forEditing = true) {
    TArrMyInterface buttons, std = DefaultStdButtons();
    ReadListButtons(SplitPropLines(text), buttons, std);
    CompleteListButtons(buttons, std, forEditing);
    return buttons;
}

// Walks all nodes, orphans included, and returns the first whose name matches in any case; -1 for
// none. The tests use it after a removal too, where -1 proves that the node is gone.
int NodeNamed(const TToolbarTree& tree, const QString& name) {
    for (int id : tree.Items().AllNodes())
        if (tree.Item(id).Name.compare(name, Qt::CaseInsensitive) == 0) return id;
    return -1;
}

// Keeps the order of the ids, so a comparison with its result checks the order of the nodes as
// well as their names.
QStringList Names(const TToolbarTree& tree, const std::vector<int>& ids) {
    QStringList out;
    for (int id : ids) out << tree.Item(id).Name;
    return out;
}

// A view's buttons: a button without parent, one under "PANELLIST1" in capitals, a spacer, a standard button with
// an icon of its own, a drop-down button with an entry, a second toolbar with a group, and a button whose toolbar
// is missing.
const QString kButtons = QStringLiteral(
    "type=\"button\", name=\"Calc\", caption=\"Расчет\", parent=\"\", image=\"12\";\r\n"
    "<OnClick>\r\n"
    "x = 1\r\n"
    "</OnClick>\r\n"
    "type=\"spacer\", name=\"sp1\", parent=\"PANELLIST1\";\r\n"
    "type=\"button\", name=\"find\", caption=\"Найти\", parent=\"panellist1\", image=\"55\";\r\n"
    "type=\"button\", name=\"Prints\", caption=\"Печать\", parent=\"panellist1\", style=\"DropDown\";\r\n"
    "type=\"button\", name=\"PrintOne\", caption=\"Квитанция\", parent=\"Prints\";\r\n"
    "type=\"panel\", name=\"Panel2\", caption=\"Вторая\", parent=\"_root\";\r\n"
    "type=\"button\", name=\"Group2\", caption=\"Группа\", parent=\"panel2\";\r\n"
    "type=\"button\", name=\"Inner\", caption=\"Внутри\", parent=\"group2\";\r\n"
    "type=\"button\", name=\"Lost\", caption=\"Потерянная\", parent=\"Gone\";\r\n");

TEST(ToolbarTree, BuildsToolbarsWithTheirButtonsAndKeepsButtonsWithoutToolbarApart) {
    TToolbarTree tree;
    tree.Build(ReadButtons(kButtons));
    // No line of kButtons declares PanelList1, yet it stands at the top level, after the declared
    // Panel2: buttons with an empty parent and the added standard buttons need a toolbar to hang
    // under.
    ASSERT_EQ(Names(tree, tree.TopLevel()), QStringList({"Panel2", "PanelList1"}));
    const int panel = NodeNamed(tree, "PanelList1");
    // Parents matched in any case, an empty parent under PanelList1, the reader's spare row left out, the standard
    // buttons the view does not name appended after their predecessors.
    EXPECT_EQ(Names(tree, tree.Children(panel)),
              QStringList({"Calc", "sp1", "find", "Filter", "Report", "View", "Prints", "New", "Edit", "Delete"}));
    EXPECT_EQ(Names(tree, tree.Children(NodeNamed(tree, "Prints"))), QStringList({"PrintOne"}));
    // "Gone" names no node of the text, so the button can hang nowhere. It is kept in a list of
    // its own instead of being dropped or put under some other toolbar.
    EXPECT_EQ(Names(tree, tree.Orphans()), QStringList({"Lost"}));
    // A spacer shows a line of 50 dashes in place of its name or caption.
    EXPECT_EQ(tree.Text(NodeNamed(tree, "sp1")), QString(50, '-'));

    struct Case {
        const char* name;
        int icon;
        const char* kind;
    };
    // Fixed icons of the standard buttons whatever their item says; 39 for toolbars and closed groups, 97 for a
    // button without icon, none for a spacer.
    const Case cases[] = {{"New", 0, "systembutton"}, {"Edit", 1, "systembutton"}, {"Delete", 2, "systembutton"},
                          {"find", 3, "systembutton"}, {"View", 37, "systembutton"}, {"Report", 10, "systembutton"},
                          {"Calc", 12, "button"},      {"PrintOne", 97, "button"},   {"Prints", 39, "group"},
                          {"Panel2", 39, "toolbar"},   {"sp1", -1, "spacer"},       {"Lost", 97, "button"}};
    for (const Case& c : cases) {
        // The item's own image counts only for ordinary buttons: "find" carries 55 in the text and
        // still gives 3, while Calc gives its own 12. Prints, with an entry below it, is expected
        // as a group with the toolbar's closed icon.
        const int id = NodeNamed(tree, c.name);
        EXPECT_EQ(tree.Icon(id), c.icon) << c.name;
        EXPECT_EQ(tree.Kind(id), c.kind) << c.name;
    }
    // The only open toolbar is PanelList1? No: two toolbars, none opened by itself; an opened one shows 40.
    EXPECT_FALSE(tree.Expanded(panel));
    // The open state lives in the tree, not in the widget that draws it, so the icon and the
    // allowed tools can both be asked without any window.
    tree.SetExpanded(panel, true);
    EXPECT_EQ(tree.Icon(panel), 40);
}

TEST(ToolbarTree, WritesTopLevelFirstThenDepthFirstAndTheOrphanLastWithItsParent) {
    TToolbarTree tree;
    tree.Build(ReadButtons(kButtons));
    const TArrMyInterface saved = tree.SaveOrder();
    QStringList order;
    for (const TMyInterface& b : saved) order << b.Name + "<" + b.Parent;
    // Both toolbars come first, then the whole subtree of Panel2, then that of PanelList1, where
    // PrintOne directly follows Prints and stands before New. Parents come out in lower case:
    // "PANELLIST1" of sp1 as "panellist1", "Prints" as "prints", and the empty parent of Calc as
    // "panellist1". Only the root word keeps its form.
    EXPECT_EQ(order, QStringList({"Panel2<_root", "PanelList1<_root", "Group2<panel2", "Inner<group2", "Calc<panellist1",
                                  "sp1<panellist1", "find<panellist1", "Filter<panellist1", "Report<panellist1",
                                  "View<panellist1", "Prints<panellist1", "PrintOne<prints", "New<panellist1",
                                  "Edit<panellist1", "Delete<panellist1", "Lost<gone"}));
    // The tree's text is exactly its save order passed through the shared list writer, so a change
    // of the stored format belongs in that writer and not in the tree.
    EXPECT_EQ(tree.TreeToText(), JoinPropLines(ListButtonsToText(saved)));
    // The click script comes back after its button, and a second reading builds the same tree.
    EXPECT_TRUE(tree.TreeToText().contains("\"name\":\"Calc\"") && tree.TreeToText().contains("<OnClick>\r\nx = 1\r\n</OnClick>"));
    TToolbarTree again;
    again.Build(ReadButtons(tree.TreeToText()));
    EXPECT_TRUE(SameStoredItems(again.SaveOrder(), saved));
}

TEST(ToolbarTree, NewNodesTakeFreeNamesAlsoAfterARemoval) {
    TToolbarTree tree;
    tree.Build(ReadButtons(kButtons));
    const int calc = NodeNamed(tree, "Calc");
    const int first = tree.Add(TToolbarTree::AddKind::Button, calc);
    const int second = tree.Add(TToolbarTree::AddKind::Button, calc);
    EXPECT_EQ(tree.Item(first).Caption, "New button");
    // Removing a node lowers the node count again. If names came from the count alone, with n
    // nodes at the start, first would get n and second n+1; after the removal the count is n+1
    // once more and third would repeat second's name. Hence the comparison of the two below.
    tree.Remove(first);
    const int third = tree.Add(TToolbarTree::AddKind::Button, calc);
    EXPECT_NE(tree.Item(second).Name.toLower(), tree.Item(third).Name.toLower());
    for (int id : {second, third}) {
        EXPECT_TRUE(tree.Item(id).Name.startsWith("ItemPanel", Qt::CaseInsensitive)) << tree.Item(id).Name.toStdString();
        // The id passed along leaves the node itself out of the search; without it a node's own
        // name would count as taken.
        EXPECT_FALSE(tree.NameTaken(tree.Item(id).Name, id));
        EXPECT_EQ(tree.Item(id).Type, "button");
    }
    // Placed right before the selection; with nothing selected at the end of PanelList1.
    const auto& kids = tree.Children(NodeNamed(tree, "PanelList1"));
    // Each Add put its node directly before Calc, giving first, second, Calc, and after the
    // removal and the third Add: second, third, Calc. The variable kids has to refer to the tree's
    // live list, because the check of its last element further down looks at a node added later.
    EXPECT_EQ(kids[0], second);
    EXPECT_EQ(kids[1], third);
    const int appended = tree.Add(TToolbarTree::AddKind::Spacer, -1);
    EXPECT_EQ(kids.back(), appended);
    EXPECT_EQ(tree.Kind(appended), "spacer");
    // A new toolbar comes with one button; typed names must be free identifiers.
    const int bar = tree.Add(TToolbarTree::AddKind::Toolbar, -1);
    EXPECT_EQ(tree.Children(bar).size(), 1u);
    // "Calc2" is free and well formed, "prints" belongs to Prints in another case, and "2calc"
    // starts with a digit.
    EXPECT_TRUE(tree.NameAccepted(calc, "Calc2"));
    EXPECT_FALSE(tree.NameAccepted(calc, "prints"));
    EXPECT_FALSE(tree.NameAccepted(calc, "2calc"));
    // A drop-down button without entries gets one when selected.
    const int drop = tree.Add(TToolbarTree::AddKind::Button, calc);
    tree.Item(drop).Style = "DropDown";
    // The call returns the id of the entry it makes. Once the button has an entry it does nothing
    // and returns -1, so it can be called on every selection without piling up entries.
    const int entry = tree.CompleteDropDown(drop);
    ASSERT_GE(entry, 0);
    EXPECT_EQ(tree.Parent(entry), drop);
    EXPECT_EQ(tree.CompleteDropDown(drop), -1);
}

TEST(ToolbarTree, StandardButtonsAndOpenGroupsStayWhereTheyAre) {
    TToolbarTree tree;
    tree.Build(ReadButtons(kButtons));
    using T = TToolbarTree::Tools;
    const int prints = NodeNamed(tree, "Prints");
    struct Case {
        const char* name;
        bool openPrints;
        T tools;
    };
    // Edit, Delete, Up, Down, Tool button, Spacer, Toolbar.
    const Case cases[] = {
        {"Calc", false, {true, true, false, true, true, true, false}},
        {"sp1", false, {true, true, true, true, true, true, false}},
        {"find", false, {false, false, false, false, true, true, false}},
        {"New", false, {false, false, false, false, true, true, false}},
        {"Prints", false, {true, true, true, true, true, true, false}},
        {"Prints", true, {false, false, false, false, true, true, false}},
        {"New", true, {false, false, false, false, true, true, false}},
        {"Panel2", false, {false, true, false, true, false, false, true}},
        {"Lost", false, {true, true, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        // Whether Prints is open is part of the input. Closed, it may be edited, deleted and
        // moved; open, it keeps just the two tools that add a button or a spacer before it. For
        // New the state makes no difference, being a standard button.
        tree.SetExpanded(prints, c.openPrints);
        EXPECT_EQ(tree.ToolsFor(NodeNamed(tree, c.name)), c.tools) << c.name << (c.openPrints ? " (open)" : "");
    }
    // With nothing selected there is no node to edit, delete or move, and the three adding tools
    // are all on. With a button of a toolbar selected, the Toolbar tool is off; with a toolbar
    // selected, it is the only adding tool left.
    EXPECT_EQ(tree.ToolsFor(-1), (T{false, false, false, false, true, true, true}));
    // An open group refuses Up, so Prints is closed here explicitly. The MoveUp below then does
    // not depend on which row of the table came last.
    tree.SetExpanded(prints, false);
    EXPECT_FALSE(tree.MoveBefore(NodeNamed(tree, "New"), NodeNamed(tree, "Calc")));
    EXPECT_FALSE(tree.MoveUp(NodeNamed(tree, "find")));
    // The neighbour above Prints is the standard button View. A standard button cannot be moved
    // itself, but an ordinary one may pass it.
    EXPECT_TRUE(tree.MoveUp(prints));
    // The question uses the caption, not the name. "and all subitems" is added when something
    // hangs below the node, as with Prints and Panel2 but not with Calc, and a toolbar is called
    // by its own word.
    EXPECT_EQ(tree.DeleteQuestion(prints), "Remove tool button \"Печать\" and all subitems ?");
    EXPECT_EQ(tree.DeleteQuestion(NodeNamed(tree, "Calc")), "Remove tool button \"Расчет\" ?");
    EXPECT_EQ(tree.DeleteQuestion(NodeNamed(tree, "Panel2")), "Remove toolbar \"Вторая\" and all subitems ?");
    // The orphan may be dragged under a toolbar and is written with it.
    EXPECT_TRUE(tree.MoveBefore(NodeNamed(tree, "Lost"), NodeNamed(tree, "Calc")));
    EXPECT_TRUE(tree.Orphans().empty());
    // A moved node takes its new parent's name as that parent spells it, "PanelList1", whereas
    // nodes that were not moved are written with the lower-case form. Readers of the text must
    // therefore match parents in any case.
    EXPECT_TRUE(tree.TreeToText().contains("\"name\":\"Lost\", \"item\":\"\", \"caption\":\"Потерянная\", \"parent\":\"PanelList1\""))
        << tree.TreeToText().toStdString();
}

TEST(ToolbarFrame, ShowsTheOrphanApartAndAsksBeforeRemovingASubtree) {
    ScopedMessageRecorder rec;
    TToolbarTree tree;
    tree.Build(ReadButtons(kButtons));
    TFrameInterface frame;
    // The frame works on the caller's tree and makes no copy: the removals below are checked on
    // this same variable. The tree is declared before the frame so that it outlives it.
    frame.InitFrame("PanelList", tree);
    EXPECT_EQ(frame.Kind(), "panel");
    const QStandardItemModel& items = frame.Items();
    // Two toolbars and one extra row at the end that gathers the orphans. That row is a heading of
    // the view and not a node of the tree, so the row count is one more than the number of
    // top-level nodes.
    ASSERT_EQ(items.rowCount(), 3);
    EXPECT_EQ(items.item(2)->text(), "Без родителя");
    ASSERT_EQ(items.item(2)->rowCount(), 1);
    EXPECT_EQ(items.item(2)->child(0)->text(), "Потерянная");
    // Nothing selected: Edit, Delete, Up and Down are off.
    EXPECT_FALSE(frame.EditEnabled());
    EXPECT_FALSE(frame.DeleteEnabled());
    int changed = 0;
    // Connected after the frame has been filled, so the counter holds only the changes made from
    // here on.
    QObject::connect(&frame, &TFrameInterface::Changed, [&changed] { ++changed; });
    frame.Select(NodeNamed(tree, "Prints"));
    EXPECT_TRUE(frame.DeleteEnabled());
    rec.answers = {mrNo};
    frame.DeleteSelected();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, "Remove tool button \"Печать\" and all subitems ?");
    EXPECT_NE(NodeNamed(tree, "PrintOne"), -1);
    rec.answers = {mrYes};
    frame.DeleteSelected();
    EXPECT_EQ(NodeNamed(tree, "Prints"), -1);
    EXPECT_EQ(NodeNamed(tree, "PrintOne"), -1);
    // The refused deletion announced nothing and the confirmed one announced a single change,
    // although it took away two nodes, Prints and its entry.
    EXPECT_EQ(changed, 1);
    // A drop-down button without entries gets one when selected.
    frame.Select(NodeNamed(tree, "Calc"));
    tree.Item(NodeNamed(tree, "Calc")).Style = "DropDown";
    // The style is set behind the frame's back while Calc is selected. Going to another node first
    // makes the next Select a real change of selection, which is the moment the missing entry is
    // added. That entry is the second change counted below.
    frame.Select(NodeNamed(tree, "sp1"));
    frame.Select(NodeNamed(tree, "Calc"));
    EXPECT_EQ(tree.Children(NodeNamed(tree, "Calc")).size(), 1u);
    EXPECT_EQ(changed, 2);
}

TEST(ViewDesignerRules, ColumnsOfFieldsFormatsCountersAndRules) {
    struct Field {
        const char* type;
        int len;
        int width;
        int align;
        const char* mode;
    };
    // The expected widths fit ten pixels a character, held between 50 and 200: length 3 gives 30
    // and is raised to 50, 12 gives 120, 30 gives 300 and is cut to 200, and length 0 still gets
    // 50. Type N has align 2, type L align 1, the others 0.
    const Field fields[] = {{"N", 3, 50, 2, ""}, {"N", 30, 200, 2, ""}, {"C", 12, 120, 0, ""},
                            {"L", 1, 50, 1, "L"}, {"D", 10, 100, 0, ""}, {"C", 0, 50, 0, ""}};
    for (const Field& f : fields) {
        TStrucDb s;
        s.Name = "Some_Field";
        s.Caption = "Поле";
        s.Type = f.type;
        s.Len = f.len;
        s.Ref = "Houses";
        const TInfoGrid c = designers::ColumnOfField(s);
        EXPECT_EQ(c.Width, f.width) << f.type << f.len;
        EXPECT_EQ(c.Align, f.align) << f.type;
        EXPECT_EQ(c.Mode, f.mode) << f.type;
        // The field's name and reference are put in lower case, while the caption keeps its
        // letters because the user reads it.
        EXPECT_EQ(c.Name, "some_field");
        EXPECT_EQ(c.Ref, "houses");
        EXPECT_EQ(c.Caption, "Поле");
    }
    // The format words match in any case. Index 0 covers both the empty mode and a word that is
    // not known, and turns back into an empty mode.
    const std::pair<const char*, int> formats[] = {{"F-XXX", 1}, {"f-xxx", 1}, {"L", 2}, {"l", 2}, {"", 0}, {"X", 0}};
    for (const auto& [mode, index] : formats) EXPECT_EQ(designers::ColumnFormatIndex(mode), index) << mode;
    EXPECT_EQ(designers::ColumnFormatMode(1), "F-XXX");
    EXPECT_EQ(designers::ColumnFormatMode(2), "L");
    EXPECT_EQ(designers::ColumnFormatMode(0), "");
    // Unlike the formats, the date words match in their exact case: "Now" gives 0. For that reason
    // the way back is checked only for indexes above 0.
    for (const auto& [date, index] : {std::pair{"now", 1}, {"prior", 2}, {"", 0}, {"Now", 0}}) {
        EXPECT_EQ(designers::ColumnDateIndex(date), index) << date;
        if (index > 0) {
            EXPECT_EQ(designers::ColumnDateWord(index), date);
        }
    }
    EXPECT_EQ(designers::ColumnDateWord(0), "");

    TArrInfoGrid shown(1);
    shown[0].Name = "code";
    TStrucDb code, flat;
    code.Name = "CODE";
    code.Caption = "Лицевой";
    flat.Name = "flat";
    flat.Caption = "Квартира";
    // A field counts as shown when a column bears its name in any case: the column "code" marks
    // the field "CODE" with a plus. The line itself keeps the field's own spelling.
    EXPECT_EQ(designers::AddPanelLine(code, shown), "+ CODE / Лицевой");
    EXPECT_EQ(designers::AddPanelLine(flat, shown), "- flat / Квартира");
    // The index counts from 0 and the text from 1, so index 1 of 3 reads "2:3". The optional last
    // number is the count of ticked lines, set after a slash.
    EXPECT_EQ(designers::CounterText("Условие ", 1, 3), "Условие 2:3");
    EXPECT_EQ(designers::CounterText("", 0, 12, 4), "1:12 / 4");

    // Rule 1 stays first: never deleted or moved, and nothing moves above it.
    struct Move {
        int index;
        int count;
        bool del, up, down;
    };
    const Move moves[] = {{0, 3, false, false, false}, {1, 3, true, false, true}, {2, 3, true, true, false},
                          {1, 2, true, false, false}, {2, 4, true, true, true}};
    // Index 1 may not move up, since it would push the first rule off its place, while index 2
    // may. Moving down needs a rule below: index 1 of 3 may, index 1 of 2 may not, and index 0 may
    // not even with two rules below it.
    for (const Move& m : moves) {
        EXPECT_EQ(designers::RuleMayDelete(m.index), m.del) << m.index << "/" << m.count;
        EXPECT_EQ(designers::RuleMayMoveUp(m.index), m.up) << m.index << "/" << m.count;
        EXPECT_EQ(designers::RuleMayMoveDown(m.index, m.count), m.down) << m.index << "/" << m.count;
    }
    const TInfoColors first = designers::FirstColorRule("Основной");
    EXPECT_EQ(first.Background, 16777215);
    EXPECT_EQ(first.FontName, "MS Sans Serif");
    EXPECT_EQ(first.FontSize, 8);
    EXPECT_EQ(first.Column, 0);
    // A further rule takes its font size from the caller, while the first rule above comes with a
    // fixed 8.
    EXPECT_EQ(designers::NewColorRule("x", 11).FontSize, 11);
    EXPECT_EQ(designers::RuleSample(first).size(), 50);

    const std::pair<const char*, int> kinds[] = {{"button", 0}, {"systembutton", 1}, {"spacer", 2},
                                                 {"group", 3},  {"toolbar", 4},      {"", -1}};
    // These are the words that the toolbar tree's Kind returns, so a new kind there needs an index
    // here. The empty kind gives -1, which a Qt combo box takes as no choice.
    for (const auto& [kind, index] : kinds) EXPECT_EQ(designers::ButtonTypeIndex(kind), index) << kind;
}

// The demo base with the list windows and the designers registered, in Russian, the administrator of level 1
// working in December 2026.
class ViewDesignerDemo : public ::testing::Test {
protected:
    // Failures throw because gtest's ASSERT macros cannot be used in a constructor. The test then
    // fails in its set-up instead of running on a half-filled database.
    ViewDesignerDemo() : db(testing_support::ScratchDatabase::Empty), dm(form) {
        QFile f(QStringLiteral(BILLING_SOURCE_DIR "/db/demo_db.sql"));
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("no demo script");
        sql::RunScript(db.Conn(), QString::fromUtf8(f.readAll()));
        // The data module opens a connection of its own further down, and it would not see demo
        // rows that were still uncommitted on this one.
        db.Conn().Commit();
        // The shell is a global pointer to this fixture's window. The destructor resets it, so the
        // next test does not meet a pointer to a form that is gone.
        SetShell(&form);
        form.ScreenWidth = [] { return 1920; };
        dm.SetWorkDate(tdt::EncodeDate(2026, 12, 1));
        SetAuthorId(dm, 1);
        dm.SetLanguageCode(QStringLiteral("rus"));
        const auto p = db.Params();
        if (!dm.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port))
            throw std::runtime_error("cannot connect to the demo database");
        form.AttachDataModule(&dm);
        SetAuthorId(dm, 1);
        SetAuthorLevel(dm, 1);
        dm.InitDbSet(QString(), false);
        LoadCaptions();
        form.SetStdButtons(DefaultStdButtons());
        RegisterListWindows(Windows(), dm);
        designers::Register(Windows(), dm);
        form.resize(1280, 820);
        form.show();
    }
    // Windows are closed while the form and the data module still exist, and Settle lets their
    // delayed deletions really happen. Only then are the captions and the shell pointer taken
    // away, which the closing windows might still ask for.
    ~ViewDesignerDemo() override {
        form.ActionCloseAllExecute();
        Settle();
        ClearCaptions();
        SetShell(nullptr);
    }
    QString Value(const QString& select) {
        auto ds = db.Conn().Open(select);
        const QString v = ds->IsEmpty() ? QStringLiteral("<none>") : ds->AsString(0);
        db.Conn().Commit();
        return v;
    }
    QString ViewText(const QString& column) {
        return Value(QStringLiteral("select `%1` from `forml` where `file`='accounts' and `alias`='main'").arg(column));
    }
    // Opens the list with all four rights set, so nothing a test clicks is refused for lack of
    // access. Returns null when the window registry refuses, or when the active window is no list.
    TFormListOne* OpenAccounts() {
        TExecute e;
        e.ObjectKind = "file";
        e.ObjectAlias = e.Table = "accounts";
        e.Command = "list";
        e.FormAlias = "main";
        e.Access.Read = e.Access.Insert = e.Access.Edit = e.Access.Delete = true;
        if (!Windows().Open("list", {{"Execute", QVariant::fromValue(e)}})) return nullptr;
        QCoreApplication::processEvents();
        return qobject_cast<TFormListOne*>(form.ActiveFrame()->widget());
    }
    // The first open window of that class, or null. The tests also use it to prove that a window
    // has closed, which holds only after Settle.
    template <class W>
    W* Opened() {
        for (QMdiSubWindow* s : form.Frames())
            if (auto* w = qobject_cast<W*>(s->widget())) return w;
        return nullptr;
    }
    // Qt's processEvents alone does not carry out deleteLater here, as no event loop is running,
    // so these deletions are sent by hand. The second round takes those that the events in between
    // have asked for.
    static void Settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A picture of the main window under the temporary folder's "designer-pictures".
    void Grab(const QString& name) {
        QDir(QDir::temp().filePath("designer-pictures")).mkpath(".");
        QCoreApplication::processEvents();
        // The result of saving is not looked at, so a picture that cannot be written fails no
        // test.
        form.grab().save(QDir::temp().filePath("designer-pictures/" + name));
    }
    TFormAdminViews* OpenAdmin() {
        if (!Windows().Open(winname::kListViewDesigner,
                            {{"Table", "accounts"}, {"View", "main"}, {"Mode", "e"}, {"Caller", "Admin"}}))
            return nullptr;
        return Opened<TFormAdminViews>();
    }

    // Members are built from top to bottom and destroyed in reverse. The data module takes the
    // form in its constructor and so must stand after it, the recorder is ready before either of
    // them can show a message, and the database goes last.
    testing_support::ScratchDatabase db;
    ScopedMessageRecorder rec;
    TForm1 form;
    TDMform dm;
};

TEST_F(ViewDesignerDemo, FromTheAccountsListAColumnAndAColourRuleReachTheListOnTheSameRow) {
    // The texts this test must not touch. They are compared after the save, so a save that rewrote
    // an unchanged part in another spelling would show.
    const QString buttons = ViewText("buttons"), properties = ViewText("properties"), sort = ViewText("sort");
    TFormListOne* list = OpenAccounts();
    ASSERT_NE(list, nullptr) << rec.Texts().join(" | ").toStdString();
    list->Data().SetCurrentRow(7);
    const qint64 rowId = list->Data().CurrentId();
    ASSERT_TRUE(list->ClickButton("View"));
    TFormAdminViews* w = Opened<TFormAdminViews>();
    ASSERT_NE(w, nullptr) << rec.Texts().join(" | ").toStdString();
    EXPECT_TRUE(w->Model().FromList);
    // Opened from a list, the designer keeps the buttons page and the view's name and caption
    // locked. Opened from the administration, the next test finds that page and the name free.
    EXPECT_FALSE(w->PageEnabled(2));
    EXPECT_FALSE(w->FieldEnabled("viewName"));
    EXPECT_FALSE(w->FieldEnabled("viewCaption"));
    EXPECT_EQ(w->windowTitle(), "Форма просмотра \"Лицевые счета\"");
    EXPECT_EQ(w->FieldValue("columnCounter").toString(), "Колонки 1:10");
    EXPECT_EQ(w->FieldValue("ruleCounter").toString(), "Условие 1:4");
    Grab("listview_columns.png");

    // The add panel: the shown fields marked "+", only the new ones on request; one field ticked and added.
    w->ShowAddPanel();
    ASSERT_TRUE(w->AddPanelShown());
    int living = -1;
    bool codeShown = false;
    QStringList lines = w->Model().AddRows().Texts();
    for (int i = 0; i < lines.size(); ++i) {
        codeShown |= lines[i].startsWith("+ code ");
        if (lines[i].startsWith("- space_living ")) living = i;
    }
    EXPECT_TRUE(codeShown);
    ASSERT_GE(living, 0);
    const int all = lines.size();
    w->SetFieldValue("onlyNew", true);
    lines = w->Model().AddRows().Texts();
    // The ten shown columns drop out of the panel, so line numbers found before the filter no
    // longer fit. The loop below therefore looks for the field again and does not reuse the old
    // index.
    EXPECT_EQ(lines.size(), all - 10);
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith("- space_living ")) w->TickAddLine(i);
    const QString counter = w->FieldValue("addCounter").toString();
    EXPECT_TRUE(counter.endsWith(" / 1")) << counter.toStdString();
    Grab("listview_add_panel.png");
    w->AddChosenFields();
    ASSERT_EQ(w->Model().Columns.size(), 11);
    const TInfoGrid added = w->Model().Columns.last();
    EXPECT_EQ(added.Name, "space_living");
    EXPECT_EQ(added.Align, 2);
    EXPECT_EQ(w->CurrentColumnRow(), 10);
    EXPECT_EQ(w->FieldValue("columnCounter").toString(), "Колонки 11:11");
    // The caption is searched for later among the list's titles, and that search would prove
    // nothing with an empty text.
    ASSERT_FALSE(added.Caption.isEmpty());

    // A colour rule: the rows with more than two registered get a yellow background.
    w->ShowPage(1);
    w->NewRule();
    EXPECT_EQ(w->FieldValue("ruleCounter").toString(), "Условие 5:5");
    EXPECT_EQ(w->FieldValue("ruleComment").toString(), "Шрифт и фон при условии");
    w->SetFieldValue("ruleCondition", "accounts.num_reg > 2");
    w->PickRuleBackground(QColor(255, 255, 0));
    // The stored colour holds red in the lowest byte and blue in the highest: red 255 and green
    // 255 make 0x00FFFF, the 65535 expected in the saved text. With the bytes the other way round
    // it would be 0xFFFF00.
    EXPECT_EQ(w->Model().Colors.last().Background, 0x00FFFF);
    Grab("listview_colors.png");
    w->ShowPage(3);
    Grab("listview_grid.png");

    ASSERT_TRUE(w->SaveClick()) << rec.Texts().join(" | ").toStdString();
    Settle();
    EXPECT_EQ(Opened<TFormAdminViews>(), nullptr);
    EXPECT_TRUE(ViewText("list").endsWith("Name=\"space_living\",Caption=\"" + added.Caption + "\",Width=\"" +
                                          QString::number(added.Width) + "\",Align=\"2\";"))
        << ViewText("list").toStdString();
    EXPECT_TRUE(ViewText("colors").contains("\"Condition\"=\"accounts.num_reg > 2\",\"Column\"=\"0\",\"Background\"=\"65535\""))
        << ViewText("colors").toStdString();
    EXPECT_EQ(ViewText("buttons"), buttons);
    EXPECT_EQ(ViewText("properties"), properties);
    EXPECT_EQ(ViewText("sort"), sort);
    EXPECT_EQ(ViewText("author"), "1");

    // The list rebuilds its view when next activated and stands on the same row.
    list->OnActivate();
    QCoreApplication::processEvents();
    const QAbstractItemModel* m = &list->Data().Model();
    QStringList titles;
    for (int c = 0; c < m->columnCount(); ++c) titles << m->headerData(c, Qt::Horizontal).toString();
    EXPECT_TRUE(titles.contains(added.Caption)) << titles.join(", ").toStdString();
    // The record's id is compared, not the row number, because rebuilding the view may put the
    // record on another row.
    EXPECT_EQ(list->Data().CurrentId(), rowId);
    int yellow = 0;
    for (int r = 0; r < m->rowCount(); ++r)
        yellow += m->data(m->index(r, 0), Qt::BackgroundRole).value<QBrush>().color() == QColor(255, 255, 0);
    // Counts with the rule's own condition directly in the database. It must be above 0, or the
    // comparison would also hold with no row coloured at all.
    const int expected = Value("select count(*) from `accounts` where `num_reg` > 2").toInt();
    EXPECT_GT(expected, 0);
    EXPECT_EQ(yellow, expected);
    // The recorder is not cleared in this test, so this covers everything from opening the list to
    // the rebuilt view.
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join(" | ").toStdString();
    Grab("listview_list_after.png");
}

TEST_F(ViewDesignerDemo, AButtonWithAClickScriptAddedByTheAdministratorRunsFromTheListsToolbar) {
    TFormAdminViews* w = OpenAdmin();
    ASSERT_NE(w, nullptr) << rec.Texts().join(" | ").toStdString();
    EXPECT_TRUE(w->PageEnabled(2));
    EXPECT_TRUE(w->FieldEnabled("viewName"));
    w->ShowPage(2);
    // A reference into the window's own model, so it shows each edit made through the window. It
    // must not be used once the save has closed that window.
    const TToolbarTree& tree = w->Model().Tree;
    w->SelectButtonNode(NodeNamed(tree, "View"));
    EXPECT_EQ(w->FieldText("buttonType"), "Стандартная кнопка");
    EXPECT_FALSE(w->FieldEnabled("buttonName"));
    EXPECT_FALSE(w->EditButtonEnabled());
    EXPECT_FALSE(w->DeleteButtonEnabled());
    w->SelectButtonNode(NodeNamed(tree, "find"));
    EXPECT_TRUE(w->FieldShown("showSearch"));
    // Clears the selection so that the new button goes to the end of PanelList1; with "find" still
    // selected it would be placed before that one.
    w->SelectButtonNode(-1);
    w->AddToolButton();
    const int node = w->SelectedButtonNode();
    ASSERT_GE(node, 0);
    EXPECT_EQ(tree.Parent(node), NodeNamed(tree, "PanelList1"));
    EXPECT_EQ(w->FieldText("buttonType"), "Кнопка");
    EXPECT_TRUE(w->FieldEnabled("buttonName"));
    EXPECT_FALSE(w->FieldShown("showSearch"));
    // A typed name is refused when another button bears it or it is no identifier.
    for (const char* bad : {"FIND", "2x", "с кириллицей"}) {
        rec.Clear();
        w->SetFieldValue("buttonName", bad);
        // Stands for the user leaving the field. All three names get the same message, whether the
        // name is taken ("FIND" against "find") or is no identifier. The recorder is cleared on
        // each turn so that exactly one box is counted.
        EXPECT_FALSE(w->ButtonNameLeft()) << bad;
        ASSERT_EQ(rec.boxes.size(), 1u) << bad;
        EXPECT_EQ(rec.boxes[0].text, form.GetLangItem("WrongNameID")) << bad;
    }
    w->SetFieldValue("buttonName", "Greet");
    EXPECT_TRUE(w->ButtonNameLeft());
    w->SetFieldValue("buttonCaption", "Приветствие");
    EXPECT_EQ(w->CurrentButtonText(), "Приветствие");
    EXPECT_FALSE(w->ClickScriptMarked());
    w->SetClickScript("СООБЩЕНИЕ(\"Привет из кнопки\")");
    // The text goes into the editor first, and the mark is checked once the editor has been left.
    w->ScriptLeft();
    EXPECT_TRUE(w->ClickScriptMarked());
    // Edit opens the item property dialog on the button; what its OK takes goes back into the tree.
    ASSERT_TRUE(w->EditButtonEnabled());
    w->EditButtonNode();
    TFormAdminMenu* props = w->ItemDialog();
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(props->Values().Caption, "Приветствие");
    props->TypeHint("Сказать привет");
    ASSERT_TRUE(props->OkClick()) << rec.Texts().join(" | ").toStdString();
    EXPECT_EQ(tree.Item(node).Hint, "Сказать привет");
    EXPECT_EQ(tree.Item(node).Name, "Greet");
    Grab("listview_buttons.png");
    rec.Clear();
    ASSERT_TRUE(w->SaveClick()) << rec.Texts().join(" | ").toStdString();
    Settle();
    const QString stored = ViewText("buttons");
    EXPECT_TRUE(stored.contains("\"name\":\"Greet\", \"item\":\"\", \"caption\":\"Приветствие\", \"parent\":\"PanelList1\"")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("Сказать привет")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("<OnClick>\r\nСООБЩЕНИЕ(\"Привет из кнопки\")\r\n</OnClick>")) << stored.toStdString();
    // Opened from the administration: no marks for a list window.
    EXPECT_FALSE(dm.ViewChangePending());

    TFormListOne* list = OpenAccounts();
    ASSERT_NE(list, nullptr);
    // Cleared after the list is open, so the one box expected below can only come from the
    // button's script.
    rec.Clear();
    ASSERT_TRUE(list->ClickButton("Greet"));
    ASSERT_EQ(rec.boxes.size(), 1u) << rec.Texts().join(" | ").toStdString();
    EXPECT_TRUE(rec.boxes[0].text.startsWith("Привет из кнопки")) << rec.boxes[0].text.toStdString();
}

TEST_F(ViewDesignerDemo, ClosingAsksAlsoForTheGridAloneAndAFailedSaveKeepsTheWindowAndSetsNoMark) {
    TFormAdminViews* w = OpenAdmin();
    ASSERT_NE(w, nullptr);
    const QString before = ViewText("properties");
    w->ShowPage(3);
    // Flips whatever is stored, so there is a real change to ask about. The "y" expected after
    // saving means that the demo view starts with the indicator off.
    w->SetFieldValue("rowIndicator", !w->FieldValue("rowIndicator").toBool());
    EXPECT_TRUE(w->Model().GridChanged);
    rec.answers = {mrCancel};
    // Cancel leaves the window open with its change, so the same window can be closed again below
    // with another answer.
    w->CloseWindow();
    Settle();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, "Сохранить изменения формы просмотра?");
    ASSERT_EQ(Opened<TFormAdminViews>(), w);
    // Yes saves the grid look alone: the other texts stay as they were.
    const QString list = ViewText("list");
    rec.Clear();
    rec.answers = {mrYes};
    w->CloseWindow();
    Settle();
    EXPECT_EQ(Opened<TFormAdminViews>(), nullptr);
    EXPECT_NE(ViewText("properties"), before);
    EXPECT_TRUE(ViewText("properties").contains("RowIndicator=\"y\""));
    EXPECT_EQ(ViewText("list"), list);

    // The server refuses the update: the message with its text, the window open with its change, no mark.
    db.Conn().Execute("create trigger `fail_forml` before update on `forml` for each row "
                      "signal sqlstate '45000' set message_text = 'forced failure'");
    db.Conn().Commit();
    // This time the designer is opened from the list, the case in which a good save leaves a mark
    // for the list window. The refusal is thus tested where a mark could wrongly appear.
    TFormListOne* accounts = OpenAccounts();
    ASSERT_NE(accounts, nullptr);
    ASSERT_TRUE(accounts->ClickButton("View"));
    w = Opened<TFormAdminViews>();
    ASSERT_NE(w, nullptr);
    w->SetFieldValue("columnCaption", "Счет");
    // A reference to an enumeration table is kept as "listings" with the enumeration's alias.
    w->ChooseColumnReference("place");
    EXPECT_EQ(w->Model().Columns[0].Ref, "listings");
    EXPECT_EQ(w->Model().Columns[0].IdEnum, "place");
    // Going from an enumeration back to a plain table must also empty the enumeration's alias, or
    // the column would keep pointing to "place".
    w->ChooseColumnReference("houses");
    EXPECT_EQ(w->Model().Columns[0].Ref, "houses");
    EXPECT_EQ(w->Model().Columns[0].IdEnum, "");
    // Takes away marks left by the earlier steps, so those checked after the refused save can only
    // come from it.
    dm.TakeChange();
    dm.TakeViewChange();
    rec.Clear();
    EXPECT_FALSE(w->SaveClick());
    Settle();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.startsWith("Ошибка изменения записи в таблице \"FormL\". ")) << rec.boxes[0].text.toStdString();
    EXPECT_TRUE(rec.boxes[0].text.contains("forced failure"));
    EXPECT_EQ(Opened<TFormAdminViews>(), w);
    EXPECT_TRUE(w->Model().ColumnsChanged);
    EXPECT_EQ(w->Model().Columns[0].Caption, "Счет");
    EXPECT_FALSE(dm.ChangePending());
    EXPECT_FALSE(dm.ViewChangePending());
    EXPECT_EQ(ViewText("list"), list);
    // No on closing leaves the row alone.
    rec.Clear();
    rec.answers = {mrNo};
    w->CloseWindow();
    Settle();
    EXPECT_EQ(Opened<TFormAdminViews>(), nullptr);
}

// A lower number means more rights: level 1 may change the view, level 2 gets one message and no
// window.
TEST_F(ViewDesignerDemo, AUserAboveLevelOneMayNotChangeAViewAndAMissingViewCannotBeSaved) {
    SetAuthorLevel(dm, 2);
    EXPECT_EQ(OpenAdmin(), nullptr);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, Shell().GetLangItem("NoAuthority"));

    SetAuthorLevel(dm, 1);
    rec.Clear();
    // A view that does not exist is handled unlike missing rights: the window opens with a message
    // naming the view, but with no columns or rules and with OK off, as there is no row to write
    // back to.
    ASSERT_TRUE(Windows().Open(winname::kListViewDesigner, {{"Table", "accounts"}, {"View", "nosuch"}, {"Mode", "e"}}));
    TFormAdminViews* w = Opened<TFormAdminViews>();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.contains("nosuch"));
    EXPECT_FALSE(w->OkEnabled());
    EXPECT_EQ(w->Model().ColumnRows().rowCount(), 0);
    EXPECT_EQ(w->Model().RuleRows().rowCount(), 0);
}

}  // namespace
