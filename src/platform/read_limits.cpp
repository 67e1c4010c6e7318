/*
 * Bounds what reading outside data may cost, starting from one process-wide byte figure.
 * ReadZipEntry inflates an archive entry piece by piece and gives up once it passes its limit or
 * its declared size. CountXml scans markup without building a tree and charges a Budget for the
 * nodes, attributes and cells a parse would make, so it has to run before that parse. A Budget
 * fixes its bounds when constructed, sums the charges and throws a Refusal past a bound, which
 * RefusalMessage words for a named file. ReadZipEntry instead reports failure by its return value.
 */
#include "platform/read_limits.h"

#include <QImageReader>

#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string_view>

namespace readlimits {

namespace {
std::atomic<qint64> g_maxBytes{kDefaultBytes};
// Grows by every piece ReadZipEntry inflates, those of entries it then refuses included, and is
// never reset.
std::atomic<qint64> g_inflated{0};
}  // namespace

qint64 MaxBytes() { return g_maxBytes.load(); }

// Zero or a negative figure restores the default. Budgets already constructed keep the bounds they
// took from the earlier figure.
void SetMaxBytes(qint64 bytes) {
    g_maxBytes = bytes > 0 ? bytes : kDefaultBytes;
    // Qt takes this limit in megabytes and applies it to the whole process; 2 GiB becomes 2048.
    // The cap keeps the value within an int.
    QImageReader::setAllocationLimit(int(std::min<qint64>(g_maxBytes.load() >> 20, 1 << 20)));
}

qint64 InflatedBytes() { return g_inflated.load(); }

QString TooLargeText(qint64 limit) {
    return QStringLiteral("распакованные данные больше допустимых %1 МБ").arg(limit >> 20);
}

bool ReadZipEntry(zip* archive, quint64 index, qint64 limit, std::string& out, QString* why) {
    out.clear();
    // Each failure goes through here, so the caller never sees part of an entry, and the memory
    // already reserved is given back.
    auto fail = [&](const QString& reason) {
        out.clear();
        out.shrink_to_fit();
        if (why) *why = reason;
        return false;
    };
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(archive, index, 0, &st) != 0)
        return fail(QStringLiteral("архив повреждён: %1").arg(QString::fromUtf8(zip_strerror(archive))));
    // The declared size is clamped to one past the limit before the cast: a size of 2^63 would
    // otherwise turn negative and pass the check below. With a limit of 100 it becomes 101 and is
    // refused. An archive that states no size gives -1, and the limit alone then bounds the loop.
    const qint64 declared = (st.valid & ZIP_STAT_SIZE) ? qint64(std::min<zip_uint64_t>(st.size, zip_uint64_t(limit) + 1)) : -1;
    if (limit < 0 || declared > limit) return fail(TooLargeText(MaxBytes()));
    // From here on, every return has to close the entry's file first.
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file) return fail(QStringLiteral("архив повреждён: %1").arg(QString::fromUtf8(zip_strerror(archive))));
    // The most bytes the entry may give: one byte past the smaller of the limit and the declared size tells a
    // longer entry from one exactly at it.
    const qint64 most = declared >= 0 ? declared : limit;
    // Room for the declared size at once: a string grown by doubling would hold its old and new buffers together.
    // A size that lies larger takes address space, not memory, until bytes come.
    if (declared > 0) out.reserve(std::size_t(declared));
    constexpr qint64 kPiece = 1 << 16;
    char piece[kPiece];
    for (;;) {
        // The extra byte lets an overlong entry show itself. With most = 100000 the reads ask for
        // 65536 and then 34465 bytes; a total of 100001 is refused, while one of exactly 100000
        // asks for one more byte and gets the end.
        const qint64 want = std::min(kPiece, most - qint64(out.size()) + 1);
        const zip_int64_t got = zip_fread(file, piece, zip_uint64_t(want));
        if (got < 0) {
            const QString reason = QStringLiteral("архив повреждён: %1").arg(QString::fromUtf8(zip_file_strerror(file)));
            zip_fclose(file);
            return fail(reason);
        }
        g_inflated += got;
        if (got == 0) break;
        out.append(piece, std::size_t(got));
        if (qint64(out.size()) > most) {
            zip_fclose(file);
            // Passing a declared size below the limit means the archive contradicts itself;
            // otherwise it is the limit that was passed.
            return fail(most == declared && declared < limit
                            ? QStringLiteral("архив повреждён: данные длиннее объявленных %1 байт").arg(declared)
                            : TooLargeText(MaxBytes()));
        }
    }
    zip_fclose(file);
    return true;
}

}  // namespace readlimits

