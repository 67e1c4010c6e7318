#include "platform/richdoc/code_picture.h"

#include "platform/richdoc/pictures.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QDataStream>
#include <QFont>
#include <QIODevice>
#include <QPaintDevice>
#include <QPainter>
#include <QTextDocument>
#include <QTextObjectInterface>
#include <QThread>
#include <QThreadPool>
#include <QTransform>
#include <QtEndian>
#include <QtMath>

#include <atomic>
#include <bit>
#include <condition_variable>
#include <mutex>
#include <numeric>

namespace richdoc {

namespace {

constexpr quint32 kDrawingMagic = 0x43444457;  // "CDDW"
constexpr int kRasterDpi = 300;
constexpr int kRasterMaxSide = 6000;

QTransform Turn(int angle) { return QTransform().rotate(-angle); }

// The dark areas in the stream as QDataStream writes a QList<QRectF> (a 32-bit count, then x, y, width and height
// of each as big-endian doubles), written and read as one block: a code has a thousand rectangles and more, and
// the stream's own reading and writing goes through its device number by number.
constexpr qsizetype kRectBytes = 4 * 8;
constexpr quint32 kLongListMark = 0xFFFFFFFE;  // the stream writes a 64-bit count after it (never for a code)

void WriteRects(QDataStream& out, const QList<QRectF>& rects) {
    out << quint32(rects.size());
    QByteArray block(rects.size() * kRectBytes, Qt::Uninitialized);
    char* p = block.data();
    for (const QRectF& r : rects)
        for (const double v : {r.x(), r.y(), r.width(), r.height()}) {
            qToBigEndian(std::bit_cast<quint64>(v), p);
            p += 8;
        }
    out.writeRawData(block.constData(), int(block.size()));
}

bool ReadRects(QDataStream& in, const QByteArray& bytes, QList<QRectF>& rects) {
    quint32 count = 0;
    in >> count;
    QIODevice* device = in.device();
    if (in.status() != QDataStream::Ok || !device || count >= kLongListMark) return false;
    const qint64 at = device->pos();
    if (at < 0 || at > bytes.size() || count > quint64(bytes.size() - at) / kRectBytes) return false;
    rects.resize(count);
    const char* p = bytes.constData() + at;
    for (QRectF& r : rects) {
        double v[4];
        for (double& x : v) {
            x = std::bit_cast<double>(qFromBigEndian<quint64>(p));
            p += 8;
        }
        r = QRectF(v[0], v[1], v[2], v[3]);
    }
    return device->seek(at + qint64(count) * kRectBytes);
}

// A picture of black and white pixels only, as rectangles of its dark pixels (rows alike one rectangle): the
// same as the picture scaled without smoothing. The module is the largest run length all runs are multiples of.
// Null for a picture with any other colour or too large to be worth it.
CodeDrawing BlackAndWhite(const QImage& picture) {
    constexpr int kLargest = 2000;
    if (picture.isNull() || picture.width() > kLargest || picture.height() > kLargest) return {};
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    CodeDrawing d;
    d.units = d.size = QSizeF(image.size());
    QList<QRectF> open;  // the dark runs of the rows above, still growing
    QList<QPair<int, int>> previous;
    int module = 0;
    for (int y = 0; y <= image.height(); ++y) {
        QList<QPair<int, int>> runs;
        if (y < image.height()) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            int start = 0;
            for (int x = 0; x <= image.width(); ++x) {
                const bool end = x == image.width();
                const QRgb c = end ? 0 : line[x];
                if (!end && c != 0xFF000000u && c != 0xFFFFFFFFu) return {};
                const bool dark = !end && c == 0xFF000000u;
                const bool wasDark = x > 0 && line[x - 1] == 0xFF000000u;
                if (x > 0 && (end || dark != wasDark)) {
                    if (wasDark) runs.append({start, x});
                    module = std::gcd(module, x - start);
                    start = x;
                }
            }
        }
        if (runs != previous || y == image.height()) {
            d.dark += open;
            open.clear();
            for (const auto& r : runs) open.append(QRectF(r.first, y, r.second - r.first, 1));
            previous = runs;
        } else {
            for (QRectF& r : open) r.setHeight(r.height() + 1);
        }
    }
    d.module = qMax(1, module);
    return d;
}

// Pictures whose format carries a code drawing are painted as that drawing, pictures of black and white pixels
// only (a code read back from RTF or DOCX) as their pixels' rectangles; all others by Qt's own picture handler.
class CodePainter : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    CodePainter(QObject* parent, QTextObjectInterface* pictures) : QObject(parent), pictures_(pictures) {}

