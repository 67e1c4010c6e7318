// Two sessions in one process, each on a base of its own in another working month (as the load benchmark's
// workstations live side by side): every routine reads the month of the session it serves, whichever session
// set its month last.
#include "billing/payment_model.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "database/registers.h"
#include "platform/tdatetime.h"
#include "script/analyzer.h"
#include "script/charges.h"
#include "script/environment.h"
#include "support/recorders.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

double D(int y, int m, int d) { return tdt::EncodeDate(y, m, d); }

// One workstation's session on a scratch copy of the template base: account 900001 has a cold-water meter put in
// in January 2021 with readings of March 2020 (7.5) and July 2024 (2.5).
struct Workstation {
    explicit Workstation(ShellServices& shell) : dm(shell) {
        const auto p = db.Params();
        if (!dm.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port))
            throw std::runtime_error("cannot connect to the scratch database");
        for (const char* s : {"insert into `counters` (`id`, `idowner`, `service`, `number`, `date_start`, `date_end`) "
                              "values (900001, 900001, 5, 1, '2021-01-01', '0000-00-00')",
                              "insert into `countersval` (`idowner`, `date_month`, `value`, `volume`) values "
                              "(900001, '202003', 10, 7.5), (900001, '202407', 30, 2.5)"})
            db.Conn().Execute(QString::fromUtf8(s));
        db.Conn().Commit();
    }

    // The date_month of the journal rows written for the account, in order.
    QStringList JournalMonths() {
        QStringList months;
        auto ds = db.Conn().Open("select `date_month` from `jurop` where `idowner`=900001 order by `id`");
        for (ds->First(); !ds->Eof(); ds->Next()) months << ds->AsString("date_month");
        return months;
    }

    // A script's result with the analyzer lent this session's module.
    Value Run(const QString& text) {
        TVars vars;
        TArrays arrays;
        TLexicalAnalyzer an;
        an.Vars = &vars;
        an.Arrays = &arrays;
        an.LendModule(&dm);
        an.Compile(text);
        TOperList code;
        an.GetCode(code);
        return an.Run(code);
    }

    testing_support::ScratchDatabase db;
    TDMform dm;
};

class WorkingMonthSessions : public ::testing::Test {
protected:
    WorkingMonthSessions() {
        SetShell(&shell);
        march = std::make_unique<Workstation>(shell);
        july = std::make_unique<Workstation>(shell);
        march->dm.SetWorkDate(D(2020, 3, 1));
        july->dm.SetWorkDate(D(2024, 7, 1));  // set last: the March session must not take its month
    }
    ~WorkingMonthSessions() override {
        july.reset();
        march.reset();
        SetShell(nullptr);
    }

    ScopedMessageRecorder rec;
    MapShell shell;
    std::unique_ptr<Workstation> march, july;
};

TEST_F(WorkingMonthSessions, EachSessionsChargesRegistersJournalAndChecksUseItsOwnMonth) {
    // Charges: the meter volume of the working month and whether the meter is in place in it.
    TDmChargeData marchCharges(march->dm, march->dm.Registers());
    TDmChargeData julyCharges(july->dm, july->dm.Registers());
    EXPECT_DOUBLE_EQ(marchCharges.MeterVolume("900001", 5), 7.5);
    EXPECT_DOUBLE_EQ(julyCharges.MeterVolume("900001", 5), 2.5);
    EXPECT_FALSE(marchCharges.MeterInPlace("900001", 5));
    EXPECT_TRUE(julyCharges.MeterInPlace("900001", 5));
    // The scripts of a charge: the working month's day, its day count, the standard variables.
    EXPECT_EQ(march->Run("RETURN NOWDATE(\"max\")"), Value::Date(D(2020, 3, 31)));
    EXPECT_EQ(july->Run("RETURN NOWDATE(\"max\")"), Value::Date(D(2024, 7, 31)));
    EXPECT_EQ(march->Run("RETURN DAYMONTHCOUNT()").ToInteger(), 31);
    EXPECT_EQ(july->Run("RETURN DAYMONTHCOUNT()").ToInteger(), 31);
    const auto vars = CreateStdVars(march->dm.Month().WorkDate, "e", "202003", "202003");
    EXPECT_EQ(vars->GetValue(vars->IndexOf("Дата", {}, 1)).ToDate(), D(2020, 3, 1));

    // Registers: the first register month of an account without rows is the working month.
    EXPECT_EQ(march->dm.Registers().DateWork("900002"), D(2020, 3, 1));
    EXPECT_EQ(july->dm.Registers().DateWork("900002"), D(2024, 7, 1));

    // The journal: each row names its session's month, written in turns.
    TJurOp op;
    TJournal::Init(4, "pay", 900001, "", op);
    march->dm.Journal().Write(op);
    july->dm.Journal().Write(op);
    march->dm.Journal().Write(op);
    EXPECT_EQ(march->JournalMonths(), QStringList({"202003", "202003"}));
    EXPECT_EQ(july->JournalMonths(), QStringList({"202407"}));

    // Checks: a payment dated in April 2020 is after March's month and before July's.
    double date = 0;
    EXPECT_EQ(payment::CheckPaymentDate(march->dm.Month().WorkDate, "15.04.2020", date), payment::TDateCheck::Ok);
    EXPECT_EQ(payment::CheckPaymentDate(july->dm.Month().WorkDate, "15.04.2020", date),
              payment::TDateCheck::BeforeWorkMonth);
    EXPECT_FALSE(payment::DateAfterMonthQuestion(march->dm.Month().WorkDate, "15.04.2020").isEmpty());
    EXPECT_TRUE(payment::DateAfterMonthQuestion(july->dm.Month().WorkDate, "15.07.2024").isEmpty());

    // A session that ends leaves the other's month as it is.
    march.reset();
    EXPECT_EQ(july->Run("RETURN NOWDATE()"), Value::Date(D(2024, 7, 1)));
    july->dm.Journal().Write(op);
    EXPECT_EQ(july->JournalMonths(), QStringList({"202407", "202407"}));
}

}  // namespace
