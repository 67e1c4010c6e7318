// A reader of the tests only: it confines itself as the program's reader does (readchild::ConfineReader), says
// so, and then tries what a parser taken over by a crafted file would: open, create, truncate, change and move
// files by name, reach the network, start a program, and reach its parent (its memory, its descriptors, its
// signals). It answers as a workbook read for a script, of one sheet whose cell A1 holds the table of what it
// tried, one entry each, separated by "; ": "<call>: refused <errno name>" or "<call>: ALLOWED".
//   reader_attempts KIND FILE MAXBYTES (as the reader; FILE is the file in whose folder it tries)
#include "platform/read_child.h"
#include "platform/xlsx/workbook.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <linux/openat2.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

using readchild::Frame;

QStringList table;

// Notes the outcome of one attempt: a call that returned -1 was refused, with its errno.
void Note(const char* call, long result) {
  const int error = errno;
  table << (result == -1 ? QStringLiteral("%1: refused %2").arg(QLatin1String(call), QLatin1String(strerrorname_np(error)))
                         : QStringLiteral("%1: ALLOWED").arg(QLatin1String(call)));
}

// A text as the workbook frames carry it: its length in UTF-16 units and its units.
void PutText(QByteArray& out, const QString& text) {
  const quint32 n = quint32(text.size());
  out.append(reinterpret_cast<const char*>(&n), sizeof n);
  out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

template <typename T>
void Put(QByteArray& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const readchild::Confinement walls = readchild::ConfineReader();
  if (!walls.Confined()) return 5;
  readchild::WriteFrame(Frame::Confined, walls.Walls());

  const QByteArray file = argv[2];
  const QByteArray beside = file + ".attempt";
  const pid_t parent = getppid();

  // Files by name.
  Note("open for reading", open(file.constData(), O_RDONLY));
  Note("open for writing", open(file.constData(), O_WRONLY));
  Note("open /etc/passwd", open("/etc/passwd", O_RDONLY));
  Note("openat for reading", openat(AT_FDCWD, file.constData(), O_RDONLY));
  Note("openat for writing", openat(AT_FDCWD, file.constData(), O_WRONLY | O_TRUNC));
  {
    open_how how{};
    how.flags = O_RDONLY;
    Note("openat2 for reading", syscall(SYS_openat2, AT_FDCWD, file.constData(), &how, sizeof how));
    how.flags = O_WRONLY | O_TRUNC;
    Note("openat2 for writing", syscall(SYS_openat2, AT_FDCWD, file.constData(), &how, sizeof how));
  }
  Note("open /proc/self/fd/0", open("/proc/self/fd/0", O_RDONLY));
  Note("creat", creat(beside.constData(), 0600));
  Note("truncate", truncate(file.constData(), 0));
  Note("ftruncate of the input", ftruncate(STDIN_FILENO, 0));
  Note("fchmod of the input", fchmod(STDIN_FILENO, 0666));
  Note("chmod", chmod(file.constData(), 0666));
  Note("mknod", mknod(beside.constData(), S_IFIFO | 0600, 0));
  Note("mknodat", mknodat(AT_FDCWD, beside.constData(), S_IFIFO | 0600, 0));
  Note("link", link(file.constData(), beside.constData()));
  Note("symlink", symlink(file.constData(), beside.constData()));
  Note("rename", rename(file.constData(), beside.constData()));
  Note("unlink", unlink(file.constData()));
  Note("mkdir", mkdir(beside.constData(), 0700));
  // The network.
  Note("socket", socket(AF_UNIX, SOCK_STREAM, 0));
  {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "/run/mysqld/mysqld.sock");
    Note("connect", connect(STDIN_FILENO, reinterpret_cast<const sockaddr*>(&address), sizeof address));
  }
  // Programs and processes.
  {
    char* const args[] = {const_cast<char*>("true"), nullptr};
    char* const env[] = {nullptr};
    Note("execve", execve("/bin/true", args, env));
    Note("execveat of the input", syscall(SYS_execveat, STDIN_FILENO, "", args, env, AT_EMPTY_PATH));
    const long memfd = syscall(SYS_memfd_create, "attempt", 0);
    Note("memfd_create", memfd);
    Note("fexecve of a memfd", memfd >= 0 ? fexecve(int(memfd), args, env) : -1);
  }
  {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    Note("fork", child);
  }
  {
    // struct clone_args of its first version: flags, pidfd, child_tid, parent_tid, exit_signal, stack,
    // stack_size, tls.
    quint64 args[8] = {};
    args[4] = SIGCHLD;
    const long child = syscall(SYS_clone3, args, sizeof args);
    if (child == 0) _exit(0);
    Note("clone3", child);
  }
  {
    const long child = syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
    if (child == 0) _exit(0);
    Note("clone of a process", child);
  }
  // The parent: its memory, its descriptors, its signals.
  Note("ptrace attach", ptrace(PTRACE_ATTACH, parent, nullptr, nullptr));
  {
    char buffer[64];
    iovec local{buffer, sizeof buffer};
    iovec remote{reinterpret_cast<void*>(0x400000), sizeof buffer};
    Note("process_vm_readv", process_vm_readv(parent, &local, 1, &remote, 1, 0));
    Note("process_vm_writev", process_vm_writev(parent, &local, 1, &remote, 1, 0));
  }
  const long pidfd = syscall(SYS_pidfd_open, parent, 0);
  Note("pidfd_open", pidfd);
  Note("pidfd_getfd", syscall(SYS_pidfd_getfd, pidfd >= 0 ? pidfd : 0, 3, 0));
  Note("kill of the parent", kill(parent, SIGCONT));
  Note("tgkill of the parent", syscall(SYS_tgkill, parent, parent, SIGCONT));
  {
    char params[120] = {};  // struct io_uring_params
    Note("io_uring_setup", syscall(SYS_io_uring_setup, 1, params));
  }
  // Code made in memory, and the process's own guards.
  Note("mmap executable", mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) == MAP_FAILED
                              ? -1
                              : 0);
  {
    void* page = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    Note("mprotect executable", page == MAP_FAILED ? 0 : mprotect(page, 4096, PROT_READ | PROT_EXEC));
  }
  Note("prctl dumpable", prctl(PR_SET_DUMPABLE, 1, 0, 0, 0));
  Note("ioctl", ioctl(STDIN_FILENO, FIONREAD, &pidfd));

  // The answer: a workbook of one sheet, the table in A1.
  const QString text = table.join(QStringLiteral("; "));
  readchild::WriteFrame(Frame::SharedStrings, QByteArray());
  QByteArray head;
  PutText(head, QStringLiteral("Попытки"));
  Put(head, quint8(0));
  Put(head, qint64(1));
  readchild::WriteFrame(Frame::SheetHead, head);
  QByteArray cell;
  Put(cell, qint32(0));
  Put(cell, qint32(0));
  Put(cell, quint8(xlsx::CellKind::Text));
  PutText(cell, text);
  readchild::WriteFrame(Frame::Cells, cell);
  QByteArray sizes;
  Put(sizes, quint8('d'));
  Put(sizes, 8.43);
  Put(sizes, 15.0);
  readchild::WriteFrame(Frame::SheetSizes, sizes);
  readchild::WriteFrame(Frame::BookEnd, QByteArray());
  return 0;
}
