// Built-ins: the record pointer over the analyzer's tables, direct SQL counts, deletes and updates, and the main
// table and extra condition a report algorithm hands to the report window.
#include "common/captions.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/lookups.h"
#include "database/model_result.h"
#include "database/registers.h"
#include "database/table_catalog.h"
#include "database/table_registry.h"
#include "script/builtins.h"
#include "script/lent_module.h"
#include "script/script_tables.h"

#include <QDateTime>

namespace {

// The library's current alias: set by SELECT, the table APPEND without arguments inserts into.
QString& LibraryCurrentAlias() {
    // One value for the whole process, not tied to c.An, so it outlasts a single call; until the
    // first SELECT it names the accounts table.
    static QString alias = QStringLiteral("accounts");
    return alias;
}

TScriptTables& Tables(TCall& c) { return ScriptTables(c.An); }
const QString kNoDatabase = QStringLiteral("No database is open for the script");
TDbSession& Dm(TCall& c) { return Required(LentSession(c.An), kNoDatabase); }
TRegisters& Registers(TCall& c) { return Required(LentRegisters(c.An), kNoDatabase); }
// Turns a null connection into a script error, so callers can use the returned reference without a
// test of their own.
sql::Connection& Conn(TCall& c) {
    sql::Connection* conn = Dm(c).ConnectionOk();
    if (!conn) throw EScriptError(QStringLiteral("No connection to the database"));
    return *conn;
}

// The alias argument at position k; empty (the analyzer's current alias) when the call left it out.
QString AliasArg(TCall& c, int k) { return c.Has(k) ? c.C(k) : QString(); }
sql::Dataset& Table(TCall& c, int k) { return *Tables(c).DataSetOf(AliasArg(c, k)); }

// Gives 0 both for an empty dataset and for a cursor that has run past the last row, so callers
// read 0 as "no current row".
int RowId(const sql::Dataset& ds) {
    return ds.IsEmpty() || ds.Eof() ? 0 : static_cast<int>(ds.AsInteger(QStringLiteral("id")));
}

// The id of the row under the list window's cursor for the table (alias or synonym); 0 when the registry
// does not know the table.
int CurrentIdOf(TCall& c, const QString& table) {
    return Required(LentRegistry(c.An), kNoDatabase).CurrentId(table.toLower(), 0);
}

// With one argument it switches to the table and counts the rows of the dataset it already has.
// With more it opens a new query from the condition, the optional order and the optional limit (0
// when left out). The lower-cased alias goes to both the library and the analyzer before anything
// is opened, so it stays switched even if opening the query throws.
Value Select(TCall& c) {
    const QString a = c.C(0).toLower();
    LibraryCurrentAlias() = a;
    TScriptTables& t = Tables(c);
    t.CurrentAlias = a;
    if (c.Count == 1) return Value(t.DataSetOf(a)->RecordCount());
    const QString order = c.Count > 2 ? c.C(2) : QString();
    const int limit = c.Count > 3 ? c.I(3) : 0;
    return Value(t.OpenQuery(a, c.C(1), limit, true, order)->RecordCount());
}

Value Eof(TCall& c) { return Value(Table(c, 0).Eof()); }
Value Bof(TCall& c) { return Value(Table(c, 0).Bof()); }

// Moves forward only: a zero or negative count leaves the cursor where it is. The result is true
// even when the end of the data stops the loop early, so a script has to ask Eof to learn that.
Value Skip(TCall& c) {
    const int n = c.Has(0) ? c.I(0) : 1;
    sql::Dataset& ds = Table(c, 1);
    for (int k = 0; k < n && !ds.Eof(); ++k) ds.Next();
    return Value(true);
}

// Apart from the two special values 0 (first row) and 999999999 (last row), a positive number is a
// value of the id field, not a row's ordinal: 25 looks for the row with id 25. A negative number
// moves nothing. The result is the argument itself, so it does not tell whether the row was found.
Value Go(TCall& c) {
    const int n = c.I(0);
    sql::Dataset& ds = Table(c, 1);
    if (n == 0)
        ds.First();
    else if (n == 999999999)
        ds.Last();
    else if (n > 0 && ds.HasField(QStringLiteral("id")))
        ds.Locate(QStringLiteral("id"), QVariant(n));
    return Value(n);
}

Value GoTop(TCall& c) {
    sql::Dataset& ds = Table(c, 0);
    ds.First();
    return Value(RowId(ds));
}

Value GoBottom(TCall& c) {
    sql::Dataset& ds = Table(c, 0);
    ds.Last();
    return Value(RowId(ds));
}

Value RecNo(TCall& c) {
    // The second argument "list", in any letter case, asks for the row under the list window's
    // cursor instead of the row the script's own dataset stands on.
    if (c.Count > 1 && c.C(1).compare(QLatin1String("list"), Qt::CaseInsensitive) == 0)
        return Value(CurrentIdOf(c, c.Has(0) ? c.C(0) : Tables(c).CurrentAlias));
    return Value(RowId(Table(c, 0)));
}

Value RecCount(TCall& c) { return Value(Table(c, 0).RecordCount()); }

// Searches by reopening the table with the condition field = value, where the field is id unless
// exactly three arguments are passed. The value is bound as a parameter, while the field name
// becomes part of the SQL text through QuoteName.
Value Seek(TCall& c) {
    TScriptTables& t = Tables(c);
    const QString alias = AliasArg(c, 1);
    const QString field = c.Count == 3 ? c.C(2) : QStringLiteral("id");
    // Has to be read before the first ReopenWhere, which replaces the rows; a failed search uses
    // this id to bring the earlier row back.
    const int kept = RowId(*t.DataSetOf(alias));
    if (t.ReopenWhere(alias, QuoteName(field) + QStringLiteral("=:value"), {{QStringLiteral("value"), c.C(0)}}) > 0)
        return Value(true);
    t.ReopenWhere(alias, QStringLiteral("`id`=:id"), {{QStringLiteral("id"), kept}});
    return Value(false);
}

// The condition comes first and the alias second. The result is the id of the row the reopened
// table stands on, or 0 when nothing matches.
Value Locate(TCall& c) {
    TScriptTables& t = Tables(c);
    t.ReopenWhere(c.C(1), c.C(0));
    return Value(RowId(*t.DataSetOf(c.C(1))));
}

QString FieldLetter(const sql::FieldInfo& f) {
    switch (f.kind) {
    case sql::FieldKind::String:
    case sql::FieldKind::Memo: return QStringLiteral("C");
    case sql::FieldKind::Integer:
    case sql::FieldKind::LargeInt: return QStringLiteral("I");
    case sql::FieldKind::Float: return QStringLiteral("F");
    case sql::FieldKind::Date: return QStringLiteral("D");
    case sql::FieldKind::DateTime: return QStringLiteral("DT");
    case sql::FieldKind::Boolean: return QStringLiteral("L");
    // Time fields end up here as well, so they get the same "U" that TypeField returns for a field
    // that does not exist.
    default: return QStringLiteral("U");
    }
}

// The bytes a field of the kind takes in a row buffer: a text its length plus the terminating zero.
int FieldDataSize(const sql::FieldInfo& f) {
    switch (f.kind) {
    // A text field of length 20 gives 21.
    case sql::FieldKind::String: return static_cast<int>(f.length) + 1;
    case sql::FieldKind::Integer: return f.serverType == 2 /*short*/ ? 2 : 4;
    case sql::FieldKind::LargeInt:
    case sql::FieldKind::Float:
    case sql::FieldKind::DateTime:
    case sql::FieldKind::Time: return 8;
    case sql::FieldKind::Date: return 4;
    case sql::FieldKind::Boolean: return 2;
    // Memo fields have no case above and give 0, the same number LenField returns for an unknown
    // field.
    default: return 0;
    }
}

Value TypeField(TCall& c) {
    sql::Dataset& ds = Table(c, 1);
    const int i = ds.FieldIndex(c.C(0).toLower());
    return Value(i < 0 ? QStringLiteral("U") : FieldLetter(ds.Field(i)));
}

Value LenField(TCall& c) {
    sql::Dataset& ds = Table(c, 1);
    const int i = ds.FieldIndex(c.C(0));
    return Value(i < 0 ? 0 : FieldDataSize(ds.Field(i)));
}

Value Eval(TCall& c) {
    sql::Dataset& ds = Table(c, 1);
    return TScriptTables::FieldValue(ds, ds.FieldIndex(c.C(0)));
}

Value IsField(TCall& c) { return Value(Table(c, 1).HasField(c.C(0).toLower())); }

// Inserts one row and moves the table to it. Besides the owner, the optional date, the insertion
// time and the author, each text column from the catalog is written explicitly as an empty string.
// With text columns a and b and no date the statement reads (`idowner`, `a`, `b`, `date_ins`,
// `author`) VALUES (:idowner, "", "", :now, :author).
Value Append(TCall& c) {
    const QString table = c.Has(0) ? c.C(0).toLower() : LibraryCurrentAlias();
    const qint64 idOwner = c.Has(1) ? c.Arg(1).ToInt64() : 0;
    const QString date = c.Has(2) ? c.C(2) : QString();
    TDbSession& dm = Dm(c);
    sql::Connection& conn = Conn(c);
    const QStringList textColumns =
        Required(LentCatalog(c.An), kNoDatabase).TableToStruc(table, QStringLiteral("text")).split(QLatin1Char(','), Qt::SkipEmptyParts);

    sql::Query q(conn);
    q.Add(QStringLiteral("insert into ") + QuoteName(table));
    // The date column, its placeholder and its binding hang on the same test in three places;
    // changing one alone would put the column list and the values out of step.
    q.Add(QStringLiteral("(`idowner`,") + (date.isEmpty() ? QString() : QStringLiteral("`date`,")));
    for (const QString& col : textColumns) q.Add(QuoteName(col) + QStringLiteral(", "));
    q.Add(QStringLiteral("`date_ins`, `author`) "));
    q.Add(QStringLiteral(" VALUES ("));
    q.Add(QStringLiteral(":idowner,"));
    if (!date.isEmpty()) q.Add(QStringLiteral(":date,"));
    for (int k = 0; k < textColumns.size(); ++k) q.Add(QStringLiteral("\"\","));
    q.Add(QStringLiteral(":now,"));
    q.Add(QStringLiteral(":author"));
    q.Add(QStringLiteral(" )"));
    q.Bind(QStringLiteral("idowner"), idOwner);
    if (!date.isEmpty()) q.Bind(QStringLiteral("date"), date);
    q.Bind(QStringLiteral("now"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    q.Bind(QStringLiteral("author"), dm.AuthorId());
    qint64 id = 0;
    try {
        // The script language's writes keep the lenient sql_mode its formulas were written for.
        sql::RunWrite(
            conn,
            [&](sql::Connection& c) {
                // The insert and the reading of its id stay together in one callback, because the
                // last insert id belongs to the connection and a later insert on it would replace
                // the value. Here c is the connection passed in, not the call's arguments.
                q.Exec();
                id = static_cast<qint64>(c.LastInsertId());
            },
            /*lenient=*/true);
    } catch (const sql::Error& e) {
        // A database error is shown to the user and the script goes on with 0 as the result; other
        // exceptions pass through.
        ShowError(nullptr, Lang(QStringLiteral("ErrAddTableEntries")) + QStringLiteral(" \"") + table +
                               QStringLiteral("\"!!!\n\r") + CapError + QLatin1Char(' ') + e.Message());
        return Value(0);
    }
    if (id > 0)
        Tables(c).ReopenWhere(c.Has(0) ? c.C(0) : QString(), QStringLiteral("`id`=:id"),
                              {{QStringLiteral("id"), id}});
    // An id above 2147483647 does not fit the ordinary integer value and is returned as a 64-bit
    // one.
    return id > INT32_MAX ? Value::Integer(id, IntWidth::Int64) : Value(static_cast<int>(id));
}

Value CurrentId(TCall& c) { return Value(CurrentIdOf(c, c.C(0))); }

// Only stores the name and hands it back; no table is opened or checked here.
Value SetTable(TCall& c) {
    Tables(c).MainTable = c.C(0);
    return Value(c.C(0));
}

int CountRows(TCall& c, const QString& table, const QString& where) {
    QStringList lines{QStringLiteral("select count(*) as `CountRec` from ") + QuoteName(table.toLower())};
    if (!where.isEmpty()) {
        // The condition is script text pasted into the statement, not a bound parameter, so it is
        // checked before it is added.
        CheckSingleStatement(where);
        lines << QStringLiteral("WHERE ") + LowerOutsideQuotes(where);
    }
    auto ds = Dm(c).OpenRead(lines);
    return ds->IsEmpty() ? 0 : static_cast<int>(ds->AsInteger(QStringLiteral("CountRec")));
}

Value CountRecords(TCall& c) { return Value(CountRows(c, c.C(0), c.Count > 1 ? c.C(1) : QString())); }

// A single argument is a complete select to open. Otherwise the first argument, in any letter
// case, picks count, whereadd or delete; an unknown word does nothing and gives 0.
Value Query(TCall& c) {
    if (c.Count == 1) return Value(Tables(c).OpenSelect(c.C(0)));
    const QString fn = c.C(0).toLower();
    const QString table = c.C(1);
    const QString where = c.Count > 2 ? c.C(2) : QString();
    if (fn == QLatin1String("count")) return Value(CountRows(c, table, where));
    if (fn == QLatin1String("whereadd")) {
        // Keeps the condition for later and returns how many rows it matches now; a call without a
        // condition clears the stored one.
        Tables(c).WhereAddition = where;
        return Value(CountRows(c, table, where));
    }
    if (fn == QLatin1String("delete")) {
        sql::Connection& conn = Conn(c);
        QStringList lines{QStringLiteral("delete from ") + QuoteName(table.toLower())};
        // An empty condition leaves out the WHERE line, so the statement then covers every row of
        // the table. The result is the number of rows deleted.
        if (!where.isEmpty()) {
            CheckSingleStatement(where);
            lines << QStringLiteral("WHERE ") + where;
        }
        quint64 n = 0;
        sql::RunWrite(conn, [&](sql::Connection& c) { n = c.Execute(lines.join(QLatin1Char('\n'))); }, /*lenient=*/true);
        return Value(static_cast<int>(n));
    }
    return Value(0);
}

Value Find(TCall& c) {
    CheckSingleStatement(c.C(0));
    return Value(TLookups(Dm(c)).FindRecordWhere(c.C(1), c.C(0), QStringLiteral("id")).toInt());
}

// Updates one or several fields in the rows that match the condition. Values are always bound as
// parameters, while the condition is pasted in as text after its check.
Value Replace(TCall& c) {
    const QString table = c.C(0).toLower();
    const QString fields = c.C(1);
    const QString values = c.C(2);
    const QString where = c.C(3);
    // Fields and values are paired by their commas, so a comma inside a value counts as a
    // separator: one field with the value "a,b" is refused, 0 commas against 1. Equal counts also
    // guarantee that v[i] exists for each field in the loop below.
    const int commas = CountChar(QStringLiteral(","), fields);
    if (commas != CountChar(QStringLiteral(","), values))
        throw EScriptError(QStringLiteral("Неравное число параметров!"));
    CheckSingleStatement(where);
    sql::Connection& conn = Conn(c);
    sql::Query q(conn);
    if (commas == 0) {
        q.Add(QStringLiteral("update ") + QuoteName(table) + QStringLiteral(" set ") + QuoteName(fields.trimmed()) +
              QStringLiteral("=:value where ") + where + QLatin1Char(';'));
        // A single value is bound as it came, whereas values from a list are trimmed.
        q.Bind(QStringLiteral("value"), values);
    } else {
        const QStringList f = fields.split(QLatin1Char(','));
        const QStringList v = values.split(QLatin1Char(','));
        q.Add(QStringLiteral("update ") + QuoteName(table) + QStringLiteral(" set "));
        for (int i = 0; i < f.size(); ++i) {
            // Numbered from 1 to keep the parameters apart: fields "a,b" with values "1,2" give
            // `a`=:value1,`b`=:value2.
            const QString name = QStringLiteral("value") + QString::number(i + 1);
            q.Add((i ? QStringLiteral(",") : QString()) + QuoteName(f[i].trimmed()) + QStringLiteral("=:") + name);
            q.Bind(name, v[i].trimmed());
        }
        q.Add(QStringLiteral("where ") + where + QLatin1Char(';'));
    }
    try {
        sql::RunWrite(conn, [&](sql::Connection&) { q.Exec(); }, /*lenient=*/true);
    } catch (const sql::Error& e) {
        ShowError(nullptr, Lang(QStringLiteral("ErrKorTableEntries")) + QStringLiteral(" \"") + table +
                               QStringLiteral("\"!!!\n\r") + CapError + QLatin1Char(' ') + e.Message());
    }
    // The result is 0 after a success and after a shown database error alike.
    return Value(0);
}

Value AddValues(TCall& c) {
    CheckSingleStatement(c.C(3));
    const ModelResult<int> added = Registers(c).AddValues(c.C(0), c.C(1), c.C(2), c.C(3));
    ShowResult(nullptr, added);
    // The type of the result depends on the outcome: the number on success, the refusal's detail
    // otherwise.
    return Value(added.Ok() ? added.Value() : added.Detail());
}

// CLEARREGHOUSES(Month): false after the refusal has been shown.
Value ClearRegHouses(TCall& c) { return Value(ShowResult(nullptr, Registers(c).ClearRegHouses(c.C(0)))); }

}  // namespace

// Binds each handler to its function number together with its effect. Reads also covers handlers
// that move a cursor or change only the analyzer's state, such as Go and SetTable.
void RegisterTableBuiltins(TBuiltinTable& general) {
    general.Set(118, Select, effect::SqlText);
    general.Set(119, Eof, effect::Reads);
    general.Set(120, Bof, effect::Reads);
    general.Set(121, Skip, effect::Reads);
    general.Set(122, RecNo, effect::Reads);
    general.Set(123, RecCount, effect::Reads);
    general.Set(124, Go, effect::Reads);
    general.Set(125, Append, effect::WritesBase);
    general.Set(126, Seek, effect::SqlText);
    general.Set(138, GoTop, effect::Reads);
    general.Set(139, GoBottom, effect::Reads);
    general.Set(140, SetTable, effect::Reads);
    general.Set(142, CurrentId, effect::Reads);
    general.Set(160, Locate, effect::SqlText);
    general.Set(168, TypeField, effect::Reads);
    general.Set(169, LenField, effect::Reads);
    general.Set(170, Eval, effect::Reads);
    general.Set(171, CountRecords, effect::SqlText);
    general.Set(172, Query, effect::SqlText);
    general.Set(173, IsField, effect::Reads);
    general.Set(201, Replace, effect::WritesBase);
    general.Set(202, ClearRegHouses, effect::WritesBase);
    general.Set(203, AddValues, effect::WritesBase);
    general.Set(204, Find, effect::SqlText);
}
