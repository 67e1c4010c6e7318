// Re-sorting the rows a list already holds, in the order the server's ORDER BY gives them: texts by the server's
// cp1251_general_ci collation (case-insensitive Russian and Latin letters, trailing blanks ignored), numbers by
// value, dates and times by their stored text, NULL before any value. A list of a hundred thousand rows is
// re-sorted this way in a fraction of the time a new request takes.
#pragma once

#include "platform/sql.h"

#include <QByteArray>
#include <QStringList>

// Orders the rows by the ORDER BY items (field names of the rows, written plain, as "m.<field>" or back-quoted),
// each ascending or descending; rows that compare equal keep their order. False, the rows untouched, when an item
// is no field of the rows (an expression only the server can evaluate).
bool SortRowsLikeServer(sql::Dataset& rows, const QStringList& items, const QList<bool>& descending);
