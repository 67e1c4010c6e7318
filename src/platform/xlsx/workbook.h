// Our OOXML workbook: opens an .xlsx file (or makes a new one), reads and writes cells, styles, merges, sizes,
// page set-up, comments, pictures and hyperlinks, and saves under a name of the caller's choice. Parts that were
// not changed are carried over byte for byte; only the sheets, the shared strings and the styles that changed are
// written again (with the content types and relationships when parts are added). Rows, columns and sheets are
// counted from 0 in this interface; references such as "AD12" use the workbook's own 1-based row numbers.
#pragma once

#include "platform/xlsx/package.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QImage;
namespace readapart {
struct SheetPicture;
}

namespace xlsx {

class Worksheet;
struct WorkbookData;
struct ReaderSource;

// Column letters of a 0-based column index ("A", "Z", "AA", "AD"...), and back (-1 when not letters).
QString ColumnName(int column);
int ColumnIndex(const QString& letters);
// "AD12" for row 11, column 29; and back (false for a text that is not a cell reference; "$" signs are allowed).
QString CellReference(int row, int column);
bool ParseCellReference(const QString& reference, int& row, int& column);

enum class CellKind { Empty, Text, Number, Date, Boolean, Error };

struct CellValue {
  CellKind kind = CellKind::Empty;
  QString text;          // Text and Error
  double number = 0;     // Number; Date as a day count from 30.12.1899 (whatever the workbook's date system)
  bool boolean = false;  // Boolean
  QString formula;       // the cell's formula without "=", empty when it has none
  // The value as a text: numbers in their shortest exact form with ".", dates "dd.mm.yyyy" (with " hh:mm:ss"
  // when there is a time), booleans "TRUE"/"FALSE".
  QString ToText() const;
};

// The shortest text that reads back as exactly this double, with "." as decimal separator ("0.1", "5", "1e+20").
QString NumberText(double value);

struct Range {
  int firstRow = 0, firstColumn = 0, lastRow = -1, lastColumn = -1;
  bool IsEmpty() const { return lastRow < firstRow || lastColumn < firstColumn; }
};

// Formatting addresses a cell, a whole row or a whole column. A row or column takes the style itself (so that new
// cells in it inherit it) and passes it to the cells it already has.
struct StyleTarget {
  enum Kind { Cell, Row, Column } kind = Cell;
  int row = 0, column = 0;
  static StyleTarget At(int row, int column) { return {Cell, row, column}; }
  static StyleTarget WholeRow(int row) { return {Row, row, 0}; }
  static StyleTarget WholeColumn(int column) { return {Column, 0, column}; }
};

// Colours are 0xRRGGBB.
struct FontSpec {
  std::optional<QString> name;
  std::optional<double> size;
  std::optional<uint32_t> color;
  std::optional<bool> bold, italic, underline, strikeOut;
};

// A run of a cell's rich text: its characters and font. `properties` keeps the run's font as the file writes it
// (the run-properties element), so a run read from a template is written back unchanged; a run without it takes
// `font`, and a run with neither the cell's font.
struct TextRun {
  QString text;
  FontSpec font;
  std::string properties;
};

// Fill patterns and border styles are numbered as the binary spreadsheet format numbers them (fill: 0 none,
// 1 solid, 2 50% grey ... 18 6.25% grey; border: 0 none, 1 thin ... 13 slanted dash-dot).
QString FillPatternName(int pattern);
QString BorderStyleName(int style);

enum class HAlign { General, Left, Center, Right, Fill, Justify };
enum class VAlign { Top, Center, Bottom, Justify };

struct AlignSpec {
  std::optional<HAlign> horizontal;
  std::optional<VAlign> vertical;
  std::optional<int> rotation;  // 0-180 as in the format, 255 for stacked letters
  std::optional<bool> wrap;
};

enum class HyperlinkKind { Auto, Url, File, Unc, CurrentWorkbook };

struct PageSetup {
  std::optional<bool> landscape;
  std::optional<int> paperSize;
  std::optional<double> leftMargin, rightMargin, topMargin, bottomMargin, headerMargin, footerMargin;  // inches
  std::optional<int> scale;            // percent; with fit-to-pages off
  std::optional<int> fitWidth, fitHeight;  // pages; switch fit-to-pages on
  std::optional<int> firstPageNumber;
  std::optional<bool> blackAndWhite, draft, gridLines, headings, centerHorizontally, centerVertically;
  std::optional<QString> header, footer;  // whole texts with the format's &L &C &R sections
};

class Worksheet {
 public:
  QString Name() const;
  int Index() const { return index_; }

  // Used range: from the first to the last row and column holding a cell; empty for a sheet without cells.
  Range UsedRange() const;

  CellValue Value(int row, int column) const;
  CellValue Value(const QString& reference) const;
  // Calls visit(row, column) for each cell the sheet holds, row by row and left to right; the time follows the
  // cells, not the used range.
  void VisitCells(const std::function<void(int row, int column)>& visit) const;

