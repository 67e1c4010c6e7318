/*
 * Checks how report descriptions are turned into stored text and read back: the header, the column
 * list with its formula blocks, the parameter list and the template mask. Most round-trip checks
 * write a record, read the text into a second one and write that again, so a field lost on the way
 * shows up as a difference in the text. Number fields are read strictly and raise a conversion
 * error. Captions and settings come from a shell installed for the length of a test, which has to
 * be removed again before the local object goes away.
 */
#include "common/captions.h"
#include "common/convert_error.h"
#include "common/proptext.h"
#include "common/report_desc.h"
#include "common/shell_services.h"

#include <gtest/gtest.h>

TEST(ReportHeader, WriterKeyOrderAndAlwaysWrittenKeys) {
    TReportDefine d;
    d.Caption = QStringLiteral("Ведомость");
    d.Format = "excel";
    d.Srift = "Arial";
    d.LeftMargin = 10;
    d.Bold = true;
    d.NowDate = true;
    d.ColorBord = -2147483640;
    d.Orient = 1;
    d.VarOt = 3;
    // The order of the lines is part of the format. Procedures, the border and cell values,
    // ModeDate and the colours are written even when nobody set them, while Italic, which is not
    // set here, leaves no line. A comma ends every line but the last, which takes the semicolon.
    const QStringList expected = {QStringLiteral("Caption=\"Ведомость\","),
                                  "Procedures=\"\",",
                                  "Format=\"excel\",",
                                  "Srift=\"Arial\",",
                                  "LeftMargin=\"10\",",
                                  "BorderVS=\"-1\",",
                                  "BorderHS=\"-1\",",
                                  "CellVS=\"-1\",",
                                  "CellHS=\"-1\",",
                                  "VarOt=\"3\",",
                                  "Bold=\"y\",",
                                  "ModeDate=\"M\",",
                                  "NowDate=\"y\",",
                                  "ColorML=\"0\",",
                                  "ColorMT=\"0\",",
                                  "ColorMF=\"0\",",
                                  "ColorTL=\"0\",",
                                  "ColorTT=\"0\",",
                                  "ColorTF=\"0\",",
                                  "ColorIL=\"0\",",
                                  "ColorIT=\"0\",",
                                  "ColorIF=\"0\",",
                                  "ColorBord=\"-2147483640\",",
                                  "Orient=\"1\";"};
    EXPECT_EQ(ReportDefineToText(d), expected);
}

TEST(ReportHeader, ReadResetsDefaultsAndFillsTotalsCaptions) {
    MapShell shell;
    shell.Captions.insert("Results", QStringLiteral("Итого"));
    // The shell has to be in place before LoadCaptions, which takes the caption texts from it.
    SetShell(&shell);
    LoadCaptions();
    TReportDefine d;
    // These values are absent from the text below, so they must be gone after the read: reading
    // starts from the defaults and does not merge into the old record.
    d.Caption = "stale";
    d.Bold = true;
    d.BorderVS = 5;
    d.PageBreakPreview = false;
    // Blanks around keys, the equals sign and the comma are tolerated, and the format name is
    // lowered to "excel".
    ReadReportDefine({"Format=\"EXCEL\",", "  SizeSrift = \"8\" ,", "Italic=\"yes\", Orient=\"1\";"}, d);
    // The shell is a local object, so the global pointer must not outlive it. The captions were
    // loaded earlier and are no longer needed from it.
    SetShell(nullptr);
    EXPECT_EQ(d.Caption, "");
    EXPECT_FALSE(d.Bold);
    EXPECT_EQ(d.BorderVS, -1);
    EXPECT_TRUE(d.PageBreakPreview);
    EXPECT_TRUE(d.AutoScale);
    EXPECT_EQ(d.Format, "excel");
    EXPECT_EQ(d.SizeSrift, 8);
    EXPECT_TRUE(d.Italic);  // several pairs on one line are read one after another
    EXPECT_EQ(d.Orient, 1);
    EXPECT_EQ(d.ModeDate, "M");
    // The text has no total captions, so they are filled in. "Results" was given a caption by the
    // shell; "ResultsReport" was not, so its own key serves as the text.
    EXPECT_EQ(d.MessPage, QStringLiteral("Итого"));
    EXPECT_EQ(d.MessReport, "ResultsReport");
    // Loaded captions stay behind after the shell is removed and would leak into later tests.
    ClearCaptions();
}

TEST(ReportHeader, StrictNumbersRaiseAConversionError) {
    TReportDefine d;
    // Orient goes through a strict conversion, unlike the lenient PropInt, which would give 0.
    EXPECT_THROW(ReadReportDefine({"Caption=\"a\",", "Orient=\"x\";"}, d), EConvertError);
    // The read is not all or nothing: fields met before the bad number keep their new values.
    EXPECT_EQ(d.Caption, "a");
}

