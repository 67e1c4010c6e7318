/*
 * Inserts metadata rows under generated aliases that several workstations may want at once, and
 * reads, updates and inserts rows of `reports`. Both kinds of insert go through
 * InsertUnderFreeAlias, which asks for a candidate, has one insert tried through RunAliasInsert,
 * and lets the outcome decide between success, another candidate and giving up. Looking up the
 * used aliases only proposes a name; the insert settles whether it is free, by a NOT EXISTS clause
 * for the numbered aliases and by the unique key for `reports`. Tables are marked as changed only
 * after the write has succeeded.
 */
#include "database/report_rows.h"

#include "common/captions.h"
#include "common/messages.h"
#include "common/proptext.h"
#include "common/report_desc.h"
#include "common/text_helpers.h"
#include "platform/tdatetime.h"

#include <functional>

namespace {

// Server errors after which a new alias is tried: a duplicate key, or a deadlock between two inserts that
// checked the same alias at the same moment.
constexpr unsigned kDuplicateKey = 1062;
constexpr unsigned kDeadlock = 1213;
// Bounds the loop of InsertUnderFreeAlias, so that an insert refused every time ends in an error
// message instead of running on.
constexpr int kAliasTries = 20;


// The text a LIKE pattern needs to match the text itself.
QString LikeLiteral(const QString& text) {
    QString t = text;
    // The backslash goes first, or the ones added below would be doubled: "temp_" must become
    // "temp\_", while "temp\\_" would match a real backslash followed by any character.
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    t.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return t;
}

// The code does not tell which key was duplicated, so a clash on another unique column is also
// tried again until kAliasTries is used up.
bool RetryWithAnotherAlias(const sql::Error& e) { return e.Code() == kDuplicateKey || e.Code() == kDeadlock; }

// Runs one insert that Build writes into the query. An insert that changed no row found its alias taken.
AliasInsert RunAliasInsert(TDbSession& dm, const std::function<void(sql::Query&)>& build, int& id, QString& error) {
    // Both outputs are reset on each try, so nothing of an earlier candidate remains. Without a
    // connection the result is Failed with an empty error text.
    id = 0;
    error.clear();
    sql::Connection* c = dm.ConnectionOk();
    if (!c) return AliasInsert::Failed;
    try {
        bool inserted = false;
        sql::RunWrite(*c, [&](sql::Connection& conn) {
            sql::Query q(conn);
            build(q);
            inserted = q.Exec() > 0;
            // The id is read only after the insert succeeded.
            if (inserted) id = static_cast<int>(conn.LastInsertId());
        });
        return inserted ? AliasInsert::Inserted : AliasInsert::Taken;
    } catch (const sql::Error& e) {
        // The lambda may have stored an id before RunWrite threw; clearing it keeps the rule that
        // a non-zero id goes with Inserted only.
        id = 0;
        error = e.Message();
        return RetryWithAnotherAlias(e) ? AliasInsert::Taken : AliasInsert::Failed;
    }
}

}  // namespace

// Takes the largest number in use and adds one, so gaps are not filled again: with prefix "temp_"
// and the aliases "temp_2", "TEMP_10" and "temp_x" the result is 11.
int NextAliasNumber(TDbSession& dm, const QString& table, const QString& prefix) {
    auto rows = dm.OpenRead({QStringLiteral("select `alias` from %1").arg(sql::QuoteName(LowerText(table))),
                             QStringLiteral("where lower(`alias`) like :pattern")},
                            {{QStringLiteral("pattern"), LikeLiteral(LowerText(prefix)) + QLatin1Char('%')}});
    qint64 largest = 0;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const QString alias = TrimText(rows->AsString(0));
        // Checked again on the trimmed text, because the cut below takes off prefix.size()
        // characters and is right only when the alias really begins with the prefix.
        if (!alias.startsWith(prefix, Qt::CaseInsensitive)) continue;
        const QString digits = alias.mid(prefix.size());
        bool ok = false;
        const qint64 n = digits.toLongLong(&ok);
        // toLongLong also accepts a sign, so the first character must be a digit: "temp_+7" is
        // passed over, while "temp_007" counts as 7. The empty test has to stand before digits[0].
        if (ok && !digits.isEmpty() && digits[0].isDigit() && n > largest) largest = n;
    }
    return static_cast<int>(largest + 1);
}

QString NextFreeAlias(TDbSession& dm, const QString& table, const QString& prefix) {
    return prefix + QString::number(NextAliasNumber(dm, table, prefix));
}

