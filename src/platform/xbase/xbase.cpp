/*
 * Keeps a table of fixed-width records in one file, long texts in a memo file beside it and sorted
 * keys in an index file. A Table holds one current record, record_, numbered recNo_: navigation
 * loads it, Value decodes from it, and the changing methods write it back at once. Index entries
 * live wholly in memory, loaded by OpenIndex or BuildIndex and altered by SetValue and Append;
 * they reach the disk in Flush, which Close calls. While an order is set, orderPos_ has to follow
 * recNo_, and SettleOnOrder restores that link. Open comes before any record work, and failures
 * are thrown as Error.
 */
#include "platform/xbase/xbase.h"

#include "platform/codepage.h"
#include "platform/xbase/cdx.h"
#include "platform/xbase/keyexpr.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include <sys/file.h>

namespace xbase {

// The text is held twice: as UTF-8 bytes for what() and as the QString it came in.
Error::Error(Code code, const QString& message)
    : std::runtime_error(message.toStdString()), code_(code), message_(message) {}

// One instance for the whole program, made on the first call. Seek reads its flags at every
// search, so a change takes effect with the next one.
Environment& Env() {
    static Environment env;
    return env;
}

// ReadHeader refuses a table whose byte 29 is not in this set. The mark does not choose the code
// page for decoding; Encode and Decode go by oem_.
bool KnownLanguageMark(unsigned char mark) {
    static const std::set<unsigned char> marks = {
        0x00, 0x01, 0x02, 0x03, 0x04, 0x08, 0x09, 0x0A, 0x0B, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14,
        0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1F, 0x22, 0x23, 0x24, 0x25, 0x26, 0x37, 0x40,
        0x4D, 0x4E, 0x4F, 0x50, 0x57, 0x58, 0x59, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x78,
        0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x86, 0x87, 0x88, 0x96, 0x97, 0x98, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC};
    return marks.count(mark) > 0;
}

namespace {

// ReadHeader rejects a version byte outside this set, while RepairHeader takes it as the sign that
// the byte must be replaced.
bool KnownVersion(unsigned char v) {
    static const std::set<unsigned char> versions = {0x02, 0x03, 0x04, 0x05, 0x30, 0x31, 0x32, 0x43,
                                                     0x63, 0x83, 0x8B, 0x8E, 0xCB, 0xF5, 0xFB};
    return versions.count(v) > 0;
}

// Fields of these types refer to the memo file, so a single one makes Open demand that file. Value
// decodes the M type alone.
bool IsMemoType(char t) { return t == 'M' || t == 'G' || t == 'P'; }

// The uchar casts stop bytes from 0x80 up being sign-extended into the higher bits. The caller
// makes sure that four bytes exist from at on. Bytes 01 02 00 00 give 513.
uint32_t Le32(const QByteArray& b, qint64 at) {
    return uint32_t(uchar(b[at])) | uint32_t(uchar(b[at + 1])) << 8 | uint32_t(uchar(b[at + 2])) << 16 |
           uint32_t(uchar(b[at + 3])) << 24;
}
// The memo file stores its numbers high byte first, whereas the table header has them low byte
// first; mixing up the two readers yields wild block numbers.
uint32_t Be32(const QByteArray& b, qint64 at) {
    return uint32_t(uchar(b[at])) << 24 | uint32_t(uchar(b[at + 1])) << 16 | uint32_t(uchar(b[at + 2])) << 8 |
           uint32_t(uchar(b[at + 3]));
}
// Stores the low bytes of v and drops the rest: 513 in two bytes becomes 01 02. The array must
// already reach at + bytes.
void PutLe(QByteArray& b, qint64 at, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i, v >>= 8) b[at + i] = char(v & 0xFF);
}
// Filling from the last byte backwards lets the same shift by eight produce the high-byte-first
// order.
void PutBe32(QByteArray& b, qint64 at, uint32_t v) {
    for (int i = 3; i >= 0; --i, v >>= 8) b[at + i] = char(v & 0xFF);
}

// Bytes compare as unsigned values, and when one key is the beginning of the other the shorter
// comes first: "AB" before "ABC". The sort order of the entries and the search in Seek both rest
// on this comparison.
int CompareKeys(const QByteArray& a, const QByteArray& b) {
    const qsizetype n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.constData(), b.constData(), size_t(n)) : 0;
    if (c) return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// Equal keys are ranked by record number, so each pair of key and record has one definite place.
// The binary searches in SetValue, Append and SettleOnOrder find an entry by that place.
bool EntryLess(const cdx::Entry& a, const cdx::Entry& b) {
    const int c = CompareKeys(a.key, b.key);
    return c < 0 || (c == 0 && a.recNo < b.recNo);
}

// Without Truncate, the tail of a longer former file would remain behind the new contents.
void WriteWhole(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw Error(Error::Io, QStringLiteral("Cannot write %1").arg(path));
}

// The year takes one byte as its distance from 1900, so 2024 is stored as 124. The array must hold
// at least four bytes.
void StampDate(QByteArray& header) {
    const QDate today = QDate::currentDate();
    header[1] = char(today.year() - 1900);
    header[2] = char(today.month());
    header[3] = char(today.day());
}

// Text is tried as eight digits first and then with dots: "20240305" and "05.03.2024" both give 5
// March 2024. Anything else comes back as an invalid date, which the callers test for.
QDate DateOf(const QVariant& v) {
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    const QString s = v.toString().trimmed();
    QDate d = QDate::fromString(s, QStringLiteral("yyyyMMdd"));
    if (!d.isValid()) d = QDate::fromString(s, QStringLiteral("dd.MM.yyyy"));
    return d;
}

// Text is trimmed and must have a decimal point, whatever the locale: "1.5" is accepted, "1,5" is
// not. On failure out is 0 and the result false.
bool NumberOf(const QVariant& v, double& out) {
    bool ok = false;
    if (v.typeId() == QMetaType::QString) out = v.toString().trimmed().toDouble(&ok);
    else out = v.toDouble(&ok);
    return ok;
}

}  // namespace

// Looks through the directory ignoring case, because on a case-sensitive file system the companion
// of GOODS.DBF may be goods.fpt. If none is there, the returned name follows the case of the given
// suffix: GOODS.DBF gives GOODS.FPT. The file returned need not exist, so Open checks for it and
// CreateTable creates it.
QString SiblingFile(const QString& path, const QString& extension) {
    const QFileInfo info(path);
    const QString base = info.completeBaseName();
    const QDir dir = info.dir();
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString& n : names)
        if (n.compare(base + '.' + extension, Qt::CaseInsensitive) == 0) return dir.filePath(n);
    const bool upper = !info.suffix().isEmpty() && info.suffix() == info.suffix().toUpper();
    return dir.filePath(base + '.' + (upper ? extension.toUpper() : extension.toLower()));
}

// ------------------------------------------------------------------ table creation and repair

