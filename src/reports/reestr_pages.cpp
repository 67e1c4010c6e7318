// The pages of a register painted straight from its rows.
//
// The measures follow the rich text's table: column widths and the cell padding in pixels at 96 per inch scaled to
// the device, lines the height of their font, the grid the width of the table's border, a row as high as its
// highest cell and moved whole to the next page when it does not fit. A register page longer than a printed page
// goes on on the next one under the table's head again.
#include "reports/reestr_pages.h"

#include "common/numbers.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPaintDevice>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

using namespace richdoc;

namespace {

// A cell of a head or results row: its place, spans, text and alignment (0 left, 1 centre, 2 right).
struct TSpanCell {
    // Row counts from the top of the cell's own block, head or results. Row + RowSpan must stay
    // within the rows given to SpanHeights and Col + ColSpan within the columns, because the
    // layout indexes by these sums unchecked.
    int Row = 0, Col = 0, RowSpan = 1, ColSpan = 1;
    QString Text;
    // Centred by default: the head cells are built without an alignment, while results cells give
    // their own.
    int Align = 1;
};

// A font and colour of the rich text's styles.
struct TLook {
    QFont Font;
    QColor Color = Qt::black;
};

// The size comes from the style and overrides the one in the character format's font; a style
// without a valid colour stays black.
TLook LookOf(const Document& doc, int styleNo) {
    TLook look;
    look.Font = doc.CharFormat(styleNo).font();
    look.Font.setPointSizeF(doc.Style(styleNo).size);
    if (doc.Style(styleNo).color.isValid()) look.Color = doc.Style(styleNo).color;
    return look;
}

// Any value other than 1 or 2 counts as left.
int QtAlign(int align) {
    return align == 2 ? Qt::AlignRight : align == 1 ? Qt::AlignHCenter : Qt::AlignLeft;
}

// The device-independent description of a register. RegisterPages fills it once; LayOut then
// measures it for a device and body, and the result shares ownership of it. It must be held by a
// shared_ptr, as shared_from_this fails otherwise.
class TRegisterPages final : public DirectPages, public std::enable_shared_from_this<TRegisterPages> {
public:
    std::unique_ptr<Laid> LayOut(QPaintDevice& device, const QRectF& body) const override;

