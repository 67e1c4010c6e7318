// The workbook: its parts, sheets, shared strings, styles and saving.
#include "platform/xlsx/internal.h"

#include <QFileInfo>

#include <charconv>

namespace xlsx {

namespace {

// AddSheet needs this pair for a new sheet: the relationship type leads from the workbook to the
// part, and the content type goes into the part's Override entry.
const char* const kWorksheetType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet";
const char* const kWorksheetContent = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";

// Covers just the fixed parts of a new workbook. Worksheets get their Override from AddSheet,
// because the plain "xml" Default would declare them as generic XML.
const char* const kNewContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
    R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
    R"(<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)"
    R"(</Types>)";
const char* const kNewRootRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";
// The sheet list starts empty; Create fills it through AddSheet once this text has been loaded,
// since Excel does not accept a workbook without sheets.
const char* const kNewWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<bookViews><workbookView/></bookViews><sheets/><calcPr calcId="191029"/></workbook>)";
// These ids carry no number after "rId", so AddRelationship does not count them as taken and the
// first sheet added gets rId1.
const char* const kNewWorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rIdStyles" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(<Relationship Id="rIdStrings" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"
    R"(</Relationships>)";
// A cell without a style refers to entry 0 of cellXfs, so that entry has to exist. Excel reserves
// the first two fills for "none" and "gray125", which is why both are listed although the single
// xf uses fill 0.
const char* const kNewStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<fonts count="1"><font><sz val="11"/><color theme="1"/><name val="Calibri"/><family val="2"/><charset val="204"/><scheme val="minor"/></font></fonts>)"
    R"(<fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills>)"
    R"(<borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders>)"
    R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
    R"(<cellXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/></cellXfs>)"
    R"(<cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles>)"
    R"(</styleSheet>)";
const char* const kNewStrings =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="0" uniqueCount="0"/>)";
// The children stand in the order the worksheet schema demands. The "A1" dimension is a
// placeholder that SaveTo replaces once the sheet has been changed.
const char* const kNewSheet =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<dimension ref="A1"/><sheetViews><sheetView workbookViewId="0"/></sheetViews><sheetFormatPr defaultRowHeight="15"/>)"
    R"(<sheetData/><pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/></worksheet>)";

// Relationship types are matched by their ending, so the same kind of part is found whichever
// namespace address the file puts in front of it.
bool Ends(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

// An absent attribute gives the fallback, but one that is present without being a number gives 0,
// as pugixml converts it.
int IntAttr(const pugi::xml_node& node, const char* name, int fallback) {
  auto attr = node.attribute(name);
  return attr ? attr.as_int(fallback) : fallback;
}

}  // namespace

// Parses a part at its first use and hands out the same document afterwards, so edits made through
// one call are seen by the next. A part that is not in the package yields an empty document, whose
// document_element() is null; callers that need a root have to check or create it.
pugi::xml_document& WorkbookData::Doc(XmlPart& part, bool cells) {
  if (!part.doc) {
    // The part is kept only once it is parsed whole: a refused part leaves nothing half-read behind.
    auto doc = std::make_unique<pugi::xml_document>();
    if (pkg.Exists(part.name)) {
      std::string data = pkg.Read(part.name);
      // What the parse would build is counted before it builds it.
      readlimits::CountXml(data, cells, budget);
      // `data` is given up here, so whatever needs the text, like the count above, has to come
      // first.
      ParseXmlTaking(*doc, std::move(data), part.name, cells);
    }
    part.doc = std::move(doc);
  }
  return *part.doc;
}

// Loads the relationships part that belongs to `ofPart`, building an empty root when the package
// has none. The new skeleton is not marked dirty, so it reaches the package only if
// AddRelationship puts something into it.
XmlPart& WorkbookData::Rels(XmlPart& relsPart, const std::string& ofPart) {
  if (!relsPart.doc) {
    relsPart.name = RelsPartOf(ofPart);
    Doc(relsPart);
    if (!relsPart.doc->document_element()) {
      auto decl = relsPart.doc->append_child(pugi::node_declaration);
      decl.append_attribute("version") = "1.0";
      decl.append_attribute("encoding") = "UTF-8";
      decl.append_attribute("standalone") = "yes";
      auto root = relsPart.doc->append_child("Relationships");
      root.append_attribute("xmlns") = kPkgRelNs;
    }
  }
  return relsPart;
}

// Needs `rels` to have been loaded through Rels, which guarantees the document and its root. The
// returned id is what the referring XML has to carry, as AddSheet does in the sheet node.
std::string WorkbookData::AddRelationship(XmlPart& rels, const std::string& type, const std::string& target,
                                          bool external) {
  auto root = rels.doc->document_element();
  // The lowest free "rIdN": among n relationships it is at most n + 1, so one pass marks the numbers taken.
  std::vector<bool> taken(static_cast<size_t>(std::distance(root.children("Relationship").begin(),
                                                            root.children("Relationship").end())) + 2);
  for (auto rel : root.children("Relationship")) {
    const std::string_view id = rel.attribute("Id").value();
    // The length test comes first because id[3] is read after it. An id such as "rId01" is a
    // different string from "rId1" and so does not occupy number 1.
    if (id.size() < 4 || id.substr(0, 3) != "rId" || id[3] == '0' || id[3] == '+') continue;
    size_t number = 0;
    const auto res = std::from_chars(id.data() + 3, id.data() + id.size(), number);
    // The whole rest of the id must be digits, so "rId7x" does not count. A number beyond the
    // vector can be ignored, as a lower one is bound to be free.
    if (res.ec == std::errc() && res.ptr == id.data() + id.size() && number < taken.size()) taken[number] = true;
  }
  // At most n of the slots 1..n+1 can be marked, so the loop ends inside the vector. With rId1,
  // rId3 and rIdStyles there are 5 slots, 1 and 3 are marked, and the new id is rId2.
  size_t n = 1;
  while (taken[n]) ++n;
  const std::string id = "rId" + std::to_string(n);
  auto rel = root.append_child("Relationship");
  rel.append_attribute("Id") = id.c_str();
  rel.append_attribute("Type") = type.c_str();
  rel.append_attribute("Target") = target.c_str();
  // Without TargetMode a reader takes the target for a part inside the package.
  if (external) rel.append_attribute("TargetMode") = "External";
  rels.dirty = true;
  return id;
}

// Ids are compared exactly, with case; an unknown id gives a null node, which Load turns into an
// empty part name.
pugi::xml_node WorkbookData::FindRelationship(XmlPart& rels, const std::string& id) {
  return rels.doc->document_element().find_child_by_attribute("Relationship", "Id", id.c_str());
}

