// Limits of reading files that come from outside (workbooks and their zip packages, document containers, RTF,
// pictures, old binary workbooks, xBase tables): what one entry of an archive may inflate to and what a whole
// package may inflate to, counted as the bytes come rather than taken from the sizes the file declares; the
// largest picture a reader may decode. One setting ("files.maxreadmb", 256 MB by default) sets them all.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>

struct zip;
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

// True when the archive declares more than `limit` bytes for the entry: such an entry is refused before a byte
// of it is inflated. A smaller declared size is not trusted: ReadZipEntry still counts the bytes as they come.
bool DeclaresMore(zip* archive, quint64 index, qint64 limit);

// The bytes ReadZipEntry has inflated in this process so far: the work a hostile archive could make it do.
qint64 InflatedBytes();

// The reason texts, for messages.
QString TooLargeText(qint64 limit);

}  // namespace readlimits