void CreateTable(const QString& path, const QList<FieldDef>& defs, unsigned char languageMark) {
    // Every check on the definitions comes before the first write, so a refused structure leaves
    // no file behind.
    if (defs.isEmpty() || defs.size() > 255) throw Error(Error::BadStructure, QStringLiteral("A table needs 1 to 255 fields"));
    QByteArray descriptors;
    // Starts at 1 for the deletion mark, the byte that precedes the fields in each record.
    int recLen = 1;
    bool memo = false;
    QSet<QString> names;
    for (const FieldDef& d : defs) {
        // Folded to upper case before the duplicate test, so "Name" and "NAME" count as the same
        // field.
        const QString name = d.name.trimmed().toUpper();
        // Ten characters at most, which leaves a closing zero byte in the 11-byte name slot of the
        // descriptor.
        static const QRegularExpression valid(QStringLiteral("^[A-Z_][A-Z0-9_]{0,9}$"));
        if (!valid.match(name).hasMatch() || names.contains(name))
            throw Error(Error::BadStructure, QStringLiteral("Bad field name \"%1\"").arg(d.name));
        names.insert(name);
        int len = d.len;
        int dec = 0;
        switch (d.type) {
        case 'C':
            if (len < 1 || len > 254) throw Error(Error::BadStructure, QStringLiteral("Bad width of field %1").arg(name));
            break;
        case 'N': case 'F':
            dec = d.dec;
            // With decimals, the width must also hold the point and one digit before it: width 5
            // allows 3 decimals, as in 9.999.
            if (len < 1 || len > 20 || dec < 0 || (dec > 0 && dec > len - 2))
                throw Error(Error::BadStructure, QStringLiteral("Bad width of field %1").arg(name));
            break;
        // Dates, logicals and memo references have a set width, whatever width the caller asked
        // for.
        case 'D': len = 8; break;
        case 'L': len = 1; break;
        case 'M': len = 10; memo = true; break;
        default: throw Error(Error::BadStructure, QStringLiteral("Bad type of field %1").arg(name));
        }
        QByteArray fd(32, '\0');
        const QByteArray latin = name.toLatin1();
        std::memcpy(fd.data(), latin.constData(), size_t(latin.size()));
        fd[11] = d.type;
        // This position counts the deletion mark, so the first field is at 1. Field::offset,
        // filled in by ReadHeader, starts at 0 instead.
        PutLe(fd, 12, uint32_t(recLen), 4);
        fd[16] = char(len);
        fd[17] = char(dec);
        descriptors += fd;
        recLen += len;
    }
    if (recLen > 65535) throw Error(Error::BadStructure, QStringLiteral("Records too long"));
    QByteArray header(32, '\0');
    header[0] = char(memo ? 0xF5 : 0x03);
    StampDate(header);
    // Fixed part, 32 bytes per field and the closing '\r': two fields give 32 + 64 + 1 = 97.
    const int headerLen = 32 + int(descriptors.size()) + 1;
    PutLe(header, 8, uint32_t(headerLen), 2);
    PutLe(header, 10, uint32_t(recLen), 2);
    header[29] = char(languageMark);
    // The end mark 0x1A stands where the first record will go; Append overwrites it and puts a new
    // one after the record.
    WriteWhole(path, header + descriptors + '\r' + '\x1A');
    if (memo) {
        QByteArray memoHeader(512, '\0');
        // Number of the next free block. The 512-byte header itself takes up 512 / 64 = 8 blocks,
        // so the first text goes to block 8, at byte 512.
        PutBe32(memoHeader, 0, 512 / 64);
        // The block size, high byte first, in the two bytes from which Open reads it.
        memoHeader[6] = 0;
        memoHeader[7] = 64;
        WriteWhole(SiblingFile(path, QStringLiteral("fpt")), memoHeader);
    }
}

// Works on the raw file, since a table with a damaged header cannot be opened. The language mark
// is set in any case, the version byte is replaced if unknown, and the record count is only ever
// lowered. Field descriptors and records stay as they are.
void RepairHeader(const QString& path, unsigned char languageMark) {
    QFile f(path);
    if (!f.exists()) throw Error(Error::FileNotFound, QStringLiteral("No file %1").arg(path));
    if (!f.open(QIODevice::ReadWrite)) throw Error(Error::Io, QStringLiteral("Cannot open %1").arg(path));
    QByteArray head = f.read(32);
    if (head.size() < 32) throw Error(Error::BadHeader, QStringLiteral("%1 is not a table").arg(path));
    head[29] = char(languageMark);
    const int headerLen = int(uchar(head[8]) | uchar(head[9]) << 8);
    const int recLen = int(uchar(head[10]) | uchar(head[11]) << 8);
    // The true version cannot be recovered, so the field list decides between the two that
    // CreateTable writes: one with a memo file, one without.
    if (!KnownVersion(uchar(head[0]))) {
        bool memo = false;
        f.seek(32);
        const QByteArray fields = f.read(std::max(0, headerLen - 32));
        for (qsizetype at = 0; at + 32 <= fields.size() && fields[at] != '\r'; at += 32)
            memo = memo || IsMemoType(fields[at + 11]);
        head[0] = char(memo ? 0xF5 : 0x03);
    }
    // A record length of 0 would make the division below fail.
    if (headerLen > 32 && recLen > 0) {
        // Counts whole records; the division drops a partial one and the end mark. With header 97,
        // record length 20 and 498 bytes, 401 / 20 = 20 fit, so a count of 25 becomes 20 and a
        // count of 18 stays.
        const qint64 fits = std::max<qint64>(0, (f.size() - headerLen) / recLen);
        if (qint64(Le32(head, 4)) > fits) PutLe(head, 4, uint64_t(fits), 4);
    }
    f.seek(0);
    if (f.write(head) != 32) throw Error(Error::Io, QStringLiteral("Cannot write %1").arg(path));
}

// ------------------------------------------------------------------ index state

struct TagState {
    QString name;
    QString expression;
    // At most one entry per key; where records share a key, the code building the entries keeps
    // the lowest record number.
    bool unique = false;
    // Compiled from expression against the fields of the open table. It makes a TagState movable
    // but not copyable, hence the std::move wherever tags are added.
    std::unique_ptr<KeyExpr> key;
    // Kept in EntryLess order at all times, as the binary searches need it. Positions in this list
    // are what orderPos_ counts.
    std::vector<cdx::Entry> entries;
};

// The tags of one index file, which is always written as a whole. Setting dirty after a change to
// the entries is what makes Flush write it; a change without it would be lost on closing.
class Index {
public:
    QString path;
    std::vector<TagState> tags;
    bool dirty = false;
};

// ------------------------------------------------------------------ table

Table::Table() = default;

// Close may throw out of Flush, and an exception leaving a destructor ends the program. A caller
// who must know whether the last index write succeeded has to call Close or Flush itself.
Table::~Table() {
    try {
        Close();
    } catch (const Error&) {
        // closing in a destructor: nothing left to report to
    }
}

