// The values the table-structure routines hand out: a column and an index as the server reports them, a row of
// the table registry, and the items and keys of a combo box.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <vector>

// One column as the server reports it in "SHOW columns".
struct TStrucSQL {
    QString Field;
    QString TypeLetter;
    QString SqlType;   // the full type as reported: "decimal(10,2) unsigned"
    QString Null;      // "YES" / "NO"
    QString Key;       // "PRI", "UNI", "MUL" or empty
    QString DefValue;  // the default as reported; empty also when there is none (see HasDefault)
    QString Extra;     // "auto_increment"...
    bool Clear = false;
    int Len = 0;
    int Dec = 0;
    bool HasDefault = false;  // the server reports a default (an empty text default counts)
};
using TArrStrucSQL = std::vector<TStrucSQL>;

// One index of a table, in the order the server lists them.
struct TIndexTable {
    QString Table;
    QString KeyName;    // "PRIMARY" for the primary key
    QString Columns;    // the indexed columns joined by "," without blanks
    QString IndexType;  // as the server reports it ("BTREE")
    QString Comment;
    bool Unique = false;
    bool System = false;  // a system index that the structure designer leaves alone
};
using TArrIndexTable = std::vector<TIndexTable>;

// One row of the table registry `files`.
struct TFiles {
    QString Type;
    QString Alias;  // empty after RetTableInfo: the table is not registered
    QString Name;
    QString Synonym;
    QString CodeUse;
    QString CodeAuto;
    QString NameKey;
    QString TypeKey;
    quint16 LenKey = 0;
    QString CodeSimbol;
    QString InitKey;
    QString Ref;
    QString System;
    QString DateMode;
    QString Structure;
    QString Comment;
};

// The items (texts shown) and values (keys) of a combo box, in order; a window copies them into its control.
struct TComboValues {
    QStringList Items;
    QStringList Values;
    void Clear() {
        Items.clear();
        Values.clear();
    }
};
