#include "database/open_month.h"

#include "database/db_session.h"
#include "database/dmform.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"

#include <cmath>

namespace {

constexpr unsigned kNoSuchTable = 1146;
constexpr unsigned kNoParentRow = 1452;

// The month's row as a foreign-key parent: the row of `work_month_holds` that names it is written and removed again
// in the same transaction, which leaves nothing behind but the reference in the change's write-set (and, on the
// server, a shared lock on the month's row until the change ends).
void HoldMonthRow(sql::Connection& c, double month) {
    sql::Query hold(c);
    hold.SetSQL(QStringLiteral("insert into `work_month_holds` (`month`) values (:m)"));
    hold.Bind(QStringLiteral("m"), tdt::ToSqlDate(month));
    hold.Exec();
    c.Execute(QStringLiteral("delete from `work_month_holds` where `id`=last_insert_id()"));
}

void WriteMonthRow(sql::Connection& c, const QString& month) {
    sql::Query q(c);
    q.SetSQL(QStringLiteral("insert ignore into `work_month` (`month`) values (:m)"));
    q.Bind(QStringLiteral("m"), month);
    q.Exec();
}

}  // namespace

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

void CheckMonthOpen(sql::Connection& c, double date, const QString& refusal) {
    if (date == tdt::kEmpty) return;  // no month to judge
    double month = BaseWorkMonth(c);
    if (month == tdt::kEmpty) return;
    if (std::floor(date) < month) throw TClosedMonth(refusal, month);
    if (!c.Clustered()) return;  // on one server the shared lock on the month above is the whole guard
    try {
        HoldMonthRow(c, month);
        return;
    } catch (const sql::Error& e) {
        if (e.Code() != kNoParentRow) throw;
    }
    // The month's row is not there. A locked read gives the base's month as last committed: a closing applied on
    // this node meanwhile moved it (and wrote the next month's row), a base whose row was never written still has
    // it. Only the base's own month is written, so no closed month comes back.
    month = BaseWorkMonth(c);
    if (month == tdt::kEmpty) return;
    if (std::floor(date) < month) throw TClosedMonth(refusal, month);
    WriteMonthRow(c, tdt::ToSqlDate(month));
    HoldMonthRow(c, month);
}

bool TakeBaseMonth(TDbSession& db, const TClosedMonth& refused) {
    if (refused.BaseMonth == tdt::kEmpty) return false;
    int y = 0, m = 0, d = 0, by = 0, bm = 0, bd = 0;
    tdt::DecodeDate(db.Month().WorkDate, y, m, d);
    tdt::DecodeDate(refused.BaseMonth, by, bm, bd);
    if (y == by && m == bm) return false;
    db.SetWorkDate(refused.BaseMonth);
    return true;
}

void EnsureMonthTables(sql::Connection& c) {
    try {
        c.Open(QStringLiteral("select 1 from `work_month` join `work_month_holds` limit 0"));
        return;
    } catch (const sql::Error& e) {
        if (e.Code() != kNoSuchTable) throw;
    }
    c.Execute(QStringLiteral("create table if not exists `work_month` ("
                             "`month` date not null,"
                             "primary key (`month`)"
                             ") ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Открытый рабочий месяц базы'"));
    c.Execute(QStringLiteral("create table if not exists `work_month_holds` ("
                             "`id` bigint unsigned not null auto_increment,"
                             "`month` date not null,"
                             "primary key (`id`),"
                             "key `month` (`month`),"
                             "constraint `work_month_holds_month` foreign key (`month`) "
                             "references `work_month` (`month`)"
                             ") ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Изменения, держащие рабочий месяц'"));
}

void MoveMonthRow(sql::Connection& c, const QString& from, const QString& to) {
    if (!from.isEmpty()) WriteMonthRow(c, from);
    sql::Query drop(c);
    drop.SetSQL(QStringLiteral("delete from `work_month` where `month`<>:to"));
    drop.Bind(QStringLiteral("to"), to);
    drop.Exec();
    WriteMonthRow(c, to);
}

void WriteBaseMonth(sql::Connection& c, const QString& value) {
    const double before = BaseWorkMonth(c);
    sql::Query write(c);
    write.SetSQL(QStringLiteral("update `setup` set `date_calc`=:value where `id`=1"));
    write.Bind(QStringLiteral("value"), value);
    write.Exec();
    const double after = BaseWorkMonth(c);
    if (after == tdt::kEmpty) return;  // no month written: no month's row to keep
    MoveMonthRow(c, before == tdt::kEmpty ? QString() : tdt::ToSqlDate(before), tdt::ToSqlDate(after));
}

void TDMform::DropOtherSessions(sql::Connection& c) {
    if (!c.Clustered() || sessionDatabase_.isEmpty() || sessionDatabase_ != Params().database) return;
    sql::Query q(c);
    q.SetSQL(QStringLiteral("delete from `workstations` where `skey`<>:k"));
    q.Bind(QStringLiteral("k"), sessionKey_);
    q.Exec();
}
