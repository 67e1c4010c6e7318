// The decisions of the object browser apart from its widgets. The browser lists one of seven administration
// tables kept in folders (`parent` the containing folder, 0 at the top; `isfolder` 1 a folder, 2 an element):
// report definitions, templates, users, rights sets, procedure libraries, launcher windows and constants. Here
// are the kinds' fixed properties, the list statement as a pure function of its inputs with every value bound,
// folder navigation, the drop target of a drag, sorting by a title, type-ahead, the pick check, and the moves,
// deletes and blocks, each re-checked and written in one transaction.
#pragma once

#include "database/model_result.h"
#include "database/write_exec.h"
#include "platform/sql.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class TDbSession;

namespace admin {

// One sort order of a kind: the grid field whose title sorts, the caption's language item and the ORDER BY
// field.
struct TBrowserSort {
    QString Name;
    QString Caption;
    QString Fields;
};

// One grid column: field, caption language item (empty: no title), width in pixels.
struct TBrowserColumn {
    QString Field;
    QString Caption;
    int Width = 0;
};

// The fixed properties of a kind (the kind is its table's name).
struct TBrowserKind {
    QString Kind;
    QString TitleKey;   // language item of the window title
    int Icon = 0;       // the window's icon in its own image list
    QString HelpTopic;
    QList<TBrowserSort> Sorts;
    bool CopyOffered = true;
    QString FindField;  // "name"; "UserName" for users
    QString DeleteKey;  // language item of the delete confirmation
    QList<TBrowserColumn> Columns;
};

// The kind of that name ("reports", "template", "users", "access", "procedures", "formi", "constant"); null for
// any other.
const TBrowserKind* FindBrowserKind(const QString& kind);

// Everything the list statement depends on.
struct TBrowserQueryInput {
    QString Kind;
    bool FolderView = true;
    qint64 Folder = 0;        // the open folder
    QString OrderField;       // an ORDER BY field of the kind's sort list
    bool Descending = false;
    int UserLevel = 0;        // `users`.`stat` of the user (0 and 1 are administrators)
    int RightsSet = 1;        // `users`.`setright` of the user
    // The report filter ("reports" only): each non-empty value narrows the list, compared without case.
    bool FilterOn = false;
    QString FilterTable, FilterType, FilterMode;
};

struct TBoundStatement {
    QStringList Lines;
    QVariantMap Params;
};

// The list statement. Folders come first in every order; with the folder view on, the open folder's rows are
// listed with the folder's own row. Filter values, the folder and the rights set are bound, the order field
// quoted. Throws sql::Error for an unknown kind or an order field that is not a name.
TBoundStatement BrowserQuery(const TBrowserQueryInput& in);

// Folder navigation of Enter or a double-click on a folder row with the folder view on: the open folder's own row
// opens the previously open folder again, another folder row opens that folder and remembers the open one. Only
// one previous folder is remembered. Switching the view returns to the top.
class TFolderNav {
public:
    qint64 Folder() const { return folder_; }
    qint64 Previous() const { return previous_; }
    void Open(qint64 rowId);
    void Reset() { folder_ = previous_ = 0; }
    void SetFolder(qint64 folder) { folder_ = folder; }

private:
    qint64 folder_ = 0;
    qint64 previous_ = 0;
};

// Where a row dropped on a target row goes: into a folder row, one level up (the folder's `parent`) on the open
// folder's own row; -1 (nothing) on an element row or on the dragged row itself.
qint64 DropTarget(qint64 draggedId, qint64 targetId, qint64 targetParent, int targetIsFolder, qint64 openFolder);

// The sort state of a browser: a click on a sortable title makes its entry current; clicking the current
// ascending title makes it descending, any other click gives ascending. False for a title without an entry.
struct TSortState {
    int Index = 0;
    bool Descending = false;
    bool ClickTitle(const QList<TBrowserSort>& sorts, const QString& field);
};

// The type-ahead buffer: a key that is not blank is appended; a buffer older than Wait milliseconds in total
// (since its first key) starts anew with this key.
class TTypeAhead {
public:
    QString Key(QChar ch, qint64 nowMs, qint64 waitMs);
    void Clear() { buffer_.clear(); }
    const QString& Buffer() const { return buffer_; }

private:
    QString buffer_;
    qint64 start_ = 0;
};

// The first row (0-based) of Rows whose Field starts with Prefix, compared without case; -1 for none. Rows
// are searched in memory: typed text never reaches a statement.
int FindPrefixRow(const sql::Dataset& rows, const QString& field, const QString& prefix);

// A template pick checks the format: "InvalidFormat" when the row's format differs from the requested one
// (compared without case); empty when the pick may go on.
QString PickRefusal(const QString& requestedFormat, const QString& rowFormat);

// The shown text of a report row's stored code in the columns "Type" (list, template), "Mode" (report, calc) and
// "ModeExec" (ByCycle, ByItem): the language caption of what the report editor calls it; any other value as stored.
QString ReportCodeCaption(const QString& field, const QString& value);

// The browser's rows and writes.
class TBrowserModel {
public:
    explicit TBrowserModel(TDbSession& dm) : dm_(dm) {}

