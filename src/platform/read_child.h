// Reading an outside file in a child process of the program behind the operating system's limits. The child is
// the program's reader (talvex-reader, beside the program): it is started with its address space, processor
// time, open files and written file sizes bound and no core file (set in the child before it runs), its input a
// descriptor the program opened, and it confines itself before it reads a byte (ConfineReader: a filter of the
// calls it may make, everything else refused, and no file-system access where the kernel has Landlock). It hands
// back what it parsed as frames on its standard output, the first saying it is confined; the parent reads them as
// they come, each frame and all of them together bounded, and kills the child past a bound. A child that dies,
// passes a limit or breaks the frames ends in a readlimits::Refusal of kind Unreadable; one that did not say it
// is confined, in one of kind Unconfined.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace readchild {

// The limits a child runs under; 0 leaves that limit as it is.
struct Limits {
  quint64 addressBytes = 0;
  quint64 cpuSeconds = 0;
  quint64 fileBytes = 0;  // the largest file it may write
  quint64 openFiles = 0;
};
// Sets the limits (and no core file) in the calling process: for a child before it runs the program it starts.
void ApplyLimits(const Limits& limits);

// The limits of the program's reader: 1 GB of address space, 15 s of processor time, no file written, 64 files.
Limits ReaderLimits();

// The reader program: beside the running program by default (tests name the one of their build).
QString ReaderProgram();
void SetReaderProgram(const QString& path);

// ---- the reader's frames: a kind and a payload, the payload's length before it (4 bytes, little-endian). Each
// kind has one meaning whatever was asked; a payload's numbers are in the machine's order (parent and child are
// one program); a text in a workbook's frames is its length in UTF-16 units and its units, elsewhere a QDataStream.
enum class Frame : char {
  // The first frame of every answer: the reader is confined (its payload names the walls: "seccomp" or
  // "seccomp landlock"). An answer without it is refused.
  Confined = 'K',
  // A workbook's values (xlsx/values.cpp): its shared strings; a sheet's head (name, hidden, the most cells it
  // holds); cells of the current sheet; the current sheet's cells so far are void (its rows are read again
  // whole); the current sheet's sizes (defaults, column widths, row heights); the warning of an old workbook; the
  // counts of a workbook checked whole (sheets, cells, strings, characters, styles, bytes of parsed markup); the
  // read failed (its kind, its text); the end of the workbook.
  SharedStrings = 's',
  SheetHead = 'h',
  Cells = 'c',
  CellsVoid = 'v',
  SheetSizes = 'z',
  Warning = 'w',
  BookCounts = 'n',
  BookFailed = 'f',
  BookEnd = 'e',
  // Pictures (read_apart.h): a picture's header (its name, width, height and 32-bit pixel format); one sent ahead
  // of what shows it, without a name; a piece of its rows (at most a megabyte); a name given to a picture sent
  // ahead (the name, its number in the order sent).
  PictureHead = 'H',
  PictureAhead = 'A',
  Pixels = 'P',
  PictureName = 'M',
  // The end of a picture read: the picture sent whole; no picture in the data; a refusal (its kind's digit,
  // then its reason).
  PictureEnd = 'I',
  NoPicture = 'N',
  Refused = 'R',
  // A picture for a sheet: its width, height and resolution; a piece of its PNG encoding.
  SheetPictureSize = 'G',
  SheetPicturePng = 'B',
  // A document (richdoc/packed.h): a piece of its structure; the end of its read (ok, format, error).
  DocumentPiece = 'D',
  DocumentEnd = 'L',
};

// The walls the reader stands behind once confined.
struct Confinement {
  bool seccomp = false;  // the filter of allowed calls is in force
  bool landlock = false;  // no file-system access at all (where the kernel has Landlock)
  bool Confined() const { return seccomp; }
  // The Confined frame's payload.
  QByteArray Walls() const;
};

// Closes every file but the standard three: what the parent left open (a connection, a file of the program's),
// before the reader opens files of its own.
void CloseInherited();

// Confines the calling process for reading outside files: every inherited file closed (CloseInherited, unless
// done), no new privileges, no file-system access at all where the kernel has Landlock, and a seccomp filter of
// the calls a reader makes once its input is open and its libraries loaded (reading and writing open descriptors,
// memory without execution, threads, time), every other call refused with EPERM. After it, the process opens no
// file by name: its input is its standard input, its answer its standard output.
Confinement ConfineReader();
// Whether this build confines its reader with seccomp.
bool HasSeccomp();

// Loads what the reader's code would otherwise load on first use, when it may no longer open a file: the time
// zone, and with `pictures` (a reader with a QGuiApplication: documents and pictures) Qt's image plugins.
void PreloadForReading(bool pictures);

// The reader's input: its standard input, standing for the file name it was given (used in its messages only).
// Readers that open a file by name open this descriptor instead when given that name (InputDescriptor >= 0).
void SetInput(const QString& name);
// A new descriptor of the reader's input, read from its start, when `name` is the input's name; -1 otherwise.
int InputDescriptor(const QString& name);
// Opens `file` (whose name is set) read-only: the reader's input when it is the input's name, else by name.
bool OpenForReading(QFile& file);

// Writes one frame to the standard output (the child's side); false when the parent is gone.
bool WriteFrame(Frame kind, const QByteArray& payload);

// Runs the reader with the arguments and passes each frame to onFrame as it comes (onFrame may throw; the child
// is then killed and the exception goes on). The first frame must say the reader is confined (Frame::Confined,
// taken here): an answer without it is refused (Refusal of kind Unconfined). A frame longer than maxFrame, or
// more than maxTotal bytes in all, kills the child. Returns when the child has exited normally after its last
// frame; throws readlimits::Refusal(Unreadable) naming what ended it otherwise (a limit, a signal, a bound, no
// program). `place`, when given, is asked at each frame's head for room of the frame's length to read its
// payload straight into (a null answer: an array of its own); the frame then passes to onFrame as a view of that
// room. `input`, when given, is a descriptor the parent opened (InputFile, SealedFile) that the child gets as its
// standard input; the child opens nothing by name.
using Place = std::function<char*(Frame kind, qint64 length)>;
using OnFrame = std::function<void(Frame kind, const QByteArray& payload)>;
void Run(const QStringList& arguments, qint64 maxFrame, qint64 maxTotal, const OnFrame& onFrame,
         const Place& place = {}, int input = -1);

// An outside file opened read-only by the program for the reader (Run's `input`): a regular file, or a refusal
// (Unreadable) naming why not. Closed with the object.
class InputFile {
 public:
  explicit InputFile(const QString& path);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  int Descriptor() const { return fd_; }

 private:
  int fd_ = -1;
};

// Bytes in a file in memory with no name in any folder, sealed before anyone reads them: no process can change,
// grow or shrink them, or put another file in their place. The child reads them as its input (Run's `input`), and
// the program may open them again by Path() to read the very bytes the child read. Closed with the object.
class SealedFile {
 public:
  // Throws readlimits::Refusal(Unreadable) when the system gives no such file.
  explicit SealedFile(const QByteArray& bytes);
  ~SealedFile();
  SealedFile(const SealedFile&) = delete;
  SealedFile& operator=(const SealedFile&) = delete;
  int Descriptor() const { return fd_; }
  // The name this process opens it by ("/proc/self/fd/N").
  QString Path() const;

 private:
  int fd_ = -1;
};

}  // namespace readchild
