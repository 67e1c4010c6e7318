#include "platform/read_child.h"

#include "platform/process_env.h"
#include "platform/read_limits.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#ifdef BILLING_SECCOMP
#include <seccomp.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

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

bool ConfineReader() {
  // Nothing the parent left open reaches the reader's code: a connection or a file of the program's.
  close_range(3, ~0u, 0);
  prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0);
#ifdef BILLING_SECCOMP
  scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
  if (!filter) return false;
  bool ok = true;
  auto deny = [&](int call) { ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), call, 0) == 0; };
  for (int call : {SCMP_SYS(socket), SCMP_SYS(socketpair), SCMP_SYS(connect), SCMP_SYS(bind), SCMP_SYS(listen),
                   SCMP_SYS(accept), SCMP_SYS(accept4), SCMP_SYS(execve), SCMP_SYS(execveat), SCMP_SYS(fork),
                   SCMP_SYS(vfork), SCMP_SYS(ptrace), SCMP_SYS(creat), SCMP_SYS(mkdir), SCMP_SYS(mkdirat),
                   SCMP_SYS(unlink), SCMP_SYS(unlinkat), SCMP_SYS(rmdir), SCMP_SYS(rename), SCMP_SYS(renameat),
                   SCMP_SYS(renameat2), SCMP_SYS(link), SCMP_SYS(linkat), SCMP_SYS(symlink), SCMP_SYS(symlinkat),
                   SCMP_SYS(truncate), SCMP_SYS(chmod), SCMP_SYS(fchmodat), SCMP_SYS(chown), SCMP_SYS(fchownat),
                   SCMP_SYS(lchown)})
    deny(call);
  // A new process (clone without CLONE_THREAD) is refused, threads are not; clone3 answers "not there", so the
  // C library falls back to clone.
  ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                              SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0)) == 0;
  ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
  // Files are opened for reading only.
  for (const auto& entry : {std::pair{SCMP_SYS(open), 1u}, std::pair{SCMP_SYS(openat), 2u}}) {
    // Named apart: a lambda may not take a structured binding in clang's C++20.
    const int call = entry.first;
    const unsigned flags = entry.second;
    auto rule = [&](scmp_datum_t mask, scmp_datum_t value) {
      const scmp_arg_cmp cmp{flags, SCMP_CMP_MASKED_EQ, mask, value};
      ok = ok && seccomp_rule_add_array(filter, SCMP_ACT_ERRNO(EPERM), call, 1, &cmp) == 0;
    };
    rule(O_ACCMODE, O_WRONLY);
    rule(O_ACCMODE, O_RDWR);
    rule(O_CREAT, O_CREAT);
    rule(O_TRUNC, O_TRUNC);
  }
  ok = ok && seccomp_load(filter) == 0;
  seccomp_release(filter);
  return ok;
#else
  return false;
#endif
}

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

bool WriteFrame(char type, const QByteArray& payload) {
  // A pipe of a megabyte in place of the usual 64 KB: a picture's pixels go in a few writes, not hundreds.
  static const bool widened = fcntl(STDOUT_FILENO, F_SETPIPE_SZ, 1 << 20) > 0;
  Q_UNUSED(widened);
  char head[5] = {type};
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

void Run(const QStringList& arguments, qint64 maxFrame, qint64 maxTotal,
         const std::function<void(char type, const QByteArray& payload)>& onFrame, const Place& place, int input) {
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
  // The input is opened again here, read-only, before the child is started.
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
        into = place ? place(head[0], length) : nullptr;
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
      const char type = head[0];
      const QByteArray frame = payload.isNull() ? QByteArray::fromRawData(into, length) : std::move(payload);
      payload = QByteArray();
      headHave = 0;
      length = -1;
      into = nullptr;
      onFrame(type, frame);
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
  if (process.exitStatus() != QProcess::NormalExit)
    throw Refusal::WithText(Refusal::Unreadable,
                            "чтение прервано пределом памяти или времени либо ошибкой в данных файла");
  if (process.exitCode() != 0 || headHave != 0)
    throw Refusal::WithText(Refusal::Unreadable, "программа чтения не закончила работу");
}

}  // namespace readchild
