// A workbook read for its values in the program's reader, a child process behind the system's limits. The reader
// (WriteValues) parses the parts as Open does, under the same budget, but takes a worksheet's rows in pieces of
// about a megabyte: the text of the part is held once and only the nodes of one piece at a time, so that a sheet
// of millions of cells parses in a fraction of what its whole tree costs. Its cells go to the parent as frames as
// they are read (readchild::WriteFrame): the shared strings once, then each sheet and its cells, each cell a few
// bytes and a number into the strings where it shows one. The parent (OpenValues) keeps them as StoredCell.
//
// Frames (readchild::Frame): SharedStrings; SheetHead (name, hidden, the most cells it holds, counted before
// they are read); Cells of the current sheet; CellsVoid (the current sheet's cells so far are void: its rows are
// read again whole); SheetSizes (for a workbook read for a script: its defaults, column widths and row heights);
// Warning; BookFailed (kind, text); BookEnd. Numbers are in the machine's order (parent and child are one
// program); a text is its length in UTF-16 units and its units.
//
// A workbook checked in the reader (Workbook::OpenChecked) is read whole there, as Open reads it with every sheet
// and its styles, and only its counts come back: BookCounts (sheets, cells, strings, characters, styles, bytes of
// parsed markup), then BookEnd.
#include "platform/xlsx/internal.h"

#include "platform/read_child.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>

