// Register templates: the rows of `reports` that keep a register's columns, formulas and filter.
#include "reports/reestr_model.h"

#include "common/lang.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/write_exec.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"

#include <QRegularExpression>
#include <algorithm>

// Aliases that do not match the pattern count for nothing, so an empty list, or one holding just
// `Template_old`, gives `Template_1`. The result is free only among the aliases passed in;
// WriteTemplate handles a number taken in the meantime.
QString NextTemplateAlias(const QStringList& aliases) {
    // Case is ignored and the whole trimmed alias must match. The limit of nine digits keeps the
    // number well inside qint64; an alias with a longer number is passed over.
    static const QRegularExpression re(QStringLiteral("^template_(\\d{1,9})$"), QRegularExpression::CaseInsensitiveOption);
    qint64 highest = 0;
    for (const QString& a : aliases) {
        const auto m = re.match(a.trimmed());
        if (m.hasMatch()) highest = std::max(highest, m.captured(1).toLongLong());
    }
    // One past the highest number, so gaps are not filled: `Template_2` and `template_7` give
    // `Template_8`.
    return QStringLiteral("Template_") + QString::number(highest + 1);
}

// Zero stands for "none" in both arguments. With a template in use, a row that already bears the
// name is the one updated: (5, 9) updates 9 and (5, 0) updates 5. With none in use, (0, 9) asks
// before overwriting 9 and (0, 0) inserts.
TSaveDecision DecideTemplateSave(int templateInUse, int sameNameId) {
    if (templateInUse > 0) return {TSaveAction::Update, sameNameId > 0 ? sameNameId : templateInUse};
    if (sameNameId > 0) return {TSaveAction::AskOverwrite, sameNameId};
    return {TSaveAction::Insert, 0};
}

// The user's texts go in as parameters, whose names must stay those that WriteTemplate binds; only
// the program's own date and numbers are joined into the text. The update makes the saving user
// the author, from which LoadTemplate later derives the level, and leaves the alias as it was.
QStringList TemplateUpdateSql(const QString& table, int id, const QString& now, int userId) {
    return {QStringLiteral("UPDATE `reports` SET "), QStringLiteral("`name`=:Name"),
            QStringLiteral(",`idtable`=:Table"), QStringLiteral(",`mode`=\"report\""),
            QStringLiteral(",`modeexec`=\"ByCycle\""), QStringLiteral(",`details`=:DetailsL"),
            QStringLiteral(",`formula`=:SynMemoCalc"), QStringLiteral(",`conditions`=:SynMemoFilter"),
            QStringLiteral(",`items`=:Items"), QStringLiteral(",`date_upd`=\"") + now + QLatin1Char('"'),
            QStringLiteral(",`author`=") + QString::number(userId), QStringLiteral("where `id`=") + QString::number(id)};
    Q_UNUSED(table);
}

// Values are matched to columns by position, 23 of each, so a column added to the list needs its
// value at the same place. `is_template` is written as 1, the mark by which the list and the
// searches below find the row. Beyond the update's parameters it takes `:Alias`.
QStringList TemplateInsertSql(const QString& table, const QString& now, int userId) {
    Q_UNUSED(table);
    return {QStringLiteral("INSERT into `reports` ("),
            QStringLiteral("`type`, `mode`, `idtable`, `modeexec`, `alias`, `name`, `is_template`, "),
            QStringLiteral("`template`, `parm`, `details`, `Procedures`, `OnActive`, `befor`, `formula`, `after`,"),
            QStringLiteral("`conditions`, `items`, `items_sum`, `description`,"), QStringLiteral("`dialog1`, `dialog2`, "),
            QStringLiteral("`date_ins`, `author`) "), QStringLiteral(" VALUES ("),
            QStringLiteral("\"list\",\"report\",:Table,\"ByCycle\""),
            QStringLiteral(",:Alias,:Name,\"1\",\"\",\"\",:DetailsL,\"\",\"\",\"\",:SynMemoCalc,\"\""),
            QStringLiteral(",:SynMemoFilter,:Items,\"\",\"\",\"\",\"\""), QStringLiteral(",\"") + now + QLatin1Char('"'),
            QLatin1Char(',') + QString::number(userId), QStringLiteral(" )")};
}

// The server sorts by name, and the pairs keep that order. A table without templates gives an
// empty vector.
std::vector<std::pair<int, QString>> ReadTemplateList(TDbSession& dm, const QString& table) {
    std::vector<std::pair<int, QString>> out;
    auto ds = dm.OpenRead({QStringLiteral("select `id`, `name` from `reports`"),
                           QStringLiteral("where `idtable`=:table and `is_template`=1"), QStringLiteral("order by `name`")},
                          {{QStringLiteral("table"), table}});
    for (ds->First(); !ds->Eof(); ds->Next())
        out.emplace_back(static_cast<int>(ds->AsInteger(QStringLiteral("id"))), ds->AsString(QStringLiteral("name")));
    return out;
}

// Returns 0 when the table has no template, the same "none" that DecideTemplateSave takes.
int FirstTemplateId(TDbSession& dm, const QString& table) {
    auto ds = dm.OpenRead({QStringLiteral("select `id` from `reports`"),
                           QStringLiteral("where `is_template`=1 and `idtable`=:table"), QStringLiteral("limit 1")},
                          {{QStringLiteral("table"), table}});
    return ds->IsEmpty() ? 0 : static_cast<int>(ds->AsInteger(QStringLiteral("id")));
}

