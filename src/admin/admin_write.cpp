/*
 * Words the message of a failed save and the time stamp for the administration editors.
 */
#include "admin/admin_write.h"

#include "common/captions.h"
#include "common/dates.h"
#include "common/lang.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/write_exec.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"

namespace admin {

QString SaveFailedText(bool update, const QString& what, const QString& serverText) {
    return Lang(update ? QStringLiteral("ErrCorTableEntries") : QStringLiteral("ErrAddTableEntries")) +
           QStringLiteral(" \"") + what + QStringLiteral("\"+. ") + CapError + u' ' + serverText;
}

// Reads the clock anew at each call, so a save that must stamp several rows alike calls it once
// and keeps the text.
QString NowText() { return DateTimeToKey(2, QStringLiteral("-"), tdt::Now()); }

}  // namespace admin
