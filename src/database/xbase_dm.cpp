#include "database/xbase_dm.h"

#include "common/messages.h"
#include "database/db_session.h"
#include "platform/appdirs.h"
#include "platform/xbase/cdx.h"
#include "platform/xbase/keyexpr.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

// ------------------------------------------------------------------ reindex progress

namespace {
ReindexObserver* g_reindexObserver = nullptr;
}  // namespace

void SetReindexObserver(ReindexObserver* observer) { g_reindexObserver = observer; }
ReindexObserver* InstalledReindexObserver() { return g_reindexObserver; }

// ------------------------------------------------------------------ locating files

namespace {

QString Slashes(QString path) { return path.replace('\\', '/'); }

// The program folder with a trailing slash: relative table paths lie below it.
QString ProgramFolderPath() {
    QString dir = appdirs::ProgramFolder();
    if (!dir.endsWith('/') && !dir.endsWith('\\')) dir += '/';
    return dir;
}

// The path with each of its parts found regardless of letter case; parts that do not exist stay as given.
QString FindNoCase(const QString& path) {
    const QString clean = QDir::cleanPath(path);
    if (clean.isEmpty() || QFileInfo::exists(clean)) return clean;
    const QStringList parts = clean.split('/');
    QString current = clean.startsWith('/') ? QStringLiteral("/") : QString();
    bool lost = false;
    for (const QString& part : parts) {
        if (part.isEmpty()) continue;
        QString next = current.isEmpty() || current.endsWith('/') ? current + part : current + '/' + part;
        if (!lost && !QFileInfo::exists(next)) {
            const QDir dir(current.isEmpty() ? QStringLiteral(".") : current);
            lost = true;
            for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    next = dir.path() == QLatin1String(".") ? entry : dir.filePath(entry);
                    lost = false;
                    break;
                }
        }
        current = next;
    }
    return current;
}

}  // namespace

DbfPaths LocateDbf(TDbSession& /*session*/, const QString& folder, const QString& fileName) {
    const QString given = Slashes(folder) + Slashes(fileName);
    const QString base = QDir::isAbsolutePath(given) ? QString() : ProgramFolderPath();
    const QFileInfo info(given);
    DbfPaths p;
    if (!info.suffix().isEmpty()) {
        p.table = FindNoCase(base + given);
        p.index = FindNoCase(base + given.left(given.size() - info.suffix().size() - 1) + QStringLiteral(".cdx"));
    } else {
        p.table = FindNoCase(base + given + QStringLiteral(".dbf"));
        p.index = FindNoCase(base + given + QStringLiteral(".cdx"));
    }
    if (!QFileInfo::exists(p.index) && QFileInfo::exists(p.table)) p.index = xbase::SiblingFile(p.table, QStringLiteral("cdx"));
    return p;
}

// ------------------------------------------------------------------ opening and repair

bool OpenApDBF(TDbSession& session, const QString& folder, const QString& fileName, xbase::Table& table,
               const QString& indexTag, bool oemTranslate, bool readOnly) {
    if (table.IsOpen()) {
        if (!indexTag.isEmpty()) table.SetOrder(indexTag);
        return true;
    }
    const DbfPaths paths = LocateDbf(session, folder, fileName);
    if (!QFileInfo(paths.table).isFile()) {
        ShowError(nullptr, QStringLiteral("Не нахожу файл ") + fileName, false);
        return false;
    }
    try {
        table.Open(paths.table, false, readOnly);
        table.SetOemTranslate(oemTranslate);
    } catch (const xbase::Error& e) {
        // A table someone else holds, or a file we may not read, reaches the caller. A damaged table is reported
        // and left as it is: opening a file never changes it.
        table.Close();
        if (e.code() == xbase::Error::Locked || e.code() == xbase::Error::Io) throw;
        ShowError(nullptr, QStringLiteral("Таблица %1 не открывается: %2").arg(fileName, e.Message()), false);
        return false;
    }
    if (indexTag.isEmpty()) return true;
    try {
        table.OpenIndex(paths.index);
        table.SetOrder(indexTag);
    } catch (const xbase::Error& e) {
        if (e.code() == xbase::Error::Locked || e.code() == xbase::Error::Io || readOnly) {
            table.Close();
            if (e.code() == xbase::Error::Locked || e.code() == xbase::Error::Io) throw;
            ShowError(nullptr, QStringLiteral("Индекс таблицы %1 не читается: %2").arg(fileName, e.Message()), false);
            return false;
        }
        // The order asked for needs the index: it is built again (the table file itself is not touched), and
        // the user is told, since the index file has changed.
        ErrorDo(session, folder, fileName, table, indexTag, oemTranslate);
        ShowWarning(nullptr, QStringLiteral("Индекс таблицы %1 был повреждён или утерян и построен заново.")
                                 .arg(QDir::toNativeSeparators(paths.table)));
    }
    return true;
}

