// Inner state of a workbook shared by the workbook and sheet code: the package, the XML parts it has parsed, the
// row index of each loaded sheet and the style helpers.
#pragma once

#include "platform/read_limits.h"
#include "platform/xlsx/package.h"
#include "platform/xlsx/workbook.h"

#include <QTemporaryDir>

#include <pugixml.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace xlsx {

extern const char* const kMainNs;
extern const char* const kRelNs;
extern const char* const kPkgRelNs;

std::string U8(const QString& text);
QString Q(const char* text);
std::string Serialize(const pugi::xml_node& node, bool whole_document);
// Parses a part; throws Error for a part that is not well-formed XML.
void ParseXml(pugi::xml_document& doc, const std::string& data, const std::string& part);
// The same for a part read from the package, whose text the document takes over (data is left empty); with
// embedTexts an element's text is kept as its value rather than as a node of its own.
void ParseXmlTaking(pugi::xml_document& doc, std::string&& data, const std::string& part, bool embedTexts);
// Parses a piece of a part's markup (a run of elements, as the rows of a sheet) into doc, texts embedded as
// ParseXmlTaking embeds them; false for a piece that is not well-formed.
bool ParseFragment(pugi::xml_document& doc, const char* data, size_t size);
// Removes characters XML cannot carry and escapes texts that look like the format's "_xHHHH_" escapes.
QString CleanText(const QString& text);
// The text of a string item (<si> or <is>): plain text, or the runs joined; "_xHHHH_" escapes decoded.
QString StringItemText(const pugi::xml_node& item);
std::string CellRef8(int row, int column);
// Whether a number format shows dates or times: built-in format numbers, and format codes.
bool IsDateFormatId(int id);
bool IsDateFormatCode(const QString& code);
bool ParseRef8(const char* text, int& row, int& column);
// Child of a worksheet root at its schema position, made when missing and `create`.
pugi::xml_node SheetChild(pugi::xml_node root, const char* name, bool create);
// The directory of a part ("xl/worksheets/sheet1.xml" -> "xl/worksheets/") and a relationship target resolved
// against it; the relationships part of a part.
std::string PartDir(const std::string& part);
std::string ResolveTarget(const std::string& dir, const std::string& target);
std::string RelsPartOf(const std::string& part);
std::string RelativeTarget(const std::string& fromPart, const std::string& toPart);

// The value of a cell's node as Worksheet::Value gives it.
CellValue NodeValue(WorkbookData& d, pugi::xml_node cell);

// Fills a new workbook with the values of an old binary Excel file (throws Error).
void ReadBiffValues(const QString& fileName, Workbook& book);

// A cell of a workbook opened for its values (Workbook::OpenValues): where it is, its kind and its value; texts
// (and formulas) are numbers into the workbook's texts, the shared strings among them once each.
struct StoredCell {
  int row = 0, column = 0;
  quint32 formula = 0;  // 1 + the formula's number in the texts; 0 without one
  CellKind kind = CellKind::Empty;
  bool boolean = false;
  union {
    double number;
    quint32 text;
  };
  StoredCell() : number(0) {}
};

// The sizes of a sheet of a workbook read in the reader (Workbook::OpenInReader), as ColumnWidth and RowHeight
// read them from its markup: the widths its column ranges give in the file's order, the heights its rows give
// (by row, the last row of a number taken as the sheet index takes it) and the sheet's defaults.
struct SheetSizes {
  struct Columns {
    int first = 0, last = 0;
    double width = 0;
  };
  bool known = false;
  double defaultWidth = 0, defaultHeight = 0;
  std::vector<Columns> columns;
  std::vector<std::pair<int, double>> rows;
  // The defaults and column widths of a worksheet's root element.
  void ReadColumns(pugi::xml_node root);
  double ColumnWidth(int column) const;
  double RowHeight(int row) const;
};

struct RowEntry {
  pugi::xml_node node;
  std::map<int, pugi::xml_node> cells;
};

// An XML part loaded on demand; written back on save when dirty.
struct XmlPart {
  std::string name;
  std::unique_ptr<pugi::xml_document> doc;
  bool dirty = false;
  explicit operator bool() const { return doc != nullptr; }
};

struct SheetData {
  QString name;
  std::string part;
  std::string relId;
  bool hidden = false;
  std::unique_ptr<Worksheet> handle;
  XmlPart xml;
  XmlPart rels;
  pugi::xml_node sheetData;
  std::map<int, RowEntry> rows;
  XmlPart comments, vml, drawing, drawingRels;
  bool vmlUnreadable = false;
  std::vector<StoredCell> values;  // the cells of a workbook opened for its values, by row and column
  SheetSizes sizes;                // its sizes when it was read in the reader for a script
};

