// Table descriptions: the structure texts of the table registry read into column lists, column lookups in a
// list, the columns and indexes of a table as the server reports them, the registry rows, the tables offered
// in combo boxes.
#include "database/table_catalog.h"

#include "common/captions.h"
#include "common/messages.h"
#include "common/numbers.h"
#include "common/proptext.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "platform/tdatetime.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// A length or decimals value: its digits and "-"; 0 when they do not read as a number.
int LenValue(const QString& text) {
    // Structure texts and server types are both read through here, so one malformed length does
    // not stop the reading of a whole column list.
    try {
        return TextToInt(text);
    } catch (const EConvertError&) {
        // Not a number: 0, as said above.
        return 0;
    }
}

QString NotFoundDesc(TDbSession& db, const QString& name) {
    return db.Shell().GetLangItem(QStringLiteral("NotFoundDescTable")) + QStringLiteral(" \"") + name +
           QStringLiteral("\"!!!");
}

}  // namespace

// ---- column lists in memory

bool TTableCatalog::ReadStrucEntry(const QString& line, int /*index*/, TStrucDb& field) {
    // Clears what a line may leave out, so that a field used before does not pass its old values
    // on. Name, Caption, Type and Len are not cleared, and keep their earlier value when the line
    // lacks them.
    field.Ref.clear();
    field.Style.clear();
    field.Comment.clear();
    field.Default.clear();
    field.Mark.clear();
    field.Dec = 0;
    field.Lock = false;
    field.Periodic = false;
    field.Clear = false;
    field.Unsigned = false;
    field.Keep = true;
    // The keys are compared in lower case although StrucDbLine writes them as Name or Len, so this
    // relies on ParsePropEntry to hand them over lowered. Its result becomes the result of this
    // method.
    return ParsePropEntry(line, PropTokenizer::QuotedOnly, [&](const QString& key, const QString& value) {
        if (key == QLatin1String("name")) {
            field.Name = value;
            // The Old values start out equal to the current ones, so a later difference between
            // them shows that the column was changed after reading.
            field.OldName = value;
        } else if (key == QLatin1String("caption")) {
            field.Caption = value;
        } else if (key == QLatin1String("type")) {
            field.Type = value;
            field.OldType = value;
        } else if (key == QLatin1String("len")) {
            field.Len = LenValue(value);
            field.OldLen = field.Len;
        } else if (key == QLatin1String("dec")) {
            field.Dec = LenValue(value);
            field.OldDec = field.Dec;
        } else if (key == QLatin1String("ref")) {
            field.Ref = value;
        } else if (key == QLatin1String("comment")) {
            field.Comment = value;
        } else if (key == QLatin1String("style")) {
            field.Style = value;
        } else if (key == QLatin1String("periodic")) {
            field.Periodic = IsYes(value);
        } else if (key == QLatin1String("unsigned")) {
            field.Unsigned = IsYes(value);
        } else if (key == QLatin1String("lock")) {
            field.Lock = IsYes(value);
        } else if (key == QLatin1String("clear")) {
            field.Clear = IsYes(value);
        } else if (key == QLatin1String("default")) {
            field.Default = value;
        }
        // Other keys are passed over.
    });
}

void TTableCatalog::ReadStrucDbList(const QStringList& lines, int filter, TArrStrucDb& fields) {
    fields.clear();
    for (const QString& line : lines) {
        TStrucDb entry;
        // A line that does not parse is left out without a message, and the lines after it are
        // still read.
        if (!ReadStrucEntry(line, static_cast<int>(fields.size()), entry)) continue;
        bool keep = true;
        // Filter 1 keeps named columns that are not standard fields, and filter 2 keeps the
        // periodic ones. Any other value, such as the 0 that ColumnsToArray passes, keeps every
        // parsed entry.
        if (filter == 1) keep = !entry.Name.isEmpty() && !IsStandardField(entry.Name);
        else if (filter == 2) keep = entry.Periodic;
        if (keep) fields.append(entry);
    }
}

void TTableCatalog::ReadStrucDbList(const QString& text, int filter, TArrStrucDb& fields) {
    ReadStrucDbList(SplitPropLines(text), filter, fields);
}

