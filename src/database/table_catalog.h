// The table catalogue: the descriptions of the base's tables. The structure texts of the table registry
// (`files`) read into column lists, column lookups in such a list, the columns and indexes of a table as the
// server reports them, the registry rows, and the tables offered in combo boxes. It keeps no state of its own
// beyond the session it reads through, so a routine may make one where it needs it: TTableCatalog(db).
#pragma once

#include "common/field_types.h"
#include "database/structure_types.h"

#include <QString>
#include <QStringList>

class TDbSession;

class TTableCatalog {
public:
    explicit TTableCatalog(TDbSession& db) : db_(db) {}

    // Structure texts of the registry: one column a line, pairs "Key"="value" ended by ";". Only quoted text
    // counts. ReadStrucEntry reads one line into Field (reset first); true when the line ended with ";".
    static bool ReadStrucEntry(const QString& line, int index, TStrucDb& field);
    // Reads a structure text: Filter 0 every column, 1 all but the standard columns, 2 only Periodic ones.
    static void ReadStrucDbList(const QStringList& lines, int filter, TArrStrucDb& fields);
    static void ReadStrucDbList(const QString& text, int filter, TArrStrucDb& fields);
    // 1 the column is missing, 2 it has another type, 3 a shorter length or other decimals, 0 as wanted;
    // an empty TypeLetter gives 0 as soon as the name is found. A later entry of the same name decides.
    static int FindRec(const TArrStrucDb& struc, const QString& column, const QString& typeLetter, int len, int dec);
    // Copies the description of a column into Info; Info.Name is "*" when the column is not in the list.
    static void FindInfoRec(const TArrStrucDb& struc, const QString& column, TStrucDb& info);
    // Fills TypeLetter, Len and Dec from SqlType and returns the letter.
    static QString RetDbaseType(TStrucSQL& column);

    // Columns from the server (a statement that fails raises sql::Error).
    int FindRecSQL(const QString& table, const QString& field);
    void TableToStrucArray(const QString& table, TArrStrucDb& struc);
    QString TableToStruc(const QString& table, const QString& kind);
    int ColumnsToArray(TArrStrucSQL& columns, const QString& table, bool markClear);
    // The database holds a table of exactly that name.
    bool IsTable(const QString& name);
    // The table's columns from the server's column catalogue, as the structure upgrade compares them: Type the
    // bare type name in lower case ("int"), Len the display width or character length, Dec the decimals,
    // Nullable, Unsigned, and Default written as a statement writes it: a text, date or time default in single
    // quotes ("''", "'0000-00-00'"), a number or CURRENT_TIMESTAMP as it stands, empty when there is none.
    void ServerColumns(const QString& table, TArrStrucDb& columns);
    // The table's indexes in the server's order, columns joined by ",".
    void TableIndexes(const QString& table, TArrIndexTable& indexes);

    // The registry.
    QString ReadStrucTable(const QString& alias);
    void RetTableInfo(const QString& alias, TFiles& info);
    // A new registry row written by the user Author.
    void InsertFiles(const TFiles& info, int author);
    QString RetIdObj(const QString& kind);
    QString GetCommentTable(const QString& alias);
    void InitListFiles(TComboValues& combo, const QString& exceptAlias);
    void InsertObject(TComboValues& combo);

private:
    TDbSession& db_;
};
