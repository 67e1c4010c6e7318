// Formatting of report tables and report text styles from the report header.
#include "database/report_tables.h"

#include <gtest/gtest.h>

#include <QTextTable>

using namespace richdoc;

namespace {

// An unset property also reads as 0 here, so checks that must tell "unset" from 0 call isValid()
// on TableProperty directly.
int Prop(QTextTable* t, int p) { return TableProperty(t, p).toInt(); }

// A report header record as the report descriptions carry it.
struct HeaderRecord : ReportLook {};

}  // namespace

TEST(ReportTables, InitTableTakesTheHeadersBorderSpacingAndColours) {
    struct Case {
        int borderT, colorBord;
        int wantType, wantColor;  // border type and colours after InitTable; -1 = as before
    } cases[] = {
        {2, 0x0000FF, 2, 0x0000FF},
        {0, 0x00FF00, 0, 0x00FF00},
        {4, 0, 4, -1},   // no border colour: the colours stay, the light colour becomes 0
        {7, 0x123456, -1, 0x123456},  // an unknown border type keeps the table's style
        {-1, 0x123456, -1, 0x123456},
    };
    for (const Case& c : cases) {
        Document doc;
        QTextTable* t = doc.AddTable(2, 2);
        // The starting type 3 and colour 0xABCDEF occur in none of the cases. A property that
        // InitTable leaves alone can therefore be told from one it wrote.
        SetTableProperty(t, TableBorderType, 3);
        SetTableProperty(t, TableBorderColor, 0xABCDEF);
        SetTableProperty(t, TableCellBorderColor, 0xABCDEF);
        ReportLook d;
        d.BorderT = c.borderT;
        d.ColorBord = c.colorBord;
        d.CellPadding = 4;
        d.BorderW = 2;
        d.ColorMF = 0xF0F0F0;
        d.BorderVS = 1, d.BorderHS = 2, d.CellVS = 3, d.CellHS = 5;
        InitTable(t, d);
        SCOPED_TRACE(testing::Message() << "BorderT " << c.borderT << " ColorBord " << c.colorBord);
        EXPECT_EQ(Prop(t, TableBorderType), c.wantType < 0 ? 3 : c.wantType);
        EXPECT_EQ(Prop(t, TableBorderColor), c.wantColor < 0 ? 0xABCDEF : c.wantColor);
        EXPECT_EQ(Prop(t, TableCellBorderColor), c.wantColor < 0 ? 0xABCDEF : c.wantColor);
        // The light colour follows ColorBord without a condition. In the third case the other two
        // colours keep 0xABCDEF while this one becomes 0.
        EXPECT_EQ(Prop(t, TableBorderLightColor), c.colorBord);
        EXPECT_EQ(Prop(t, TableCellBorderType), int(BorderLoweredColor));
        EXPECT_EQ(Prop(t, TableCellPadding), 4);
        EXPECT_EQ(Prop(t, TableColor), 0xF0F0F0);
        EXPECT_EQ(Prop(t, TableBestWidth), 0);
        // The single header field BorderW supplies both the table's border width and the cells'
        // border width.
        EXPECT_EQ(Prop(t, TableBorderWidth), 2);
        EXPECT_EQ(Prop(t, TableCellBorderWidth), 2);
        EXPECT_EQ(Prop(t, TableBorderVSpacing), 1);
        EXPECT_EQ(Prop(t, TableBorderHSpacing), 2);
        EXPECT_EQ(Prop(t, TableCellVSpacing), 3);
        EXPECT_EQ(Prop(t, TableCellHSpacing), 5);
        // What Qt draws follows the settings.
        EXPECT_EQ(t->format().cellPadding(), 4);
        EXPECT_EQ(t->format().border(), 2);
        EXPECT_EQ(t->format().background().color(), QColor(0xF0, 0xF0, 0xF0));
        // The last cell of the 2 by 2 table is read, so the width has to reach the cells' own
        // formats and not just the table format checked above.
        EXPECT_EQ(t->cellAt(1, 1).format().toTableCellFormat().leftBorder(), 2);
    }
}

TEST(ReportTables, InitTableOldSetsTheFixedFormatAndColoursOnlyWhenGiven) {
    Document doc;
    QTextTable* t = doc.AddTable(1, 1);
    // The arguments after the table are border width, border colour, fill colour and cell border
    // colour. Fill 0 means "not given" and ends up as white, 0xFFFFFF.
    InitTableOld(t, 1, 0x808080, 0, 0x404040);
    EXPECT_EQ(Prop(t, TableBorderType), int(BorderRaisedColor));
    EXPECT_EQ(Prop(t, TableCellBorderType), int(BorderLoweredColor));
    EXPECT_EQ(Prop(t, TableColor), 0xFFFFFF);
    EXPECT_EQ(Prop(t, TableBorderWidth), 1);
    EXPECT_EQ(Prop(t, TableCellVSpacing), -1);
    EXPECT_EQ(Prop(t, TableCellHSpacing), -1);
    EXPECT_EQ(Prop(t, TableBorderHSpacing), 0);
    EXPECT_EQ(Prop(t, TableBorderColor), 0x808080);
    EXPECT_EQ(Prop(t, TableBorderLightColor), 0x808080);
    EXPECT_EQ(Prop(t, TableCellBorderColor), 0x404040);

    QTextTable* plain = doc.AddTable(1, 1);
    // Border colour 0 switches off both border colours: the cell colour 0x404040 is passed but
    // must not be stored. The fill colour is independent of this and is still applied.
    InitTableOld(plain, 3, 0, 0x00FFFF, 0x404040);
    EXPECT_FALSE(TableProperty(plain, TableBorderColor).isValid());
    EXPECT_FALSE(TableProperty(plain, TableCellBorderColor).isValid());
    EXPECT_EQ(Prop(plain, TableColor), 0x00FFFF);
    // 0x00FFFF splits into red 0xFF, green 0xFF and blue 0x00, which is yellow. Read in the usual
    // RGB order it would be cyan, so this catches swapped channels, which the grey 0xF0F0F0 in the
    // InitTable test cannot.
    EXPECT_EQ(plain->format().background().color(), QColor(0xFF, 0xFF, 0));  // red in the low byte
}

