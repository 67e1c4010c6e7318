#include "database/connection_guard.h"

#include "common/messages.h"
#include "database/dmform.h"
#include "platform/sql.h"

QString TooManyConnectionsText(int count) {
    return QStringLiteral("Кол-во подключений - ") + QString::number(count) +
           QStringLiteral(". Выполнение операции возможно только в монопольном режиме!!!");
}

QString HiddenConnectionsText() {
    return QStringLiteral("У пользователя базы данных нет права PROCESS: подключения других рабочих мест не видны, "
                          "и их количество может быть больше найденного!");
}

bool OnlyConnectionToDatabase(TDMform& dm, QWidget* control, bool warnWhenHidden) {
    int count = 0;
    bool seesAll = true;
    try {
        count = dm.RetConnectDB(&seesAll);
    } catch (const sql::Error& e) {
        ShowError(control, e.Message(), true);
        return false;
    }
    if (!seesAll && warnWhenHidden) ShowWarning(control, HiddenConnectionsText());
    if (count >= 2) {
        ShowError(control, TooManyConnectionsText(count), true);
        return false;
    }
    return true;
}

bool ClearStaleExclusiveMarks(TDMform& dm) {
    try {
        auto marks = dm.OpenRead({QStringLiteral("select `fclose`, `ExclMode` from `setup` where `id`=1")});
        if (marks->IsEmpty() || (marks->AsString(0).trimmed() != u"1" && marks->AsString(1).trimmed() != u"1"))
            return false;
        bool seesAll = false;
        if (dm.RetConnectDB(&seesAll) != 1 || !seesAll) return false;
    } catch (const sql::Error&) {
        return false;  // the marks are a hint for other tools; the start goes on
    }
    dm.ExclusiveMode(false, QString());
    return true;
}
