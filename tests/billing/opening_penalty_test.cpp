// Opening balances and the penalty start and recalculation: the spreading of an opening balance over the charged
// services, the texts and statements, the saves and the Calculation against the test server, and both windows.
#include "billing/account_list.h"
#include "billing/balance_start_window.h"
#include "billing/opening_balances.h"
#include "billing/penalty_recalc.h"
#include "billing/penalty_window.h"

#include "common/dates.h"
#include "common/lang.h"
#include "database/dmform.h"
#include "service_tariff_fixture.h"
#include "shell/window_factory.h"
#include "support/author.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

#include <map>

namespace {

using Amounts = TServiceAmounts;
// (service, kopecks) pairs, for tables of cases.
using Kopecks = std::vector<std::pair<int, qint64>>;

// The amounts keep the order of the list, so a comparison with the result also checks the order in
// which the services come out.
Amounts InMoney(const Kopecks& list) {
    Amounts amounts;
    for (const auto& [service, kopecks] : list) amounts.push_back({service, Money(kopecks)});
    return amounts;
}

std::vector<TChargeRecord> ChargesOf(const Kopecks& list) {
    std::vector<TChargeRecord> charges;
    for (const auto& [service, kopecks] : list) charges.push_back({service, Money(kopecks)});
    return charges;
}

// A picture of a window under the temporary folder's "billing-pictures".
void GrabPicture(QWidget* w, const QString& name) {
    // mkpath on "." creates the folder itself, with missing parents, and succeeds when it is
    // already there. The events are processed first so that pending layout and show events are
    // handled before the grab.
    QDir dir(QDir::temp().filePath(QStringLiteral("billing-pictures")));
    dir.mkpath(QStringLiteral("."));
    QCoreApplication::processEvents();
    w->grab().save(dir.filePath(name));
}

}  // namespace

// A table of (total, per-service openings, charges, opening services, first charged service) to the balances.
TEST(OpeningBalances, SpreadingOverTheChargedServices) {
    // Sums are whole kopecks, so the expected figures are exact; the openings are in the text form
    // stored in the database, in rubles.
    struct Case {
        const char* what;
        qint64 total;
        QString openings;
        Kopecks charges;
        // Services that take an opening amount of their own. They get what the openings text says,
        // 0 if it names no amount, and are left out of the proportional spreading.
        std::vector<int> openingServices;
        // Fallback target when the account has no charge to spread over; 0 means that there is
        // none.
        int firstCharged;
        Kopecks expected;
        // Whether a note must come with the result; its wording is not compared.
        bool noted;
    };
    // The proportions run over the charges of the services that are not opening services. In the
    // second case -500.00 less the entered -100.00 leaves -400.00, all for service 2, and the
    // charge of service 1 plays no part. In the third a third of -100.00 rounds to -33.33 three
    // times, which makes -99.99, so service 1 takes the missing -0.01. In the fourth -10.00 less
    // -2.50 leaves -7.50 for service 2, and services 1 and 4 follow after the charged one. In the
    // fifth -2.00 is entered and the remaining -8.00 joins it on service 1.
    const Case cases[] = {
        {"in proportion to the charges", -50000, "", {{2, 30000}, {3, 20000}}, {}, 0, {{2, -30000}, {3, -20000}}, false},
        {"an opening service keeps its amount, the rest goes to the others", -50000, "1, -100;", {{1, 10000}, {2, 30000}},
         {1}, 0, {{1, -10000}, {2, -40000}}, false},
        {"the rounding difference goes to the first service spread over", -10000, "", {{1, 100}, {2, 100}, {3, 100}}, {},
         0, {{1, -3334}, {2, -3333}, {3, -3333}}, false},
        {"an opening service without a charge is added with its amount", -1000, "4, -2.5;", {{2, 500}}, {1, 4}, 0,
         {{2, -750}, {1, 0}, {4, -250}}, false},
        {"only opening services: the rest goes to the first record", -1000, "1, -2;", {{1, 700}}, {1}, 0, {{1, -1000}}, false},
        {"charges adding up to 0: the rest goes to the first service to spread over", -5000, "", {{2, 10000}, {3, -10000}},
         {}, 0, {{2, -5000}, {3, 0}}, true},
        {"no charges: the account's first charged service", 1234, "", {}, {}, 5, {{5, 1234}}, true},
        {"no charged service at all: nothing to place it on", 1234, "", {}, {}, 0, {}, true},
        {"nothing to spread and nothing to say", 0, "", {}, {}, 5, {}, false},
    };
    // The checks are EXPECT, so a failing case does not hide the ones after it; the case's text
    // names it in the output.
    for (const Case& c : cases) {
        const TDistribution d =
            DistributeOpening(Money(c.total), c.openings, ChargesOf(c.charges), c.openingServices, c.firstCharged);
        EXPECT_EQ(d.Balances, InMoney(c.expected)) << c.what;
        EXPECT_EQ(!d.Note.isEmpty(), c.noted) << c.what << ": " << d.Note.toStdString();
    }
}

