// What the picture frame reads apart from its widgets: a picture file or a stored picture, decoded in the reader
// child process under the read's budget.
#pragma once

#include "database/model_result.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// The picture of a file. Refused with why it could not be loaded (the file, its size, its format).
ModelResult<QImage> ReadPictureFile(const QString& path);
// A picture of a row of the base: the image, or (null image) the text the frame shows in its place. Nothing for
// no bytes.
struct TStoredPicture {
    QImage Image;
    QString Note;
};
TStoredPicture ReadStoredPicture(const QByteArray& bytes);
