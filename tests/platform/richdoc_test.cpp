// Rich-text documents: building, the container, the writers checked by independent readers, the RTF reader and the
// placeholder work of reports.
#include "platform/codepage.h"
#include "platform/richdoc/code_picture.h"
#include "platform/richdoc/container.h"
#include "platform/richdoc/fonts.h"
#include "platform/richdoc/pictures.h"
#include "platform/richdoc/rtf_reader.h"
#include "platform/richdoc/writer_util.h"
#include "platform/richdoc/writers.h"
#include "platform/xlsx/workbook.h"
#include "support/sample_documents.h"
#include "support/tools.h"

#include <gtest/gtest.h>
#include <QRegularExpression>

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSemaphore>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextObjectInterface>

#include <memory>

using namespace richdoc;

namespace {

// The left half is red and the blue square sits to the right of it, so a mirrored copy differs
// from the original; the insertion test tells two pictures apart by this. The white fill is needed
// because a new QImage holds uninitialised pixels. The RGB32 format is the one the tests convert
// to before comparing.
QImage TestPicture() {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(0, 0, 20, 20, Qt::red);
    p.fillRect(20, 5, 10, 10, Qt::blue);
    return image;
}

// A document with every kind of content: styled paragraphs, a table with a column span and a row span, a picture,
// a page break and a page set-up.
void BuildSample(Document& doc) {
    // Page values are set away from one another (left margin 25, top 15) so that a reader which
    // swaps or drops one of them shows up in the page comparison.
    doc.page.landscape = true;
    doc.page.marginLeft = 25;
    doc.page.marginTop = 15;
    doc.page.header = QStringLiteral("Шапка");
    doc.page.pageNumbering = true;
    doc.page.pageNumberPrefix = QStringLiteral("01.02.2026 10:00");
    doc.page.generated = true;
    doc.AddParagraph(QStringLiteral("Ведомость начислений"), 1, 1);
    TextStyle red;
    red.color = Qt::red;
    red.italic = true;
    red.size = 11;
    // Styles are referred to by number: the sheet gives back the number of an equal style or adds
    // this one, and the run below is written with it.
    const int redNo = doc.FindOrAddStyle(red);
    doc.AddParagraph(QStringLiteral("Лицевой счёт "), 0, 0);
    // AddText continues the paragraph opened by the call before it, so this paragraph has two runs
    // of different styles and checks that styles are kept per run, not per paragraph.
    doc.AddText(QStringLiteral("№ 125"), redNo);
    QTextTable* t = doc.AddTable(4, 3);
    // The two numbers after the text are the text style and then the paragraph style, as in
    // AddParagraph.
    AddCellText(doc, t, 0, 0, QStringLiteral("Услуга"), 3, 1);
    AddCellText(doc, t, 0, 2, QStringLiteral("Сумма"), 3, 1);
    AddCellText(doc, t, 1, 0, QStringLiteral("Отопление"), 0, 0);
    AddCellText(doc, t, 1, 1, QStringLiteral("Гкал"), 0, 0);
    AddCellText(doc, t, 1, 2, QStringLiteral("1200.50"), 0, 2);
    AddCellText(doc, t, 2, 0, QStringLiteral("Вода"), 0, 0);
    AddCellText(doc, t, 2, 1, QStringLiteral("м3"), 0, 0);
    AddCellText(doc, t, 2, 2, QStringLiteral("310.00"), 0, 2);
    AddCellText(doc, t, 3, 0, QStringLiteral("Итого"), 2, 0);
    AddCellText(doc, t, 3, 2, QStringLiteral("1510.50"), 2, 2);
    // MergeCells takes the column count before the row count, the reverse of
    // QTextTable::mergeCells: 2, 1 here is two columns wide and one row high, covering (0,0) and
    // (0,1).
    EXPECT_TRUE(MergeCells(t, 0, 0, 2, 1));  // header over two columns
    // One column by two rows from (2,2) covers (3,2) as well, and both cells already hold an
    // amount, so the sample also carries a merged cell with the text of more than one cell.
    EXPECT_TRUE(MergeCells(t, 2, 2, 1, 2));  // last amount over two rows
    SetColumnWidth(t, 0, 200);
    // The three colour channels are equal, so the value reads the same whichever of red and blue
    // comes first in the number.
    SetCellBackground(t, 3, 0, 0xC0C0C0);
    SetTableProperty(t, TableBorderLightColor, 0x808080);
    doc.AddParagraph(QStringLiteral("Подпись"), 0, 2);
    doc.AddPicture(TestPicture(), 80, 40);
    // The break is not an item of its own: it ends up as a page-break-before on the paragraph
    // added next, which is why a paragraph must follow it.
    doc.AddPageBreak();
    doc.AddParagraph(QStringLiteral("Вторая страница"), 0, 0);
}

// One cell as the tests compare it: its origin in the grid, its spans and its text, with no
// formatting.
struct CellShape {
    int row, col, rowSpan, colSpan;
    QString text;
    // Memberwise equality lets whole lists of cells be compared in one EXPECT_EQ.
    bool operator==(const CellShape&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and prints the cells of a failed comparison
// readably instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const CellShape& c) {
    return os << "(" << c.row << "," << c.col << " span " << c.rowSpan << "x" << c.colSpan << " '"
              << c.text.toStdString() << "')";
}

// Lists the cells in row order, each merged cell once, so tables of two documents can be compared
// whatever their formatting.
QList<CellShape> Shape(QTextTable* t) {
    QList<CellShape> out;
    for (int r = 0; r < t->rows(); ++r)
        for (int c = 0; c < t->columns(); ++c) {
            const QTextTableCell cell = t->cellAt(r, c);
            // Qt returns the same merged cell for every grid position it covers, with the row and
            // column of its origin. For a header over (0,0) and (0,1), the position (0,1) reports
            // column 0 and is skipped.
            if (cell.row() == r && cell.column() == c)
                out.append({r, c, cell.rowSpan(), cell.columnSpan(), CellText(t, r, c)});
        }
    return out;
}

}  // namespace


TEST(RichDocument, ParagraphsCellsAndStylesAreBuiltAtTheEnd) {
    Document doc;
    EXPECT_TRUE(doc.IsEmpty());
    doc.AddParagraph(QStringLiteral("Первая"), 1, 1);
    QTextTable* t = doc.AddTable(2, 2);
    // Added before the cells are filled, so the cell texts below must go into the table and not to
    // the end of the document.
    doc.AddParagraph(QStringLiteral("После таблицы"), 0, 0);
    AddCellText(doc, t, 0, 0, QStringLiteral("а"), 0, 0);
    AddCellText(doc, t, 0, 0, QStringLiteral("б\nв"), 3, 2);  // continues the paragraph, then a new one
    EXPECT_EQ(CellText(t, 0, 0), QStringLiteral("аб\nв"));
    // Cells of a row are parted by a tab and rows end with CR LF. A paragraph break inside a cell
    // becomes a blank, so "аб" and "в" stay on the row's line; the second row has two empty cells
    // and is a lone tab.
    EXPECT_EQ(PlainText(doc), QStringLiteral("Первая\r\nаб в\t\r\n\t\r\nПосле таблицы\r\n"));
    EXPECT_EQ(doc.Text().firstBlock().blockFormat().alignment(), Qt::AlignHCenter);

    QTextCursor c(&doc.Text());
    // A cursor's character format is that of the character before it, so position 1 reads the
    // first letter; the same step is used wherever a style is read below.
    c.setPosition(1);
    EXPECT_EQ(doc.StyleNoAt(c), 1);
    // A style equal to one of the sheet is reused; a new one is added, marked as not standard.
    TextStyle bold = doc.Style(0);
    bold.bold = true;
    EXPECT_EQ(doc.FindOrAddStyle(bold), 2);  // the first style of the sheet that looks so
    bold.size = 17;
    const int added = doc.FindOrAddStyle(bold);
    // A new style takes a number above those in use, so the numbers already stored in the text
    // keep their meaning.
    EXPECT_EQ(added, doc.textStyles.lastKey());
    EXPECT_FALSE(doc.Style(added).standard);
    // The added style is now found as an equal one; looking it up again must not grow the sheet.
    EXPECT_EQ(doc.FindOrAddStyle(bold), added);
}

TEST(RichDocument, MergesInsideTheTableAndAcrossNoOtherMerge) {
    Document doc;
    QTextTable* t = doc.AddTable(3, 3);
    // Two columns from column 2 would need column 3, while a table of three columns ends at 2.
    EXPECT_FALSE(MergeCells(t, 2, 2, 2, 1));  // beyond the last column
    EXPECT_FALSE(MergeCells(t, -1, 0, 1, 1));
    EXPECT_TRUE(MergeCells(t, 0, 0, 2, 2));
    EXPECT_FALSE(MergeCells(t, 1, 1, 2, 1));  // crosses the merged block
    // Column 2 is untouched by the 2 x 2 block, so it can still be merged over all three rows; the
    // refused attempts before it must have changed nothing.
    EXPECT_TRUE(MergeCells(t, 0, 2, 1, 3));
    // A covered position answers with the origin of its merged cell: (1,1) lies in the block that
    // starts in row 0.
    EXPECT_EQ(t->cellAt(1, 1).row(), 0);
    EXPECT_EQ(t->cellAt(2, 2).rowSpan(), 3);
}

// Documents name Windows families; the test program maps them at start as the program does, so pagination does
// not depend on which other fonts (URW, DejaVu, Noto) the machine has.
TEST(RichDocument, WindowsFontFamiliesResolveToTheirMetricCompatibleLiberationFamilies) {
    for (const auto& [windowsFamily, liberation] : MetricCompatibleFamilies()) {
        // QFontInfo tells the family really used after substitution, while QFont::family would
        // only repeat the name asked for.
        const QFont font(windowsFamily, 10);
        EXPECT_EQ(QFontInfo(font).family(), liberation) << windowsFamily.toStdString();
    }
    // Installing the mapping twice keeps one substitute per family.
    InstallDocumentFontSubstitutions();
    // Qt appends to a family's substitutes when they are inserted again, so a repeated
    // installation could otherwise leave duplicates here.
    EXPECT_EQ(QFont::substitutes(QStringLiteral("Arial")).size(), 1);
}

TEST(RichDocument, AHundredAndThirtyRowTableIsLaidOutToPdfOnThreePagesWithThePageLine) {
    Document doc;
    doc.page.pageNumbering = true;
    doc.AddParagraph(QStringLiteral("Реестр оплат"), 1, 1);
    AddRegisterRows(doc, 130);
    // Checked before writing, so a wrong page count is told apart from a fault in the PDF. The
    // count must be exact because the page lines below name it as the total.
    ASSERT_EQ(PageCount(doc), 3);
    QTemporaryDir dir;
    const QString pdf = dir.filePath("register.pdf");
    QString error;
    ASSERT_TRUE(WritePdf(doc, pdf, &error)) << error.toStdString();
    QString log;
    // With -layout pdftotext keeps the text of a table row together on one line instead of giving
    // the cells in the order they were drawn.
    ASSERT_TRUE(RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, dir.filePath("register.txt")}, &log))
        << log.toStdString();
    const QString text = ReadUtf8(dir.filePath("register.txt"));
    // pdftotext ends every page with a form feed, so the split leaves an empty piece after the
    // last page; skipping empty parts drops it and the number of parts equals the number of pages.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 3) << text.toStdString();
    for (int p = 0; p < 3; ++p)
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Лист %1 из 3").arg(p + 1))) << pages[p].toStdString();
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Реестр оплат")));
    // The blank after the number keeps "Строка 10" and "Строка 100" from passing for row 1.
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Строка 1 ")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("Строка 130")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("229.50")));
    // Looks for every row, since one lost at a page boundary would leave the page count and the
    // first and last rows as they should be. The white space asked for after the number again
    // separates row 1 from rows 10 and 100.
    for (int r = 1; r <= 130; ++r)
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Строка %1\\s").arg(r)))) << r;
}