TEST(OpeningBalances, TextsAndStatements) {
    // A service with amount 0 is left out of the text, and amounts drop trailing zeros: 1550
    // kopecks become 15.5.
    EXPECT_EQ(OpeningServicesText(InMoney({{1, -10000}, {2, 0}, {3, 1550}})), "1, -100;3, 15.5;");
    EXPECT_EQ(ServiceOpeningOf("1, -100;3, 15.5;3, 7;", 3), Money(1550)) << "the first record of a service counts";
    // A service that the text does not name reads as zero, not as an error.
    EXPECT_EQ(ServiceOpeningOf("1, -100;", 2), Money());
    // A record whose service is not a number is skipped, and the records around it still count.
    // The negative charge is kept.
    EXPECT_EQ(ParseChargeList("1,10.5;7,-3;x,1;"), ChargesOf({{1, 1050}, {7, -300}}));
    // The entered amounts add up to -100.00 against a total of -500.00, so there is something to
    // warn about.
    EXPECT_EQ(OpeningSplitWarning(Money(-50000), InMoney({{1, -10000}, {2, 0}})).isEmpty(), false);
    EXPECT_TRUE(OpeningSplitWarning(Money(-50000), InMoney({{1, -30000}, {2, -20000}})).isEmpty());
    EXPECT_TRUE(OpeningSplitWarning(Money(-50000), InMoney({{1, 0}})).isEmpty())
        << "no service amount entered: nothing to compare";
    const TFiles registry = OpeningRegistryRow();
    EXPECT_EQ(registry.Structure.count("\r\n"), 10);
    EXPECT_TRUE(registry.Structure.startsWith("\"Name\"=\"id\",\"Caption\"=\"код\",\"Type\"=\"N\",\"Len\"=\"11\",\"Lock\"=\"y\";\r\n"));
    // Each opening service adds a column named after its id, here bsSum1 and bsSum5. Sort key 2 is
    // the address: its five parts all get DESC, because a single DESC at the end would reverse
    // only the last of them.
    EXPECT_EQ(OpeningListLines({{1, "a", "a"}, {5, "b", "b"}}, AccountOrderClause(2, true)).join('\n'),
              "select\n"
              "`acc`.`id`, `acc`.`code`, `acc`.`flat`, `acc`.`flat_alpha`, `acc`.`services`, `acc`.`addres`,\n"
              "concat(`acc`.`last_name`, \" \", `acc`.`first_name`, \" \",`acc`.`middle_name`) as `last_name`,\n"
              "`houses`.`street`, `houses`.`home`, `houses`.`home_alpha`,\n"
              "`bs`.`id` as `bsId`, `bs`.`sum` as `bsSum`, `bs`.`services` as `bsServices`, `bs`.`Date` as `bsDate`\n"
              ",`bs`.`id` as `bsSum1`\n,`bs`.`id` as `bsSum5`\n"
              "from `accounts` as `acc`\n"
              "left join `houses` on (`acc`.`addres`=`houses`.`id`)\n"
              "left join `balance_start` as `bs` on (`acc`.`id`=`bs`.`idowner`)\n"
              "order by street DESC,home DESC,home_alpha DESC,flat DESC,flat_alpha DESC");

    // The shared list: title clicks, display texts and the search.
    int key = 0;
    // Key and direction are passed by reference: each click changes them in place, so these checks
    // depend on their order.
    bool desc = false;
    AccountTitleClick(0, key, desc);
    EXPECT_TRUE(key == 0 && desc) << "the sort column again turns descending";
    AccountTitleClick(0, key, desc);
    EXPECT_TRUE(key == 0 && !desc);
    AccountTitleClick(1, key, desc);
    EXPECT_TRUE(key == 1 && !desc);
    // Only the leading zeros go; the two at the end belong to the code.
    EXPECT_EQ(AccountCodeText("0000001200"), "1200");
    // House number 0 means no number: it is left out together with its space, so the letter
    // follows the street directly. The flat text below treats 0 in the same way.
    EXPECT_EQ(AccountAddressText("Ленина", 0, "а"), "Ленинаа");
    EXPECT_EQ(AccountAddressText("Ленина", 12, "а"), "Ленина 12а");
    EXPECT_EQ(AccountFlatText(0, "б"), "б");
    // A zero amount shows as an empty cell, while other amounts get two decimals and a space
    // between the thousands.
    EXPECT_EQ(AccountAmountText(Money()), "");
    EXPECT_EQ(AccountAmountText(Money(-123456)), "-1 234.56");
    sql::FieldInfo code, name;
    code.name = "code";
    name.name = "last_name";
    // The codes are ten digits with leading zeros, as the code search needs. The names differ in
    // the case of their first letter, for the check that ignores case.
    sql::Dataset rows({code, name},
                      {{QByteArray("0000000012"), QByteArray("Petrov")}, {QByteArray("0000000120"), QByteArray("ivanov")}});
    TAccountSearch search;
    // The second argument of Key is a time in milliseconds supplied by the test, so the pause is
    // tried without waiting.
    search.PauseMs = 1000;
    int row = -1;
    // Typed digits are padded to the ten of a stored code before the comparison. After "1" no row
    // matches; "2" follows 10 ms later, the text becomes "12", and 0000000012 is row 0.
    EXPECT_EQ(search.Key(u'1', 0, &rows, "code", row), TAccountSearchOutcome::NotFound) << "0000000001";
    EXPECT_EQ(search.Key(u'2', 10, &rows, "code", row), TAccountSearchOutcome::Found);
    EXPECT_EQ(row, 0);
    // A space in the code column has no effect on the search, unlike the minus further down, which
    // clears the text.
    EXPECT_EQ(search.Key(u' ', 20, &rows, "code", row), TAccountSearchOutcome::Ignored);
    // 4980 ms have passed since the last key, more than PauseMs, so the earlier digits are dropped
    // and the text is "1" alone.
    EXPECT_EQ(search.Key(u'1', 5000, &rows, "last_name", row), TAccountSearchOutcome::NotFound) << "a pause starts anew";
    EXPECT_EQ(search.Text(), "1");
    EXPECT_EQ(search.Key(u'-', 5001, &rows, "last_name", row), TAccountSearchOutcome::Cleared);
    EXPECT_EQ(search.Key(u'I', 5002, &rows, "last_name", row), TAccountSearchOutcome::Found);
    EXPECT_EQ(row, 1) << "ignoring case";
    // The street column is not searched by typed text; the outcome tells the caller to use the
    // address finder.
    EXPECT_EQ(search.Key(u'A', 5003, &rows, "street", row), TAccountSearchOutcome::AddressFinder);
}

