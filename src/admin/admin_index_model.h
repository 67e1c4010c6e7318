// The index editing of the table designer apart from its widgets: the name a new index proposes, which names and
// column lists are valid, and the statements that add, rebuild and drop an index of the designed table. Every
// change is one ALTER TABLE built by the DDL builder (names checked and back-quoted); a rebuild keeps the index's
// uniqueness and drops and adds it in the same statement, so a rebuild the server refuses (duplicate values under
// a unique index) leaves the old index in place. After a change the index list is read from the server again.
#pragma once

#include "common/field_types.h"
#include "database/model_result.h"
#include "database/structure_types.h"
#include "database/write_exec.h"

#include <QList>
#include <QString>

class TDbSession;

namespace admin {

class TAdminRefModel;

// "Index" and the first number from 1 to 100 that no index of the list has (any case); "Index100" when all are.
QString NextIndexName(const TArrIndexTable& indexes);
// An identifier the builder accepts that no index of the list has (any case).
bool IndexNameValid(const QString& name, const TArrIndexTable& indexes);
// Every item of the comma list, trimmed, is a displayed field of the designer (any case); empty is invalid.
bool IndexColumnsValid(const QString& columns, const TArrStrucDb& fields, const QList<int>& order);
// The columns as the index stores them: items trimmed, joined by ",".
QString NormalizedColumns(const QString& columns);
// A new index is unique when its columns are exactly "code" (any case).
bool NewIndexUnique(const QString& columns);
// Whether OK of the edit panel is enabled: a new index needs a valid name and valid columns; an edited one valid
// columns that differ from its own.
bool IndexOkEnabled(bool isNew, const QString& name, const QString& columns, const TIndexTable* edited,
                    const TArrIndexTable& indexes, const TArrStrucDb& fields, const QList<int>& order);

// The statements (sql::Error for a name the builder refuses).
QString CreateIndexStatement(const QString& table, const QString& name, const QString& columns);
QString ChangeIndexStatement(const QString& table, const TIndexTable& index, const QString& columns);
QString DropIndexStatement(const QString& table, const QString& name);

// Reads the table's indexes with their system flags.
void LoadIndexes(TDbSession& dm, const QString& table, TArrIndexTable& indexes);
// Runs one index statement on the designer's table and reads the index list again; not Ok when either fails
// (Refused with the server's text, or Shown; the list is then unchanged).
WriteResult RunIndexChange(TDbSession& dm, TAdminRefModel& model, const QString& statement);

// The three changes of the edit panel and the list's delete: the statement built and run as RunIndexChange runs
// it. A name the builder refuses is Refused with kInvalidIndexName and the detail true (the name field's box);
// nothing is sent then.
inline const QString kInvalidIndexName = QStringLiteral("Invalid index name!");
ModelResult<bool> CreateIndex(TDbSession& dm, TAdminRefModel& model, const QString& name, const QString& columns);
ModelResult<bool> ChangeIndex(TDbSession& dm, TAdminRefModel& model, const TIndexTable& index, const QString& columns);
ModelResult<bool> DropIndex(TDbSession& dm, TAdminRefModel& model, const QString& name);

}  // namespace admin
