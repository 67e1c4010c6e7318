// Register sheets in a workbook.
#include "reports/excel_register.h"

#include "common/files_helpers.h"
#include "common/numbers.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "platform/tdatetime.h"
#include "platform/value.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {

QString Cap(const char* key) { return Shell().GetLangItem(QString::fromLatin1(key)); }

// Stored colours keep red in the low byte; the workbook wants 0xRRGGBB.
uint32_t Rgb(int color) {
    const uint32_t c = uint32_t(color) & 0xFFFFFF;
    // Red and blue trade places while green stays: a stored 0x0080FF has red FF, green 80 and blue
    // 00, and comes out as 0xFF8000. The mask above drops whatever the stored value holds above
    // its low 24 bits.
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Pixels of a column, and the same in the workbook's characters (about seven pixels each).
double ColumnPixels(const TInfoColumn& c, double charWidth) { return c.Width > 0 ? c.Width : c.Len * charWidth; }

// Picks the font, fill and border colours of the part from the definition. A letter other than 't'
// or 'r' gets the look of the item lines.
void StyleCell(xlsx::Worksheet& s, const TReportDefine& d, QChar part, int row, int column, int align, int numberFormat) {
    xlsx::FontSpec font;
    uint32_t fill = 0, border = 0;
    if (part == QLatin1Char('t')) {
        font.name = d.SriftTitle, font.size = d.SizeSriftTitle, font.color = Rgb(d.ColorTT);
        font.bold = d.BoldTitle, font.italic = d.ItalicTitle, font.underline = d.UnderLineTitle,
        font.strikeOut = d.StrikeOutTitle;
        fill = Rgb(d.ColorTF), border = Rgb(d.ColorTL);
    } else if (part == QLatin1Char('r')) {
        font.name = d.SriftItog, font.size = d.SizeSriftItog, font.color = Rgb(d.ColorIT);
        font.bold = d.BoldItog, font.italic = d.ItalicItog, font.underline = d.UnderLineItog,
        font.strikeOut = d.StrikeOutItog;
        fill = Rgb(d.ColorIF), border = Rgb(d.ColorIL);
    } else {
        font.name = d.Srift, font.size = d.SizeSrift, font.color = Rgb(d.ColorMT);
        font.bold = d.Bold, font.italic = d.Italic, font.underline = d.UnderLine, font.strikeOut = d.StrikeOut;
        fill = Rgb(d.ColorMF), border = Rgb(d.ColorML);
    }
    // A size of zero or less is taken out, so the font is passed on without a size instead of with
    // an unusable one.
    if (font.size && *font.size <= 0) font.size.reset();
    const auto target = xlsx::StyleTarget::At(row, column);
    xlsx::AlignSpec a;
    a.horizontal = align <= 0 ? xlsx::HAlign::Left : (align == 1 ? xlsx::HAlign::Center : xlsx::HAlign::Right);
    a.vertical = xlsx::VAlign::Center;
    s.SetAlignment(target, a);
    s.SetFont(target, font);
    s.SetFill(target, fill, 1);
    s.SetBorders(target, border, 1);
    s.SetNumberFormatId(target, numberFormat);
}

}  // namespace

bool SaveWorkbookNumbered(xlsx::Workbook& book, const QString& base, QString& fileName) {
    for (int n = 0; n < 100; ++n) {
        fileName = TxtFilePath(base, QStringLiteral("xls"), quint16(n));
        QDir().mkpath(QFileInfo(fileName).absolutePath());
        try {
            // When Save throws, the assignment does not happen, so fileName still holds the name
            // just tried and the loop goes on to the next number.
            fileName = book.Save(fileName);
            return true;
        } catch (const std::exception&) {
        }
    }
    return false;
}

bool ResetWorkbook(std::unique_ptr<xlsx::Workbook>& book) {
    book.reset();
    return false;
}

int RegisterNumberFormat(const TInfoColumn& c) {
    if (c.Type.trimmed().toUpper() != QLatin1String("N")) return 0;
    if (c.Dec == 0) return 1;
    if (c.Dec == 2) return 2;
    // Columns with one decimal, or with three and more, end here as general, like text columns.
    return 0;
}

