// Charges of an account over a period: the account walk, the per-service step with its cache, the fixed methods
// of the charge core in their period form, and the charge environment of one account.
#include "script/account_charges.h"

#include "common/dates.h"
#include "common/numbers.h"
#include "common/text_helpers.h"
#include "script/builtins.h"
#include "script/environment.h"
#include "script/run_data.h"
#include "script/script_tables.h"
#include "script/value_ops.h"

#include <QRegularExpression>

TChargeState& ChargeState(TLexicalAnalyzer& an) { return an.State<TChargeState>(); }

// ---- the cache

void ClearChargeCache(TLexicalAnalyzer& an) {
    TChargeState& st = ChargeState(an);
    st.CacheAccountId.clear();
    st.CacheKey1.clear();
    st.CacheKey2.clear();
    st.CacheList.clear();
    st.ChargeFrom.clear();
    st.ChargeTo.clear();
}

namespace {

bool SameKey(const TChargeState& st, const QString& accountId, const QString& key1, const QString& key2) {
    return st.CacheAccountId == accountId && st.CacheKey1 == key1 && st.CacheKey2 == key2;
}

// The first "service,amount;" record of the list whose key is the service; empty when none.
QString CachedRecord(const QString& list, int serviceId) {
    const int n = CountChar(QStringLiteral(";"), list);
    for (int i = 1; i <= n; ++i) {
        const QString record = GetListItem(list, i, QStringLiteral(";")) + QLatin1Char(',');
        if (TextToInt(GetListItem(record, 1, QStringLiteral(","))) == serviceId) return record;
    }
    return {};
}

}  // namespace

bool ChargeCacheHas(TLexicalAnalyzer& an, const QString& accountId, const QString& key1, int serviceId,
                    const QString& key2) {
    TChargeState& st = ChargeState(an);
    if (!SameKey(st, accountId, key1, key2)) {
        st.CacheAccountId = accountId;
        st.CacheKey1 = key1;
        st.CacheKey2 = key2;
        st.CacheList.clear();
        return false;
    }
    return !CachedRecord(st.CacheList, serviceId).isEmpty();
}

double ChargeCacheGet(TLexicalAnalyzer& an, const QString& accountId, const QString& key1, int serviceId,
                      const QString& key2) {
    TChargeState& st = ChargeState(an);
    if (!SameKey(st, accountId, key1, key2)) return 0;
    const QString record = CachedRecord(st.CacheList, serviceId);
    return record.isEmpty() ? 0 : TextToFloat(GetListItem(record, 2, QStringLiteral(",")));
}

void ChargeCachePut(TLexicalAnalyzer& an, const QString& accountId, const QString& key1, double amount,
                    int serviceId, const QString& key2) {
    TChargeState& st = ChargeState(an);
    if (!SameKey(st, accountId, key1, key2)) return;
    st.CacheList = MergeKeyedSums(st.CacheList, QString::number(serviceId) + QLatin1Char(',') + FloatToStr(amount) +
                                                    QLatin1Char(';'));
}

// ---- the fixed methods

namespace {

TDMform& DmOf(TLexicalAnalyzer& an) {
    if (!an.DM) throw EScriptError(QStringLiteral("No database is open for the script"));
    return *an.DM;
}

// The current account record as the fixed methods read it: areas and flags of the record, the id, service list
// and residents of the account being computed.
TChargeAccount CurrentAccount(TLexicalAnalyzer& an) {
    TChargeState& st = ChargeState(an);
    sql::Dataset* ds = ScriptTables(an).AccountDataSet();
    TChargeAccount a = ds ? TChargeAccount::FromRow(*ds) : TChargeAccount();
    a.Id = st.ChargeAccountId;
    a.Services = st.ChargeServices;
    a.Residents = st.Residents;
    return a;
}

// The per-call data of the fixed methods, answered from a run's preloaded values while a run over all accounts
// is active (the same meters and volumes, read once for the run instead of once per account).
class TPreloadedChargeData : public TDmChargeData {
public:
    TPreloadedChargeData(TDMform& dm, TRunPreload* preload) : TDmChargeData(dm), preload_(preload) {}
    double MeterVolume(const QString& accountId, int serviceId) override {
        qint64 id = 0;
        if (preload_ && TRunPreload::AccountKey(accountId, id)) return preload_->Volume(id, serviceId);
        return TDmChargeData::MeterVolume(accountId, serviceId);
    }
    bool MeterInPlace(const QString& accountId, int serviceId) override {
        qint64 id = 0;
        if (preload_ && TRunPreload::AccountKey(accountId, id)) return preload_->MeterInPlace(id, serviceId);
        return TDmChargeData::MeterInPlace(accountId, serviceId);
    }

private:
    TRunPreload* preload_;
};

// Runs a fixed method with the period charge core, the analyzer's period reset to the working month meanwhile.
template <class F>
double WithPeriodCore(TLexicalAnalyzer& an, F f) {
    TDMform& dm = DmOf(an);
    const TLexicalAnalyzer::TWorkingMonthScope workingMonth(an);
    const TChargeOptions options = TChargeOptions::Period();
    TPreloadedChargeData data(dm, RunPreload(an));
    TChargeCore core(dm, data, options);
    return f(core, CurrentAccount(an));
}

}  // namespace

