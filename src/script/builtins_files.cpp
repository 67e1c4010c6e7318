// Built-ins: files, folders and the system.
//
// Text in files is Windows-1251: FWRITE and FPUTS write a text's bytes in that page, FGETS and FREAD read
// bytes back through it.
#include "script/builtins_files.h"

#include "common/files_helpers.h"
#include "common/messages.h"
#include "common/session_identity.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "platform/codepage.h"
#include "platform/protected_files.h"
#include "platform/tdatetime.h"
#include "script/builtins.h"
#include "script/lent_module.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace {

QString g_workFolder;  // set by SetScriptWorkFolder; empty for the database's own

TScriptFileState& Files(TLexicalAnalyzer& an) { return an.State<TScriptFileState>(); }

// ---- paths ---------------------------------------------------------------------------------------------

QString Slashes(const QString& path) {
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

bool HasDriveLetter(const QString& p) {
    return p.size() >= 2 && p[1] == QLatin1Char(':') && p[0].isLetter() && p[0].unicode() < 128;
}

// Keeps a trailing "/" of the script's text on the expanded path (ExpandFileName keeps it too).
QString KeepTrailingSlash(const QString& original, const QString& full) {
    if (Slashes(original).endsWith(QLatin1Char('/')) && !full.endsWith(QLatin1Char('/')))
        return full + QLatin1Char('/');
    return full;
}

// ---- the file list -------------------------------------------------------------------------------------

// The open entry of a handle; null for any number the list does not hold open.
TScriptTextFile* OpenEntry(TLexicalAnalyzer& an, int handle) {
    auto& files = Files(an).Files;
    if (handle < 1 || handle > int(files.size())) return nullptr;
    TScriptTextFile& e = files[std::size_t(handle - 1)];
    return e.Handle == handle && e.File ? &e : nullptr;
}

bool IsOpenName(TLexicalAnalyzer& an, const QString& name) {
    for (const TScriptTextFile& e : Files(an).Files)
        if (e.Handle != -1 && e.FileName == name) return true;
    return false;
}

int AddEntry(TLexicalAnalyzer& an, const QString& name, const QString& path, std::unique_ptr<QFile> file,
             bool canRead, bool canWrite, qint64 size) {
    auto& files = Files(an).Files;
    TScriptTextFile e;
    e.FileName = name;
    e.Path = path;
    e.Handle = int(files.size()) + 1;
    e.Size = size;
    e.CanRead = canRead;
    e.CanWrite = canWrite;
    e.File = std::move(file);
    files.push_back(std::move(e));
    return files.back().Handle;
}

// ---- files through handles -----------------------------------------------------------------------------

Value FCreate(TCall& c) {
    const QString name = c.C(0);
    if (IsOpenName(c.An, name)) return Value(-1);
    const QString path = ScriptFilePath(c.An, name);
    if (path.isEmpty()) return Value(-1);
    DeleteFileIfExists(path);
    auto file = std::make_unique<QFile>(path);
    if (c.An.ReadOnly) {
        // Made afresh and never through a link in its last name, so that a link or file put in the name's place
        // after the call's check is neither followed nor cut; the file made is then judged where it lies (a
        // folder on its way may have been swapped for a link meanwhile), and taken away when it lies outside.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) return Value(-1);
        if (!file->open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return Value(-1);
        }
        const QString made = protectedfiles::OpenedPath(fd);
        if (made.isEmpty() || !IsScratchPath(made) || protectedfiles::Contains(made)) {
            file.reset();
            if (!made.isEmpty()) QFile::remove(made);
            throw EScriptError(kWriteFileRefused);
        }
    } else if (!file->open(QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered)) {
        return Value(-1);
    }
    return Value(AddEntry(c.An, name, path, std::move(file), true, true, 0));
}

Value FOpen(TCall& c) {
    const QString name = c.C(0);
    const QString path = ScriptFilePath(c.An, name);
    if (path.isEmpty() || !QFileInfo(path).isFile() || IsOpenName(c.An, name)) return Value(-1);
    // The mode letters count only as capitals. Writing only still opens the file for reading underneath, so
    // that it is not cut to nothing; the entry refuses reads.
    const QString mode = c.Has(1) ? c.C(1) : QString();
    const bool w = mode.contains(QLatin1Char('W'));
    const bool r = mode.contains(QLatin1Char('R'));
    auto file = std::make_unique<QFile>(path);
    const QIODevice::OpenMode how = w ? QIODevice::ReadWrite : QIODevice::ReadOnly;
    if (!file->open(how | QIODevice::Unbuffered)) return Value(-1);
    if (c.An.ReadOnly) {
        // The file opened is judged again by what its descriptor reads: a link put in the path's place after the
        // call's check does not reach past it.
        const QString opened = protectedfiles::OpenedPath(int(file->handle()));
        const QString refusal = FileReadRefusal(c.An, opened.isEmpty() ? path : opened, path);
        if (!refusal.isEmpty()) throw EScriptError(refusal);
    }
    const qint64 size = file->size();
    return Value(AddEntry(c.An, name, path, std::move(file), !w || r, w, size));
}

qint64 WriteText(TLexicalAnalyzer& an, int handle, const QByteArray& bytes) {
    TScriptTextFile* e = OpenEntry(an, handle);
    if (!e || !e->CanWrite) return -1;
    return e->File->write(bytes) == bytes.size() ? bytes.size() : -1;
}

// A write through a handle the list does not hold, or a write that fails, gives -1.
Value FWrite(TCall& c) {
    const QString text = c.C(1);
    if (WriteText(c.An, c.I(0), codepage::ToCp1251(text)) < 0) return Value(-1);
    return Value(int(text.size()));
}

Value FPuts(TCall& c) {
    const QString text = c.C(1);
    if (WriteText(c.An, c.I(0), codepage::ToCp1251(text) + "\r\n") < 0) return Value(-1);
    return Value(int(text.size()) + 2);
}

// The origin is read only when the call has exactly three arguments.
Value FSeek(TCall& c) {
    TScriptTextFile* e = OpenEntry(c.An, c.I(0));
    if (!e) return Value(-1);
    const qint64 offset = c.I(1);
    const int origin = c.Count == 3 ? c.I(2) : 0;
    qint64 pos = -1;
    switch (origin) {
    case 0: pos = offset; break;
    case 1: pos = e->File->pos() + offset; break;
    case 2: pos = e->File->size() + offset; break;
    default: return Value(-1);
    }
    if (pos < 0 || pos > INT_MAX || !e->File->seek(pos)) return Value(-1);
    return Value(int(pos));
}

// The next line from LinePos, up to the size the file had when opened. A line ends at CR, CR LF or a lone LF
// (files written on this system).
Value FGets(TCall& c) {
    TScriptTextFile* e = OpenEntry(c.An, c.I(0));
    if (!e || !e->CanRead) return Value(QString());
    QFile& f = *e->File;
    qint64 pos = e->LinePos;
    QByteArray line;
    if (pos < e->Size && f.seek(pos)) {
        while (pos < e->Size) {
            const QByteArray chunk = f.read(std::min<qint64>(100, e->Size - pos));
            if (chunk.isEmpty()) break;
            qsizetype end = -1;
            for (qsizetype i = 0; i < chunk.size(); ++i)
                if (chunk[i] == '\r' || chunk[i] == '\n') {
                    end = i;
                    break;
                }
            if (end < 0) {
                line += chunk;
                pos += chunk.size();
                continue;
            }
            line += chunk.left(end);
            pos += end + 1;
            if (chunk[end] == '\r' && pos < e->Size) {
                char next = 0;
                if (end + 1 < chunk.size()) next = chunk[end + 1];
                else if (f.seek(pos)) f.getChar(&next);
                if (next == '\n') ++pos;
            }
            break;
        }
    }
    e->LinePos = pos;
    f.seek(pos);
    return Value(codepage::FromCp1251(line));
}

Value FRead(TCall& c) {
    TScriptTextFile* e = OpenEntry(c.An, c.I(0));
    const int n = c.I(1);
    if (!e || !e->CanRead || n <= 0) return Value(QString());
    const qint64 left = std::max<qint64>(0, e->File->size() - e->File->pos());
    QByteArray bytes = e->File->read(std::min<qint64>(n, left));
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    return Value(codepage::FromCp1251(bytes));
}

Value FEof(TCall& c) {
    const TScriptTextFile* e = OpenEntry(c.An, c.I(0));
    return Value(e != nullptr && e->LinePos >= e->Size);
}

Value FClose(TCall& c) {
    if (TScriptTextFile* e = OpenEntry(c.An, c.I(0))) {
        e->File->close();
        e->File.reset();
        e->Handle = -1;
    }
    return Value(true);
}

Value FReport(TCall& c) {
    const QString name = c.C(0);
    if (!QFileInfo(ScriptFilePath(c.An, name)).isFile()) return Value(false);
    for (TScriptTextFile& e : Files(c.An).Files) {
        if (e.FileName != name) continue;
        e.IsReport = true;
        e.ReportTitle = c.Has(1) ? c.C(1) : QString();
        e.ReportFormat = c.Has(2) ? c.C(2) : QStringLiteral("default");
        e.ReportWidths = c.Has(3) ? c.C(3) : QString();
        return Value(true);
    }
    return Value(false);
}

// ---- whole files ---------------------------------------------------------------------------------------

Value FileExists(TCall& c) { return Value(QFileInfo(ScriptFilePath(c.An, c.C(0))).isFile()); }

Value DeleteFile(TCall& c) {
    const QString path = ScriptFilePath(c.An, c.C(0));
    if (!QFileInfo(path).isFile()) return Value(false);
    return Value(QFile::remove(path));
}

// Moves a file across file systems: a copy into a temporary file beside the target, renamed over it, then
// the source removed.
bool MoveThroughCopy(const QString& from, const QString& to) {
    QFile in(from);
    if (!QFileInfo(from).isFile() || !in.open(QIODevice::ReadOnly)) return false;
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly)) return false;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            break;
        }
    }
    if (!out.commit()) return false;
    in.close();
    return QFile::remove(from);
}

