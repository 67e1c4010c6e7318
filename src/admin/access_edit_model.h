// The decisions of the rights-set editor apart from its widgets: the entries of one row of `access` as the editor
// shows them (one grid row per entry, in the order of the rights text), the edits the grid and its boxes make, and
// the save of the row as one transaction.
#pragma once

#include "common/interface_items.h"
#include "common/rows_model.h"
#include "database/model_result.h"
#include "windows/record_mode.h"

#include <QString>
#include <QStringList>

class TDbSession;
struct TComboValues;

namespace admin {

// The six rights in the order of the grid's columns 1-6.
enum class Right { Show, Read, Write, Insert, Edit, Delete };
inline constexpr int kRightCount = 6;

bool RightOf(const TAccess& entry, Right right);
void SetRightOf(TAccess& entry, Right right, bool on);

// The entry every new set starts with, and the first entry of a set whose text holds none: "*" with every right.
TAccess AllRightsEntry(const QString& table = QStringLiteral("*"));

// The entries of a stored rights text as the editor opens them: the lines with a ";" in their order, or the single
// "*" entry with every right when there is none.
TArrAccess EntriesOfText(const QString& info);
// The rights text to store: one line per entry with all nine keys, each line ended by CR LF.
QString TextOfEntries(const TArrAccess& entries);

class TAccessEditModel {
public:
    TAccessEditModel();
    TAccessEditModel(const TAccessEditModel&) = delete;
    TAccessEditModel& operator=(const TAccessEditModel&) = delete;

    // Prepares the editor for a new set, a copy of set Id or set Id itself. False when the set of a copy or an edit
    // is gone (the editor then starts as a new set) or cannot be read.
    bool Open(TDbSession& dm, int id, editor::TRecordMode mode);

    int Id() const { return id_; }
    // The tables the table box offers (names and aliases, the data module's list); refused with the server's
    // message when the list cannot be read, with what was read before it as the detail.
    static ModelResult<TComboValues> TableChoices(TDbSession& dm);
    // The window's title: "\"<AccessRigths>\" - " and the caption of "Edit", or a blank and the caption of "New".
    QString Title() const;

    QString Name;
    QString Comment;
    const TArrAccess& Entries() const { return entries_; }
    // The grid of the entries: the table, then "X" under each right the entry has (columns in the order of Right).
    TRowsModel& Rows() { return rows_; }
    const TRowsModel& Rows() const { return rows_; }

    // The first entry decides for every table not named later: it can be neither deleted nor retargeted.
    static bool RowIsFixed(int row) { return row == 0; }
    // Appends "accounts" with every right; the new row's index.
    int Add();
    // Removes the entry of that row (never the first); false when nothing was removed.
    bool Delete(int row);
    // Points the entry of that row at another table (never the first row); false when nothing changed.
    bool SetTable(int row, const QString& alias);
    void SetRight(int row, Right right, bool on);

    // OK is possible only with a name.
    bool CanSave() const { return !Name.trimmed().isEmpty(); }
    // Writes the row (update in mode "e", else insert) in one transaction and sets the data module's change mark.
    // Refused when the name is empty, another set has it, a text is longer than its column or the write failed;
    // nothing is then written and the editor stays as it is.
    ModelResult<void> Save(TDbSession& dm);

    // The statements of a save; the caller binds :name, :comment, :info, :now (the time of the write), :author and,
    // for an update, :id.
    QStringList UpdateLines() const;
    QStringList InsertLines() const;

private:
    bool ValidRow(int row) const { return row >= 0 && row < entries_.size(); }

    editor::TRecordMode mode_ = editor::TRecordMode::New;
    int id_ = 0;
    TArrAccess entries_ = {AllRightsEntry()};
    TRowsModel rows_;
};

}  // namespace admin