    int Cols = 1;
    // One entry per column, like Align. Fractions are dropped when the column lines are laid,
    // before scaling.
    std::vector<double> Widths;  // pixels at 96 per inch
    std::vector<int> Align;
    // The text of column k in row r is at r * Cols + k, so a row must have exactly Cols entries.
    std::shared_ptr<const std::vector<QString>> CellTexts;  // row by row
    const std::vector<QString>& Cells() const { return *CellTexts; }
    // The sizes are taken in turn from the first row on, so their sum must not exceed the number
    // of rows in CellTexts. Empty is laid out as one page without rows.
    std::vector<int> PageSizes;  // rows of each register page
    int HeadRows = 1;
    std::vector<TSpanCell> Head;
    std::vector<TSpanCell> Results;  // empty: no results row
    bool Heading = true;
    std::vector<QString> PageLines;  // the line over each register page's title
    QStringList Titles;
    TLook Item, HeadText, ResultText, Line, Title;
    QColor HeadFill, HeadBorder, ResultFill, ResultBorder, Grid, TableFill;
    double BorderWidth = 1, Padding = 0;
};

// One printed page: rows [Row0, Row1) of register page Page, with the page's heading when it is its first printed
// page and the results row when it ends the register.
struct TPrinted {
    // Page indexes PageLines. Row0 and Row1 count from the start of the whole register, not of its
    // page; they are equal when only the head, or the head and the results row, is printed.
    int Page = 0;
    int Row0 = 0, Row1 = 0;
    bool Heading = false;
    bool Results = false;
};

// The constructor does all measuring and page breaking, and Paint only reads the outcome. The
// device is kept as a plain pointer and used again when wrapped text is painted, so it must
// outlive this object.
class TLaidRegister final : public DirectPages::Laid {
public:
    TLaidRegister(std::shared_ptr<const TRegisterPages> source, QPaintDevice& device, const QRectF& body);
    int Count() const override { return int(pages_.size()); }
    void Paint(QPainter& painter, int page) const override;

private:
    struct TFontOn {
        QFont Font;
        double Height = 0, Ascent = 0;
        QColor Color;
    };
    TFontOn On(const TLook& look, QPaintDevice& device) const;
    // Heights of the rows of span cells, each at least one line; cells spanning rows widen their last row.
    std::vector<double> SpanHeights(const std::vector<TSpanCell>& cells, int rows, const TFontOn& font) const;
    // Lays a text out in a cell's width as the rich text does (at word boundaries, inside a word too long for the
    // cell), lines of the font's height; the height taken.
    double Wrap(QTextLayout& layout, double width, int align, const TFontOn& font) const;
    double TextHeight(const QString& text, double width, const TFontOn& font) const;
    void PaintWrapped(QPainter& painter, const QString& text, const QPointF& at, double width, int align,
                      const TFontOn& font) const;
    // Where a cell's text starts: inside the column line by half the pen and the padding.
    double Left(int col) const { return x_[std::size_t(col)] + half_ + pad_; }
    // The width left for text over span columns. At scale 1 with pen 1 and padding 2, a 100 wide
    // column leaves 100 - 2 * (0.5 + 2) = 95. The floor of 1 keeps the width positive in columns
    // narrower than their padding.
    double Inner(int col, int span) const {
        return std::max(1.0, x_[std::size_t(col + span)] - x_[std::size_t(col)] - 2 * (half_ + pad_));
    }
    double PaintHeading(QPainter& painter, int page) const;
    void PaintSpans(QPainter& painter, const std::vector<TSpanCell>& cells, const std::vector<double>& heights,
                    double top, const TFontOn& font, const QColor& fill, const QColor& border) const;

    std::shared_ptr<const TRegisterPages> s_;
    QRectF body_;
    QPaintDevice* device_ = nullptr;
    // All in device units. The horizontal resolution sets the scale for both directions.
    double scale_ = 1, half_ = 0, pad_ = 0, pen_ = 1;
    std::vector<double> x_;  // the column lines, cols + 1
    TFontOn item_, head_, results_, line_, title_;
    std::vector<double> headHeights_, resultHeights_;
    // headingHeight_ stays 0 without a heading, so the page breaking can add it unconditionally.
    double headHeight_ = 0, resultHeight_ = 0, headingHeight_ = 0;
    std::vector<double> titleHeights_;
    std::vector<float> rowHeights_;
    std::vector<float> advance_;  // each cell's one-line width; negative for a cell that wraps
    std::vector<TPrinted> pages_;
};

// Binding the font to the device makes its point size resolve at that device's resolution;
// measures and drawing would otherwise disagree on a printer.
TLaidRegister::TFontOn TLaidRegister::On(const TLook& look, QPaintDevice& device) const {
    TFontOn f;
    f.Font = QFont(look.Font, &device);
    const QFontMetricsF m(f.Font, &device);
    f.Height = m.lineSpacing();  // as the rich text's lines, their leading included
    f.Ascent = m.ascent();
    f.Color = look.Color;
    return f;
}

// Lines are placed from (0, 0), so the caller chooses the origin when drawing. Three lines of
// height 20 give 60; a layout with no lines still counts as one.
double TLaidRegister::Wrap(QTextLayout& layout, double width, int align, const TFontOn& font) const {
    QTextOption option(Qt::Alignment(QtAlign(align)));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the next createLine, since it decides how much text this
        // line takes.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += font.Height;
    }
    layout.endLayout();
    return std::max(font.Height, y);
}