// The target is replaced in one step by the rename itself, never deleted first: a failed rename leaves both
// files as they were.
Value Rename(TCall& c) {
    const QString oldName = c.C(0);
    const QString newName = c.C(1);
    const QString from = ScriptFilePath(c.An, oldName);
    const QString to = ScriptFilePath(c.An, newName);
    if (from.isEmpty() || to.isEmpty() || !QFileInfo::exists(from)) return Value(false);
    std::error_code ec;
    std::filesystem::rename(from.toStdString(), to.toStdString(), ec);
    if (ec && !(ec == std::errc::cross_device_link && MoveThroughCopy(from, to))) return Value(false);
    for (TScriptTextFile& e : Files(c.An).Files)
        if (e.FileName == oldName) {
            e.FileName = newName;
            e.Path = to;
        }
    return Value(true);
}

bool SameFile(const QString& a, const QString& b) {
    if (a == b) return true;
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

Value CopyFile(TCall& c) {
    const QString src = ScriptFilePath(c.An, c.C(0));
    const QString dst = ScriptFilePath(c.An, c.C(1));
    if (!QFileInfo(src).isFile() || dst.isEmpty() || SameFile(src, dst)) return Value(false);
    try {
        CopyFileRange(src, dst, c.I(2), c.I(3));
    } catch (const std::exception&) {
        // The script sees a failed copy as False.
        return Value(false);
    }
    return Value(true);
}

// The file rewritten through a temporary file renamed over it.
Value FInsert(TCall& c) {
    const QString line = c.C(1);
    try {
        return Value(PrependLine(ScriptFilePath(c.An, c.C(0)), line));
    } catch (const EInOutError& e) {
        throw EScriptError(QString::fromStdString(e.what()));
    }
}

double ToDateTime(const QDateTime& t) {
    const QDate d = t.date();
    const QTime tm = t.time();
    return tdt::EncodeDate(d.year(), d.month(), d.day()) + tdt::EncodeTime(tm.hour(), tm.minute(), tm.second());
}

Value FDate(TCall& c) {
    const QFileInfo info(ScriptFilePath(c.An, c.C(0)));
    if (!info.isFile()) return Value::Date(0);
    const double when = ToDateTime(info.lastModified());
    return Value::Date(c.I(1) != 0 ? when : tdt::DateOf(when));
}

Value FTime(TCall& c) {
    const QFileInfo info(ScriptFilePath(c.An, c.C(0)));
    if (!info.isFile()) return Value(QString());
    return Value(info.lastModified().time().toString(QStringLiteral("H:mm:ss")));
}

// ---- folders and path names ----------------------------------------------------------------------------

Value DirectoryExists(TCall& c) { return Value(QFileInfo(ScriptFilePath(c.An, c.C(0))).isDir()); }
Value GetCurrentDir(TCall& c) { return Value(ScriptCurrentFolder(c.An)); }

Value SetCurrentDir(TCall& c) {
    const QString path = ScriptFilePath(c.An, c.C(0));
    if (path.isEmpty() || !QFileInfo(path).isDir()) return Value(false);
    Files(c.An).CurrentFolder = path;
    return Value(true);
}

Value CreateDir(TCall& c) {
    const QString path = ScriptFilePath(c.An, c.C(0));
    return Value(!path.isEmpty() && QDir().mkdir(path));
}

Value RemoveDir(TCall& c) {
    const QString path = ScriptFilePath(c.An, c.C(0));
    return Value(!path.isEmpty() && QDir().rmdir(path));
}

QString FullPath(TLexicalAnalyzer& an, const QString& name) {
    return KeepTrailingSlash(name, ScriptFilePath(an, name));
}

Value FullPathFn(TCall& c) { return Value(FullPath(c.An, c.C(0))); }

// An empty path stays empty: a "/" alone would turn a following file name into one at the root.
Value AddBs(TCall& c) {
    const QString p = c.C(0);
    if (p.isEmpty() || p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\'))) return Value(p);
    return Value(p + QLatin1Char('/'));
}

Value DelBs(TCall& c) {
    QString p = c.C(0);
    if (p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\'))) p.chop(1);
    return Value(p);
}

// The drive or network share the script wrote; paths of this system have none.
Value JustDrive(TCall& c) {
    const QString p = Slashes(c.C(0));
    if (HasDriveLetter(p)) return Value(p.left(2));
    if (p.startsWith(QStringLiteral("//"))) {
        const qsizetype server = p.indexOf(QLatin1Char('/'), 2);
        if (server > 2) {
            const qsizetype share = p.indexOf(QLatin1Char('/'), server + 1);
            return Value(share < 0 ? p : p.left(share));
        }
    }
    return Value(QString());
}

// The split of an expanded path: folder with its trailing "/" and the file name.
void SplitFull(TLexicalAnalyzer& an, const QString& name, QString& folder, QString& file) {
    const QString full = FullPath(an, name);
    const qsizetype slash = full.lastIndexOf(QLatin1Char('/'));
    folder = full.left(slash + 1);
    file = full.mid(slash + 1);
}

qsizetype ExtDot(const QString& fileName) { return fileName.lastIndexOf(QLatin1Char('.')); }

Value JustPath(TCall& c) {
    QString folder, file;
    SplitFull(c.An, c.C(0), folder, file);
    return Value(folder);
}

Value JustFName(TCall& c) {
    QString folder, file;
    SplitFull(c.An, c.C(0), folder, file);
    return Value(file);
}

Value JustExt(TCall& c) {
    QString folder, file;
    SplitFull(c.An, c.C(0), folder, file);
    const qsizetype dot = ExtDot(file);
    return Value(dot < 0 ? QString() : file.mid(dot));
}

Value JustStem(TCall& c) {
    QString folder, file;
    SplitFull(c.An, c.C(0), folder, file);
    const qsizetype dot = ExtDot(file);
    return Value(dot < 0 ? file : file.left(dot));
}

// The path as written, with the extension of its file name (from its last ".") replaced.
Value ChangeFileExt(TCall& c) {
    const QString p = c.C(0);
    qsizetype nameStart = 0;
    for (qsizetype i = p.size() - 1; i >= 0; --i)
        if (p[i] == QLatin1Char('/') || p[i] == QLatin1Char('\\') || p[i] == QLatin1Char(':')) {
            nameStart = i + 1;
            break;
        }
    const qsizetype dot = p.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot >= nameStart ? p.left(dot) : p;
    return Value(stem + c.C(1));
}

Value GetSystemFolderPath(TCall& c) {
    const QString mode = c.Has(0) ? c.C(0).toLower() : QStringLiteral("allusers");
    return Value(SpecialFolder(mode == QLatin1String("allusers") ? 1 : 0));
}

// ---- system and database -------------------------------------------------------------------------------

// Free bytes on the file system of the current folder, whatever drive number the script names.
Value DiskSpace(TCall& c) {
    const QStorageInfo storage(ScriptCurrentFolder(c.An));
    if (!storage.isValid()) return Value(-1.0);
    return Value(double(storage.bytesAvailable()));
}

// Physical memory in megabytes from /proc/meminfo.
Value Memory(TCall& c) {
    const bool available = c.Count == 1 && c.I(0) == 1;
    QFile f(QStringLiteral("/proc/meminfo"));
    if (!f.open(QIODevice::ReadOnly)) return Value(0.0);
    const QByteArray key = available ? "MemAvailable:" : "MemTotal:";
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key)) {
            const QList<QByteArray> parts = line.mid(key.size()).simplified().split(' ');
            return Value(parts.value(0).toDouble() / 1024.0);
        }
    return Value(0.0);
}

Value Os(TCall&) { return Value(QStringLiteral("Linux")); }

// The sound file is not played: the desktop beep stands for it.
Value Beep(TCall& c) {
    if (!QFileInfo(ScriptFilePath(c.An, c.C(0))).isFile()) return Value(false);
    SystemBeep();
    return Value(true);
}

// Caps Lock, Num Lock and Insert cannot be read or switched portably: reading gives false, and a call that
// sets the state returns the state it asked for, as it would have been.
Value KeyState(TCall& c) { return Value(c.Count == 0 ? false : c.L(0)); }

Value Database(TCall& c) {
    const QString what = c.Has(0) ? c.C(0).toLower() : QStringLiteral("name");
    // The script's session; a script run without one reads the identity the program's session published.
    const TDbSession* session = LentSession(c.An);
    const TSessionIdentity s = session ? session->Identity() : PublishedIdentity();
    if (what == QLatin1String("name")) return Value(s.DatabaseName);
    if (what == QLatin1String("host")) return Value(s.DatabaseHost);
    if (what == QLatin1String("port")) return Value(QString::number(s.DatabasePort));
    return Value(QString());
}

}  // namespace

