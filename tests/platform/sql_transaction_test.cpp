// The one way to write: a transaction commits whole or not at all, nesting and commits inside it are errors, a
// write joins the running transaction, reads inside it keep their locks, and a deadlock runs it again.
#include "platform/sql.h"
#include "platform/sql_read_cap.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using testing_support::ScratchDatabase;

namespace {

class SqlTransaction : public ::testing::Test {
protected:
    SqlTransaction() {
        c.Execute("create table t (id int primary key auto_increment, k int not null, key (k)) engine=InnoDB");
        c.Commit();
        other.Connect(db.Params());
        other.Execute("set session innodb_lock_wait_timeout=1");
    }
    // The rows another workstation sees.
    qint64 Seen() { return other.Open("select count(*) from t")->AsInteger(0); }
    void Insert(sql::Connection& on, int k) { on.Execute(QStringLiteral("insert into t (k) values (%1)").arg(k)); }

    ScratchDatabase db{ScratchDatabase::Empty};
    sql::Connection& c = db.Conn();
    sql::Connection other;
};

}  // namespace

TEST_F(SqlTransaction, CommitsWholeOrNothing) {
    struct Case {
        const char* name;
        std::function<void(sql::Connection&)> body;
        qint64 seen;         // rows another workstation sees afterwards
        unsigned errorCode;  // of the sql::Error that comes out; 0 none, 1 another exception
    };
    const Case cases[] = {
        {"two inserts", [&](sql::Connection& x) { Insert(x, 1); Insert(x, 2); }, 2, 0},
        {"a refused second statement", [&](sql::Connection& x) { Insert(x, 1); x.Execute("insert into nothing values (1)"); }, 0, 1146},
        {"another exception", [&](sql::Connection& x) { Insert(x, 1); throw std::runtime_error("stop"); }, 0, 1},
        {"a nested transaction",
         [&](sql::Connection& x) {
             Insert(x, 1);
             sql::RunTransaction(x, [&](sql::Connection& y) { Insert(y, 2); });
         },
         0, sql::kTransactionMisuse},
        {"a commit inside", [&](sql::Connection& x) { Insert(x, 1); x.Commit(); }, 0, sql::kTransactionMisuse},
        {"a rollback inside", [&](sql::Connection& x) { Insert(x, 1); x.Rollback(); }, 0, sql::kTransactionMisuse},
        {"a joined write whose failure the body swallows",
         [&](sql::Connection& x) {
             Insert(x, 1);
             try {
                 sql::RunWrite(x, [](sql::Connection& y) { y.Execute("insert into nothing values (1)"); });
             } catch (const sql::Error&) {
             }
             Insert(x, 2);
         },
         0, 1146},
        {"a joined write that succeeds", [&](sql::Connection& x) { sql::RunWrite(x, [&](sql::Connection& y) { Insert(y, 1); }); Insert(x, 2); }, 2, 0},
    };
    for (const Case& cs : cases) {
        c.Execute("delete from t");
        c.Commit();
        unsigned code = 0;
        try {
            sql::RunTransaction(c, cs.body);
        } catch (const sql::Error& e) {
            code = e.Code();
        } catch (const std::exception&) {
            code = 1;
        }
        EXPECT_EQ(code, cs.errorCode) << cs.name;
        EXPECT_EQ(Seen(), cs.seen) << cs.name;
        EXPECT_FALSE(c.InTransaction()) << cs.name;
        EXPECT_FALSE(c.HasPendingWrites()) << cs.name;
    }
    // Alone, a write is a transaction of its own.
    sql::RunWrite(c, [&](sql::Connection& x) { Insert(x, 3); });
    EXPECT_EQ(Seen(), 3);
}

// A change runs with auto-commit off under the strict mode, set in one statement, and leaves the session lenient.
TEST_F(SqlTransaction, AChangeSetsItselfUpInOneStatementAndLeavesTheSessionLenient) {
    const auto questions = [&] { return c.Open("show session status like 'Questions'")->AsInteger(1); };
    const qint64 before = questions();
    sql::RunTransaction(c, [&](sql::Connection& t) { Insert(t, 1); });
    // Its set-up, the insert, the commit and the lenient mode again; and the reading of the counter.
    EXPECT_EQ(questions() - before, 5);
    QString mode;
    qint64 autocommit = -1;
    sql::RunTransaction(c, [&](sql::Connection& t) {
        const auto ds = t.Open("select @@session.sql_mode, @@session.autocommit");
        mode = ds->AsString(0);
        autocommit = ds->AsInteger(1);
    });
    EXPECT_EQ(mode, QLatin1String(sql::kStrictSqlMode));
    EXPECT_EQ(autocommit, 0);
    EXPECT_EQ(c.Open("select @@session.sql_mode")->AsString(0), QLatin1String(sql::kLenientSqlMode));
    EXPECT_EQ(Seen(), 1);
}

TEST_F(SqlTransaction, ReadsInsideKeepTheirLocksUntilTheEnd) {
    // A check before a delete: no row of k=5 may appear between the count and the commit (the session reads
    // committed data; the transaction asks for range locks).
    bool insertedMeanwhile = true;
    sql::RunTransaction(c, [&](sql::Connection& x) {
        EXPECT_EQ(x.Open("select count(*) from t where k=5 lock in share mode")->AsInteger(0), 0);
        try {
            Insert(other, 5);
            other.Commit();
        } catch (const sql::Error& e) {
            EXPECT_EQ(e.Code(), 1205u);  // waited for our lock and gave up
            other.Rollback();
            insertedMeanwhile = false;
        }
        Insert(x, 6);
    }, {.lockRanges = true});
    EXPECT_FALSE(insertedMeanwhile);
    Insert(other, 5);  // free once the transaction ended
    other.Commit();
    EXPECT_EQ(Seen(), 2);
}

