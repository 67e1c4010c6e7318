// The program on a local cluster of three nodes (scripts/dbserver cluster): workstations posting on different
// nodes, the month closing's guard seeing a workstation of another node, a change committed on another node while
// the closing writes, a program's close removing its workstation's row, workstations leaving a node that stops
// answering or is cut off from the others (each rejoins after), and (run last, it stops a node) workstations moving
// on when their node is killed.
#include "load_workstations.h"

#include "billing/end_month_window.h"
#include "billing/month_closing.h"
#include "billing/payment_model.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "platform/server_order.h"
#include "platform/server_watch.h"
#include "platform/tdatetime.h"
#include "database/connection_guard.h"
#include "database/dmform.h"
#include "database/open_month.h"
#include "database/write_exec.h"
#include "shell/main_window.h"
#include "shell/startup.h"
#include "support/account_rights.h"
#include "support/author.h"
#include "support/freezing_relay.h"
#include "support/recorders.h"
#include "support/testdb.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>

#include <sys/wait.h>
#include <unistd.h>

using testing_support::ScratchDatabase;

namespace {

QString ClusterDir() { return qEnvironmentVariable("BILLING_TEST_DB_DIR"); }

qint64 Count(sql::Connection& c, const QString& statement) { return c.Open(statement)->AsInteger(0); }

struct Poster;

class Cluster : public ::testing::Test {
protected:
    void PostingMeetsAMonthMove(Poster& poster, qint64 kopecks, const std::function<void()>& change,
                                const std::function<void(const QString&)>& extra = {});
    void SetUp() override {
        QFile f(QStringLiteral(BILLING_SOURCE_DIR) + QStringLiteral("/db/demo_db.sql"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        try {
            sql::RunScript(db_.Conn(), QString::fromUtf8(f.readAll()));
            db_.Conn().Commit();
        } catch (const sql::ScriptError& e) {
            FAIL() << "demo base: " << e.Message().toStdString();
        }
    }
    // Node k alone (1-based), with the test's base.
    sql::ConnectParams Node(int k) {
        sql::ConnectParams p = db_.Params();
        QFile f(ClusterDir() + QStringLiteral("/node%1/connection").arg(k));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.startsWith("host=")) p.host = QString::fromUtf8(line.mid(5)).trimmed();
            if (line.startsWith("port=")) p.port = line.mid(5).trimmed().toInt();
        }
        return p;
    }
    static bool Connect(TDMform& dm, const sql::ConnectParams& p) {
        return dm.Connection(p.host, QStringLiteral("mysql-5"), p.user, p.password, p.database, p.port);
    }
    // The month closing on node 1 (or on the servers given) in the base's month, through stage 1 (the test's own
    // connection left first, so the closing is the only workstation).
    void ClosingThroughStageOne(ScopedMessageRecorder& rec, TForm1& form, TDMform& dm, TMonthClosing& mc,
                                const QTemporaryDir& dir, std::optional<sql::ConnectParams> servers = std::nullopt) {
        ASSERT_TRUE(Connect(dm, servers ? *servers : Node(1)));
        db_.Conn().Disconnect();
        SetAuthorId(dm, 1);
        dm.SetWorkDate(dm.OpenRead({QStringLiteral("select `date_calc` from `setup` where `id`=1")})->AsDateTime(0));
        dm.InitOrgServices();
        dm.DefTarifs(dm.Month().WorkDate);
        dm.InitListNacService();
        mc.SetPeriods(dm.Month().WorkDate);
        const ModelResult<void> bound = mc.BindFiles(dir.path(), QStringLiteral("Dump"));
        ASSERT_TRUE(bound.Ok()) << bound.Message().toStdString();
        ASSERT_EQ(mc.PrepareRegisters().Message(), QString());
        ASSERT_EQ(mc.RunControlStage().Value(), TMonthClosing::Result::Done) << rec.Texts().join('\n').toStdString();
    }
    ScratchDatabase db_{ScratchDatabase::Empty};
};

// The cluster's account, as scripts/dbserver cluster start makes it, works on the program's bases and nowhere else.
TEST(ClusterAccount, ReachesNoAccountNoServerSchemaAndNoOtherBase) {
    sql::Connection conn;
    conn.Connect(testing_support::ServerParams());
    EXPECT_EQ(testing_support::RightsBeyondTheAccount(conn, QStringLiteral("sys"), QStringLiteral("version")),
              QStringList{});
}

// Six workstations, two on each node, post payments on the same accounts at once: every posting is there once,
// on every node, its amounts adding up to what was asked, one journal row each.
TEST_F(Cluster, PostingsOnEveryNodeAreThereOnceOnEveryNode) {
    load::TLoadPlan plan;
    plan.Server = db_.Params();
    plan.Servers = {Node(1), Node(2), Node(3)};
    plan.Workstations = 6;
    plan.PaymentsEach = 15;
    const load::TLoadResult r = load::RunLoad(plan);
    EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join('\n').toStdString();
    EXPECT_TRUE(r.Messages.isEmpty()) << r.Messages.join('\n').toStdString();
    ASSERT_GE(r.PayIds.size(), 6 * 15);
    QStringList ids;
    for (qint64 id : r.PayIds) ids << QString::number(id);
    const QString in = ids.join(',');
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        sql::Connection c;
        c.Connect(Node(k));
        EXPECT_EQ(Count(c, QStringLiteral("select count(*) from `pay` where `id` in (%1)").arg(in)), r.PayIds.size());
        EXPECT_EQ(Count(c, QStringLiteral("select round(sum(`sum`)*100) from `pay` where `id` in (%1)").arg(in)),
                  r.PostedKopecks);
        EXPECT_EQ(Count(c, QStringLiteral("select count(*) from `jurop` where `table`='pay' and `idowner` in (%1)").arg(in)),
                  r.PayIds.size());
    }
}

