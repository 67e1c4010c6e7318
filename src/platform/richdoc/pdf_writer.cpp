// PDF and printed pages of a document, laid out on its page set-up.
#include "platform/richdoc/code_picture.h"
#include "platform/richdoc/direct_pages.h"
#include "platform/richdoc/pictures.h"
#include "platform/richdoc/writers.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QThread>

#include <cmath>
#include <condition_variable>
#include <iterator>
#include <limits>
#include <mutex>
#include <vector>

namespace richdoc {

namespace {

constexpr int kPdfResolution = 600;
// Blocks and table rows a slice of a long document starts with: a few dozen pages of a register. A document laid
// out ahead of its painting takes slices of a quarter of that (the painting of each page walks its slice's parts)
// and a first slice of an eighth (nothing is painted until it is laid out).
constexpr int kSliceUnits = 1200;

// Makes a text ready for a paint device at its resolution: the pictures it shows (of the whole document's), the
// printable area (in device pixels, from 0) as its page, no frame margin of its own (the page margins are the
// margins) and nothing shown for editing only (tabs, blanks and paragraph ends).
void PreparePaged(QTextDocument& text, const QMap<QString, QVariant>& pictures, QPaintDevice& device,
                  const QRectF& body) {
    for (const QString& name : PictureNames(text)) {
        const auto it = pictures.constFind(name);
        if (it != pictures.constEnd()) text.addResource(QTextDocument::ImageResource, QUrl(name), it.value());
    }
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

// One slice: its document with where its parts lie in it, and once laid out, the pages of it that are printed
// and the part the next slice starts with.
struct Slice {
    std::unique_ptr<QTextDocument> text;
    std::vector<Placed> placed;
    std::size_t from = 0, to = 0;  // parts [from, to) of the document
    bool last = false;             // to is the document's end
    int keep = 0;                  // pages printed; 0 when no part after the first starts a page cleanly
    std::size_t next = 0;
};

// Lays a slice out for a paint device and finds where it is cut. Touches nothing but the slice and reads the
// pictures, the device's metrics and the body: it may run on a thread other than the one that built the slice.
// keepGlyphs keeps the shaped text of every paragraph for the painting (Qt drops it after the layout and shapes the
// text again when it paints): laid out on another thread, the shaping is then done there.
void LayOutSlice(Slice& slice, const QMap<QString, QVariant>& pictures, QPaintDevice& device, const QRectF& body,
                 bool keepGlyphs = false) {
    if (keepGlyphs)
        for (QTextBlock b = slice.text->begin(); b.isValid(); b = b.next()) b.layout()->setCacheEnabled(true);
    PreparePaged(*slice.text, pictures, device, body);
    const int pages = slice.text->pageCount();
    slice.next = slice.to;
    slice.keep = pages;
    if (slice.last) return;
    // The last part that starts a page cleanly, not the slice's last part (what follows it may move it).
    slice.keep = 0;
    const double height = body.height();
    auto pageOf = [height](double y) { return int(std::floor(y / height)); };
    const QAbstractTextDocumentLayout& layout = *slice.text->documentLayout();
    const std::size_t from = slice.from;
    for (std::size_t k = slice.to - 1; k-- > from + 1;) {
        const int page = pageOf(Extent(layout, slice.placed[k - from]).first);
        if (page > 0 && pageOf(Extent(layout, slice.placed[k - 1 - from]).second - 0.5) < page) {
            slice.keep = page;
            slice.next = k;
            return;
        }
    }
}

// Cuts a long document into slices in order: each starts with the part the one before was cut at. The slices'
// documents are built from the source here, on the thread that owns the source.
class Slicer {
public:
    Slicer(const QTextDocument& source, int sliceUnits)
        : source_(source), parts_(PartsOf(source)), step_(std::size_t(sliceUnits > 0 ? sliceUnits : kSliceUnits)),
          size_(step_) {}
    // Slices of a quarter of the size, the first of an eighth.
    void Quarter() {
        step_ = std::max<std::size_t>(1, step_ / 4);
        size_ = std::max<std::size_t>(1, step_ / 2);
    }

    // Whether the document is short enough to be laid out whole.
    bool Whole() const { return parts_.size() <= step_; }
    bool Done() const { return from_ >= parts_.size(); }
    // The pages of the slices taken, and the pages the rest would take at their rate.
    int Pages() const { return pages_; }
    int Estimate() const {
        if (Done() || from_ == 0) return pages_;
        return pages_ + int(std::ceil(double(pages_) * double(parts_.size() - from_) / double(from_)));
    }

    std::unique_ptr<Slice> Next() {
        auto slice = std::make_unique<Slice>();
        slice->from = from_;
        slice->to = std::min(parts_.size(), from_ + size_);
        slice->last = slice->to == parts_.size();
        slice->text = SliceOf(source_, parts_, slice->from, slice->to, slice->placed);
        return slice;
    }
    // Takes a laid-out slice: true when its pages are the document's; false when no page starts cleanly in it,
    // and the next slice built is a longer one from the same part.
    bool Take(const Slice& slice) {
        if (slice.keep == 0 && !slice.last) {
            size_ = (slice.to - slice.from) * 2;
            return false;
        }
        from_ = slice.next;
        size_ = step_;
        pages_ += slice.keep;
        return true;
    }

private:
    const QTextDocument& source_;
    const std::vector<Part> parts_;
    std::size_t step_;
    std::size_t size_;
    std::size_t from_ = 0;
    int pages_ = 0;
};

// A paint device that only answers another device's metrics (read once, on the thread that owns it): what a
// slice is laid out for on another thread while the device itself is painted. A text's layout asks its paint
// device for nothing but metrics.
class MetricsOf final : public QPaintDevice {
public:
    explicit MetricsOf(const QPaintDevice& d)
        : values_{0,
                  d.width(),
                  d.height(),
                  d.widthMM(),
                  d.heightMM(),
                  d.colorCount(),
                  d.depth(),
                  d.logicalDpiX(),
                  d.logicalDpiY(),
                  d.physicalDpiX(),
                  d.physicalDpiY(),
                  int(d.devicePixelRatio()),
                  int(std::lround(d.devicePixelRatio() * devicePixelRatioFScale()))} {}
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric m) const override {
        return m > 0 && std::size_t(m) < std::size(values_) ? values_[m] : QPaintDevice::metric(m);
    }

private:
    int values_[PdmDevicePixelRatioScaled + 1];
};

// Lays the slices of a long document out on two threads in turn, ahead of their pages being painted: while the
// pages of one slice are painted, the other thread lays out the next. The painting thread builds each slice's
// document from the source (nothing else reads the source), and hands it to a thread, which owns it from then on
// (the document moves to that thread, lays itself out there and is deleted there). Qt keeps font engines per
// thread and a laid-out text keeps the engines it was shaped with, which its painting then uses: so a thread
// waits while the slice it laid out is painted, and the two threads and their engines outlive the painting.
// At most two slices are alive at a time besides the one being built.
class SlicesAhead {
public:
    SlicesAhead(Slicer& slicer, const QMap<QString, QVariant>& pictures, const QPaintDevice& device,
                const QRectF& body)
        : slicer_(slicer), pictures_(pictures), metrics_(device), body_(body) {
        for (Worker& w : workers_) {
            w.thread.reset(QThread::create([this, &w] { Run(w); }));
            w.thread->start();
            started_ = started_ && w.thread->isRunning();
        }
        if (!started_) return;
        Give(0, slicer_.Next());
        pending_ = 0;
    }
    // Whether both threads run (the system may refuse a thread); nothing is laid out when not.
    bool Started() const { return started_; }
    ~SlicesAhead() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (painting_) workers_[paintingBy_].spent.push_back(std::move(painting_));
            stop_ = true;
        }
        wake_.notify_all();
        for (Worker& w : workers_) w.thread->wait();
    }
    SlicesAhead(const SlicesAhead&) = delete;
    SlicesAhead& operator=(const SlicesAhead&) = delete;

