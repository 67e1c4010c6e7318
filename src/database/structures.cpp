// Table structures: the structure text writer and the one DDL builder (the reading side is the table catalogue,
// table_catalog.cpp).
#include "common/captions.h"
#include "common/messages.h"
#include "common/numbers.h"
#include "common/proptext.h"
#include "common/text_helpers.h"
#include "database/structures.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"

#include <QHash>
#include <QRegularExpression>

// ---- structure text writer

QString StrucValueText(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('"'), QLatin1Char('\''));
    return out;
}

QString StrucDbLine(const TStrucDb& f, const QString& separator) {
    QStringList pairs;
    // Only the value is cleaned of double quotes, because the keys are the literals written below.
    // The key Len with the value 10 becomes "Len"="10".
    auto pair = [&](const char* key, const QString& value) {
        pairs << QLatin1Char('"') + QLatin1String(key) + QStringLiteral("\"=\"") + StrucValueText(value) +
                     QLatin1Char('"');
    };
    // A flag that is off leaves no pair at all. TTableCatalog::ReadStrucEntry sets these flags to
    // false before it parses a line, so a missing pair reads back as off.
    auto flag = [&](const char* key, bool on) {
        if (on) pair(key, QStringLiteral("y"));
    };
    // These four pairs are written even when empty or zero. ReadStrucEntry resets the optional
    // values before parsing but not these four, so the line has to carry them.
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
    // A field code of type C and length 10 with the caption Code gives
    // "Name"="code","Caption"="Code","Type"="C","Len"="10"; with the default separator.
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

// Being noreturn, it can stand as a bare guard: the code after a call may rely on the checked
// condition.
[[noreturn]] void Refuse(const QString& what) {
    throw sql::Error(sql::kBadName, QStringLiteral("Invalid name \"%1\"").arg(what));
}

// A blank definition means that ColumnDefSQL has no column for this type. It is stopped here,
// since a statement with a bare column name would only fail later on the server. The callers
// append the result straight to the quoted name.
QString Definition(const TStrucDb& f) {
    const QString def = ColumnDefSQL(LowerText(f.Name), f.Type, f.Default, f.Len, f.Dec, f.Unsigned);
    if (def.trimmed().isEmpty())
        throw sql::Error(sql::kBadName, QStringLiteral("No column type for \"%1\" (%2)").arg(f.Name, f.Type));
    return def;
}

}  // namespace

// 64 characters is MySQL's own limit for the name of a table, column or index.
bool IsColumnName(const QString& name) { return name.size() <= 64 && IsIdentifier(name); }

QString Name(const QString& name) {
    if (!IsColumnName(name)) Refuse(name);
    return sql::QuoteName(name);
}

QString IndexColumns(const QString& columns) {
    // The first group is the name, up to a blank or a bracket; the second is the prefix length
    // with its brackets. From name (10) come name and (10), which are joined to `name`(10), so
    // blanks around either part disappear.
    static const QRegularExpression item(QStringLiteral("^\\s*([^\\s(]+)\\s*(\\(\\d+\\))?\\s*$"));
    QStringList out;
    for (const QString& c : columns.split(QLatin1Char(','))) {
        const QRegularExpressionMatch m = item.match(c);
        // An empty list splits into one empty item, and a doubled or trailing comma yields one
        // too. None of them matches, so all are refused here.
        if (!m.hasMatch()) Refuse(c);
        out << Name(m.captured(1)) + m.captured(2);
    }
    if (out.isEmpty()) Refuse(columns);
    return out.join(QLatin1Char(','));
}

QString IndexDefinition(const TIndexTable& ix) {
    const QString cols = IndexColumns(ix.Columns);
    // A primary key has no name of its own in MySQL, so the key name serves only to recognise it,
    // and Unique is not looked at.
    if (LowerText(ix.KeyName) == QLatin1String("primary")) return QStringLiteral("PRIMARY KEY (%1)").arg(cols);
    // Without a key name the definition carries none, and the server picks one itself.
    const QString name = ix.KeyName.isEmpty() ? QString() : Name(ix.KeyName) + QLatin1Char(' ');
    return (ix.Unique ? QStringLiteral("UNIQUE KEY ") : QStringLiteral("KEY ")) + name + QLatin1Char('(') + cols +
           QLatin1Char(')');
}

