// Eight workstations on the demo base over the same stretch of time: payments, meter readings, a bulk service
// change over one house, the charge run, a register read and two record editors saving accounts of that house
// together. Afterwards plain SQL checks that nothing
// was lost, doubled or half-written, and the charge run agrees with a run of the base alone. Then the guard of
// month closing refuses while another workstation is connected and lets it through once that one has left.
#include "load_workstations.h"

#include "common/messages.h"
#include "common/shell_services.h"
#include "database/connection_guard.h"
#include "database/dmform.h"
#include "database/write_exec.h"
#include "support/recorders.h"
#include "support/testdb.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <QFile>

#include <set>

using testing_support::ScratchDatabase;

namespace {

qint64 Count(sql::Connection& c, const QString& statement) { return c.Open(statement)->AsInteger(0); }

class Workstations : public ::testing::Test {
protected:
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
    sql::Connection& C() { return db_.Conn(); }
    ScratchDatabase db_{ScratchDatabase::Empty};
};

TEST_F(Workstations, EightAtOnceLoseNothingAndWriteNothingTwice) {
    load::TLoadPlan plan;
    plan.Server = db_.Params();
    plan.Workstations = 8;
    plan.PaymentsEach = 50;
    plan.Mixed = true;
    plan.Editors = 2;
    const int payers = plan.Workstations - 4 - plan.Editors;
    // The house with the most flat meters; the service the bulk change adds is one its accounts mostly lack.
    plan.House = Count(C(), QStringLiteral("select `a`.`addres` from `counters` as `c` join `accounts` as `a` on "
                                           "`a`.`id`=`c`.`idowner` group by `a`.`addres` order by count(*) desc limit 1"));
    ASSERT_GT(plan.House, 0);
    plan.BulkService = static_cast<int>(Count(C(), QStringLiteral("select `id` from `services` where `flag_on`=1 "
                                                                  "order by `id` desc limit 1")));
    const qint64 journalBefore = Count(C(), QStringLiteral("select count(*) from `jurop`"));
    const qint64 journalTop = Count(C(), QStringLiteral("select coalesce(max(`id`), 0) from `jurop`"));
    const qint64 readingsBefore = Count(C(), QStringLiteral("select count(*) from `countersval`"));

    const load::TLoadResult r = load::RunLoad(plan);
    EXPECT_TRUE(r.Errors.isEmpty()) << r.Errors.join('\n').toStdString();
    EXPECT_TRUE(r.Messages.isEmpty()) << r.Messages.join('\n').toStdString();

    // Every posting: its rows once, the amounts adding up exactly to what was asked, one journal row per row.
    ASSERT_FALSE(r.PayIds.isEmpty());
    QStringList ids;
    for (qint64 id : r.PayIds) ids << QString::number(id);
    const QString in = ids.join(',');
    EXPECT_GE(r.PostMs.size(), static_cast<size_t>(payers * plan.PaymentsEach));
    EXPECT_EQ(Count(C(), QStringLiteral("select count(*) from `pay` where `id` in (%1)").arg(in)), r.PayIds.size());
    EXPECT_EQ(Count(C(), QStringLiteral("select round(sum(`sum`)*100) from `pay` where `id` in (%1)").arg(in)),
              r.PostedKopecks);
    EXPECT_EQ(Count(C(), QStringLiteral("select count(*) from `jurop` where `table`='pay' and `idowner` in (%1)").arg(in)),
              r.PayIds.size());
    EXPECT_EQ(Count(C(), QStringLiteral("select count(distinct `idowner`) from `jurop` where `table`='pay' and "
                                        "`idowner` in (%1)").arg(in)),
              r.PayIds.size());
    // The split of each divided row adds up to its amount exactly (the per-service columns of the charged
    // services; a payment outside the balance has none).
    QStringList parts;
    auto cols = C().Open(QStringLiteral("select `COLUMN_NAME` from `information_schema`.`COLUMNS` where "
                                        "`TABLE_SCHEMA`=database() and `TABLE_NAME`='pay' and `COLUMN_NAME` regexp '^sum[0-9]+$'"));
    for (cols->First(); !cols->Eof(); cols->Next()) parts << sql::QuoteName(cols->AsString(0));
    ASSERT_FALSE(parts.isEmpty());
    const QString split = parts.join('+');
    EXPECT_EQ(Count(C(), QStringLiteral("select count(*) from `pay` where `id` in (%1) and %2<>0 and `sum`<>%2").arg(in, split)), 0);
    EXPECT_GT(Count(C(), QStringLiteral("select count(*) from `pay` where `id` in (%1) and %2<>0").arg(in, split)), 50);

    // Readings: one row per meter for the month, holding the last value stored; one journal row per store of a row.
    ASSERT_FALSE(r.MeterValues.empty());
    EXPECT_GT(r.ReadingStores, 0);
    const QString month = C().Open(QStringLiteral("select date_format(`date_calc`,'%Y%m') from `setup` where `id`=1"))->AsString(0);
    for (const auto& [meter, value] : r.MeterValues) {
        auto ds = C().Open(QStringLiteral("select count(*), max(`value`) from `countersval` where `idowner`=%1 and "
                                          "`date_month`='%2'").arg(meter).arg(month));
        EXPECT_EQ(ds->AsInteger(0), 1) << "meter " << meter;
        EXPECT_DOUBLE_EQ(ds->AsFloat(1), value) << "meter " << meter;
    }
    EXPECT_GE(Count(C(), QStringLiteral("select count(*) from `countersval`")), readingsBefore);
    const qint64 readingJournal = Count(C(), QStringLiteral("select count(*) from `jurop` where `table`='countersval'"));
    EXPECT_GE(readingJournal, static_cast<qint64>(r.MeterValues.size()));

    // The bulk change: every account of the house now lists the service exactly once.
    EXPECT_EQ(Count(C(), QStringLiteral("select count(*) from `accounts` where `addres`=%1 and "
                                        "(length(concat(';',`services`))-length(replace(concat(';',`services`),';%2,','')))"
                                        "<>length(';%2,')").arg(plan.House).arg(plan.BulkService)),
              0);

    // The record edits: every account of the house was edited (each by one editor), holds both values of its
    // last save, and has one journal row per save, each with the values of its own save and the last one last.
    const qint64 houseAccounts = Count(C(), QStringLiteral("select count(*) from `accounts` where `addres`=%1").arg(plan.House));
    EXPECT_EQ(static_cast<qint64>(r.Edits.size()), houseAccounts);
    int editSaves = 0;
    for (const auto& [account, edit] : r.Edits) {
        EXPECT_EQ(edit.Saves, 3) << "account " << account;
        editSaves += edit.Saves;
        auto row = C().Open(QStringLiteral("select `comment`, `cadastral` from `accounts` where `id`=%1").arg(account));
        EXPECT_EQ(row->AsString(0), edit.Comment) << "account " << account;
        EXPECT_EQ(row->AsString(1), edit.Cadastral) << "account " << account;
        const QString rows = QStringLiteral("from `jurop` where `id`>%1 and `table`='accounts' and `idowner`=%2")
                                 .arg(journalTop).arg(account);
        EXPECT_EQ(Count(C(), QStringLiteral("select count(*) ") + rows), edit.Saves) << "account " << account;
        EXPECT_EQ(Count(C(), QStringLiteral("select count(*) ") + rows + QStringLiteral(" and `func`=5")), edit.Saves);
        EXPECT_EQ(Count(C(), QStringLiteral("select count(distinct `info`) ") + rows), edit.Saves) << "account " << account;
        EXPECT_EQ(C().Open(QStringLiteral("select `info` ") + rows + QStringLiteral(" order by `id` desc limit 1"))->AsString(0),
                  QStringLiteral("comment=%1;cadastral=%2").arg(edit.Comment, edit.Cadastral))
            << "account " << account;
    }

    // The charge run: the accounts outside the house (whose services and readings did not change under it) were
    // charged as a run of the base alone charges them.
    ASSERT_FALSE(r.Charges.empty());
    const std::map<qint64, qint64> alone = load::ChargesAlone(plan.Server);
    ASSERT_EQ(alone.size(), r.Charges.size());
    auto house = C().Open(QStringLiteral("select `id` from `accounts` where `addres`=%1").arg(plan.House));
    std::set<qint64> inHouse;
    for (house->First(); !house->Eof(); house->Next()) inHouse.insert(house->AsInteger(0));
    int compared = 0;
    for (const auto& [account, kopecks] : r.Charges) {
        if (inHouse.count(account)) continue;
        EXPECT_EQ(kopecks, alone.at(account)) << "account " << account;
        ++compared;
    }
    EXPECT_GT(compared, 100);
    EXPECT_GT(r.RegisterRows, 100);
    // Nothing else was written to the journal than the rows counted above, and the bulk change's own.
    EXPECT_GE(Count(C(), QStringLiteral("select count(*) from `jurop`")) - journalBefore,
              r.PayIds.size() + readingJournal + editSaves);
}

TEST_F(Workstations, AChangeThatKeepsMeetingLockedRowsIsRunWholeAgainThenRefusedWithAClearMessage) {
    MapShell shell;
    TDMform dm(shell);
    const sql::ConnectParams p = db_.Params();
    ASSERT_TRUE(dm.Connection(p.host, QStringLiteral("mysql-5"), p.user, p.password, p.database, p.port));
    const qint64 before = Count(C(), QStringLiteral("select count(*) from `jurop`"));
    for (const unsigned code : {1213u, 1205u}) {
        int runs = 0;
        const WriteResult busy = ExecTransaction(dm, [&](sql::Connection& c) {
            ++runs;
            c.Execute(QStringLiteral("insert into `jurop` (`func`, `table`) values (4, 'pay')"));
            throw sql::Error(code, QStringLiteral("Deadlock found when trying to get lock"));
        });
        EXPECT_TRUE(busy.Refused());
        const QString& error = busy.Message;
        EXPECT_EQ(runs, sql::kTransactionAttempts);
        EXPECT_TRUE(error.startsWith(kRowsBusyText)) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("Deadlock found"))) << error.toStdString();
    }
    EXPECT_EQ(Count(C(), QStringLiteral("select count(*) from `jurop`")), before);
}

