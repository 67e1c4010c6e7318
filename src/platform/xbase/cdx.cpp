/*
 * Turns the bytes of a compound index file into lists of keys and builds such bytes from lists of
 * keys, wholly in memory. Reading starts at ReadDirectory, which reads the tag at offset 0 and
 * makes a TagInfo for each name; ReadKeys takes a TagInfo, goes down to the first leaf and follows
 * the right neighbours while ReadLeaf unpacks the keys. Writing goes through one Writer, whose
 * growing buffer hands out page offsets: the tags' headers and trees come first, and the
 * directory, which needs those offsets, last. NumberKey and KeyNumber convert between numbers and
 * key bytes that sort as the numbers do.
 */
#include "platform/xbase/cdx.h"

#include "platform/xbase/xbase.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace xbase::cdx {

namespace {

// Marks a missing neighbour and so ends the walk along the leaves in ReadKeys.
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr int kLeafHead = 24;
constexpr int kInteriorHead = 12;
// At this length an interior entry takes 248 bytes, so two still fit in the 500 bytes after the
// page head and each tree level is smaller than the one below. KeyExpr::Compile keeps the same
// limit.
constexpr int kMaxKeyLen = 240;

[[noreturn]] void Damaged(const QString& what) {
    throw Error(Error::BadIndex, QStringLiteral("Damaged index file: %1").arg(what));
}

// Without the cast to uchar a byte above 0x7F could turn negative and spill its sign over the
// higher bits. The caller must have checked that both bytes lie inside the array.
uint32_t U16(const QByteArray& b, qint64 at) {
    return uint32_t(uchar(b[at])) | uint32_t(uchar(b[at + 1])) << 8;
}
uint32_t U32(const QByteArray& b, qint64 at) {
    return U16(b, at) | U16(b, at + 2) << 16;
}
uint32_t U32Be(const QByteArray& b, qint64 at) {
    return uint32_t(uchar(b[at])) << 24 | uint32_t(uchar(b[at + 1])) << 16 | uint32_t(uchar(b[at + 2])) << 8 |
           uint32_t(uchar(b[at + 3]));
}
void Put16(QByteArray& b, qint64 at, uint32_t v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}
void Put32(QByteArray& b, qint64 at, uint32_t v) {
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}
void Put32Be(QByteArray& b, qint64 at, uint32_t v) {
    b[at] = char(v >> 24);
    b[at + 1] = char((v >> 16) & 0xFF);
    b[at + 2] = char((v >> 8) & 0xFF);
    b[at + 3] = char(v & 0xFF);
}

// At least 1 even for 0: 10 gives 4, 255 gives 8, 256 gives 9.
int BitsFor(uint64_t value) {
    int bits = 0;
    while (value) {
        ++bits;
        value >>= 1;
    }
    return std::max(bits, 1);
}

// The first page is refused as well, since the directory header begins there. The end is computed
// in 64 bits so that a large offset cannot wrap round and pass.
void CheckPage(const QByteArray& file, uint32_t offset) {
    if (offset == kNone || offset % kPage != 0 || qint64(offset) + kPage > file.size() || offset < uint32_t(kPage))
        Damaged(QStringLiteral("page offset %1 out of the file").arg(offset));
}

struct Header {
    uint32_t root = 0;
    int keyLen = 0;
    int options = 0;
    bool descending = false;
    QByteArray keyExpr;
    QByteArray forExpr;
};

// Here pos counts from the pool, which starts 512 bytes after base. Both pos and len come from
// 16-bit fields, so their sum cannot overflow. The text ends at the first zero byte, so a length
// of 1 over a zero byte gives an empty text.
QByteArray PoolText(const QByteArray& file, qint64 base, uint32_t pos, uint32_t len) {
    if (len == 0) return {};
    if (pos + len > uint32_t(kHeader - kPage)) Damaged(QStringLiteral("expression outside the header"));
    QByteArray text = file.mid(base + kPage + pos, len);
    const int nul = text.indexOf('\0');
    if (nul >= 0) text.truncate(nul);
    return text.trimmed();
}

// The whole header must lie in the file before a field is read. The root offset is passed on
// unchecked; ReadKeys checks it before using it.
Header ReadHeader(const QByteArray& file, uint32_t offset) {
    if (offset % kPage != 0 || qint64(offset) + kHeader > file.size())
        Damaged(QStringLiteral("tag header offset %1 out of the file").arg(offset));
    Header h;
    h.root = U32(file, offset);
    h.keyLen = int(U16(file, offset + 12));
    h.options = uchar(file[offset + 14]);
    if (h.keyLen < 1 || h.keyLen > kMaxKeyLen) Damaged(QStringLiteral("key length %1").arg(h.keyLen));
    h.descending = U16(file, offset + 502) != 0;
    h.forExpr = PoolText(file, offset, U16(file, offset + 504), U16(file, offset + 506));
    h.keyExpr = PoolText(file, offset, U16(file, offset + 508), U16(file, offset + 510));
    return h;
}

// Appends the keys of one leaf page to out; returns the right neighbour. A tag's keys (records >= 0) are refused
// at the first whose record number is not one of the table's records.
uint32_t ReadLeaf(const QByteArray& file, uint32_t page, int keyLen, char trail, qint64 records, std::vector<Entry>& out) {
    const qint64 p = page;
    const int count = int(U16(file, p + 2));
    const uint32_t recMask = U32(file, p + 14);
    const int dupMask = uchar(file[p + 18]);
    const int trailMask = uchar(file[p + 19]);
    const int recBits = uchar(file[p + 20]);
    const int dupBits = uchar(file[p + 21]);
    const int trailBits = uchar(file[p + 22]);
    const int bytes = uchar(file[p + 23]);
    // An empty leaf may have any layout, as nothing is unpacked from it. The last condition keeps
    // the shift by recBits + dupBits under 64, the width of info, beyond which a shift is
    // undefined.
    if (count > 0 && (bytes < 1 || bytes > 8 || recBits + dupBits + trailBits > bytes * 8 || recBits > 32 || recBits + dupBits >= 64))
        Damaged(QStringLiteral("leaf page %1 layout").arg(page));
    if (kLeafHead + qint64(count) * bytes > kPage) Damaged(QStringLiteral("leaf page %1 key count").arg(page));
    int dataEnd = kPage;
    QByteArray previous;
    for (int i = 0; i < count; ++i) {
        uint64_t info = 0;
        // A packed entry is stored least significant byte first, so it is gathered from its last
        // byte back.
        for (int k = bytes - 1; k >= 0; --k) info = info << 8 | uchar(file[p + kLeafHead + i * bytes + k]);
        const uint32_t recNo = uint32_t(info) & recMask;
        if (records >= 0 && (recNo < 1 || recNo > records))
            Damaged(QStringLiteral("leaf page %1 key %2: record %3 of %4").arg(page).arg(i).arg(recNo).arg(records));
        // At most one key a record, and the directory at most one key a tag.
        if (qint64(out.size()) >= (records >= 0 ? records : kMaxTags))
            Damaged(QStringLiteral("more keys than %1").arg(records >= 0 ? records : kMaxTags));
        // The record number sits in the lowest bits, then the two counts. With 16 record bits and
        // 4 bits a count, 0x440007 is record 7 with 4 shared leading and 4 trailing bytes.
        const int dup = int(info >> recBits) & dupMask;
        const int trailing = int(info >> (recBits + dupBits)) & trailMask;
        const int dataLen = keyLen - dup - trailing;
        // The first key of a page has no predecessor here, so its shared count must be 0; each
        // leaf can be unpacked by itself.
        if (dataLen < 0 || dup > previous.size()) Damaged(QStringLiteral("leaf page %1 key %2").arg(page).arg(i));
        // Key bytes fill the page from its end down, so the first key's bytes lie last. They must
        // not reach into the packed entries growing up from the head.
        dataEnd -= dataLen;
        if (dataEnd < kLeafHead + count * bytes) Damaged(QStringLiteral("leaf page %1 overflows").arg(page));
        QByteArray key = previous.left(dup);
        key += file.mid(p + dataEnd, dataLen);
        key += QByteArray(trailing, trail);
        out.push_back({key, recNo});
        previous = key;
    }
    return U32(file, p + 8);
}

}  // namespace

