// The counts of a read taken from the data before it is parsed: what Qt's HTML reader would build, and what a
// picture's data decodes to (its real size and, for a JPEG, its scans), read from the bytes themselves.
#include "platform/read_limits.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>

#include <algorithm>
#include <vector>

namespace readlimits {

namespace {

bool IsBlockTag(QStringView name) {
    // The elements that start a paragraph of their own (a table's cells are counted with their table).
    static const char* const kBlocks[] = {"p",  "div", "li", "h1", "h2",     "h3",     "h4", "h5",
                                          "h6", "pre", "dt", "dd", "hr", "center", "address", "blockquote"};
    for (const char* b : kBlocks)
        if (name.compare(QLatin1String(b), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// The whole number of an attribute in the text of a tag ("colspan=3", "rowspan='2'"), at least 1.
qint64 SpanOf(QStringView tag, QLatin1String attribute) {
    const qsizetype at = tag.indexOf(attribute, 0, Qt::CaseInsensitive);
    if (at < 0) return 1;
    qsizetype k = at + attribute.size();
    while (k < tag.size() && (tag[k] == u' ' || tag[k] == u'=' || tag[k] == u'"' || tag[k] == u'\'')) ++k;
    qint64 n = 0;
    for (; k < tag.size() && tag[k].isDigit() && n < (qint64(1) << 32); ++k) n = n * 10 + tag[k].digitValue();
    return std::max<qint64>(1, n);
}

}  // namespace

void CountHtml(const QString& html, Budget& budget) {
    // The tables open at a point: a table costs its rows times its widest row, whatever cells its rows hold.
    struct Table {
        qint64 rows = 0, widest = 0, row = 0;
    };
    std::vector<Table> tables;
    auto closeTable = [&] {
        Table& t = tables.back();
        t.widest = std::max(t.widest, t.row);
        budget.TakeBlocks(std::max<qint64>(1, t.rows) * std::max<qint64>(1, t.widest));
        tables.pop_back();
    };
    qint64 chars = 0, elements = 0, blocks = 1;
    const qsizetype n = html.size();
    for (qsizetype i = 0; i < n;) {
        if (html[i] != u'<') {
            ++chars;
            ++i;
            continue;
        }
        if (elements > 65536 || blocks > 65536) {
            budget.TakeRuns(elements);
            budget.TakeBlocks(blocks);
            elements = blocks = 0;
        }
        if (QStringView(html).mid(i, 4) == u"<!--") {
            const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
            i = end < 0 ? n : end + 3;
            continue;
        }
        const bool closing = i + 1 < n && html[i + 1] == u'/';
        qsizetype k = i + (closing ? 2 : 1);
        const qsizetype nameStart = k;
        while (k < n && (html[k].isLetterOrNumber() || html[k] == u'-' || html[k] == u':')) ++k;
        const QStringView name = QStringView(html).mid(nameStart, k - nameStart);
        // The rest of the tag, quoted values passed over.
        QChar quote;
        for (; k < n && (!quote.isNull() || html[k] != u'>'); ++k) {
            if (!quote.isNull()) {
                if (html[k] == quote) quote = QChar();
            } else if (html[k] == u'"' || html[k] == u'\'') {
                quote = html[k];
            }
        }
        const QStringView tag = QStringView(html).mid(i, k - i);
        i = k < n ? k + 1 : n;
        if (name.isEmpty()) {
            ++chars;  // a "<" that starts no tag is text
            continue;
        }
        const bool isTable = name.compare(QLatin1String("table"), Qt::CaseInsensitive) == 0;
        const bool isRow = name.compare(QLatin1String("tr"), Qt::CaseInsensitive) == 0;
        const bool isCell = name.compare(QLatin1String("td"), Qt::CaseInsensitive) == 0 ||
                            name.compare(QLatin1String("th"), Qt::CaseInsensitive) == 0;
        if (closing) {
            if (isTable && !tables.empty()) closeTable();
            continue;
        }
        ++elements;
        if (IsBlockTag(name)) ++blocks;
        if (isTable) {
            tables.emplace_back();
        } else if (isRow && !tables.empty()) {
            Table& t = tables.back();
            t.widest = std::max(t.widest, t.row);
            t.row = 0;
            ++t.rows;
        } else if (isCell && !tables.empty()) {
            Table& t = tables.back();
            const qint64 rowSpan = SpanOf(tag, QLatin1String("rowspan"));
            t.row += SpanOf(tag, QLatin1String("colspan"));
            // A cell spanning rows below the last makes Qt add them.
            t.rows = std::max(t.rows, std::min<qint64>(t.rows + rowSpan - 1, qint64(1) << 32));
            if (t.row > (qint64(1) << 32)) t.row = qint64(1) << 32;
        }
    }
    while (!tables.empty()) closeTable();
    budget.TakeRuns(elements);
    budget.TakeBlocks(blocks);
    budget.TakeStrings(0, chars);
}

namespace {

quint32 Be32(const QByteArray& b, qsizetype at) { return qFromBigEndian<quint32>(b.constData() + at); }
quint16 Be16(const QByteArray& b, qsizetype at) { return qFromBigEndian<quint16>(b.constData() + at); }
quint16 Le16(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint16>(b.constData() + at); }
qint32 Le32(const QByteArray& b, qsizetype at) { return qFromLittleEndian<qint32>(b.constData() + at); }

const QByteArray kPngMagic("\x89PNG\r\n\x1a\n", 8);

QSize PngSize(const QByteArray& b, qsizetype at = 0) {
    if (b.size() < at + 24 || b.mid(at, 8) != kPngMagic || b.mid(at + 12, 4) != "IHDR") return {};
    const quint32 w = Be32(b, at + 16), h = Be32(b, at + 20);
    if (w == 0 || h == 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return {};
    return QSize(int(w), int(h));
}

// The size of a device-independent bitmap at `at` (its info header), as a bitmap file or an icon image holds it.
QSize DibSize(const QByteArray& b, qsizetype at, bool icon) {
    if (at < 0 || b.size() < at + 16) return {};
    const qint32 header = Le32(b, at);
    qint64 w, h;
    if (header == 12) {
        w = Le16(b, at + 4);
        h = Le16(b, at + 6);
    } else if (header >= 40 && b.size() >= at + 12) {
        w = Le32(b, at + 4);
        h = Le32(b, at + 8);
    } else {
        return {};
    }
    h = h < 0 ? -h : h;
    if (icon) h = (h + 1) / 2;  // an icon's bitmap holds its mask below the image
    if (w <= 0 || h <= 0 || w > 0x7FFFFFFF || h > 0x7FFFFFFF) return {};
    return QSize(int(w), int(h));
}

// An icon or cursor file: the largest image its entries hold, read from each image's own data (the directory's
// width and height are a byte each, and need not be true). `larger` is set when an image is larger than its entry
// in the directory says.
QSize IconSize(const QByteArray& b, bool* larger = nullptr) {
    const int count = Le16(b, 4);
    if (count < 1 || b.size() < 6 + 16 * qsizetype(count)) return {};
    qint64 best = 0;
    QSize size;
    for (int k = 0; k < count; ++k) {
        const qsizetype entry = 6 + 16 * qsizetype(k);
        const qint64 offset = qint64(quint32(Le32(b, entry + 12)));
        if (offset >= b.size()) return {};
        QSize s = PngSize(b, offset);
        if (!s.isValid()) s = DibSize(b, offset, true);
        if (!s.isValid()) return {};
        // The directory's word, where it is larger, is what the decoder may make as well.
        const int dw = uchar(b[entry]) ? uchar(b[entry]) : 256, dh = uchar(b[entry + 1]) ? uchar(b[entry + 1]) : 256;
        if (larger && (s.width() > dw || s.height() > dh)) *larger = true;
        s = s.expandedTo(QSize(dw, dh));
        if (qint64(s.width()) * s.height() > best) {
            best = qint64(s.width()) * s.height();
            size = s;
        }
    }
    return size;
}

// A GIF: its logical screen, widened to its first image where that reaches further.
QSize GifSize(const QByteArray& b) {
    if (b.size() < 13) return {};
    int w = Le16(b, 6), h = Le16(b, 8);
    qsizetype at = 13;
    if (uchar(b[10]) & 0x80) at += 3 * (qsizetype(2) << (uchar(b[10]) & 7));
    while (at < b.size()) {
        const uchar kind = uchar(b[at]);
        if (kind == 0x21) {  // an extension: its label, then blocks of data up to an empty one
            at += 2;
            while (at < b.size() && b[at] != 0) at += 1 + uchar(b[at]);
            ++at;
            continue;
        }
        if (kind == 0x2C && at + 9 < b.size()) {
            w = std::max(w, Le16(b, at + 1) + Le16(b, at + 5));
            h = std::max(h, Le16(b, at + 3) + Le16(b, at + 7));
        }
        break;
    }
    if (w <= 0 || h <= 0) return {};
    return QSize(w, h);
}

// A JPEG: the size of its frame and the scans its markers announce, the entropy-coded data of each scan passed
// over to the next marker.
QSize JpegSize(const QByteArray& b, qint64& scans) {
    QSize size;
    qsizetype at = 2;
    const qsizetype n = b.size();
    while (at + 1 < n) {
        if (uchar(b[at]) != 0xFF) return {};
        const uchar marker = uchar(b[at + 1]);
        at += 2;
        if (marker == 0xFF) {  // fill
            --at;
            continue;
        }
        if (marker == 0xD9) break;  // the end of the image
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) continue;
        if (at + 2 > n) return {};
        const qsizetype length = Be16(b, at);
        if (length < 2 || at + length > n) return size.isValid() && scans > 0 ? size : QSize();
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && length >= 7) {
            const int h = Be16(b, at + 3), w = Be16(b, at + 5);
            if (w == 0 || h == 0) return {};  // a height given later (DNL) is not read
            size = QSize(w, h);
        }
        at += length;
        if (marker == 0xDA) {
            ++scans;
            // The scan's data runs to the next marker other than a restart or a stuffed zero.
            while (at + 1 < n && !(uchar(b[at]) == 0xFF && b[at + 1] != 0 && (uchar(b[at + 1]) < 0xD0 || uchar(b[at + 1]) > 0xD7)))
                ++at;
        }
    }
    return size;
}

}  // namespace

PictureFacts ReadPictureFacts(const QByteArray& b) {
    PictureFacts f;
    if (b.startsWith(kPngMagic)) {
        f.format = "png";
        f.size = PngSize(b);
    } else if (b.startsWith("\xFF\xD8")) {
        f.format = "jpeg";
        f.size = JpegSize(b, f.scans);
    } else if (b.startsWith("GIF87a") || b.startsWith("GIF89a")) {
        f.format = "gif";
        f.size = GifSize(b);
    } else if (b.startsWith("BM") && b.size() >= 26) {
        f.format = "bmp";
        f.size = DibSize(b, 14, false);
    } else if (b.size() >= 6 && b[0] == 0 && b[1] == 0 && (b[2] == 1 || b[2] == 2) && b[3] == 0) {
        f.format = b[2] == 1 ? "ico" : "cur";
        f.size = IconSize(b);
    } else {
        // The other formats Qt may read whose header tells the image's true size (no container of images).
        QBuffer buffer;
        buffer.setData(b);
        buffer.open(QIODevice::ReadOnly);
        const QByteArray format = QImageReader::imageFormat(&buffer);
        static const QList<QByteArray> kPlain = {"pbm", "pgm", "ppm", "xbm", "xpm", "tif", "tiff", "webp"};
        if (!kPlain.contains(format)) return {};
        QImageReader reader(&buffer, format);
        f.format = format;
        f.size = reader.size();
    }
    if (!f.size.isValid()) f.format.clear();
    return f;
}

bool IconLargerThanItsDirectory(const QByteArray& b) {
    if (!(b.size() >= 6 && b[0] == 0 && b[1] == 0 && (b[2] == 1 || b[2] == 2) && b[3] == 0)) return false;
    bool larger = false;
    IconSize(b, &larger);
    return larger;
}

PictureFacts TakePicture(const QByteArray& bytes, Budget& budget) {
    const PictureFacts facts = ReadPictureFacts(bytes);
    if (facts.format.isEmpty()) return {};
    // A picture decodes to at most four bytes a pixel (the readers' own allocation limit stops larger formats).
    // One past the limit alone is left out, as the image reader always did; the others are summed over the read.
    const qint64 pixels = qint64(facts.size.width()) * facts.size.height();
    if (pixels > MaxBytes() / 4) return {};
    // A progressive JPEG's decoding passes over the image once a scan.
    if (facts.scans > kMaxJpegScans || facts.scans * pixels > kMaxJpegScanPixels)
        throw Refusal(Refusal::TooLarge, "рисунок JPEG из %lld проходов размером %lld точек декодировался бы слишком долго",
                      facts.scans, pixels);
    budget.TakePictureBytes(pixels * 4);
    return facts;
}

namespace {
thread_local std::function<void(const QImage&)>* t_decoded = nullptr;
}  // namespace

DecodedPictures::DecodedPictures(std::function<void(const QImage&)> hook)
    : hook_(std::move(hook)), previous_(t_decoded) {
    t_decoded = &hook_;
}

DecodedPictures::~DecodedPictures() { t_decoded = previous_; }

QImage DecodeTaken(const QByteArray& bytes, const PictureFacts& facts, bool autoTransform) {
    if (facts.format.isEmpty()) return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, facts.format);
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(autoTransform);
    QImage image = reader.read();
    // The decoder made what the data said (turned, the same pixels), or the picture is not taken.
    if (!image.isNull() && qint64(image.width()) * image.height() > qint64(facts.size.width()) * facts.size.height())
        return QImage();
    if (!image.isNull() && t_decoded) (*t_decoded)(image);
    return image;
}

QImage DecodePicture(const QByteArray& bytes, Budget& budget, bool autoTransform) {
    return DecodeTaken(bytes, TakePicture(bytes, budget), autoTransform);
}

}  // namespace readlimits
