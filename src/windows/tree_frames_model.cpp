/*
 * Reads tree levels, checked values and key names from the database and turns them into nodes or
 * texts. For a check tree, ReadCheckTreeTable first finds out whether the table is an enumeration
 * and whether it has folders; ReadCheckTreeLevel then needs that result to choose its statement
 * and reads one level per call. Both tree readers use RowsWithChildren to mark the nodes that have
 * children with one grouped query instead of one per node. Nothing is kept between calls, so the
 * caller holds the table information and the ids.
 */
#include "windows/tree_frames_model.h"

#include "database/db_session.h"
#include "database/lookups.h"
#include "database/table_catalog.h"

QString CheckTreeNameColumn(const QString& table) {
    return table.compare(QLatin1String("users"), Qt::CaseInsensitive) == 0 ? QStringLiteral("UserName")
                                                                          : QStringLiteral("Name");
}

QStringList CheckTreeChildrenSql(const QString& table, bool isList, bool withFolders, const QString& nameColumn,
                                 const QString& filter) {
    // The enumeration is tested first, so withFolders has no effect on it. The table name is put
    // into the text in lower case and quoted, while the alias and the parent stay parameters for
    // the caller to bind.
    QStringList lines;
    if (isList) {
        lines << QStringLiteral("select * from `listings`") << QStringLiteral("where `alias`=:alias");
    } else if (withFolders) {
        lines << QStringLiteral("select `id`, %1, `isfolder`, `parent` from %2").arg(sql::QuoteName(nameColumn), sql::QuoteName(table.toLower()))
              << QStringLiteral("where `parent`=:parent");
    } else {
        // A table without folders: all its rows at one level.
        lines << QStringLiteral("select `id`, %1 from %2").arg(sql::QuoteName(nameColumn), sql::QuoteName(table.toLower()))
              << QStringLiteral("where 1=1");
    }
    // The filter is joined with "and", so it must be a bare condition, and every branch above must
    // end in a where clause. That is why the table without folders has "where 1=1".
    if (!filter.trimmed().isEmpty()) lines << QStringLiteral("and ") + filter;
    lines << QStringLiteral("order by %1").arg(sql::QuoteName(nameColumn));
    return lines;
}

// The inner select finds the rows directly under the parent, the outer one counts the rows below
// each of them. If rows 7 and 8 stand under parent 5 and two rows have parent 7, the result is
// {7}. The folder condition limits the inner rows, not the children that are counted.
std::set<qint64> RowsWithChildren(TDbSession& dm, const QString& table, int parent, bool foldersOnly) {
    auto counts = dm.OpenRead(
        {QStringLiteral("select `parent`, count(*) as `ChildCount` from %1").arg(sql::QuoteName(table.toLower())),
         QStringLiteral("where `parent` in (select `id` from %1 where `parent`=:parent").arg(sql::QuoteName(table.toLower())) +
             (foldersOnly ? QStringLiteral(" and `isfolder`<>2)") : QStringLiteral(")")),
         QStringLiteral("group by `parent`")},
        {{QStringLiteral("parent"), parent}});
    std::set<qint64> out;
    for (counts->First(); !counts->Eof(); counts->Next())
        if (counts->AsInteger("ChildCount") > 0) out.insert(counts->AsInteger("parent"));
    return out;
}

ModelResult<TCheckTreeTable> ReadCheckTreeTable(TDbSession& dm, const QString& table) {
    TCheckTreeTable info;
    try {
        TTableCatalog(dm).RetTableInfo(table, info.Files);
        // An enumeration keeps WithFolders at its default of true, so code that uses the flag must
        // test IsList() first.
        if (!info.IsList()) {
            // "limit 0" returns the columns without any rows, which is enough to see whether both
            // folder columns exist.
            auto columns = dm.OpenRead({QStringLiteral("select * from %1 limit 0").arg(sql::QuoteName(table.toLower()))});
            info.WithFolders = columns->HasField(QStringLiteral("isfolder")) && columns->HasField(QStringLiteral("parent"));
        }
    } catch (const sql::Error& e) {
        return {WriteResult::Refusal(e.Message()), info};
    }
    return info;
}

