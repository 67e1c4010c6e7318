/*
 * Lists the rows of `interface` and deletes one that no user has been given. CheckDelete returns
 * the question to confirm or a refusal, and Delete then tests again inside its transaction,
 * because users may have changed while the question was open.
 */
#include "admin/interfaces_model.h"

#include "admin/admin_write.h"
#include "common/lang.h"
#include "database/write_exec.h"
#include "common/shell_services.h"
#include "database/db_session.h"

namespace admin {

namespace {

// A count without grouping returns one row even when nothing matches, so the result needs no test
// for being empty.
int UsersOfSet(sql::Connection& c, int id) {
    sql::Query q(c);
    q.Add(QStringLiteral("select count(*) from `users` where `interface`=:id"));
    q.Bind(QStringLiteral("id"), id);
    return int(q.Open()->AsInteger(0));
}

QString InUseText(int users) { return Lang("InterfaceInUse") + QStringLiteral(": ") + QString::number(users); }

}  // namespace

// The left join keeps a set in the list when its author has no row in `users`.
QStringList TInterfacesModel::SelectLines() {
    return {QStringLiteral("select i.id, i.alias, i.name, i.comment, i.author, u.username"),
            QStringLiteral("from `interface` as `i`"),
            QStringLiteral("left join `users` as `u` on (`i`.`Author` = `u`.`Id`) ")};
}

ModelResult<void> TInterfacesModel::Open(TDbSession& dm) {
    return Attempt([&] {
        // When OpenRead throws, the assignment does not happen and rows_ keeps the rows read
        // before.
        rows_ = dm.OpenRead(SelectLines());
        rows_->First();
    });
}

// Returns true when a change was pending, with selectId the marked row or 0 when the mark names
// none.
bool TInterfacesModel::TakeChange(TDbSession& dm, int& selectId) {
    selectId = 0;
    if (!dm.ChangePending()) return false;
    dm.TakeChange();
    static_cast<void>(Open(dm));
    if (dm.Mark().Id > 0) selectId = dm.TakeMarkedRow();
    return true;
}

// The text of a successful result is the question to ask, with the set's name in it; nothing is
// deleted here.
ModelResult<QString> TInterfacesModel::CheckDelete(TDbSession& dm, int id) {
    if (id == 1) return ModelResult<QString>::Refusal(Lang("InterfaceOneKept"));
    try {
        auto ds = dm.OpenRead({QStringLiteral("select `name` from `interface` where `id`=:id")},
                              {{QStringLiteral("id"), id}});
        if (ds->IsEmpty()) return ModelResult<QString>::Refusal(Lang("InterfaceNotFound"));
        const QString name = ds->AsString(QStringLiteral("name"));
        sql::Connection* c = dm.ConnectionOk();
        if (!c) return ModelResult<QString>::AlreadyShown();
        const int users = UsersOfSet(*c, id);
        if (users > 0) return ModelResult<QString>::Refusal(InUseText(users));
        return QString(Lang("DeleteInterface") + QStringLiteral(" \"") + name + QStringLiteral("\"?"));
    } catch (const sql::Error& e) {
        return ModelResult<QString>::Refusal(e.Message());
    }
}

ModelResult<void> TInterfacesModel::Delete(TDbSession& dm, int id) {
    // Tested again so that set 1 is kept even when the caller skipped CheckDelete.
    if (id == 1) return ModelResult<void>::Refusal(Lang("InterfaceOneKept"));
    int users = 0;
    const WriteResult written = ExecTransaction(dm, [&](sql::Connection& c) {
        // The users are counted under a lock of the set's row, so no user can be given the set meanwhile
        // without waiting for the delete.
        sql::Query lock(c);
        lock.Add(QStringLiteral("select `id` from `interface` where `id`=:id for update"));
        lock.Bind(QStringLiteral("id"), id);
        lock.Open();
        users = UsersOfSet(c, id);
        // Throwing leaves the work before the delete is reached and carries the text out as the
        // refusal's message.
        if (users > 0) throw sql::Error(0, InUseText(users));
        sql::Query q(c);
        q.Add(QStringLiteral("delete from `interface` where `id`=:id"));
        q.Bind(QStringLiteral("id"), id);
        q.Exec();
    });
    if (!written.Refused()) return written;  // done, or the session has said why
    // users was filled inside the transaction and tells the two refusals apart: above 0 the
    // message is already complete, otherwise it is an error text that gets the table named in
    // front.
    return ModelResult<void>::Refusal(
        users > 0 ? written.Message : Lang("ErrDeleteTableEntries") + QStringLiteral(" \"interface\". ") + written.Message);
}

}  // namespace admin
