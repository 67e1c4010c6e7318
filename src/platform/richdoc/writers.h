// Writers of documents: RTF, DOCX, PDF, HTML and plain text.
#pragma once

#include "platform/richdoc/document.h"

#include <QByteArray>
#include <QString>

namespace richdoc {

// RTF: font and colour tables, character formats, alignment, tables with merges, page breaks, pictures, page
// set-up; text in Windows-1251 with \uN for other characters.
QByteArray ToRtf(const Document& doc);
// DOCX (Office Open XML): paragraphs, runs, tables with merges and borders, pictures, page set-up.
QByteArray ToDocx(const Document& doc);
// PDF laid out on the page set-up, with the page line on every page when the set-up asks for it.
bool WritePdf(const Document& doc, const QString& path, QString* error = nullptr);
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

// Writes bytes to a file as a whole; false (error set) when it fails.
bool WriteFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);
bool WriteRtfFile(const Document& doc, const QString& path, QString* error = nullptr);
bool WriteDocxFile(const Document& doc, const QString& path, QString* error = nullptr);
bool WriteTextFile(const Document& doc, const QString& path, TextEncoding encoding, QString* error = nullptr);

}  // namespace richdoc
