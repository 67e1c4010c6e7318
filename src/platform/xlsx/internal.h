// Inner state of a workbook shared by the workbook and sheet code: the package, the XML parts it has parsed, the
// row index of each loaded sheet and the style helpers.
#pragma once

#include "platform/read_limits.h"
#include "platform/xlsx/package.h"
#include "platform/xlsx/workbook.h"

#include <QTemporaryDir>

#include <pugixml.hpp>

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

// Fills a new workbook with the values of an old binary Excel file (throws Error).
void ReadBiffValues(const QString& fileName, Workbook& book);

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
