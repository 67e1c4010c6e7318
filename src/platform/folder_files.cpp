/*
 * Works on the files of one folder through a descriptor the constructor opens and the destructor
 * closes. A failed open is kept in missing_ and error_: reading, emptying and removing treat a
 * missing folder as a missing file, while appending, replacing and moving fail with error_.
 * ReadAll, Append and Truncate open first and then check the type with fstat; Replace and Remove
 * look at the name through CheckRegular. Failures come back as a result plus a text, written only
 * when the error pointer is not null.
 */
#include "platform/folder_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace folderfile {

namespace {

constexpr int kOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY;

QByteArray Name(const QString& name) { return QFile::encodeName(name); }

// write may take fewer bytes than asked: of 10 bytes with 4 taken, p moves on by 4 and left
// becomes 6. On false, part of the bytes may already be written.
bool WriteAll(int fd, const QByteArray& bytes) {
    const char* p = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// Closes the descriptor on leaving, keeping errno.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) {
            const int saved = errno;
            ::close(fd);
            errno = saved;
        }
    }
};

}  // namespace

Folder::Folder(const QString& path, bool create) : path_(QDir::cleanPath(path)) {
    const QByteArray p = Name(path_);
    fd_ = ::open(p.constData(), O_RDONLY | O_DIRECTORY | kOpenFlags);
    if (fd_ < 0 && errno == ENOENT && create) {
        // The parents are the work folder the administrator chose; only the last component is the folder's own.
        QDir().mkpath(QFileInfo(path_).absolutePath());
        if (::mkdir(p.constData(), 0777) == 0 || errno == EEXIST)
            fd_ = ::open(p.constData(), O_RDONLY | O_DIRECTORY | kOpenFlags);
    }
    if (fd_ >= 0) return;
    missing_ = errno == ENOENT;
    // A link can show up as either code: O_NOFOLLOW alone gives ELOOP, while together with
    // O_DIRECTORY Linux gives ENOTDIR.
    if (errno == ELOOP || errno == ENOTDIR)
        error_ = QStringLiteral("На месте папки \"%1\" находится символическая ссылка или файл: папка не открыта.")
                     .arg(path_);
    else
        error_ = QStringLiteral("Папка \"%1\" не открыта: %2").arg(path_, QString::fromLocal8Bit(std::strerror(errno)));
}

Folder::~Folder() {
    if (fd_ >= 0) ::close(fd_);
}

QString Folder::Refusal(const QString& name) const {
    return QStringLiteral("На месте файла \"%1\" находится символическая ссылка или файл другого типа: файл не открыт.")
        .arg(PathOf(name));
}

QString Folder::SystemError(const QString& name, int code) const {
    if (code == ELOOP) return Refusal(name);
    return QStringLiteral("Файл \"%1\": %2").arg(PathOf(name), QString::fromLocal8Bit(std::strerror(code)));
}

// A free name gives true with exists false; a link or another kind gives false yet leaves exists
// true. The answer holds only for the moment of the call.
bool Folder::CheckRegular(const QString& name, bool& exists, QString* error) const {
    exists = false;
    if (!Ok()) {
        if (error) *error = error_;
        return false;
    }
    struct stat st {};
    if (::fstatat(fd_, Name(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return true;
        if (error) *error = SystemError(name, errno);
        return false;
    }
    exists = true;
    if (S_ISREG(st.st_mode)) return true;
    if (error) *error = Refusal(name);
    return false;
}

Folder::Read Folder::ReadAll(const QString& name, QByteArray& bytes, qint64 limit, QString* error) const {
    bytes.clear();
    // Tested before Ok, which is false for a missing folder too; the other order would turn
    // Missing into Refused.
    if (missing_) return Read::Missing;
    if (!Ok()) {
        if (error) *error = error_;
        return Read::Refused;
    }
    // O_NONBLOCK: a FIFO put at the name does not hold the program; it is refused below as not a regular file.
    Fd f{::openat(fd_, Name(name).constData(), O_RDONLY | O_NONBLOCK | kOpenFlags)};
    if (f.fd < 0) {
        if (errno == ENOENT) return Read::Missing;
        if (error) *error = SystemError(name, errno);
        return Read::Refused;
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error) *error = Refusal(name);
        return Read::Refused;
    }
    if (st.st_size > limit) {
        if (error) *error = QStringLiteral("Файл \"%1\" больше %2 байт: он не прочитан.").arg(PathOf(name)).arg(limit);
        return Read::TooLarge;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(f.fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            if (error) *error = SystemError(name, errno);
            return Read::Refused;
        }
        bytes.append(buffer, n);
        // Counted again because the file may grow after fstat or yield more than its reported
        // size. With limit 100, a file of 100 bytes is Done, while the 101st makes it TooLarge and
        // empties bytes.
        if (bytes.size() > limit) {
            if (error) *error = QStringLiteral("Файл \"%1\" больше %2 байт: он не прочитан.").arg(PathOf(name)).arg(limit);
            bytes.clear();
            return Read::TooLarge;
        }
    }
    return Read::Done;
}

bool Folder::Append(const QString& name, const QByteArray& bytes, QString* error, mode_t mode) const {
    if (!Ok()) {
        if (error) *error = error_;
        return false;
    }
    const QByteArray n = Name(name);
    Fd f;
    // Each round opens an existing file or else creates one. If another process creates it between
    // the two calls, the second fails with EEXIST and the next round opens that file; three rounds
    // bound the contest.
    for (int attempt = 0; attempt < 3 && f.fd < 0; ++attempt) {
        f.fd = ::openat(fd_, n.constData(), O_WRONLY | O_APPEND | O_NONBLOCK | kOpenFlags);
        if (f.fd >= 0 || errno != ENOENT) break;
        // Made only where nothing stands: a dangling link at the name is refused, not followed.
        f.fd = ::openat(fd_, n.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | kOpenFlags, mode);
        if (f.fd < 0 && errno != EEXIST) break;
    }
    if (f.fd < 0) {
        if (error) *error = errno == EEXIST ? Refusal(name) : SystemError(name, errno);
        return false;
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error) *error = Refusal(name);
        return false;
    }
    // O_APPEND puts each write at the current end of the file; a failure midway leaves the part
    // already written there.
    if (!WriteAll(f.fd, bytes)) {
        if (error) *error = SystemError(name, errno);
        return false;
    }
    return true;
}

