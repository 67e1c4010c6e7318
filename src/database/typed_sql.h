// The guard of SQL text a user types: the register's filter, and the SQL a script's table built-ins send
// (QUERY, SELECT, LOCATE, FIND, the counts) when the script runs read-only for a user above level 1.
//
// Two parts. A refusal read from the text's words, before anything reaches the server: no function that stalls
// the server or reads its files, no writing or loading of files, no other database, and no table the user may not
// read (for a user above level 1 never `users` or `access`). And a read-only run on the connection: a read-only
// transaction, so nothing the text reaches can write, and a statement time limit kept by the server, so a
// statement left behind by a client that was killed stops by itself.
#pragma once

#include "common/interface_items.h"

#include <QString>
#include <QStringList>

#include <functional>

class TDMform;
namespace sql {
class Connection;
}

namespace typedsql {

// Whether the character opens a quoted text or a back-quoted name.
bool IsQuote(QChar c);
// The position of the quote that closes the quoted text or name opening at i (a doubled quote or a backslash
// escape stays inside it); the text's size when it is not closed.
qsizetype ClosingQuote(const QString& text, qsizetype i);
// The words of an SQL text in lower case: names and keywords outside quoted texts, back-quoted names as the
// name they hold.
QStringList SqlWords(const QString& text);

// What typed SQL may reach: the user's rights, whether the user is above level 1, and the names of the base's
// tables and of the server's databases (lower case), with the base's own name.
struct TRights {
    bool Restricted = false;  // a user above level 1: `users` and `access` are never readable
    TArrAccess Rights;
    QStringList Tables;
    QStringList Databases;
    QString Database;
};
// Reads the rights of the logged-in user and the names from the server.
TRights ReadRights(TDMform& dm);

// Why the typed SQL text may not run; empty when it may. What names the text: "Фильтр" or "Запрос". Words are
// taken outside quoted texts; a back-quoted name is the word it holds.
QString Refusal(const QString& text, const TRights& rights, const QString& what);

// The statement time limit of a read-only run in seconds: the setting "report.maxstatementtime", 60 when unset
// or not a positive number.
double TimeLimit();

// The run itself is sql::ReadOnlyTransaction (platform/sql.h), under TimeLimit and with Refusal as its check.

}  // namespace typedsql
