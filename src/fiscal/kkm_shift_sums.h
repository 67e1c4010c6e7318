// The registry side of reconciliation: the `kkm_pay` sums of one shift and the register's figures, both in whole
// kopecks, and the day range every fiscal read of a day uses.
//
// A shift's rows are those of its day, its register (`sn_kkm`), its number (`n_sh`) and its desk (`id_comp`): a
// second shift of the same day reconciles against counters that the first Z-report zeroed, and test-mode desks,
// which share one serial, stay apart. A day is the range from its start to the next day's start, which the index
// on `date` serves.
#pragma once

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
    qint64 Payments = 0;  // `cod_o` "1"
    qint64 Refunded = 0;  // `cod_o` "2": payments that have been refunded
    qint64 Returns = 0;   // `cod_o` "3": refunds
    qint64 Gross() const { return Payments + Refunded; }
    qint64 Net() const { return Gross() - Returns; }
    bool operator==(const KkmShiftSums&) const = default;
};
// The sums of the shift's rows in one read; a query error propagates (sql::Error).
KkmShiftSums ReadShiftSums(Tk_DMform& kkm, const KkmShiftKey& shift);

// Registry and register disagree: the registry's net sum or refunds differ from the register's net sales or
// returns, in kopecks.
bool KkmSumsDiffer(const KkmShiftSums& registry, qint64 kkmNet, qint64 kkmReturns);
// The error box of a difference.
QString KkmMismatchText();
