// The output of a register run.
#include "reports/reestr_output.h"

#include "common/lang.h"
#include "common/numbers.h"
#include "common/shell_services.h"
#include "database/report_tables.h"
#include "platform/value.h"
#include "reports/excel_fill.h"
#include "reports/reestr_pages.h"

#include <QFont>
#include <QFontMetricsF>
#include <QTextCursor>

#include <algorithm>

using namespace richdoc;

namespace {

// A set Width wins; otherwise the width is Len characters of charWidth pixels, so Len 10 at 7
// pixels gives 70.
double ColumnPixels(const TInfoColumn& c, double charWidth) { return c.Width > 0 ? c.Width : c.Len * charWidth; }

// The first summed column after the first column; -1 when none.
int FirstSummed(const TArrInfoColumn& columns) {
    // The search starts at 1 because the first column of the results row is where the label goes.
    // When only the first column is summed the answer is -1, and ResultsRow then leaves the label
    // out.
    for (int i = 1; i < columns.size(); ++i)
        if (columns[i].SumResult && columns[i].Type.trimmed().toUpper() == QLatin1String("N")) return i;
    return -1;
}

// Unlike FirstSummed this counts the first column too, so a register that sums only that one still
// gets its results row.
bool AnySummed(const TArrInfoColumn& columns) {
    for (const TInfoColumn& c : columns)
        if (c.SumResult && c.Type.trimmed().toUpper() == QLatin1String("N")) return true;
    return false;
}

// A cell's text in a style and paragraph style, its fill and border colour when given.
void PutCell(Document& doc, QTextTable* table, int row, int col, const QString& text, int styleNo, int paraNo,
             int fill = -1, int border = -1) {
    // The paragraph format is set even for an empty text, so that the cell keeps its alignment. A
    // fill or border of -1 leaves the cell's own as it is.
    QTextCursor c = table->cellAt(row, col).firstCursorPosition();
    c.setBlockFormat(doc.BlockFormat(paraNo));
    if (!text.isEmpty()) c.insertText(text, doc.CharFormat(styleNo));
    if (fill >= 0) SetCellBackground(table, row, col, quint32(fill));
    if (border >= 0) SetCellBorderColor(table, row, col, quint32(border));
}

// The head rows of one table: group captions, column captions, column numbers, and the column widths.
void WriteTableHead(Document& doc, QTextTable* table, const TReestrOutput& out) {
    const TReportDefine& d = out.Define;
    const int head = RichHeadRows(out);
    // Without group captions the column captions move up to row 0. With groups and column numbers
    // there are three head rows: groups in 0, captions in 1 and numbers in 2, which is head - 1.
    const int captionRow = out.Layout.Groups ? 1 : 0;
    const std::vector<int> spans = GroupSpans(out.Columns);
    for (int k = 0; k < out.Columns.size(); ++k) {
        const TInfoColumn& c = out.Columns[k];
        if (out.Layout.Groups) {
            // A column without a group shows its name in one cell over both the group and caption
            // rows. The last two arguments of MergeCells are columns, then rows. A grouped column
            // writes the group caption only where its run starts; the others in the run have span
            // 0 and are covered by the merge.
            if (c.Group.trimmed().isEmpty()) {
                PutCell(doc, table, 0, k, c.Name, 1, 1, d.ColorTF, d.ColorTL);
                MergeCells(table, 0, k, 1, 2);
            } else if (spans[std::size_t(k)] > 0) {
                PutCell(doc, table, 0, k, c.Group.trimmed(), 1, 1, d.ColorTF, d.ColorTL);
                if (spans[std::size_t(k)] > 1) MergeCells(table, 0, k, spans[std::size_t(k)], 1);
            }
        }
        // With a group row, ungrouped columns already have their name in row 0, in a cell that
        // reaches into this row, so only grouped ones are written here.
        if (!out.Layout.Groups || !c.Group.trimmed().isEmpty())
            PutCell(doc, table, captionRow, k, c.Name, 1, 1, d.ColorTF, d.ColorTL);
        if (d.NumColumns) PutCell(doc, table, head - 1, k, QString::number(k + 1), 1, 1, d.ColorTF, d.ColorTL);
        SetColumnWidth(table, k, int(ColumnPixels(c, out.Layout.CharWidth)));
    }
}

void PageHead(Document& doc, const TReestrOutput& out, int page) {
    // The break comes before the heading test, so pages after the first start anew even when no
    // heading is printed.
    if (page > 1) doc.AddPageBreak();
    if (out.Heading == TReestrOutput::PageHeading::None) return;
    doc.AddParagraph(RegisterPageLine(out, page), 10, 0);
    // A heading template takes the place of the titles but not of the page line above it. Without
    // a template document the titles are printed.
    if (out.Heading == TReestrOutput::PageHeading::Template && out.HeadingTemplate) {
        AppendDocument(*out.HeadingTemplate, doc);
        return;
    }
    for (const QString& title : RegisterTitles(out)) doc.AddParagraph(title, 11, 1);
}

// Styles 0 (items), 1 (head), 2 (results) from the header; 10 the page line, 11 the titles in the head's font.
void DefineStyles(Document& doc, const TReportDefine& d) {
    // This has to come first: styles 10 and 11 are copied from styles 0 and 1, which must hold the
    // header's fonts by then.
    DefineSrift(doc, d);
    TextStyle line = doc.textStyles[0];
    line.size = std::max(6, d.SizeSrift);
    line.bold = line.italic = line.underline = line.strikeOut = false;
    doc.textStyles[10] = line;
    TextStyle title = doc.textStyles[1];
    title.size = std::max(1, d.SizeSriftTitle) + 2;
    title.bold = true;
    doc.textStyles[11] = title;
}

void ResultsRow(Document& doc, QTextTable* table, int row, const TReestrOutput& out, const std::vector<double>& sums) {
    const TReportDefine& d = out.Define;
    const int first = FirstSummed(out.Columns);
    for (int k = 0; k < out.Columns.size(); ++k) {
        const TInfoColumn& c = out.Columns[k];
        const bool summed = c.SumResult && c.Type.trimmed().toUpper() == QLatin1String("N");
        QString text;
        // The length is at least 15 because a total can need more digits than the column's Len
        // allows for one value.
        if (summed) text = FormatNumberStyle(std::max<int>(c.Len, 15), c.Dec, c.Format, sums[std::size_t(k)], false);
        PutCell(doc, table, row, k, text, 2, summed ? 2 : 0, d.ColorIF, d.ColorIL);
    }
    // The label runs from the first column up to the first summed one: with first = 3 it covers
    // columns 0 to 2, which hold no sums of their own when column 0 is not summed.
    if (first > 0) {
        PutCell(doc, table, row, 0, d.MessReport, 2, 0);
        if (first > 1) MergeCells(table, row, 0, first, 1);
    }
}

}  // namespace

