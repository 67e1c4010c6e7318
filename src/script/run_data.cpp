// Preloaded working-month values of all accounts for the per-account built-ins of charge formulas.
//
// Each grouped query keeps the conditions of the per-account query it stands for (the same meter states, the
// same months, the same sums of DECIMAL columns), so a built-in answering from memory gives the value its query
// would give.
#include "script/run_data.h"

#include "script/account_context.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace {

struct TRunPreloadState : TAnalyzerState {
    std::unique_ptr<TRunPreload> Data;
    TDMform* DM = nullptr;
};

}  // namespace

void TRunPreload::Load(TDMform& dm, const QString& month) {
    Month = month;
    WorkDate = dm.Shell().WorkDate;
    services_.clear();
    balances_.clear();
    const QString open = QStringLiteral("(`c`.`date_end`='0000-00-00' or `c`.`date_end`='1899-12-30')");

    auto meters = dm.OpenRead({QStringLiteral("select `c`.`idowner`, `c`.`service`, count(*) from `counters` as `c`"),
                               QStringLiteral("where ") + open, QStringLiteral("group by `c`.`idowner`, `c`.`service`")});
    for (meters->First(); !meters->Eof(); meters->Next())
        Slot(meters->AsInteger(0), meters->AsInteger(1))->Meters = static_cast<int>(meters->AsInteger(2));

    auto readings = dm.OpenRead({QStringLiteral("select `c`.`idowner`, `c`.`service`, count(*) from `countersval` as `i`"),
                                 QStringLiteral("join `counters` as `c` on (`i`.`IdOwner` = `c`.`id`)"),
                                 QStringLiteral("where ") + open,
                                 QStringLiteral("group by `c`.`idowner`, `c`.`service`")});
    for (readings->First(); !readings->Eof(); readings->Next())
        Slot(readings->AsInteger(0), readings->AsInteger(1))->Readings = static_cast<int>(readings->AsInteger(2));

    auto volumes = dm.OpenRead({QStringLiteral("select `c`.`idowner`, `c`.`service`, sum(`i`.`volume`) from `countersval` as `i`"),
                                QStringLiteral("join `counters` as `c` on (`i`.`idowner` = `c`.`id`)"),
                                QStringLiteral("where `i`.`date_month`=:month"),
                                QStringLiteral("group by `c`.`idowner`, `c`.`service`")},
                               {{QStringLiteral("month"), month}});
    for (volumes->First(); !volumes->Eof(); volumes->Next())
        Slot(volumes->AsInteger(0), volumes->AsInteger(1))->Volume = volumes->AsFloat(2);

    auto balances = dm.OpenRead({QStringLiteral("select `idowner`, sum(`balance`) from `reg_accounts`"),
                                 QStringLiteral("where `date`=:month group by `idowner`")},
                                {{QStringLiteral("month"), month}});
    for (balances->First(); !balances->Eof(); balances->Next()) balances_[balances->AsInteger(0)] = balances->AsFloat(1);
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

int TRunPreload::ReadingCount(qint64 account, int service) const {
    const TServiceValues* v = Find(account, service);
    return v ? v->Readings : 0;
}

double TRunPreload::Volume(qint64 account, int service) const {
    const TServiceValues* v = Find(account, service);
    return v ? std::max(0.0, v->Volume) : 0.0;
}

double TRunPreload::Balance(qint64 account) const {
    const auto it = balances_.find(account);
    return it == balances_.end() ? 0.0 : it->second;
}

void PrepareRunPreload(TLexicalAnalyzer& an, TDMform& dm) {
    TRunPreloadState& state = an.State<TRunPreloadState>();
    state.Data.reset();
    state.DM = nullptr;
    auto data = std::make_unique<TRunPreload>();
    try {
        data->Load(dm, DmWorkMonth(dm));
    } catch (const sql::Error&) {
        return;  // the built-ins keep querying, and report a failing query themselves
    }
    state.Data = std::move(data);
    state.DM = &dm;
}

void EndRunPreload(TLexicalAnalyzer& an) {
    TRunPreloadState& state = an.State<TRunPreloadState>();
    state.Data.reset();
    state.DM = nullptr;
}

const TRunPreload* RunPreload(TLexicalAnalyzer& an) {
    const TRunPreloadState& state = an.State<TRunPreloadState>();
    const TRunPreload* data = state.Data.get();
    if (!data || an.DM != state.DM || state.DM->Shell().WorkDate != data->WorkDate) return nullptr;
    const QString& month = data->Month;
    if (an.Period.Period1.size() < 6 || an.Period.Period2.size() < 6) return nullptr;
    if (QStringView(an.Period.Period1).left(6) != month || QStringView(an.Period.Period2).left(6) != month)
        return nullptr;
    return data;
}
