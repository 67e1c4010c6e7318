// The rows of a window's list read through a result: the list widgets that hold their rows themselves (the account
// list, the work lists) get them here and hold no try of their own.
#pragma once

#include "database/model_result.h"
#include "platform/sql.h"

#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

class TDbSession;

// The rows of the statement: done with them; refused with the server's text.
ModelResult<std::unique_ptr<sql::Dataset>> ReadRows(TDbSession& dm, const QStringList& lines,
                                                    const QVariantMap& params = {});
// The same for a statement made at the call (what making it throws is refused too).
ModelResult<std::unique_ptr<sql::Dataset>> ReadRows(TDbSession& dm, const std::function<sql::Statement()>& statement);
