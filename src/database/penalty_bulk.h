// The working month's penalty of every account at once, for month closing: the inputs the penalty service's
// CalcPeni reads account by account (opening balance, charges and recalculations of the months before, the
// month's payments by day) read in a few grouped queries, and each account counted by the same pure methods
// with the same rate and settings. The result for an account equals TPenalty::CalcPeni on the working month.
#pragma once

#include "database/penalty.h"

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <unordered_map>
#include <vector>

class TDbSession;
class TRegisters;
namespace sql {
class Connection;
}

class TPeniBulk {
public:
    // Reads the rate and settings of the working month; the grouped inputs are read on the first account that
    // needs them (an organisation without penalties reads none). Raises sql::Error when a read fails. The
    // registers give the penalty settings.
    TPeniBulk(TDbSession& db, TRegisters& registers);

    // The working month's penalty in kopecks of the account with this id, its `penalty_is` flag and its
    // opening balance (sum of its register rows of the month, in kopecks).
    qint64 Penalty(qint64 accountId, bool penaltyIs, qint64 openingBalance);

    // Whether any account can have a penalty this month (the rate is not zero), so the grouped inputs are wanted.
    bool NeedsInputs() const { return !rate_.IsZero(); }
    // The working month counted, "yyyymm".
    const QString& Month() const { return month_; }
    // Reads the grouped inputs on a connection of the caller's (another thread may read them while the accounts
    // are computed; Penalty is asked only after). Raises sql::Error when a read fails. With paymentsGiven the
    // month's payments are left to AddPayment (a caller that reads them anyway hands them over, possibly from
    // another thread while this reads).
    void ReadInputs(sql::Connection& c, bool paymentsGiven = false);
    // One payment of the month's days (of any service: those counted against the balance are sorted out here),
    // its date as the server writes it.
    void AddPayment(qint64 account, QByteArrayView date, int service, qint64 kopecks);

private:
    void Load();
    // The payments read, by account, day and service; their services are sorted out through the session.
    struct TRawPayment {
        qint64 Account = 0;
        double Date = 0;
        int Service = 0;
        qint64 Kopecks = 0;
    };
    void SortPayments();

    TDbSession& db_;
    QString month_;
    int year_ = 0;
    int monthNo_ = 0;
    int dayCount_ = 0;
    bool method2016_ = false;
    billing::TPeniRate rate_;
    billing::TPeniSettings settings_;
    int monthsBack_ = 0;
    bool loaded_ = false;
    bool inputsRead_ = false;
    std::vector<TRawPayment> rawPayments_;
    // Per account: charges (plus recalculations for the 2016 method) of the months 1..monthsBack_ before.
    std::unordered_map<qint64, std::vector<qint64>> charges_;
    std::unordered_map<qint64, billing::TDayPayments> payments_;
};
