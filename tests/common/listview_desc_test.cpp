/*
 * Checks how the texts behind a list form become buttons, columns, sort orders, colours and grid
 * options, and which columns count as locked. The button tests matter most for order: buttons
 * described in the text come first, then the standard ones that the text does not redefine are
 * merged in. The list of standard buttons is passed by reference and carries Redefined marks,
 * which have to be clear again after a parse so that the list can serve another one.
 */
#include "common/listview_desc.h"
#include "common/proptext.h"

#include <gtest/gtest.h>


namespace {
// Reduces the items to their names, so that one comparison covers order, number and letter case
// together.
QStringList Names(const TArrMyInterface& items) {
    QStringList names;
    for (const TMyInterface& i : items) names << i.Name;
    return names;
}

// Only the button text is filled in; the other texts stay empty and their results are dropped. The
// caller keeps std, so it can look at the Redefined marks afterwards.
TArrMyInterface Parse(const QString& buttons, bool forEditing, TArrMyInterface& std) {
    TArrInfoGrid columns;
    TArrMyInterface items;
    TArrSort sort;
    TArrInfoColors colors;
    TGridProps props;
    TListFormTexts texts;
    texts.Buttons = buttons;
    ParseListFormTexts(texts, columns, items, sort, colors, props, std, forEditing);
    return items;
}
}  // namespace

TEST(ListViewButtons, StandardButtonsAreMergedAfterTheirPredecessor) {
    struct Case {
        QString buttons;
        bool forEditing;
        QStringList names;
    };
    const QString panel = "\"type\":\"Panel\", \"name\":\"PanelList1\", \"caption\":\"ToolBar 1\", \"parent\":\"_root\";";
    // In the third case "edit" redefines the standard Edit whatever its letter case, so Edit is
    // not added again. Delete then goes behind "edit", Find behind Delete, and so on up to View,
    // which pushes "print" back. New has no predecessor in the standard order and stays at the
    // end. With forEditing an empty text still yields the panel, and the last case expects an
    // entry with an empty name behind the redefined NEW.
    const Case cases[] = {
        {"", false, {"New", "Edit", "Delete", "Find", "Filter", "Report", "View"}},
        {"", true, {"PanelList1", "New", "Edit", "Delete", "Find", "Filter", "Report", "View"}},
        {panel + "\r\ntype=\"button\", name=\"edit\", parent=\"PanelList1\"\r\ntype=\"button\", name=\"print\";",
         false, {"PanelList1", "edit", "Delete", "Find", "Filter", "Report", "View", "print", "New"}},
        {panel + "\r\ntype=\"button\", name=\"NEW\";", true,
         {"PanelList1", "NEW", "", "Edit", "Delete", "Find", "Filter", "Report", "View"}},
    };
    for (const Case& c : cases) {
        TArrMyInterface std = DefaultStdButtons();
        const TArrMyInterface items = Parse(c.buttons, c.forEditing, std);
        EXPECT_EQ(Names(items), c.names) << c.buttons.toStdString();
        // A mark left set would make the next parse with the same list treat that standard button
        // as redefined.
        for (const TMyInterface& s : std) EXPECT_FALSE(s.Redefined);
    }
    TArrMyInterface std = DefaultStdButtons();
    const TArrMyInterface items = Parse("", false, std);
    EXPECT_EQ(items[0].Type, "button");
    EXPECT_EQ(items[0].Style, "button");
    EXPECT_EQ(items[0].Object, "system");
    EXPECT_EQ(items[0].Command, "New");
    // The parent comes out in lower case although the panel keeps the name PanelList1, so a lookup
    // by name has to ignore case.
    EXPECT_EQ(items[0].Parent, "panellist1");
    EXPECT_EQ(items[1].Image, 1);
    const TArrMyInterface panelItems = Parse("", true, std);
    EXPECT_EQ(panelItems[0].Type, "panel");
    EXPECT_EQ(panelItems[0].Caption, "ToolBar 1");
    EXPECT_EQ(panelItems[0].Parent, "_root");
}

TEST(ListViewButtons, ButtonValuesTrimmedAndClickScriptsAttached) {
    TArrMyInterface std;  // no standard buttons
    TArrMyInterface buttons;
    // The first script stands before any button and is dropped. The second belongs to b1, the
    // button above it; its tags match in any letter case. Neither button line needs a closing
    // semicolon to count, as b1 shows.
    ReadListButtons({"<OnClick>", "orphan", "</OnClick>",
                     "type=\"BUTTON\", name=\" b1 \", parent=\"PanelList1\", caption=\" Go, now \", visible=\"n\"",
                     "<onclick>", "  a = 1", "", "b = 2", "</ONCLICK>", "name=\"b2\";"},
                    buttons, std);
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0].Type, "button");
    EXPECT_EQ(buttons[0].Name, "b1");
    EXPECT_EQ(buttons[0].Parent, "panellist1");
    EXPECT_EQ(buttons[0].Caption, "Go, now");
    EXPECT_FALSE(buttons[0].Visible);
    // The empty script line is lost, the indent of the first line is kept, and the lines are
    // joined with CR LF.
    EXPECT_EQ(buttons[0].OnClick, "  a = 1\r\nb = 2");
    EXPECT_EQ(buttons[1].OnClick, "");
    EXPECT_TRUE(buttons[1].Visible);
}

