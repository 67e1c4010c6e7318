// Form descriptions as the form designer saves them: the entry of each of the 23 kinds with its script blocks,
// the keys the designer does not edit, values that would break a bare pair, and the designer's own changes
// before a save.
#include "common/form_desc.h"

#include <gtest/gtest.h>

namespace {

// The four numbers go in as top, left, height, width, so height comes before width. Every other
// field keeps the default of TObjInfo, which is why the expected lines below also show values that
// no test line sets, such as TabOrder=0 or Image=-1.
TObjInfo El(const char* type, const char* name, const char* parent, int top, int left, int height, int width) {
    TObjInfo e;
    e.Type = type;
    e.Name = name;
    e.Parent = parent;
    e.Top = top;
    e.Left = left;
    e.Height = height;
    e.Width = width;
    return e;
}

}  // namespace

// Builds one list of elements, writes it with FormInfoToText, compares the result line by line
// with a fixed text, then reads that text back and compares the elements. The order of the items
// is the order of the expected entries, so an element added here needs its entry, and its script
// lines, at the same place in the expected list.
TEST(FormTexts, EveryKindInTheDesignersForm) {
    TArrObjInfo items;
    // A form has neither name nor parent, and its entry has no Name or Parent key at all.
    // FontColor="0" is expected although it is not set here.
    TObjInfo form = El("Form", "", "", 11, 12, 300, 600);
    form.Style = "RoundCorner";
    form.Tabs = false;
    form.Size = 9;
    form.Font = "MS Sans Serif";
    form.OnActivate = "x = 1";  // the form's script is kept
    items << form;
    // The zero position and size are not written for this kind: the entry holds only the name,
    // hint, image and caption, with Hint="" and Image="-1" coming from the defaults.
    TObjInfo sheet = El("List", "LIST0", "", 0, 0, 0, 0);
    sheet.Caption = QStringLiteral("Общие");
    items << sheet;
    TObjInfo panel = El("Panel", "PANEL1", "LIST0", 5, 6, 70, 200);
    panel.Caption = QStringLiteral("Группа");
    panel.Align = 1;
    panel.Size = 10;
    panel.Hint = "h";
    panel.Color = 255;
    items << panel;
    TObjInfo check = El("CheckBox", "CHECKBOX1", "PANEL1", 1, 2, 17, 90);
    check.Caption = QStringLiteral("Закрыт");
    check.Visible = false;
    check.Field = "close_is";
    check.ReadOnly = true;
    check.OnlyCurrentDateDoc = true;
    check.OnChange = "  y = 2\r\n\r\nz = 3";  // lines kept untrimmed, the blank line dropped
    items << check;
    TObjInfo label = El("Label", "LABEL1", "LIST0", 30, 8, 13, 40);
    label.Caption = "A\\u0059B\\u0010C";  // stored escaped: A;B and C on two lines
    label.FontBold = true;
    label.Angle = 90;
    items << label;
    // An empty parent is still written, as "Parent=,", unlike in the form's own entry.
    TObjInfo html = El("LabelHtml", "LABELHTML1", "", 0, 0, 0, 0);
    html.Caption = "<b>x</b>";
    items << html;
    TObjInfo date = El("SystemDate", "SYSTEMDATE1", "LIST0", 40, 8, 60, 300);
    date.Caption = QStringLiteral("Период");
    date.Style = "M";
    date.ShowTitle = false;
    date.ShowMenu = false;
    items << date;
    TObjInfo key = El("SystemKey", "SYSTEMKEY1", "LIST0", 100, 8, 60, 300);
    key.Caption = QStringLiteral("Ключ");
    key.Style = "M";
    items << key;
    TObjInfo tree = El("CheckTree", "CHECKTREE1", "LIST0", 160, 8, 90, 300);
    tree.Caption = QStringLiteral("Дома");
    tree.Style = "T";
    tree.Table = "houses";
    tree.Filter = "sector1=2";
    tree.Root = "AllHouses";
    items << tree;
    TObjInfo radio = El("RadioGroup", "RADIOGROUP1", "LIST0", 1, 1, 50, 100);
    radio.Caption = QStringLiteral("Вид");
    radio.Columns = 2;
    radio.StartX = 8;
    radio.StartY = 16;
    radio.Space = 20;
    radio.Style = "flat";
    radio.Items = "a\\u0010b";
    radio.Field = "kind";
    radio.ReadOnly = true;
    radio.OnClick = "r = 1";
    items << radio;
    TObjInfo list = El("ListBox", "LISTBOX1", "LIST0", 2, 2, 40, 80);
    list.Columns = 1;
    list.Items = "x\\u0010y";
    items << list;
    // The type is in capitals on purpose of the comparison: the entry must repeat the spelling of
    // the element, while the keys are still those of an input. The second test uses the spelling
    // MaskEdit.
    TObjInfo mask = El("MASKEDIT", "MASKEDIT1", "LIST0", 3, 4, 21, 150);
    mask.Field = "name";
    mask.Enabled = false;
    mask.Font = "Arial";
    mask.Color = 16777215;
    mask.Hint = QStringLiteral("Имя");
    mask.TabOrder = 3;
    // The semicolons in the mask would end the entry if the value were bare, so it has to come out
    // in quotes.
    mask.EditMask = "!99;1;_";
    mask.Kladr = "k";
    mask.Len = 40;
    mask.OnEnter = "e = 1";
    mask.OnExit = "e = 2";
    // Keys the designer does not edit: kept at the end of the entry.
    mask.Mode = "m";
    mask.SystemId = "s";
    mask.Need = 2;
    mask.UseSprav = true;
    mask.VisibleCod = true;
    items << mask;
    TObjInfo comboEdit = El("ComboEdit", "COMBOEDIT1", "LIST0", 5, 4, 21, 150);
    comboEdit.TabOrder = 4;
    comboEdit.Sprav = "streets";
    comboEdit.Fields = "name";
    comboEdit.SortFields = "name";
    comboEdit.Filter = "id>0";
    comboEdit.Button = "Ref";
    comboEdit.ButtonSelect = comboEdit.ButtonClear = true;
    comboEdit.ButtonMode = "table";
    comboEdit.Len = 10;
    items << comboEdit;
    TObjInfo combo = El("ComboBox", "COMBOBOX1", "LIST0", 6, 4, 21, 150);
    // A code takes exactly four digits, so this is 1, then 13 and 10 (carriage return and line
    // feed), then 2. The last "2" belongs to the second item and not to the code before it.
    combo.Items = "1\\u0013\\u00102";
    combo.Style = "dropdown";
    combo.DropDownCount = 8;
    combo.DropDownWidth = 300;  // not among the designer's keys of an input: kept at the end
    combo.FunctionExec = "List";
    items << combo;
    TObjInfo numeric = El("NumericEdit", "NUMERICEDIT1", "LIST0", 7, 4, 21, 100);
    numeric.Calculator = true;
    numeric.Len = 12;
    numeric.Dec = 2;
    items << numeric;
    // Dec is not set, and the entry then has Len=3 with no Dec key, whereas the numeric input
    // above writes Dec=2.
    TObjInfo spin = El("SpinEdit", "SPINEDIT1", "LIST0", 8, 4, 21, 60);
    spin.Len = 3;
    spin.Unsigned = true;
    items << spin;
    TObjInfo dateEdit = El("DateEdit", "DATEEDIT1", "LIST0", 9, 4, 21, 100);
    dateEdit.FormatDate = "dd.mm.yyyy";
    dateEdit.OnlyCurrentDateDoc = true;
    items << dateEdit;
    // The three lists hold two values each, separated by commas. A comma also separates the keys
    // of an entry, so the lists are written in quotes.
    TObjInfo grid = El("StringGrid", "STRINGGRID1", "LIST0", 10, 4, 120, 300);
    grid.Items = "Services,Org";
    grid.CaptionItems = QStringLiteral("Услуга,Орг");
    grid.SizeItems = "100,80";
    items << grid;
    TObjInfo rich = El("RichView", "RICHVIEW1", "LIST0", 11, 4, 100, 300);
    rich.Number = 1;
    rich.IdHiperObj = "doc";
    rich.Align = 5;
    rich.Visible = false;
    rich.Hint = "h";
    rich.ReadOnly = true;
    // The value is five above the lowest signed 32-bit number, so the colour has to keep its sign
    // both in the text and when it is read back.
    rich.Color = -2147483643;
    items << rich;
    TObjInfo image = El("Image", "IMAGE1", "LIST0", 12, 4, 100, 100);
    image.Number = 2;
    image.IdHiperObj = "photo";
    image.Stretch = true;
    items << image;
    TObjInfo bevel = El("Bevel", "BEVEL1", "LIST0", 13, 4, 2, 300);
    bevel.Style = "flat";
    items << bevel;
    TObjInfo line = El("Line", "LINE1", "LIST0", 14, 4, 2, 300);
    line.Caption = "a=b";  // bare in the designer's form, quoted since "=" would split it
    line.Arrow = 2;
    line.Slope = "up";
    line.LineColor = 255;
    line.LineWidth = 2;
    line.Style = "dash";
    items << line;
    // Only the caption, tab order, function and script are set besides the position. ImageSize=16,
    // Image=-1 and ActionReport="" in the expected entry are defaults, and no Enabled key is
    // written for an enabled button.
    TObjInfo ok = El("BitBtn", "BITBTN1", "", 250, 24, 25, 105);
    ok.Caption = "Ok";
    ok.TabOrder = 1;
    ok.FunctionExec = "None";
    ok.OnClick = "Close()";
    items << ok;
    // The second button covers the other side of the first: Enabled=n appears because it is
    // disabled, and the unset function is written as a bare "FunctionExec=,". The check box
    // differs here, as its entry has Enabled=y as well.
    TObjInfo cancel = El("BitBtn", "BITBTN2", "", 250, 136, 25, 105);
    cancel.Caption = QStringLiteral("Отмена");
    cancel.TabOrder = 2;
    cancel.Image = 5;
    cancel.ActionReport = "run";
    cancel.Enabled = false;
    items << cancel;
    items << TObjInfo{};  // the empty element after the last entry: not written

    // One string for each line of the text: 24 entries and 19 script lines, 43 in all. Adjacent
    // raw strings without a comma between them form one entry. The space after the type in the
    // CheckBox, RichView, Image, Bevel, Line and BitBtn entries is part of the format and is
    // compared too.
    const QStringList expected = {
        R"(Type=Form,Top=11,Left=12,Height=300,Width=600,Style=RoundCorner,Tabs=n,Size=9,Font="MS Sans Serif",FontColor="0";)",
        "<OnActivate>", "x = 1", "</OnActivate>",
        QStringLiteral(R"(Type=List,Name=LIST0,Hint="",Image="-1",Caption="Общие";)"),
        QStringLiteral(R"(Type=Panel,Name=PANEL1,Caption="Группа",Parent=LIST0,Align=1,Top=5,Left=6,Height=70,Width=200,)"
                       R"(Size=10,Hint="h",Color="255";)"),
        QStringLiteral(R"(Type=CheckBox, Name=CHECKBOX1,Caption="Закрыт",Parent=PANEL1,Top=1,Left=2,Height=17,Width=90,)"
                       R"(Visible=n,Field="close_is",ReadOnly=y,Enabled=y,OnlyCurrentDateDoc=y;)"),
        "<OnChange>", "  y = 2", "z = 3", "</OnChange>",
        R"(Type=Label,Name=LABEL1,Caption="A\u0059B\u0010C",Parent=LIST0,Top=30,Left=8,Height=13,Width=40,FontBold=y,Angle=90;)",
        R"(Type=LabelHtml,Name=LABELHTML1,Caption="<b>x</b>",Parent=,Top=0,Left=0,Height=0,Width=0;)",
        QStringLiteral(R"(Type=SystemDate,Name=SYSTEMDATE1,Caption="Период",Parent=LIST0,Style="M",Top=40,Left=8,)"
                       R"(Height=60,Width=300,ShowTitle=n,ShowMenu=n;)"),
        QStringLiteral(R"(Type=SystemKey,Name=SYSTEMKEY1,Caption="Ключ",Parent=LIST0,Style="M",Top=100,Left=8,Height=60,Width=300;)"),
        QStringLiteral(R"(Type=CheckTree,Name=CHECKTREE1,Caption="Дома",Parent=LIST0,Style="T",Table="houses",)"
                       R"(Filter="sector1=2",Root="AllHouses",Top=160,Left=8,Height=90,Width=300;)"),
        QStringLiteral(R"(Type=RadioGroup,Name=RADIOGROUP1,Caption="Вид",Parent=LIST0,Columns=2,StartX=8,StartY=16,)"
                       R"(Space=20,Style="flat",Items="a\u0010b",Field="kind",ReadOnly=y,Top=1,Left=1,Height=50,Width=100;)"),
        "<OnClick>", "r = 1", "</OnClick>",
        R"(Type=ListBox,Name=LISTBOX1,Parent=LIST0,Columns=1,Style="",Items="x\u0010y",Top=2,Left=2,Height=40,Width=80;)",
        QStringLiteral(R"(Type=MASKEDIT,Name=MASKEDIT1,Parent=LIST0,Field="name",Top=3,Left=4,Height=21,Width=150,)"
                       R"(Enabled=n,Font="Arial",Color="16777215",Hint="Имя",TabOrder=3,EditMask="!99;1;_",Kladr=k,)"
                       R"(Len=40,Mode="m",SystemId="s",Need=2,UseSprav=y,VisibleCod=y;)"),
        "<OnEnter>", "e = 1", "</OnEnter>", "<OnExit>", "e = 2", "</OnExit>",
        R"(Type=ComboEdit,Name=COMBOEDIT1,Parent=LIST0,Top=5,Left=4,Height=21,Width=150,TabOrder=4,Sprav="streets",)"
        R"(Fields="name",SortFields="name",Filter="id>0",Button=Ref,ButtonSelect=y,ButtonClear=y,ButtonMode=table,Len=10;)",
        R"(Type=ComboBox,Name=COMBOBOX1,Parent=LIST0,Top=6,Left=4,Height=21,Width=150,TabOrder=0,Items="1\u0013\u00102",)"
        R"(Style=dropdown,DropDownCount=8,FunctionExec=List,DropDownWidth=300;)",
        R"(Type=NumericEdit,Name=NUMERICEDIT1,Parent=LIST0,Top=7,Left=4,Height=21,Width=100,TabOrder=0,Calculator=y,)"
        R"(Len=12,Dec=2;)",
        R"(Type=SpinEdit,Name=SPINEDIT1,Parent=LIST0,Top=8,Left=4,Height=21,Width=60,TabOrder=0,Len=3,Unsigned=y;)",
        R"(Type=DateEdit,Name=DATEEDIT1,Parent=LIST0,Top=9,Left=4,Height=21,Width=100,TabOrder=0,FormatDate=dd.mm.yyyy,)"
        R"(OnlyCurrentDateDoc=y;)",
        QStringLiteral(R"(Type=StringGrid,Name=STRINGGRID1,Parent=LIST0,Top=10,Left=4,Height=120,Width=300,TabOrder=0,)"
                       R"(Items="Services,Org",CaptionItems="Услуга,Орг",SizeItems="100,80";)"),
        R"(Type=RichView, Name=RICHVIEW1,Parent=LIST0,Number=1,IdHiperObj="doc",Align=5,Top=11,Left=4,Height=100,)"
        R"(Width=300,Visible=n,Hint="h",ReadOnly=y,Color="-2147483643";)",
        R"(Type=Image, Name=IMAGE1,Parent=LIST0,Number=2,IdHiperObj="photo",Stretch=y,Proportional=n,Align=0,Top=12,)"
        R"(Left=4,Height=100,Width=100;)",
        R"(Type=Bevel, Name=BEVEL1,Parent=LIST0,Number=0,Align=0,Style=flat,Top=13,Left=4,Height=2,Width=300;)",
        R"(Type=Line, Name=LINE1,Parent=LIST0,Number=0,Caption="a=b",Align=0,Arrow=2,Slope=up,LineColor=255,)"
        R"(LineWidth=2,Style=dash,Top=14,Left=4,Height=2,Width=300;)",
        R"(Type=BitBtn, Name=BITBTN1,Caption="Ok",Parent=,TabOrder=1,ImageSize=16,Image=-1,FunctionExec=None,Top=250,)"
        R"(Left=24,Height=25,Width=105,ActionReport="";)",
        "<OnClick>", "Close()", "</OnClick>",
        QStringLiteral(R"(Type=BitBtn, Name=BITBTN2,Caption="Отмена",Parent=,TabOrder=2,ImageSize=16,Image=5,)"
                       R"(FunctionExec=,Top=250,Left=136,Height=25,Width=105,ActionReport="run",Enabled=n;)")};
    const QStringList text = FormInfoToText(items);
    // Stops the test when the counts differ, since the loop below indexes both lists by the same
    // number. The message then shows the whole text.
    ASSERT_EQ(text.size(), expected.size()) << text.join("\n").toStdString();
    for (qsizetype i = 0; i < text.size(); ++i) EXPECT_EQ(text[i], expected[i]) << "line " << i;

    // Read back, the description gives the same elements, the empty one after the last entry included; the
    // blank script line was not written.
    items[3].OnChange = "  y = 2\r\nz = 3";
    // Element 3 is the check box. Its script without the blank line gives the same text as before,
    // so the elements can now be compared with what the reader returns.
    EXPECT_EQ(FormInfoToText(items), text);
    TArrObjInfo back;
    ReadFormInfo(text, back);
    // The reader returns 25 elements for 24 entries, which matches the empty element added to
    // items at the end. The assertion also keeps back[i] in range below.
    ASSERT_EQ(back.size(), items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        EXPECT_TRUE(SameStoredObjInfo(back[i], items[i])) << "element " << i << " " << items[i].Name.toStdString();
}

// Reads a description, lets PrepareFormInfoForSave change the elements in place and writes them,
// so the effects of the preparation show in the text.
TEST(FormTexts, DesignersChangesBeforeASave) {
    TArrObjInfo items;
    // M1 has neither length nor decimals, N1 has decimals only, R1 has a caption and a script but
    // no items, and R2 has items.
    ReadFormInfo({"Type=Form,Top=0,Left=0,Height=10,Width=10;", "Type=MaskEdit,Name=M1;", "Type=NumericEdit,Name=N1,Dec=3;",
                  "Type=RadioGroup,Name=R1,Caption=\"x\";", "<OnClick>", "a = 1", "</OnClick>",
                  "Type=RadioGroup,Name=R2,Items=\"a\";"},
                 items);
    PrepareFormInfoForSave(items);
    const QStringList text = FormInfoToText(items);
    // Five entries less R1 make four lines. The three script lines of R1 go with it, otherwise the
    // count would be seven.
    ASSERT_EQ(text.size(), 4) << text.join("\n").toStdString();
    EXPECT_TRUE(text[1].contains(",Len=10,Dec=2;"));  // an input without length and decimals
    // N1 keeps its Dec=3 and gets no Len: the values 10 and 2 are filled in only when both are
    // absent, as for M1.
    EXPECT_TRUE(text[2].endsWith(",TabOrder=0,Dec=3;")) << text[2].toStdString();
    EXPECT_TRUE(text[3].startsWith("Type=RadioGroup,Name=R2,"));  // the radio group without items is left out
}

// Covers a kind without a key list of its own and values holding the characters that delimit an
// entry.
TEST(FormTexts, UnknownKindsAndUnquotableCharactersKeepTheirValues) {
    TObjInfo odd;
    odd.Type = "DATEMONTH";
    odd.Name = "D1";
    odd.Field = "month";
    odd.Top = 4;
    TObjInfo bevel;
    bevel.Type = "Bevel";
    bevel.Name = "B1";
    bevel.Style = "a,b;c:d";  // would end or split a bare value
    // Quotes enclose the value, so inner double quotes are written as single ones. This cannot be
    // undone: reading gives say 'x', as checked at the end.
    bevel.Hint = "say \"x\"";
    const QStringList text = FormInfoToText({odd, bevel});
    // For this kind only the keys that were set appear. Left, Height, Width and Parent are absent,
    // while the bevel below writes them even when zero or empty.
    EXPECT_EQ(text[0], R"(Type=DATEMONTH,Name=D1,Top=4,Field="month";)");
    EXPECT_EQ(text[1], R"(Type=Bevel, Name=B1,Parent=,Number=0,Align=0,Style="a,b;c:d",Top=0,Left=0,Height=0,)"
                       R"(Width=0,Hint="say 'x'";)");
    TArrObjInfo back;
    ReadFormInfo(text, back);
    // Two entries and the empty element that the reader puts after the last one.
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[1].Style, "a,b;c:d");
    EXPECT_EQ(back[1].Hint, "say 'x'");
}