bool Table::IsOpen() const { return file_ != nullptr; }

// The previous table is closed first, so it stays closed even if the new one cannot be opened. The
// new file becomes a member only once it is locked; after that, any failure releases both files
// again and is passed on.
void Table::Open(const QString& path, bool exclusive, bool readOnly) {
    Close();
    auto file = std::make_unique<QFile>(path);
    if (!file->exists()) throw Error(Error::FileNotFound, QStringLiteral("No file %1").arg(path));
    if (!file->open(readOnly ? QIODevice::ReadOnly : QIODevice::ReadWrite))
        throw Error(Error::Io, QStringLiteral("Cannot open %1: %2").arg(path, file->errorString()));
    // Shared holders tolerate each other, an exclusive one tolerates nobody, and LOCK_NB reports a
    // conflict at once instead of waiting. The lock belongs to this opening of the file: a second
    // Table in the same program conflicts too, and closing the file releases it.
    if (::flock(file->handle(), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0)
        throw Error(Error::Locked, QStringLiteral("The table %1 is in use").arg(path));
    file_ = std::move(file);
    path_ = path;
    exclusive_ = exclusive;
    readOnly_ = readOnly;
    // Makes the first write to this table compare the language mark with the code page in use.
    codePageChecked_ = false;
    try {
        ReadHeader();
        bool memo = false;
        for (const Field& f : fields_) memo = memo || IsMemoType(f.type);
        if (memo) {
            const QString memoPath = SiblingFile(path, QStringLiteral("fpt"));
            memo_ = std::make_unique<QFile>(memoPath);
            if (!memo_->exists()) throw Error(Error::FileNotFound, QStringLiteral("No memo file %1").arg(memoPath));
            if (!memo_->open(readOnly ? QIODevice::ReadOnly : QIODevice::ReadWrite))
                throw Error(Error::Io, QStringLiteral("Cannot open %1").arg(memoPath));
            const QByteArray mh = memo_->read(8);
            // A header that is too short counts as block size 0 and is refused below, because
            // WriteMemo divides by this number.
            memoBlock_ = mh.size() == 8 ? int(uchar(mh[6]) << 8 | uchar(mh[7])) : 0;
            if (memoBlock_ < 1) throw Error(Error::BadHeader, QStringLiteral("Damaged memo file %1").arg(memoPath));
        }
        GoTop();
    } catch (...) {
        memo_.reset();
        file_.reset();
        throw;
    }
}

// Expects the file position at 0, as it is right after opening. What it accepts is relied on
// afterwards without further tests: every counted record lies inside the file, the fields fill the
// record exactly, and the binary types have the widths Value reads.
void Table::ReadHeader() {
    const QByteArray head = file_->read(32);
    // Always throws, so the lines after a call to it may take the tested condition as met.
    auto bad = [&](const QString& why) { throw Error(Error::BadHeader, QStringLiteral("Damaged table %1: %2").arg(path_, why)); };
    if (head.size() < 32) bad(QStringLiteral("too short"));
    version_ = uchar(head[0]);
    if (!KnownVersion(version_)) bad(QStringLiteral("unknown version byte %1").arg(version_, 2, 16, QChar('0')));
    languageMark_ = uchar(head[29]);
    if (!KnownLanguageMark(languageMark_)) bad(QStringLiteral("unknown code page mark %1").arg(languageMark_, 2, 16, QChar('0')));
    recCount_ = Le32(head, 4);
    headerLen_ = int(uchar(head[8]) | uchar(head[9]) << 8);
    recLen_ = int(uchar(head[10]) | uchar(head[11]) << 8);
    // The smallest header is 32 bytes plus the '\r', the smallest record a deletion mark plus one
    // byte.
    if (headerLen_ < 33 || headerLen_ > file_->size() || recLen_ < 2) bad(QStringLiteral("bad header length"));
    const QByteArray descriptors = file_->read(headerLen_ - 32);
    fields_.clear();
    int offset = 0;
    qsizetype at = 0;
    // The list ends at '\r', not at the header's end, since other data may follow. Both length
    // tests are needed: the first before the '\r' is looked for, the second before a full
    // descriptor is read.
    for (;; at += 32) {
        if (at >= descriptors.size()) bad(QStringLiteral("no end of the field list"));
        if (descriptors[at] == '\r') break;
        if (at + 32 > descriptors.size()) bad(QStringLiteral("no end of the field list"));
        Field f;
        QByteArray name = descriptors.mid(at, 11);
        // Bytes after the first zero byte are not part of the name.
        const int nul = name.indexOf('\0');
        if (nul >= 0) name.truncate(nul);
        f.name = QString::fromLatin1(name).trimmed().toUpper();
        f.type = descriptors[at + 11];
        f.len = uchar(descriptors[at + 16]);
        f.dec = uchar(descriptors[at + 17]);
        f.offset = offset;
        if (f.name.isEmpty() || f.len < 1 || !QByteArray("CNFDLMIBYTGP").contains(f.type))
            bad(QStringLiteral("bad field %1").arg(fields_.size() + 1));
        // Value reads 4 or 8 bytes from these fields without looking at the length, so another
        // width would run past the field's bytes.
        if ((f.type == 'I' && f.len != 4) || (QByteArray("BYT").contains(f.type) && f.len != 8) ||
            (f.type == 'D' && f.len != 8))
            bad(QStringLiteral("bad width of field %1").arg(f.name));
        offset += f.len;
        fields_.append(f);
    }
    // The 1 is the deletion mark: fields of 10, 8 and 1 bytes need a record length of 20.
    if (fields_.isEmpty() || offset + 1 != recLen_) bad(QStringLiteral("fields do not match the record length"));
    // Protects the later reads from a count that the file cannot hold. RepairHeader lowers such a
    // count.
    if (qint64(headerLen_) + recCount_ * recLen_ > file_->size()) bad(QStringLiteral("record count beyond the file"));
}

// A second call does nothing. If the index cannot be written, the files are still released, and
// with them the lock, before the error is passed on.
void Table::Close() {
    if (!file_) return;
    try {
        Flush();
    } catch (...) {
        index_.reset();
        memo_.reset();
        file_.reset();
        order_ = -1;
        throw;
    }
    index_.reset();
    memo_.reset();
    file_.reset();
    order_ = -1;
    fields_.clear();
    recCount_ = 0;
    recNo_ = 0;
    eof_ = bof_ = true;
}

// Ignores case and surrounding blanks. With duplicate names in a file the first field wins; -1
// means no such field.
int Table::FieldIndex(const QString& name) const {
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// oem_ alone picks the code page. Changing it while an index is loaded would also change how keys
// are computed, because it is passed to KeyExpr::Key.
QByteArray Table::Encode(const QString& text) const {
    return oem_ ? codepage::ToCp866(text) : codepage::ToCp1251(text);
}

QString Table::Decode(const QByteArray& bytes) const {
    return oem_ ? codepage::FromCp866(bytes) : codepage::FromCp1251(bytes);
}

// ---- records and navigation

void Table::BlankRecord() { record_ = QByteArray(recLen_, ' '); }

// A number outside the table, such as recCount_ + 1 at the end of file, yields a blank record
// instead of an error, so text fields read as empty there.
void Table::ReadRecord() {
    if (recNo_ < 1 || recNo_ > recCount_) {
        BlankRecord();
        return;
    }
    // Record numbers start at 1: with header 97 and record length 20, record 3 begins at 97 + 2 *
    // 20 = 137.
    file_->seek(headerLen_ + (recNo_ - 1) * recLen_);
    record_ = file_->read(recLen_);
    if (record_.size() != recLen_) throw Error(Error::Io, QStringLiteral("Cannot read record %1 of %2").arg(recNo_).arg(path_));
}

// Writes to the place of recNo_, so callers rule out the end of file first; there it would write
// behind the last record.
void Table::WriteRecord() {
    file_->seek(headerLen_ + (recNo_ - 1) * recLen_);
    if (file_->write(record_) != recLen_) throw Error(Error::Io, QStringLiteral("Cannot write %1").arg(path_));
}

// Reads the first eight bytes back before changing them, which preserves the version byte in front
// of the date and count.
void Table::WriteCount() {
    QByteArray head(8, '\0');
    file_->seek(0);
    head = file_->read(8);
    StampDate(head);
    PutLe(head, 4, uint64_t(recCount_), 4);
    file_->seek(0);
    if (file_->write(head) != 8) throw Error(Error::Io, QStringLiteral("Cannot write %1").arg(path_));
}

// First entry of the order, or record 1 without one. If there is nothing to stand on, both bof_
// and eof_ are set and recNo_ is one past the last record. A unique tag can have fewer entries
// than the table has records.
void Table::GoTop() {
    if (!file_) throw Error(Error::NotOpen, QStringLiteral("The table is not open"));
    bof_ = false;
    if (order_ >= 0) {
        const auto& entries = index_->tags[order_].entries;
        orderPos_ = 0;
        eof_ = entries.empty();
        recNo_ = eof_ ? recCount_ + 1 : entries.front().recNo;
    } else {
        eof_ = recCount_ == 0;
        recNo_ = eof_ ? recCount_ + 1 : 1;
    }
    bof_ = eof_;
    ReadRecord();
}

// Among records sharing the last key, the highest record number is the last entry.
void Table::GoBottom() {
    if (!file_) throw Error(Error::NotOpen, QStringLiteral("The table is not open"));
    if (order_ >= 0) {
        const auto& entries = index_->tags[order_].entries;
        eof_ = entries.empty();
        orderPos_ = eof_ ? 0 : qint64(entries.size()) - 1;
        recNo_ = eof_ ? recCount_ + 1 : entries.back().recNo;
    } else {
        eof_ = recCount_ == 0;
        recNo_ = eof_ ? recCount_ + 1 : recCount_;
    }
    bof_ = eof_;
    ReadRecord();
}

// A number outside the table does not throw but moves to the end of file; BuildIndex uses Go(0)
// for that. A valid record is also located in the current order, so that a following Skip
// continues from there.
void Table::Go(qint64 recNo) {
    if (!file_) throw Error(Error::NotOpen, QStringLiteral("The table is not open"));
    bof_ = false;
    if (recNo < 1 || recNo > recCount_) {
        eof_ = true;
        recNo_ = recCount_ + 1;
        // One past the last entry, so that Skip(-1) arrives at the last one.
        if (order_ >= 0) orderPos_ = qint64(index_->tags[order_].entries.size());
        BlankRecord();
        return;
    }
    eof_ = false;
    recNo_ = recNo;
    ReadRecord();
    SettleOnOrder();
}

// Recomputes the key from record_, which must therefore already hold record recNo_. A record that
// a unique tag leaves out has no entry; orderPos_ then gets the place where its entry would stand.
void Table::SettleOnOrder() {
    if (order_ < 0) return;
    TagState& tag = index_->tags[order_];
    if (eof_) {
        orderPos_ = qint64(tag.entries.size());
        return;
    }
    const cdx::Entry probe{tag.key->Key([this](int f) { return record_.mid(1 + fields_[f].offset, fields_[f].len); }, oem_),
                           uint32_t(recNo_)};
    orderPos_ = std::lower_bound(tag.entries.begin(), tag.entries.end(), probe, EntryLess) - tag.entries.begin();
}

// Counts in positions from 0, with size standing for the end of file. Of 10 records without an
// order, record 9 is position 8: Skip(3) gives 11, which is cut to 10 and sets eof_, and Skip(-1)
// from there returns to record 10.
void Table::Skip(qint64 count) {
    if (!file_) throw Error(Error::NotOpen, QStringLiteral("The table is not open"));
    const qint64 size = order_ >= 0 ? qint64(index_->tags[order_].entries.size()) : recCount_;
    qint64 pos = order_ >= 0 ? (eof_ ? size : orderPos_) : (eof_ ? size : recNo_ - 1);
    pos += count;
    bof_ = false;
    eof_ = false;
    if (pos >= size) {
        eof_ = true;
        pos = size;
    } else if (pos < 0) {
        // Moving before the start stays on the first record and sets bof_. With nothing to stand
        // on, eof_ is set as well, which keeps the code below from reading an entry of an empty
        // list.
        bof_ = true;
        pos = 0;
        if (size == 0) eof_ = true;
    }
    if (order_ >= 0) {
        orderPos_ = pos;
        recNo_ = eof_ ? recCount_ + 1 : index_->tags[order_].entries[size_t(pos)].recNo;
    } else {
        recNo_ = eof_ ? recCount_ + 1 : pos + 1;
    }
    ReadRecord();
}

// ---- field values

QString Table::RawText(int field) const {
    // The characters come back with their padding and for any field type; Value is the method that
    // trims and converts.
    if (field < 0 || field >= fields_.size()) throw Error(Error::NoSuchField, QStringLiteral("No field %1").arg(field));
    const Field& f = fields_[field];
    return Decode(record_.mid(1 + f.offset, f.len));
}

QVariant Table::Value(const QString& name) const {
    const int i = FieldIndex(name);
    if (i < 0) throw Error(Error::NoSuchField, QStringLiteral("No field %1 in %2").arg(name, path_));
    return Value(i);
}

// The variant's type follows the field type. G and P fields end in the default branch and give an
// invalid variant.
QVariant Table::Value(int field) const {
    if (field < 0 || field >= fields_.size()) throw Error(Error::NoSuchField, QStringLiteral("No field %1").arg(field));
    const Field& f = fields_[field];
    const QByteArray raw = record_.mid(1 + f.offset, f.len);
    const bool blank = raw.trimmed().isEmpty();
    switch (f.type) {
    case 'C': {
        // Trailing blanks are padding and are dropped; leading ones belong to the value.
        QString s = Decode(raw);
        while (s.endsWith(' ')) s.chop(1);
        return s;
    }
    // A blank number reads as 0, so it cannot be told from a stored zero here. Text that is no
    // number gives 0 as well.
    case 'N': case 'F': return blank ? 0.0 : raw.trimmed().toDouble();
    // The conversion restores the sign: four bytes FF read as -1.
    case 'I': return int(Le32(raw, 0));
    case 'B': {
        double d;
        // Copied because the bytes in the array need not be aligned for a double.
        std::memcpy(&d, raw.constData(), 8);
        return d;
    }
    case 'Y': {
        qint64 v;
        std::memcpy(&v, raw.constData(), 8);
        // Stored as a whole number of ten-thousandths: 123456 is 12.3456.
        return double(v) / 10000.0;
    }
    case 'D': return blank ? QDate() : QDate::fromString(QString::fromLatin1(raw), QStringLiteral("yyyyMMdd"));
    case 'T': {
        // First the Julian day, then the milliseconds since midnight: day 2451545 with 3600000 is
        // 1 January 2000, 01:00. Day 0 means no value.
        const uint32_t day = Le32(raw, 0);
        if (day == 0) return QDateTime();
        return QDateTime(QDate::fromJulianDay(day), QTime(0, 0).addMSecs(int(Le32(raw, 4))));
    }
    // Any other character, a blank included, reads as false.
    case 'L': return !raw.isEmpty() && QByteArray("TtYy").contains(raw[0]);
    case 'M': return ReadMemo(raw);
    default: return QVariant();
    }
}

// The reference is a binary number in a 4-byte field and decimal digits otherwise; blanks or 0
// mean no text. With 64-byte blocks, block 8 starts at byte 512 with an 8-byte head, whose second
// half is the length in bytes. Moves the position of memo_, so any other user of that file has to
// seek first.
QString Table::ReadMemo(const QByteArray& ref) const {
    uint32_t block = 0;
    if (ref.size() == 4) {
        block = Le32(ref, 0);
    } else {
        bool ok = false;
        block = ref.trimmed().toUInt(&ok);
        if (!ok) block = 0;
    }
    if (block == 0 || !memo_) return QString();
    const qint64 at = qint64(block) * memoBlock_;
    if (at + 8 > memo_->size()) throw Error(Error::BadHeader, QStringLiteral("Damaged memo file of %1").arg(path_));
    memo_->seek(at);
    const QByteArray head = memo_->read(8);
    const qint64 len = Be32(head, 4);
    // Tested before reading, so a damaged length cannot ask for more than the file holds. The sum
    // is done in 64 bits and does not overflow.
    if (at + 8 + len > memo_->size()) throw Error(Error::BadHeader, QStringLiteral("Damaged memo file of %1").arg(path_));
    return Decode(memo_->read(len));
}

// Returns the reference for the record. Each non-empty text goes to fresh blocks, even when it
// replaces another, so the memo file grows with every change. Empty text writes nothing and gives
// an empty reference.
QByteArray Table::WriteMemo(const QString& text, int width) {
    if (text.isEmpty()) return QByteArray(width, width == 4 ? '\0' : ' ');
    const QByteArray data = Encode(text);
    memo_->seek(0);
    const QByteArray head = memo_->read(4);
    uint32_t next = Be32(head, 0);
    // Rounded up, so a partly filled last block counts as used: 700 bytes in blocks of 64 give 11,
    // and writing starts at byte 704.
    const qint64 end = (memo_->size() + memoBlock_ - 1) / memoBlock_;
    if (next < end) next = uint32_t(end);  // never write over blocks in use
    QByteArray block(8, '\0');
    PutBe32(block, 0, 1);
    PutBe32(block, 4, uint32_t(data.size()));
    block += data;
    // The 8-byte head counts too: 100 bytes of text make 108, which takes two blocks of 64.
    // Written at block 8, they move the next free block to 10.
    const qint64 blocks = (block.size() + memoBlock_ - 1) / memoBlock_;
    block = block.leftJustified(blocks * memoBlock_, '\0');
    memo_->seek(qint64(next) * memoBlock_);
    QByteArray newHead(4, '\0');
    PutBe32(newHead, 0, uint32_t(next + blocks));
    // The order matters: the number of the next free block is updated only after the text itself
    // has been written.
    if (memo_->write(block) != block.size() || !memo_->seek(0) || memo_->write(newHead) != 4)
        throw Error(Error::Io, QStringLiteral("Cannot write the memo file of %1").arg(path_));
    // Low byte first, as ReadMemo expects in a 4-byte field, although the memo file's own numbers
    // are the other way round.
    if (width == 4) {
        QByteArray ref(4, '\0');
        PutLe(ref, 0, next, 4);
        return ref;
    }
    return QByteArray::number(next).rightJustified(width, ' ');
}

void Table::CheckWritable() const {
    if (!file_) throw Error(Error::NotOpen, QStringLiteral("The table is not open"));
    if (readOnly_) throw Error(Error::ReadOnly, QStringLiteral("The table %1 is open read-only").arg(path_));
}

// Runs at the first change after opening and brings the header's mark in line with the code page
// the text is written in. A mark that already agrees stays: either DOS mark if oem_ is set, any
// other non-zero mark if not. Mark 0 is always replaced.
void Table::MarkCodePage() {
    if (codePageChecked_) return;
    codePageChecked_ = true;
    const bool dosMark = languageMark_ == kMarkCp866 || languageMark_ == 0x65;
    if (oem_ == dosMark && languageMark_ != 0) return;
    languageMark_ = oem_ ? kMarkCp866 : kMarkCp1251;
    file_->seek(29);
    file_->write(QByteArray(1, char(languageMark_)));
}

void Table::SetValue(const QString& name, const QVariant& value) {
    const int i = FieldIndex(name);
    if (i < 0) throw Error(Error::NoSuchField, QStringLiteral("No field %1 in %2").arg(name, path_));
    SetValue(i, value);
}

// The value is first turned into stored bytes, so one that does not fit throws before the record
// or an index is touched. Then the old keys are taken, the record is changed and written, and each
// tag whose key changed is corrected in memory; the index file follows at the next Flush.
void Table::SetValue(int field, const QVariant& value) {
    CheckWritable();
    if (field < 0 || field >= fields_.size()) throw Error(Error::NoSuchField, QStringLiteral("No field %1").arg(field));
    // The blank record at the end of file has no place in the table to be written to.
    if (eof_) throw Error(Error::BadValue, QStringLiteral("No current record in %1").arg(path_));
    const Field& f = fields_[field];
    QByteArray bytes;
    const bool null = value.isNull() || !value.isValid();
    auto badValue = [&] {
        throw Error(Error::BadValue, QStringLiteral("The value \"%1\" does not fit field %2").arg(value.toString(), f.name));
    };
    switch (f.type) {
    case 'C':
        // Text that is too long is cut to the field's width without an error, unlike numbers,
        // which are refused.
        bytes = Encode(value.toString()).leftJustified(f.len, ' ', true);
        break;
    case 'N': case 'F': {
        double d = 0;
        if (null || (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())) {
            bytes = QByteArray(f.len, ' ');
            break;
        }
        if (!NumberOf(value, d)) badValue();
        // Below half of the last decimal the number would print as zero but keep its sign: with
        // two decimals the limit is 0.005, so -0.004 becomes 0.
        if (std::abs(d) < 0.5 * std::pow(10.0, -f.dec)) d = 0;  // no "-0.00"
        bytes = QByteArray::number(d, 'f', f.dec);
        // Cutting digits would change the value: 1234.5 with two decimals is "1234.50", seven
        // characters, and is refused for a width of 5.
        if (bytes.size() > f.len) badValue();
        bytes = bytes.rightJustified(f.len, ' ');
        break;
    }
    case 'I': {
        double d = 0;
        // A binary number has no blank form, so null is stored as 0.
        if (!null && !NumberOf(value, d)) badValue();
        bytes = QByteArray(4, '\0');
        PutLe(bytes, 0, uint32_t(int32_t(qRound(d))), 4);
        break;
    }
    case 'D': {
        const QDate d = null ? QDate() : DateOf(value);
        // Null and blank text clear the date; other text that is not a date is an error.
        if (!null && !d.isValid() && !value.toString().trimmed().isEmpty()) badValue();
        bytes = d.isValid() ? d.toString(QStringLiteral("yyyyMMdd")).toLatin1() : QByteArray(8, ' ');
        break;
    }
    case 'L': {
        bool on = false;
        // Only the first character counts, so "Yes" and "true" are both on. The test for empty
        // text is needed because contains() finds an empty string in any string.
        if (value.typeId() == QMetaType::QString) on = QStringLiteral("TtYy").contains(value.toString().left(1)) && !value.toString().isEmpty();
        else on = value.toBool();
        bytes = QByteArray(1, on ? 'T' : 'F');
        break;
    }
    case 'M':
        if (!memo_) throw Error(Error::BadValue, QStringLiteral("No memo file for %1").arg(f.name));
        // The text goes to the memo file before the record refers to it.
        bytes = WriteMemo(null ? QString() : value.toString(), f.len);
        break;
    default:
        throw Error(Error::BadValue, QStringLiteral("Field %1 cannot be written").arg(f.name));
    }
    // Comes after the conversion, so a refused value leaves the header unchanged.
    MarkCodePage();
    // Take the record out of the indexes under its old keys, change it, put it back.
    auto fieldBytes = [this](int i) { return record_.mid(1 + fields_[i].offset, fields_[i].len); };
    // Must be collected before record_ changes. The same fieldBytes gives the new keys later,
    // because it reads record_ at the time of the call.
    std::vector<QByteArray> oldKeys;
    if (index_)
        for (TagState& t : index_->tags) oldKeys.push_back(t.key->Key(fieldBytes, oem_));
    std::memcpy(record_.data() + 1 + f.offset, bytes.constData(), size_t(f.len));
    WriteRecord();
    if (index_) {
        for (size_t i = 0; i < index_->tags.size(); ++i) {
            TagState& t = index_->tags[i];
            const QByteArray key = t.key->Key(fieldBytes, oem_);
            // The entry is still right, and a tag left alone does not cause the index file to be
            // rewritten.
            if (key == oldKeys[i]) continue;
            index_->dirty = true;
            if (t.unique) {
                // Which record owns a unique key depends on the others: rebuild this tag.
                std::vector<cdx::Entry> all;
                // ReadRecord works on recNo_ and record_, so both are saved around the scan. The
                // changed record has already been written, so the scan reads its new contents from
                // the file.
                const qint64 keep = recNo_;
                const QByteArray rec = record_;
                for (qint64 r = 1; r <= recCount_; ++r) {
                    recNo_ = r;
                    ReadRecord();
                    all.push_back({t.key->Key(fieldBytes, oem_), uint32_t(r)});
                }
                recNo_ = keep;
                record_ = rec;
                std::stable_sort(all.begin(), all.end(), EntryLess);
                // After sorting, equal keys are neighbours with the lowest record number first,
                // and that one is kept: A/1, A/4, B/2 become A/1, B/2.
                t.entries.clear();
                for (const cdx::Entry& e : all)
                    if (t.entries.empty() || t.entries.back().key != e.key) t.entries.push_back(e);
                continue;
            }
            const cdx::Entry old{oldKeys[i], uint32_t(recNo_)};
            auto at = std::lower_bound(t.entries.begin(), t.entries.end(), old, EntryLess);
            // lower_bound returns the nearest place even if the entry is absent, so both parts are
            // compared before erasing.
            if (at != t.entries.end() && at->recNo == old.recNo && at->key == old.key) t.entries.erase(at);
            const cdx::Entry now{key, uint32_t(recNo_)};
            // The place is searched anew, because erasing shifts the entries behind it.
            t.entries.insert(std::lower_bound(t.entries.begin(), t.entries.end(), now, EntryLess), now);
        }
        // The current record may have moved within the order; without this the next Skip would
        // start from its old place.
        SettleOnOrder();
    }
}

// Adds a blank record, makes it current and enters its key in the tags. The values follow through
// SetValue, which moves the entries from the blank key to the real one.
void Table::Append() {
    CheckWritable();
    MarkCodePage();
    ++recCount_;
    recNo_ = recCount_;
    BlankRecord();
    file_->seek(headerLen_ + (recNo_ - 1) * recLen_);
    // The record starts where the old end mark stood, and a new mark is written behind it.
    if (file_->write(record_ + '\x1A') != recLen_ + 1) throw Error(Error::Io, QStringLiteral("Cannot write %1").arg(path_));
    // Written after the record, so the count in the file does not include a record that is not
    // there yet.
    WriteCount();
    eof_ = bof_ = false;
    if (index_) {
        auto fieldBytes = [this](int i) { return record_.mid(1 + fields_[i].offset, fields_[i].len); };
        for (TagState& t : index_->tags) {
            const cdx::Entry e{t.key->Key(fieldBytes, oem_), uint32_t(recNo_)};
            auto at = std::lower_bound(t.entries.begin(), t.entries.end(), e, EntryLess);
            // In a unique tag the key belongs to the earlier record that has it. The new one stays
            // out until SetValue changes its key and rebuilds the tag.
            if (t.unique && ((at != t.entries.end() && at->key == e.key) || (at != t.entries.begin() && (at - 1)->key == e.key)))
                continue;
            t.entries.insert(at, e);
        }
        index_->dirty = true;
        SettleOnOrder();
    }
}

// Deletion is only a mark in the first byte. The record keeps its number and its index entries,
// and navigation does not pass over it, so callers have to ask.
bool Table::Deleted() const { return !eof_ && !record_.isEmpty() && record_[0] == '*'; }

// Does nothing at the end of file. No index needs updating, as keys are made from the fields and
// not from the mark.
void Table::Delete() {
    CheckWritable();
    if (eof_) return;
    record_[0] = '*';
    WriteRecord();
}

void Table::Recall() {
    CheckWritable();
    if (eof_) return;
    record_[0] = ' ';
    WriteRecord();
}

// ---- indexes

bool Table::HasIndex() const { return index_ != nullptr; }
QString Table::IndexPath() const { return index_ ? index_->path : QString(); }

QStringList Table::TagNames() const {
    QStringList names;
    if (index_)
        for (const TagState& t : index_->tags) names << t.name;
    return names;
}

// An unknown tag gives an empty string, which BuildIndex uses to see whether the former order
// still exists.
QString Table::TagExpression(const QString& tag) const {
    if (index_)
        for (const TagState& t : index_->tags)
            if (t.name.compare(tag.trimmed(), Qt::CaseInsensitive) == 0) return t.expression;
    return QString();
}

// The new index is built to one side and replaces the current one only after every tag has passed
// its checks, so a refused file leaves the loaded index in use. No order is set afterwards.
void Table::OpenIndex(const QString& cdxPath) {
    if (!file_) throw Error(Error::NotOpen, QStringLiteral("The table is not open"));
    QFile f(cdxPath);
    if (!f.exists()) throw Error(Error::FileNotFound, QStringLiteral("No index file %1").arg(cdxPath));
    if (!f.open(QIODevice::ReadOnly)) throw Error(Error::Io, QStringLiteral("Cannot open %1").arg(cdxPath));
    // The size is checked against what the table's records allow before a byte is read.
    if (f.size() > cdx::MostFileSize(recCount_))
        throw Error(Error::BadIndex, QStringLiteral("The index file %1 is larger than an index of %2 records can be")
                                         .arg(cdxPath)
                                         .arg(recCount_));
    const QByteArray bytes = f.readAll();
    auto index = std::make_unique<Index>();
    index->path = cdxPath;
    for (const cdx::TagInfo& info : cdx::ReadDirectory(bytes)) {
        TagState t;
        t.name = info.name;
        t.expression = QString::fromLatin1(info.keyExpr);
        t.unique = info.unique;
        // The entries here are held in ascending order and, for a tag that is not unique, cover
        // every record; neither kind of tag would fit that.
        if (!info.forExpr.isEmpty() || info.descending)
            throw Error(Error::BadExpression,
                        QStringLiteral("Tag %1 of %2: filtered and descending tags are not supported").arg(t.name, cdxPath));
        t.key = KeyExpr::Compile(t.expression, fields_);
        // The length follows from the widths of the fields used, so a difference shows that the
        // index was made for another structure.
        if (t.key->Length() != info.keyLen)
            throw Error(Error::BadIndex, QStringLiteral("Tag %1 of %2 does not match the table").arg(t.name, cdxPath));
        // The padding byte depends on the key type: a blank for characters, a zero byte otherwise.
        // Flush must hand the same byte to cdx::Write.
        t.entries = cdx::ReadKeys(bytes, info, t.key->Type() == 'C' ? ' ' : '\0', recCount_);
        for (size_t i = 0; i < t.entries.size(); ++i) {
            // Record numbers are used for seeking in the table, and the binary searches need
            // ascending entries, so both are verified here once.
            if (t.entries[i].recNo < 1 || t.entries[i].recNo > recCount_ || (i > 0 && EntryLess(t.entries[i], t.entries[i - 1])))
                throw Error(Error::BadIndex, QStringLiteral("Tag %1 of %2 is damaged").arg(t.name, cdxPath));
        }
        // A tag that is not unique has one entry for each record, so another number means the
        // table was changed without it. For a unique tag the count proves nothing.
        if (!t.unique && qint64(t.entries.size()) != recCount_)
            throw Error(Error::BadIndex, QStringLiteral("Tag %1 of %2 is out of date").arg(t.name, cdxPath));
        index->tags.push_back(std::move(t));
    }
    // order_ is a position in the list of tags and would point into the wrong list after the
    // exchange.
    order_ = -1;
    index_ = std::move(index);
}

// Builds the tags in one pass over the table and writes the file. The loaded index is replaced
// only after the records are read and sorted, so an error up to then leaves it in place. The
// order, if its tag still exists, and the current record are restored at the end.
void Table::BuildIndex(const QString& cdxPath, const QList<QPair<QString, QString>>& defs) {
    if (!file_) throw Error(Error::NotOpen, QStringLiteral("The table is not open"));
    if (readOnly_) throw Error(Error::ReadOnly, QStringLiteral("The table %1 is open read-only").arg(path_));
    auto index = std::make_unique<Index>();
    // Reindex passes the path held by the old Index itself, so it has to be copied before that
    // object is replaced.
    index->path = cdxPath;
    for (const auto& d : defs) {
        const QString name = d.first.trimmed().toUpper();
        static const QRegularExpression valid(QStringLiteral("^[A-Z_][A-Z0-9_]{0,9}$"));
        if (!valid.match(name).hasMatch()) throw Error(Error::BadExpression, QStringLiteral("Bad tag name \"%1\"").arg(d.first));
        TagState t;
        t.name = name;
        t.expression = d.second.trimmed();
        t.key = KeyExpr::Compile(t.expression, fields_);
        // The definitions carry no unique flag; it is taken over from the loaded tag of the same
        // name.
        bool kept = false;
        if (index_)
            for (const TagState& old : index_->tags)
                if (old.name == name) kept = old.unique;
        t.unique = kept;
        index->tags.push_back(std::move(t));
    }
    // Remembered by name, since the tag's position in the new list may differ.
    const QString order = Order();
    const qint64 keep = recNo_;
    const bool keepEof = eof_;
    // Records are read in blocks to save a read per record without loading the whole table: 5000
    // records take reads of 2048, 2048 and 904.
    constexpr qint64 kChunk = 2048;
    for (qint64 first = 1; first <= recCount_; first += kChunk) {
        const qint64 n = std::min(kChunk, recCount_ - first + 1);
        file_->seek(headerLen_ + (first - 1) * recLen_);
        const QByteArray chunk = file_->read(n * recLen_);
        if (chunk.size() != n * recLen_) throw Error(Error::Io, QStringLiteral("Cannot read %1").arg(path_));
        for (qint64 k = 0; k < n; ++k) {
            // Keys come from the block and not from record_, so the current record is untouched
            // during the pass.
            auto fieldBytes = [&](int i) { return chunk.mid(k * recLen_ + 1 + fields_[i].offset, fields_[i].len); };
            for (TagState& t : index->tags) t.entries.push_back({t.key->Key(fieldBytes, oem_), uint32_t(first + k)});
        }
        if (progress_) progress_(first + n - 1, recCount_);
    }
    for (TagState& t : index->tags) {
        std::stable_sort(t.entries.begin(), t.entries.end(), EntryLess);
        if (t.unique) {
            std::vector<cdx::Entry> kept;
            for (const cdx::Entry& e : t.entries)
                if (kept.empty() || kept.back().key != e.key) kept.push_back(e);
            t.entries = std::move(kept);
        }
    }
    // Reports completion for an empty table too, where the loop above does not run.
    if (progress_) progress_(recCount_, recCount_);
    index_ = std::move(index);
    // Without this mark Flush would skip the new index and no file would be written.
    index_->dirty = true;
    order_ = -1;
    Flush();
    if (!order.isEmpty() && !TagExpression(order).isEmpty()) SetOrder(order);
    // recNo_ at the end of file is no real record; Go(0) leads back to that state under the new
    // index.
    if (keepEof) Go(0);
    else Go(keep);
}

// Adding or replacing one tag rebuilds the whole index, because the file is written as a unit.
// Without a loaded index, the file beside the table with the extension cdx is used.
void Table::CreateTag(const QString& tag, const QString& expression, bool unique) {
    QList<QPair<QString, QString>> defs;
    QString path = index_ ? index_->path : SiblingFile(path_, QStringLiteral("cdx"));
    bool replaced = false;
    if (index_)
        for (const TagState& t : index_->tags) {
            if (t.name.compare(tag.trimmed(), Qt::CaseInsensitive) == 0) {
                defs.append({t.name, expression});
                replaced = true;
            } else {
                defs.append({t.name, t.expression});
            }
        }
    if (!replaced) defs.append({tag, expression});
    // Unique flags of the kept tags survive through BuildIndex; the new tag's flag is set after it.
    BuildIndex(path, defs);
    for (TagState& t : index_->tags)
        if (t.name.compare(tag.trimmed(), Qt::CaseInsensitive) == 0 && t.unique != unique) {
            t.unique = unique;
            if (unique) {
                std::vector<cdx::Entry> kept;
                // BuildIndex left the entries sorted, so comparing with the last one kept is
                // enough to drop repeated keys.
                for (const cdx::Entry& e : t.entries)
                    if (kept.empty() || kept.back().key != e.key) kept.push_back(e);
                t.entries = std::move(kept);
            }
            index_->dirty = true;
            Flush();
            // Dropping entries shifts the positions behind them, so orderPos_ has to be found
            // again.
            SettleOnOrder();
        }
}

// Recomputes the keys from the records with the same names and expressions. The list is copied
// first because BuildIndex replaces the index it comes from.
void Table::Reindex() {
    if (!index_) return;
    QList<QPair<QString, QString>> defs;
    for (const TagState& t : index_->tags) defs.append({t.name, t.expression});
    BuildIndex(index_->path, defs);
}

// An empty name returns to the order of record numbers. The current record stays the same in
// either case; only its position in the new order is looked up. An unknown tag throws and leaves
// the order as it was.
void Table::SetOrder(const QString& tag) {
    if (!file_) throw Error(Error::NotOpen, QStringLiteral("The table is not open"));
    if (tag.trimmed().isEmpty()) {
        order_ = -1;
        return;
    }
    if (index_)
        for (size_t i = 0; i < index_->tags.size(); ++i)
            if (index_->tags[i].name.compare(tag.trimmed(), Qt::CaseInsensitive) == 0) {
                order_ = int(i);
                SettleOnOrder();
                return;
            }
    throw Error(Error::NoSuchTag, QStringLiteral("No index tag %1 for %2").arg(tag, path_));
}

QString Table::Order() const { return order_ >= 0 ? index_->tags[order_].name : QString(); }

// Converts the value to key bytes of the tag's type and finds the first entry not below them, so
// of several matches the lowest record number is reached. The result tells whether the key was
// found, not whether a record is current: with softSeek, a failed search stands on the next
// greater key and still returns false.
bool Table::Seek(const QVariant& value) {
    if (!file_) throw Error(Error::NotOpen, QStringLiteral("The table is not open"));
    if (order_ < 0) throw Error(Error::NoSuchTag, QStringLiteral("No index order is set for %1").arg(path_));
    TagState& tag = index_->tags[order_];
    const int keyLen = tag.key->Length();
    QByteArray search;
    bool prefix = false;
    switch (tag.key->Type()) {
    case 'C':
        // With exact set, the text is padded to the full key, so "AB" matches only a key of "AB"
        // and blanks. Otherwise it also matches "ABC", and empty text matches the first entry.
        search = Encode(value.toString()).left(keyLen);
        if (Env().exact) search = search.leftJustified(keyLen, ' ');
        else prefix = true;
        break;
    case 'D': {
        const QDate d = DateOf(value);
        // Date keys are the Julian day as a number; a value that is no date searches for 0.
        search = cdx::NumberKey(d.isValid() ? double(d.toJulianDay()) : 0.0);
        break;
    }
    case 'L':
        search = QByteArray(1, value.toBool() ? 'T' : 'F');
        break;
    default: {
        double d = 0;
        // The result is not looked at: a value that is no number leaves d at 0 and searches for
        // that key.
        NumberOf(value, d);
        search = cdx::NumberKey(d);
    }
    }
    const qsizetype n = search.size();
    // Cutting each key to the length of the search text does not disturb the sort order, so the
    // binary search still works on the shortened keys.
    auto keyPart = [&](const cdx::Entry& e) { return prefix ? e.key.left(n) : e.key; };
    auto at = std::lower_bound(tag.entries.begin(), tag.entries.end(), search,
                               [&](const cdx::Entry& e, const QByteArray& s) { return CompareKeys(keyPart(e), s) < 0; });
    const bool found = at != tag.entries.end() && keyPart(*at) == search;
    bof_ = false;
    if (found || (Env().softSeek && at != tag.entries.end())) {
        eof_ = false;
        orderPos_ = at - tag.entries.begin();
        recNo_ = at->recNo;
    } else {
        eof_ = true;
        orderPos_ = qint64(tag.entries.size());
        recNo_ = recCount_ + 1;
    }
    ReadRecord();
    return found;
}

// The index file is rewritten whole, and only if entries changed and the table is writable. The
// table and memo files need no more than their buffers passed on, since records are written as
// they change.
void Table::Flush() {
    if (!file_) return;
    if (index_ && index_->dirty && !readOnly_) {
        std::vector<cdx::TagData> tags;
        for (const TagState& t : index_->tags) {
            cdx::TagData d;
            d.name = t.name;
            d.keyExpr = t.expression.toLatin1();
            d.keyLen = t.key->Length();
            d.unique = t.unique;
            d.trail = t.key->Type() == 'C' ? ' ' : '\0';
            // Copied, not moved: the tags stay in use after the write.
            d.entries = t.entries;
            tags.push_back(std::move(d));
        }
        WriteWhole(index_->path, cdx::Write(tags));
        // Cleared after the write, so a failed one throws with the mark still set and the next
        // Flush tries again.
        index_->dirty = false;
    }
    file_->flush();
    if (memo_) memo_->flush();
}

}  // namespace xbase
