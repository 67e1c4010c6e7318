// The list window's model without its widgets: what it read at opening (the table's registry row, the view,
// the real columns), the list query and its rows in the grid model, sorting, locating, the folder state, the
// incremental search, the data-changed protocol on activation, the delete with its journal row, the current
// account and where the edit commands go. The window (list_window.h) wires it to its controls; tests drive it
// directly on a scratch database.
#pragma once

#include "common/folder_tree_model.h"
#include "common/interface_items.h"
#include "common/listview_desc.h"
#include "database/model_result.h"
#include "shell/dataset_model.h"
#include "windows/list_query.h"

#include <QString>
#include <functional>
#include <memory>

class TDMform;
class TDbSession;
class TTableRegistry;
class TLexicalAnalyzer;
class TArrays;
class TVars;

class TListData {
public:
    explicit TListData(TDMform& dm);
    ~TListData();
    TListData(const TListData&) = delete;
    TListData& operator=(const TListData&) = delete;

    // ---- what Execute hands over
    TExecute Exec;
    QString LocateValue;
    QString LocateField;
    QString Where;        // the caller's condition (the list filter's)
    QString CallerName;   // a picker's caller window

    // ---- read at opening
    QString Table;        // lower-case
    QString View;         // lower-case
    QString KeyField;
    TAccess Rights;
    QString TableKind;    // lower-case "ref", "doc", "reg", "list"
    QString DateMode;     // lower-case; "d" lets the period dialog offer days
    int Levels = 0;
    int UserLevel = 9;    // `users`.`stat` of the user (0 and 1 are administrators)
    TArrInfoGrid Columns;
    TArrMyInterface Buttons;
    TArrSort Sorts;
    TArrInfoColors Colors;
    TGridProps Props;
    TArrStrucDb Structure;
    QString DateType;     // type letter of the `date` column
    bool HasDate = false; // a "doc" table with a `date` column
    qint64 OwnerId = 0;   // the account of a key-field "id" list
    QString OwnerCode;
    QString OwnerName;
    QString BaseCaption;  // the table's name
    QString Caption;      // with the account, the period or the filter mark

    // ---- state
    QString PeriodFrom, PeriodTo;   // "yyyymm" or "yyyymmdd"
    bool PeriodChosen = false;      // the date command chose the period
    qint64 Folder = 0, PreviousFolder = 0;
    bool ByFolders = true;          // the folder toggle is down
    int SortColumn = -1;
    bool Descending = false;
    qint64 RequestMs = 0;           // the time of the last request, milliseconds
    QString SearchBuffer;

    // ---- opening: the registry row, the view, the columns, the query and its rows; the caller's position
    enum class InitResult { Ok, NoTable, NoView };
    InitResult Init();
    bool HasFolders() const { return Levels > 1; }
    bool HasButton(const QString& name) const;

    // ---- the query
    const TListQuery& Query() const { return query_; }
    const TListQueryInput& QueryInput() const { return input_; }
    // The statement the rows were read with, its values bound in it.
    QString CurrentText() const;
    // Builds the SELECT anew from the view and opens it (the first opening, a re-read view).
    bool Rebuild();
    // Runs the list query again in the current order; the cursor goes to the first row.
    bool Refresh();
    // Opens the rows in the current sort column and direction; a "doc" table stands on its last row.
    bool Resort();
    // The rows at hand put in the sort column's order in memory, as the server would order them (a sort order
    // that is an expression goes to the server instead).
    bool ResortRows();
    // A click on a sortable column's title: the sort column flips its direction, another one sorts ascending;
    // the search is cleared. False for a column that cannot sort or when the server does not answer.
    // Sorting by title is armed on activation and by a title click that was ignored; a double click in the grid
    // (on a row or on a title) disarms it, so the title click after it is ignored (false) and arms it again.
    bool TitleClick(int column);
    void DisarmSort() { sortArmed_ = false; }
    bool SortArmed() const { return sortArmed_; }
    // Makes a sortable column the sort column (ascending) and re-sorts (the key menu).
    bool ChooseSortColumn(int column);
    // The date command's new period: the period condition joins the list's other conditions.
    bool ApplyPeriod(const QString& from, const QString& to);