QStringList CreateTable(const QString& table, const TArrStrucDb& fields, const TArrIndexTable& indexes) {
    QStringList defs;
    for (const TStrucDb& f : fields) defs << Name(LowerText(f.Name)) + Definition(f);
    for (const TIndexTable& ix : indexes) defs << IndexDefinition(ix);
    // With neither fields nor indexes the brackets would be empty, which is no valid statement.
    if (defs.isEmpty()) Refuse(table);
    QStringList lines{QStringLiteral("CREATE TABLE %1 (").arg(Name(LowerText(table)))};
    // Every definition but the last gets a comma: of three, the first and the second.
    for (qsizetype i = 0; i < defs.size(); ++i) lines << defs[i] + (i + 1 < defs.size() ? QStringLiteral(",") : QString());
    lines << QStringLiteral(") ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT=:comment");
    return lines;
}

QString AddColumn(const TStrucDb& f, const QString& after) {
    QString clause = QStringLiteral("add ") + Name(LowerText(f.Name)) + Definition(f);
    if (!after.isEmpty()) clause += QStringLiteral(" after ") + Name(LowerText(after));
    return clause;
}

// MySQL wants both names even when the column keeps its own, so the same name may be written
// twice. The clause restates the whole column: whatever the new definition does not mention, the
// server drops.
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
    // Joining the clauses makes them one ALTER TABLE, so when the server refuses one of them, none
    // of the others takes effect.
    if (clauses.isEmpty()) Refuse(table);
    return QStringLiteral("ALTER TABLE ") + Name(LowerText(table)) + QLatin1Char(' ') +
           clauses.join(QStringLiteral(", "));
}

QString DropTable(const QString& table) { return QStringLiteral("DROP TABLE ") + Name(LowerText(table)); }

// Here the type is the server's own type name, such as varchar, in the form ServerColumns gives
// it, and not the type that Definition hands to ColumnDefSQL. That is why this statement is put
// together separately.
QString UpgradeColumn(const QString& table, const TArrStrucDb& wanted, int index, bool add) {
    const TStrucDb& w = wanted.at(index);
    QString s = QStringLiteral("alter table ") + Name(table.toLower()) + u' ';
    if (add)
        s += QStringLiteral("add COLUMN ") + Name(w.Name) + u' ' + w.Type;
    else
        s += QStringLiteral("CHANGE COLUMN ") + Name(w.Name) + u' ' + Name(w.Name) + u' ' + w.Type;
    // Only these types get a size in brackets: varchar with length 20 becomes varchar(20), and
    // decimal with length 10 and 2 decimals becomes decimal(10,2). Any other type is written bare,
    // whatever length the list holds.
    static const QStringList sized = {QStringLiteral("int"),  QStringLiteral("tinyint"), QStringLiteral("char"),
                                      QStringLiteral("varchar"), QStringLiteral("numeric"), QStringLiteral("decimal")};
    if (sized.contains(w.Type)) {
        s += u'(' + QString::number(w.Len);
        if (w.Type == QLatin1String("numeric") || w.Type == QLatin1String("decimal")) s += u',' + QString::number(w.Dec);
        s += QStringLiteral(") ");
    }
    if (!w.Nullable) s += QStringLiteral(" not null ");
    // The default is inserted as SQL text, so a text default must already carry its quotes, as
    // ServerColumns prepares it.
    if (!w.Default.isEmpty()) s += QStringLiteral(" default ") + w.Default + u' ';
    // The first wanted column has no predecessor and gets no placement. For the others the
    // preceding column must already exist in the table, so a list is to be worked through in its
    // order.
    if (index > 0) s += QStringLiteral("after ") + Name(wanted.at(index - 1).Name) + u';';
    return s;
}

QString WidenTextColumn(const QString& table, const QString& column, int width) {
    // The two names are filled in by one call, the second in both of its places; the width then
    // takes the remaining placeholder.
    return QStringLiteral("alter table %1 change column %2 %2 varchar(%3) not null default ''")
        .arg(Name(table), Name(column))
        .arg(width);
}

}  // namespace ddl