AliasInsert TryInsertWithAlias(TDbSession& dm, const QString& table, const QString& alias, const TRowValues& values,
                               int& id, QString& error) {
    // The two lists grow in step, and values are numbered by position: columns `name` and `mode`
    // give "`alias`, `name`, `mode`" and ":alias, :v0, :v1". The values must not contain `alias`
    // themselves, since it is already the first column.
    QStringList columns{QStringLiteral("`alias`")};
    QStringList params{QStringLiteral(":alias")};
    for (qsizetype i = 0; i < values.size(); ++i) {
        columns << sql::QuoteName(values[i].first);
        params << QStringLiteral(":v%1").arg(i);
    }
    return RunAliasInsert(
        dm,
        [&](sql::Query& q) {
            // DUAL supplies a single row that the WHERE clause keeps or drops, so the statement
            // writes one row or none. Finding the alias held is therefore no server error; it
            // shows only in the row count that RunAliasInsert tests.
            q.Add(QStringLiteral("INSERT INTO %1 (").arg(sql::QuoteName(LowerText(table))) +
                  columns.join(QStringLiteral(", ")) + u')')
                .Add(QStringLiteral("SELECT ") + params.join(QStringLiteral(", ")) + QStringLiteral(" FROM DUAL"))
                .Add(QStringLiteral("WHERE NOT EXISTS (SELECT 1 FROM %1 WHERE lower(`alias`)=:lower)")
                         .arg(sql::QuoteName(LowerText(table))));
            // The alias is bound twice: as given for storing, so its case is kept, and in lower
            // case for the comparison alone.
            q.BindText(QStringLiteral("alias"), alias).BindText(QStringLiteral("lower"), LowerText(alias));
            for (qsizetype i = 0; i < values.size(); ++i) q.Bind(QStringLiteral("v%1").arg(i), values[i].second);
        },
        id, error);
}

namespace {

// Tries aliases until an insert goes through: each candidate from nextAlias, inserted by tryInsert. False when
// an insert failed for another reason or no candidate was free in kAliasTries tries, error then holding the
// server's message.
bool InsertUnderFreeAlias(const std::function<QString()>& nextAlias,
                          const std::function<AliasInsert(const QString&, QString&)>& tryInsert, QString& alias,
                          QString& error) {
    try {
        for (int attempt = 0; attempt < kAliasTries; ++attempt) {
            // Asked for again in each round, so it sees what others have inserted meanwhile. If
            // two workstations both read 4 as the largest number, both try 5; the loser gets
            // Taken, reads again and tries 6.
            const QString candidate = nextAlias();
            const AliasInsert result = tryInsert(candidate, error);
            if (result == AliasInsert::Inserted) {
                // Handed out only on success; after a failure the caller's alias is unchanged.
                alias = candidate;
                return true;
            }
            // Another alias would not cure this kind of error, so only Taken goes round again.
            if (result == AliasInsert::Failed) break;
        }
    } catch (const sql::Error& e) {
        error = e.Message();  // reading the aliases failed
    }
    return false;
}

}  // namespace

bool InsertWithNewAlias(TDbSession& dm, const QString& table, const QString& prefix, const TRowValues& values,
                        const QString& errorKey, QString& alias, int& id) {
    alias.clear();
    id = 0;
    QString error;
    // The id is not passed through the loop: the second lambda captures it by reference, and the
    // try that succeeds leaves the new row's id in it for MarkChanged.
    if (InsertUnderFreeAlias([&] { return NextFreeAlias(dm, table, prefix); },
                             [&](const QString& a, QString& e) { return TryInsertWithAlias(dm, table, a, values, id, e); },
                             alias, error)) {
        dm.MarkChanged(LowerText(table), id);
        return true;
    }
    if (!dm.Conn().Connected()) return false;  // the connection has said why
    ShowError(nullptr, dm.Shell().GetLangItem(errorKey) + QStringLiteral(" \"") + table + QStringLiteral("\"!!!\n\r") +
                           CapError + QLatin1Char(' ') + error,
              true);
    return false;
}

// ---- The `reports` row ----

