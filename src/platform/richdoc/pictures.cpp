#include "platform/richdoc/pictures.h"

#include <QPixmap>
#include <QTextBlock>
#include <QTextFragment>

namespace richdoc {

QImage Picture(const QTextDocument& doc, const QString& name) {
    const QVariant v = doc.resource(QTextDocument::ImageResource, QUrl(name));
    if (v.canConvert<QImage>() && v.typeId() == QMetaType::QImage) return v.value<QImage>();
    if (v.typeId() == QMetaType::QPixmap) return v.value<QPixmap>().toImage();
    if (v.typeId() == QMetaType::QByteArray) return QImage::fromData(v.toByteArray());
    return {};
}

QMap<QString, QImage> Pictures(const QTextDocument& doc) {
    QMap<QString, QImage> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (!f.isImageFormat()) continue;
            const QString name = f.toImageFormat().name();
            if (out.contains(name)) continue;
            const QImage image = Picture(doc, name);
            if (!image.isNull()) out.insert(name, image);
        }
    return out;
}

}  // namespace richdoc