// Takes the part name without its leading slash, which the content type list requires and which is
// added here. A part that already has an Override keeps the content type it had.
void WorkbookData::AddOverride(const std::string& part, const char* contentType) {
  auto root = Doc(contentTypes).document_element();
  const std::string name = "/" + part;
  // The set is filled from the document once and spares a search through the nodes for each added
  // part. It must stay in step with them, so code that removes an Override also has to erase its
  // name here, as DropCalcChain does.
  if (!overridesKnown) {
    for (auto node : root.children("Override")) overrideParts.insert(node.attribute("PartName").value());
    overridesKnown = true;
  }
  if (!overrideParts.insert(name).second) return;
  auto node = root.append_child("Override");
  node.append_attribute("PartName") = name.c_str();
  node.append_attribute("ContentType") = contentType;
  contentTypes.dirty = true;
}

// Extensions are compared without case, so "PNG" in the file already covers "png". An existing
// entry stays as it is, even with another content type.
void WorkbookData::AddDefault(const char* extension, const char* contentType) {
  auto root = Doc(contentTypes).document_element();
  for (auto node : root.children("Default"))
    if (QString::fromUtf8(node.attribute("Extension").value()).compare(Q(extension), Qt::CaseInsensitive) == 0) return;
  auto node = root.prepend_child("Default");
  node.append_attribute("Extension") = extension;
  node.append_attribute("ContentType") = contentType;
  contentTypes.dirty = true;
}

// Finds the name but does not reserve it: the caller has to write the part before asking again, or
// it gets the same name twice. With sheet1.xml and sheet2.xml present the result is sheet3.xml.
std::string WorkbookData::FreePartName(const std::string& prefix, const std::string& suffix) {
  // Names only become taken until a part is removed: while nothing was removed, the search goes on from the
  // number found last time, so adding many parts does not look at every earlier one again.
  auto& [removals, from] = freeNames[prefix + suffix];
  // A removal may have freed a lower number, so the search starts over from 1.
  if (removals != pkg.Removals()) from = 1;
  removals = pkg.Removals();
  for (int n = std::max(from, 1);; ++n) {
    const std::string name = prefix + std::to_string(n) + suffix;
    if (!pkg.Exists(name)) {
      // Stores n and not n + 1, because the name stays free until the caller writes the part.
      from = n;
      return name;
    }
  }
}

// The prefix bound to the relationships namespace is up to the file, and pugixml does not resolve
// namespaces: with xmlns:rel the attribute is called "rel:id". If no prefix is bound, xmlns:r is
// declared on the root; the part is not marked dirty here, so a caller that goes on to write the
// attribute does that.
std::string WorkbookData::RelAttrName(pugi::xml_node root) {
  for (auto attr : root.attributes()) {
    const std::string_view name = attr.name();
    if (name.substr(0, 6) == "xmlns:" && std::string_view(attr.value()) == kRelNs)
      return std::string(name.substr(6)) + ":id";
  }
  root.append_attribute("xmlns:r") = kRelNs;
  return "r:id";
}

// Expects the package to be opened or filled already. Follows the chain from root relationships to
// workbook part to workbook relationships, then reads the shared strings and the sheet list.
// Worksheets and styles are merely named here and are parsed at first use, by LoadSheet and
// StylesRoot.
void WorkbookData::Load() {
  contentTypes.name = "[Content_Types].xml";
  Doc(contentTypes);
  XmlPart rootRels;
  rootRels.name = "_rels/.rels";
  Doc(rootRels);
  // The customary place, used when the root relationships do not name a main part.
  std::string bookPart = "xl/workbook.xml";
  for (auto rel : rootRels.doc->document_element().children("Relationship"))
    if (Ends(rel.attribute("Type").value(), "/officeDocument")) bookPart = ResolveTarget("", rel.attribute("Target").value());
  if (!pkg.Exists(bookPart)) throw Error(QStringLiteral("The file is not an Excel workbook (no workbook part)"));
  workbook.name = bookPart;
  auto root = Doc(workbook).document_element();
  // An empty document has a null root with an empty name, so it is refused here as well.
  if (std::string_view(root.name()) != "workbook")
    throw Error(QStringLiteral("The file is not an Excel workbook (its main part is not a workbook)"));
  Rels(workbookRels, bookPart);
  // Targets in the workbook's relationships are relative to the folder of the workbook part, not
  // to the package root.
  const std::string dir = PartDir(bookPart);
  const auto pr = root.child("workbookPr");
  date1904 = pr.attribute("date1904").as_bool(false);

  for (auto rel : workbookRels.doc->document_element().children("Relationship")) {
    const std::string type = rel.attribute("Type").value();
    if (Ends(type, "/styles")) styles.name = ResolveTarget(dir, rel.attribute("Target").value());
    if (Ends(type, "/sharedStrings")) sst.name = ResolveTarget(dir, rel.attribute("Target").value());
  }
  if (!sst.name.empty() && pkg.Exists(sst.name)) {
    // Cells refer to a string by its position in this list, so an entry without text must be
    // stored too, or the numbers after it would shift.
    for (auto si : Doc(sst).document_element().children("si")) {
      sharedStrings.push_back(StringItemText(si));
      budget.TakeStrings(1, sharedStrings.back().size());
    }
  } else {
    // An empty name marks a workbook without a shared string table.
    sst.name.clear();
  }
  const std::string idAttr = RelAttrName(root);
  for (auto node : root.child("sheets").children("sheet")) {
    budget.TakeSheets(1);
    // A sheet whose relationship is missing is still listed, with an empty part name. LoadSheet
    // reports it when that sheet is asked for, so the others stay usable.
    auto rel = FindRelationship(workbookRels, node.attribute(idAttr.c_str()).value());
    auto sheet = std::make_unique<SheetData>();
    sheet->name = Q(node.attribute("name").value());
    sheet->relId = node.attribute(idAttr.c_str()).value();
    // Covers both "hidden" and "veryHidden"; a missing state means the sheet is visible.
    sheet->hidden = std::string_view(node.attribute("state").value()) != "" &&
                    std::string_view(node.attribute("state").value()) != "visible";
    sheet->part = rel ? ResolveTarget(dir, rel.attribute("Target").value()) : std::string();
    sheet->xml.name = sheet->part;
    sheets.push_back(std::move(sheet));
  }
}

