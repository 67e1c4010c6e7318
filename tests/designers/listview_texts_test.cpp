// The texts of a list view as the list-view designer saves them: columns, grid options, colour rules and sort
// orders, the keys the designer does not edit, and the parts nobody changed written back byte for byte.
#include "common/listview_desc.h"
#include "common/proptext.h"

#include <gtest/gtest.h>

// Each test fills records by hand, passes them to a writer and compares the result with literal
// text, so key order, quoting and omitted keys are all part of the check. Where a matching reader
// is called, it takes the text just written, and chosen fields show what survives the round trip.
// The last test goes the other way: stored texts are read into records, and ListFormTextsToSave
// gets both and decides text by text what to rewrite. The tests share no state.
TEST(ListViewTexts, ColumnsDialect) {
    TInfoGrid plain;
    plain.Name = "code";
    plain.Caption = " Лицевой счет ";
    plain.Width = 80;
    TInfoGrid enumRef;
    enumRef.Name = "kind";
    enumRef.Caption = "Вид";
    enumRef.Width = 60;
    enumRef.Ref = "listings";
    enumRef.IdEnum = "kinds";
    enumRef.Fields = "name";
    enumRef.Date = "now";
    enumRef.Align = 2;
    enumRef.Mode = "f-xxx";
    enumRef.Sort = true;
    enumRef.ZeroEmpty = true;  // sortable wins: zero-as-empty is not written
    enumRef.FieldsSort = "name,code";
    TInfoGrid tableRef;
    // Caption is left unset here, yet the expected line carries Caption="", while other unset keys
    // such as Align and Mode are left out.
    tableRef.Name = "street";
    tableRef.Width = 100;
    tableRef.Ref = "streets";
    tableRef.Fields = "name";
    tableRef.ZeroEmpty = true;
    // Keys only the reader takes: kept.
    tableRef.Type = "n";
    tableRef.ReadOnly = true;
    tableRef.Fixed = true;
    tableRef.FieldsJson = "a,b";
    const QStringList expected = {
        QStringLiteral(R"(Name="code",Caption=" Лицевой счет ",Width="80";)"),
        QStringLiteral(R"(Name="kind",Caption="Вид",Width="60",Ref="listings",IdEnum="kinds",Fields="name",)"
                       R"(Date="now",Align="2",Mode="f-xxx",Sort="y",FieldsSort="name,code";)"),
        R"(Name="street",Caption="",Width="100",Ref="streets",Fields="name",ZeroEmpty="y",Type="n",ReadOnly="y",)"
        R"(Fixed="y",FieldsJson="a,b";)"};
    // One string comes back per column, in the order given; joining them into a stored text is a
    // separate step, done by JoinPropLines.
    const QStringList text = GridColumnsToText({plain, enumRef, tableRef});
    EXPECT_EQ(text, expected);
    TArrInfoGrid back;
    ReadGridColumns(text, back);
    // A fatal check, because the lines below index up to element 2.
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[0].Caption, " Лицевой счет ");
    // The record went in with ZeroEmpty true and comes back false: the writer dropped the key
    // beside Sort, so this round trip loses a value.
    EXPECT_FALSE(back[1].ZeroEmpty);
    EXPECT_TRUE(back[2].ReadOnly && back[2].Fixed);
    EXPECT_EQ(back[2].FieldsJson, "a,b");
}

