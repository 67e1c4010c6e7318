// The penalty of one account for one month, day by day, as pure functions over a given debt, charges and
// payments, and the penalty service (TPenalty) that reads those for an account and leaves the count to them.
//
// Amounts are whole kopecks and rates exact fractions; the daily penalties are added up exactly and the sum
// is rounded once to kopecks, half away from zero.
#pragma once

#include "common/money.h"

#include <QString>
#include <QtGlobal>
#include <array>
#include <functional>
#include <vector>

class TChargeCalculator;
class TDbSession;
class TRegisters;
namespace sql {
class Dataset;
}

namespace billing {

// A percentage as the exact fraction Num / Den (Den > 0).
struct TPeniRate {
    qint64 Num = 0;
    qint64 Den = 1;
    bool IsZero() const { return Num == 0; }
};
// The rate of a tariff value, exact to 9 decimals of its 15-digit decimal text: 0.1 is 1/10.
TPeniRate PeniRateOf(double percent);

// The month's payments counted against the balance, in kopecks, by day: slot d for day d (1..31); slot 0
// unused.
using TDayPayments = std::array<qint64, 32>;
// Reads the payments when the count gets that far (an account without debt reads none).
using TPaymentsReader = std::function<TDayPayments()>;

// The penalty settings: `monpeni` recent months whose charges are not yet overdue and `daypeni`, the grace
// day of the month, from the packed setting (daypeni << 16 | monpeni). Both 0 means no grace months and
// grace day 10.
struct TPeniSettings {
    int MonPeni = 0;
    int DayPeni = 10;
};
TPeniSettings DecodePeniSettings(int packed);

// The first method: R percent per day on the opening debt less the charges of the last MonPeni months;
// the charges of the month before those fall due on day DayPeni + 1; a day's payments reduce the debt before
// that day's penalty; once the debt is paid off after the grace day the count ends.
// Charges[i] are the charges of the month i + 1 months before the computed one, i = 0..MonPeni (missing
// entries read as 0). The result is the penalty in kopecks, 0 or positive.
qint64 PeniFirstMethod(qint64 balance, const std::vector<qint64>& charges, const TPeniSettings& settings,
                       int dayCount, TPeniRate rate, const TPaymentsReader& payments);

// The days of the computed month on which the charges of two and four months before pass 30 and 90 days
// overdue (due on the 10th of the month after the charge): T1 = day of (10th of the previous month + 31
// days), T2 = day of (10th of the month three months before + 91 days).
struct TPeniBandDays {
    int T1 = 0;
    int T2 = 0;
};
TPeniBandDays PeniBandDays(int year, int month);

// The 2016 method: debt 31 to 90 days overdue bears R/300 percent a day, debt over 90 days R/130; a day's
// payment counts from the next day on and settles the older band first. Charges[i] are the charges plus
// recalculations of the month i + 1 months before the computed one (i = 0..3). The result is the penalty in
// kopecks, 0 or positive.
qint64 Peni2016Method(qint64 balance, const std::array<qint64, 4>& charges, TPeniBandDays days, int dayCount,
                      TPeniRate rate, const TPaymentsReader& payments);

}  // namespace billing

// The penalty of the dataset's current account for Month ("yyyymm", empty = the working month) up to day Days
// (0 = the whole month), a positive amount rounded to 2 decimals or 0. For the working month an account with
// `penalty_is` 0 or a rate of 0 gives 0; another month is counted from its own opening balance with the rate in
// force on its first day. It reads through the session, its registers (opening balances, recalculations, the
// penalty settings) and the tariffs; the working month's charges come from Charges (lent; none: they read as 0).
// A cheap value: a routine makes one where it needs it.
class TPenalty {
public:
    TPenalty(TDbSession& db, TRegisters& registers, TChargeCalculator* charges)
        : db_(db), registers_(registers), charges_(charges) {}

    // The 2016 method from working year 2016 on, the first method before.
    Money CalcPeni(const sql::Dataset& accounts, quint16 days, const QString& month);
    // The first method: daily percent "PROCPENI" with grace months and day.
    Money CalculatePeni(const sql::Dataset& accounts, quint16 days, const QString& month);
    // The 2016 method: the two bands of the refinancing rate "ST_REF".
    Money CalculatePeni2016(const sql::Dataset& accounts, quint16 days, const QString& month);

private:
    TDbSession& db_;
    TRegisters& registers_;
    TChargeCalculator* charges_;
};
