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