    // The next page to paint: its slice's text and its place in the slice; false after the last page.
    bool NextPage(const QTextDocument*& text, int& index) {
        while (!painting_ || inSlice_ >= painting_->keep) {
            if (painting_) Retire(paintingBy_, std::move(painting_));
            if (pending_ < 0) return false;
            const int by = pending_;
            std::unique_ptr<Slice> slice = Wait(by);
            if (!slicer_.Take(*slice)) {
                Retire(by, std::move(slice));
                Give(by, slicer_.Next());
                continue;
            }
            painting_ = std::move(slice);
            paintingBy_ = by;
            inSlice_ = 0;
            // The other thread is idle: the slice it laid out last has been painted.
            pending_ = -1;
            if (!slicer_.Done()) {
                Give(1 - by, slicer_.Next());
                pending_ = 1 - by;
            }
        }
        text = painting_->text.get();
        index = inSlice_++;
        return true;
    }
    // The page count: the pages laid out so far and, while more are to come, an estimate of the rest.
    int Count() const { return slicer_.Estimate(); }

private:
    struct Worker {
        std::unique_ptr<QThread> thread;
        std::unique_ptr<Slice> todo;                // to lay out
        std::unique_ptr<Slice> done;                // laid out, not yet taken
        std::vector<std::unique_ptr<Slice>> spent;  // painted or passed over: deleted in the worker's thread
    };