namespace readlimits {

// Both numbers are always passed as long long, so a format may use at most two %lld; one that uses
// fewer ignores the rest. The text goes into a fixed buffer and is cut to fit, with no allocation.
Refusal::Refusal(Kind kind, const char* format, qint64 a, qint64 b) noexcept : kind_(kind) {
    std::snprintf(text_, sizeof text_, format, static_cast<long long>(a), static_cast<long long>(b));
}

Refusal Refusal::WithText(Kind kind, const QByteArray& reason) noexcept {
    Refusal refusal(kind, "");
    // The reason is passed as data, not as the format, so a percent sign in it is harmless.
    std::snprintf(refusal.text_, sizeof refusal.text_, "%.*s", int(std::min<qsizetype>(reason.size(), 239)),
                  reason.constData());
    return refusal;
}

Budget::Budget() {
    // Read once, so the bounds stay the same for the budget's life. At 1 GiB they come to
    // 33,554,432 cells, 1,048,576 blocks and 4,194,304 runs.
    const qint64 bytes = MaxBytes();
    maxCells_ = bytes / 32;
    // A worksheet of 200,000 rows by 30 columns parses to 1 to 1.5 GB of nodes (a cell, its value and one to
    // three attributes): the honest files the budget is meant for must pass it.
    maxNodeBytes_ = bytes * 8;
    maxStrings_ = bytes / 32;
    maxChars_ = bytes / 2;
    maxSheets_ = 10000;
    maxBlocks_ = bytes / 1024;
    maxRuns_ = bytes / 256;
    maxPictureBytes_ = bytes;
}

// As in the other Take methods, the sum grows before the check: reaching the bound exactly passes,
// one more throws, and many small charges add up like a large one.
void Budget::TakeCells(qint64 n) {
    cells_ += n;
    if (cells_ > maxCells_) throw Refusal(Refusal::TooLarge, "ячеек больше %lld", maxCells_);
}

void Budget::TakeNodes(qint64 nodes, qint64 attributes) {
    nodeBytes_ += nodes * kNodeBytes + attributes * kAttributeBytes;
    if (nodeBytes_ > maxNodeBytes_)
        throw Refusal(Refusal::TooLarge, "разобранная разметка заняла бы в памяти больше %lld МБ", maxNodeBytes_ >> 20);
}

void Budget::TakeBlocks(qint64 n) {
    blocks_ += n;
    if (blocks_ > maxBlocks_) throw Refusal(Refusal::TooLarge, "абзацев и ячеек таблиц больше %lld", maxBlocks_);
}

void Budget::TakeRuns(qint64 n) {
    runs_ += n;
    if (runs_ > maxRuns_) throw Refusal(Refusal::TooLarge, "фрагментов текста больше %lld", maxRuns_);
}

void Budget::TakeStrings(qint64 count, qint64 chars) {
    strings_ += count;
    chars_ += chars;
    if (strings_ > maxStrings_) throw Refusal(Refusal::TooLarge, "строк текста больше %lld", maxStrings_);
    if (chars_ > maxChars_) throw Refusal(Refusal::TooLarge, "текста больше %lld символов", maxChars_);
}

void Budget::TakeSheets(qint64 n) {
    sheets_ += n;
    if (sheets_ > maxSheets_) throw Refusal(Refusal::TooLarge, "листов больше %lld", maxSheets_);
}

// TakePicture charges four bytes a pixel here before decoding, so the refusal comes before the
// image is allocated.
void Budget::TakePictureBytes(qint64 bytes) {
    pictureBytes_ += bytes;
    if (pictureBytes_ > maxPictureBytes_)
        throw Refusal(Refusal::TooLarge, "рисунки занимают в памяти больше %lld МБ", maxPictureBytes_ >> 20);
}

namespace {

bool NameChar(char c) {
    // Any byte of a multi-byte UTF-8 character counts as part of a name; the cast is needed
    // because char may be signed.
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
           c == '-' || c == '.' || static_cast<unsigned char>(c) >= 0x80;
}

// The local name of a tag (after a namespace prefix) is `name`.
bool LocalNameIs(std::string_view tag, std::string_view name) {
    const auto colon = tag.rfind(':');
    return (colon == std::string_view::npos ? tag : tag.substr(colon + 1)) == name;
}

}  // namespace

// With cells set, xml is one worksheet, as rows are counted per call. `<row r="1"><c
// r="A1"><v>5</v></c></row>` then gives three nodes, two attributes and one cell; without it, the
// text 5 makes a fourth node and no cell is counted.
void CountXml(const std::string& xml, bool cells, Budget& budget) {
    const char* p = xml.data();
    const char* const end = p + xml.size();
    // Nodes are taken in batches, so that the scan stays a plain loop.
    qint64 nodes = 0, attributes = 0, cellCount = 0, rows = 0, inRow = 0;
    bool text = false;  // a text node is open between tags
    auto flush = [&] {
        budget.TakeNodes(nodes, attributes);
        budget.TakeCells(cellCount);
        nodes = attributes = cellCount = 0;
    };
    while (p < end) {
        if (*p != '<') {
            if (!text && *p != ' ' && *p != '\n' && *p != '\r' && *p != '\t') {
                text = true;
                // A worksheet's parse keeps the text of an element in the element itself.
                if (!cells) ++nodes;
            }
            ++p;
            continue;
        }
        text = false;
        if (nodes > 65536 || attributes > 65536 || cellCount > 65536) flush();
        const std::string_view rest(p, std::size_t(end - p));
        // Markup that is never closed moves p to the end, which finishes the scan.
        auto skipPast = [&](std::string_view close) {
            const auto at = rest.find(close);
            p = at == std::string_view::npos ? end : p + at + close.size();
        };
        if (rest.substr(0, 4) == "<!--") {
            ++nodes;
            skipPast("-->");
            continue;
        }
        if (rest.substr(0, 9) == "<![CDATA[") {
            ++nodes;
            skipPast("]]>");
            continue;
        }
        // Tested after comments and CDATA, which also begin with "<!" but may hold a ">" before
        // their real end.
        if (rest.substr(0, 2) == "<?" || rest.substr(0, 2) == "<!") {
            ++nodes;
            skipPast(">");
            continue;
        }
        const bool closing = rest.substr(0, 2) == "</";
        const char* nameStart = p + (closing ? 2 : 1);
        const char* q = nameStart;
        while (q < end && NameChar(*q)) ++q;
        const std::string_view name(nameStart, std::size_t(q - nameStart));
        // The rest of the tag: attributes are counted by their '=' outside quoted values.
        char quote = 0;
        // A ">" or "=" inside quotes is part of the value: a="x>y=z" is one attribute and does not
        // end the tag.
        for (; q < end && (quote || *q != '>'); ++q) {
            if (quote) {
                if (*q == quote) quote = 0;
            } else if (*q == '"' || *q == '\'') {
                quote = *q;
            } else if (*q == '=') {
                ++attributes;
            }
        }
        p = q < end ? q + 1 : end;
        if (closing) continue;
        ++nodes;
        if (!cells) continue;
        if (LocalNameIs(name, "row")) {
            if (++rows > kXlsxRows) throw Refusal(Refusal::Damaged, "строк на листе больше %lld", kXlsxRows);
            inRow = 0;
        } else if (LocalNameIs(name, "c")) {
            ++cellCount;
            if (++inRow > kXlsxColumns)
                throw Refusal(Refusal::Damaged, "в строке %lld больше %lld ячеек", rows, kXlsxColumns);
        }
    }
    // Charges the last partial batch; without it, markup too small to fill a batch would cost
    // nothing.
    flush();
}

QString RefusalMessage(const QString& fileName, const Refusal& refusal) {
    const QString reason = QString::fromUtf8(refusal.what());
    switch (refusal.kind()) {
        // Passing both texts to one arg call keeps a "%2" in a file name from being replaced by
        // the reason.
        case Refusal::Damaged: return QStringLiteral("Файл \"%1\" повреждён и не прочитан: %2.").arg(fileName, reason);
        case Refusal::TooLarge:
            return QStringLiteral("Файл \"%1\" слишком велик для чтения и не прочитан: %2.").arg(fileName, reason);
        case Refusal::Unconfined: return QStringLiteral("Файл \"%1\" не прочитан: %2.").arg(fileName, reason);
        case Refusal::Unreadable: break;
    }
    return QStringLiteral("Файл \"%1\" слишком велик или повреждён и не прочитан: %2.").arg(fileName, reason);
}

QString OutOfMemoryMessage(const QString& fileName) {
    return QStringLiteral("Для чтения файла \"%1\" не хватило памяти; файл не прочитан.").arg(fileName);
}

}  // namespace readlimits
