#include "database/penalty_bulk.h"

#include "common/dates.h"
#include "common/money.h"
#include "database/billing_split.h"
#include "database/db_session.h"
#include "database/registers.h"
#include "database/tariffs.h"
#include "platform/tdatetime.h"

#include <QDate>

#include <algorithm>
#include <map>

TPeniBulk::TPeniBulk(TDbSession& db, TRegisters& registers) : db_(db) {
    month_ = DateTimeToKey(1, QString(), db.Month().WorkDate);
    year_ = month_.left(4).toInt();
    monthNo_ = month_.mid(4, 2).toInt();
    dayCount_ = MonthDayCount(monthNo_, year_);
    // The method and rate CalcPeni takes for the working month.
    method2016_ = year_ >= 2016;
    const double percent = method2016_ ? TTariffs(db).GetTarif(QStringLiteral("ST_REF"), QStringLiteral("value"), QString())
                                       : db.Month().PenaltyPercent;
    rate_ = percent == 0 ? billing::TPeniRate{} : billing::PeniRateOf(percent);
    if (!method2016_) settings_ = billing::DecodePeniSettings(registers.RetInfoPeni());
    monthsBack_ = method2016_ ? 4 : settings_.MonPeni + 1;
}

void TPeniBulk::ReadInputs(sql::Connection& c, bool paymentsGiven) {
    // The months back, latest first (1 month before is index 0), as the column holds them.
    std::vector<QByteArray> back;
    for (int i = 1; i <= monthsBack_; ++i) back.push_back(IncPeriod(month_, -i).toLatin1());
    // The `idowner`, `date` and `sum` of the table's rows of those months.
    auto monthRows = [&](const QString& table) {
        sql::Query q(c);
        q.Add(QStringLiteral("select `idowner`, `date`, `sum` from ") + sql::QuoteName(table));
        QString in;
        for (int i = 1; i <= monthsBack_; ++i) {
            in += (i == 1 ? QStringLiteral(":m") : QStringLiteral(",:m")) + QString::number(i);
            q.Bind(QStringLiteral("m%1").arg(i), QString::fromLatin1(back[static_cast<size_t>(i - 1)]));
        }
        q.Add(QStringLiteral("where `date` in (") + in + u')');
        return q.Expanded();
    };
    auto add = [&](const sql::RowStream& row) {
        const QByteArrayView month = row.View(1);
        const auto at = std::find(back.begin(), back.end(), month);
        if (at == back.end()) return;
        auto& v = charges_[row.AsInteger(0)];
        v.resize(static_cast<size_t>(monthsBack_));
        v[static_cast<size_t>(at - back.begin())] += Money::FromServerText(row.View(2)).Kopecks();
    };
    // The rows of the months are summed here, by account and month (whole kopecks, so the sums are exact): grouped
    // by the server, they would be read in the order of the account index, which is the whole table.
    if (monthsBack_ > 0) {
        sql::StreamRows(c, monthRows(QStringLiteral("reg_accounts")), add);
        // The 2016 method counts each month's recalculations with its charges, each sum rounded apart.
        if (method2016_) sql::StreamRows(c, monthRows(QStringLiteral("recalc")), add);
    }
    inputsRead_ = true;
    if (paymentsGiven) return;
    // The month's payments, by day; those of services counted against the balance are sorted out later. The
    // month is a range of the column, so the server reads the month's rows by its index, not every payment.
    const QDate first(month_.left(4).toInt(), month_.mid(4, 2).toInt(), 1);
    sql::Query pays(c);
    pays.Add(QStringLiteral("select `idowner`, `date`, `service`, `sum` from `pay`"));
    pays.Add(QStringLiteral("where `date`>=:first and `date`<:next"));
    pays.Bind(QStringLiteral("first"), first.toString(QStringLiteral("yyyy-MM-dd")));
    pays.Bind(QStringLiteral("next"), first.addMonths(1).toString(QStringLiteral("yyyy-MM-dd")));
    sql::StreamRows(c, pays.Expanded(), [&](const sql::RowStream& row) {
        AddPayment(row.AsInteger(0), row.View(1), static_cast<int>(row.AsInteger(2)),
                   Money::FromServerText(row.View(3)).Kopecks());
    });
}

void TPeniBulk::AddPayment(qint64 account, QByteArrayView date, int service, qint64 kopecks) {
    rawPayments_.push_back({account, tdt::FromSqlText(QString::fromLatin1(date)), service, kopecks});
}

void TPeniBulk::SortPayments() {
    TTariffs tariffs(db_);
    std::map<int, bool> counts;
    for (const TRawPayment& p : rawPayments_) {
        auto it = counts.find(p.Service);
        if (it == counts.end()) it = counts.emplace(p.Service, tariffs.RentService(p.Service)).first;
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
        sql::Connection* c = db_.ConnectionOk();
        if (!c) throw sql::Error(2006, db_.LastError().isEmpty() ? QStringLiteral("no connection") : db_.LastError());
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
