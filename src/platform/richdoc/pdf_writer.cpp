// PDF and printed pages of a document, laid out on its page set-up.
#include "platform/richdoc/code_picture.h"
#include "platform/richdoc/direct_pages.h"
#include "platform/richdoc/pictures.h"
#include "platform/richdoc/writers.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocumentFragment>
#include <QTextFrame>

#include <cmath>
#include <limits>
#include <vector>

namespace richdoc {

namespace {

constexpr int kPdfResolution = 600;
// Blocks and table rows a slice of a long document starts with: a few dozen pages of a register.
constexpr int kSliceUnits = 1200;

// Makes a text ready for a paint device at its resolution: the printable area (in device pixels, from 0) as its
// page, no frame margin of its own (the page margins are the margins) and nothing shown for editing only (tabs,
// blanks and paragraph ends).
void PreparePaged(QTextDocument& text, const QMap<QString, QVariant>& pictures, QPagedPaintDevice& device,
                  const QRectF& body) {
    for (auto it = pictures.begin(); it != pictures.end(); ++it)
        text.addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());
    text.documentLayout()->setPaintDevice(&device);
    InstallCodePainter(text);
    text.setPageSize(body.size());
    QTextFrameFormat root = text.rootFrame()->frameFormat();
    root.setMargin(0);
    text.rootFrame()->setFrameFormat(root);
    QTextOption option = text.defaultTextOption();
    option.setFlags(option.flags() & ~(QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators |
                                       QTextOption::ShowDocumentTerminator));
    text.setDefaultTextOption(option);
}

// A long document is laid out in slices, each a document of its own holding consecutive parts of the text: a
// paragraph, a frame, or a group of table rows no cell spans out of. Painting the pages of one long Qt text grows
// faster than its length; slices keep each layout small. A slice starts where a page of the whole document
// starts, and its pages are kept up to the last page that another part starts cleanly: what lies on the pages
// before that does not depend on anything after it (the flow looks no further ahead than the part it places), so
// they are the whole document's pages. The next slice starts with that part.
// Rows of a table are split only when its column widths do not depend on its content (every column has a fixed
// or a percentage width) and it repeats no head rows; other tables stay whole.
struct Part {
    QTextBlock block;              // a paragraph of the root frame
    QTextFrame* frame = nullptr;   // a whole frame
    QTextTable* table = nullptr;   // rows [row0, row1) of a table
    int row0 = 0, row1 = 0;
};

bool SplitsRows(const QTextTable* table) {
    const QTextTableFormat f = table->format();
    if (f.headerRowCount() > 0) return false;
    const QList<QTextLength> widths = f.columnWidthConstraints();
    if (widths.size() != table->columns()) return false;
    for (const QTextLength& w : widths)
        if (w.type() == QTextLength::VariableLength) return false;
    return true;
}

std::vector<Part> PartsOf(const QTextDocument& text) {
    std::vector<Part> parts;
    for (QTextFrame::iterator it = text.rootFrame()->begin(); !it.atEnd(); ++it) {
        QTextFrame* frame = it.currentFrame();
        if (!frame) {
            Part p;
            p.block = it.currentBlock();
            parts.push_back(p);
            continue;
        }
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table || !SplitsRows(table)) {
            Part p;
            p.frame = frame;
            parts.push_back(p);
            continue;
        }
        // Row groups: rows tied by a cell spanning down stay together.
        for (int r = 0; r < table->rows();) {
            int end = r + 1;
            for (int k = r; k < end; ++k)
                for (int c = 0; c < table->columns(); ++c) {
                    const QTextTableCell cell = table->cellAt(k, c);
                    end = std::max(end, cell.row() + cell.rowSpan());
                }
            Part p;
            p.table = table;
            p.row0 = r;
            p.row1 = std::min(end, table->rows());
            parts.push_back(p);
            r = p.row1;
        }
    }
    return parts;
}

// Where a part lies in a slice: its paragraph, frame, or its rows in the slice's copy of the table.
struct Placed {
    QTextBlock block;
    QTextFrame* frame = nullptr;
    QTextTable* table = nullptr;
    int row0 = 0, row1 = 0;
};

