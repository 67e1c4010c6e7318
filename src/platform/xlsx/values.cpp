// A workbook read for its values in the program's reader, a child process behind the system's limits. The reader
// (WriteValues) parses the parts as Open does, under the same budget, but takes a worksheet's rows in pieces of
// about a megabyte: the text of the part is held once and only the nodes of one piece at a time, so that a sheet
// of millions of cells parses in a fraction of what its whole tree costs. Its cells go to the parent as frames as
// they are read (readchild::WriteFrame): the shared strings once, then each sheet and its cells, each cell a few
// bytes and a number into the strings where it shows one. The parent (OpenValues) keeps them as StoredCell.
//
// Frames: 'S' shared strings; 'H' a sheet (name, hidden); 'C' cells of the current sheet; 'R' the current sheet's
// cells so far are void (its rows are read again whole); 'W' the warning; 'E' the read failed (kind, text); 'Z'
// the end. Numbers are in the machine's order (parent and child are one program); a text is its length in UTF-16
// units and its units.
#include "platform/xlsx/internal.h"

#include "platform/read_child.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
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

struct Out {
  char type;
  QByteArray bytes;
  explicit Out(char t) : type(t) {}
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

// The rows of a sheet read in pieces: the part without its rows parsed to check it is a worksheet, then the rows
// a megabyte at a time, each piece cut after a row's end. False when the markup is not of the plain form this
// takes (one sheetData, rows that parse on their own): the caller then parses the part whole, as Open does.
bool PutRowsInPieces(WorkbookData& d, const std::string& data, Out& out) {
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
        piece, lastRow, [](int, pugi::xml_node) {},
        [&](int row, int column, pugi::xml_node cell) { PutNodeCell(d, out, row, column, cell); });
    at = end;
  }
  return true;
}

void PutSheet(WorkbookData& d, SheetData& sheet) {
  Out head('H');
  head.Text(sheet.name);
  head.Put(quint8(sheet.hidden));
  head.Flush(true);
  if (sheet.part.empty() || !d.pkg.Exists(sheet.part))
    throw Error(QStringLiteral("The sheet \"%1\" has no worksheet part").arg(sheet.name));
  std::string data = d.pkg.Read(sheet.part);
  const readlimits::Budget before = d.budget;
  readlimits::CountXml(data, true, d.budget);
  Out cells('C');
  if (PutRowsInPieces(d, data, cells)) {
    cells.Flush();
    return;
  }
  // Not of the plain form: the cells sent so far are void, and the part is parsed whole as Open parses it.
  cells.bytes.clear();
  Out('R').Flush(true);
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
  sheet.rows.clear();
  sheet.xml.doc.reset();
}

}  // namespace

