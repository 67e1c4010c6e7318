/*
 * Provides flat table models for Qt views that hold no rows themselves but ask callbacks for the
 * row count, cell values, flags and edits. The text list and check list models plug their own
 * lists into those callbacks. Whoever changes the data behind a model must announce it, through
 * Reset, RowChanged or an insert, because the model cannot notice the change itself.
 */
#include "common/rows_model.h"

#include <algorithm>

TRowsModel::TRowsModel(const QStringList& captions, CountReader count, CellReader cell, QObject* parent)
    : QAbstractTableModel(parent), captions_(captions), count_(std::move(count)), cell_(std::move(cell)) {}

// A different number of captions changes the column count, which needs a full reset; with the same
// number only the header is refreshed, so views keep their selection.
void TRowsModel::SetCaptions(const QStringList& captions) {
    const bool sameCount = captions.size() == captions_.size();
    if (!sameCount) beginResetModel();
    captions_ = captions;
    if (!sameCount) endResetModel();
    else if (!captions_.isEmpty()) emit headerDataChanged(Qt::Horizontal, 0, int(captions_.size()) - 1);
}

// Call this after the data behind the callbacks has been replaced; views then ask for everything
// again.
void TRowsModel::Reset() {
    beginResetModel();
    endResetModel();
}

void TRowsModel::RowChanged(int row) {
    if (row < 0 || row >= rowCount() || captions_.isEmpty()) return;
    emit dataChanged(index(row, 0), index(row, int(captions_.size()) - 1));
}

// A position outside the table gives an invalid index, and so an empty string.
QString TRowsModel::Text(int row, int column) const { return data(index(row, column)).toString(); }

QStringList TRowsModel::Texts(int column) const {
    QStringList texts;
    for (int r = 0; r < rowCount(); ++r) texts << Text(r, column);
    return texts;
}

int TRowsModel::rowCount(const QModelIndex& parent) const {
    // The table has no child rows. A missing counter or a negative count gives zero rows.
    return parent.isValid() || !count_ ? 0 : std::max(0, count_());
}

int TRowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(captions_.size()); }

QVariant TRowsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || !cell_) return {};
    // An editor opens on the text the cell shows.
    const int asked = role == Qt::EditRole ? int(Qt::DisplayRole) : role;
    const QVariant value = cell_(index.row(), index.column(), asked);
    // look_ is asked only when the cell callback has no value for the role.
    return value.isValid() || !look_ ? value : look_(index.row(), index.column(), asked);
}

bool TRowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || !writer_) return false;
    if (!writer_(index.row(), index.column(), value, role == Qt::DisplayRole ? int(Qt::EditRole) : role))
        return false;
    // The whole row is announced, since a write to one cell may alter others. A refused write
    // emits nothing.
    emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(columnCount() - 1));
    return true;
}

QVariant TRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < captions_.size())
        return captions_[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TRowsModel::flags(const QModelIndex& index) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid)) return Qt::NoItemFlags;
    // The default does not allow editing, so an editable cell needs a flags callback as well as a
    // writer.
    return flags_ ? flags_(index.row(), index.column()) : (Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

// The lambdas read items_, which is constructed after the base class, so the base constructor may
// only store them.
TTextListModel::TTextListModel(QObject* parent)
    : TRowsModel({QString()}, [this] { return int(items_.size()); },
                 [this](int row, int, int role) { return role == Qt::DisplayRole ? QVariant(items_.at(row)) : QVariant(); },
                 parent) {}

void TTextListModel::SetItems(const QStringList& items) {
    items_ = items;
    Reset();
}

TCheckListModel::TCheckListModel(QObject* parent)
    : TRowsModel({QString()}, [this] { return int(entries_.size()); },
                 [this](int row, int, int role) {
                     const TCheckEntry& e = entries_.at(row);
                     if (role == Qt::DisplayRole) return QVariant(e.Text);
                     if (role == Qt::CheckStateRole) return QVariant(e.Checked ? Qt::Checked : Qt::Unchecked);
                     return QVariant();
                 },
                 parent) {
    SetFlags([](int, int) { return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable; });
    // The writer only stores the state; setData emits the signal. A partially checked value counts
    // as unchecked.
    SetWriter([this](int row, int, const QVariant& value, int role) {
        if (role != Qt::CheckStateRole) return false;
        entries_[row].Checked = value.toInt() == Qt::Checked;
        return true;
    });
}

void TCheckListModel::SetEntries(const QList<TCheckEntry>& entries) {
    entries_ = entries;
    Reset();
}

void TCheckListModel::Add(const TCheckEntry& entry) {
    const int row = int(entries_.size());
    // Views must hear of the insertion before the list grows. With three entries the new one gets
    // row 3.
    beginInsertRows({}, row, row);
    entries_ << entry;
    endInsertRows();
}

bool TCheckListModel::Contains(int id) const {
    return std::any_of(entries_.begin(), entries_.end(), [id](const TCheckEntry& e) { return e.Id == id; });
}

void TCheckListModel::SetChecked(int row, bool checked) {
    // An unchanged state emits no signal.
    if (row < 0 || row >= entries_.size() || entries_[row].Checked == checked) return;
    entries_[row].Checked = checked;
    RowChanged(row);
}

void TCheckListModel::SetAllChecked(bool checked) {
    for (TCheckEntry& e : entries_) e.Checked = checked;
    // One signal covers all rows; an empty list has no valid index to report.
    if (!entries_.isEmpty()) emit dataChanged(index(0, 0), index(int(entries_.size()) - 1, 0));
}

QList<bool> TCheckListModel::CheckedStates() const {
    QList<bool> states;
    for (const TCheckEntry& e : entries_) states << e.Checked;
    return states;
}

QList<int> TCheckListModel::CheckedIds() const {
    QList<int> ids;
    for (const TCheckEntry& e : entries_)
        if (e.Checked) ids << e.Id;
    return ids;
}