    void Run(Worker& w) {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || w.todo || !w.spent.empty(); });
            std::vector<std::unique_ptr<Slice>> spent = std::move(w.spent);
            w.spent.clear();
            std::unique_ptr<Slice> slice = std::move(w.todo);
            const bool stop = stop_;
            lock.unlock();
            spent.clear();
            if (stop) {
                slice.reset();
                lock.lock();
                w.done.reset();
                return;
            }
            if (slice) LayOutSlice(*slice, pictures_, metrics_, body_, true);
            lock.lock();
            if (slice) {
                w.done = std::move(slice);
                ready_.notify_all();
            }
        }
    }
    void Give(int by, std::unique_ptr<Slice> slice) {
        slice->text->moveToThread(workers_[by].thread.get());
        {
            std::lock_guard<std::mutex> lock(mutex_);
            workers_[by].todo = std::move(slice);
        }
        wake_.notify_all();
    }
    void Retire(int by, std::unique_ptr<Slice> slice) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            workers_[by].spent.push_back(std::move(slice));
        }
        wake_.notify_all();
    }
    std::unique_ptr<Slice> Wait(int by) {
        std::unique_lock<std::mutex> lock(mutex_);
        ready_.wait(lock, [&] { return workers_[by].done != nullptr; });
        return std::move(workers_[by].done);
    }

    Slicer& slicer_;
    const QMap<QString, QVariant>& pictures_;
    MetricsOf metrics_;
    const QRectF body_;
    std::mutex mutex_;
    std::condition_variable wake_, ready_;
    bool stop_ = false;
    bool started_ = true;
    Worker workers_[2];
    int pending_ = -1;                   // the thread laying out the next slice, -1 for none
    std::unique_ptr<Slice> painting_;    // the slice whose pages are painted
    int paintingBy_ = 0;
    int inSlice_ = 0;
};

// The document laid out for a paint device on this thread, slice by slice; each slice with the pages of it that
// are printed.
struct Paged {
    std::vector<std::unique_ptr<Slice>> slices;
    int count = 0;
};

// The printable area of a device in device pixels, from 0.
QRectF BodyOf(QPagedPaintDevice& device) {
    QRectF body = device.pageLayout().paintRectPixels(device.logicalDpiX());
    body.moveTo(0, 0);
    return body;
}

Paged LayOut(const Document& doc, QPagedPaintDevice& device, const QRectF& body, int sliceUnits = 0) {
    Paged paged;
    const QMap<QString, QVariant> pictures = PictureResources(doc.Text());
    Slicer slicer(doc.Text(), sliceUnits);
    if (slicer.Whole()) {
        auto whole = std::make_unique<Slice>();
        whole->text.reset(doc.Text().clone());
        PreparePaged(*whole->text, pictures, device, body);
        whole->keep = whole->text->pageCount();
        paged.count = whole->keep;
        paged.slices.push_back(std::move(whole));
        return paged;
    }
    while (!slicer.Done()) {
        std::unique_ptr<Slice> slice = slicer.Next();
        LayOutSlice(*slice, pictures, device, body);
        if (!slicer.Take(*slice)) continue;
        paged.count += slice->keep;
        paged.slices.push_back(std::move(slice));
    }
    return paged;
}

}  // namespace

QPageLayout PageLayoutOf(const PageSetup& p) {
    return QPageLayout(QPageSize(QPageSize::A4), p.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(p.marginLeft, p.marginTop, p.marginRight, p.marginBottom), QPageLayout::Millimeter);
}

namespace {

// The pages of a document for a device, in order: painted directly when the document has them so; else its text
// laid out here in slices before the pages are painted; or, for a long document whose page line needs no page
// count, laid out on other threads ahead of the painting.
class PagesFor {
public:
    PagesFor(const Document& doc, QPagedPaintDevice& device, int sliceUnits) : body_(BodyOf(device)) {
        if (const DirectPages* direct = DirectPagesOf(doc)) {
            direct_ = direct->LayOut(device, body_);
            return;
        }
        if (!doc.page.pageNumbering) {
            auto slicer = std::make_unique<Slicer>(doc.Text(), sliceUnits);
            slicer->Quarter();
            if (!slicer->Whole()) {
                pictures_ = PictureResources(doc.Text());
                slicer_ = std::move(slicer);
                ahead_ = std::make_unique<SlicesAhead>(*slicer_, pictures_, device, body_);
                if (ahead_->Started()) return;
                ahead_.reset();
            }
        }
        paged_ = LayOut(doc, device, body_, sliceUnits);
    }