TEST(ReportHeader, WriteReadWriteGivesTheSameText) {
    TReportDefine d;
    // The caption holds the separators of the format itself, so it comes back whole only if the
    // quotes protect them.
    d.Caption = "Report, with; separators: = too";
    d.Procedures = "1,2,";
    d.Interfaces = "3,";
    d.MessPage = "Page";
    d.MessReport = "All";
    d.DopSort = "code";
    d.TopMargin = 5;
    d.RightMargin = -3;
    // Zero differs from the default of -1 and therefore must reach the text; a writer that skipped
    // zeros would bring back -1.
    d.CellHS = 0;
    d.ItogSeparately = true;
    d.ReadOnly = true;
    d.ColorIF = 65535;
    d.CountItems = 7;
    d.PageBreakPreview = false;
    const QStringList text = ReportDefineToText(d);
    TReportDefine back;
    ReadReportDefine(text, back);
    EXPECT_EQ(back.Caption, d.Caption);
    EXPECT_EQ(back.RightMargin, -3);
    EXPECT_EQ(back.CellHS, 0);
    EXPECT_FALSE(back.PageBreakPreview);
    EXPECT_TRUE(back.AutoScale);
    // Comparing the full text also covers the fields that have no check of their own above.
    EXPECT_EQ(ReportDefineToText(back), text);
}

TEST(ReportColumns, ReadColumnsWithFormulaBlocks) {
    TArrInfoColumn cols;
    // A formula block belongs to the finished column before it, so the block at the top has no
    // owner and is dropped. The tags are accepted in either case, and the closing one with a slash
    // or a backslash.
    ReadColumnList({"<Formula>", "before any column", "</Formula>",
                    "Name=\"Sum, total\", Type=\"N\", Len=\"12\", Dec=2, Sum=1, SumResult=y, Align=0, FontName=Arial",
                    "Name=\"Code\", Type=C, Len=10, ExcelCell=\"B2\", Active=n;", "<Formula>", "", "  x = 1", "",
                    "y = 2", "<\\Formula>", "", "Name=\"Plain\", Type=\"C\", Len=\"5\";", "<FORMULA>", "z", "</formula>"},
                   cols);
    ASSERT_EQ(cols.size(), 2);  // the first column line has no ";"
    EXPECT_EQ(cols[0].Name, "Code");
    EXPECT_EQ(cols[0].Len, 10);
    EXPECT_EQ(cols[0].ExcelCell, "B2");
    EXPECT_FALSE(cols[0].Active);
    // The empty line at the start of the block is cut, but the one in the middle and the
    // indentation stay, since both are part of the formula.
    EXPECT_EQ(cols[0].Formula, "  x = 1\r\n\r\ny = 2");
    EXPECT_EQ(cols[1].Name, "Plain");
    // -1 means that no alignment was given; 0 is a real value that gets written.
    EXPECT_EQ(cols[1].Align, -1);
    EXPECT_EQ(cols[1].ExcelCell, "");  // nothing carried over from the column before
    EXPECT_TRUE(cols[1].Active);
    EXPECT_EQ(cols[1].Formula, "z");
    TArrInfoColumn bad;
    EXPECT_THROW(ReadColumnList({"Name=\"a\", Len=\"x\";"}, bad), EConvertError);
}

TEST(ReportColumns, WriterFormAndRoundTrip) {
    TInfoColumn c;
    c.Name = "Sum, total";
    c.Type = "N";
    c.Len = 12;
    c.Dec = 2;
    c.Group = "grp";
    c.Format = 1;
    c.Sort = 1;
    c.Sorting = true;
    c.Sum = 1;
    c.SumResult = true;
    c.KeyItog = 1;
    c.Align = 0;
    c.Size = 8;
    c.Width = 40;
    c.FontName = "Times New Roman";
    c.ExcelList = 2;
    c.Formula = "a = 1\r\n\r\nb = 2";
    TInfoColumn d;
    d.Name = "x";
    d.Type = "C";
    const QStringList text = ColumnListToText({c, d});
    // The mix of quoted and bare values is fixed: Format, Sum and FontName are bare, Name, Len and
    // Sorting quoted. Len is written even when 0, other unset fields are left out. A formula block
    // and an empty line follow each column, also when the formula is empty.
    const QStringList expected = {
        "Name=\"Sum, total\", Type=\"N\", Len=\"12\", Dec=\"2\", Group=\"grp\", Format=1, Sort=1, Sorting=\"y\", Sum=1, "
        "SumResult=y, KeyItog=1, Align=0, Size=8, Width=40, FontName=Times New Roman, ExcelList=2;",
        "<Formula>", "a = 1", "", "b = 2", "<\\Formula>", "",
        "Name=\"x\", Type=\"C\", Len=\"0\";", "<Formula>", "<\\Formula>", ""};
    EXPECT_EQ(text, expected);
    TArrInfoColumn back;
    ReadColumnList(text, back);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].Name, "Sum, total");
    EXPECT_EQ(back[0].Align, 0);
    EXPECT_EQ(back[0].Formula, c.Formula);
    EXPECT_EQ(ColumnListToText(back), text);
}

