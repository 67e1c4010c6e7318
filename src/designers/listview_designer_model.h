// The list-view designer's state and decisions: one view of a table (a `forml` row) with its columns, colour
// rules, toolbar tree and grid look, the table's fields and the tables a column may refer to, what changed, and
// the save of the changed texts. No widgets here; the window (listview_designer_window.*) shows and edits it.
#pragma once

#include "common/field_types.h"
#include "common/listview_desc.h"
#include "common/rows_model.h"
#include "database/model_result.h"
#include "designers/toolbar_tree_model.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

class TDbSession;

namespace designers {

// ---- Column rules

// The "Format" choice of a column's mode: "F-XXX" 1, "L" 2, anything else 0; and back.
int ColumnFormatIndex(const QString& mode);
QString ColumnFormatMode(int index);
// The "Date" choice of a reference column: "now" 1, "prior" 2, anything else 0 (none); and back.
int ColumnDateIndex(const QString& date);
QString ColumnDateWord(int index);
// A new column for a field of the table: its name, caption and reference; width min(200, max(length x 10, 50));
// right-aligned for "N", centred and shown as yes/no (mode "L") for "L".
TInfoGrid ColumnOfField(const TStrucDb& field);
// A line of the add panel: "+ " when a column shows the field already (names without case), else "- ", then
// the name, " / " and the caption.
QString AddPanelLine(const TStrucDb& field, const TArrInfoGrid& columns);
bool FieldShown(const TStrucDb& field, const TArrInfoGrid& columns);
// A list counter: Prefix, the 1-based position, ":" and the count ("Условие 2:3"); with Ticked above 0,
// " / " and Ticked after it.
QString CounterText(const QString& prefix, int selected, int count, int ticked = 0);

// ---- Colour-rule rules

// Rule 1 of a view that has none: "The main font and the background of the list" (Comment is its translation).
TInfoColors FirstColorRule(const QString& comment);
// A new rule: "Font and background when the condition" with rule 1's font size.
TInfoColors NewColorRule(const QString& comment, int size);
// Rule 1 is neither deleted nor moved; Up from the third rule on, Down for every rule but the first and last.
bool RuleMayDelete(int index);
bool RuleMayMoveUp(int index);
bool RuleMayMoveDown(int index, int count);
// The sample of a rule: its comment padded with blanks to 50 characters.
QString RuleSample(const TInfoColors& rule);

// ---- Buttons page

// The "Type" choice of a tree node's kind: "button" 0, "systembutton" 1, "spacer" 2, "group" 3, "toolbar" 4,
// else -1.
int ButtonTypeIndex(const QString& kind);

// One table a column may refer to (a `files` row other than the view's table).
struct TRefTable {
    QString Type;
    QString Alias;
    QString Name;
};

class TViewDesignerModel {
public:
    TViewDesignerModel();
    TViewDesignerModel(const TViewDesignerModel&) = delete;
    TViewDesignerModel& operator=(const TViewDesignerModel&) = delete;

    // Reads the view: header, texts (with the defaults of editing), the table's fields, the reference tables,
    // and rule 1 when the view has no rules. Done with false when the view row is missing (the reader has said
    // so); the model then holds no columns or rules. Refused with the server's message when a read fails. Mode "l"
    // counts as "e" and marks a call from a list window.
    ModelResult<bool> Load(TDbSession& dm, const QString& table, const QString& view, const QString& mode,
                           const QString& caller, qint64 currentId);

    QString Table;
    QString View;
    QString TableName;
    QString ViewName;
    QString ViewCaption;
    QString Mode;
    QString Caller;
    qint64 CurrentId = 0;
    bool FromList = false;
    bool Found = false;

    TArrInfoGrid Columns;
    TArrSort Sorts;
    TArrInfoColors Colors;
    TGridProps Grid;
    TToolbarTree Tree;
    TArrStrucDb Fields;
    std::vector<TRefTable> RefTables;

    // What changed since loading (or the last save).
    bool HeaderChanged = false;
    bool ColumnsChanged = false;
    bool ButtonsChanged = false;
    bool ColorsChanged = false;
    bool GridChanged = false;
    // Closing asks whether to save: any change, the grid look alone included.
    bool AsksOnClose() const;
    void ClearChanged();

    // ---- the lists, over Columns and Colors; whoever changes those resets them (or tells the changed row)
    // The columns by caption (the name when the caption is empty).
    TRowsModel& ColumnRows() { return columnRows_; }
    const TRowsModel& ColumnRows() const { return columnRows_; }
    // The colour rules by comment.
    TRowsModel& RuleRows() { return ruleRows_; }
    const TRowsModel& RuleRows() const { return ruleRows_; }
    // The add panel: a line of AddPanelLine for each entry of AddEntries, each with a tick the user sets.
    TRowsModel& AddRows() { return addRows_; }
    const TRowsModel& AddRows() const { return addRows_; }
    // Lists the entries anew, none ticked.
    void FillAddPanel(bool onlyNew);
    void TickAddEntry(int row, bool on);
    int TickedCount() const;
    // The fields to add: those ticked, else the entry of Row (none when Row is no entry).
    std::vector<int> FieldsToAdd(int row) const;

    // ---- columns
    // The add panel's entries: indexes into Fields (only those no column shows with OnlyNew).
    std::vector<int> AddEntries(bool onlyNew) const;
    // Appends a column for each field index; the index of the last new column (-1 for none).
    int AddColumns(const std::vector<int>& fields);
    // Removes a column; the column to select next (the same position or the last), -1 when none is left.
    int DeleteColumn(int index);
    bool SwapColumns(int a, int b);
    // Chooses the referenced table of a column: its alias, or "listings" with IdEnum for an enumeration.
    void SetColumnReference(int index, const QString& alias);
    // The alias the reference lookup shows for a column ("listings": its IdEnum).
    static QString ReferenceShown(const TInfoGrid& column);

    // ---- colour rules
    int AddRule(const QString& comment);
    int DeleteRule(int index);
    bool MoveRule(int index, bool up);

    // ---- buttons
    // A typed button name is taken when it is an identifier and no other button of the view bears it.
    bool ButtonNameAccepted(int node, const QString& name) const;

    // ---- save
    // The stored texts as read, kept for the byte-for-byte rule.
    TListFormTexts Stored;
    // The texts to write: each changed part's text (the stored text itself when it reads back equal).
    TListFormTexts TextsToSave() const;
    // The UPDATE of the changed parts with its parameters (name and caption always, then list, buttons, colors
    // and properties each when changed, date_upd and author); table and view bound.
    QStringList UpdateLines(QVariantMap& params, const QString& now, int author) const;
    // One UPDATE in one change. On success the changed marks are cleared and, when opened from a list window,
    // the data module's data-changed and view-changed marks, row and table are set. On failure nothing is marked:
    // refused with the server's message, or shown already when there is no connection.
    ModelResult<void> Save(TDbSession& dm);

private:
    bool Read(TDbSession& dm, const QString& table, const QString& view, const QString& mode, const QString& caller,
              qint64 currentId);
    std::vector<int> addFields_;  // the add panel's entries: indexes into Fields
    std::vector<bool> addTicked_;
    TRowsModel columnRows_;
    TRowsModel ruleRows_;
    TRowsModel addRows_;
};

}  // namespace designers
