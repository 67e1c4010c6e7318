// Zip archives in memory (libzip): the containers of documents and the DOCX files.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

namespace richdoc {

struct ZipEntry {
    QString name;
    QByteArray data;
    bool stored = false;  // kept without compression (the "mimetype" entry of a container)
};

// Builds an archive of the entries in their order; false (error set) when libzip fails.
bool WriteZip(const QList<ZipEntry>& entries, QByteArray& out, QString* error = nullptr);
// Reads every entry of an archive; false when the bytes are no zip archive or an entry, or all of them, inflate
// past readlimits::MaxBytes() (the reason in why, when given).
bool ReadZip(const QByteArray& bytes, QList<ZipEntry>& entries, QString* why = nullptr);
// Whether bytes begin like a zip archive.
bool IsZip(const QByteArray& bytes);

}  // namespace richdoc