    QSizeF intrinsicSize(QTextDocument* doc, int position, const QTextFormat& format) override {
        // A code's item says its size, which is what Qt's handler gives for it too; but that handler, laying out
        // for a paint device, loads the picture of every item first, and a code's resource is its drawing, no
        // image: it would look for a picture file of the resource's name (a dozen failed file opens) and load
        // a stand-in icon at each code of every layout.
        const QTextImageFormat image = format.toImageFormat();
        if (format.hasProperty(CodeDrawingProperty) && image.hasProperty(QTextFormat::ImageWidth) &&
            image.hasProperty(QTextFormat::ImageHeight))
            return ItemSize(doc, image);
        return pictures_ ? pictures_->intrinsicSize(doc, position, format) : QSizeF();
    }
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int position,
                    const QTextFormat& format) override {
        const CodeDrawing code = CodeOf(format);
        if (!code.IsNull()) {
            code.Paint(*painter, rect);
            return;
        }
        if (format.isImageFormat() && doc) {
            const QImage picture = Picture(*doc, format.toImageFormat().name());
            auto known = pixels_.find(picture.cacheKey());
            if (known == pixels_.end()) {
                if (pixels_.size() > 200) pixels_.clear();
                known = pixels_.insert(picture.cacheKey(), BlackAndWhite(picture));
            }
            if (!known->IsNull()) {
                known->Paint(*painter, rect);
                return;
            }
        }
        if (pictures_) pictures_->drawObject(painter, rect, doc, position, format);
    }

private:
    // The size of a picture item of given width and height as Qt's handler makes it: whole pixels, scaled from
    // 96 per inch to the layout's paint device and rounded again.
    static QSizeF ItemSize(QTextDocument* doc, const QTextImageFormat& image) {
        QSize size(qRound(image.width()), qRound(image.height()));
        if (const QPaintDevice* device = doc ? doc->documentLayout()->paintDevice() : nullptr)
            size *= qreal(device->logicalDpiY()) / 96.0;
        return QSizeF(size);
    }

    QTextObjectInterface* pictures_;
    QHash<qint64, CodeDrawing> pixels_;  // the black-and-white drawings of pictures, by the picture's cache key
};

}  // namespace

QSizeF CodeDrawing::PictureSize() const {
    if (angle % 360 == 0) return size;
    return Turn(angle).mapRect(QRectF(QPointF(0, 0), size)).size();
}

double CodeDrawing::ModuleMm() const {
    return units.width() > 0 ? size.width() / units.width() * module * 25.4 / 96.0 : 0;
}

int CodeDrawing::RasterScale(int minModulePixels) const {
    if (IsNull()) return 1;
    const int forModules = qCeil(minModulePixels / qMax(1e-6, module) - 1e-9);
    const double side = qMax(units.width(), units.height());
    const int forDpi =
        qMin(qCeil(qMax(size.width() / units.width(), size.height() / units.height()) * kRasterDpi / 96.0 - 1e-9),
             qMax(1, int(kRasterMaxSide / side)));
    return qMax(1, qMax(forModules, forDpi));
}