void SetReportTexts(TReportRow& row, const TArrInfoParm& parms, const TInfoMask& mask, const TReportDefine& define,
                    const TArrInfoColumn& items, const TArrInfoColumn& itemsSum) {
    // `items` and `items_sum` have the same format, so they share this reader, writer and
    // comparer.
    const auto columns = [](const QString& stored, const TArrInfoColumn& edited) {
        return KeepUnchangedText(
            stored, edited, [](const QString& t, TArrInfoColumn& r) { ReadColumnList(SplitPropLines(t), r); },
            [](const TArrInfoColumn& r) { return JoinPropLines(ColumnListToText(r)); }, SameStoredReportColumns);
    };
    // Each call supplies a reader for the stored text, a writer for the edited record and a
    // comparison of two records. The three must agree on the format, or an untouched column would
    // be rewritten on saving.
    row.Parm = KeepUnchangedText(
        row.Parm, parms, [](const QString& t, TArrInfoParm& r) { ReadParmList(SplitPropLines(t), r); },
        [](const TArrInfoParm& r) { return JoinPropLines(ParmListToText(r)); }, SameStoredParms);
    // The mask's writer returns finished text, so it is the one call without JoinPropLines.
    row.Template = KeepUnchangedText(
        row.Template, mask, [](const QString& t, TInfoMask& r) { ReadInfoMask(SplitPropLines(t), r, nullptr); },
        [](const TInfoMask& r) { return InfoMaskToText(r); }, SameStoredMask);
    row.Details = KeepUnchangedText(
        row.Details, define, [](const QString& t, TReportDefine& r) { ReadReportDefine(SplitPropLines(t), r); },
        [](const TReportDefine& r) { return JoinPropLines(ReportDefineToText(r)); }, SameStoredDefine);
    row.Items = columns(row.Items, items);
    row.ItemsSum = columns(row.ItemsSum, itemsSum);
}

bool ReadReportRow(TDbSession& dm, const QString& alias, TReportRow& row) {
    // Reset before the query, so a reused row keeps nothing of the report it held before, even
    // when the read fails.
    row = TReportRow{};
    auto ds = dm.OpenRead({QStringLiteral("select * from `reports`"), QStringLiteral("where `alias`=:alias")},
                          {{QStringLiteral("alias"), alias}});
    if (ds->IsEmpty()) {
        ShowError(nullptr, dm.Shell().GetLangItem(QStringLiteral("NotFoundDescReport")) + QStringLiteral(" \"") + alias +
                               QStringLiteral("\"!!!"));
        return false;
    }
    // Columns are fetched by name, so their order in the table does not matter to the `select *`.
    const auto text = [&](const char* column) { return ds->AsString(QLatin1String(column)); };
    row.Id = static_cast<int>(ds->AsInteger(QStringLiteral("id")));
    row.Parent = static_cast<int>(ds->AsInteger(QStringLiteral("parent")));
    row.Alias = text("alias");
    row.Name = text("name");
    row.IdTable = text("idtable");
    row.Type = text("type");
    row.Mode = text("mode");
    row.ModeExec = text("modeexec");
    row.Parm = text("parm");
    row.Template = text("template");
    row.Details = text("details");
    row.Procedures = text("Procedures");
    row.OnActive = text("OnActive");
    row.Befor = text("befor");
    row.Formula = text("formula");
    row.After = text("after");
    row.Conditions = text("conditions");
    row.Items = text("items");
    row.ItemsSum = text("items_sum");
    row.Description = text("description");
    row.Dialog1 = text("dialog1");
    row.Dialog2 = text("dialog2");
    row.Interfaces = text("Interfaces");
    row.Ico = static_cast<int>(ds->AsInteger(QStringLiteral("ico")));
    row.IsTemplate = static_cast<int>(ds->AsInteger(QStringLiteral("is_template")));
    row.Date1 = ds->AsDateTime(QStringLiteral("date1"));
    row.Date2 = ds->AsDateTime(QStringLiteral("date2"));
    return true;
}

// `alias`, `parent`, `type`, `description`, `dialog1`, `dialog2`, `is_template`, `date1` and
// `date2` are not in the list: changing them in a TReportRow does not reach the table through
// UpdateReportRow. Every assignment after the first brings its own leading comma.
QStringList UpdateReportRowLines() {
    return {QStringLiteral("UPDATE `reports` SET "), QStringLiteral("`name`=:Name"),
            QStringLiteral(",`idtable`=:IdTable"),   QStringLiteral(",`mode`=:Mode"),
            QStringLiteral(",`modeexec`=:ModeExec"), QStringLiteral(",`template`=:Temp"),
            QStringLiteral(",`parm`=:ParmsL"),       QStringLiteral(",`details`=:DetailsL"),
            QStringLiteral(",`Procedures`=:SynMemoProcedures"), QStringLiteral(",`OnActive`=:SynMemoActive"),
            QStringLiteral(",`befor`=:SynMemoRveBefor"),        QStringLiteral(",`formula`=:SynMemoRve"),
            QStringLiteral(",`after`=:SynMemoRveAfter"),        QStringLiteral(",`conditions`=:SynMemoRveSel"),
            QStringLiteral(",`items`=:Items"),       QStringLiteral(",`items_sum`=:Items_sum"),
            QStringLiteral(",`Interfaces`=:Interfaces"), QStringLiteral(",`ico`=:Ico"),
            QStringLiteral(",`date_upd`=:DateUpd"),  QStringLiteral(",`author`=:Author"),
            QStringLiteral("where `id`=:Id")};
}