// Does nothing for a sheet that is already loaded. Otherwise it parses the part, checks its root
// and builds the row index that Row and CellNode work on.
void WorkbookData::LoadSheet(SheetData& sheet) {
  if (sheet.xml) return;
  if (sheet.part.empty() || !pkg.Exists(sheet.part))
    throw Error(QStringLiteral("The sheet \"%1\" has no worksheet part").arg(sheet.name));
  Doc(sheet.xml, true);
  auto root = sheet.xml.doc->document_element();
  if (std::string_view(root.name()) != "worksheet") {
    // The document is dropped so that the next call checks again and reports the same error,
    // instead of taking the sheet for loaded.
    sheet.xml.doc.reset();
    throw Error(QStringLiteral("The sheet \"%1\" is not a worksheet").arg(sheet.name));
  }
  sheet.sheetData = SheetChild(root, "sheetData", true);
  try {
    IndexRows(sheet);
  } catch (...) {
    // A sheet that cannot be indexed is not kept half-read.
    sheet.rows.clear();
    sheet.sheetData = pugi::xml_node();
    sheet.xml.doc.reset();
    throw;
  }
}

// Rebuilds the map from zero-based row and column to XML nodes. sheetData has to point into the
// current document beforehand; if a row holds the same cell twice, the later one is found.
void WorkbookData::IndexRows(SheetData& sheet) {
  sheet.rows.clear();
  int lastRow = -1;
  // NumberRows reports a row before its cells, so this is set by the time the first cell arrives
  // and then points to the row the cells belong to.
  RowEntry* entry = nullptr;
  NumberRows(
      sheet.sheetData, lastRow,
      [&](int r, pugi::xml_node row) {
        entry = &sheet.rows[r];
        entry->node = row;
      },
      [&](int, int column, pugi::xml_node cell) { entry->cells[column] = cell; });
}

// Gives rows and cells their zero-based positions, also where the file leaves out the references.
// An unnumbered row follows the one before: lastRow is zero-based, so the next one-based number is
// lastRow + 2, which is 1 at the start (-1 + 2) and 6 after a row with r="5". lastRow belongs to
// the caller, so numbering can go on over several parents.
void WorkbookData::NumberRows(pugi::xml_node parent, int& lastRow,
                              const std::function<void(int, pugi::xml_node)>& onRow,
                              const std::function<void(int, int, pugi::xml_node)>& onCell) {
  for (auto row : parent.children("row")) {
    // Rows are numbered 1..1,048,576 in the format; any other number is damage, not a row far away.
    const long long number = row.attribute("r") ? row.attribute("r").as_llong(0) : lastRow + 2;
    // Text that is not a number reads as 0 and is refused here too. After this check the number
    // fits an int.
    if (number < 1 || number > readlimits::kXlsxRows)
      throw readlimits::Refusal(readlimits::Refusal::Damaged, "номер строки %lld вне пределов 1..%lld", number,
                                readlimits::kXlsxRows);
    const int r = static_cast<int>(number) - 1;
    lastRow = r;
    onRow(r, row);
    int lastCol = -1;
    for (auto cell : row.children("c")) {
      // The assumed place is the column after the previous cell; ParseRef8 replaces it when the
      // cell has a readable reference. After B2, a cell without one lands in column 2, that is C.
      int rr = r, cc = lastCol + 1;
      auto ref = cell.attribute("r");
      const bool parsed = ref && ParseRef8(ref.value(), rr, cc);
      // Also catches a cell without a reference that follows one in the last column.
      if (cc >= readlimits::kXlsxColumns || rr >= readlimits::kXlsxRows)
        throw readlimits::Refusal(readlimits::Refusal::Damaged, "в строке %lld ячейка за последним столбцом %lld",
                                  r + 1, readlimits::kXlsxColumns);
      if (!parsed) {
        // The inferred reference is written down, because a cell inserted earlier in the row by
        // CellNode would otherwise shift the position a reader infers.
        cell.remove_attribute("r");
        cell.prepend_attribute("r") = CellRef8(r, cc).c_str();
      }
      lastCol = cc;
      onCell(r, cc, cell);
    }
  }
}

// An index out of range throws from at(), negative ones included, since the cast turns them into
// huge numbers. The sheet returned is parsed and indexed.
SheetData& WorkbookData::Sheet(int index) {
  SheetData& sheet = *sheets.at(static_cast<size_t>(index));
  if (valuesOnly) throw Error(QStringLiteral("The workbook was opened for its values only"));
  LoadSheet(sheet);
  return sheet;
}

// Finds a row by its zero-based number; without `create` a missing row gives null. It does not
// mark the sheet dirty, which CellNode does once it adds a cell.
RowEntry* WorkbookData::Row(SheetData& sheet, int row, bool create) {
  auto it = sheet.rows.find(row);
  if (it != sheet.rows.end()) return &it->second;
  if (!create) return nullptr;
  // The format wants rows in ascending order, so the new one goes before the next higher row. With
  // rows 0 and 5 present, row 2 is put before row 5 and gets r="3".
  auto next = sheet.rows.upper_bound(row);
  pugi::xml_node node = next != sheet.rows.end() ? sheet.sheetData.insert_child_before("row", next->second.node)
                                                 : sheet.sheetData.append_child("row");
  node.append_attribute("r") = row + 1;
  RowEntry& entry = sheet.rows[row];
  entry.node = node;
  return &entry;
}

// The bounds of a col are one-based and inclusive: min="2" max="4" covers the columns 1 to 3 here.
// The first match decides, a col without bounds matches nothing, and 0 is the default style.
int WorkbookData::ColumnStyle(SheetData& sheet, int column) {
  auto cols = sheet.xml.doc->document_element().child("cols");
  for (auto col : cols.children("col"))
    if (IntAttr(col, "min", 0) - 1 <= column && column <= IntAttr(col, "max", 0) - 1) return IntAttr(col, "style", 0);
  return 0;
}

// Finds or creates the node of a zero-based cell. Looking up a missing cell or one outside the
// sheet gives a null node, whereas creating outside throws. A caller that changes a cell which
// already existed has to mark the sheet dirty itself, as ResetCell does.
pugi::xml_node WorkbookData::CellNode(SheetData& sheet, int row, int column, bool create) {
  if (row < 0 || column < 0 || row > 1048575 || column > 16383) {
    if (!create) return {};
    throw Error(QStringLiteral("Cell row %1, column %2 lies outside a sheet").arg(row).arg(column));
  }
  RowEntry* entry = Row(sheet, row, create);
  if (!entry) return {};
  auto it = entry->cells.find(column);
  if (it != entry->cells.end()) return it->second;
  if (!create) return {};
  // Cells in a row must ascend by column just as rows do, so the new one goes before its
  // right-hand neighbour.
  auto next = entry->cells.upper_bound(column);
  pugi::xml_node cell = next != entry->cells.end() ? entry->node.insert_child_before("c", next->second)
                                                   : entry->node.append_child("c");
  cell.append_attribute("r") = CellRef8(row, column).c_str();
  // A cell node overrides the formatting of its row and column, so a new one takes over the row's
  // style or else the column's; otherwise writing a value would lose the look of the cell. Style 0
  // is the default and is not written.
  int style = 0;
  if (entry->node.attribute("customFormat").as_bool(false)) style = IntAttr(entry->node, "s", 0);
  if (style == 0) style = ColumnStyle(sheet, column);
  if (style != 0) cell.append_attribute("s") = style;
  entry->cells[column] = cell;
  // The attribute tells readers which columns the row uses, and the new cell may lie outside them.
  // It is optional, so removing it is enough.
  entry->node.remove_attribute("spans");
  sheet.xml.dirty = true;
  return cell;
}

