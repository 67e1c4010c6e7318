// The output of a register run: rich-text tables, a page of rows each with its page head, shown in the document
// window (and written from there as RTF, DOCX or PDF), or an Excel sheet with its styled head, saved under a
// numbered name of the "Txt" folder.
#pragma once

#include "common/report_desc.h"
#include "platform/richdoc/document.h"
#include "reports/reestr_model.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

struct TReestrOutput {
    TReportDefine Define;
    TRegisterLayout Layout;
    TArrInfoColumn Columns;
    const std::vector<TReestrRow>* Rows = nullptr;  // sorted
    QString OrgName;
    QString KeyText;
    QString PeriodCaption;
    double StartTime = 0;
    // The text of a cell; FormattedValue when not set.
    std::function<QString(const TInfoColumn&, const TReestrCell&, int rowNumber)> CellText;
    QString CellTextOf(const TInfoColumn& column, const TReestrCell& cell, int rowNumber) const {
        return CellText ? CellText(column, cell, rowNumber) : FormattedValue(column, cell, rowNumber);
    }    // The page heading of a rich-text page: Title (the caption with the organisation, the key and the period) by
    // default; a heading template's document in its place; None for a bare table (a text result shown as a table).
    enum class PageHeading { Title, Template, None };
    PageHeading Heading = PageHeading::Title;
    const richdoc::Document* HeadingTemplate = nullptr;  // with PageHeading::Template
    // Called every 10 rows (and at the last) while a document is built, with the rows done and their count; true
    // stops the build.
    std::function<bool(int done, int total)> Step;
};

// The groups flag and the width of a character of the items' font; call before writing.
void PrepareLayout(TReestrOutput& out);
// Head rows of the rich-text table: the caption row, a group row with groups, a numbers row with "numcolumns".
int RichHeadRows(const TReestrOutput& out);
// The line over a page's title (the run's date and time, the sheet number) and the title's paragraphs (the caption
// with the organisation, the key, the period).
QString RegisterPageLine(const TReestrOutput& out, int page);
QStringList RegisterTitles(const TReestrOutput& out);

// The register as rich text: one table per page, each after its page head; the results row on the last page.
// Page breaks stand between the pages. Nullptr when Step stopped the build.
std::unique_ptr<richdoc::Document> BuildRegisterDocument(const TReestrOutput& out);
// The head of the register with one item row reading "inf" and a results row reading "res" (the builder's View
// page); widthMm gets the table's width.
std::unique_ptr<richdoc::Document> BuildRegisterPreview(const TReestrOutput& out, double* widthMm = nullptr);
// The register as a workbook, saved under the first free numbered name of base; the name written, empty when no
// name could be written.
QString WriteRegisterWorkbook(const TReestrOutput& out, const QString& base);
// The page settings of a register document: orientation, margins, read-only.
void ApplyRegisterPage(richdoc::Document& doc, const TReportDefine& define);