TEST_F(SqlTransaction, ADeadlockOrLockWaitRunsTheBodyAgainABoundedNumberOfTimes) {
    struct Case {
        unsigned code;
        int failures;  // how many runs the server ends
        int runs;
        qint64 seen;
        unsigned errorCode;
    };
    const Case cases[] = {
        {1213, 1, 2, 1, 0},
        {1205, 2, 3, 1, 0},
        {1213, 100, sql::kTransactionAttempts, 0, 1213},
        {1146, 1, 1, 0, 1146},  // other errors are not retried
    };
    for (const Case& cs : cases) {
        c.Execute("delete from t");
        c.Commit();
        int runs = 0;
        unsigned code = 0;
        try {
            sql::RunTransaction(c, [&](sql::Connection& x) {
                ++runs;
                Insert(x, runs);
                if (runs <= cs.failures) throw sql::Error(cs.code, QStringLiteral("ended by the server"));
            });
        } catch (const sql::Error& e) {
            code = e.Code();
        }
        EXPECT_EQ(runs, cs.runs) << cs.code;
        EXPECT_EQ(code, cs.errorCode) << cs.code;
        EXPECT_EQ(Seen(), cs.seen) << cs.code;  // the failed runs left nothing behind
    }
}

// A body that printed (or did anything else outside the base) is never run twice: a conflict after its mark, at
// COMMIT too, goes to the caller with nothing written; without the mark a conflict at COMMIT runs the body again.
TEST_F(SqlTransaction, AConflictAfterTheBodysOutsideEffectIsReportedNotRetried) {
    struct Case {
        bool mark;
        bool atCommit;  // the conflict comes at COMMIT, else from a statement after the mark
        int runs;
        qint64 seen;
        unsigned errorCode;
    };
    const Case cases[] = {
        {true, true, 1, 0, 1213},
        {true, false, 1, 0, 1205},
        {false, true, 2, 1, 0},
    };
    for (const Case& cs : cases) {
        c.Execute("delete from t");
        c.Commit();
        int runs = 0;
        int effects = 0;
        unsigned code = 0;
        if (cs.atCommit) c.FailNextCommit(1213);
        try {
            sql::RunTransaction(c, [&](sql::Connection& x) {
                ++runs;
                Insert(x, runs);
                if (cs.mark) x.MarkOutsideEffect();
                ++effects;
                if (!cs.atCommit && runs == 1) throw sql::Error(1205, QStringLiteral("lock wait timeout"));
            });
        } catch (const sql::Error& e) {
            code = e.Code();
        }
        EXPECT_EQ(runs, cs.runs) << cs.mark << cs.atCommit;
        EXPECT_EQ(effects, cs.runs) << cs.mark << cs.atCommit;
        EXPECT_EQ(code, cs.errorCode) << cs.mark << cs.atCommit;
        EXPECT_EQ(Seen(), cs.seen) << cs.mark << cs.atCommit;
        EXPECT_EQ(c.OutsideEffectMarked(), cs.mark);
    }
    // The mark belongs to one transaction: the next body may be run again.
    int runs = 0;
    sql::RunTransaction(c, [&](sql::Connection& x) {
        if (++runs == 1) throw sql::Error(1213, QStringLiteral("deadlock"));
        Insert(x, 9);
    });
    EXPECT_EQ(runs, 2);
}

// The answer to a COMMIT is lost (the server went after writing the change, or before): with a way to read its
// outcome, the change found written returns as done and one not found is reported as not written; without one,
// or when the outcome cannot be read, the loss says that the outcome is unknown. Never a change written and
// reported lost without a word.
TEST_F(SqlTransaction, ACommitWhoseAnswerIsLostIsReadAgainBeforeItIsReported) {
    using Lost = sql::Connection::LostCommit;
    struct Case {
        const char* name;
        Lost how;
        bool withCheck;
        qint64 seen;
        const QString* suffix;  // of the message of the loss; nullptr when the change returns as done
    };
    const Case cases[] = {
        {"written, read again", Lost::Committed, true, 1, nullptr},
        {"not written, read again", Lost::RolledBack, true, 0, &sql::kCommitNotWrittenText},
        {"written, no way to read it", Lost::Committed, false, 1, &sql::kCommitOutcomeUnknownText},
        {"not written, no way to read it", Lost::RolledBack, false, 0, &sql::kCommitOutcomeUnknownText},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.name);
        c.Execute("delete from t");
        c.Commit();
        quint64 id = 0;
        sql::TransactionOptions options;
        if (cs.withCheck)
            options.committed = [&](sql::Connection& x) {
                return x.Open(QStringLiteral("select count(*) from t where id=%1").arg(id))->AsInteger(0) == 1;
            };
        c.LoseNextCommitAnswer(cs.how);
        QString message;
        try {
            sql::RunTransaction(c, [&](sql::Connection& x) {
                Insert(x, 7);
                id = x.LastInsertId();
            }, options);
        } catch (const sql::Error& e) {
            EXPECT_TRUE(sql::IsConnectionLoss(e.Code())) << e.Code();
            message = e.Message();
        }
        EXPECT_EQ(Seen(), cs.seen);
        if (cs.suffix) EXPECT_TRUE(message.endsWith(*cs.suffix)) << message.toStdString();
        else EXPECT_TRUE(message.isEmpty()) << message.toStdString();
        // The connection was made again and goes on.
        EXPECT_EQ(c.Open("select count(*) from t")->AsInteger(0), cs.seen);
    }
}
