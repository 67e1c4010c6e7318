// Small helpers of the workbook code: texts, cell references, XML parsing and writing, part paths.
#include "platform/xlsx/internal.h"

#include "platform/tdatetime.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <cstring>
#include <new>

namespace xlsx {

const char* const kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
const char* const kRelNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
const char* const kPkgRelNs = "http://schemas.openxmlformats.org/package/2006/relationships";

std::string U8(const QString& text) { return text.toStdString(); }
QString Q(const char* text) { return QString::fromUtf8(text); }

namespace {
struct StringWriter : pugi::xml_writer {
  std::string out;
  void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};
}  // namespace

// With whole_document the node must itself be an xml_document object, since the reference is cast
// to one. Saving a document also writes an XML declaration when the tree holds none; printing a
// single node adds nothing.
std::string Serialize(const pugi::xml_node& node, bool whole_document) {
  StringWriter writer;
  if (whole_document) {
    const auto& doc = static_cast<const pugi::xml_document&>(node);
    doc.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
  } else {
    node.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
  }
  return writer.out;
}

namespace {
// parse_ws_pcdata_single keeps a text of blanks only when it is the sole child of its element, so
// "<t> </t>" keeps its space while the indentation between elements is dropped. parse_declaration
// keeps the declaration as a node, so Serialize writes it back.
constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata_single;
}  // namespace

void ParseXml(pugi::xml_document& doc, const std::string& data, const std::string& part) {
  const auto result = doc.load_buffer(data.data(), data.size(), kParseOptions, pugi::encoding_utf8);
  if (!result)
    throw Error(QStringLiteral("The part %1 of the workbook is damaged: %2")
                    .arg(QString::fromStdString(part), Q(result.description())));
}

void ParseXmlTaking(pugi::xml_document& doc, std::string&& data, const std::string& part, bool embedTexts) {
  // The text moves into a buffer the document owns and parses in place: a large part is held once while its
  // nodes are built, not twice. A worksheet keeps the text of an element as the element's value (a cell's
  // "<v>" is one node, not two); child_value() and text() read and write it the same way.
  const size_t size = data.size();
  // The document will free this buffer with pugixml's own deallocator, so it must come from the
  // matching allocator. Empty data still asks for one byte, so that a null result can only mean
  // lack of memory.
  void* buffer = pugi::get_memory_allocation_function()(size ? size : 1);
  if (!buffer) throw std::bad_alloc();
  std::memcpy(buffer, data.data(), size);
  data.clear();
  data.shrink_to_fit();
  // The document owns the buffer from this call on, even when the parse fails, so no path below
  // may free it.
  const auto result = doc.load_buffer_inplace_own(
      buffer, size, kParseOptions | (embedTexts ? pugi::parse_embed_pcdata : 0u), pugi::encoding_utf8);
  // A parse that ran out of memory is no damage of the part: it ends as any read that ran out of memory.
  if (result.status == pugi::status_out_of_memory) throw std::bad_alloc();
  if (!result)
    throw Error(QStringLiteral("The part %1 of the workbook is damaged: %2")
                    .arg(QString::fromStdString(part), Q(result.description())));
}

// The fragment option accepts several top-level nodes, or none, where a whole document needs one
// root element. Failure is a plain false, not the Error that ParseXml throws, so the caller has to
// test it.
bool ParseFragment(pugi::xml_document& doc, const char* data, size_t size) {
  return static_cast<bool>(doc.load_buffer(data, size, kParseOptions | pugi::parse_embed_pcdata | pugi::parse_fragment,
                                           pugi::encoding_utf8));
}

// Drops the characters XML 1.0 cannot carry and escapes text that would read as an escape. For
// example "_x0041_" becomes "_x005F_x0041_", which DecodeEscapes turns back into "_x0041_" instead
// of "A".
QString CleanText(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    const char16_t u = c.unicode();
    // A complete surrogate pair is copied whole and its second half skipped, so the test below
    // sees only lone halves and drops them.
    if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
      out += c;
      out += text[++i];
      continue;
    }
    if (c.isSurrogate()) continue;
    if (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) continue;
    if (u == 0xFFFE || u == 0xFFFF) continue;
    out += c;
  }
  if (out.contains(QLatin1String("_x"))) {
    static const QRegularExpression escape(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
    out.replace(escape, QStringLiteral("_x005F_\\1"));
  }
  return out;
}

