// Cells, styles, merges, sizes and row and column moves of a worksheet.
#include "platform/xlsx/internal.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace xlsx {

namespace {

// The fallback stands for a missing attribute alone: as_int turns a text that is no number into 0.
int IntAttr(const pugi::xml_node& node, const char* name, int fallback) {
  auto attr = node.attribute(name);
  return attr ? attr.as_int(fallback) : fallback;
}

// Gives the attribute for writing and appends it when the node lacks it, so that a value can be
// assigned without making a second attribute of the same name.
pugi::xml_attribute Attr(pugi::xml_node node, const char* name) {
  auto attr = node.attribute(name);
  return attr ? attr : node.append_attribute(name);
}

// Style numbers are positions among the children of one name, counted from 0. A negative n or one
// past the end gives a null node, which pugixml reads as having no attributes and no children, so
// callers go on without a check.
pugi::xml_node NthChild(pugi::xml_node list, const char* name, int n) {
  int i = 0;
  for (auto child : list.children(name))
    if (i++ == n) return child;
  return {};
}

// Reads a number without regard to the user's locale. Blanks around it and a leading plus are
// skipped because from_chars takes neither. The whole rest must be used up: "12 " gives 12, while
// "12abc", an empty text and an overflowing "1e999" give false.
bool ParseDouble(const char* text, double& value) {
  while (*text == ' ') ++text;
  const char* end = text + std::strlen(text);
  while (end > text && end[-1] == ' ') --end;
  if (*text == '+') ++text;
  auto res = std::from_chars(text, end, value);
  return res.ec == std::errc() && res.ptr == end;
}

// The format wants eight hex digits with the opacity first, so 0x00FF80 becomes "FF00FF80". The
// mask drops whatever a caller has above the lowest 24 bits, which would otherwise lengthen the
// text.
std::string Rgb(uint32_t color) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "FF%06X", static_cast<unsigned>(color & 0xFFFFFF));
  return buf;
}

// Children put into the order the format gives them; children of other names keep their place at the end.
void Reorder(pugi::xml_node node, std::initializer_list<const char*> order) {
  for (const char* name : order)
    for (auto child = node.child(name); child;) {
      auto next = child.next_sibling(name);
      node.append_move(child);
      child = next;
    }
  for (auto child = node.first_child(); child;) {
    auto next = child.next_sibling();
    bool known = false;
    for (const char* name : order) known = known || std::string_view(child.name()) == name;
    if (!known) node.append_move(child);
    child = next;
  }
}

// Reads "B2:D5" as rows 1 to 4 and columns 1 to 3, and "B2" as a range of one cell. A text that
// cannot be read gives a range whose IsEmpty is true, which Merges and CopyRows use to pass over
// it.
Range ParseRange(const char* text) {
  Range range;
  std::string_view ref(text);
  const auto colon = ref.find(':');
  std::string first(ref.substr(0, colon));
  std::string last(colon == std::string_view::npos ? first : std::string(ref.substr(colon + 1)));
  if (!ParseRef8(first.c_str(), range.firstRow, range.firstColumn) ||
      !ParseRef8(last.c_str(), range.lastRow, range.lastColumn))
    return Range{0, 0, -1, -1};
  return range;
}

// A one-cell range is written as "B2" without a colon, the short form that ParseRange also reads.
std::string RangeRef(const Range& r) {
  if (r.firstRow == r.lastRow && r.firstColumn == r.lastColumn) return CellRef8(r.firstRow, r.firstColumn);
  return CellRef8(r.firstRow, r.firstColumn) + ":" + CellRef8(r.lastRow, r.lastColumn);
}

// Both ranges include their last row and column, so one shared cell is enough. The empty range
// that ParseRange gives for an unreadable reference overlaps no range that starts at row 0 or
// later.
bool Overlap(const Range& a, const Range& b) {
  return a.firstRow <= b.lastRow && b.firstRow <= a.lastRow && a.firstColumn <= b.lastColumn &&
         b.firstColumn <= a.lastColumn;
}

// Moves the span first..last for rows or columns inserted at `at` (count > 0) or deleted from it (count < 0);
// false when the whole span was deleted.
bool ShiftSpan(int& first, int& last, int at, int count) {
  if (count > 0) {
    // A span at or after `at` moves as a whole, and one that begins before it and reaches it
    // grows: 2 rows inserted at 5 turn 3..7 into 3..9. A span ending at 4 stays as it is.
    if (first >= at) first += count;
    if (last >= at) last += count;
    return true;
  }
  const int end = at - count;  // first row after the deleted ones
  // Deleting 3 rows from 5 on removes 5, 6 and 7, so end is 8. Then 4..6 shrinks to 4..4 and 6..9
  // becomes 5..6, while 5..7 becomes 5..4, a last before its first, which tells the caller that
  // nothing is left.
  const int f = first < at ? first : std::max(at, first + count);
  const int l = last < at ? last : (last >= end ? last + count : at - 1);
  first = f;
  last = l;
  return first <= last;
}

// A merge list left without merges goes (the format wants at least one), else its count follows.
void DropEmptyMerges(SheetData& s) {
  auto root = s.xml.doc->document_element();
  auto merges = root.child("mergeCells");
  if (!merges) return;
  const auto n = std::distance(merges.children("mergeCell").begin(), merges.children("mergeCell").end());
  if (n == 0) root.remove_child(merges);
  else Attr(merges, "count") = static_cast<int>(n);
}

// These two stand in when the sheet's sheetFormatPr element gives no default: the width in
// characters, the height in points.
constexpr double kDefaultColumnWidth = 8.43;
constexpr double kDefaultRowHeight = 15;

}  // namespace

QString Worksheet::Name() const { return book_->sheets[static_cast<size_t>(index_)]->name; }