qint64 MostFileSize(qint64 records) {
    // One directory and 256 tags, each with a header and at least four pages: no records gives 257
    // * (1024 + 2048) = 789504 bytes. A negative count is taken as 0.
    return qint64(kMaxTags + 1) * (kHeader + 4 * kPage * (std::max<qint64>(records, 0) + 1));
}

// The keys come out in stored order; the tag's descending flag is not applied here. Only the
// header offset of tag is used, and the key length is read from the file again.
std::vector<Entry> ReadKeys(const QByteArray& file, const TagInfo& tag, char trail, qint64 records) {
    const Header h = ReadHeader(file, tag.header);
    const int keyLen = h.keyLen;
    // Down the left edge to the first leaf.
    uint32_t page = h.root;
    for (int depth = 0;; ++depth) {
        // Child offsets that lead back up the tree would keep the descent going without end; the
        // depth limit stops it.
        if (depth > 32) Damaged(QStringLiteral("tree too deep"));
        CheckPage(file, page);
        const int attributes = int(U16(file, page));
        if (attributes & 2) break;
        const int count = int(U16(file, page + 2));
        if (count < 1 || kInteriorHead + qint64(count) * (keyLen + 8) > kPage)
            Damaged(QStringLiteral("interior page %1 key count").arg(page));
        // The child offset follows the key and its 4-byte record number in the first entry: with
        // 10-byte keys it is at byte 26 of the page.
        page = U32Be(file, qint64(page) + kInteriorHead + keyLen + 4);
    }
    std::vector<Entry> entries;
    // Neighbour offsets come from the file too, so a page met twice means the chain would not end.
    std::set<uint32_t> seen;
    while (page != kNone) {
        CheckPage(file, page);
        if (!seen.insert(page).second) Damaged(QStringLiteral("leaf pages form a loop"));
        if (!(U16(file, page) & 2)) Damaged(QStringLiteral("page %1 is not a leaf").arg(page));
        page = ReadLeaf(file, page, keyLen, trail, records, entries);
    }
    return entries;
}

