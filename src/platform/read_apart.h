// Documents' and pictures' reads in the reader child process (platform/read_child.h): what the program hands the
// reader (a file, or bytes of a row of the base through a private temporary file the reader opens) and what comes
// back (a picture's plain pixels, checked against the read's budget before they are taken).
#pragma once

#include "platform/read_limits.h"

#include <QByteArray>
#include <QDataStream>
#include <QImage>
#include <QString>

#include <functional>

namespace readapart {

// Runs the reader on a request kind ("document", "picture", "photo") for a file, or, when `file` is empty, for
// the bytes (written to a temporary file of the user's own, removed after). The frames go to onFrame as in
// readchild::Run, whose refusals pass on.
void Run(const char* kind, const QByteArray& bytes, const QString& file, qint64 maxFrame, qint64 maxTotal,
         const std::function<void(char type, const QByteArray& payload)>& onFrame);

// A picture decoded in the reader under the read's budget (as readlimits::DecodePicture; "photo" turns it as its
// data says): a null image for data that is no picture we read or one too large by itself; throws
// readlimits::Refusal (TooLarge past the budget, Unreadable when the system's limits ended the reader).
QImage Picture(const QByteArray& bytes, bool autoTransform = false);
QImage PictureFile(const QString& path, bool autoTransform = false);

// The reader's side of Picture: decodes the file and writes the picture's frames. The exit code of the reader.
int WritePictureFrames(const QString& file, bool autoTransform);

// A picture as plain pixels in a packed stream: width, height, a 32-bit pixel format and the rows.
void WritePixels(QDataStream& out, const QImage& image);
// Reads what WritePixels wrote: the pixels are taken from the budget before the image is made, and with
// `build` false only counted and passed over. Throws readlimits::Refusal.
QImage ReadPixels(QDataStream& in, readlimits::Budget& budget, bool build);

// The message of a read refused in the reader, naming the file (or "Документ"/"Рисунок" for bytes of a row).
QString RefusalText(const QString& shownName, const readlimits::Refusal& refusal);

}  // namespace readapart