TEST(ListViewButtons, MoveLastAfter) {
    TArrMyInterface items(4);
    items[0].Name = "a";
    items[1].Name = "b";
    items[2].Name = "c";
    items[3].Name = "d";
    // The last item, d, moves directly behind a, found without regard to case: a b c d becomes a d
    // b c.
    MoveLastAfter(items, "A");
    EXPECT_EQ(Names(items), (QStringList{"a", "d", "b", "c"}));
    // An unknown name leaves the order alone, and so does naming the last item itself, as the next
    // call does.
    MoveLastAfter(items, "zz");
    EXPECT_EQ(Names(items), (QStringList{"a", "d", "b", "c"}));
    MoveLastAfter(items, "c");
    EXPECT_EQ(Names(items), (QStringList{"a", "d", "b", "c"}));
}

TEST(ListViewTexts, ColumnsSortColoursAndGridOptions) {
    TArrInfoGrid columns;
    ReadGridColumns({"Name=\"Code\",Caption=\" Лицевой Счёт \",Width=\"80\",Ref=\"Listings\",IdEnum=\"Kinds\",Align=\"2\","
                     "Sort=\"y\",FieldsSort=\"Code, Name\"",
                     "", "Name=\"sum\",ZeroEmpty=\"y\",Mode=\"F-XXX\",Date=\"Now\";"},
                    columns);
    // The first line has no semicolon and still makes a column; only the empty line is left out.
    ASSERT_EQ(columns.size(), 2);
    EXPECT_EQ(columns[0].Name, "code");
    EXPECT_EQ(columns[0].Caption, QStringLiteral(" Лицевой Счёт "));
    EXPECT_EQ(columns[0].Width, 80);
    EXPECT_EQ(columns[0].Ref, "listings");
    EXPECT_EQ(columns[0].IdEnum, "kinds");
    EXPECT_EQ(columns[0].Align, 2);
    EXPECT_TRUE(columns[0].Sort);
    EXPECT_EQ(columns[0].FieldsSort, "code, name");
    EXPECT_TRUE(columns[1].ZeroEmpty);
    EXPECT_FALSE(columns[1].Sort);
    EXPECT_EQ(columns[1].Align, 0);
    EXPECT_EQ(columns[1].Mode, "f-xxx");

    TArrSort sort;
    ReadSortList({"name=\"Code\"", "", "name=\"Name\", caption=\"By Name\", fields=\"Name,Code\";"}, sort);
    ASSERT_EQ(sort.size(), 2);
    // Without a fields key the sort order falls back to its own name, already in lower case.
    EXPECT_EQ(sort[0].Fields, "code");
    EXPECT_EQ(sort[1].Caption, "by name");
    EXPECT_EQ(sort[1].Fields, "name,code");

    TArrInfoColors colors;
    ReadColorList({"\"Name\"=\"Main\",\"FontBold\"=\"y\",\"Background\"=\"16777215\";",
                   "\"Name\"=\"Debt\",\"Condition\"=\"SALDO > 0, X\",\"Column\"=\"3\",\"Active\"=\"n\";"},
                  colors);
    ASSERT_EQ(colors.size(), 2);
    EXPECT_TRUE(colors[0].Active);
    EXPECT_TRUE(colors[0].FontBold);
    EXPECT_EQ(colors[0].Background, 16777215);
    EXPECT_EQ(colors[1].Condition, "saldo > 0, x");
    EXPECT_EQ(colors[1].Column, 3);
    EXPECT_FALSE(colors[1].Active);

    TGridProps props;
    ReadGridProps("", props);
    EXPECT_EQ(props.TitleRowHeight, 170);
    EXPECT_TRUE(props.RowLines && props.ColumnLines && props.UseXPThemes && props.AlwaysShowSelection && props.WordWrap);
    EXPECT_FALSE(props.RowIndicator || props.DotNetHighlighting);
    // The three values named here are the opposite of, or differ from, the defaults checked above,
    // so a key that was ignored would show.
    ReadGridProps("ColumnLines=\"n\",RowIndicator=\"y\",TitleRowHeight=\"100\"", props);
    EXPECT_FALSE(props.ColumnLines);
    EXPECT_TRUE(props.RowIndicator);
    EXPECT_EQ(props.TitleRowHeight, 100);
}

TEST(ListViewColumns, LockedColumns) {
    struct Case {
        const char* type;
        const char* table;
        const char* column;
        bool locked;
    };
    // Type and table are compared exactly as written: "doc" locks date but "DOC" does not, and
    // "services" locks formula but "Services" does not. Column names also match in capitals, as
    // "ID" shows.
    const Case cases[] = {
        {"", "any", "ID", true},         {"", "any", "idowner", true},     {"", "any", "Name_Short", true},
        {"", "any", "date", false},      {"doc", "any", "date", true},     {"DOC", "any", "date", false},
        {"", "accounts", "flat", true},  {"", "services", "flat", false},  {"", "services", "formula", true},
        {"", "Services", "formula", false}, {"", "accounts", "saldo", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsLockedColumn(c.type, c.table, c.column), c.locked) << c.column;
}