  // The runs of a text cell (one run without font for plain text; none for other cells) and a rich text.
  std::vector<TextRun> RichText(int row, int column) const;
  void SetRichText(int row, int column, const std::vector<TextRun>& runs);

  void SetText(int row, int column, const QString& text);
  void SetNumber(int row, int column, double value);
  void SetBoolean(int row, int column, bool value);
  // A date (day count from 30.12.1899); the cell keeps a date format it has, else gets "dd.mm.yyyy" (with the
  // time when the value has one).
  void SetDate(int row, int column, double value);
  void SetFormula(int row, int column, const QString& formula);  // without "="; computed when the file is opened
  void Clear(int row, int column);
  void SetText(const QString& reference, const QString& text);
  void SetNumber(const QString& reference, double value);
  void SetDate(const QString& reference, double value);

  // Number format by its code ("" and "General" are format 0, built-in codes keep their numbers, other codes get
  // a custom number from 164 on, shared when equal), or by format number.
  void SetNumberFormat(const StyleTarget& target, const QString& code);
  void SetNumberFormatId(const StyleTarget& target, int id);
  QString NumberFormat(int row, int column) const;
  void SetFont(const StyleTarget& target, const FontSpec& font);
  void SetFill(const StyleTarget& target, uint32_t color, int pattern);
  void SetBorders(const StyleTarget& target, uint32_t color, int style);
  void SetAlignment(const StyleTarget& target, const AlignSpec& align);
  // Reads back the effective font, fill and alignment of a cell (for checks and for callers that copy styles).
  FontSpec Font(int row, int column) const;
  AlignSpec Alignment(int row, int column) const;
  QString FillPattern(int row, int column) const;  // the format's pattern name, "none" without a fill

  // The style a cell shows (its style number; 0 the default), and a cell given a style number another cell of the
  // workbook shows: callers that write many cells alike style one of them and copy its number to the others.
  int CellStyle(int row, int column) const;
  void SetCellStyle(int row, int column, int style);

  void Merge(const Range& range);
  void Unmerge(const Range& range);  // removes the merged ranges that overlap the range
  std::vector<Range> Merges() const;

  double ColumnWidth(int column) const;  // in characters
  void SetColumnWidth(int column, double width);
  double RowHeight(int row) const;       // in points
  void SetRowHeight(int row, double height);

  // Empty rows or columns inserted before `at` (count > 0) or deleted from it (count < 0); cells, merged ranges
  // and row or column formats below or right of it move. Formulas are not rewritten.
  void InsertRows(int at, int count);
  void InsertColumns(int at, int count);
  // Copies rows first..last (values, formats, rich text, heights and the merged ranges inside them) to the rows
  // starting at `to`, replacing what those rows held. Shared formulas are copied as their computed values.
  void CopyRows(int first, int last, int to);

  void SetPageSetup(const PageSetup& setup);
  // The header (or footer) text as stored, with its &L &C &R sections; empty when the sheet has none.
  QString HeaderFooterText(bool footer) const;
  void SetPrintTitleRows(int firstRow, int lastRow);
  void AddPrintArea(const Range& range);
  void AddPageBreak(int row, int column);  // a break above row `row` when row > 0 and left of column when > 0
  void FreezePanes(int rows, int columns);
  void SetPageBreakPreview(bool on);
  void SetShowZeros(bool on);

  void SetComment(int row, int column, const QString& text, const QString& author = QString(),
                  double widthPt = 0, double heightPt = 0);
  QString Comment(int row, int column) const;
  // Places a PNG (or any image Qt can read, stored as PNG) at the cell; stretched over the cell, or at its own
  // size (its pixels at the resolution it gives, 96 per inch when none). The file comes from outside: it is
  // decoded in the program's reader (platform/read_apart.h), and only its PNG bytes and its size reach the
  // program. Throws Error for a file that is not an image, readlimits::Refusal for one the reader refused or
  // failed at.
  void AddPicture(int row, int column, const QString& fileName, bool stretchToCell);
  // The same for a picture held in memory (PNG, JPEG, BMP...), decoded in the reader as well.
  void AddPictureData(int row, int column, const QByteArray& picture, bool stretchToCell);
  // The same for a picture the program made itself (a bar code, a document's picture), stored as PNG.
  void AddImage(int row, int column, const QImage& image, bool stretchToCell);
  void SetHyperlink(int row, int column, const QString& address, HyperlinkKind kind);
  QString Hyperlink(int row, int column) const;

 private:
  friend class Workbook;
  friend struct WorkbookData;
  Worksheet(WorkbookData* book, int index) : book_(book), index_(index) {}
  void PlacePicture(int row, int column, const readapart::SheetPicture& picture, bool stretchToCell);
  WorkbookData* book_;
  int index_;
};

class Workbook {
 public:
  Workbook();
  ~Workbook();
  Workbook(const Workbook&) = delete;
  Workbook& operator=(const Workbook&) = delete;

