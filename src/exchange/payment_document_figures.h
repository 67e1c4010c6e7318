// The figures of the payment documents in one place: the month's amounts of every account read set-based (one
// query per source over the whole month), and the money of a document computed from them, all in Money. The
// cells are written apart from this (payment_document_cells.h).
#pragma once

#include "common/money.h"

#include <QString>

#include <algorithm>
#include <unordered_map>
#include <vector>

class TChargeCalculator;
class TDbSession;
class TRegisters;
class TChargeSession;
namespace sql {
class Dataset;
}

namespace exchange {

// The month's figures of every account, each source read once.
class PdMonthFigures {
public:
    PdMonthFigures(TDbSession& db, TRegisters& registers, TChargeCalculator* charges, const QString& period,
                   const std::vector<int>& charged, int& queries);

    Money Balance(qint64 account) const {
        const Row* r = Find(account);
        return r ? r->balance : Money();
    }
    Money ServiceBalance(qint64 account, int service) const { return Slot(account, service, &Row::balances); }
    double Volume(qint64 account, int service) const {
        const Row* r = Find(account);
        const auto s = slot_.find(service);
        return r && s != slot_.end() ? r->volumes[static_cast<size_t>(s->second)] : 0.0;
    }
    // Charges of the month: closed months from the register, the working month computed now (in one charge
    // session over every document when the program's charge calculator is at hand), later months 0.
    Money Charge(const sql::Dataset& account, qint64 id, int service) const;
    // The working month's charges are computed through the session from now on.
    void UseSession(TChargeSession* session) { session_ = session; }
    Money Recalc(qint64 account, int service) const {
        const auto it = recalc_.find(Key(account, service));
        return it == recalc_.end() ? Money() : it->second.sum;
    }
    QString Reason(qint64 account, int service) const {
        const auto it = recalc_.find(Key(account, service));
        return it == recalc_.end() ? QString() : it->second.reason;
    }
    Money Payments(qint64 account, int service) const {
        const auto s = slot_.find(service);
        const auto it = payments_.find(account);
        return s == slot_.end() || it == payments_.end() ? Money() : it->second[static_cast<size_t>(s->second)];
    }
    // A tariff value of the month.
    double Tariff(int tariff) const;
    int FlatMeters(qint64 account, int service) const {
        const auto it = meters_.find(Key(account, service));
        return it == meters_.end() ? 0 : it->second;
    }

private:
    struct Row {
        Money balance;
        std::vector<Money> balances, charges;
        std::vector<double> volumes;
    };
    struct RecalcSum {
        Money sum;
        QString reason;
    };
    static qint64 Key(qint64 account, int service) { return account * 100000 + service; }
    const Row* Find(qint64 account) const {
        const auto it = rows_.find(account);
        return it == rows_.end() ? nullptr : &it->second;
    }
    Money Slot(qint64 account, int service, std::vector<Money> Row::*what) const {
        const Row* r = Find(account);
        const auto s = slot_.find(service);
        return r && s != slot_.end() ? (r->*what)[static_cast<size_t>(s->second)] : Money();
    }

    void ReadRegister(int& queries);
    void ReadRecalculations(int& queries);
    void ReadPayments(int& queries);
    void ReadTariffs(int& queries);
    void ReadMeters(int& queries);

    TDbSession& db_;
    TRegisters& registers_;
    TChargeCalculator* charges_;
    TChargeSession* session_ = nullptr;
    QString period_;
    std::vector<int> charged_;
    std::unordered_map<int, int> slot_;
    bool workMonth_ = false, afterWork_ = false;
    std::unordered_map<qint64, Row> rows_;
    std::unordered_map<qint64, RecalcSum> recalc_;
    std::unordered_map<qint64, std::vector<Money>> payments_;
    std::unordered_map<int, double> tariffs_;
    std::unordered_map<qint64, int> meters_;
};

// The money of one service line of a document.
struct PdLineMoney {
    Money Balance;  // the service's opening balance
    Money Charge;   // the month's charge
    Money Mop;      // the charge of its companion service of the house's common property
    Money Recalc;   // the month's recalculations

    Money Sum() const { return Charge + Mop; }
    // What is to pay for the month, with and without the companion's share, and the companion's share alone.
    Money Due() const { return std::max(Money(), Charge + Recalc + Mop); }
    Money DueOwn() const { return std::max(Money(), Charge + Recalc); }
    Money MopDue() const { return std::max(Money(), Mop); }
    // The opening balance as the document shows it (a debt positive) and the debt with the month's sums.
    Money ShownBalance() const { return -Balance; }
    Money DueDebt() const { return std::max(Money(), -(Balance - Charge - Recalc - Mop)); }
};

// The money of a document: what its lines add up to, then the sums of its row (Finish).
struct PdDocumentMoney {
    // Added up over the lines.
    Money Payments, Charges, Recalcs;
    // The capital-repair service's own figures, taken in the capital-repair run.
    Money KrBalance, KrCharges, KrRecalc;
    // The row's sums.
    Money Total, Debt, Advance, Due, WithPayments, KrDue;

    Money KrSum() const { return KrCharges + KrRecalc; }
    // Balance is the account's opening balance, or the capital-repair service's in that run (whose total is the
    // capital-repair charges and recalculations); PaymentsInside takes the month's payments into the amount due.
    void Finish(Money balance, bool krMode, bool paymentsInside);
};

}  // namespace exchange
