// The database server going away under a workstation, on the load tests' own server, which these tests stop,
// restart and kill connections of: a posting while the server is down, a restart between two postings, and a
// connection killed in the middle of a posting's transaction. Each time nothing of the change stays written, the
// user is told the cause in our words and the server's, and the next action after the server is back connects
// again by itself, with the session set up as at the first connection.
#include "load_workstations.h"

#include "billing/payment_model.h"
#include "billing/payment_window.h"
#include "billing/month_closing.h"
#include "common/shell_services.h"
#include "script/charge_run.h"
#include "database/write_exec.h"
#include "support/recorders.h"
#include "support/testdb.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <csignal>
#include <thread>

using testing_support::ScratchDatabase;

namespace {

// Stops and starts a real database server around postings, a charge run and a month closing, and
// checks that a lost connection leaves no partial change. The helpers find the server by the pid
// file and settings in one folder, signal it, and poll until it is gone or answers again. Each
// test takes a picture of the data first, breaks the connection at a chosen moment, compares the
// data once the server is back, and repeats the action on the same workstation object. Reads for
// comparison go through connections of their own, so the workstation has to find the loss and
// reconnect by itself.
QString ServerFolder() { return qEnvironmentVariable("BILLING_TEST_DB_DIR"); }

// Gives 0 when the file cannot be opened or holds no number. Callers must refuse 0, because kill
// with pid 0 signals the whole process group of the test.
qint64 ServerPid() {
    QFile f(ServerFolder() + QStringLiteral("/mysqld.pid"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
}

// Tries a new connection each time, so the result does not depend on the state of one opened
// earlier.
bool Answers() {
    try {
        sql::Connection c;
        c.Connect(testing_support::ServerParams());
        return true;
    } catch (const sql::Error&) {
        return false;
    }
}

void StopServer() {
    const qint64 pid = ServerPid();
    ASSERT_GT(pid, 0);
    ::kill(static_cast<pid_t>(pid), SIGTERM);
    // Signal 0 delivers nothing and only checks that the process exists, so a nonzero result means
    // the pid is gone. SIGTERM returns at once while the server is still shutting down, hence the
    // wait.
    ASSERT_TRUE(WaitUntil([pid] { return ::kill(static_cast<pid_t>(pid), 0) != 0; })) << "the server did not stop";
}

// Starts the server again on the same folder and port (its settings file keeps them).
void StartServer() {
    QString daemon = QStandardPaths::findExecutable(QStringLiteral("mariadbd"));
    if (daemon.isEmpty()) daemon = QStringLiteral("/usr/sbin/mariadbd");
    // The server accepts --defaults-file only as the first argument, so other options must be
    // added after it.
    QStringList args{QStringLiteral("--defaults-file=") + ServerFolder() + QStringLiteral("/my.cnf")};
    // The server refuses to run as root unless this user is named explicitly.
    if (::getuid() == 0) args << QStringLiteral("--user=root");
    QProcess server;
    server.setProgram(daemon);
    server.setArguments(args);
    server.setStandardOutputFile(ServerFolder() + QStringLiteral("/mysqld.out"), QIODevice::Append);
    server.setStandardErrorFile(ServerFolder() + QStringLiteral("/mysqld.out"), QIODevice::Append);
    ASSERT_TRUE(server.startDetached());
    // startDetached reports only that the process was launched. The server takes connections
    // later, so the wait ends at the first successful one.
    ASSERT_TRUE(WaitUntil(Answers)) << "the server did not start again";
}

// Gives each test a scratch database filled from the demo script, a connected workstation and a
// payment of two lines. A test may leave the server stopped, since TearDown starts it again if it
// does not answer.
class ServerFaults : public ::testing::Test {
protected:
    void SetUp() override {
        QFile f(QStringLiteral(BILLING_SOURCE_DIR) + QStringLiteral("/db/demo_db.sql"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        sql::RunScript(db_.Conn(), QString::fromUtf8(f.readAll()));
        // The workstation works in another session and sees only committed rows, so the script is
        // committed before it opens.
        db_.Conn().Commit();
        QString error;
        ASSERT_TRUE(ws_.Open(db_.Params(), error)) << error.toStdString();
        for (const payment::TPayService& s : payment::ReadPayServices(ws_.dm)) lines_.push_back({s.Id, s.Name, Money()});
        ASSERT_GE(lines_.size(), 2u);
        // Two lines make a posting write two `pay` rows and two `jurop` rows, which is the + 2 in
        // the tests, and give it a middle to be broken in.
        lines_.resize(2);
        lines_[0].Amount = Money(123456);
        lines_[1].Amount = Money(789);
    }
    void TearDown() override {
        // The fixture's members are destroyed after TearDown, and later tests use the same server,
        // so it must be running again even when a test ended early.
        if (!Answers()) StartServer();
    }

    // Reads the account code through the workstation before posting, so after a restart this read
    // is the first statement to meet the dead connection.
    payment::TPostResult Post() {
        payment::TPaymentRequest request;
        request.AccountId = QStringLiteral("1");
        request.AccountCode = ws_.dm.OpenRead({QStringLiteral("select `code` from `accounts` where `id`=1")})->AsString(0);
        request.Date = ws_.dm.Month().WorkDate + 9;
        request.Time = 0.5;
        request.Place = 1;
        request.Lines = lines_;
        return payment::PostPayment(ws_.dm, request, [](const QString& key) { return key; });
    }
    // Takes the code from `code_`, so the posting itself is the first to meet a lost connection.
    // The test must fill `code_` while the server is still up.
    payment::TPostResult PostWithoutReading() {
        payment::TPaymentRequest request;
        request.AccountId = QStringLiteral("1");
        request.AccountCode = code_;
        request.Date = ws_.dm.Month().WorkDate + 9;
        request.Time = 0.5;
        request.Place = 1;
        request.Lines = lines_;
        return payment::PostPayment(ws_.dm, request, [](const QString& key) { return key; });
    }
    // Rows of the account's payments and their journal rows, read on a connection of the test's own.
    std::pair<qint64, qint64> Rows() {
        // A session of its own does not see another session's uncommitted rows, so the counts show
        // what really stayed written. Connecting fails while the server is down, so call this only
        // when it runs.
        sql::Connection c;
        c.Connect(db_.Params());
        return {c.Open(QStringLiteral("select count(*) from `pay` where `idowner`=1"))->AsInteger(0),
                c.Open(QStringLiteral("select count(*) from `jurop` where `table`='pay'"))->AsInteger(0)};
    }
    // Session settings die with the connection, and a new one begins with the server's defaults.
    // With autocommit left at 1, for instance, each row of a posting would be committed by itself
    // and a broken posting could leave half behind.
    void ExpectSessionSetUp() {
        auto ds = ws_.dm.OpenRead({QStringLiteral("select @@session.sql_mode, @@session.character_set_client, "
                                                  "@@session.tx_isolation, @@session.autocommit, database()")});
        EXPECT_EQ(ds->AsString(0), QStringLiteral("NO_ENGINE_SUBSTITUTION"));
        EXPECT_EQ(ds->AsString(1), QStringLiteral("cp1251"));
        EXPECT_EQ(ds->AsString(2), QStringLiteral("READ-COMMITTED"));
        EXPECT_EQ(ds->AsInteger(3), 0);
        EXPECT_EQ(ds->AsString(4), db_.Name());
    }

    // Declared before `ws_`, so it is destroyed after it and the workstation is gone before its
    // database.
    ScratchDatabase db_{ScratchDatabase::Empty};
    load::TWorkstation ws_;
    std::vector<payment::TPaymentLine> lines_;
    QString code_;
};

TEST_F(ServerFaults, APostingWhileTheServerIsDownSaysSoAndTheNextOneAfterItIsBackWorks) {
    code_ = ws_.dm.OpenRead({QStringLiteral("select `code` from `accounts` where `id`=1")})->AsString(0);
    const auto before = Rows();
    StopServer();
    ScopedMessageRecorder rec;
    const payment::TPostResult down = PostWithoutReading();
    EXPECT_FALSE(down.Ok());
    EXPECT_TRUE(down.Message().contains(kNoServerText)) << down.Message().toStdString();
    // The check before an action says the same, in one box, and the program goes on.
    EXPECT_FALSE(ws_.dm.ServerAlive());
    // One text in all also shows that the failed posting opened no box of its own; it only
    // returned its message.
    ASSERT_EQ(rec.Texts().size(), 1);
    EXPECT_TRUE(rec.Texts().front().startsWith(kNoServerText)) << rec.Texts().front().toStdString();

    StartServer();
    EXPECT_EQ(Rows(), before);
    EXPECT_TRUE(ws_.dm.ServerAlive(false));
    const payment::TPostResult back = PostWithoutReading();
    ASSERT_TRUE(back.Ok()) << back.Message().toStdString();
    EXPECT_EQ(Rows(), std::make_pair(before.first + 2, before.second + 2));
    ExpectSessionSetUp();
}

TEST_F(ServerFaults, ThePaymentWindowKeepsTheAmountWhileTheServerIsDownAndPostsItOnceItIsBack) {
    SetShell(&ws_.shell);
    ws_.shell.ReplaceSettings({{"pay.typedate", 0}, {"pay.cash", 0}, {"pay.ticket", 0}, {"pay.info", 0}});
    ws_.shell.SetCurrentAccountCode(QStringLiteral("1"));
    ScopedMessageRecorder rec;
    auto window = std::make_unique<TFormEnterPlat>(ws_.dm);
    ASSERT_TRUE(window->Execute());
    window->resize(1000, 600);
    window->show();
    QApplication::processEvents();
    const int service = 100;  // the demo base's payment of housing services
    window->SetAmount(service, QStringLiteral("1234.56"));
    const auto before = Rows();
    StopServer();
    EXPECT_FALSE(window->BitBtnOkClick());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->AmountEdit(service)->text(), QStringLiteral("1234.56"));
    ASSERT_FALSE(rec.Texts().isEmpty());
    EXPECT_TRUE(rec.Texts().back().startsWith(kNoServerText)) << rec.Texts().join('|').toStdString();
    QDir().mkpath(QStringLiteral("/tmp/load-pictures"));
    window->grab().save(QStringLiteral("/tmp/load-pictures/payment-server-down.png"));

    StartServer();
    EXPECT_EQ(Rows(), before);
    rec.Clear();
    // The amount is not typed again: the second click posts the 1234.56 that the window kept. One
    // service is filled in, so one row is added to each table.
    EXPECT_TRUE(window->BitBtnOkClick()) << rec.Texts().join('|').toStdString();
    EXPECT_EQ(Rows(), std::make_pair(before.first + 1, before.second + 1));
    window->grab().save(QStringLiteral("/tmp/load-pictures/payment-server-back.png"));
    // The window goes first, while the shell it was opened with is still set.
    window.reset();
    SetShell(nullptr);
}

TEST_F(ServerFaults, ARestartBetweenTwoPostingsGoesUnnoticed) {
    ScopedMessageRecorder rec;
    const auto before = Rows();
    ASSERT_TRUE(Post().Ok());
    StopServer();
    StartServer();
    const payment::TPostResult second = Post();
    ASSERT_TRUE(second.Ok()) << second.Message().toStdString();
    EXPECT_TRUE(rec.Texts().isEmpty()) << rec.Texts().join('|').toStdString();
    // Two postings of two lines each add 4 rows; a first posting lost or written twice in the
    // restart would change the count.
    EXPECT_EQ(Rows(), std::make_pair(before.first + 4, before.second + 4));
    ExpectSessionSetUp();
}

TEST_F(ServerFaults, AConnectionKilledInTheMiddleOfAPostingLeavesNothingOfIt) {
    code_ = ws_.dm.OpenRead({QStringLiteral("select `code` from `accounts` where `id`=1")})->AsString(0);
    const auto before = Rows();
    // Taken before the break, because the workstation gets another thread id when it reconnects.
    const unsigned long thread = ws_.dm.Conn().ThreadId();
    // Another session holds the journal, so the posting stops after its first `pay` row, inside its transaction.
    sql::Connection other;
    other.Connect(db_.Params());
    other.Execute(QStringLiteral("lock tables `jurop` write"));
    payment::TPostResult killed = payment::TPostResult::Refusal(QStringLiteral("not run"));
    // The posting blocks on the locked journal, so it runs in its own thread while this one
    // watches and kills it.
    std::thread posting([&] { killed = PostWithoutReading(); });
    sql::Connection admin;
    admin.Connect(db_.Params());
    // Waits until the journal insert shows in the process list. A kill before that could come
    // before the first `pay` row, and there would be nothing to roll back.
    const bool waiting = WaitUntil([&] {
        auto ds = admin.Open(QStringLiteral("select count(*) from `information_schema`.`PROCESSLIST` where `ID`=%1 "
                                            "and `INFO` like 'insert%jurop%'").arg(thread));
        return ds->AsInteger(0) > 0;
    });
    // EXPECT and not ASSERT: returning here would destroy a thread that was not joined, which ends
    // the whole program.
    EXPECT_TRUE(waiting) << "the posting did not reach the journal";
    admin.Execute(QStringLiteral("kill %1").arg(thread));
    posting.join();
    // Unlocked only after the posting has ended, or the insert could go through. It must come
    // before Rows(), whose read of `jurop` would wait for this lock.
    other.Execute(QStringLiteral("unlock tables"));
    EXPECT_FALSE(killed.Ok());
    EXPECT_TRUE(killed.Message().contains(kNoServerText)) << killed.Message().toStdString();
    EXPECT_EQ(Rows(), before);

    const payment::TPostResult next = PostWithoutReading();
    ASSERT_TRUE(next.Ok()) << next.Message().toStdString();
    EXPECT_EQ(Rows(), std::make_pair(before.first + 2, before.second + 2));
    ExpectSessionSetUp();
}

TEST_F(ServerFaults, TheServerStoppedDuringTheChargeRunEndsItWithAMessageAndTheNextRunWorks) {
    const std::map<qint64, qint64> before = load::ChargesAlone(db_.Params());
    ASSERT_GT(before.size(), 100u);
    // Another session holds the accounts, so the run waits for them while the server is stopped.
    sql::Connection other;
    other.Connect(db_.Params());
    other.Execute(QStringLiteral("lock tables `accounts` write"));
    ScopedMessageRecorder rec;
    bool ok = true;
    int charged = 0;
    std::thread run([&] {
        TChargeRunScope scope(*ws_.charges);
        ok = TChargeRun(*ws_.charges).Run([&](const TAccountCharges&) { ++charged; });
    });
    sql::Connection admin;
    admin.Connect(db_.Params());
    // Any session waiting for a table counts, not just the run's. EXPECT again, so that the thread
    // is always joined below.
    EXPECT_TRUE(WaitUntil([&] {
        return admin.Open(QStringLiteral("select count(*) from `information_schema`.`PROCESSLIST` "
                                         "where `STATE` like 'Waiting for table%'"))->AsInteger(0) > 0;
    })) << "the run never waited for the accounts";
    // Stopping the server also ends the session that holds the lock, so no unlock is needed. `ok`
    // and `charged` are read only after the join.
    StopServer();
    run.join();
    EXPECT_FALSE(ok);
    EXPECT_LT(charged, static_cast<int>(before.size()));
    EXPECT_FALSE(rec.Texts().isEmpty());
    StartServer();
    // The workstation's next run connects again by itself and charges as before.
    rec.Clear();
    std::map<qint64, qint64> again;
    {
        TChargeRunScope scope(*ws_.charges);
        ASSERT_TRUE(TChargeRun(*ws_.charges).Run([&](const TAccountCharges& a) {
            qint64 total = 0;
            // Each item is rounded to whole hundredths before adding, as doubles are not exact:
            // 0.29 * 100 gives 28.999..., which a plain cast would turn into 28 and llround into
            // 29.
            for (const auto& item : a.Items) total += std::llround(item.second * 100.0);
            again[a.Id] = total;
        }));
    }
    EXPECT_EQ(again, before);
    EXPECT_TRUE(rec.Texts().isEmpty()) << rec.Texts().join('|').toStdString();
}

TEST_F(ServerFaults, TheServerStoppedDuringStageThreeOfMonthClosingLeavesTheMonthOpenAndTheClosingRunsAgain) {
    ScopedMessageRecorder rec;
    QTemporaryDir dir;
    TMonthClosing mc(ws_.dm);
    mc.SetPeriods(ws_.dm.Month().WorkDate);
    const ModelResult<void> bound = mc.BindFiles(dir.path(), QStringLiteral("Dump"));
    ASSERT_TRUE(bound.Ok()) << bound.Message().toStdString();
    ASSERT_EQ(mc.PrepareRegisters().Message(), QString());
    ASSERT_EQ(mc.RunControlStage().Value(), TMonthClosing::Result::Done) << rec.Texts().join('|').toStdString();
    // Puts the working month, the register rows with their balance and the journal length into one
    // string, so that one comparison covers them all. concat_ws leaves out nulls, such as the sum
    // over an empty table.
    const auto snapshot = [&] {
        sql::Connection c;
        c.Connect(db_.Params());
        return c.Open(QStringLiteral("select concat_ws('|', (select `date_calc` from `setup` where `id`=1), "
                                     "(select count(*) from `reg_accounts`), (select sum(`balance`) from `reg_accounts`), "
                                     "(select count(*) from `jurop`))"))->AsString(0);
    };
    const QString before = snapshot();
    db_.Conn().Disconnect();  // stage 3 wants the base to itself
    int statements = 0;
    mc.BeforeStatement = [&](const QString&) {
        // The server goes down just before the third statement, with two already passed. The count
        // keeps growing, so the condition holds once and the server is not stopped twice.
        if (++statements == 3) StopServer();
    };
    const ModelResult<TMonthClosing::Result> lost = mc.RunWriteStage();
    EXPECT_EQ(lost.Value(), TMonthClosing::Result::Failed);
    EXPECT_TRUE(lost.Message().startsWith(kNoServerText)) << lost.Message().toStdString();
    StartServer();
    EXPECT_EQ(snapshot(), before);

    // Run again once the server is back: the month closes, once.
    mc.BeforeStatement = nullptr;
    // The server may list closed sessions for a moment, such as that of the last snapshot. The
    // write stage needs the base to itself, so it starts when at most one session is left.
    ASSERT_TRUE(WaitUntil([&] { return ws_.dm.RetConnectDB() <= 1; })) << "the ended sessions stayed";
    const ModelResult<TMonthClosing::Result> again = mc.RunWriteStage();
    ASSERT_EQ(again.Value(), TMonthClosing::Result::Done) << again.Message().toStdString();
    EXPECT_NE(snapshot(), before);
    EXPECT_EQ(mc.Commits, 1);
}

}  // namespace
