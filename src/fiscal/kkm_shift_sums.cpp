/*
 * Reads what `kkm_pay` holds for one shift and compares it with the register's own figures. The
 * shift key comes from the current state, its day becomes a date range, and one query returns the
 * three sums that KkmSumsDiffer checks.
 */
#include "fiscal/kkm_shift_sums.h"

#include "common/dataset_money.h"
#include "common/money.h"
#include "database/db_session.h"
#include "fiscal/kkm_dmform.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"

#include <cmath>
#include <cstdlib>


QString KkmDayCondition() {
    return QStringLiteral("`kkm_pay`.`date`>=:day_from and `kkm_pay`.`date`<:day_to");
}

// The time of day is dropped first: 45000.75 gives midnight of day 45000 up to, but not including,
// midnight of day 45001.
QVariantMap KkmDayParams(double day) {
    const double start = tdt::DateOf(day);
    return {{QStringLiteral("day_from"), tdt::ToSqlDate(start) + QStringLiteral(" 00:00:00")},
            {QStringLiteral("day_to"), tdt::ToSqlDate(start + 1) + QStringLiteral(" 00:00:00")}};
}

// Filled by position: Number and Computer are both int, so swapping them would still compile.
KkmShiftKey CurrentShiftKey(const Tk_DMform& kkm) {
    const KkmState& s = kkm.State;
    return {s.ShiftDate, s.Serial, s.ShiftNumber, s.ComputerId};
}

// Each row adds to the sum of its own `cod_o` and 0 to the others, so one pass gives all three.
KkmShiftSums ReadShiftSums(Tk_DMform& kkm, const KkmShiftKey& shift) {
    QVariantMap params = KkmDayParams(shift.Day);
    params.insert(QStringLiteral("sn"), shift.Serial);
    params.insert(QStringLiteral("n_sh"), shift.Number);
    params.insert(QStringLiteral("comp"), shift.Computer);
    auto ds = kkm.Session().OpenRead(
        {QStringLiteral("select sum(if(`cod_o`='1',`sum`,0)), sum(if(`cod_o`='2',`sum`,0)),"),
         QStringLiteral(" sum(if(`cod_o`='3',`sum`,0)) from `kkm_pay`"),
         QStringLiteral("where ") + KkmDayCondition(),
         QStringLiteral(" and `sn_kkm`=:sn and `n_sh`=:n_sh and `id_comp`=:comp")},
        params);
    KkmShiftSums sums;
    if (ds->IsEmpty()) return sums;
    sums.Payments = MoneyOf(*ds, 0);
    sums.Refunded = MoneyOf(*ds, 1);
    sums.Returns = MoneyOf(*ds, 2);
    return sums;
}

// Both are compared because equal nets can hide a difference: 120 less 20 returned and 100 less 0
// both net 100.
bool KkmSumsDiffer(const KkmShiftSums& registry, Money kkmNet, Money kkmReturns) {
    return registry.Net() != kkmNet || registry.Returns != kkmReturns;
}

QString KkmMismatchText() {
    return QStringLiteral("Итоги реестра платежей не сходится с итогами ККМ.") + QStringLiteral("\n\r") +
           QStringLiteral("Для закрытия операционного дня установите флаг \"Z-отчет\"");
}