TEST(ListViewTexts, GridOptionsColourRulesAndSortOrders) {
    // Only three options are set, but eight keys are expected, so the check also fixes how the
    // untouched ones are written.
    TGridProps props;
    props.RowIndicator = true;
    props.WordWrap = false;
    props.TitleRowHeight = 150;
    EXPECT_EQ(GridPropsToText(props),
              R"(ColumnLines="y",RowLines="y",RowIndicator="y",AlwaysShowSelection="y",UseXPThemes="y",)"
              R"(DotNetHighlighting="n",WordWrap="n",TitleRowHeight="150";)");

    TInfoColors main;
    main.Name = "основной";
    // This is -2^31 + 8, close to the bottom of a signed 32-bit int; handled as unsigned it would
    // become 2147483656 and no longer match the text.
    main.FontColor = -2147483640;
    main.FontName = "arial";
    main.FontSize = 8;
    main.Background = -2147483643;
    TInfoColors debt;
    debt.Name = "долг";
    debt.Condition = "balance < 0 and name <> \"x\"";  // a double quote becomes an apostrophe
    debt.Column = 3;
    debt.FontBold = debt.FontUnderline = true;
    debt.Active = false;  // not edited by the designer, kept
    // Keys are quoted here, unlike in the column text. Zero and empty values are still written,
    // but the bold and underline keys appear only when set, and Active only when false, so the
    // first rule's line has none of the three.
    const QStringList colours = ColorListToText({main, debt});
    EXPECT_EQ(colours, QStringList({QStringLiteral(R"("Name"="основной","Condition"="","Column"="0",)"
                                                   R"("Background"="-2147483643","FontColor"="-2147483640",)"
                                                   R"("FontName"="arial","FontSize"="8";)"),
                                    QStringLiteral(R"("Name"="долг","Condition"="balance < 0 and name <> 'x'",)"
                                                   R"("Column"="3","Background"="0","FontColor"="0","FontName"="",)"
                                                   R"("FontSize"="0","FontBold"="y","FontUnderLine"="y","Active"="n";)")}));
    TArrInfoColors back;
    ReadColorList(colours, back);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].Background, -2147483643);  // system colours stay negative numbers
    EXPECT_TRUE(back[1].FontBold);
    EXPECT_FALSE(back[1].Active);

    TSort s;
    s.Name = "code";
    s.Caption = "по коду";
    s.Fields = "code,name";
    EXPECT_EQ(SortListToText({s}), QStringList({QStringLiteral(R"(Name="code",Caption="по коду",Fields="code,name";)")}));
}

TEST(ListViewTexts, PartsNobodyChangedAreWrittenBackByteForByte) {
    TListFormTexts stored;
    // The first line has lower-case keys, blanks around "=" and no closing semicolon, so a
    // needless rewrite would show up as a difference.
    stored.List = "name = \"code\" , caption=\"Код\", width=\"50\"\r\nName=\"name\",Caption=\"Имя\",Width=\"90\";";
    stored.Buttons = "\"type\":\"button\",\"name\":\"new\",\"parent\":\"panellist1\"";
    stored.Colors = "\"name\"=\"main\";";
    // This text is never read into records and ListFormTextsToSave has no argument for sort
    // orders, so it can only come back from the stored copy.
    stored.Sort = "  name=\"code\";  \r\n";
    stored.Properties = "rowlines=\"n\"";
    TArrInfoGrid columns;
    TArrMyInterface buttons, none;
    TArrInfoColors colors;
    TGridProps props;
    // The records have to be filled from these same texts before saving; records left empty would
    // not match what is stored.
    ReadGridColumns(SplitPropLines(stored.List), columns);
    ReadListButtons(SplitPropLines(stored.Buttons), buttons, none);
    ReadColorList(SplitPropLines(stored.Colors), colors);
    ReadGridProps(stored.Properties, props);

    // Nothing edited: every text stays as stored, although none is in the writers' form.
    TListFormTexts same = ListFormTextsToSave(stored, columns, buttons, colors, props);
    EXPECT_EQ(same.List, stored.List);
    EXPECT_EQ(same.Buttons, stored.Buttons);
    EXPECT_EQ(same.Colors, stored.Colors);
    EXPECT_EQ(same.Properties, stored.Properties);
    EXPECT_EQ(same.Sort, stored.Sort);

    // One column's width edited: only the columns are rewritten; sort is never rewritten.
    columns[1].Width = 120;
    TListFormTexts edited = ListFormTextsToSave(stored, columns, buttons, colors, props);
    // The whole column text is rewritten, so the untouched first column also takes the writer's
    // form. The expected value comes from the writer itself, which is why the next check spells
    // out the edited line, with width 90 now 120.
    EXPECT_EQ(edited.List, JoinPropLines(GridColumnsToText(columns)));
    EXPECT_TRUE(edited.List.contains(R"(Name="name",Caption="Имя",Width="120";)"));
    EXPECT_EQ(edited.Buttons, stored.Buttons);
    EXPECT_EQ(edited.Colors, stored.Colors);
    EXPECT_EQ(edited.Properties, stored.Properties);
    EXPECT_EQ(edited.Sort, stored.Sort);
}