    const QRectF& Body() const { return body_; }
    // The page count; while slices are laid out ahead, the pages so far and an estimate of the rest.
    int Count() const { return direct_ ? direct_->Count() : ahead_ ? ahead_->Count() : paged_.count; }
    // Whether there is a page to paint after `painted` pages.
    bool More(int painted) {
        if (direct_) return painted < direct_->Count();
        if (ahead_) {
            if (!text_) text_ = ahead_->NextPage(page_.text, page_.index) ? &page_ : nullptr;
            return text_ != nullptr;
        }
        return painted < paged_.count;
    }
    // Paints the body of the next page (after More said there is one) in the printable area.
    void Paint(QPainter& painter, int page) {
        if (direct_) {
            painter.setClipRect(QRectF(0, 0, body_.width(), body_.height()));
            direct_->Paint(painter, page);
            return;
        }
        TextPage at;
        if (ahead_) {
            at = page_;
            text_ = nullptr;
        } else {
            while (inSlice_ >= paged_.slices[slice_]->keep) {
                ++slice_;
                inSlice_ = 0;
            }
            at = {paged_.slices[slice_]->text.get(), inSlice_++};
        }
        painter.translate(0, -at.index * body_.height());
        const QRectF view(0, at.index * body_.height(), body_.width(), body_.height());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = view;
        ctx.palette.setColor(QPalette::Text, Qt::black);
        at.text->documentLayout()->draw(&painter, ctx);
    }

private:
    struct TextPage {
        const QTextDocument* text = nullptr;
        int index = 0;
    };
    QRectF body_;
    std::unique_ptr<DirectPages::Laid> direct_;
    Paged paged_;
    std::size_t slice_ = 0;
    int inSlice_ = 0;
    QMap<QString, QVariant> pictures_;
    std::unique_ptr<Slicer> slicer_;
    std::unique_ptr<SlicesAhead> ahead_;
    TextPage page_;
    const TextPage* text_ = nullptr;
};

}  // namespace

int PageCount(const Document& doc) {
    QByteArray sink;
    QBuffer buffer(&sink);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(kPdfResolution);
    writer.setPageLayout(PageLayoutOf(doc.page));
    if (const DirectPages* direct = DirectPagesOf(doc)) return direct->LayOut(writer, BodyOf(writer))->Count();
    return LayOut(doc, writer, BodyOf(writer)).count;
}

bool PaintPages(const Document& doc, QPagedPaintDevice& device, const PaintOptions& options, QString* error) {
    // Declared before the painter: the threads laying out slices ahead end after the painting has (the painted
    // text may hold their font engines until then).
    PagesFor pages(doc, device, options.sliceUnits);
    const QRectF& body = pages.Body();
    QPainter painter;
    if (!painter.begin(&device)) {
        if (error) *error = QStringLiteral("Cannot start painting the pages");
        return false;
    }
    const double scale = double(device.logicalDpiY()) / 96.0;
    QFont lineFont = doc.CharFormat(10).font();
    lineFont.setPointSizeF(doc.Style(10).size);
    for (int page = 1; pages.More(page - 1); ++page) {
        const int count = std::max(page, pages.Count());
        if (options.progress) options.progress(page, count);
        if (page > 1 && !device.newPage()) {
            if (error) *error = QStringLiteral("Cannot start page %1").arg(page);
            painter.end();
            return false;
        }
        painter.save();
        pages.Paint(painter, page - 1);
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
    // Written beside the file and put in its place once whole, as the other writers do: a write that fails, is
    // stopped or is killed part-way leaves the file that was there (or none), never a truncated one.
    QSaveFile file(path);
    bool painted = file.open(QIODevice::WriteOnly);
    if (painted) {
        QPdfWriter writer(&file);
        writer.setResolution(kPdfResolution);
        writer.setCreator(QStringLiteral("Billing"));
        writer.setPageLayout(PageLayoutOf(doc.page));
        painted = PaintPages(doc, writer, options, error);
    }
    if (!painted || !file.commit()) {
        if (error) *error = QStringLiteral("Cannot save PDF");
        return false;
    }
    return true;
}

}  // namespace richdoc