namespace xlsx {

namespace {

enum ErrorKind : quint8 { kDamaged, kTooLarge, kOutOfMemory, kError };
enum CellFlags : quint8 { kKindMask = 0x0F, kShared = 0x10, kFormula = 0x20 };

// What the parent's frames are cut to: a frame of cells is flushed at a megabyte; one text may be as long as the
// budget lets a string be.
constexpr qsizetype kBatchBytes = qsizetype(1) << 20;

using readchild::Frame;

struct Out {
  Frame type;
  QByteArray bytes;
  explicit Out(Frame t) : type(t) {}
  template <typename T>
  void Put(T value) {
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  void Text(const QString& text) {
    Put(quint32(text.size()));
    bytes.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
  }
  void Flush(bool always = false) {
    if (bytes.isEmpty() && !always) return;
    readchild::WriteFrame(type, bytes);
    bytes.clear();
  }
  void FlushIfFull() {
    if (bytes.size() >= kBatchBytes) Flush();
  }
};

[[noreturn]] void BrokenFrames() {
  throw readlimits::Refusal::WithText(readlimits::Refusal::Unreadable, "ответ программы чтения повреждён");
}

struct In {
  const QByteArray& bytes;
  qsizetype at = 0;
  bool AtEnd() const { return at == bytes.size(); }
  template <typename T>
  T Get() {
    T value;
    if (bytes.size() - at < qsizetype(sizeof value)) BrokenFrames();
    std::memcpy(&value, bytes.constData() + at, sizeof value);
    at += sizeof value;
    return value;
  }
  QString Text() {
    const quint32 n = Get<quint32>();
    if (qint64(bytes.size() - at) / 2 < qint64(n)) BrokenFrames();
    QString text(reinterpret_cast<const QChar*>(bytes.constData() + at), qsizetype(n));
    at += qsizetype(n) * 2;
    return text;
  }
};

// ---- the reader's side

void PutCell(Out& out, int row, int column, const CellValue& value, std::optional<quint32> shared) {
  quint8 flags = quint8(value.kind);
  if (shared) flags |= kShared;
  if (!value.formula.isEmpty()) flags |= kFormula;
  out.Put(qint32(row));
  out.Put(qint32(column));
  out.Put(flags);
  switch (value.kind) {
    case CellKind::Number:
    case CellKind::Date: out.Put(value.number); break;
    case CellKind::Boolean: out.Put(quint8(value.boolean)); break;
    case CellKind::Text:
      if (shared) out.Put(*shared);
      else out.Text(value.text);
      break;
    case CellKind::Error: out.Text(value.text); break;
    case CellKind::Empty: break;
  }
  if (!value.formula.isEmpty()) out.Text(value.formula);
  out.FlushIfFull();
}

void PutNodeCell(WorkbookData& d, Out& out, int row, int column, pugi::xml_node cell) {
  const CellValue value = NodeValue(d, cell);
  std::optional<quint32> shared;
  if (value.kind == CellKind::Text && std::string_view(cell.attribute("t").value()) == "s")
    shared = quint32(std::atoi(cell.child("v").child_value()));
  PutCell(out, row, column, value, shared);
}

// A row's height as the sheet index keeps it: every row is noted (NaN without a height), so that the last row of
// a number decides, as it does in the index.
void TakeRowHeight(SheetSizes* sizes, int row, pugi::xml_node node) {
  if (!sizes) return;
  const auto ht = node.attribute("ht");
  sizes->rows.emplace_back(row, ht ? ht.as_double() : std::nan(""));
}

// Sends a sheet's sizes: its defaults, its column ranges with a width, and the rows with a height, each row's last
// note taken.
void PutSizes(SheetSizes& sizes) {
  Out out(Frame::SheetSizes);
  out.Put(quint8('d'));
  out.Put(sizes.defaultWidth);
  out.Put(sizes.defaultHeight);
  for (const SheetSizes::Columns& c : sizes.columns) {
    out.Put(quint8('c'));
    out.Put(qint32(c.first));
    out.Put(qint32(c.last));
    out.Put(c.width);
    out.FlushIfFull();
  }
  auto& rows = sizes.rows;
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < rows.size(); ++i) {
    if ((i + 1 < rows.size() && rows[i + 1].first == rows[i].first) || std::isnan(rows[i].second)) continue;
    out.Put(quint8('r'));
    out.Put(qint32(rows[i].first));
    out.Put(rows[i].second);
    out.FlushIfFull();
  }
  out.Flush();
}

// The rows of a sheet read in pieces: the part without its rows parsed to check it is a worksheet, then the rows
// a megabyte at a time, each piece cut after a row's end. False when the markup is not of the plain form this
// takes (one sheetData, rows that parse on their own): the caller then parses the part whole, as Open does.
bool PutRowsInPieces(WorkbookData& d, const std::string& data, Out& out, SheetSizes* sizes) {
  const size_t open = data.find("<sheetData");
  if (open == std::string::npos || data.find("<sheetData", open + 1) != std::string::npos) return false;
  const size_t tagEnd = data.find('>', open);
  if (tagEnd == std::string::npos) return false;
  size_t inner = tagEnd + 1, innerEnd = tagEnd + 1, after = tagEnd + 1;
  if (data[tagEnd - 1] != '/') {
    innerEnd = data.rfind("</sheetData>");
    if (innerEnd == std::string::npos || innerEnd < inner) return false;
    after = innerEnd;
  } else {
    inner = innerEnd = after = tagEnd + 1;
  }
  {
    // The part around the rows: well-formed, a worksheet, its sheetData the one found.
    pugi::xml_document outer;
    const std::string rest = data.substr(0, inner) + data.substr(after);
    if (!ParseFragment(outer, rest.data(), rest.size())) return false;
    pugi::xml_node root;
    for (auto node : outer.children())
      if (node.type() == pugi::node_element) {
        if (root) return false;
        root = node;
      }
    if (!root || std::string_view(root.name()) != "worksheet" || !root.child("sheetData") ||
        root.child("sheetData").first_child())
      return false;
    if (sizes) sizes->ReadColumns(root);
  }
  int lastRow = -1;
  for (size_t at = inner; at < innerEnd;) {
    size_t end = innerEnd;
    if (innerEnd - at > size_t(kBatchBytes)) {
      const size_t cut = data.find("</row>", at + size_t(kBatchBytes));
      if (cut != std::string::npos && cut + 6 < innerEnd) end = cut + 6;
    }
    pugi::xml_document piece;
    if (!ParseFragment(piece, data.data() + at, end - at)) return false;
    WorkbookData::NumberRows(
        piece, lastRow, [&](int row, pugi::xml_node node) { TakeRowHeight(sizes, row, node); },
        [&](int row, int column, pugi::xml_node cell) { PutNodeCell(d, out, row, column, cell); });
    at = end;
  }
  return true;
}

void PutHead(const QString& name, bool hidden, qint64 cells) {
  Out head(Frame::SheetHead);
  head.Text(name);
  head.Put(quint8(hidden));
  head.Put(cells);
  head.Flush(true);
}

void PutSheet(WorkbookData& d, SheetData& sheet, bool withSizes) {
  if (sheet.part.empty() || !d.pkg.Exists(sheet.part))
    throw Error(QStringLiteral("The sheet \"%1\" has no worksheet part").arg(sheet.name));
  std::string data = d.pkg.Read(sheet.part);
  const readlimits::Budget before = d.budget;
  readlimits::CountXml(data, true, d.budget);
  // The cells the part can hold, counted before one is read: the parent takes them from its budget first.
  PutHead(sheet.name, sheet.hidden, d.budget.Cells() - before.Cells());
  SheetSizes* sizes = withSizes ? &sheet.sizes : nullptr;
  Out cells(Frame::Cells);
  if (PutRowsInPieces(d, data, cells, sizes)) {
    cells.Flush();
    if (sizes) PutSizes(*sizes);
    return;
  }
  // Not of the plain form: the cells sent so far are void, and the part is parsed whole as Open parses it.
  cells.bytes.clear();
  Out(Frame::CellsVoid).Flush(true);
  sheet.sizes = SheetSizes();
  d.budget = before;
  readlimits::CountXml(data, true, d.budget);
  auto doc = std::make_unique<pugi::xml_document>();
  ParseXmlTaking(*doc, std::move(data), sheet.part, true);
  auto root = doc->document_element();
  if (std::string_view(root.name()) != "worksheet")
    throw Error(QStringLiteral("The sheet \"%1\" is not a worksheet").arg(sheet.name));
  sheet.xml.doc = std::move(doc);
  sheet.sheetData = SheetChild(root, "sheetData", true);
  d.IndexRows(sheet);
  for (const auto& [row, entry] : sheet.rows)
    for (const auto& [column, cell] : entry.cells) PutNodeCell(d, cells, row, column, cell);
  cells.Flush();
  if (sizes) {
    sizes->ReadColumns(root);
    for (const auto& [row, entry] : sheet.rows) TakeRowHeight(sizes, row, entry.node);
    PutSizes(*sizes);
  }
  sheet.rows.clear();
  sheet.xml.doc.reset();
}

// The reader's answer to a read that failed.
void PutFailure() {
  try {
    throw;
  } catch (const readlimits::Refusal& refusal) {
    Out error(Frame::BookFailed);
    error.Put(quint8(refusal.kind() == readlimits::Refusal::Damaged ? kDamaged : kTooLarge));
    error.Text(QString::fromUtf8(refusal.what()));
    error.Flush(true);
  } catch (const std::bad_alloc&) {
    Out error(Frame::BookFailed);
    error.Put(quint8(kOutOfMemory));
    error.Text(QString());
    error.Flush(true);
  } catch (const std::exception& e) {
    Out error(Frame::BookFailed);
    error.Put(quint8(kError));
    error.Text(QString::fromUtf8(e.what()));
    error.Flush(true);
  }
}

}  // namespace

int Workbook::WriteValues(const QString& fileName, bool oldBinary, bool withSizes) {
  try {
    if (oldBinary) {
      auto book = OpenOldValues(fileName);
      for (int i = 0; i < book->SheetCount(); ++i) {
        Worksheet* sheet = book->Sheet(i);
        qint64 count = 0;
        sheet->VisitCells([&](int, int) { ++count; });
        PutHead(sheet->Name(), book->IsHidden(i), count);
        Out cells(Frame::Cells);
        sheet->VisitCells([&](int row, int column) { PutCell(cells, row, column, sheet->Value(row, column), {}); });
        cells.Flush();
        if (withSizes) {
          SheetData& data = *book->data_->sheets[size_t(i)];
          data.sizes.ReadColumns(data.xml.doc->document_element());
          for (const auto& [row, entry] : data.rows) TakeRowHeight(&data.sizes, row, entry.node);
          PutSizes(data.sizes);
        }
      }
      Out warning(Frame::Warning);
      warning.Text(book->Warning());
      warning.Flush(true);
    } else {
      WorkbookData d;
      d.pkg.Open(fileName);
      d.Load();
      Out strings(Frame::SharedStrings);
      for (const QString& text : d.sharedStrings) {
        strings.Text(text);
        strings.FlushIfFull();
      }
      strings.Flush();
      d.StylesRoot();
      for (auto& sheet : d.sheets) PutSheet(d, *sheet, withSizes);
    }
    Out(Frame::BookEnd).Flush(true);
  } catch (...) {
    PutFailure();
  }
  return 0;
}

int Workbook::WriteCounts(const QString& fileName, bool oldBinary) {
  try {
    // Its input is the package itself (the program converted an old workbook it could): opened as Open opens it.
    std::unique_ptr<Workbook> book;
    if (oldBinary) {
      book = OpenOldValues(fileName);
    } else {
      book = std::make_unique<Workbook>();
      book->data_->pkg.Open(fileName);
      book->data_->Load();
    }
    WorkbookData& d = *book->data_;
    qint64 chars = 0;
    for (const QString& text : d.sharedStrings) chars += text.size();
    qint64 cells = 0;
    for (int i = 0; i < book->SheetCount(); ++i) book->Sheet(i)->VisitCells([&](int, int) { ++cells; });
    const auto xfs = d.StylesRoot().child("cellXfs").children("xf");
    Out counts(Frame::BookCounts);
    counts.Put(qint64(book->SheetCount()));
    counts.Put(cells);
    counts.Put(qint64(d.sharedStrings.size()));
    counts.Put(chars);
    counts.Put(qint64(std::distance(xfs.begin(), xfs.end())));
    counts.Put(d.budget.NodeBytes());
    counts.Flush(true);
    Out(Frame::BookEnd).Flush(true);
  } catch (...) {
    PutFailure();
  }
  return 0;
}

// ---- the parent's side

CellValue WorkbookData::StoredValue(const SheetData& sheet, int row, int column) const {
  CellValue value;
  const auto& cells = sheet.values;
  auto it = std::lower_bound(cells.begin(), cells.end(), std::pair(row, column), [](const StoredCell& c, auto key) {
    return std::pair(c.row, c.column) < key;
  });
  if (it == cells.end() || it->row != row || it->column != column) return value;
  value.kind = it->kind;
  switch (it->kind) {
    case CellKind::Number:
    case CellKind::Date: value.number = it->number; break;
    case CellKind::Boolean: value.boolean = it->boolean; break;
    case CellKind::Text:
    case CellKind::Error: value.text = texts[it->text]; break;
    case CellKind::Empty: break;
  }
  if (it->formula) value.formula = texts[it->formula - 1];
  return value;
}

namespace {

// A sheet's cells in the order of rows and columns, a cell given twice taken as the last one (as the sheet index
// does).
void Settle(std::vector<StoredCell>& cells) {
  auto before = [](const StoredCell& a, const StoredCell& b) {
    return a.row < b.row || (a.row == b.row && a.column < b.column);
  };
  bool settled = true;
  for (size_t i = 1; i < cells.size() && settled; ++i) settled = before(cells[i - 1], cells[i]);
  if (settled) return;
  std::stable_sort(cells.begin(), cells.end(), before);
  size_t kept = 0;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i + 1 < cells.size() && !before(cells[i], cells[i + 1])) continue;
    cells[kept++] = cells[i];
  }
  cells.resize(kept);
  cells.shrink_to_fit();
}

}  // namespace

