// Built-ins: payments, service-amount lists and number checks. The payment members read the payment's row and
// its split over the charged services, split a payment anew and compute the penalty of the current account;
// the list members combine and filter "service,amount;" texts; the checks test the control digits of taxpayer
// and insurance numbers.
#include "common/dataset_money.h"
#include "common/dates.h"
#include "common/numbers.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/model_result.h"
#include "database/registers.h"
#include "database/tariffs.h"
#include "script/analyzer.h"
#include "script/builtins.h"
#include "script/lent_module.h"
#include "script/script_tables.h"

#include <QList>
#include <QSet>

namespace {

// ---- number checks

// The weighted sum of the first weights.size() digits, modulo 11 and then modulo 10; -1 when a character read
// is not a digit.
int InnControl(const QString& digits, std::initializer_list<int> weights) {
    int sum = 0;
    int k = 0;
    for (int w : weights) {
        const QChar ch = digits.at(k++);
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) return -1;
        sum += w * (ch.unicode() - '0');
    }
    return sum % 11 % 10;
}

int DigitAt(const QString& text, int k) {
    const QChar ch = text.at(k);
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9') ? ch.unicode() - '0' : -1;
}

// A taxpayer number of 10 digits (one control digit) or 12 digits (two).
bool CheckInnText(const QString& text) {
    if (text.size() == 10) {
        const int control = InnControl(text, {2, 4, 10, 3, 5, 9, 4, 6, 8});
        return control >= 0 && control == DigitAt(text, 9);
    }
    if (text.size() == 12) {
        const int first = InnControl(text, {7, 2, 4, 10, 3, 5, 9, 4, 6, 8});
        const int second = InnControl(text, {3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8});
        return first >= 0 && second >= 0 && first == DigitAt(text, 10) && second == DigitAt(text, 11);
    }
    return false;
}

// An insurance number written "ddd-ddd-ddd dd": the nine digits weighted 9 down to 1, modulo 101 (100 counting
// as 0), equal the two-digit check number.
bool CheckPfcText(const QString& text) {
    const QString digits = text.mid(0, 3) + text.mid(4, 3) + text.mid(8, 3) + text.mid(12, 2);
    if (digits.size() != 11) return false;
    int sum = 0;
    for (int k = 0; k < 9; ++k) {
        const int d = DigitAt(digits, k);
        if (d < 0) return false;
        sum += (9 - k) * d;
    }
    const int high = DigitAt(digits, 9);
    const int low = DigitAt(digits, 10);
    if (high < 0 || low < 0) return false;
    int control = sum % 101;
    if (control == 100) control = 0;
    return control == high * 10 + low;
}

// ---- texts and lists

// VARDATE(Date, Style)
Value VarDate(TCall& c) { return Value(FormatDateStyle(c.I(1), c.D(0))); }

Value CheckInn(TCall& c) { return Value(CheckInnText(c.C(0))); }

Value CheckPfc(TCall& c) { return Value(CheckPfcText(c.C(0))); }

// SHORTHAND(Text [, any]): the last word, or with a second argument the text before it.
Value ShortHand(TCall& c) {
    const QString text = TrimText(c.C(0));
    const int blank = text.lastIndexOf(QLatin1Char(' '));
    if (c.Count < 2) return Value(blank < 0 ? QString() : text.mid(blank + 1));
    return Value(blank < 0 ? text : TrimText(text.left(blank)));
}

// KLADR(...): the address check is not done here; always the empty text.
Value Kladr(TCall&) { return Value(QString()); }

// ADDSTR(List1, List2)
Value AddStr(TCall& c) { return Value(MergeKeyedSums(c.C(0), c.C(1))); }

// SORTLIST(List, Keys)
Value SortList(TCall& c) { return Value(ReorderByKeys(c.C(0), c.C(1))); }

// DELETESERVICESTR(List, Service1 [, ...])
Value DeleteServiceStr(TCall& c) {
    QList<int> keys;
    for (int k = 1; k < c.Count; ++k) keys.append(c.I(k));
    return Value(ExcludeKeys(c.C(0), keys));
}

// LISTBYTEMPLATE(Source, Mask)
Value ListByTemplate(TCall& c) {
    QString mask = c.C(1);
    if (!mask.endsWith(QLatin1Char(','))) mask += QLatin1Char(',');
    return Value(ItemsToColumns(c.C(0), mask));
}

// SYSTEMENDOFMONTH([Flag]): month closing is a window of its own; nothing is done here.
Value SystemEndOfMonth(TCall&) { return Value(0.0); }

// ---- payments and penalty

const QString kNoDatabase = QStringLiteral("The payment and penalty functions need a database connection");

// The registers of the analyzer's module, holding the charged services (read when not read yet).
TRegisters& PaymentRegisters(TCall& c) {
    TRegisters& registers = Required(LentRegisters(c.An), kNoDatabase);
    if (registers.NacServices().empty()) registers.InitListNacService();
    return registers;
}


// PAYSERV(IdPay [, Template]): the payment's split as "service,amount,org;" records, in ascending service order.
Value PayServ(TCall& c) {
    TRegisters& registers = PaymentRegisters(c);
    TDbSession& dm = *LentSession(c.An);
    auto pay = dm.OpenRead({QStringLiteral("select * from `pay`"), QStringLiteral("WHERE `id`=:id")},
                           {{QStringLiteral("id"), c.I(0)}});
    QString result;
    if (pay->IsEmpty()) return Value(result);
    for (int n : registers.NacServices()) {
        const Money amount = MoneyOf(*pay, QStringLiteral("sum%1").arg(n));
        if (amount.IsZero()) continue;
        result += QString::number(n) + QLatin1Char(',') + amount.DecimalText() + QLatin1Char(',') +
                  QString::number(pay->AsInteger(QStringLiteral("org%1").arg(n))) + QLatin1Char(';');
    }
    return Value(result);
}

