// Result matrices of report algorithms: cells in order of creation, hash indexes for the lookups.
#include "database/result_matrices.h"

#include "common/text_helpers.h"

#include <utility>

// The four containers go together because the hashes hold positions in the two vectors; a position
// left behind would point at a missing or unrelated entry.
void TResultMatrices::Clear() {
    cells_.clear();
    cellAt_.clear();
    infoAt_.clear();
    infos_.clear();
}

// Absence is -1 because 0 is the position of the first cell.
int TResultMatrices::FindCell(const QString& name, const QString& keyX, const QString& keyY) const {
    return cellAt_.value(CellKey{name, keyX, keyY}, -1);
}

std::int32_t TResultMatrices::SumResults(const QString& name, const QString& keyX, const QString& keyY,
                                         const double* values, int count) {
    const int found = FindCell(name, keyX, keyY);
    if (found >= 0) {
        TMatrix& cell = cells_[static_cast<size_t>(found)];
        // Both bounds apply: a count of 7 reads five values, and a count of 2 leaves the last
        // three accumulators as they are.
        for (int k = 0; k < count && k < kValueCount; ++k) cell.Values[static_cast<size_t>(k)] += values[k];
        return found;
    }
    TMatrix cell;
    cell.Name = name;
    cell.KeyX = keyX;
    cell.KeyY = keyY;
    for (int k = 0; k < count && k < kValueCount; ++k) cell.Values[static_cast<size_t>(k)] = values[k];
    cells_.push_back(std::move(cell));
    const int position = static_cast<int>(cells_.size()) - 1;
    // The key is built from the parameters, since the local cell has been moved from. Cells are
    // appended or exchanged but not removed one by one, so a stored position stays right as long
    // as SwapCells updates it.
    cellAt_.insert(CellKey{name, keyX, keyY}, position);
    return position + 1;
}

// The pointer leads into infos_, so building another matrix's index or calling Clear can
// invalidate it.
const TResultMatrices::TInfoMatrix* TResultMatrices::Info(const QString& name) const {
    const int at = infoAt_.value(name, -1);
    return at < 0 ? nullptr : &infos_[static_cast<size_t>(at)];
}

// The matrix's index, built from its cells when it does not exist yet; a matrix without cells gets an empty
// index, which stays empty for the rest of the run.
TResultMatrices::TInfoMatrix& TResultMatrices::Index(const QString& name) {
    const int at = infoAt_.value(name, -1);
    if (at >= 0) return infos_[static_cast<size_t>(at)];
    TInfoMatrix info;
    info.Name = name;
    // Cells (A,X), (A,Y), (B,X) in this order get row and column 1/1, 1/2 and 2/1. Numbers start
    // at 1, which lets 0 from the hash lookups mean a key not met yet.
    for (TMatrix& cell : cells_) {
        if (cell.Name != name) continue;
        std::int32_t row = info.RowOf.value(cell.KeyX, 0);
        if (row == 0) {
            info.RowKeys.append(cell.KeyX);
            row = info.RowCount();
            info.RowOf.insert(cell.KeyX, row);
        }
        std::int32_t col = info.ColOf.value(cell.KeyY, 0);
        if (col == 0) {
            info.ColKeys.append(cell.KeyY);
            col = info.ColCount();
            info.ColOf.insert(cell.KeyY, col);
        }
        cell.Row = row;
        cell.Col = col;
    }
    infos_.push_back(std::move(info));
    infoAt_.insert(name, static_cast<int>(infos_.size()) - 1);
    return infos_.back();
}

namespace {

double ValueOf(const TResultMatrices::TMatrix& cell, int valueNo) {
    if (valueNo < 1 || valueNo > TResultMatrices::kValueCount) return 0;
    return static_cast<double>(cell.Values[static_cast<size_t>(valueNo - 1)]);
}

}  // namespace

