// Limits of reading files that come from outside (workbooks and their zip packages, document containers, RTF,
// pictures, old binary workbooks, xBase tables): what one entry of an archive may inflate to and what a whole
// package may inflate to, counted as the bytes come rather than taken from the sizes the file declares; the
// largest picture a reader may decode. One setting ("files.maxreadmb", 256 MB by default) sets them all.
#pragma once

#include <QByteArray>
#include <QString>

#include <string>

struct zip;

namespace readlimits {

constexpr qint64 kDefaultBytes = qint64(256) << 20;

// The most bytes one entry, or all the entries of one package together, may inflate to.
qint64 MaxBytes();
// Sets the limit (a non-positive value restores the default) and the picture readers' allocation limit.
void SetMaxBytes(qint64 bytes);

// Reads entry `index` of an open zip archive to its end, in pieces, into out (replaced). At most `limit` bytes
// are taken, and never more than the archive declares for the entry: an entry that declares more than the limit
// is refused before a byte of it is inflated, one that inflates past the size it declares as soon as it does
// (the declared size bounds the work, it is not trusted to be true). A refusal or a read error gives false and a
// reason in why.
bool ReadZipEntry(zip* archive, quint64 index, qint64 limit, std::string& out, QString* why);

// The bytes ReadZipEntry has inflated in this process so far: the work a hostile archive could make it do.
qint64 InflatedBytes();

// The reason texts, for messages.
QString TooLargeText(qint64 limit);

}  // namespace readlimits