// The file the reader reads for a workbook: the file itself, or for an old binary workbook (one named .xls that
// is no zip package) its conversion by LibreOffice when that may be started and is installed (LibreOffice runs
// under limits of its own; its result is read in the reader as any workbook), else the old file read for its
// values (oldBinary). When no conversion may be started, any file that is no zip package is an old workbook.
struct ReaderSource {
  QString path;
  bool oldBinary = false;
  std::unique_ptr<QTemporaryDir> converted;
};

ReaderSource SourceOf(const QString& fileName, bool mayConvert) {
  if (!QFileInfo(fileName).isFile()) throw Error(QStringLiteral("The file \"%1\" does not exist").arg(fileName));
  ReaderSource source;
  source.path = fileName;
  // Without a conversion any file that is no zip package is read as an old workbook, whatever its name.
  const bool named = QFileInfo(fileName).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0;
  if (!named && mayConvert) return source;
  QFile file(fileName);
  QByteArray head;
  if (file.open(QIODevice::ReadOnly)) head = file.read(4);
  if (head.startsWith("PK")) return source;
  if (named && mayConvert && LibreOfficeAvailable()) {
    source.converted = std::make_unique<QTemporaryDir>();
    if (!source.converted->isValid())
      throw Error(QStringLiteral("No temporary folder for converting \"%1\"").arg(fileName));
    source.path = ConvertWithLibreOffice(fileName, QStringLiteral("xlsx"), source.converted->path());
  } else {
    source.oldBinary = true;
  }
  return source;
}