double FixedCharge(TLexicalAnalyzer& an, int serviceId, int tariffId) {
    if (tariffId == 0) return 0;
    return WithPeriodCore(an, [&](TChargeCore& core, const TChargeAccount& a) {
        return core.FixedCharge(a, serviceId, tariffId);
    });
}

double CombinedVolumeCharge(TLexicalAnalyzer& an, int tariffId, double value) {
    return WithPeriodCore(an, [&](TChargeCore& core, const TChargeAccount& a) {
        return core.CombinedVolumeCharge(a, tariffId, value);
    });
}

double ChargeByUnit(TLexicalAnalyzer& an, int serviceId, int unit, double value) {
    return WithPeriodCore(an, [&](TChargeCore& core, const TChargeAccount& a) {
        return core.ChargeByUnit(a, serviceId, unit, value);
    });
}

bool IsServiceListed(int serviceId, int from, int count, const std::vector<Value>& args) {
    for (int k = from; k < count && k < static_cast<int>(args.size()); ++k)
        if (script_ops::Equal(args[static_cast<std::size_t>(k)], Value(serviceId))) return true;
    return false;
}

// ---- the charges of a period

namespace {

// The amount of one service of the account's list: from the cache, or computed and cached.
double ServiceAmount(TLexicalAnalyzer& an, int serviceId, int tariffId) {
    TChargeState& st = ChargeState(an);
    const QString& key = an.ChargePeriodKey;
    if (!st.Recompute && ChargeCacheHas(an, st.ChargeAccountId, key, serviceId, key))
        return ChargeCacheGet(an, st.ChargeAccountId, key, serviceId, key);
    double amount = 0;
    if (st.FixedServices.contains(QLatin1Char('<') + QString::number(serviceId) + QLatin1Char('>'))) {
        amount = FixedCharge(an, serviceId, tariffId);
    } else {
        Value v;
        an.RunServiceProc(serviceId, tariffId, v);
        amount = v.ToNumber();
    }
    ChargeCachePut(an, st.ChargeAccountId, key, amount, serviceId, key);
    st.Recompute = false;
    return amount;
}

// Walks the services of the record's list, each service once, calling f(service, tariff).
template <class F>
void AccountWalk(TLexicalAnalyzer& an, const sql::Dataset& record, F f) {
    TChargeState& st = ChargeState(an);
    const TChargeAccount a = TChargeAccount::FromRow(record);
    st.Account = a;
    st.ChargeAccountId = a.Id;
    st.ChargeServices = a.Services;
    st.Residents = a.Residents;
    QString done = QStringLiteral(",");
    const int n = CountChar(QStringLiteral(";"), st.ChargeServices);
    for (int i = 1; i <= n; ++i) {
        const QString item = GetListItem(st.ChargeServices, i, QStringLiteral(";")) + QLatin1Char(',');
        const int service = StrToInt(GetListItem(item, 1, QStringLiteral(",")));
        const int tariff = StrToInt(GetListItem(item, 3, QStringLiteral(",")));
        const QString mark = QString::number(service) + QLatin1Char(',');
        if (done.contains(QLatin1Char(',') + mark)) continue;  // a service listed twice counts once
        done += mark;
        f(service, tariff);
    }
}

// Re-keys the cache when the record is another account than the cached one.
void CheckCachedAccount(TLexicalAnalyzer& an, const QString& accountId) {
    TChargeState& st = ChargeState(an);
    if (st.CacheAccountId == accountId) return;
    st.Recompute = true;
    st.CacheAccountId = accountId;
    st.CacheKey1 = an.ChargePeriodKey;
    st.CacheKey2 = an.ChargePeriodKey;
    st.CacheList.clear();
}

bool ChargedRecord(const sql::Dataset& record) {
    const TChargeAccount a = TChargeAccount::FromRow(record);
    return a.HouseCharged && !a.Closed;
}

}  // namespace

