// Built-ins: account sums, balances and the monthly register.
//
// The members read payments, recalculations, charges, balances, debt and penalty of the current account over
// the analyzer's period, other columns of the monthly register `reg_accounts`, and write volumes and charges
// into the account's register row. Every statement binds the values it gets from the script; month texts a
// script gives are checked to be "yyyymm".
#include "common/dates.h"
#include "common/numbers.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/lookups.h"
#include "database/model_result.h"
#include "database/registers.h"
#include "script/account_context.h"
#include "script/account_sql.h"
#include "script/analyzer.h"
#include "script/builtins.h"
#include "script/period_charges.h"
#include "script/run_data.h"
#include "script/run_sums.h"
#include "script/script_tables.h"

#include <cmath>
#include <optional>

namespace {

double SumOf(TCall& c, const sql::Statement& s) {
    auto ds = OpenSql(AccountingDM(c.An), s);
    return FirstNumber(*ds, QStringLiteral("SumResult"));
}

// A month argument, or the working month when the call left it out; raises EScriptError unless "yyyymm".
QString MonthArg(TCall& c, int k) {
    const QString month = c.Has(k) ? c.C(k) : DmWorkMonth(AccountingDM(c.An));
    if (!IsMonthText(month))
        throw EScriptError(QStringLiteral("The month \"%1\" is not a \"yyyymm\" text").arg(month));
    return month;
}

// A sum of all services from the run's grouped reads (run_sums.h); nothing when it must be read here.
std::optional<double> RunSum(TCall& c, TRunSums::Kind kind, const TAccountPeriod& p, const QList<int>& services) {
    TRunSums* sums = services.isEmpty() ? RunSums(c.An) : nullptr;
    const std::optional<Money> sum = sums ? sums->Sum(kind, p) : std::nullopt;
    return sum ? std::optional<double>(sum->ToDouble()) : std::nullopt;
}

// СУММАОПЛ: payments of services counted in the balance, all or of the services given.
Value PaySum(TCall& c) {
    const TAccountPeriod p = CurrentAccountPeriod(c.An);
    const QList<int> services = IntArgs(c, 0);
    if (const auto sum = RunSum(c, TRunSums::Kind::Pay, p, services)) return *sum;
    return SumOf(c, PaySumSql(p, services));
}

// СУММАПЕР: recalculations; Sign 1 increases, another non-zero Sign reductions (read positive for 2).
Value RecalcSum(TCall& c) {
    const int sign = c.Has(0) ? c.I(0) : 0;
    const TAccountPeriod p = CurrentAccountPeriod(c.An);
    const QList<int> services = IntArgs(c, 1);
    const TRunSums::Kind kind = sign == 0   ? TRunSums::Kind::Recalc
                                : sign == 1 ? TRunSums::Kind::RecalcUp
                                            : TRunSums::Kind::RecalcDown;
    const auto kept = RunSum(c, kind, p, services);
    const double sum = kept ? *kept : SumOf(c, RecalcSumSql(p, sign, services));
    return sign == 2 ? std::fabs(sum) : sum;
}

// ACCRUALS: charges of the period, all or of the services given.
Value Accruals(TCall& c) { return AccountChargesTotal(c.An, IntArgs(c, 0)); }

// LISTNACSERV: charges of the period per service.
Value ChargesList(TCall& c) { return AccountChargesList(c.An); }

// СУММАОПЛУСЛ: the split columns of the sub-services summed over the payments of a service (all services
// from 999 on).
Value PaySplitSum(TCall& c) { return SumOf(c, PaySplitSumSql(CurrentAccountPeriod(c.An), c.I(0), IntArgs(c, 1))); }

// СУМОПЛПЕНИ: payments of services that carry penalties.
Value PenaltyPaySum(TCall& c) { return SumOf(c, PenaltyPaySumSql(CurrentAccountPeriod(c.An))); }

// СУМПЛАТУСЛ: amounts of paid services.
Value PaidServicesSum(TCall& c) { return SumOf(c, PaidServicesSumSql(CurrentAccountPeriod(c.An))); }

// LISTPAYSERV: the payments' split per charged service, one record per service.
Value PayList(TCall& c) {
    TDbSession& dm = AccountingDM(c.An);
    auto ds = OpenSql(dm, PayListSql(CurrentAccountPeriod(c.An)));
    const TRegisters& registers = AccountingRegisters(c.An);
    QString result;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        QString row;
        for (int n : registers.NacServices()) {
            const QString column = QStringLiteral("sum%1").arg(n);
            if (!ds->HasField(column)) continue;
            const double v = ds->AsFloat(column);
            if (v != 0) row += QStringLiteral("%1,%2;").arg(n).arg(FloatToStr(v));
        }
        result = MergeKeyedSums(result, row);
    }
    return result;
}