QImage CodeDrawing::Raster(int minModulePixels) const {
    if (IsNull()) return {};
    const int k = RasterScale(minModulePixels);
    QImage image(qCeil(units.width() * k - 1e-9), qCeil(units.height() * k - 1e-9), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const QRectF& r : dark) {
        // Edges on whole pixels: the drawing's units are whole modules (or pixels of linear codes).
        const QRect px(QPoint(qRound(r.left() * k), qRound(r.top() * k)),
                       QPoint(qRound(r.right() * k) - 1, qRound(r.bottom() * k) - 1));
        p.fillRect(px, Qt::black);
    }
    // The text in black pixels only, like the bars: the raster stays a picture of two colours, which a reader
    // of the saved document draws as sharply as the code itself.
    p.setRenderHint(QPainter::TextAntialiasing, false);
    for (const CodeLabel& l : labels) {
        QFont font(QStringLiteral("Arial"));
        font.setStyleStrategy(QFont::NoAntialias);
        font.setPixelSize(qMax(1, qRound(l.pixelSize * k)));
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRectF(l.box.x() * k, l.box.y() * k, l.box.width() * k, l.box.height() * k), Qt::AlignCenter, l.text);
    }
    p.end();
    // The raster's resolution says the picture's size (pixels at 96 per inch), for readers that place it by that.
    image.setDotsPerMeterX(qRound(k * units.width() / size.width() * 96 / 0.0254));
    image.setDotsPerMeterY(qRound(k * units.height() / size.height() * 96 / 0.0254));
    const int turn = ((angle % 360) + 360) % 360;
    if (turn == 0) return image;
    // Turned by plain sampling (exact for quarter turns); the corners the turn opens stay white.
    const QImage turned = image.convertToFormat(QImage::Format_ARGB32).transformed(Turn(turn), Qt::FastTransformation);
    QImage canvas(turned.size(), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter cp(&canvas);
    cp.drawImage(0, 0, turned);
    cp.end();
    canvas.setDotsPerMeterX(image.dotsPerMeterX());
    canvas.setDotsPerMeterY(image.dotsPerMeterY());
    return canvas;
}

void CodeDrawing::Paint(QPainter& painter, const QRectF& target) const {
    if (IsNull() || target.isEmpty()) return;
    painter.save();
    painter.fillRect(target, Qt::white);
    const QSizeF picture = PictureSize();
    // Device units per unit of the drawing; a module of four device pixels or more is made whole pixels.
    const double zoom = qMin(target.width() / picture.width(), target.height() / picture.height());
    double sx = zoom * size.width() / units.width(), sy = zoom * size.height() / units.height();
    if (sx * module >= 4) sx = qFloor(sx * module + 1e-9) / module;
    if (sy * module >= 4) sy = qFloor(sy * module + 1e-9) / module;
    painter.translate(target.center());
    painter.rotate(-angle);
    painter.translate(-units.width() * sx / 2, -units.height() * sy / 2);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // All dark areas as rectangles of one fill, no outline: touching rectangles leave no seams between them, and
    // a PDF holds each as one short rectangle operator (a path of lines takes three times the bytes, which the
    // page's compression then pays for).
    QList<QRectF> rects;
    rects.reserve(dark.size());
    for (const QRectF& r : dark) rects.append(QRectF(r.x() * sx, r.y() * sy, r.width() * sx, r.height() * sy));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRects(rects.constData(), int(rects.size()));
    for (const CodeLabel& l : labels) {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(qMax(1, qRound(l.pixelSize * sy)));
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(l.box.x() * sx, l.box.y() * sy, l.box.width() * sx, l.box.height() * sy),
                         Qt::AlignCenter, l.text);
    }
    painter.restore();
}

QByteArray CodeDrawing::ToBytes() const {
    QByteArray bytes;
    bytes.reserve(64 + dark.size() * kRectBytes + labels.size() * 96);
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << kDrawingMagic << quint32(1) << units << size << module;
    WriteRects(out, dark);
    out << qint32(labels.size());
    for (const CodeLabel& l : labels) out << l.box << l.text << l.pixelSize;
    out << qint32(angle);
    return bytes;
}

bool IsCodeDrawing(const QByteArray& bytes) {
    if (bytes.size() < 4) return false;
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    return (quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3])) == kDrawingMagic;
}

CodeDrawing CodeDrawing::FromBytes(const QByteArray& bytes) {
    CodeDrawing d;
    if (!IsCodeDrawing(bytes)) return d;
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0, version = 0;
    in >> magic >> version;
    if (magic != kDrawingMagic || version != 1) return {};
    qint32 count = 0, angle = 0;
    in >> d.units >> d.size >> d.module;
    if (!ReadRects(in, bytes, d.dark)) return {};
    in >> count;
    if (in.status() != QDataStream::Ok || count < 0 || count > 1000) return {};
    for (int i = 0; i < count; ++i) {
        CodeLabel l;
        in >> l.box >> l.text >> l.pixelSize;
        d.labels.append(l);
    }
    in >> angle;
    if (in.status() != QDataStream::Ok) return {};
    d.angle = angle;
    return d;
}