  // A new workbook with one sheet "Sheet1".
  static std::unique_ptr<Workbook> Create();
  // Opens an .xlsx file. An .xls file is converted through LibreOffice when it is installed; without it only its
  // values are read, and Warning() says so. Throws Error for a file that cannot be read.
  static std::unique_ptr<Workbook> Open(const QString& fileName);
  // The values of an old binary (.xls) workbook as a new workbook, read without LibreOffice (with the warning).
  static std::unique_ptr<Workbook> OpenOldValues(const QString& fileName);
  // A workbook read for its values, as Open reads it but parsed in the program's reader, a child process behind
  // the system's limits (readchild::Run), every sheet read: its sheets' names, hidden flags and cells (values and
  // formulas, as Worksheet::Value, UsedRange and VisitCells give them), held compactly. Any other use of its
  // sheets, saving and adding sheets throw Error. Throws readlimits::Refusal for a file refused by the budget or
  // whose reader died or passed a limit, Error for one that is no workbook.
  static std::unique_ptr<Workbook> OpenValues(const QString& fileName);
  // A workbook read for a script (OPENXLS) in the reader as OpenValues reads it, with its sheets' sizes as well
  // (ColumnWidth and RowHeight answer); an old binary workbook is converted by LibreOffice only when mayConvert.
  // Reading its cells, used range, sizes and sheets needs nothing more; any other use needs OpenWhole.
  static std::unique_ptr<Workbook> OpenInReader(const QString& fileName, bool mayConvert);
  // Whether the workbook holds only what the reader sent (OpenValues, OpenInReader).
  bool ReadInReader() const;
  // The workbook whole, to be changed and saved: a workbook read in the reader by OpenInReader is replaced by
  // the workbook opened again from the file it was read from (after the reader read it without harm), in the
  // program, under the read's budget, every sheet read; any other workbook stays as it is. Throws as Open does,
  // the workbook then left as it was.
  static void OpenWhole(std::unique_ptr<Workbook>& book);
  // Opens a workbook as Open does, after the reader has read it whole behind the system's limits and its counts
  // (sheets, cells, strings, parsed markup) have passed the read's budget: for templates and other workbooks
  // from outside that are changed and saved. Throws readlimits::Refusal for a file refused by the budget or whose
  // reader died or passed a limit, Error for one that is no workbook.
  static std::unique_ptr<Workbook> OpenChecked(const QString& fileName);
  // The reader's side of OpenValues and OpenInReader: reads the workbook (an old binary one for its values alone)
  // and writes its values (with its sheets' sizes when withSizes) as frames to the standard output; and of
  // OpenChecked: reads it whole and writes its counts. Each gives the process's exit code.
  static int WriteValues(const QString& fileName, bool oldBinary, bool withSizes = false);
  static int WriteCounts(const QString& fileName, bool oldBinary);

  // Saves the workbook. A name ending in ".xls" is written as XLSX under the ".xlsx" name; the result is the name
  // actually written. Throws Error; a failed save leaves nothing under the target name.
  QString Save(const QString& fileName);
  // The name a save under fileName writes.
  static QString SavedName(const QString& fileName);

  // What the caller should tell the user about the opened file (an old workbook read without its formatting);
  // empty normally.
  QString Warning() const;

  int SheetCount() const;
  // Sheets in tab order, hidden ones counted; nullptr when there is none at that position or of that name
  // (names are compared without case, as the spreadsheet programs do).
  Worksheet* Sheet(int index);
  Worksheet* Sheet(const QString& name);
  Worksheet* AddSheet(const QString& name);
  // A copy of a sheet of another workbook added as the last sheet: its cells (texts as inline strings), formats,
  // merged ranges, column widths, row heights and page set-up, its styles added to this workbook's. Pictures,
  // comments, hyperlinks and other parts the sheet refers to are not copied.
  Worksheet* AddSheetCopy(Workbook& from, int sheetIndex, const QString& name);
  void RenameSheet(int index, const QString& name);
  bool IsHidden(int index) const;
  bool Uses1904Dates() const;
  // Name and text of a defined name (global, or of a sheet when sheetIndex >= 0); empty when absent.
  QString DefinedName(const QString& name, int sheetIndex = -1) const;

 private:
  static std::unique_ptr<Workbook> ReadValuesFrom(ReaderSource&& source, bool forScript);
  std::unique_ptr<WorkbookData> data_;
};

// Whether LibreOffice can be run for conversions, and a conversion of one file to another format ("xlsx", "xls",
// "csv") into a folder; the result is the written file. Throws Error (with a clear text when LibreOffice is not
// installed). A private profile folder keeps parallel runs apart.
bool LibreOfficeAvailable();
QString ConvertWithLibreOffice(const QString& fileName, const QString& format, const QString& outFolder,
                               int timeoutMs = 180000);

}  // namespace xlsx