// Empties a cell before new content is written: formula, value, inline text and type go, while the
// style in "s" stays.
void WorkbookData::ResetCell(SheetData& sheet, pugi::xml_node cell) {
  if (auto f = cell.child("f")) {
    // A shared formula's other cells lean on this one: they keep their computed values as constants.
    auto ref = f.attribute("ref");
    // The cell with "ref" holds the text of a shared formula; the others carry just its "si"
    // number. Taking this one away would leave them without a formula, so their "f" goes too and
    // their "v" remains. The number is valid within one sheet, hence the search through this sheet
    // alone.
    if (std::string_view(f.attribute("t").value()) == "shared" && ref) {
      const std::string si = f.attribute("si").value();
      for (auto& [r, entry] : sheet.rows)
        for (auto& [c, other] : entry.cells) {
          auto of = other.child("f");
          if (other != cell && of && std::string_view(of.attribute("t").value()) == "shared" &&
              si == of.attribute("si").value())
            other.remove_child(of);
        }
    }
    // The calculation chain lists the cells that have formulas, and Excel reports damage if it
    // names one without. Excel rebuilds the chain when it is absent.
    DropCalcChain();
  }
  cell.remove_attribute("t");
  // "cm" and "vm" point to metadata of the old content.
  cell.remove_attribute("cm");
  cell.remove_attribute("vm");
  for (const char* name : {"f", "v", "is"})
    while (auto child = cell.child(name)) cell.remove_child(child);
  sheet.xml.dirty = true;
}

// Returns the position of a text in the shared string table, appending it if needed. In a table of
// 5 strings a new text gets index 5, and asking again gives 5 without another entry. sharedStrings
// and the si nodes have to grow together, as the index counts both.
int WorkbookData::SharedString(const QString& text) {
  auto root = Doc(sst).document_element();
  if (!sharedIndexed) {
    int i = 0;
    for (auto si : root.children("si")) {
      // Entries with formatted runs or phonetic text are left out, since reusing one for plain
      // text would bring those along. They still advance i. Of equal texts the first keeps its
      // place.
      if (!si.child("r") && !si.child("rPh")) sharedIndex.emplace(sharedStrings[static_cast<size_t>(i)], i);
      ++i;
    }
    sharedIndexed = true;
  }
  // Counts uses rather than new strings; SaveTo adds it to the table's "count".
  ++sstAdded;
  auto it = sharedIndex.find(text);
  if (it != sharedIndex.end()) return it->second;
  auto t = root.append_child("si").append_child("t");
  // Without this attribute Excel drops blanks at the edges of the text.
  if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace() || text.contains('\n')))
    t.append_attribute("xml:space") = "preserve";
  t.text().set(U8(text).c_str());
  const int index = static_cast<int>(sharedStrings.size());
  sharedStrings.push_back(text);
  sharedIndex.emplace(text, index);
  sst.dirty = true;
  return index;
}

// Part, Override and relationship go together, because a leftover entry would point to a part that
// no longer exists.
void WorkbookData::DropCalcChain() {
  auto root = workbookRels.doc->document_element();
  for (auto rel = root.child("Relationship"); rel;) {
    // Taken first, because removing `rel` below makes its siblings unreachable from it.
    auto next = rel.next_sibling("Relationship");
    if (Ends(rel.attribute("Type").value(), "/calcChain")) {
      const std::string part = ResolveTarget(PartDir(workbook.name), rel.attribute("Target").value());
      pkg.Remove(part);
      auto types = Doc(contentTypes).document_element();
      if (auto o = types.find_child_by_attribute("Override", "PartName", ("/" + part).c_str())) types.remove_child(o);
      // Keeps the set in step with the document, so AddOverride could declare this name again.
      overrideParts.erase("/" + part);
      contentTypes.dirty = true;
      root.remove_child(rel);
      workbookRels.dirty = true;
    }
    rel = next;
  }
}

// Sets a flag that makes Excel compute the formulas afresh on opening, as nothing is calculated
// here.
void WorkbookData::RequestRecalculation() {
  auto root = Doc(workbook).document_element();
  auto calc = root.child("calcPr");
  if (!calc) {
    pugi::xml_node after;
    // The schema puts calcPr after these elements, listed from the latest to the earliest. The
    // first one present is the right neighbour: with both sheets and definedNames, calcPr goes
    // after definedNames.
    for (const char* name : {"definedNames", "externalReferences", "functionGroups", "sheets"})
      if ((after = root.child(name))) break;
    calc = after ? root.insert_child_after("calcPr", after) : root.append_child("calcPr");
  }
  if (!calc.attribute("fullCalcOnLoad")) calc.append_attribute("fullCalcOnLoad") = "1";
  else calc.attribute("fullCalcOnLoad") = "1";
  workbook.dirty = true;
}

// ---- styles ----

pugi::xml_node WorkbookData::StylesRoot() {
  // The styles part is read at the first call. numFmts is filled here as well, so code that reads
  // that map needs a call to this method before it.
  if (!styles.doc) {
    // A workbook without styles gets the default ones, and then needs the relationship and the
    // Override too, or a reader would not find the new part.
    if (styles.name.empty() || !pkg.Exists(styles.name)) {
      styles.name = "xl/styles.xml";
      styles.doc = std::make_unique<pugi::xml_document>();
      ParseXml(*styles.doc, kNewStyles, styles.name);
      styles.dirty = true;
      AddRelationship(workbookRels, std::string(kRelNs) + "/styles", RelativeTarget(workbook.name, styles.name), false);
      AddOverride(styles.name, "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");
    } else {
      Doc(styles);
    }
    for (auto fmt : styles.doc->document_element().child("numFmts").children("numFmt"))
      numFmts[IntAttr(fmt, "numFmtId", 0)] = Q(fmt.attribute("formatCode").value());
  }
  return styles.doc->document_element();
}