// The guard of month closing on node 1 sees a workstation connected to node 3 (each node lists only its own
// sessions) and lets the closing through once that one has left.
TEST_F(Cluster, MonthClosingRefusesWhileAWorkstationWorksOnAnotherNode) {
    ScopedMessageRecorder rec;
    MapShell shell;
    SetShell(&shell);
    TDMform closing(shell);
    ASSERT_TRUE(Connect(closing, Node(1)));
    db_.Conn().Disconnect();  // the test's own connection is no workstation
    {
        MapShell otherShell;
        TDMform other(otherShell);
        ASSERT_TRUE(Connect(other, Node(3)));
        EXPECT_FALSE(OnlyConnectionToDatabase(closing, nullptr));
        EXPECT_TRUE(rec.Texts().join('|').contains(TooManyConnectionsText(2))) << rec.Texts().join('|').toStdString();
    }
    // The server ends a session a moment after its program closed it.
    ASSERT_TRUE(WaitUntil([&] { return closing.RetConnectDB() <= 1; })) << "the other session stayed";
    rec.Clear();
    EXPECT_TRUE(OnlyConnectionToDatabase(closing, nullptr)) << rec.Texts().join('|').toStdString();
    // A workstation that ended without removing its row stops counting once its beat is old, and a beat later than
    // the server's clock (written by anyone with the account) is no live program's either.
    sql::Connection c;
    c.Connect(Node(2));
    // A read first, as the program's changes begin: it waits until node 2 has applied what the others committed.
    c.Open(QStringLiteral("select count(*) from `workstations`"));
    c.Execute(QStringLiteral("insert into `workstations` (`skey`, `node`, `computer`, `beat`) values "
                             "('gone', 'n', 'c', utc_timestamp() - interval %1 second), "
                             "('future', 'n', 'c', utc_timestamp() + interval 1 day), "
                             "('ahead', 'n', 'c', utc_timestamp() + interval %2 second)")
                  .arg(TDMform::kSessionStaleSeconds + 60)
                  .arg(TDMform::kSessionClockSlackSeconds + 60));
    c.Commit();
    EXPECT_EQ(closing.RetConnectDB(), 1);
    SetShell(nullptr);
}

// The program's close removes its workstation's row at once, so the month closing on another node is not held up.
TEST_F(Cluster, AProgramThatClosesLeavesNoWorkstationRow) {
    ScopedMessageRecorder rec;
    TForm1 form;
    SetShell(&form);
    TDMform dm(form);
    ASSERT_TRUE(Connect(dm, Node(3)));
    form.AttachDataModule(&dm);
    sql::Connection c;
    c.Connect(Node(1));
    const QString rows = QStringLiteral("select count(*) from `workstations`");
    EXPECT_EQ(Count(c, rows), 1);
    TStartUp start(form, dm);
    start.Close();
    EXPECT_FALSE(dm.Conn().Connected());
    EXPECT_EQ(Count(c, rows), 0);
    form.AttachDataModule(nullptr);
    SetShell(nullptr);
}

// A payment committed on node 3 while the closing on node 1 writes its registers: the closing does not commit
// over it; it rolls back with a message naming the payment, and the month stays open on every node.
TEST_F(Cluster, AChangeCommittedOnAnotherNodeWhileTheClosingWritesRollsTheClosingBack) {
    ScopedMessageRecorder rec;
    TForm1 form;
    SetShell(&form);
    {
        TDMform dm(form);
        TMonthClosing mc(dm);
        QTemporaryDir dir;
        ASSERT_NO_FATAL_FAILURE(ClosingThroughStageOne(rec, form, dm, mc, dir));
        qint64 payId = 0;
        int commits = 0;
        // The payment comes while stage 3 writes its registers (at its first statement).
        mc.BeforeStatement = [&](const QString&) {
            if (commits++ > 0) return;
            sql::Connection other;
            other.Connect(Node(3));
            other.Open(QStringLiteral("select count(*) from `accounts`"));  // waits until node 3 has the base
            other.Execute(QStringLiteral("insert into `pay` (`idowner`, `date`, `sum`, `service`) select `id`, now(), 777.77, 1 "
                                         "from `accounts` order by `id` limit 1"));
            payId = static_cast<qint64>(other.LastInsertId());
            other.Execute(QStringLiteral("insert into `jurop` (`func`, `table`, `idowner`, `date_ins`, `author`) values "
                                         "(4, 'pay', %1, now(), 1)").arg(payId));
            other.Commit();
        };
        const QString before = dm.OpenRead({QStringLiteral("select `date_calc` from `setup` where `id`=1")})->AsString(0);
        const ModelResult<TMonthClosing::Result> stopped = mc.RunWriteStage();
        EXPECT_EQ(stopped.Value(), TMonthClosing::Result::Failed);
        EXPECT_GT(payId, 0);
        EXPECT_TRUE(stopped.Message().contains(QStringLiteral("pay №%1").arg(payId))) << stopped.Message().toStdString();
        EXPECT_EQ(mc.Commits, 0);
        for (int k = 1; k <= 3; ++k) {
            sql::Connection c;
            c.Connect(Node(k));
            EXPECT_EQ(c.Open(QStringLiteral("select `date_calc` from `setup` where `id`=1"))->AsString(0), before) << k;
            EXPECT_EQ(Count(c, QStringLiteral("select count(*) from `pay` where `id`=%1").arg(payId)), 1) << k;
        }
    }
    SetShell(nullptr);
}

// A workstation given every node (so on node 1), posting one line on the first account of the demo base.
struct Poster {
    load::TWorkstation s;
    std::vector<payment::TPaymentLine> lines;
    QString code;
    qint64 account = 0;

