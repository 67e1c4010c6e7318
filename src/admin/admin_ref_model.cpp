/*
 * Backs a designer for the program's tables: it loads a table's registry row, structure text and
 * real columns, lets a caller rearrange the fields, and turns the result into DDL plus a registry
 * row. Free functions work out defaults, differences and checks; the class adds state and database
 * access. Fields holds the field records, Order the indexes of those on display, and Live the
 * columns as last known, against which changes are worked out. Open has to run first; Save then
 * checks the input, compares, runs CREATE or ALTER, and writes the registry after that.
 */
#include "admin/admin_ref_model.h"

#include "admin/admin_forms_model.h"
#include "admin/admin_write.h"
#include "common/captions.h"
#include "common/field_types.h"
#include "common/lang.h"
#include "common/listview_desc.h"
#include "common/proptext.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/lookups.h"
#include "database/registers.h"
#include "database/table_catalog.h"
#include "database/structures.h"
#include "database/write_exec.h"
#include "platform/richdoc/container.h"

#include <QBrush>
#include <QHash>
#include <QSet>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace admin {

namespace {

// Callers set Unsigned, Lock, Default or Ref afterwards on the stored copy; what is not set here
// or there keeps the starting value of TStrucDb.
TStrucDb Field(const QString& name, const QString& caption, const QString& type, int len) {
    TStrucDb f;
    f.Name = name;
    f.Caption = caption;
    f.Type = type;
    f.Len = len;
    f.Keep = true;
    return f;
}

// A default that a number column takes: optional minus, digits, optionally a point and digits.
bool IsNumberText(const QString& text) {
    // Static, so the pattern is compiled once. "-1.50" and "0" match; an empty text, ".5", "1."
    // and "1e3" do not.
    static const QRegularExpression number(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    return number.match(text).hasMatch();
}

// Text that is not a number, the empty one included, counts as 0. SameColumn relies on this: a
// field without a default equals a live default of "0" or "0.00".
double NumberOf(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

// Runs one DDL statement under a strict sql_mode for that statement alone (the connection's own mode, which the
// program sets at connecting, with strictness added): the server then refuses what its lenient mode would do
// silently (cut texts or clip numbers already stored, turn a character column that is too long into a text column).
WriteResult RunStrict(TDbSession& dm, QStringList statement, const QVariantMap& params) {
    // SET STATEMENT ... FOR is MariaDB syntax. The setting ends with the statement, so nothing has
    // to be restored when the statement fails.
    statement.prepend(QStringLiteral("SET STATEMENT sql_mode='STRICT_ALL_TABLES,NO_ENGINE_SUBSTITUTION' FOR"));
    return ExecWrite(dm, statement, params);
}

// A new table's own fields as columns of its default list view, in the designer's order: every field but the
// standard ones, those the default columns show, texts of many lines and pictures. A reference shows the referred
// row's name, an enumeration's through `listings`.
TArrInfoGrid OwnListColumns(TDbSession& dm, const TArrStrucDb& fields, const QList<int>& order) {
    static const QSet<QString> shownAlready = {QStringLiteral("id"), QStringLiteral("code"), QStringLiteral("name"),
                                               QStringLiteral("name_short"), QStringLiteral("author")};
    TArrInfoGrid out;
    // Walking `order` gives the designer's sequence and leaves out fields taken off display by
    // Delete; the mark test below catches those that MarkObsolete marked but left on display.
    for (int i : order) {
        const TStrucDb& f = fields[i];
        const QString name = LowerText(f.Name);
        if (f.Mark == QLatin1String("delete") || name.isEmpty() || shownAlready.contains(name) || IsStandardField(name) ||
            f.Type == QLatin1String("T") || f.Type == QLatin1String("G"))
            continue;
        TInfoGrid g;
        g.Name = f.Name;
        g.Caption = f.Caption.trimmed().isEmpty() ? f.Name : f.Caption;
        // A text column gets 7 units per character, held between 80 and 300: length 10 gives 70
        // and is raised to 80, length 30 gives 210, length 100 gives 700 and is cut to 300.
        g.Width = f.Type == QLatin1String("C") ? std::clamp(f.Len * 7, 80, 300) : f.Type == QLatin1String("L") ? 60 : 100;
        if (f.Type == QLatin1String("N") && f.Ref.isEmpty()) g.Align = 1;  // numbers to the right
        if (!f.Ref.isEmpty()) {
            // For an enumeration, Ref names the shared table `listings` and the enumeration's own
            // name moves to IdEnum; otherwise Ref is the referred table itself. Both cases show
            // the column `name`.
            if (TLookups(dm).IsEnum(f.Ref)) {
                g.Ref = QStringLiteral("listings");
                g.IdEnum = f.Ref;
            } else {
                g.Ref = f.Ref;
            }
            g.Fields = QStringLiteral("name");
        }
        out << g;
    }
    return out;
}

}  // namespace

// ---- pure parts

TArrStrucDb DefaultStructure(const QString& kind) {
    // Kinds are compared in lower case. A kind other than ref, doc and reg is no error: it gets
    // the common fields alone, which are id, idowner, comment, picture, the two time stamps and
    // author.
    const QString k = LowerText(kind);
    const bool ref = k == QLatin1String("ref");
    const bool doc = k == QLatin1String("doc");
    const bool reg = k == QLatin1String("reg");
    TArrStrucDb f;
    // The pointer returned is to the element just appended and holds only until the next append,
    // which may move the list's storage. So each use below finishes with its field before adding
    // another.
    auto add = [&](TStrucDb field) { f.append(field); return &f.back(); };
    add(Field(QStringLiteral("id"), CapCode, QStringLiteral("N"), 11))->Unsigned = true;
    add(Field(QStringLiteral("idowner"), Lang(QStringLiteral("Owner")), QStringLiteral("N"), 11))->Unsigned = true;
    if (ref) {
        add(Field(QStringLiteral("code"), Lang(QStringLiteral("ExternalCode")), QStringLiteral("C"), 10))->Lock = true;
        add(Field(QStringLiteral("name"), CapName, QStringLiteral("C"), 100));
        add(Field(QStringLiteral("name_short"), CapNameShort, QStringLiteral("C"), 20));
        add(Field(QStringLiteral("parent"), CapFolder, QStringLiteral("N"), 11))->Unsigned = true;
        add(Field(QStringLiteral("isfolder"), Lang(QStringLiteral("ThisFolder")), QStringLiteral("N"), 1))->Default =
            QStringLiteral("2");
        add(Field(QStringLiteral("ismark"), Lang(QStringLiteral("Starred")), QStringLiteral("C"), 1));
    }
    if (doc) add(Field(QStringLiteral("date"), CapDate, QStringLiteral("D"), 10))->Lock = true;
    // A register's date is a text of six characters, where a document's is a date column (type D).
    if (reg) add(Field(QStringLiteral("date"), CapDate, QStringLiteral("C"), 6))->Lock = true;
    if (!reg) add(Field(QStringLiteral("comment"), CapComment, QStringLiteral("C"), 255))->Lock = true;
    TStrucDb* picture = add(Field(QStringLiteral("picture"), Lang(QStringLiteral("Picture")), QStringLiteral("N"), 11));
    picture->Unsigned = true;
    picture->Lock = true;
    add(Field(QStringLiteral("date_ins"), Lang(QStringLiteral("DateInsert")), QStringLiteral("DT"), 19))->Lock = true;
    add(Field(QStringLiteral("date_upd"), Lang(QStringLiteral("DateUpdate")), QStringLiteral("DT"), 19))->Lock = true;
    // As the shipped tables have it: int(11) unsigned, default 1 (the first user).
    TStrucDb* author = add(Field(QStringLiteral("author"), CapAuthor, QStringLiteral("N"), 11));
    author->Ref = QStringLiteral("users");
    author->Unsigned = true;
    author->Default = QStringLiteral("1");
    author->Lock = true;
    return f;
}

// The defaults are turned into text on purpose: Open then reads a new table's fields with the same
// parser as the stored structure of an existing one.
QStringList DefaultStructureLines(const QString& kind) { return StrucDbLines(DefaultStructure(kind), QStringLiteral(", ")); }

// Gives the indexes a table starts with. With useCode false and levels 1 these are PRIMARY and
// `idowner`; a code adds a unique index on `code`, and more than one level adds `parent`. The
// alias may still be empty here, because Save puts the final table name into its copy of the list.
TArrIndexTable DefaultIndexes(const QString& alias, bool useCode, int levels) {
    TArrIndexTable list;
    auto add = [&](const char* key, const char* column, bool unique) {
        TIndexTable ix;
        ix.Table = LowerText(alias);
        ix.KeyName = QLatin1String(key);
        ix.Columns = QLatin1String(column);
        ix.IndexType = QStringLiteral("BTREE");
        ix.Unique = unique;
        ix.System = true;
        list.push_back(ix);
    };
    add("PRIMARY", "id", true);
    if (useCode) add("code", "code", true);
    add("idowner", "idowner", false);
    if (levels > 1) add("parent", "parent", false);
    return list;
}

// Decides by the first column of the index, its key name and its table, all in lower case. For
// example, Columns "street, number" on `houses` yields "street" and so counts as a system index,
// while the same index on another table does not. An index that starts with `id` or `name` counts
// on every table.
bool IsSystemIndex(const TIndexTable& index) {
    const QString first = LowerText(index.Columns.section(QLatin1Char(','), 0, 0).trimmed());
    const QString key = LowerText(index.KeyName);
    const QString table = LowerText(index.Table);
    if (first == QLatin1String("id") || first == QLatin1String("name")) return true;
    if (table == QLatin1String("accounts"))
        return first == QLatin1String("code") || key == QLatin1String("name") || key == QLatin1String("addres");
    if (table == QLatin1String("sector"))
        return key == QLatin1String("code") || key == QLatin1String("name") || key == QLatin1String("parent");
    if (table == QLatin1String("houses")) return first == QLatin1String("street");
    return false;
}

// Writes structure text from a table's real columns, for a table whose registry row yields no
// fields. A column without an entry in the caption list uses its own lower-case name as caption.
QStringList StructureFromColumns(const QString& alias, const TArrStrucDb& columns) {
    static const QHash<QString, QString> captions = {
        {"id", "код"},          {"name", "Название"},        {"parent", "Родитель"},
        {"isfolder", "Группа"}, {"ismark", "Помечен"},       {"comment", "Комментарий"},
        {"balance", "Сальдо"},  {"balancek", "Сальдо кредит"}, {"balanced", "Сальдо дебет"},
        {"sum", "Сумма"},       {"org", "Организация"},      {"recalc", "Перерасчет"},
        {"pay", "Оплачено"},    {"phone", "Телефон"},        {"fax", "Факс"},
        {"name_short", "Название короткое"}, {"ogrn", "ОГРН"}, {"inn", "ИНН"},
        {"kpp", "КПП"},         {"index", "Индекс"},         {"picture", "Картинка"},
        {"date_ins", "Дата вставки"}, {"date_upd", "Дата модификации"}, {"author", "Автор"},
    };
    QStringList lines;
    for (const TStrucDb& c : columns) {
        TStrucDb f;
        f.Name = LowerText(c.Name);
        if (f.Name == QLatin1String("code"))
            f.Caption = alias == QLatin1String("accounts") ? QStringLiteral("Лицевой счет") : QStringLiteral("Код");
        else
            f.Caption = captions.value(f.Name, f.Name);
        f.Type = c.Type.toUpper();
        f.Len = c.Len;
        f.Dec = c.Dec;
        if (f.Name == QLatin1String("author")) f.Ref = QStringLiteral("Users");
        lines << StrucDbLine(f);
    }
    return lines;
}

// Puts on display the entries of `list` that are not there yet, and returns how many were added.
// Each goes right after the entry that precedes it in `list`: with id and name displayed and a
// list of id, code, name, the field code lands at position 1, between them.
int AddMissingColumns(TArrStrucDb& fields, QList<int>& order, const TArrStrucDb& list) {
    int added = 0;
    // Searches the displayed fields, not the whole of `fields`, and returns a display position,
    // which must not be used as an index into `fields`.
    auto positionOf = [&](const QString& name) {
        for (int p = 0; p < order.size(); ++p)
            if (LowerText(fields[order[p]].Name) == LowerText(name)) return p;
        return -1;
    };
    for (qsizetype i = 0; i < list.size(); ++i) {
        const TStrucDb& entry = list[i];
        if (positionOf(entry.Name) >= 0) continue;
        // A missing first entry goes behind the first displayed field. The min below turns this 1
        // into 0 when nothing is displayed yet.
        int at = 1;
        if (i > 0) {
            // The preceding entry was handled in the previous round, so a run of missing columns
            // keeps its sequence: with id alone displayed and a list of id, a, b, the field a goes
            // to position 1 and b to 2.
            const int before = positionOf(list[i - 1].Name);
            at = before >= 0 ? before + 1 : int(order.size());
        }
        at = std::min<int>(at, int(order.size()));
        TStrucDb f = entry;
        f.Name = LowerText(entry.Name);
        if (f.Caption.isEmpty()) f.Caption = f.Name;
        if (FieldTypeIndex(f.Type) == 255) {
            // A MySQL type name of a required column gets its letter; a live column's foreign type stays.
            const QString letter = MySQLTypeLetter(entry.Type, entry.Len);
            if (letter != QLatin1String("U")) f.Type = letter;
        }
        // With OldName equal to the name, BuildStructureChanges sees no rename here: a column the
        // table lacks becomes an added one, and one it has is compared as it stands.
        f.OldName = f.Name;
        f.OldType.clear();
        f.Keep = true;
        f.Mark.clear();
        fields.append(f);
        // The record goes to the end of `fields` and only its index is placed, so the indexes
        // already in `order` stay valid.
        order.insert(at, int(fields.size() - 1));
        ++added;
    }
    return added;
}

// Tells whether a column belongs to a service that is no longer in `services`, judging by a known
// prefix followed by the service number. On `pay` with services 1 and 2, "sum12" is obsolete,
// while "sum2", "sum" and "sum_1" are not. A table without an entry in `prefixes` has no such
// columns. An empty `services` makes every column of this form obsolete, so the list has to be
// loaded before the call.
bool IsObsoleteServiceColumn(const QString& table, const QString& column, const std::vector<int>& services) {
    static const QHash<QString, QStringList> prefixes = {
        {"pay", {"sum", "org"}},
        {"reg_accounts", {"sum", "org", "tarif", "balance", "volume"}},
        {"reg_houses", {"balance", "sum", "pay", "recalc"}},
    };
    const QString c = LowerText(column);
    for (const QString& prefix : prefixes.value(LowerText(table))) {
        if (!c.startsWith(prefix)) continue;
        const QString digits = c.mid(prefix.size());
        // The bare prefix, such as "sum", is an ordinary column of the table and must not be taken
        // for a service's.
        if (digits.isEmpty() || !IsDigitsText(digits)) continue;
        bool ok = false;
        const int id = digits.toInt(&ok);
        // A number too large for int names no service that could be looked up, so the column is
        // left alone.
        if (!ok) continue;
        return std::find(services.begin(), services.end(), id) == services.end();
    }
    return false;
}

// Returns the first free name from new1 to new100, or a null string when all are taken. Fields
// marked for deletion do not block a name. With new1 and new3 in use the answer is new2.
QString NextNewFieldName(const TArrStrucDb& fields) {
    for (int n = 1; n <= 100; ++n) {
        const QString name = QStringLiteral("new%1").arg(n);
        bool taken = false;
        for (const TStrucDb& f : fields)
            if (f.Mark != QLatin1String("delete") && LowerText(f.Name) == name) taken = true;
        if (!taken) return name;
    }
    return QString();
}

// Tells whether the table's column already is what the field asks for, in which case
// BuildStructureChanges issues no clause for it. Lengths are compared for numbers and character
// columns; types such as D, DT and T match by type alone. Captions play no part, since they live
// in the structure text.
bool SameColumn(const TStrucDb& f, const TStrucDb& liveColumn) {
    TStrucDb live = liveColumn;
    // A one-digit number is a tinyint(1), which reads back as a logical column.
    if (f.Type == QLatin1String("N") && f.Dec == 0 && f.Len == 1 && live.Type == QLatin1String("L"))
        live.Type = QStringLiteral("N");
    if (f.Type != live.Type) return false;
    const QString name = LowerText(f.Name);
    if (f.Type == QLatin1String("N")) {
        if (f.Len != live.Len || f.Dec != live.Dec) return false;
        // Decimal columns are written without unsigned.
        if ((f.Unsigned && f.Dec == 0) != live.Unsigned) return false;
        // Defaults are compared as numbers, so "" against "0.00" is no change and does not cause
        // an ALTER. The default of `id` is not compared.
        if (name != QLatin1String("id") && NumberOf(f.Default) != NumberOf(live.Default)) return false;
    } else if (f.Type == QLatin1String("L")) {
        if (f.Unsigned != live.Unsigned) return false;
        if (name != QLatin1String("id") && NumberOf(f.Default) != NumberOf(live.Default)) return false;
    } else if (f.Type == QLatin1String("C")) {
        // Unlike the numeric ones, a text default has to match to the letter. A null and an empty
        // QString are equal in Qt, so a column with no default matches a field with an empty one.
        if (f.Len != live.Len || f.Default != live.Default) return false;
    }
    return true;
}

// Works out the structure text (Lines) and, when `edit` is set, the ALTER clauses (Clauses) that
// bring the live table to the displayed fields. A field that merely moved gets no clause: its new
// place shows in Lines alone, and the column stays where it is in the table.
TStructureChanges BuildStructureChanges(const TArrStrucDb& fields, const QList<int>& order, const TArrStrucDb& live,
                                        bool edit) {
    TStructureChanges out;
    QStringList kept;  // live columns a displayed field stands for
    for (int p = 0; p < order.size(); ++p) {
        const TStrucDb& f = fields[order[p]];
        out.Lines << StrucDbLine(f);
        if (!edit) continue;
        const QString name = LowerText(f.Name);
        const QString old = LowerText(f.OldName);
        // The present name is tried before the old one. If the table has `a` and the field was
        // renamed to `b`, then `b` is not found, `a` is, and the result is one change from `a` to
        // `b`, which keeps the data that a drop and an add would lose.
        const int here = FieldIndex(name, live);
        if (here >= 0) {
            kept << name;
            if (!SameColumn(f, live[here])) out.Clauses << ddl::ChangeColumn(name, f);
            continue;
        }
        const int was = old.isEmpty() ? -1 : FieldIndex(old, live);
        if (was >= 0 && old != name) {
            kept << old;
            out.Clauses << ddl::ChangeColumn(old, f);
            continue;
        }
        // The name of the field before it tells where the new column goes; the first field passes
        // an empty one. That earlier field has already been through this loop, so a clause that
        // adds or renames it stands ahead of this one.
        out.Clauses << ddl::AddColumn(f, p > 0 ? fields[order[p - 1]].Name : QString());
    }
    if (!edit) return out;
    // This goes through the whole of `fields`, because Delete takes a field out of the order and
    // leaves only its mark behind.
    for (const TStrucDb& f : fields) {
        if (f.Mark != QLatin1String("delete")) continue;
        QString name = LowerText(f.Name);
        // A field renamed and then deleted still has its old column in the table: with `tax`
        // renamed to `fee` and deleted, `fee` is not live, so `tax` is dropped.
        if (FieldIndex(name, live) < 0) name = LowerText(f.OldName);
        // A column that a displayed field stands for must not be dropped. This happens when `a` is
        // deleted and a new field is then named `a`: the new field has taken over the live column
        // above.
        if (name.isEmpty() || FieldIndex(name, live) < 0 || kept.contains(name)) continue;
        kept << name;  // one drop per column
        out.Clauses << ddl::DropColumn(name);
    }
    return out;
}

// Checks the fields in `order` and returns the message for the first one that fails, or a null
// string when all pass. `live` matters only for types outside the known letters, so a new table
// passes an empty list.
QString CheckFields(const TArrStrucDb& fields, const QList<int>& order, const TArrStrucDb& live) {
    QStringList seen;
    for (int p = 0; p < order.size(); ++p) {
        const TStrucDb& f = fields[order[p]];
        const QString field = Lang(QStringLiteral("ItemDB")) + QLatin1Char(' ') + Quoted(f.Name) + QStringLiteral(": ");
        if (!ddl::IsColumnName(f.Name)) return field + Lang(QStringLiteral("ErrorNameFieldDB!!!"));
        // Names are compared in lower case, as they are elsewhere here, so "Sum" and "sum" count
        // as a repeat.
        const QString lower = LowerText(f.Name);
        if (seen.contains(lower)) return field + Lang(QStringLiteral("RepeatNameID!!!"));
        seen << lower;
        const int type = FieldTypeIndex(f.Type);
        // A column of a type outside the letters (double) may stay as the table has it, unchanged.
        const int at = FieldIndex(f.Name, live);
        const bool foreignKept = at >= 0 && live[at].Type == f.Type;
        if (type == 255 && !foreignKept) return field + CapType + QStringLiteral(" ") + Quoted(f.Type);
        const bool number = f.Type == QLatin1String("N") || f.Type == QLatin1String("L");
        // The length counts all digits, so the decimals have to be fewer: 10.2 passes, 2.2 does
        // not. With no decimals, a length from 1 to 20 is enough.
        if (f.Type == QLatin1String("N") && (f.Len < 1 || f.Len > 20 || f.Dec < 0 || f.Dec > 15 || (f.Dec > 0 && f.Dec >= f.Len)))
            return field + CapWidth + QStringLiteral(" ") + QString::number(f.Len) + QLatin1Char('.') +
                   QString::number(f.Dec);
        // The server may still find a length below this limit too great for a row; RunStrict then
        // gets a refusal, not a silent change of type.
        if (f.Type == QLatin1String("C") && (f.Len < 1 || f.Len > 65535))
            return field + CapWidth + QStringLiteral(" ") + QString::number(f.Len);
        if (number && !f.Default.isEmpty() && !IsNumberText(f.Default))
            return field + Lang(QStringLiteral("DefaultNotNumber")) + QLatin1Char(' ') + Quoted(f.Default);
    }
    return QString();
}

// ---- live columns

void ReadLiveColumns(TDbSession& dm, const QString& table, TArrStrucDb& columns) {
    // The list is emptied before the query, so after a failed read the caller does not hold the
    // columns of some earlier table.
    columns.clear();
    auto ds = dm.OpenRead({QStringLiteral("describe ") + ddl::Name(LowerText(table))});
    // Splits a type into its word, length, decimals and the rest: "decimal(10,2) unsigned" gives
    // decimal, 10, 2 and " unsigned". A type with no numbers in brackets, such as text, leaves the
    // two number groups empty, and toInt makes 0 of them.
    static const QRegularExpression parts(QStringLiteral("^([a-z]+)(?:\\((\\d+)(?:,(\\d+))?\\))?(.*)$"));
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const QString type = ds->AsString(QStringLiteral("Type"));
        const QRegularExpressionMatch m = parts.match(type.trimmed().toLower());
        TStrucDb f;
        f.Name = LowerText(ds->AsString(QStringLiteral("Field")));
        f.Type = MySQLTypeInfo(type, QLatin1Char('T'));  // the error box for an unknown type, once
        f.Len = m.captured(2).toInt();
        f.Dec = m.captured(3).toInt();
        // The server reports no display width for dates and times, so fixed ones are set; 10 for D
        // and 19 for DT are the same as in DefaultStructure.
        if (f.Type == QLatin1String("D")) f.Len = 10;
        else if (f.Type == QLatin1String("DT")) f.Len = 19;
        else if (f.Type == QLatin1String("TIME")) f.Len = 8;
        f.Unsigned = m.captured(4).trimmed() == QLatin1String("unsigned");
        // A NULL default becomes an empty text, so from here on "no default" and "empty default"
        // can't be told apart.
        f.Default = ds->IsNull(QStringLiteral("Default")) ? QString() : ds->AsString(QStringLiteral("Default"));
        f.OldName = f.Name;
        f.OldType = f.Type;
        f.OldLen = f.Len;
        f.OldDec = f.Dec;
        f.Keep = true;
        columns.append(f);
    }
}

// ---- the designer

TAdminRefModel::TAdminRefModel()
    : fieldRows_({QString()}, [this] { return Count(); },
                 [this](int row, int, int role) -> QVariant {
                     // `row` is a position on display. Both callbacks keep `this` and read the
                     // lists at the moment they are asked, so they show the present state without
                     // a copy, and they are tied to this very object.
                     const TStrucDb& f = At(row);
                     switch (role) {
                     case Qt::DisplayRole: return f.Name;
                     case Qt::ToolTipRole:
                         return f.Caption + QStringLiteral(" (") + FieldTypeCaption(f) + QLatin1Char(')');
                     case Qt::ForegroundRole:
                         // Gray shows up for fields marked by MarkObsolete; those removed through
                         // Delete have already left the display.
                         return f.Mark == QLatin1String("delete") ? QVariant(QBrush(Qt::gray)) : QVariant();
                     default: return {};
                     }
                 }),
      indexRows_({CapName, Lang("Columns"), CapType}, [this] { return int(Indexes.size()); },
                 [this](int row, int column, int role) -> QVariant {
                     const TIndexTable& ix = Indexes.at(row);
                     switch (role) {
                     case Qt::DisplayRole:
                         if (column == 1) return ix.Columns;
                         if (column == 2) return ix.IndexType;
                         // The star after the key name marks a unique index.
                         return ix.Unique ? ix.KeyName + QStringLiteral(" *") : ix.KeyName;
                     case Qt::ToolTipRole:
                         return ix.System && column == 0 ? QVariant(QStringLiteral("system")) : QVariant();
                     case Qt::ForegroundRole:
                         return ix.System ? QVariant(QBrush(Qt::darkBlue)) : QVariant();
                     default: return {};
                     }
                 }) {}

// Loads one table for editing, or the defaults for a new one, and clears the lists of the previous
// one first. In Copy mode `alias` names the source table. A database error or an unknown alias
// comes back as a refusal, with the members filled only up to that point.
ModelResult<void> TAdminRefModel::Open(TDbSession& dm, TRegisters& registers, const QString& kind, const QString& alias,
                                       int id, editor::TRecordMode mode) {
    Kind = LowerText(kind);
    Alias = alias;
    Id = id;
    Mode = mode;
    Fields.clear();
    Order.clear();
    Live.clear();
    Required.clear();
    Indexes.clear();
    Description.Clear();
    DescriptionOld = false;
    DescriptionChanged = false;
    descriptionBlob_.clear();
    Added = 0;
    QStringList lines;
    try {
        // The required columns of the three registers depend on the services, so the service list
        // is loaded before they are asked for.
        if (HasRequired()) {
            registers.InitListNacService();
            const QString a = LowerText(Alias);
            if (a == QLatin1String("reg_accounts")) registers.RetRegAccountsItems(0, Required);
            else if (a == QLatin1String("reg_houses")) registers.RetRegHousesItems(0, Required);
            else if (a == QLatin1String("pay")) registers.RetPayItems(Required);
        }
        if (Mode == editor::TRecordMode::New) {
            Alias.clear();
            AliasText.clear();
            Name = Lang(QStringLiteral("New"));
            KeyField = QStringLiteral("id");
            Subject = Kind == QLatin1String("doc") ? QStringLiteral("accounts") : QString();
            UseCode = false;
            Levels = 1;
            lines = DefaultStructureLines(Kind);
        } else if (ModelResult<void> info = LoadTableInfo(dm, lines); !info.Ok()) {
            return info;
        }
        TTableCatalog::ReadStrucDbList(lines, 0, Fields);
        // Used when the stored text yields no field although the table has columns: the fields are
        // then described from the table itself.
        if (Fields.isEmpty() && !Live.isEmpty()) TTableCatalog::ReadStrucDbList(StructureFromColumns(AliasText, Live), 0, Fields);
        // The display starts as 0, 1, 2 and so on. It has to be filled before AddMissingColumns,
        // which looks for present fields through Order and would otherwise add every column again.
        for (int i = 0; i < Fields.size(); ++i) Order << i;
        // Columns found in the table or required but absent from the text join the display; Added
        // tells how many there were.
        Added = AddMissingColumns(Fields, Order, Live) + AddMissingColumns(Fields, Order, Required);
        // An existing register keeps to its columns and the required ones; a new one has none yet.
        if (HasRequired() && Mode != editor::TRecordMode::New) {
            // Fields of the stored text that are neither in the table nor required leave the
            // display. They stay in Fields without a mark, so they yield no clause and simply drop
            // out of the text at the next save.
            QList<int> kept;
            for (int i : Order) {
                const QString& n = Fields[i].Name;
                if (HasField(n, Live) || TTableCatalog::FindRec(Required, n, QString(), 0, 0) == 0) kept << i;
            }
            Order = kept;
        }
        // This runs after the additions above, so they are covered as well. In a register every
        // field is locked, and CanDelete then refuses them all.
        for (TStrucDb& f : Fields) f.Lock = IsRegister() || IsLockedColumn(Kind, LowerText(AliasText), f.Name);
        if (Mode == editor::TRecordMode::New) {
            Indexes = DefaultIndexes(AliasText, UseCode, Levels);
        } else {
            // For a copy these are the indexes of the source; Save puts the new table's name into
            // them before creating it.
            TTableCatalog(dm).TableIndexes(Alias, Indexes);
            for (TIndexTable& ix : Indexes) ix.System = IsSystemIndex(ix);
        }
    } catch (const sql::Error& e) {
        return ModelResult<void>::Refusal(e.Message());
    }
    return {};
}

// Reads the registry row of Alias into the members, its structure text into `lines` and the
// table's columns into Live. A missing row is returned as a refusal, while a database error is
// thrown on to Open.
ModelResult<void> TAdminRefModel::LoadTableInfo(TDbSession& dm, QStringList& lines) {
    // The left join brings the description along in the same query and still returns the registry
    // row, with a null description, when there is none.
    auto ds = dm.OpenRead({QStringLiteral("select `files`.*, `photo`.`image` as `description` from `files`"),
                           QStringLiteral("left join `photo` on (`files`.`alias`=`photo`.`table`) and "
                                          "(`photo`.`alias`='description') "),
                           QStringLiteral("where `files`.`alias`=:alias")},
                          {{QStringLiteral("alias"), Alias}});
    if (ds->IsEmpty())
        return ModelResult<void>::Refusal(Lang(QStringLiteral("NotFoundDescTable")) + QLatin1Char(' ') + Quoted(Alias) +
                                          QStringLiteral("!!!"));
    // A caller that knows just the alias passes 0 and gets the row's id here; WriteRegistry needs
    // it to find the row.
    if (Id == 0) Id = int(ds->AsInteger(QStringLiteral("id")));
    AliasText = ds->AsString(QStringLiteral("alias"));
    KeyField = ds->AsString(QStringLiteral("name_key"));
    if (KeyField.isEmpty()) KeyField = QStringLiteral("id");
    CodeLetters = ds->AsString(QStringLiteral("codesimbol")) == QLatin1String("C");
    CodeAuto = IsYes(ds->AsString(QStringLiteral("codeauto")));
    UseCode = ds->AsInteger(QStringLiteral("codeuse")) == 1;
    // Zero or an unset value means a flat table, hence at least 1.
    Levels = std::max<int>(1, int(ds->AsInteger(QStringLiteral("levels"))));
    Synonyms = ds->AsString(QStringLiteral("synonym"));
    Name = ds->AsString(QStringLiteral("name"));
    Comment = ds->AsString(QStringLiteral("comment"));
    const QString rowKind = LowerText(ds->AsString(QStringLiteral("type")));
    // The registry's own kind wins over the one passed to Open, and it decides which fields get
    // locked afterwards.
    if (!rowKind.isEmpty()) Kind = rowKind;
    Subject = LowerText(ds->AsString(QStringLiteral("ref")));
    Caption = TTableCatalog(dm).RetIdObj(Kind) + QLatin1Char(' ') + Quoted(Name);
    lines = SplitPropLines(ds->AsString(QStringLiteral("structure")));
    descriptionBlob_ = ds->IsNull(QStringLiteral("description")) ? QByteArray() : ds->AsBytes(QStringLiteral("description"));
    if (!descriptionBlob_.isEmpty()) {
        // When the stored bytes can't be loaded, DescriptionOld keeps WriteRegistry from writing,
        // so the notice put into Description does not replace the stored document.
        const richdoc::LoadResult loaded = richdoc::LoadDocument(descriptionBlob_, Description);
        if (!loaded.ok) {
            // Kept as stored: the editor only says what it is.
            DescriptionOld = true;
            Description.Clear();
            Description.AddParagraph(richdoc::OldFormatMessage(), 0, 0);
        }
    }
    // Loading or adding the notice is not an edit by the user, so the modified flag is taken back.
    Description.Text().setModified(false);
    // A copy takes the source's description along.
    DescriptionChanged = Mode == editor::TRecordMode::Copy && !descriptionBlob_.isEmpty() && !DescriptionOld;
    ReadLiveColumns(dm, Alias, Live);
    return {};
}

// A position off the display gives false, so callers need no range check of their own. A new table
// is judged by the alias typed in, because Alias is empty then or, for a copy, names the source.
bool TAdminRefModel::CanDelete(int position) const {
    if (position < 0 || position >= Count()) return false;
    const TStrucDb& f = At(position);
    return !f.Lock && !IsProtectedField(IsNewTable() ? AliasText : Alias, f.Name);
}

// Takes the field off display and marks it, but leaves the record in Fields: BuildStructureChanges
// finds the column to drop by that mark, and the indexes held in Order stay valid.
void TAdminRefModel::Delete(int position) {
    if (!CanDelete(position)) return;
    TStrucDb& f = At(position);
    f.Keep = false;
    f.Mark = QStringLiteral("delete");
    Order.removeAt(position);
}

// Swaps two places in Order and leaves the records alone, so a move changes the structure text and
// not the table. The first position and those out of range are ignored.
void TAdminRefModel::MoveUp(int position) {
    if (position > 0 && position < Count()) Order.swapItemsAt(position, position - 1);
}

void TAdminRefModel::MoveDown(int position) {
    if (position >= 0 && position + 1 < Count()) Order.swapItemsAt(position, position + 1);
}

// Puts the field behind `position` and returns where it went. With three fields, position 2 gives
// 3, position -1 gives 0 (the front), and position 10 is cut to 3. The name is not checked here; a
// repeated one is refused by CheckFields at saving.
int TAdminRefModel::Insert(const TStrucDb& field, int position) {
    Fields.append(field);
    const int at = std::clamp(position + 1, 0, Count());
    Order.insert(at, int(Fields.size() - 1));
    return at;
}

// Marks displayed fields whose columns belong to services not in `services`, and returns how many
// it found, those marked earlier included. Lock is not consulted, so this reaches register columns
// that Delete refuses. A field that is not in the table is skipped, as there is no column to drop.
int TAdminRefModel::MarkObsolete(const std::vector<int>& services) {
    int count = 0;
    for (int i : Order) {
        TStrucDb& f = Fields[i];
        if (HasField(f.Name, Live) && IsObsoleteServiceColumn(Alias, f.Name, services)) {
            f.Mark = QStringLiteral("delete");
            ++count;
        }
    }
    // Marked fields stay displayed until OK; they leave the text with their columns.
    return count;
}

ModelResult<int> TAdminRefModel::MarkObsolete(TRegisters& registers) {
    try {
        // The services must be loaded before NacServices is read: with an empty list every service
        // column would be marked for deletion.
        registers.InitListNacService();
    } catch (const sql::Error& e) {
        return ModelResult<int>::Refusal(e.Message());
    }
    return MarkObsolete(registers.NacServices());
}

ModelResult<TComboValues> TAdminRefModel::SubjectTables(TDbSession& dm) const {
    TComboValues tables;
    try {
        TTableCatalog(dm).InitListFiles(tables, IsNewTable() ? QString() : Alias);
    } catch (const sql::Error& e) {
        // The refusal carries along whatever had been listed before the error.
        return {WriteResult::Refusal(e.Message()), tables};
    }
    return tables;
}

// Returns the type letter of the displayed field named by KeyField, or a null string when there is
// none; CheckInput takes the latter as a missing key.
QString TAdminRefModel::KeyType() const {
    for (int i : Order)
        if (LowerText(Fields[i].Name) == LowerText(KeyField)) return Fields[i].Type;
    return QString();
}

// Gives 0 when the key field is not displayed.
int TAdminRefModel::KeyLength() const {
    for (int i : Order)
        if (LowerText(Fields[i].Name) == LowerText(KeyField)) return Fields[i].Len;
    return 0;
}

bool TAdminRefModel::AliasAcceptable(TDbSession& dm, const QString& text) {
    // The text is tested first, so the database is asked only about a name of at most 20
    // characters that is a valid column name.
    if (text.size() > 20 || !ddl::IsColumnName(text)) return false;
    try {
        return !TLookups(dm).OkTableName(text, false);
    } catch (const sql::Error&) {
        // The check could not be made: the alias is not accepted.
        return false;
    }
}

// For a new table only the Lines of the result are filled, as there is nothing yet to alter.
TStructureChanges TAdminRefModel::Changes() const {
    // Fields marked by Refresh stay displayed but leave the text with their columns.
    QList<int> shown;
    for (int i : Order)
        if (Fields[i].Mark != QLatin1String("delete")) shown << i;
    return BuildStructureChanges(Fields, shown, Live, !IsNewTable());
}

// Returns the first reason why the input can't be saved, or a null string. The alias is checked
// for a new table alone, since an existing one keeps its own. A database error in the table lookup
// is thrown on to Save.
QString TAdminRefModel::CheckInput(TDbSession& dm) const {
    if (IsNewTable()) {
        if (!AliasAcceptable(dm, AliasText))
            return Lang(QStringLiteral("TableName")) + QLatin1Char(' ') + Quoted(AliasText) + QStringLiteral(": ") +
                   Lang(QStringLiteral("WrongNameID"));
        // A table of that name that the registry does not know is not ours to register.
        if (TTableCatalog(dm).IsTable(AliasText))
            return Lang(QStringLiteral("TableName")) + QLatin1Char(' ') + Quoted(AliasText) + QStringLiteral(": ") +
                   Lang(QStringLiteral("TableExists"));
    }
    QList<int> shown;
    for (int i : Order)
        if (Fields[i].Mark != QLatin1String("delete")) shown << i;
    // A copy still holds the source's columns in Live. An empty list is passed so that a type
    // outside the letters, which an existing column may keep, is refused for a table yet to be
    // created.
    const QString fields = CheckFields(Fields, shown, IsNewTable() ? TArrStrucDb() : Live);
    if (!fields.isEmpty()) return fields;
    if (KeyType().isEmpty()) return Lang(QStringLiteral("NotFoundKeyProp")) + QLatin1Char(' ') + Quoted(KeyField);
    return QString();
}

// Writes the `files` row and, where needed, the default forms and the description in one
// transaction, so that they come together or not at all. Id and DescriptionChanged are updated
// only after it has succeeded, which lets a failed save be tried again with the same state.
WriteResult TAdminRefModel::WriteRegistry(TDbSession& dm, const QString& structure, bool insert) {
    const QString now = NowText();
    const QString alias = insert ? LowerText(AliasText) : Alias;
    const QString keyType = KeyType() == QLatin1String("C") ? QStringLiteral("C") : QStringLiteral("N");
    const int keyLen = KeyLength();
    int newId = Id;
    const bool writeDescription = DescriptionChanged && !DescriptionOld;
    // An old-format description is left out even if it counts as changed, since Description then
    // holds just the notice.
    const QByteArray blob = writeDescription ? richdoc::SaveContainer(Description) : QByteArray();
    bool gone = false;
    // Looked up ahead of the transaction, because finding out which references are enumerations
    // goes through the session and not through the connection `c`.
    const TArrInfoGrid ownColumns = insert ? OwnListColumns(dm, Fields, Order) : TArrInfoGrid();
    // The connection stays as it connected (auto-commit off): each transaction ends itself.
    const WriteResult r = ExecTransaction(dm, [&](sql::Connection& c) {
        // Set anew at the start of the body, so that a repeated run would not carry over values
        // from an attempt that failed.
        newId = Id;
        gone = false;
        sql::Query q(c);
        if (insert) {
            q.Add(QStringLiteral("INSERT into `files` ("))
                .Add(QStringLiteral("`type`, `alias`, `name`, `name_key`, `type_key`, `levels`, `codeuse`, "))
                .Add(QStringLiteral("`len_key`, `comment`, `synonym`, `ref`, `codesimbol`, `codeauto`, "))
                .Add(QStringLiteral("`structure`, `date_ins`, `author`) "))
                .Add(QStringLiteral(" VALUES (:type,:alias,:name,:name_key,:type_key,:levels,:codeuse,:len_key,"))
                .Add(QStringLiteral(":comment,:synonym,:ref,:codesimbol,:codeauto,:structure,:now,:author )"));
            q.BindText(QStringLiteral("type"), Kind)
                .BindText(QStringLiteral("alias"), alias)
                .BindText(QStringLiteral("name_key"), LowerText(KeyField))
                .BindText(QStringLiteral("type_key"), keyType);
        } else {
            // The row must still be there: an update that finds none is a failure, not a silent success.
            sql::Query check(c);
            // `for update` asks for a lock on the row as well, so that it stays in place between
            // this check and the UPDATE below.
            check.Add(QStringLiteral("select `id` from `files` where `id`=:id for update")).Bind(QStringLiteral("id"), Id);
            if (check.Open()->IsEmpty()) {
                // Set before the throw, so that the code after the transaction can tell this case
                // from other refusals and pass its message on unwrapped.
                gone = true;
                throw sql::Error(0, Lang(QStringLiteral("NotFoundDescTable")) + QLatin1Char(' ') + Quoted(Alias) +
                                        QStringLiteral("!!!"));
            }
            // Type, alias and key name are set at the insert and not touched here; changing them
            // in the members of an existing table does not reach its row.
            q.Add(QStringLiteral("UPDATE `files` SET "))
                .Add(QStringLiteral("`name`=:name,`comment`=:comment,`codeuse`=:codeuse,`len_key`=:len_key,"))
                .Add(QStringLiteral("`type_key`=:type_key,`codesimbol`=:codesimbol,`codeauto`=:codeauto,"))
                .Add(QStringLiteral("`levels`=:levels,`synonym`=:synonym,`ref`=:ref,`structure`=:structure,"))
                .Add(QStringLiteral("`date_upd`=:now,`author`=:author"))
                .Add(QStringLiteral("where `id`=:id"));
            q.Bind(QStringLiteral("id"), Id).BindText(QStringLiteral("type_key"), keyType);
        }
        // These parameters occur in both statements; those special to one are bound in its branch.
        // `now` goes to `date_ins` for an insert and to `date_upd` for an update.
        q.BindText(QStringLiteral("name"), Name)
            .BindText(QStringLiteral("comment"), Comment)
            .BindText(QStringLiteral("synonym"), Synonyms)
            .BindText(QStringLiteral("ref"), Subject)
            .BindText(QStringLiteral("structure"), structure)
            .BindText(QStringLiteral("codesimbol"), CodeLetters ? QStringLiteral("C") : QStringLiteral("N"))
            .BindText(QStringLiteral("now"), now)
            .Bind(QStringLiteral("levels"), Levels)
            .Bind(QStringLiteral("codeuse"), UseCode ? 1 : 0)
            .Bind(QStringLiteral("codeauto"), CodeAuto ? 1 : 0)
            .Bind(QStringLiteral("len_key"), keyLen)
            .Bind(QStringLiteral("author"), dm.AuthorId());
        q.Exec();
        if (insert) {
            // The id has to be taken before the form rows are inserted, as a later insert on the
            // connection may change what LastInsertId returns.
            newId = int(c.LastInsertId());
            // A new table opens from its list at once: its default edit form and list view "main" come with its
            // registry row (rows a deleted table of that alias left behind are kept).
            for (TFormKind kind : {TFormKind::Edit, TFormKind::List}) {
                sql::Query has(c);
                has.Add(kind == TFormKind::Edit ? QStringLiteral("select count(*) from `forme` where `file`=:table")
                                                : QStringLiteral("select count(*) from `forml` where `file`=:table"))
                    .BindText(QStringLiteral("table"), alias);
                if (has.Open()->AsInteger(0) == 0)
                    InsertTableFormRow(c, dm.AuthorId(), kind, alias, QStringLiteral("main"), Lang(QStringLiteral("Default")), {},
                                       Kind == QLatin1String("doc"), ownColumns);
            }
        }
        if (!writeDescription) return;
        sql::Query has(c);
        has.Add(QStringLiteral("select count(*) from `photo` where `table`=:table and `alias`='description'"))
            .BindText(QStringLiteral("table"), alias);
        sql::Query d(c);
        // A count decides between insert and update, so a description left under this alias by an
        // earlier table is overwritten and not doubled.
        if (has.Open()->AsInteger(0) == 0)
            d.Add(QStringLiteral("INSERT into `photo` (`table`, `alias`, `type`, `image`, `date_ins`, `author`)"))
                .Add(QStringLiteral("VALUES (:table, 'description', 'rvf', :image, :now, :author)"));
        else
            d.Add(QStringLiteral("UPDATE `photo` SET `image`=:image,`date_upd`=:now,`author`=:author"))
                .Add(QStringLiteral("WHERE `table`=:table and `alias`='description'"));
        d.BindText(QStringLiteral("table"), alias)
            .Bind(QStringLiteral("image"), blob)
            .BindText(QStringLiteral("now"), now)
            .Bind(QStringLiteral("author"), dm.AuthorId());
        d.Exec();
    });
    if (!r.Ok()) {
        // A row gone meanwhile says so alone; Shown is handed on, as the connection has said why.
        return r.Refused() && !gone ? WriteResult::Refusal(SaveFailedText(!insert, QStringLiteral("files"), r.Message)) : r;
    }
    Id = newId;
    if (writeDescription) DescriptionChanged = false;
    return WriteResult::Written();
}

// Brings Live and the Old values in line with the displayed fields after a successful ALTER,
// without asking the server. Marked fields are left out, as their columns have just been dropped,
// and so a later save does not try to drop them again.
void TAdminRefModel::TakeLiveFromFields() {
    TArrStrucDb live;
    for (int i : Order) {
        TStrucDb& f = Fields[i];
        if (f.Mark == QLatin1String("delete")) continue;
        TStrucDb c = f;
        c.Name = c.OldName = LowerText(f.Name);
        // Decimals are created without unsigned, so an unsigned 10.2 field is noted here as
        // signed. SameColumn applies the same rule and finds no difference at the next save.
        c.Unsigned = f.Unsigned && (f.Type == QLatin1String("L") || (f.Type == QLatin1String("N") && f.Dec == 0));
        c.OldType = c.Type;
        c.OldLen = c.Len;
        c.OldDec = c.Dec;
        live.append(c);
        // From now on a rename starts from the present name, which is the one the table has.
        f.OldName = c.Name;
        f.OldType = c.Type;
        f.OldLen = c.Len;
        f.OldDec = c.Dec;
    }
    Live = live;
}

// Reads the table's columns again and ties the fields to them; returns an empty string or the
// error's message. After an error Live stays as it was and LiveStale makes the next Save read
// again before it compares.
QString TAdminRefModel::ReloadLive(TDbSession& dm) {
    constexpr unsigned kNoSuchTable = 1146;
    TArrStrucDb read;
    try {
        ReadLiveColumns(dm, IsNewTable() ? AliasText : Alias, read);
    } catch (const sql::Error& e) {
        if (e.Code() != kNoSuchTable) {
            LiveStale = true;
            return e.Message();
        }
        read.clear();  // no table (yet)
    }
    Live = read;
    LiveStale = false;
    // Finds out for each field which column it stands for now. For a field renamed from `a` to
    // `b`: if the change went through, `b` is found and becomes OldName; if not, `a` is still
    // found through OldName, and the next save issues the rename again.
    for (TStrucDb& f : Fields) {
        int at = FieldIndex(f.Name, Live);
        if (at >= 0) {
            f.OldName = Live[at].Name;
        } else {
            at = f.OldName.isEmpty() ? -1 : FieldIndex(f.OldName, Live);
            if (at < 0) {
                // Not in the table: added by the next OK under its present name.
                f.OldName = f.Name;
                f.OldType.clear();
                f.OldLen = f.OldDec = 0;
                continue;
            }
        }
        f.OldType = Live[at].Type;
        f.OldLen = Live[at].Len;
        f.OldDec = Live[at].Dec;
    }
    return {};
}

// Runs in a fixed order: checks, comparison, DDL, registry row. DDL commits by itself on this kind
// of server and can't share a transaction with the registry, so a failure in between is handled by
// hand: a new table is dropped, an altered one is read again. Invalid and Declined end before a
// table or its registry row is touched; Failed may come after the table has been altered.
ModelResult<TAdminRefModel::SaveEnd> TAdminRefModel::Save(TDbSession& dm,
                                                         const std::function<bool(const QString&)>& confirm) {
    // A refusal of the checks or of the server; a write the session has already spoken of (no connection) says
    // nothing more unless a message of its own came with it.
    const auto refused = [](SaveEnd end, const QString& message) {
        return ModelResult<SaveEnd>(WriteResult::Refusal(message), end);
    };
    const auto failed = [&](const WriteResult& write, const QString& message) {
        return write.Shown() && message.isEmpty() ? ModelResult<SaveEnd>(WriteResult::AlreadyShown(), SaveEnd::Failed)
                                                  : refused(SaveEnd::Failed, message);
    };
    // From here on a copy is a new table like any other, also for a further attempt if this one
    // fails.
    if (Mode == editor::TRecordMode::Copy) Mode = editor::TRecordMode::New;
    QString message;
    try {
        message = CheckInput(dm);
    } catch (const sql::Error& e) {
        message = e.Message();
    }
    if (!message.isEmpty()) return refused(SaveEnd::Invalid, message);
    if (LiveStale) {
        // The columns could not be read after the last step: without them every field would look new.
        const QString error = ReloadLive(dm);
        if (!error.isEmpty()) return refused(SaveEnd::Failed, error);
    }
    TStructureChanges changes;
    try {
        changes = Changes();
    } catch (const sql::Error& e) {
        return refused(SaveEnd::Invalid, e.Message());
    }
    const QString structure = changes.Lines.join(QStringLiteral("\r\n"));

    if (IsNewTable()) {
        const QString alias = LowerText(AliasText);
        TArrStrucDb fields;
        // The columns are created in display order, without the marked ones.
        for (int i : Order)
            if (Fields[i].Mark != QLatin1String("delete")) fields << Fields[i];
        TArrIndexTable indexes = Indexes;
        // The indexes carry the name of a copy's source, or the empty alias a new table had at
        // Open.
        for (TIndexTable& ix : indexes) ix.Table = alias;
        QStringList create;
        try {
            create = ddl::CreateTable(alias, fields, indexes);
        } catch (const sql::Error& e) {
            return refused(SaveEnd::Invalid, e.Message());
        }
        if (const WriteResult created = RunStrict(dm, create, {{QStringLiteral("comment"), Name}}); !created.Ok())
            return refused(SaveEnd::Failed, Lang(QStringLiteral("Error creating table")) + QLatin1Char(' ') +
                                                Quoted(alias) + QStringLiteral("!!!\n\r") + CapError + QLatin1Char(' ') +
                                                created.Message);
        if (const WriteResult registered = WriteRegistry(dm, structure, true); !registered.Ok()) {
            // The registry row did not come: the empty table made a moment ago goes again, so the alias stays free.
            const WriteResult dropped = ExecWrite(dm, {ddl::DropTable(alias)}, {});
            message = registered.Message;
            if (dropped.Refused()) message += QStringLiteral("\n") + dropped.Message;
            return failed(registered, message);
        }
        // Only now does the object turn to editing the new table. After a failure above it is
        // still in New mode, so the next save creates the table again.
        Alias = alias;
        Mode = editor::TRecordMode::Edit;
        for (TStrucDb& f : Fields) f.Mark.clear();
        ReloadLive(dm);  // a failure marks the columns stale: the next OK reads them again
        dm.MarkChanged(QStringLiteral("files"), Id);
        return SaveEnd::Saved;
    }

    // Without clauses there is no question and no ALTER: a new caption or a moved field changes
    // just the structure text written below.
    if (!changes.Clauses.isEmpty()) {
        const QString question = Quoted(Alias) + QLatin1Char(' ') + Lang(QStringLiteral("StrucTableChanges.")) +
                                 QStringLiteral(" (") + QString::number(changes.Clauses.size()) + QStringLiteral(") ") +
                                 Lang(QStringLiteral("ContEditStruc?"));
        // Declining leaves the registry as it was too, so the text does not get ahead of the
        // columns.
        if (!confirm(question)) return SaveEnd::Declined;
        // One statement, all or nothing, under a strict sql_mode.
        const WriteResult altered = RunStrict(dm, {ddl::AlterTable(Alias, changes.Clauses)}, {});
        if (!altered.Ok()) {
            // When the connection broke, it is not known whether the statement took effect, so the
            // table is asked what it has; the next attempt compares against that.
            const QString reread = ReloadLive(dm);
            message = QStringLiteral("ALTER TABLE ") + Quoted(Alias) + QStringLiteral(": ") + altered.Message;
            if (!reread.isEmpty()) message += QStringLiteral("\n") + reread;
            return refused(SaveEnd::Failed, message);
        }
        // The statement applied as a whole: the table now has the displayed fields.
        TakeLiveFromFields();
    }
    if (const WriteResult registered = WriteRegistry(dm, structure, false); !registered.Ok()) {
        // The ALTER stays in force even though the registry row was not written. With the columns
        // read again, the next save finds them as wanted, needs no clause for them and writes the
        // row alone.
        const QString reread = ReloadLive(dm);
        message = registered.Message;
        if (!reread.isEmpty()) message += QStringLiteral("\n") + reread;
        return failed(registered, message);
    }
    // Fields marked by Refresh leave the list with their columns.
    QList<int> kept;
    // The marked records stay in Fields, but Live no longer has their columns, so they lead to no
    // further drop.
    for (int i : Order)
        if (Fields[i].Mark != QLatin1String("delete")) kept << i;
    Order = kept;
    // Fields that were new are ordinary ones once saved; marks for deletion are left in place.
    for (TStrucDb& f : Fields)
        if (f.Mark == QLatin1String("insert")) f.Mark.clear();
    dm.MarkChanged(QStringLiteral("files"), Id);
    return SaveEnd::Saved;
}

}  // namespace admin
