// The administration window apart from its widgets: the rows of the table registry `files` in four tabs
// (reference books, enumerations, documents, registers), each sorted by the server on alias or name, which
// command each row allows, which tool a command opens, and the delete of a table or an enumeration.
//
// A table is deleted only when the program does not need it (IsBuiltInTable), it holds no rows, and no structure
// text and no `files`.`ref` names it: DROP TABLE first (the server commits it on its own), then its `files`,
// `forml`, `forme` and description rows in one transaction. A registry row whose table is already gone loses just
// its rows, so a delete cut short after the DROP can be finished. An enumeration loses its values and its row in
// one transaction, refused while a structure refers to it.
#pragma once

#include "database/model_result.h"
#include "database/write_exec.h"
#include "platform/sql.h"
#include "windows/record_mode.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <memory>

class TDbSession;

namespace admin {

// What names a table besides its registry row: the menu and toolbar items of the menu sets (caption and set),
// its list views and edit forms, the rights sets with an entry of it.
struct TTableUsers {
    QStringList MenuItems;
    QStringList ListViews;
    QStringList Forms;
    QStringList RightsSets;
};
// The sentence of the delete question that names them; empty when nothing does.
QString TableUsersText(const TTableUsers& users);

enum TAdminTab { kTabReference = 0, kTabEnums = 1, kTabDocuments = 2, kTabRegisters = 3, kTabCount = 4 };

// The `files`.`type` of a tab: "ref", "list", "doc", "reg".
QString AdminTabType(int tab);
// The query of a tab ordered by `alias` or `name` (any other field reads as `alias`).
QStringList AdminFilesQuery(int tab, const QString& field, bool descending);
// A table the program needs (the system and domain tables it creates and the tables of the fresh base): never
// deleted here.
bool IsBuiltInTable(const QString& alias);
// Whether a structure text refers to the table or enumeration ("Ref" of a field, any case).
bool StructureRefersTo(const QString& structure, const QString& alias);

// Typing search: letters and digits typed within the wait time (measured from the first character of the text)
// are searched together; a pause longer than the wait starts a new text. Other characters empty the text.
struct TTypingSearch {
    QString Text;
    qint64 Start = 0;
    // The text to search for after the character; empty when it emptied the text or is a blank.
    QString Key(QChar ch, qint64 nowMs, qint64 waitMs);
};
// The wait time of the typing search (setting other.msecwait; 3000 when unset).
qint64 TypingWaitMs(TDbSession& dm);

class TAdminDbModel {
public:
    // Opens every tab ordered by alias ascending; refused with the first error.
    ModelResult<void> Open(TDbSession& dm);
    // Reopens a tab in its sort order; the old rows stay when it fails (refused with the server's message).
    ModelResult<void> Reopen(TDbSession& dm, int tab);
    // Reopens the tab ordered by the field ("alias" or "name"): done with its rows; refused with the server's
    // message (rows kept) on failure.
    ModelResult<sql::Dataset*> SortBy(TDbSession& dm, int tab, const QString& field, bool descending);

    sql::Dataset* Rows(int tab) const { return tabs_[tab].Rows.get(); }
    int Count(int tab) const { return Rows(tab) ? Rows(tab)->RecordCount() : 0; }
    QString SortField(int tab) const { return tabs_[tab].Field; }
    bool Descending(int tab) const { return tabs_[tab].Descending; }
    // Row (0-based) of the tab: its alias and id; empty / 0 beyond the rows.
    QString AliasAt(int tab, int row) const;
    int IdAt(int tab, int row) const;
    // The first row whose sort field begins with the text (any case); -1 for none.
    int Locate(int tab, const QString& text) const;

    // The commands for the alias of the current row (empty when the tab has no rows).
    static bool CanNew(int tab, const QString& alias);
    static bool CanCopy(int tab, const QString& alias) { return CanNew(tab, alias) && !alias.isEmpty(); }
    static bool CanEdit(const QString& alias);
    static bool CanDelete(const QString& alias);

    // The window a command opens and its arguments: "adminref" (Kind, Alias, Id, Mode) or "adminenum" (Alias,
    // Mode). New opens an empty table of the tab's kind whatever row is selected. Edit and Copy of a table the
    // database lacks give the not-found message instead (Window empty).
    struct TOpen {
        QString Window;
        QVariantMap Args;
        QString Error;
    };
    static TOpen EditorFor(TDbSession& dm, int tab, editor::TRecordMode mode, const QString& alias, int id);

    // What names a table besides its registry row.
    static TTableUsers UsersOf(TDbSession& dm, const QString& alias);
    // Whether the row may be deleted: the question to ask (naming the menu items, list views, forms and rights
    // sets that name a table), or refused with its own reason (not a table name, a table the program needs, a
    // table another one refers to, a table with rows).
    static ModelResult<QString> CheckDelete(TDbSession& dm, int tab, const QString& alias);
    // Deletes the table (or enumeration) with its registry rows, list views, forms and the rights sets' entries of
    // it, checking again first (a refusal with its reason). Menu items are left for the menu designer.
    static WriteResult Delete(TDbSession& dm, int tab, const QString& alias);

private:
    struct Tab {
        std::unique_ptr<sql::Dataset> Rows;
        QString Field = QStringLiteral("alias");
        bool Descending = false;
    };
    std::array<Tab, kTabCount> tabs_;
};

}  // namespace admin
