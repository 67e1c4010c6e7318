#include "database/penalty_bulk.h"

#include "common/dates.h"
#include "database/billing_split.h"
#include "database/dmform.h"
#include "platform/tdatetime.h"

#include <QDate>

#include <map>

TPeniBulk::TPeniBulk(TDMform& dm) : dm_(dm) {
    month_ = DateTimeToKey(1, QString(), dm.Shell().WorkDate);
    year_ = month_.left(4).toInt();
    monthNo_ = month_.mid(4, 2).toInt();
    dayCount_ = MonthDayCount(monthNo_, year_);
    // The method and rate CalcPeni takes for the working month.
    method2016_ = year_ >= 2016;
    const double percent = method2016_ ? dm.GetTarif(QStringLiteral("ST_REF"), QStringLiteral("value"), QString())
                                       : dm.Shell().PenaltyPercent;
    rate_ = percent == 0 ? billing::TPeniRate{} : billing::PeniRateOf(percent);
    if (!method2016_) settings_ = billing::DecodePeniSettings(dm.RetInfoPeni());
    monthsBack_ = method2016_ ? 4 : settings_.MonPeni + 1;
}

void TPeniBulk::ReadInputs(sql::Connection& c) {
    auto open = [&](const QStringList& lines, const QVariantMap& params) {
        sql::Query q(c);
        for (const QString& l : lines) q.Add(l);
        for (auto it = params.constBegin(); it != params.constEnd(); ++it) q.Bind(it.key(), it.value());
        return q.Open();
    };
    std::map<QString, int> back;  // month -> index 0.. (1 month before is index 0)
    QVariantMap params;
    QString in;
    for (int i = 1; i <= monthsBack_; ++i) {
        const QString p = IncPeriod(month_, -i);
        back[p] = i - 1;
        in += (i == 1 ? QStringLiteral(":m") : QStringLiteral(",:m")) + QString::number(i);
        params.insert(QStringLiteral("m%1").arg(i), p);
    }
    auto add = [&](sql::Dataset& ds) {
        for (ds.First(); !ds.Eof(); ds.Next()) {
            auto& v = charges_[ds.AsInteger(0)];
            v.resize(static_cast<size_t>(monthsBack_));
            v[static_cast<size_t>(back.at(ds.AsString(1)))] += billing::ToKopecks(ds.AsFloat(2));
        }
    };
    // The rows of the months are summed here, by account and month (whole kopecks, so the sums are exact): grouped
    // by the server, they would be read in the order of the account index, which is the whole table.
    if (monthsBack_ > 0) {
        auto sums = open({QStringLiteral("select `idowner`, `date`, `sum` from `reg_accounts`"),
                          QStringLiteral("where `date` in (") + in + u')'},
                         params);
        add(*sums);
        if (method2016_) {
            // The 2016 method counts each month's recalculations with its charges, each sum rounded apart.
            auto recalc = open({QStringLiteral("select `idowner`, `date`, `sum` from `recalc`"),
                                QStringLiteral("where `date` in (") + in + u')'},
                               params);
            add(*recalc);
        }
    }
    // The month's payments, by day; those of services counted against the balance are sorted out later. The
    // month is a range of the column, so the server reads the month's rows by its index, not every payment.
    const QDate first(month_.left(4).toInt(), month_.mid(4, 2).toInt(), 1);
    auto pays = open({QStringLiteral("select `idowner`, `date`, `service`, `sum` from `pay`"),
                      QStringLiteral("where `date`>=:first and `date`<:next")},
                     {{QStringLiteral("first"), first.toString(QStringLiteral("yyyy-MM-dd"))},
                      {QStringLiteral("next"), first.addMonths(1).toString(QStringLiteral("yyyy-MM-dd"))}});
    for (pays->First(); !pays->Eof(); pays->Next())
        rawPayments_.push_back({pays->AsInteger(0), pays->AsDateTime(1), static_cast<int>(pays->AsInteger(2)),
                                billing::ToKopecks(pays->AsFloat(3))});
    inputsRead_ = true;
}

void TPeniBulk::SortPayments() {
    std::map<int, bool> counts;
    for (const TRawPayment& p : rawPayments_) {
        auto it = counts.find(p.Service);
        if (it == counts.end()) it = counts.emplace(p.Service, dm_.RentService(p.Service)).first;
        if (!it->second) continue;
        int y = 0, m = 0, d = 0;
        tdt::DecodeDate(p.Date, y, m, d);
        if (d < 1 || d > 31) continue;
        auto& days = payments_.try_emplace(p.Account, billing::TDayPayments{}).first->second;
        days[static_cast<size_t>(d)] += p.Kopecks;
    }
    rawPayments_.clear();
}

void TPeniBulk::Load() {
    loaded_ = true;
    if (!inputsRead_) {
        sql::Connection* c = dm_.ConnectionOk();
        if (!c) throw sql::Error(2006, dm_.LastError.isEmpty() ? QStringLiteral("no connection") : dm_.LastError);
        ReadInputs(*c);
    }
    SortPayments();
}

qint64 TPeniBulk::Penalty(qint64 accountId, bool penaltyIs, qint64 openingBalance) {
    if (rate_.IsZero() || !penaltyIs || openingBalance >= 0) return 0;
    if (!loaded_) Load();
    std::vector<qint64> charges(static_cast<size_t>(monthsBack_), 0);
    if (auto it = charges_.find(accountId); it != charges_.end()) charges = it->second;
    const billing::TPaymentsReader payments = [&]() {
        auto it = payments_.find(accountId);
        return it == payments_.end() ? billing::TDayPayments{} : it->second;
    };
    if (method2016_) {
        std::array<qint64, 4> c{};
        for (size_t i = 0; i < 4 && i < charges.size(); ++i) c[i] = charges[i];
        return billing::Peni2016Method(openingBalance, c, billing::PeniBandDays(year_, monthNo_), dayCount_, rate_,
                                       payments);
    }
    return billing::PeniFirstMethod(openingBalance, charges, settings_, dayCount_, rate_, payments);
}
