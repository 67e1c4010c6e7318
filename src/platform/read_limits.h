// Limits of reading files that come from outside (workbooks and their zip packages, document containers, RTF,
// pictures, old binary workbooks, xBase tables): what one entry of an archive may inflate to and what a whole
// package may inflate to, counted as the bytes come rather than taken from the sizes the file declares; the
// largest picture a reader may decode. One setting ("files.maxreadmb", 256 MB by default) sets them all.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <exception>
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

// A read refused because the file is damaged (a value outside the format's own limits, a structure that points
// nowhere) or because what it would build is past the read's budget. The reason is kept in a fixed buffer, so
// throwing one allocates nothing; the message for the user is built by whoever catches it, after the partial
// document has been freed.
class Refusal : public std::exception {
 public:
  enum Kind { Damaged, TooLarge };
  // `format` is a printf format of one or two 64-bit numbers, in UTF-8.
  Refusal(Kind kind, const char* format, qint64 a = 0, qint64 b = 0) noexcept;
  Kind kind() const noexcept { return kind_; }
  const char* what() const noexcept override { return text_; }

 private:
  Kind kind_;
  char text_[240];
};

// What one read of an outside file builds, counted as the reader builds it, against limits drawn from MaxBytes()
// (at the default 256 MB: 8 Mi cells, about 44 million XML nodes and attributes, 8 Mi strings of 128 Mi characters,
// 10,000 sheets and 256 MB of decoded pictures, all summed over the whole file). Each Take throws Refusal past its limit.
class Budget {
 public:
  Budget();
  void TakeCells(qint64 n);
  void TakeNodes(qint64 n);
  void TakeStrings(qint64 count, qint64 chars);
  void TakeSheets(qint64 n);
  void TakePictureBytes(qint64 bytes);
  qint64 Cells() const { return cells_; }
  qint64 PictureBytes() const { return pictureBytes_; }

 private:
  qint64 maxCells_, maxNodes_, maxStrings_, maxChars_, maxSheets_, maxPictureBytes_;
  qint64 cells_ = 0, nodes_ = 0, strings_ = 0, chars_ = 0, sheets_ = 0, pictureBytes_ = 0;
};

// The format's own limits of a sheet.
constexpr qint64 kXlsxRows = 1048576, kXlsxColumns = 16384;
constexpr qint64 kOldRows = 65536, kOldColumns = 256;

// Counts what parsing an XML part of a workbook would build before it is parsed: the nodes (elements and texts),
// and when `cells` the cells and rows of a worksheet, each row within the format's columns and the rows within
// its rows. Throws Refusal for a part past the budget or past the format's limits.
void CountXml(const std::string& xml, bool cells, Budget& budget);

// A picture decoded under the budget: its size is read from its header and the decoded bytes are taken from the
// budget before a pixel is decoded. A null image for bytes that are no picture or one picture past the limit by
// itself; throws Refusal when the pictures of the read together pass the budget.
QImage DecodePicture(const QByteArray& bytes, Budget& budget);

// The messages for the user about a refused read and about one that ran out of memory, naming the file.
QString RefusalMessage(const QString& fileName, const Refusal& refusal);
QString OutOfMemoryMessage(const QString& fileName);

}  // namespace readlimits
