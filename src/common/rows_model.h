// The item model of a list whose rows another object keeps (a window's model holds them in a vector): it copies
// nothing, but asks its reader for the number of rows and for each cell's value in a role, so the view and a test
// read the same data. The owner says when the rows changed (Reset, RowChanged); a column edited in place hands
// the new value to the owner's writer, which may refuse it.
#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using CountReader = std::function<int()>;
    // The value of a cell in a role (Qt::DisplayRole, Qt::ForegroundRole, Qt::CheckStateRole, ...); an empty
    // QVariant for none.
    using CellReader = std::function<QVariant(int row, int column, int role)>;
    // Takes a value typed or checked in a cell; false leaves the row as it was.
    using CellWriter = std::function<bool(int row, int column, const QVariant& value, int role)>;
    using FlagsReader = std::function<Qt::ItemFlags(int row, int column)>;

    // captions: the column titles, one column each (a single empty caption for a list without a header).
    TRowsModel(const QStringList& captions, CountReader count, CellReader cell, QObject* parent = nullptr);

    // Cells are selectable and enabled; flags, when set, gives each cell's own (editable, checkable, ...).
    void SetFlags(FlagsReader flags) { flags_ = std::move(flags); }
    void SetWriter(CellWriter writer) { writer_ = std::move(writer); }
    // A second reader, asked for what the first leaves empty: the window supplies what it draws (type pictures).
    void SetLook(CellReader look) { look_ = std::move(look); }
    void SetCaptions(const QStringList& captions);

    // The rows changed as a whole (filled, added, removed, moved).
    void Reset();
    // The cells of one row changed.
    void RowChanged(int row);

    // A cell's text as the view shows it.
    QString Text(int row, int column = 0) const;
    // The texts of a column, top to bottom.
    QStringList Texts(int column = 0) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QStringList captions_;
    CountReader count_;
    CellReader cell_;
    CellWriter writer_;
    FlagsReader flags_;
    CellReader look_;
};

// A list of texts the model keeps itself (the names a picker offers), one column without a caption.
class TTextListModel : public TRowsModel {
    Q_OBJECT
public:
    explicit TTextListModel(QObject* parent = nullptr);
    void SetItems(const QStringList& items);
    const QStringList& Items() const { return items_; }

private:
    QStringList items_;
};

// A list of entries, each a key, a text and a check box, that the model keeps itself (the services a choice
// covers). A click on a box checks or unchecks its entry; the keys never show.
struct TCheckEntry {
    int Id = 0;
    QString Text;
    bool Checked = true;
};

class TCheckListModel : public TRowsModel {
    Q_OBJECT
public:
    explicit TCheckListModel(QObject* parent = nullptr);
    void SetEntries(const QList<TCheckEntry>& entries);
    void Add(const TCheckEntry& entry);
    void Clear() { SetEntries({}); }
    const QList<TCheckEntry>& Entries() const { return entries_; }
    bool Contains(int id) const;

    bool IsChecked(int row) const { return row >= 0 && row < entries_.size() && entries_[row].Checked; }
    void SetChecked(int row, bool checked);
    void SetAllChecked(bool checked);
    // The check of each entry, top to bottom, and the keys of the checked ones.
    QList<bool> CheckedStates() const;
    QList<int> CheckedIds() const;

private:
    QList<TCheckEntry> entries_;
};
