// The report-document table built-ins: scripts that create tables and find the tables of a template, insert rows
// and columns, write values in chosen styles, align, colour and merge cells; checked on the document model, on
// the text and PDF a document exports, and through the scriptrun tool.
#include "script_fixture.h"

#include "platform/richdoc/container.h"
#include "platform/richdoc/document.h"
#include "platform/richdoc/writers.h"
#include "script/builtins_reporttables.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>

#include <gtest/gtest.h>

using namespace richdoc;

namespace {

struct Case {
    const char* script;
    int expected;
};

void RunCases(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        ScriptRunner r;
        EXPECT_EQ(r.Run(QString::fromUtf8(c->script)), Value(c->expected)) << c->script;
    }
}

QTextCharFormat CellCharFormat(QTextTable* table, int row, int col) {
    QTextCursor c = table->cellAt(row, col).firstCursorPosition();
    c.movePosition(QTextCursor::NextCharacter);
    return c.charFormat();
}

// A template: a heading with a marker outside any table, then a table of 3 x 2 whose cell (1, 0) holds a marker.
void BuildTemplate(Document& doc) {
    doc.AddParagraph(QStringLiteral("Ведомость OUTSIDEMARK"), 1, 1);
    QTextTable* t = doc.AddTable(3, 2);
    AddCellText(doc, t, 0, 0, QStringLiteral("Лицевой счёт"), 0, 0);
    AddCellText(doc, t, 0, 1, QStringLiteral("Сумма"), 0, 0);
    AddCellText(doc, t, 1, 0, QStringLiteral("ROWSMARK"), 3, 0);
    AddCellText(doc, t, 2, 0, QStringLiteral("Итого"), 2, 0);
}

}  // namespace

TEST(ReportTableBuiltins, CreatedTablesAreNumberedCountedAndGrown) {
    const Case cases[] = {
        {"RETURN CREATETABLE(3, 4)", 1},
        {"CREATETABLE(3, 4)\nRETURN CREATETABLE(2, 2)", 2},
        {"CREATETABLE(3, 4)\nRETURN COUNTROWS(1)", 3},
        {"CREATETABLE(3, 4)\nRETURN COUNTCOLS(1)", 4},
        {"RETURN CREATETABLE(0, 4)", 0},
        {"CREATETABLE(0, 4)\nRETURN CREATETABLE(1, 1)", 1},
        {"CREATETABLE(3, 4)\nRETURN SETWIDTHCOLUMNS(1, 10, 20, 30, 40, 50)", 4},
        {"CREATETABLE(3, 4)\nRETURN SETWIDTHCOLUMNS(1, 10, 20)", 2},
        {"CREATETABLE(3, 4)\nRETURN INSERTROWS(1, 1, 2)", 1},
        {"CREATETABLE(3, 4)\nINSERTROWS(1, 1, 2)\nRETURN COUNTROWS(1)", 5},
        {"CREATETABLE(3, 4)\nINSERTROWS(1, 3, 1)\nRETURN COUNTROWS(1)", 4},
        {"CREATETABLE(3, 4)\nRETURN INSERTROWS(1, 9, 1)", 0},
        {"CREATETABLE(3, 4)\nRETURN INSERTROWS(1, 1, 0)", 0},
        // A created table has no selected cell: the count comes back, no rows are added.
        {"CREATETABLE(3, 4)\nRETURN INSERTROWSBELOW(1, 2)", 2},
        {"CREATETABLE(3, 4)\nINSERTROWSBELOW(1, 2)\nRETURN COUNTROWS(1)", 3},
        {"CREATETABLE(3, 4)\nRETURN INSERTROWSABOVE(1)", 1},
        {"CREATETABLE(3, 4)\nRETURN INSERTROWSBELOW(1, 0)", 0},
        {"CREATETABLE(3, 4)\nRETURN INSERTCOLSRIGHT(1, 3)", 3},
        {"CREATETABLE(3, 4)\nMERGECELLS(1, 0, 0, 2, 1)\nRETURN COUNTCOLS(1)", 3},
        {"CREATETABLE(3, 4)\nDELETETABLES()\nRETURN COUNTROWS(1)", 0},
        {"CREATETABLE(3, 4)\nDELETETABLES()\nRETURN CREATETABLE(2, 2)", 1},
        {"CREATETABLE(3, 4)\nRETURN SETVALUECELL(1, 0, 0, \"x\")", 0},
    };
    RunCases(std::begin(cases), std::end(cases));
}