int FirstPosition(const Part& p) { return p.frame ? p.frame->firstPosition() - 1 : p.block.position(); }
int EndPosition(const Part& p) { return p.frame ? p.frame->lastPosition() + 1 : p.block.position() + p.block.length() - 1; }

// A document of parts [from, to) with the source's settings; placed gets where each part lies in it.
std::unique_ptr<QTextDocument> SliceOf(const QTextDocument& source, const std::vector<Part>& parts, std::size_t from,
                                       std::size_t to, std::vector<Placed>& placed) {
    auto text = std::make_unique<QTextDocument>();
    text->setUndoRedoEnabled(false);
    text->rootFrame()->setFrameFormat(source.rootFrame()->frameFormat());
    text->setDefaultFont(source.defaultFont());
    text->setDefaultTextOption(source.defaultTextOption());
    text->setIndentWidth(source.indentWidth());
    text->setDefaultStyleSheet(source.defaultStyleSheet());
    placed.assign(to - from, Placed{});
    QTextCursor at(text.get());
    for (std::size_t i = from; i < to;) {
        std::size_t j = i + 1;
        at.movePosition(QTextCursor::End);
        const int base = at.position();
        if (parts[i].table) {
            // Rows of one table: copied as a table of their own, with the table's settings and widths.
            QTextTable* table = parts[i].table;
            while (j < to && parts[j].table == table) ++j;
            const int row0 = parts[i].row0, row1 = parts[j - 1].row1;
            QTextCursor rows(table->cellAt(row0, 0).firstCursorPosition());
            rows.setPosition(table->cellAt(row1 - 1, table->columns() - 1).lastCursorPosition().position(),
                             QTextCursor::KeepAnchor);
            at.insertFragment(QTextDocumentFragment(rows));
            QTextTable* copy = qobject_cast<QTextTable*>(text->rootFrame()->childFrames().constLast());
            if (copy) copy->setFormat(table->format());
            for (std::size_t k = i; k < j; ++k) {
                Placed& p = placed[k - from];
                p.table = copy;
                p.row0 = parts[k].row0 - row0;
                p.row1 = parts[k].row1 - row0;
            }
        } else {
            // Paragraphs and whole frames: one selection, copied character for character.
            while (j < to && !parts[j].table) ++j;
            const int first = FirstPosition(parts[i]);
            QTextCursor range(const_cast<QTextDocument*>(&source));
            range.setPosition(first);
            range.setPosition(EndPosition(parts[j - 1]), QTextCursor::KeepAnchor);
            at.insertFragment(QTextDocumentFragment(range));
            for (std::size_t k = i; k < j; ++k) {
                Placed& p = placed[k - from];
                const int pos = base + FirstPosition(parts[k]) - first;
                if (parts[k].frame) {
                    QTextFrame* f = text->frameAt(pos + 1);
                    while (f && f->parentFrame() && f->parentFrame() != text->rootFrame()) f = f->parentFrame();
                    p.frame = f;
                } else {
                    p.block = text->findBlock(pos);
                }
            }
        }
        i = j;
    }
    // A slice starts on a page of its own: a page break before its first part would add an empty page.
    QTextCursor first(text.get());
    QTextBlockFormat bf = first.blockFormat();
    if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) {
        bf.setPageBreakPolicy(bf.pageBreakPolicy() & ~QTextFormat::PageBreak_AlwaysBefore);
        first.setBlockFormat(bf);
    }
    const QList<QTextFrame*> frames = text->rootFrame()->childFrames();
    if (!frames.isEmpty() && frames.front()->firstPosition() <= 1) {
        QTextFrameFormat ff = frames.front()->frameFormat();
        if (ff.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) {
            ff.setPageBreakPolicy(ff.pageBreakPolicy() & ~QTextFormat::PageBreak_AlwaysBefore);
            frames.front()->setFrameFormat(ff);
        }
    }
    return text;
}