int Workbook::WriteValues(const QString& fileName, bool oldBinary) {
  try {
    if (oldBinary) {
      auto book = OpenOldValues(fileName);
      for (int i = 0; i < book->SheetCount(); ++i) {
        Worksheet* sheet = book->Sheet(i);
        Out head('H');
        head.Text(sheet->Name());
        head.Put(quint8(book->IsHidden(i)));
        head.Flush(true);
        Out cells('C');
        sheet->VisitCells([&](int row, int column) { PutCell(cells, row, column, sheet->Value(row, column), {}); });
        cells.Flush();
      }
      Out warning('W');
      warning.Text(book->Warning());
      warning.Flush(true);
    } else {
      WorkbookData d;
      d.pkg.Open(fileName);
      d.Load();
      Out strings('S');
      for (const QString& text : d.sharedStrings) {
        strings.Text(text);
        strings.FlushIfFull();
      }
      strings.Flush();
      d.StylesRoot();
      for (auto& sheet : d.sheets) PutSheet(d, *sheet);
    }
    Out('Z').Flush(true);
    return 0;
  } catch (const readlimits::Refusal& refusal) {
    Out error('E');
    error.Put(quint8(refusal.kind() == readlimits::Refusal::Damaged ? kDamaged : kTooLarge));
    error.Text(QString::fromUtf8(refusal.what()));
    error.Flush(true);
  } catch (const std::bad_alloc&) {
    Out error('E');
    error.Put(quint8(kOutOfMemory));
    error.Text(QString());
    error.Flush(true);
  } catch (const std::exception& e) {
    Out error('E');
    error.Put(quint8(kError));
    error.Text(QString::fromUtf8(e.what()));
    error.Flush(true);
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

std::unique_ptr<Workbook> Workbook::OpenValues(const QString& fileName) {
  if (!QFileInfo(fileName).isFile()) throw Error(QStringLiteral("The file \"%1\" does not exist").arg(fileName));
  QString path = fileName;
  bool oldBinary = false;
  std::unique_ptr<QTemporaryDir> converted;
  if (QFileInfo(fileName).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0) {
    QFile file(fileName);
    QByteArray head;
    if (file.open(QIODevice::ReadOnly)) head = file.read(4);
    if (!head.startsWith("PK")) {
      if (LibreOfficeAvailable()) {
        // LibreOffice converts under limits of its own; its result is read in the reader as any workbook.
        converted = std::make_unique<QTemporaryDir>();
        if (!converted->isValid())
          throw Error(QStringLiteral("No temporary folder for converting \"%1\"").arg(fileName));
        path = ConvertWithLibreOffice(fileName, QStringLiteral("xlsx"), converted->path());
      } else {
        oldBinary = true;
      }
    }
  }
  auto book = std::make_unique<Workbook>();
  WorkbookData& d = *book->data_;
  d.valuesOnly = true;
  size_t sharedCount = 0;
  bool ended = false;
  auto addText = [&](QString text) {
    d.budget.TakeStrings(1, text.size());
    d.texts.push_back(std::move(text));
    return quint32(d.texts.size() - 1);
  };
  const qint64 most = readlimits::MaxBytes();
  readchild::Run(
      {oldBinary ? QStringLiteral("oldworkbook") : QStringLiteral("workbook"), path, QString::number(most)},
      most * 2 + 64, most * 16, [&](char type, const QByteArray& payload) {
        In in{payload};
        if (ended) BrokenFrames();
        switch (type) {
          case 'S':
            if (!d.sheets.empty() || d.texts.size() != sharedCount) BrokenFrames();
            while (!in.AtEnd()) addText(in.Text());
            sharedCount = d.texts.size();
            break;
          case 'H': {
            if (!d.sheets.empty()) Settle(d.sheets.back()->values);
            d.budget.TakeSheets(1);
            auto sheet = std::make_unique<SheetData>();
            sheet->name = in.Text();
            sheet->hidden = in.Get<quint8>() != 0;
            d.sheets.push_back(std::move(sheet));
            break;
          }
          case 'R':
            if (d.sheets.empty()) BrokenFrames();
            d.sheets.back()->values.clear();
            break;
          case 'C': {
            if (d.sheets.empty()) BrokenFrames();
            auto& cells = d.sheets.back()->values;
            while (!in.AtEnd()) {
              StoredCell cell;
              cell.row = in.Get<qint32>();
              cell.column = in.Get<qint32>();
              const quint8 flags = in.Get<quint8>();
              if (cell.row < 0 || cell.row >= readlimits::kXlsxRows || cell.column < 0 ||
                  cell.column >= readlimits::kXlsxColumns || (flags & kKindMask) > quint8(CellKind::Error))
                BrokenFrames();
              d.budget.TakeCells(1);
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
          case 'W': d.warning = in.Text(); break;
          case 'E': {
            const quint8 kind = in.Get<quint8>();
            const QString text = in.Text();
            // What the reader refused or failed at ends the read here as it would have in the program.
            if (kind == kDamaged || kind == kTooLarge)
              throw readlimits::Refusal::WithText(
                  kind == kDamaged ? readlimits::Refusal::Damaged : readlimits::Refusal::TooLarge, text.toUtf8());
            if (kind == kOutOfMemory)
              throw readlimits::Refusal::WithText(readlimits::Refusal::Unreadable,
                                                  "чтению не хватило отведённой ему памяти");
            throw Error(text);
          }
          case 'Z': ended = true; break;
          default: BrokenFrames();
        }
        if (!in.AtEnd()) BrokenFrames();
      });
  if (!ended) BrokenFrames();
  if (!d.sheets.empty()) Settle(d.sheets.back()->values);
  return book;
}

}  // namespace xlsx
