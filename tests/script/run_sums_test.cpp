// The rows and sums a report run over many accounts reads grouped: each account's row and each sum is what the
// account's own statement gives (an account with no rows included, for a month and for a longer period), with no
// statement per account, and after a write on the connection every call reads again and sees it.
#include "account_fixture.h"
#include "database/write_exec.h"
#include "script/run_sums.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// The sums the run reads grouped, and one with a service list, which is always read on its own.
const char* const kSums[] = {"BALANCE()", "СУММАПЕР(0)", "СУММАПЕР(1)", "СУММАПЕР(2)", "СУММАОПЛ()", "BALANCE(3)"};

}  // namespace

class RunSumsTest : public AccountScriptTest {
protected:
    RunSumsTest() {
        Sql({"insert into `accounts` (`id`, `code`, `addres`, `services`) values (19, '19', 8, '')",
             // 19 has no rows anywhere.
             "insert into `reg_accounts` (`idowner`, `date`, `balance`, `balance3`) values (17, '202403', -100.10, -7), "
             "(17, '202403', 20.05, 0), (17, '202402', -999, 0), (18, '202403', 55.5, 1)",
             "insert into `recalc` (`idowner`, `date`, `sum`, `Service`, `Reason`) values (17, '202403', -30.33, 2, 4), "
             "(17, '202403', 10.1, 3, 1), (17, '202402', 1000, 3, 1), (18, '202402', -4, 3, 1)",
             "insert into `pay` (`idowner`, `date`, `sum`, `service`) values (17, '2024-03-31 23:59:59', 50.01, 3), "
             "(17, '2024-03-15 10:00:00', 7, 6), (17, '2024-02-10 00:00:00', 0.1, 2), (18, '2024-03-01 00:00:00', 500, 2)"});
    }

    qint64 Selects() { return dm.Conn().Open("show session status like 'Com_select'")->AsInteger("Value"); }

    Value Eval(const char* script, qint64& selects) {
        const qint64 before = Selects();
        const Value v = r.Run(QStringLiteral("RETURN ") + QString::fromUtf8(script));
        selects = Selects() - before;
        return v;
    }

    const std::vector<qint64> accounts_{17, 18, 19};
};

TEST_F(RunSumsTest, EachAccountGetsWhatItsOwnStatementsGive) {
    for (const bool twoMonths : {false, true}) {
        if (twoMonths) SetPeriod(2024, 2, 2024, 3);
        // Each account on its own: its row and sums by a statement each.
        std::vector<QString> codes;
        std::vector<std::vector<Value>> own;
        for (const qint64 id : accounts_) {
            ScriptTables(r.an).ReopenWhere(QStringLiteral("accounts"), QStringLiteral("`id`=:id"),
                                           {{QStringLiteral("id"), id}});
            codes.push_back(r.Run(QStringLiteral("RETURN accounts.code + \"/\" + STR(accounts.sdm_id, 3)")).ToText());
            own.emplace_back();
            for (const char* sum : kSums) {
                qint64 selects = 0;
                own.back().push_back(Eval(sum, selects));
                EXPECT_EQ(selects, 1) << sum;
            }
        }
        // The run's grouped reads: a statement for the rows, then one for each kind of sum at its first use.
        TScriptTables& tables = ScriptTables(r.an);
        qint64 before = Selects();
        tables.ReadAccountRows(accounts_);
        AttachRunSums(r.an, dm, accounts_);
        EXPECT_EQ(Selects() - before, 1);
        for (std::size_t a = 0; a < accounts_.size(); ++a) {
            before = Selects();
            EXPECT_EQ(tables.OpenAccount(accounts_[a]), 1);
            EXPECT_EQ(Selects() - before, 0);
            EXPECT_EQ(r.Run(QStringLiteral("RETURN accounts.code + \"/\" + STR(accounts.sdm_id, 3)")).ToText(), codes[a]);
            for (std::size_t k = 0; k < std::size(kSums); ++k) {
                qint64 selects = 0;
                EXPECT_EQ(Eval(kSums[k], selects), own[a][k]) << accounts_[a] << " " << kSums[k] << " " << twoMonths;
                const bool grouped = k + 1 < std::size(kSums);
                // BALANCE, СУММАПЕР and СУММАОПЛ: one statement each for all accounts, at the first.
                EXPECT_EQ(selects, !grouped ? 1 : a == 0 && (k == 0 || k == 1 || k == 4) ? 1 : 0) << kSums[k];
            }
        }
        EndRunSums(r.an);
        EXPECT_EQ(RunSums(r.an), nullptr);
    }
    // The figures compared are not all zero: account 17's over February and March.
    qint64 selects = 0;
    EXPECT_EQ(Eval("BALANCE()", selects).ToNumber(), 0);  // 19 is current: no rows
    ScriptTables(r.an).OpenAccount(17);
    EXPECT_DOUBLE_EQ(Eval("BALANCE()", selects).ToNumber(), -999);
    EXPECT_DOUBLE_EQ(Eval("СУММАПЕР(2)", selects).ToNumber(), 30.33);
    EXPECT_DOUBLE_EQ(Eval("СУММАОПЛ()", selects).ToNumber(), 50.11);
}

TEST_F(RunSumsTest, AWriteInTheRunIsSeenByTheReadsAfterIt) {
    TScriptTables& tables = ScriptTables(r.an);
    tables.ReadAccountRows(accounts_);
    AttachRunSums(r.an, dm, accounts_);
    tables.OpenAccount(17);
    qint64 selects = 0;
    EXPECT_DOUBLE_EQ(Eval("BALANCE()", selects).ToNumber(), -80.05);
    EXPECT_DOUBLE_EQ(Eval("СУММАПЕР(0)", selects).ToNumber(), -20.23);
    for (const char* write : {"update `reg_accounts` set `balance`=`balance`-1 where `idowner`=18",
                              "update `recalc` set `sum`=`sum`+1 where `idowner`=17 and `Service`=2",
                              "update `accounts` set `code`='18a' where `id`=18"})
        ASSERT_TRUE(ExecWrite(dm, {QString::fromUtf8(write)}, {}).Ok()) << write;
    EXPECT_DOUBLE_EQ(Eval("СУММАПЕР(0)", selects).ToNumber(), -19.23);
    EXPECT_EQ(selects, 1);
    tables.OpenAccount(18);
    EXPECT_EQ(r.Run(QStringLiteral("RETURN accounts.code")).ToText(), QStringLiteral("18a"));
    EXPECT_DOUBLE_EQ(Eval("BALANCE()", selects).ToNumber(), 54.5);
    EXPECT_EQ(selects, 1);
}