TEST(PenaltyRecalc, FilterStatementAndJournalTexts) {
    struct Case {
        bool byStart;
        qint64 from, to;
        bool byRecalc;
        qint64 recalc;
        const char* filter;
    };
    // The upper limit is used only when it is above the lower one: 10 to 50.5 gives both bounds,
    // 50 to 10 only the lower. A recalculation value of 0 asks for any non-zero figure, another
    // value for figures above it. The two parts are joined by "or", so an account needs to meet
    // just one.
    const Case cases[] = {
        {true, 0, 0, true, 0, "(`peni_sum`>0) or `peni_recalc`<>0"},
        {true, 1000, 5050, false, 0, "(`peni_sum`>10 and `peni_sum`<50.5)"},
        {true, 5000, 1000, false, 0, "(`peni_sum`>50)"},
        {false, 0, 0, true, -250, "`peni_recalc`>-2.5"},
        {false, 0, 0, false, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PenaltyFilterText(c.byStart, Money(c.from), Money(c.to), c.byRecalc, Money(c.recalc)), c.filter);
    EXPECT_EQ(DefaultPenaltyFilter(), "(`peni_sum`>0 or `peni_recalc`<>0)");
    // Accounts 7 and 9 stand for changed ones: they are added to the filter with "or", so they
    // stay listed even when their new figures no longer match it.
    const sql::Statement list = PenaltyListSql("202408", DefaultPenaltyFilter(), {7, 9}, "code ASC");
    EXPECT_EQ(list.params.value("period"), "202408");
    // The first seven lines are skipped. The left join keeps accounts without a register row for
    // the month, and the period is a bound parameter instead of text in the statement.
    EXPECT_EQ(list.lines.mid(7).join('\n'),
              "left join `reg_accounts` as `reg` on (`acc`.`id`=`reg`.`idowner` and `reg`.`date`=:period)\n"
              "where\n(`peni_sum`>0 or `peni_recalc`<>0)\nor\n`acc`.`id` in(7,9)\norder by code ASC");
    EXPECT_EQ(PenaltyListSql("202408", "", {7}, "code ASC").lines.last(), "order by code ASC")
        << "without a filter every account is listed, the changed ones among them";
    EXPECT_EQ(PenaltyJournalInfo("12", Money(), Money(-1550)), "code=12,SumBefor=0,SumAfter=-15.5");
}

// Working month August 2024; services 1 (takes an opening amount, 100.00 a month), 2 (300.00) and 3 (200.00) are
// charged by their fixed method, each with its register column.
class OpeningPenaltyTest : public ServiceTariffTest {
protected:
    // The order matters: the register columns and rows are created first, then the data module
    // loads tariffs and services for the working date, and last the windows are registered, which
    // makes their commands known to Open.
    OpeningPenaltyTest() {
        QString ra = "alter table `reg_accounts` ";
        // Column names end in the service id, so a service added to this fixture needs its three
        // columns here. The loop builds one alter statement, with a comma before all parts but the
        // first.
        for (int n : {1, 2, 3})
            ra += QStringLiteral("%1add `balance%2` decimal(10,2) not null default 0, add `sum%2` decimal(10,2) not null "
                                 "default 0, add `tarif%2` decimal(12,5) not null default 0")
                      .arg(n == 1 ? "" : ", ")
                      .arg(n);
        // The accounts cover the cases of the calculation: 1 has a total only, 2 a total and an
        // amount for service 1, 3 a charged service without an opening row, 4 neither services nor
        // an opening. In an account's services text the first number is the service and the third
        // its price row.
        Sql({ra, "delete from `services`",
             "insert into `services` (`id`, `name`, `name_short`, `flag_nac`, `flag_ssb`) values "
             "(1, 'Содержание жилья', 'Сод', 1, 1), (2, 'Отопление', 'Отоп', 1, 0), (3, 'Вывоз мусора', 'ТКО', 1, 0)",
             "insert into `price` (`id`, `service`, `measure`, `name`) values (10, 1, 4, 'one'), (11, 2, 4, 'one'), "
             "(12, 3, 4, 'one')",
             "insert into `priceval` (`idowner`, `value`, `date_start`, `date_end`) values "
             "(10, 100, '2024-01-01', '0000-00-00'), (11, 300, '2024-01-01', '0000-00-00'), (12, 200, '2024-01-01', '0000-00-00')",
             "insert into `houses` (`id`, `street`, `home`) values (1, 'Ленина', 3), (2, 'Мира', 10)",
             "insert into `accounts` (`id`, `code`, `last_name`, `first_name`, `addres`, `flat`, `services`) values "
             "(1, '0000000011', 'Иванов', 'Иван', 1, 1, '2,100,11;3,100,12;'), "
             "(2, '0000000012', 'Петров', 'Петр', 1, 2, '1,100,10;2,100,11;'), "
             "(3, '0000000013', 'Сидоров', 'Сидор', 2, 5, '3,100,12;'), "
             "(4, '0000000014', 'Орлов', 'Олег', 2, 6, '')",
             "insert into `balance_start` (`id`, `idowner`, `date`, `sum`, `services`) values "
             "(1, 1, '2024-08-01', -500, ''), (2, 2, '2024-08-01', -500, '1, -100;')",
             // A stale row of the month is overwritten; account 3 has none.
             "insert into `reg_accounts` (`idowner`, `date`, `balance`, `balance2`, `peni_sum`) values (1, '202408', 999, 999, 4.5)"});
        // Mode 0 leaves the sign of an amount as stored. A test that needs the other mode must set
        // it before it opens the window.
        form.SetSetting("setup.balance_mode", 0);
        dm.DefTarifs(dm.Month().WorkDate);
        dm.InitListNacService();
        RegisterBalanceStartWindow(Windows(), dm);
        RegisterPenaltyRecalcWindow(Windows(), dm, dm.Registers());
    }
    // Reads one amount as whole kopecks, rounded so that binary fractions cannot upset an exact
    // comparison. No row at all gives -999999999, which cannot be mistaken for a stored 0.
    qint64 K(const QString& select) {
        auto ds = db.Conn().Open(select);
        const qint64 k = ds->IsEmpty() ? -999999999 : std::llround(ds->AsFloat(0) * 100);
        // Ends the transaction the read may have opened, so that a later read is not tied to its
        // snapshot and no lock on the table is left to block a rename or trigger.
        db.Conn().Commit();
        return k;
    }
    // Gives the August row as total and the balances of services 1 to 3, for example
    // "-500|0|-300|-200;". Each row adds its own group, so a doubled register row would show up in
    // the comparison.
    QString Reg(int account) {
        auto ds = db.Conn().Open(QStringLiteral("select `balance`, `balance1`, `balance2`, `balance3` from `reg_accounts` "
                                                "where `idowner`=%1 and `date`='202408'").arg(account));
        QString out = ds->IsEmpty() ? "<none>" : QString();
        for (ds->First(); !ds->Eof(); ds->Next())
            out += QStringLiteral("%1|%2|%3|%4;").arg(ds->AsString(0), ds->AsString(1), ds->AsString(2), ds->AsString(3));
        db.Conn().Commit();
        return out;
    }
    // Returns the first work window of class W, or nullptr when the command fails or no such
    // window is there, so callers check the pointer with ASSERT before using it.
    template <class W>
    W* Open(const char* command) {
        if (!Windows().Open(command)) return nullptr;
        for (TWorkWindow* w : form.WorkWindows())
            if (auto* found = qobject_cast<W*>(w)) return found;
        return nullptr;
    }
};

TEST_F(OpeningPenaltyTest, ModeOneStoresTheNegatedAmountAndTheServicesAsEntered) {
    form.SetSetting("setup.balance_mode", 1);
    auto* w = Open<TFormBalanceStart>("balancestart");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->Editable());
    EXPECT_EQ(w->Factor(), -1);
    // Account 3 has no opening row yet, so this save has to create one.
    ASSERT_TRUE(w->Accounts().LocateId(3));
    w->SetTotalText("100");
    ASSERT_NE(w->ServiceEdit(1), nullptr);
    EXPECT_FALSE(w->ServiceEdit(1)->isEnabled()) << "account 3 has no service 1 and no amount for it";
    // Setting the text from code works on a disabled field too, and the save takes it over: 30
    // times the factor -1 is stored as -30.
    w->ServiceEdit(1)->setText("30");
    // Forgets earlier messages, so that the count below covers the save alone.
    rec.Clear();
    ASSERT_TRUE(w->SaveOpening());
    EXPECT_EQ(K("select `sum` from `balance_start` where `idowner`=3"), -10000);
    EXPECT_EQ(Value("select `services` from `balance_start` where `idowner`=3"), "1, -30;");
    // The new row is dated the first day of the working month.
    EXPECT_EQ(Value("select date_format(`date`, '%Y-%m-%d') from `balance_start` where `idowner`=3"), "2024-08-01");
    ASSERT_EQ(rec.boxes.size(), 1u) << "the services differ from the total: a warning, and the save goes on";
    EXPECT_TRUE(rec.boxes[0].text.contains("-30")) << rec.boxes[0].text.toStdString();
    EXPECT_EQ(w->Accounts().CurrentId(), 3);
    EXPECT_EQ(w->Accounts().Model()->CellText(w->Accounts().CurrentRow(), 5), "100.00") << "the grid shows the amount as typed";
    EXPECT_EQ(w->TotalText(), "100.00");

    // Mode 0 shows the stored sign and is kept in the settings row.
    w->ModeChange(0);
    // The factor is now 1, so the stored -10000 kopecks appear with their own sign.
    EXPECT_EQ(w->TotalText(), "-100.00");
    // Adding 0 makes MySQL return the column as a number.
    EXPECT_EQ(Value("select `balance_mode`+0 from `setup` where `id`=1"), "0");
    Grab(w, "balance_start.png");

    // A mode the server refuses to store is said once, in the session's words for the table; the window shows the
    // mode chosen.
    Sql({"create trigger `setup_kept` before update on `setup` for each row "
         "signal sqlstate '45000' set message_text = 'forced failure'"});
    rec.Clear();
    w->ModeChange(1);
    // The whole list is compared, so a second message for the same failure would break the test.
    EXPECT_EQ(rec.Texts(), QStringList{Lang("ErrCorTableEntries") + "\"setup\" forced failure"});
    EXPECT_EQ(w->TotalText(), "100.00");
    EXPECT_EQ(Value("select `balance_mode`+0 from `setup` where `id`=1"), "0");
}