// Returns the named list of the style sheet, creating an empty one if it is missing, so callers
// can append without a check.
pugi::xml_node WorkbookData::StyleList(const char* name) {
  auto root = StylesRoot();
  auto list = root.child(name);
  if (list) return list;
  static const char* const order[] = {"numFmts", "fonts", "fills", "borders", "cellStyleXfs", "cellXfs"};
  pugi::xml_node after;
  // Keeps the last list present that belongs before the wanted one, as the schema fixes the order.
  // For "borders" in a file with fonts but no fills, the new list goes right after fonts. If none
  // precedes it, it becomes the first child.
  for (const char* n : order) {
    if (std::string_view(n) == name) break;
    if (root.child(n)) after = root.child(n);
  }
  list = after ? root.insert_child_after(name, after) : root.prepend_child(name);
  list.append_attribute("count") = 0;
  styles.dirty = true;
  return list;
}

// Returns the position of an equal item in the list, or appends a copy. Items count as equal when
// their serialized text is identical, which keeps the list from growing with each use of the same
// font or fill.
int WorkbookData::AddStyleItem(const char* listName, const pugi::xml_node& item) {
  auto list = StyleList(listName);
  auto& index = styleLists[listName];
  const std::string key = Serialize(item, false);
  // The index is built from the existing items at first use. i advances for duplicates too, so the
  // numbers remain positions in the list, with the first of equal items found.
  if (index.empty()) {
    int i = 0;
    for (auto child : list.children()) {
      if (child.type() != pugi::node_element) continue;
      index.emplace(Serialize(child, false), i++);
    }
  }
  auto it = index.find(key);
  if (it != index.end()) return it->second;
  list.append_copy(item);
  // The position follows from the new count: with 3 fonts before, n is 4 and the new font has
  // index 3.
  const int n = static_cast<int>(std::distance(list.children(item.name()).begin(), list.children(item.name()).end()));
  if (!list.attribute("count")) list.append_attribute("count");
  list.attribute("count") = n;
  index.emplace(key, n - 1);
  styles.dirty = true;
  return n - 1;
}

namespace {
const std::map<int, const char*>& BuiltinFormats() {
  static const std::map<int, const char*> formats = {
      {0, "General"}, {1, "0"}, {2, "0.00"}, {3, "#,##0"}, {4, "#,##0.00"}, {9, "0%"}, {10, "0.00%"},
      {11, "0.00E+00"}, {12, "# ?/?"}, {13, "# ?\?/?\?"}, {37, "#,##0 ;(#,##0)"}, {38, "#,##0 ;[Red](#,##0)"},
      {39, "#,##0.00;(#,##0.00)"}, {40, "#,##0.00;[Red](#,##0.00)"}, {48, "##0.0E+0"}, {49, "@"}};
  return formats;
}
}  // namespace

// Looks for the code among the built-in formats, then the workbook's own, and finally registers
// it.
int WorkbookData::NumberFormatId(const QString& code) {
  if (code.isEmpty() || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0) return 0;
  for (const auto& [id, text] : BuiltinFormats())
    if (code == Q(text)) return id;
  // Fills numFmts, which the search and the choice of a new id depend on.
  StylesRoot();
  // Ids below 164 are reserved for built-in formats, so one that the file defines there is not
  // reused.
  for (const auto& [id, text] : numFmts)
    if (text == code && id >= 164) return id;
  int id = 164;
  // The map is ordered, so its last key is the highest id: with 164 and 170 in use the new one is
  // 171.
  if (!numFmts.empty()) id = std::max(164, numFmts.rbegin()->first + 1);
  auto list = StyleList("numFmts");
  auto fmt = list.append_child("numFmt");
  fmt.append_attribute("numFmtId") = id;
  fmt.append_attribute("formatCode") = U8(code).c_str();
  list.attribute("count") = static_cast<int>(std::distance(list.children("numFmt").begin(), list.children("numFmt").end()));
  numFmts[id] = code;
  styles.dirty = true;
  return id;
}

// What the file defines wins over the built-in text. Being const, this does not load the styles,
// so they have to be read beforehand; an unknown id gives an empty string.
QString WorkbookData::NumberFormatCode(int id) const {
  auto it = numFmts.find(id);
  if (it != numFmts.end()) return it->second;
  auto b = BuiltinFormats().find(id);
  if (b != BuiltinFormats().end()) return Q(b->second);
  // These two depend on the user's locale in Excel; here they get one fixed form.
  if (id == 14) return QStringLiteral("dd.mm.yyyy");
  if (id == 22) return QStringLiteral("dd.mm.yyyy hh:mm");
  return QString();
}

// Walks the list, so the cost grows with the index. A number outside the list, negative or too
// large, gives a null node.
pugi::xml_node WorkbookData::Xf(int xf) {
  int i = 0;
  for (auto node : StyleList("cellXfs").children("xf"))
    if (i++ == xf) return node;
  return {};
}

