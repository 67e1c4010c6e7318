/*
 * Builds and runs the inserts into `jurop` and creates that table. A single operation goes through
 * PrepareJurOp, whose column list shrinks when info or comment is empty; several go into one
 * multi-row statement with a fixed column list. Both paths stamp the rows with the clock time, the
 * author and the period of the working date and run inside sql::RunWrite. An sql::Error passes
 * through Write and WriteJournalRows to the caller, while Insert turns it into a refusal.
 */
#include "database/journal.h"

#include "database/journal_rows.h"

#include "common/dates.h"
#include "database/db_session.h"
#include "database/write_exec.h"
#include "platform/tdatetime.h"

// Clears the comment too, so a TJurOp reused for a second operation does not carry the first one's
// comment along; set Comment after this call.
void TJournal::Init(int func, const QString& table, int idOwner, const QString& info, TJurOp& op) {
    op.Func = func;
    op.Table = table;
    op.IdOwner = idOwner;
    op.Info = info;
    op.Comment.clear();
}

namespace {

// The INSERT of one journal row with its values bound.
void PrepareJurOp(sql::Query& q, const TJurOp& op, int author, double workDate) {
    // Info and comment take part in three places: the column list, the placeholders and the binds.
    // The same isEmpty test guards each of them, so a change to one must be made in the others or
    // the counts stop matching.
    QStringList lines{QStringLiteral("insert into `jurop` ("), QStringLiteral("`func`, `date_month`, `table`, `idowner`,")};
    if (!op.Info.isEmpty()) lines << QStringLiteral("`info`, ");
    if (!op.Comment.isEmpty()) lines << QStringLiteral("`comment`, ");
    lines << QStringLiteral("`date_ins`, `author`) values (") << QStringLiteral(":func,:date_month,:table,:idowner,");
    if (!op.Info.isEmpty()) lines << QStringLiteral(":info, ");
    if (!op.Comment.isEmpty()) lines << QStringLiteral(":comment, ");
    // The time and the author go into the text instead of being bound; both are produced by the
    // program, one as formatted digits and one as an int.
    lines << QStringLiteral("\"%1\",%2)").arg(tdt::ToSqlDateTime(tdt::Now())).arg(author);
    for (const QString& l : lines) q.Add(l);
    // date_month comes from the working date, not from the clock: an entry made in March while
    // February is the working month is filed under February, with date_ins in March.
    q.Bind(QStringLiteral("func"), op.Func)
        .Bind(QStringLiteral("date_month"), WorkPeriod(workDate))
        .Bind(QStringLiteral("table"), op.Table)
        .Bind(QStringLiteral("idowner"), op.IdOwner);
    if (!op.Info.isEmpty()) q.Bind(QStringLiteral("info"), op.Info);
    if (!op.Comment.isEmpty()) q.Bind(QStringLiteral("comment"), op.Comment);
}

}  // namespace

WriteResult TJournal::Insert(const TJurOp& op) {
    if (!on_) return WriteResult::Written();
    // Without a connection no statement is tried, and the result tells the caller that the user
    // has been informed already.
    if (!db_.ConnectionOk()) return WriteResult::AlreadyShown();
    try {
        Write(op);
        return WriteResult::Written();
    } catch (const sql::Error& e) {
        return WriteResult::Refusal(e.Message());
    }
}

void TJournal::Write(const TJurOp& op) {
    if (!on_) return;
    sql::RunWrite(db_.Conn(), [&](sql::Connection& c) {
        sql::Query q(c);
        // The author and the working date are asked for when the body runs, so a change of user or
        // month since the journal was built is respected.
        PrepareJurOp(q, op, author_(), db_.Month().WorkDate);
        q.Exec();
    });
}

void WriteJournalRows(TDbSession& db, const std::vector<TJurOp>& ops) {
    if (!db.Journal().On() || ops.empty()) return;
    // A single operation takes the Write path, which leaves empty columns out instead of binding
    // them.
    if (ops.size() == 1) {
        db.Journal().Write(ops.front());
        return;
    }
    sql::RunWrite(db.Conn(), [&](sql::Connection& c) {
        sql::Query q(c);
        q.Add(QStringLiteral("insert into `jurop` (`func`, `date_month`, `table`, `idowner`, `info`, `comment`, "
                             "`date_ins`, `author`) values"));
        // An empty info or comment is the column's default, as Write leaves it.
        for (size_t i = 0; i < ops.size(); ++i) {
            // The row number makes the placeholders distinct: row 1 reads
            // ",(:func1,:date_month,:table1,...". The names without a number are shared by the
            // rows and bound once after the loop.
            const QString n = QString::number(i);
            q.Add((i > 0 ? QStringLiteral(",(") : QStringLiteral("(")) + QStringLiteral(":func") + n +
                  QStringLiteral(",:date_month,:table") + n + QStringLiteral(",:idowner") + n + QStringLiteral(",:info") +
                  n + QStringLiteral(",:comment") + n + QStringLiteral(",:date_ins,:author)"));
            // isEmpty also holds for a null QString, so a null one is replaced by the literal;
            // both columns are declared not null.
            q.Bind(QStringLiteral("func") + n, ops[i].Func)
                .Bind(QStringLiteral("table") + n, ops[i].Table)
                .Bind(QStringLiteral("idowner") + n, ops[i].IdOwner)
                .Bind(QStringLiteral("info") + n, ops[i].Info.isEmpty() ? QStringLiteral("") : ops[i].Info)
                .Bind(QStringLiteral("comment") + n, ops[i].Comment.isEmpty() ? QStringLiteral("") : ops[i].Comment);
        }
        q.Bind(QStringLiteral("date_month"), WorkPeriod(db.Month().WorkDate))
            .Bind(QStringLiteral("date_ins"), tdt::ToSqlDateTime(tdt::Now()))
            .Bind(QStringLiteral("author"), db.AuthorId());
        q.Exec();
    });
}

QStringList TJournal::CreateTableLines() {
    // The widths are the limits for TJurOp's texts: 50 characters of table name, 500 of info, 250
    // of comment. Both secondary keys begin with date_ins, so they serve selections by time first.
    return {QStringLiteral("create table if not exists `jurop` ("),
            QStringLiteral("`id` int(11) unsigned not null auto_increment,"),
            QStringLiteral("`func` int(11) unsigned not null default 0,"),
            QStringLiteral("`table` varchar(50) not null default '',"),
            QStringLiteral("`idowner` int(11) unsigned not null default 0,"),
            QStringLiteral("`info` varchar(500) not null default '',"),
            QStringLiteral("`comment` varchar(250) not null default '',"),
            QStringLiteral("`date_month` char(6) not null default '',"),
            QStringLiteral("`date_ins` datetime NOT NULL default '0000-00-00 00:00:00',"),
            QStringLiteral("`date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP,"),
            QStringLiteral("`author` int(11) unsigned not null default 1,"),
            QStringLiteral("PRIMARY KEY (`id`),"),
            QStringLiteral("KEY `name` (`date_ins`, `func`, `table`, `idowner`),"),
            QStringLiteral("KEY `author` (`date_ins`, `author`)"),
            // InnoDB so that the journal row commits or rolls back with the operation's transaction.
            QStringLiteral(") ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Журнал операций';")};
}

// MySQL commits an open transaction implicitly on CREATE TABLE, so this does not belong inside an
// operation's transaction. Repeating it leaves an existing table as it is.
WriteResult TJournal::CreateTable() { return ExecDefinition(db_, CreateTableLines().join('\n')); }