std::vector<TagInfo> ReadDirectory(const QByteArray& file) {
    if (file.size() < kHeader + kPage) Damaged(QStringLiteral("file too short"));
    TagInfo directory;
    directory.header = 0;
    // With -1 the record numbers are not checked against a table, because here they are file
    // offsets; ReadHeader checks them below.
    const std::vector<Entry> names = ReadKeys(file, directory, ' ', -1);
    std::vector<TagInfo> tags;
    for (const Entry& e : names) {
        QByteArray name = e.key;
        const int nul = name.indexOf('\0');
        if (nul >= 0) name.truncate(nul);
        TagInfo t;
        t.name = QString::fromLatin1(name.trimmed()).toUpper();
        t.header = e.recNo;
        const Header h = ReadHeader(file, t.header);
        t.keyLen = h.keyLen;
        t.unique = h.options & 1;
        t.descending = h.descending;
        t.keyExpr = h.keyExpr;
        t.forExpr = h.forExpr;
        if (t.name.isEmpty()) Damaged(QStringLiteral("a tag without a name"));
        tags.push_back(t);
    }
    return tags;
}

namespace {

// Places in the file are kept as offsets into out, not as pointers, because Alloc may move the
// buffer.
class Writer {
public:
    // Starts with room for the directory header at offset 0, which Write fills last.
    QByteArray out{kHeader, '\0'};

    // Sizes must be multiples of kPage, as CheckPage and ReadHeader refuse offsets that are not.
    uint32_t Alloc(int size) {
        const uint32_t at = uint32_t(out.size());
        out.append(QByteArray(size, '\0'));
        return at;
    }