// Columns and values are paired by position, so a new column needs its value at the same place in
// both lists. The two '' literals stand for `description` and `dialog2`, which is why
// InsertReportRow empties those fields of the row afterwards.
QStringList InsertReportRowLines() {
    return {QStringLiteral("INSERT into `reports` ("),
            QStringLiteral("`parent`, `type`, `mode`, `idtable`, `modeexec`, `alias`, `name`, "),
            QStringLiteral("`template`, `parm`, `details`, `Procedures`, `OnActive`, `befor`, `formula`, `after`,"),
            QStringLiteral("`conditions`, `items`, `items_sum`, `description`,"),
            QStringLiteral("`dialog1`, `dialog2`, `Interfaces`, `ico`,"),
            QStringLiteral("`date_ins`, `author`) "),
            QStringLiteral(" VALUES ("),
            QStringLiteral(":Parent,:Type,:Mode,:IdTable,:ModeExec"),
            QStringLiteral(",:Alias"),
            QStringLiteral(",:Name"),
            QStringLiteral(",:Temp"),
            QStringLiteral(",:ParmsL"),
            QStringLiteral(",:DetailsL"),
            QStringLiteral(",:SynMemoProcedures"),
            QStringLiteral(",:SynMemoActive"),
            QStringLiteral(",:SynMemoRveBefor"),
            QStringLiteral(",:SynMemoRve"),
            QStringLiteral(",:SynMemoRveAfter"),
            QStringLiteral(",:SynMemoRveSel"),
            QStringLiteral(",:Items"),
            QStringLiteral(",:Items_sum"),
            QStringLiteral(",''"),
            QStringLiteral(",:dialog1"),
            QStringLiteral(",''"),
            QStringLiteral(",:Interfaces"),
            QStringLiteral(",:Ico"),
            QStringLiteral(",:DateIns"),
            QStringLiteral(",:Author"),
            QStringLiteral(" )")};
}

namespace {

// The parameters both statements share.
void BindEditedColumns(sql::Query& q, TDbSession& dm, const TReportRow& row) {
    // Every name bound here must occur in both statements. What only one of them has is bound by
    // its caller: DateUpd and Id for the update; Parent, Type, Alias, dialog1 and DateIns for the
    // insert. Author is the user of this session, so an update replaces the one stored before.
    q.BindText(QStringLiteral("Name"), row.Name)
        .BindText(QStringLiteral("IdTable"), row.IdTable)
        .BindText(QStringLiteral("Mode"), row.Mode)
        .BindText(QStringLiteral("ModeExec"), row.ModeExec)
        .BindText(QStringLiteral("Temp"), row.Template)
        .BindText(QStringLiteral("ParmsL"), row.Parm)
        .BindText(QStringLiteral("DetailsL"), row.Details)
        .BindText(QStringLiteral("SynMemoProcedures"), row.Procedures)
        .BindText(QStringLiteral("SynMemoActive"), row.OnActive)
        .BindText(QStringLiteral("SynMemoRveBefor"), row.Befor)
        .BindText(QStringLiteral("SynMemoRve"), row.Formula)
        .BindText(QStringLiteral("SynMemoRveAfter"), row.After)
        .BindText(QStringLiteral("SynMemoRveSel"), row.Conditions)
        .BindText(QStringLiteral("Items"), row.Items)
        .BindText(QStringLiteral("Items_sum"), row.ItemsSum)
        .BindText(QStringLiteral("Interfaces"), InterfacesColumn(row.Interfaces))
        .Bind(QStringLiteral("Ico"), row.Ico)
        .Bind(QStringLiteral("Author"), dm.AuthorId());
}

void ShowReportsError(TDbSession& dm, const char* key, const QString& message) {
    ShowError(nullptr, dm.Shell().GetLangItem(QLatin1String(key)) + QStringLiteral(" \"Reports\"!!!\n\r") + CapError +
                           QLatin1Char(' ') + message,
              true);
}

}  // namespace