// FormTextToSave gets the stored text and the elements. While the elements still match that text
// it is returned as it stands, and after a change the whole description is written anew.
TEST(FormTexts, AFormNobodyChangedIsWrittenBackByteForByte) {
    // Not in the designer's form, yet unchanged: stored as it was.
    const QString stored = "type = Form, top = 1;\r\n  Type=BitBtn,Name=B1, caption=\"Ok\";\r\n<onclick>\r\n x\r\n</onclick>";
    TArrObjInfo items;
    // These are the lines of the stored text split by hand, so both must be edited together.
    // Otherwise the elements would count as changed and the first check would fail.
    ReadFormInfo({"type = Form, top = 1;", "  Type=BitBtn,Name=B1, caption=\"Ok\";", "<onclick>", " x", "</onclick>"},
                 items);
    // The lower-case keys, the spaces around "=" and the indentation all survive, none of which
    // FormInfoToText would produce.
    EXPECT_EQ(FormTextToSave(stored, items), stored);
    items[1].Caption = "OK";
    const QString saved = FormTextToSave(stored, items);
    // One changed caption is enough to rewrite every entry, including the untouched form, with
    // lines joined by CR LF and none after the last.
    EXPECT_EQ(saved, FormInfoToText(items).join("\r\n"));
    EXPECT_TRUE(saved.contains("Type=BitBtn, Name=B1,Caption=\"OK\""));
}