namespace {

// The tags of an index file whose directory can still be read (name, key expression); none otherwise, nor for a
// file larger than an index of the table's records can be.
QList<QPair<QString, QString>> ReadableTags(const QString& cdxPath, qint64 records) {
    QList<QPair<QString, QString>> tags;
    QFile f(cdxPath);
    if (!f.open(QIODevice::ReadOnly) || f.size() > xbase::cdx::MostFileSize(records)) return tags;
    try {
        for (const auto& t : xbase::cdx::ReadDirectory(f.readAll()))
            tags.append({t.name, QString::fromLatin1(t.keyExpr)});
    } catch (const xbase::Error&) {
        // An unreadable index file: the table is used without its tags.
        tags.clear();
    }
    return tags;
}

}  // namespace

void ErrorDo(TDbSession& session, const QString& folder, const QString& fileName, xbase::Table& table,
             const QString& indexTag, bool oemTranslate) {
    const DbfPaths paths = LocateDbf(session, folder, fileName);
    QList<QPair<QString, QString>> tags = ReadableTags(paths.index, table.RecCount());
    if (QFile::exists(paths.index) && !QFile::remove(paths.index))
        throw xbase::Error(xbase::Error::Io, QStringLiteral("Cannot delete %1").arg(paths.index));
    table.Close();

    table.Open(paths.table, true, false);
    table.SetOemTranslate(oemTranslate);
    // Keep the tags whose keys we can still build; the wanted tag, when the index lost it, is built over the
    // field of the same name.
    QList<QPair<QString, QString>> rebuild;
    bool haveWanted = indexTag.isEmpty();
    for (const auto& t : tags) {
        try {
            xbase::KeyExpr::Compile(t.second, table.Fields());
        } catch (const xbase::Error&) {
            // A tag whose key expression does not compile over these fields is not rebuilt.
            continue;
        }
        rebuild.append(t);
        haveWanted = haveWanted || t.first.compare(indexTag.trimmed(), Qt::CaseInsensitive) == 0;
    }
    if (!haveWanted && table.FieldIndex(indexTag) >= 0) rebuild.append({indexTag.trimmed().toUpper(), indexTag.trimmed().toUpper()});

    ReindexObserver* observer = g_reindexObserver;
    if (observer) observer->Begin(fileName, table);
    try {
        if (!rebuild.isEmpty()) table.BuildIndex(paths.index, rebuild);
    } catch (...) {
        if (observer) observer->End(table);
        throw;
    }
    if (observer) observer->End(table);

    table.Close();
    table.Open(paths.table, true, false);
    table.SetOemTranslate(oemTranslate);
    if (!indexTag.isEmpty()) {
        table.OpenIndex(paths.index);
        table.SetOrder(indexTag);
    }
}

// ------------------------------------------------------------------ creating