void PrepareLayout(TReestrOutput& out) {
    // Groups is worked out anew from the columns, so a value left from an earlier layout cannot
    // linger. RichHeadRows and the head writer depend on it, so it must be settled before a table
    // is sized.
    out.Layout.Groups = false;
    for (const TInfoColumn& c : out.Columns)
        if (!c.Group.trimmed().isEmpty()) out.Layout.Groups = true;
    QFont f(out.Define.Srift.isEmpty() ? QStringLiteral("Times New Roman") : out.Define.Srift);
    f.setPointSizeF(std::max(1, out.Define.SizeSrift));
    // The letter X in the items' font stands for one character; the floor of 1 pixel keeps widths
    // taken from Len from collapsing to nothing.
    out.Layout.CharWidth = std::max(1.0, QFontMetricsF(f).horizontalAdvance(QLatin1Char('X')));
}

QString RegisterPageLine(const TReestrOutput& out, int page) {
    const TReportDefine& d = out.Define;
    QString line;
    if (d.DateTime) line = DateTimeToText(out.StartTime);
    // With both flags set the line reads time, space, sheet word, space, number; with neither it
    // is empty.
    if (d.NumList) line = (line.isEmpty() ? QString() : line + QLatin1Char(' ')) + Lang("Sheet") + QLatin1Char(' ') + QString::number(page);
    return line;
}

QStringList RegisterTitles(const TReestrOutput& out) {
    QString title = out.Define.Caption;
    if (!out.OrgName.isEmpty()) title += QStringLiteral(" (") + out.OrgName + QStringLiteral(" )");
    QStringList titles{title};
    // The key line is left out when empty, while the period line is always added, so there are two
    // or three titles.
    if (!out.KeyText.isEmpty()) titles << out.KeyText;
    titles << out.PeriodCaption + QLatin1Char(' ');
    return titles;
}

int RichHeadRows(const TReestrOutput& out) { return 1 + (out.Layout.Groups ? 1 : 0) + (out.Define.NumColumns ? 1 : 0); }

void ApplyRegisterPage(Document& doc, const TReportDefine& d) {
    doc.page.landscape = d.Orient == 1;
    doc.page.marginLeft = d.LeftMargin;
    doc.page.marginRight = d.RightMargin;
    doc.page.marginTop = d.TopMargin;
    doc.page.marginBottom = d.BottomMargin;
    doc.page.readOnly = d.ReadOnly;
    doc.page.generated = true;
}