// Tells how a column fits what is asked for: 0 it fits, 1 there is no such column, 2 it has
// another type, 3 it is too short or has other decimals. Names are compared without regard to
// case, type letters exactly.
int TTableCatalog::FindRec(const TArrStrucDb& struc, const QString& column, const QString& typeLetter, int len, int dec) {
    int result = 1;
    const QString name = LowerText(column);
    for (const TStrucDb& f : struc) {
        if (LowerText(f.Name) != name) continue;
        // An empty type letter asks only whether the column exists.
        if (typeLetter.isEmpty()) return 0;
        if (f.Type != typeLetter) {
            result = 2;
        } else {
            // A length of 0 asks only about the type; the decimals are then not compared either.
            if (len == 0) return 0;
            // A longer column is good enough, but the decimals must be equal. With length 20 and
            // no decimals, a request for 10 and 0 gives 0, while 30 and 0 gives 3. The loop goes
            // on from here, so if a name is repeated a later entry can change the result.
            result = (f.Len < len || f.Dec != dec) ? 3 : 0;
        }
    }
    return result;
}

void TTableCatalog::FindInfoRec(const TArrStrucDb& struc, const QString& column, TStrucDb& info) {
    // The asterisk marks a column that was not found. The other members are not reset and may
    // still hold an earlier column's values, so a caller has to look at Name first. If the name
    // occurs twice, the last entry wins.
    info.Name = QStringLiteral("*");
    const QString name = LowerText(column);
    for (const TStrucDb& f : struc) {
        if (LowerText(f.Name) != name) continue;
        info.Name = LowerText(f.Name);
        info.Type = f.Type;
        info.Len = f.Len;
        info.Dec = f.Dec;
        info.Caption = f.Caption;
        info.Ref = f.Ref;
        info.Periodic = f.Periodic;
        info.Unsigned = f.Unsigned;
    }
}

// Reads SqlType, which must be filled beforehand, and sets TypeLetter, Dec and, where there are
// brackets, Len on the same column. From decimal(10,2) unsigned come the letter N, length 10 and 2
// decimals.
QString TTableCatalog::RetDbaseType(TStrucSQL& column) {
    const QString type = column.SqlType.trimmed().toLower();
    // The base name ends at "(" or at the first blank ("int unsigned" as newer servers write it).
    qsizetype end = type.size();
    const qsizetype paren = type.indexOf(QLatin1Char('('));
    const qsizetype blank = type.indexOf(QLatin1Char(' '));
    // The nearer of bracket and blank ends the name. In int unsigned there is no bracket and the
    // blank at position 3 leaves int; in decimal(10,2) unsigned the bracket at 7 comes before the
    // blank.
    if (paren >= 0) end = paren;
    if (blank >= 0 && blank < end) end = blank;
    const QString base = type.left(end);
    column.Dec = 0;
    if (paren >= 0) {
        const qsizetype close = type.indexOf(QLatin1Char(')'), paren);
        // Should the closing bracket be missing, the rest of the text is taken. The content need
        // not be a number: for enum('a','b') neither part converts, so length and decimals both
        // become 0.
        const QString inner = type.mid(paren + 1, close < 0 ? -1 : close - paren - 1);
        const qsizetype comma = inner.indexOf(QLatin1Char(','));
        bool ok = false;
        const int len = (comma < 0 ? inner : inner.left(comma)).trimmed().toInt(&ok);
        column.Len = ok && len > 0 ? len : 0;
        if (comma >= 0) {
            const int dec = inner.mid(comma + 1).trimmed().toInt(&ok);
            column.Dec = ok && dec > 0 ? dec : 0;
        }
    }
    static const QStringList numbers = {"int", "tinyint", "float", "decimal"};
    static const QStringList blobs = {"blob", "mediumblob", "longblob"};
    static const QStringList texts = {"text", "mediumtext", "longtext"};
    // C is the answer for every base name that none of the tests below recognises; char, varchar
    // and enum get it this way.
    QString letter = QStringLiteral("C");
    if (numbers.contains(base)) letter = QStringLiteral("N");
    else if (blobs.contains(base)) letter = QStringLiteral("B");
    else if (texts.contains(base)) letter = QStringLiteral("T");
    else if (base == QLatin1String("date")) letter = QStringLiteral("D");
    else if (base == QLatin1String("datetime") || base == QLatin1String("timestamp")) letter = QStringLiteral("DT");
    else if (base == QLatin1String("time")) letter = QStringLiteral("TIME");
    column.TypeLetter = letter;
    return letter;
}

