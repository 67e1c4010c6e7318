#include "platform/read_child.h"

#include "platform/process_env.h"
#include "platform/read_limits.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QTimeZone>

#include <linux/landlock.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifdef BILLING_SECCOMP
#include <seccomp.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace readchild {

namespace {
QString& ProgramOverride() {
  static QString path;
  return path;
}

// What an honest read may take by the clock, however loaded the machine: a child that sends nothing for this
// long is stuck (its processor time is bound apart).
constexpr int kQuietMs = 120000;
}  // namespace

void ApplyLimits(const Limits& limits) {
  auto limit = [](auto resource, rlim_t value) {
    const rlimit r{value, value};
    setrlimit(resource, &r);
  };
  if (limits.addressBytes) limit(RLIMIT_AS, limits.addressBytes);
  if (limits.cpuSeconds) {
    // SIGXCPU at the limit, SIGKILL a second later for a child that catches the first.
    const rlimit r{limits.cpuSeconds, limits.cpuSeconds + 1};
    setrlimit(RLIMIT_CPU, &r);
  }
  // No file may be written at all: a limit of 0 bytes; the pipes it writes to are not files.
  limit(RLIMIT_FSIZE, limits.fileBytes);
  if (limits.openFiles) limit(RLIMIT_NOFILE, limits.openFiles);
  limit(RLIMIT_CORE, 0);
}

Limits ReaderLimits() { return {quint64(1) << 30, 15, 0, 64}; }

QString ReaderProgram() {
  if (!ProgramOverride().isEmpty()) return ProgramOverride();
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("talvex-reader"));
}

void SetReaderProgram(const QString& path) { ProgramOverride() = path; }

bool HasSeccomp() {
#ifdef BILLING_SECCOMP
  return true;
#else
  return false;
#endif
}

QByteArray Confinement::Walls() const {
  QByteArray walls = seccomp ? "seccomp" : "";
  if (landlock) walls += walls.isEmpty() ? "landlock" : " landlock";
  return walls;
}

