// The list filter's decisions without widgets: one condition of the filter, the condition made from a field's
// editor, the line the condition list shows, the group caption of a field's editor, and the where text on the
// alias `m` that the filtered list window adds to its query.
#pragma once

#include "common/field_types.h"
#include "database/model_result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TDbSession;

// One condition of the list filter.
struct TFilter {
    bool Active = true;
    QString Connector = QStringLiteral("and");  // "and" or "or"; ignored for the first condition
    QString Group = QStringLiteral("o");        // "(" opens a group before it, ")" closes one after it, "o" none
    QString Field;
    QString Caption;
    QString Type;        // the field's type letter: C, N, D, DT, L...
    QString Reference;   // the referenced table, lower-case; empty for none
    QString Operator = QStringLiteral("=");  // "=", ">", "<", ">=", "<=", "<>"
    QString Mode;        // text: exact, left, right, substr; dates: date, year, month, day; else empty
    QString Marker = QStringLiteral("parm");
    bool CaseInsensitive = false;
    QString KeyValue;    // a reference field: the key of the chosen row
    QString Value;       // the value as text ("yyyy-mm-dd" for a date, "Yes"/"No" for a logical field)
};
using TArrFilter = QList<TFilter>;

// The where text of the active conditions, on alias `m`. Typed texts stand escaped between double quotes, so a
// quote or backslash in a value compares as itself; a value that must stand bare (a logical, a number, a year
// or month or day of a date, a reference key) is written bare only when it is a number, otherwise as a quoted
// text. Field names are written bare when they are plain names, else back-quoted.
QString BuildFilterWhere(const TArrFilter& filters);

// The operators of the operator box, in order.
const QStringList& FilterOperators();

// What a field's editor holds when a condition is added.
struct TFilterInput {
    TStrucDb Field;
    QString Connector;   // "and" / "or"
    QString Operator;
    int ModeIndex = 0;   // text: exact, left, right, substr; dates: date, year, month, day
    bool CaseInsensitive = false;
    QString Value;       // the working value
    QString KeyValue;    // the reference drop-down's key
};
// The condition Add appends: the mode only for text and date fields; a logical value other than "0" and "No"
// becomes "Yes", else "No"; the key only for a reference field.
TFilter MakeFilter(const TFilterInput& in);

// The lines of the condition list: [mode "("] caption [")"] " " operator " " value, the mode shown for the text
// modes left, right and substr and the date modes year, month and day; texts and reference values in double
// quotes, dates compared as dates in braces, a logical value and the connector of a condition through Caption
// (the text of a language key); the connector appended to the line before it after a blank.
QStringList FilterLines(const TArrFilter& filters, const std::function<QString(const QString&)>& caption);

// The group caption of a field's editor: "<caption> ( <<name>> <type><length>[.<decimals>] )".
QString FilterFieldTitle(const TStrucDb& field);

// The statement that tests a where text: the count of the table's rows it selects.
QString FilterCountText(const QString& table, const QString& where);
// The table a filter is made for: its name and the fields of its structure text (Structured false when the table
// has none). Refused with the server's text.
struct TFilterTable {
    QString Name;
    bool Structured = false;
    TArrStrucDb Fields;
};
ModelResult<TFilterTable> ReadFilterTable(TDbSession& dm, const QString& table);
// The count of the table's rows a where text selects; shown already without a connection (the session's message),
// refused with the server's text when the statement fails.
ModelResult<qint64> FilterRowCount(TDbSession& dm, const QString& table, const QString& where);

// One value of a reference field's list: the text shown and the value the condition compares.
struct TFilterRefEntry {
    QString Text;
    QString Key;
};
// The values of a reference field's table (an enumeration's values by code, another table's rows by id), by name
// (houses by street, number and letter; users by user name). Refused with the server's text.
ModelResult<QList<TFilterRefEntry>> FilterReferenceEntries(TDbSession& dm, const QString& ref);
