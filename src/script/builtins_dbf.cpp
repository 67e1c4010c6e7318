// Built-ins: .DBF files, zip archives and the copy list.
#include "script/builtins_dbf.h"

#include "common/shell_services.h"
#include "database/dmform.h"
#include "database/xbase_dm.h"
#include "platform/tdatetime.h"
#include "script/builtins.h"
#include "script/builtins_files.h"

#include <QDir>
#include <QFileInfo>

#include <zip.h>

// Lets scripts work with xBase tables under their own aliases, pack files into zip archives and
// gather a list of files to copy. The state shared by the calls hangs on the analyzer as one
// TScriptDbfState. OpenDbf and CreateDbf add entries to its table list, and the other table
// functions find their table again by alias through TableOf, so a script must open or create a
// table before it can move in it or use its fields. Engine errors raised inside Guard reach the
// script as EScriptError. This destructor closes whatever tables the script left open.
TScriptDbfState::~TScriptDbfState() {
    // Closing happens in the destructor body, while OwnDM still exists. Members are destroyed in
    // reverse order of declaration, so OwnDM would be gone before the table objects in Tables.
    for (TScriptDbf& t : Tables) {
        if (!t.Table) continue;
        // Each table has its own try block, so one failed close does not keep the rest from being
        // closed. An exception that left a destructor would end the program.
        try {
            t.Table->Close();
        } catch (const std::exception&) {
            // A table that cannot be flushed any more is let go; the analyzer is going away.
        }
    }
}

QStringList ScriptCopyList(TLexicalAnalyzer& an) { return an.State<TScriptDbfState>().CopyList; }

// An empty function switches progress off: Zip registers its callback only when ZipProgress holds
// a target.
void SetScriptZipProgress(TLexicalAnalyzer& an, std::function<void(double)> progress) {
    an.State<TScriptDbfState>().ZipProgress = std::move(progress);
}

