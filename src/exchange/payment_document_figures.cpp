// The payment documents' figures: the month's amounts read set-based, and a document's money.
#include "exchange/payment_document_figures.h"

#include "common/dataset_money.h"
#include "common/dates.h"
#include "database/db_session.h"
#include "database/registers.h"
#include "database/registers_read.h"
#include "database/tariffs.h"
#include "platform/sql.h"
#include "script/charge_run.h"

#include <QStringList>

#include <algorithm>

namespace exchange {

PdMonthFigures::PdMonthFigures(TDbSession& db, TRegisters& registers, TChargeCalculator* charges, const QString& period,
                               const std::vector<int>& charged, int& queries)
    : db_(db), registers_(registers), charges_(charges), period_(period), charged_(charged) {
    // slot_ turns a service id into its position in the per-service vectors of an account, so the
    // readers must fill those vectors in the order of charged_.
    for (size_t k = 0; k < charged_.size(); ++k) slot_[charged_[k]] = static_cast<int>(k);
    workMonth_ = IsWorkPeriodBetween(db.Month().WorkDate, period, period);
    // What is neither the working month nor before it is a later month, for which Charge gives 0.
    // ReadTariffs looks at workMonth_, so the flags are set before the readers run.
    afterWork_ = !IsWorkPeriodAfter(db.Month().WorkDate, period) && !workMonth_;
    ReadRegister(queries);
    ReadRecalculations(queries);
    ReadPayments(queries);
    ReadTariffs(queries);
    ReadMeters(queries);
}

Money PdMonthFigures::Charge(const sql::Dataset& account, qint64 id, int service) const {
    if (!slot_.count(service) || afterWork_) return Money();
    // The session gives the charge in kopecks; without one the registers are asked for each
    // account and service. UseSession therefore has to be called before the first Charge to cover
    // all documents.
    if (workMonth_) return session_ ? Money(session_->ServiceKopecks(account, service))
                                    : registers_.RetSumNac(charges_, account, service, period_);
    return Slot(id, service, &Row::charges);
}

double PdMonthFigures::Tariff(int tariff) const {
    // ReadTariffs leaves tariffs_ empty for the working month, so the value has to come from
    // TTariffs. In other months a tariff with no value in force reads as 0.
    if (workMonth_) return TTariffs(db_).RetTarif(tariff, period_);
    const auto it = tariffs_.find(tariff);
    return it == tariffs_.end() ? 0.0 : it->second;
}

void PdMonthFigures::ReadRegister(int& queries) {
    // The columns the base has (a charged service without its columns reads as 0).
    auto head = db_.OpenRead({QStringLiteral("select * from `reg_accounts` limit 0")});
    ++queries;
    QStringList columns{QStringLiteral("`idowner`"), QStringLiteral("`balance`")};
    std::vector<int> present;
    for (int n : charged_) {
        const bool has = head->HasField(QStringLiteral("balance%1").arg(n)) &&
                         head->HasField(QStringLiteral("sum%1").arg(n)) && head->HasField(QStringLiteral("volume%1").arg(n));
        present.push_back(has ? 1 : 0);
        if (has)
            columns << sql::QuoteName(QStringLiteral("balance%1").arg(n)) << sql::QuoteName(QStringLiteral("sum%1").arg(n))
                    << sql::QuoteName(QStringLiteral("volume%1").arg(n));
    }
    auto ds = db_.OpenRead({QStringLiteral("select ") + columns.join(QLatin1Char(',')) +
                                QStringLiteral(" from `reg_accounts`"),
                            QStringLiteral("where `date`=:month"), QStringLiteral("order by `id`")},
                           {{QStringLiteral("month"), period_}});
    ++queries;
    const size_t k = charged_.size();
    for (int r = 0; r < ds->RecordCount(); ++r) {
        const qint64 owner = ds->AsIntegerAt(r, 0);
        auto [it, fresh] = rows_.try_emplace(owner);
        Row& row = it->second;
        // The vectors get their full length when the account is first met, even for services
        // without columns, since Slot and Volume index them without a bounds check.
        if (fresh) row.balances.assign(k, Money()), row.charges.assign(k, Money()), row.volumes.assign(k, 0.0);
        row.balance += MoneyAt(*ds, r, 1);
        // Columns 0 and 1 are the owner and the balance; after them come three for each service
        // present. With services 1, 2 and 3 charged and 2 lacking its columns, service 3 is read
        // from 5 to 7, while its slot stays 2 and slot 1 keeps zeros.
        int column = 2;
        for (size_t s = 0; s < k; ++s) {
            if (!present[s]) continue;
            row.balances[s] += MoneyAt(*ds, r, column);
            row.charges[s] += MoneyAt(*ds, r, column + 1);
            // The volume is that of the first row, as a single-row read gives it.
            if (fresh) row.volumes[s] = ds->AsFloatAt(r, column + 2);
            column += 3;
        }
    }
}

void PdMonthFigures::ReadRecalculations(int& queries) {
    auto ds = db_.OpenRead({QStringLiteral("select `recalc`.`idowner`, `recalc`.`service`, `recalc`.`sum`, `l`.`name` from `recalc`"),
                            QStringLiteral("left join `listings` as `l` on (`recalc`.`reason` = `l`.`code` and `l`.`alias`=\"prper\") "),
                            QStringLiteral("where `recalc`.`date`=:month"), QStringLiteral("order by `recalc`.`id`")},
                           {{QStringLiteral("month"), period_}});
    ++queries;
    for (int r = 0; r < ds->RecordCount(); ++r) {
        // Several recalculations of one service add up, while the reason stays that of the row
        // with the lowest id. The left join keeps an entry whose reason has no listing.
        auto [it, fresh] = recalc_.try_emplace(Key(ds->AsIntegerAt(r, 0), static_cast<int>(ds->AsIntegerAt(r, 1))));
        it->second.sum += MoneyAt(*ds, r, 2);
        if (fresh) it->second.reason = ds->AsStringAt(r, 3);
    }
}

void PdMonthFigures::ReadPayments(int& queries) {
    if (charged_.empty()) return;
    auto head = db_.OpenRead({QStringLiteral("select * from `pay` limit 0")});
    ++queries;
    QStringList sums;
    std::vector<int> present;
    for (int n : charged_) {
        const QString column = QStringLiteral("sum%1").arg(n);
        present.push_back(head->HasField(column) ? 1 : 0);
        if (present.back()) sums << QStringLiteral("sum(%1)").arg(sql::QuoteName(column));
    }
    // Without this return the select list would end in a comma. payments_ stays empty, and
    // Payments then gives zero for every account.
    if (sums.isEmpty()) return;
    const regread::TPayDays days = regread::PaymentDays(period_);
    auto ds = db_.OpenRead({QStringLiteral("select `idowner`, ") + sums.join(QLatin1Char(',')) + QStringLiteral(" from `pay`"),
                            QStringLiteral("where `date`>=:first and `date`<:next"), QStringLiteral("group by `idowner`")},
                           {{QStringLiteral("first"), days.First}, {QStringLiteral("next"), days.Next}});
    ++queries;
    for (int r = 0; r < ds->RecordCount(); ++r) {
        std::vector<Money>& row = payments_[ds->AsIntegerAt(r, 0)];
        row.assign(charged_.size(), Money());
        // The counter moves only for services that have a column, which keeps it in step with the
        // selected sums while the slot index runs over all charged services.
        int column = 1;
        for (size_t s = 0; s < charged_.size(); ++s)
            if (present[s]) row[s] = MoneyAt(*ds, r, column++);
    }
}

void PdMonthFigures::ReadTariffs(int& queries) {
    if (workMonth_) return;  // the tariff cache holds the working month
    // A period that begins with 202403 becomes 2024-03, the form of the first seven characters of
    // the stored dates, so the query can compare months as text.
    const QString ym = period_.left(4) + QLatin1Char('-') + period_.mid(4, 2);
    // An end date of 0000-00-00 or 1899-12-30 counts as no end. When several values of a tariff
    // cover the month, the one with the earliest start wins: the rows come in that order and
    // try_emplace ignores later ones.
    auto ds = db_.OpenRead({QStringLiteral("select `idowner`, `value` from `priceval`"),
                            QStringLiteral("where left(`date_start`,7)<=:month and (left(`date_end`,7)>=:month or "
                                           "`date_end`=\"0000-00-00\" or `date_end`=\"1899-12-30\")"),
                            QStringLiteral("order by `idowner`, `date_start`, `id`")},
                           {{QStringLiteral("month"), ym}});
    ++queries;
    for (int r = 0; r < ds->RecordCount(); ++r)
        tariffs_.try_emplace(static_cast<int>(ds->AsIntegerAt(r, 0)), ds->AsFloatAt(r, 1));
}

void PdMonthFigures::ReadMeters(int& queries) {
    // Counts the meters without an end date, with no test against the period. A service without
    // such a meter has no entry, and FlatMeters gives 0 for it.
    auto ds = db_.OpenRead({QStringLiteral("select `idowner`, `service`, count(*) from `counters`"),
                            QStringLiteral("where (`date_end`='0000-00-00' or `date_end`='1899-12-30')"),
                            QStringLiteral("group by `idowner`, `service`")});
    ++queries;
    for (int r = 0; r < ds->RecordCount(); ++r)
        meters_[Key(ds->AsIntegerAt(r, 0), static_cast<int>(ds->AsIntegerAt(r, 1)))] =
            static_cast<int>(ds->AsIntegerAt(r, 2));
}

void PdDocumentMoney::Finish(Money balance, bool krMode, bool paymentsInside) {
    // Needs the sums of all lines, so it is called after them. With a balance of -500, charges
    // 300, recalculations -50 and payments 200, the total is 250 and the debt 500; Due is 750, or
    // 550 with paymentsInside, and WithPayments is 550 either way.
    Total = krMode ? KrCharges + KrRecalc : Charges + Recalcs;
    Debt = balance < Money() ? -balance : Money();
    Advance = balance < Money() ? Money() : balance;
    Money d = balance - Total;
    if (paymentsInside) d += Payments;
    // A negative total makes Due zero even when an earlier debt remains: a balance of -500 and a
    // total of -20 give 0 here, while WithPayments, with no payments, gives 480.
    Due = Total < Money() ? Money() : (d < Money() ? -d : Money());
    WithPayments = std::max(Money(), -(balance - Total + Payments));
    // The capital-repair line: the debt brought forward, the month's charges and recalculations, less the payments
    // taken in.
    KrDue = std::max(Money(), -(KrBalance - KrCharges - KrRecalc + Payments));
}

}  // namespace exchange