// Most of the work is avoided for text that fits on one line. A line feed forces the full layout
// even when the text is narrow.
double TLaidRegister::TextHeight(const QString& text, double width, const TFontOn& font) const {
    if (text.isEmpty()) return font.Height;
    const QFontMetricsF m(font.Font);
    if (m.horizontalAdvance(text) <= width && !text.contains(QLatin1Char('\n'))) return font.Height;
    // QTextLayout breaks at a line separator, not at a line feed, hence the replacement on a copy
    // of the text.
    QTextLayout layout(QString(text).replace(QLatin1Char('\n'), QChar::LineSeparator), font.Font, device_);
    // Alignment does not change the height, so left will do here.
    return Wrap(layout, width, 0, font);
}

// Wraps again with the width used for measuring, so the lines break where the row height assumed.
// A caller passing another width could run out of its cell.
void TLaidRegister::PaintWrapped(QPainter& painter, const QString& text, const QPointF& at, double width, int align,
                                 const TFontOn& font) const {
    QTextLayout layout(QString(text).replace(QLatin1Char('\n'), QChar::LineSeparator), font.Font, device_);
    Wrap(layout, width, align, font);
    layout.draw(&painter, at);
}

// Each height holds the text, padding above and below, and one pen width, half for each border
// line.
std::vector<double> TLaidRegister::SpanHeights(const std::vector<TSpanCell>& cells, int rows, const TFontOn& font) const {
    std::vector<double> heights(std::size_t(std::max(rows, 0)), font.Height + 2 * pad_ + pen_);
    for (const TSpanCell& c : cells)
        if (c.RowSpan == 1)
            heights[std::size_t(c.Row)] = std::max(heights[std::size_t(c.Row)],
                                                   TextHeight(c.Text, Inner(c.Col, c.ColSpan), font) + 2 * pad_ + pen_);
    // Spanning cells come second, because they are compared with the finished heights of the
    // single rows. With two rows of 20 and a cell needing 50, the last row grows by 10 to 30. A
    // later spanning cell sees the enlarged row.
    for (const TSpanCell& c : cells) {
        if (c.RowSpan == 1) continue;
        double have = 0;
        for (int r = c.Row; r < c.Row + c.RowSpan; ++r) have += heights[std::size_t(r)];
        const double need = TextHeight(c.Text, Inner(c.Col, c.ColSpan), font) + 2 * pad_ + pen_;
        if (need > have) heights[std::size_t(c.Row + c.RowSpan - 1)] += need - have;
    }
    return heights;
}

