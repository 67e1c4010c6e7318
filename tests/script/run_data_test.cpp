// The working-month values a run over many accounts reads once: each built-in answers from them exactly what its
// own query answers (open and closed meters, readings of several months, negative volumes, register balances
// or none), without a statement per account reaching the server, and queries again once the period leaves the
// working month.
#include "account_fixture.h"
#include "script/run_data.h"
#include "script/account_context.h"
#include "script/builtins.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// The members the preload stands in for, over services with and without meters.
const char* const kMembers[] = {
    "КОЛСЧЕТЧИКОВ(5)", "КОЛСЧЕТЧИКОВ(9)", "КОЛСЧЕТЧИКОВ(300)", "КОЛСЧЕТЧИКОВ(-1)", "КОЛПОКПУ(5)",
    "КОЛПОКПУ(300)",   "КОЛПОКПУ(9)",     "VOLUME(5)",         "VOLUME(9)",        "VOLUME(300)",
    "VOLUME(5, 2)",    "СУММАДОЛГА()",
};

}  // namespace

class RunPreloadTest : public AccountScriptTest {
protected:
    RunPreloadTest() {
        Sql({"insert into `accounts` (`id`, `code`, `addres`, `services`) values (19, '19', 8, ''), (20, '20', 8, '')",
             // 17: service 5 open, closed before, in and after the working month; service 300 open.
             // 18: one open meter with two readings in the month; 19: nothing; 20: a negative volume.
             "insert into `counters` (`id`, `idowner`, `service`, `number`, `date_end`) values "
             "(1, 17, 5, 1, '0000-00-00'), (2, 17, 5, 2, '2024-02-29'), (3, 17, 5, 3, '2024-03-10'), "
             "(4, 17, 5, 4, '2024-05-01'), (5, 17, 300, 1, '1899-12-30'), (6, 18, 5, 1, '0000-00-00'), "
             "(7, 20, 5, 1, '0000-00-00'), (8, 20, 9, 1, '0000-00-00')",
             "insert into `countersval` (`idowner`, `date_month`, `value`, `volume`) values "
             "(1, '202402', 10, 1.25), (1, '202403', 20, 10.125), (2, '202403', 5, 2.5), (3, '202403', 7, 0.33333), "
             "(4, '202401', 9, 4), (5, '202403', 3, 3.5), (6, '202403', 11, 0.1), (6, '202403', 12, 0.2), "
             "(7, '202403', 1, -6.5), (8, '202403', 2, 0), (8, '202402', 2, 1)",
             // Two rows of one month for 17 are summed; 18 is in credit; 20 has a row of another month only.
             "insert into `reg_accounts` (`idowner`, `date`, `balance`) values (17, '202403', -100.10), "
             "(17, '202403', 20.05), (17, '202402', -999), (18, '202403', 55.5), (20, '202402', -7)"});
    }

    qint64 Selects() { return dm.Conn().Open("show session status like 'Com_select'")->AsInteger("Value"); }

    // A fresh analyzer on the account, its period the working month.
    std::unique_ptr<ScriptRunner> Runner(int account) {
        auto runner = std::make_unique<ScriptRunner>();
        runner->an.LendModule(&dm);
        runner->an.Period = r.an.Period;
        ScriptTables(runner->an).AccountId = QString::number(account);
        runner->Run(QStringLiteral("RETURN 0"));
        ScriptTables(runner->an).CurrentAccountIdText();  // the account row is read before any count
        return runner;
    }

    // The member's value and the SELECT statements its run sent.
    Value Eval(ScriptRunner& runner, const QString& script, qint64& selects) {
        runner.an.Mode = 0;
        runner.an.Compile(script);
        TOperList code;
        runner.an.GetCode(code);
        const qint64 before = Selects();
        const Value v = runner.an.Run(code);
        selects = Selects() - before;
        return v;
    }
};

TEST_F(RunPreloadTest, EveryMemberAnswersAsItsQueryWithoutAStatement) {
    for (int account : {17, 18, 19, 20}) {
        auto runner = Runner(account);
        std::vector<Value> queried;
        for (const char* member : kMembers) {
            qint64 selects = 0;
            queried.push_back(Eval(*runner, QStringLiteral("RETURN ") + QString::fromUtf8(member), selects));
            EXPECT_GT(selects, 0) << member;
        }
        PrepareRunPreload(runner->an, dm);
        ASSERT_NE(RunPreload(runner->an), nullptr);
        // The readings and balances are read for every account on first use: one statement each in the first
        // pass, none in the second.
        qint64 firstPass = 0;
        for (int pass = 0; pass < 2; ++pass)
            for (std::size_t i = 0; i < std::size(kMembers); ++i) {
                qint64 selects = 0;
                const QString script = QStringLiteral("RETURN ") + QString::fromUtf8(kMembers[i]);
                EXPECT_EQ(Eval(*runner, script, selects), queried[i]) << account << " " << kMembers[i];
                if (pass == 0) firstPass += selects;
                else EXPECT_EQ(selects, 0) << account << " " << kMembers[i];
            }
        EXPECT_EQ(firstPass, 2) << account;
        EndRunPreload(runner->an);
        EXPECT_EQ(RunPreload(runner->an), nullptr);
    }
}

