// A workbook of a document, for users who go on working with a report in a spreadsheet program.
#include "platform/richdoc/pictures.h"
#include "platform/richdoc/writer_util.h"
#include "platform/richdoc/writers.h"
#include "platform/xlsx/workbook.h"

#include <QDir>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextTable>

#include <map>

namespace richdoc {

namespace {

// Characters of the spreadsheet's standard width per millimetre (a character is about 7 pixels at 96 per inch).
constexpr double kCharsPerMm = 96.0 / 25.4 / 7.0;

// Line breaks become line feeds, which Block and Table look for to switch on wrapping. The marks
// of pictures are removed, as Block places the pictures themselves.
QString BlockText(const QTextBlock& b) {
    QString t = b.text();
    t.replace(QChar(0x2028), QLatin1Char('\n'));
    t.remove(QChar::ObjectReplacementCharacter);
    return t;
}

// Packs a colour as 0xRRGGBB, so pure red is 0xFF0000; opacity is lost.
uint32_t Rgb(const QColor& c) { return (uint32_t(c.red()) << 16) | (uint32_t(c.green()) << 8) | uint32_t(c.blue()); }

// Sets name, size and colour just where the format states them; otherwise the defaults of FontSpec
// stay. Weights from DemiBold up count as bold.
xlsx::FontSpec FontOf(const QTextCharFormat& f) {
    xlsx::FontSpec font;
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty()) font.name = families.first();
    if (f.fontPointSize() > 0) font.size = f.fontPointSize();
    font.bold = f.fontWeight() >= QFont::DemiBold;
    font.italic = f.fontItalic();
    font.underline = f.fontUnderline();
    font.strikeOut = f.fontStrikeOut();
    if (f.foreground().style() != Qt::NoBrush) font.color = Rgb(f.foreground().color());
    return font;
}

// The character format of a paragraph's first text (the block's own format when it has none).
QTextCharFormat FirstFormat(const QTextBlock& b) {
    for (auto it = b.begin(); !it.atEnd(); ++it)
        if (it.fragment().isValid() && !it.fragment().charFormat().isImageFormat()) return it.fragment().charFormat();
    return b.charFormat();
}

std::optional<xlsx::HAlign> HAlignOf(Qt::Alignment a) {
    if (a & Qt::AlignHCenter) return xlsx::HAlign::Center;
    if (a & Qt::AlignRight) return xlsx::HAlign::Right;
    if (a & Qt::AlignJustify) return xlsx::HAlign::Justify;
    // Left alignment gives no value, so Block sets none for it.
    return std::nullopt;
}

// A plain decimal number: an optional minus, no leading zero, at most 15 digits, "." before the decimals. Codes
// with leading zeros, long account numbers and dates stay texts.
bool NumberOf(const QString& text, double& value, int& decimals) {
    static const QRegularExpression re(QStringLiteral("^-?(0|[1-9][0-9]*)(\\.([0-9]+))?$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) return false;
    // Digits before and after the point count together, since a double holds 15 significant digits
    // reliably. "-12.50" gives -12.5 with 2 decimals; "007" fails the pattern and a 16-digit
    // number fails here.
    if (m.captured(1).size() + m.captured(3).size() > 15) return false;
    bool ok = false;
    value = text.toDouble(&ok);
    decimals = int(m.captured(3).size());
    return ok;
}

// Lays the document's items down one sheet. row_ is the next free row: Block takes one, Table as
// many as the table has. Column widths are gathered in widths_ over all tables and reach the sheet
// in Finish, which therefore has to be called after the last item.
class SheetWriter {
public:
    SheetWriter(const Document& doc, xlsx::Worksheet& sheet) : doc_(doc), sheet_(sheet) {}

    void Block(const QTextBlock& b) {
        // On the first row there is nothing above to break from.
        if (BreaksBefore(b) && row_ > 0) sheet_.AddPageBreak(row_, 0);
        const QString text = BlockText(b);
        // An empty paragraph writes no cell but still takes its row below, so the spacing of the
        // document is kept.
        if (!text.isEmpty()) {
            Value(row_, 0, text);
            const auto target = xlsx::StyleTarget::At(row_, 0);
            sheet_.SetFont(target, FontOf(FirstFormat(b)));
            xlsx::AlignSpec align;
            align.horizontal = HAlignOf(b.blockFormat().alignment());
            // Spreadsheet programs show a line feed as a new line only in a cell that wraps.
            if (text.contains(QLatin1Char('\n'))) align.wrap = true;
            if (align.horizontal || align.wrap) sheet_.SetAlignment(target, align);
            if (b.blockFormat().background().style() != Qt::NoBrush)
                sheet_.SetFill(target, Rgb(b.blockFormat().background().color()), 1);
        }
        // Pictures of the paragraph stand at its row, at their own size; the row grows to the tallest.
        double height = 0;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat()) continue;
            const QTextImageFormat image = f.toImageFormat();
            QImage picture = Picture(doc_.Text(), image.name());
            if (picture.isNull()) continue;
            // The picture keeps its pixels (a code stays sharp); its resolution gives the size it is shown at.
            const double shownWidth = image.width() > 0 ? image.width() : picture.width();
            const double shownHeight = image.height() > 0 ? image.height() : picture.height();
            // An image 300 pixels wide shown at 100 gets three times 96 dots per inch, that is
            // 11339 dots per metre.
            picture.setDotsPerMeterX(qRound(picture.width() / shownWidth * 96 / 0.0254));
            picture.setDotsPerMeterY(qRound(picture.height() / shownHeight * 96 / 0.0254));
            sheet_.AddImage(row_, 0, picture, false);
            // Row heights are in points, 0.75 to a pixel at 96 per inch: a picture shown 100
            // pixels high needs 75.
            height = qMax(height, shownHeight * 0.75);
        }
        if (height > 0) sheet_.SetRowHeight(row_, height + 2);
        ++row_;
    }

    void Table(QTextTable* t) {
        const QList<double> widths = ColumnWidthsMm(t, BodyWidthMm(doc_.page));
        for (int c = 0; c < widths.size(); ++c) {
            const double chars = widths[c] * kCharsPerMm;
            // All tables share the sheet's columns, so the widest demand wins. A new entry starts
            // at 0. A column of 50 mm asks for about 27 characters.
            if (chars > widths_[c]) widths_[c] = chars;
        }
        const QColor borderColor =
            t->format().borderBrush().style() != Qt::NoBrush ? t->format().borderBrush().color() : QColor(Qt::black);
        for (int r = 0; r < t->rows(); ++r) {
            for (int c = 0; c < t->columns(); ++c) {
                const QTextTableCell cell = t->cellAt(r, c);
                const auto target = xlsx::StyleTarget::At(row_ + r, c);
                // Done before covered positions are skipped, so that a merged area has its border
                // on every cell it covers.
                if (t->format().border() > 0) sheet_.SetBorders(target, Rgb(borderColor), 1);
                // A merged cell is returned for each position it covers; text and format are
                // written at its top left one alone.
                if (cell.row() != r || cell.column() != c) continue;
                const QString text = CellText(t, r, c);
                if (!text.isEmpty()) Value(row_ + r, c, text);
                const QList<QTextBlock> blocks = CellBlocks(cell);
                // The first paragraph decides font and horizontal alignment for the whole cell.
                if (!blocks.isEmpty()) sheet_.SetFont(target, FontOf(FirstFormat(blocks.first())));
                xlsx::AlignSpec align;
                if (!blocks.isEmpty()) align.horizontal = HAlignOf(blocks.first().blockFormat().alignment());
                const auto v = cell.format().toTableCellFormat().verticalAlignment();
                // Set even for the plain case, because spreadsheets put text at the bottom of a
                // cell by default.
                align.vertical = v == QTextCharFormat::AlignMiddle   ? xlsx::VAlign::Center
                                 : v == QTextCharFormat::AlignBottom ? xlsx::VAlign::Bottom
                                                                     : xlsx::VAlign::Top;
                if (text.contains(QLatin1Char('\n'))) align.wrap = true;
                sheet_.SetAlignment(target, align);
                if (cell.format().background().style() != Qt::NoBrush)
                    sheet_.SetFill(target, Rgb(cell.format().background().color()), 1);
                // The last row and column are inclusive: with row_ at 10, a cell at row 2, column
                // 1 over 2 rows and 3 columns merges {12, 1, 13, 3}.
                if (cell.rowSpan() > 1 || cell.columnSpan() > 1)
                    sheet_.Merge({row_ + r, c, row_ + r + cell.rowSpan() - 1, c + cell.columnSpan() - 1});
            }
        }
        row_ += t->rows();
    }

    void Finish() {
        // Only tables have asked for widths, so a long paragraph does not widen the first column.
        for (const auto& [column, chars] : widths_) sheet_.SetColumnWidth(column, chars);
        xlsx::PageSetup setup;
        setup.landscape = doc_.page.landscape;
        setup.paperSize = 9;  // A4
        // Margins are kept in millimetres and wanted in inches: 20 mm becomes 0.787.
        setup.leftMargin = doc_.page.marginLeft / 25.4;
        setup.rightMargin = doc_.page.marginRight / 25.4;
        setup.topMargin = doc_.page.marginTop / 25.4;
        setup.bottomMargin = doc_.page.marginBottom / 25.4;
        sheet_.SetPageSetup(setup);
    }

private:
    void Value(int row, int column, const QString& text) {
        double number = 0;
        int decimals = 0;
        if (NumberOf(text, number, decimals)) {
            sheet_.SetNumber(row, column, number);
            // Trailing zeros are lost in the number itself, so the format brings them back:
            // "12.50" is stored as 12.5 and shown with "0.00". Whole numbers keep the sheet's
            // default format.
            if (decimals > 0)
                sheet_.SetNumberFormat(xlsx::StyleTarget::At(row, column),
                                       QStringLiteral("0.") + QString(decimals, QLatin1Char('0')));
        } else {
            sheet_.SetText(row, column, text);
        }
    }

    const Document& doc_;
    xlsx::Worksheet& sheet_;
    int row_ = 0;
    std::map<int, double> widths_;  // column -> width in characters
};

}  // namespace

bool WriteXlsxFile(const Document& doc, const QString& path, QString* writtenPath, QString* error) {
    try {
        auto book = xlsx::Workbook::Create();
        // The writer keeps references to the document and the sheet, so the book must outlive it.
        SheetWriter writer(doc, *book->Sheet(0));
        ForEachItem(
            doc.Text().rootFrame(), [&](const QTextBlock& b) { writer.Block(b); },
            [&](QTextTable* t) { writer.Table(t); });
        writer.Finish();
        const QString written = book->Save(path);
        // Reached only after a successful save; on an error writtenPath is left as it was.
        if (writtenPath) *writtenPath = written;
        return true;
    } catch (const xlsx::Error& e) {
        if (error) *error = e.Text();
        return false;
    }
}

}  // namespace richdoc