struct WorkbookData {
  Package pkg;
  std::unique_ptr<QTemporaryDir> converted;  // holds a LibreOffice conversion while the workbook is open
  XmlPart contentTypes, workbook, workbookRels, styles, sst;
  std::vector<std::unique_ptr<SheetData>> sheets;
  bool date1904 = false;
  QString warning;
  // What reading the file has built so far, over all its parts and sheets.
  readlimits::Budget budget;

  // A workbook opened for its values holds its sheets' cells as StoredCell and the texts they name; it has no
  // package and no parsed parts, and every other use of a sheet throws Error.
  bool valuesOnly = false;
  std::vector<QString> texts;
  // The file a workbook read in the reader is opened from again when it is to be used whole (the converted copy
  // of an old workbook, in `converted`), and whether that is an old workbook read for its values alone.
  QString source;
  bool sourceOldValues = false;
  CellValue StoredValue(const SheetData& sheet, int row, int column) const;

  std::vector<QString> sharedStrings;
  std::unordered_map<QString, int> sharedIndex;  // plain shared strings for reuse, made on the first write
  bool sharedIndexed = false;
  int sstAdded = 0;

  // styles
  std::map<int, QString> numFmts;
  std::map<int, bool> dateXf;  // cache: whether an xf shows a date
  std::map<std::string, std::unordered_map<std::string, int>> styleLists;  // list name -> serialized item -> index
  std::map<std::string, std::pair<int, int>> freeNames;  // FreePartName: pattern -> (removals seen, number found)
  // What adding a sheet or a content type checks, gathered on first use so that adding many is not a scan of all
  // earlier ones each time: the sheet names case-folded (forgotten when a sheet is renamed), the largest sheetId,
  // and the parts that have an Override content type.
  std::unordered_set<QString> foldedSheetNames;
  bool sheetNamesKnown = false;
  int maxSheetId = -1;
  std::unordered_set<std::string> overrideParts;
  bool overridesKnown = false;

  void Load();
  void LoadSheet(SheetData& sheet);
  SheetData& Sheet(int index);
  void IndexRows(SheetData& sheet);
  // Numbers the rows of a sheet's markup (the children of sheetData, or a piece of them) as the format does: a
  // row without a number follows the last one, a cell without a reference the last cell of its row. Calls
  // onRow for each row and onCell for each cell; lastRow carries the numbering from one piece to the next.
  // Throws Refusal for a row or column outside the format's limits.
  static void NumberRows(pugi::xml_node parent, int& lastRow, const std::function<void(int, pugi::xml_node)>& onRow,
                         const std::function<void(int, int, pugi::xml_node)>& onCell);

  // The part parsed on first use; `cells` counts a worksheet's cells and rows against the budget as well.
  pugi::xml_document& Doc(XmlPart& part, bool cells = false);
  XmlPart& Rels(XmlPart& relsPart, const std::string& ofPart);
  std::string AddRelationship(XmlPart& rels, const std::string& type, const std::string& target, bool external);
  pugi::xml_node FindRelationship(XmlPart& rels, const std::string& id);
  void AddOverride(const std::string& part, const char* contentType);
  void AddDefault(const char* extension, const char* contentType);
  std::string FreePartName(const std::string& prefix, const std::string& suffix);
  std::string RelAttrName(pugi::xml_node root);

  // cells
  pugi::xml_node CellNode(SheetData& sheet, int row, int column, bool create);
  RowEntry* Row(SheetData& sheet, int row, bool create);
  void ResetCell(SheetData& sheet, pugi::xml_node cell);
  int SharedString(const QString& text);
  void DropCalcChain();
  void RequestRecalculation();

  // styles
  pugi::xml_node StylesRoot();
  pugi::xml_node StyleList(const char* name);
  int AddStyleItem(const char* listName, const pugi::xml_node& item);
  int NumberFormatId(const QString& code);
  QString NumberFormatCode(int id) const;
  bool IsDateXf(int xf);
  pugi::xml_node Xf(int xf);
  int XfOfCell(SheetData& sheet, int row, int column);
  int ColumnStyle(SheetData& sheet, int column);

  QString SaveTo(const QString& fileName);
};

}  // namespace xlsx