namespace {
// Works in one pass over the original text: decoded characters go to a separate string and are not
// scanned again, so the "_" from "_x005F_" cannot start a new escape. The pattern guarantees four
// hex digits, so the conversion always fits 16 bits.
QString DecodeEscapes(QString text) {
  if (!text.contains(QLatin1String("_x"))) return text;
  static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
  QString out;
  qsizetype last = 0;
  auto it = escape.globalMatch(text);
  while (it.hasNext()) {
    const auto m = it.next();
    out += QStringView(text).mid(last, m.capturedStart() - last);
    out += QChar(static_cast<char16_t>(m.captured(1).toUShort(nullptr, 16)));
    last = m.capturedEnd();
  }
  out += QStringView(text).mid(last);
  return out;
}
}  // namespace

// Plain text stands in a "t" child, formatted text in "r" runs with a "t" each; other children,
// such as phonetic hints, are left out. The pieces are joined first and decoded once at the end.
QString StringItemText(const pugi::xml_node& item) {
  QString text;
  for (const auto& child : item.children()) {
    const std::string_view name = child.name();
    if (name == "t") {
      text += Q(child.child_value());
    } else if (name == "r") {
      text += Q(child.child_value("t"));
    }
  }
  return DecodeEscapes(text);
}

// The letters count from 1 to 26 with no zero, hence the n - 1 in each step. Column 27 gives n =
// 28: remainder 1 is "B", then n = 1 gives "A", so "AB". A negative column gives an empty name.
QString ColumnName(int column) {
  QString name;
  if (column < 0) return name;
  int n = column + 1;
  while (n > 0) {
    const int rem = (n - 1) % 26;
    name.prepend(QChar('A' + rem));
    n = (n - 1) / 26;
  }
  return name;
}

// The reverse of ColumnName, in either case: "AB" is 1 * 26 + 2 = 28, less one is 27. The limit of
// three letters keeps the sum small, but the result is not checked against the width of a sheet.
int ColumnIndex(const QString& letters) {
  if (letters.isEmpty() || letters.size() > 3) return -1;
  int n = 0;
  for (const QChar c : letters) {
    const char16_t u = c.toUpper().unicode();
    if (u < 'A' || u > 'Z') return -1;
    n = n * 26 + (u - 'A' + 1);
  }
  return n - 1;
}

std::string CellRef8(int row, int column) {
  char buf[16];
  char letters[8];
  int len = 0;
  int n = column + 1;
  while (n > 0 && len < 7) {
    letters[len++] = static_cast<char>('A' + (n - 1) % 26);
    n = (n - 1) / 26;
  }
  // The letters were produced last first, so they are copied back in reverse. Row 4, column 27
  // collects "B", "A" and gives "AB5".
  int pos = 0;
  while (len > 0) buf[pos++] = letters[--len];
  auto res = std::to_chars(buf + pos, buf + sizeof buf, row + 1);
  return std::string(buf, res.ptr);
}

// Takes a zero-terminated text, with or without the "$" marks: "$AB$5" gives row 4, column 27. On
// false, row and column keep their old values.
bool ParseRef8(const char* text, int& row, int& column) {
  const char* p = text;
  if (*p == '$') ++p;
  int col = 0, letters = 0;
  while ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')) {
    // Clearing bit 0x20 makes an ASCII lower-case letter upper-case, so "a" counts as 1 like "A".
    col = col * 26 + ((*p & ~0x20) - 'A' + 1);
    ++p;
    if (++letters > 3) return false;
  }
  if (letters == 0) return false;
  if (*p == '$') ++p;
  int r = 0;
  const char* end = p + std::strlen(p);
  auto res = std::from_chars(p, end, r);
  // The digits must reach the end of the text, so a range such as "A1:B2" is refused, as are row 0
  // and a number too large for int.
  if (res.ec != std::errc() || res.ptr != end || r < 1 || p == end || *p == '+' || *p == '-') return false;
  row = r - 1;
  column = col - 1;
  return true;
}

QString CellReference(int row, int column) { return QString::fromStdString(CellRef8(row, column)); }

bool ParseCellReference(const QString& reference, int& row, int& column) {
  return ParseRef8(reference.trimmed().toLatin1().constData(), row, column);
}

// Negative zero equals zero, so it too becomes "0" and not "-0". Other values get the shortest
// text that reads back as the same double, whatever the locale.
QString NumberText(double value) {
  if (value == 0) return QStringLiteral("0");
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return QString::fromLatin1(buf, res.ptr - buf);
}

