// The program's account of the test server (scripts/dbserver start): it works on its own bases and nowhere else.
#include "support/account_rights.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <unistd.h>

using testing_support::RightsBeyondTheAccount;

TEST(ServerAccount, ReachesNoAccountNoServerSchemaAndNoOtherBase) {
    // A base of someone else's (its name outside the program's bases), made by the server's administration.
    const QString other = QStringLiteral("tz_%1").arg(getpid());
    sql::Connection admin;
    admin.Connect(testing_support::AdminParams());
    admin.Execute(QStringLiteral("create database if not exists ") + sql::QuoteName(other));
    admin.Execute(QStringLiteral("create table if not exists ") + sql::QuoteName(other) + QStringLiteral(".`a` (a int)"));
    admin.Commit();

    sql::Connection conn;
    conn.Connect(testing_support::ServerParams());
    EXPECT_EQ(RightsBeyondTheAccount(conn, other, QStringLiteral("a")), QStringList{});
    EXPECT_EQ(RightsBeyondTheAccount(conn, QStringLiteral("sys"), QStringLiteral("version")), QStringList{});
    // the base exists, but the account is not shown it
    auto bases = conn.Open(QStringLiteral("show databases"));
    for (bases->First(); !bases->Eof(); bases->Next()) EXPECT_NE(bases->AsString(0), other);
    // its own bases it makes, uses and drops
    const QString mine = QStringLiteral("t_own_%1").arg(getpid());
    conn.Execute(QStringLiteral("create database ") + sql::QuoteName(mine));
    conn.Execute(QStringLiteral("create table ") + sql::QuoteName(mine) + QStringLiteral(".`a` (a int primary key)"));
    conn.Execute(QStringLiteral("drop database ") + sql::QuoteName(mine));
    admin.Execute(QStringLiteral("drop database ") + sql::QuoteName(other));
}
