// Field rights: a rights set may refuse reading or writing single fields of a table, one row of `accessf` per
// rights set, table and field (for named constants the table is "constant" and the field the constant's alias).
// No row means both rights. The two routines run on a connection inside their caller's transaction, so the
// constant and its field rights are written as one change.
#pragma once

#include <QList>
#include <QString>

namespace sql {
class Connection;
}

struct TAccessField {
    QString IdAccessF;  // `accessf`.`id` of the set's row; empty when the set has none
    int IdOwner = 0;    // `access`.`id`
    QString RightsName;
    QString Table;
    QString Field;
    bool Exists = false;
    bool Read = true;
    bool Write = true;
    bool ReadLoaded = true;
    bool WriteLoaded = true;

    bool ChangedSinceLoad() const { return Read != ReadLoaded || Write != WriteLoaded; }
};
using TArrAccessField = QList<TAccessField>;

namespace admin {

// One entry per rights set (ordered by the set's id) with the set's row for that table and field, matched without
// letter case. Throws sql::Error.
void LoadFieldRights(sql::Connection& c, const QString& table, const QString& field, TArrAccessField& list);

// Writes the entries whose rights changed since they were loaded: the set's row is updated in place, a set without
// one gets a row. OldField is the field name the rows were loaded under; when the caller renamed the field
// (a constant's alias), every set's row of the old name moves to NewField first. Matching ignores letter case.
// The list is left as it is, so a caller whose transaction fails later can save it again. Throws sql::Error; the
// caller's transaction then rolls everything back.
void SaveFieldRights(sql::Connection& c, const QString& table, const QString& oldField, const QString& newField,
                     const TArrAccessField& list, int author, const QString& now);

}  // namespace admin