TEST_F(OpeningPenaltyTest, CalculationSpreadsEveryAccountInOneTransaction) {
    auto* w = Open<TFormBalanceStart>("balancestart");
    ASSERT_NE(w, nullptr);
    // A failure of the last statement leaves the register as it was, the missing rows not inserted either.
    const QString before = Reg(1) + Reg(2) + Reg(3) + Reg(4);
    TOpeningCalculation failing(dm);
    // Four accounts in batches of two need more than one batch, so the failure also has to undo
    // work from before the last one.
    failing.BatchSize = 2;
    // The hook sees the text of each statement before it runs; the exception takes the place of a
    // server error, here MySQL's lock wait timeout.
    failing.BeforeStatement = [](const QString& s) {
        if (s.startsWith("update `reg_accounts`")) throw sql::Error(1205, "Lock wait timeout exceeded");
    };
    const TOpeningRun failed = failing.Run(w->Services());
    EXPECT_FALSE(failed.Ok);
    EXPECT_EQ(failed.Error, "Lock wait timeout exceeded");
    EXPECT_EQ(Reg(1) + Reg(2) + Reg(3) + Reg(4), before);
    // So does Cancel.
    TOpeningCalculation cancelled(dm);
    // Returning false from the progress callback asks the run to stop.
    cancelled.Progress = [](qint64, qint64) { return false; };
    EXPECT_TRUE(cancelled.Run(w->Services()).Cancelled);
    EXPECT_EQ(Reg(1) + Reg(2) + Reg(3) + Reg(4), before);

    rec.Clear();
    const TOpeningRun run = w->Calculate();
    ASSERT_TRUE(run.Ok) << run.Error.toStdString() << rec.Texts().join('\n').toStdString();
    // Accounts without an opening row count as well.
    EXPECT_EQ(run.Accounts, 4);
    // The charges are 300.00 and 200.00, so -500 splits into -300 and -200; the stale 999 is
    // replaced in both columns that held it.
    EXPECT_EQ(Reg(1), "-500|0|-300|-200;") << "in proportion, over the stale figures";
    EXPECT_EQ(Value("select `peni_sum` from `reg_accounts` where `idowner`=1"), "4.5") << "other columns stay";
    EXPECT_EQ(Reg(2), "-500|-100|-400|0;") << "the entered opening kept, the rest to service 2";
    EXPECT_EQ(Reg(3), "0|0|0|0;") << "no opening row: a register row with zeros";
    EXPECT_EQ(Reg(4), "0|0|0|0;");
    // Account 4 has no charged service, but with nothing to place it needs no note.
    EXPECT_TRUE(run.Notes.isEmpty()) << run.Notes.join('\n').toStdString();
    EXPECT_TRUE(dm.ChangePending());
    EXPECT_EQ(dm.Mark().Table, "accounts");
}