// LISTPERSERV: recalculations as a list; Mode 3 one "service,reason,sum;" record per row, any other Mode the
// sums added per service (Mode 1 increases, 0 all, others reductions).
Value RecalcList(TCall& c) {
    const int mode = c.Count == 1 ? static_cast<qint16>(c.I(0)) : 0;
    auto ds = OpenSql(AccountingDM(c.An), RecalcListSql(CurrentAccountPeriod(c.An), mode));
    QString result;
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const double sum = ds->AsFloat(QStringLiteral("sum"));
        if (mode == 3)
            result += ds->AsString(QStringLiteral("service")) + QLatin1Char(',') + ds->AsString(QStringLiteral("reason")) +
                      QLatin1Char(',') + FloatToStr(sum) + QLatin1Char(';');
        else
            result = AddKeyedSum(result, static_cast<int>(ds->AsInteger(QStringLiteral("service"))), sum);
    }
    return result;
}

// BALANCE: the balance of the period's first month, total or of the services given.
Value Balance(TCall& c) {
    const TAccountPeriod p = CurrentAccountPeriod(c.An);
    const QList<int> services = IntArgs(c, 0);
    if (const auto sum = RunSum(c, TRunSums::Kind::Balance, p, services)) return *sum;
    return SumOf(c, BalanceSql(p, services));
}

// LISTSALSERV: the non-zero balances of the charged services in the period's first month.
Value BalanceList(TCall& c) {
    TDbSession& dm = AccountingDM(c.An);
    const TRegisters& registers = AccountingRegisters(c.An);
    if (registers.BalanceColumns().isEmpty()) return QString();
    auto ds = OpenSql(dm, BalanceListSql(CurrentAccountPeriod(c.An), registers.BalanceColumns()));
    QString result;
    if (ds->IsEmpty()) return result;
    ds->First();
    for (int n : registers.NacServices()) {
        const QString column = QStringLiteral("balance%1").arg(n);
        if (!ds->HasField(column)) continue;
        const double v = ds->AsFloat(column);
        if (v != 0) result += QStringLiteral("%1,%2;").arg(n).arg(FloatToStr(v));
    }
    return result;
}

// СУММАДОЛГА: the debt of the working month: minus a negative balance, else 0.
Value Debt(TCall& c) {
    TRegisters& registers = AccountingRegisters(c.An);
    const QString account = CurrentAccountId(c.An);
    Value balance(0);
    TRunPreload* pre = RunPreload(c.An);
    qint64 id = 0;
    if (pre && TRunPreload::AccountKey(account, id) && pre->Month == WorkPeriod(c.An.WorkDate())) balance = Value(pre->Balance(id));
    else registers.RetArchive(account, QStringLiteral("balance"), QString(), QString(), balance);
    const double b = balance.ToNumber();
    return b < 0 ? -b : 0.0;
}

// ПЕНЯ: penalty charged over the period's register months.
Value Penalty(TCall& c) { return SumOf(c, PenaltySql(CurrentAccountPeriod(c.An))); }

// АРХИВ: a register column of the account over the period: amounts summed, names and comments as text.
Value Archive(TCall& c) {
    const TAccountPeriod p = CurrentAccountPeriod(c.An);
    Value v(0);
    AccountingRegisters(c.An).RetArchive(CurrentAccountId(c.An), c.C(0).toLower(), p.Month1, p.Month2, v);
    return v;
}

