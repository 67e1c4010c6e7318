#pragma once
// The base's working month decides whether a change may be dated in a month, never a workstation's copy of it,
// which another workstation's closing may have left behind.

#include <QString>

#include <stdexcept>

class TDbSession;
namespace sql {
class Connection;
}

// A change refused because its date lies in a month the base has closed; Refusal is the text to show.
class TClosedMonth : public std::runtime_error {
public:
    explicit TClosedMonth(const QString& refusal) : std::runtime_error(refusal.toStdString()), Refusal(refusal) {}
    QString Refusal;
};

// The first day of the base's working month (`setup`.`date_calc`), read inside the change under way and locked in
// share mode: on one server a closing under way is waited for, and a closing to come waits for this change; on a
// node of a cluster the session's causal read sees every closing committed before. 0 when the base has none.
double BaseWorkMonth(sql::Connection& c);

// Inside a change's transaction: throws TClosedMonth(refusal) when DATE lies before the base's working month (an
// empty date is not judged). On a node of a cluster the change first writes its data module's row of
// `workstations` (TDMform::BindChangeToSession), which every closing deletes in its own transaction, so a closing
// committed on another node meanwhile fails one of the two at certification, and the change's run again reads the
// closed month.
void CheckMonthOpen(TDbSession& db, sql::Connection& c, double date, const QString& refusal);

// "Месяц MM.YYYY закрыт: изменение не записано." for a change of the month of DATE.
QString ClosedMonthText(double date);