    void Open(const sql::ConnectParams& p) {
        QString error;
        ASSERT_TRUE(s.Open(p, error)) << error.toStdString();
        for (const payment::TPayService& svc : payment::ReadPayServices(s.dm)) lines.push_back({svc.Id, svc.Name, Money()});
        ASSERT_FALSE(lines.empty());
        lines.resize(1);
        auto first = s.dm.OpenRead({QStringLiteral("select `id`, `code` from `accounts` order by `id` limit 1")});
        account = first->AsInteger(0);
        code = first->AsString(1);
    }
    // The account's payment rows, as the workstation reads them.
    qint64 Rows() {
        return Count(s.dm.Conn(), QStringLiteral("select count(*) from `pay` where `idowner`=%1").arg(account));
    }
    payment::TPostResult Post(qint64 kopecks) {
        payment::TPaymentRequest request;
        request.AccountId = QString::number(account);
        request.AccountCode = code;
        request.Date = s.dm.Month().WorkDate + 9;
        request.Time = 0.5;
        request.Place = 1;
        request.Lines = lines;
        request.Lines[0].Amount = Money(kopecks);
        return payment::PostPayment(s.dm, request, [](const QString& key) { return key; });
    }
};

pid_t NodePid(int k) {
    QFile pidFile(ClusterDir() + QStringLiteral("/node%1/mysqld.pid").arg(k));
    if (!pidFile.open(QIODevice::ReadOnly)) return 0;
    return static_cast<pid_t>(pidFile.readAll().trimmed().toLongLong());
}

// Stops a node's process (SIGSTOP) and waits until every thread of it is stopped, so that nothing sent to it
// afterwards is done before it is let go on.
void StopNode(pid_t pid) {
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    ASSERT_TRUE(WaitUntil([&] {
        for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile stat(tasks + u'/' + task + QStringLiteral("/stat"));
            if (!stat.open(QIODevice::ReadOnly)) continue;  // a thread that ended
            const QByteArray line = stat.readAll();
            const qsizetype close = line.lastIndexOf(')');
            if (close < 0 || close + 2 >= line.size() || (line[close + 2] != 'T' && line[close + 2] != 't')) return false;
        }
        return true;
    }));
}

// scripts/dbserver cluster <command> <the test cluster> <arguments>; true when it succeeded.
bool ClusterCommand(const QString& command, const QStringList& arguments) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral(BILLING_SOURCE_DIR) + QStringLiteral("/scripts/dbserver"),
            QStringList{QStringLiteral("cluster"), command, ClusterDir()} + arguments);
    return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Node 1 joins the others again at the end of a test that cut it off, whatever the test's outcome.
struct RejoinNode1 {
    ~RejoinNode1() { EXPECT_TRUE(ClusterCommand(QStringLiteral("rejoin"), {QStringLiteral("1")})); }
};

// Node 1 for a test that stops it or cuts it off: at the end it is let go on (SIGCONT) and joins the others again,
// whatever the test's outcome.
struct Node1Held {
    RejoinNode1 rejoin;
    const pid_t pid = NodePid(1);
    ~Node1Held() {
        if (pid > 0) ::kill(pid, SIGCONT);
    }
};

// A workstation posting on node 1 for a test that stops node 1 or cuts it off.
struct Node1Trial {
    ScopedMessageRecorder rec;
    Poster poster;
    Node1Held node1;
    const pid_t pid = node1.pid;

    void Open(const sql::ConnectParams& p) {
        ASSERT_GT(pid, 0);
        // As a program started now: what earlier tests taught the process of the nodes does not move it off node 1.
        sql::ForgetServers();
        ASSERT_NO_FATAL_FAILURE(poster.Open(p));
        SetShell(&poster.s.shell);
    }
    ~Node1Trial() { SetShell(nullptr); }
};

double SecondsSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The month closing on node 1, reached through a relay, whose COMMIT answer the relay drops (node 1 committed and
// replicated it; the line stays open and silent): the watch gives the line up, the closing is asked about on the
// next node and reported done, and the program takes the base's month. Run again, it is refused: the month is
// closed once. A workstation on node 3 that still shows the closed month then posts a payment dated in it: the
// posting reads the base's month in its own transaction and is refused with the date's message, and no node holds
// it.
TEST_F(Cluster, AClosingWhoseCommitAnswerIsLostIsFoundDoneAndAStaleWorkstationCannotPostIntoItsMonth) {
    ScopedMessageRecorder rec;
    TForm1 form;
    SetShell(&form);
    Poster poster;
    {
        testing_support::FreezingRelay relay(Node(1).port);
        sql::ConnectParams servers = Node(1);
        servers.host = QStringLiteral("127.0.0.1:%1").arg(relay.Port());
        for (int k = 2; k <= 3; ++k) servers.host += QStringLiteral(",%1:%2").arg(Node(k).host).arg(Node(k).port);
        sql::ForgetServers();  // the relay first
        TDMform dm(form);
        TMonthClosing mc(dm);
        QTemporaryDir dir;
        ASSERT_NO_FATAL_FAILURE(ClosingThroughStageOne(rec, form, dm, mc, dir, servers));
        ASSERT_EQ(dm.Conn().ServerName(), QStringLiteral("127.0.0.1:%1").arg(relay.Port()));
        const QString closingsRead = QStringLiteral("select count(*) from `jurop` where `func`=3");
        const qint64 closings = Count(dm.Conn(), closingsRead);
        mc.BeforeStatement = [&](const QString& statement) {
            if (statement == QLatin1String("commit")) relay.LoseNextCommit(testing_support::FreezingRelay::CommitLoss::Answer);
        };
        const auto started = std::chrono::steady_clock::now();
        const ModelResult<TMonthClosing::Result> closed = mc.RunWriteStage();
        EXPECT_EQ(closed.Value(), TMonthClosing::Result::Done) << closed.Message().toStdString();
        std::printf("closing with its COMMIT answer lost ended after %.1f s\n", SecondsSince(started));
        EXPECT_EQ(relay.CommitsLost(), 1);
        EXPECT_NE(dm.Conn().ServerName(), QStringLiteral("127.0.0.1:%1").arg(relay.Port()));
        EXPECT_EQ(tdt::ToSqlDate(mc.BaseMonth), mc.NextMonthStart);
        mc.BeforeStatement = nullptr;
        EXPECT_EQ(mc.RunWriteStage().Value(), TMonthClosing::Result::Failed);
        EXPECT_EQ(mc.Commits, 0);
        for (int k = 1; k <= 3; ++k) {
            sql::Connection c;
            c.Connect(Node(k));
            EXPECT_EQ(c.Open(QStringLiteral("select date_format(`date_calc`, '%Y-%m-%d') from `setup` where `id`=1"))->AsString(0),
                      mc.NextMonthStart) << k;
            EXPECT_EQ(Count(c, closingsRead), closings + 1) << k;
        }
    }
    // The stale workstation: node 3, the month before.
    ASSERT_NO_FATAL_FAILURE(poster.Open(Node(3)));
    const double baseMonth = poster.s.dm.Month().WorkDate;
    poster.s.dm.SetWorkDate(tdt::IncMonth(baseMonth, -1));
    const qint64 rowsBefore = poster.Rows();
    const payment::TPostResult refused = poster.Post(55555);
    EXPECT_FALSE(refused.Ok());
    EXPECT_EQ(refused.Message(), QStringLiteral("PayDateNoLessCurrentDate!!!"));
    for (int k = 1; k <= 3; ++k) {
        sql::Connection c;
        c.Connect(Node(k));
        EXPECT_EQ(Count(c, QStringLiteral("select count(*) from `pay` where `sum`=555.55")), 0) << k;
    }
    EXPECT_EQ(poster.Rows(), rowsBefore);
    // The workstation now shows the base's month, which refused it.
    EXPECT_EQ(poster.s.dm.Month().WorkDate, baseMonth);
    SetShell(nullptr);
}

// The closing's own statements on a connection of node 1, committed: the other workstations' rows gone (when
// asked), the base's month moved on by one and the month's rows of `work_month` with it.
void CloseMonthOn(const sql::ConnectParams& node, bool dropSessions) {
    sql::Connection closing;
    closing.Connect(node);
    const auto months = closing.Open(QStringLiteral("select date_format(`date_calc`, '%Y-%m-01'), date_format("
                                                    "`date_calc` + interval 1 month, '%Y-%m-01') from `setup` "
                                                    "where `id`=1 for update"));
    const QString month = months->AsString(0), next = months->AsString(1);
    if (dropSessions) closing.Execute(QStringLiteral("delete from `workstations`"));
    closing.Execute(QStringLiteral("update `setup` set `date_calc`=`date_calc` + interval 1 month where `id`=1"));
    MoveMonthRow(closing, month, next);
    closing.Commit();
}

// The working-month window's change on a connection of NODE, committed: the base's month set to MONTH
// ('YYYY-MM-DD'), the open month's row with it.
void SetMonthByHandOn(const sql::ConnectParams& node, const QString& month) {
    sql::Connection c;
    c.Connect(node);
    WriteBaseMonth(c, month);
    c.Commit();
}

// A posting of KOPECKS on the poster's node during which CHANGE commits a move of the base's month past it on
// another node, at the posting's insert of the payment (after it read the month open and held its row): the
// posting is ended (its locks met the change's applying, or its commit failed certification), runs again, reads
// the month moved on and is refused; no node holds it, and the workstation takes the base's month (the next).
// EXTRA looks at each statement of the posting.
void Cluster::PostingMeetsAMonthMove(Poster& poster, qint64 kopecks, const std::function<void()>& change,
                                     const std::function<void(const QString&)>& extra) {
    const double month = poster.s.dm.Month().WorkDate;
    bool changed = false;
    poster.s.dm.Conn().SetStatementCheck([&](const QString& statement) {
        if (extra) extra(statement);
        if (changed || !statement.trimmed().startsWith(QLatin1String("insert into `pay`"), Qt::CaseInsensitive)) return;
        changed = true;
        change();
    });
    const payment::TPostResult r = poster.Post(kopecks);
    poster.s.dm.Conn().SetStatementCheck({});
    ASSERT_TRUE(changed);
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.Message(), QStringLiteral("PayDateNoLessCurrentDate!!!"));
    const QString sum = QString::number(static_cast<double>(kopecks) / 100, 'f', 2);
    for (int k = 1; k <= 3; ++k) {
        sql::Connection c;
        c.Connect(Node(k));
        EXPECT_EQ(Count(c, QStringLiteral("select count(*) from `pay` where `sum`=") + sum), 0) << k;
        // The open month's table holds the base's month alone, and nothing holds it.
        EXPECT_EQ(Count(c, QStringLiteral("select count(*) from `work_month` where `month`=(select `date_calc` from "
                                          "`setup` where `id`=1)")), 1) << k;
        EXPECT_EQ(Count(c, QStringLiteral("select count(*) from `work_month`")), 1) << k;
        EXPECT_EQ(Count(c, QStringLiteral("select count(*) from `work_month_holds`")), 0) << k;
    }
    EXPECT_EQ(poster.s.dm.Month().WorkDate, tdt::IncMonth(month, 1));
}

// A closing committed on node 1 while a posting on node 3 is under way, after the posting read the month open and
// held its row: the closing deleted that row, so the posting is refused, and the workstation takes the base's
// month.
TEST_F(Cluster, AClosingCommittedOnAnotherNodeDuringAPostingRefusesThePosting) {
    ScopedMessageRecorder rec;
    Poster poster;
    ASSERT_NO_FATAL_FAILURE(poster.Open(Node(3)));
    SetShell(&poster.s.shell);
    // A first posting finds the month's row missing (a new base) and writes it; the next holds it as it stands.
    const payment::TPostResult first = poster.Post(12345);
    ASSERT_TRUE(first.Ok()) << first.Message().toStdString();
    PostingMeetsAMonthMove(poster, 66666, [this] { CloseMonthOn(Node(1), true); });
    SetShell(nullptr);
}

