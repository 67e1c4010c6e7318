// The FoxPro compound index file (.cdx): reading and writing its bytes.
//
// Layout: 512-byte pages. The file begins with the header of the tag directory (1024 bytes): a tag of its
// own whose keys are the tag names (10 bytes, blank padded) and whose record numbers are the file offsets of
// the tags' headers. Every tag has a 1024-byte header (root page, key length, options, the key expression
// in the pool from byte 512) and a B-tree of compact pages:
// - interior page: attributes (0, 1 = root), key count, left and right neighbours (-1 none), then entries
//   of the full key, the record number and the child page offset (both 4 bytes, most significant first);
//   each entry carries the greatest key of its child;
// - leaf page: attributes (2, 3 = root leaf), key count, neighbours, free bytes, record number mask,
//   duplicate and trailing count masks, their bit widths and the bytes of one packed entry; then packed
//   entries (record number, count of leading bytes shared with the previous key, count of trailing
//   blanks - zero bytes for numeric and date keys) from byte 24 up, and the remaining key bytes stored from
//   the end of the page down.
// All integers of the headers and page heads are little-endian except the record numbers and child offsets
// of interior entries.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace xbase::cdx {

constexpr int kPage = 512;
constexpr int kHeader = 1024;
constexpr int kTagNameLen = 10;
// The most tags an index file of ours may hold.
constexpr int kMaxTags = 256;

struct Entry {
    QByteArray key;
    uint32_t recNo = 0;
};

struct TagInfo {
    QString name;        // upper case
    uint32_t header = 0; // offset of the tag's header
    int keyLen = 0;
    bool unique = false;
    bool descending = false;
    QByteArray keyExpr;  // as stored (the table's code page)
    QByteArray forExpr;
};

struct TagData {
    QString name;
    QByteArray keyExpr;
    int keyLen = 0;
    bool unique = false;
    char trail = ' ';              // the byte trailing counts stand for
    std::vector<Entry> entries;    // ascending by key, then record number
};

// The tags of a compound index file. Throws xbase::Error(BadIndex) on any inconsistency.
std::vector<TagInfo> ReadDirectory(const QByteArray& file);
// The keys of one tag of a table of `records` records in index order, refused at the first key whose record
// number is 0 or past the records, or past one key a record (records < 0: the keys of the tag directory, whose
// record numbers are offsets in the file). Throws xbase::Error(BadIndex) on any inconsistency.
std::vector<Entry> ReadKeys(const QByteArray& file, const TagInfo& tag, char trail, qint64 records);
// The largest index file a table of `records` records may have: every tag's header and, at most, four pages a
// key (leaves, the pages above them and free pages), for the most tags a file may hold.
qint64 MostFileSize(qint64 records);
// A whole compound index file holding the tags.
QByteArray Write(const std::vector<TagData>& tags);

// Key bytes of a number (and of a date as its Julian day): the double, most significant byte first, with
// the sign bit set for positive values and every bit inverted for negative ones, so keys order as numbers.
QByteArray NumberKey(double value);
double KeyNumber(const QByteArray& key);

}  // namespace xbase::cdx