// The left join keeps a template whose author has no row in `users`; an inner join would make it
// look missing. The level then comes from the NULL `stat`.
bool LoadTemplate(TDbSession& dm, int id, TReestrTemplate& t) {
    auto ds = dm.OpenRead({QStringLiteral("select `reports`.`name`, `details`, `formula`, `conditions`, `items`, "
                                          "`reports`.`author`, `users`.`stat` from `reports`"),
                           QStringLiteral("left join `users` on `users`.`id` = `reports`.`author`"),
                           QStringLiteral("where `reports`.`id`=:id")},
                          {{QStringLiteral("id"), id}});
    // Leaves before the first assignment, so `t` keeps its former contents when the id is not
    // found.
    if (ds->IsEmpty()) return false;
    t.Author = static_cast<int>(ds->AsInteger(QStringLiteral("author")));
    // A template of no user is the base's own; one whose user is gone is taken as an operator's.
    t.AuthorLevel = t.Author == 0                        ? 0
                    : ds->IsNull(QStringLiteral("stat")) ? 2
                                                         : static_cast<int>(ds->AsInteger(QStringLiteral("stat")));
    t.Id = id;
    t.Name = ds->AsString(QStringLiteral("name"));
    t.Details = ds->AsString(QStringLiteral("details"));
    t.Formula = ds->AsString(QStringLiteral("formula"));
    t.Conditions = ds->AsString(QStringLiteral("conditions"));
    t.Items = ds->AsString(QStringLiteral("items"));
    return true;
}

// Both sides are lowered, so names differing only in case count as the same. Returns 0 when there
// is no match.
int FindTemplateByName(TDbSession& dm, const QString& table, const QString& name) {
    auto ds = dm.OpenRead({QStringLiteral("select `id` from `reports`"),
                           QStringLiteral("where `is_template`=1 and `idtable`=:table and Lower(`name`)=:Name")},
                          {{QStringLiteral("table"), table}, {QStringLiteral("Name"), name.toLower()}});
    return ds->IsEmpty() ? 0 : static_cast<int>(ds->AsInteger(QStringLiteral("id")));
}

// Updates the row when `id` is positive and inserts one otherwise, returning the id of the row
// written. A failure comes back as a refusal with its text, unless it has already been shown.
ModelResult<int> WriteTemplate(TDbSession& dm, const QString& table, int id, const TReestrTemplate& t) {
    const QString now = tdt::ToSqlDateTime(tdt::Now());
    const int user = dm.AuthorId();
    // The six parameters common to both statements; `:Alias` is bound apart, since the update has
    // no such parameter.
    auto bind = [&](sql::Query& q) {
        q.Bind(QStringLiteral("Name"), t.Name).Bind(QStringLiteral("Table"), table);
        q.Bind(QStringLiteral("DetailsL"), t.Details).Bind(QStringLiteral("SynMemoCalc"), t.Formula);
        q.Bind(QStringLiteral("SynMemoFilter"), t.Conditions).Bind(QStringLiteral("Items"), t.Items);
    };
    QString error;
    try {
        if (id > 0) {
            const WriteResult written = ExecTransaction(dm, [&](sql::Connection& conn) {
                sql::Query q(conn);
                for (const QString& l : TemplateUpdateSql(table, id, now, user)) q.Add(l);
                bind(q);
                q.Exec();
            });
            if (written.Ok()) return id;
            if (written.Shown()) return written;  // no connection: it has said why
            error = written.Message;
        } else {
            // The alias is chosen among every alias of `reports` (the column is unique); a clash with a row
            // written meanwhile by another workstation tries the next number.
            for (int attempt = 0; attempt < 5; ++attempt) {
                // Declared inside the loop so that one attempt's clash cannot cause a retry after
                // a different error.
                bool clash = false;
                quint64 inserted = 0;
                const WriteResult written = ExecTransaction(dm, [&](sql::Connection& conn) {
                    QStringList aliases;
                    // The doubled backslash reaches the server as `\_`, a literal underscore; a
                    // bare one would match any character. Rows that are not templates are read
                    // too, because the alias is unique across the whole table.
                    auto ds = dm.OpenRead({QStringLiteral("select `alias` from `reports` where `alias` like 'Template\\_%'")});
                    for (ds->First(); !ds->Eof(); ds->Next()) aliases << ds->AsString(QStringLiteral("alias"));
                    sql::Query q(conn);
                    for (const QString& l : TemplateInsertSql(table, now, user)) q.Add(l);
                    bind(q);
                    q.Bind(QStringLiteral("Alias"), NextTemplateAlias(aliases));
                    try {
                        q.Exec();
                    } catch (const sql::Error& e) {
                        // Code 1062 is the server's duplicate key error. Attempts 0 to 3 may be
                        // followed by another; on the last one the clash stays false and the error
                        // is reported.
                        clash = e.Code() == 1062 && attempt < 4;  // duplicate alias
                        // Rethrown so that ExecTransaction sees the failure; swallowed here, the
                        // insert would go on to read an id and pass for a success.
                        throw;
                    }
                    // Read on the connection that ran the insert, since the server keeps the last
                    // id per connection.
                    inserted = conn.LastInsertId();
                });
                if (written.Ok()) return static_cast<int>(inserted);
                if (written.Shown()) return written;  // no connection: it has said why
                error = written.Message;
                // Only a taken alias is worth another number; any other error would end the loop
                // here.
                if (!clash) break;
            }
        }
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // Reached only after a failure, as each success has returned above; `id` picks the wording for
    // a correction or an addition.
    return WriteResult::Refusal(Lang(id > 0 ? QStringLiteral("ErrCorTableEntries") : QStringLiteral("ErrAddTableEntries")) +
                                QStringLiteral(" \"Reports\"!!!\n\r") + Lang("Error") + QLatin1Char(' ') + error);
}
