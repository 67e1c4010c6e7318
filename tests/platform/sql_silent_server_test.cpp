// A server that goes silent under the program (stopped, or a line that drops everything): the call waiting for it
// ends within the bound as a lost connection and the program moves on, while a long statement of a server that
// answers runs to its end. The silence is a relay in front of the private server that stops passing anything on
// and takes no new connection, as a stopped server whose kernel still completes the handshake.
#include "platform/server_order.h"
#include "platform/server_watch.h"
#include "platform/sql.h"
#include "support/freezing_relay.h"
#include "support/testdb.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

using testing_support::FreezingRelay;
using testing_support::ScratchDatabase;

namespace {

class SilentServer : public ::testing::Test {
protected:
    // Short times, so the test waits seconds, not the program's bound.
    SilentServer() { sql::SetWatchTimes(1, 1); }
    ~SilentServer() override { sql::SetWatchTimes(0, 0); }
    sql::ConnectParams Through(const QString& hosts) {
        sql::ConnectParams p = db.Params();
        p.host = hosts;
        p.socket.clear();
        return p;
    }
    double SecondsSince(std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    }
    ScratchDatabase db{ScratchDatabase::Empty};
    FreezingRelay relay{db.Params().port};
    QString relayed = QStringLiteral("127.0.0.1:%1").arg(relay.Port());
    QString direct = QStringLiteral("127.0.0.1:%1").arg(db.Params().port);
};

TEST_F(SilentServer, AChangeOnASilentServerEndsAsALostConnectionAndALongStatementRunsOn) {
    // A statement that runs past the probes of a server that answers them is not cut.
    EXPECT_EQ(db.Conn().Open(QStringLiteral("select sleep(4) as `s`"))->AsInteger(0), 0);

    db.Conn().Execute(QStringLiteral("create table `t` (`id` int primary key) engine=InnoDB"));
    sql::Connection c;
    c.Connect(Through(relayed));
    std::chrono::steady_clock::time_point frozen;
    try {
        sql::RunTransaction(c, [&](sql::Connection& t) {
            t.Execute(QStringLiteral("insert into `t` values (1)"));
            relay.Freeze();
            frozen = std::chrono::steady_clock::now();
            t.Execute(QStringLiteral("insert into `t` values (2)"));
        });
        FAIL() << "the change went through a silent server";
    } catch (const sql::Error& e) {
        EXPECT_TRUE(sql::IsConnectionLoss(e.Code())) << e.Code();
        EXPECT_EQ(e.Message(), QStringLiteral("сервер %1 не отвечает").arg(relayed));
        EXPECT_LT(SecondsSince(frozen), sql::kGiveUpSeconds);
    }
    EXPECT_FALSE(c.Connected());
    EXPECT_EQ(db.Conn().Open(QStringLiteral("select count(*) from `t`"))->AsInteger(0), 0);
}

// A line that drops the open connection alone (a firewall or NAT that lost its state; new connections still
// pass): the server answers the watch's probes but has nothing running for the call's session, so the call ends as
// a lost connection within the bound, the server ends the session, and nothing of the change stays.
TEST_F(SilentServer, ACallWhoseConnectionAloneIsFrozenEndsWithinTheBound) {
    db.Conn().Execute(QStringLiteral("create table `t` (`id` int primary key) engine=InnoDB"));
    db.Conn().Commit();
    sql::Connection c;
    c.Connect(Through(relayed));
    const unsigned long session = c.ThreadId();
    std::chrono::steady_clock::time_point frozen;
    try {
        sql::RunTransaction(c, [&](sql::Connection& t) {
            t.Execute(QStringLiteral("insert into `t` values (1)"));
            relay.FreezeOpen();
            frozen = std::chrono::steady_clock::now();
            t.Execute(QStringLiteral("insert into `t` values (2)"));
        });
        FAIL() << "the change went through a frozen line";
    } catch (const sql::Error& e) {
        EXPECT_TRUE(sql::IsConnectionLoss(e.Code())) << e.Code();
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("связь с сервером %1 прервана").arg(relayed)))
            << e.Message().toStdString();
        EXPECT_LT(SecondsSince(frozen), sql::kGiveUpSeconds);
        std::printf("a call on a frozen connection ended after %.1f s\n", SecondsSince(frozen));
    }
    // The session is gone on the server, its row with it; a new connection through the same line works.
    EXPECT_TRUE(WaitUntil([&] {
        return db.Conn().Open(QStringLiteral("select count(*) from information_schema.processlist where `id`=%1")
                                  .arg(session))->AsInteger(0) == 0;
    }));
    EXPECT_EQ(db.Conn().Open(QStringLiteral("select count(*) from `t`"))->AsInteger(0), 0);
    sql::Connection again;
    again.Connect(Through(relayed));
    EXPECT_EQ(again.Open(QStringLiteral("select count(*) from `t`"))->AsInteger(0), 0);
}

TEST_F(SilentServer, AReadOnASilentServerIsSentToTheNextServer) {
    sql::ForgetServers();  // as a program started now: the list's first server first
    sql::Connection c;
    c.Connect(Through(relayed + u',' + direct));
    ASSERT_EQ(c.ServerName(), relayed);
    relay.Freeze();
    const auto frozen = std::chrono::steady_clock::now();
    EXPECT_EQ(c.Open(QStringLiteral("select database()"))->AsString(0), db.Name());
    EXPECT_LT(SecondsSince(frozen), sql::kGiveUpSeconds);
    EXPECT_EQ(c.ServerName(), direct);
}

}  // namespace
