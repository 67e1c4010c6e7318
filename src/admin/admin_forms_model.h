// The forms of a table apart from the designer's widgets: its edit forms (`forme` rows) and list views (`forml`
// rows), the default form and view "main" a table gets, a new list view ("users-" and the next `forml` id, a copy
// of the selected view or the default texts), and the delete of a form or view ("main" never; another only while
// no menu set and no rights text names it). Every text and name is bound; each write is one transaction.
#pragma once

#include "common/listview_desc.h"
#include "common/rows_model.h"
#include "database/model_result.h"
#include "database/write_exec.h"

#include <QString>
#include <QStringList>

class TDbSession;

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

// The forms of the table in server order; refused with the server's message.
ModelResult<QList<TTableForm>> ReadTableForms(TDbSession& dm, TFormKind kind, const QString& table);
// Inserts a form row on the running transaction's connection: an edit form with the default text; a list view
// with the texts of the table's view Source, or the defaults (Document adds the Date button) when Source is empty.
// OwnColumns go into a default list view after its four columns.
void InsertTableFormRow(sql::Connection& c, int author, TFormKind kind, const QString& table, const QString& alias,
                        const QString& name, const QString& source, bool document, const TArrInfoGrid& ownColumns = {});
// The same as a transaction of its own; refused with "ErrAddTableEntries" and the server's text.
ModelResult<void> InsertTableForm(TDbSession& dm, TFormKind kind, const QString& table, const QString& alias,
                                  const QString& name, const QString& source, bool document);
// Adds "main" "Default" of each kind the table lacks (an existing table opened for editing); the kinds added.
// Refused as InsertTableForm.
ModelResult<void> AddDefaultForms(TDbSession& dm, const QString& table, bool document, bool& addedEdit, bool& addedList);
// A new list view: "users-" and the next `forml` id, passed over while a view of that alias exists; written with
// the copied or default texts. Done with the new alias; refused as InsertTableForm.
ModelResult<QString> NewListView(TDbSession& dm, const QString& table, const QString& source, bool document);
// Whether the form may be deleted: done with the question, or refused with the reason.
ModelResult<QString> CheckDeleteForm(TDbSession& dm, TFormKind kind, const QString& table, const QString& alias);
// Deletes the form, checking again first (a refusal with its reason).
WriteResult DeleteForm(TDbSession& dm, TFormKind kind, const QString& table, const QString& alias);

// One list of the Forms tab: the table's forms of one kind, each shown as its entry ("alias - name").
class TTableFormList {
public:
    TTableFormList();
    TTableFormList(const TTableFormList&) = delete;
    TTableFormList& operator=(const TTableFormList&) = delete;

    // Reads the forms again (ReadTableForms); refused with the server's message (the list is then empty).
    ModelResult<void> Read(TDbSession& dm, TFormKind kind, const QString& table);
    void Clear();
    int Count() const { return int(forms_.size()); }
    const QList<TTableForm>& Forms() const { return forms_; }
    // The row showing the entry; -1 when none does.
    int RowOfEntry(const QString& entry) const;
    TRowsModel& Rows() { return rows_; }
    const TRowsModel& Rows() const { return rows_; }

private:
    QList<TTableForm> forms_;
    TRowsModel rows_;
};

}  // namespace admin