// The same with the month set forward by hand (the working-month window's change) on node 1: the month's row moves
// with it, so the posting that held the month left is refused, and the next posting is judged by the new month.
TEST_F(Cluster, AMonthSetByHandOnAnotherNodeDuringAPostingRefusesThePosting) {
    ScopedMessageRecorder rec;
    Poster poster;
    ASSERT_NO_FATAL_FAILURE(poster.Open(Node(3)));
    SetShell(&poster.s.shell);
    ASSERT_TRUE(poster.Post(13579).Ok());
    const QString next = tdt::ToSqlDate(tdt::IncMonth(poster.s.dm.Month().WorkDate, 1));
    PostingMeetsAMonthMove(poster, 24680, [&] { SetMonthByHandOn(Node(1), next); });
    const payment::TPostResult after = poster.Post(11223);
    ASSERT_TRUE(after.Ok()) << after.Message().toStdString();
    SetShell(nullptr);
}

// The same with the posting workstation's row nowhere (never written by the posting, removed from every node), a
// closing that touches no workstation's row, and the month's row not yet written (a base made before it, which the
// posting writes): only the month's row meets the two, and the posting is refused.
TEST_F(Cluster, APostingWhoseWorkstationRowTheClosingsNodeLacksIsRefusedToo) {
    ScopedMessageRecorder rec;
    Poster poster;
    ASSERT_NO_FATAL_FAILURE(poster.Open(Node(3)));
    SetShell(&poster.s.shell);
    {
        sql::Connection c;
        c.Connect(Node(2));
        Count(c, QStringLiteral("select count(*) from `workstations`"));  // a causal read: node 2 has the table
        c.Execute(QStringLiteral("delete from `workstations`"));
        c.Commit();
        sql::Connection one;
        one.Connect(Node(1));
        EXPECT_EQ(Count(one, QStringLiteral("select count(*) from `workstations`")), 0);  // a causal read
    }
    PostingMeetsAMonthMove(poster, 77777, [this] { CloseMonthOn(Node(1), false); }, [&](const QString& statement) {
        if (poster.s.dm.Conn().InTransaction() && statement.contains(QLatin1String("`workstations`")))
            ADD_FAILURE() << "the posting wrote its workstation's row: " << statement.toStdString();
    });
    SetShell(nullptr);
}

// Node 1 stops answering (a stopped process, `cut`) or leaves the cluster's primary component (`isolate`) in the
// middle of a posting: the posting fails within the bound with the message of a lost connection, nothing of it
// written, and the next posting is made on another node.
void PostingOutlivesNode1(Poster& poster, const std::function<void()>& cut) {
    const payment::TPostResult before = poster.Post(11111);
    ASSERT_TRUE(before.Ok()) << before.Message().toStdString();
    const QString first = poster.s.dm.Conn().ServerName();
    const qint64 rowsBefore = poster.Rows();
    std::chrono::steady_clock::time_point cutAt;
    bool done = false;
    // At the posting's first write, so the change is under way when the node goes.
    poster.s.dm.Conn().SetStatementCheck([&](const QString& statement) {
        if (done || !statement.trimmed().startsWith(QLatin1String("insert"), Qt::CaseInsensitive)) return;
        done = true;
        cut();
        cutAt = std::chrono::steady_clock::now();
    });
    const payment::TPostResult lost = poster.Post(22222);
    poster.s.dm.Conn().SetStatementCheck({});
    ASSERT_TRUE(done);
    EXPECT_LT(SecondsSince(cutAt), sql::kGiveUpSeconds);
    EXPECT_FALSE(lost.Ok());
    EXPECT_TRUE(lost.Message().contains(kNoServerText)) << lost.Message().toStdString();
    const payment::TPostResult after = poster.Post(33333);
    ASSERT_TRUE(after.Ok()) << after.Message().toStdString();
    EXPECT_LT(SecondsSince(cutAt), 2 * sql::kGiveUpSeconds);
    EXPECT_NE(poster.s.dm.Conn().ServerName(), first);
    // Nothing of the lost posting was written.
    EXPECT_EQ(poster.Rows(), rowsBefore + after->PayIds.size());
}

TEST_F(Cluster, ANodeThatStopsAnsweringIsLeftForTheNextWithinTheBound) {
    Node1Trial t;
    ASSERT_NO_FATAL_FAILURE(t.Open(db_.Params()));
    PostingOutlivesNode1(t.poster, [&] { StopNode(t.pid); });
}

