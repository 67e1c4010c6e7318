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
// Loads a container, RTF or HTML into doc (its text replaced). Empty bytes give an empty document.
LoadResult LoadDocument(const QByteArray& bytes, Document& doc);
LoadResult LoadDocumentFile(const QString& path, Document& doc);

}  // namespace richdoc