// ---- paths ---------------------------------------------------------------------------------------------

QString ScriptWorkFolder() {
    const QString folder =
        QDir::cleanPath(g_workFolder.isEmpty() ? DatabaseWorkFolder() + QStringLiteral("/Work") : g_workFolder);
    QDir().mkpath(folder);
    return folder;
}

void SetScriptWorkFolder(const QString& folder) { g_workFolder = folder; }

QString ScriptCurrentFolder(TLexicalAnalyzer& an) {
    TScriptFileState& s = Files(an);
    if (s.CurrentFolder.isEmpty()) s.CurrentFolder = ScriptWorkFolder();
    return s.CurrentFolder;
}

QString ScriptFilePath(TLexicalAnalyzer& an, const QString& path) {
    QString p = Slashes(path);
    if (p.isEmpty()) return QString();
    if (HasDriveLetter(p)) {
        TScriptFileState& s = Files(an);
        const QString drive = p.left(2);
        p = p.mid(2);
        if (p.startsWith(QLatin1Char('/'))) {
            while (p.startsWith(QLatin1Char('/'))) p.remove(0, 1);
            p = ScriptWorkFolder() + QLatin1Char('/') + p;
        }
        if (!s.DriveWarningShown) {
            s.DriveWarningShown = true;
            ShowWarning(nullptr, QStringLiteral("The drive \"%1\" of the path \"%2\" does not exist on this system; "
                                                "the path is taken in the work folder \"%3\".")
                                     .arg(drive, path, ScriptWorkFolder()));
        }
    }
    if (!QDir::isAbsolutePath(p)) p = ScriptCurrentFolder(an) + QLatin1Char('/') + p;
    return QDir::cleanPath(p);
}

