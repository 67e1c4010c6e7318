// The pictures of a Qt text document: image resources named by the picture items of the text.
#pragma once

#include <QImage>
#include <QMap>
#include <QTextDocument>

namespace richdoc {

// Every picture the text shows, by resource name, in order of name.
QMap<QString, QImage> Pictures(const QTextDocument& doc);
// The image of one picture name (a null image when the document has none).
QImage Picture(const QTextDocument& doc, const QString& name);

}  // namespace richdoc