namespace {

// The reader's failure as the program would have met it: a refusal of the budget, memory that ran out, an
// error of the file.
[[noreturn]] void ThrowFailure(In& in) {
  const quint8 kind = in.Get<quint8>();
  const QString text = in.Text();
  if (kind == kDamaged || kind == kTooLarge)
    throw readlimits::Refusal::WithText(kind == kDamaged ? readlimits::Refusal::Damaged : readlimits::Refusal::TooLarge,
                                        text.toUtf8());
  if (kind == kOutOfMemory)
    throw readlimits::Refusal::WithText(readlimits::Refusal::Unreadable, "чтению не хватило отведённой ему памяти");
  throw Error(text);
}

// What the parent takes from the reader at most: a frame as long as one text the budget lets be, all frames
// together a few times what a file may inflate to.
qint64 MostFrame() { return readlimits::MaxBytes() * 2 + 64; }
qint64 MostTotal() { return readlimits::MaxBytes() * 16; }

}  // namespace

std::unique_ptr<Workbook> Workbook::OpenValues(const QString& fileName) {
  return ReadValuesFrom(SourceOf(fileName, true), false);
}

std::unique_ptr<Workbook> Workbook::OpenInReader(const QString& fileName, bool mayConvert) {
  return ReadValuesFrom(SourceOf(fileName, mayConvert), true);
}

