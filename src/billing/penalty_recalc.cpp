/*
 * Builds the SQL that lists accounts with their penalty figures for one month, and writes one
 * account's changed figures with their journal rows. A filter text from DefaultPenaltyFilter or
 * PenaltyFilterText goes into PenaltyListSql, which joins the month's register row and adds the
 * accounts already changed. SavePenalty takes the figures before and after in a TPenaltyChange and
 * does its work inside one ExecTransaction call. That callback may run more than once, so it keeps
 * the row id in a local and hands it to the caller only on success.
 */
#include "billing/penalty_recalc.h"

#include "common/money.h"
#include "database/billing_split.h"
#include "database/db_session.h"
#include "database/registers.h"
#include "database/write_exec.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"

// An account with no register row for the month has null in both columns, so neither comparison
// holds and it stays out of the list.
QString DefaultPenaltyFilter() { return QStringLiteral("(`peni_sum`>0 or `peni_recalc`<>0)"); }

QString PenaltyFilterText(bool byStart, Money from, Money to, bool byRecalc, Money recalc) {
    // Every value is a number the window parsed, written in its decimal form: nothing typed reaches the SQL.
    QString filter;
    if (byStart) {
        // Both bounds are strict: from 10 and to 50 leave out a penalty of exactly 10 or exactly
        // 50.
        filter = QStringLiteral("`peni_sum`>") + from.DecimalText();
        if (to.IsPositive() && to >= from) filter += QStringLiteral(" and `peni_sum`<") + to.DecimalText();
        filter = u'(' + filter + u')';
    }
    if (byRecalc) {
        if (!filter.isEmpty()) filter += QStringLiteral(" or ");
        // Zero asks for any recalculation, negative ones included; a value of 5 would leave out
        // -20.
        filter += !recalc.IsZero() ? QStringLiteral("`peni_recalc`>") + recalc.DecimalText() : QStringLiteral("`peni_recalc`<>0");
    }
    return filter;
}

sql::Statement PenaltyListSql(const QString& period, const QString& filter, const std::vector<qint64>& changed,
                             const QString& order) {
    // The period stands in the join condition, not in the where clause, so accounts without a row
    // for that month still come back, with nulls.
    QStringList lines = {
        QStringLiteral("select"),
        QStringLiteral("`acc`.`id`, `acc`.`code`, `acc`.`flat`, `acc`.`flat_alpha`,"),
        QStringLiteral("concat(`acc`.`last_name`, \" \", `acc`.`first_name`, \" \",`acc`.`middle_name`) as `last_name`,"),
        QStringLiteral("`houses`.`street`, `houses`.`home`, `houses`.`home_alpha`,"),
        QStringLiteral("`reg`.`id` as `RegId`,`reg`.`peni_sum`, `reg`.`peni_recalc`"),
        QStringLiteral("from `accounts` as `acc`"),
        QStringLiteral("left join `houses` on (`acc`.`addres`=`houses`.`id`)"),
        QStringLiteral("left join `reg_accounts` as `reg` on (`acc`.`id`=`reg`.`idowner` and `reg`.`date`=:period)")};
    // Without a filter every account is listed, the changed ones among them.
    if (!filter.isEmpty()) {
        lines << QStringLiteral("where") << filter;
        if (!changed.empty()) {
            QStringList ids;
            for (qint64 id : changed) ids << QString::number(id);
            lines << QStringLiteral("or") << QStringLiteral("`acc`.`id` in(") + ids.join(u',') + u')';
        }
    }
    lines << QStringLiteral("order by ") + order;
    return {lines, {{QStringLiteral("period"), period}}};
}

QString PenaltyJournalInfo(const QString& code, Money before, Money after) {
    return QStringLiteral("code=") + code + QStringLiteral(",SumBefor=") + before.DecimalText() +
           QStringLiteral(",SumAfter=") + after.DecimalText();
}

WriteResult SavePenalty(TDbSession& db, TRegisters& registers, const QString& period, TPenaltyChange& change) {
    qint64 regId = change.RegId;
    const WriteResult written = ExecTransaction(db, [&](sql::Connection& c) {
        regId = change.RegId;  // a run again after a deadlock starts from the row as it was
        if (regId == 0) {
            // The empty register row of the month, as the register's own insert makes it.
            regId = registers.WriteRegAccountsRow(c, QString::number(change.AccountId), period);
        }
        // Takes regId by reference, so both updates reach the row inserted just above when there
        // was none.
        auto write = [&](const QString& field, int func, Money before, Money after) {
            sql::Query q(c);
            q.Add(QStringLiteral("update `reg_accounts` set %1=:value where `id`=:id;").arg(sql::QuoteName(field)));
            q.BindText(QStringLiteral("value"), after.DecimalText()).Bind(QStringLiteral("id"), regId);
            q.Exec();
            TJurOp op;
            TJournal::Init(func, QStringLiteral("reg_accounts"), static_cast<int>(regId),
                           PenaltyJournalInfo(change.Code, before, after), op);
            db.Journal().Write(op);
        };
        if (change.StartChanged()) write(QStringLiteral("peni_sum"), 9, change.OldStart, change.NewStart);
        if (change.RecalcChanged()) write(QStringLiteral("peni_recalc"), 7, change.OldRecalc, change.NewRecalc);
    });
    // After a rollback the inserted row does not exist, so its id must not reach the caller: a
    // retry with it would update no row.
    if (written.Ok()) change.RegId = regId;
    return written;
}
