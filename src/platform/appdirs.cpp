/*
 * Finds the program's data and its writable folders. Data lookups try a fixed list of places built
 * from ProgramFolder and return an empty string when nothing matches. Two process-wide overrides,
 * for program and settings folders, affect later calls only; paths already handed out stay
 * unchanged.
 */
#include "platform/appdirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace appdirs {

namespace {
QString& ProgramOverride() {
    static QString folder;
    return folder;
}
}  // namespace

void SetProgramFolder(const QString& folder) { ProgramOverride() = folder; }

QString ProgramFolder() {
    // Trailing slashes are cut, but a lone "/" is kept.
    QString dir = ProgramOverride().isEmpty() ? QCoreApplication::applicationDirPath() : ProgramOverride();
    while (dir.size() > 1 && dir.endsWith('/')) dir.chop(1);
    return dir;
}

namespace {
// The order sets the priority: files beside the executable win over installed ones.
QStringList Candidates(const QString& relative) {
    const QString p = ProgramFolder();
    QStringList out{p + '/' + relative, p + QStringLiteral("/../") + relative,
                    p + QStringLiteral("/../share/talvex/") + relative};
#ifdef BILLING_SOURCE_DIR
    out << QStringLiteral(BILLING_SOURCE_DIR) + '/' + relative;
#endif
    return out;
}
}  // namespace

QString FindDataFolder(const QString& sub) {
    for (const QString& c : Candidates(sub))
        if (QFileInfo(c).isDir()) return QDir(c).canonicalPath();
    return {};
}

QString FindDataFile(const QString& relativePath) {
    for (const QString& c : Candidates(relativePath))
        if (QFileInfo(c).isFile()) return QFileInfo(c).canonicalFilePath();
    return {};
}

namespace {
QString& SettingsOverride() {
    static QString folder;
    return folder;
}
}  // namespace

void SetSettingsFolder(const QString& folder) {
    SettingsOverride() = folder;
    if (!folder.isEmpty()) QDir().mkpath(folder);
}

QString SettingsFolder() {
    if (!SettingsOverride().isEmpty()) return SettingsOverride();
    const QString p = ProgramFolder();
    // Decided on every call, so a change in the folder's permissions moves the settings elsewhere.
    if (QFileInfo(p).isWritable()) return p;
    const QString cfg = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    QDir().mkpath(cfg);
    return cfg;
}

QString UserDataFolder() {
    const QString d = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(d);
    return d;
}

}  // namespace appdirs