// ---- columns from the server

int TTableCatalog::FindRecSQL(const QString& table, const QString& field) {
    // Asks the server itself and not the registry. The results agree with the first two of
    // FindRec: 0 when the column is there, 1 when it is not.
    auto ds = db_.OpenRead({QStringLiteral("describe %1").arg(sql::QuoteName(LowerText(table)))});
    const QString f = LowerText(field);
    for (ds->First(); !ds->Eof(); ds->Next())
        if (LowerText(ds->AsString(QStringLiteral("field"))) == f) return 0;
    return 1;
}

// Builds the list from the server's columns, filling only name, type, length, decimals and the
// unsigned mark. Caption, style, reference and the like exist only in the registry's structure
// text, which ReadStrucDbList reads.
void TTableCatalog::TableToStrucArray(const QString& table, TArrStrucDb& struc) {
    struc.clear();
    auto ds = db_.OpenRead({QStringLiteral("describe %1").arg(sql::QuoteName(LowerText(table)))});
    if (ds->IsEmpty()) {
        ShowMessage(NotFoundDesc(db_, table));
        return;
    }
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const QString type = ds->AsString(QStringLiteral("type"));
        TStrucDb f;
        f.Name = LowerText(ds->AsString(QStringLiteral("field")));
        f.Type = MySQLTypeInfo(type, QLatin1Char('T'));
        f.Len = LenValue(MySQLTypeInfo(type, QLatin1Char('L')));
        bool ok = false;
        // A type without decimals gives a text that does not convert, and the value becomes 0.
        const int dec = MySQLTypeInfo(type, QLatin1Char('D')).toInt(&ok);
        f.Dec = ok ? dec : 0;
        f.Unsigned = MySQLTypeInfo(type, QLatin1Char('U')) == QLatin1String("unsigned");
        struc.append(f);
    }
}

// Collects column names by kind: text takes the columns whose type letter is T or G, uni those
// with a unique key of their own. Any other kind gives an empty text.
QString TTableCatalog::TableToStruc(const QString& table, const QString& kind) {
    auto ds = db_.OpenRead({QStringLiteral("describe %1").arg(sql::QuoteName(LowerText(table)))});
    QString out;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        bool take = false;
        if (kind == QLatin1String("text")) {
            const QString letter = MySQLTypeInfo(ds->AsString(QStringLiteral("type")), QLatin1Char('T'));
            take = letter == QLatin1String("T") || letter == QLatin1String("G");
        } else if (kind == QLatin1String("uni")) {
            take = ds->AsString(QStringLiteral("key")).toUpper() == QLatin1String("UNI");
        }
        // Each name is followed by a comma, the last one too: columns name and note give
        // name,note, and a caller has to allow for the closing comma.
        if (take) out += LowerText(ds->AsString(QStringLiteral("field"))) + QLatin1Char(',');
    }
    return out;
}

int TTableCatalog::ColumnsToArray(TArrStrucSQL& columns, const QString& table, bool markClear) {
    columns.clear();
    const QString t = LowerText(table);
    auto ds = db_.OpenRead({QStringLiteral("SHOW columns from %1").arg(sql::QuoteName(t))});
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TStrucSQL c;
        c.Field = ds->AsString(QStringLiteral("field"));
        c.SqlType = ds->AsString(QStringLiteral("type"));
        c.Null = ds->AsString(QStringLiteral("null"));
        c.Key = ds->AsString(QStringLiteral("key"));
        c.Extra = ds->AsString(QStringLiteral("extra"));
        // A null in this column means that there is no default, whereas an empty text is a default
        // in its own right. DefValue alone cannot tell the two apart, so the difference is
        // recorded here.
        c.HasDefault = !ds->IsNull(QStringLiteral("default"));
        c.DefValue = ds->AsString(QStringLiteral("default"));
        // Has to come after SqlType is set, since the letter, length and decimals are all derived
        // from it.
        RetDbaseType(c);
        columns.push_back(c);
    }
    // The Clear mark is not known to the server; it comes from the structure text in the registry.
    // For a table without a registry row the list stays empty and no column is marked.
    if (markClear) {
        // Whole names are compared: a Clear flag on "peni_sum" must not mark "sum".
        TArrStrucDb struc;
        auto rows = db_.OpenRead({QStringLiteral("select `structure` from `files` where `alias`=:alias")},
                             {{QStringLiteral("alias"), t}});
        if (!rows->IsEmpty()) ReadStrucDbList(rows->AsString(0), 0, struc);
        QStringList clear;
        for (const TStrucDb& f : struc)
            if (f.Clear) clear << LowerText(f.Name);
        for (TStrucSQL& c : columns)
            if (clear.contains(LowerText(c.Field))) c.Clear = true;
    }
    return static_cast<int>(columns.size());
}