// SUMREGISTER: the sum of an SQL expression over a register's rows of the last-opened table's record.
Value SumRegister(TCall& c) {
    const QString table = c.C(0);
    const QString expression = c.C(1);
    QuoteName(table);  // raises for a name that cannot be a table name
    CheckSingleStatement(expression);
    TRegisters& registers = AccountingRegisters(c.An);
    sql::Dataset* last = ScriptTables(c.An).LastOpenedDataSet();
    if (!last || last->IsEmpty() || last->Eof() || !last->HasField(QStringLiteral("id"))) return 0.0;
    const TAccountPeriod p = CurrentAccountPeriod(c.An);
    return registers.SumRegister(table, last->AsString(QStringLiteral("id")), expression, p.Month1, p.Month2);
}

// DATEWORK: the first day of the earliest register month, of the account given.
Value DateWork(TCall& c) {
    const QString account = c.Has(0) ? QString::number(c.I(0)) : QString();
    return Value::Date(AccountingRegisters(c.An).DateWork(account));
}

// REPLACEVOLUME and REPLACESUM: write volume<N> or sum<N> of the account's register row of a month, inserting
// the row first when there is none. False when there is no account, or after a failed write has been shown.
Value ReplaceRegister(TCall& c, bool volume) {
    TDbSession& dm = AccountingDM(c.An);
    TRegisters& registers = AccountingRegisters(c.An);
    const int service = c.I(0);
    const double value = c.N(1);
    const QString month = MonthArg(c, 2);
    const TAccountPeriod p = CurrentAccountPeriod(c.An);
    if (p.AccountId <= 0) return false;
    const sql::ColumnValues condition = RegisterRowCondition(p.AccountId, month);
    if (TLookups(dm).IsUniqueKey(QStringLiteral("reg_accounts"), condition)) {
        const ModelResult<int> inserted = registers.InsertRegAccounts(QString::number(p.AccountId), month);
        if (!ShowResult(nullptr, inserted) || inserted.Value() == 0) return false;
    }
    return ShowResult(nullptr, volume ? registers.ReplaceVolume(service, condition, value)
                                      : registers.ReplaceSum(service, condition, value));
}
Value ReplaceVolume(TCall& c) { return ReplaceRegister(c, true); }
Value ReplaceSum(TCall& c) { return ReplaceRegister(c, false); }

// READVOLUME: volume<N> of the account's register row of a month; 0 for service 0 without reading.
Value ReadVolume(TCall& c) {
    const int service = c.I(0);
    if (service == 0) return 0.0;
    const QString month = MonthArg(c, 1);
    auto ds = OpenSql(AccountingDM(c.An), ReadVolumeSql(CurrentAccountPeriod(c.An).AccountId, service, month));
    return FirstNumber(*ds, QStringLiteral("volume%1").arg(service));
}

}  // namespace

void RegisterSumBuiltins(TBuiltinTable& a) {
    a.Set(3, Accruals, effect::Reads);
    a.Set(4, Archive, effect::Reads);
    a.Set(24, PaySum, effect::Reads);
    a.Set(25, RecalcSum, effect::Reads);
    a.Set(27, Debt, effect::Reads);
    a.Set(31, Balance, effect::Reads);
    a.Set(32, PaySplitSum, effect::Reads);
    a.Set(42, PenaltyPaySum, effect::Reads);
    a.Set(60, ChargesList, effect::Reads);
    a.Set(61, DateWork, effect::Reads);
    a.Set(64, RecalcList, effect::Reads);
    a.Set(65, BalanceList, effect::Reads);
    a.Set(66, PayList, effect::Reads);
    a.Set(78, Penalty, effect::Reads);
    a.Set(83, PaidServicesSum, effect::Reads);
    a.Set(134, SumRegister, effect::SqlText);
    a.Set(137, ReplaceVolume, effect::WritesBase);
    a.Set(138, ReadVolume, effect::Reads);
    a.Set(140, ReplaceSum, effect::WritesBase);
}