std::unique_ptr<Workbook> Workbook::ReadValuesFrom(ReaderSource&& source, bool forScript) {
  auto book = std::make_unique<Workbook>();
  WorkbookData& d = *book->data_;
  d.valuesOnly = true;
  d.source = source.path;
  d.sourceOldValues = source.oldBinary;
  d.converted = std::move(source.converted);
  size_t sharedCount = 0;
  qint64 sheetCells = 0;  // what the current sheet's head said it holds at most
  bool ended = false;
  auto addText = [&](QString text) {
    d.budget.TakeStrings(1, text.size());
    d.texts.push_back(std::move(text));
    return quint32(d.texts.size() - 1);
  };
  auto current = [&]() -> SheetData& {
    if (d.sheets.empty()) BrokenFrames();
    return *d.sheets.back();
  };
  const QString kind = QLatin1String(source.oldBinary ? "old" : "") + QLatin1String(forScript ? "sheetbook" : "workbook");
  // The file is opened here, read-only; the reader reads it as its standard input.
  const readchild::InputFile input(source.path);
  readchild::Run(
      {kind, source.path, QString::number(readlimits::MaxBytes())}, MostFrame(), MostTotal(),
      [&](Frame type, const QByteArray& payload) {
        In in{payload};
        if (ended) BrokenFrames();
        switch (type) {
          case Frame::SharedStrings:
            if (!d.sheets.empty() || d.texts.size() != sharedCount) BrokenFrames();
            while (!in.AtEnd()) addText(in.Text());
            sharedCount = d.texts.size();
            break;
          case Frame::SheetHead: {
            if (!d.sheets.empty()) Settle(d.sheets.back()->values);
            d.budget.TakeSheets(1);
            auto sheet = std::make_unique<SheetData>();
            sheet->name = in.Text();
            sheet->hidden = in.Get<quint8>() != 0;
            // The sheet's cells are taken from the budget before one is kept, and room made for them at once.
            sheetCells = in.Get<qint64>();
            if (sheetCells < 0) BrokenFrames();
            d.budget.TakeCells(sheetCells);
            sheet->values.reserve(size_t(sheetCells));
            d.sheets.push_back(std::move(sheet));
            break;
          }
          case Frame::CellsVoid: current().values.clear(); break;
          case Frame::Cells: {
            auto& cells = current().values;
            while (!in.AtEnd()) {
              if (qint64(cells.size()) >= sheetCells) BrokenFrames();
              StoredCell cell;
              cell.row = in.Get<qint32>();
              cell.column = in.Get<qint32>();
              const quint8 flags = in.Get<quint8>();
              if (cell.row < 0 || cell.row >= readlimits::kXlsxRows || cell.column < 0 ||
                  cell.column >= readlimits::kXlsxColumns || (flags & kKindMask) > quint8(CellKind::Error))
                BrokenFrames();
              cell.kind = CellKind(flags & kKindMask);
              switch (cell.kind) {
                case CellKind::Number:
                case CellKind::Date: cell.number = in.Get<double>(); break;
                case CellKind::Boolean: cell.boolean = in.Get<quint8>() != 0; break;
                case CellKind::Text:
                  if (flags & kShared) {
                    cell.text = in.Get<quint32>();
                    if (cell.text >= sharedCount) BrokenFrames();
                  } else {
                    cell.text = addText(in.Text());
                  }
                  break;
                case CellKind::Error: cell.text = addText(in.Text()); break;
                case CellKind::Empty: break;
              }
              if (flags & kFormula) cell.formula = addText(in.Text()) + 1;
              cells.push_back(cell);
            }
            break;
          }
          case Frame::SheetSizes: {
            if (!forScript) BrokenFrames();
            SheetSizes& sizes = current().sizes;
            while (!in.AtEnd()) {
              // A width or a height is taken from the budget first, as the node of markup it came from.
              d.budget.TakeNodes(1);
              switch (in.Get<quint8>()) {
                case 'd':
                  sizes.known = true;
                  sizes.defaultWidth = in.Get<double>();
                  sizes.defaultHeight = in.Get<double>();
                  break;
                case 'c': {
                  SheetSizes::Columns c;
                  c.first = in.Get<qint32>();
                  c.last = in.Get<qint32>();
                  c.width = in.Get<double>();
                  sizes.columns.push_back(c);
                  break;
                }
                case 'r': {
                  const int row = in.Get<qint32>();
                  const double height = in.Get<double>();
                  if (!sizes.rows.empty() && sizes.rows.back().first >= row) BrokenFrames();
                  sizes.rows.emplace_back(row, height);
                  break;
                }
                default: BrokenFrames();
              }
            }
            break;
          }
          case Frame::Warning: d.warning = in.Text(); break;
          case Frame::BookFailed: ThrowFailure(in);
          case Frame::BookEnd: ended = true; break;
          default: BrokenFrames();
        }
        if (!in.AtEnd()) BrokenFrames();
      },
      {}, input.Descriptor());
  if (!ended) BrokenFrames();
  if (!d.sheets.empty()) Settle(d.sheets.back()->values);
  for (auto& sheet : d.sheets)
    if (forScript && !sheet->sizes.known) BrokenFrames();
  return book;
}

