// Result matrices: named tables that report algorithms fill while they run, addressed by a row key and a column
// key (texts), each cell holding five accumulators. Scripts add into cells, then read them back by keys or by row
// and column numbers.
//
// All matrices live in one list of cells in order of creation; positions in that list are what SumResults
// returns. The index of a matrix (its row and column numbers) is built on the first read of that matrix and kept
// until the list is emptied: cells added afterwards keep row and column 0 and are reachable by their keys only.
// Rows are numbered in the order in which their keys first appear among the cells, columns likewise.
//
// Names and keys are compared exactly (case-sensitive). Lookups by name and keys and by row and column number go
// through hash indexes; cell order and returned positions are those of the plain list.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

class TResultMatrices {
public:
    static constexpr int kValueCount = 5;

    // One cell: Row and Col are 1-based, 0 until the matrix's index numbers the cell.
    struct TMatrix {
        QString Name;
        QString KeyX;
        QString KeyY;
        std::int32_t Row = 0;
        std::int32_t Col = 0;
        std::array<long double, kValueCount> Values{};
    };

    // The index of one matrix: its distinct row and column keys in order of first appearance.
    struct TInfoMatrix {
        QString Name;
        QStringList RowKeys;
        QStringList ColKeys;
        QHash<QString, std::int32_t> RowOf;  // key -> 1-based row
        QHash<QString, std::int32_t> ColOf;  // key -> 1-based column
        std::int32_t RowCount() const { return static_cast<std::int32_t>(RowKeys.size()); }
        std::int32_t ColCount() const { return static_cast<std::int32_t>(ColKeys.size()); }
    };

    // Forgets every cell and every index (done before a report's algorithm runs).
    void Clear();

    // Adds Values (Count of them, 1 to 5; the others add 0) to the cell of the keys. Returns the 0-based position
    // of an existing cell, or the new number of cells when the cell was appended (its 1-based position).
    std::int32_t SumResults(const QString& name, const QString& keyX, const QString& keyY, const double* values,
                            int count);
    // Accumulator ValueNo (1..5) of the cell at Row and Col of the matrix's index; 0 when there is no such cell or
    // ValueNo is out of range. Builds the index first when the list holds any cell.
    double GetResults(const QString& name, std::int32_t row, std::int32_t col, int valueNo);
    // Accumulator ValueNo of the cell of the keys; 0 when absent. Builds the index like GetResults.
    double GetResVal(const QString& name, const QString& keyX, const QString& keyY, int valueNo);
    // Number of rows / columns of the matrix's index (built when needed).
    std::int32_t RowsResults(const QString& name);
    std::int32_t ColsResults(const QString& name);
    // The N-th row key (Axis "X") or column key ("Y", any case) of the index; empty when there is none.
    QString CoordsResults(const QString& name, const QString& axis, std::int32_t n);
    // Puts the rows named by KeyList (keys each followed by ",") first, in the list's order; run before the
    // first read of the matrix. Returns the number of keys taken.
    std::int32_t SortRowsResult(const QString& name, const QString& keyList);
    // One step of the row reorder: the cell at which the count of cells of Name reaches Position is the anchor;
    // from it on, every cell of Name whose KeyX is Key is exchanged with the cell at the anchor. Returns the
    // number of cells (0 at once for an empty list); exchanges nothing when the matrix has fewer cells.
    std::int32_t PopItemMatrixX(const QString& name, const QString& key, std::int32_t position);

    const std::vector<TMatrix>& Cells() const { return cells_; }
    // The matrix's index, or null when it has not been built.
    const TInfoMatrix* Info(const QString& name) const;

private:
    struct CellKey {
        QString Name, KeyX, KeyY;
        bool operator==(const CellKey& o) const { return Name == o.Name && KeyX == o.KeyX && KeyY == o.KeyY; }
    };
    friend size_t qHash(const CellKey& k, size_t seed) noexcept { return qHashMulti(seed, k.Name, k.KeyX, k.KeyY); }

    int FindCell(const QString& name, const QString& keyX, const QString& keyY) const;
    TInfoMatrix& Index(const QString& name);
    void SwapCells(int a, int b);

    std::vector<TMatrix> cells_;
    QHash<CellKey, int> cellAt_;           // name and keys -> position in cells_
    QHash<QString, int> infoAt_;           // name -> position in infos_
    std::vector<TInfoMatrix> infos_;
};
