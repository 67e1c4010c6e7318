// A long document is laid out for printing in slices; its pages must be the pages of the document laid out whole.
#include "platform/richdoc/writers.h"
#include "support/tools.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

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

void BuildLongDocument(Document& doc) {
    doc.page.pageNumbering = true;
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
