#include "platform/richdoc/pictures.h"

#include "platform/richdoc/code_picture.h"

#include <QPixmap>
#include <QSet>
#include <QTextBlock>
#include <QTextFragment>

namespace richdoc {

QImage Picture(const QTextDocument& doc, const QString& name) {
    const QVariant v = doc.resource(QTextDocument::ImageResource, QUrl(name));
    if (v.canConvert<QImage>() && v.typeId() == QMetaType::QImage) return v.value<QImage>();
    if (v.typeId() == QMetaType::QPixmap) return v.value<QPixmap>().toImage();
    if (v.typeId() == QMetaType::QByteArray || IsPendingCode(v)) {
        const QByteArray bytes = CodeBytes(v);
        const CodeDrawing code = CodeDrawing::FromBytes(bytes);
        return code.IsNull() ? QImage::fromData(bytes) : code.Raster();
    }
    return {};
}

namespace {

// A resource that is a picture: an image, a code still being drawn, or bytes of a code's drawing or of a picture
// file. (A document answers a name it does not hold with an empty picture, never with a file of that name.)
bool IsPicture(const QVariant& v) {
    if (IsPendingCode(v)) return true;
    if (v.typeId() == QMetaType::QImage) return !v.value<QImage>().isNull();
    if (v.typeId() == QMetaType::QPixmap) return !v.value<QPixmap>().isNull();
    if (v.typeId() != QMetaType::QByteArray) return false;
    const QByteArray bytes = v.toByteArray();
    return IsCodeDrawing(bytes) || !QImage::fromData(bytes).isNull();
}

// Calls found(name) once for each picture name the text's items use, in the order they stand.
template <typename Found>
void EachPictureName(const QTextDocument& doc, Found found) {
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat()) found(f.toImageFormat().name());
        }
}

}  // namespace

QMap<QString, QImage> Pictures(const QTextDocument& doc) {
    QMap<QString, QImage> out;
    EachPictureName(doc, [&](const QString& name) {
        if (out.contains(name)) return;
        const QImage image = Picture(doc, name);
        if (!image.isNull()) out.insert(name, image);
    });
    return out;
}

QMap<QString, QVariant> PictureResources(const QTextDocument& doc) {
    QMap<QString, QVariant> out;
    EachPictureName(doc, [&](const QString& name) {
        if (name.isEmpty() || out.contains(name)) return;
        const QVariant v = doc.resource(QTextDocument::ImageResource, QUrl(name));
        if (IsPicture(v)) out.insert(name, v);
    });
    return out;
}

QStringList PictureNames(const QTextDocument& doc) {
    QStringList names;
    QSet<QString> seen;
    EachPictureName(doc, [&](const QString& name) {
        if (!name.isEmpty() && !seen.contains(name)) {
            seen.insert(name);
            names.append(name);
        }
    });
    return names;
}

bool HoldsPicture(const QTextDocument& doc, const QString& name) {
    return IsPicture(doc.resource(QTextDocument::ImageResource, QUrl(name)));
}

}  // namespace richdoc
