// The decisions of the list window that need neither widgets nor a server: the SELECT of a list view with its
// joins, conditions and order, the re-sorted statement, the text an incremental search looks for, the journal
// text of a deleted row, the delete guards, the states of the standard buttons and where the edit command goes.
// What the SELECT builder must know of the database (enumerations, known tables and their fields) it asks of a
// catalogue, which the window answers from the data module and tests from a table.
#pragma once

#include "common/field_types.h"
#include "common/interface_items.h"
#include "common/listview_desc.h"
#include "common/money.h"
#include "windows/record_mode.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

// What the SELECT builder asks of the database.
class TListCatalog {
public:
    virtual ~TListCatalog() = default;
    // The alias names an enumeration (a `files` row of type "list").
    virtual bool IsEnum(const QString& alias) = 0;
    // A table the list may join: a registered table that is no enumeration, or a system table. The users' table
    // is never asked for: the builder joins its name columns alone itself.
    virtual bool IsKnownTable(const QString& alias) = 0;
    // The table has that column.
    virtual bool HasField(const QString& table, const QString& field) = 0;
};

// Everything one build of the list's SELECT depends on.
struct TListQueryInput {
    QString Table;        // lower-case
    QString TableKind;    // "ref", "doc", "reg", "list" (lower-case)
    int Levels = 0;       // folders are on when above 1
    QString KeyField;     // "id": the rows of the current account only
    qint64 OwnerId = 0;   // the current account id for key field "id"
    QString Query;        // the command record's condition (SQL as the administrator wrote it)
    QString Where;        // the caller's condition (the list filter's), SQL as written
    QString PeriodFrom;   // "yyyymm" or "yyyymmdd"
    QString PeriodTo;
    // Type letter of the `date` column ("C": the period texts are compared as they are); empty: the structure's.
    QString DateType;
    bool HasDateButton = false;  // the view has a Date button: a "doc" or "reg" list shows one period
    // The date command chose a period: it holds in every list of the table (not only the Date-button lists) and
    // joins the owner, command and filter conditions instead of replacing them.
    bool PeriodChosen = false;
    QString WorkPeriod;   // the working month "yyyymm"
    qint64 Folder = 0;    // the current folder (0: the top level)
    bool ByFolders = true;  // the folder toggle is down: only the current folder and its rows are listed
    TArrInfoGrid Columns;
    TArrStrucDb Structure;      // the real columns of the table
    QStringList ColorFields;    // fields read besides the columns: the colour conditions', the current account's
};

// One view column as the query made it.
struct TListColumn {
    TInfoGrid Info;         // the view's column; an enumeration reads Ref "listings" with IdEnum its alias
    bool Valid = true;      // a column of the table with a usable reference: something is selected for it
    QString ViewName;       // the column name as the view writes it
    QString Field;          // the dataset field the grid shows ("id" for an invalid column)
    QStringList Fields;     // all the fields a reference column shows ("street4", "home4"...)
    QString FirstRefField;  // the first shown field of the referenced table ("street")
    int Length = 0;         // length and decimals of the table column
    int Decimals = 0;
    QString FieldsSort;     // the ORDER BY items of a sortable column
};

struct TListQuery {
    QList<TListColumn> Columns;
    QStringList SelectItems;   // the SELECT list, item by item
    QStringList Joins;         // one line per joined table
    QList<int> FieldMap;       // per selected column item, the view column it belongs to
    QString BaseQuery;         // "select", the list, "from", the joins: no WHERE, no ORDER BY
    QString BaseWhere;         // the conditions without the folder's
    QString Where;             // the conditions with the folder's
    QString OrderBy;           // the first sortable column's order ("`m`.`isfolder`," first with folders)
    int SortColumn = -1;       // the first sortable column, -1 for none
    QString Text;              // the whole statement
    bool PeriodCondition = false;  // a period condition is part of BaseWhere
    // The values of the texts' parameters: the enumeration of each joined `listings` (":r<n>_alias"), the month of
    // each joined register (":r<n>_date"), the owner (":owner") and the period's bounds (":period_from",
    // ":period_to"). The folder's condition takes ":folder", which ListParams adds.
    QVariantMap Params;
};

