/*
 * Both overloads open the dataset inside Attempt, which turns a throw into a refused result.
 */
#include "database/read_rows.h"

#include "database/db_session.h"

ModelResult<std::unique_ptr<sql::Dataset>> ReadRows(TDbSession& dm, const QStringList& lines, const QVariantMap& params) {
    return Attempt([&] { return dm.OpenRead(lines, params); });
}

ModelResult<std::unique_ptr<sql::Dataset>> ReadRows(TDbSession& dm, const std::function<sql::Statement()>& statement) {
    return Attempt([&] {
        // Made inside the lambda: called before Attempt, its exceptions would reach the caller.
        const sql::Statement s = statement();
        return dm.OpenRead(s.lines, s.params);
    });
}
