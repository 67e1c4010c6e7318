/*
 * Reads the field rights of all rights sets for one table field into a list and writes back the
 * entries that were changed. Loading stores each flag twice, as the value to edit and as the
 * loaded value, and saving compares the two. The row id kept with an entry decides between an
 * update and an insert.
 */
#include "admin/field_rights.h"

#include "platform/sql.h"

namespace admin {

void LoadFieldRights(sql::Connection& c, const QString& table, const QString& field, TArrAccessField& list) {
    list.clear();
    sql::Query q(c);
    // Table and field are compared in the join condition, not in a where clause: there they would
    // drop the sets without a row, and those could not be given one.
    q.Add(QStringLiteral("select `access`.`id`, `access`.`name`,"))
        .Add(QStringLiteral("`accessf`.`id` as `IdAccessF`,"))
        .Add(QStringLiteral("`accessf`.`read` as `AccessRead`,"))
        .Add(QStringLiteral("`accessf`.`write` as `AccessWrite`"))
        .Add(QStringLiteral(" from `access`"))
        .Add(QStringLiteral("left join `accessf` on (`access`.`id`=`accessf`.`idowner` and "
                            "lower(`accessf`.`table`)=lower(:table) and lower(`accessf`.`field`)=lower(:field))"))
        .Add(QStringLiteral("order by `access`.`id`, `accessf`.`id`"));
    q.BindText(QStringLiteral("table"), table).BindText(QStringLiteral("field"), field);
    auto ds = q.Open();
    // The rows come ordered by set and then by `accessf`.`id`, so comparing with the last entry
    // finds duplicates: rows 7 and 9 of set 3 leave one entry, with IdAccessF 7.
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const int owner = ds->AsInteger(QStringLiteral("id"));
        // Two rows of one set (written by two editors at once) show as the first of them.
        if (!list.isEmpty() && list.back().IdOwner == owner) continue;
        TAccessField f;
        f.IdOwner = owner;
        f.RightsName = ds->AsString(QStringLiteral("name"));
        f.IdAccessF = ds->AsString(QStringLiteral("IdAccessF"));
        f.Table = table;
        f.Field = field;
        // A set without a row gives null here and keeps the defaults, both rights granted. In a
        // stored row only 1 grants the right; 0 or 2 refuses it.
        f.Exists = !ds->IsNull(QStringLiteral("AccessRead"));
        if (f.Exists) {
            f.Read = ds->AsInteger(QStringLiteral("AccessRead")) == 1;
            f.Write = ds->AsInteger(QStringLiteral("AccessWrite")) == 1;
        }
        f.ReadLoaded = f.Read;
        f.WriteLoaded = f.Write;
        list << f;
    }
}

void SaveFieldRights(sql::Connection& c, const QString& table, const QString& oldField, const QString& newField,
                     const TArrAccessField& list, int author, const QString& now) {
    // This comparison respects letter case although the where clause does not, so a rename from
    // "Rate" to "RATE" is stored too. A new constant has an empty old name and nothing to move.
    if (!oldField.isEmpty() && oldField != newField) {
        sql::Query q(c);
        q.Add(QStringLiteral("update `accessf` set `field`=:new, `date_upd`=:now, `author`=:author"))
            .Add(QStringLiteral("where lower(`table`)=lower(:table) and lower(`field`)=lower(:old)"));
        q.BindText(QStringLiteral("new"), newField).BindText(QStringLiteral("now"), now)
            .Bind(QStringLiteral("author"), author).BindText(QStringLiteral("table"), table)
            .BindText(QStringLiteral("old"), oldField);
        q.Exec();
    }
    for (const TAccessField& f : list) {
        if (!f.ChangedSinceLoad()) continue;
        sql::Query q(c);
        // The list does not receive the id of an inserted row. After a commit it must be loaded
        // again before another save, or the set would be given a second row.
        if (!f.IdAccessF.isEmpty()) {
            q.Add(QStringLiteral("update `accessf` set"))
                .Add(QStringLiteral("`read`=:read"))
                .Add(QStringLiteral(",`write`=:write"))
                .Add(QStringLiteral(",`date_upd`=:now"))
                .Add(QStringLiteral(",`author`=:author"))
                .Add(QStringLiteral("WHERE `Id`=:id"));
            q.Bind(QStringLiteral("id"), f.IdAccessF.toInt());
        } else {
            q.Add(QStringLiteral("insert into `accessf` ("))
                .Add(QStringLiteral("`idowner`, `table`, `field`, `read`, `write`,"))
                .Add(QStringLiteral("`date_ins`,`author`) "))
                .Add(QStringLiteral(" values ("))
                .Add(QStringLiteral(":idowner,:table,:field,:read,:write,"))
                .Add(QStringLiteral(":now,:author )"));
            q.Bind(QStringLiteral("idowner"), f.IdOwner).BindText(QStringLiteral("table"), table)
                .BindText(QStringLiteral("field"), newField);
        }
        // Both statements use these four parameters; :now fills `date_upd` in the update and
        // `date_ins` in the insert.
        q.Bind(QStringLiteral("read"), f.Read ? 1 : 0).Bind(QStringLiteral("write"), f.Write ? 1 : 0)
            .BindText(QStringLiteral("now"), now).Bind(QStringLiteral("author"), author);
        q.Exec();
    }
}

}  // namespace admin
