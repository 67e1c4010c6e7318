// Menu, toolbar and list-view button texts as the designers write them: the two dialects, the keys kept from
// the stored text, the designers' tree order, and the click blocks of list-view buttons.
#include "common/interface_items.h"
#include "common/listview_desc.h"

#include <gtest/gtest.h>

namespace {

TMyInterface Item(const char* type, const char* name, const char* parent, const char* caption = "") {
    TMyInterface it;
    it.Type = type;
    it.Name = name;
    it.Parent = parent;
    it.Caption = QString::fromUtf8(caption);
    return it;
}

TMyInterface Command(const char* name, const char* parent, const char* idObject, const char* object,
                     const char* command) {
    TMyInterface it = Item("menu", name, parent, "Счета");
    it.Action = "command";
    it.IdObject = idObject;
    it.Object = object;
    it.Command = command;
    return it;
}

}  // namespace

TEST(ItemTexts, MenuSetDialect) {
    TMyInterface top = Item("menu", "mDocs", "_root", "Документы");
    top.Item = "Docs";
    top.Hint = "Ввод документов";
    TMyInterface plain = Command("mAcc", "mDocs", "file", "accounts", "list");
    TMyInterface full = Command("mPay", "mDocs", "system", "enterpay", "execute");
    full.Query = "`close_is`=0";
    full.Dialog = "date";
    full.Id = "main";
    full.Key = "code";
    full.Shortcut = "Ctrl+P";
    full.Image = 12;
    full.Style = "DropDown";
    full.Enabled = false;
    full.Visible = false;
    full.FontName = "Arial";
    full.FontColor = -2147483640;
    full.FontSize = 9;
    full.FontBold = full.FontStrikeOut = true;
    full.UseCaption = true;
    TMyInterface sep = Item("menu", "Separator", "mDocs", "-");
    const QStringList expected = {
        QStringLiteral(R"("type":"menu","name":"mDocs","item":"Docs","caption":"Документы","parent":"_root",)"
                       R"("hint":"Ввод документов";)"),
        QStringLiteral(R"("type":"menu","name":"mAcc","item":"","caption":"Счета","parent":"mDocs",)"
                       R"("action":"command","IdObject":"file","object":"accounts","command":"list";)"),
        QStringLiteral(R"("type":"menu","name":"mPay","item":"","caption":"Счета", "UseCaption":"y","parent":"mDocs",)"
                       R"("action":"command","IdObject":"system","object":"enterpay","command":"execute",)"
                       R"("query":"`close_is`=0","dialog":"date","id":"main","key":"code","ShortCut":"Ctrl+P",)"
                       R"("image":"12","Style":"DropDown","Enabled":"n","Visible":"n","FontName":"Arial",)"
                       R"("FontColor":"-2147483640","FontSize":"9","FontBold":"y","FontStrikeOut":"y";)"),
        QStringLiteral(R"("type":"menu","name":"Separator","caption":"-","parent":"mDocs";)")};
    EXPECT_EQ(InterfaceListToText({top, plain, full, sep}, ItemDialect::MenuSet), expected);
}

TEST(ItemTexts, ListButtonsDialectWithClickBlock) {
    TMyInterface bar = Item("Panel", "PanelList1", "_root", "ToolBar 1");
    TMyInterface b = Item("button", "Recalc", "panellist1", "Пересчет");
    b.Action = "command";
    b.IdObject = "report";
    b.Object = "recalc";
    b.Command = "execute";
    b.Query = "q";
    b.Id = "v";
    b.Image = 4;
    b.Panel = true;
    b.FontItalic = true;
    b.Enabled = false;
    b.OnClick = "a = 1\r\n\r\n  b = 2";  // the reader drops the empty line
    TMyInterface spacer = Item("spacer", "Separator", "panellist1", "-");
    const QStringList expected = {
        R"("type":"Panel", "name":"PanelList1", "item":"", "caption":"ToolBar 1", "parent":"_root";)",
        QStringLiteral(R"("type":"button", "name":"Recalc", "item":"", "caption":"Пересчет", "parent":"panellist1", )"
                       R"("action":"command", "IdObject":"report", "object":"recalc", "command":"execute", "id":"v", )"
                       R"("query":"q", "image":"4", "Panel":"y", "FontItalic":"y", "Enabled":"n";)"),
        "<OnClick>",
        "a = 1",
        "  b = 2",
        "</OnClick>",
        R"("type":"spacer", "name":"Separator", "caption":"-", "parent":"panellist1";)"};
    EXPECT_EQ(ListButtonsToText({bar, b, spacer}), expected);
}

TEST(ItemTexts, ValuesAQuoteCannotStandInAreMadeSafe) {
    TMyInterface it = Command("m1", "m0", "file", "accounts", "list");
    it.Caption = "Say \"hi\"";
    it.Hint = "two\r\nlines";
    it.Image = 97;  // the designers' mark for no own icon: not written
    const QString line = InterfaceItemToText(it, ItemDialect::MenuSet);
    EXPECT_TRUE(line.contains(R"("caption":"Say 'hi'")")) << line.toStdString();
    EXPECT_TRUE(line.contains(R"("hint":"two lines")")) << line.toStdString();
    EXPECT_FALSE(line.contains("image"));
    TArrMyInterface back;
    ReadInterfaceList({line}, back);
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].Caption, "Say 'hi'");
    EXPECT_EQ(back[0].Image, -1);
}

// Keys that the designers do not edit but the readers take stay in the text after a save.
TEST(ItemTexts, KeysTheDesignerDoesNotEditAreKept) {
    const QString stored = R"("type":"menu","name":"m2","caption":"x","parent":"m1","imagelist":"2","color":"-5",)"
                           R"("list":"a;b;","FontSize":"11","Panel":"y";)";
    TArrMyInterface items;
    ReadInterfaceList({stored}, items);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].FontSize, 11);
    const QString written = InterfaceItemToText(items[0], ItemDialect::MenuSet);
    for (const char* kept : {R"("List":"a;b;")", R"("ImageList":"2")", R"("Color":"-5")", R"("FontSize":"11")",
                             R"("Panel":"y")"})
        EXPECT_TRUE(written.contains(QLatin1String(kept))) << kept << " in " << written.toStdString();
    TArrMyInterface again;
    ReadInterfaceList({written}, again);
    ASSERT_EQ(again.size(), 1);
    EXPECT_TRUE(SameStoredItem(again[0], items[0]));

    // A top-level item writes only its own pairs, plus whatever else it holds (here a toolbar's gradient look).
    TMyInterface bar = Item("Panel", "Tools", "_root", "Сервис");
    EXPECT_EQ(InterfaceItemToText(bar, ItemDialect::MenuSet),
              QStringLiteral(R"("type":"Panel","name":"Tools","item":"","caption":"Сервис","parent":"_root";)"));
    bar.Style = "gradient";
    EXPECT_TRUE(InterfaceItemToText(bar, ItemDialect::MenuSet).endsWith(R"("parent":"_root","Style":"gradient";)"));
}

TEST(ItemTexts, TreeOrderPutsTopLevelFirstThenDepthFirst) {
    const TArrMyInterface items = {Item("menu", "a1", "A"),  Item("menu", "A", "_root"), Item("menu", "a1x", "a1"),
                                   Item("menu", "lost", "nowhere"), Item("menu", "B", "_ROOT"),
                                   Item("menu", "b1", "b"), Item("menu", "a2", "A")};
    QStringList names;
    for (const TMyInterface& it : InterfaceTreeOrder(items)) names << it.Name;
    EXPECT_EQ(names, QStringList({"A", "B", "a1", "a1x", "a2", "b1", "lost"}));
}
