/*
 * Decides whether a path leads to a protected file by resolving it link by link, then testing the
 * final name against a fixed pattern and the whole path against the added ones. Add stores paths
 * already resolved, so both sides of the comparison have the same form. The shared list is reached
 * under its mutex.
 */
#include "platform/protected_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <mutex>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace protectedfiles {

namespace {

struct Files {
    std::mutex mutex;
    QStringList paths;
};
Files& Added() {
    static Files files;
    return files;
}

// The text a symbolic link holds, or null when the path is no link.
std::optional<QString> LinkText(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(name.constData(), &st) != 0 || !S_ISLNK(st.st_mode)) return std::nullopt;
    QByteArray target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(name.constData(), target.data(), std::size_t(target.size()));
    // readlink does not report truncation, so a full buffer counts as failure. The empty text
    // differs from nullopt: it says a link is there but unreadable, and RealPath then gives up.
    if (n < 0 || n >= target.size()) return QString();
    target.truncate(n);
    return QFile::decodeName(target);
}

}  // namespace

QString RealPath(const QString& path) {
    if (path.isEmpty()) return {};
    // The parts still to walk, the next one last; the links followed so far (the kernel gives up after 40).
    QStringList pending = (QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path)
                              .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Reversed so that takeLast yields parts in path order: /a/b/c is held as c, b, a.
    std::reverse(pending.begin(), pending.end());
    QString resolved;  // "" is the root
    int links = 0;
    while (!pending.isEmpty()) {
        const QString part = pending.takeLast();
        if (part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            // Drops the last part: /a/b becomes /a, and /a becomes the empty root. At the root
            // lastIndexOf gives -1, raised to 0, so ".." stays there.
            resolved.truncate(std::max<qsizetype>(resolved.lastIndexOf(QLatin1Char('/')), 0));
            continue;
        }
        const QString next = resolved + QLatin1Char('/') + part;
        const std::optional<QString> link = LinkText(next);
        if (!link) {
            resolved = next;
            continue;
        }
        if (++links > 40 || link->isEmpty()) return {};
        // The target's parts go on top of what remains: with c pending and a link to x/y, the list
        // becomes c, y, x and x is walked next. A relative target continues from resolved, which
        // does not yet include the link's own name.
        QStringList target = link->split(QLatin1Char('/'), Qt::SkipEmptyParts);
        std::reverse(target.begin(), target.end());
        pending += target;
        if (link->startsWith(QLatin1Char('/'))) resolved.clear();
    }
    return resolved.isEmpty() ? QStringLiteral("/") : resolved;
}

QString OpenedPath(int descriptor) {
    if (descriptor < 0) return {};
    const std::optional<QString> real = LinkText(QStringLiteral("/proc/self/fd/%1").arg(descriptor));
    return real ? *real : QString();
}

void Add(const QString& path) {
    Files& files = Added();
    std::lock_guard<std::mutex> lock(files.mutex);
    files.paths << RealPath(path);
}

bool Contains(const QString& path) {
    static const QRegularExpression kOwnNames(QStringLiteral("^(setup\\d*|database)\\.ini$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QString real = RealPath(path);
    // A path whose links never end opens nothing.
    if (real.isEmpty()) return false;
    if (kOwnNames.match(QFileInfo(real).fileName()).hasMatch()) return true;
    Files& files = Added();
    std::lock_guard<std::mutex> lock(files.mutex);
    return files.paths.contains(real);
}

}  // namespace protectedfiles
