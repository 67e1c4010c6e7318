// The lists of the command catalogue that come from the database: the objects of a kind and the views or
// forms of a table, as the item property dialog offers them. The statements run on the database
// session's connection; a database error propagates as sql::Error, the list keeping the rows read so far.
#pragma once

#include "common/interface_items.h"
#include "database/structure_types.h"

#include <QString>

class TDbSession;

// Fills the list for the kind (compared without case): "system" the system commands with their translated
// captions; "file" the user tables; "report" the reports that are not register templates; "interface" the
// launcher windows. Captions are the rows' names, values their aliases in lower case. Any other kind leaves
// the list empty.
void InitListObjects(TDbSession& dm, TComboValues& combo, const QString& kind);
// Fills the list with the list views ("list") or the edit forms ("edit") of a table: caption the name and the
// lower-cased alias in brackets, value the lower-cased alias. Any other command leaves the list empty.
void InitListViews(TDbSession& dm, TComboValues& combo, const QString& table, const QString& command);

// The rights list of a rights set (`access`.`info` of the row; set 0 is read as 1). A set without a row gives a
// list that refuses everything (a user pointing at a deleted set gets no rights). A failed read is shown and gives
// that list too, so a database error never widens a user's rights.
TArrAccess LoadRights(TDbSession& dm, int setId);
// The `menu` and `panel` texts of a menu set; both empty when the row does not exist. A failed read is shown and
// gives empty texts.
void ReadInterfaceSet(TDbSession& dm, int setId, QString& menu, QString& panel);
// The id of the list view (`forml` row) of a table and view alias, both bound; 0 when there is none. A database
// error raises sql::Error.
int FindListView(TDbSession& dm, const QString& table, const QString& alias);