// The SELECT of a list view. Every value is bound (Params); the command's and the caller's conditions stay SQL as
// written.
TListQuery BuildListQuery(const TListQueryInput& in, TListCatalog& catalog);

// The condition of a list by folders: the current folder's own row and its rows (":folder"), with back-quoted
// names or plain ones as a re-sort writes them.
QString FolderCondition(bool quoted);
// The values a statement made of the query's texts is run with: its Params and the current folder.
QVariantMap ListParams(const TListQuery& q, qint64 folder);

// The conditions of a list, each in parentheses where it stands beside others, joined by " and ".
QString JoinConditions(const QStringList& conditions);

// The statement of a re-sort (title click, key menu, date command, folders): the base query, the base
// conditions with the folder's while listing by folders, and the order of the sort column in the direction.
// With folders, folder rows come first. Parts that are empty are left out.
QString ResortText(const TListQuery& q, const TListQueryInput& in, int sortColumn, bool descending);

// The two bounds of the list's period as the date conditions compare them: "yyyy-mm-dd 00:00:00" and
// "yyyy-mm-dd 23:59:59", or the period texts themselves for a date stored as text.
void PeriodBounds(const TListQueryInput& in, QString& from, QString& to);

// The text an incremental search or the find edit looks for in a column: digits padded with zeros to ten
// characters when the column shows account codes ("code" itself, or a reference whose first field is "code").
QString SearchTextFor(const TListColumn& column, const QString& typed);

// One grid column of a row about to be deleted: the dataset field it shows, the view's column name and the
// cell's text.
struct TDeletedCell {
    QString Field;
    QString ColumnName;
    QString Value;
};
// The journal text of a deleted row: "<PersonalAccount>=<code without leading zeros>", "<Service>=...",
// "<Code>=<id>", names as they are, "<Date>=...", "<Amount>=...", joined by ", "; other columns add nothing.
// Caption gives the text of a language key.
QString DeletedRecordInfo(const QList<TDeletedCell>& cells, const std::function<QString(const QString&)>& caption);

// What the delete guards know of the row.
struct TDeleteFacts {
    QString Table;
    QString TableKind;
    bool Locked = false;          // the Delete button's script called LOCKDELETE
    bool Referenced = false;      // a row of another table refers to it ("ref" tables)
    bool HasDate = false;         // a "doc" table with a `date` column
    QString DatePeriod;           // the row's date as "yyyymm" (empty for none)
    QString WorkPeriod;
    Money RegisterBalance;        // `accounts`: the sum of `balance` over its register rows
    bool Folders = false;
    bool IsFolder = false;
    int Children = 0;
    bool Fiscal = false;          // a payment of a fiscal receipt (TRecords::FiscalReceiptRow)
};
enum class TDeleteVerdict { Allowed, Locked, AccountWithHistory, CanNotDelete, NonEmptyFolder, FiscalReceipt };
TDeleteVerdict DeleteVerdict(const TDeleteFacts& facts);
// The language key of the refusal (empty for Allowed and FiscalReceipt, which says kFiscalRowText).
QString DeleteRefusalKey(TDeleteVerdict verdict);

// The enabled states of the standard buttons after a build, a re-sort, an activation or a delete.
struct TButtonStates {
    bool New = false, Copy = false, Edit = false, Delete = false;
    bool Print = false, Find = false, Filter = false, Report = false;
    bool FolderBack = false;
    bool FolderMove = false;
    bool View = true;  // the list-view designer, which only administrators may open
};
// OnFolderOwnRow: the current row is the current folder's own row (it cannot be moved, edited or deleted
// from inside itself).
TButtonStates ListButtonStates(const TAccess& rights, int rowCount, bool folders, qint64 currentFolder,
                               bool onFolderOwnRow);

// Where the New, Copy and Edit commands go.
enum class TEditRoute { TariffEditor, ServiceEditor, NoAuthority, FolderDialog, RecordEditor };
TEditRoute RouteEdit(const QString& table, editor::TRecordMode mode, int userLevel, bool folders, bool isFolderRow);
