// Limits of reading files that come from outside (workbooks and their zip packages, document containers, RTF,
// pictures, old binary workbooks, xBase tables): what one entry of an archive may inflate to and what a whole
// package may inflate to, counted as the bytes come rather than taken from the sizes the file declares; the
// largest picture a reader may decode. One setting ("files.maxreadmb", 256 MB by default) sets them all.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>

struct zip_file;

namespace readlimits {

constexpr qint64 kDefaultBytes = qint64(256) << 20;

// The most bytes one entry, or all the entries of one package together, may inflate to.
qint64 MaxBytes();
// Sets the limit (a non-positive value restores the default) and the picture readers' allocation limit.
void SetMaxBytes(qint64 bytes);

// Reads an open entry of a zip archive to its end, in pieces, into out (replaced). At most `limit` bytes are
// taken: a longer entry, or a read error, gives false and a reason in why; the size the archive declares is
// not trusted.
bool ReadZipEntry(zip_file* file, qint64 limit, std::string& out, QString* why);

// The reason texts, for messages.
QString TooLargeText(qint64 limit);

}  // namespace readlimits