Range Worksheet::UsedRange() const {
  if (book_->valuesOnly) {
    const auto& cells = book_->sheets[static_cast<size_t>(index_)]->values;
    if (cells.empty()) return Range();
    // The first and last rows are taken from the ends of the list, so the stored cells must be in
    // row order. The columns have no such order across rows and need the pass below.
    Range range{cells.front().row, cells.front().column, cells.back().row, cells.front().column};
    for (const StoredCell& cell : cells) {
      range.firstColumn = std::min(range.firstColumn, cell.column);
      range.lastColumn = std::max(range.lastColumn, cell.column);
    }
    return range;
  }
  SheetData& s = book_->Sheet(index_);
  Range range;
  bool any = false;
  for (const auto& [r, entry] : s.rows) {
    // A row may be held for its height or format alone, and such a row does not widen the range. A
    // cell without a value does, because the maps are asked for cells and not for values.
    if (entry.cells.empty()) continue;
    if (!any) {
      range = {r, entry.cells.begin()->first, r, entry.cells.rbegin()->first};
      any = true;
    }
    // The map gives the rows in ascending order, so the row reached last is the last one of the
    // range and the first row set above needs no further look.
    range.lastRow = r;
    range.firstColumn = std::min(range.firstColumn, entry.cells.begin()->first);
    range.lastColumn = std::max(range.lastColumn, entry.cells.rbegin()->first);
  }
  return range;
}

// The loops run directly on the stored cells, so the visitor must not remove or move rows or cells
// of this sheet while it is called.
void Worksheet::VisitCells(const std::function<void(int row, int column)>& visit) const {
  if (book_->valuesOnly) {
    for (const StoredCell& cell : book_->sheets[static_cast<size_t>(index_)]->values) visit(cell.row, cell.column);
    return;
  }
  SheetData& s = book_->Sheet(index_);
  for (const auto& [r, entry] : s.rows)
    for (const auto& cell : entry.cells) visit(r, cell.first);
}

CellValue Worksheet::Value(int row, int column) const {
  WorkbookData& d = *book_;
  if (d.valuesOnly) return d.StoredValue(*d.sheets[static_cast<size_t>(index_)], row, column);
  SheetData& s = d.Sheet(index_);
  // Asked with false, the lookup gives a null node for a missing cell, so reading a sheet does not
  // fill it with empty cells.
  auto cell = d.CellNode(s, row, column, false);
  if (!cell) return CellValue();
  return NodeValue(d, cell);
}

