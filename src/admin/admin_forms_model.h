// The forms of a table apart from the designer's widgets: its edit forms (`forme` rows) and list views (`forml`
// rows), the default form and view "main" a table gets, a new list view ("users-" and the next `forml` id, a copy
// of the selected view or the default texts), and the delete of a form or view ("main" never; another only while
// no menu set and no rights text names it). Every text and name is bound; each write is one transaction.
#pragma once

#include "common/listview_desc.h"

#include <QString>
#include <QStringList>

class TDMform;

namespace sql {
class Connection;
}

namespace admin {

struct TTableForm {
    QString Alias;
    QString Name;
    QString Entry() const { return Alias + QStringLiteral(" - ") + Name; }
};

// The alias of a list entry ("alias - name"): the text up to its first blank; empty for an entry without one.
QString FormAliasOfEntry(const QString& entry);
// The default edit form's text, lines joined by CR LF.
QString DefaultEditFormText();

// "forme" (edit forms) or "forml" (list views).
enum class TFormKind { Edit, List };

// The forms of the table in server order; false with the message.
bool ReadTableForms(TDMform& dm, TFormKind kind, const QString& table, QList<TTableForm>& forms, QString& error);
// Inserts a form row on the running transaction's connection: an edit form with the default text; a list view
// with the texts of the table's view Source, or the defaults (Document adds the Date button) when Source is empty.
// OwnColumns go into a default list view after its four columns.
void InsertTableFormRow(sql::Connection& c, int author, TFormKind kind, const QString& table, const QString& alias,
                        const QString& name, const QString& source, bool document, const TArrInfoGrid& ownColumns = {});
// The same as a transaction of its own; false with the message ("ErrAddTableEntries" and the server's text).
bool InsertTableForm(TDMform& dm, TFormKind kind, const QString& table, const QString& alias, const QString& name,
                     const QString& source, bool document, QString& error);
// Adds "main" "Default" of each kind the table lacks (an existing table opened for editing); the kinds added.
bool AddDefaultForms(TDMform& dm, const QString& table, bool document, bool& addedEdit, bool& addedList, QString& error);
// A new list view: "users-" and the next `forml` id, passed over while a view of that alias exists; written with
// the copied or default texts. Alias receives the new alias.
bool NewListView(TDMform& dm, const QString& table, const QString& source, bool document, QString& alias, QString& error);
// Whether the form may be deleted: the question, or the refusal in Error.
bool CheckDeleteForm(TDMform& dm, TFormKind kind, const QString& table, const QString& alias, QString& question,
                     QString& error);
bool DeleteForm(TDMform& dm, TFormKind kind, const QString& table, const QString& alias, QString& error);

}  // namespace admin
