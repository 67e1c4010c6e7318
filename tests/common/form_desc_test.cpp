/*
 * Checks the reader that turns a text description of a form into a list of elements, and the
 * writer of the default dialog text. An entry is a run of key=value pairs ended by a semicolon,
 * and script blocks in tags may follow it. Closing an entry opens a new element with default
 * values, so the list ends with one unused element. The last test feeds the writer's lines to the
 * reader, so both must keep to the same format.
 */
#include "common/captions.h"
#include "common/form_desc.h"
#include "common/shell_services.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>

TEST(FormDescription, TwoControlsGiveThreeElementsTheLastInItsDefaultState) {
    TArrObjInfo items;
    // Two semicolons close two entries, hence three elements. The comma inside the quotes of
    // Caption belongs to the value and does not start a new pair.
    ReadFormInfo({"Type=Form, Top=11, Tabs=\"n\", Style=\"RoundCorner\";", "Type=Label, Name=LABEL1, Caption=\"a, b\";"},
                 items);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].Type, "Form");
    EXPECT_EQ(items[0].Top, 11);
    EXPECT_FALSE(items[0].Tabs);
    EXPECT_EQ(items[0].Style, "RoundCorner");
    EXPECT_EQ(items[1].Name, "LABEL1");
    EXPECT_EQ(items[1].Caption, "a, b");
    EXPECT_TRUE(items[2].Type.isEmpty());
    EXPECT_TRUE(items[2].Visible);
    EXPECT_TRUE(items[2].Enabled);
    EXPECT_TRUE(items[2].Tabs);
    EXPECT_TRUE(items[2].ShowBorder && items[2].ShowTitle && items[2].ShowLabel && items[2].ShowMenu);
    EXPECT_EQ(items[2].Image, -1);
    EXPECT_EQ(items[2].ImageSize, 16);
}

TEST(FormDescription, KeysValuesAndEntriesSpreadOverLines) {
    TArrObjInfo items;
    // Lines are joined with nothing between them, so a value may be cut anywhere: "Width=1"
    // followed by "05" gives 105. Yes values are accepted in either case, and a text where a
    // number belongs, as in Left=abc, gives 0.
    ReadFormInfo({"Type=BitBtn, Name=B1,", "  Top=250, Visible=\"x\", FontStrikeOut=\"Y\", Width=1",
                  "05, Size=9, Color=-2147483643, Items=\"a\\u0044b\", Unknown=1, Height :25;",
                  "Type=CheckBox, Enabled=n, Left=abc, ReadOnly=TRUE;"},
                 items);
    ASSERT_EQ(items.size(), 3);
    const TObjInfo& b = items[0];
    EXPECT_EQ(b.Type, "BitBtn");
    EXPECT_EQ(b.Top, 250);
    EXPECT_FALSE(b.Visible);  // x is no yes value
    EXPECT_TRUE(b.FontStrikeOut);
    EXPECT_EQ(b.Width, 105);
    EXPECT_EQ(b.Size, 9);
    EXPECT_EQ(b.Color, -2147483643);
    EXPECT_EQ(b.Items, "a\\u0044b");  // escaped values are kept escaped
    EXPECT_EQ(b.Height, 0);          // "Height " with a blank is not a known key
    EXPECT_FALSE(items[1].Enabled);
    EXPECT_EQ(items[1].Left, 0);
    EXPECT_TRUE(items[1].ReadOnly);
}

TEST(FormDescription, ScriptBlocksBelongToTheElementClosedLast) {
    TArrObjInfo items;
    // The tag lines may be indented and written in any case, as "</ONACTIVATE>" shows.
    ReadFormInfo({"<OnClick>", "ignored before any entry", "</OnClick>",  // no element to belong to
                  "Type=Form;", "  <OnActivate>  ", "  x = 1", "", "y = 2", "</ONACTIVATE>",
                  "Type=BitBtn, Name=B1;", "<OnClick>", "  Close()", "</OnClick>", "<OnChange>", "a", "<onactivate>",
                  "b", "</onactivate>", "</OnChange>", "<OnEnter>", "e", "</OnEnter>", "<OnExit>", "x", "</OnExit>"},
                 items);
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].OnActivate, "  x = 1\r\ny = 2");  // lines keep leading blanks; blank lines are skipped
    EXPECT_EQ(items[0].OnClick, "");
    EXPECT_EQ(items[1].OnClick, "  Close()");
    // An activation tag inside a change block is still a tag.
    EXPECT_EQ(items[1].OnChange, "a");
    EXPECT_EQ(items[1].OnActivate, "b");
    EXPECT_EQ(items[1].OnEnter, "e");
    EXPECT_EQ(items[1].OnExit, "x");
}

TEST(FormDescription, DefaultDialogDescriptionReadsBack) {
    MapShell shell;
    shell.Captions.insert("Common", QStringLiteral("Общие"));
    shell.Captions.insert("Cancel", QStringLiteral("Отмена"));
    SetShell(&shell);
    // The shell has to be set by now, because the captions loaded here come from its map and end
    // up in the description.
    LoadCaptions();
    // The old line must be gone afterwards: the description replaces the list instead of being
    // added to it.
    QStringList lines{"old"};
    DefaultDialogDescription(lines);
    SetShell(nullptr);
    ClearCaptions();
    const QStringList expected = {
        "Type=Form, Top=11, Left=11, Height=300, Width=600, Size=9, Font=\"MS Sans Serif\", Style=\"RoundCorner\", "
        "Tabs=\"n\";",
        QStringLiteral("Type=List, Name=LIST0 ,Caption=\"Общие\";"),
        "Type=BitBtn, Name=BITBTN1 ,Caption=\"Ok\",Top=250 ,Left=24 ,Height=25, Width=105, TabOrder=1;",
        QStringLiteral("Type=BitBtn, Name=BITBTN2 ,Caption=\"Отмена\",Top=250 ,Left=136 ,Height=25, Width=105, "
                       "TabOrder=2;")};
    EXPECT_EQ(lines, expected);
    TArrObjInfo items;
    ReadFormInfo(lines, items);
    // Four entries and the open element at the end make 5.
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items[0].Font, "MS Sans Serif");
    EXPECT_EQ(items[0].Height, 300);
    EXPECT_EQ(items[1].Name, "LIST0");  // "Name=LIST0 ," : the value is trimmed
    EXPECT_EQ(items[3].Caption, QStringLiteral("Отмена"));
    EXPECT_EQ(items[3].Left, 136);
    EXPECT_EQ(items[3].TabOrder, 2);
}

