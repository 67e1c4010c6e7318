// Test workbooks in the shape of the state system's upload templates, written from a description: sheets by
// position and name (hidden ones among them), header texts, data rows from a start row, and stand-ins for what real
// templates carry (a merged header, a custom number format, pre-formatted empty rows, a list validation fed from a
// hidden sheet through a defined name, a formula with its calcChain.xml, rich-text strings). Strings go to the
// shared-string table, or inline into the cells for the variant that has no table.
#pragma once

#include <QString>
#include <utility>
#include <vector>

namespace testing_support {

struct BookRun {
    QString text;
    bool bold = false;
};

struct BookSheet {
    QString name;
    bool hidden = false;
    std::vector<std::pair<QString, QString>> texts;             // reference -> text (headers and values)
    std::vector<std::pair<QString, std::vector<BookRun>>> rich;  // reference -> rich text
    std::vector<std::pair<QString, double>> numbers;            // reference -> number, custom format "0.000"
    std::vector<std::pair<QString, QString>> formulas;          // reference -> formula without "=" (with calcChain)
    QString mergedHeader;                                       // a merged range, e.g. "A1:C1"
    int formattedRowFrom = 0, formattedRowTo = 0;               // 1-based rows of bordered empty cells A..E
    std::vector<std::pair<QString, QString>> validations;       // range -> defined name of the list
};

struct BookDescription {
    std::vector<BookSheet> sheets;
    std::vector<std::pair<QString, QString>> definedNames;  // name -> "'Sheet'!$A$1:$A$3"
    bool inlineStrings = false;
};

// Writes the workbook to path (throws std::runtime_error when it cannot).
void WriteBook(const BookDescription& book, const QString& path);

// The layout most exchange tests use: a visible "Данные" sheet with a merged two-row header, a start row 3,
// pre-formatted rows 3-10, a formula, a rich-text note; a hidden "Справочник" sheet feeding a validation of column
// C through the defined name "Kinds".
BookDescription StandardTemplateBook(bool inlineStrings = false);

// The state system's meter template: sheet "Сведения о ПУ" with the header texts of row 1 (A1..E1, AD1, AE1 and the
// columns between), a bordered empty block in rows 2-6, and a hidden list sheet that the export must carry over.
BookDescription MeterTemplateBook();

// The result workbooks the state system sends back, one per reader of the import (the reader's index 0..5), with the
// header cells the reader checks and the sheets it reads (the premises reader: houses on sheet 1, non-residential
// premises on sheet 5, residential ones on sheet 10); tests add their rows.
BookDescription ResultBook(int reader);
// A payment-document template of one of the four layouts ("11.9.0.2", "11.9.7.1", "12.2.2.21", "13.1.0.3"), told
// apart as the state system's files tell them: 13.1.0.3 by its first sheet "Раздел 1" (and nine sheets or more, the
// ninth taking a row per document), the others by the header cells I2 and O2 of "Разделы 1-2". "Разделы 3-6" is
// second; "Услуги исполнителя" (register B, name C, code D from row 2) stands at position 4, after a hidden sheet
// of lists. Stand-ins of real templates: a merged title, bordered empty rows on the line sheet, a list validation
// through a defined name, a formula, a rich-text note.
struct PdProvider {
    QString reg, code, name;
};
BookDescription PdTemplateBook(const QString& version, const std::vector<PdProvider>& providers);

}  // namespace testing_support