// ---------------------------------------------------------------- codes drawn on worker threads

struct PendingCode::State {
    std::function<CodeDrawing()> draw;  // dropped once run
    std::atomic<bool> taken = false;    // once a worker or a reader took the drawing up
    std::mutex mutex;
    std::condition_variable made;
    bool done = false;  // under mutex
    QByteArray bytes;   // set once, before done

    void Run() {
        if (taken.exchange(true)) return;
        const QByteArray result = draw().ToBytes();
        draw = nullptr;
        const std::lock_guard lock(mutex);
        bytes = result;
        done = true;
        made.notify_all();
    }
};

namespace {

// The threads that draw codes: one fewer than the cores, so that the thread building the document keeps its own;
// at least one.
QThreadPool& CodePool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;  // lives as long as the process: a worker may outlive every document
        p->setMaxThreadCount(qMax(1, QThread::idealThreadCount() - 1));
        return p;
    }();
    return *pool;
}

// What a code's item holds in its format and as its resource.
QString InsertCodeValue(Document& doc, QTextCursor& cursor, const QVariant& value, const QSizeF& shown) {
    const QString name =
        doc.InsertPicture(cursor, QImage(), qMax(1, qRound(shown.width())), qMax(1, qRound(shown.height())));
    doc.Text().addResource(QTextDocument::ImageResource, QUrl(name), value);
    QTextCursor item = cursor;
    item.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
    QTextCharFormat code;
    code.setProperty(CodeDrawingProperty, value);
    item.mergeCharFormat(code);
    return name;
}

}  // namespace

PendingCode PendingCode::Start(std::function<CodeDrawing()> draw) {
    // A reader that asks a variant for its bytes (toByteArray) gets the drawing too.
    static const bool converts = QMetaType::registerConverter<PendingCode, QByteArray>(&PendingCode::Bytes);
    Q_UNUSED(converts);
    PendingCode code;
    code.state_ = std::make_shared<State>();
    code.state_->draw = std::move(draw);
    CodePool().start([state = code.state_] { state->Run(); });
    return code;
}

QByteArray PendingCode::Bytes() const {
    if (!state_) return {};
    state_->Run();  // nothing when a worker has it
    std::unique_lock lock(state_->mutex);
    state_->made.wait(lock, [this] { return state_->done; });
    return state_->bytes;
}

bool IsPendingCode(const QVariant& value) { return value.metaType() == QMetaType::fromType<PendingCode>(); }

QByteArray CodeBytes(const QVariant& value) {
    if (value.typeId() == QMetaType::QByteArray) return value.toByteArray();
    if (IsPendingCode(value)) return value.value<PendingCode>().Bytes();
    return {};
}

QString InsertCode(Document& doc, QTextCursor& cursor, const CodeDrawing& drawing) {
    // The picture resource is the drawing itself (the same bytes the item's format carries): its raster, a
    // megabyte or more, is made only when a writer of another format asks for the picture (Picture), not for
    // every code a run of many documents puts in.
    return InsertCodeValue(doc, cursor, drawing.ToBytes(), drawing.PictureSize());
}

QString InsertCode(Document& doc, QTextCursor& cursor, const PendingCode& code, const QSizeF& pictureSize) {
    return InsertCodeValue(doc, cursor, QVariant::fromValue(code), pictureSize);
}

CodeDrawing CodeOf(const QTextFormat& format) {
    if (!format.isImageFormat() || !format.hasProperty(CodeDrawingProperty)) return {};
    return CodeDrawing::FromBytes(CodeBytes(format.property(CodeDrawingProperty)));
}

void InstallCodePainter(QTextDocument& text) {
    QAbstractTextDocumentLayout* layout = text.documentLayout();
    QTextObjectInterface* current = layout->handlerForObject(QTextFormat::ImageObject);
    if (dynamic_cast<CodePainter*>(current)) return;
    layout->registerHandler(QTextFormat::ImageObject, new CodePainter(layout, current));
}

void InstallCodePainterOnLayout(QTextDocument& text) {
    QObject::connect(&text, &QTextDocument::documentLayoutChanged, &text, [&text] { InstallCodePainter(text); });
}

}  // namespace richdoc

#include "code_picture.moc"
