// The decisions and the one write of the working-month window.
#include "shell/working_month_model.h"

#include "common/dates.h"
#include "common/money.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/open_month.h"
#include "database/write_exec.h"
#include "database/registers.h"
#include "platform/tdatetime.h"

#include <exception>

TLoadedPeriod LoadedPeriodOf(double workDate) {
    // The key is cut by position: 20240305 gives year 2024 and month 3, and the day is dropped.
    const QString ymd = DateTimeToKey(0, QString(), workDate);  // "yyyymmdd"
    return {ymd.left(4).toInt(), ymd.mid(4, 2).toInt()};
}

// Either part differing is enough: with March 2024 loaded, March 2023 can be confirmed but March
// 2024 cannot.
bool SetMonthOkEnabled(int year, int month, const TLoadedPeriod& loaded) {
    return year != loaded.Year || month != loaded.Month;
}

// Unless the code is switched off, the typed text must match it exactly, letter case and spaces
// included.
bool RollBackOkEnabled(const QString& typed, const QString& code, bool codeSwitchedOff) {
    return codeSwitchedOff || typed == code;
}

// Zero padding keeps the fixed width: 2024 and 3 give "2024-03-01 00:00:00".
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

double MonthBefore(double date) {
    try {
        return tdt::IncMonth(date, -1);
    } catch (const std::exception&) {
        return 0;  // the first month a date can have
    }
}

ModelResult<double> RollBackDate(double workDate) {
    try {
        const TLoadedPeriod work = LoadedPeriodOf(workDate);
        // Goes to the first of the month before stepping back, so 15 March 2024 gives 1 February
        // 2024.
        return tdt::IncMonth(tdt::EncodeDate(work.Year, work.Month, 1), -1);
    } catch (const std::exception&) {
        return ModelResult<double>::Refusal(QStringLiteral("Не могу определить предыдущий месяц!!!"));
    }
}

ModelResult<bool> RegisterHoldsBalances(TRegisters& registers) {
    return Attempt([&] { return !registers.SumArc(QStringLiteral("balance"), QString()).IsZero(); });
}

ModelResult<bool> ArchiveExists(TRegisters& registers, const QString& period) {
    return Attempt([&] { return registers.IsArchive(period, QString()); });
}

// Runs in a fixed order: connection, month tables, the write in a transaction, then the session's
// date. A failure at one step returns before the later ones.
ModelResult<void> WriteWorkingMonth(TDbSession& dm, int year, int month) {
    const auto refused = [&dm](const QString& message) {
        return WriteResult::Refusal(dm.Shell().GetLangItem(QStringLiteral("ErrCorTableEntries"), QString()) +
                                    QStringLiteral("\"setup\" ") + message);
    };
    sql::Connection* c = dm.ConnectionOk();
    if (!c) return WriteResult::AlreadyShown();
    // The open month's tables, for a base made before them (definitions: before the change).
    try {
        // Done ahead of the transaction, so an error here leaves the stored month unwritten.
        EnsureMonthTables(*c);
    } catch (const sql::Error& e) {
        return refused(DbErrorText(e));
    }
    const QString value = WorkingMonthSQL(year, month);
    const WriteResult r = ExecTransaction(dm, [&](sql::Connection& conn) { WriteBaseMonth(conn, value); });
    // Only a refusal gets the "setup" prefix; other results go back to the caller unchanged.
    if (r.Refused()) return refused(r.Message);
    // The session moves to the new month only once the write has succeeded, so a failed write
    // leaves its work date as it was.
    if (r.Ok()) dm.SetWorkDate(tdt::EncodeDate(year, month, 1));
    return r;
}
