// Charges of an account over a period: the account walk, the per-service step with its cache, the fixed methods
// of the charge core in their period form, and the charge environment of one account.
#include "script/account_charges.h"

#include "common/dates.h"
#include "common/numbers.h"
#include "common/service_list.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/dmform.h"
#include "database/registers.h"
#include "script/builtins.h"
#include "script/environment.h"
#include "script/lent_module.h"
#include "script/run_data.h"
#include "script/script_tables.h"
#include "script/value_ops.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

TChargeState& ChargeState(TLexicalAnalyzer& an) { return an.State<TChargeState>(); }

// ---- the cache

void ClearChargeCache(TLexicalAnalyzer& an) {
    TChargeState& st = ChargeState(an);
    st.CacheAccountId.clear();
    st.CacheKey1.clear();
    st.CacheKey2.clear();
    st.Cache.clear();
    st.ChargeFrom.clear();
    st.ChargeTo.clear();
}

namespace {

bool SameKey(const TChargeState& st, const QString& accountId, const QString& key1, const QString& key2) {
    return st.CacheAccountId == accountId && st.CacheKey1 == key1 && st.CacheKey2 == key2;
}

// The first cached amount of the service; null when none.
TCachedCharge* CachedCharge(TChargeState& st, int serviceId) {
    for (TCachedCharge& c : st.Cache)
        if (c.Service == serviceId) return &c;
    return nullptr;
}

// An amount as the cache's text would hold it: its shortest text read back and rounded to 2 places. An amount
// of at most 2 places below 1e9 comes back as itself (its text is its exact decimal) and is taken as it is;
// any other goes the way of the text, which raises EConvertError for a text the reading refuses.
void CacheNumber(double amount, TCachedCharge& c) {
    if (std::isfinite(amount) && std::fabs(amount) < 1e9 && RoundValue(2, amount) == amount) {
        c.Text = amount == 0 ? 0.0 : amount;  // the text of -0 is "0"
        c.Exact = true;
        return;
    }
    c.Text = RoundValue(2, TextToFloat(FloatToStr(amount)));
    c.Exact = false;
}

// What the cached amount's text reads back as.
double ReadBack(const TCachedCharge& c) { return c.Exact ? c.Text : TextToFloat(FloatToStr(c.Text)); }

}  // namespace

bool ChargeCacheHas(TLexicalAnalyzer& an, const QString& accountId, const QString& key1, int serviceId,
                    const QString& key2) {
    TChargeState& st = ChargeState(an);
    if (!SameKey(st, accountId, key1, key2)) {
        st.CacheAccountId = accountId;
        st.CacheKey1 = key1;
        st.CacheKey2 = key2;
        st.Cache.clear();
        return false;
    }
    return CachedCharge(st, serviceId) != nullptr;
}

double ChargeCacheGet(TLexicalAnalyzer& an, const QString& accountId, const QString& key1, int serviceId,
                      const QString& key2) {
    TChargeState& st = ChargeState(an);
    if (!SameKey(st, accountId, key1, key2)) return 0;
    const TCachedCharge* c = CachedCharge(st, serviceId);
    return c ? ReadBack(*c) : 0;
}

void ChargeCachePut(TLexicalAnalyzer& an, const QString& accountId, const QString& key1, double amount,
                    int serviceId, const QString& key2) {
    TChargeState& st = ChargeState(an);
    if (!SameKey(st, accountId, key1, key2)) return;
    TCachedCharge added{serviceId};
    CacheNumber(amount, added);
    if (TCachedCharge* c = CachedCharge(st, serviceId)) {
        // A second amount of the service is added to the first, as the list's keyed sums add them.
        c->Text = RoundValue(2, added.Text + RoundValue(2, ReadBack(*c)));
        c->Exact = false;
        return;
    }
    st.Cache.push_back(added);
}

// ---- the fixed methods

