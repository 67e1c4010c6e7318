// The registry side of reconciliation: the `kkm_pay` sums of one shift and the register's figures, both Money, and
// the day range every fiscal read of a day uses.
//
// A shift's rows are those of its day, its register (`sn_kkm`), its number (`n_sh`) and its desk (`id_comp`): a
// second shift of the same day reconciles against counters that the first Z-report zeroed, and test-mode desks,
// which share one serial, stay apart. A day is the range from its start to the next day's start, which the index
// on `date` serves.
#pragma once

#include "common/money.h"

#include <QString>
#include <QVariantMap>
#include <QtGlobal>

class Tk_DMform;


// The condition of one day on `kkm_pay`.`date` and its parameters :day_from and :day_to.
QString KkmDayCondition();
QVariantMap KkmDayParams(double day);

// One shift: the day, the register, the number and the desk.
struct KkmShiftKey {
    double Day = 0;
    QString Serial;
    int Number = 0;
    int Computer = 0;
};
// The shift the state describes (ShiftDate, Serial, ShiftNumber, ComputerId).
KkmShiftKey CurrentShiftKey(const Tk_DMform& kkm);

struct KkmShiftSums {
    Money Payments;  // `cod_o` "1"
    Money Refunded;  // `cod_o` "2": payments that have been refunded
    Money Returns;   // `cod_o` "3": refunds
    Money Gross() const { return Payments + Refunded; }
    Money Net() const { return Gross() - Returns; }
    bool operator==(const KkmShiftSums&) const = default;
};
// The sums of the shift's rows in one read; a query error propagates (sql::Error).
KkmShiftSums ReadShiftSums(Tk_DMform& kkm, const KkmShiftKey& shift);

// Registry and register disagree: the registry's net sum or refunds differ from the register's net sales or
// returns.
bool KkmSumsDiffer(const KkmShiftSums& registry, Money kkmNet, Money kkmReturns);
// The error box of a difference.
QString KkmMismatchText();
