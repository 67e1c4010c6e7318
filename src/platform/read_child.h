// Reading an outside file in a child process of the program behind the operating system's limits. The child is
// the program's reader (talvex-reader, beside the program): it is started with its address space, processor
// time, open files and written file sizes bound and no core file (set in the child before it runs), and it
// confines itself further before it reads a byte (no new privileges; with seccomp: no network, no program
// started, no file opened for writing). It hands back what it parsed as frames on its standard output; the parent
// reads them as they come, each frame and all of them together bounded, and kills the child past a bound. A child
// that dies, passes a limit or breaks the frames ends in a readlimits::Refusal of kind Unreadable.
#pragma once

#include <QByteArray>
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

// Confines the calling process for reading outside files: every file but the standard three closed, no new
// privileges, and with seccomp no socket, no
// program started, no process forked and no file opened for writing, created, removed or renamed. True when the
// seccomp filter is in force.
bool ConfineReader();
// Whether this build confines its reader with seccomp.
bool HasSeccomp();

// ---- frames: a type byte and a payload, the payload's length before it (4 bytes, little-endian)

// Writes one frame to the standard output (the child's side); false when the parent is gone.
bool WriteFrame(char type, const QByteArray& payload);

// Runs the reader with the arguments and passes each frame to onFrame as it comes (onFrame may throw; the child
// is then killed and the exception goes on). A frame longer than maxFrame, or more than maxTotal bytes in all,
// kills the child. Returns when the child has exited normally after its last frame; throws
// readlimits::Refusal(Unreadable) naming what ended it otherwise (a limit, a signal, a bound, no program).
// `place`, when given, is asked at each frame's head for room of the frame's length to read its payload straight
// into (a null answer: an array of its own); the frame then passes to onFrame as a view of that room.
// `input`, when given, is an open file the child gets as its standard input (and opens again as kInputPath).
using Place = std::function<char*(char type, qint64 length)>;
void Run(const QStringList& arguments, qint64 maxFrame, qint64 maxTotal,
         const std::function<void(char type, const QByteArray& payload)>& onFrame, const Place& place = {},
         int input = -1);

// The name under which the child opens the file it was given as its standard input.
inline const QString kInputPath = QStringLiteral("/proc/self/fd/0");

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