QString CellValue::ToText() const {
  switch (kind) {
    case CellKind::Empty: return QString();
    case CellKind::Text:
    case CellKind::Error: return text;
    case CellKind::Boolean: return boolean ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case CellKind::Number: return NumberText(number);
    case CellKind::Date: {
      int y = 0, m = 0, d = 0;
      tdt::DecodeDate(number, y, m, d);
      QString out = QStringLiteral("%1.%2.%3").arg(d, 2, 10, QChar('0')).arg(m, 2, 10, QChar('0')).arg(y, 4, 10, QChar('0'));
      // The time is added only when it is not zero, so a date at midnight shows as "05.03.2024"
      // alone. Milliseconds are decoded but not shown.
      if (tdt::TimeOf(number) != 0) {
        int h = 0, mi = 0, s = 0, ms = 0;
        tdt::DecodeTime(number, h, mi, s, ms);
        out += QStringLiteral(" %1:%2:%3").arg(h, 2, 10, QChar('0')).arg(mi, 2, 10, QChar('0')).arg(s, 2, 10, QChar('0'));
      }
      return out;
    }
  }
  return QString();
}

// Worksheet children in the order the format prescribes.
pugi::xml_node SheetChild(pugi::xml_node root, const char* name, bool create) {
  static const char* const order[] = {
      "sheetPr", "dimension", "sheetViews", "sheetFormatPr", "cols", "sheetData", "sheetCalcPr", "sheetProtection",
      "protectedRanges", "scenarios", "autoFilter", "sortState", "dataConsolidate", "customSheetViews",
      "mergeCells", "phoneticPr", "conditionalFormatting", "dataValidations", "hyperlinks", "printOptions",
      "pageMargins", "pageSetup", "headerFooter", "rowBreaks", "colBreaks", "customProperties", "cellWatches",
      "ignoredErrors", "smartTags", "drawing", "legacyDrawing", "legacyDrawingHF", "picture", "oleObjects",
      "controls", "webPublishItems", "tableParts", "extLst"};
  constexpr int count = sizeof order / sizeof order[0];
  auto rank = [&](std::string_view n) {
    for (int i = 0; i < count; ++i)
      if (n == order[i]) return i;
    return -1;
  };
  pugi::xml_node found = root.child(name);
  if (found || !create) return found;
  // A name absent from the list ranks -1, which stops the loop at the first element and puts the
  // new child in front.
  const int target = rank(name);
  pugi::xml_node after;
  int current = -1;
  for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const int r = rank(child.name());
    // An unlisted child takes the rank of the listed one before it, so the two stay together.
    // Adding "mergeCells" (14) after "sheetData" (5) and before "pageMargins" (20) stops at the
    // latter and inserts after the former.
    if (r >= 0) current = r;
    if (current < target) after = child;
    else break;
  }
  return after ? root.insert_child_after(name, after) : root.prepend_child(name);
}

// The trailing slash stays, so a file name can be appended directly; a part at the root gives an
// empty string.
std::string PartDir(const std::string& part) {
  const auto slash = part.rfind('/');
  return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// A target with a leading slash counts from the package root, any other from dir, which must end
// in a slash or be empty. "xl/worksheets/" with "../media/a.png" gives "xl/media/a.png"; a ".."
// above the root is ignored.
std::string ResolveTarget(const std::string& dir, const std::string& target) {
  std::string path = !target.empty() && target[0] == '/' ? target.substr(1) : dir + target;
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string piece = path.substr(start, end - start);
    if (piece == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!piece.empty() && piece != ".") {
      parts.push_back(piece);
    }
    start = end + 1;
  }
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
  return out;
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and an empty part gives "_rels/.rels", the
// relationships of the package itself.
std::string RelsPartOf(const std::string& part) {
  return PartDir(part) + "_rels/" + part.substr(PartDir(part).size()) + ".rels";
}

std::string RelativeTarget(const std::string& fromPart, const std::string& toPart) {
  const std::string from = PartDir(fromPart);
  size_t common = 0;
  // The common part grows only at a slash, so "xl/worksheets/" and "xl/workbook.xml" share "xl/",
  // not "xl/work". Each folder of fromPart left after it costs one "../".
  for (size_t i = 0; i < from.size() && i < toPart.size() && from[i] == toPart[i]; ++i)
    if (from[i] == '/') common = i + 1;
  std::string up;
  for (size_t i = common; i < from.size(); ++i)
    if (from[i] == '/') up += "../";
  return up + toPart.substr(common);
}

}  // namespace xlsx