// The top and bottom of a placed part in its slice's layout.
std::pair<double, double> Extent(const QAbstractTextDocumentLayout& layout, const Placed& p) {
    if (p.frame) {
        const QRectF r = layout.frameBoundingRect(p.frame);
        return {r.top(), r.bottom()};
    }
    if (!p.table) {
        const QRectF r = layout.blockBoundingRect(p.block);
        return {r.top(), r.bottom()};
    }
    double top = std::numeric_limits<double>::max(), bottom = std::numeric_limits<double>::lowest();
    for (int r = p.row0; r < p.row1; ++r)
        for (int c = 0; c < p.table->columns(); ++c) {
            const QTextTableCell cell = p.table->cellAt(r, c);
            top = std::min(top, layout.blockBoundingRect(cell.firstCursorPosition().block()).top());
            bottom = std::max(bottom, layout.blockBoundingRect(cell.lastCursorPosition().block()).bottom());
        }
    return {top, bottom};
}

// The document laid out for a paint device, slice by slice; each slice with the pages of it that are printed.
struct Paged {
    struct Slice {
        std::unique_ptr<QTextDocument> text;
        int pages = 0;
    };
    std::vector<Slice> slices;
    QRectF body;  // the printable area in device pixels, from 0
    int count = 0;
};

// The printable area of a device in device pixels, from 0.
QRectF BodyOf(QPagedPaintDevice& device) {
    QRectF body = device.pageLayout().paintRectPixels(device.logicalDpiX());
    body.moveTo(0, 0);
    return body;
}

Paged LayOut(const Document& doc, QPagedPaintDevice& device, int sliceUnits = 0) {
    Paged paged;
    paged.body = BodyOf(device);
    const QMap<QString, QVariant> pictures = PictureResources(doc.Text());
    const std::vector<Part> parts = PartsOf(doc.Text());
    const std::size_t step = std::size_t(sliceUnits > 0 ? sliceUnits : kSliceUnits);
    if (parts.size() <= step) {
        Paged::Slice whole;
        whole.text.reset(doc.Text().clone());
        PreparePaged(*whole.text, pictures, device, paged.body);
        whole.pages = whole.text->pageCount();
        paged.count = whole.pages;
        paged.slices.push_back(std::move(whole));
        return paged;
    }
    const double height = paged.body.height();
    auto pageOf = [height](double y) { return int(std::floor(y / height)); };
    std::size_t from = 0;
    std::size_t size = step;
    std::vector<Placed> placed;
    while (from < parts.size()) {
        const std::size_t to = std::min(parts.size(), from + size);
        Paged::Slice slice;
        slice.text = SliceOf(doc.Text(), parts, from, to, placed);
        PreparePaged(*slice.text, pictures, device, paged.body);
        const int pages = slice.text->pageCount();
        std::size_t next = to;
        int keep = pages;
        if (to < parts.size()) {
            // The last part that starts a page cleanly, not the slice's last part (what follows it may move it).
            keep = 0;
            const QAbstractTextDocumentLayout& layout = *slice.text->documentLayout();
            for (std::size_t k = to - 1; k-- > from + 1;) {
                const int page = pageOf(Extent(layout, placed[k - from]).first);
                if (page > 0 && pageOf(Extent(layout, placed[k - 1 - from]).second - 0.5) < page) {
                    keep = page;
                    next = k;
                    break;
                }
            }
            if (keep == 0) {
                size *= 2;  // no page starts cleanly in the slice: a longer one
                continue;
            }
        }
        slice.pages = keep;
        paged.count += keep;
        paged.slices.push_back(std::move(slice));
        from = next;
        size = step;
    }
    return paged;
}

}  // namespace

QPageLayout PageLayoutOf(const PageSetup& p) {
    return QPageLayout(QPageSize(QPageSize::A4), p.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(p.marginLeft, p.marginTop, p.marginRight, p.marginBottom), QPageLayout::Millimeter);
}

