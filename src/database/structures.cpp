// Table structures: the structure texts of the table registry read into column lists, column lookups in a
// list, the columns and indexes of a table as the server reports them, the registry rows, the tables offered
// in combo boxes; the structure text writer and the one DDL builder.
#include "common/captions.h"
#include "common/messages.h"
#include "common/numbers.h"
#include "common/proptext.h"
#include "common/text_helpers.h"
#include "database/structures.h"
#include "platform/tdatetime.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// A length or decimals value: its digits and "-"; 0 when they do not read as a number.
int LenValue(const QString& text) {
    try {
        return TextToInt(text);
    } catch (const EConvertError&) {
        // Not a number: 0, as said above.
        return 0;
    }
}

QString NotFoundDesc(TDMform& dm, const QString& name) {
    return dm.Shell().GetLangItem(QStringLiteral("NotFoundDescTable")) + QStringLiteral(" \"") + name +
           QStringLiteral("\"!!!");
}

}  // namespace

// ---- column lists in memory

bool TDMform::ReadStrucEntry(const QString& line, int /*index*/, TStrucDb& field) {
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
    return ParsePropEntry(line, PropTokenizer::QuotedOnly, [&](const QString& key, const QString& value) {
        if (key == QLatin1String("name")) {
            field.Name = value;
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

void TDMform::ReadStrucDbList(const QStringList& lines, int filter, TArrStrucDb& fields) {
    fields.clear();
    for (const QString& line : lines) {
        TStrucDb entry;
        if (!ReadStrucEntry(line, static_cast<int>(fields.size()), entry)) continue;
        bool keep = true;
        if (filter == 1) keep = !entry.Name.isEmpty() && !IsStandardField(entry.Name);
        else if (filter == 2) keep = entry.Periodic;
        if (keep) fields.append(entry);
    }
}

void TDMform::ReadStrucDbList(const QString& text, int filter, TArrStrucDb& fields) {
    ReadStrucDbList(SplitPropLines(text), filter, fields);
}

int TDMform::FindRec(const TArrStrucDb& struc, const QString& column, const QString& typeLetter, int len, int dec) {
    int result = 1;
    const QString name = LowerText(column);
    for (const TStrucDb& f : struc) {
        if (LowerText(f.Name) != name) continue;
        if (typeLetter.isEmpty()) return 0;
        if (f.Type != typeLetter) {
            result = 2;
        } else {
            if (len == 0) return 0;
            result = (f.Len < len || f.Dec != dec) ? 3 : 0;
        }
    }
    return result;
}

void TDMform::FindInfoRec(const TArrStrucDb& struc, const QString& column, TStrucDb& info) {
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

QString TDMform::RetDbaseType(TStrucSQL& column) {
    const QString type = column.SqlType.trimmed().toLower();
    // The base name ends at "(" or at the first blank ("int unsigned" as newer servers write it).
    qsizetype end = type.size();
    const qsizetype paren = type.indexOf(QLatin1Char('('));
    const qsizetype blank = type.indexOf(QLatin1Char(' '));
    if (paren >= 0) end = paren;
    if (blank >= 0 && blank < end) end = blank;
    const QString base = type.left(end);
    column.Dec = 0;
    if (paren >= 0) {
        const qsizetype close = type.indexOf(QLatin1Char(')'), paren);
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

int TDMform::FindRecSQL(const QString& table, const QString& field) {
    auto ds = OpenRead({QStringLiteral("describe %1").arg(sql::QuoteName(LowerText(table)))});
    const QString f = LowerText(field);
    for (ds->First(); !ds->Eof(); ds->Next())
        if (LowerText(ds->AsString(QStringLiteral("field"))) == f) return 0;
    return 1;
}

void TDMform::TableToStrucArray(const QString& table, TArrStrucDb& struc) {
    struc.clear();
    auto ds = OpenRead({QStringLiteral("describe %1").arg(sql::QuoteName(LowerText(table)))});
    if (ds->IsEmpty()) {
        ShowMessage(NotFoundDesc(*this, table));
        return;
    }
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const QString type = ds->AsString(QStringLiteral("type"));
        TStrucDb f;
        f.Name = LowerText(ds->AsString(QStringLiteral("field")));
        f.Type = MySQLTypeInfo(type, QLatin1Char('T'));
        f.Len = LenValue(MySQLTypeInfo(type, QLatin1Char('L')));
        bool ok = false;
        const int dec = MySQLTypeInfo(type, QLatin1Char('D')).toInt(&ok);
        f.Dec = ok ? dec : 0;
        f.Unsigned = MySQLTypeInfo(type, QLatin1Char('U')) == QLatin1String("unsigned");
        struc.append(f);
    }
}

QString TDMform::TableToStruc(const QString& table, const QString& kind) {
    auto ds = OpenRead({QStringLiteral("describe %1").arg(sql::QuoteName(LowerText(table)))});
    QString out;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        bool take = false;
        if (kind == QLatin1String("text")) {
            const QString letter = MySQLTypeInfo(ds->AsString(QStringLiteral("type")), QLatin1Char('T'));
            take = letter == QLatin1String("T") || letter == QLatin1String("G");
        } else if (kind == QLatin1String("uni")) {
            take = ds->AsString(QStringLiteral("key")).toUpper() == QLatin1String("UNI");
        }
        if (take) out += LowerText(ds->AsString(QStringLiteral("field"))) + QLatin1Char(',');
    }
    return out;
}

int TDMform::ColumnsToArray(TArrStrucSQL& columns, const QString& table, bool markClear) {
    columns.clear();
    const QString t = LowerText(table);
    auto ds = OpenRead({QStringLiteral("SHOW columns from %1").arg(sql::QuoteName(t))});
    for (ds->First(); !ds->Eof(); ds->Next()) {
        TStrucSQL c;
        c.Field = ds->AsString(QStringLiteral("field"));
        c.SqlType = ds->AsString(QStringLiteral("type"));
        c.Null = ds->AsString(QStringLiteral("null"));
        c.Key = ds->AsString(QStringLiteral("key"));
        c.Extra = ds->AsString(QStringLiteral("extra"));
        c.HasDefault = !ds->IsNull(QStringLiteral("default"));
        c.DefValue = ds->AsString(QStringLiteral("default"));
        RetDbaseType(c);
        columns.push_back(c);
    }
    if (markClear) {
        // Whole names are compared: a Clear flag on "peni_sum" must not mark "sum".
        TArrStrucDb struc;
        auto rows = OpenRead({QStringLiteral("select `structure` from `files` where `alias`=:alias")},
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

bool TDMform::IsTable(const QString& name) {
    // Compared exactly: a LIKE pattern would let "_" match any character.
    auto ds = OpenRead({QStringLiteral("select count(*) from `information_schema`.`TABLES`"),
                        QStringLiteral("where `TABLE_SCHEMA`=database() and lower(`TABLE_NAME`)=:name")},
                       {{QStringLiteral("name"), LowerText(name)}});
    return ds->AsInteger(0) > 0;
}

void TDMform::ServerColumns(const QString& table, TArrStrucDb& columns) {
    columns.clear();
    sql::Connection* c = ConnectionOk();
    if (!c) throw sql::Error(2006, LastError);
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
        if (info.defaultValue) {
            const QString& d = *info.defaultValue;
            const bool function = d.compare(QLatin1String("CURRENT_TIMESTAMP"), Qt::CaseInsensitive) == 0;
            if (quotedKinds.contains(info.typeName) || (info.typeName == QLatin1String("timestamp") && !function))
                f.Default = sql::QuoteText(d);
            else
                f.Default = d;
        }
        columns.append(f);
    }
}

void TDMform::TableIndexes(const QString& table, TArrIndexTable& indexes) {
    indexes.clear();
    const QString t = LowerText(table);
    auto ds = OpenRead({QStringLiteral("SHOW INDEX FROM %1").arg(sql::QuoteName(t))});
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const QString column = ds->AsString(QStringLiteral("Column_name"));
        if (ds->AsInteger(QStringLiteral("Seq_in_index")) > 1 && !indexes.empty()) {
            indexes.back().Columns += QLatin1Char(',') + column;
            continue;
        }
        TIndexTable ix;
        ix.Table = t;
        ix.KeyName = ds->AsString(QStringLiteral("Key_name"));
        ix.Columns = column;
        ix.IndexType = ds->AsString(QStringLiteral("Index_type"));
        ix.Unique = ds->AsInteger(QStringLiteral("Non_unique")) == 0;
        indexes.push_back(ix);
    }
}

// ---- the registry

QString TDMform::ReadStrucTable(const QString& alias) {
    auto ds = OpenRead({QStringLiteral("select `structure` from `files`"), QStringLiteral("where `alias`=:alias")},
                       {{QStringLiteral("alias"), alias}});
    if (ds->IsEmpty()) {
        ShowMessage(NotFoundDesc(*this, alias));
        return QString();
    }
    return ds->AsString(0);
}

void TDMform::RetTableInfo(const QString& alias, TFiles& info) {
    info.Alias.clear();
    auto ds = OpenRead({QStringLiteral("select * from `files`"), QStringLiteral("where lower(`alias`)=:alias")},
                       {{QStringLiteral("alias"), LowerText(alias)}});
    const bool has = !ds->IsEmpty();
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

void TDMform::InsertFiles(const TFiles& info) {
    sql::Connection* c = ConnectionOk();
    if (!c) return;
    try {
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
                .Bind(QStringLiteral("author"), AuthorIdText.toInt());
            q.Exec();
        });
    } catch (const sql::Error& e) {
        ShowError(nullptr, e.Message(), true);
    }
}

QString TDMform::RetIdObj(const QString& kind) {
    const QString k = LowerText(kind);
    if (k == QLatin1String("ref")) return shell_.GetLangItem(QStringLiteral("Reference"));
    if (k == QLatin1String("list")) return shell_.GetLangItem(QStringLiteral("Enum"));
    if (k == QLatin1String("doc")) return shell_.GetLangItem(QStringLiteral("Document"));
    return QString();
}

QString TDMform::GetCommentTable(const QString& alias) {
    const QString a = LowerText(alias);
    auto ds = OpenRead({QStringLiteral("select `name` from `files`"), QStringLiteral("where Lower(`Alias`)=:alias")},
                       {{QStringLiteral("alias"), a}});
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
    return builtIn.value(a);
}

void TDMform::InitListFiles(TComboValues& combo, const QString& exceptAlias) {
    combo.Clear();
    QStringList lines = {QStringLiteral("select * from `files`"),
                         QStringLiteral("where (lower(`type`)='ref' or lower(`type`)='doc' or lower(`type`)='list')")};
    QVariantMap params;
    if (!exceptAlias.isEmpty()) {
        lines << QStringLiteral("and (lower(`alias`)<>:except)");
        params.insert(QStringLiteral("except"), LowerText(exceptAlias));
    }
    lines << QStringLiteral("order by `type`,`alias`");
    auto ds = OpenRead(lines, params);
    for (ds->First(); !ds->Eof(); ds->Next()) {
        combo.Values << LowerText(ds->AsString(QStringLiteral("alias")));
        combo.Items << RetIdObj(ds->AsString(QStringLiteral("type"))) + QStringLiteral(" -> ") +
                           ds->AsString(QStringLiteral("name"));
    }
}

void TDMform::InsertObject(TComboValues& combo) {
    combo.Clear();
    auto ds = OpenRead({QStringLiteral("select `type`, `alias`, `name` from `files`"), QStringLiteral("order by `name`")});
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const QString type = LowerText(ds->AsString(0));
        QString word;
        if (type == QLatin1String("ref")) word = QStringLiteral("Справочник");
        else if (type == QLatin1String("list")) word = QStringLiteral("Перечисление");
        else if (type == QLatin1String("doc")) word = QStringLiteral("Документ");
        combo.Items << word + QLatin1Char('.') + ds->AsString(2);
        combo.Values << ds->AsString(1);
    }
}

// ---- structure text writer

QString StrucValueText(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('"'), QLatin1Char('\''));
    return out;
}

QString StrucDbLine(const TStrucDb& f, const QString& separator) {
    QStringList pairs;
    auto pair = [&](const char* key, const QString& value) {
        pairs << QLatin1Char('"') + QLatin1String(key) + QStringLiteral("\"=\"") + StrucValueText(value) +
                     QLatin1Char('"');
    };
    auto flag = [&](const char* key, bool on) {
        if (on) pair(key, QStringLiteral("y"));
    };
    pair("Name", f.Name);
    pair("Caption", f.Caption);
    pair("Type", f.Type);
    pair("Len", QString::number(f.Len));
    if (f.Dec > 0) pair("Dec", QString::number(f.Dec));
    if (!f.Ref.isEmpty()) pair("Ref", f.Ref);
    if (!f.Comment.isEmpty()) pair("Comment", f.Comment);
    if (!f.Style.isEmpty()) pair("Style", f.Style);
    if (!f.Default.isEmpty()) pair("Default", f.Default);
    flag("Periodic", f.Periodic);
    flag("Unsigned", f.Unsigned);
    flag("Lock", f.Lock);
    flag("Clear", f.Clear);
    return pairs.join(separator) + QLatin1Char(';');
}

QStringList StrucDbLines(const TArrStrucDb& fields, const QString& separator) {
    QStringList lines;
    for (const TStrucDb& f : fields) lines << StrucDbLine(f, separator);
    return lines;
}

// ---- DDL

namespace ddl {

namespace {

[[noreturn]] void Refuse(const QString& what) {
    throw sql::Error(sql::kBadName, QStringLiteral("Invalid name \"%1\"").arg(what));
}

QString Definition(const TStrucDb& f) {
    const QString def = ColumnDefSQL(LowerText(f.Name), f.Type, f.Default, f.Len, f.Dec, f.Unsigned);
    if (def.trimmed().isEmpty())
        throw sql::Error(sql::kBadName, QStringLiteral("No column type for \"%1\" (%2)").arg(f.Name, f.Type));
    return def;
}

}  // namespace

bool IsColumnName(const QString& name) { return name.size() <= 64 && IsIdentifier(name); }

QString Name(const QString& name) {
    if (!IsColumnName(name)) Refuse(name);
    return sql::QuoteName(name);
}

QString IndexColumns(const QString& columns) {
    static const QRegularExpression item(QStringLiteral("^\\s*([^\\s(]+)\\s*(\\(\\d+\\))?\\s*$"));
    QStringList out;
    for (const QString& c : columns.split(QLatin1Char(','))) {
        const QRegularExpressionMatch m = item.match(c);
        if (!m.hasMatch()) Refuse(c);
        out << Name(m.captured(1)) + m.captured(2);
    }
    if (out.isEmpty()) Refuse(columns);
    return out.join(QLatin1Char(','));
}

QString IndexDefinition(const TIndexTable& ix) {
    const QString cols = IndexColumns(ix.Columns);
    if (LowerText(ix.KeyName) == QLatin1String("primary")) return QStringLiteral("PRIMARY KEY (%1)").arg(cols);
    const QString name = ix.KeyName.isEmpty() ? QString() : Name(ix.KeyName) + QLatin1Char(' ');
    return (ix.Unique ? QStringLiteral("UNIQUE KEY ") : QStringLiteral("KEY ")) + name + QLatin1Char('(') + cols +
           QLatin1Char(')');
}

QStringList CreateTable(const QString& table, const TArrStrucDb& fields, const TArrIndexTable& indexes) {
    QStringList defs;
    for (const TStrucDb& f : fields) defs << Name(LowerText(f.Name)) + Definition(f);
    for (const TIndexTable& ix : indexes) defs << IndexDefinition(ix);
    if (defs.isEmpty()) Refuse(table);
    QStringList lines{QStringLiteral("CREATE TABLE %1 (").arg(Name(LowerText(table)))};
    for (qsizetype i = 0; i < defs.size(); ++i) lines << defs[i] + (i + 1 < defs.size() ? QStringLiteral(",") : QString());
    lines << QStringLiteral(") ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT=:comment");
    return lines;
}

QString AddColumn(const TStrucDb& f, const QString& after) {
    QString clause = QStringLiteral("add ") + Name(LowerText(f.Name)) + Definition(f);
    if (!after.isEmpty()) clause += QStringLiteral(" after ") + Name(LowerText(after));
    return clause;
}

QString ChangeColumn(const QString& oldName, const TStrucDb& f) {
    return QStringLiteral("change ") + Name(LowerText(oldName)) + QLatin1Char(' ') + Name(LowerText(f.Name)) +
           Definition(f);
}

QString DropColumn(const QString& name) { return QStringLiteral("drop column ") + Name(LowerText(name)); }

QString AddIndex(const QString& name, const QString& columns, bool unique) {
    return QStringLiteral("add ") + (unique ? QStringLiteral("unique ") : QString()) + QStringLiteral("index ") +
           Name(name) + QStringLiteral(" (") + IndexColumns(columns) + QLatin1Char(')');
}

QString DropIndex(const QString& name) { return QStringLiteral("drop index ") + Name(name); }

QString AlterTable(const QString& table, const QStringList& clauses) {
    if (clauses.isEmpty()) Refuse(table);
    return QStringLiteral("ALTER TABLE ") + Name(LowerText(table)) + QLatin1Char(' ') +
           clauses.join(QStringLiteral(", "));
}

QString DropTable(const QString& table) { return QStringLiteral("DROP TABLE ") + Name(LowerText(table)); }

QString UpgradeColumn(const QString& table, const TArrStrucDb& wanted, int index, bool add) {
    const TStrucDb& w = wanted.at(index);
    QString s = QStringLiteral("alter table ") + Name(table.toLower()) + u' ';
    if (add)
        s += QStringLiteral("add COLUMN ") + Name(w.Name) + u' ' + w.Type;
    else
        s += QStringLiteral("CHANGE COLUMN ") + Name(w.Name) + u' ' + Name(w.Name) + u' ' + w.Type;
    static const QStringList sized = {QStringLiteral("int"),  QStringLiteral("tinyint"), QStringLiteral("char"),
                                      QStringLiteral("varchar"), QStringLiteral("numeric"), QStringLiteral("decimal")};
    if (sized.contains(w.Type)) {
        s += u'(' + QString::number(w.Len);
        if (w.Type == QLatin1String("numeric") || w.Type == QLatin1String("decimal")) s += u',' + QString::number(w.Dec);
        s += QStringLiteral(") ");
    }
    if (!w.Nullable) s += QStringLiteral(" not null ");
    if (!w.Default.isEmpty()) s += QStringLiteral(" default ") + w.Default + u' ';
    if (index > 0) s += QStringLiteral("after ") + Name(wanted.at(index - 1).Name) + u';';
    return s;
}

QString WidenTextColumn(const QString& table, const QString& column, int width) {
    return QStringLiteral("alter table %1 change column %2 %2 varchar(%3) not null default ''")
        .arg(Name(table), Name(column))
        .arg(width);
}

}  // namespace ddl
