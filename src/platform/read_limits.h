// Limits of reading files that come from outside (workbooks and their zip packages, document containers, RTF,
// pictures, old binary workbooks, xBase tables): what one entry of an archive may inflate to and what a whole
// package may inflate to, counted as the bytes come rather than taken from the sizes the file declares; the
// largest picture a reader may decode. One setting ("files.maxreadmb", 256 MB by default) sets them all.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <exception>
#include <functional>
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
  // Unreadable: the child process that read the file died or passed one of the system's limits. Unconfined: its
  // answer is not taken, for it did not say it was confined.
  enum Kind { Damaged, TooLarge, Unreadable, Unconfined };
  // `format` is a printf format of one or two 64-bit numbers, in UTF-8.
  Refusal(Kind kind, const char* format, qint64 a = 0, qint64 b = 0) noexcept;
  // A refusal with a reason given whole (one a child process sent; cut at the buffer's size).
  static Refusal WithText(Kind kind, const QByteArray& reason) noexcept;
  Kind kind() const noexcept { return kind_; }
  const char* what() const noexcept override { return text_; }

 private:
  Kind kind_;
  char text_[240];
};

// What one read of an outside file builds, counted as the reader builds it (or before, from the text it will
// parse), at what it costs in memory, against limits drawn from MaxBytes(). At the default 256 MB: 8 Mi cells;
// 2 GB of parsed XML (an element or a text 64 bytes, an attribute 40: the size of the parser's nodes); 8 Mi
// strings of 128 Mi characters; 10,000 sheets; 256 Ki paragraphs and table cells of a text document (about 1 KB
// each); 1 Mi runs of text and HTML elements; 256 MB of decoded pictures; all summed over the whole file. Each
// Take throws Refusal past its limit.
class Budget {
 public:
  // What the parsed XML costs a node and an attribute.
  static constexpr qint64 kNodeBytes = 64, kAttributeBytes = 40;

  Budget();
  void TakeCells(qint64 n);
  // Nodes (elements, texts, comments) and attributes of parsed XML.
  void TakeNodes(qint64 nodes, qint64 attributes = 0);
  void TakeStrings(qint64 count, qint64 chars);
  void TakeSheets(qint64 n);
  // Paragraphs and table cells of a text document.
  void TakeBlocks(qint64 n);
  // Runs of text of one format (and the elements of HTML, each of which may start one).
  void TakeRuns(qint64 n);
  void TakePictureBytes(qint64 bytes);
  qint64 Cells() const { return cells_; }
  qint64 NodeBytes() const { return nodeBytes_; }
  qint64 PictureBytes() const { return pictureBytes_; }

 private:
  qint64 maxCells_, maxNodeBytes_, maxStrings_, maxChars_, maxSheets_, maxBlocks_, maxRuns_, maxPictureBytes_;
  qint64 cells_ = 0, nodeBytes_ = 0, strings_ = 0, chars_ = 0, sheets_ = 0, blocks_ = 0, runs_ = 0,
         pictureBytes_ = 0;
};

// The format's own limits of a sheet.
constexpr qint64 kXlsxRows = 1048576, kXlsxColumns = 16384;
constexpr qint64 kOldRows = 65536, kOldColumns = 256;

// Counts what parsing an XML part of a workbook would build before it is parsed: the nodes (elements and texts),
// and when `cells` the cells and rows of a worksheet, each row within the format's columns and the rows within
// its rows. Throws Refusal for a part past the budget or past the format's limits.
void CountXml(const std::string& xml, bool cells, Budget& budget);

// Counts what a text document read from HTML would build before Qt's HTML reader builds it: its elements (as
// runs), its paragraphs, list items and table cells (as blocks, a table at its rows times its widest row) and
// its characters. Throws Refusal past the budget.
void CountHtml(const QString& html, Budget& budget);

// What a picture's data decodes to, read from the data itself: the format Qt is to read it as, the size of the
// image the decoder makes (for an icon the largest image inside, whatever its directory says) and, for a JPEG,
// the scans its markers announce. An empty format for data we do not read as a picture.
struct PictureFacts {
  QByteArray format;
  QSize size;
  qint64 scans = 0;
};
PictureFacts ReadPictureFacts(const QByteArray& bytes);
// Whether an icon or cursor file holds an image larger than its directory says (which says at most 256 a side):
// no writer of icons makes one, and its decoder would make the larger image.
bool IconLargerThanItsDirectory(const QByteArray& bytes);

// The most scans a JPEG may have, and the most pixel passes (scans times pixels) its decoding may take.
constexpr qint64 kMaxJpegScans = 1000;
constexpr qint64 kMaxJpegScanPixels = qint64(1) << 32;

// A picture decoded under the budget: its size is read from its data (not from a directory's or a header's word
// where the data says otherwise) and the decoded bytes are taken from the budget before a pixel is decoded. A
// null image for bytes that are no picture we read or one larger than MaxBytes() allows by itself; throws Refusal
// for a JPEG of too many scans and when the pictures of the read together pass the budget.
// `autoTransform` turns the picture as its data says (a photograph taken on its side).
QImage DecodePicture(const QByteArray& bytes, Budget& budget, bool autoTransform = false);
// DecodePicture in two steps, so that a reader takes every picture of a file from the budget before it decodes
// any: TakePicture gives the facts of a picture it took (an empty format where DecodePicture gives a null image),
// DecodeTaken decodes it.
PictureFacts TakePicture(const QByteArray& bytes, Budget& budget);
QImage DecodeTaken(const QByteArray& bytes, const PictureFacts& facts, bool autoTransform = false);

// Where each picture this thread decodes (DecodeTaken) goes as soon as it is decoded, while the hook is set: the
// reader child sends a document's pictures on to the program at once, not after the whole document is read.
// Set by a DecodedPictures that lives; none by default.
class DecodedPictures {
 public:
  explicit DecodedPictures(std::function<void(const QImage&)> hook);
  ~DecodedPictures();
  DecodedPictures(const DecodedPictures&) = delete;
  DecodedPictures& operator=(const DecodedPictures&) = delete;

 private:
  std::function<void(const QImage&)> hook_;
  std::function<void(const QImage&)>* previous_;  // the hook set before this one, back when this one ends
};

// The messages for the user about a refused read and about one that ran out of memory, naming the file.
QString RefusalMessage(const QString& fileName, const Refusal& refusal);
QString OutOfMemoryMessage(const QString& fileName);

}  // namespace readlimits