// Table numbers 0, below -1 and beyond the list address nothing: every member gives 0 and the table is untouched.
TEST(ReportTableBuiltins, NumbersOutsideTheListGiveZeroAndChangeNothing) {
    const char* calls[] = {
        "SETWIDTHCOLUMNS({n}, 10, 20)", "INSERTROWS({n}, 0, 2)",       "INSERTROWSBELOW({n}, 2)",
        "INSERTROWSABOVE({n}, 2)",      "INSERTCOLSLEFT({n}, 2)",      "INSERTCOLSRIGHT({n}, 2)",
        "SETVALUECELL({n}, 0, 0, \"x\", 12, .T.)", "SETALIGNCELL({n}, 0, 0, 1)", "SETVALIGNCELL({n}, 0, 0, 1)",
        "SETFONTCELL({n}, 0, 0, 255)",  "SETCOLORBORDER({n}, 255)",    "MERGECELLS({n}, 0, 0, 2, 2)",
        "COUNTROWS({n})",               "COUNTCOLS({n})",
    };
    for (const char* n : {"2", "0", "-1", "-2", "-100000"}) {
        for (const char* call : calls) {
            ScriptRunner r;
            const QString script = QString::fromUtf8(call).replace("{n}", n);
            EXPECT_EQ(r.Run(QStringLiteral("CREATETABLE(2, 2)\nRETURN ") + script), Value(0)) << script.toStdString();
            QTextTable* t = ReportTable(r.an, 1);
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->rows(), 2) << script.toStdString();
            EXPECT_EQ(t->columns(), 2) << script.toStdString();
            EXPECT_EQ(CellText(t, 0, 0), "") << script.toStdString();
            EXPECT_EQ(t->cellAt(0, 0).columnSpan(), 1) << script.toStdString();
        }
    }
}

