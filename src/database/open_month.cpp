#include "database/open_month.h"

#include "database/dmform.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"

#include <cmath>

QString ClosedMonthText(double date) {
    int y = 0, m = 0, d = 0;
    tdt::DecodeDate(date, y, m, d);
    return QStringLiteral("Месяц %1.%2 закрыт: изменение не записано.").arg(m, 2, 10, QLatin1Char('0')).arg(y);
}

double BaseWorkMonth(sql::Connection& c) {
    const auto row = c.Open(QStringLiteral("select `date_calc` from `setup` where `id`=1 lock in share mode"));
    if (row->IsEmpty()) return tdt::kEmpty;
    const double month = row->AsDateTime(0);
    if (month == tdt::kEmpty) return tdt::kEmpty;
    int y = 0, m = 0, d = 0;
    tdt::DecodeDate(month, y, m, d);
    return tdt::EncodeDate(y, m, 1);
}

void CheckMonthOpen(TDbSession& db, sql::Connection& c, double date, const QString& refusal) {
    if (date == tdt::kEmpty) return;  // no month to judge
    if (c.Clustered())
        if (auto* dm = dynamic_cast<TDMform*>(&db)) dm->BindChangeToSession(c);
    const double month = BaseWorkMonth(c);
    if (month != tdt::kEmpty && std::floor(date) < month) throw TClosedMonth(refusal);
}

void TDMform::BindChangeToSession(sql::Connection& c) {
    // The module's row, written first: a closing committed on another node deletes it in its own transaction.
    if (!sessionKey_.isEmpty() && sessionDatabase_ == Params().database) WriteSessionRow(c);
}

void TDMform::DropOtherSessions(sql::Connection& c) {
    if (!c.Clustered() || sessionDatabase_.isEmpty() || sessionDatabase_ != Params().database) return;
    sql::Query q(c);
    q.SetSQL(QStringLiteral("delete from `workstations` where `skey`<>:k"));
    q.Bind(QStringLiteral("k"), sessionKey_);
    q.Exec();
}