namespace {

// Landlock: a domain that handles every access to the file system the running kernel knows and allows none, so
// the process opens, creates, removes, renames and truncates nothing by name. False where the kernel has no
// Landlock (or it is switched off): the filter below still refuses every opening call.
bool LockFileSystem() {
  const long abi = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
  if (abi < 1) return false;
  // The accesses of each version: execute .. make_sym (1), refer (2), truncate (3), ioctl on devices (5).
  quint64 handled = (quint64(1) << 13) - 1;
  if (abi >= 2) handled |= quint64(1) << 13;
  if (abi >= 3) handled |= quint64(1) << 14;
  if (abi >= 5) handled |= quint64(1) << 15;
  landlock_ruleset_attr attr{};
  attr.handled_access_fs = handled;
  const int ruleset = int(syscall(SYS_landlock_create_ruleset, &attr, sizeof attr, 0));
  if (ruleset < 0) return false;
  const bool locked = syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
  ::close(ruleset);
  return locked;
}

#ifdef BILLING_SECCOMP
// The calls a reader makes once its input is open and its libraries are loaded, measured on the honest files of
// the tests (workbooks new and old, documents of every format with pictures, pictures of every format Qt reads)
// and the fuzzing corpus; anything else answers EPERM, which the parsers meet as any failed call (a read ends in
// its message), where a killed reader would turn a library's rare path into a "damaged file".
bool LoadAllowList() {
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ERRNO(EPERM));
  if (!filter) return false;
  bool ok = true;
  auto rule = [&](uint32_t action, int call, std::initializer_list<scmp_arg_cmp> args = {}) {
    ok = ok && seccomp_rule_add_array(filter, action, call, unsigned(args.size()), args.begin()) == 0;
  };
  auto allow = [&](int call, std::initializer_list<scmp_arg_cmp> args = {}) { rule(SCMP_ACT_ALLOW, call, args); };
  // Descriptors already open: the input, the answer, their copies, a pipe's size.
  for (int call : {SCMP_SYS(read), SCMP_SYS(pread64), SCMP_SYS(readv), SCMP_SYS(preadv), SCMP_SYS(write),
                   SCMP_SYS(writev), SCMP_SYS(lseek), SCMP_SYS(close), SCMP_SYS(dup), SCMP_SYS(fstat)})
    allow(call);
  for (int command : {F_GETFD, F_SETFD, F_GETFL, F_DUPFD_CLOEXEC, F_SETPIPE_SZ, F_GETPIPE_SZ})
    allow(SCMP_SYS(fcntl), {SCMP_A1(SCMP_CMP_EQ, scmp_datum_t(command))});
  // A descriptor's own facts only: glibc's fstat asks with an empty name. Qt asks statx first and takes "no such
  // call" for an answer to ask fstat.
  allow(SCMP_SYS(newfstatat), {SCMP_A3(SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH)});
  rule(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(statx));
  // Memory, never executable: no code is loaded or made after the confinement.
  for (int call : {SCMP_SYS(mmap), SCMP_SYS(mprotect)})
    allow(call, {SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0)});
  for (int call : {SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(madvise), SCMP_SYS(brk)}) allow(call);
  // Threads of the reader (Qt's image conversions use a pool), never a process: clone with a thread's flags and
  // no new namespace; clone3 answers "no such call", so the C library falls back to clone.
  constexpr scmp_datum_t kNamespaces = CLONE_NEWNS | CLONE_NEWCGROUP | CLONE_NEWUTS | CLONE_NEWIPC | CLONE_NEWUSER |
                                       CLONE_NEWPID | CLONE_NEWNET;
  allow(SCMP_SYS(clone), {SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD | CLONE_VM | kNamespaces, CLONE_THREAD | CLONE_VM)});
  rule(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3));
  // A Qt thread's event dispatcher wakes it through an eventfd (a counter, no file): without one it aborts.
  allow(SCMP_SYS(eventfd2));
  for (int call : {SCMP_SYS(futex), SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(sched_yield),
                   SCMP_SYS(sched_getaffinity), SCMP_SYS(gettid), SCMP_SYS(getpid), SCMP_SYS(exit),
                   SCMP_SYS(exit_group), SCMP_SYS(rt_sigreturn), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigaction),
                   SCMP_SYS(sigaltstack)})
    allow(call);
  // Signals to itself only (abort, a thread's cancellation).
  const scmp_datum_t self = scmp_datum_t(getpid());
  allow(SCMP_SYS(tgkill), {SCMP_A0(SCMP_CMP_EQ, self)});
  allow(SCMP_SYS(kill), {SCMP_A0(SCMP_CMP_EQ, self)});
  // A thread's name.
  allow(SCMP_SYS(prctl), {SCMP_A0(SCMP_CMP_EQ, PR_SET_NAME)});
  // Time and chance.
  for (int call : {SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(gettimeofday), SCMP_SYS(nanosleep),
                   SCMP_SYS(clock_nanosleep), SCMP_SYS(getrandom)})
    allow(call);
  ok = ok && seccomp_load(filter) == 0;
  seccomp_release(filter);
  return ok;
}
#endif

}  // namespace

namespace {
bool& InheritedClosed() {
  static bool closed = false;
  return closed;
}
}  // namespace

void CloseInherited() {
  close_range(3, ~0u, 0);
  InheritedClosed() = true;
}

Confinement ConfineReader() {
  Confinement walls;
  // Nothing the parent left open reaches the reader's code: a connection or a file of the program's. Closed at
  // the start when the reader opened files of its own since (its libraries').
  if (!InheritedClosed()) CloseInherited();
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return walls;
  walls.landlock = LockFileSystem();
#ifdef BILLING_SECCOMP
  walls.seccomp = LoadAllowList();
#endif
  return walls;
}

void PreloadForReading(bool pictures) {
  // The time zone: the C library reads /etc/localtime again at every conversion while TZ is not set, and not when
  // TZ names it and stays the same (Qt takes that value for "the system's zone").
  if (!qEnvironmentVariableIsSet("TZ")) qputenv("TZ", ":/etc/localtime");
  tzset();
  QTimeZone::systemTimeZone();
  if (!pictures) return;
  // Each image plugin is loaded when its format is first asked for: every format is asked once, of no data. (A
  // picture of unknown format loads them all anyway: each plugin is asked whether it reads the data.) No reader
  // lays out or draws text, so the fonts' list is not loaded: reading the system's font configuration was the
  // larger part of this preload.
  for (const QByteArray& format : QImageReader::supportedImageFormats()) {
    QBuffer none;
    none.open(QIODevice::ReadOnly);
    QImageReader reader(&none, format);
    reader.canRead();
  }
}

