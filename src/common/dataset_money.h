// Money read from a dataset's cells: the server's decimal text as it arrived (Money::FromServerText), with no
// double on the way. A NULL cell, and a row out of range, read as 0.
#pragma once

#include "common/money.h"
#include "platform/sql.h"

// The cell of the current row.
inline Money MoneyOf(const sql::Dataset& ds, int index) { return Money::FromServerText(ds.AsBytes(index)); }
inline Money MoneyOf(const sql::Dataset& ds, const QString& field) { return Money::FromServerText(ds.AsBytes(field)); }
// The cell of any row (0-based), the cursor staying where it is (a grid paints rows this way); a row or column
// out of range reads as 0.
inline Money MoneyAt(const sql::Dataset& ds, int row, int index) {
    if (row < 0 || row >= ds.RecordCount() || index < 0) return Money();
    const auto& cells = ds.RawRow(row);
    if (static_cast<size_t>(index) >= cells.size() || !cells[static_cast<size_t>(index)]) return Money();
    return Money::FromServerText(*cells[static_cast<size_t>(index)]);
}