// The data the comparison above runs on is not trivial: the values the queries give for account 17 and 20.
TEST_F(RunPreloadTest, PreloadedValuesOfTheFixture) {
    auto a17 = Runner(17);
    auto a20 = Runner(20);
    PrepareRunPreload(a17->an, dm);
    PrepareRunPreload(a20->an, dm);
    qint64 selects = 0;
    EXPECT_EQ(Eval(*a17, "RETURN КОЛСЧЕТЧИКОВ(5)", selects).ToNumber(), 1);
    EXPECT_EQ(Eval(*a17, "RETURN КОЛСЧЕТЧИКОВ(300)", selects).ToNumber(), 1);
    EXPECT_EQ(Eval(*a17, "RETURN КОЛПОКПУ(5)", selects).ToNumber(), 2);
    EXPECT_DOUBLE_EQ(Eval(*a17, "RETURN VOLUME(5)", selects).ToNumber(), 10.125 + 2.5 + 0.33333);
    EXPECT_DOUBLE_EQ(Eval(*a17, "RETURN СУММАДОЛГА()", selects).ToNumber(), 80.05);
    EXPECT_EQ(Eval(*a20, "RETURN VOLUME(5)", selects).ToNumber(), 0);
    EXPECT_EQ(Eval(*a20, "RETURN СУММАДОЛГА()", selects).ToNumber(), 0);
}

// Another period inside a formula reads through the queries: its volume, not the working month's.
TEST_F(RunPreloadTest, AnotherPeriodQueriesAgain) {
    auto runner = Runner(17);
    PrepareRunPreload(runner->an, dm);
    qint64 selects = 0;
    EXPECT_DOUBLE_EQ(Eval(*runner, "SETDATE({01.02.2024}, {29.02.2024})\nRETURN VOLUME(5)", selects).ToNumber(), 1.25);
    EXPECT_GT(selects, 0);
    EXPECT_EQ(RunPreload(runner->an), nullptr);
    EXPECT_DOUBLE_EQ(Eval(*runner, "SETDATE({01.02.2024}, {31.03.2024})\nRETURN VOLUME(5)", selects).ToNumber(),
                     1.25 + 10.125 + 2.5 + 0.33333);
    EXPECT_GT(selects, 0);
    runner->an.Period = r.an.Period;
    EXPECT_NE(RunPreload(runner->an), nullptr);
    EXPECT_EQ(Eval(*runner, "RETURN КОЛСЧЕТЧИКОВ(5)", selects).ToNumber(), 1);
    EXPECT_EQ(selects, 0);
}

// The volumes come range of accounts by range of accounts from a reader of their own: with one account per range
// every account still gets its own volumes, and an account without meters gets 0 without waiting for any range.
TEST_F(RunPreloadTest, VolumesReadRangeByRangeAnswerAsTheQueries) {
    const char* const volumes[] = {"VOLUME(5)", "VOLUME(9)", "VOLUME(300)"};
    std::map<int, std::vector<double>> queried;
    for (int account : {17, 18, 19, 20}) {
        auto runner = Runner(account);
        qint64 selects = 0;
        for (const char* v : volumes)
            queried[account].push_back(Eval(*runner, QStringLiteral("RETURN ") + QString::fromUtf8(v), selects).ToNumber());
    }
    for (std::size_t size : {1, 2, 2000}) {
        auto preload = std::make_shared<TRunPreload>();
        preload->VolumeRangeSize = size;
        preload->Load(dm, DmWorkMonth(dm));
        for (int account : {20, 17, 19, 18}) {  // out of order: a range read later is waited for
            auto runner = Runner(account);
            AttachRunPreload(runner->an, dm, preload);
            for (std::size_t i = 0; i < std::size(volumes); ++i) {
                qint64 selects = 0;
                EXPECT_EQ(Eval(*runner, QStringLiteral("RETURN ") + QString::fromUtf8(volumes[i]), selects).ToNumber(),
                          queried[account][i])
                    << size << " " << account << " " << volumes[i];
                EXPECT_EQ(selects, 0);
            }
        }
    }
    EXPECT_DOUBLE_EQ(queried[17][0], 10.125 + 2.5 + 0.33333);
}

// A failed read of the volumes is the error of the formula that asks for one; the meters, read before, still
// answer, and so does the volume of an account without meters.
TEST_F(RunPreloadTest, FailedVolumeReadIsTheErrorOfTheFormulaAskingForOne) {
    Sql({"rename table `countersval` to `countersval_away`"});
    auto preload = std::make_shared<TRunPreload>();
    preload->Load(dm, DmWorkMonth(dm));
    auto a17 = Runner(17);
    auto a19 = Runner(19);
    AttachRunPreload(a17->an, dm, preload);
    AttachRunPreload(a19->an, dm, preload);
    qint64 selects = 0;
    EXPECT_EQ(Eval(*a17, "RETURN КОЛСЧЕТЧИКОВ(5)", selects).ToNumber(), 1);
    EXPECT_EQ(Eval(*a19, "RETURN VOLUME(5)", selects).ToNumber(), 0);
    try {
        Eval(*a17, "RETURN VOLUME(5)", selects);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_TRUE(ScriptErrorMessage(e).contains("countersval")) << ScriptErrorMessage(e).toStdString();
    }
    Sql({"rename table `countersval_away` to `countersval`"});
}