TEST(RichDocument, TheContainerKeepsTextStylesTablesPicturesAndPageSetUp) {
    Document doc;
    BuildSample(doc);
    const QByteArray bytes = SaveContainer(doc);
    ASSERT_EQ(DetectFormat(bytes), DocFormat::Container);

    Document back;
    // Loaded into a fresh document, so nothing found below can be left over from the one that was
    // saved.
    const LoadResult r = LoadDocument(bytes, back);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(PlainText(back), PlainText(doc));
    EXPECT_TRUE(back.page == doc.page);
    EXPECT_TRUE(back.textStyles == doc.textStyles);
    EXPECT_TRUE(back.paraStyles == doc.paraStyles);

    // Every run keeps its style.
    auto styles = [](const Document& d) {
        // Pairs of a run's text and its style number, in document order; the runs inside table
        // cells are included because the walk goes over all the blocks of the document.
        QList<QPair<QString, int>> out;
        for (QTextBlock b = d.Text().begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                // QTextCursor takes only a non-const document; the cast is used for reading and
                // nothing is edited through it.
                QTextCursor c(const_cast<QTextDocument*>(&d.Text()));
                // One past the start of the run: at the start itself the cursor would report the
                // format of the character before it, which belongs to the previous run.
                c.setPosition(it.fragment().position() + 1);
                out.append({it.fragment().text(), d.StyleNoAt(c)});
            }
        return out;
    };
    EXPECT_EQ(styles(back), styles(doc));

    ASSERT_EQ(back.Tables().size(), 1);
    QTextTable* t = back.Tables()[0];
    // Compares spans as well as texts, so a merged cell that came back as separate cells fails
    // even when the plain text is the same.
    EXPECT_EQ(Shape(t), Shape(doc.Tables()[0]));
    EXPECT_EQ(TableProperty(t, TableBorderLightColor).toInt(), 0x808080);
    EXPECT_EQ(t->format().columnWidthConstraints().value(0), QTextLength(QTextLength::FixedLength, 200));
    EXPECT_EQ(t->cellAt(3, 0).format().background().color(), QColor(0xC0, 0xC0, 0xC0));
    EXPECT_EQ(t->cellAt(1, 2).format().toBlockFormat().alignment(), doc.Tables()[0]->cellAt(1, 2).format().toBlockFormat().alignment());

    const auto pictures = Pictures(back.Text());
    ASSERT_EQ(pictures.size(), 1);
    // QImage equality also compares the pixel format, and a decoded picture may come back in
    // another one, so it is converted before the pixels are compared.
    EXPECT_EQ(pictures.first().convertToFormat(QImage::Format_RGB32), TestPicture());

    // The page break stays before the last paragraph.
    EXPECT_TRUE(back.Text().lastBlock().blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
}

TEST(RichDocument, TheContainerKeepsTheParagraphsAroundTablesOverRepeatedSaves) {
    // A table whose last cell holds text, followed by text; by an empty paragraph and text; closing the document.
    for (int variant = 0; variant < 3; ++variant) {
        // Variant 0 has text right after the table, variant 1 an empty paragraph between them,
        // variant 2 nothing after the table. Qt keeps a block after every table in any case, and
        // the container must tell that one from a paragraph that was written.
        Document doc;
        doc.AddParagraph(QStringLiteral("Шапка"), 1, 1);
        QTextTable* t = doc.AddTable(2, 3);
        AddCellText(doc, t, 0, 0, QStringLiteral("а"), 0, 0);
        AddCellText(doc, t, 1, 2, QStringLiteral("100.00"), 0, 2);
        if (variant == 1) doc.AddParagraph(QString(), 0, 0);
        if (variant < 2) doc.AddParagraph(QStringLiteral("Подвал"), 2, 0);
        const QString expected = PlainText(doc);
        Document back;
        back.CopyFrom(doc);
        // Each round saves what the previous one loaded, so a paragraph gained or lost in a save
        // adds up instead of passing unnoticed after a single one.
        for (int round = 0; round < 3; ++round) {
            Document next;
            ASSERT_TRUE(LoadDocument(SaveContainer(back), next).ok);
            back.CopyFrom(next);
        }
        EXPECT_EQ(PlainText(back), expected) << variant;
        if (variant == 0) {
            // Reads the style at the very end, in the text after the table, where the style of the
            // last cell (0) could slip in instead of 2.
            QTextCursor c(&back.Text());
            c.movePosition(QTextCursor::End);
            EXPECT_EQ(back.StyleNoAt(c), 2);
        }
    }
}

TEST(RichDocument, AWorkbookOfADocumentKeepsCellsMergesNumbersAndThePage) {
    Document doc;
    doc.page.landscape = true;
    doc.AddParagraph(QStringLiteral("Ведомость"), 1, 1);
    QTextTable* t = doc.AddTable(3, 3);
    AddCellText(doc, t, 0, 0, QStringLiteral("Счёт и сумма"), 3, 1);
    EXPECT_TRUE(MergeCells(t, 0, 0, 2, 1));
    // Leading zeros would be lost in a number, so this text must stay text although it is all
    // digits.
    AddCellText(doc, t, 1, 0, QStringLiteral("007123"), 0, 0);
    AddCellText(doc, t, 1, 1, QStringLiteral("1510.50"), 0, 2);
    // Twenty digits are more than a double can hold exactly (about 15 to 17), so as a number the
    // account would come back with other final digits.
    AddCellText(doc, t, 2, 0, QStringLiteral("12345678901234567890"), 0, 0);
    AddCellText(doc, t, 2, 1, QStringLiteral("-7"), 0, 2);
    doc.AddParagraph(QStringLiteral("Подпись"), 0, 0);
    QTemporaryDir dir;
    QString written, error;
    // The name asked for ends in .xls, but the file is written in the newer format under .xlsx;
    // the caller must go on with the name returned in `written`, not with its own.
    ASSERT_TRUE(WriteXlsxFile(doc, dir.filePath("sheet.xls"), &written, &error)) << error.toStdString();
    EXPECT_EQ(written, dir.filePath("sheet.xlsx"));
    auto book = xlsx::Workbook::Open(written);
    xlsx::Worksheet* sheet = book->Sheet(0);
    // Rows of the sheet follow the document: the title is row 0, the table's three rows are 1 to
    // 3, and the closing paragraph is row 4. Table row 1 is therefore sheet row 2.
    EXPECT_EQ(sheet->Value(0, 0).text, QStringLiteral("Ведомость"));
    EXPECT_EQ(sheet->Value(1, 0).text, QStringLiteral("Счёт и сумма"));
    // Codes with leading zeros and long account numbers stay texts; plain decimals become numbers.
    EXPECT_EQ(sheet->Value(2, 0).kind, xlsx::CellKind::Text);
    EXPECT_EQ(sheet->Value(2, 0).text, QStringLiteral("007123"));
    EXPECT_EQ(sheet->Value(2, 1).kind, xlsx::CellKind::Number);
    EXPECT_DOUBLE_EQ(sheet->Value(2, 1).number, 1510.5);
    // The number format keeps the two decimals of the text: without it 1510.50 would be shown as
    // 1510.5.
    EXPECT_EQ(sheet->NumberFormat(2, 1), QStringLiteral("0.00"));
    EXPECT_EQ(sheet->Value(3, 0).kind, xlsx::CellKind::Text);
    EXPECT_DOUBLE_EQ(sheet->Value(3, 1).number, -7);
    EXPECT_EQ(sheet->Value(4, 0).text, QStringLiteral("Подпись"));
    // One merge for the one merged header; plain paragraphs and single cells make none.
    ASSERT_EQ(sheet->Merges().size(), 1u);
    EXPECT_EQ(sheet->Merges()[0].firstRow, 1);
    EXPECT_EQ(sheet->Merges()[0].lastColumn, 1);
    // The header was written with text style 3, whose boldness must reach the cell's font.
    EXPECT_TRUE(sheet->Font(1, 0).bold.value_or(false));
}

TEST(RichDocument, OldAndUnknownBlobsAreReportedNotShownEmpty) {
    struct Case {
        QByteArray bytes;
        DocFormat format;
    } cases[] = {
        {QByteArray("-8 1 0\r\n0 0 0 0 0\r\nTRVStyle\r\n"), DocFormat::OldFormat},
        {QByteArray("-9 2 0 0 0\r\n1 2 3\r\n"), DocFormat::OldFormat},
        {QByteArray("\x01\x02garbage", 9), DocFormat::Unknown},
        {QByteArray("PK\x03\x04 some other archive", 24), DocFormat::Unknown},
    };
    // The beginning of the bytes alone is not enough for a container: the last case has the
    // signature of a ZIP archive and is still unknown.
    for (const Case& c : cases) {
        Document doc;
        // The document starts with text, so a load is also tried on a target that is not empty.
        doc.AddParagraph(QStringLiteral("прежний текст"), 0, 0);
        EXPECT_EQ(DetectFormat(c.bytes), c.format) << c.bytes.toStdString();
        const LoadResult r = LoadDocument(c.bytes, doc);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());
        if (c.format == DocFormat::OldFormat) {
            EXPECT_EQ(r.error, OldFormatMessage());
        }
    }
    EXPECT_TRUE(OldFormatMessage().contains(QStringLiteral("старом формате")));
    Document empty;
    // No bytes at all count as an empty document and not as a failure, so a field that was never
    // filled can be opened.
    EXPECT_TRUE(LoadDocument(QByteArray(), empty).ok);
}

