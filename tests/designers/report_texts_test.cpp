// Report definition texts as the report definition editor writes them: the header's key order, the column and
// parameter lines, the values that a bare pair cannot hold, and the `Interfaces` column.
#include "common/proptext.h"
#include "common/report_desc.h"

#include <gtest/gtest.h>

TEST(ReportTexts, HeaderKeysInTheirOrderWithTheKeysTheEditorDoesNotChange) {
    TReportDefine d;
    d.Caption = "Ведомость \"А\"";  // a double quote cannot be stored: an apostrophe
    d.Procedures = "1,4,";
    d.Format = "word";
    d.Interfaces = "3,7,";
    d.DopSort = "a";
    d.NameTXT = "b";
    d.IdFile = "c";
    d.MessPage = "Итого";
    d.MessReport = "Всего";
    d.Sort = 2;
    d.CountItems = 5;
    d.ItogCells = d.DosCodir = d.ItogForm = true;
    d.ModeDate = "D";
    d.ColorMT = -2147483640;
    d.PageBreakPreview = false;  // read-only keys: written only to keep a "n" that was read
    const QStringList expected = {"Caption=\"Ведомость 'А'\",", "Procedures=\"1,4,\",", "Format=\"word\",",
                                  "interfaces=\"3,7,\",", "DopSort=\"a\",", "NameTXT=\"b\",", "IdFile=\"c\",",
                                  "MessPage=\"Итого\",", "MessReport=\"Всего\",", "Sort=\"2\",", "BorderVS=\"-1\",",
                                  "BorderHS=\"-1\",", "CellVS=\"-1\",", "CellHS=\"-1\",", "CountItems=\"5\",",
                                  "ItogCells=\"y\",", "DosCodir=\"y\",", "ModeDate=\"D\",", "ItogForm=\"y\",",
                                  "ColorML=\"0\",", "ColorMT=\"-2147483640\",", "ColorMF=\"0\",", "ColorTL=\"0\",",
                                  "ColorTT=\"0\",", "ColorTF=\"0\",", "ColorIL=\"0\",", "ColorIT=\"0\",",
                                  "ColorIF=\"0\",", "ColorBord=\"0\",", "PageBreakPreview=\"n\",", "Orient=\"0\";"};
    EXPECT_EQ(ReportDefineToText(d), expected);
    TReportDefine back;
    ReadReportDefine(ReportDefineToText(d), back);
    EXPECT_EQ(back.Caption, "Ведомость 'А'");
    EXPECT_FALSE(back.PageBreakPreview);
    EXPECT_TRUE(back.AutoScale);
    EXPECT_EQ(back.ColorMT, -2147483640);
}

TEST(ReportTexts, ColumnAndParameterLines) {
    TInfoColumn c;
    c.Name = "Сумма, руб";
    c.Type = "N";
    c.Len = 12;
    c.Dec = 2;
    c.Align = 0;  // "Влево" is written and reads back as 0
    c.Sum = 1;
    c.FontName = "Arial, Cyr";  // a comma would end a bare value
    c.ExcelList = 2;            // read-only keys of older texts are kept
    c.ExcelCell = "B5";
    c.Active = false;
    c.Formula = "\r\n\r\nx = 1\r\n\r\ny = 2";  // the reader loses the leading empty lines anyway
    const QStringList text = ColumnListToText({c});
    EXPECT_EQ(text, QStringList({R"(Name="Сумма, руб", Type="N", Len="12", Dec="2", Sum=1, Align=0, )"
                                 R"(FontName="Arial, Cyr", ExcelList=2, ExcelCell="B5", Active="n";)",
                                 "<Formula>", "x = 1", "", "y = 2", "<\\Formula>", ""}));
    TArrInfoColumn back;
    ReadColumnList(text, back);
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].Name, "Сумма, руб");
    EXPECT_EQ(back[0].FontName, "Arial, Cyr");
    EXPECT_EQ(back[0].Align, 0);
    EXPECT_EQ(back[0].Formula, "x = 1\r\n\r\ny = 2");
    EXPECT_EQ(ColumnListToText(back), text);

    TInfoParm p;
    p.Name = "Месяц";
    p.Msg = "Выберите месяц";
    p.Type = "C";
    p.Len = 10;
    p.List = "январь;февраль;";
    p.Init = "январь";
    EXPECT_EQ(ParmListToText({p}),
              QStringList({R"(Name="Месяц", Msg="Выберите месяц", Type="C", Len="10", List="январь;февраль;", )"
                           R"(Init="январь";)"}));
}

TEST(ReportTexts, InterfacesColumnAndIdLists) {
    EXPECT_EQ(InterfacesColumn(""), ",");
    EXPECT_EQ(InterfacesColumn("3,7,"), ",3,7,");
    EXPECT_EQ(InterfacesColumn(",3,7,"), ",3,7,");
    EXPECT_EQ(IdListText({3, 7}), "3,7,");
    EXPECT_EQ(IdListText({}), "");
    EXPECT_TRUE(IdListHas("3,7,", 7));
    EXPECT_TRUE(IdListHas(",3,7,", 3));
    EXPECT_FALSE(IdListHas("3,17,", 7));
    EXPECT_FALSE(IdListHas(",", 1));

    // A report offered by no launcher window has no key in its header.
    TReportDefine none;
    EXPECT_FALSE(ReportDefineToText(none).join("").contains("interfaces"));
}
