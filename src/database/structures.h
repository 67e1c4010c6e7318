// The writing side of table structures: the structure text of a column list (read back by
// the data module's ReadStrucDbList), and the one builder of the DDL statements the administration runs (CREATE TABLE,
// ALTER TABLE clauses on columns and indexes, DROP TABLE). Pure functions: nothing here touches the server.
//
// Every name that enters a statement is checked (IsColumnName: an identifier of at most 64 characters) and
// back-quoted through sql::QuoteName; a name that fails the check raises sql::Error(sql::kBadName) before any
// text is built. Values are escaped by ColumnDefSQL or bound (the table comment is the parameter ":comment").
#pragma once

#include "common/field_types.h"
#include "database/structure_types.h"

#include <QString>
#include <QStringList>

// ---- structure texts

// One line of the structure text: the pairs "Name", "Caption", "Type", "Len", then "Dec" (above 0), "Ref",
// "Comment", "Style", "Default" (when not empty), "Periodic", "Unsigned", "Lock", "Clear" (as "y" when set),
// each a quoted key, "=" and a quoted value, joined by Separator and ended by ";". The format has no escape for a
// double quote, so one inside a value is written as an apostrophe.
QString StrucDbLine(const TStrucDb& field, const QString& separator = QStringLiteral(","));
// The lines of a column list, in its order.
QStringList StrucDbLines(const TArrStrucDb& fields, const QString& separator = QStringLiteral(","));
// A text fit for a quoted value of a metadata text: every double quote becomes an apostrophe.
QString StrucValueText(const QString& text);

// ---- DDL

namespace ddl {

// A name the builder accepts: an identifier (Latin letters, then letters, digits and "_") of at most 64
// characters.
bool IsColumnName(const QString& name);
// The name back-quoted; sql::Error(sql::kBadName) unless IsColumnName.
QString Name(const QString& name);
// An index's columns ("code,name", a column may carry a prefix length "name(10)"), each checked and back-quoted,
// joined by ",".
QString IndexColumns(const QString& columns);

// CREATE TABLE of the table (its name lower-cased) with one definition per field (the name lower-cased and its
// ColumnDefSQL), then the index definitions, one line each, then
// ") ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT=:comment" (the comment is bound by the caller). Refuses
// (sql::Error) a bad table, column or index name and a field whose type gives no definition.
QStringList CreateTable(const QString& table, const TArrStrucDb& fields, const TArrIndexTable& indexes);
// The index definition inside CREATE TABLE: "PRIMARY KEY (...)" for the key name primary (any case),
// "UNIQUE KEY `name` (...)" for a unique one, "KEY `name` (...)" otherwise.
QString IndexDefinition(const TIndexTable& index);

// ALTER TABLE clauses (the field's name lower-cased).
// "add `name` <definition>", with " after `after`" when After is not empty.
QString AddColumn(const TStrucDb& field, const QString& after);
// "change `old` `name` <definition>": a new definition, or a rename when Old differs.
QString ChangeColumn(const QString& oldName, const TStrucDb& field);
QString DropColumn(const QString& name);
// "add [unique] index `name` (columns)", "drop index `name`".
QString AddIndex(const QString& name, const QString& columns, bool unique);
QString DropIndex(const QString& name);
// One statement of all clauses: "ALTER TABLE `table` " + the clauses joined by ", ". Empty clauses are refused.
QString AlterTable(const QString& table, const QStringList& clauses);
QString DropTable(const QString& table);

// The start's structure upgrade of a column the program wants (wanted[index], its server type, length, decimals,
// nullability and default as the upgrade lists them): "alter table `t` add COLUMN `c` <type>..." when add, else
// "... CHANGE COLUMN `c` `c` <type>...", placed after the wanted column before it ("after `b`;").
QString UpgradeColumn(const QString& table, const TArrStrucDb& wanted, int index, bool add);
// A text column made varchar(width) not null default '' keeping its name as the server spells it.
QString WidenTextColumn(const QString& table, const QString& column, int width);

}  // namespace ddl
