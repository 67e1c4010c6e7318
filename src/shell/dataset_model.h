// The grid model every grid of the program uses: a table model over a stored result (sql::Dataset) that shows
// the columns of a list view with their display rules, colours rows by the view's colour rules, lets the server
// sort and re-reads single rows after a save.
//
// Nothing is copied or converted when rows arrive: a cell's text is made when the view asks for it, and the
// colour rules of a row run once, the first time the row is shown; their outcome is kept per row, so painting
// a row again runs no script.
#pragma once

#include "common/listview_desc.h"
#include "platform/sql.h"

#include <QAbstractTableModel>
#include <QBitArray>
#include <QBrush>
#include <QFont>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TDMform;
class TLexicalAnalyzer;
class TArrays;
class TVars;

// One grid column as the model shows it.
struct TGridColumn {
    QString Caption;
    // The dataset fields the column shows; a reference column shows all its fields joined by blanks. Empty:
    // the column is invalid and shows nothing.
    QStringList Fields;
    QString Mode;            // display mode, compared upper-case: "L", "D-YM", "F-XXX" or any other
    bool ZeroEmpty = false;  // a zero shows empty
    bool Reference = false;  // the fields come from a referenced table
    quint8 Align = 0;        // 0 left, 1 centre, 2 right
    int Width = 0;           // pixels; 0 leaves the view's default
    // Length and decimals of the table column, for "F-XXX"; 0 takes those the server reported for the field.
    int Length = 0;
    int Decimals = 0;
    bool Sort = false;       // the rows can be sorted by this column
    QString FieldsSort;      // the ORDER BY items of this column
};
using TGridColumns = QList<TGridColumn>;

// The grid column of view column N (counted from 0) under the field names the list query gives it: the
// column's own name; "name<N>" for an enumeration (Ref "listings"); "<field><N>" for each field of another
// reference. A sortable column sorts by FieldsSort, or by its name when that is empty; in a reference column
// the items of FieldsSort equal to the column's name stand for its fields. Length and decimals are left 0.
TGridColumn GridColumnOf(const TInfoGrid& info, int n);

// An ORDER BY list with the direction: "a,b" descending is "a DESC,b DESC".
QString SortOrderText(const QString& fieldsSort, bool descending);

class TDatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Data of a cell besides the roles of the view: the key of its row (qint64).
    static constexpr int KeyRole = Qt::UserRole;

    // Asked by sort(): reopen the rows ordered by orderBy (the column's FieldsSort with the direction) and
    // return the dataset to show, which may be the one shown, refreshed in place. Null when the rows could not
    // be reopened: the model then keeps its rows and its sort column. The handler reports its own errors.
    using SortHandler =
        std::function<sql::Dataset*(const QString& orderBy, int column, Qt::SortOrder order)>;
    // Asked by RefreshRow(): the row of that key read again, in a result of the same fields (no row when it is
    // gone).
    using RowReader = std::function<std::unique_ptr<sql::Dataset>(qint64 key)>;

    explicit TDatasetModel(QObject* parent = nullptr);
    ~TDatasetModel() override;

    // ---- what is shown
    void SetColumns(const TGridColumns& columns);
    const TGridColumns& Columns() const { return columns_; }
    // The rows; the model does not own them. Null shows no rows.
    void SetDataset(sql::Dataset* dataset);
    sql::Dataset* Dataset() const { return dataset_; }
    // The dataset changed in place (refreshed or reopened by its owner): the rows are shown anew.
    void Reload();
    // The field that identifies a row ("id").
    void SetKeyField(const QString& field);

    // ---- colours
    // The view's colour rules: rule 0 is the default look of every cell; each later rule whose condition
    // (a script expression over the row's fields) is true sets the font and background of the row, or of its
    // column (1-based) only. Conditions are compiled here once; a condition that does not compile, or whose
    // run fails or sets the script's error flag, is left out from then on. dm lends the data module scripts
    // reach (constants); it may be null.
    void SetColors(const TArrInfoColors& colors, TDMform* dm);
    // The fields the conditions read, each once ("CLOSE_IS,CODE,"): the list query must select them.
    QString ConditionFields() const { return conditionFields_; }
    // Condition runs so far (each rule on each row counts one).
    qint64 ConditionRuns() const { return conditionRuns_; }
    // Whether colour rule k is in use (active, compiled and not failed).
    bool RuleInUse(int k) const;

    // ---- sorting by the server
    void SetSortHandler(SortHandler handler) { sortHandler_ = std::move(handler); }
    // The order the rows already have (no reload); -1 for none.
    void SetSortState(int column, Qt::SortOrder order);
    int SortColumn() const { return sortColumn_; }
    Qt::SortOrder SortOrder() const { return sortOrder_; }
    // Asks the handler for the rows in the column's order. A column that cannot sort, or a failed reopen,
    // leaves the rows and the indicator as they were.
    void sort(int column, Qt::SortOrder order) override;
    // A click on a title: the sort column flips its direction, another sortable column sorts ascending.
    void ToggleSort(int column);

    // ---- single rows
    void SetRowReader(RowReader reader) { rowReader_ = std::move(reader); }
    enum class RowRefresh { Updated, Removed, NotListed };
    // Reads the row of the key again and shows it in place; a row that is gone is removed. NotListed: the
    // key is not among the rows (a new record), nothing changes.
    RowRefresh RefreshRow(qint64 key);
    int RowOfKey(qint64 key) const;
    qint64 KeyOfRow(int row) const;

    // ---- QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The text a cell shows.
    QString CellText(int row, int column) const;

signals:
    // The sort column or direction the rows now have, for the header's indicator.
    void SortIndicatorChanged(int column, Qt::SortOrder order);

private:
    struct Rule;
    struct Look {
        QVariant Font, Foreground, Background;
    };
    void ResetRowState();
    void ResolveFields();
    void CheckRulesOnCurrentRow();
    bool RunRule(int k, int row) const;
    int RowMask(int row) const;
    const Look* CellLook(int row, int column) const;
    QString FieldText(int row, int field) const;
    bool FieldIsZero(int row, int field) const;

    TGridColumns columns_;
    std::vector<std::vector<int>> columnFields_;  // dataset field index of each column's fields (-1 absent)
    sql::Dataset* dataset_ = nullptr;
    QString keyField_ = QStringLiteral("id");
    int keyIndex_ = -1;

    // Colour rules and the script that runs their conditions.
    mutable std::vector<Rule> rules_;  // a rule whose run fails is left out while painting
    std::unique_ptr<TVars> vars_;
    std::unique_ptr<TArrays> arrays_;
    std::unique_ptr<TLexicalAnalyzer> analyzer_;
    std::unique_ptr<class TModelRowFields> rowFields_;
    QString conditionFields_;
    mutable qint64 conditionRuns_ = 0;
    // Per row the index into masks_ of the rules that hold on it, -1 until the row is first shown; distinct
    // sets of rules are kept once, and the look of each set in each column once.
    mutable std::vector<int> rowMask_;
    mutable QList<QBitArray> masks_;
    mutable QHash<QBitArray, int> maskIndex_;
    mutable QHash<qint64, Look> looks_;  // by mask index * column count + column

    SortHandler sortHandler_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    RowReader rowReader_;
};


// A row reader for RefreshRow: the list query (SELECT ... FROM ... joins, without WHERE) with its condition
// (may be empty) and "<keyExpr>=<key>", run on the connection with the values of their parameters (the key bound
// as :row_key).
TDatasetModel::RowReader ListRowReader(sql::Connection& connection, const QString& baseQuery,
                                       const QString& baseWhere, const QVariantMap& params = {},
                                       const QString& keyExpr = QStringLiteral("m.id"));