// The order matters: the pen, padding and column lines must be set before Inner is used, and the
// fonts before any height is taken.
TLaidRegister::TLaidRegister(std::shared_ptr<const TRegisterPages> source, QPaintDevice& device, const QRectF& body)
    : s_(std::move(source)), body_(body), device_(&device) {
    const TRegisterPages& s = *s_;
    scale_ = double(device.logicalDpiX()) / 96.0;
    // Never thinner than one device unit, so a border width of 0 still gives a line and still
    // takes up its space in the heights.
    pen_ = std::max(1.0, s.BorderWidth * scale_);
    half_ = pen_ / 2;
    pad_ = s.Padding * scale_;
    x_.assign(1, 0.0);
    // Whole pixels first, then the scale: a width of 70.8 at 192 per inch becomes 70 * 2 = 140.
    for (double w : s.Widths) x_.push_back(x_.back() + std::floor(w) * scale_);
    item_ = On(s.Item, device);
    head_ = On(s.HeadText, device);
    results_ = On(s.ResultText, device);
    line_ = On(s.Line, device);
    title_ = On(s.Title, device);

    headHeights_ = SpanHeights(s.Head, s.HeadRows, head_);
    for (double h : headHeights_) headHeight_ += h;
    if (!s.Results.empty()) {
        resultHeights_ = SpanHeights(s.Results, 1, results_);
        resultHeight_ = resultHeights_.front();
    }
    if (s.Heading) {
        headingHeight_ = line_.Height;
        for (const QString& t : s.Titles) {
            const QFontMetricsF m(title_.Font);
            // Measured with the body width and word wrap that PaintHeading draws with, in a box
            // too high to limit the text. The two must change together.
            titleHeights_.push_back(std::max(title_.Height,
                                             m.boundingRect(QRectF(0, 0, body.width(), 1e9), Qt::TextWordWrap, t).height()));
            headingHeight_ += titleHeights_.back();
        }
    }

    // The rows: each cell's width on one line, or a wrapped cell's lines.
    const QFontMetricsF m(item_.Font);
    const std::size_t cols = std::size_t(s.Cols);
    // Rows are derived from the number of cells, not from PageSizes; an incomplete last row would
    // be dropped.
    const std::size_t rows = cols ? s.Cells().size() / cols : 0;
    rowHeights_.resize(rows);
    advance_.resize(s.Cells().size());
    std::vector<double> inner(cols);
    for (std::size_t k = 0; k < cols; ++k) inner[k] = Inner(int(k), 1);
    // A register repeats its texts (streets, houses, names, amounts): each distinct text is shaped once.
    QHash<QString, double> widths;
    widths.reserve(qsizetype(std::min<std::size_t>(s.Cells().size(), 1 << 16)));
    // The cache holds widths in the item font only, so it cannot serve head or results texts.
    const auto widthOf = [&](const QString& text) {
        if (text.isEmpty()) return 0.0;
        auto it = widths.constFind(text);
        if (it == widths.cend()) it = widths.insert(text, m.horizontalAdvance(text));
        return it.value();
    };
    for (std::size_t r = 0; r < rows; ++r) {
        double height = item_.Height;
        for (std::size_t k = 0; k < cols; ++k) {
            const QString& text = s.Cells()[r * cols + k];
            const double w = widthOf(text);
            // The same test as in TextHeight, made with the cached width. An empty text has width
            // 0 and passes, as inner is at least 1.
            if (w <= inner[k] && !text.contains(QLatin1Char('\n'))) {
                advance_[r * cols + k] = float(w);
                continue;
            }
            // The mark that sends Paint to PaintWrapped for this cell.
            advance_[r * cols + k] = -1;
            height = std::max(height, TextHeight(text, inner[k], item_));
        }
        rowHeights_[r] = float(height + 2 * pad_ + pen_);
    }

    // The printed pages.
    std::vector<int> sizes = s.PageSizes;
    // A register without rows still gets one page, with its head and any results row.
    if (sizes.empty()) sizes.push_back(0);
    int start = 0;
    // Every register page starts a new printed page, even when the one before has room left.
    for (std::size_t p = 0; p < sizes.size(); ++p) {
        const int end = start + sizes[p];
        const bool last = p + 1 == sizes.size();
        int r = start;
        bool first = true;
        // Each turn makes one printed page. Only the first carries the heading, but the table's
        // head takes its height on all of them.
        while (true) {
            TPrinted printed;
            printed.Page = int(p);
            printed.Heading = first;
            printed.Row0 = r;
            double y = (first ? headingHeight_ : 0) + headHeight_;
            int placed = 0;
            // The first row is placed whatever its height; a row higher than the body would
            // otherwise never be placed and the loop would not end. With body 1000, heading 100,
            // head 50 and rows of 200, the first page holds four rows (950) and the next one four
            // again (850).
            while (r < end && (placed == 0 || y + rowHeights_[std::size_t(r)] <= body.height())) {
                y += rowHeights_[std::size_t(r)];
                ++r;
                ++placed;
            }
            printed.Row1 = r;
            first = false;
            // Only the last register page can take the results row, and only once its rows are all
            // placed.
            if (r == end && last && !s.Results.empty()) {
                if (placed > 0 && y + resultHeight_ > body.height()) {
                    pages_.push_back(printed);
                    // The next turn has r == end and places nothing, so this test fails, the
                    // results row is accepted and the loop ends.
                    continue;  // the results row alone under the head on the next page
                }
                printed.Results = true;
            }
            pages_.push_back(printed);
            if (r == end) break;
        }
        start = end;
    }
}