    // Writes the pages of one tree and returns its root page.
    uint32_t Tree(const std::vector<Entry>& entries, int keyLen, char trail) {
        // Each count can be as large as keyLen itself, for a key equal to the one before it, so
        // its field must hold that value.
        const int countBits = BitsFor(uint64_t(keyLen));
        uint32_t maxRec = 1;
        for (const Entry& e : entries) maxRec = std::max(maxRec, e.recNo);
        // For 10-byte keys and records up to 1000: 10 + 2 * 4 bits round up to 3 bytes, and the
        // record number then gets the remaining 16 bits with mask 0xFFFF.
        int bytes = (BitsFor(maxRec) + 2 * countBits + 7) / 8;
        bytes = std::max(bytes, 3);
        const int recBits = std::min(bytes * 8 - 2 * countBits, 32);
        // Shifting a 32-bit 1 by 32 is undefined, hence the separate case.
        const uint32_t recMask = recBits >= 32 ? 0xFFFFFFFFu : (1u << recBits) - 1;
        const int countMask = (1 << countBits) - 1;

        struct Packed {
            uint64_t info;
            QByteArray data;
        };
        struct Leaf {
            std::vector<Packed> items;
            int free = kPage - kLeafHead;
            QByteArray lastKey;
            uint32_t lastRec = 0;
        };
        std::vector<Leaf> leaves(1);
        QByteArray previous;
        for (const Entry& e : entries) {
            QByteArray key = e.key.leftJustified(keyLen, trail, true);
            // A key that does not fit opens a new leaf and is packed again, as it can no longer
            // share bytes with the key before it. An empty leaf takes the key without a size test,
            // so the second attempt succeeds.
            for (int attempt = 0; attempt < 2; ++attempt) {
                Leaf& leaf = leaves.back();
                int dup = 0;
                if (!leaf.items.empty())
                    while (dup < keyLen && key[dup] == previous[dup]) ++dup;
                int trailing = 0;
                while (trailing < keyLen - dup && key[keyLen - 1 - trailing] == trail) ++trailing;
                // Trailing bytes are counted only past the shared ones, so this cannot go below 0.
                // After "CITY", the 10-byte key "CITYNO" shares 4, has 4 trailing blanks and
                // stores just "NO".
                const int dataLen = keyLen - dup - trailing;
                if (bytes + dataLen > leaf.free && !leaf.items.empty()) {
                    leaves.emplace_back();
                    continue;
                }
                const uint64_t info = uint64_t(e.recNo & recMask) | uint64_t(dup) << recBits |
                                      uint64_t(trailing) << (recBits + countBits);
                leaf.items.push_back({info, key.mid(dup, dataLen)});
                leaf.free -= bytes + dataLen;
                leaf.lastKey = key;
                leaf.lastRec = e.recNo;
                break;
            }
            previous = key;
        }

        struct Node {
            QByteArray key;
            uint32_t recNo;
            uint32_t page;
        };
        std::vector<Node> level;
        std::vector<uint32_t> pages;
        // All pages of a level get their offsets first, because each page names its right
        // neighbour. No entries still gives one empty root leaf, which ReadLeaf accepts.
        for (size_t i = 0; i < leaves.size(); ++i) pages.push_back(Alloc(kPage));
        for (size_t i = 0; i < leaves.size(); ++i) {
            const Leaf& leaf = leaves[i];
            const qint64 p = pages[i];
            Put16(out, p, leaves.size() == 1 ? 3 : 2);
            Put16(out, p + 2, uint32_t(leaf.items.size()));
            Put32(out, p + 4, i == 0 ? kNone : pages[i - 1]);
            Put32(out, p + 8, i + 1 == leaves.size() ? kNone : pages[i + 1]);
            Put16(out, p + 12, uint32_t(leaf.free));
            Put32(out, p + 14, recMask);
            out[p + 18] = char(countMask);
            out[p + 19] = char(countMask);
            out[p + 20] = char(recBits);
            out[p + 21] = char(countBits);
            out[p + 22] = char(countBits);
            out[p + 23] = char(bytes);
            int dataEnd = kPage;
            for (size_t k = 0; k < leaf.items.size(); ++k) {
                uint64_t info = leaf.items[k].info;
                for (int b = 0; b < bytes; ++b, info >>= 8) out[p + kLeafHead + qint64(k) * bytes + b] = char(info & 0xFF);
                const QByteArray& data = leaf.items[k].data;
                dataEnd -= int(data.size());
                std::memcpy(out.data() + p + dataEnd, data.constData(), size_t(data.size()));
            }
            // The leaf's last key is its greatest, since entries arrive in ascending order; the
            // level above stores it for this page.
            level.push_back({leaf.lastKey.leftJustified(keyLen, trail, true), leaf.lastRec, pages[i]});
        }
        if (level.size() == 1) return level.front().page;

        // With 10-byte keys this is 500 / 18 = 27, so 28 leaves need two interior pages and a root
        // above them.
        const int perPage = (kPage - kInteriorHead) / (keyLen + 8);
        while (level.size() > 1) {
            std::vector<Node> upper;
            const size_t groups = (level.size() + perPage - 1) / perPage;
            std::vector<uint32_t> ups;
            for (size_t g = 0; g < groups; ++g) ups.push_back(Alloc(kPage));
            for (size_t g = 0; g < groups; ++g) {
                const qint64 p = ups[g];
                const size_t from = g * perPage;
                const size_t to = std::min(level.size(), from + perPage);
                Put16(out, p, groups == 1 ? 1 : 0);
                Put16(out, p + 2, uint32_t(to - from));
                Put32(out, p + 4, g == 0 ? kNone : ups[g - 1]);
                Put32(out, p + 8, g + 1 == groups ? kNone : ups[g + 1]);
                for (size_t k = from; k < to; ++k) {
                    const qint64 at = p + kInteriorHead + qint64(k - from) * (keyLen + 8);
                    std::memcpy(out.data() + at, level[k].key.constData(), size_t(keyLen));
                    Put32Be(out, at + keyLen, level[k].recNo);
                    Put32Be(out, at + keyLen + 4, level[k].page);
                }
                upper.push_back({level[to - 1].key, level[to - 1].recNo, ups[g]});
            }
            level = std::move(upper);
        }
        return level.front().page;
    }