// Built-in ids for dates and times. 27 to 36 and 50 to 58 belong to East Asian locales, where
// files use them without a format code.
bool IsDateFormatId(int id) {
  return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// `dd.mm` is a date at its first letter and `[h]:mm` at its bracket, while `0.00" days"` and
// `[Red]0.00` are not dates.
bool IsDateFormatCode(const QString& code) {
  // Date and time letters outside quoted texts, escaped characters and bracketed colours or conditions; [h], [m]
  // and [s] are elapsed times.
  bool quoted = false;
  for (qsizetype i = 0; i < code.size(); ++i) {
    const QChar c = code[i];
    if (quoted) {
      if (c == '"') quoted = false;
      continue;
    }
    if (c == '"') {
      quoted = true;
    } else if (c == '\\' || c == '_' || c == '*') {
      // The character after these is a literal, a width or a filler, so the "d" in `\d` says
      // nothing about a date.
      ++i;
    } else if (c == '[') {
      const qsizetype end = code.indexOf(']', i);
      const QString inside = code.mid(i + 1, end - i - 1).toLower();
      // The bracket must consist of one repeated letter: "[mm]" is elapsed minutes, but
      // "[magenta]" also starts with "m" and is a colour.
      if (!inside.isEmpty() && (inside[0] == 'h' || inside[0] == 'm' || inside[0] == 's') &&
          inside.count(inside[0]) == inside.size())
        return true;
      if (end < 0) return false;
      // Continues after the closing bracket, so letters of a colour or condition are not tested.
      i = end;
    } else if (QStringLiteral("dmyhsDMYHS").contains(c)) {
      return true;
    }
  }
  return false;
}

// Answers are cached per style, as reading a sheet asks this for many cells. The call to Xf also
// loads the styles, so numFmts is filled before it is searched.
bool WorkbookData::IsDateXf(int xf) {
  auto cached = dateXf.find(xf);
  if (cached != dateXf.end()) return cached->second;
  bool date = false;
  if (pugi::xml_node node = Xf(xf)) {
    const int id = IntAttr(node, "numFmtId", 0);
    auto it = numFmts.find(id);
    date = IsDateFormatId(id) || (it != numFmts.end() && IsDateFormatCode(it->second));
  }
  dateXf[xf] = date;
  return date;
}

// The formatting a cell shows: its own, else its row's, else its column's. A cell that exists
// without "s" has style 0 and does not fall back to row or column.
int WorkbookData::XfOfCell(SheetData& sheet, int row, int column) {
  if (auto cell = CellNode(sheet, row, column, false)) return IntAttr(cell, "s", 0);
  if (RowEntry* entry = Row(sheet, row, false))
    if (entry->node.attribute("customFormat").as_bool(false)) return IntAttr(entry->node, "s", 0);
  return ColumnStyle(sheet, column);
}

// ---- saving ----

QString WorkbookData::SaveTo(const QString& fileName) {
  // Values derived from the content are brought up to date first, then the changed parts are
  // written to the package, and then the package is saved.
  for (auto& sheet : sheets) {
    if (!sheet->xml || !sheet->xml.dirty) continue;
    // The dimension follows the cells.
    int r0 = -1, r1 = -1, c0 = -1, c1 = -1;
    // Rows and columns are ordered maps, so the first row with cells is the top, the last one the
    // bottom, and the ends of each cell map give the columns. Cells B2 and D5 give "B2:D5", a lone
    // B2 gives "B2", an empty sheet "A1".
    for (auto& [r, entry] : sheet->rows) {
      if (entry.cells.empty()) continue;
      if (r0 < 0) r0 = r;
      r1 = r;
      c0 = c0 < 0 ? entry.cells.begin()->first : std::min(c0, entry.cells.begin()->first);
      c1 = std::max(c1, entry.cells.rbegin()->first);
    }
    auto dim = SheetChild(sheet->xml.doc->document_element(), "dimension", true);
    const std::string ref = r0 < 0 ? std::string("A1")
                            : (r0 == r1 && c0 == c1) ? CellRef8(r0, c0)
                                                     : CellRef8(r0, c0) + ":" + CellRef8(r1, c1);
    if (!dim.attribute("ref")) dim.append_attribute("ref");
    dim.attribute("ref") = ref.c_str();
  }
  if (sst && sst.dirty) {
    auto root = sst.doc->document_element();
    const int unique = static_cast<int>(sharedStrings.size());
    // "count" is the number of uses and cannot be below the number of distinct strings. With 10 in
    // the file, 3 added and 12 strings it becomes 13; if the file had no count, 3 would be raised
    // to 12.
    const int count = std::max(IntAttr(root, "count", 0) + sstAdded, unique);
    // The added uses are now part of the attribute, so a second save must not add them again.
    sstAdded = 0;
    if (!root.attribute("count")) root.append_attribute("count");
    if (!root.attribute("uniqueCount")) root.append_attribute("uniqueCount");
    root.attribute("count") = count;
    root.attribute("uniqueCount") = unique;
  }
  std::vector<XmlPart*> parts = {&contentTypes, &workbook, &workbookRels, &styles, &sst};
  for (auto& sheet : sheets)
    for (XmlPart* p : {&sheet->xml, &sheet->rels, &sheet->comments, &sheet->vml, &sheet->drawing, &sheet->drawingRels})
      parts.push_back(p);
  // Parts that were not loaded or not changed keep their bytes in the package. The dirty flag
  // stays set, so a later save writes the part again.
  for (XmlPart* part : parts)
    if (part->doc && part->dirty) pkg.Write(part->name, Serialize(*part->doc, true));
  const QString target = Workbook::SavedName(fileName);
  pkg.Save(target);
  return target;
}

// ---- Workbook ----

Workbook::Workbook() : data_(std::make_unique<WorkbookData>()) {}
Workbook::~Workbook() = default;

// Puts the template parts into an empty package and runs the same Load as for a file, so new and
// opened workbooks end up in the same state.
std::unique_ptr<Workbook> Workbook::Create() {
  auto book = std::make_unique<Workbook>();
  WorkbookData& d = *book->data_;
  d.pkg.Write("[Content_Types].xml", kNewContentTypes);
  d.pkg.Write("_rels/.rels", kNewRootRels);
  d.pkg.Write("xl/workbook.xml", kNewWorkbook);
  d.pkg.Write("xl/_rels/workbook.xml.rels", kNewWorkbookRels);
  d.pkg.Write("xl/styles.xml", kNewStyles);
  d.pkg.Write("xl/sharedStrings.xml", kNewStrings);
  d.Load();
  book->AddSheet(QStringLiteral("Sheet1"));
  return book;
}

// Opens an .xlsx directly. An .xls is judged by its content: a ZIP file under that name is opened
// as it is, a real old workbook is converted by LibreOffice, or read for its values if LibreOffice
// is not available.
std::unique_ptr<Workbook> Workbook::Open(const QString& fileName) {
  if (!QFileInfo(fileName).isFile()) throw Error(QStringLiteral("The file \"%1\" does not exist").arg(fileName));
  auto book = std::make_unique<Workbook>();
  WorkbookData& d = *book->data_;
  QString path = fileName;
  if (QFileInfo(fileName).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0) {
    QFile file(fileName);
    QByteArray head;
    if (file.open(QIODevice::ReadOnly)) head = file.read(4);
    // "PK" starts a ZIP archive, which is what an .xlsx is. If the file cannot be opened, head
    // stays empty and it is treated as an old workbook.
    if (!head.startsWith("PK") && !LibreOfficeAvailable()) return OpenOldValues(fileName);
    if (!head.startsWith("PK")) {
      // The folder belongs to the workbook's data, so the converted file lasts as long as the
      // workbook does.
      d.converted = std::make_unique<QTemporaryDir>();
      if (!d.converted->isValid()) throw Error(QStringLiteral("No temporary folder for converting \"%1\"").arg(fileName));
      path = ConvertWithLibreOffice(fileName, QStringLiteral("xlsx"), d.converted->path());
    }
  }
  d.pkg.Open(path);
  d.Load();
  return book;
}

// The values go into a freshly created workbook; the caller learns about the lost formatting
// through Warning().
std::unique_ptr<Workbook> Workbook::OpenOldValues(const QString& fileName) {
  auto book = Create();
  ReadBiffValues(fileName, *book);
  book->data_->warning = QStringLiteral("\"%1\" is an old Excel workbook: without LibreOffice only its values were "
                                        "read, its formatting is lost")
                             .arg(QFileInfo(fileName).fileName());
  return book;
}

// The content written is in the new format, so "report.xls" is saved as "report.xlsx". SaveTo
// returns this name, which may differ from the one asked for.
QString Workbook::SavedName(const QString& fileName) {
  if (fileName.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive)) return fileName + QLatin1Char('x');
  return fileName;
}

