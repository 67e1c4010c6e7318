// The decisions and the one write of the working-month window.
#include "shell/working_month_model.h"

#include "common/dates.h"
#include "database/db_session.h"

TLoadedPeriod LoadedPeriodOf(double workDate) {
    const QString ymd = DateTimeToKey(0, QString(), workDate);  // "yyyymmdd"
    return {ymd.left(4).toInt(), ymd.mid(4, 2).toInt()};
}

bool SetMonthOkEnabled(int year, int month, const TLoadedPeriod& loaded) {
    return year != loaded.Year || month != loaded.Month;
}

bool RollBackOkEnabled(const QString& typed, const QString& code, bool codeSwitchedOff) {
    return codeSwitchedOff || typed == code;
}

QString WorkingMonthSQL(int year, int month) {
    return QStringLiteral("%1-%2-01 00:00:00").arg(year, 4, 10, QLatin1Char('0')).arg(month, 2, 10, QLatin1Char('0'));
}

QString SetMonthQuestion(const QString& monthName, int year, const QString& yearWord) {
    return QStringLiteral("Хотите изменить расчетную дату на\n") + monthName + QLatin1Char(' ') + QString::number(year) +
           QLatin1Char(' ') + yearWord + QStringLiteral(" ?");
}

QString SetMonthRefusedText() {
    return QStringLiteral("Изменить расчетную дату можно только один раз в начале работы!!!\n"
                          "Не могу изменить расчетную дату!!!");
}

bool WriteWorkingMonth(TDbSession& dm, const QString& sqlDate) {
    return dm.WriteStatement({QStringLiteral("update `setup` set `date_calc`=:value where id=1;")},
                             {{QStringLiteral("value"), sqlDate}}, QStringLiteral("ErrCorTableEntries"),
                             QStringLiteral("setup"));
}