// Returns where the table begins, which equals the headingHeight_ used for page breaking. Drawing
// starts at (0, 0), not at the body's corner, so the painter's origin has to be there already.
double TLaidRegister::PaintHeading(QPainter& painter, int page) const {
    const TRegisterPages& s = *s_;
    painter.setFont(line_.Font);
    painter.setPen(line_.Color);
    // drawText at a point takes the baseline, so the ascent brings the top of the line to 0.
    painter.drawText(QPointF(0, line_.Ascent), s.PageLines[std::size_t(page)]);
    double y = line_.Height;
    painter.setFont(title_.Font);
    painter.setPen(title_.Color);
    for (std::size_t i = 0; i < s.Titles.size(); ++i) {
        painter.drawText(QRectF(0, y, body_.width(), titleHeights_[i]), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                         s.Titles[qsizetype(i)]);
        y += titleHeights_[i];
    }
    return y;
}

// Turns the heights into row lines, then paints cell by cell. heights must be the ones SpanHeights
// gave for these same cells.
void TLaidRegister::PaintSpans(QPainter& painter, const std::vector<TSpanCell>& cells, const std::vector<double>& heights,
                               double top, const TFontOn& font, const QColor& fill, const QColor& border) const {
    std::vector<double> y(1, top);
    for (double h : heights) y.push_back(y.back() + h);
    painter.setFont(font.Font);
    for (const TSpanCell& c : cells) {
        const QRectF cell(x_[std::size_t(c.Col)], y[std::size_t(c.Row)], x_[std::size_t(c.Col + c.ColSpan)] - x_[std::size_t(c.Col)],
                          y[std::size_t(c.Row + c.RowSpan)] - y[std::size_t(c.Row)]);
        // Fill, text, border, in this order: the fill of a cell covers half of the line shared
        // with its neighbour, and the cell's own border then draws that line again.
        if (fill.isValid()) painter.fillRect(cell, fill);
        painter.setPen(font.Color);
        PaintWrapped(painter, c.Text, QPointF(Left(c.Col), cell.top() + half_ + pad_), Inner(c.Col, c.ColSpan), c.Align,
                     font);
        painter.setPen(QPen(border.isValid() ? border : s_->Grid, pen_));
        painter.drawRect(cell);
    }
}