void ServiceCharges(TLexicalAnalyzer& an, QString& list) {
    TChargeState& st = ChargeState(an);
    list.clear();
    st.Recompute = false;
    sql::Dataset* record = ScriptTables(an).AccountDataSet();
    const QString id = record ? TScriptTables::CurrentId(*record) : QString();
    CheckCachedAccount(an, id);
    st.ChargeFrom = an.Period.Period1.left(6);
    st.ChargeTo = an.Period.Period2.left(6);
    if (id.isEmpty()) return;
    if (IsWorkPeriodAfter(st.ChargeFrom)) list = DmOf(an).RetListArcNac(id, an.Period);
    if (IsWorkPeriodBetween(st.ChargeFrom, st.ChargeTo) && ChargedRecord(*record)) {
        AccountWalk(an, *record, [&](int service, int tariff) {
            const double rounded = RoundValue(2, ServiceAmount(an, service, tariff));
            if (rounded != 0) list = AddKeyedSum(list, service, rounded);
        });
    }
}

void ServiceChargesList(TLexicalAnalyzer& an, QString& list) { ServiceCharges(an, list); }

double ChargesTotal(TLexicalAnalyzer& an, const std::vector<Value>& args, int count) {
    TChargeState& st = ChargeState(an);
    st.ChargeFrom = an.Period.Period1.left(6);
    st.ChargeTo = an.Period.Period2.left(6);
    double sum = 0;
    // Both parts are of the current row of `accounts`.
    sql::Dataset* record = ScriptTables(an).AccountDataSet();
    const QString id = record ? TScriptTables::CurrentId(*record) : QString();
    if (id.isEmpty()) return sum;
    if (IsWorkPeriodAfter(st.ChargeFrom)) sum = DmOf(an).RetSumArcNac(id, an.Period, args, count);
    if (IsWorkPeriodBetween(st.ChargeFrom, st.ChargeTo)) {
        if (!ChargedRecord(*record)) return sum;
        st.Recompute = false;
        CheckCachedAccount(an, id);
        AccountWalk(an, *record, [&](int service, int tariff) {
            if (count > 0 && !IsServiceListed(service, 0, count, args)) return;
            sum += ServiceAmount(an, service, tariff);
        });
    }
    return sum;
}

// ---- the charge environment

QStringList BuildServiceScript(TDMform& dm, const std::vector<TServices>& services, const QStringList* extra,
                               QString& fixedList, QString procIds) {
    if (procIds.isEmpty()) procIds = QStringLiteral("1,");
    procIds = QLatin1Char(',') + procIds;
    fixedList.clear();
    QStringList lines;
    for (const TServices& s : services) {
        if (s.FlagEval == 1 && !s.Formula.isEmpty()) {
            lines << QStringLiteral("procedure EvalService") + QString::number(s.Id);
            lines << s.Formula;  // one item, however many lines the formula has
        } else {
            fixedList += QLatin1Char('<') + QString::number(s.Id) + QStringLiteral(">,");
        }
    }
    auto ds = dm.OpenRead({QStringLiteral("select * from `procedures`")});
    QString text;
    for (ds->First(); !ds->Eof(); ds->Next())
        if (procIds.contains(QLatin1Char(',') + ds->AsString("id") + QLatin1Char(',')))
            text += ds->AsString("content") + QStringLiteral("\r\n");
    if (!text.isEmpty()) {
        QStringList libLines = text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
        if (!libLines.isEmpty() && libLines.last().isEmpty()) libLines.removeLast();
        lines << libLines;
    }
    if (extra) lines << *extra;
    return lines;
}

void BindChargeAccount(TLexicalAnalyzer& an, qint64 accountId, qint64 houseId, const QString& fixedList) {
    TScriptTables& tables = ScriptTables(an);
    tables.AccountId = QString::number(accountId);
    ChargeState(an).FixedServices = fixedList;
    tables.LoadTables(QStringLiteral("accounts"), static_cast<int>(accountId));
    tables.OpenTableById(QStringLiteral("houses"), houseId);
}

void CalcAccountCharges(TDMform& dm, const std::vector<TServices>& services, QString& list, qint64 accountId,
                        qint64 houseId) {
    TArrays arrays;
    auto vars = CreateStdVars(QStringLiteral("e"), WorkPeriod(), WorkPeriod());
    QString fixedList;
    const QStringList script = BuildServiceScript(dm, services, nullptr, fixedList, QString());
    auto procs = CompileProcFile(script, *vars, arrays);
    auto an = CreateAnalyzer(QStringLiteral("Calculate services"), *vars, arrays, *procs);
    an->DM = &dm;
    BindChargeAccount(*an, accountId, houseId, fixedList);
    ServiceCharges(*an, list);
}