// Decides the kind by the cell's t attribute; a cell without one, or with a type not tested here,
// is tried as a number. The formula is read first, so a formula cell without a stored result comes
// back with kind Empty and its formula filled in.
CellValue NodeValue(WorkbookData& d, pugi::xml_node cell) {
  CellValue value;
  if (auto f = cell.child("f")) value.formula = Q(f.child_value());
  const std::string_view type = cell.attribute("t").value();
  if (type == "inlineStr") {
    value.kind = CellKind::Text;
    value.text = StringItemText(cell.child("is"));
    return value;
  }
  auto v = cell.child("v");
  if (!v) return value;
  const char* raw = v.child_value();
  if (type == "s") {
    const int index = std::atoi(raw);
    // An index outside the loaded strings leaves the kind Empty instead of reading past the list.
    if (index >= 0 && index < static_cast<int>(d.sharedStrings.size())) {
      value.kind = CellKind::Text;
      value.text = d.sharedStrings[static_cast<size_t>(index)];
    }
  } else if (type == "str") {
    value.kind = CellKind::Text;
    value.text = Q(raw);
  } else if (type == "b") {
    value.kind = CellKind::Boolean;
    value.boolean = std::string_view(raw) == "1" || std::string_view(raw) == "true";
  } else if (type == "e") {
    value.kind = CellKind::Error;
    value.text = Q(raw);
  } else if (type == "d") {
    // Nineteen characters hold "1900-01-01T12:00:00", so fractions of a second and a zone mark
    // behind them are cut off. The count is taken from 30.12.1899 directly, which gives 2.5 for
    // this text and needs no 1904 correction.
    const QDateTime dt = QDateTime::fromString(Q(raw).left(19), Qt::ISODate);
    if (dt.isValid()) {
      value.kind = CellKind::Date;
      const QDate base(1899, 12, 30);
      value.number = static_cast<double>(base.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
    }
  } else if (double number = 0; ParseDouble(raw, number)) {
    // A text that only begins as a number leaves the cell empty, its number 0 as every empty cell's.
    value.number = number;
    value.kind = CellKind::Number;
    d.StylesRoot();
    // The file stores a date as a plain number, and the number format of the cell's style alone
    // marks it as one. A cell without a style number is looked up as style 0.
    if (d.IsDateXf(IntAttr(cell, "s", 0))) {
      value.kind = CellKind::Date;
      // Day 0 of the 1904 system lies 1462 days after 30.12.1899, so a stored 0 is given out as
      // 1462. SetDate takes the same number off again; plain numbers are not shifted.
      if (d.date1904) value.number += 1462;
    }
  }
  return value;
}

CellValue Worksheet::Value(const QString& reference) const {
  int row = 0, column = 0;
  // A bad reference reads as an empty cell here, whereas the setters that take a reference throw,
  // since a write that goes nowhere would pass unnoticed.
  if (!ParseCellReference(reference, row, column)) return CellValue();
  return Value(row, column);
}

void Worksheet::SetText(int row, int column, const QString& text) {
  WorkbookData& d = *book_;
  SheetData& s = d.Sheet(index_);
  auto cell = d.CellNode(s, row, column, true);
  // The reset must come before the new content: the lines below append t and v (or is) without
  // looking for old ones, and a cell with two of them would be read by its first. The other
  // setters rely on the same order.
  d.ResetCell(s, cell);
  const QString clean = CleanText(text);
  // A workbook with a shared strings part gets the text there and its index in the cell. Without
  // that part the text is kept in the cell itself, and NodeValue reads both forms.
  if (!d.sst.name.empty()) {
    const int index = d.SharedString(clean);
    cell.append_attribute("t") = "s";
    cell.append_child("v").text().set(index);
  } else {
    cell.append_attribute("t") = "inlineStr";
    auto t = cell.append_child("is").append_child("t");
    // Without this attribute a reader may drop blanks at the start and end of the text.
    t.append_attribute("xml:space") = "preserve";
    t.text().set(U8(clean).c_str());
  }
}

void Worksheet::SetNumber(int row, int column, double value) {
  WorkbookData& d = *book_;
  SheetData& s = d.Sheet(index_);
  auto cell = d.CellNode(s, row, column, true);
  d.ResetCell(s, cell);
  // The format has no number for infinity or NaN, so such a value is stored as an error; Value
  // then gives kind Error with the text "#NUM!".
  if (!std::isfinite(value)) {
    cell.append_attribute("t") = "e";
    cell.append_child("v").text().set("#NUM!");
    return;
  }
  cell.append_child("v").text().set(NumberText(value).toLatin1().constData());
}

void Worksheet::SetBoolean(int row, int column, bool value) {
  WorkbookData& d = *book_;
  SheetData& s = d.Sheet(index_);
  auto cell = d.CellNode(s, row, column, true);
  d.ResetCell(s, cell);
  cell.append_attribute("t") = "b";
  cell.append_child("v").text().set(value ? "1" : "0");
}

void Worksheet::SetDate(int row, int column, double value) {
  WorkbookData& d = *book_;
  SheetData& s = d.Sheet(index_);
  d.StylesRoot();
  auto cell = d.CellNode(s, row, column, true);
  if (!d.IsDateXf(IntAttr(cell, "s", 0))) {
    // A fraction is a time of day: 45352.5 gets the format with hours and 45352 the plain one.
    // This is decided only for a cell without a date format; one that has a date format keeps it
    // even if that format shows no time.
    const bool time = value != std::floor(value);
    SetNumberFormat(StyleTarget::At(row, column),
                    time ? QStringLiteral("dd.mm.yyyy hh:mm:ss") : QStringLiteral("dd.mm.yyyy"));
  }
  // The opposite of the shift in NodeValue, so that a date written to a 1904 workbook reads back
  // as the same day count.
  SetNumber(row, column, d.date1904 ? value - 1462 : value);
}

void Worksheet::SetFormula(int row, int column, const QString& formula) {
  WorkbookData& d = *book_;
  SheetData& s = d.Sheet(index_);
  auto cell = d.CellNode(s, row, column, true);
  d.ResetCell(s, cell);
  QString text = CleanText(formula);
  // One leading "=" is taken off because the f element holds the formula without it; a caller may
  // pass either form.
  if (text.startsWith('=')) text.remove(0, 1);
  // No result is written beside the formula, so Value gives its text with kind Empty until a
  // spreadsheet program has computed it. This is why a recalculation is requested below.
  cell.append_child("f").text().set(U8(text).c_str());
  d.DropCalcChain();
  d.RequestRecalculation();
}

void Worksheet::Clear(int row, int column) {
  WorkbookData& d = *book_;
  SheetData& s = d.Sheet(index_);
  // A cell that does not exist is not created merely to be emptied.
  if (auto cell = d.CellNode(s, row, column, false)) d.ResetCell(s, cell);
}

void Worksheet::SetText(const QString& reference, const QString& text) {
  int row = 0, column = 0;
  if (!ParseCellReference(reference, row, column)) throw Error(QStringLiteral("Bad cell reference \"%1\"").arg(reference));
  SetText(row, column, text);
}

void Worksheet::SetNumber(const QString& reference, double value) {
  int row = 0, column = 0;
  if (!ParseCellReference(reference, row, column)) throw Error(QStringLiteral("Bad cell reference \"%1\"").arg(reference));
  SetNumber(row, column, value);
}

void Worksheet::SetDate(const QString& reference, double value) {
  int row = 0, column = 0;
  if (!ParseCellReference(reference, row, column)) throw Error(QStringLiteral("Bad cell reference \"%1\"").arg(reference));
  SetDate(row, column, value);
}

// ---- styles ----

namespace {

// A column of its own in <cols>: a span covering it is split; a new one gets the default width.
pugi::xml_node IsolateColumn(SheetData& s, int column) {
  auto root = s.xml.doc->document_element();
  auto cols = SheetChild(root, "cols", true);
  // The min and max attributes count columns from 1 and include both ends, while `column` counts
  // from 0.
  const int n = column + 1;
  for (auto col : cols.children("col")) {
    const int lo = IntAttr(col, "min", 0), hi = IntAttr(col, "max", 0);
    if (n < lo || n > hi) continue;
    // For column 3 (n = 4) in a span 2..6, the copy before it becomes 2..3, the copy after it
    // 5..6, and the element itself 4..4. All three keep the width and style of the span, so the
    // neighbours look as they did.
    if (lo < n) {
      auto before = cols.insert_copy_before(col, col);
      before.attribute("max") = n - 1;
      col.attribute("min") = n;
    }
    if (hi > n) {
      auto after = cols.insert_copy_after(col, col);
      after.attribute("min") = n + 1;
      col.attribute("max") = n;
    }
    return col;
  }
  // The new element goes before the first one that starts further right, because the format keeps
  // the column elements in ascending order.
  pugi::xml_node next;
  for (auto col : cols.children("col"))
    if (IntAttr(col, "min", 0) > n) {
      next = col;
      break;
    }
  auto col = next ? cols.insert_child_before("col", next) : cols.append_child("col");
  col.append_attribute("min") = n;
  col.append_attribute("max") = n;
  auto format = root.child("sheetFormatPr");
  // The sheet's default width is written out so that a column isolated only for a style keeps the
  // width it had.
  col.append_attribute("width") = format.attribute("defaultColWidth").as_double(kDefaultColumnWidth);
  return col;
}

using XfEdit = std::function<void(WorkbookData&, pugi::xml_node)>;

// Makes a new cell format from an existing one and gives its number. The edit works on a copy in a
// scratch document, because other cells may show the same format and must not change with this
// one.
int DeriveXf(WorkbookData& d, int xf, const XfEdit& edit) {
  pugi::xml_document scratch;
  pugi::xml_node base = d.Xf(xf);
  pugi::xml_node copy;
  if (base) {
    copy = scratch.append_copy(base);
  } else {
    // A number without a format behind it starts from a format whose ids are all 0, so the edit
    // finds the attributes it expects.
    copy = scratch.append_child("xf");
    for (const char* name : {"numFmtId", "fontId", "fillId", "borderId", "xfId"}) copy.append_attribute(name) = 0;
  }
  edit(d, copy);
  return d.AddStyleItem("cellXfs", copy);
}

// The common path of the formatting setters. Each old style number met in the target is turned
// into a new one by the edit, so cells that differ in other properties keep those differences.
void ApplyStyle(WorkbookData& d, SheetData& s, const StyleTarget& target, const XfEdit& edit) {
  d.StylesRoot();
  // Old style numbers and the ones derived from them. A row of 500 cells that share one style
  // calls the edit once and not 500 times.
  std::map<int, int> derived;
  auto restyle = [&](pugi::xml_node node) {
    const int old = IntAttr(node, "s", 0);
    auto it = derived.find(old);
    const int now = it != derived.end() ? it->second : (derived[old] = DeriveXf(d, old, edit));
    // Style 0 is what a missing attribute means, so it is left out and not written.
    if (now == 0) node.remove_attribute("s");
    else Attr(node, "s") = now;
  };
  s.xml.dirty = true;
  switch (target.kind) {
    case StyleTarget::Cell:
      restyle(d.CellNode(s, target.row, target.column, true));
      break;
    case StyleTarget::Row: {
      RowEntry* entry = d.Row(s, target.row, true);
      // A row's style number counts only together with customFormat. Without that flag the number
      // is not in effect, so it is dropped and the edit starts from style 0.
      if (!entry->node.attribute("customFormat").as_bool(false)) entry->node.remove_attribute("s");
      restyle(entry->node);
      Attr(entry->node, "customFormat") = 1;
      // A cell's own style wins over its row's, so the cells already there must be changed too or
      // the new format would not show on them.
      for (auto& [c, cell] : entry->cells) restyle(cell);
      break;
    }
    case StyleTarget::Column: {
      // The column must have an element of its own first, else the style would also reach the
      // other columns of a shared span.
      auto col = IsolateColumn(s, target.column);
      const int old = IntAttr(col, "style", 0);
      auto it = derived.find(old);
      Attr(col, "style") = it != derived.end() ? it->second : (derived[old] = DeriveXf(d, old, edit));
      // As with a row, existing cells hide the column's style behind their own and are restyled
      // one by one. Rows without a cell in this column get none and show what the column gives.
      for (auto& [r, entry] : s.rows)
        if (auto cell = entry.cells.find(target.column); cell != entry.cells.end()) restyle(cell->second);
      break;
    }
  }
}

// Replaces the style item `idAttr` of an xf by an edited copy.
void EditItem(WorkbookData& d, pugi::xml_node xf, const char* listName, const char* itemName, const char* idAttr,
              const char* applyAttr, const std::function<void(pugi::xml_node)>& edit) {
  pugi::xml_document scratch;
  // The id is a position in the list of fonts, fills or borders, and that item may be shared by
  // many formats. It is therefore copied, edited and added, and only this xf is pointed to the
  // result. A position without an item starts from an empty element.
  pugi::xml_node base = NthChild(d.StyleList(listName), itemName, IntAttr(xf, idAttr, 0));
  pugi::xml_node item = base ? scratch.append_copy(base) : scratch.append_child(itemName);
  edit(item);
  Attr(xf, idAttr) = d.AddStyleItem(listName, item);
  // The apply attribute tells spreadsheet programs that this format sets the property itself.
  Attr(xf, applyAttr) = 1;
}

// An element without a val attribute means "on". Old ones are removed first, so an existing
// val="0" cannot stay in force and switching a flag on twice leaves one element.
void SetFlag(pugi::xml_node font, const char* name, bool on) {
  while (auto child = font.child(name)) font.remove_child(child);
  if (on) font.append_child(name);
}

// The position of a name in these two tables is its pattern or style number, so their order must
// not change, and the limits 18 and 13 below must follow their lengths.
const char* const kFillPatterns[] = {"none", "solid", "mediumGray", "darkGray", "lightGray", "darkHorizontal",
                                     "darkVertical", "darkDown", "darkUp", "darkGrid", "darkTrellis",
                                     "lightHorizontal", "lightVertical", "lightDown", "lightUp", "lightGrid",
                                     "lightTrellis", "gray125", "gray0625"};
const char* const kBorderStyles[] = {"none", "thin", "medium", "dashed", "dotted", "thick", "double", "hair",
                                     "mediumDashed", "dashDot", "mediumDashDot", "dashDotDot", "mediumDashDotDot",
                                     "slantDashDot"};

}  // namespace

QString FillPatternName(int pattern) {
  // A number outside the table gives "solid"; for borders the same rule gives "thin".
  if (pattern < 0 || pattern > 18) pattern = 1;
  return Q(kFillPatterns[pattern]);
}

QString BorderStyleName(int style) {
  if (style < 0 || style > 13) style = 1;
  return Q(kBorderStyles[style]);
}

void Worksheet::SetNumberFormat(const StyleTarget& target, const QString& code) {
  const int id = book_->NumberFormatId(code);
  SetNumberFormatId(target, id);
}

void Worksheet::SetNumberFormatId(const StyleTarget& target, int id) {
  WorkbookData& d = *book_;
  ApplyStyle(d, d.Sheet(index_), target, [id](WorkbookData&, pugi::xml_node xf) {
    Attr(xf, "numFmtId") = id;
    Attr(xf, "applyNumberFormat") = 1;
  });
}

QString Worksheet::NumberFormat(int row, int column) const {
  WorkbookData& d = *book_;
  d.StylesRoot();
  const int xf = d.XfOfCell(d.Sheet(index_), row, column);
  return d.NumberFormatCode(IntAttr(d.Xf(xf), "numFmtId", 0));
}

void Worksheet::SetFont(const StyleTarget& target, const FontSpec& spec) {
  WorkbookData& d = *book_;
  ApplyStyle(d, d.Sheet(index_), target, [&spec](WorkbookData& book, pugi::xml_node xf) {
    // Two copies are at work: ApplyStyle hands over a copy of the cell format, and EditItem a copy
    // of the font it names. Fields the caller left unset keep what that font has.
    EditItem(book, xf, "fonts", "font", "fontId", "applyFont", [&spec](pugi::xml_node font) {
      if (spec.bold) SetFlag(font, "b", *spec.bold);
      if (spec.italic) SetFlag(font, "i", *spec.italic);
      if (spec.strikeOut) SetFlag(font, "strike", *spec.strikeOut);
      // The old element is replaced by a plain one, so a double underline becomes a single one.
      if (spec.underline) SetFlag(font, "u", *spec.underline);
      if (spec.size) {
        auto sz = font.child("sz") ? font.child("sz") : font.append_child("sz");
        Attr(sz, "val") = *spec.size;
      }
      if (spec.color) {
        while (auto c = font.child("color")) font.remove_child(c);
        font.append_child("color").append_attribute("rgb") = Rgb(*spec.color).c_str();
      }
      if (spec.name) {
        while (auto c = font.child("name")) font.remove_child(c);
        while (auto c = font.child("scheme")) font.remove_child(c);  // a theme font would win over the name
        font.append_child("name").append_attribute("val") = U8(*spec.name).c_str();
      }
      Reorder(font, {"b", "i", "strike", "condense", "extend", "outline", "shadow", "u", "vertAlign", "sz",
                     "color", "name", "family", "charset", "scheme"});
    });
  });
}

void Worksheet::SetFill(const StyleTarget& target, uint32_t color, int pattern) {
  WorkbookData& d = *book_;
  const std::string name = U8(FillPatternName(pattern));
  ApplyStyle(d, d.Sheet(index_), target, [&](WorkbookData& book, pugi::xml_node xf) {
    EditItem(book, xf, "fills", "fill", "fillId", "applyFill", [&](pugi::xml_node fill) {
      // Clears the old pattern with its colours, and a gradient as well, as a fill holds one or
      // the other.
      fill.remove_children();
      auto pf = fill.append_child("patternFill");
      pf.append_attribute("patternType") = name.c_str();
      if (name != "none") {
        pf.append_child("fgColor").append_attribute("rgb") = Rgb(color).c_str();
        pf.append_child("bgColor").append_attribute("indexed") = 64;
      }
    });
  });
}

void Worksheet::SetBorders(const StyleTarget& target, uint32_t color, int style) {
  WorkbookData& d = *book_;
  const std::string name = U8(BorderStyleName(style));
  ApplyStyle(d, d.Sheet(index_), target, [&](WorkbookData& book, pugi::xml_node xf) {
    EditItem(book, xf, "borders", "border", "borderId", "applyBorder", [&](pugi::xml_node border) {
      // The four outer sides are built anew; a side with style "none" stays as an empty element,
      // which draws no line. Diagonal lines the border already has are kept.
      for (const char* side : {"left", "right", "top", "bottom"}) {
        while (auto c = border.child(side)) border.remove_child(c);
        auto edge = border.append_child(side);
        if (name != "none") {
          edge.append_attribute("style") = name.c_str();
          edge.append_child("color").append_attribute("rgb") = Rgb(color).c_str();
        }
      }
      if (!border.child("diagonal")) border.append_child("diagonal");
      Reorder(border, {"start", "end", "left", "right", "top", "bottom", "diagonal", "vertical", "horizontal"});
    });
  });
}

void Worksheet::SetAlignment(const StyleTarget& target, const AlignSpec& spec) {
  WorkbookData& d = *book_;
  ApplyStyle(d, d.Sheet(index_), target, [&spec](WorkbookData&, pugi::xml_node xf) {
    // The alignment goes in front of the format's other children because the format wants it
    // before the protection element.
    auto align = xf.child("alignment") ? xf.child("alignment") : xf.prepend_child("alignment");
    // The names are picked by the enum's value, so both lists must keep the order of HAlign and
    // VAlign.
    static const char* const hNames[] = {"general", "left", "center", "right", "fill", "justify"};
    static const char* const vNames[] = {"top", "center", "bottom", "justify"};
    if (spec.horizontal) Attr(align, "horizontal") = hNames[static_cast<int>(*spec.horizontal)];
    if (spec.vertical) Attr(align, "vertical") = vNames[static_cast<int>(*spec.vertical)];
    if (spec.rotation) {
      // Rotation 0 and no wrapping are the defaults, so they are expressed by a missing attribute,
      // which Alignment reads back as 0 and false.
      if (*spec.rotation == 0) align.remove_attribute("textRotation");
      else Attr(align, "textRotation") = *spec.rotation;
    }
    if (spec.wrap) {
      if (*spec.wrap) Attr(align, "wrapText") = 1;
      else align.remove_attribute("wrapText");
    }
    Attr(xf, "applyAlignment") = 1;
  });
}

int Worksheet::CellStyle(int row, int column) const {
  WorkbookData& d = *book_;
  d.StylesRoot();
  return d.XfOfCell(d.Sheet(index_), row, column);
}

// Only the number is stored and it is not checked, so it must come from this workbook, usually
// from CellStyle. A number of another workbook would point to an unrelated format. Zero or less
// gives the default style.
void Worksheet::SetCellStyle(int row, int column, int style) {
  WorkbookData& d = *book_;
  SheetData& s = d.Sheet(index_);
  pugi::xml_node cell = d.CellNode(s, row, column, true);
  if (style <= 0) cell.remove_attribute("s");
  else Attr(cell, "s") = style;
  s.xml.dirty = true;
}

FontSpec Worksheet::Font(int row, int column) const {
  WorkbookData& d = *book_;
  d.StylesRoot();
  const int xf = d.XfOfCell(d.Sheet(index_), row, column);
  // The way to the font goes from the cell's style number to its xf, and from there by fontId to
  // the position in the fonts list.
  auto font = NthChild(d.StyleList("fonts"), "font", IntAttr(d.Xf(xf), "fontId", 0));
  FontSpec spec;
  if (auto n = font.child("name")) spec.name = Q(n.attribute("val").value());
  if (auto sz = font.child("sz")) spec.size = sz.attribute("val").as_double();
  // Only a colour written as rgb is given. For a theme or index colour the field stays unset, so
  // that a caller can tell it from black; the mask takes off the opacity.
  if (auto c = font.child("color"); c && c.attribute("rgb"))
    spec.color = static_cast<uint32_t>(std::strtoul(c.attribute("rgb").value(), nullptr, 16) & 0xFFFFFF);
  auto flag = [&](const char* name) {
    auto node = font.child(name);
    return node && node.attribute("val").as_bool(true) &&
           std::string_view(node.attribute("val").value()) != "none";
  };
  spec.bold = flag("b");
  spec.italic = flag("i");
  spec.underline = flag("u");
  spec.strikeOut = flag("strike");
  return spec;
}

AlignSpec Worksheet::Alignment(int row, int column) const {
  WorkbookData& d = *book_;
  d.StylesRoot();
  auto align = d.Xf(d.XfOfCell(d.Sheet(index_), row, column)).child("alignment");
  AlignSpec spec;
  // Unlike the spec given to SetAlignment, every field is filled here. A missing or unlisted value
  // gives General and Bottom, the format's defaults, so a cell without an alignment element still
  // has a full answer.
  const std::string_view h = align.attribute("horizontal").value();
  spec.horizontal = h == "left" ? HAlign::Left : h == "center" ? HAlign::Center : h == "right" ? HAlign::Right
                  : h == "fill" ? HAlign::Fill : h == "justify" ? HAlign::Justify : HAlign::General;
  const std::string_view v = align.attribute("vertical").value();
  spec.vertical = v == "top" ? VAlign::Top : v == "center" ? VAlign::Center : v == "justify" ? VAlign::Justify
                                                                                               : VAlign::Bottom;
  spec.rotation = IntAttr(align, "textRotation", 0);
  spec.wrap = align.attribute("wrapText").as_bool(false);
  return spec;
}

QString Worksheet::FillPattern(int row, int column) const {
  WorkbookData& d = *book_;
  d.StylesRoot();
  const int xf = d.XfOfCell(d.Sheet(index_), row, column);
  auto fill = NthChild(d.StyleList("fills"), "fill", IntAttr(d.Xf(xf), "fillId", 0));
  const char* type = fill.child("patternFill").attribute("patternType").value();
  // A gradient fill has no patternFill element and also comes out as "none".
  return *type ? Q(type) : QStringLiteral("none");
}

// ---- merges ----

std::vector<Range> Worksheet::Merges() const {
  SheetData& s = book_->Sheet(index_);
  std::vector<Range> merges;
  for (auto m : s.xml.doc->document_element().child("mergeCells").children("mergeCell")) {
    const Range r = ParseRange(m.attribute("ref").value());
    if (!r.IsEmpty()) merges.push_back(r);
  }
  return merges;
}

void Worksheet::Unmerge(const Range& range) {
  SheetData& s = book_->Sheet(index_);
  auto merges = s.xml.doc->document_element().child("mergeCells");
  for (auto m = merges.child("mergeCell"); m;) {
    // The next element is fetched before this one may be removed, since a removed node no longer
    // leads to its sibling.
    auto next = m.next_sibling("mergeCell");
    if (Overlap(ParseRange(m.attribute("ref").value()), range)) {
      merges.remove_child(m);
      s.xml.dirty = true;
    }
    m = next;
  }
  // The format allows no empty mergeCells element, so the list goes with its last merge.
  if (merges && !merges.child("mergeCell")) s.xml.doc->document_element().remove_child(merges);
  else if (merges) Attr(merges, "count") = static_cast<int>(Merges().size());
}

void Worksheet::Merge(const Range& range) {
  if (range.IsEmpty() || range.firstRow < 0 || range.firstColumn < 0) return;
  Unmerge(range);  // merged ranges may not overlap
  SheetData& s = book_->Sheet(index_);
  // The list is looked up again here, because Unmerge has removed it if the new range replaced its
  // last merge.
  auto merges = SheetChild(s.xml.doc->document_element(), "mergeCells", true);
  merges.append_child("mergeCell").append_attribute("ref") = RangeRef(range).c_str();
  Attr(merges, "count") = static_cast<int>(Merges().size());
  s.xml.dirty = true;
}

// ---- sizes ----

void SheetSizes::ReadColumns(pugi::xml_node root) {
  // Marks that sizes were read, so ColumnWidth and RowHeight of a values-only workbook answer from
  // here and need no sheet markup.
  known = true;
  defaultWidth = root.child("sheetFormatPr").attribute("defaultColWidth").as_double(kDefaultColumnWidth);
  defaultHeight = root.child("sheetFormatPr").attribute("defaultRowHeight").as_double(kDefaultRowHeight);
  // Spans without a width are passed over and fall to the default. The bounds are turned from
  // 1-based to 0-based, so min 2 and max 4 become 1..3.
  for (auto col : root.child("cols").children("col"))
    if (col.attribute("width"))
      columns.push_back({IntAttr(col, "min", 0) - 1, IntAttr(col, "max", 0) - 1, col.attribute("width").as_double()});
}

double SheetSizes::ColumnWidth(int column) const {
  for (const Columns& c : columns)
    if (c.first <= column && column <= c.last) return c.width;
  return defaultWidth;
}

double SheetSizes::RowHeight(int row) const {
  // A binary search, so the rows must be held in ascending order. A row not found has no height of
  // its own and takes the default.
  auto it = std::lower_bound(rows.begin(), rows.end(), row, [](const auto& r, int key) { return r.first < key; });
  return it != rows.end() && it->first == row ? it->second : defaultHeight;
}

double Worksheet::ColumnWidth(int column) const {
  if (const SheetSizes& sizes = book_->sheets[static_cast<size_t>(index_)]->sizes; book_->valuesOnly && sizes.known)
    return sizes.ColumnWidth(column);
  SheetData& s = book_->Sheet(index_);
  auto root = s.xml.doc->document_element();
  for (auto col : root.child("cols").children("col"))
    if (IntAttr(col, "min", 0) - 1 <= column && column <= IntAttr(col, "max", 0) - 1 && col.attribute("width"))
      return col.attribute("width").as_double();
  return root.child("sheetFormatPr").attribute("defaultColWidth").as_double(kDefaultColumnWidth);
}

void Worksheet::SetColumnWidth(int column, double width) {
  SheetData& s = book_->Sheet(index_);
  // Isolating the column first keeps a span such as B:F from changing its width as a whole.
  auto col = IsolateColumn(s, column);
  Attr(col, "width") = width;
  Attr(col, "customWidth") = 1;
  s.xml.dirty = true;
}

double Worksheet::RowHeight(int row) const {
  WorkbookData& d = *book_;
  if (const SheetSizes& sizes = d.sheets[static_cast<size_t>(index_)]->sizes; d.valuesOnly && sizes.known)
    return sizes.RowHeight(row);
  SheetData& s = d.Sheet(index_);
  if (RowEntry* entry = d.Row(s, row, false); entry && entry->node.attribute("ht"))
    return entry->node.attribute("ht").as_double();
  return s.xml.doc->document_element().child("sheetFormatPr").attribute("defaultRowHeight").as_double(kDefaultRowHeight);
}

void Worksheet::SetRowHeight(int row, double height) {
  WorkbookData& d = *book_;
  SheetData& s = d.Sheet(index_);
  RowEntry* entry = d.Row(s, row, true);
  Attr(entry->node, "ht") = height;
  // Marks the height as set by hand, so that spreadsheet programs do not fit the row to its
  // contents.
  Attr(entry->node, "customHeight") = 1;
  s.xml.dirty = true;
}

// ---- moving rows and columns ----

void Worksheet::InsertRows(int at, int count) {
  if (count == 0 || at < 0) return;
  SheetData& s = book_->Sheet(index_);
  // The shifted rows go into a new map, because changing keys in place could overwrite a row not
  // yet moved. The row elements can stay where they are in the markup: those after `at` all shift
  // by the same count, so their order holds.
  std::map<int, RowEntry> moved;
  for (auto& [r, entry] : s.rows) {
    int first = r, last = r;
    // A single row is treated as a span of one, so "nothing left" means that it lies among the
    // deleted rows; its element goes together with its cells.
    if (r >= at && !ShiftSpan(first, last, at, count)) {
      s.sheetData.remove_child(entry.node);
      continue;
    }
    if (first != r) {
      Attr(entry.node, "r") = first + 1;
      // Every cell repeats the row number in its own reference, which must agree with the row's.
      for (auto& [c, cell] : entry.cells) Attr(cell, "r") = CellRef8(first, c).c_str();
    }
    moved[first] = std::move(entry);
  }
  s.rows = std::move(moved);
  auto merges = s.xml.doc->document_element().child("mergeCells");
  // A merge across the insertion point grows and one cut by a deletion shrinks, by the rules of
  // ShiftSpan; one that lay wholly in the deleted rows is removed.
  for (auto m = merges.child("mergeCell"); m;) {
    auto next = m.next_sibling("mergeCell");
    Range r = ParseRange(m.attribute("ref").value());
    if (ShiftSpan(r.firstRow, r.lastRow, at, count)) Attr(m, "ref") = RangeRef(r).c_str();
    else merges.remove_child(m);
    m = next;
  }
  DropEmptyMerges(s);
  s.xml.dirty = true;
}

void Worksheet::CopyRows(int first, int last, int to) {
  if (first < 0 || last < first || to < 0 || to == first) return;
  WorkbookData& d = *book_;
  SheetData& s = d.Sheet(index_);
  // Copies of the source rows first, so that an overlapping target cannot change a row before it is read.
  std::vector<std::pair<int, pugi::xml_document>> copies;
  for (auto it = s.rows.lower_bound(first); it != s.rows.end() && it->first <= last; ++it) {
    copies.emplace_back(it->first - first + to, pugi::xml_document());
    copies.back().second.append_copy(it->second.node);
  }
  // Target rows are removed even where the source has no row to put there, so an empty source row
  // leaves an empty target row.
  for (int r = to; r <= to + (last - first); ++r) {
    auto it = s.rows.find(r);
    if (it == s.rows.end()) continue;
    s.sheetData.remove_child(it->second.node);
    s.rows.erase(it);
  }
  for (auto& [target, doc] : copies) {
    RowEntry* entry = d.Row(s, target, true);
    pugi::xml_node src = doc.first_child();
    // Height, style and the other row attributes are carried over. The row number belongs to the
    // target, and spans is only an optional hint about the columns used.
    for (auto a : src.attributes())
      if (std::string_view(a.name()) != "r" && std::string_view(a.name()) != "spans") Attr(entry->node, a.name()) = a.value();
    for (auto cell : src.children("c")) {
      int rr = 0, cc = 0;
      if (!ParseRef8(cell.attribute("r").value(), rr, cc)) continue;
      auto copy = entry->node.append_copy(cell);
      Attr(copy, "r") = CellRef8(target, cc).c_str();
      // A shared formula may hold just a number that points to the cell with the text, so a copy
      // could not stand alone. Without f the cell keeps its stored value. An ordinary formula is
      // copied with its references unchanged.
      if (auto f = copy.child("f"); f && std::string_view(f.attribute("t").value()) == "shared") copy.remove_child(f);
      // The map must name the new element as well, since lookups and the used range go by it and
      // not by the markup.
      entry->cells[cc] = copy;
    }
  }
  auto root = s.xml.doc->document_element();
  // The merges are collected first and added after the loop, because Merge changes the very list
  // this loop runs over.
  std::vector<Range> added;
  for (auto m : root.child("mergeCells").children("mergeCell")) {
    Range r = ParseRange(m.attribute("ref").value());
    // Only merges lying wholly inside the copied rows are taken; one that reaches beyond them is
    // not cut to fit.
    if (r.IsEmpty() || r.firstRow < first || r.lastRow > last) continue;
    r.firstRow += to - first;
    r.lastRow += to - first;
    added.push_back(r);
  }
  for (const Range& r : added) Merge(r);
  s.xml.dirty = true;
}

void Worksheet::InsertColumns(int at, int count) {
  if (count == 0 || at < 0) return;
  SheetData& s = book_->Sheet(index_);
  for (auto& [r, entry] : s.rows) {
    // As in InsertRows, the moved cells go into a new map so that no key is overwritten before its
    // cell has moved.
    std::map<int, pugi::xml_node> moved;
    for (auto& [c, cell] : entry.cells) {
      int first = c, last = c;
      if (c >= at && !ShiftSpan(first, last, at, count)) {
        entry.node.remove_child(cell);
        continue;
      }
      if (first != c) Attr(cell, "r") = CellRef8(r, first).c_str();
      moved[first] = cell;
    }
    entry.cells = std::move(moved);
    // The hint would name the old columns, and as it is optional it is dropped and not worked out
    // again.
    entry.node.remove_attribute("spans");
  }
  auto root = s.xml.doc->document_element();
  auto cols = root.child("cols");
  for (auto col = cols.child("col"); col;) {
    auto next = col.next_sibling("col");
    int first = IntAttr(col, "min", 1) - 1, last = IntAttr(col, "max", 1) - 1;
    // A column span moves, grows or shrinks like a merge. Columns inserted inside a span take on
    // its width and style: 2 columns inserted at 3 turn the 0-based span 1..4 into 1..6.
    if (ShiftSpan(first, last, at, count)) {
      Attr(col, "min") = first + 1;
      Attr(col, "max") = last + 1;
    } else {
      cols.remove_child(col);
    }
    col = next;
  }
  // Like the merge list, the cols element may not be empty.
  if (cols && !cols.child("col")) root.remove_child(cols);
  auto merges = root.child("mergeCells");
  for (auto m = merges.child("mergeCell"); m;) {
    auto next = m.next_sibling("mergeCell");
    Range r = ParseRange(m.attribute("ref").value());
    if (ShiftSpan(r.firstColumn, r.lastColumn, at, count)) Attr(m, "ref") = RangeRef(r).c_str();
    else merges.remove_child(m);
    m = next;
  }
  DropEmptyMerges(s);
  s.xml.dirty = true;
}

}  // namespace xlsx

