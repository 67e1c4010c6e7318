// Reads that leave their transaction open while a long run of reads asks for it, and commit again afterwards.
#include "platform/sql.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

using testing_support::ScratchDatabase;

TEST(SqlReadCommit, ReadsHoldTheirTableOnlyWhileCommitAfterReadsIsOff) {
    ScratchDatabase db{ScratchDatabase::Empty};
    sql::Connection& c = db.Conn();
    c.Execute("create table t (id int primary key) engine=InnoDB");
    c.Execute("insert into t values (1), (2)");
    c.Commit();
    // Another workstation changing the table's structure waits a second at most for our transaction.
    sql::Connection other;
    other.Connect(db.Params());
    other.Execute("set session lock_wait_timeout=1");
    int column = 0;
    auto alter = [&] { other.Execute(QStringLiteral("alter table t add column c%1 int").arg(++column)); };

    EXPECT_TRUE(c.CommitAfterReads());
    c.Open("select * from t");
    EXPECT_NO_THROW(alter());

    c.SetCommitAfterReads(false);
    EXPECT_EQ(c.Open("select count(*) from t")->AsInteger(0), 2);
    EXPECT_FALSE(c.HasPendingWrites());
    EXPECT_THROW(alter(), sql::Error);
    c.Commit();
    EXPECT_NO_THROW(alter());

    // Switched back on, a read ends its transaction again.
    c.Open("select * from t");
    c.SetCommitAfterReads(true);
    c.Open("select * from t");
    EXPECT_NO_THROW(alter());
}

// A read ends its transaction with a commit only when the server says one is open: a read that touched no table
// costs no commit round trip, a read of a table still ends its own (the structure change above does not wait).
TEST(SqlReadCommit, AReadThatOpenedNoTransactionIsNotCommitted) {
    ScratchDatabase db{ScratchDatabase::Empty};
    sql::Connection& c = db.Conn();
    c.Execute("create table t (id int primary key) engine=InnoDB");
    c.Commit();
    auto commits = [&] {
        return c.Open("select `variable_value` from information_schema.session_status where "
                      "`variable_name`='COM_COMMIT'")->AsInteger(0);
    };
    // Each reading of the counter may cost a commit of its own, counted by the next reading: the differences
    // below leave it out.
    const qint64 n0 = commits();
    for (const char* read : {"select 1", "select @@version", "select database()"}) c.Open(read);
    const qint64 n1 = commits();
    c.Open("select * from t");
    const qint64 n2 = commits();
    EXPECT_EQ((n2 - n1) - (n1 - n0), 1);
}