void TLaidRegister::Paint(QPainter& painter, int page) const {
    const TRegisterPages& s = *s_;
    const TPrinted& p = pages_[std::size_t(page)];
    const std::size_t cols = std::size_t(s.Cols);
    // The first printed page of a register page is marked even when headings are off, so s.Heading
    // must be tested too; without it titleHeights_ is empty while Titles may not be.
    double y = p.Heading && s.Heading ? PaintHeading(painter, p.Page) : 0;
    const double tableTop = y;
    const double width = x_.back();
    double rowsHeight = 0;
    for (int r = p.Row0; r < p.Row1; ++r) rowsHeight += rowHeights_[std::size_t(r)];
    // The fill goes under everything else, so it has to come first and needs the rows' total
    // height in advance. White is left to the paper.
    if (s.TableFill.isValid() && s.TableFill != QColor(Qt::white))
        painter.fillRect(QRectF(0, tableTop, width, headHeight_ + rowsHeight + (p.Results ? resultHeight_ : 0)), s.TableFill);

    PaintSpans(painter, s.Head, headHeights_, y, head_, s.HeadFill, s.HeadBorder);
    y += headHeight_;
    const double rowsTop = y;

    // The rows: the texts, then the grid in a few long lines.
    painter.setFont(item_.Font);
    // The head's painting left its own font and pen in the painter.
    painter.setPen(item_.Color);
    for (int r = p.Row0; r < p.Row1; ++r) {
        const double top = y + half_ + pad_;
        for (std::size_t k = 0; k < cols; ++k) {
            const QString& text = s.Cells()[std::size_t(r) * cols + k];
            if (text.isEmpty()) continue;
            const float w = advance_[std::size_t(r) * cols + k];
            if (w < 0) {
                // Alignment happens inside the layout here, so the text starts at the cell's left
                // edge whatever the column's alignment.
                PaintWrapped(painter, text, QPointF(Left(int(k)), top), Inner(int(k), 1), s.Align[k], item_);
                continue;
            }
            double x = Left(int(k));
            // With an inner width of 95 and a text of 35, right alignment shifts by 60 and
            // centring by 30.
            if (s.Align[k] == 2) x += Inner(int(k), 1) - w;
            else if (s.Align[k] == 1) x += (Inner(int(k), 1) - w) / 2;
            painter.drawText(QPointF(x, top + item_.Ascent), text);
        }
        y += rowHeights_[std::size_t(r)];
    }
    double lineY = rowsTop;
    std::vector<QLineF> lines;
    lines.reserve(std::size_t(p.Row1 - p.Row0) + cols + 1);
    // Only the bottom line of each row is added; the top one is the head's lower border. For 40
    // rows and 6 columns this makes 40 + 7 = 47 lines in place of 240 cell frames.
    for (int r = p.Row0; r < p.Row1; ++r) {
        lineY += rowHeights_[std::size_t(r)];
        lines.emplace_back(0, lineY, width, lineY);
    }
    if (p.Row1 > p.Row0)
        for (std::size_t k = 0; k <= cols; ++k) lines.emplace_back(x_[k], rowsTop, x_[k], y);
    painter.setPen(QPen(s.Grid, pen_));
    if (!lines.empty()) painter.drawLines(lines.data(), int(lines.size()));

    // Painted after the grid, so its border lies over the last row's line; y is by now the bottom
    // of the rows.
    if (p.Results) PaintSpans(painter, s.Results, resultHeights_, y, results_, s.ResultFill, s.ResultBorder);
}

std::unique_ptr<DirectPages::Laid> TRegisterPages::LayOut(QPaintDevice& device, const QRectF& body) const {
    return std::make_unique<TLaidRegister>(shared_from_this(), device, body);
}

}  // namespace

