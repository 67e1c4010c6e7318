// The split of a payment over the charged services it covers: the pure division over given debts and
// charges, and the routines that read the paid service, the account's balances per service and last month's
// charges for it.
#include "database/billing_split.h"

#include "database/split_reads.h"

#include "common/dates.h"
#include "common/money.h"
#include "common/numbers.h"
#include "common/text_helpers.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "database/records.h"
#include "database/registers.h"
#include "database/tariffs.h"

#include <map>

namespace billing {

namespace {

// A share of an entry as the fraction Num / Den.
struct TShare {
    int Service = 0;
    // Numerator over the denominator that all shares of one split have in common. It is a product
    // of three kopeck amounts, which can outgrow 64 bits: three of 10,000,000 already make 10^21.
    __int128 Num = 0;
};

}  // namespace



// A service that takes payments, is in the balance and is not charged fails all three tests unless
// it is a penalty, so its payment is divided. An id of 0 or less never takes the amount.
bool TakesWholeAmount(int serviceId, const TPayServiceFlags& flags) {
    return serviceId > 0 && ((flags.Charged && flags.TakesPay) || (!flags.InBalance && flags.TakesPay) ||
                             flags.Penalty);
}

// Not the opposite of TakesWholeAmount: a charged service that takes payments satisfies both.
bool SplitsPayment(const TPayServiceFlags& flags) { return flags.TakesPay && (flags.InBalance || flags.Charged); }

bool TDivisionSet::Contains(int serviceId) const { return !InForce || InNumberRanges(serviceId, List); }

// For "12-15,20," the first item is "12-15", the part before the dash is "12", and the result is
// 12. Text that is no number gives 0, which SplitPayment takes as no fallback.
int TDivisionSet::FirstService() const {
    QString item = GetListItem(List, 1, QStringLiteral(","));
    if (item.isEmpty()) item = TrimText(List);
    const int dash = item.indexOf(u'-');
    if (dash >= 0) item = item.left(dash);
    return StrToIntDef(TrimText(item), 0);
}

TDivisionSet DivisionSetOf(const TPayServiceFlags& flags, const QString& division, const TDivisionLists& lists) {
    // A division given by the caller wins over the service's own variant, and the set is in force
    // even if its exclusions leave no service.
    if (!division.isEmpty()) return {true, ListOfServiceText(division, lists.Charged)};
    switch (flags.VarDel) {
        case 0: return {};
        case 1: return {true, lists.Jil};
        case 2: return {true, lists.Kom};
        case 3: return {true, lists.Tep};
        case 4: return {true, flags.ListPay};
        default: return {true, QString()};
    }
}

// With division "!3-5" and charged services "1,3,4,7," the result is "1,7,".
QString ListOfServiceText(const QString& division, const QString& charged) {
    if (!division.startsWith(u'!')) return division;
    const QString excluded = division.mid(1, 100);
    QString list;
    for (const QString& item : charged.split(u',')) {
        const QString id = TrimText(item);
        // The comma after the last id makes split return an empty last item, which is skipped
        // here.
        if (id.isEmpty()) continue;
        bool ok = false;
        const int n = id.toInt(&ok);
        // An item that is not a number cannot be tested against the ranges and stays in the list.
        if (ok && InNumberRanges(n, excluded)) continue;
        list += id + u',';
    }
    return list;
}

// Example in kopecks: 600 paid, debts A 300 and B 100, charges A 100 and C 300. The debts take 400
// and the remaining 200 goes by charges, so A gets 300 + 50, B 100 and C 150. Each service appears
// once in the result, because a charge is added to the share its debt already has.
TSplitParts SplitOverServices(Money amount, const TSplitParts& debts, const TSplitParts& charges,
                              int fallbackService) {
    // The shares are exact fractions of whole kopecks, worked out in 128 bits.
    qint64 totalDebt = 0;
    for (const TSplitPart& d : debts) totalDebt += d.Amount.Kopecks();
    qint64 totalCharge = 0;
    for (const TSplitPart& c : charges) totalCharge += c.Amount.Kopecks();

    qint64 rest = amount.Kopecks();
    // A payment below the total debt is spread over all debts in proportion; none is paid off
    // ahead of another.
    const qint64 toDebts = std::min(rest, totalDebt);
    rest -= toDebts;
    qint64 toCharges = 0;
    if (rest > 0) {
        toCharges = std::min(rest, totalCharge);
        rest -= toCharges;
    }
    // Comes to everything the debts left over, including what exceeds last month's charges.
    const qint64 byCharges = toCharges + (rest > 0 ? rest : 0);

    // Each entry is the exact sum debt * ToDebts / TotalDebt + charge * ByCharges / TotalCharge, kept over
    // the common denominator TotalDebt * TotalCharge and rounded once.
    const bool debtShares = toDebts > 0;
    // Without charges the leftover has no shares to go to and reaches the first debt through the
    // final correction: 150 paid on a single debt of 100 puts all 150 there.
    const bool chargeShares = byCharges > 0 && totalCharge > 0;
    // An unused side gets denominator 1, which avoids a division by zero and leaves the other
    // side's fractions unchanged.
    const __int128 debtDen = debtShares ? totalDebt : 1;
    const __int128 chargeDen = chargeShares ? totalCharge : 1;
    std::vector<TShare> shares;
    shares.reserve(debts.size() + charges.size());
    // Debt services are entered even with a zero share, which fixes their place at the front of
    // the result.
    for (const TSplitPart& d : debts)
        shares.push_back({d.Service, debtShares ? static_cast<__int128>(d.Amount.Kopecks()) * toDebts * chargeDen : 0});
    if (chargeShares) {
        for (const TSplitPart& c : charges) {
            auto it = std::find_if(shares.begin(), shares.end(), [&](const TShare& s) { return s.Service == c.Service; });
            if (it == shares.end()) {
                shares.push_back({c.Service, 0});
                // The iterator stood at the old end and must be pointed at the new element before
                // it is added to.
                it = shares.end() - 1;
            }
            it->Num += static_cast<__int128>(c.Amount.Kopecks()) * byCharges * debtDen;
        }
    }

    TSplitParts parts;
    // Also reached when there are charges but no debts and the amount is 0, since charges are then
    // not entered.
    if (shares.empty()) {
        parts.push_back({fallbackService, amount});
        return parts;
    }
    Money total;
    for (const TShare& s : shares) {
        parts.push_back({s.Service, Money(RoundedQuotient(s.Num, debtDen * chargeDen))});
        total += parts.back().Amount;
    }
    // Three equal debts of 100 and a payment of 100 round to 33 each, 99 in all; the missing
    // kopeck makes the first part 34.
    parts.front().Amount += amount - total;
    return parts;
}

// Parts come in without a sign, as the division works on the absolute amount; a refund gets its
// minus back here.
TSplitRecords SplitRecords(const TSplitParts& parts, int sign, const std::function<int(int)>& orgOf) {
    TSplitRecords records;
    records.reserve(parts.size());
    for (const TSplitPart& p : parts) records.push_back({p.Service, sign < 0 ? -p.Amount : p.Amount, orgOf(p.Service)});
    return records;
}

// The semicolon closes each record instead of separating them, so no records give an empty text.
QString SplitText(const TSplitRecords& records) {
    QString text;
    for (const TSplitRecord& r : records)
        text += QString::number(r.Service) + u',' + r.Amount.DecimalText() + u',' + QString::number(r.Org) + u';';
    return text;
}

namespace {

// A sum column of a row as the server sent it: its exact decimal text.
Money AmountOf(const sql::Dataset& ds, const QString& field) { return Money::FromServerText(ds.AsBytes(field)); }

}  // namespace

QString ListOfService(const TMonthState& month, const QString& division) {
    return ListOfServiceText(division, month.ServiceFlags.Charged);
}

TSplitReads::TSplitReads() = default;
TSplitReads::~TSplitReads() = default;

const TSplitReads::TService* TSplitReads::Service(TDbSession& db, int serviceId) {
    // The whole table is read on first use and kept for the life of this object. The mark is set
    // after the loop, so a read that throws is tried again on the next call.
    if (!servicesRead_) {
        auto ds = db.OpenRead({QStringLiteral("select `id`, `flag_nac`, `flag_pay`, `flag_sum`, `flag_all`, `flag_pen`,"),
                               QStringLiteral("`vardel`, `list_pay` from `services`")});
        for (ds->First(); !ds->Eof(); ds->Next()) {
            TService s;
            s.sum = ds->AsInteger(QStringLiteral("flag_sum")) == 1;
            s.flags.Charged = ds->AsInteger(QStringLiteral("flag_nac")) == 1;
            // A flag_sum service counts as taking payments even with flag_pay off, while its own
            // debts and charges are left out of every split.
            s.flags.TakesPay = ds->AsInteger(QStringLiteral("flag_pay")) == 1 || s.sum;
            s.flags.InBalance = ds->AsInteger(QStringLiteral("flag_all")) == 1;
            s.flags.Penalty = ds->AsInteger(QStringLiteral("flag_pen")) == 1;
            s.flags.VarDel = std::max<int>(0, static_cast<int>(ds->AsInteger(QStringLiteral("vardel"))));
            s.flags.ListPay = ds->AsString(QStringLiteral("list_pay"));
            services_[static_cast<int>(ds->AsInteger(QStringLiteral("id")))] = s;
        }
        servicesRead_ = true;
    }
    const auto it = services_.find(serviceId);
    return it == services_.end() ? nullptr : &it->second;
}

TPayServiceFlags TSplitReads::Flags(TDbSession& db, int serviceId) {
    const TService* s = Service(db, serviceId);
    // An unknown service gets all flags off and variant 0: it does not take the amount itself, and
    // without a given division its payment goes over all charged services.
    return s ? s->flags : TPayServiceFlags();
}

bool TSplitReads::FlagSum(TDbSession& db, int serviceId) {
    const TService* s = Service(db, serviceId);
    return s && s->sum;
}

// Uses reads of its own, so nothing is kept between calls. A caller with many payments can pass
// one TSplitReads to the other overload and save the repeated queries.
TSplitRecords SplitPayment(TDbSession& db, TRegisters& registers, const QString& accountId, const QString& payId,
                           Money amount, int serviceId, bool force, const QString& division) {
    TSplitReads reads;
    return SplitPayment(db, registers, accountId, payId, amount, serviceId, force, division, reads);
}

TSplitRecords SplitPayment(TDbSession& db, TRegisters& registers, const QString& accountId, const QString& payId,
                           Money amount, int serviceId, bool force, const QString& division, TSplitReads& r) {
    // One month state for the whole split, whatever replaces the session's meanwhile.
    const std::shared_ptr<const TMonthState> month = db.MonthValue();
    const QString workMonth = DateTimeToKey(1, QString(), month->WorkDate);
    const QString prevMonth = IncPeriod(workMonth, -1);

    // Without a payment id the existing split counts as zero, so a zero amount returns nothing
    // unless forced and any other amount goes on.
    if (!force && (payId.isEmpty() ? Money() : registers.RetSumSubServices(payId)) == amount) return {};

    // Debts and charges are compared with the size of the payment, so the sign is set aside and
    // put back on the finished parts.
    const int sign = amount.IsNegative() ? -1 : 1;
    const Money whole = amount.Abs();

    // The service's flags and the charged services' exclusion flags: every service's row, in one statement.
    const TPayServiceFlags flags = r.Flags(db, serviceId);
    const TServiceFlags& lists = month->ServiceFlags;
    const TDivisionSet set =
        DivisionSetOf(flags, division, {lists.Housing, lists.Communal, lists.Heating, lists.Charged});
    TTariffs tariffs(db);
    const std::vector<int>& nac = registers.NacServices();
    // The account's suppliers, then (for a split over services) its row with its house (read for the split
    // alone: a script's account cursor stays as it is) and the working month's balance and last month's charge
    // of each charged service: each read once for the account and month, a statement each.
    if (r.account != accountId || r.month != workMonth || accountId.isEmpty()) {
        // The suppliers and sums belong to one account and month; a change of either renews the
        // suppliers and marks the sums as unread. An empty account id is read anew each time.
        r.account = accountId;
        r.month = workMonth;
        r.suppliers = tariffs.HouseSuppliers(accountId);
        r.sumsRead = false;
    }
    const QString& suppliers = r.suppliers;
    const auto orgOf = [&](int service) { return tariffs.DefiPostIn(suppliers, service); };

    // Leaves before the account row and the sums are queried, as the supplier is all this case
    // needs. A later split for the same account still reads them, because sumsRead stays false.
    if (TakesWholeAmount(serviceId, flags)) return SplitRecords({{serviceId, whole}}, sign, orgOf);

    if (!r.sumsRead) {
        r.sumsRead = true;
        const std::unique_ptr<sql::Dataset> account = TRecords(db).AccountWithHouse(accountId);
        r.haveAccount = account && !account->IsEmpty();
        r.sums.reset();
        // With no charged services there are no columns to ask for and sums stays null; the loop
        // below then has no rounds, so it is never touched.
        if (!nac.empty()) {
            QStringList columns;
            for (const int n : nac) {
                const auto column = [n](const char* prefix) { return sql::QuoteName(QLatin1String(prefix) + QString::number(n)); };
                // Service 7 yields b7, the sum of balance7 over the working month, and c7, the sum
                // of sum7 over the previous month. The conditions inside the sums let one row
                // carry both months for every service.
                columns << QStringLiteral("sum(if(`date`=:work, ") + column("balance") + QStringLiteral(", 0)) as ") +
                               column("b") + QStringLiteral(", sum(if(`date`=:prev, ") + column("sum") +
                               QStringLiteral(", 0)) as ") + column("c");
            }
            r.sums = db.OpenRead({QStringLiteral("select ") + columns.join(QStringLiteral(", ")),
                                   QStringLiteral("from `reg_accounts`"),
                                   QStringLiteral("where `idowner`=:account and `date` in (:work, :prev)")},
                                  {{QStringLiteral("account"), accountId},
                                   {QStringLiteral("work"), workMonth},
                                   {QStringLiteral("prev"), prevMonth}});
        }
    }

    TSplitParts debts;
    TSplitParts charges;
    const bool haveAccount = r.haveAccount;
    for (const int n : nac) {
        if (r.FlagSum(db, n)) continue;  // excluded from splits
        const QString id = QString::number(n);
        const Money b = AmountOf(*r.sums, QStringLiteral("b") + id);
        // A negative balance is what the account owes: -150.00 becomes a debt of 150.00, as the
        // division expects positive amounts. A balance of zero or above adds nothing.
        if (b.IsNegative() && set.Contains(n)) debts.push_back({n, -b});
        // Without an account row the charges count as zero, so the payment can go to debts or the
        // fallback alone.
        const Money c = haveAccount ? AmountOf(*r.sums, QStringLiteral("c") + id) : Money();
        if (c.IsPositive() && set.Contains(n)) charges.push_back({n, c});
    }

    // Matters when no debt or charge falls in the set: a list starting "12-15" sends the whole
    // amount to 12, and a set without a first id sends it to the month's first charged service.
    const int first = set.FirstService();
    const int fallback = first > 0 ? first : month->FirstChargedService;
    return SplitRecords(SplitOverServices(whole, debts, charges, fallback), sign, orgOf);
}

QString SubServiceText(TDbSession& db, TRegisters& registers, const QString& accountId, const QString& payId,
                       double amount, int serviceId, bool force, const QString& division) {
    // From here on the amount is whole kopecks, so no floating-point error reaches the parts or
    // the comparison with the existing split.
    return SplitText(SplitPayment(db, registers, accountId, payId, Money::FromDouble(amount), serviceId, force, division));
}

}  // namespace billing
