/*
 * Feeds description lines to the readers of menu items, launcher items and access rights, checks
 * the records that come out, and writes the rights back to text. In these inputs a line closed by
 * a semicolon becomes one record, and a key the line does not name leaves its field at a default.
 * The readers are not equally strict: a bad number can give 0 or raise EConvertError, depending on
 * the field.
 */
#include "common/convert_error.h"
#include "common/interface_items.h"

#include <gtest/gtest.h>

TEST(InterfaceItems, MenuItemsKeepValuesAsQuoted) {
    TArrMyInterface items;
    ReadInterfaceList({"\"type\":\"menu\",\"name\":\"m1\",\"item\":\"File\",\"caption\":\" Open, save \",\"parent\":\"_root\","
                       "\"action\":\"menu\",\"IdObject\":\"\",\"object\":\"\",\"command\":\"\";",
                       "",
                       "type = \"menu\", name=\"m2\", parent=\"m1\", visible=\"n\", image=\"12\", fontcolor=\"-16\","
                       " ShortCut=\"Ctrl+N\", FontSize=\"9\", Bare word, enabled=\"\";",
                       "type=\"menu\", name=\"m3\"",  // no ";": no item
                       "type=\"menu\", name=\"m4\";"},
                      items);
    // Five lines give three items, because the empty line and the unterminated one are both passed
    // over.
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0].Caption, " Open, save ");  // blanks and the comma inside quotes are kept
    EXPECT_EQ(items[0].Item, "File");
    EXPECT_EQ(items[0].Parent, "_root");
    EXPECT_TRUE(items[0].Visible);
    EXPECT_TRUE(items[0].Enabled);
    EXPECT_EQ(items[0].Image, -1);
    EXPECT_EQ(items[1].Type, "menu");
    EXPECT_FALSE(items[1].Visible);
    // An empty value switches the flag off, while a missing key, as in items[0], leaves it on.
    EXPECT_FALSE(items[1].Enabled);
    EXPECT_EQ(items[1].Image, 12);
    EXPECT_EQ(items[1].FontColor, -16);
    EXPECT_EQ(items[1].Shortcut, "Ctrl+N");
    EXPECT_EQ(items[2].Name, "m4");  // nothing of the incomplete line before
    EXPECT_TRUE(items[2].Visible);
}

TEST(InterfaceItems, LauncherItemsNumbersStrictAndLenient) {
    TArrInfoItems items;
    ReadItemsList({"  type=\"report\", table=\"Accounts\", caption=\"Charges, monthly\", ico=\"4\", top=\"x\","
                   " left=20, color=\"-1\", fontbold=y;",
                   "type=\"file\", sizeico=\"big\";"},
                  items);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].Table, "accounts");
    EXPECT_EQ(items[0].Caption, "Charges, monthly");
    EXPECT_EQ(items[0].Ico, 4);
    // Top is read leniently, so "x" gives 0; the same text in ico raises EConvertError below.
    EXPECT_EQ(items[0].Top, 0);
    EXPECT_EQ(items[0].Left, 20);
    EXPECT_TRUE(items[0].FontBold);
    EXPECT_EQ(items[1].Ico, -1);
    EXPECT_EQ(items[1].SizeIco, 0);
    EXPECT_EQ(items[1].FontColor, -1);
    EXPECT_EQ(items[1].Caption, "");
    TArrInfoItems partial;
    EXPECT_THROW(ReadItemsList({"type=\"a\";", "type=\"b\", ico=\"x\";"}, partial), EConvertError);
}

TEST(InterfaceItems, RightsGrantOnlyWhatTheyName) {
    TArrAccess rights;
    ReadAccessList({"\"Table\" = \"*\", \"Read\" = \"y\";", "Table = accounts, Show = y;",
                    "\"Table\" = \"accounts\", \"Edit\" = \"YES\", \"FormL\" = \" main \";"},
                   rights);
    ASSERT_EQ(rights.size(), 3);
    EXPECT_EQ(rights[0].Table, "*");
    EXPECT_TRUE(rights[0].Read);
    // A right that the line does not name must stay off, or a short entry would grant too much.
    EXPECT_FALSE(rights[0].Show || rights[0].Write || rights[0].Insert || rights[0].Edit || rights[0].Delete);
    EXPECT_TRUE(rights[0].Loaded);
    // Keys and values without quotes: a complete but empty entry.
    EXPECT_EQ(rights[1].Table, "");
    EXPECT_FALSE(rights[1].Show);
    EXPECT_TRUE(rights[2].Edit);
    EXPECT_EQ(rights[2].FormL, " main ");
    const QStringList text = AccessListToText(rights);
    EXPECT_EQ(text[0], "\"Table\" = \"*\", \"Show\" = \"n\", \"Read\" = \"y\", \"Write\" = \"n\", \"Insert\" = \"n\", "
                       "\"Edit\" = \"n\", \"Delete\" = \"n\", \"FormL\" = \"\", \"FormE\" = \"\";");
    TArrAccess back;
    ReadAccessList(text, back);
    // Comparing texts covers the flags that are off as well, since the writer names them with "n".
    EXPECT_EQ(AccessListToText(back), text);
}