TEST_F(Workstations, MonthClosingWaitsUntilTheOthersHaveLeft) {
    ScopedMessageRecorder rec;
    MapShell shell;
    SetShell(&shell);
    const sql::ConnectParams p = db_.Params();
    TDMform closing(shell);
    ASSERT_TRUE(closing.Connection(p.host, QStringLiteral("mysql-5"), p.user, p.password, p.database, p.port));
    db_.Conn().Disconnect();  // the test's own connection is no workstation
    // The server ends that session a moment after it was closed: count from when it has gone.
    ASSERT_TRUE(WaitUntil([&] { return closing.RetConnectDB() <= 1; })) << "the test's own session stayed";
    {
        MapShell otherShell;
        TDMform other(otherShell);
        ASSERT_TRUE(other.Connection(p.host, QStringLiteral("mysql-5"), p.user, p.password, p.database, p.port));
        EXPECT_FALSE(OnlyConnectionToDatabase(closing, nullptr));
        EXPECT_TRUE(rec.Texts().join('|').contains(TooManyConnectionsText(2))) << rec.Texts().join('|').toStdString();
    }
    // The server ends a session a moment after its program closed it.
    EXPECT_TRUE(WaitUntil([&] { return closing.RetConnectDB() <= 1; })) << "the other session stayed";
    rec.Clear();
    EXPECT_TRUE(OnlyConnectionToDatabase(closing, nullptr)) << rec.Texts().join('|').toStdString();
}

}  // namespace