TEST(ReportTableBuiltins, CreatedTableHasTheReportLook) {
    ScriptRunner r;
    r.Run("CREATETABLE(2, 3)");
    QTextTable* t = ReportTable(r.an, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(IsCreatedReportTable(r.an, 1));
    EXPECT_EQ(t->document(), &ReportTableDocument(r.an).Text());
    EXPECT_EQ(TableProperty(t, TableBorderType).toInt(), BorderRaisedColor);
    EXPECT_EQ(TableProperty(t, TableBorderColor).toInt(), 0x808080);
    EXPECT_EQ(TableProperty(t, TableCellBorderColor).toInt(), 0x808080);
    EXPECT_EQ(TableProperty(t, TableBorderWidth).toInt(), 1);
    EXPECT_EQ(TableProperty(t, TableCellPadding).toInt(), 0);
    EXPECT_EQ(TableProperty(t, TableCellHSpacing).toInt(), 0);
    EXPECT_EQ(TableProperty(t, TableBorderVSpacing).toInt(), 0);
    EXPECT_EQ(CellProperty(t, 1, 2, CellBestHeight).toInt(), 5);
    EXPECT_EQ(t->format().cellPadding(), 0);
}

TEST(ReportTableBuiltins, ValuesTakeStylesThatAreReused) {
    ScriptRunner r;
    Document& work = ReportDocument(r.an);
    const int stylesBefore = int(work.textStyles.size());
    r.Run("CREATETABLE(3, 3)\n"
          "SETVALUECELL(1, 0, 0, \"Total\", 13, .T.)\n"
          "SETVALUECELL(1, 0, 1, \"Total\", 13, .T.)\n"
          "SETVALUECELL(1, 0, 2, \"plain\")\n"
          "SETVALUECELL(1, 1, 0, \"red\", 0, .F., -1, 255, 65535)\n"
          "SETVALUECELL(1, 1, 1, \"Дом\" + CHR(10) + \"кв. 5\", 0, .F., 2)\n"
          "SETVALUECELL(1, 2, 0, \"a\")\nSETVALUECELL(1, 2, 0, \"b\")");
    QTextTable* t = ReportTable(r.an, 1);
    ASSERT_NE(t, nullptr);
    // One bold 13-point style added for both "Total" cells, one red-on-yellow style; not standard.
    EXPECT_EQ(int(work.textStyles.size()), stylesBefore + 2);
    const int bold = CellCharFormat(t, 0, 0).property(TextStyleNo).toInt();
    EXPECT_EQ(CellCharFormat(t, 0, 1).property(TextStyleNo).toInt(), bold);
    EXPECT_TRUE(work.Style(bold).bold);
    EXPECT_EQ(work.Style(bold).size, 13);
    EXPECT_FALSE(work.Style(bold).standard);
    EXPECT_EQ(CellCharFormat(t, 0, 0).fontPointSize(), 13);
    EXPECT_EQ(CellCharFormat(t, 0, 0).fontWeight(), QFont::Bold);
    // With four arguments the value keeps style 11 of the work sheet.
    EXPECT_EQ(CellCharFormat(t, 0, 2).property(TextStyleNo).toInt(), 11);
    // Size 0 keeps the size of style 11; colour and background as given.
    const QTextCharFormat red = CellCharFormat(t, 1, 0);
    EXPECT_EQ(red.foreground().color(), QColor(255, 0, 0));
    EXPECT_EQ(red.background().color(), QColor(255, 255, 0));
    EXPECT_EQ(red.fontPointSize(), work.Style(11).size);
    EXPECT_NE(red.fontWeight(), QFont::Bold);
    // A value with a line break: the second line is a paragraph of the given paragraph style.
    EXPECT_EQ(CellText(t, 1, 1), "Дом\nкв. 5");
    const QTextBlock second = t->cellAt(1, 1).lastCursorPosition().block();
    EXPECT_EQ(second.blockFormat().alignment(), Qt::AlignRight);
    // Values written into one cell continue its last paragraph.
    EXPECT_EQ(CellText(t, 2, 0), "ab");
    // A bold 12-point value matches the standard title style, which is reused rather than copied.
    r.Run("SETVALUECELL(1, 2, 1, \"Итого\", 12, .T.)");
    EXPECT_EQ(CellCharFormat(t, 2, 1).property(TextStyleNo).toInt(), 1);
    EXPECT_EQ(int(work.textStyles.size()), stylesBefore + 2);
}

TEST(ReportTableBuiltins, AlignmentColoursWidthsAndMerges) {
    ScriptRunner r;
    r.Run("CREATETABLE(4, 4)\n"
          "SETALIGNCELL(1, 0, 0, 1)\n"
          "SETVALUECELL(1, 3, 3, \"after\")\n"
          "SETALIGNCELL(1, 1, 0, 7)\n"
          "SETVALIGNCELL(1, 0, 0, 1)\nSETVALIGNCELL(1, 0, 1, 5)\nSETVALIGNCELL(1, 0, 2, -1)\nSETVALIGNCELL(1, 0, 3, 2)\n"
          "SETFONTCELL(1, 2, 2, 255)\n"
          "SETCOLORBORDER(1, 16711680)\n"
          "SETWIDTHCOLUMNS(1, 120, 40)\n"
          "MERGECELLS(1, 2, 0, 2, 2)\n"
          "MERGECELLS(1, 3, 1, 2, 1)\n"  // overlaps the merged area: ignored
          "MERGECELLS(1, 0, 3, 2, 1)");  // runs past the last column: ignored
    QTextTable* t = ReportTable(r.an, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->cellAt(0, 0).firstCursorPosition().blockFormat().alignment(), Qt::AlignHCenter);
    // The alignment stays for later values of any cell of the table.
    EXPECT_EQ(t->cellAt(3, 3).firstCursorPosition().blockFormat().alignment(), Qt::AlignHCenter);
    EXPECT_EQ(t->cellAt(1, 0).firstCursorPosition().blockFormat().alignment(), Qt::AlignLeft);
    const int valign[] = {1, 0, 0, 2};
    for (int col = 0; col < 4; ++col) EXPECT_EQ(CellProperty(t, 0, col, CellVAlign).toInt(), valign[col]) << col;
    EXPECT_EQ(t->cellAt(0, 0).format().toTableCellFormat().verticalAlignment(), QTextCharFormat::AlignMiddle);
    EXPECT_EQ(t->cellAt(2, 2).format().background().color(), QColor(255, 0, 0));
    EXPECT_EQ(TableProperty(t, TableBorderColor).toInt(), 0xFF0000);
    EXPECT_EQ(TableProperty(t, TableCellBorderColor).toInt(), 0xFF0000);
    EXPECT_EQ(t->format().borderBrush().color(), QColor(0, 0, 255));
    EXPECT_EQ(t->cellAt(1, 1).format().toTableCellFormat().topBorderBrush().color(), QColor(0, 0, 255));
    const QList<QTextLength> widths = t->format().columnWidthConstraints();
    ASSERT_GE(widths.size(), 2);
    EXPECT_EQ(widths[0], QTextLength(QTextLength::FixedLength, 120));
    EXPECT_EQ(widths[1], QTextLength(QTextLength::FixedLength, 40));
    EXPECT_EQ(t->cellAt(2, 0).columnSpan(), 2);
    EXPECT_EQ(t->cellAt(2, 0).rowSpan(), 2);
    EXPECT_EQ(t->cellAt(3, 1).row(), 2);  // still inside the first merge
    EXPECT_EQ(t->cellAt(3, 2).columnSpan(), 1);
    EXPECT_EQ(t->cellAt(0, 3).columnSpan(), 1);
}

TEST(ReportTableBuiltins, FindsTheTableOfALentTemplate) {
    Document work;
    Document sheet;
    BuildTemplate(work);
    struct FindCase {
        const char* marker;
        int expected;
    };
    const FindCase finds[] = {{"ROWSMARK", 1}, {"OUTSIDEMARK", -1}, {"NOSUCHMARK", -1}, {"ROWS", -1},
                              {"rowsmark", -1}};
    for (const FindCase& f : finds) {
        ScriptRunner r;
        AttachReportDocument(r.an, &work, &sheet);
        EXPECT_EQ(r.Run(QStringLiteral("RETURN FINDTABLE(\"%1\")").arg(f.marker)), Value(f.expected)) << f.marker;
        EXPECT_EQ(ReportTableCount(r.an), f.expected > 0 ? 1 : 0) << f.marker;
    }

    ScriptRunner r;
    AttachReportDocument(r.an, &work, &sheet);
    EXPECT_EQ(r.Run("n = FINDTABLE(\"ROWSMARK\")\n"
                    "INSERTROWSBELOW(n, 2)\n"
                    "INSERTROWSABOVE(n)\n"
                    "INSERTCOLSRIGHT(n)\n"
                    "SETVALUECELL(n, 3, 0, \"1001\")\n"
                    "SETVALUECELL(n, 3, 1, \"150.00\", 14, .T.)\n"
                    "RETURN COUNTROWS(n) * 10 + COUNTCOLS(n)"),
              Value(63.0));
    QTextTable* t = ReportTable(r.an, 1);
    ASSERT_EQ(t, work.Tables().value(0));
    EXPECT_FALSE(IsCreatedReportTable(r.an, 1));
    // Row 1 (the marker) moved down by the row inserted above it; two rows follow it, then the totals.
    EXPECT_EQ(CellText(t, 0, 0), "Лицевой счёт");
    EXPECT_EQ(CellText(t, 2, 0), "ROWSMARK");
    EXPECT_EQ(CellText(t, 3, 0), "1001");
    EXPECT_EQ(CellText(t, 5, 0), "Итого");
    // Found tables write with the look of their marker; a size switches to styles 11/12 of the template sheet.
    EXPECT_TRUE(CellCharFormat(t, 3, 0).fontWeight() == QFont::Bold);
    EXPECT_EQ(CellCharFormat(t, 3, 1).property(TextStyleNo).toInt(), 12);
    EXPECT_EQ(sheet.Style(12).size, 14);
    EXPECT_EQ(sheet.Style(11).size, 14);
    EXPECT_EQ(CellCharFormat(t, 3, 1).fontPointSize(), 14);
    // The third column was added right of the marker's cell.
    EXPECT_EQ(CellText(t, 0, 2), "Сумма");
}

TEST(ReportTableBuiltins, CreatedTablesArePlacedInTheDocumentAndFreedAtTheEnd) {
    ScriptRunner r;
    Document work;
    work.AddParagraph(QStringLiteral("Начало"), 0, 0);
    AttachReportDocument(r.an, &work);
    r.Run("CREATETABLE(2, 2)\nSETVALUECELL(1, 0, 0, \"Кв.\")\nSETVALUECELL(1, 1, 1, \"12\")");
    QTextCursor at = work.End();
    ASSERT_TRUE(PlaceReportTable(r.an, 1, at));
    EXPECT_FALSE(PlaceReportTable(r.an, 2, at));
    ASSERT_EQ(work.Tables().size(), 1);
    EXPECT_EQ(CellText(work.Tables()[0], 0, 0), "Кв.");
    EXPECT_EQ(CellText(work.Tables()[0], 1, 1), "12");
    EndReportTables(r.an);
    EXPECT_EQ(ReportTableCount(r.an), 0);
    EXPECT_TRUE(ReportTableDocument(r.an).Tables().isEmpty());
    EXPECT_EQ(work.Tables().size(), 1);  // the placed copy stays
    EXPECT_EQ(r.Run("RETURN CREATETABLE(1, 1)"), Value(1));
}

TEST(ReportTableBuiltins, ScriptRunWritesTheDocumentItBuilt) {
    QTemporaryDir dir;
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    };
    auto run = [&](const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral(BILLING_BIN_DIR "/scriptrun"), args);
        p.waitForFinished(60000);
        return std::make_pair(p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()));
    };
    // A created table of 40 rows laid out in a PDF.
    write("rows.prg",
          "n = CREATETABLE(40, 3)\n"
          "SETWIDTHCOLUMNS(n, 200, 100, 100)\n"
          "SETVALUECELL(n, 0, 0, \"Лицевой счёт\", 12, .T.)\n"
          "FOR I = 1 TO 39\n"
          "  SETVALUECELL(n, I, 0, \"Счёт-\" + ALLTRIM(STR(I, 3)))\n"
          "  SETVALUECELL(n, I, 2, \"сумма\")\n"
          "ENDFOR\n"
          "RETURN COUNTROWS(n)");
    auto [code, out] = run({"--document", dir.filePath("rows.pdf"), dir.filePath("rows.prg")});
    ASSERT_EQ(code, 0) << out.toStdString();
    EXPECT_EQ(out, "N 40\n");
    QProcess pdf;
    pdf.start("pdftotext", {"-layout", dir.filePath("rows.pdf"), "-"});
    ASSERT_TRUE(pdf.waitForFinished(30000));
    const QString text = QString::fromUtf8(pdf.readAllStandardOutput());
    EXPECT_TRUE(text.contains("Лицевой счёт")) << text.toStdString();
    EXPECT_TRUE(text.contains("Счёт-1 ")) << text.toStdString();
    EXPECT_TRUE(text.contains("Счёт-39")) << text.toStdString();

    // A template's table filled and read back as text.
    Document tpl;
    BuildTemplate(tpl);
    ASSERT_TRUE(SaveContainerFile(tpl, dir.filePath("tpl.doc")));
    write("fill.prg",
          "n = FINDTABLE(\"ROWSMARK\")\n"
          "INSERTROWSBELOW(n, 1)\n"
          "SETVALUECELL(n, 2, 0, \"1002\")\n"
          "SETVALUECELL(n, 2, 1, \"99.50\")");
    std::tie(code, out) = run({"--template", dir.filePath("tpl.doc"), "--document", dir.filePath("fill.txt"),
                               dir.filePath("fill.prg")});
    ASSERT_EQ(code, 0) << out.toStdString();
    QFile txt(dir.filePath("fill.txt"));
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    const QByteArray bytes = txt.readAll();
    const QString filled = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2),
                                              (bytes.size() - 2) / 2);
    EXPECT_TRUE(filled.contains("ROWSMARK")) << filled.toStdString();
    EXPECT_TRUE(filled.contains("1002\t99.50")) << filled.toStdString();
    EXPECT_LT(filled.indexOf("ROWSMARK"), filled.indexOf("1002"));
    EXPECT_LT(filled.indexOf("1002"), filled.indexOf("Итого"));
}