TEST_F(OpeningPenaltyTest, ClosedMonthBalancesMakeTheWindowReadOnlyEvenWhenTheyCancelOut) {
    // The two balances add up to 0, so testing the sum of the closed month would miss them; the
    // rows have to be looked at one by one.
    Sql({"insert into `reg_accounts` (`idowner`, `date`, `balance`) values (1, '202407', 10), (2, '202407', -10)"});
    auto* w = Open<TFormBalanceStart>("balancestart");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->Editable());
    EXPECT_FALSE(w->OkEnabled());
    EXPECT_FALSE(w->CalculationEnabled());
    EXPECT_TRUE(w->ReadOnlyShown());
    // The save and the calculation refuse by themselves, not only through their disabled buttons:
    // account 3 still has no register row afterwards.
    EXPECT_FALSE(w->SaveOpening());
    EXPECT_EQ(w->Calculate().Accounts, 0);
    EXPECT_EQ(Reg(3), "<none>");
    Grab(w, "balance_start_read_only.png");
}

TEST_F(OpeningPenaltyTest, PenaltyChangesAreWrittenWithTheirJournalRows) {
    Sql({"update `reg_accounts` set `peni_recalc`=2 where `idowner`=1"});
    auto* w = Open<TFormPeniReCalc>("penirecalc");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Accounts().RowCount(), 1) << "only account 1 has a penalty";
    // Account 3 is not listed by the filter: show every account, as an empty filter does.
    w->SetFilterBoxes(false, false);
    w->ApplyFilter();
    EXPECT_EQ(w->Filter(), "");
    ASSERT_EQ(w->Accounts().RowCount(), 4);
    ASSERT_TRUE(w->Accounts().LocateId(3));
    EXPECT_FALSE(w->OkEnabled());
    // The text alone is not enough here: ValueChanged is called after it to compare the input with
    // the stored value and set the OK button.
    w->SetRecalcText("-15.5");
    w->ValueChanged();
    EXPECT_TRUE(w->OkEnabled());
    // Without a register row the old value counts as 0, so entering 0 is no change.
    w->SetRecalcText("0");
    w->ValueChanged();
    EXPECT_FALSE(w->OkEnabled()) << "the old value restored";
    w->SetRecalcText("-15.5");
    w->ValueChanged();
    ASSERT_TRUE(w->Save());
    EXPECT_EQ(K("select `peni_recalc` from `reg_accounts` where `idowner`=3 and `date`='202408'"), -1550)
        << "the register row of the month made first";
    EXPECT_EQ(Value("select concat(`func`, '|', `table`, '|', `info`) from `jurop` where `func` in (7, 9)"),
              "7|reg_accounts|code=13,SumBefor=0,SumAfter=-15.5");
    EXPECT_EQ(Value("select count(*) from `jurop` where `func` in (7, 9)"), "1");
    // The saved value is now the one that later input is compared with.
    EXPECT_FALSE(w->OkEnabled());

    // The start of the month: code 9. The changed account stays listed and marked after the default filter is set
    // again only until the filter is applied.
    w->SetFilterBoxes(true, true);
    // The boxes are set but not applied, so the list still holds all four accounts.
    ASSERT_TRUE(w->Accounts().LocateId(1));
    w->SetStartText("12.30");
    w->ValueChanged();
    ASSERT_TRUE(w->Save());
    EXPECT_EQ(Value("select `info` from `jurop` where `func`=9"), "code=11,SumBefor=4.5,SumAfter=12.3");
    // The accounts stand in the order in which they were changed, not by id.
    EXPECT_EQ(w->ChangedAccounts(), (std::vector<qint64>{3, 1}));
    EXPECT_FALSE(w->Accounts().Model()->data(w->Accounts().Model()->index(w->Accounts().CurrentRow(), 0), Qt::DecorationRole).isNull());
    Grab(w, "penalty_recalc.png");
    w->ApplyFilter();
    EXPECT_TRUE(w->ChangedAccounts().empty());
    // Account 1 holds 12.30 and 2, account 3 a recalculation of -15.5. Both match the default
    // filter by their figures, no longer as changed accounts.
    EXPECT_EQ(w->Accounts().RowCount(), 2) << "accounts 1 and 3 now hold penalty figures";

    // A journal row that cannot be written takes the change back with it.
    Sql({"rename table `jurop` to `jurop_gone`"});
    ASSERT_TRUE(w->Accounts().LocateId(1));
    w->SetRecalcText("99");
    w->ValueChanged();
    rec.Clear();
    EXPECT_FALSE(w->Save());
    EXPECT_EQ(K("select `peni_recalc` from `reg_accounts` where `idowner`=1 and `date`='202408'"), 200);
    EXPECT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(w->RecalcText(), "99") << "the input stays";
}