const std::vector<TScriptTextFile>& ScriptTextFiles(TLexicalAnalyzer& an) { return Files(an).Files; }

void RegisterFileBuiltins(TBuiltinTable& general) {
    general.Set(5, FileExists, effect::ReadsFileAt(0));
    general.Set(62, DiskSpace, effect::Reads);
    general.Set(70, KeyState, effect::Reads);
    general.Set(71, KeyState, effect::Reads);
    general.Set(72, KeyState, effect::Reads);
    general.Set(73, Os, effect::Reads);
    general.Set(74, Beep, effect::Reads);
    general.Set(76, Memory, effect::Reads);
    general.Set(106, FCreate, effect::WritesFileAt(0));
    general.Set(107, FWrite, effect::WritesFileByHandle(0));
    general.Set(108, FPuts, effect::WritesFileByHandle(0));
    general.Set(109, FSeek, effect::Reads);
    general.Set(113, Rename, effect::WritesFileAt(0, 1));
    general.Set(114, FClose, effect::Reads);
    general.Set(115, FInsert, effect::WritesFileAt(0));
    general.Set(149, FOpen, effect::ReadsFileAt(0));
    general.Set(150, FGets, effect::Reads);
    general.Set(151, FRead, effect::Reads);
    general.Set(152, FEof, effect::Reads);
    general.Set(156, DeleteFile, effect::WritesFileAt(0));
    general.Set(157, GetSystemFolderPath, effect::Reads);
    general.Set(158, Database, effect::Reads);
    general.Set(159, FReport, effect::ReadsFileAt(0));
    general.Set(161, DirectoryExists, effect::ReadsFileAt(0));
    general.Set(176, GetCurrentDir, effect::Reads);
    general.Set(177, SetCurrentDir, effect::Reads);
    general.Set(178, CreateDir, effect::WritesFileAt(0));
    general.Set(179, FullPathFn, effect::Reads);
    general.Set(180, AddBs, effect::Reads);
    general.Set(181, DelBs, effect::Reads);
    general.Set(182, RemoveDir, effect::WritesFileAt(0));
    general.Set(183, CopyFile, effect::AlsoReads(effect::WritesFileAt(1), effect::Args(0, 0)));
    general.Set(188, FDate, effect::ReadsFileAt(0));
    general.Set(189, FTime, effect::ReadsFileAt(0));
    general.Set(194, JustDrive, effect::Reads);
    general.Set(195, JustPath, effect::Reads);
    general.Set(196, JustFName, effect::Reads);
    general.Set(197, JustExt, effect::Reads);
    general.Set(198, JustStem, effect::Reads);
    general.Set(206, ChangeFileExt, effect::Reads);
}