namespace {

// The pages of a document for a device: painted directly when the document has them so, else its laid-out text.
struct PagesFor {
    std::unique_ptr<DirectPages::Laid> direct;
    Paged text;
    int Count() const { return direct ? direct->Count() : text.count; }
};

PagesFor LayOutPages(const Document& doc, QPagedPaintDevice& device, int sliceUnits = 0) {
    PagesFor pages;
    if (const DirectPages* direct = DirectPagesOf(doc)) {
        pages.text.body = BodyOf(device);
        pages.direct = direct->LayOut(device, pages.text.body);
    } else {
        pages.text = LayOut(doc, device, sliceUnits);
    }
    return pages;
}

}  // namespace

int PageCount(const Document& doc) {
    QByteArray sink;
    QBuffer buffer(&sink);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(kPdfResolution);
    writer.setPageLayout(PageLayoutOf(doc.page));
    return LayOutPages(doc, writer).Count();
}

bool PaintPages(const Document& doc, QPagedPaintDevice& device, const PaintOptions& options, QString* error) {
    const PagesFor pages = LayOutPages(doc, device, options.sliceUnits);
    const Paged& paged = pages.text;
    const QRectF& body = paged.body;
    const int count = pages.Count();
    QPainter painter;
    if (!painter.begin(&device)) {
        if (error) *error = QStringLiteral("Cannot start painting the pages");
        return false;
    }
    const double scale = double(device.logicalDpiY()) / 96.0;
    QFont lineFont = doc.CharFormat(10).font();
    lineFont.setPointSizeF(doc.Style(10).size);
    std::size_t slice = 0;
    int inSlice = 0;
    for (int page = 1; page <= count; ++page) {
        if (options.progress) options.progress(page, count);
        if (page > 1 && !device.newPage()) {
            if (error) *error = QStringLiteral("Cannot start page %1").arg(page);
            painter.end();
            return false;
        }
        painter.save();
        if (pages.direct) {
            painter.setClipRect(QRectF(0, 0, body.width(), body.height()));
            pages.direct->Paint(painter, page - 1);
        } else {
            while (inSlice >= paged.slices[slice].pages) {
                ++slice;
                inSlice = 0;
            }
            painter.translate(0, -inSlice * body.height());
            const QRectF view(0, inSlice * body.height(), body.width(), body.height());
            painter.setClipRect(view);
            QAbstractTextDocumentLayout::PaintContext ctx;
            ctx.clip = view;
            ctx.palette.setColor(QPalette::Text, Qt::black);
            paged.slices[slice].text->documentLayout()->draw(&painter, ctx);
            ++inSlice;
        }
        painter.restore();

        // The page line stands centred over the printable area, its bottom 10 pixels above it; the header
        // lines above that, the footer line below the printable area.
        painter.setFont(QFont(lineFont, &device));
        const double lineHeight = QFontMetricsF(painter.font()).height();
        double top = -10 * scale;
        auto lineAbove = [&](const QString& text) {
            painter.drawText(QRectF(0, top - lineHeight, body.width(), lineHeight),
                             Qt::AlignHCenter | Qt::AlignBottom, text);
            top -= lineHeight;
        };
        if (doc.page.pageNumbering) lineAbove(doc.page.PageLine(page, count));
        if (!doc.page.header.isEmpty()) lineAbove(doc.page.header);
        if (!options.numberHeader.isEmpty())
            lineAbove(QString(options.numberHeader).replace(QLatin1String("&p"), QString::number(page)));
        if (!doc.page.footer.isEmpty())
            painter.drawText(QRectF(0, body.height() + 10 * scale, body.width(), lineHeight),
                             Qt::AlignHCenter | Qt::AlignTop, doc.page.footer);
    }
    if (!painter.end()) {
        if (error) *error = QStringLiteral("Cannot finish the pages");
        return false;
    }
    return true;
}

bool WritePdf(const Document& doc, const QString& path, QString* error, const PaintOptions& options) {
    QPdfWriter writer(path);
    writer.setResolution(kPdfResolution);
    writer.setCreator(QStringLiteral("Billing"));
    writer.setPageLayout(PageLayoutOf(doc.page));
    if (!PaintPages(doc, writer, options, error)) {
        if (error) *error = QStringLiteral("Cannot save PDF");
        return false;
    }
    return true;
}

}  // namespace richdoc
