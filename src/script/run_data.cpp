// Preloaded working-month values of all accounts for the per-account built-ins of charge formulas.
//
// Each grouped query keeps the conditions of the per-account query it stands for (the same meter states, the
// same months, the same sums of DECIMAL columns), so a built-in answering from memory gives the value its query
// would give.
#include "script/run_data.h"

#include "script/account_context.h"

#include <QDate>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

struct TRunPreloadState : TAnalyzerState {
    std::shared_ptr<TRunPreload> Data;
    TDMform* DM = nullptr;
};

const QString kOpenMeter = QStringLiteral("(`c`.`date_end`='0000-00-00' or `c`.`date_end`='1899-12-30')");

}  // namespace

void TRunPreload::Load(TDMform& dm, const QString& month) {
    dm_ = &dm;
    Month = month;
    WorkDate = dm.Shell().WorkDate;
    services_.clear();
    balances_.clear();
    readingsLoaded_ = balancesLoaded_ = false;
    const int year = QStringView(month).left(4).toInt(), monthNo = QStringView(month).mid(4, 2).toInt();
    const QString lastDay = QDate(year, monthNo, 1).addMonths(1).addDays(-1).toString(Qt::ISODate);

    // Open meters, and whether one of them was installed by the month's last day.
    auto meters = dm.OpenRead({QStringLiteral("select `c`.`idowner`, `c`.`service`, count(*), "
                                              "sum(`c`.`date_start`<=:last) from `counters` as `c`"),
                               QStringLiteral("where ") + kOpenMeter, QStringLiteral("group by `c`.`idowner`, `c`.`service`")},
                              {{QStringLiteral("last"), lastDay}});
    for (meters->First(); !meters->Eof(); meters->Next()) {
        TServiceValues* v = Slot(meters->AsInteger(0), meters->AsInteger(1));
        v->Meters = static_cast<int>(meters->AsInteger(2));
        v->InPlace = meters->AsInteger(3) > 0;
    }

    // The month's readings looked up meter by meter through the (meter, month) index.
    auto volumes = dm.OpenRead({QStringLiteral("select `c`.`idowner`, `c`.`service`, sum(`i`.`volume`) from `counters` as `c`"),
                                QStringLiteral("straight_join `countersval` as `i` on (`i`.`idowner` = `c`.`id` and "
                                               "`i`.`date_month`=:month)"),
                                QStringLiteral("group by `c`.`idowner`, `c`.`service`")},
                               {{QStringLiteral("month"), month}});
    for (volumes->First(); !volumes->Eof(); volumes->Next())
        Slot(volumes->AsInteger(0), volumes->AsInteger(1))->Volume = volumes->AsFloat(2);
}

void TRunPreload::LoadReadings() {
    if (readingsLoaded_ || !dm_) return;
    auto readings = dm_->OpenRead({QStringLiteral("select `c`.`idowner`, `c`.`service`, count(*) from `counters` as `c`"),
                                   QStringLiteral("straight_join `countersval` as `i` on (`i`.`IdOwner` = `c`.`id`)"),
                                   QStringLiteral("where ") + kOpenMeter,
                                   QStringLiteral("group by `c`.`idowner`, `c`.`service`")});
    for (readings->First(); !readings->Eof(); readings->Next())
        Slot(readings->AsInteger(0), readings->AsInteger(1))->Readings = static_cast<int>(readings->AsInteger(2));
    readingsLoaded_ = true;
}

void TRunPreload::LoadBalances() {
    if (balancesLoaded_ || !dm_) return;
    auto balances = dm_->OpenRead({QStringLiteral("select `idowner`, sum(`balance`) from `reg_accounts`"),
                                   QStringLiteral("where `date`=:month group by `idowner`")},
                                  {{QStringLiteral("month"), Month}});
    for (balances->First(); !balances->Eof(); balances->Next()) balances_[balances->AsInteger(0)] = balances->AsFloat(1);
    balancesLoaded_ = true;
}

TRunPreload::TServiceValues* TRunPreload::Slot(qint64 account, qint64 service) {
    static TServiceValues unused;  // a service id no 32-bit argument can name: kept nowhere
    if (service > std::numeric_limits<int>::max()) return &unused;
    std::vector<TServiceValues>& list = services_[account];
    for (TServiceValues& v : list)
        if (v.Service == service) return &v;
    list.push_back({});
    list.back().Service = static_cast<int>(service);
    return &list.back();
}

const TRunPreload::TServiceValues* TRunPreload::Find(qint64 account, int service) const {
    const auto it = services_.find(account);
    if (it == services_.end()) return nullptr;
    for (const TServiceValues& v : it->second)
        if (v.Service == service) return &v;
    return nullptr;
}

bool TRunPreload::AccountKey(const QString& idText, qint64& id) {
    bool ok = false;
    id = idText.toLongLong(&ok);
    return ok && id > 0;
}

int TRunPreload::MeterCount(qint64 account, int service) const {
    const TServiceValues* v = Find(account, service);
    return v ? v->Meters : 0;
}

bool TRunPreload::MeterInPlace(qint64 account, int service) const {
    const TServiceValues* v = Find(account, service);
    return v && v->InPlace;
}

int TRunPreload::ReadingCount(qint64 account, int service) {
    LoadReadings();
    const TServiceValues* v = Find(account, service);
    return v ? v->Readings : 0;
}

double TRunPreload::Volume(qint64 account, int service) const {
    const TServiceValues* v = Find(account, service);
    return v ? std::max(0.0, v->Volume) : 0.0;
}

double TRunPreload::Balance(qint64 account) {
    LoadBalances();
    const auto it = balances_.find(account);
    return it == balances_.end() ? 0.0 : it->second;
}

void PrepareRunPreload(TLexicalAnalyzer& an, TDMform& dm) {
    TRunPreloadState& state = an.State<TRunPreloadState>();
    state.Data.reset();
    state.DM = nullptr;
    auto data = std::make_shared<TRunPreload>();
    try {
        data->Load(dm, DmWorkMonth(dm));
    } catch (const sql::Error&) {
        return;  // the built-ins keep querying, and report a failing query themselves
    }
    state.Data = std::move(data);
    state.DM = &dm;
}

void AttachRunPreload(TLexicalAnalyzer& an, TDMform& dm, std::shared_ptr<TRunPreload> data) {
    TRunPreloadState& state = an.State<TRunPreloadState>();
    state.Data = std::move(data);
    state.DM = &dm;
}

void EndRunPreload(TLexicalAnalyzer& an) {
    TRunPreloadState& state = an.State<TRunPreloadState>();
    state.Data.reset();
    state.DM = nullptr;
}

TRunPreload* RunPreload(TLexicalAnalyzer& an) {
    const TRunPreloadState& state = an.State<TRunPreloadState>();
    TRunPreload* data = state.Data.get();
    if (!data || an.DM != state.DM || state.DM->Shell().WorkDate != data->WorkDate) return nullptr;
    const QString& month = data->Month;
    if (an.Period.Period1.size() < 6 || an.Period.Period2.size() < 6) return nullptr;
    if (QStringView(an.Period.Period1).left(6) != month || QStringView(an.Period.Period2).left(6) != month)
        return nullptr;
    return data;
}
