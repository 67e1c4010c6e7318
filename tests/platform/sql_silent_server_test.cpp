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
#include <thread>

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
    // A table of ROWS rows of 200 bytes, `id` 1 to ROWS.
    void MakeRows(int rows) {
        db.Conn().Execute(QStringLiteral("create table `r` (`id` int primary key, `t` varchar(200)) engine=InnoDB"));
        db.Conn().Execute(QStringLiteral("insert into `r` select `seq`, repeat('x', 200) from `seq_1_to_%1`").arg(rows));
        db.Conn().Commit();
    }
    // What the server lists the session doing: its command, or its state while it writes to the line; asked on a
    // connection of the session's account (the sessions of another are not listed).
    QString SessionDoes(unsigned long session) { return SessionDoes(db.Conn(), session); }
    QString SessionDoes(sql::Connection& asker, unsigned long session) {
        auto row = asker.Open(
            QStringLiteral("select `command`, `state` from information_schema.processlist where `id`=%1").arg(session));
        if (row->IsEmpty()) return QStringLiteral("gone");
        return row->AsString(1) == QLatin1String("Writing to net") ? row->AsString(1) : row->AsString(0);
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

// A streamed read whose reader works on its rows longer than the watch needs to probe and give a server up, several
// times, while the server, everything sent, lists the session asleep: the reader waits for nothing then, and every
// row comes. Through a line (the socket's state read) and through the local socket alike.
TEST_F(SilentServer, AStreamWhoseReaderPausesWhileItsServerSleepsReadsEveryRow) {
    constexpr int kRows = 600;  // about 120 KB: the buffers of a line and of the local socket hold it all
    MakeRows(kRows);
    sql::ConnectParams local = db.Params();
    local.host = QStringLiteral("localhost");
    for (const bool line : {true, false}) {
        SCOPED_TRACE(line ? "through a line" : "through the local socket");
        sql::Connection c, asker;
        c.Connect(line ? Through(relayed) : local);
        asker.Connect(line ? db.Params() : local);
        const unsigned long session = c.ThreadId();
        auto rows = c.Stream(QStringLiteral("select `id`, `t` from `r` order by `id`"));
        qint64 count = 0, sum = 0;
        try {
            while (rows->Next()) {
                ++count;
                sum += rows->AsInteger(0);
                if (count % 200 == 1) {
                    ASSERT_TRUE(WaitUntil([&] { return SessionDoes(asker, session) == QLatin1String("Sleep"); }))
                        << SessionDoes(asker, session).toStdString();
                    // The reader's own work on a row: longer than a silent span, two probes and the second between.
                    std::this_thread::sleep_for(std::chrono::seconds(3));
                }
            }
        } catch (const sql::Error& e) {
            FAIL() << "the read was cut at row " << count << ": " << e.Message().toStdString();
        }
        EXPECT_EQ(count, kRows);
        EXPECT_EQ(sum, qint64{kRows} * (kRows + 1) / 2);
    }
}

// The same read, its line frozen (the open connection alone) or its server silent while the reader waits for rows
// that do not come, is given up within the bound with the message of each; the server ends the session of a frozen
// line. The rows are more than the line's buffers hold, so the server may still be writing them when they stop.
TEST_F(SilentServer, AStreamWhoseLineFreezesOrServerGoesSilentIsGivenUpWithinTheBound) {
    MakeRows(30000);
    for (const bool wholeServer : {false, true}) {
        SCOPED_TRACE(wholeServer ? "a silent server" : "a frozen line");
        FreezingRelay own(db.Params().port);
        const QString at = QStringLiteral("127.0.0.1:%1").arg(own.Port());
        sql::Connection c;
        c.Connect(Through(at));
        const unsigned long session = c.ThreadId();
        auto rows = c.Stream(QStringLiteral("select `id`, `t` from `r` order by `id`"));
        ASSERT_TRUE(rows->Next());
        if (wholeServer) own.Freeze();
        else own.FreezeOpen();
        const auto frozen = std::chrono::steady_clock::now();
        qint64 count = 1;
        try {
            while (rows->Next()) ++count;
            FAIL() << "the read went through a frozen line";
        } catch (const sql::Error& e) {
            const double took = SecondsSince(frozen);
            std::printf("a stream %s ended after %.1f s, at row %lld\n", wholeServer ? "on a silent server" : "on a frozen line",
                        took, static_cast<long long>(count));
            EXPECT_TRUE(sql::IsConnectionLoss(e.Code())) << e.Code();
            EXPECT_TRUE(e.Message().startsWith(wholeServer ? QStringLiteral("сервер %1 не отвечает").arg(at)
                                                           : QStringLiteral("связь с сервером %1 прервана").arg(at)))
                << e.Message().toStdString();
            EXPECT_LT(took, sql::kGiveUpSeconds);
        }
        EXPECT_LT(count, 30000);
        if (!wholeServer)
            EXPECT_TRUE(WaitUntil([&] { return SessionDoes(session) == QLatin1String("gone"); }));
        rows.reset();
    }
}

}  // namespace
