/*
 * Decides from the number of connections to the open base whether exclusive work may go on. An
 * unanswered count is treated as a refusal, not as zero connections, so an error cannot let an
 * operation through.
 */
#include "database/connection_guard.h"

#include "common/messages.h"
#include "database/dmform.h"
#include "platform/sql.h"

QString TooManyConnectionsText(int count) {
    return QStringLiteral("Кол-во подключений - ") + QString::number(count) +
           QStringLiteral(". Выполнение операции возможно только в монопольном режиме!!!");
}

bool OnlyConnectionToDatabase(TDMform& dm, QWidget* control) {
    int count = 0;
    try {
        count = dm.RetConnectDB();
    } catch (const sql::Error& e) {
        ShowError(control, e.Message(), true);
        return false;
    }
    if (count >= 2) {
        ShowError(control, TooManyConnectionsText(count), true);
        return false;
    }
    return true;
}

ModelResult<bool> ClearStaleExclusiveMarks(TDMform& dm) {
    try {
        auto marks = dm.OpenRead({QStringLiteral("select `fclose`, `ExclMode` from `setup` where `id`=1")});
        // The marks are read first, so the connections are counted only when one of them is set. A
        // missing `setup` row counts as no marks.
        if (marks->IsEmpty() || (marks->AsString(0).trimmed() != u"1" && marks->AsString(1).trimmed() != u"1"))
            return false;
        if (dm.RetConnectDB() != 1) return false;
    } catch (const sql::Error&) {
        return false;  // the marks are a hint for other tools; the start goes on
    }
    const WriteResult cleared = dm.ExclusiveMode(false, QString());
    if (!cleared.Ok()) return cleared;
    return true;
}
