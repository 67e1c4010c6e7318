// What the report filter reads from the base apart from its widgets: the registered tables it offers.
#pragma once

#include "database/model_result.h"

#include <QString>

#include <vector>

class TDbSession;

// A registered table as the filter offers it: its name, and its alias in lower case.
struct TReportFilterTable {
    QString Name;
    QString Alias;
};
// The tables of `files` by name. Refused with the server's text.
ModelResult<std::vector<TReportFilterTable>> ReadReportFilterTables(TDbSession& dm);
