#include "platform/protected_files.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <mutex>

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

QString Real(const QString& path) {
    const QFileInfo info(QDir::cleanPath(path));
    const QString real = info.canonicalFilePath();
    return real.isEmpty() ? info.absoluteFilePath() : real;
}

}  // namespace

void Add(const QString& path) {
    Files& files = Added();
    std::lock_guard<std::mutex> lock(files.mutex);
    files.paths << Real(path);
}

bool Contains(const QString& path) {
    static const QRegularExpression kOwnNames(QStringLiteral("^(setup\\d*|database)\\.ini$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QString real = Real(path);
    if (kOwnNames.match(QFileInfo(real).fileName()).hasMatch()) return true;
    Files& files = Added();
    std::lock_guard<std::mutex> lock(files.mutex);
    return files.paths.contains(real);
}

}  // namespace protectedfiles
