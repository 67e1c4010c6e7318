// The decisions of the list of menu and toolbar sets apart from its widgets: the rows of `interface` with their
// authors' login names, which commands the number of sets allows, the refresh after a set was saved in the set
// designer, and the delete of a set (never set 1, which users of set 0 work with, and never a set a user works
// with) as one transaction.
#pragma once

#include "database/model_result.h"
#include "platform/sql.h"

#include <QString>
#include <QStringList>

#include <memory>

class TDbSession;

namespace admin {

class TInterfacesModel {
public:
    // The list's statement.
    static QStringList SelectLines();

    // Reads the sets again; refused with the server's message when they cannot be read (the rows are then as
    // before).
    ModelResult<void> Open(TDbSession& dm);
    sql::Dataset* Rows() const { return rows_.get(); }
    int Count() const { return rows_ ? rows_->RecordCount() : 0; }

    // Copy and Edit need a set, Delete two.
    bool CanCopyOrEdit() const { return Count() >= 1; }
    bool CanDelete() const { return Count() >= 2; }

    // Activation: when the data module holds a change mark it is cleared and the sets are read again; the id of
    // the set to select then (the changed one, after which the mark's id is cleared), or 0 to keep the selection.
    // False when nothing had changed.
    bool TakeChange(TDbSession& dm, int& selectId);

    // Whether set Id may be deleted: done with the question to ask ("Delete the set "<name>"?"), or refused.
    ModelResult<QString> CheckDelete(TDbSession& dm, int id);
    // Deletes set Id in one transaction, refusing again when a user now points at it.
    ModelResult<void> Delete(TDbSession& dm, int id);

private:
    std::unique_ptr<sql::Dataset> rows_;
};

}  // namespace admin
