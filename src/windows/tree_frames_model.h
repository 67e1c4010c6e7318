// What the check-tree frame and the key frame read from the base, apart from their widgets: the rows of a level
// of their trees and the values of the checked rows. Each read gives a result the frame shows; the frames hold no
// try of their own.
#pragma once

#include "database/model_result.h"
#include "database/structure_types.h"
#include "platform/sql.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <set>

class TDbSession;

// A node of a frame's tree as read (the frame gives it its picture).
struct TTreeRow {
    qint64 Id = 0;
    QString Text;
    bool HasChildren = false;
    bool Folder = false;
};

// ---- the check tree

// The statement lines that read the children of a parent of a table: for an enumeration (a `files` type "list")
// the values of its alias in `listings` (":alias"), otherwise the rows whose `parent` is the parameter :parent,
// then the filter (a condition the form's designer wrote) and the order by the name column.
QStringList CheckTreeChildrenSql(const QString& table, bool isList, bool withFolders, const QString& nameColumn,
                                 const QString& filter);
// The name column: "UserName" for `users`, "Name" for every other table.
QString CheckTreeNameColumn(const QString& table);

// The ids among the rows of Table under Parent that have rows of their own under them (one count for the
// level); with foldersOnly, only rows that are no element (`isfolder` other than 2) are asked. Table is a
// checked name. Throws sql::Error.
std::set<qint64> RowsWithChildren(TDbSession& dm, const QString& table, int parent, bool foldersOnly);

// The table of a check tree: its `files` settings and whether its rows have folders (`isfolder` and `parent`).
struct TCheckTreeTable {
    TFiles Files;
    bool WithFolders = true;
    bool IsList() const { return Files.Type.compare(QLatin1String("list"), Qt::CaseInsensitive) == 0; }
};
// Reads them for a checked table name. Refused with the server's text; its detail is what was read until then.
ModelResult<TCheckTreeTable> ReadCheckTreeTable(TDbSession& dm, const QString& table);
// The rows (or an enumeration's values) under Parent, by the name column, with the designer's filter.
ModelResult<QList<TTreeRow>> ReadCheckTreeLevel(TDbSession& dm, const QString& table, const TCheckTreeTable& info,
                                                const QString& filter, qint64 parent);
// The column Field (a checked name) of the rows of those ids in From, in order, each followed by "," (empty for a
// row that is gone).
ModelResult<QString> ReadCheckedValues(TDbSession& dm, const QString& field, const QString& from,
                                       const QList<qint64>& ids);

// ---- the key frame

// The query of the picked houses (id, street, home, home_alpha in the order of the address): "`id`=:house<n>" per
// id, joined by " or ", each id bound.
sql::Statement PickedHousesSql(const QList<int>& ids);
// The picked houses of those ids as nodes, by address.
ModelResult<QList<TTreeRow>> ReadPickedHouses(TDbSession& dm, const QList<int>& ids);
// The sectors under Parent (table `sector`).
ModelResult<QList<TTreeRow>> ReadSectorLevel(TDbSession& dm, qint64 parent);
// The names of those houses (else sectors), in order. Refused with the server's text; its detail is the names read
// until then.
ModelResult<QStringList> ReadKeyNames(TDbSession& dm, bool houses, const QList<int>& ids);