bool WriteRegisterHeader(std::unique_ptr<xlsx::Workbook>& book, const TArrInfoColumn& columns,
                         const TReportDefine& d, TRegisterLayout& layout, TRegisterStyles* styles) {
    if (!book) book = xlsx::Workbook::Create();
    book->RenameSheet(0, Cap("List"));
    xlsx::Worksheet& s = *book->Sheet(0);

    QString head;
    if (d.DateTime) head = DateTimeToText(tdt::Now());
    if (d.NumList)
        head = head + QLatin1Char(' ') + Cap("Sheet") + QStringLiteral(" &P ") + Cap("From").toLower() + QStringLiteral(" &N");
    // The title and the captions are the fixed two rows. With groups and numbers there are four:
    // title in row 0, groups in 1, captions in 2, numbers in 3.
    layout.HeadRows = 2 + (d.NumColumns ? 1 : 0) + (layout.Groups ? 1 : 0);

    const double paperMm = d.Orient == 1 ? 297 : 210;
    xlsx::PageSetup page;
    // The trim also removes the blank that leads the sheet numbering when no date stands before
    // it. "&L" puts the text in the left part of the page header.
    if (!head.trimmed().isEmpty()) page.header = QStringLiteral("&L") + head.trimmed();
    page.headerMargin = 0;
    page.footerMargin = 0;
    // The page header starts at the paper's edge, so a head text needs at least 10 mm above the
    // rows or it would run into them.
    const double top = head.trimmed().isEmpty() ? d.TopMargin : std::max(10, d.TopMargin);
    page.topMargin = MmToInch(top);
    page.bottomMargin = MmToInch(d.BottomMargin);
    page.leftMargin = MmToInch(d.LeftMargin);
    page.rightMargin = MmToInch(d.RightMargin);
    page.landscape = d.Orient == 1;
    page.paperSize = 9;  // A4

    // The title.
    s.SetText(0, 0, d.Caption);
    xlsx::FontSpec title;
    title.bold = true;
    title.size = std::max(1, d.SizeSriftTitle) + 2;
    title.color = Rgb(d.ColorTT);
    if (!d.SriftTitle.isEmpty()) title.name = d.SriftTitle;
    s.SetFont(xlsx::StyleTarget::At(0, 0), title);

    // Inactive columns are dropped first, so k serves as sheet column, printed number and index
    // into spans without gaps.
    TArrInfoColumn active;
    for (const TInfoColumn& c : columns)
        if (c.Active) active.append(c);
    const std::vector<int> spans = GroupSpans(active);
    double pixels = 0;
    const int numbersRow = layout.HeadRows - 1;
    for (int k = 0; k < active.size(); ++k) {
        const TInfoColumn& c = active[k];
        int captionRow = 1;
        if (layout.Groups) {
            if (c.Group.trimmed().isEmpty()) {
                // The empty value writes no text and only styles the lower cell, so the merged
                // caption has its borders over both rows.
                WriteRegisterCell(*book, d, QLatin1Char('t'), 2, k, QString(), QStringLiteral("C"), 1, 0, styles);
                s.Merge({1, k, 2, k});
            } else {
                captionRow = 2;
            }
            if (spans[std::size_t(k)] > 0) {
                const int span = spans[std::size_t(k)];
                // Each cell under the group caption is styled before the merge. With k = 2 and a
                // span of 3, row 1 is styled and merged over columns 2 to 4, and the caption goes
                // into column 2.
                for (int j = 0; j < span; ++j)
                    WriteRegisterCell(*book, d, QLatin1Char('t'), 1, k + j, QString(), QStringLiteral("C"), 1, 0, styles);
                if (span > 1) s.Merge({1, k, 1, k + span - 1});
                WriteRegisterCell(*book, d, QLatin1Char('t'), 1, k, c.Group.trimmed(), QStringLiteral("C"), 1, 0, styles);
            }
        }
        WriteRegisterCell(*book, d, QLatin1Char('t'), captionRow, k, c.Name, QStringLiteral("C"), 1, 0, styles);
        if (d.NumColumns)
            WriteRegisterCell(*book, d, QLatin1Char('t'), numbersRow, k, QString::number(k + 1), QStringLiteral("C"), 1, 0,
                              styles);
        const double px = ColumnPixels(c, layout.CharWidth);
        s.SetColumnWidth(k, std::max(1.0, px / 7.0));
        pixels += px;
    }
    // The register is printed one page wide: the spreadsheet programs draw a column wider than its pixels (the
    // character width and the cell margins), so a scale reckoned from the pixels would let the last columns run
    // off the page. Its height takes as many pages as the rows need.
    const double widthMm = pixels / 96.0 * 25.4;
    // 1200 pixels make 317.5 mm, about 357 with the allowance of an eighth, so a portrait page of
    // 210 mm gives 58 percent. Narrow registers are not enlarged above 100, and a width of zero
    // skips the division.
    page.scale = widthMm > 0 ? std::clamp(int(paperMm / (widthMm * 1.125) * 100), 10, 100) : 100;
    page.fitWidth = 1;
    page.fitHeight = 0;
    s.SetPageSetup(page);
    // The repeated rows are given as first and last row, counted from 0, while the freeze below
    // takes the number of head rows.
    s.SetPrintTitleRows(0, layout.HeadRows - 1);
    s.FreezePanes(layout.HeadRows, 0);
    return true;
}

void WriteRegisterCell(xlsx::Workbook& book, const TReportDefine& d, QChar part, int row, int column,
                       const QString& value, const QString& dataType, int align, int numberFormat,
                       TRegisterStyles* styles) {
    xlsx::Worksheet& s = *book.Sheet(0);
    // An empty value leaves the cell's content alone and goes straight to the styling; the header
    // relies on this for its merged cells.
    if (!value.isEmpty()) {
        if (dataType.trimmed().toUpper() == QLatin1String("N")) {
            bool ok = false;
            const double n = value.trimmed().toDouble(&ok);
            if (ok && std::isfinite(n)) s.SetNumber(row, column, n);
            else s.SetText(row, column, value);
        } else {
            s.SetText(row, column, value);
        }
    }
    if (styles) {
        // The definition is not part of the key, so one cache must serve a single definition as
        // well as a single workbook; otherwise cells would take over the other's fonts and
        // colours.
        const auto key = std::make_tuple(part.unicode(), align, numberFormat);
        if (const auto it = styles->find(key); it != styles->end()) {
            s.SetCellStyle(row, column, it->second);
            return;
        }
        StyleCell(s, d, part, row, column, align, numberFormat);
        // The style number can be read back only after StyleCell has set every property of this
        // first cell.
        styles->emplace(key, s.CellStyle(row, column));
        return;
    }
    StyleCell(s, d, part, row, column, align, numberFormat);
}