// OKSUMPAY(IdPay): the split of a payment on a service that splits adds up to the payment's amount.
Value OkSumPay(TCall& c) {
    TRegisters& registers = PaymentRegisters(c);
    TDbSession& dm = *LentSession(c.An);
    const QString& sumExpression = registers.SumExpression();
    const QString splitSum = sumExpression.isEmpty() ? QStringLiteral("0") : sumExpression;
    auto pay = dm.OpenRead({QStringLiteral("select `service`, `sum`, (") + splitSum +
                                QStringLiteral(") as `SumSubResult` from `pay`"),
                            QStringLiteral("WHERE `id`=:id")},
                           {{QStringLiteral("id"), c.I(0)}});
    if (pay->IsEmpty()) return Value(true);
    if (!TTariffs(dm).KvService(static_cast<int>(pay->AsInteger(QStringLiteral("service"))))) return Value(true);
    return Value(MoneyOf(*pay, QStringLiteral("sum")) == MoneyOf(*pay, QStringLiteral("SumSubResult")));
}

// The assignments that replace a payment's split: the charged services the split names get its amount and
// supplier, the others 0. One statement, so the payment never stays cleared without its new split.
QString SplitAssignments(const TRegisters& registers, const QString& split) {
    QSet<int> named;
    const int records = CountChar(QStringLiteral(";"), split);
    for (int i = 1; i <= records; ++i)
        named.insert(GetListItem(GetListItem(split, i, QStringLiteral(";")), 1, QStringLiteral(",")).toInt());
    QString assignments;
    for (int n : registers.NacServices())
        if (!named.contains(n)) assignments += sql::QuoteName(QStringLiteral("sum%1").arg(n)) + QStringLiteral("=0,");
    return assignments + SumOrgUpdateList(split);
}

// PAYSUBSERVICE(IdPay [, Write]): splits a payment of the working month or a later one over the sub-services of
// its service, and with Write (the default) stores the split in the payment. A payment of an earlier month, on
// a service that does not split, or that does not exist gives the empty text and is left as it is.
Value PaySubService(TCall& c) {
    TRegisters& registers = PaymentRegisters(c);
    TDbSession& dm = *LentSession(c.An);
    const bool write = c.Count >= 2 ? c.L(1) : true;
    const QString payId = QString::number(c.I(0));
    auto pay = dm.OpenRead({QStringLiteral("select `idowner`, `service`, `date`, `sum` from `pay`"),
                            QStringLiteral("WHERE `id`=:id")},
                           {{QStringLiteral("id"), payId}});
    if (pay->IsEmpty()) return Value(QString());
    const int service = static_cast<int>(pay->AsInteger(QStringLiteral("service")));
    if (!TTariffs(dm).KvService(service)) return Value(QString());
    if (DateTimeToKey(1, QString(), pay->AsDateTime(QStringLiteral("date"))) < WorkPeriod(dm.Month().WorkDate)) return Value(QString());
    // The split goes over the balances of the account the payment belongs to.
    const QString split = LentPaymentSplit(c.An, pay->AsString(QStringLiteral("idowner")), payId,
                                           MoneyOf(*pay, QStringLiteral("sum")), service, true, QString());
    if (write && !ShowResult(nullptr, registers.ReplacePaySub(payId, SplitAssignments(registers, split)))) {
        registers.MarkError();  // the write failed and has been said: the running script stops
        return Value(QString());
    }
    return Value(split);
}

// CALCULATEPENALTY(Date): the penalty of the current account for Date's month up to Date, counted at most to
// the last day of the working month.
Value CalculatePenalty(TCall& c) {
    PaymentRegisters(c);
    double date = c.D(0);
    const double lastDay = WorkPeriodDate(c.An.WorkDate(), QStringLiteral("max"));
    if (date >= lastDay + 1) date = lastDay;
    sql::Dataset* account = ScriptTables(c.An).AccountDataSet();
    if (!account || account->IsEmpty() || account->Eof()) return Value(0.0);
    return Value(LentPenalty(c.An, *account, static_cast<quint16>(DayOfDate(date)), DateTimeToKey(1, QString(), date))
                     .ToDouble());
}

}  // namespace

void RegisterPaymentBuiltins(TBuiltinTable& accounting) {
    accounting.Set(0, VarDate, effect::Reads);
    accounting.Set(6, CheckInn, effect::Reads);
    accounting.Set(7, CheckPfc, effect::Reads);
    accounting.Set(14, ShortHand, effect::Reads);
    accounting.Set(23, Kladr, effect::Reads);
    accounting.Set(58, PayServ, effect::Reads);
    accounting.Set(62, AddStr, effect::Reads);
    accounting.Set(79, CalculatePenalty, effect::Reads);
    accounting.Set(100, SortList, effect::Reads);
    accounting.Set(106, ListByTemplate, effect::Reads);
    accounting.Set(107, SystemEndOfMonth, effect::Reads);
    accounting.Set(111, OkSumPay, effect::Reads);
    accounting.Set(112, PaySubService, effect::WritesBase);
    accounting.Set(139, DeleteServiceStr, effect::Reads);
}