bool TTableCatalog::IsTable(const QString& name) {
    // The base's own list, which a read-only run of typed text may read too; the pattern's "_" and "%" are escaped
    // and the names compared exactly.
    const QString lower = LowerText(name);
    // The backslash has to be doubled first. Done last, it would also double the backslashes just
    // put before _ and %, and these would act as wildcards again. The name pay_sum becomes
    // pay\_sum, which no longer matches paydsum.
    QString pattern = lower;
    pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"));
    auto ds = db_.OpenRead({QStringLiteral("show tables like :name")}, {{QStringLiteral("name"), pattern}});
    // The pattern only narrows the list; this comparison decides. Both sides are lowered, so a
    // server that keeps table names in mixed case gives the same answer.
    for (int row = 0; row < ds->RecordCount(); ++row)
        if (LowerText(ds->AsStringAt(row, 0)) == lower) return true;
    return false;
}

// Fills the list in the form that ddl::UpgradeColumn writes out: the server's type names instead
// of type letters, and defaults as ready SQL text. Without a connection it throws, so a caller
// cannot mistake a lost server for a table without columns.
void TTableCatalog::ServerColumns(const QString& table, TArrStrucDb& columns) {
    columns.clear();
    sql::Connection* c = db_.ConnectionOk();
    if (!c) throw sql::Error(2006, db_.LastError());
    static const QStringList quotedKinds = {"char",     "varchar", "text",     "tinytext", "mediumtext", "longtext",
                                            "blob",     "tinyblob", "mediumblob", "longblob", "date",     "datetime",
                                            "time",     "enum",    "set",      "binary",   "varbinary"};
    for (const sql::ColumnInfo& info : sql::ListColumns(*c, LowerText(table))) {
        TStrucDb f;
        f.Name = info.name;
        f.Type = info.typeName;
        f.Len = info.size;
        f.Dec = info.decimals;
        f.Nullable = info.nullable;
        f.Unsigned = info.columnType.contains(QLatin1String("unsigned"));
        // A column without a default leaves Default empty, and UpgradeColumn then writes no
        // default clause. An empty text default becomes a pair of quotes and so stays distinct
        // from it.
        if (info.defaultValue) {
            const QString& d = *info.defaultValue;
            // For a timestamp, CURRENT_TIMESTAMP is a function and must stay bare, as quotes would
            // turn it into a plain text; a fixed moment does need them. Likewise a varchar default
            // abc becomes 'abc', while an int default 0 stays 0.
            const bool function = d.compare(QLatin1String("CURRENT_TIMESTAMP"), Qt::CaseInsensitive) == 0;
            if (quotedKinds.contains(info.typeName) || (info.typeName == QLatin1String("timestamp") && !function))
                f.Default = sql::QuoteText(d);
            else
                f.Default = d;
        }
        columns.append(f);
    }
}

void TTableCatalog::TableIndexes(const QString& table, TArrIndexTable& indexes) {
    indexes.clear();
    const QString t = LowerText(table);
    auto ds = db_.OpenRead({QStringLiteral("SHOW INDEX FROM %1").arg(sql::QuoteName(t))});
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const QString column = ds->AsString(QStringLiteral("Column_name"));
        // The server sends one row per indexed column, with the rows of an index together and
        // numbered from 1. A number above 1 therefore belongs to the index added last: code with 1
        // and name with 2 end up as one entry with the columns code,name, a form that
        // ddl::IndexColumns accepts.
        if (ds->AsInteger(QStringLiteral("Seq_in_index")) > 1 && !indexes.empty()) {
            indexes.back().Columns += QLatin1Char(',') + column;
            continue;
        }
        TIndexTable ix;
        ix.Table = t;
        ix.KeyName = ds->AsString(QStringLiteral("Key_name"));
        ix.Columns = column;
        ix.IndexType = ds->AsString(QStringLiteral("Index_type"));
        // The server reports the opposite, so 0 here means unique.
        ix.Unique = ds->AsInteger(QStringLiteral("Non_unique")) == 0;
        indexes.push_back(ix);
    }
}