double TResultMatrices::GetResults(const QString& name, std::int32_t row, std::int32_t col, int valueNo) {
    // Returning before Index matters: an empty index stored now would leave cells added later
    // without numbers.
    if (cells_.empty()) return 0;
    const TInfoMatrix& info = Index(name);
    // Row and column 0 name no cell: cells added after the index was built stay unreachable by number.
    if (row < 1 || row > info.RowCount() || col < 1 || col > info.ColCount()) return 0;
    // Numbers are turned back into keys for the lookup. A valid row and column may still have no
    // cell: with only (A,X) and (B,Y), row 1 and column 2 lead to (A,Y), which is absent.
    const int found = FindCell(name, info.RowKeys[row - 1], info.ColKeys[col - 1]);
    if (found < 0) return 0;
    const TMatrix& cell = cells_[static_cast<size_t>(found)];
    if (cell.Row != row || cell.Col != col) return 0;  // the cell was added after the index was built
    return ValueOf(cell, valueNo);
}

double TResultMatrices::GetResVal(const QString& name, const QString& keyX, const QString& keyY, int valueNo) {
    if (cells_.empty()) return 0;
    // The lookup goes by keys and needs no index; the call is made for its side effect, which
    // fixes the numbering at the first read, so a later reorder of cells no longer changes the row
    // numbers.
    Index(name);
    const int found = FindCell(name, keyX, keyY);
    return found < 0 ? 0 : ValueOf(cells_[static_cast<size_t>(found)], valueNo);
}

// There is no test for an empty list here, so asking for the count before the cells are added
// already fixes an empty index.
std::int32_t TResultMatrices::RowsResults(const QString& name) { return Index(name).RowCount(); }

std::int32_t TResultMatrices::ColsResults(const QString& name) { return Index(name).ColCount(); }

QString TResultMatrices::CoordsResults(const QString& name, const QString& axis, std::int32_t n) {
    const TInfoMatrix& info = Index(name);
    const QString upper = UpperText(axis);
    const QStringList* keys = upper == QLatin1String("X")   ? &info.RowKeys
                              : upper == QLatin1String("Y") ? &info.ColKeys
                                                            : nullptr;
    if (!keys || n < 1 || n > keys->size()) return {};
    return keys->at(n - 1);
}

std::int32_t TResultMatrices::SortRowsResult(const QString& name, const QString& keyList) {
    // Only keys followed by "," count: a key after the last comma is ignored.
    const int count = CountChar(QStringLiteral(","), keyList);
    // Step p exchanges cells from the p-th cell of the matrix onwards, so the cells placed before
    // it by earlier steps stay put.
    for (int p = 1; p <= count; ++p) PopItemMatrixX(name, GetListItem(keyList, p, QStringLiteral(",")), p);
    return count;
}

void TResultMatrices::SwapCells(int a, int b) {
    if (a == b) return;
    TMatrix& ca = cells_[static_cast<size_t>(a)];
    TMatrix& cb = cells_[static_cast<size_t>(b)];
    std::swap(ca, cb);
    // The references name slots, not cells: after the swap ca is the cell that came from b.
    // QHash::insert replaces the value of an existing key, so both lookups follow their cells
    // without a removal.
    cellAt_.insert(CellKey{ca.Name, ca.KeyX, ca.KeyY}, a);
    cellAt_.insert(CellKey{cb.Name, cb.KeyX, cb.KeyY}, b);
}

std::int32_t TResultMatrices::PopItemMatrixX(const QString& name, const QString& key, std::int32_t position) {
    const int size = static_cast<int>(cells_.size());
    int seen = 0;
    int anchor = -1;
    for (int i = 0; i < size; ++i) {
        if (cells_[static_cast<size_t>(i)].Name != name) continue;
        if (++seen == position) anchor = i;
        // With one cell per row in the order A, B, C and the list "C,A,", step 1 exchanges slots 0
        // and 2, giving C, B, A; step 2 has its anchor at slot 1 and exchanges it with slot 2,
        // giving C, A, B. When the anchor itself has the key, SwapCells gets equal positions and
        // does nothing.
        if (anchor >= 0 && cells_[static_cast<size_t>(i)].KeyX == key) SwapCells(anchor, i);
    }
    return size;
}