namespace {

const QString kNoDatabase = QStringLiteral("No database is open for the script");
TDbSession& DmOf(TLexicalAnalyzer& an) { return Required(LentSession(an), kNoDatabase); }
TRegisters& RegistersOf(TLexicalAnalyzer& an) { return Required(LentRegisters(an), kNoDatabase); }

// Equal texts; copies of one text compare by their shared data at once.
bool SameText(const QString& a, const QString& b) {
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// The positions TChargeAccount reads, in one order.
std::array<int, 11> Positions(const TChargeAccountColumns& c) {
    return {c.Id,         c.Code,       c.Services, c.AccCount, c.Residents,   c.SpaceTotal,
            c.SpaceLiving, c.SpaceHeated, c.Privatised, c.Closed,   c.HouseCharged};
}

// TChargeAccount::FromRow of the row's current record, answered from the memo while the row is the one last read:
// the same dataset with the same fields and the very same cells (shared data, so unchanged).
const TChargeAccount& RowAccount(TChargeState& st, const sql::Dataset& row) {
    TRowAccountMemo& m = st.RowAccount;
    if (row.IsEmpty() || row.Eof()) {
        m.Valid = false;
        m.Account = TChargeAccount();
        return m.Account;
    }
    // The same fields: every name the very text kept (its data), which a renamed or new field is not.
    const int fieldCount = row.FieldCount();
    bool sameFields = m.Columns && m.Source == &row && static_cast<int>(m.Names.size()) == fieldCount;
    for (int i = 0; sameFields && i < fieldCount; ++i) {
        const QString& kept = m.Names[static_cast<std::size_t>(i)];
        const QString& name = row.Field(i).name;
        sameFields = kept.constData() == name.constData() && kept.size() == name.size();
    }
    if (!sameFields) {
        m.Source = &row;
        m.Names.clear();
        for (int i = 0; i < row.FieldCount(); ++i) m.Names.push_back(row.Field(i).name);
        m.Columns.emplace(row);
        m.Valid = false;
    }
    const std::vector<std::optional<QByteArray>>& cells = row.RawRow(row.RecNo() - 1);
    const std::array<int, 11> at = Positions(*m.Columns);
    bool sameCells = m.Valid && m.Cells.size() == at.size();
    for (std::size_t i = 0; sameCells && i < at.size(); ++i) {
        if (at[i] < 0) continue;
        const std::optional<QByteArray>& kept = m.Cells[i];
        const std::optional<QByteArray>& now = cells.at(static_cast<std::size_t>(at[i]));
        sameCells = kept.has_value() == now.has_value() &&
                    (!kept || (kept->constData() == now->constData() && kept->size() == now->size()));
    }
    if (sameCells) return m.Account;
    m.Valid = false;
    m.Account = TChargeAccount::FromRow(row, *m.Columns);
    m.Cells.clear();
    for (const int c : at)
        m.Cells.push_back(c >= 0 ? cells.at(static_cast<std::size_t>(c)) : std::optional<QByteArray>());
    m.Valid = true;
    return m.Account;
}

// The current account record as the fixed methods read it: areas and flags of the record, the id, service list
// and residents of the account being computed.
TChargeAccount CurrentAccount(TLexicalAnalyzer& an) {
    TChargeState& st = ChargeState(an);
    sql::Dataset* ds = ScriptTables(an).AccountDataSet();
    TChargeAccount a = ds ? RowAccount(st, *ds) : TChargeAccount();
    a.Id = st.ChargeAccountId;
    a.Services = st.ChargeServices;
    a.Residents = st.Residents;
    return a;
}

// The per-call data of the fixed methods, answered from a run's preloaded values while a run over all accounts
// is active (the same meters and volumes, read once for the run instead of once per account).
class TPreloadedChargeData : public TDmChargeData {
public:
    TPreloadedChargeData(TDbSession& dm, TRegisters& registers, TRunPreload* preload)
        : TDmChargeData(dm, registers), preload_(preload) {}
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
    TDbSession& dm = DmOf(an);
    const TLexicalAnalyzer::TWorkingMonthScope workingMonth(an);
    const TChargeOptions options = TChargeOptions::Period();
    TPreloadedChargeData data(dm, RegistersOf(an), RunPreload(an));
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

// TLexicalAnalyzer::RunServiceProc, the procedure found once per service: the state keeps each service's
// procedure index and name, and uses the index while the analyzer's table holds that name there.
void RunServiceProcedure(TLexicalAnalyzer& an, TChargeState& st, int serviceId, int tariffId, Value& result) {
    result = Value(0);
    if (tariffId == 0 || !an.Procs) return;
    auto known = std::find_if(st.ServiceProcs.begin(), st.ServiceProcs.end(),
                              [&](const TServiceProc& p) { return p.Service == serviceId; });
    if (known == st.ServiceProcs.end()) {
        st.ServiceProcs.push_back({serviceId, -1, ScriptUpper(QStringLiteral("EvalService") + QString::number(serviceId))});
        known = st.ServiceProcs.end() - 1;
    }
    const TProcs& procs = *an.Procs;
    if (known->Index < 0 || known->Index >= procs.Count() || procs.Item(known->Index).Name != known->Name)
        known->Index = procs.IndexOf(known->Name);
    if (known->Index < 0) return;
    const TLexicalAnalyzer::TWorkingMonthScope workingMonth(an);
    const TProcedures& proc = procs.Item(known->Index);
    an.Execute(proc.Code, proc.OpCount, result);
}

// The amount of one service of the account's list: from the cache, or computed and cached.
double ServiceAmount(TLexicalAnalyzer& an, int serviceId, int tariffId) {
    TChargeState& st = ChargeState(an);
    const QString& key = an.ChargePeriodKey;
    if (!st.Recompute && ChargeCacheHas(an, st.ChargeAccountId, key, serviceId, key))
        return ChargeCacheGet(an, st.ChargeAccountId, key, serviceId, key);
    double amount = 0;
    // "<id>", as the fixed-service list marks a service, written in a buffer (no text is allocated: this is asked
    // for every service of every account).
    char mark[16] = {'<'};
    char* end = std::to_chars(mark + 1, mark + sizeof mark - 1, serviceId).ptr;
    *end++ = '>';
    if (st.FixedServices.contains(QLatin1StringView(mark, end - mark))) {
        amount = FixedCharge(an, serviceId, tariffId);
    } else {
        Value v;
        RunServiceProcedure(an, st, serviceId, tariffId, v);
        amount = v.ToNumber();
    }
    ChargeCachePut(an, st.ChargeAccountId, key, amount, serviceId, key);
    st.Recompute = false;
    return amount;
}

// Walks the services of the record's list, each service once, calling f(service, tariff). The list is the
// state's, read again at each item (a formula run by f may change it); a plainly written list is read once.
template <class F>
void AccountWalk(TLexicalAnalyzer& an, const sql::Dataset& record, F f) {
    TChargeState& st = ChargeState(an);
    const TChargeAccount& a = RowAccount(st, record);
    st.Account = a;
    st.ChargeAccountId = a.Id;
    st.ChargeServices = a.Services;
    st.Residents = a.Residents;
    const QString text = st.ChargeServices;
    std::vector<TServiceListEntry> plain;
    const bool isPlain = ReadPlainServiceList(text, plain);
    std::vector<int> done;  // a service listed twice counts once
    const int n = CountChar(QStringLiteral(";"), st.ChargeServices);
    for (int i = 1; i <= n; ++i) {
        int service = 0, tariff = 0;
        if (isPlain && SameText(st.ChargeServices, text)) {
            service = plain[static_cast<std::size_t>(i - 1)].Service;
            tariff = plain[static_cast<std::size_t>(i - 1)].Tariff;
        } else {
            const QString item = GetListItem(st.ChargeServices, i, QStringLiteral(";")) + QLatin1Char(',');
            service = StrToInt(GetListItem(item, 1, QStringLiteral(",")));
            tariff = StrToInt(GetListItem(item, 3, QStringLiteral(",")));
        }
        if (std::find(done.begin(), done.end(), service) != done.end()) continue;
        done.push_back(service);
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
    st.Cache.clear();
}

bool ChargedRecord(TLexicalAnalyzer& an, const sql::Dataset& record) {
    const TChargeAccount& a = RowAccount(ChargeState(an), record);
    return a.HouseCharged && !a.Closed;
}

}  // namespace

namespace {

// The walk of ServiceCharges: Registers receives the register amounts of the closed months (a list text), then
// onAmount(service, amount rounded to 2 places) is called for every non-zero amount of the working month.
template <class F>
void PeriodChargeWalk(TLexicalAnalyzer& an, QString& registers, F onAmount) {
    TChargeState& st = ChargeState(an);
    registers.clear();
    st.Recompute = false;
    sql::Dataset* record = ScriptTables(an).AccountDataSet();
    const QString id = record ? TScriptTables::CurrentId(*record) : QString();
    CheckCachedAccount(an, id);
    st.ChargeFrom = an.Period.Period1.left(6);
    st.ChargeTo = an.Period.Period2.left(6);
    if (id.isEmpty()) return;
    const double work = an.WorkDate();
    if (IsWorkPeriodAfter(work, st.ChargeFrom)) registers = RegistersOf(an).RetListArcNac(id, an.Period);
    if (IsWorkPeriodBetween(work, st.ChargeFrom, st.ChargeTo) && ChargedRecord(an, *record)) {
        AccountWalk(an, *record, [&](int service, int tariff) {
            const double rounded = RoundValue(2, ServiceAmount(an, service, tariff));
            if (rounded != 0) onAmount(service, rounded);
        });
    }
}

// The list with an amount added: a record of its own on a list of only computed amounts (each service comes
// once), else added to the service's record.
void AddAmount(QString& list, bool appendOnly, int service, double amount) {
    if (appendOnly)
        list += QString::number(service) + QLatin1Char(',') + FloatToStr(amount) + QLatin1Char(';');
    else
        list = AddKeyedSum(list, service, amount);
}

}  // namespace

void ServiceCharges(TLexicalAnalyzer& an, QString& list) {
    bool appendOnly = false;
    bool first = true;
    PeriodChargeWalk(an, list, [&](int service, double amount) {
        if (first) appendOnly = list.isEmpty();
        first = false;
        AddAmount(list, appendOnly, service, amount);
    });
}

void ServiceChargeAmounts(TLexicalAnalyzer& an, TPeriodCharges& charges) {
    charges.Computed.clear();
    PeriodChargeWalk(an, charges.Registers,
                     [&](int service, double amount) { charges.Computed.emplace_back(service, amount); });
}

QString TPeriodCharges::ListText() const {
    QString list = Registers;
    const bool appendOnly = list.isEmpty();
    for (const auto& [service, amount] : Computed) AddAmount(list, appendOnly, service, amount);
    return list;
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
    const double work = an.WorkDate();
    if (IsWorkPeriodAfter(work, st.ChargeFrom)) sum = RegistersOf(an).RetSumArcNac(id, an.Period, args, count);
    if (IsWorkPeriodBetween(work, st.ChargeFrom, st.ChargeTo)) {
        if (!ChargedRecord(an, *record)) return sum;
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

QStringList BuildServiceScript(TDbSession& dm, const std::vector<TServices>& services, const QStringList* extra,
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
    const double work = dm.Month().WorkDate;
    auto vars = CreateStdVars(work, QStringLiteral("e"), WorkPeriod(work), WorkPeriod(work));
    QString fixedList;
    const QStringList script = BuildServiceScript(dm, services, nullptr, fixedList, QString());
    auto procs = CompileProcFile(script, *vars, arrays);
    auto an = CreateAnalyzer(QStringLiteral("Calculate services"), *vars, arrays, *procs);
    an->LendModule(&dm);
    BindChargeAccount(*an, accountId, houseId, fixedList);
    ServiceCharges(*an, list);
}
