#include "windows/image_frame_model.h"

#include "platform/read_apart.h"
#include "platform/read_limits.h"
#include "platform/richdoc/container.h"

#include <QFile>

ModelResult<QImage> ReadPictureFile(const QString& path) {
    // The picture is decoded under the read's budget: its size is read from its data before a pixel is made.
    QFile file(path);
    QString why;
    QImage image;
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
    } else if (file.size() > readlimits::MaxBytes()) {
        why = QStringLiteral("файл больше допустимых %1 МБ").arg(readlimits::MaxBytes() >> 20);
    } else {
        // Decoded in the reader child process, behind the system's limits.
        file.close();
        try {
            image = readapart::PictureFile(path, true);
            if (image.isNull()) why = QStringLiteral("формат не распознан, рисунок повреждён или слишком велик");
        } catch (const readlimits::Refusal& refusal) {
            why = QString::fromUtf8(refusal.what());
        }
    }
    if (image.isNull()) return WriteResult::Refusal(why);
    return image;
}

TStoredPicture ReadStoredPicture(const QByteArray& bytes) {
    TStoredPicture picture;
    if (bytes.isEmpty()) return picture;
    // A picture of a row of the base is decoded in the reader child process under the read's budget, as a file's is.
    try {
        picture.Image = readapart::Picture(bytes);
    } catch (const readlimits::Refusal&) {
        // Left out as a picture too large: the text below says so.
    }
    if (!picture.Image.isNull()) return picture;
    if (!readlimits::ReadPictureFacts(bytes).format.isEmpty())
        picture.Note = QStringLiteral("Рисунок слишком велик или повреждён: не показывается и хранится без изменений");
    else if (richdoc::DetectFormat(bytes) == richdoc::DocFormat::OldFormat)
        picture.Note = QStringLiteral("Документ старого формата (RVF): не показывается и хранится без изменений");
    else
        picture.Note = QStringLiteral("Формат рисунка не распознан: хранится без изменений");
    return picture;
}