namespace xlsx {

namespace {

FontSpec RunFont(const pugi::xml_node& rPr) {
  FontSpec spec;
  if (!rPr) return spec;
  // Rich text names its font in rFont, where the styles part uses name, so this cannot share the
  // code of Font.
  if (auto n = rPr.child("rFont")) spec.name = Q(n.attribute("val").value());
  if (auto sz = rPr.child("sz")) spec.size = sz.attribute("val").as_double();
  if (auto c = rPr.child("color"); c && c.attribute("rgb"))
    spec.color = static_cast<uint32_t>(std::strtoul(c.attribute("rgb").value(), nullptr, 16) & 0xFFFFFF);
  auto flag = [&](const char* name) {
    auto node = rPr.child(name);
    return node && node.attribute("val").as_bool(true) && std::string_view(node.attribute("val").value()) != "none";
  };
  spec.bold = flag("b");
  spec.italic = flag("i");
  spec.underline = flag("u");
  spec.strikeOut = flag("strike");
  return spec;
}

void AppendRuns(pugi::xml_node item, const std::vector<TextRun>& runs) {
  for (const auto& run : runs) {
    auto r = item.append_child("r");
    pugi::xml_document props;
    // The stored markup is used if it parses and its root is rPr, and it then wins over the font.
    // This keeps details FontSpec has no field for, such as a theme colour; other content falls
    // back to the font.
    if (!run.properties.empty() && props.load_string(run.properties.c_str()) &&
        std::string_view(props.document_element().name()) == "rPr") {
      r.append_copy(props.document_element());
    } else {
      const FontSpec& f = run.font;
      // A run without font settings gets no rPr at all and so shows the cell's font.
      if (f.name || f.size || f.color || f.bold || f.italic || f.underline || f.strikeOut) {
        auto rPr = r.append_child("rPr");
        if (f.bold.value_or(false)) rPr.append_child("b");
        if (f.italic.value_or(false)) rPr.append_child("i");
        if (f.strikeOut.value_or(false)) rPr.append_child("strike");
        if (f.underline.value_or(false)) rPr.append_child("u");
        if (f.size) rPr.append_child("sz").append_attribute("val") = *f.size;
        if (f.color) rPr.append_child("color").append_attribute("rgb") = Rgb(*f.color).c_str();
        if (f.name) rPr.append_child("rFont").append_attribute("val") = U8(*f.name).c_str();
      }
    }
    auto t = r.append_child("t");
    t.append_attribute("xml:space") = "preserve";
    t.text().set(U8(CleanText(run.text)).c_str());
  }
}

}  // namespace

std::vector<TextRun> Worksheet::RichText(int row, int column) const {
  WorkbookData& d = *book_;
  SheetData& s = d.Sheet(index_);
  std::vector<TextRun> runs;
  auto cell = d.CellNode(s, row, column, false);
  // A missing cell is a null node here and reads as having no type, so it takes the last branch
  // and ends as an empty list.
  const std::string_view type = cell.attribute("t").value();
  pugi::xml_node item;
  if (type == "inlineStr") {
    item = cell.child("is");
  } else if (type == "s") {
    const int index = std::atoi(cell.child_value("v"));
    int i = 0;
    // The runs are read from the markup, because sharedStrings holds just the joined text. The
    // index is the position among the si elements.
    for (auto si : d.Doc(d.sst).document_element().children("si"))
      if (i++ == index) item = si;
  } else {
    const CellValue value = Value(row, column);
    if (value.kind == CellKind::Text) runs.push_back({value.text, {}, {}});
    return runs;
  }
  if (!item) return runs;
  // An item without r elements is plain text and gives one run without a font.
  if (!item.child("r")) {
    runs.push_back({StringItemText(item), {}, {}});
    return runs;
  }
  for (auto r : item.children("r")) {
    TextRun run;
    pugi::xml_document one;
    // StringItemText works on the parent of a t element, so the run's t is put into a small
    // document of its own to read this run and no other.
    one.append_copy(r.child("t"));
    run.text = StringItemText(one);
    run.font = RunFont(r.child("rPr"));
    if (r.child("rPr")) run.properties = Serialize(r.child("rPr"), false);
    runs.push_back(std::move(run));
  }
  return runs;
}

void Worksheet::SetRichText(int row, int column, const std::vector<TextRun>& runs) {
  WorkbookData& d = *book_;
  SheetData& s = d.Sheet(index_);
  auto cell = d.CellNode(s, row, column, true);
  d.ResetCell(s, cell);
  if (!d.sst.name.empty()) {
    auto root = d.Doc(d.sst).document_element();
    // A rich text becomes a new entry of its own and is not matched with equal ones, since an
    // equal text may have other fonts.
    AppendRuns(root.append_child("si"), runs);
    QString text;
    for (const auto& run : runs) text += CleanText(run.text);
    // The si elements and this list must grow together: RichText finds a string by its place in
    // the markup and NodeValue by its place here, both with the same index.
    d.sharedStrings.push_back(text);
    ++d.sstAdded;
    d.sst.dirty = true;
    cell.append_attribute("t") = "s";
    // The entry was appended last, so its index is the new size less one.
    cell.append_child("v").text().set(static_cast<int>(d.sharedStrings.size()) - 1);
  } else {
    cell.append_attribute("t") = "inlineStr";
    AppendRuns(cell.append_child("is"), runs);
  }
}

}  // namespace xlsx
