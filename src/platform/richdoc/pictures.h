// The pictures of a Qt text document: image resources named by the picture items of the text.
#pragma once

#include <QImage>
#include <QMap>
#include <QTextDocument>

namespace richdoc {

// Every picture the text shows, by resource name, in order of name.
QMap<QString, QImage> Pictures(const QTextDocument& doc);
// The image of one picture name (a null image when the document has none). A code's picture is held as its
// drawing (code_picture.h) and made into its raster here, when a writer of another format asks for it.
QImage Picture(const QTextDocument& doc, const QString& name);
// Every picture resource the text's picture items name, as it is held (an image, or a code's drawing whose raster
// is not made): what a copy of the text needs, at no cost for its codes.
QMap<QString, QVariant> PictureResources(const QTextDocument& doc);
// The names of the pictures the text's items show, each once, in the order they first stand.
QStringList PictureNames(const QTextDocument& doc);
// Whether the text holds a picture of that name (without making a code's raster).
bool HoldsPicture(const QTextDocument& doc, const QString& name);

}  // namespace richdoc
