// A long document is laid out for printing in slices; its pages must be the pages of the document laid out whole.
#include "platform/richdoc/code_picture.h"
#include "platform/richdoc/writers.h"
#include "support/tools.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPrinter>
#include <QDir>
#include <QTemporaryDir>

#include <functional>
#include <stdexcept>

using namespace richdoc;

namespace {

// Rows of a table with fixed column widths: texts of one to three lines, and every eleventh row a cell merged down
// over three rows, so that pages break inside row groups and beside them.
void AddFixedTable(Document& doc, int rows, const QString& tag) {
    QTextTable* t = doc.AddTable(rows, 4);
    const int widths[] = {60, 220, 140, 90};
    for (int c = 0; c < 4; ++c) SetColumnWidth(t, c, widths[c]);
    for (int r = 0; r < rows; ++r) {
        AddCellText(doc, t, r, 0, QStringLiteral("%1-%2").arg(tag).arg(r + 1), 0, 0);
        QString name = QStringLiteral("Иванов Иван Иванович, %1").arg(r + 1);
        if (r % 5 == 2) name += QStringLiteral(", улица Ленина, дом %1, квартира %2, второй подъезд").arg(r % 40).arg(r);
        if (r % 13 == 6) name += QStringLiteral("\nпримечание к строке %1\nи ещё одна строка").arg(r + 1);
        AddCellText(doc, t, r, 1, name, 0, 0);
        AddCellText(doc, t, r, 3, QStringLiteral("%1.%2").arg(1000 + 7 * r).arg(r % 100, 2, 10, QLatin1Char('0')), 0, 2);
    }
    for (int r = 0; r + 3 <= rows; r += 11) {
        AddCellText(doc, t, r, 2, QStringLiteral("группа %1\nпять строк\nна три\nстроки\nтаблицы").arg(r / 11 + 1), 0, 0);
        MergeCells(t, r, 2, 1, 3);
    }
}

// The long document; with the page line ("page N of M") its slices are all laid out before the first page is
// painted, without it they are laid out on other threads while the pages are painted.
void BuildLongDocument(Document& doc, bool pageLine = true) {
    doc.page.pageNumbering = pageLine;
    doc.page.header = QStringLiteral("Реестр для проверки страниц");
    doc.page.footer = QStringLiteral("Конец страницы");
    doc.AddParagraph(QStringLiteral("Реестр лицевых счетов"), 1, 1);
    AddFixedTable(doc, 260, QStringLiteral("А"));
    doc.AddParagraph(QStringLiteral("После первой таблицы"), 0, 0);
    doc.AddPageBreak();
    doc.AddParagraph(QStringLiteral("С новой страницы"), 0, 0);
    // A table whose widths follow its content is laid out whole.
    QTextTable* loose = doc.AddTable(90, 3);
    for (int r = 0; r < 90; ++r)
        for (int c = 0; c < 3; ++c)
            AddCellText(doc, loose, r, c, QStringLiteral("свободная %1.%2%3").arg(r + 1).arg(c + 1)
                                              .arg(r % 9 == 4 ? QStringLiteral(" с длинным текстом ячейки") : QString()),
                        0, 0);
    for (int p = 0; p < 25; ++p)
        doc.AddParagraph(QStringLiteral("Абзац %1: ").arg(p + 1) +
                             QStringLiteral("текст, который переносится на несколько строк страницы. ").repeated(p % 6 + 1),
                         0, 0);
    AddFixedTable(doc, 140, QStringLiteral("Б"));
    doc.AddPageBreak();
    AddFixedTable(doc, 75, QStringLiteral("В"));
    doc.AddParagraph(QStringLiteral("Итого по реестру"), 1, 0);
}

// Groups of paragraphs, each starting on a page of its own, with a code drawing and a picture in every group: at
// small slice sizes nearly every slice starts at a page break, and the slices laid out on other threads show codes
// and pictures.
void BuildPagesWithBreaks(Document& doc) {
    CodeDrawing code;
    code.units = QSizeF(25, 25);
    code.size = QSizeF(120, 120);
    code.module = 1;
    for (int i = 0; i < 25; ++i)
        for (int j = 0; j < 25; ++j)
            if ((i * 7 + j * 3) % 5 < 2) code.dark.append(QRectF(j, i, 1, 1));
    QImage picture(40, 24, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    for (int g = 0; g < 14; ++g) {
        if (g > 0) doc.AddPageBreak();
        doc.AddParagraph(QStringLiteral("Квитанция %1").arg(g + 1), 1, 0);
        QTextCursor at(&doc.Text());
        at.movePosition(QTextCursor::End);
        InsertCode(doc, at, code);
        doc.InsertPicture(at, picture, 40, 24);
        for (int p = 0; p < g % 4 + 2; ++p)
            doc.AddParagraph(QStringLiteral("Строка %1 группы %2: ").arg(p + 1).arg(g + 1) +
                                 QStringLiteral("начислено, оплачено, к оплате. ").repeated(p % 3 + 1),
                             0, 0);
    }
}

// The pages painted on a printer writing PDF, as pictures at 150 dots per inch. (Its 1200 dots per inch make the
// offsets of the later pages of a text laid out whole large enough for the PDF's numbers to round them off, which
// shows in the odd pixel of a coarse picture.)
QList<QImage> PrintedPictures(const Document& doc, const QString& pdf, int sliceUnits, QString* log) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageLayout(PageLayoutOf(doc.page));
    PaintOptions options;
    options.sliceUnits = sliceUnits;
    if (!PaintPages(doc, printer, options, log)) return {};
    return PdfPictures(pdf, 150, log);
}

QStringList PagesOf(const Document& doc, const QTemporaryDir& dir, int sliceUnits, QString* log) {
    const QString pdf = dir.filePath(QStringLiteral("slices-%1.pdf").arg(sliceUnits));
    PaintOptions options;
    options.sliceUnits = sliceUnits;
    QString error;
    if (!WritePdf(doc, pdf, &error, options)) {
        *log = error;
        return {};
    }
    return PdfPages(pdf, log);
}

}  // namespace

