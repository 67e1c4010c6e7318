// The value text of the value-list grid: a small table kept in one text column of a record. Rows end with ";",
// the cells of a row are separated by ",", in the order of the column kinds ("3,100,12;5,50,0;" with the kinds
// SERVICES, PROC, PRICE).
//
// Column kinds (compared without case): SERVICES a service id, ORG an organisation id, PRICE a tariff id, PROC a
// percentage, VALUE a text the row editor does not edit.
#pragma once

#include "database/model_result.h"

#include <QString>
#include <QStringList>
#include <vector>

class TDbSession;

// The kinds of a ","-list (a "," is added when the list does not end with one), upper-cased.
QStringList ColumnKinds(const QString& items);
// The rows of a value text: one per ";".
QStringList ValueRows(const QString& text);
// The value text without row Row (1-based), every other row followed by ";".
QString DeleteValueRow(const QString& text, int row);
// The value text with rows A and B (1-based) swapped.
QString SwapValueRows(const QString& text, int a, int b);

// What the row editor chose.
struct TStringEditChoice {
    int Service = 0;   // 0: none
    int Org = 0;
    int Price = 0;     // 0: none
    QString Percent;
};
// The row text the row editor builds over the kinds in order: SERVICES the service, ORG the organisation, PRICE
// the tariff or 0, PROC the percentage; a column the editor has no field for (VALUE or an unknown kind) keeps
// its cell of the edited row (empty for a new row), so later cells stay in their columns.
QString EditorRowText(const QStringList& kinds, const TStringEditChoice& choice, const QString& oldRow);
// What the row editor does with its row: inserts it before the current row, or changes the current row.
enum class TRowEditMode { Insert, Change };
// The value text after the row editor: Change replaces row Row, Insert puts the row before row Row (appended when
// the text has fewer rows).
QString ApplyEditorRow(const QString& text, TRowEditMode mode, int row, const QString& rowText);

// ---- the row editor's lists (each refused with the server's text when it cannot be read)

// One entry of a list of the row editor: the row's id and the text shown.
struct TRowEditEntry {
    int Id = 0;
    QString Text;
};
// The services that are charged (`flag_nac` "1"), by name.
ModelResult<std::vector<TRowEditEntry>> ChargedServiceEntries(TDbSession& dm);
// The organisations, by name.
ModelResult<std::vector<TRowEditEntry>> OrganisationEntries(TDbSession& dm);
// The tariff query of the row editor: the tariffs of a service with their values of the working month (":month"
// is "yyyy-mm", ":service" the service id).
QStringList ServiceTariffsSql();
// The entry of one tariff in the tariff list: the value with five decimals, " ¦ " and the tariff's name.
QString TariffEntryText(double value, const QString& name);
// The tariffs of a service with their values of the month ("yyyy-mm"), as TariffEntryText shows them.
ModelResult<std::vector<TRowEditEntry>> ServiceTariffEntries(TDbSession& dm, const QString& month, int service);

// What a cell of that kind shows for its stored text (an id): the name of a service, an organisation or a tariff;
// the text as stored for PROC, VALUE and kinds of no meaning here. Refused with the server's text when the name
// cannot be read.
ModelResult<QString> CellText(TDbSession& dm, const QString& kind, const QString& value);