namespace {

// The register's text from its rows' item cells (row by row) and sums; `out` gives all but the rows.
void FillRegisterText(Document& doc, const TReestrOutput& out, int rowCount, const std::vector<QString>& cells,
                      const std::vector<double>& sums) {
    const int cols = std::max<int>(1, out.Columns.size());
    // The page sizes must add up to rowCount, since they alone decide how many of the cells are
    // used.
    const std::vector<int> pages = PageSizes(rowCount, out.Define.RowsList, out.Define.RowsFirst);
    const bool results = AnySummed(out.Columns);
    const int head = RichHeadRows(out);
    std::vector<int> align(std::size_t(out.Columns.size()));
    for (int k = 0; k < out.Columns.size(); ++k) align[std::size_t(k)] = ColumnAlign(out.Columns[k]);
    const QTextCharFormat item = doc.CharFormat(0);
    std::vector<QTextBlockFormat> blocks;
    for (int a = 0; a < 3; ++a) blocks.push_back(doc.BlockFormat(a));

    // One edit: the text is laid out once, at its end, not again after every cell.
    QTextCursor edit(&doc.Text());
    edit.beginEditBlock();
    // This index runs on across pages and is never reset, so cells must hold exactly one text per
    // column for each row. With 3 columns and 20 rows on the first page, the second page starts at
    // cell 60.
    std::size_t cell = 0;
    // A register without rows still gets one page with its head, and a results row if a column is
    // summed.
    const int pageCount = std::max<int>(1, int(pages.size()));
    for (int p = 0; p < pageCount; ++p) {
        const int count = pages.empty() ? 0 : pages[std::size_t(p)];
        const bool last = p == pageCount - 1;
        PageHead(doc, out, p + 1);
        // The table is created at its full size, with the extra row for the results only on the
        // last page.
        QTextTable* table = doc.AddTable(head + count + (last && results ? 1 : 0), cols);
        InitTable(table, out.Define);
        WriteTableHead(doc, table, out);
        for (int r = 0; r < count; ++r)
            for (int k = 0; k < out.Columns.size(); ++k) {
                const QString& text = cells[cell++];
                QTextCursor c = table->cellAt(head + r, k).firstCursorPosition();
                c.setBlockFormat(blocks[std::size_t(align[std::size_t(k)])]);
                if (!text.isEmpty()) c.insertText(text, item);
            }
        if (last && results) ResultsRow(doc, table, head + count, out, sums);
    }
    edit.endEditBlock();
}

}  // namespace

std::unique_ptr<Document> BuildRegisterDocument(const TReestrOutput& out) {
    auto doc = std::make_unique<Document>();
    DefineStyles(*doc, out.Define);
    ApplyRegisterPage(*doc, out.Define);
    const std::vector<TReestrRow>& rows = *out.Rows;
    // Every item cell's text, row by row: the pages are painted from them and the text is built from them.
    auto cells = std::make_shared<std::vector<QString>>();
    cells->reserve(rows.size() * std::size_t(out.Columns.size()));
    const int total = int(rows.size());
    int number = 0;
    for (const TReestrRow& row : rows) {
        ++number;
        // Step is asked at every tenth row and at the last one: for 25 rows at 10, 20 and 25. When
        // it returns true the build stops, the unfinished document is dropped and the caller gets
        // nullptr.
        if (out.Step && (number % 10 == 0 || number == total) && out.Step(number, total)) return nullptr;
        for (int k = 0; k < out.Columns.size(); ++k)
            cells->push_back(out.CellTextOf(out.Columns[k], row[std::size_t(k)], number));
    }
    // The sums are taken now, while the rows are at hand; the text may be built later from cells
    // and sums alone.
    const std::vector<double> sums = ColumnSums(rows, out.Columns);
    std::shared_ptr<const DirectPages> pages = RegisterPages(out, *doc, cells);
    if (!pages) {
        FillRegisterText(*doc, out, total, *cells, sums);
        return doc;
    }
    // The text only when something needs it (the editor, a writer of the text): its pages print meanwhile.
    TReestrOutput kept = out;
    // The function stored below can run after the caller's rows and callbacks are gone, so the
    // copy lets go of them. The cells are shared and the sums copied into it instead.
    kept.Rows = nullptr;
    kept.Step = nullptr;
    kept.CellText = nullptr;
    kept.HeadingTemplate = nullptr;
    doc->SetPendingText(pages, [kept = std::move(kept), total, cells, sums, pages](Document& d) {
        FillRegisterText(d, kept, total, *cells, sums);
        SetDirectPages(d, pages);
    });
    return doc;
}

