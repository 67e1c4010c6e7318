// The penalty start and recalculation of the working month apart from its window: the list filter, the list
// statement, the journal texts and the save of one account.
//
// A save is one transaction: the account's register row of the working month is inserted when it has none, then
// each changed figure is written with its journal row (code 9 for the penalty at the start of the month, 7 for the
// month's recalculation). A failure rolls all of it back, so no journal row speaks of a change that was not made.
// Amounts are Money (whole kopecks).
#pragma once

#include "common/money.h"
#include "database/write_exec.h"
#include "platform/sql.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <vector>

class TDbSession;
class TRegisters;

// The filter the window opens with.
QString DefaultPenaltyFilter();
// The filter of the panel: "(`peni_sum`>from[ and `peni_sum`<to])" when the first box is checked (the upper bound
// only when to > 0 and to >= from), then " or " when something precedes, "`peni_recalc`>value" when the second box
// is checked and its value is not 0, else "`peni_recalc`<>0". Empty when neither box is checked.
QString PenaltyFilterText(bool byStart, Money from, Money to, bool byRecalc, Money recalc);
// The list statement (the period bound): every account with its house and its register row of the month, restricted by the filter
// or-ed with the changed accounts (kept whatever the filter); without a filter every account is listed. Ordered by
// Order.
sql::Statement PenaltyListSql(const QString& period, const QString& filter, const std::vector<qint64>& changed,
                             const QString& order);
// "code=" + code + ",SumBefor=" + before + ",SumAfter=" + after, the amounts in their shortest decimal form.
QString PenaltyJournalInfo(const QString& code, Money before, Money after);

struct TPenaltyChange {
    qint64 AccountId = 0;
    QString Code;        // without leading zeros
    qint64 RegId = 0;    // 0: the register row of the month is inserted first
    Money OldStart, NewStart;
    Money OldRecalc, NewRecalc;
    bool StartChanged() const { return NewStart != OldStart; }
    bool RecalcChanged() const { return NewRecalc != OldRecalc; }
};
// Writes the changed figures in one transaction; RegId receives the row written. Not done: nothing written (the
// server's refusal, or shown already). The registers (the session's) write the month's register row when it is
// missing.
WriteResult SavePenalty(TDbSession& db, TRegisters& registers, const QString& period, TPenaltyChange& change);