bool Folder::Replace(const QString& name, const QByteArray& bytes, QString* error, mode_t mode) const {
    bool exists = false;
    if (!CheckRegular(name, exists, error)) return false;
    QString temp;
    Fd f;
    for (int attempt = 0; attempt < 16 && f.fd < 0; ++attempt) {
        // The same folder keeps the rename within one file system. For a.txt the name is
        // .a.txt.tmp- plus a random number in base 36; if it is taken, EEXIST leads to another
        // draw.
        temp = u'.' + name + QStringLiteral(".tmp-") + QString::number(QRandomGenerator::global()->generate(), 36);
        f.fd = ::openat(fd_, Name(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | kOpenFlags, mode);
        if (f.fd < 0 && errno != EEXIST) break;
    }
    if (f.fd < 0) {
        if (error) *error = SystemError(name, errno);
        return false;
    }
    // The code is passed by value because unlinkat may change errno before the message is made.
    const auto fail = [&](int code) {
        ::unlinkat(fd_, Name(temp).constData(), 0);
        if (error) *error = SystemError(name, code);
        return false;
    };
    // The data must reach the disk before the rename; otherwise a power loss could leave the name
    // pointing at incomplete content.
    if (!WriteAll(f.fd, bytes) || ::fsync(f.fd) != 0) return fail(errno);
    // What stands at the name is checked again: the rename replaces the name itself, never what a link names, but
    // a link put there meanwhile is refused rather than silently replaced.
    if (!CheckRegular(name, exists, error)) {
        ::unlinkat(fd_, Name(temp).constData(), 0);
        return false;
    }
    // The name switches in one step, so whoever opens it gets either the old file or the new one,
    // each whole.
    if (::renameat(fd_, Name(temp).constData(), fd_, Name(name).constData()) != 0) return fail(errno);
    ::fsync(fd_);
    return true;
}

bool Folder::Truncate(const QString& name, QString* error) const {
    if (missing_) return true;
    if (!Ok()) {
        if (error) *error = error_;
        return false;
    }
    // Opened without O_TRUNC, so that nothing is emptied before fstat has confirmed a regular
    // file.
    Fd f{::openat(fd_, Name(name).constData(), O_WRONLY | O_NONBLOCK | kOpenFlags)};
    if (f.fd < 0) {
        if (errno == ENOENT) return true;
        if (error) *error = SystemError(name, errno);
        return false;
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (error) *error = Refusal(name);
        return false;
    }
    if (::ftruncate(f.fd, 0) != 0) {
        if (error) *error = SystemError(name, errno);
        return false;
    }
    return true;
}

bool Folder::Remove(const QString& name, QString* error) const {
    if (missing_) return true;
    bool exists = false;
    if (!CheckRegular(name, exists, error)) return false;
    // ENOENT here means the file went away after the check, which is the state asked for.
    if (!exists || ::unlinkat(fd_, Name(name).constData(), 0) == 0 || errno == ENOENT) return true;
    if (error) *error = SystemError(name, errno);
    return false;
}

bool Folder::MoveAside(const QString& name, QString* asideName, QString* error) const {
    if (!Ok()) {
        if (error) *error = error_;
        return false;
    }
    // A link or a file of another kind is moved aside as it stands: renaming a name never follows it.
    struct stat st {};
    if (::fstatat(fd_, Name(name).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (error) *error = SystemError(name, errno);
        return false;
    }
    for (int n = 1; n < 1000; ++n) {
        const QString aside = name + u'.' + QString::number(n);
        // RENAME_NOREPLACE tests and renames in one kernel step, so a file appearing meanwhile is
        // not overwritten. With log.1 and log.2 taken, EEXIST comes back twice and log becomes
        // log.3; another error ends the search.
        if (::renameat2(fd_, Name(name).constData(), fd_, Name(aside).constData(), RENAME_NOREPLACE) == 0) {
            if (asideName) *asideName = aside;
            ::fsync(fd_);
            return true;
        }
        if (errno != EEXIST) break;
    }
    if (error) *error = SystemError(name, errno);
    return false;
}

}  // namespace folderfile