// Node 1 stops answering (SIGSTOP) while the wizard's stage 1 of the month closing starts on it, its main connection
// inside a statement: the watch gives every connection on node 1 up in one cycle, the main connection's read goes
// to another node, and a run that a reader lost fails and runs again by itself there (stage 1 writes nothing to the
// base). Within the bound, with no message, the stage ends with the figures and the work file of a run that met no
// fault; the base is as it was on every node.
TEST_F(Cluster, StageOneOfTheClosingWhoseNodeStopsAnsweringGoesOnOnAnotherNodeWithinTheBound) {
    ScopedMessageRecorder rec;
    TForm1 form;
    SetShell(&form);
    Node1Held node1;
    ASSERT_GT(node1.pid, 0);
    sql::ForgetServers();  // node 1 first
    {
        TDMform dm(form);
        // What a stage 1 that meets no fault finds.
        TMonthClosing reference(dm);
        QTemporaryDir dir;
        ASSERT_NO_FATAL_FAILURE(ClosingThroughStageOne(rec, form, dm, reference, dir, db_.Params()));
        ASSERT_EQ(dm.Conn().ServerName(), Node(1).host + u':' + QString::number(Node(1).port));
        const auto figures = [](const TMonthClosing& mc) {
            return QList<qint64>{mc.OpeningDebit.Kopecks(), mc.OpeningCredit.Kopecks(), mc.ChargedTotal.Kopecks(),
                                 mc.PaidTotal.Kopecks(), mc.AccountCount,
                                 mc.ErrorCount};
        };
        const auto fileOf = [](const QString& name) {
            QFile f(name);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray referenceWork = fileOf(reference.WorkFile);
        ASSERT_FALSE(referenceWork.isEmpty());
        const QString state = QStringLiteral(
            "select concat_ws('|', (select `date_calc` from `setup` where `id`=1), (select count(*) from `reg_accounts`), "
            "(select count(*) from `reg_houses`), (select count(*) from `jurop`), (select count(*) from `pay`))");
        sql::Connection node2;
        node2.Connect(Node(2));
        const QString before = node2.Open(state)->AsString(0);

        auto* w = new TFormEndMonth(form, dm);
        w->Execute();
        ASSERT_TRUE(w->OkEnabled()) << rec.Texts().join('\n').toStdString();
        w->ChooseArchive(false);
        std::chrono::steady_clock::time_point stoppedAt;
        bool counted = false, stopped = false;
        // The stage counts the accounts on its main connection, then starts its readers on connections of their
        // own; the main connection's next statement (the charge run's first) is sent to the stopped node.
        dm.Conn().SetStatementCheck([&](const QString& statement) {
            if (stopped) return;
            if (!counted) {
                counted = statement.startsWith(QLatin1String("select count(*) from `accounts`"));
                return;
            }
            stopped = true;
            StopNode(node1.pid);
            stoppedAt = std::chrono::steady_clock::now();
        });
        rec.Clear();
        w->BitBtnOkClick();
        dm.Conn().SetStatementCheck(nullptr);
        const double took = SecondsSince(stoppedAt);
        ASSERT_TRUE(stopped);
        std::printf("stage 1 on a node stopped under it ended on another node after %.1f s, in %d runs\n", took,
                    w->Closing().ControlRuns);
        EXPECT_LT(took, sql::kGiveUpSeconds);
        EXPECT_EQ(w->Stage(), 2) << rec.Texts().join('\n').toStdString();
        EXPECT_TRUE(rec.Texts().isEmpty()) << rec.Texts().join('\n').toStdString();
        EXPECT_NE(dm.Conn().ServerName(), Node(1).host + u':' + QString::number(Node(1).port));
        EXPECT_EQ(figures(w->Closing()), figures(reference));
        EXPECT_EQ(fileOf(w->Closing().WorkFile), referenceWork);
        EXPECT_EQ(node2.Open(state)->AsString(0), before);
        w->close();
        delete w;
    }
    SetShell(nullptr);
}

// Node 1 stops after it committed a posting but before its answer came: the posting is read on the next node
// (once the others have left node 1 behind) and reported written, so the operator does not take the money twice.
TEST_F(Cluster, APostingWhoseNodeStopsBeforeAnsweringItsCommitIsFoundWrittenOnTheNext) {
    Node1Trial t;
    ASSERT_NO_FATAL_FAILURE(t.Open(db_.Params()));
    Poster& poster = t.poster;
    const QString first = poster.s.dm.Conn().ServerName();
    const qint64 rowsBefore = poster.Rows();
    bool armed = false, stopped = false;
    poster.s.dm.Conn().SetStatementCheck([&](const QString& statement) {
        const QString s = statement.trimmed();
        if (!armed && s.startsWith(QLatin1String("insert"), Qt::CaseInsensitive)) {
            armed = true;
            poster.s.dm.Conn().LoseNextCommitAnswer(sql::Connection::LostCommit::Committed);
        } else if (armed && !stopped && s.startsWith(QLatin1String("select count(*) from `pay` where `id`"))) {
            // The posting's outcome is asked on the next node: node 1 is gone by then.
            stopped = true;
            StopNode(t.pid);
        }
    });
    const payment::TPostResult posted = poster.Post(44444);
    poster.s.dm.Conn().SetStatementCheck({});
    ::kill(t.pid, SIGCONT);
    ASSERT_TRUE(stopped);
    EXPECT_TRUE(posted.Ok()) << posted.Message().toStdString();
    EXPECT_NE(poster.s.dm.Conn().ServerName(), first);
    // Node 1, let go on, joins the others again (by itself, or at the end through the rejoin); while the cluster's
    // members change, a node may be out of the primary component for a moment. The workstation's reads meanwhile
    // are answered all the same (sent again to a ready node where one met a node in the change) and find the
    // posting once.
    sql::Connection& conn = poster.s.dm.Conn();
    WaitUntil([&] {
        EXPECT_EQ(poster.Rows(), rowsBefore + 1);
        return conn.Open(QStringLiteral("show status like 'wsrep_cluster_size'"))->AsInteger(1) == 3;
    }, 60000);
}

// Any error of the server on a node outside the cluster's primary component is the lost node: a read it refuses
// that way, with nothing of a change pending, goes once more to a ready node, and the caller gets that node's answer.
TEST_F(Cluster, AReadThatFailsOnANodeCutOffFromTheOthersIsAskedAgainOnTheNext) {
    Node1Trial t;
    ASSERT_NO_FATAL_FAILURE(t.Open(db_.Params()));
    sql::Connection& conn = t.poster.s.dm.Conn();
    const QString first = conn.ServerName();
    sql::Connection node1;
    node1.Connect(Node(1));
    ASSERT_TRUE(ClusterCommand(QStringLiteral("sql"), {QStringLiteral("1"),
                                                       QStringLiteral("SET GLOBAL wsrep_provider_options='gmcast.isolate=1'")}));
    ASSERT_TRUE(WaitUntil([&] {
        return node1.Open(QStringLiteral("show status like 'wsrep_cluster_status'"))->AsString(1) != QLatin1String("Primary");
    }));
    // A read of no table is answered there, with the server's own error for an unknown variable.
    constexpr unsigned kUnknownSystemVariable = 1193;
    try {
        conn.Open(QStringLiteral("select @@no_such_variable"));
        ADD_FAILURE() << "the read succeeded";
    } catch (const sql::Error& e) {
        EXPECT_EQ(e.Code(), kUnknownSystemVariable) << e.Message().toStdString();
    }
    EXPECT_NE(conn.ServerName(), first);
}

TEST_F(Cluster, ANodeCutOffFromTheOthersIsLeftForTheNextWithinTheBound) {
    Node1Trial t;
    ASSERT_NO_FATAL_FAILURE(t.Open(db_.Params()));
    PostingOutlivesNode1(t.poster, [] {
        ASSERT_TRUE(ClusterCommand(QStringLiteral("sql"), {QStringLiteral("1"),
                                                           QStringLiteral("SET GLOBAL wsrep_provider_options='gmcast.isolate=1'")}));
    });
}

// An idle workstation whose node is cut off from the others: its beat, failing on the lost node, connects again by
// itself to a ready node, so the other workstations go on counting it. A workstation that knows only that node
// cannot beat; past the stale age its status bar says so, and once the node is back the warning goes.
TEST_F(Cluster, AnIdleWorkstationWhoseNodeIsCutOffBeatsAgainAndOneThatCannotSaysSo) {
    Node1Trial t;
    ASSERT_NO_FATAL_FAILURE(t.Open(db_.Params()));
    TDMform& dm = t.poster.s.dm;
    load::TWorkstation lone;
    QString error;
    ASSERT_TRUE(lone.Open(Node(1), error)) << error.toStdString();
    QString warning = QStringLiteral("none");
    lone.dm.ServerLinkChanged = [&](const QString& text) { warning = text; };
    const QString first = dm.Conn().ServerName();
    sql::Connection node1, node2;
    node1.Connect(Node(1));
    node2.Connect(Node(2));
    ASSERT_TRUE(ClusterCommand(QStringLiteral("sql"), {QStringLiteral("1"),
                                                       QStringLiteral("SET GLOBAL wsrep_provider_options='gmcast.isolate=1'")}));
    ASSERT_TRUE(WaitUntil([&] {
        return node1.Open(QStringLiteral("show status like 'wsrep_cluster_status'"))->AsString(1) != QLatin1String("Primary");
    }));
    const auto cutAt = std::chrono::steady_clock::now();
    const QString cutTime =
        node2.Open(QStringLiteral("select date_format(utc_timestamp(), '%Y-%m-%d %H:%i:%s')"))->AsString(0);
    const QString fresh = QStringLiteral("select count(*) from `workstations` where `beat`>'%1'").arg(cutTime);
    ASSERT_TRUE(WaitUntil([&] {
        dm.BeatSession();
        return Count(node2, fresh) >= 1;
    }, 120000));
    std::printf("an idle workstation beat again %.1f s after its node was cut off\n", SecondsSince(cutAt));
    EXPECT_NE(dm.Conn().ServerName(), first);

    // The lone workstation: its beats fail; past the stale age (the clock moved on) the warning is shown.
    lone.dm.BeatSession();
    EXPECT_EQ(warning, QStringLiteral("none"));
    const double later = tdt::Now() + (TDMform::kSessionStaleSeconds + 60) / 86400.0;
    tdt::SetClock([later] { return later; });
    lone.dm.BeatSession();
    tdt::SetClock(nullptr);
    EXPECT_TRUE(warning.startsWith(kNoServerText)) << warning.toStdString();
    ASSERT_TRUE(ClusterCommand(QStringLiteral("rejoin"), {QStringLiteral("1")}));
    ASSERT_TRUE(WaitUntil([&] {
        lone.dm.BeatSession();
        return warning.isEmpty();
    }, 120000));
}

// Sessions of the test's account on each node (their ids), the base's or not.
std::vector<QSet<qint64>> SessionsOnEveryNode(const std::vector<std::unique_ptr<sql::Connection>>& nodes) {
    std::vector<QSet<qint64>> out;
    for (const auto& c : nodes) {
        QSet<qint64> ids;
        auto ds = c->Open(QStringLiteral("select `id` from information_schema.processlist"));
        for (ds->First(); !ds->Eof(); ds->Next()) ids.insert(ds->AsInteger(0));
        out.push_back(ids);
    }
    return out;
}

// The program killed (SIGKILL) while its payment waits inside the month check (another session on every node holds
// the `setup` row the check reads in share mode, after the check rewrote the workstation's row): once the row is let
// go, the node ends the killed program's sessions and rolls their transaction back; no node holds any of the
// payment or a journal row of it, the row is free at once, and the same payment posted again by the program started
// anew is there whole on every node.
TEST_F(Cluster, AProgramKilledWhileItsPaymentWaitsInTheMonthCheckLeavesNothingAndPostsWholeAfterTheRestart) {
    constexpr qint64 kKopecks = 77777;
    const QString paid = QStringLiteral("select count(*) from `pay` where `sum`=777.77");
    const QString journal = QStringLiteral("select count(*) from `jurop` where `table`='pay'");
    std::vector<std::unique_ptr<sql::Connection>> watch, hold;
    for (int k = 1; k <= 3; ++k) {
        watch.push_back(std::make_unique<sql::Connection>());
        watch.back()->Connect(Node(k));
        ASSERT_TRUE(WaitUntil([&] { return Count(*watch.back(), QStringLiteral("select count(*) from `setup`")) == 1; }));
        hold.push_back(std::make_unique<sql::Connection>());
        hold.back()->Connect(Node(k));
        hold.back()->Execute(QStringLiteral("start transaction"));
        hold.back()->Open(QStringLiteral("select `id` from `setup` where `id`=1 for update"));
    }
    const qint64 journalBefore = Count(*watch[0], journal);
    ASSERT_EQ(Count(*watch[0], paid), 0);
    const std::vector<QSet<qint64>> ours = SessionsOnEveryNode(watch);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The program: started afresh on every node, it posts the payment and waits in its month check.
        sql::ForgetServers();
        Poster program;
        program.Open(db_.Params());
        if (program.lines.empty()) _exit(2);
        SetShell(&program.s.shell);
        _exit(program.Post(kKopecks).Ok() ? 3 : 4);  // not killed: the check did not wait
    }
    // The node the program works on shows its check waiting for the row.
    int node = -1;
    ASSERT_TRUE(WaitUntil([&] {
        for (int k = 0; k < 3; ++k)
            if (Count(*watch[k], QStringLiteral("select count(*) from information_schema.processlist where `info` "
                                                "like 'select `date_calc` from `setup`%share mode'")) > 0)
                node = k;
        return node >= 0;
    })) << "the payment's month check did not wait for the held row";
    EXPECT_EQ(Count(*watch[node], QStringLiteral("select count(*) from information_schema.processlist where `info` "
                                                 "like 'select `date_calc` from `setup`%share mode'")), 1);
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "exit " << WEXITSTATUS(status);

    const auto killed = std::chrono::steady_clock::now();
    const auto programGone = [&] {
        const std::vector<QSet<qint64>> now = SessionsOnEveryNode(watch);
        for (int k = 0; k < 3; ++k)
            if (!ours[k].contains(now[k])) return false;
        return true;
    };
    // Whether the node has ended them while the row is still held (it finds the client gone as it waits).
    if (WaitUntil(programGone, 5000))
        std::printf("killed program's sessions ended %.1f s after the kill, the row still held\n", SecondsSince(killed));
    else
        std::printf("killed program's sessions still there 5 s after the kill, the row held\n");
    for (auto& h : hold) h->Rollback();
    const auto released = std::chrono::steady_clock::now();
    // Every session of the killed program is ended by its node (the waiting one as its statement ends).
    ASSERT_TRUE(WaitUntil(programGone)) << "the killed program's sessions stayed";
    std::printf("killed program's sessions ended %.1f s after the row was let go, %.1f s after the kill (node %d)\n",
                SecondsSince(released), SecondsSince(killed), node + 1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(Count(*watch[k], paid), 0) << "node " << k + 1;
        EXPECT_EQ(Count(*watch[k], journal), journalBefore) << "node " << k + 1;
        // No lock of the killed program is left: the row is taken at once.
        sql::Connection c;
        c.Connect(Node(k + 1));
        c.Execute(QStringLiteral("start transaction"));
        EXPECT_NO_THROW(c.Open(QStringLiteral("select `id` from `setup` where `id`=1 for update nowait"))) << k + 1;
        c.Rollback();
    }

    // The program started again posts the same payment: whole, once, on every node.
    ScopedMessageRecorder rec;
    sql::ForgetServers();
    Poster again;
    ASSERT_NO_FATAL_FAILURE(again.Open(db_.Params()));
    SetShell(&again.s.shell);
    const payment::TPostResult r = again.Post(kKopecks);
    SetShell(nullptr);
    ASSERT_TRUE(r.Ok()) << r.Message().toStdString() << rec.Texts().join('|').toStdString();
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(WaitUntil([&] { return Count(*watch[k], paid) == qint64(r->PayIds.size()); })) << "node " << k + 1;
        EXPECT_EQ(Count(*watch[k], journal), journalBefore + 1) << "node " << k + 1;
    }
}

