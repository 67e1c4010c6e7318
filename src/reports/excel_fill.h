// Filling Excel templates: the marker words of report items found in the first sheet of a template, a cell's
// rich-text runs kept right when a marker inside it is replaced, saving a workbook under the first free numbered
// name, and the styled head and cells of a register sheet. The report runner, the record editor's report output
// and the register builder share them.
//
// Rich-text runs of a cell travel as one text, one run after the other, each written as first character
// position, "-", last character position, "(", font description, ")" and ";". Positions count characters of the
// cell text from 1 and are inclusive. The font description is our workbook's description of the run's font
// (style letters, colour, size, font name, each ended by ";") and may itself contain ";".
#pragma once

#include "common/report_desc.h"
#include "platform/xlsx/workbook.h"

#include <QList>
#include <QString>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

// One run of a cell's rich text.
struct TInfoFormat {
    qint32 First = 0;
    qint32 Last = 0;
    QString Font;
    bool operator==(const TInfoFormat&) const = default;
};
using TArrInfoFormat = QList<TInfoFormat>;

// One marker cell found in a template.
struct TInfoCells {
    QString Marker;        // the item's name as written in the item list
    quint16 Item = 0;      // index of the item in the report's item list
    quint16 Row = 0;       // sheet row (from 0)
    quint16 Column = 0;    // sheet column (from 0)
    quint16 Position = 0;  // 0: the whole cell is the marker; else the marker's position in the cell text (from 1)
    TArrInfoFormat Runs;   // the cell's runs as found in the template
};
using TArrInfoCells = QList<TInfoCells>;

// Of a text of two numbers joined by "-": the first for part 1, the second (read from at most 10 characters after
// "-") for part 2; 0 without "-", for another part or for a number that does not read.
qint32 ParseRunBound(const QString& text, int part);
// The runs of a runs text. Characters outside parentheses other than digits and "-" are skipped.
void ParseCellRuns(const QString& text, TArrInfoFormat& runs);
// The runs text of runs.
QString CellRunsText(const TArrInfoFormat& runs);
// The runs after replacing Marker by Value at its first occurrence (ignoring case) from character From (1-based)
// of CellText: the runs after it move by the difference in length. RunsText unchanged when it is empty or the
// marker does not occur.
QString AdjustCellRuns(const QString& cellText, const QString& runsText, const QString& marker, const QString& value,
                       int from = 1);
// Replaces every occurrence of Marker in the cell text by Value, ignoring case, moving the runs along for each;
// a value that holds the marker is not searched again.
void ReplaceMarkerInCell(QString& cellText, QString& runsText, const QString& marker, const QString& value);
// Records the markers of one template cell (see the rules in excel_fill.cpp); true when one was recorded.
bool MatchTemplateCell(const QString& cellText, const QString& runsText, int row, int column, TArrInfoCells& cells,
                       const TArrInfoColumn& items);
// All marker cells of the first sheet, row by row over its used area.
void ScanTemplateCells(xlsx::Workbook& book, const TArrInfoColumn& items, TArrInfoCells& cells);

// ---- between the runs text and our workbook's runs
// The description of a run's font.
QString RunFontText(const xlsx::TextRun& run);
// The runs text of a cell's runs: empty for plain text (one run without a font).
QString CellRunsTextOf(const std::vector<xlsx::TextRun>& runs);
// The runs of a cell text cut at the runs text's bounds; each run takes the font of the template run with the same
// description (kept as the template wrote it), characters outside every run take the cell's font.
std::vector<xlsx::TextRun> CellRunsFromText(const QString& cellText, const QString& runsText,
                                            const std::vector<xlsx::TextRun>& templateRuns);

// Saves under TxtFilePath(Base, "xls", n) for n = 0..99 (written as ".xlsx"; the "Txt" folder is made when it is
// missing), the first that can be written; FileName gets the name written. False, with FileName the last name tried, when none of the 100 could be
// written: nothing was saved.
bool SaveWorkbookNumbered(xlsx::Workbook& book, const QString& base, QString& fileName);
// Drops the workbook; false (the callers' "workbook made" flag).
bool ResetWorkbook(std::unique_ptr<xlsx::Workbook>& book);

// ---- register sheets
// The header of a register sheet and what the register builder adds to it.
struct TRegisterSheet {
    TReportDefine Define;
    bool Groups = false;    // some column has a group caption
    int HeadRows = 0;       // written by WriteRegisterHeader
    double CharWidth = 7;   // width of one character of the items' font in pixels
    double PixelsPerInch = 96;
    QString Addition1, Addition2;  // title additions
    bool NoAdditions = false;      // suppresses them
    int PrintScale = 100;          // written by WriteRegisterHeader
};
// Cells of one part, alignment and number format look alike: the first one written is styled, the others take its
// style number, which keeps a sheet of many thousand rows quick to write. One cache per workbook.
using TRegisterStyles = std::map<std::tuple<QString, int, int>, int>;
// The first sheet named after "List", its page head, print titles, frozen head rows, margins, orientation and
// scale (printed one page wide), the title and the column captions (with group captions and numbers). Makes the
// workbook when there is none. True.
bool WriteRegisterHeader(std::unique_ptr<xlsx::Workbook>& book, const TArrInfoColumn& columns, TRegisterSheet& sheet,
                         TRegisterStyles* styles = nullptr);
// One styled cell of part "t" (title), "i" (item lines) or "r" (results): font, fill, thin borders, alignment
// (0 left, 1 centre, 2 right) and number format (0 general, 1 "0", 2 "0.00"); a value of type "N" as a number when
// it reads as one. With a style cache, cells alike share one style.
void WriteRegisterCell(xlsx::Workbook& book, const TRegisterSheet& sheet, const QString& part, int row, int column,
                       const QString& value, const QString& dataType, int align, int numberFormat,
                       TRegisterStyles* styles = nullptr);
// The number format of a register column: 1 for "N" without decimals, 2 for "N" with two, else 0.
int RegisterNumberFormat(const TInfoColumn& column);
