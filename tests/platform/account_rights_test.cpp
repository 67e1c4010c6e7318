// The program's account of the test server (scripts/dbserver start): it works on its own bases and nowhere else.
#include "support/account_rights.h"
#include "support/testdb.h"

#include "support/wait.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>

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

// Without PROCESS the server lists the account's own sessions, every one of them (what the count of workstations
// needs), and no other account's: another application's statement stays unseen.
TEST(ServerAccount, SeesItsOwnSessionsAndNoOtherAccountsStatement) {
    sql::Connection admin, watcher;
    admin.Connect(testing_support::AdminParams());
    watcher.Connect(testing_support::AdminParams());
    const qint64 foreign = static_cast<qint64>(admin.ThreadId());
    std::thread statement([&] {
        try {
            admin.Open(QStringLiteral("select sleep(100) as `tv_foreign_marker`"));
        } catch (const sql::Error&) {
        }
    });
    // the statement runs, as the server's administration sees it
    const bool running = WaitUntil([&] {
        return watcher.Open(QStringLiteral("select count(*) from information_schema.PROCESSLIST where `INFO` like "
                                           "'%tv\\_foreign\\_marker%' and `ID` = ") + QString::number(foreign))
                   ->AsInteger(0) == 1;
    });
    sql::Connection conn, second;
    conn.Connect(testing_support::ServerParams());
    second.Connect(testing_support::ServerParams());
    QList<qint64> ids;
    QString seen;
    auto list = conn.Open(QStringLiteral("show full processlist"));
    for (list->First(); !list->Eof(); list->Next()) {
        ids << list->AsInteger("Id");
        seen += list->AsString("User") + u' ' + list->AsString("Info") + u'\n';
    }
    watcher.Execute(QStringLiteral("kill query ") + QString::number(foreign));
    statement.join();
    ASSERT_TRUE(running);
    EXPECT_TRUE(ids.contains(static_cast<qint64>(conn.ThreadId())));
    EXPECT_TRUE(ids.contains(static_cast<qint64>(second.ThreadId())));
    EXPECT_FALSE(ids.contains(foreign));
    EXPECT_FALSE(seen.contains(QLatin1String("tv_foreign_marker"))) << seen.toStdString();
    EXPECT_FALSE(seen.contains(QLatin1String("talvex_admin"))) << seen.toStdString();
}