bool CreateDBF(TDbSession& /*session*/, const QString& fileName, xbase::Table& /*table*/, const QList<TStrucDbf>& fields) {
    int k = 0;
    while (k < fields.size() && fields[k].Len != 0) ++k;
    if (k == 0 || k > 255) {
        ShowError(nullptr, QStringLiteral("Can't create file ") + fileName + QStringLiteral("!!!"));
        return false;
    }
    QList<xbase::FieldDef> defs;
    for (int i = 0; i < k; ++i) {
        const TStrucDbf& f = fields[i];
        if (f.Name.isEmpty()) continue;
        defs.append({f.Name, f.Type.isEmpty() ? '?' : f.Type.at(0).toUpper().toLatin1(), f.Len, f.Dec});
    }
    QString path = Slashes(fileName);
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".dbf");
    if (!QDir::isAbsolutePath(path)) path = ProgramFolderPath() + path;
    path = FindNoCase(path);
    try {
        xbase::CreateTable(path, defs);
    } catch (const xbase::Error&) {
        ShowError(nullptr, QStringLiteral("Can't create file  ") + fileName + QStringLiteral("!!!"));
        return false;
    }
    return true;
}

// ------------------------------------------------------------------ field-list text

namespace {

class StrucReader {
public:
    explicit StrucReader(const QString& text) : s_(text) {}
    qsizetype pos = 0;

    bool AtEnd() const { return pos >= s_.size(); }
    void Blanks() {
        while (pos < s_.size() && s_[pos] == ' ') ++pos;
    }
    bool Digits(int& value) {
        const qsizetype from = pos;
        value = 0;
        while (pos < s_.size() && s_[pos] >= '0' && s_[pos] <= '9') {
            value = std::min(value * 10 + (s_[pos].unicode() - '0'), 1000000);
            ++pos;
        }
        return pos > from;
    }
    bool Name(QString& name) {
        Blanks();
        if (AtEnd() || s_[pos] < 'A' || s_[pos] > 'Z') return false;
        const qsizetype from = pos;
        while (pos < s_.size() && ((s_[pos] >= 'A' && s_[pos] <= 'Z') || (s_[pos] >= '0' && s_[pos] <= '9') || s_[pos] == '_'))
            ++pos;
        name = s_.mid(from, pos - from);
        if (AtEnd()) return true;
        if (s_[pos] != ' ') return false;
        ++pos;
        return true;
    }
    bool Type(TStrucDbf& f) {
        Blanks();
        if (AtEnd() || !QStringLiteral("CDLMN").contains(s_[pos])) return false;
        f.Type = s_[pos++];
        Blanks();
        if (AtEnd() || s_[pos] != '(') return false;
        ++pos;
        Blanks();
        if (!Digits(f.Len)) return false;
        Blanks();
        f.Dec = 0;
        if (!AtEnd() && s_[pos] == ',') {
            ++pos;
            Blanks();
            if (!Digits(f.Dec)) return false;
            Blanks();
        }
        if (AtEnd() || s_[pos] != ')') return false;
        ++pos;
        Blanks();
        if (!AtEnd() && s_[pos] == ',') {
            ++pos;
            Blanks();  // only blanks separate the next field: its first letter is read, not passed over
        }
        return true;
    }

private:
    QString s_;
};

}  // namespace

int CompileStruc(QList<TStrucDbf>& fields, const QString& text, int capacity) {
    const QString upper = text.toUpper();
    StrucReader r(upper);
    int n = 0;
    while (r.pos < upper.size() - 1) {
        TStrucDbf f;
        if (!r.Name(f.Name) || !r.Type(f)) return 0;
        if (n >= capacity) return 0;
        if (fields.size() <= n) fields.resize(n + 1);
        fields[n] = f;
        ++n;
    }
    return n;
}

// ------------------------------------------------------------------ order and seek settings

void SetOrder(xbase::Table& table, const QString& tag) { table.SetOrder(tag); }
void SoftSeek(bool on) { xbase::Env().softSeek = on; }
void Exact(bool on) { xbase::Env().exact = on; }
void ExactSeek(bool on) { xbase::Env().exact = on; }
