// Stored documents and templates: our container (a zip of the document as Qt rich-text HTML, its pictures, its
// style sheet, table settings and page set-up), recognised by content. RTF and HTML are read as well; a document
// in the old RVF format is recognised and reported, never shown empty.
#pragma once

#include "platform/richdoc/document.h"

#include <QByteArray>
#include <QString>

namespace richdoc {

enum class DocFormat { Empty, Container, Rtf, Html, OldFormat, Unknown };

DocFormat DetectFormat(const QByteArray& bytes);

// The message shown for a document in the old format.
QString OldFormatMessage();

QByteArray SaveContainer(const Document& doc);
bool SaveContainerFile(const Document& doc, const QString& path, QString* error = nullptr);

struct LoadResult {
    bool ok = false;
    DocFormat format = DocFormat::Unknown;
    QString error;  // why nothing was loaded
};
// Loads a container, RTF or HTML into doc (its text replaced). Empty bytes give an empty document. The document
// is parsed in the reader child process behind the system's limits and handed back packed (packed.h); a read
// the limits end is refused with a message naming the file (`shownName` for bytes of a row, or "Документ").
LoadResult LoadDocument(const QByteArray& bytes, Document& doc, const QString& shownName = QString());
LoadResult LoadDocumentFile(const QString& path, Document& doc);
// The same read in this process: for the reader itself, and for comparing with what the reader hands back.
LoadResult LoadDocumentInProcess(const QByteArray& bytes, Document& doc);

}  // namespace richdoc
