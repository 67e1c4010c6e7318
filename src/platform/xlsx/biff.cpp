// Values of an old binary Excel workbook (BIFF8 inside a compound file), read without LibreOffice: texts,
// numbers, dates, booleans, errors and the computed values of formulas, sheet by sheet. Formatting is not read.
#include "platform/xlsx/internal.h"

#include "platform/read_child.h"
#include "platform/read_limits.h"

#include <QFile>

#include <cstring>
#include <stdexcept>
#include <unordered_map>

namespace xlsx {

namespace {

// Turns the bytes of a binary workbook into cells of a Workbook in stages. ReadStream unpacks one
// named stream from the compound container, then ReadBiffFile cuts that stream into records and
// walks them twice over: first the globals, then the records of each sheet. The globals must come
// first, because cells name their texts and number formats by position in the lists gathered
// there. One budget runs through both walks, and out_of_range thrown on short data reaches the
// caller as Error.
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;

// Little-endian and bounds-checked. The casts through uint8_t keep bytes above 0x7F from being
// sign-extended into the upper half.
uint16_t U16(const std::string& d, size_t at) {
  if (at + 2 > d.size()) throw Error(QStringLiteral("The old Excel workbook is damaged"));
  return static_cast<uint16_t>(static_cast<uint8_t>(d[at]) | static_cast<uint8_t>(d[at + 1]) << 8);
}
uint32_t U32(const std::string& d, size_t at) { return U16(d, at) | static_cast<uint32_t>(U16(d, at + 2)) << 16; }
// The copy avoids a misaligned read but takes the bytes as they lie, so it relies on a
// little-endian host with 8-byte IEEE doubles.
double F64(const std::string& d, size_t at) {
  if (at + 8 > d.size()) throw Error(QStringLiteral("The old Excel workbook is damaged"));
  double value;
  std::memcpy(&value, d.data() + at, 8);
  return value;
}

// The compound file container: one named stream out of it.
std::string ReadStream(const std::string& file, const char16_t* wanted1, const char16_t* wanted2) {
  // The size test also covers the header reads below: the last of the 109 entries from 0x4C ends
  // exactly at byte 512.
  if (file.size() < 512 || file.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") != 0)
    throw Error(QStringLiteral("The file is not an Excel workbook"));
  // Sector sizes are stored as powers of two: 9 gives 512 bytes, 12 gives 4096, and the small
  // sectors are always 64.
  const uint16_t sectorShift = U16(file, 0x1E), miniShift = U16(file, 0x20);
  if ((sectorShift != 9 && sectorShift != 12) || miniShift != 6) throw Error(QStringLiteral("The old Excel workbook is damaged"));
  const size_t sectorSize = size_t(1) << sectorShift;
  const size_t miniSize = size_t(1) << miniShift;
  // No table or stream of a sound file is larger than the file: longer chains go round in circles.
  const size_t sectors = file.size() / sectorSize;
  auto tooLong = [&](size_t bytes) {
    if (bytes > file.size()) throw Error(QStringLiteral("The old Excel workbook is damaged"));
  };
  const uint32_t cutoff = U32(file, 0x38);
  // Sector numbers start after the header, which takes the room of one sector: with 512-byte
  // sectors, number 2 lies at 1536. Widening before the addition keeps a large number from
  // wrapping.
  auto sector = [&](uint32_t n) -> size_t { return (static_cast<size_t>(n) + 1) * sectorSize; };
  std::vector<uint32_t> fatSectors;
  for (int i = 0; i < 109; ++i) {
    const uint32_t s = U32(file, 0x4C + 4 * static_cast<size_t>(i));
    // Numbers from 0xFFFFFFFA up are marks such as "free" or "end of chain", not sectors.
    if (s < 0xFFFFFFFA) fatSectors.push_back(s);
  }
  uint32_t difat = U32(file, 0x44);
  // Files with more than 109 FAT sectors list the rest in a chain of their own. The last word of
  // each such sector names the next one, so 127 of 128 words are entries at 512 bytes. The guard
  // ends a circle whose sectors add no entries and so never trip tooLong.
  for (uint32_t guard = 0; difat < 0xFFFFFFFA && guard < 100000; ++guard) {
    const size_t at = sector(difat);
    for (size_t i = 0; i + 1 < sectorSize / 4; ++i) {
      const uint32_t s = U32(file, at + 4 * i);
      if (s < 0xFFFFFFFA) fatSectors.push_back(s);
    }
    tooLong(fatSectors.size() * sectorSize);
    difat = U32(file, at + sectorSize - 4);
  }
  if (fatSectors.size() > sectors) throw Error(QStringLiteral("The old Excel workbook is damaged"));
  std::vector<uint32_t> fat;
  // The order of fatSectors matters: entry n of the joined table names the sector that follows
  // sector n.
  for (uint32_t s : fatSectors)
    for (size_t i = 0; i < sectorSize / 4; ++i) fat.push_back(U32(file, sector(s) + 4 * i));
  // With table {1, 0xFFFFFFFE} and start 0 the result is 0, 1. A number outside the table ends the
  // chain quietly, and the length test stops a circle; callers notice a short chain by the size of
  // the data.
  auto chain = [&](uint32_t start, const std::vector<uint32_t>& table) {
    std::vector<uint32_t> list;
    for (uint32_t s = start; s != kEndOfChain && s < table.size() && list.size() <= table.size(); s = table[s])
      list.push_back(s);
    return list;
  };
  // Returns whole sectors, so the end may hold padding that the caller has to cut.
  auto readBig = [&](uint32_t start) {
    std::string data;
    for (uint32_t s : chain(start, fat)) {
      if (sector(s) + sectorSize > file.size()) throw Error(QStringLiteral("The old Excel workbook is damaged"));
      tooLong(data.size() + sectorSize);
      data.append(file, sector(s), sectorSize);
    }
    return data;
  };
  const std::string dir = readBig(U32(file, 0x30));
  std::string miniStream;
  std::vector<uint32_t> miniFat;
  {
    // The small-sector table is itself stored in ordinary sectors, hence the read through the big
    // FAT.
    const std::string mf = readBig(U32(file, 0x3C));
    for (size_t i = 0; i + 4 <= mf.size(); i += 4) miniFat.push_back(U32(mf, i));
  }
  for (size_t at = 0; at + 128 <= dir.size(); at += 128) {
    const int type = static_cast<uint8_t>(dir[at + 66]);
    const uint32_t start = U32(dir, at + 116);
    const uint32_t size = U32(dir, at + 120);
    // The root entry's chain holds the pool of small sectors. The root is the first entry of the
    // directory, so the pool is filled before a stream needs it.
    if (type == 5) miniStream = readBig(start);
    if (type != 2) continue;
    const size_t nameBytes = std::min<size_t>(U16(dir, at + 64), 64);
    const size_t chars = nameBytes >= 2 ? nameBytes / 2 - 1 : 0;  // the length counts the closing zero
    std::u16string name;
    for (size_t c = 0; c < chars; ++c) name += static_cast<char16_t>(U16(dir, at + 2 * c));
    if (name != wanted1 && name != wanted2) continue;
    std::string data;
    // Streams below the header's cutoff are kept in the pool in 64-byte pieces, chained through
    // miniFat rather than fat.
    if (size < cutoff) {
      for (uint32_t s : chain(start, miniFat)) {
        if ((size_t(s) + 1) * miniSize > miniStream.size()) throw Error(QStringLiteral("The old Excel workbook is damaged"));
        tooLong(data.size() + miniSize);
        data.append(miniStream, size_t(s) * miniSize, miniSize);
      }
    } else {
      data = readBig(start);
    }
    // A chain that broke off early shows here. Otherwise the padding goes: a stream of 5000 bytes
    // arrives as ten 512-byte sectors, 5120 bytes, and is cut back to 5000.
    if (data.size() < size) throw Error(QStringLiteral("The old Excel workbook is damaged"));
    data.resize(size);
    return data;
  }
  throw Error(QStringLiteral("The file holds no Excel workbook"));
}

// One BIFF record: at is the offset of its payload, just past the 4-byte header, and size counts
// the payload alone.
struct Record {
  uint16_t type;
  size_t at, size;
};

// Reads the characters of a BIFF8 string whose data may go on in CONTINUE records (each starting with a new
// flags byte).
class Segments {
 public:
  // Keeps a reference to the stream, which must outlive this object; the list of parts is its own.
  Segments(const std::string& d, std::vector<Record> parts) : d_(d), parts_(std::move(parts)) {
    if (!parts_.empty()) pos_ = parts_[0].at;
  }
  // Only the end of the last part counts: a position at the end of an earlier part still has data
  // to come.
  bool AtEnd() { return index_ >= parts_.size() || (index_ + 1 == parts_.size() && pos_ >= End()); }
  // Moves on before reading, so a value may be split between two records; throws when no part is
  // left.
  uint8_t Byte() {
    Advance();
    return static_cast<uint8_t>(d_.at(pos_++));
  }
  uint16_t Word() { return static_cast<uint16_t>(Byte() | Byte() << 8); }
  uint32_t Dword() { return Word() | static_cast<uint32_t>(Word()) << 16; }
  void Skip(size_t n) {
    while (n--) Byte();
  }
  QString Chars(size_t count, bool wide) {
    QString text;
    while (count > 0) {
      // Checked before each character and only while some are due, so a string ending exactly at a
      // boundary does not swallow a flags byte. The width may change there: one string can start
      // with single bytes and go on in 16-bit units.
      if (pos_ >= End()) {
        Advance();
        wide = Byte() & 1;
      }
      text += wide ? QChar(static_cast<char16_t>(Word())) : QChar(static_cast<char16_t>(Byte()));
      --count;
    }
    return text;
  }
  QString String() {  // XLUnicodeRichExtendedString
    const uint16_t count = Word();
    const uint8_t flags = Byte();
    const uint16_t runs = (flags & 8) ? Word() : 0;
    const uint32_t ext = (flags & 4) ? Dword() : 0;
    QString text = Chars(count, flags & 1);
    // Formatting runs (4 bytes each) and extension data follow the characters and must be passed
    // over for the next string to start right: 2 runs and 10 extension bytes make 18.
    Skip(static_cast<size_t>(runs) * 4 + ext);
    return text;
  }

 private:
  size_t End() const { return parts_[index_].at + parts_[index_].size; }
  void Advance() {
    // A loop rather than a single step, so that empty continuation records are passed over too.
    while (index_ < parts_.size() && pos_ >= End()) {
      if (++index_ >= parts_.size()) throw Error(QStringLiteral("The old Excel workbook is damaged"));
      pos_ = parts_[index_].at;
    }
  }
  const std::string& d_;
  std::vector<Record> parts_;
  size_t index_ = 0, pos_ = 0;
};

// For strings held whole in one record. The count is in characters, not bytes, and is itself one
// or two bytes wide as wideCount says; a flags byte follows it.
QString ShortString(const std::string& d, size_t at, bool wideCount) {
  const size_t count = wideCount ? U16(d, at) : static_cast<uint8_t>(d.at(at));
  at += wideCount ? 2 : 1;
  const bool wide = d.at(at++) & 1;
  QString text;
  for (size_t i = 0; i < count; ++i)
    text += wide ? QChar(static_cast<char16_t>(U16(d, at + 2 * i))) : QChar(static_cast<char16_t>(static_cast<uint8_t>(d.at(at + i))));
  return text;
}

// Unpacks a number squeezed into 32 bits: bit 1 marks a signed integer in the upper 30 bits, bit 0
// a division by 100. So 49383 has both bits set, shifts down to 12345 and gives 123.45.
double RkValue(uint32_t rk) {
  double value;
  if (rk & 2) {
    value = static_cast<double>(static_cast<int32_t>(rk) >> 2);
  } else {
    // Without bit 1 the upper 30 bits are the top of a double whose remaining bits are zero:
    // 0x3FF00000 gives 1.0.
    const uint64_t bits = static_cast<uint64_t>(rk & 0xFFFFFFFC) << 32;
    std::memcpy(&value, &bits, 8);
  }
  return (rk & 1) ? value / 100 : value;
}

QString ErrorText(int code) {
  switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    default: return QStringLiteral("#N/A");
  }
}

}  // namespace

namespace {
void ReadBiffFile(const QString& fileName, Workbook& book);
}  // namespace

// string::at and string::append throw out_of_range when a damaged file points past its data;
// callers get the same Error as for other damage.
void ReadBiffValues(const QString& fileName, Workbook& book) {
  try {
    ReadBiffFile(fileName, book);
  } catch (const std::out_of_range&) {
    throw Error(QStringLiteral("The old Excel workbook is damaged"));
  }
}

namespace {
void ReadBiffFile(const QString& fileName, Workbook& book) {
  QFile file(fileName);
  if (!readchild::OpenForReading(file)) throw Error(QStringLiteral("Cannot read \"%1\"").arg(fileName));
  if (file.size() > readlimits::MaxBytes())
    throw Error(QStringLiteral("\"%1\" is larger than %2 MB").arg(fileName).arg(readlimits::MaxBytes() >> 20));
  const QByteArray bytes = file.readAll();
  // Either stream name will do, and the first match in directory order wins; the version check
  // below settles whether its content is readable.
  const std::string d = ReadStream(std::string(bytes.constData(), static_cast<size_t>(bytes.size())), u"Workbook", u"Book");
  std::vector<Record> records;
  // Each record is a 2-byte type, a 2-byte size and the payload. One that would run past the end
  // stops the list, so a cut-off tail is dropped and the records before it are kept.
  for (size_t at = 0; at + 4 <= d.size();) {
    const Record r{U16(d, at), at + 4, U16(d, at + 2)};
    if (r.at + r.size > d.size()) break;
    records.push_back(r);
    at = r.at + r.size;
  }
  if (records.empty() || records[0].type != 0x0809 || U16(d, records[0].at) != 0x0600)
    throw Error(QStringLiteral("\"%1\" is in an Excel format older than Excel 97, which cannot be read").arg(fileName));

  struct SheetRef {
    size_t offset;
    QString name;
  };
  std::vector<SheetRef> sheets;
  std::vector<QString> sst;
  readlimits::Budget budget;
  std::map<int, QString> formats;
  // Cells name a format record by its position, so these are appended strictly in file order.
  std::vector<int> xfFormat;
  bool date1904 = false;
  size_t i = 0;
  for (; i < records.size(); ++i) {
    const Record& r = records[i];
    if (r.type == 0x000A) break;  // end of the globals
    switch (r.type) {
      case 0x002F: throw Error(QStringLiteral("\"%1\" is protected by a password").arg(fileName));
      case 0x0085:
        // Byte 5 is the kind of sheet; only 0, a worksheet, is taken, which leaves charts and
        // macro sheets out.
        if (static_cast<uint8_t>(d.at(r.at + 5)) == 0) {
          budget.TakeSheets(1);
          sheets.push_back({U32(d, r.at), ShortString(d, r.at + 6, false)});
        }
        break;
      case 0x0022: date1904 = U16(d, r.at) == 1; break;
      case 0x041E: formats[U16(d, r.at)] = ShortString(d, r.at + 2, true); break;
      case 0x00E0: xfFormat.push_back(U16(d, r.at + 2)); break;
      case 0x00FC: {
        std::vector<Record> parts{r};
        // The table of shared strings goes on in the CONTINUE records right behind it; the outer
        // loop meets those again and ignores them, having no case for them.
        for (size_t k = i + 1; k < records.size() && records[k].type == 0x003C; ++k) parts.push_back(records[k]);
        Segments seg(d, parts);
        seg.Dword();
        const uint32_t unique = seg.Dword();
        // Stops at the end of the data even when the stored count promises more strings.
        for (uint32_t n = 0; n < unique && !seg.AtEnd(); ++n) {
          sst.push_back(seg.String());
          budget.TakeStrings(1, sst.back().size());
        }
        break;
      }
    }
  }
  // Goes from the cell's xf to its format number, then prefers a format code stored in the file
  // over the built-in meaning of that number. An xf outside the list counts as no date.
  auto isDate = [&](int xf) {
    if (xf < 0 || xf >= static_cast<int>(xfFormat.size())) return false;
    const int id = xfFormat[static_cast<size_t>(xf)];
    auto it = formats.find(id);
    return it != formats.end() ? IsDateFormatCode(it->second) : IsDateFormatId(id);
  };

  // Each sheet entry points at the start of its sheet's records: found through an index of the starts, so the
  // time grows with the records and not with sheets times records. An entry that points at no sheet, or at the
  // sheet of another entry, is damage.
  std::unordered_map<size_t, size_t> starts;
  // Sheet entries give the offset of the record header, while at points 4 bytes further, at the
  // payload.
  for (size_t k = i; k < records.size(); ++k)
    if (records[k].type == 0x0809) starts.emplace(records[k].at - 4, k);
  std::vector<size_t> firstRecord(sheets.size());
  for (size_t s = 0; s < sheets.size(); ++s) {
    auto it = starts.find(sheets[s].offset);
    if (it == starts.end())
      throw readlimits::Refusal(readlimits::Refusal::Damaged, "лист %lld указывает мимо данных книги",
                                static_cast<qint64>(s + 1));
    firstRecord[s] = it->second;
    starts.erase(it);
  }
  for (size_t s = 0; s < sheets.size(); ++s) {
    // A new workbook already has its first sheet, so that one is reused and renamed.
    Worksheet* sheet = s == 0 ? book.Sheet(0) : book.AddSheet(sheets[s].name);
    if (s == 0) book.RenameSheet(0, sheets[s].name);
    size_t k = firstRecord[s];
    auto number = [&](int row, int col, int xf, double value) {
      // Day counts from 1904 are moved to the 1900 system: day 0 there is 1 January 1904, which is
      // 1462 here. Plain numbers stay as they are.
      if (isDate(xf)) sheet->SetDate(row, col, date1904 ? value + 1462 : value);
      else sheet->SetNumber(row, col, value);
    };
    for (++k; k < records.size() && records[k].type != 0x000A; ++k) {
      const Record& r = records[k];
      if (r.type == 0x0809) break;
      // Row, column and xf take the first six bytes of a cell record. The test also keeps the
      // unsigned r.size - 6 below from wrapping.
      if (r.size < 6 && r.type != 0x0207) continue;
      const int row = r.size >= 2 ? U16(d, r.at) : 0, col = r.size >= 4 ? U16(d, r.at + 2) : 0;
      const int xf = r.size >= 6 ? U16(d, r.at + 4) : 0;
      // Rows of cells are 16-bit numbers in the format; their columns go to 256.
      const bool cell = r.type == 0x00FD || r.type == 0x0203 || r.type == 0x027E || r.type == 0x00BD ||
                        r.type == 0x0204 || r.type == 0x0205 || r.type == 0x0006;
      // A row of packed numbers has 6 bytes for each cell plus 6 around them: size 24 from column
      // 3 means 3 cells, the last in column 5.
      const qint64 lastColumn = r.type == 0x00BD ? col + qint64(r.size - 6) / 6 - 1 : col;
      if (cell && lastColumn >= readlimits::kOldColumns)
        throw readlimits::Refusal(readlimits::Refusal::Damaged, "в строке %lld ячейка за последним столбцом %lld",
                                  row + 1, readlimits::kOldColumns);
      if (cell) budget.TakeCells(lastColumn - col + 1);
      switch (r.type) {
        case 0x00FD: {
          const uint32_t index = U32(d, r.at + 6);
          // A shared string is stored once but each cell that shows it costs its length to clean and index.
          if (index < sst.size()) {
            budget.TakeStrings(0, sst[index].size());
            sheet->SetText(row, col, sst[index]);
          }
          break;
        }
        case 0x0203: number(row, col, xf, F64(d, r.at + 6)); break;
        case 0x027E: number(row, col, xf, RkValue(U32(d, r.at + 6))); break;
        case 0x00BD: {
          const size_t count = (r.size - 6) / 6;
          // Each cell is a 2-byte xf and a 4-byte number: for n = 1 they lie at 10 and 12 and
          // belong to column col + 1.
          for (size_t n = 0; n < count; ++n)
            number(row, col + static_cast<int>(n), U16(d, r.at + 4 + 6 * n), RkValue(U32(d, r.at + 6 + 6 * n)));
          break;
        }
        case 0x0204: {
          const QString text = ShortString(d, r.at + 6, true);
          budget.TakeStrings(0, text.size());
          sheet->SetText(row, col, text);
          break;
        }
        case 0x0205:
          // Byte 7 tells how to read byte 6: as an error code when set, as a boolean otherwise.
          if (d.at(r.at + 7)) sheet->SetText(row, col, ErrorText(static_cast<uint8_t>(d.at(r.at + 6))));
          else sheet->SetBoolean(row, col, d.at(r.at + 6) != 0);
          break;
        case 0x0006: {
          // The 8-byte result is a double unless its top two bytes are 0xFFFF. Then byte 6 gives
          // the kind: 0 a text, 1 a boolean, 2 an error; other kinds leave the cell unset.
          if (U16(d, r.at + 12) != 0xFFFF) {
            number(row, col, xf, F64(d, r.at + 6));
            break;
          }
          const int kind = static_cast<uint8_t>(d.at(r.at + 6));
          const int value = static_cast<uint8_t>(d.at(r.at + 8));
          if (kind == 1) sheet->SetBoolean(row, col, value != 0);
          else if (kind == 2) sheet->SetText(row, col, ErrorText(value));
          if (kind != 0) break;
          // The text result follows in a STRING record, after a shared or array formula record if any.
          size_t next = k + 1;
          while (next < records.size() && (records[next].type == 0x04BC || records[next].type == 0x0221 ||
                                           records[next].type == 0x0236))
            ++next;
          // Without a STRING record the cell stays unset. k is not moved on, since the main loop
          // has no case for the records passed here.
          if (next < records.size() && records[next].type == 0x0207)
            sheet->SetText(row, col, ShortString(d, records[next].at, true));
          break;
        }
      }
    }
  }
}

}  // namespace

}  // namespace xlsx