    // Prepares the kind; for constants and users the user's level and rights set are read from their `users` row
    // (dm.AuthorId(); none counts as the lowest level, rights set 1). False for an unknown kind.
    bool Prepare(const QString& kind);
    const TBrowserKind& Kind() const { return *kind_; }
    int UserLevel() const { return userLevel_; }
    int AuthorId() const;

    TFolderNav Nav;
    TSortState Sort;
    bool FolderView = true;
    bool FilterOn = false;
    QString FilterTable, FilterType, FilterMode;

    // The row of that alias (compared without case, as the column's collation does, so its key serves):
    // its folder becomes the open one; its id, or 0 when there is none.
    qint64 LocateAlias(const QString& alias);

    TBrowserQueryInput QueryInput() const;
    // Reads the rows again; refused with the server's message (the rows are then empty).
    ModelResult<void> Open();
    sql::Dataset* Rows() const { return rows_.get(); }
    int Count() const { return rows_ ? rows_->RecordCount() : 0; }
    // The status count: elements of the kind, and inside a folder " / " the rows in it.
    QString CountText();

    // Row facts (Row 0-based); a row out of range reads as empty.
    qint64 IdAt(int row) const;
    qint64 ParentAt(int row) const;
    int IsFolderAt(int row) const;
    QString TextAt(int row, const QString& field) const;
    qint64 IntAt(int row, const QString& field) const;
    int RowOfId(qint64 id) const;
    bool IsOwnFolderRow(int row) const { return IsFolderAt(row) == 1 && IdAt(row) == Nav.Folder() && FolderView; }

    // Command states of a row.
    bool CanDelete(int row) const;
    bool CanCreate() const;  // New and Delete of constants only for levels 0 and 1

    // The question to ask before deleting Row, or the refusal (a language caption) in Refusal.
    bool CheckDelete(int row, QString& question, QString& refusal);
    // Deletes the row of Id (a user of `parent` 2 is blocked instead) with every rule checked again inside the
    // transaction; Refused with the refusal or the server's message, nothing changed. Blocked is set when the row
    // was blocked rather than deleted.
    WriteResult Delete(qint64 id, bool* blocked = nullptr);
    // Moves the row of Id into Target in one transaction; a folder never goes into itself or its sub-folders.
    WriteResult Move(qint64 id, qint64 target);

    // Activation: when the data module holds a change mark it is cleared and the rows read again; the id to
    // find (the changed one), or 0. False when nothing had changed.
    bool TakeChange(qint64& findId);

private:
    // Throws sql::Error with the refusal when the row may not go; Users the locked count of a rights set's users.
    void CheckDeleteRules(sql::Connection& c, qint64 id, bool& block);

    TDbSession& dm_;
    const TBrowserKind* kind_ = nullptr;
    int userLevel_ = 5;
    int rightsSet_ = 1;
    std::unique_ptr<sql::Dataset> rows_;
    int idField_ = -1, parentField_ = -1, folderField_ = -1;
};

}  // namespace admin