QString Workbook::Save(const QString& fileName) {
  if (data_->valuesOnly) throw Error(QStringLiteral("A workbook opened for its values only is not saved"));
  return data_->SaveTo(fileName);
}

QString Workbook::Warning() const { return data_->warning; }

int Workbook::SheetCount() const { return static_cast<int>(data_->sheets.size()); }

// An index out of range gives null. A workbook opened for its values skips WorkbookData::Sheet,
// which would throw for it. The handle is made once and owned by the sheet's data, so callers get
// the same pointer again and must not delete it.
Worksheet* Workbook::Sheet(int index) {
  if (index < 0 || index >= SheetCount()) return nullptr;
  SheetData& sheet = data_->valuesOnly ? *data_->sheets[static_cast<size_t>(index)] : data_->Sheet(index);
  if (!sheet.handle) sheet.handle.reset(new Worksheet(data_.get(), index));
  return sheet.handle.get();
}

// Excel does not tell sheet names apart by case, and neither does this. Names are known from Load,
// so just the sheet that matches is parsed.
Worksheet* Workbook::Sheet(const QString& name) {
  for (int i = 0; i < SheetCount(); ++i)
    if (data_->sheets[static_cast<size_t>(i)]->name.compare(name, Qt::CaseInsensitive) == 0) return Sheet(i);
  return nullptr;
}

bool Workbook::IsHidden(int index) const {
  return index >= 0 && index < SheetCount() && data_->sheets[static_cast<size_t>(index)]->hidden;
}

bool Workbook::Uses1904Dates() const { return data_->date1904; }

namespace {
// Excel forbids these characters in a sheet name and limits it to 31. The cut comes last, so
// removed characters do not use up the length: "A/B:C" becomes "ABC".
QString CleanSheetName(QString name) {
  for (const QChar c : QStringLiteral("\\/?*[]:")) name.remove(c);
  name = CleanText(name).left(31);
  return name;
}
}  // namespace

// Adds an empty sheet at the end and returns its handle. The sheet has to be entered in the
// package, the workbook's relationships, the content types, the workbook XML and the list in
// memory; leaving one out makes it unreadable or invisible.
Worksheet* Workbook::AddSheet(const QString& wanted) {
  WorkbookData& d = *data_;
  if (d.valuesOnly) throw Error(QStringLiteral("The workbook was opened for its values only"));
  QString name = CleanSheetName(wanted);
  if (name.isEmpty()) name = QStringLiteral("Sheet%1").arg(SheetCount() + 1);
  // Names are compared without case, as Sheet(name) does, without loading every sheet to do it.
  if (!d.sheetNamesKnown) {
    d.foldedSheetNames.clear();
    for (const auto& sheet : d.sheets) d.foldedSheetNames.insert(sheet->name.toCaseFolded());
    d.sheetNamesKnown = true;
  }
  auto taken = [&](const QString& candidate) { return d.foldedSheetNames.count(candidate.toCaseFolded()) > 0; };
  // A taken "Report" becomes "Report (2)", then "Report (3)" and so on.
  for (int n = 2; taken(name); ++n) name = CleanSheetName(wanted).left(27) + QStringLiteral(" (%1)").arg(n);
  const std::string part = d.FreePartName(PartDir(d.workbook.name) + "worksheets/sheet", ".xml");
  // Written at once, because FreePartName treats the name as free until the part exists.
  d.pkg.Write(part, kNewSheet);
  const std::string relId = d.AddRelationship(d.workbookRels, kWorksheetType, RelativeTarget(d.workbook.name, part), false);
  d.AddOverride(part, kWorksheetContent);
  auto root = d.Doc(d.workbook).document_element();
  auto sheetsNode = root.child("sheets");
  if (!sheetsNode) sheetsNode = root.insert_child_after("sheets", root.child("bookViews") ? root.child("bookViews") : root.first_child());
  // Sheet ids must be unique but need not follow the order of the sheets, so the highest one is
  // looked up once and counted on from there.
  if (d.maxSheetId < 0) {
    d.maxSheetId = 0;
    for (auto s : sheetsNode.children("sheet")) d.maxSheetId = std::max(d.maxSheetId, IntAttr(s, "sheetId", 0));
  }
  auto node = sheetsNode.append_child("sheet");
  node.append_attribute("name") = U8(name).c_str();
  node.append_attribute("sheetId") = ++d.maxSheetId;
  d.foldedSheetNames.insert(name.toCaseFolded());
  node.append_attribute(d.RelAttrName(root).c_str()) = relId.c_str();
  d.workbook.dirty = true;
  auto sheet = std::make_unique<SheetData>();
  sheet->name = name;
  sheet->part = part;
  sheet->relId = relId;
  // The document stays unloaded and not dirty: the template is already in the package, and Sheet
  // below parses it from there.
  sheet->xml.name = part;
  d.sheets.push_back(std::move(sheet));
  return Sheet(SheetCount() - 1);
}

namespace {

// The nth element child of a style list (fonts, fills, borders, cellXfs).
pugi::xml_node NthStyleItem(WorkbookData& d, const char* list, int n) {
  // Nodes other than elements are skipped just as in AddStyleItem, so both count positions alike.
  int i = 0;
  for (auto child : d.StyleList(list).children()) {
    if (child.type() != pugi::node_element) continue;
    if (i++ == n) return child;
  }
  return {};
}

// The style number in `to` of style `xf` of `from`: the font, fill, border and number format copied over.
int CopiedXf(WorkbookData& from, WorkbookData& to, int xf, std::map<int, int>& done) {
  // Style numbers are positions in one workbook's lists and mean nothing in another. The xf is
  // copied to a scratch document and its references are redirected to items added to the target:
  // if font 3 of the source ends up as font 7 there, fontId becomes 7. `done` remembers each
  // result, so a style used by many cells is converted once.
  if (xf <= 0) return 0;
  if (auto it = done.find(xf); it != done.end()) return it->second;
  pugi::xml_document scratch;
  auto source = from.Xf(xf);
  // A number the source does not define becomes the default style.
  if (!source) return done[xf] = 0;
  auto copy = scratch.append_copy(source);
  const struct {
    const char* attr;
    const char* list;
  } parts[] = {{"fontId", "fonts"}, {"fillId", "fills"}, {"borderId", "borders"}};
  for (const auto& part : parts) {
    auto attr = copy.attribute(part.attr);
    if (!attr) continue;
    auto item = NthStyleItem(from, part.list, attr.as_int(0));
    attr = item ? to.AddStyleItem(part.list, item) : 0;
  }
  if (auto fmt = copy.attribute("numFmtId")) {
    const int id = fmt.as_int(0);
    // Ids below 164 mean the same in both workbooks and can stay. Custom ones are looked up by
    // their code, which is available because from.Xf above has loaded the source's styles.
    if (id >= 164) fmt = to.NumberFormatId(from.NumberFormatCode(id));
  }
  // The named cell style of the source workbook does not exist here: the cell takes the normal one.
  if (auto parent = copy.attribute("xfId")) parent = 0;
  return done[xf] = to.AddStyleItem("cellXfs", copy);
}

}  // namespace

