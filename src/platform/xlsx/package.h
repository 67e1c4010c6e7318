// A zip package (the container of an OOXML workbook) held open for reading, with the parts changed in memory.
// Saving writes a new archive: changed and added parts from memory, every other entry copied from the source
// archive as it is (its compressed bytes untouched), in the source's entry order. The archive is written under a
// temporary name in the target's folder and renamed over the target only when complete, so a failed save leaves
// no file under the target name and the source file is never written.
#pragma once

#include <QString>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

struct zip;

namespace xlsx {

class Error : public std::runtime_error {
 public:
  explicit Error(const QString& text) : std::runtime_error(text.toStdString()) {}
  QString Text() const { return QString::fromStdString(what()); }
};

class Package {
 public:
  Package() = default;
  ~Package();
  Package(const Package&) = delete;
  Package& operator=(const Package&) = delete;

  // Opens an existing archive for reading (throws Error when it is not a readable zip). Messages name the file
  // shownName where one is given (the file the archive was read from, when it is opened from a copy in memory).
  void Open(const QString& fileName, const QString& shownName = QString());
  bool IsOpen() const { return archive_ != nullptr; }

  bool Exists(const std::string& part) const;
  // The part's bytes: the changed version when there is one, else the archive's (throws Error when missing, or
  // when the part, or all parts read so far, inflate past readlimits::MaxBytes()).
  std::string Read(const std::string& part) const;
  void Write(const std::string& part, std::string data);
  void Remove(const std::string& part);
  // How many times a part was removed: names once taken stay taken while this stays the same.
  int Removals() const { return removals_; }
  bool IsChanged(const std::string& part) const { return changed_.count(part) > 0; }
  // Names of all parts, in archive order, added parts last.
  std::vector<std::string> Parts() const;

  // Writes the package to fileName as described above (throws Error; nothing is left under fileName then).
  void Save(const QString& fileName) const;

 private:
  zip* archive_ = nullptr;
  QString source_;
  std::vector<std::string> order_;           // entries of the source archive in their order
  std::map<std::string, std::string> changed_;
  std::set<std::string> removed_;
  std::vector<std::string> added_;            // parts that are not in the source archive, in creation order
  int removals_ = 0;
  mutable qint64 inflated_ = 0;               // bytes inflated from the archive so far (see readlimits)
};

}  // namespace xlsx