ModelResult<QList<TTreeRow>> ReadCheckTreeLevel(TDbSession& dm, const QString& table, const TCheckTreeTable& info,
                                                const QString& filter, qint64 parent) {
    return Attempt([&] {
        QList<TTreeRow> level;
        const QString name = CheckTreeNameColumn(table);
        const bool list = info.IsList();
        QVariantMap params;
        // An enumeration without an alias of its own is looked up under the table's name.
        if (list) params.insert(QStringLiteral("alias"), info.Files.Alias.isEmpty() ? table : info.Files.Alias);
        else params.insert(QStringLiteral("parent"), parent);
        auto ds = dm.OpenRead(CheckTreeChildrenSql(table, list, info.WithFolders, name, filter), params);
        // Folders with children of their own: one count for the level.
        std::set<qint64> withChildren;
        // An empty level and a table without folders need no count. In a table without folders all
        // nodes therefore have no children, and the same rows come back for any parent.
        if (!list && info.WithFolders && !ds->IsEmpty()) withChildren = RowsWithChildren(dm, table, int(parent), true);
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const qint64 id = ds->AsInteger("id");
            // Only an `isfolder` of 1 makes a folder, while the count above leaves out only 2. A
            // row with another value, such as 0, can have children without being a folder.
            const bool folder = !list && info.WithFolders && ds->AsInteger("isfolder") == 1;
            level.append({id, ds->AsString(name), withChildren.count(id) > 0, folder});
        }
        return level;
    });
}

ModelResult<QString> ReadCheckedValues(TDbSession& dm, const QString& field, const QString& from,
                                       const QList<qint64>& ids) {
    return Attempt([&] {
        QString out;
        // One query per id keeps the order and the repeats of the list, so each value can be
        // matched to its id by position. For the ids 4, 9, 4 with row 9 gone, the result has the
        // form "a,,a,".
        for (qint64 id : ids) {
            auto ds = dm.OpenRead({QStringLiteral("select %1 from %2").arg(sql::QuoteName(field), sql::QuoteName(from)),
                                   QStringLiteral("where `id`=:id")},
                                  {{QStringLiteral("id"), id}});
            out += (ds->IsEmpty() ? QString() : ds->AsString(0)) + QLatin1Char(',');
        }
        return out;
    });
}

sql::Statement PickedHousesSql(const QList<int>& ids) {
    sql::Statement s;
    QStringList parts;
    for (int id : ids) {
        // The number is the count of parts so far, so ids 12 and 40 become :house0 and :house1,
        // and a repeated id still gets its own parameter. An empty list would leave the where
        // clause without a condition, so callers must not pass one.
        const QString name = QStringLiteral("house%1").arg(parts.size());
        parts << QStringLiteral("`id`=:") + name;
        s.params.insert(name, id);
    }
    s.lines << QStringLiteral("select `id`, `street`, `home`, `home_alpha` from `houses`")
            << QStringLiteral("where ") + parts.join(QStringLiteral(" or "))
            << QStringLiteral("order by `street`, `home`, `home_alpha`;");
    return s;
}

ModelResult<QList<TTreeRow>> ReadPickedHouses(TDbSession& dm, const QList<int>& ids) {
    return Attempt([&] {
        QList<TTreeRow> level;
        // No picked houses means no nodes and no query, since PickedHousesSql needs at least one
        // id.
        if (ids.isEmpty()) return level;
        const sql::Statement houses = PickedHousesSql(ids);
        auto ds = dm.OpenRead(houses.lines, houses.params);
        // The nodes follow the address order, not the order of ids. A repeated id gives one node
        // and a missing house none, so the list can be shorter than ids. House 12 with the letter
        // "a" ends in "12a".
        for (ds->First(); !ds->Eof(); ds->Next())
            level.append({ds->AsInteger("id"),
                          ds->AsString("street") + QLatin1Char(' ') + ds->AsString("home") + ds->AsString("home_alpha"),
                          false, false});
        return level;
    });
}

ModelResult<QList<TTreeRow>> ReadSectorLevel(TDbSession& dm, qint64 parent) {
    return Attempt([&] {
        QList<TTreeRow> level;
        auto ds = dm.OpenRead({QStringLiteral("select `id`, `name`, `isfolder`, `parent` from `sector`"),
                               QStringLiteral("where `parent`=:parent")},
                              {{QStringLiteral("parent"), parent}});
        // Which of the new nodes have children of their own: one count per level.
        std::set<qint64> withChildren;
        // Here every row of the level is asked for children, whatever its `isfolder`, unlike in
        // the check tree.
        if (!ds->IsEmpty()) withChildren = RowsWithChildren(dm, QStringLiteral("sector"), int(parent), false);
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const qint64 id = ds->AsInteger("id");
            level.append({id, ds->AsString("name"), withChildren.count(id) > 0, ds->AsInteger("isfolder") == 1});
        }
        return level;
    });
}

ModelResult<QStringList> ReadKeyNames(TDbSession& dm, bool houses, const QList<int>& ids) {
    // The list stands outside the try so that a refusal can carry it: if the third name fails, the
    // first two are returned with the error.
    QStringList names;
    try {
        const QString table = houses ? QStringLiteral("houses") : QStringLiteral("sector");
        for (int id : ids) names << TLookups(dm).FindName(id, table);
    } catch (const sql::Error& e) {
        return {WriteResult::Refusal(e.Message()), names};
    }
    return names;
}