namespace {

TScriptDbfState& Dbfs(TLexicalAnalyzer& an) { return an.State<TScriptDbfState>(); }

TDMform& DataModule(TLexicalAnalyzer& an) {
    // A data module lent to the analyzer takes precedence. Otherwise one is made on first use and
    // kept in the state, so later calls share it.
    if (an.DM()) return *an.DM();
    TScriptDbfState& s = Dbfs(an);
    if (!s.OwnDM) s.OwnDM = std::make_unique<TDMform>(Shell());
    return *s.OwnDM;
}

// The result points into the Tables vector, so it must not be kept across a push_back, which may
// move the entries. The xbase::Table behind an entry is held by pointer and stays where it is.
TScriptDbf* FindAlias(TLexicalAnalyzer& an, const Value& alias) {
    const QString key = alias.ToText().toUpper();
    for (TScriptDbf& t : Dbfs(an).Tables)
        if (t.Alias == key) return &t;
    return nullptr;
}

// The open table of an alias; null when the alias names none (or its table was closed).
xbase::Table* TableOf(TCall& c, int k) {
    // An entry whose table is closed is treated like an unknown alias, so callers need just one
    // null check before they use the table.
    TScriptDbf* t = FindAlias(c.An, c.Arg(k));
    return t && t->Table && t->Table->IsOpen() ? t->Table.get() : nullptr;
}

// Runs a built-in body and hands the engine's errors to the script's caller as script errors.
template <typename F>
Value Guard(F&& body) {
    // Only xbase::Error is translated here. An EScriptError thrown by the body itself, such as the
    // one for an unknown field in ReplaceDbf, goes on to the caller with its own text.
    try {
        return body();
    } catch (const xbase::Error& e) {
        throw EScriptError(e.Message());
    }
}

// ---- values between scripts and fields -----------------------------------------------------------------

// Numeric fields without decimals that fit a 32-bit integer read as integers, as the data set gives them.
bool IsIntegerField(const xbase::Field& f) {
    // Nine digits reach at most 999999999, which fits; ten could reach 9999999999, beyond the
    // limit of 2147483647. So N(9,0) reads as an integer and N(10,0) as a floating number.
    return f.type == 'I' || ((f.type == 'N' || f.type == 'F') && f.dec == 0 && f.len < 10);
}

QString TypeLetter(const xbase::Field& f) {
    switch (f.type) {
    case 'C': return QStringLiteral("C");
    case 'I': return QStringLiteral("I");
    case 'N':
    case 'F':
    case 'B':
    // For 'B' and 'Y' the integer test is false, so they come out as "F". Only 'N' and 'F' fields
    // can go either way here.
    case 'Y': return IsIntegerField(f) ? QStringLiteral("I") : QStringLiteral("F");
    case 'D': return QStringLiteral("D");
    case 'T': return QStringLiteral("DT");
    case 'L': return QStringLiteral("L");
    // The same "U" is what TypeFieldDbf gives for a missing field, so a script needs IsFieldDbf to
    // tell the two cases apart.
    default: return QStringLiteral("U");
    }
}

// The size of the field's value in the data set's record buffer.
int DataSize(const xbase::Field& f) {
    // The size follows the type letter and not the declared width: C(10) gives 11, N(5,0) gives 4
    // and N(12,2) gives 8. A type that TypeLetter does not know gives 0.
    const QString t = TypeLetter(f);
    if (t == QLatin1String("C")) return f.len + 1;
    if (t == QLatin1String("I") || t == QLatin1String("D")) return 4;
    if (t == QLatin1String("F") || t == QLatin1String("DT")) return 8;
    if (t == QLatin1String("L")) return 2;
    return 0;
}

// An invalid date, such as one from a blank field, becomes 0 instead of being encoded.
double FromQDate(const QDate& d) { return d.isValid() ? tdt::EncodeDate(d.year(), d.month(), d.day()) : 0.0; }

QDate ToQDate(double dateTime) {
    int y = 0, m = 0, d = 0;
    tdt::DecodeDate(dateTime, y, m, d);
    return QDate(y, m, d);
}

// The type letter picks the kind of script value, so what EvalDbf returns agrees with what
// TypeFieldDbf reports for the same field.
Value FieldValue(const xbase::Table& table, int k) {
    const xbase::Field& f = table.Fields()[k];
    const QVariant v = table.Value(k);
    const QString t = TypeLetter(f);
    if (t == QLatin1String("C")) return Value(v.toString());
    if (t == QLatin1String("I")) return Value(v.toInt());
    if (t == QLatin1String("F")) return Value(v.toDouble());
    if (t == QLatin1String("D") || t == QLatin1String("DT")) {
        if (v.typeId() == QMetaType::QDateTime) {
            const QDateTime dt = v.toDateTime();
            // The time of day is added as a fraction of a day: 06:00 is 21600000 ms, and 21600000
            // / 86400000 = 0.25.
            return Value::Date(FromQDate(dt.date()) + dt.time().msecsSinceStartOfDay() / 86400000.0);
        }
        return Value::Date(FromQDate(v.toDate()));
    }
    if (t == QLatin1String("L")) return Value(v.toBool());
    return Value(v.toString());
}

QVariant ToVariant(const Value& v, char fieldType) {
    switch (v.Kind()) {
    case ValueKind::Empty:
    // Empty and null values become an invalid QVariant, so they stay distinct from a zero, an
    // empty text or false.
    case ValueKind::Null: return QVariant();
    case ValueKind::Logical: return QVariant(v.ToLogical());
    case ValueKind::Date:
        if (fieldType == 'D' || fieldType == 'T') return QVariant(ToQDate(v.ToDate()));
        // A date sent to a field that is not a date travels as its day number.
        return QVariant(v.ToNumber());
    case ValueKind::Text: return QVariant(v.ToText());
    default: return QVariant(v.ToNumber());
    }
}

// ---- tables ----------------------------------------------------------------------------------------------

// Opens the entry's table (read-only in a read-only run); false (after the opener's message) when the file is
// missing or damaged.
bool OpenEntry(TCall& c, TScriptDbf& entry, const QString& path, const QString& tag, bool oem) {
    return OpenApDBF(DataModule(c.An), QString(), path, *entry.Table, tag, oem, c.An.ReadOnly);
}

Value OpenDbf(TCall& c) {
    return Guard([&] {
        // Without a fourth argument the code page is "DOS". The argument is compared in upper
        // case, and any other name opens the table with the oem flag off.
        const QString codePage = c.Count >= 4 ? c.C(3).toUpper() : QStringLiteral("DOS");
        const QString tag = c.Count >= 3 ? c.C(2) : QString();
        // An alias can be used once per analyzer: entries are never removed, so the alias of a
        // closed table is refused here too.
        if (FindAlias(c.An, c.Arg(0))) return Value(false);
        TScriptDbfState& s = Dbfs(c.An);
        // The entry goes in before the file is opened, because OpenEntry fills the table object
        // the entry owns. It stays in the list when opening fails.
        s.Tables.push_back({c.C(1), c.C(0).toUpper(), QStringLiteral("dbf"), std::make_unique<xbase::Table>()});
        return Value(OpenEntry(c, s.Tables.back(), ScriptFilePath(c.An, c.C(1)), tag, codePage == QLatin1String("DOS")));
    });
}

Value CreateDbf(TCall& c) {
    return Guard([&] {
        const QString codePage = c.Count >= 4 ? c.C(3).toUpper() : QStringLiteral("DOS");
        const QString alias = c.C(0).toUpper();
        const QString fileName = c.C(1);
        TScriptDbfState& s = Dbfs(c.An);
        // Closed tables count here as well. File names are compared exactly as the script wrote
        // them, so two spellings of one path are different names.
        for (const TScriptDbf& t : s.Tables)
            if (t.Kind == QLatin1String("dbf") && (t.Alias == alias || t.FileName == fileName)) return Value(false);
        QList<TStrucDbf> fields;
        // The structure is compiled before the entry is added, so a description that yields no
        // fields leaves the alias free.
        if (CompileStruc(fields, c.C(2), 256) < 1) return Value(false);
        s.Tables.push_back({fileName, alias, QStringLiteral("dbf"), std::make_unique<xbase::Table>()});
        const QString path = ScriptFilePath(c.An, fileName);
        // The table is opened only when the file was created. No index tag is passed, so the tag
        // argument of OpenEntry is empty here.
        if (CreateDBF(DataModule(c.An), path, *s.Tables.back().Table, fields))
            OpenEntry(c, s.Tables.back(), path, QString(), codePage == QLatin1String("DOS"));
        return Value(false);
    });
}

Value CloseDbf(TCall& c) {
    return Guard([&] {
        xbase::Table* t = TableOf(c, 0);
        if (!t) return Value(false);
        // The entry stays in the list with its table closed. A second close of the same alias
        // finds no open table and gives false.
        t->Close();
        return Value(true);
    });
}

Value AppendDbf(TCall& c) {
    return Guard([&] {
        if (xbase::Table* t = TableOf(c, 0)) t->Append();
        return Value(false);
    });
}

Value ReplaceDbf(TCall& c) {
    return Guard([&] {
        xbase::Table* t = TableOf(c, 0);
        if (!t) return Value(false);
        const QString name = c.C(1);
        const int k = t->FieldIndex(name);
        // An unknown field stops the script with an error, while an unknown alias just gives
        // false. EvalDbf is milder and gives false for both.
        if (k < 0) throw EScriptError(QStringLiteral("Field '%1' not found").arg(name));
        t->SetValue(k, ToVariant(c.Arg(2), t->Fields()[k].type));
        return Value(false);
    });
}

Value EvalDbf(TCall& c) {
    return Guard([&] {
        xbase::Table* t = TableOf(c, 0);
        if (!t) return Value(false);
        const int k = t->FieldIndex(c.C(1));
        return k < 0 ? Value(false) : FieldValue(*t, k);
    });
}

// Gives null when the alias has no open table as well as when the field is missing. The pointer
// leads into the table's own field list, so use it at once and do not store it.
const xbase::Field* FieldOf(TCall& c) {
    xbase::Table* t = TableOf(c, 0);
    if (!t) return nullptr;
    const int k = t->FieldIndex(c.C(1));
    return k < 0 ? nullptr : &t->Fields()[k];
}

Value IsFieldDbf(TCall& c) { return Value(FieldOf(c) != nullptr); }

Value TypeFieldDbf(TCall& c) {
    const xbase::Field* f = FieldOf(c);
    return Value(f ? TypeLetter(*f) : QStringLiteral("U"));
}

Value LenFieldDbf(TCall& c) {
    const xbase::Field* f = FieldOf(c);
    return Value(f ? DataSize(*f) : 0);
}

Value DecFieldDbf(TCall& c) {
    const xbase::Field* f = FieldOf(c);
    return Value(f ? f->dec : 0);
}

// ---- record navigation ---------------------------------------------------------------------------------

int RecNoOf(const xbase::Table& t) { return static_cast<int>(t.RecNo()); }

Value RecCountDbf(TCall& c) {
    xbase::Table* t = TableOf(c, 0);
    return Value(t ? static_cast<int>(t->RecCount()) : 0);
}

Value RecNoDbf(TCall& c) {
    xbase::Table* t = TableOf(c, 0);
    return Value(t ? RecNoOf(*t) : 0);
}

Value GoDbf(TCall& c) {
    return Guard([&] {
        // The record number comes first and the alias second, as in SkipDbf; the other navigation
        // functions take the alias first.
        const int recNo = c.I(0);
        xbase::Table* t = TableOf(c, 1);
        if (!t) return Value(0);
        // Two numbers are reserved: 0 goes to the top and 999999999 to the bottom. The number
        // asked for is returned unchanged, so RecNoDbf must be called to learn the record reached.
        if (recNo == 0)
            t->GoTop();
        else if (recNo == 999999999)
            t->GoBottom();
        else
            t->Go(recNo);
        return Value(recNo);
    });
}

Value GoTopDbf(TCall& c) {
    return Guard([&] {
        xbase::Table* t = TableOf(c, 0);
        if (!t) return Value(0);
        t->GoTop();
        return Value(RecNoOf(*t));
    });
}

Value GoBottomDbf(TCall& c) {
    return Guard([&] {
        xbase::Table* t = TableOf(c, 0);
        if (!t) return Value(0);
        t->GoBottom();
        return Value(RecNoOf(*t));
    });
}

Value SkipDbf(TCall& c) {
    return Guard([&] {
        const int n = c.I(0);
        xbase::Table* t = TableOf(c, 1);
        if (!t) return Value(false);
        t->Skip(n);
        // True means that the table was open, not that the move stayed inside the records; EofDbf
        // and BofDbf answer that.
        return Value(true);
    });
}

Value EofDbf(TCall& c) {
    xbase::Table* t = TableOf(c, 0);
    // False also stands for an alias without an open table, so it does not prove that a record can
    // be read.
    return Value(t ? t->Eof() : false);
}

Value BofDbf(TCall& c) {
    xbase::Table* t = TableOf(c, 0);
    return Value(t ? t->Bof() : false);
}

Value SeekDbf(TCall& c) {
    return Guard([&] {
        xbase::Table* t = TableOf(c, 0);
        if (!t) return Value(false);
        // The key is passed in the type that fits its kind: a date as QDate, a number as double,
        // and everything else as text.
        const Value& key = c.Arg(1);
        QVariant k;
        if (key.Kind() == ValueKind::Date)
            k = ToQDate(key.ToDate());
        else if (key.IsNumeric())
            k = key.ToNumber();
        else
            k = key.ToText();
        return Value(t->Seek(k));
    });
}

Value SetOrderDbf(TCall& c) {
    return Guard([&] {
        xbase::Table* t = TableOf(c, 0);
        if (!t) return Value(false);
        const QString tag = c.C(1).toUpper();
        if (!t->HasIndex()) {
            // The table was opened without an order: its index file, when there is one, gives the tags.
            const QString cdx = xbase::SiblingFile(t->Path(), QStringLiteral("cdx"));
            if (QFileInfo::exists(cdx)) t->OpenIndex(cdx);
        }
        // Tags are compared without regard to case, but SetOrder gets the name as the index spells
        // it. An unknown tag gives false and leaves the order alone.
        for (const QString& name : t->TagNames())
            if (name.toUpper() == tag) {
                SetOrder(*t, name);
                return Value(true);
            }
        return Value(false);
    });
}

// ---- copy list and zip archives ------------------------------------------------------------------------

Value AddCopyDialog(TCall& c) {
    TScriptDbfState& s = Dbfs(c.An);
    // The path is resolved now, against the current folder of this moment, so a later change of
    // folder does not affect it. Neither existence nor duplicates are checked, and the return
    // value is the new length of the list.
    s.CopyList.append(ScriptFilePath(c.An, c.C(0)));
    return Value(static_cast<int>(s.CopyList.size()));
}

// A path whose parts are found regardless of letter case; parts that do not exist stay as given.
QString FindNoCase(const QString& path) {
    // An exact match wins and also ends the recursion. Otherwise the parent folder is resolved
    // first: for "/data/Work/A.ZIP" the real spelling of "/data/Work" is found, then an entry in
    // it equal to "A.ZIP" but for case.
    if (QFileInfo::exists(path)) return path;
    const QFileInfo info(path);
    const QString folder = FindNoCase(info.path());
    const QDir dir(folder);
    for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        if (entry.compare(info.fileName(), Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    return dir.filePath(info.fileName());
}

// The files one name stands for: a file, or the files a "*"/"?" pattern of its last part matches.
QStringList ExpandSpec(const QString& full) {
    const QFileInfo info(full);
    const QString name = info.fileName();
    // Wildcards count only in the last part of the path. A plain name that turns out to be a
    // folder, or that does not exist, gives an empty list.
    if (!name.contains(QLatin1Char('*')) && !name.contains(QLatin1Char('?'))) {
        const QString found = FindNoCase(full);
        return QFileInfo(found).isFile() ? QStringList{found} : QStringList{};
    }
    QDir dir(FindNoCase(info.path()));
    dir.setNameFilters({name});
    QStringList files;
    // Without QDir::Hidden in the filter, a pattern such as "*" does not pick up hidden files; a
    // hidden file named in full is still found above.
    for (const QString& entry : dir.entryList(QDir::Files, QDir::Name)) files.append(dir.filePath(entry));
    return files;
}

// The name a file gets in the archive: its path below the archive's folder, or its bare name for a file
// elsewhere, so that no member name climbs out of the folder it is unpacked into.
QString MemberName(const QString& root, const QString& file) {
    // With the root "/w", the file "/w/out/a.dbf" is stored as "out/a.dbf". The file "/x/a.dbf"
    // has the relative path "../x/a.dbf" and is stored as "a.dbf".
    const QString rel = QDir(root).relativeFilePath(file);
    if (rel.startsWith(QLatin1String("../")) || rel == QLatin1String("..") || QDir::isAbsolutePath(rel) ||
        rel.split(QLatin1Char('/')).contains(QLatin1String("..")))
        return QFileInfo(file).fileName();
    return rel;
}

void ZipProgressToState(zip_t* /*archive*/, double done, void* state) {
    static_cast<TScriptDbfState*>(state)->ZipProgress(done);
}

QString ZipErrorText(zip_error_t* error) { return QString::fromLocal8Bit(zip_error_strerror(error)); }

Value Zip(TCall& c) {
    // The script may pack tables it is still filling: their headers and indexes go to disk first.
    Guard([&] {
        for (TScriptDbf& t : Dbfs(c.An).Tables)
            if (t.Table && t.Table->IsOpen()) t.Table->Flush();
        return Value();
    });
    // An existing archive is found under any letter case, so it is extended instead of a second
    // one being made beside it.
    const QString archive = FindNoCase(ScriptFilePath(c.An, c.C(0)));
    const QString root = QFileInfo(archive).absolutePath();
    QStringList files;
    // A file matched by several arguments is taken once. The archive itself is left out, since a
    // pattern such as "*" in its own folder would match it.
    for (int k = 1; k < c.Count; ++k)
        for (const QString& f : ExpandSpec(ScriptFilePath(c.An, c.C(k))))
            if (!files.contains(f) && QFileInfo(f).absoluteFilePath() != QFileInfo(archive).absoluteFilePath())
                files.append(f);
    // When nothing matches, the archive is neither opened nor created.
    if (!files.isEmpty()) {
        int code = 0;
        const QByteArray name = QFile::encodeName(archive);
        zip_t* z = zip_open(name.constData(), ZIP_CREATE, &code);
        if (!z) {
            // After a failed zip_open there is no archive handle to ask, so the text is built from
            // the returned code. It is copied before zip_error_fini releases the error.
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            const QString text = ZipErrorText(&error);
            zip_error_fini(&error);
            throw EScriptError(QStringLiteral("Cannot open the archive %1: %2").arg(archive, text));
        }
        TScriptDbfState& state = Dbfs(c.An);
        // The callback runs while zip_close writes, about once per hundredth of the work. It gets
        // the address of the analyzer's state, which outlives the archive handle.
        if (state.ZipProgress) zip_register_progress_callback_with_state(z, 0.01, ZipProgressToState, nullptr, &state);
        for (const QString& f : files) {
            const QByteArray path = QFile::encodeName(f);
            // The source covers the whole file, from offset 0 to its end. The data is read only in
            // zip_close, so the file must still be there then.
            zip_source_t* src = zip_source_file(z, path.constData(), 0, -1);
            const QByteArray member = MemberName(root, f).toUtf8();
            // A successful add hands the source over to the archive; after a failure it still
            // belongs to this code and is freed below. The overwrite flag replaces a member of the
            // same name, and other members of an existing archive stay.
            if (!src || zip_file_add(z, member.constData(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
                if (src) zip_source_free(src);
                // The text must be taken before zip_discard, which frees the handle that holds the
                // error.
                const QString text = ZipErrorText(zip_get_error(z));
                zip_discard(z);
                throw EScriptError(QStringLiteral("Cannot add %1 to the archive %2: %3").arg(f, archive, text));
            }
        }
        // Compressing and writing happen here. A failed close leaves the handle allocated, so it
        // has to be discarded.
        if (zip_close(z) < 0) {
            const QString text = ZipErrorText(zip_get_error(z));
            zip_discard(z);
            throw EScriptError(QStringLiteral("Cannot write the archive %1: %2").arg(archive, text));
        }
    }
    // Counts the name arguments, not the packed files: an archive followed by "*.dbf" and "b.txt"
    // gives 2, however many files matched.
    return Value(c.Count - 1);
}

}  // namespace

// Each effect has to name the argument positions the function really uses: CreateDbf and OpenDbf
// take the file name as argument 1, while Zip writes argument 0 and reads those after it. Change
// both together. EvalDbf is reachable under two numbers, 49 and 125.
void RegisterDbfBuiltins(TBuiltinTable& accounting) {
    accounting.Set(8, IsFieldDbf, effect::Reads);
    accounting.Set(11, CreateDbf, effect::WritesFileAt(1));
    accounting.Set(12, AppendDbf, effect::WritesFile);
    accounting.Set(13, ReplaceDbf, effect::WritesFile);
    accounting.Set(49, EvalDbf, effect::Reads);
    accounting.Set(74, EofDbf, effect::Reads);
    accounting.Set(75, BofDbf, effect::Reads);
    accounting.Set(76, SkipDbf, effect::Reads);
    accounting.Set(113, RecCountDbf, effect::Reads);
    accounting.Set(116, RecNoDbf, effect::Reads);
    accounting.Set(119, OpenDbf, effect::ReadsFileAt(1));
    accounting.Set(120, CloseDbf, effect::Reads);
    accounting.Set(121, AddCopyDialog, effect::WritesFile);
    accounting.Set(122, Zip, effect::AlsoReads(effect::WritesFileAt(0), effect::Args(1, 50)));
    accounting.Set(123, TypeFieldDbf, effect::Reads);
    accounting.Set(124, LenFieldDbf, effect::Reads);
    accounting.Set(125, EvalDbf, effect::Reads);
    accounting.Set(126, DecFieldDbf, effect::Reads);
    accounting.Set(127, GoDbf, effect::Reads);
    accounting.Set(128, GoTopDbf, effect::Reads);
    accounting.Set(129, GoBottomDbf, effect::Reads);
    accounting.Set(130, SeekDbf, effect::Reads);
    accounting.Set(133, SetOrderDbf, effect::Reads);
}
