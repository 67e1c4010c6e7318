// The account list shared by the opening balances and penalty windows: a grid of personal accounts with their
// code, holder, address and flat, sorted by one of three keys (code, name, address) by the server, with an
// incremental search on the sort key and the address finder for the address key.
//
// The decisions (the sort keys and their ORDER BY texts, the title-click rule, the display texts, the search)
// are plain functions and a small class; TAccountList is the widget both windows embed: a tool bar with the
// key menu and the search field, the grid, and the list's own model over the stored rows, whose cell texts are
// made only when a row is painted.
#pragma once

#include "common/dataset_money.h"
#include "platform/sql.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QTableView;
class QToolBar;
class QToolButton;
class TDbSession;

// ---- sort keys

// A sort key: the field searched, the caption key of its title, the ORDER BY items.
struct TAccountSortKey {
    QString Field;
    QString CaptionKey;
    QStringList Order;
};
// "code" / "PersonalAccount" by "code"; "last_name" / "Name" by "last_name"; "street" / "Address" by
// "street,home,home_alpha,flat,flat_alpha".
const std::vector<TAccountSortKey>& AccountSortKeys();
// Each item of the key's order followed by " ASC" or " DESC", joined by ",".
QString AccountOrderClause(int key, bool descending);
// A click on the title of a key's column: the current key ascending turns descending; anything else sorts
// ascending by the clicked key.
void AccountTitleClick(int clickedKey, int& key, bool& descending);

// ---- display texts

// The code without its leading zeros.
QString AccountCodeText(const QString& code);
// Street, " " + home when home is not 0, then home_alpha.
QString AccountAddressText(const QString& street, qint64 home, const QString& homeAlpha);
// The flat when not 0, then flat_alpha.
QString AccountFlatText(qint64 flat, const QString& flatAlpha);
// Grouped with two decimals and "."; empty for 0.
QString AccountAmountText(Money amount);

// The controls both account windows build beside their list: a heading label four points larger than the window's
// font, and a right-aligned amount edit 100 pixels wide.
class QLabel;
class QLineEdit;
QLabel* BiggerLabel(const QString& text, QWidget* parent);
QLineEdit* AmountEdit(QWidget* parent);

// ---- incremental search

enum class TAccountSearchOutcome { Ignored, Cleared, Found, NotFound, AddressFinder };

// The text typed into the grid: a pause longer than PauseMs since the text was begun starts a new one; blanks are
// ignored; a letter or digit is added; any other character clears the text.
class TAccountSearch {
public:
    qint64 PauseMs = 3000;
    // Adds a typed character at the time Now (milliseconds). Row receives the first row whose key field begins
    // with the text (the code padded with "0" to ten characters), -1 when none.
    TAccountSearchOutcome Key(QChar ch, qint64 now, const sql::Dataset* rows, const QString& field, int& row);
    const QString& Text() const { return text_; }
    void Clear() { text_.clear(); }

    // The text a field's values are compared with: a code is padded with "0" on the left to ten characters.
    static QString LocateText(const QString& field, const QString& typed);
    // The first row whose field begins with the prefix, ignoring case; -1 when none.
    static int FindRow(const sql::Dataset& rows, const QString& field, const QString& prefix);

private:
    QString text_;
    qint64 start_ = 0;
};

// ---- the grid

// One column of the list: its title, width, whether the title is underlined (the columns that sort), and what a
// cell shows.
struct TAccountColumn {
    QString Caption;
    int Width = 60;
    bool Underline = false;
    int SortKey = -1;  // the sort key whose column this is; -1 none
    Qt::Alignment Align = Qt::AlignLeft | Qt::AlignVCenter;
    std::function<QString(const sql::Dataset& rows, int row)> Text;
    std::function<QIcon(const sql::Dataset& rows, int row)> Icon;
};

class TAccountListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void SetColumns(std::vector<TAccountColumn> columns);
    const std::vector<TAccountColumn>& Columns() const { return columns_; }
    // The rows shown (owned by the model); null shows none.
    void SetRows(std::unique_ptr<sql::Dataset> rows);
    sql::Dataset* Rows() const { return rows_.get(); }
    // The sort key shown bold with its direction in the titles.
    void SetSortState(int key, bool descending);
    // Cells of a row read again (after a change that the row's texts depend on).
    void RowsChanged();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QString CellText(int row, int column) const;

private:
    std::vector<TAccountColumn> columns_;
    std::unique_ptr<sql::Dataset> rows_;
    int sortKey_ = 0;
    bool descending_ = false;
};

// The list widget: a tool bar (the key menu, the search label and field with its buttons "Выбрать адрес" and
// "Искать", and whatever the window adds) above the grid.
class TAccountList : public QWidget {
    Q_OBJECT
public:
    TAccountList(TDbSession& dm, QWidget* parent = nullptr);
    ~TAccountList() override;

    // The list statement for an ORDER BY text.
    std::function<sql::Statement(const QString& order)> Query;
    // Milliseconds of the search clock (tests set it).
    std::function<qint64()> Clock;

    void SetColumns(std::vector<TAccountColumn> columns);
    // Reads the rows in the current order and moves to the account KeepId (the first row when it is not
    // listed). False after a message when the statement failed; the rows shown stay.
    bool Open(qint64 keepId = 0);
    // The current key and direction; setting them reads the rows again and clears the search.
    int SortKey() const { return sortKey_; }
    bool Descending() const { return descending_; }
    void SetSort(int key, bool descending);
    // A click on a column's title.
    void TitleClick(int column);

    sql::Dataset* Rows() const { return model_->Rows(); }
    int RowCount() const;
    int CurrentRow() const;
    void SetCurrentRow(int row);
    qint64 CurrentId() const;
    bool LocateId(qint64 id);
    // Cell readers of the current row (empty / 0 without one).
    QString Current(const QString& field) const;
    qint64 CurrentInteger(const QString& field) const;
    Money CurrentMoney(const QString& field) const;
    // The row texts of one row changed (the marks of changed accounts).
    void Repaint() { model_->RowsChanged(); }

    // A character typed into the grid (the incremental search).
    TAccountSearchOutcome SearchKey(QChar ch);
    // Enter in the search field, leaving it, or "Искать": the list on the field's text (the address key opens the
    // address finder instead) and the focus to the grid.
    void FindText();
    void OpenAddressFinder(const QString& street);
    TAccountSearch& Search() { return search_; }

    TAccountListModel* Model() const { return model_; }
    // The tool bar, where a window adds its own tools after the list's; the grid takes the focus.
    QToolBar* Tools() const { return ToolBar; }
    void FocusGrid();

signals:
    // The current row moved (or the rows were read again).
    void CurrentChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowKey();

    QToolBar* ToolBar;
    QToolButton* KeyButton;
    QMenu* KeyMenu;
    QLabel* LabelFind;
    QLineEdit* EditFind;
    QToolButton* ButtonAddress;
    QToolButton* ButtonFind;
    QTableView* Grid;
    TDbSession& dm_;
    TAccountListModel* model_;
    TAccountSearch search_;
    int sortKey_ = 0;
    bool descending_ = false;
};