// ---- the registry

QString TTableCatalog::ReadStrucTable(const QString& alias) {
    // The alias is compared as given, whereas RetTableInfo lowers both sides. A missing row is
    // reported to the user and gives an empty text; a row with an empty structure gives the same
    // text without a message.
    auto ds = db_.OpenRead({QStringLiteral("select `structure` from `files`"), QStringLiteral("where `alias`=:alias")},
                       {{QStringLiteral("alias"), alias}});
    if (ds->IsEmpty()) {
        ShowMessage(NotFoundDesc(db_, alias));
        return QString();
    }
    return ds->AsString(0);
}

// Looks a table up without any message; the caller recognises an unregistered one by its empty
// Alias. Name, Synonym, Comment and Structure are not read here and keep whatever info held
// before.
void TTableCatalog::RetTableInfo(const QString& alias, TFiles& info) {
    // Emptied before the query, so that info does not still name an earlier table if the read
    // throws.
    info.Alias.clear();
    auto ds = db_.OpenRead({QStringLiteral("select * from `files`"), QStringLiteral("where lower(`alias`)=:alias")},
                       {{QStringLiteral("alias"), LowerText(alias)}});
    const bool has = !ds->IsEmpty();
    // Without a row every text comes out empty, so one list of assignments serves both cases and
    // nothing of an earlier table remains in the members it sets.
    auto text = [&](const char* column) { return has ? ds->AsString(QLatin1String(column)) : QString(); };
    info.Type = text("type");
    info.Alias = text("alias");
    info.NameKey = text("name_key");
    info.InitKey = text("init_key");
    info.TypeKey = text("type_key");
    info.LenKey = has ? static_cast<quint16>(ds->AsInteger(QStringLiteral("len_key"))) : 0;
    info.CodeAuto = text("codeauto");
    info.CodeUse = text("codeuse");
    info.CodeSimbol = text("codesimbol");
    info.Ref = text("ref");
    info.System = text("system");
    info.DateMode = text("date_mode");
}

// Adds the registry row only; the table itself is not created here. The key settings, such as
// NameKey and LenKey, are not among the columns written and are left to the defaults of the table.
void TTableCatalog::InsertFiles(const TFiles& info, int author) {
    sql::Connection* c = db_.ConnectionOk();
    // Without a connection nothing is written. As the method returns no result, a caller who must
    // be certain has to look for the row afterwards.
    if (!c) return;
    try {
        // The query is built on the connection handed to the callback, so that it runs inside the
        // write that RunWrite controls.
        sql::RunWrite(*c, [&](sql::Connection& conn) {
            sql::Query q(conn);
            q.Add(QStringLiteral("insert into `files` ("))
                .Add(QStringLiteral("`type`, `alias`, `name`,  `synonym`, `ref`, `date_mode`, `comment`, `structure`, "))
                .Add(QStringLiteral("`date_ins`, `author`) "))
                .Add(QStringLiteral(" values ("))
                .Add(QStringLiteral(":type,:alias,:name,:synonym,:ref,:date_mode,:comment,:structure,"))
                .Add(QStringLiteral(":date_ins,:author)"));
            q.BindText(QStringLiteral("type"), info.Type)
                .BindText(QStringLiteral("alias"), info.Alias)
                .BindText(QStringLiteral("name"), info.Name)
                .BindText(QStringLiteral("synonym"), info.Synonym)
                .BindText(QStringLiteral("ref"), info.Ref)
                .BindText(QStringLiteral("date_mode"), info.DateMode)
                .BindText(QStringLiteral("comment"), info.Comment)
                .BindText(QStringLiteral("structure"), info.Structure)
                .BindText(QStringLiteral("date_ins"), tdt::ToSqlDateTime(tdt::Now()))
                .Bind(QStringLiteral("author"), author);
            q.Exec();
        });
    } catch (const sql::Error& e) {
        // The error ends here: it is shown to the user and not passed on to the caller.
        ShowError(nullptr, e.Message(), true);
    }
}