    // ---- rows
    TDatasetModel& Model() { return model_; }
    sql::Dataset* Data() const { return data_.get(); }
    int RowCount() const;
    int CurrentRow() const;      // 0-based, -1 for none
    void SetCurrentRow(int row);  // moves the cursor (and runs what a scroll runs)
    qint64 CurrentId() const;
    QString CurrentValue(const QString& field) const;
    bool LocateId(qint64 id);
    bool LocateValueIn(const QString& field, const QString& value);
    // The first row whose column text starts with the text, ignoring case; the cursor moves there.
    bool LocatePartial(int column, const QString& text);
    // The row count the status bar shows (the current folder's own row not counted).
    int ShownCount() const;
    bool IsFolderRow(int row) const;
    bool OnFolderOwnRow() const;

    // What a scroll runs: the current account of the `accounts` list and the table's current id in the data
    // module's table list.
    void AfterScroll();

    // ---- the incremental search (a key typed in the grid at the given time, milliseconds)
    enum class SearchOutcome { Ignored, Found, NotFound, Cleared, AddressFinder };
    SearchOutcome SearchKey(QChar ch, qint64 nowMs);
    std::function<qint64()> Clock;  // milliseconds; set by tests

    // ---- folders
    // Opening a folder row: its own row goes back to the previous folder, another folder is entered.
    void OpenFolder(qint64 id);
    void FolderBack();
    void SetByFolders(bool on);
    // The sub-folders of a folder for the folder tree, each with whether it has sub-folders of its own.
    using TFolderNode = TFolderTreeModel::TFolder;
    QList<TFolderNode> FolderChildren(qint64 parent);
    // The folder tree under the list, read level by level through FolderChildren.
    TFolderTreeModel& FolderTree() { return folderTree_; }

    // ---- activation and deactivation (the data-changed mark of the data module)
    enum class Activation { Nothing, ViewReread, Refreshed, RowUpdated };
    Activation Activate();
    void Deactivate();

    // ---- buttons and commands
    TButtonStates ButtonStates() const;
    // Runs the compiled OnClick code of a button item; false when it has none. NewRecord marks a new record.
    bool RunButtonScript(int index, bool newRecord);
    QString ScriptFormAlias() const;   // the edit form a script chose (SETFORMEDIT)
    bool ScriptLockedDelete() const;   // LOCKDELETE
    // Compiles every OnClick script once; a script that does not compile is reported and dropped.
    void CompileButtonScripts();

    // The facts the delete guards look at for the current row (its Delete script already run).
    TDeleteFacts DeleteFactsOfCurrent(bool locked);
    // The journal text of the current row, from the grid's columns.
    QString CurrentRecordInfo() const;
    // Deletes the current row and writes its journal row in one transaction; the row goes from the list and the
    // cursor stands on the row before it. When the delete fails nothing changed: Refused with the message the
    // window shows (a row that may not go, or the server's error), or Shown (no row, no connection).
    ModelResult<> DeleteCurrent(const QString& info);

    // Where a New, Copy or Edit goes.
    TEditRoute EditRoute(editor::TRecordMode mode) const;
    // The command record of the record editor and whether its edit form exists (`forme` of the table).
    TExecute EditorCommand() const;
    bool EditFormExists(const TExecute& exec);

    TLexicalAnalyzer& Analyzer() { return *analyzer_; }
    // The session the list reads through, and the table registry that keeps each table's current row.
    TDbSession& Session() const;
    TTableRegistry& Registry() const;

private:
    // Runs the text with the query's values and the current folder.
    bool OpenText(const QString& text);
    void FillInput();
    void ApplyColumns();
    QString Lang(const QString& key) const;
    QString EffectiveWhere() const;

    TDMform& dm_;
    TListQueryInput input_;
    TListQuery query_;
    QString text_;
    QVariantMap params_;  // the values text_ was run with
    bool sortArmed_ = true;
    std::unique_ptr<sql::Dataset> data_;
    TDatasetModel model_;
    std::unique_ptr<TVars> vars_;
    std::unique_ptr<TArrays> arrays_;
    std::unique_ptr<TLexicalAnalyzer> analyzer_;
    qint64 searchStart_ = 0;
    TFolderTreeModel folderTree_;
};