// Both windows on the demo base: the opening balances are read-only while closed months hold balances; with those
// cleared, the Calculation writes every account's total and the service balances add up to it on every account
// (every charged demo service takes an opening amount, so the rest goes to each account's first charged service),
// checked by plain SQL.
TEST(OpeningPenaltyDemo, WindowsOnTheDemoBaseAndTheCalculationAddsUp) {
    testing_support::ScratchDatabase db(testing_support::ScratchDatabase::Empty);
    {
        QFile f(QStringLiteral(BILLING_SOURCE_DIR "/db/demo_db.sql"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        sql::RunScript(db.Conn(), QString::fromUtf8(f.readAll()));
        db.Conn().Commit();
    }
    ScopedMessageRecorder rec;
    TForm1 form;
    SetShell(&form);
    form.SetLanguage("rus");
    TDMform dm(form);
    const auto p = db.Params();
    ASSERT_TRUE(dm.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port));
    form.AttachDataModule(&dm);
    LoadCaptions();
    SetAuthorId(dm, 1);
    form.resize(1300, 760);
    // The working month comes from the demo data, so the test does not depend on the current date.
    // It must be set before the tariffs are loaded for it.
    dm.SetWorkDate(dm.OpenRead({"select `date_calc` from `setup` where `id`=1"})->AsDateTime(0));
    dm.InitOrgServices();
    dm.DefTarifs(dm.Month().WorkDate);
    dm.InitListNacService();
    RegisterBalanceStartWindow(Windows(), dm);
    RegisterPenaltyRecalcWindow(Windows(), dm, dm.Registers());
    const QString month = DateTimeToKey(1, QString(), dm.Month().WorkDate);
    // EXPECT is used because ASSERT cannot stand in a function that returns a value; the callers
    // check the cast pointer instead.
    auto open = [&](const char* command) -> TWorkWindow* {
        EXPECT_TRUE(Windows().Open(command));
        return form.WorkWindows().isEmpty() ? nullptr : form.WorkWindows().last();
    };

    auto* balances = qobject_cast<TFormBalanceStart*>(open("balancestart"));
    ASSERT_NE(balances, nullptr);
    EXPECT_FALSE(balances->Editable()) << "the demo's closed months hold balances";
    EXPECT_EQ(balances->Accounts().RowCount(), db.Conn().Open("select count(*) from accounts")->AsInteger(0));
    GrabPicture(balances, "balance_start_demo.png");
    auto* penalty = qobject_cast<TFormPeniReCalc*>(open("penirecalc"));
    ASSERT_NE(penalty, nullptr);
    penalty->Accounts().SetSort(2, false);
    GrabPicture(penalty, "penalty_recalc_demo.png");
    // Closed windows are deleted later by an event, and no event loop runs here, so those events
    // are sent by hand. Both window pointers are invalid from then on, and balances is assigned
    // anew below.
    form.ActionCloseAllExecute();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Clears the reason for the read-only state: no month but the working one keeps a balance.
    db.Conn().Execute("update `reg_accounts` set `balance`=0 where `date`<>'" + month + "'");
    db.Conn().Execute("delete from `balance_start`");
    // The figures follow from the id, so they vary but repeat on each run. Account 3 gets -(3 *
    // 7919 % 100000) / 100 = -237.57 and, being divisible by 3, an entered -12.34 for service 1.
    // Accounts divisible by 5 get no row, which covers the missing opening.
    db.Conn().Execute("insert into `balance_start` (`idowner`, `date`, `sum`, `services`) select `id`, '" +
                      DateTimeToKey(2, "-", dm.Month().WorkDate).left(10) +
                      "', -((`id` * 7919) % 100000) / 100, if(`id` % 3 = 0, '1, -12.34;', '') from `accounts` where `id` % 5 <> 0");
    // Committed before the window opens, so that the data module's reads can see the new rows.
    db.Conn().Commit();
    balances = qobject_cast<TFormBalanceStart*>(open("balancestart"));
    ASSERT_NE(balances, nullptr);
    ASSERT_TRUE(balances->Editable());
    rec.Clear();
    const TOpeningRun run = balances->Calculate();
    ASSERT_TRUE(run.Ok) << run.Error.toStdString() << rec.Texts().join('\n').toStdString();
    GrabPicture(balances, "balance_start_demo_calculated.png");

    QStringList sum;
    // The service columns come from the data module's list, so the sum follows the demo's
    // services.
    for (int n : dm.Registers().NacServices()) sum << QStringLiteral("r.`balance%1`").arg(n);
    // The left join keeps accounts without an opening, whose total must then be 0. One opening per
    // account was inserted, so no account is counted twice.
    const QString reg = " from `accounts` a join `reg_accounts` r on (r.`idowner`=a.`id` and r.`date`='" + month +
                        "') left join `balance_start` b on (b.`idowner`=a.`id`)";
    auto count = [&](const QString& where) { return db.Conn().Open("select count(*)" + reg + " where " + where)->AsInteger(0); };
    EXPECT_EQ(count("1"), run.Accounts);
    EXPECT_EQ(count("r.`balance`<>ifnull(b.`sum`, 0)"), 0) << "the total of every account";
    // An account whose service balances do not add up to its total is accepted only if the run
    // left a note for it, so the two numbers must agree.
    EXPECT_EQ(count("r.`balance`<>" + sum.join('+')), run.Notes.size()) << run.Notes.join('\n').toStdString();
    ClearCaptions();
    // The shell pointer is global and the form is local to this test, so it is reset before the
    // form is destroyed.
    SetShell(nullptr);
}
