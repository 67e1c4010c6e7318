#pragma once
// The base's working month decides whether a change may be dated in a month, never a workstation's copy of it,
// which another workstation's closing may have left behind.

#include <QString>

#include <stdexcept>

class TDbSession;
namespace sql {
class Connection;
}

// A change refused because its date lies in a month the base has closed; Refusal is the text to show, BaseMonth
// the first day of the base's working month that refused it.
class TClosedMonth : public std::runtime_error {
public:
    TClosedMonth(const QString& refusal, double baseMonth)
        : std::runtime_error(refusal.toStdString()), Refusal(refusal), BaseMonth(baseMonth) {}
    QString Refusal;
    double BaseMonth;
};

// After a change refused by the base's month (its transaction ended): the session takes that month as its working
// month (title and status bar show it, ViewDateRas), as a workstation that slept through a closing must. True when
// the session's month changed.
bool TakeBaseMonth(TDbSession& db, const TClosedMonth& refused);

// The first day of the base's working month (`setup`.`date_calc`), read inside the change under way and locked in
// share mode: on one server a closing under way is waited for, and a closing to come waits for this change; on a
// node of a cluster the session's causal read sees every closing committed before. 0 when the base has none.
double BaseWorkMonth(sql::Connection& c);

// Inside a change's transaction: throws TClosedMonth(refusal) when DATE lies before the base's working month (an
// empty date is not judged). On a node of a cluster the change then holds the working month's row of `work_month`
// as a foreign-key parent (a row of `work_month_holds` written and removed again), which puts the month into the
// change's write-set as a reference; every closing deletes that row in its own transaction, so of a closing and a
// change of its month on two nodes the later to commit fails certification, whatever the timing, and its run
// again reads the other's result. A row missing (a closing applied on this node meanwhile, or a base whose row was
// never written) sends the change to the base's month once more: refused when that month is past DATE, else its
// row written where missing and held.
void CheckMonthOpen(sql::Connection& c, double date, const QString& refusal);

// The tables of the open month (`work_month`, its rows' holds `work_month_holds`), made where a base lacks them.
// A definition statement: never inside a transaction.
void EnsureMonthTables(sql::Connection& c);

// Inside a change's transaction after the base's month moved from FROM to TO (first days of the months,
// 'YYYY-MM-DD'; FROM empty when the base had none): FROM's row written where missing and deleted (so the change's
// write-set always holds it exclusively and a change of that month on another node meets it), every other row but
// TO's deleted, TO's row written. The closing moves its month on with it.
void MoveMonthRow(sql::Connection& c, const QString& from, const QString& to);

// Inside a change's transaction: sets the base's working month (`setup`.`date_calc` of row 1) to VALUE (a date as
// the server reads it) and moves the month's rows of `work_month` with it (MoveMonthRow from the month before to
// the month written), on one server and on a cluster alike: a change of the month left meets this change, and a
// change after it is judged by the new month. The tables must be there (EnsureMonthTables before the change).
void WriteBaseMonth(sql::Connection& c, const QString& value);

// "Месяц MM.YYYY закрыт: изменение не записано." for a change of the month of DATE.
QString ClosedMonthText(double date);