TEST(ReportParms, ListsKeepTheirSemicolonsAndRoundTrip) {
    TInfoParm p;
    p.Name = "kind";
    p.Msg = "Choose: one";
    p.Type = "C";
    p.Len = 10;
    // The semicolons of the list are the same character that ends a record, so the reader may end
    // a record only outside quotes.
    p.List = "a;b;c;";
    p.Init = "b";
    TInfoParm q;
    q.Name = "n";
    q.Type = "N";
    q.Len = 5;
    q.Dec = 2;
    const QStringList text = ParmListToText({p, q});
    // Unset fields leave no trace: the first record has no Dec, the second no Msg, List or Init.
    EXPECT_EQ(text, (QStringList{"Name=\"kind\", Msg=\"Choose: one\", Type=\"C\", Len=\"10\", List=\"a;b;c;\", Init=\"b\";",
                                 "Name=\"n\", Type=\"N\", Len=\"5\", Dec=\"2\";"}));
    TArrInfoParm back;
    ReadParmList(text, back);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back[0].List, "a;b;c;");
    EXPECT_EQ(back[0].Msg, "Choose: one");
    EXPECT_EQ(back[1].Dec, 2);
    EXPECT_EQ(ParmListToText(back), text);
    // A record may continue on the next line; an empty line is no record.
    ReadParmList({"", "Name=\"a\",", " Len=3;", "Name=b"}, back);
    // The two earlier entries are replaced, not added to, and "Name=b" is dropped because no
    // semicolon ends it.
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].Name, "a");
    EXPECT_EQ(back[0].Len, 3);
    EXPECT_THROW(ReadParmList({"Name=\"a\", Len=\"ten\";"}, back), EConvertError);
}

TEST(ReportTemplates, MaskReadsAliasesLooksUpNamesAndRoundTrips) {
    TInfoMask mask;
    QStringList asked;
    // Records the order and number of lookups, so that needless calls are noticed.
    const auto lookup = [&](const QString& alias) {
        asked << alias;
        return alias == "missing" ? QString() : QStringLiteral("name of ") + alias;
    };
    // Keys match in any case, a colon may stand for the equals sign, and aliases are trimmed and
    // lowered before the lookup sees them.
    ReadInfoMask({"TemplateItemExcelSheet=\" Act \", templatetitlesheet:\"T1\", TemplateSumSheet=\"missing\"",
                  "TemplateFooterSheet=\"ignored\";"},
                 mask, lookup);
    EXPECT_EQ(mask.ItemExcelSheet, "act");
    EXPECT_EQ(mask.ItemExcelName, "name of act");
    EXPECT_EQ(mask.TitleSheet, "t1");
    EXPECT_EQ(mask.TitleName, "name of t1");
    EXPECT_EQ(mask.SumSheet, "missing");
    EXPECT_EQ(mask.SumName, "");
    EXPECT_EQ(mask.FooterSheet, "");  // only the first line is read
    EXPECT_EQ(asked.size(), 3);       // no lookup for empty aliases
    const QString text = InfoMaskToText(mask);
    // The written order is fixed, with the title first although the item sheet was read first. The
    // names are left out, as reading looks them up again.
    EXPECT_EQ(text, "TemplateTitleSheet=\"t1\",TemplateSumSheet=\"missing\",TemplateItemExcelSheet=\"act\";");
    TInfoMask back;
    ReadInfoMask({text}, back, lookup);
    EXPECT_EQ(InfoMaskToText(back), text);
    // An empty mask gives an empty text, not a lone semicolon.
    EXPECT_EQ(InfoMaskToText(TInfoMask{}), "");
    ReadInfoMask({}, back, lookup);
    // Reading no lines clears the mask, which held "t1" until now.
    EXPECT_EQ(back.TitleSheet, "");
}

TEST(ReportTemplates, UseExcelTemplateByFormatKindAndMask) {
    MapShell shell;
    SetShell(&shell);
    TInfoMask withItem;
    withItem.ItemExcelSheet = "act";
    const TInfoMask none;
    // For the excel format the kind "template" needs an item sheet in the mask, while "list" does
    // without one. The word format is refused even with a sheet.
    EXPECT_FALSE(UseExcelTemplate("excel", "template", none));
    EXPECT_TRUE(UseExcelTemplate("excel", "template", withItem));
    EXPECT_TRUE(UseExcelTemplate("excel", "list", none));
    EXPECT_FALSE(UseExcelTemplate("word", "list", withItem));
    // The format "default" follows the setting report.exceldefault, and an unset setting means no.
    EXPECT_FALSE(UseExcelTemplate("default", "list", withItem));
    shell.SetSetting("report.exceldefault", "y");
    EXPECT_TRUE(UseExcelTemplate("default", "list", none));
    // The setting only makes "default" count as excel; the kind "template" still needs its item
    // sheet.
    EXPECT_FALSE(UseExcelTemplate("default", "template", none));
    SetShell(nullptr);
}