// The words come from the language table, so they follow the language of the program. A kind other
// than these three gives an empty text.
QString TTableCatalog::RetIdObj(const QString& kind) {
    const QString k = LowerText(kind);
    if (k == QLatin1String("ref")) return db_.Shell().GetLangItem(QStringLiteral("Reference"));
    if (k == QLatin1String("list")) return db_.Shell().GetLangItem(QStringLiteral("Enum"));
    if (k == QLatin1String("doc")) return db_.Shell().GetLangItem(QStringLiteral("Document"));
    return QString();
}

QString TTableCatalog::GetCommentTable(const QString& alias) {
    const QString a = LowerText(alias);
    auto ds = db_.OpenRead({QStringLiteral("select `name` from `files`"), QStringLiteral("where Lower(`Alias`)=:alias")},
                       {{QStringLiteral("alias"), a}});
    // The registry's name goes before the built-in one, but only when exactly one row matches.
    // With none or several, the table below decides.
    if (ds->RecordCount() == 1) return ds->AsString(0);
    static const QHash<QString, QString> builtIn = {
        {"access", "Права доступа"},
        {"interface", "Меню + панель инструментов"},
        {"forml", "Справочник форм просмотра"},
        {"forme", "Справочник форм редактирования"},
        {"reports", "Справочник отчетов"},
        {"template", "Шаблоны"},
        {"procedures", "Процедурные файлы"},
        {"listings", "Справочники - перечисления"},
        {"setup", "Программные установки"},
        {"photo", "Изображения и документы"},
        {"files", "Файлы и структуры"},
    };
    // The keys are in lower case and a was lowered above, so the case of the alias does not
    // matter. An alias missing from the table gives an empty text.
    return builtIn.value(a);
}

void TTableCatalog::InitListFiles(TComboValues& combo, const QString& exceptAlias) {
    combo.Clear();
    QStringList lines = {QStringLiteral("select * from `files`"),
                         QStringLiteral("where (lower(`type`)='ref' or lower(`type`)='doc' or lower(`type`)='list')")};
    QVariantMap params;
    if (!exceptAlias.isEmpty()) {
        // The three type tests above stand in brackets because and binds tighter than or: without
        // them this exception would apply to the last type only. The parameter is added together
        // with its line, so the statement and its values always agree.
        lines << QStringLiteral("and (lower(`alias`)<>:except)");
        params.insert(QStringLiteral("except"), LowerText(exceptAlias));
    }
    lines << QStringLiteral("order by `type`,`alias`");
    auto ds = db_.OpenRead(lines, params);
    for (ds->First(); !ds->Eof(); ds->Next()) {
        // Both lists grow by one in each pass, so an item and its key share the same position. The
        // key is lowered, while InsertObject hands it out as stored.
        combo.Values << LowerText(ds->AsString(QStringLiteral("alias")));
        combo.Items << RetIdObj(ds->AsString(QStringLiteral("type"))) + QStringLiteral(" -> ") +
                           ds->AsString(QStringLiteral("name"));
    }
}

// Takes every row of the registry, whatever its type, where InitListFiles takes three types only.
// The words are fixed here and do not come from the language table.
void TTableCatalog::InsertObject(TComboValues& combo) {
    combo.Clear();
    auto ds = db_.OpenRead({QStringLiteral("select `type`, `alias`, `name` from `files`"), QStringLiteral("order by `name`")});
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const QString type = LowerText(ds->AsString(0));
        QString word;
        if (type == QLatin1String("ref")) word = QStringLiteral("Справочник");
        else if (type == QLatin1String("list")) word = QStringLiteral("Перечисление");
        else if (type == QLatin1String("doc")) word = QStringLiteral("Документ");
        // A row of type ref named Банки is shown as Справочник.Банки. For a type other than the
        // three the word is empty, and the item starts with the dot.
        combo.Items << word + QLatin1Char('.') + ds->AsString(2);
        combo.Values << ds->AsString(1);
    }
}