std::unique_ptr<Document> BuildRegisterPreview(const TReestrOutput& out, double* widthMm) {
    auto doc = std::make_unique<Document>();
    DefineStyles(*doc, out.Define);
    const int head = RichHeadRows(out);
    const int cols = std::max<int>(1, out.Columns.size());
    QTextTable* table = doc->AddTable(head + 2, cols);
    InitTable(table, out.Define);
    WriteTableHead(*doc, table, out);
    double pixels = 0;
    for (int k = 0; k < out.Columns.size(); ++k) {
        PutCell(*doc, table, head, k, QStringLiteral("inf"), 0, ColumnAlign(out.Columns[k]));
        PutCell(*doc, table, head + 1, k, QStringLiteral("res"), 2, ColumnAlign(out.Columns[k]), out.Define.ColorIF,
                out.Define.ColorIL);
        pixels += ColumnPixels(out.Columns[k], out.Layout.CharWidth);
    }
    // Pixels are counted at 96 to the inch, so 480 pixels give 127 mm. The sum uses the unrounded
    // widths, while the table columns are cut to whole pixels.
    const double mm = pixels / 96.0 * 25.4;
    if (widthMm) *widthMm = mm;
    return doc;
}

QString WriteRegisterWorkbook(const TReestrOutput& out, const QString& base) {
    std::unique_ptr<xlsx::Workbook> book;
    TRegisterStyles styles;
    TRegisterSheet sheet;
    sheet.Define = out.Define;
    sheet.Groups = out.Layout.Groups;
    sheet.CharWidth = out.Layout.CharWidth;
    sheet.NoAdditions = true;  // the register's title is its caption alone
    WriteRegisterHeader(book, out.Columns, sheet, &styles);
    const std::vector<TReestrRow>& rows = *out.Rows;
    // These three lists run in parallel over the active columns only. j is the column in the sheet
    // and active[j] the index in Columns, the row and the sums: with the middle one of three
    // columns inactive, active is {0, 2} and j = 1 reads cell 2.
    std::vector<int> active, align, format;
    for (int k = 0; k < out.Columns.size(); ++k)
        if (out.Columns[k].Active) {
            active.push_back(k);
            align.push_back(ColumnAlign(out.Columns[k]));
            format.push_back(RegisterNumberFormat(out.Columns[k]));
        }
    int number = 0;
    for (const TReestrRow& row : rows) {
        ++number;
        for (std::size_t j = 0; j < active.size(); ++j) {
            const TInfoColumn& c = out.Columns[active[j]];
            QString text;
            QString type = c.Type;
            // The number is counted here, not read from the row, and is written as a number
            // whatever type the column has.
            if (IsRowNumberFormula(c.Formula)) {
                text = QString::number(number);
                type = QStringLiteral("N");
            } else if (c.Type.trimmed().toUpper() == QLatin1String("N")) {
                // The number itself, so that the sheet can go on computing with it.
                const double v = row[std::size_t(active[j])].Number;
                // A zero leaves the cell empty.
                text = v == 0 ? QString() : FloatToText(v);
            } else {
                text = out.CellTextOf(c, row[std::size_t(active[j])], number);
            }
            // number starts at 1, hence the - 1: the first item lands on row HeadRows, directly
            // below the head.
            WriteRegisterCell(*book, sheet, QStringLiteral("i"), sheet.HeadRows + number - 1, int(j), text, type,
                              align[j], format[j], &styles);
        }
    }
    // Without rows the workbook gets no results row, unlike the rich-text register.
    if (AnySummed(out.Columns) && !rows.empty()) {
        const std::vector<double> sums = ColumnSums(rows, out.Columns);
        // number now equals the count of rows, so this is the row after the last item.
        const int row = sheet.HeadRows + number;
        for (std::size_t j = 0; j < active.size(); ++j) {
            const TInfoColumn& c = out.Columns[active[j]];
            if (!c.SumResult || c.Type.trimmed().toUpper() != QLatin1String("N")) continue;
            WriteRegisterCell(*book, sheet, QStringLiteral("r"), row, int(j),
                              FloatToText(RoundValue(c.Dec, sums[std::size_t(active[j])])), QStringLiteral("N"), 2,
                              format[j], &styles);
        }
    }
    QString fileName;
    // A failed save gives an empty name, which is how the caller learns of it.
    if (!SaveWorkbookNumbered(*book, base, fileName)) return {};
    return fileName;
}