bool UpdateReportRow(TDbSession& dm, const TReportRow& row) {
    sql::Connection* c = dm.ConnectionOk();
    if (!c) return false;
    bool ok = true;
    try {
        sql::RunWrite(*c, [&](sql::Connection& conn) {
            sql::Query q(conn);
            for (const QString& l : UpdateReportRowLines()) q.Add(l);
            BindEditedColumns(q, dm, row);
            q.BindText(QStringLiteral("DateUpd"), tdt::ToSqlDateTime(tdt::Now())).Bind(QStringLiteral("Id"), row.Id);
            q.Exec();
        });
    } catch (const sql::Error& e) {
        // Shown from the handler, when RunWrite has already been left, so the write is not held
        // open while the user reads the message.
        ShowReportsError(dm, "ErrCorTableEntries", e.Message());
        ok = false;
    }
    // Only a committed change tells the open lists to refresh.
    if (ok) dm.MarkChanged(QStringLiteral("reports"), row.Id);
    return ok;
}

QString NewReportAlias(TDbSession& dm, const QString& name) {
    // A new alias keeps Latin letters, digits, "_" and "-" only: the transliteration passes any other character
    // of the name (dots, slashes, brackets, punctuation) through.
    QString base;
    for (QChar c : TranslitText(name))
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'-')
            base += c;
    // Cut before any number is appended, so the alias can be longer than 45 characters: "-12"
    // after a full base makes 48.
    base = base.left(45);
    const auto taken = [&](const QString& alias) {
        auto ds = dm.OpenRead({QStringLiteral("select count(*) as `CountResult` from `reports`"),
                               QStringLiteral("where lower(`alias`)=:alias")},
                              {{QStringLiteral("alias"), LowerText(alias)}});
        return ds->AsInteger(QStringLiteral("CountResult")) > 0;
    };
    QString alias = base;
    // Each pass costs one query. With "Sales" and "sales-1" held, the name "Sales" gives
    // "Sales-2". A name that leaves no permitted character gives an empty base, which is never
    // looked up itself; the first candidate is then "-1".
    for (int n = 1; alias.isEmpty() || taken(alias); ++n) alias = base + QStringLiteral("-%1").arg(n);
    return alias;
}

// Has no NOT EXISTS clause, unlike TryInsertWithAlias: a held alias comes back as a duplicate key
// error, which RunAliasInsert turns into Taken.
AliasInsert TryInsertReportRow(TDbSession& dm, const TReportRow& row, const QString& alias, int& id, QString& error) {
    return RunAliasInsert(
        dm,
        [&](sql::Query& q) {
            for (const QString& l : InsertReportRowLines()) q.Add(l);
            BindEditedColumns(q, dm, row);
            // The alias bound below is the candidate from the parameter; row.Alias is ignored here
            // and changes only after InsertReportRow has succeeded.
            q.Bind(QStringLiteral("Parent"), row.Parent)
                .BindText(QStringLiteral("Type"), row.Type)
                .BindText(QStringLiteral("Alias"), alias)
                .BindText(QStringLiteral("dialog1"), row.Dialog1)
                .BindText(QStringLiteral("DateIns"), tdt::ToSqlDateTime(tdt::Now()));
        },
        id, error);
}

bool InsertReportRow(TDbSession& dm, TReportRow& row) {
    QString alias, error;
    int id = 0;
    // The row is read but not changed while aliases are tried, so after a failure the caller still
    // has it as it was and can save again.
    if (InsertUnderFreeAlias([&] { return NewReportAlias(dm, row.Name); },
                             [&](const QString& a, QString& e) { return TryInsertReportRow(dm, row, a, id, e); },
                             alias, error)) {
        row.Id = id;
        row.Alias = alias;
        // Brings the row into line with what was stored: the insert wrote `Interfaces` in this
        // form and the next two columns empty.
        row.Interfaces = InterfacesColumn(row.Interfaces);
        row.Description.clear();
        row.Dialog2.clear();
        dm.MarkChanged(QStringLiteral("reports"), id);
        return true;
    }
    if (!dm.Conn().Connected()) return false;
    ShowReportsError(dm, "ErrAddTableEntries", error);
    return false;
}
