// Writers of documents: RTF, DOCX, PDF, HTML and plain text.
#pragma once

#include "platform/richdoc/document.h"

#include <QByteArray>
#include <QPageLayout>
#include <QString>
#include <functional>

class QPagedPaintDevice;

namespace richdoc {

// RTF: font and colour tables, character formats, alignment, tables with merges, page breaks, pictures, page
// set-up; text in Windows-1251 with \uN for other characters.
QByteArray ToRtf(const Document& doc);
// DOCX (Office Open XML): paragraphs, runs, tables with merges and borders, pictures, page set-up.
QByteArray ToDocx(const Document& doc);
// The page of a page set-up: A4 in its orientation with the set-up's margins.
QPageLayout PageLayoutOf(const PageSetup& page);

struct PaintOptions {
    // Called before each page is painted with the page number (from 1) and the page count. A long document whose
    // pages carry no page count is painted while it is still being laid out: its count is then an estimate (never
    // below the page number) until its last part is laid out.
    std::function<void(int page, int count)> progress;
    // A line above each page's text with "&p" replaced by the page number ("- &p -" on printed pages); empty for
    // none.
    QString numberHeader;
    // Paragraphs and table rows a slice of a long document starts with (0: the default); a document of no more is
    // laid out whole. A long document whose pages carry no page count is laid out on other threads ahead of its
    // painting, in slices of a quarter of that (the first of an eighth). The pages are the same at any size.
    int sliceUnits = 0;
};
// Lays the document out on the device's page layout and paints every page (the text, the page line when the set-up
// asks for it, its header and footer lines); false (error set) when the device cannot be painted. The PDF writer,
// printing and the print preview all paint through this.
bool PaintPages(const Document& doc, QPagedPaintDevice& device, const PaintOptions& options = {},
                QString* error = nullptr);
// PDF laid out on the page set-up, with the page line on every page when the set-up asks for it.
bool WritePdf(const Document& doc, const QString& path, QString* error = nullptr, const PaintOptions& options = {});
// Pages the document takes when laid out on its page set-up.
int PageCount(const Document& doc);
// HTML for other programs: the title, a Windows-1251 page and pictures written beside it as files named
// picturePrefix + number + ".png".
bool WriteHtml(const Document& doc, const QString& path, const QString& title, const QString& picturePrefix,
               QString* error = nullptr);

enum class TextEncoding { Ansi, Unicode };  // Windows-1251, or UTF-16 with a byte-order mark
// The text of the document: paragraphs as lines, table rows as lines of cells separated by tabs, lines wrapped at
// lineWidth characters (0 = no wrapping), lines ended by CR LF.
QString PlainText(const Document& doc, int lineWidth = 80);
QByteArray ToText(const Document& doc, TextEncoding encoding, int lineWidth = 80);

// A workbook of the document for spreadsheet programs: one sheet, each paragraph a row with its text in the first
// column, each table its rows and columns with merges, column widths, fonts, alignment, fills and thin borders;
// a cell text that is a plain decimal number (no leading zero, at most 15 digits) becomes a number shown with its
// decimals; pictures are placed at their row. A name ending in ".xls" is written as XLSX under the ".xlsx" name;
// writtenPath gets the name actually written.
bool WriteXlsxFile(const Document& doc, const QString& path, QString* writtenPath = nullptr, QString* error = nullptr);

// Writes bytes to a file as a whole; false (error set) when it fails.
bool WriteFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);
bool WriteRtfFile(const Document& doc, const QString& path, QString* error = nullptr);
bool WriteDocxFile(const Document& doc, const QString& path, QString* error = nullptr);
bool WriteTextFile(const Document& doc, const QString& path, TextEncoding encoding, QString* error = nullptr);

}  // namespace richdoc
