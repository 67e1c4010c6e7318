// The journal rows of several operations of one change, written as one statement.
#pragma once

#include "database/journal.h"

#include <vector>

class TDbSession;

// The rows TJournal::Write gives each operation, in their order, stamped with one time, as one statement of the
// change's transaction (one operation: TJournal::Write). Nothing while the session's journal is off; raises
// sql::Error on failure.
void WriteJournalRows(TDbSession& db, const std::vector<TJurOp>& ops);