TEST(ReportTables, DefineSriftSetsBodyTitleAndTotalsStyles) {
    Document doc;
    // Uses the derived record, so DefineSrift has to work with a header that only inherits the
    // ReportLook fields.
    HeaderRecord d;
    d.Srift = QStringLiteral("Times New Roman");
    d.SizeSrift = 9;
    d.ColorMT = 0x0000FF;  // red
    d.Italic = true;
    d.SriftTitle = QStringLiteral("Arial");
    d.SizeSriftTitle = 14;
    d.BoldTitle = true;
    d.UnderLineTitle = true;
    d.SriftItog = QStringLiteral("Courier New");
    d.SizeSriftItog = 11;
    d.BoldItog = true;
    d.StrikeOutItog = true;
    doc.textStyles[1].italic = true;  // switched off again by the header's flag
    DefineSrift(doc, d);
    EXPECT_EQ(doc.Style(0).fontName, QStringLiteral("Times New Roman"));
    EXPECT_EQ(doc.Style(0).size, 9);
    EXPECT_EQ(doc.Style(0).color, QColor(Qt::red));
    EXPECT_TRUE(doc.Style(0).italic);
    EXPECT_FALSE(doc.Style(0).bold);
    EXPECT_EQ(doc.Style(1).size, 14);
    EXPECT_TRUE(doc.Style(1).bold && doc.Style(1).underline);
    EXPECT_FALSE(doc.Style(1).italic);
    EXPECT_EQ(doc.Style(2).fontName, QStringLiteral("Courier New"));
    EXPECT_TRUE(doc.Style(2).bold && doc.Style(2).strikeOut);
    EXPECT_EQ(doc.Style(3).size, 10);  // other styles stay
}

TEST(ReportTables, DefCellsFillsACellWithTextWidthAndBorderColour) {
    Document doc;
    QTextTable* t = doc.AddTable(2, 3);
    // The last two arguments are a width in characters and a width per character: 10 * 8 = 80,
    // stored on the cell and as the fixed width of column 1. Before them come border colour, text
    // style and alignment, where 1 centres and 2 aligns right.
    DefCells(doc, t, 0, 1, QStringLiteral("Сумма"), 0x0000FF, 1, 1, 10, 8);
    // A second call on the same cell appends its text. Its colour 0 and width 0 leave the values
    // of the first call in place, so the cell still has 0x0000FF and 80 afterwards.
    DefCells(doc, t, 0, 1, QStringLiteral(", руб."), 0, 0, 1, 0, 8);
    DefCells(doc, t, 1, 2, QStringLiteral("x"), 0, 0, 2, 0, 0);
    DefCells(doc, t, 5, 5, QStringLiteral("outside"), 0, 0, 0, 1, 1);  // no such cell: nothing happens
    EXPECT_EQ(CellText(t, 0, 1), QStringLiteral("Сумма, руб."));
    EXPECT_EQ(CellProperty(t, 0, 1, CellBestWidth).toInt(), 80);
    EXPECT_EQ(t->format().columnWidthConstraints().value(1), QTextLength(QTextLength::FixedLength, 80));
    EXPECT_EQ(CellProperty(t, 0, 1, CellBorderColor).toInt(), 0x0000FF);
    EXPECT_FALSE(CellProperty(t, 1, 2, CellBestWidth).isValid());
    EXPECT_FALSE(CellProperty(t, 1, 2, CellBorderColor).isValid());
    QTextCursor c = t->cellAt(0, 1).firstCursorPosition();
    EXPECT_EQ(c.blockFormat().alignment(), Qt::AlignHCenter);
    // One step past the start puts the first letter right before the cursor, and that is the
    // character whose format QTextCursor reports. The letter came from the first call, hence style
    // 1.
    c.setPosition(c.position() + 1);
    EXPECT_EQ(doc.StyleNoAt(c), 1);
    EXPECT_EQ(t->cellAt(1, 2).firstCursorPosition().blockFormat().alignment(), Qt::AlignRight);
}

TEST(ReportTables, RetStyleGivesOneDigitPerFlag) {
    // Each flag fills the character at its own position, so leading zeros must be kept, as in
    // 0110.
    EXPECT_EQ(RetStyle(false, false, false, false), QStringLiteral("0000"));
    EXPECT_EQ(RetStyle(true, false, false, true), QStringLiteral("1001"));
    EXPECT_EQ(RetStyle(false, true, true, false), QStringLiteral("0110"));
}
