/*
 * Reads the registered tables in a single query, sorted by name, and returns them as name and
 * alias pairs wrapped in a result.
 */
#include "windows/report_filter_model.h"

#include "database/db_session.h"

ModelResult<std::vector<TReportFilterTable>> ReadReportFilterTables(TDbSession& dm) {
    return Attempt([&] {
        std::vector<TReportFilterTable> tables;
        // Lowering the alias here is what lets the filter window match it against its own lowered
        // alias.
        auto ds = dm.OpenRead({QStringLiteral("select `type`, Lower(`alias`) as `alias`, `name`, `name_key` from `files`"),
                               QStringLiteral("order by `name`")});
        for (ds->First(); !ds->Eof(); ds->Next())
            tables.push_back({ds->AsString(QStringLiteral("name")), ds->AsString(QStringLiteral("alias"))});
        return tables;
    });
}