bool Workbook::ReadInReader() const { return data_->valuesOnly; }

void Workbook::OpenWhole(std::unique_ptr<Workbook>& book) {
  WorkbookData& d = *book->data_;
  if (!d.valuesOnly) return;
  if (d.source.isEmpty()) throw Error(QStringLiteral("The workbook was opened for its values only"));
  std::unique_ptr<Workbook> whole = d.sourceOldValues ? OpenOldValues(d.source) : Open(d.source);
  for (int i = 0; i < whole->SheetCount(); ++i) whole->Sheet(i);
  whole->data_->converted = std::move(d.converted);
  whole->data_->warning = d.warning;
  book = std::move(whole);
}

std::unique_ptr<Workbook> Workbook::OpenChecked(const QString& fileName) {
  ReaderSource source = SourceOf(fileName, true);
  // The program opens the very bytes the reader counted: a package is read once into a sealed file in memory,
  // which the reader reads as its input and the program opens after it, so a file put in its place in between is
  // never parsed unchecked.
  std::optional<readchild::SealedFile> sealed;
  if (!source.oldBinary) {
    QFile file(source.path);
    if (!file.open(QIODevice::ReadOnly)) throw Error(QStringLiteral("Cannot read \"%1\"").arg(fileName));
    const QByteArray bytes = file.read(readlimits::MaxBytes() + 1);
    if (bytes.size() > readlimits::MaxBytes())
      throw readlimits::Refusal::WithText(readlimits::Refusal::TooLarge,
                                          readlimits::TooLargeText(readlimits::MaxBytes()).toUtf8());
    sealed.emplace(bytes);
  }
  struct Counts {
    qint64 sheets = -1, cells = 0, strings = 0, chars = 0, styles = 0, nodeBytes = 0;
  } counts;
  bool ended = false;
  // An old workbook is given to the reader as the file opened here, read-only.
  std::optional<readchild::InputFile> old;
  if (!sealed) old.emplace(source.path);
  readchild::Run({QLatin1String(source.oldBinary ? "oldcheckbook" : "checkbook"), source.path,
                  QString::number(readlimits::MaxBytes())},
                 MostFrame(), MostTotal(), [&](Frame type, const QByteArray& payload) {
                   In in{payload};
                   if (ended) BrokenFrames();
                   switch (type) {
                     case Frame::BookCounts:
                       counts = {in.Get<qint64>(), in.Get<qint64>(), in.Get<qint64>(),
                                 in.Get<qint64>(), in.Get<qint64>(), in.Get<qint64>()};
                       break;
                     case Frame::BookFailed: ThrowFailure(in);
                     case Frame::BookEnd: ended = true; break;
                     default: BrokenFrames();
                   }
                   if (!in.AtEnd()) BrokenFrames();
                 },
                 {}, sealed ? sealed->Descriptor() : old->Descriptor());
  if (!ended || counts.sheets < 0 || counts.cells < 0 || counts.strings < 0 || counts.chars < 0 ||
      counts.styles < 0 || counts.nodeBytes < 0)
    BrokenFrames();
  // What the reader built, against the budget, before the program builds it: the sheets, the cells, the strings
  // and the parsed markup (the styles are part of it).
  readlimits::Budget budget;
  budget.TakeSheets(counts.sheets);
  budget.TakeCells(counts.cells);
  budget.TakeStrings(counts.strings, counts.chars);
  budget.TakeNodes((counts.nodeBytes + readlimits::Budget::kNodeBytes - 1) / readlimits::Budget::kNodeBytes);
  // The package keeps its own opening of the sealed bytes for as long as the workbook lives (its parts are read
  // and copied from it as they are wanted).
  std::unique_ptr<Workbook> book;
  if (source.oldBinary) {
    book = OpenOldValues(source.path);
  } else {
    book = std::make_unique<Workbook>();
    book->data_->pkg.Open(sealed->Path(), source.path);
    book->data_->Load();
  }
  book->data_->converted = std::move(source.converted);
  return book;
}

}  // namespace xlsx