// Values written into merged and coloured cells keep the merge and the colour; a placed copy keeps merges, cell
// formats and texts, and can be laid out (a merged cell holding text once broke the layout of a table copied as
// one fragment).
TEST(ReportTableBuiltins, PlacedTableKeepsMergesAndLaysOut) {
    ScriptRunner r;
    r.Run("CREATETABLE(5, 3)\nMERGECELLS(1, 1, 0, 1, 2)\nMERGECELLS(1, 0, 1, 2, 1)\n"
          "SETVALUECELL(1, 1, 0, \"слито\")\nSETVALUECELL(1, 0, 1, \"шапка\", 13, .T.)\nSETFONTCELL(1, 3, 2, 255)\n"
          "SETVALUECELL(1, 3, 2, \"фон\")");
    QTextTable* own = ReportTable(r.an, 1);
    EXPECT_EQ(own->cellAt(1, 0).rowSpan(), 2);
    EXPECT_EQ(own->cellAt(0, 1).columnSpan(), 2);
    EXPECT_EQ(own->cellAt(3, 2).format().background().color(), QColor(255, 0, 0));
    ASSERT_EQ(AppendCreatedReportTables(r.an), 1);
    Document& work = ReportDocument(r.an);
    ASSERT_EQ(work.Tables().size(), 1);
    QTextTable* t = work.Tables()[0];
    EXPECT_GT(work.Text().documentLayout()->documentSize().height(), 0);
    EXPECT_EQ(t->cellAt(1, 0).rowSpan(), 2);
    EXPECT_EQ(t->cellAt(0, 1).columnSpan(), 2);
    EXPECT_EQ(CellText(t, 1, 0), "слито");
    EXPECT_EQ(CellText(t, 0, 1), "шапка");
    EXPECT_EQ(CellCharFormat(t, 0, 1).fontPointSize(), 13);
    EXPECT_EQ(t->cellAt(3, 2).format().background().color(), QColor(255, 0, 0));
    EXPECT_EQ(TableProperty(t, TableBorderColor).toInt(), 0x808080);
}
