// Register sheets in a workbook: the styled head of a register (title, column captions with their groups and
// numbers, print titles, frozen panes, margins, orientation and print scale), its cells styled by part, and saving
// a workbook under the first free numbered name of the "Txt" folder. All work on the first sheet.
#pragma once

#include "common/report_desc.h"
#include "platform/xlsx/workbook.h"
#include "reports/reestr_model.h"

#include <QChar>
#include <QString>
#include <map>
#include <memory>
#include <tuple>

// Cells of one part, alignment and number format look alike: the first one is styled, the others take its style
// number. One cache per workbook.
using TRegisterStyles = std::map<std::tuple<ushort, int, int>, int>;

// Saves under TxtFilePath(base, "xls", n) for n from 0 to 99 (an ".xls" name is written as ".xlsx"), the first
// that can be written; fileName gets the name written, or the last name tried when none could be. False then.
bool SaveWorkbookNumbered(xlsx::Workbook& book, const QString& base, QString& fileName);
// Releases the workbook; false, which callers keep as their "workbook made" flag.
bool ResetWorkbook(std::unique_ptr<xlsx::Workbook>& book);
// Writes the head of a register on the first sheet (a new workbook when there is none); the head-row count is
// written into the layout. True.
bool WriteRegisterHeader(std::unique_ptr<xlsx::Workbook>& book, const TArrInfoColumn& columns,
                         const TReportDefine& define, TRegisterLayout& layout, TRegisterStyles* styles = nullptr);
// One cell of part 't' (head), 'i' (items) or 'r' (results): font, fill, thin borders, alignment and number
// format (0 general, 1 "0", 2 "0.00") of the part; a value of type "N" as a number when it reads as one.
void WriteRegisterCell(xlsx::Workbook& book, const TReportDefine& define, QChar part, int row, int column,
                       const QString& value, const QString& dataType, int align, int numberFormat,
                       TRegisterStyles* styles = nullptr);
// The number format of a column: 1 for "N" without decimals, 2 for "N" with two, else 0.
int RegisterNumberFormat(const TInfoColumn& column);