// Gathers what the layout needs from the output's settings; doc supplies only the fonts and
// colours of its styles. Nullptr for a heading template, which the caller must handle. cells must
// not be null and must follow the order of out.Rows and out.Columns. The layout figures are read
// as they stand, so PrepareLayout has to run before.
std::shared_ptr<const DirectPages> RegisterPages(const TReestrOutput& out, const Document& doc,
                                                 std::shared_ptr<const std::vector<QString>> cells) {
    if (out.Heading == TReestrOutput::PageHeading::Template) return nullptr;
    const TReportDefine& d = out.Define;
    auto pages = std::make_shared<TRegisterPages>();
    TRegisterPages& s = *pages;
    s.Cols = std::max<int>(1, out.Columns.size());
    for (int k = 0; k < out.Columns.size(); ++k) {
        const TInfoColumn& c = out.Columns[k];
        // A column without a width of its own gets one from its length: Len 10 with a character
        // width of 7 gives 70 pixels.
        s.Widths.push_back(c.Width > 0 ? c.Width : c.Len * out.Layout.CharWidth);
        s.Align.push_back(ColumnAlign(c));
    }
    // Cols is at least 1, so Widths and Align need an entry even without columns.
    if (out.Columns.isEmpty()) {
        s.Widths.push_back(0);
        s.Align.push_back(0);
    }
    s.CellTexts = std::move(cells);
    s.PageSizes = PageSizes(int(out.Rows ? out.Rows->size() : 0), d.RowsList, d.RowsFirst);

    // The head: group captions over their columns, captions (two rows high beside groups), column numbers.
    s.HeadRows = RichHeadRows(out);
    const int captionRow = out.Layout.Groups ? 1 : 0;
    const std::vector<int> spans = GroupSpans(out.Columns);
    // For a column A without a group and B and C in group G, this gives A over two rows, G over
    // two columns in row 0, and B and C in row 1. Only a column with a positive span adds the
    // group's cell, so it appears once per run.
    for (int k = 0; k < out.Columns.size(); ++k) {
        const TInfoColumn& c = out.Columns[k];
        const QString group = c.Group.trimmed();
        if (out.Layout.Groups && group.isEmpty()) s.Head.push_back({0, k, 2, 1, c.Name});
        if (out.Layout.Groups && !group.isEmpty() && spans[std::size_t(k)] > 0)
            s.Head.push_back({0, k, 1, spans[std::size_t(k)], group});
        if (!out.Layout.Groups || !group.isEmpty()) s.Head.push_back({captionRow, k, 1, 1, c.Name});
        // The numbers take the last head row, whether or not there is a group row.
        if (d.NumColumns) s.Head.push_back({s.HeadRows - 1, k, 1, 1, QString::number(k + 1)});
    }

    // The results row: the sums under their columns, the results caption over the columns before the first.
    bool summed = false;
    for (const TInfoColumn& c : out.Columns) summed = summed || (c.SumResult && c.Type.trimmed().toUpper() == QLatin1String("N"));
    if (summed) {
        const std::vector<double> sums = ColumnSums(*out.Rows, out.Columns);
        int first = -1;
        // The search starts at column 1, because the caption needs at least one column before the
        // first sum.
        for (int k = 1; k < out.Columns.size() && first < 0; ++k)
            if (out.Columns[k].SumResult && out.Columns[k].Type.trimmed().toUpper() == QLatin1String("N")) first = k;
        // With six columns and sums in 3 and 5, the caption spans columns 0 to 2, and 3, 4 and 5
        // get cells of their own, 4 being empty. When no column after the first is summed, the
        // cells start at column 0 and there is no caption.
        for (int k = first > 0 ? first : 0; k < out.Columns.size(); ++k) {
            const TInfoColumn& c = out.Columns[k];
            const bool sum = c.SumResult && c.Type.trimmed().toUpper() == QLatin1String("N");
            s.Results.push_back({0, k, 1, 1,
                                 sum ? FormatNumberStyle(std::max<int>(c.Len, 15), c.Dec, c.Format, sums[std::size_t(k)], false)
                                     : QString(),
                                 sum ? 2 : 0});
        }
        if (first > 0) s.Results.insert(s.Results.begin(), TSpanCell{0, 0, 1, first, d.MessReport, 0});
    }

    s.Heading = out.Heading == TReestrOutput::PageHeading::Title;
    // At least one line, to match the single page laid out for an empty PageSizes; PaintHeading
    // indexes this list by register page. The numbers passed on count from 1.
    for (std::size_t p = 0; p < std::max<std::size_t>(1, s.PageSizes.size()); ++p) s.PageLines.push_back(RegisterPageLine(out, int(p) + 1));
    s.Titles = RegisterTitles(out);
    s.Item = LookOf(doc, 0);
    s.HeadText = LookOf(doc, 1);
    s.ResultText = LookOf(doc, 2);
    s.Line = LookOf(doc, 10);
    s.Title = LookOf(doc, 11);
    s.HeadFill = FromColorValue(quint32(d.ColorTF));
    s.HeadBorder = FromColorValue(quint32(d.ColorTL));
    s.ResultFill = FromColorValue(quint32(d.ColorIF));
    s.ResultBorder = FromColorValue(quint32(d.ColorIL));
    // A border colour of 0 means grey, and so does an invalid one. Grid is therefore always valid,
    // which PaintSpans relies on when a block has no border colour.
    s.Grid = d.ColorBord != 0 ? FromColorValue(quint32(d.ColorBord)) : QColor(Qt::gray);
    if (!s.Grid.isValid()) s.Grid = Qt::gray;
    s.TableFill = FromColorValue(quint32(d.ColorMF));
    // Negative settings count as 0.
    s.BorderWidth = std::max(0, d.BorderW);
    s.Padding = std::max(0, d.CellPadding);
    return pages;
}
