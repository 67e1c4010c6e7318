// The split of a payment over the charged services it covers, as pure functions over given lists, and the
// split of a payment of an account (SplitPayment), which reads the account's debts and charges and leaves the
// division to these.
//
// Amounts are whole kopecks. Each share is computed exactly (as a fraction of the debts and of the charges)
// and rounded once, half away from zero; what rounding leaves over goes to the first entry, so the parts add
// up to the payment exactly.
#pragma once

#include "common/money.h"

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <vector>

class TDbSession;
struct TMonthState;
class TRegisters;

namespace billing {

// One service with an amount.
struct TSplitPart {
    int Service = 0;
    Money Amount;
    bool operator==(const TSplitPart&) const = default;
};
using TSplitParts = std::vector<TSplitPart>;


// The flags of the service a payment is taken under (its `services` row; all 0 without exactly one row).
struct TPayServiceFlags {
    bool Charged = false;    // FLAG_NAC = 1
    bool TakesPay = false;   // flag_pay = 1 or FLAG_SUM = 1
    bool InBalance = false;  // FLAG_ALL = 1
    bool Penalty = false;    // FLAG_PEN = 1
    int VarDel = 0;          // division variant, negative read as 0
    QString ListPay;         // the service's own division list
};

// The service takes the whole amount itself: a charged service or one outside the balance that takes
// payments, or a penalty service.
bool TakesWholeAmount(int serviceId, const TPayServiceFlags& flags);

// The set of charged services a payment may cover. Not in force: every service counts as in it.
struct TDivisionSet {
    bool InForce = false;
    QString List;  // ids and ranges "a-b", each followed by ","
    bool Contains(int serviceId) const;
    // The first item of the list as a service id (the lower end of a range); 0 when there is none.
    int FirstService() const;
};

// The charged-service lists of the shell's service flags that the division variants name.
struct TDivisionLists {
    QString Jil;      // FLAG_JIL = 1
    QString Kom;      // FLAG_KOM = 1
    QString Tep;      // FLAG_TEP = 1
    QString Charged;  // every charged service, in the service flags' order
};

// Division is not empty: the list of ListOfService, in force. Otherwise by the variant: 0 no set; 1, 2, 3 the
// JIL, KOM, TEP lists; 4 the service's own list; anything above 4 an empty set (no service is in it).
TDivisionSet DivisionSetOf(const TPayServiceFlags& flags, const QString& division, const TDivisionLists& lists);

// Division when it does not begin with "!"; otherwise every id of Charged (ids each followed by ","), in its
// order, that does not lie in the rest of Division (at most 100 characters after the "!"), each followed by ",".
QString ListOfServiceText(const QString& division, const QString& charged);
// The same over the shell's charged services (its service flags).
QString ListOfService(const TMonthState& month, const QString& division);

// The division of Amount (not negative): the debts are paid first, in proportion to their size; what
// is left, up to the charges and beyond them, goes in proportion to last month's charges. Debt services come
// first in the result, then services added by charges. With neither, the whole amount goes to
// FallbackService. Debts and charges are given as positive amounts.
TSplitParts SplitOverServices(Money amount, const TSplitParts& debts, const TSplitParts& charges,
                              int fallbackService);

// One record of a payment's split: a service, its signed amount and its supplier organisation.
struct TSplitRecord {
    int Service = 0;
    Money Amount;
    int Org = 0;
    bool operator==(const TSplitRecord&) const = default;
};
using TSplitRecords = std::vector<TSplitRecord>;

// The records of the parts, each amount carrying Sign (-1 or +1), each with the supplier OrgOf gives.
TSplitRecords SplitRecords(const TSplitParts& parts, int sign, const std::function<int(int)>& orgOf);
// The split as the scripts read it: "N,amount,org;" for each record, the amount in shortest decimal form.
QString SplitText(const TSplitRecords& records);

// The split of Amount paid on ServiceId by the account AccountId over the charged services it covers, the
// amounts signed as Amount is and adding up to it exactly. Empty when PayId names a payment whose split already
// adds up to Amount and Force is false. A charged or off-balance service that takes payments, and a penalty
// service, takes the whole amount; otherwise the amount pays the account's debts per service first and then
// goes by last month's charges, over the services of Division, else of the service's division variant. Each
// record carries the supplier of its service for the account's house. The registers give the charged services
// and the existing split. Database errors raise sql::Error.
TSplitRecords SplitPayment(TDbSession& db, TRegisters& registers, const QString& accountId, const QString& payId,
                           Money amount, int serviceId, bool force, const QString& division);
// The same split as the scripts read it (SplitText), the amount handed as a double and taken to kopecks once.
QString SubServiceText(TDbSession& db, TRegisters& registers, const QString& accountId, const QString& payId,
                       double amount, int serviceId, bool force, const QString& division);

// Num / Den rounded half away from zero (Den > 0): the one rounding of the exact divisions and penalty sums.
inline qint64 RoundedQuotient(__int128 num, __int128 den) {
    const bool negative = num < 0;
    const __int128 a = negative ? -num : num;
    const __int128 q = (2 * a + den) / (2 * den);
    return static_cast<qint64>(negative ? -q : q);
}

}  // namespace billing
