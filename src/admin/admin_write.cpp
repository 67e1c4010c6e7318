#include "admin/admin_write.h"

#include "common/captions.h"
#include "common/dates.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "database/write_exec.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"

namespace admin {

bool WriteInTransaction(TDMform& dm, const std::function<void(sql::Connection&)>& body, QString& error) {
    const bool ok = ExecTransaction(dm, body, error);
    if (sql::Connection* c = dm.ConnectionOk()) {
        try {
            c->SetAutoCommit(true);
        } catch (const sql::Error&) {
            // The change itself is settled; a connection that refuses this is reported by its next statement.
        }
    }
    return ok;
}

QString SaveFailedText(bool update, const QString& what, const QString& serverText) {
    return Shell().GetLangItem(update ? QStringLiteral("ErrCorTableEntries") : QStringLiteral("ErrAddTableEntries")) +
           QStringLiteral(" \"") + what + QStringLiteral("\"+. ") + CapError + u' ' + serverText;
}

QString NowText() { return DateTimeToKey(2, QStringLiteral("-"), tdt::Now()); }

}  // namespace admin
