/*
 * Keeps one zip archive open through libzip and lays changed, added and removed part names over it
 * in memory. A lookup asks the removed names first, then the changed bytes, then the archive, so a
 * part looks the same to Exists, Read and Save. Open replaces the archive and drops the edits made
 * over the previous one. Save builds a second archive from the edits and the still open source,
 * and leaves both as they were.
 */
#include "platform/xlsx/package.h"

#include "platform/read_child.h"
#include "platform/read_limits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <zip.h>

#include <cstdio>
#include <unistd.h>

namespace xlsx {

namespace {

QString ZipErrorText(zip_error_t* error) { return QString::fromUtf8(zip_error_strerror(error)); }

}  // namespace

Package::~Package() {
  if (archive_) zip_discard(archive_);
}

void Package::Open(const QString& fileName, const QString& shownName) {
  const QString shown = shownName.isEmpty() ? fileName : shownName;
  int code = 0;
  // In the reader its input stands for the file: the descriptor the program opened (zip_fdopen takes it).
  zip* archive = nullptr;
  if (const int input = readchild::InputDescriptor(fileName); input >= 0) {
    // libzip owns the descriptor only once this succeeds; after a failure it is still open here
    // and has to be closed.
    archive = zip_fdopen(input, 0, &code);
    if (!archive) ::close(input);
  } else {
    archive = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY, &code);
  }
  if (!archive) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    // The text belongs to the error object, so it is copied before zip_error_fini frees it.
    QString text = ZipErrorText(&error);
    zip_error_fini(&error);
    throw Error(QStringLiteral("Cannot open \"%1\" as a workbook: %2").arg(shown, text));
  }
  // The old archive goes only after the new one has opened, so a failed Open leaves the package as
  // it was.
  if (archive_) zip_discard(archive_);
  archive_ = archive;
  source_ = shown;
  order_.clear();
  changed_.clear();
  removed_.clear();
  added_.clear();
  // Counted up rather than reset: a caller that kept the old count then sees that names it held as
  // taken may be free.
  ++removals_;
  inflated_ = 0;
  const zip_int64_t count = zip_get_num_entries(archive_, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (name) order_.emplace_back(name);
  }
}

bool Package::Exists(const std::string& part) const {
  // Asked before the archive, which still lists a removed entry.
  if (removed_.count(part)) return false;
  if (changed_.count(part)) return true;
  return archive_ && zip_name_locate(archive_, part.c_str(), ZIP_FL_ENC_RAW) >= 0;
}

std::string Package::Read(const std::string& part) const {
  if (!removed_.count(part)) {
    auto it = changed_.find(part);
    if (it != changed_.end()) return it->second;
    if (archive_) {
      const zip_int64_t index = zip_name_locate(archive_, part.c_str(), ZIP_FL_ENC_RAW);
      if (index >= 0) {
        // The inflated bytes are counted as they come: an entry stops at the limit and at the size it declares,
        // the package as a whole at the limit.
        std::string data;
        QString why;
        // The allowance is what earlier reads left over. An archive part read twice counts twice,
        // while changed parts cost nothing.
        if (readlimits::ReadZipEntry(archive_, static_cast<zip_uint64_t>(index), readlimits::MaxBytes() - inflated_,
                                     data, &why)) {
          inflated_ += qint64(data.size());
          return data;
        }
        throw Error(QStringLiteral("Cannot read the part %1 of \"%2\": %3").arg(QString::fromStdString(part), source_, why));
      }
    }
  }
  throw Error(QStringLiteral("The workbook has no part %1").arg(QString::fromStdString(part)));
}

void Package::Write(const std::string& part, std::string data) {
  // An archive entry counts as known even after its removal: it still has its place in order_, so
  // writing it again brings it back there.
  const bool known = changed_.count(part) || (archive_ && zip_name_locate(archive_, part.c_str(), ZIP_FL_ENC_RAW) >= 0);
  if (!known && std::find(added_.begin(), added_.end(), part) == added_.end()) added_.push_back(part);
  removed_.erase(part);
  changed_[part] = std::move(data);
}

void Package::Remove(const std::string& part) {
  ++removals_;
  changed_.erase(part);
  added_.erase(std::remove(added_.begin(), added_.end(), part), added_.end());
  removed_.insert(part);
}

std::vector<std::string> Package::Parts() const {
  std::vector<std::string> parts;
  for (const auto& name : order_)
    if (!removed_.count(name)) parts.push_back(name);
  for (const auto& name : added_)
    if (!removed_.count(name)) parts.push_back(name);
  return parts;
}

void Package::Save(const QString& fileName) const {
  const QFileInfo target(fileName);
  const QString temp = target.absolutePath() + QStringLiteral("/.%1.%2.tmp")
                                                   .arg(target.fileName())
                                                   .arg(QRandomGenerator::global()->generate(), 8, 16, QChar('0'));
  int code = 0;
  zip* out = zip_open(QFile::encodeName(temp).constData(), ZIP_CREATE | ZIP_EXCL, &code);
  if (!out) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    QString text = ZipErrorText(&error);
    zip_error_fini(&error);
    throw Error(QStringLiteral("Cannot write \"%1\": %2").arg(fileName, text));
  }
  auto fail = [&](const QString& why) {
    zip_discard(out);
    QFile::remove(temp);
    throw Error(QStringLiteral("Cannot write \"%1\": %2").arg(fileName, why));
  };
  for (const auto& name : Parts()) {
    zip_source_t* source = nullptr;
    auto it = changed_.find(name);
    if (it != changed_.end()) {
      // The buffer is not copied and is read only in zip_close, so the strings in changed_ must
      // stay untouched until then.
      source = zip_source_buffer(out, it->second.data(), it->second.size(), 0);
    } else {
      const zip_int64_t index = zip_name_locate(archive_, name.c_str(), ZIP_FL_ENC_RAW);
      if (index < 0) fail(QStringLiteral("part %1 vanished").arg(QString::fromStdString(name)));
      source = zip_source_zip(out, archive_, static_cast<zip_uint64_t>(index), ZIP_FL_COMPRESSED, 0, -1);
    }
    if (!source) fail(ZipErrorText(zip_get_error(out)));
    const zip_int64_t added = zip_file_add(out, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (added < 0) {
      // zip_file_add takes the source over only when it succeeds.
      zip_source_free(source);
      fail(ZipErrorText(zip_get_error(out)));
    }
    if (it != changed_.end()) zip_set_file_compression(out, static_cast<zip_uint64_t>(added), ZIP_CM_DEFLATE, 6);
  }
  // The data is written here; after a failure the handle is still valid, so fail can discard it.
  if (zip_close(out) != 0) fail(ZipErrorText(zip_get_error(out)));
  // The handle is closed by now, so this failure removes the temporary file itself instead of
  // calling fail.
  if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
    QFile::remove(temp);
    throw Error(QStringLiteral("Cannot write \"%1\": the file cannot be replaced").arg(fileName));
  }
}

}  // namespace xlsx