namespace {
struct Input {
  bool set = false;
  QString name;
};
Input& TheInput() {
  static Input input;
  return input;
}
}  // namespace

void SetInput(const QString& name) { TheInput() = {true, name}; }

int InputDescriptor(const QString& name) {
  if (!TheInput().set || name != TheInput().name) return -1;
  // A copy shares the input's position: it is read from its start.
  const int fd = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
  if (fd >= 0 && lseek(fd, 0, SEEK_SET) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool OpenForReading(QFile& file) {
  const int fd = InputDescriptor(file.fileName());
  if (fd < 0) return !TheInput().set && file.open(QIODevice::ReadOnly);
  if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return true;
  ::close(fd);
  return false;
}

InputFile::InputFile(const QString& path) {
  using readlimits::Refusal;
  fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd_ < 0) throw Refusal::WithText(Refusal::Unreadable, "файл не открывается для чтения");
  struct stat facts {};
  if (fstat(fd_, &facts) != 0 || !S_ISREG(facts.st_mode)) {
    ::close(fd_);
    throw Refusal::WithText(Refusal::Unreadable, "это не файл");
  }
}

InputFile::~InputFile() { ::close(fd_); }

SealedFile::SealedFile(const QByteArray& bytes) {
  using readlimits::Refusal;
  fd_ = memfd_create("talvex-read", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd_ < 0) throw Refusal::WithText(Refusal::Unreadable, "не удалось передать данные программе чтения");
  for (qsizetype at = 0; at < bytes.size();) {
    const ssize_t n = ::write(fd_, bytes.constData() + at, size_t(bytes.size() - at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd_);
      throw Refusal::WithText(Refusal::Unreadable, "не удалось передать данные программе чтения");
    }
    at += n;
  }
  if (fcntl(fd_, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    ::close(fd_);
    throw Refusal::WithText(Refusal::Unreadable, "не удалось передать данные программе чтения");
  }
}

SealedFile::~SealedFile() { ::close(fd_); }

QString SealedFile::Path() const { return QStringLiteral("/proc/self/fd/%1").arg(fd_); }

bool WriteFrame(Frame kind, const QByteArray& payload) {
  // A pipe of a megabyte in place of the usual 64 KB: a picture's pixels go in a few writes, not hundreds.
  static const bool widened = fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20) > 0;
  Q_UNUSED(widened);
  char head[5] = {char(kind)};
  const quint32 n = quint32(payload.size());
  for (int k = 0; k < 4; ++k) head[1 + k] = char((n >> (8 * k)) & 0xFF);
  auto put = [](const char* data, qsizetype size) {
    for (qsizetype at = 0; at < size;) {
      const ssize_t w = ::write(STDOUT_FILENO, data + at, size_t(size - at));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      at += w;
    }
    return true;
  };
  return put(head, 5) && put(payload.constData(), payload.size());
}

void Run(const QStringList& arguments, qint64 maxFrame, qint64 maxTotal, const OnFrame& onFrame, const Place& place,
         int input) {
  using readlimits::Refusal;
  const QString program = ReaderProgram();
  if (!QFileInfo(program).isExecutable())
    throw Refusal::WithText(Refusal::Unreadable, "программа чтения файлов не найдена");
  QProcess process;
  QProcessEnvironment environment = processenv::ChildEnvironment();
  // The reader's allocations come from its heap (up to 32 MB each) backed by huge pages where the system has
  // them: the pictures it decodes are written to a few pages instead of thousands (settings of the C library's
  // allocator, which others ignore; those the user set stay).
  const QString tunables = environment.value(QStringLiteral("GLIBC_TUNABLES"));
  environment.insert(QStringLiteral("GLIBC_TUNABLES"),
                     (tunables.isEmpty() ? QString() : tunables + QLatin1Char(':')) +
                         QStringLiteral("glibc.malloc.hugetlb=1:glibc.malloc.mmap_threshold=33554432"));
  process.setProcessEnvironment(environment);
  // The input is opened again here, read-only, before the child is started (a descriptor of this process's own:
  // the child opens nothing by name).
  process.setStandardInputFile(input >= 0 ? QStringLiteral("/proc/self/fd/%1").arg(input) : QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  process.setChildProcessModifier([] { ApplyLimits(ReaderLimits()); });
  process.start(program, arguments, QIODevice::ReadOnly);
  if (!process.waitForStarted(30000))
    throw Refusal::WithText(Refusal::Unreadable, "программа чтения файлов не запустилась");
  auto stop = [&] {
    process.kill();
    process.waitForFinished(10000);
  };
  // The output is taken from QProcess as soon as it comes, frame by frame, so its buffer holds no more than the
  // pipe does: a frame's head first, then its payload straight into the room `place` gives for it or into an
  // array of the frame's length (checked against maxFrame before it is made).
  char head[5];
  int headHave = 0;
  qint64 length = -1, have = 0, total = 0;
  char* into = nullptr;
  QByteArray payload;
  bool confined = false;  // the first frame said the reader is confined
  const auto unconfined = [] {
    return Refusal::WithText(Refusal::Unconfined, "программа чтения не сообщила, что ограничена в правах");
  };
  auto drain = [&] {
    for (;;) {
      char* to = length < 0 ? head + headHave : into + have;
      const qint64 want = length < 0 ? 5 - headHave : length - have;
      // A read past the end of a child that has exited gives -1: nothing more has come.
      const qint64 got = want > 0 ? std::max<qint64>(0, process.read(to, want)) : 0;
      total += got;
      if (total > maxTotal) throw Refusal::WithText(Refusal::Unreadable, "прочитанное больше допустимого");
      if (length < 0) {
        headHave += int(got);
        if (headHave < 5) return;
        const uchar* h = reinterpret_cast<const uchar*>(head);
        length = qint64(h[1]) | qint64(h[2]) << 8 | qint64(h[3]) << 16 | qint64(h[4]) << 24;
        if (length > maxFrame) throw Refusal::WithText(Refusal::Unreadable, "ответ программы чтения повреждён");
        have = 0;
        if (!confined && Frame(head[0]) != Frame::Confined) throw unconfined();
        into = place && confined ? place(Frame(head[0]), length) : nullptr;
        if (!into) {
          payload = QByteArray(length, Qt::Uninitialized);
          into = payload.data();
        }
      } else {
        have += got;
      }
      if (have < length) {
        if (got == 0) return;
        continue;
      }
      const Frame kind = Frame(head[0]);
      const QByteArray frame = payload.isNull() ? QByteArray::fromRawData(into, length) : std::move(payload);
      payload = QByteArray();
      headHave = 0;
      length = -1;
      into = nullptr;
      if (kind == Frame::Confined) {
        // Once, first; its payload names the walls.
        if (confined) throw Refusal::WithText(Refusal::Unreadable, "ответ программы чтения повреждён");
        confined = true;
        continue;
      }
      onFrame(kind, frame);
    }
  };
  try {
    for (;;) {
      const bool more = process.waitForReadyRead(kQuietMs);
      drain();
      if (more) continue;
      if (process.state() != QProcess::NotRunning) {
        if (process.error() == QProcess::Timedout)
          throw Refusal::WithText(Refusal::Unreadable, "чтение не закончилось в отведённое время");
        continue;
      }
      drain();
      break;
    }
  } catch (...) {
    stop();
    throw;
  }
  process.waitForFinished(10000);
  // A reader whose confinement did not load ends without a frame.
  if (!confined && process.exitStatus() == QProcess::NormalExit) throw unconfined();
  if (process.exitStatus() != QProcess::NormalExit)
    throw Refusal::WithText(Refusal::Unreadable,
                            "чтение прервано пределом памяти или времени либо ошибкой в данных файла");
  if (process.exitCode() != 0 || headHave != 0)
    throw Refusal::WithText(Refusal::Unreadable, "программа чтения не закончила работу");
}

}  // namespace readchild