    // The word at 502 is left zero, so ReadHeader sees each tag as ascending. With no key
    // expression the pool fields stay zero and read back as empty texts.
    void TagHeader(uint32_t at, uint32_t root, int keyLen, int options, const QByteArray& keyExpr) {
        Put32(out, at, root);
        Put32(out, at + 4, kNone);
        Put16(out, at + 12, uint32_t(keyLen));
        out[at + 14] = char(options);
        out[at + 15] = char(1);
        if (!keyExpr.isEmpty()) {
            // At most 510 bytes, so that the text, its closing zero and the one byte of the empty
            // filter fit in the 512-byte pool.
            const QByteArray pool = keyExpr.left(kPage - 2);
            std::memcpy(out.data() + at + kPage, pool.constData(), size_t(pool.size()));
            Put16(out, at + 504, uint32_t(pool.size() + 1));  // no filter: an empty text after the key
            Put16(out, at + 506, 1);
            Put16(out, at + 508, 0);
            Put16(out, at + 510, uint32_t(pool.size() + 1));
        }
    }
};

}  // namespace

// Entries must already be in ascending order with keys under the tag's own trail byte; Tree does
// not sort them.
QByteArray Write(const std::vector<TagData>& tags) {
    Writer w;
    std::vector<Entry> directory;
    for (const TagData& t : tags) {
        const uint32_t header = w.Alloc(kHeader);
        const uint32_t root = w.Tree(t.entries, t.keyLen, t.trail);
        w.TagHeader(header, root, t.keyLen, 0x60 | (t.unique ? 1 : 0), t.keyExpr);
        directory.push_back({t.name.toUpper().toLatin1().leftJustified(kTagNameLen, ' ', true), header});
    }
    // The directory is a tree like the others and needs its keys ascending, whatever order the
    // tags were given in.
    std::sort(directory.begin(), directory.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    const uint32_t root = w.Tree(directory, kTagNameLen, ' ');
    w.TagHeader(0, root, kTagNameLen, 0xE0, {});
    return w.out;
}

QByteArray NumberKey(double value) {
    if (value == 0) value = 0;  // -0 keys as 0
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // 1.0 (0x3FF0...) becomes 0xBFF0..., -1.0 becomes 0x400F... and -2.0 becomes 0x3FFF..., so
    // comparing bytes gives -2 < -1 < 1.
    bits = value >= 0 ? bits | (uint64_t(1) << 63) : ~bits;
    QByteArray key(8, '\0');
    for (int i = 7; i >= 0; --i, bits >>= 8) key[i] = char(bits & 0xFF);
    return key;
}

double KeyNumber(const QByteArray& key) {
    uint64_t bits = 0;
    for (int i = 0; i < 8 && i < key.size(); ++i) bits = bits << 8 | uchar(key[i]);
    // A set top bit marks a number that was not negative and is cleared; otherwise all bits are
    // inverted back.
    bits = (bits >> 63) ? bits & ~(uint64_t(1) << 63) : ~bits;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace xbase::cdx