TEST(PagedSlices, ALongDocumentLaidOutInSlicesHasTheWholeDocumentsPages) {
    Document doc;
    BuildLongDocument(doc);
    QTemporaryDir dir;
    QString log;
    const QStringList whole = PagesOf(doc, dir, 1000000, &log);
    ASSERT_GT(whole.size(), 15) << log.toStdString();
    EXPECT_EQ(PageCount(doc), whole.size());
    EXPECT_TRUE(whole.back().contains(QStringLiteral("Итого по реестру")));
    // Slices of a few parts cut the document at nearly every page; larger ones at fewer.
    for (const int units : {3, 8, 29, 150}) {
        const QStringList sliced = PagesOf(doc, dir, units, &log);
        ASSERT_EQ(sliced.size(), whole.size()) << units << " " << log.toStdString();
        for (int p = 0; p < whole.size(); ++p)
            EXPECT_EQ(sliced[p], whole[p]) << "slices of " << units << ", page " << p + 1;
    }
}

// Laid out on other threads ahead of the painting, slice by slice as the pages are painted, a document has the pages
// it has laid out whole, as pictures and as text: long tables and paragraphs, slices starting at page breaks, codes
// and pictures; on a PDF writer and on a printer.
TEST(PagedSlices, PagesLaidOutAheadOnOtherThreadsAreTheWholeDocumentsPages) {
    struct Case {
        const char* name;
        std::function<void(Document&)> build;
        std::vector<int> units;
        bool printed;  // also on a printer, at the first size
    };
    const Case cases[] = {
        {"long document", [](Document& d) { BuildLongDocument(d, false); }, {3, 150}, false},
        {"page breaks, codes and pictures", BuildPagesWithBreaks, {2, 9}, true},
    };
    QTemporaryDir dir;
    QString log;
    for (const Case& c : cases) {
        Document doc;
        c.build(doc);
        const QString wholePdf = dir.filePath(QStringLiteral("whole.pdf"));
        PaintOptions whole;
        whole.sliceUnits = 1000000;
        ASSERT_TRUE(WritePdf(doc, wholePdf, &log, whole)) << c.name;
        const QStringList wholeText = PdfPages(wholePdf, &log);
        const QList<QImage> wholePictures = PdfPictures(wholePdf, 40, &log);
        ASSERT_GT(wholePictures.size(), 10) << c.name << " " << log.toStdString();
        ASSERT_EQ(wholeText.size(), wholePictures.size()) << c.name;
        for (const int units : c.units) {
            const QStringList text = PagesOf(doc, dir, units, &log);
            const QList<QImage> pictures = PdfPictures(dir.filePath(QStringLiteral("slices-%1.pdf").arg(units)), 40, &log);
            ASSERT_EQ(pictures.size(), wholePictures.size()) << c.name << ", slices of " << units << " " << log.toStdString();
            for (int p = 0; p < pictures.size(); ++p) {
                EXPECT_EQ(text[p], wholeText[p]) << c.name << ", slices of " << units << ", page " << p + 1;
                EXPECT_TRUE(pictures[p] == wholePictures[p]) << c.name << ", slices of " << units << ", page " << p + 1;
            }
        }
        if (!c.printed) continue;
        const QList<QImage> printedWhole = PrintedPictures(doc, dir.filePath(QStringLiteral("printed-whole.pdf")), 1000000, &log);
        const QList<QImage> printed = PrintedPictures(doc, dir.filePath(QStringLiteral("printed.pdf")), c.units.front(), &log);
        ASSERT_EQ(printed.size(), wholePictures.size()) << c.name << " " << log.toStdString();
        ASSERT_EQ(printedWhole.size(), printed.size()) << c.name;
        for (int p = 0; p < printed.size(); ++p)
            EXPECT_TRUE(printed[p] == printedWhole[p]) << c.name << ", printed page " << p + 1;
    }
}

// Painting that ends part way (the caller's progress throws at the fifth page) or never starts (a file that
// cannot be written) leaves nothing running: the threads laying out slices end with their slices, and the next
// document is written whole and right.
TEST(PagedSlices, PaintingEndedPartWayLeavesNothingBehind) {
    Document doc;
    BuildLongDocument(doc, false);
    QTemporaryDir dir;
    PaintOptions options;
    options.sliceUnits = 8;
    options.progress = [](int page, int) {
        if (page == 5) throw std::runtime_error("stop");
    };
    EXPECT_THROW(WritePdf(doc, dir.filePath(QStringLiteral("stopped.pdf")), nullptr, options), std::runtime_error);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());  // no part of it is left
    QString error;
    PaintOptions quiet;
    quiet.sliceUnits = 8;
    EXPECT_FALSE(WritePdf(doc, dir.filePath(QStringLiteral("no/such/folder/x.pdf")), &error, quiet));
    EXPECT_FALSE(error.isEmpty());
    QString log;
    int pages = 0, last = 0;
    options.progress = [&](int page, int count) {
        ++pages;
        last = count;
        EXPECT_GE(count, page);
    };
    const QString pdf = dir.filePath(QStringLiteral("after.pdf"));
    ASSERT_TRUE(WritePdf(doc, pdf, &log, options)) << log.toStdString();
    const QStringList written = PdfPages(pdf, &log);
    EXPECT_EQ(written.size(), pages);
    EXPECT_EQ(last, pages);  // the count is exact by the last page
    EXPECT_TRUE(written.back().contains(QStringLiteral("Итого по реестру")));
}