// Copies the sheet's XML into a new sheet, then translates what refers to the source workbook:
// styles are renumbered and shared strings become inline text.
Worksheet* Workbook::AddSheetCopy(Workbook& fromBook, int sheetIndex, const QString& name) {
  WorkbookData& d = *data_;
  WorkbookData& from = *fromBook.data_;
  // Loaded before AddSheet, so a source sheet that cannot be read leaves this workbook unchanged.
  // The reference outlives the growing sheet list, as the list holds pointers to the sheets.
  SheetData& source = from.Sheet(sheetIndex);
  Worksheet* added = AddSheet(name);
  SheetData& sheet = *d.sheets.back();
  // Replaces the template AddSheet has loaded. The handles in sheetData and the row index still
  // belong to the old document, so both are renewed below.
  sheet.xml.doc = std::make_unique<pugi::xml_document>();
  sheet.xml.doc->append_copy(source.xml.doc->document_element());
  sheet.xml.dirty = true;
  auto root = sheet.xml.doc->document_element();
  // Parts of the source package the sheet refers to through its relationships stay behind.
  for (const char* child : {"drawing", "legacyDrawing", "legacyDrawingHF", "hyperlinks", "tableParts", "picture",
                            "oleObjects", "controls"})
    while (auto node = root.child(child)) root.remove_child(node);
  // Two selected tabs would open as a group in Excel, where typing into one sheet changes both.
  for (auto view : root.child("sheetViews").children("sheetView")) view.remove_attribute("tabSelected");
  sheet.sheetData = SheetChild(root, "sheetData", true);

  // Shared by columns, rows and cells, so a style found in several of them is converted once.
  std::map<int, int> xfs;
  // Collected up front, because reaching the nth sibling for each text cell would walk the list
  // again and again.
  std::vector<pugi::xml_node> strings;
  if (from.sst) {
    for (auto si : from.sst.doc->document_element().children("si")) strings.push_back(si);
  }
  for (auto col : root.child("cols").children("col"))
    if (auto style = col.attribute("style")) style = CopiedXf(from, d, style.as_int(0), xfs);
  for (auto row : sheet.sheetData.children("row")) {
    if (auto style = row.attribute("s")) style = CopiedXf(from, d, style.as_int(0), xfs);
    for (auto cell : row.children("c")) {
      if (auto style = cell.attribute("s")) {
        const int now = CopiedXf(from, d, style.as_int(0), xfs);
        if (now == 0) cell.remove_attribute("s");
        else style = now;
      }
      // Other cell types hold their value themselves and can stay as copied.
      if (std::string_view(cell.attribute("t").value()) != "s") continue;
      const int index = std::atoi(cell.child_value("v"));
      cell.remove_child("v");
      cell.attribute("t") = "inlineStr";
      auto is = cell.append_child("is");
      // With "12" in v, the children of the 13th entry are copied, so formatted runs survive. An
      // index outside the table leaves an empty text.
      if (index >= 0 && index < static_cast<int>(strings.size()))
        for (auto part : strings[static_cast<size_t>(index)].children()) is.append_copy(part);
    }
  }
  // Has to come after the document was replaced and sheetData set, since it stores handles to
  // these nodes.
  d.IndexRows(sheet);
  return added;
}

// A bad index, a values-only workbook or a name with nothing left after cleaning is ignored
// without an error.
void Workbook::RenameSheet(int index, const QString& wanted) {
  if (index < 0 || index >= SheetCount() || data_->valuesOnly) return;
  WorkbookData& d = *data_;
  const QString name = CleanSheetName(wanted);
  if (name.isEmpty()) return;
  SheetData& sheet = *d.sheets[static_cast<size_t>(index)];
  const QString old = sheet.name;
  auto root = d.Doc(d.workbook).document_element();
  // The position in the XML equals the index, because Load and AddSheet add sheets to both lists
  // in the same order.
  int i = 0;
  for (auto s : root.child("sheets").children("sheet"))
    if (i++ == index) s.attribute("name") = U8(name).c_str();
  // Defined names refer to sheets by name.
  auto quote = [](const QString& n) { return QStringLiteral("'%1'!").arg(QString(n).replace('\'', QLatin1String("''"))); };
  for (auto dn : root.child("definedNames").children("definedName")) {
    QString text = Q(dn.child_value());
    // References occur quoted and unquoted; both get the quoted new name. Renaming Old to New
    // turns `Old!$A$1` into `'New'!$A$1`, and an apostrophe in a name is doubled, as the formula
    // syntax demands.
    text.replace(quote(old), quote(name)).replace(old + QLatin1Char('!'), quote(name));
    dn.text().set(U8(text).c_str());
  }
  sheet.name = name;
  // The folded names still contain the old one, so AddSheet has to build the set again.
  d.sheetNamesKnown = false;
  d.workbook.dirty = true;
}

// A negative sheetIndex looks for a name valid in the whole workbook, another value for one local
// to that sheet; neither falls back to the other. Names are compared without case, and the result
// is the formula text as stored, or empty if there is none.
QString Workbook::DefinedName(const QString& name, int sheetIndex) const {
  if (!data_->workbook.doc) return QString();
  auto root = data_->workbook.doc->document_element();
  for (auto dn : root.child("definedNames").children("definedName")) {
    const bool local = static_cast<bool>(dn.attribute("localSheetId"));
    if (Q(dn.attribute("name").value()).compare(name, Qt::CaseInsensitive) != 0) continue;
    if (sheetIndex < 0 ? !local : (local && dn.attribute("localSheetId").as_int(-1) == sheetIndex))
      return Q(dn.child_value());
  }
  return QString();
}

}  // namespace xlsx