TEST(RichDocument, RtfAndDocxAreReadByLibreOfficeWithTheSameTextAndCells) {
    Document doc;
    BuildSample(doc);
    // Ω needs an escape beyond the code page, and braces and the backslash are control characters
    // in RTF: unescaped, they would open a group or a command and swallow text.
    doc.AddParagraph(QStringLiteral("Знак вне кодовой страницы: Ω, и скобки {\\}"), 0, 0);
    QTemporaryDir dir;
    QString error;
    // The two files have different base names because the converted files are named after them:
    // both become .txt in the same folder, and equal names would overwrite one another.
    ASSERT_TRUE(WriteRtfFile(doc, dir.filePath("ours_rtf.rtf"), &error)) << error.toStdString();
    ASSERT_TRUE(WriteDocxFile(doc, dir.filePath("ours_docx.docx"), &error)) << error.toStdString();
    QString log;
    ASSERT_TRUE(Soffice(dir, QStringLiteral("txt:Text (encoded):UTF8"),
                        {dir.filePath("ours_rtf.rtf"), dir.filePath("ours_docx.docx")}, &log))
        << log.toStdString();
    // LibreOffice's own RTF of our document, for our reader.
    ASSERT_TRUE(Soffice(dir, QStringLiteral("rtf"), {dir.filePath("ours_docx.docx")}, &log)) << log.toStdString();

    // The text LibreOffice reads: every paragraph and every cell on a line of its own, in document order.
    QStringList expected;
    // Walks the paragraphs and tables of the root frame in document order; a table is handed over
    // whole, so its cells are expanded in the second function.
    ForEachItem(
        doc.Text().rootFrame(),
        [&](const QTextBlock& b) {
            // A picture stands in the block's text as the object replacement character, which the
            // text file has no counterpart for. Blank lines are left out on both sides.
            const QString t = b.text().remove(QChar::ObjectReplacementCharacter).trimmed();
            if (!t.isEmpty()) expected.append(t);
        },
        [&](QTextTable* t) {
            // Shape gives a merged cell once, so its text is expected once, and a cell of several
            // paragraphs gives a line for each.
            for (const CellShape& c : Shape(t))
                for (const QString& line : c.text.split(QLatin1Char('\n')))
                    if (!line.trimmed().isEmpty()) expected.append(line.trimmed());
        });
    EXPECT_EQ(NonEmptyLines(ReadUtf8(dir.filePath("out/ours_rtf.txt"))), expected);
    EXPECT_EQ(NonEmptyLines(ReadUtf8(dir.filePath("out/ours_docx.txt"))), expected);

    // Our reader on LibreOffice's RTF: the same text, the same table.
    QFile f(dir.filePath("out/ours_docx.rtf"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    Document back;
    ASSERT_TRUE(ReadRtf(f.readAll(), back, &error)) << error.toStdString();
    // The RTF read here was made from our DOCX, so a difference may come from the DOCX writer as
    // well as from the RTF reader.
    EXPECT_EQ(PlainText(back), PlainText(doc));
    ASSERT_EQ(back.Tables().size(), 1);
    EXPECT_EQ(Shape(back.Tables()[0]), Shape(doc.Tables()[0]));
    EXPECT_TRUE(back.page.landscape);
    EXPECT_EQ(Pictures(back.Text()).size(), 1);
}

TEST(RichDocument, OurRtfReadsBackThroughOurReader) {
    Document doc;
    BuildSample(doc);
    // Everything the RTF writer must treat specially in one paragraph: characters outside
    // Windows-1251, both braces, a backslash and a tab.
    doc.AddParagraph(QStringLiteral("Ω ≠ {x}\\y\tz"), 0, 0);
    const QByteArray rtf = ToRtf(doc);
    EXPECT_TRUE(rtf.contains("\\ansicpg1251"));
    // The escape holds the character's decimal code (U+03A9 is 937), and the question mark after
    // it is what a reader without Unicode shows instead.
    EXPECT_TRUE(rtf.contains("\\u937?"));  // Ω has no Windows-1251 byte
    EXPECT_TRUE(rtf.contains("\\'c2\\'e5"));  // "Ве" as Windows-1251 bytes
    Document back;
    ASSERT_EQ(DetectFormat(rtf), DocFormat::Rtf);
    ASSERT_TRUE(LoadDocument(rtf, back).ok);
    EXPECT_EQ(PlainText(back), PlainText(doc));
    EXPECT_EQ(Shape(back.Tables()[0]), Shape(doc.Tables()[0]));
    // RTF stores margins in whole twips, so the value comes back rounded and is compared with a
    // tolerance.
    EXPECT_NEAR(back.page.marginLeft, 25, 0.01);
    QTextCursor c(&back.Text());
    c.setPosition(1);
    // Compared by look and not by number, since what matters is how the first letter is shown and
    // not which number the style has in the loaded sheet.
    EXPECT_TRUE(TextStyle::FromFormat(c.charFormat()).SameLook(doc.Style(1)));
}

TEST(RichDocument, TextIsWrittenAsWindows1251OrUtf16WrappedAtEighty) {
    Document doc;
    const QString longLine = QString(QStringLiteral("слово ")).repeated(20).trimmed();  // 119 characters
    doc.AddParagraph(longLine, 0, 0);
    doc.AddParagraph(QString(90, QLatin1Char('x')), 0, 0);
    const QString text = PlainText(doc);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // Two lines for each of the two paragraphs, and an empty piece after the last CR LF.
    ASSERT_EQ(lines.size(), 5);
    // Each word takes 6 characters with its blank: 13 words make 78, so the line ends after 77 and
    // its blank is dropped. A fourteenth word would reach 83.
    EXPECT_EQ(lines[0].size(), 77);  // up to the last blank within 80
    EXPECT_EQ(lines[0] + QLatin1Char(' ') + lines[1], longLine);
    // With no blank to break at, the run is cut at 80 exactly and the remaining 10 characters go
    // to the next line.
    EXPECT_EQ(lines[2], QString(80, QLatin1Char('x')));
    EXPECT_EQ(lines[3], QString(10, QLatin1Char('x')));

    EXPECT_EQ(ToText(doc, TextEncoding::Ansi), codepage::ToCp1251(text));
    const QByteArray utf16 = ToText(doc, TextEncoding::Unicode);
    EXPECT_TRUE(utf16.startsWith("\xFF\xFE"));
    // Two bytes of byte order mark and two for each UTF-16 unit.
    EXPECT_EQ(utf16.size(), 2 + 2 * text.size());
    EXPECT_EQ(uchar(utf16[2]), 0x41);  // "с" U+0441, low byte first
    EXPECT_EQ(uchar(utf16[3]), 0x04);
}

TEST(RichDocument, HtmlIsAWindows1251PageWithPicturesBesideIt) {
    Document doc;
    doc.AddParagraph(QStringLiteral("Отчёт Ω"), 0, 0);
    doc.AddPicture(TestPicture());
    QTemporaryDir dir;
    ASSERT_TRUE(WriteHtml(doc, dir.filePath("report.html"), QStringLiteral("Demo File"), QStringLiteral("img")));
    QFile f(dir.filePath("report.html"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray html = f.readAll();
    EXPECT_TRUE(html.contains("<META content=\"text/html; charset=windows-1251\" http-equiv=Content-Type>"));
    EXPECT_TRUE(html.contains("<title>Demo File</title>"));
    // The page is Windows-1251, so Ω is written as a numeric reference (937 is U+03A9) while the
    // Cyrillic letters stay single bytes.
    EXPECT_TRUE(html.contains(codepage::ToCp1251(QStringLiteral("Отчёт")) + " &#937;"));
    // The picture is referred to by bare file name, made of the prefix given and a number, so the
    // page and its pictures can be moved together.
    EXPECT_TRUE(html.contains("src=\"img1.png\""));
    EXPECT_FALSE(QImage(dir.filePath("img1.png")).isNull());
}

TEST(RichDocument, ReplaceTextTakesWholeWordsAndKeepsTheMarkersFormat) {
    Document doc;
    doc.AddParagraph(QStringLiteral("Плательщик: "), 0, 0);
    doc.AddText(QStringLiteral("FIO"), 3);
    // Only the last FIO here is a whole word: a digit, a letter or an underscore next to the
    // marker makes it part of another one, while the full stop does not.
    doc.AddText(QStringLiteral(", FIO2, xFIO, FIO_X, FIO."), 0);
    doc.AddParagraph(QStringLiteral("FIO"), 1, 1);
    // The last argument limits the number of replacements, so the two later markers stay for the
    // next call.
    EXPECT_EQ(ReplaceText(doc, QStringLiteral("FIO"), QStringLiteral("Петров П.П."), 1), 1);
    // The replacement contains the marker itself, so the search has to go on after the inserted
    // text. The count is 2, one for each marker that was there before the call.
    EXPECT_EQ(ReplaceText(doc, QStringLiteral("FIO"), QStringLiteral("FIO FIO")), 2);  // no endless loop
    EXPECT_EQ(PlainText(doc),
              QStringLiteral("Плательщик: Петров П.П., FIO2, xFIO, FIO_X, FIO FIO.\r\nFIO FIO\r\n"));
    QTextCursor c(&doc.Text());
    // The length of the text up to "П" is the position just after that letter, so the style read
    // is that of the first inserted character.
    c.setPosition(QStringLiteral("Плательщик: П").size());
    EXPECT_EQ(doc.StyleNoAt(c), 3);  // bold, as the marker was
    c.setPosition(doc.Text().lastBlock().position() + 1);
    EXPECT_EQ(doc.StyleNoAt(c), 1);
    // An empty search text matches nowhere and replaces nothing.
    EXPECT_EQ(ReplaceText(doc, QString(), QStringLiteral("x")), 0);
}

TEST(RichDocument, TextWrittenIntoAnEmptyCellKeepsTheCellsFormat) {
    Document doc;
    QTextTable* t = doc.AddTable(2, 3);
    // Qt's own call, which takes rows before columns: one row, two columns. MergeCells in the
    // tests above has them the other way round.
    t->mergeCells(0, 0, 1, 2);
    QTextTableCellFormat back;
    back.setBackground(QColor(200, 220, 255));
    t->cellAt(1, 2).setFormat(back);
    AddCellText(doc, t, 0, 0, QStringLiteral("Заголовок"), 3, 1);
    AddCellText(doc, t, 1, 2, QStringLiteral("12.50"), 0, 2);
    EXPECT_EQ(t->cellAt(0, 0).columnSpan(), 2);
    // Writing the first text into a cell touches its block and character formats; the background
    // belongs to the cell's own format and must not be replaced with them.
    EXPECT_EQ(t->cellAt(1, 2).format().background().color(), QColor(200, 220, 255));
    EXPECT_EQ(t->cellAt(1, 2).firstCursorPosition().block().text(), QStringLiteral("12.50"));
}

TEST(RichDocument, TablesAreFoundByTheirMarkerOnly) {
    Document doc;
    doc.AddParagraph(QStringLiteral("OUTSIDE"), 0, 0);
    QTextTable* t = doc.AddTable(2, 3);
    AddCellText(doc, t, 1, 2, QStringLiteral("TAB1"), 3, 0);
    // The result gives the table, the cell, the marker's style and a cursor that selects the
    // marker, so a report can put data in its place in the same style.
    FoundTable f = FindTable(doc, QStringLiteral("TAB1"));
    EXPECT_EQ(f.table, t);
    EXPECT_EQ(f.row, 1);
    EXPECT_EQ(f.col, 2);
    EXPECT_EQ(f.styleNo, 3);
    EXPECT_EQ(f.marker.selectedText(), QStringLiteral("TAB1"));
    // A marker outside any table is still found, but with no table. Callers must check the table
    // pointer and not only the marker.
    EXPECT_EQ(FindTable(doc, QStringLiteral("OUTSIDE")).table, nullptr);
    EXPECT_FALSE(FindTable(doc, QStringLiteral("OUTSIDE")).marker.isNull());
    // Markers match as whole words, so TAB is not found inside TAB1.
    EXPECT_TRUE(FindTable(doc, QStringLiteral("TAB")).marker.isNull());
}

TEST(RichDocument, DocumentsAreInsertedAndAppendedWithTheirPictures) {
    Document part;
    part.AddParagraph(QStringLiteral("вставка"), 0, 0);
    part.AddPicture(TestPicture());
    Document target;
    // Mirrored, so that the target's own picture can be told from those inserted later.
    target.AddPicture(TestPicture().mirrored(true, false));
    target.AddParagraph(QStringLiteral("до MARK после"), 0, 0);
    QTextCursor at = FindWord(target.Text(), QStringLiteral("MARK"), QTextCursor(&target.Text()));
    ASSERT_FALSE(at.isNull());
    // Removing the selected word leaves the cursor collapsed where it stood, which is where the
    // part is inserted.
    at.removeSelectedText();
    InsertDocument(part, target, at);
    AppendDocument(part, target);
    EXPECT_TRUE(target.Text().toPlainText().contains(QStringLiteral("до вставка")));
    // The part ends with its picture, so after appending the last block begins with a picture's
    // character: no empty paragraph was left behind it.
    EXPECT_TRUE(target.Text().lastBlock().text().startsWith(QChar::ObjectReplacementCharacter));
    // Each picture keeps its own image although both documents named theirs alike.
    const auto pictures = Pictures(target.Text());
    EXPECT_EQ(pictures.size(), 3);  // the second insertion gets a name of its own as well
    int original = 0, inserted = 0;
    for (QTextBlock b = target.Text().begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                // Resolves each item by the name in its own format, so an item pointing at another
                // picture's resource is caught; the number of resources alone would not show that.
                const QImage img = Picture(target.Text(), it.fragment().charFormat().toImageFormat().name());
                if (img.convertToFormat(QImage::Format_RGB32) == TestPicture()) ++inserted;
                if (img.convertToFormat(QImage::Format_RGB32) == TestPicture().mirrored(true, false)) ++original;
            }
    EXPECT_EQ(original, 1);
    EXPECT_EQ(inserted, 2);
}

// A code's item is laid out for a paint device at the size Qt's own picture handler gives a picture item (the
// item's size scaled from 96 dots per inch to the device's), without that handler loading its picture.
TEST(RichDocument, ACodeIsLaidOutForADeviceAtThePictureItemsSize) {
    CodeDrawing drawing;
    drawing.units = QSizeF(29, 29);
    drawing.size = QSizeF(150, 150);
    drawing.dark = {QRectF(4, 4, 7, 1), QRectF(4, 5, 1, 6)};
    Document doc;
    QTextCursor at(&doc.Text());
    InsertCode(doc, at, drawing);
    // A second size that is neither square nor whole, so that width and height cannot be swapped
    // unnoticed and rounding has to agree with Qt's.
    drawing.size = QSizeF(37.4, 61.6);
    InsertCode(doc, at, drawing);
    QByteArray sink;
    QBuffer buffer(&sink);
    buffer.open(QIODevice::WriteOnly);
    // The factors are 1, 6.25 and 12.5: at 600 dots per inch 150 becomes 937.5, so fractions come
    // up in the scaled sizes too.
    for (const int dpi : {96, 600, 1200}) {
        QPdfWriter device(&buffer);
        device.setResolution(dpi);
        // Works on a copy, because the paint device and the handler are set on a document's layout
        // and would stay with it for the next resolution.
        std::unique_ptr<QTextDocument> text(doc.Text().clone());
        QAbstractTextDocumentLayout* layout = text->documentLayout();
        layout->setPaintDevice(&device);
        // Qt's handler has to be fetched before InstallCodePainter puts ours in its place for the
        // same object type.
        QTextObjectInterface* qt = layout->handlerForObject(QTextFormat::ImageObject);
        InstallCodePainter(*text);
        QTextObjectInterface* ours = layout->handlerForObject(QTextFormat::ImageObject);
        ASSERT_NE(qt, ours);
        int codes = 0;
        for (auto it = text->begin().begin(); !it.atEnd(); ++it) {
            const QTextFormat f = it.fragment().charFormat();
            // A fragment without a code gives a null drawing and is not compared; the count below
            // makes sure that both codes were.
            if (CodeOf(f).IsNull()) continue;
            ++codes;
            const int position = it.fragment().position();
            EXPECT_EQ(ours->intrinsicSize(text.get(), position, f), qt->intrinsicSize(text.get(), position, f)) << dpi;
        }
        EXPECT_EQ(codes, 2);
    }
}

// A code's drawing is stored as documents saved earlier hold it (the fields one after another as a data stream
// of Qt 6.0 writes them), and read back whole; bytes cut short anywhere are no drawing.
TEST(RichDocument, ACodesDrawingKeepsTheStoredFormAndReadsBackWhole) {
    CodeDrawing drawing;
    drawing.units = QSizeF(33, 29);
    drawing.size = QSizeF(150, 132);
    drawing.module = 1.5;
    // Many rectangles with whole and half sizes: for i = 5 it is (5, 5) of 3 x 1.5.
    for (int i = 0; i < 500; ++i) drawing.dark.append(QRectF(i % 31, i % 27, 1 + i % 3, 0.5 + i % 2));
    drawing.labels = {CodeLabel{QRectF(0, 25, 33, 4), QStringLiteral("0123 Ё"), 3.5}};
    drawing.angle = 90;
    QByteArray earlier;
    QDataStream out(&earlier, QIODevice::WriteOnly);
    // Fixes the stream version, so the stored bytes do not change with the Qt the program is built
    // with.
    out.setVersion(QDataStream::Qt_6_0);
    // Written field by field and not through ToBytes, so a change of order, type or width there
    // fails here. The labels are preceded by their count as a 32-bit number; the list of
    // rectangles writes its own.
    out << quint32(0x43444457) << quint32(1) << drawing.units << drawing.size << drawing.module << drawing.dark
        << qint32(1) << drawing.labels[0].box << drawing.labels[0].text << drawing.labels[0].pixelSize << qint32(90);
    const QByteArray bytes = drawing.ToBytes();
    EXPECT_EQ(bytes, earlier);
    const CodeDrawing back = CodeDrawing::FromBytes(earlier);
    EXPECT_EQ(back.dark, drawing.dark);
    EXPECT_EQ(back.units, drawing.units);
    EXPECT_EQ(back.size, drawing.size);
    ASSERT_EQ(back.labels.size(), 1);
    EXPECT_EQ(back.labels[0].text, drawing.labels[0].text);
    EXPECT_EQ(back.angle, 90);
    // The cuts fall after the two leading numbers, inside the first rectangle (48 bytes of fixed
    // fields and a 4-byte count come before it, so 60 is 8 bytes in), in the middle, and one byte
    // before the end, where only the angle is incomplete.
    for (const qsizetype cut : {qsizetype(8), qsizetype(60), bytes.size() / 2, bytes.size() - 1})
        EXPECT_TRUE(CodeDrawing::FromBytes(bytes.left(cut)).IsNull()) << cut;
}

// A code drawn on a worker thread: the document takes its item at its size at once, and is copied, appended to
// another, laid out and dropped while the drawing is not made yet; once it is, every reader of the copies (the
// format, the resource as a picture, the saved container, the painted page) gets exactly what a document of the
// drawing inserted at once holds.
TEST(RichDocument, ACodeDrawnOnAWorkerReadsAsTheDrawingInsertedAtOnceWhereverItWent) {
    CodeDrawing drawing;
    drawing.units = QSizeF(29, 29);
    drawing.size = QSizeF(150, 150);
    drawing.dark = {QRectF(4, 4, 7, 1), QRectF(4, 5, 1, 6), QRectF(12, 12, 3, 3), QRectF(20, 18, 5, 7)};
    QSemaphore started, go, finished;
    // The worker reports that it has begun and then blocks, which holds the code in its unfinished
    // state for as long as the test needs. The drawing is captured by value, the semaphores by
    // reference, so they must outlive the worker's use of them.
    const PendingCode code = PendingCode::Start([&started, &go, &finished, drawing] {
        started.release();
        go.acquire();
        finished.release();
        return drawing;
    });
    // Both documents are built by the same steps and differ only in how the code is inserted, so
    // any difference found later comes from the pending code.
    const auto build = [](Document& doc, const std::function<void(Document&, QTextCursor&)>& insert) {
        doc.AddParagraph(QStringLiteral("Квитанция"), 0, 0);
        QTextCursor at = doc.End();
        at.insertBlock();
        insert(doc, at);
        doc.AddParagraph(QStringLiteral("конец"), 0, 0);
    };
    Document expected;
    build(expected, [&](Document& d, QTextCursor& at) { InsertCode(d, at, drawing); });
    auto pending = std::make_unique<Document>();
    // The size is passed separately because the drawing that would give it does not exist yet, and
    // the item needs it for layout.
    build(*pending, [&](Document& d, QTextCursor& at) { InsertCode(d, at, code, drawing.PictureSize()); });
    started.acquire();  // a worker draws it and waits: nothing up to the release below may read the drawing

    EXPECT_FALSE(pending->IsEmpty());
    const QMap<QString, QVariant> held = PictureResources(pending->Text());
    EXPECT_TRUE(held.size() == 1 && IsPendingCode(held.first()));  // no ASSERT: the worker waits for the release
    Document copy, appended, appendedExpected;
    copy.CopyFrom(*pending);
    for (Document* d : {&appended, &appendedExpected}) d->AddParagraph(QStringLiteral("до"), 0, 0);
    AppendDocument(*pending, appended);
    AppendDocument(expected, appendedExpected);
    // The position of the last paragraph depends on the height of all above it, the code's item
    // included, so equal rectangles mean the item took the same room.
    const auto lastLine = [](const Document& d) {
        return d.Text().documentLayout()->blockBoundingRect(d.Text().lastBlock());
    };
    EXPECT_EQ(lastLine(copy), lastLine(expected));  // laid out at the item's size
    // The copies must hold the pending code themselves: from here on the document it was inserted
    // into is gone.
    pending.reset();  // dropped while its code is drawn
    // Until this line, reading the drawing would wait for a worker that is itself waiting for this
    // release, and the test would hang.
    go.release();

    for (const auto& [got, want] : {std::pair<const Document*, const Document*>{&copy, &expected},
                                    std::pair<const Document*, const Document*>{&appended, &appendedExpected}}) {
        int codes = 0;
        for (QTextBlock b = got->Text().begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextFormat f = it.fragment().charFormat();
                if (!f.hasProperty(CodeDrawingProperty)) continue;
                ++codes;
                // The drawing is reached in two ways, through CodeOf and below through the raw
                // property; both must give the finished bytes.
                EXPECT_EQ(CodeOf(f).ToBytes(), drawing.ToBytes());
                EXPECT_EQ(f.property(CodeDrawingProperty).toByteArray(), drawing.ToBytes());  // any reader of bytes
            }
        EXPECT_EQ(codes, 1);
        const QMap<QString, QImage> pictures = Pictures(got->Text());
        // The names must agree too, since they are written in the formats of the text and go into
        // the saved container.
        EXPECT_EQ(pictures.keys(), Pictures(want->Text()).keys());
        EXPECT_EQ(pictures.first(), drawing.Raster());
        // Compares what would be stored, so a document saved after a pending code cannot be told
        // from one that had the drawing from the start.
        EXPECT_EQ(SavedEntries(*got), SavedEntries(*want));
        const auto page = [](const Document& d) {
            QImage image(600, 400, QImage::Format_RGB32);
            // Painting covers only part of the image; without the fill the rest would be
            // uninitialised and the comparison would fail at random.
            image.fill(Qt::white);
            QPainter p(&image);
            const_cast<QTextDocument&>(d.Text()).drawContents(&p);
            return image;
        };
        EXPECT_EQ(page(*got), page(*want));
    }
    // Waits until the worker has got past its own wait, so the semaphores it refers to are not
    // left behind while it still needs them.
    finished.acquire();
}