// Run last (it stops node 1 for good): a workstation given every node works on node 1; when node 1 is killed, its
// next posting is made on another node, and the other nodes hold both postings.
TEST_F(Cluster, WorkstationsMoveOnWhenTheirNodeIsKilled) {
    ScopedMessageRecorder rec;
    Poster poster;
    ASSERT_NO_FATAL_FAILURE(poster.Open(db_.Params()));
    SetShell(&poster.s.shell);
    const QString first = poster.s.dm.Conn().ServerName();
    EXPECT_EQ(first, Node(1).host + u':' + QString::number(Node(1).port));
    const payment::TPostResult before = poster.Post(11111);
    ASSERT_TRUE(before.Ok()) << before.Message().toStdString();
    db_.Conn().Disconnect();

    const pid_t pid = NodePid(1);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    // The two nodes left make the working part of the cluster again once they have given node 1 up.
    sql::Connection watch;
    watch.Connect(Node(2));
    ASSERT_TRUE(WaitUntil([&] {
        auto size = watch.Open(QStringLiteral("show status like 'wsrep_cluster_size'"));
        auto ready = watch.Open(QStringLiteral("show status like 'wsrep_ready'"));
        return size->AsString(1) == QLatin1String("2") && ready->AsString(1) == QLatin1String("ON");
    }));

    const payment::TPostResult after = poster.Post(22222);
    ASSERT_TRUE(after.Ok()) << after.Message().toStdString() << rec.Texts().join('|').toStdString();
    EXPECT_NE(poster.s.dm.Conn().ServerName(), first);
    for (int k = 2; k <= 3; ++k) {
        sql::Connection c;
        c.Connect(Node(k));
        QStringList ids;
        for (qint64 id : before->PayIds + after->PayIds) ids << QString::number(id);
        EXPECT_EQ(Count(c, QStringLiteral("select count(*) from `pay` where `id` in (%1)").arg(ids.join(','))),
                  before->PayIds.size() + after->PayIds.size())
            << k;
    }
    SetShell(nullptr);
}

}  // namespace
