// Payment posting: amounts in kopecks, the account card, the checks of the date and of penalty amounts, a
// payment of several amounts posted in one transaction with its split, journal rows and receipt, a failure that
// leaves nothing behind, and the division dialog.
#include "billing/division_dialog.h"
#include "billing/payment_model.h"
#include "billing/payment_window.h"

#include "common/interface_items.h"
#include "database/dm_fixture.h"
#include "platform/tdatetime.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"
#include "support/author.h"
#include "support/frame_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBrowser>

using frame_test::Grab;
using frame_test::Settle;

namespace {

// ---- amounts, texts and checks

TEST(PaymentAmounts, TypedAmountsAreReadExactlyInKopecks) {
    // An empty text is a valid zero: a blank field means no amount. Point and comma both separate
    // the kopecks, and blanks between thousands are dropped. The largest accepted text is
    // 99999999.99, which is 9999999999 kopecks; 100000000 is refused, and so are a third decimal
    // and an exponent. 0.29 is in the list because 0.29 * 100 in double arithmetic falls just
    // below 29 and would be cut to 28.
    struct Case {
        const char* text;
        bool ok;
        qint64 kopecks;
    } cases[] = {
        {"", true, 0},           {"0", true, 0},          {"123", true, 12300},   {"123.4", true, 12340},
        {"123,45", true, 12345}, {"-20", true, -2000},    {"+7.05", true, 705},   {"1 234 567.89", true, 123456789},
        {".5", true, 50},        {"0.1", true, 10},       {"0.29", true, 29},     {"99999999.99", true, 9999999999},
        {"100000000", false, 0}, {"1.234", false, 0},     {"-", false, 0},        {"1.2.3", false, 0},
        {"12a", false, 0},       {"1e3", false, 0},       {"--1", false, 0},
    };
    for (const Case& c : cases) {
        // The amount starts at -1, a value no accepted case expects, so a parser that returns true
        // for "" or "0" without writing its result is caught. After a refusal the amount is not
        // looked at.
        Money k(-1);
        EXPECT_EQ(payment::ParseAmount(QString::fromUtf8(c.text), k), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(k, Money(c.kopecks)) << c.text;
        }
    }
}

TEST(PaymentTexts, CodesJournalAndChargeLists) {
    EXPECT_EQ(payment::CodeWithoutZeros("0000000123"), "123");
    EXPECT_EQ(payment::CodeWithoutZeros("0000000000"), "0");
    // The journal text uses the shortened code and drops trailing zeros of the sum: 50050 kopecks
    // are written as 500.5, not 500.50.
    EXPECT_EQ(payment::JournalInfo("0000000123", Money(50050), 10), "code=123,sum=500.5,service=10");
    // Service 1 occurs twice in this list, and its first record counts: the answer is 250.50,
    // neither 7 nor the total 257.50.
    EXPECT_EQ(payment::AccountChargeOf(ChargeListOf("1,250.5;2,100;1,7;"), 1), Money(25050));
    // Service -1 asks for the whole list: 250.50 + 100 = 350.50.
    EXPECT_EQ(payment::AccountChargeOf(ChargeListOf("1,250.5;2,100;"), -1), Money(35050));
    // A service that is not in the list has a zero charge, so callers need no separate check for
    // absence.
    EXPECT_EQ(payment::AccountChargeOf(ChargeListOf("1,250.5;"), 3), Money());
    // The calculation's sums are read from their text: a float's text too, and a record that is no number is
    // left out.
    EXPECT_EQ(ChargeListOf("1, 0.1;2,1e1;x,5;3,abc;4,-2.675;"),
              (TChargeList{{1, Money(10)}, {2, Money(1000)}, {4, Money(-268)}}));
}

TEST(PaymentChecks, PenaltyAmounts) {
    using payment::TPenaltyCheck;
    EXPECT_EQ(payment::CheckPenaltyAmount(Money(-1), Money(1550)), TPenaltyCheck::Negative);
    // 1.00 is also greater than a penalty of zero, so this result depends on the order of the
    // checks: the absence of a penalty is found before the two amounts are compared.
    EXPECT_EQ(payment::CheckPenaltyAmount(Money(100), Money()), TPenaltyCheck::NoPenalty);
    // The limit is inclusive and exact to the kopeck: 15.51 against 15.50 is above, and 15.50
    // against 15.50 is accepted.
    EXPECT_EQ(payment::CheckPenaltyAmount(Money(1551), Money(1550)), TPenaltyCheck::AbovePenalty);
    EXPECT_EQ(payment::CheckPenaltyAmount(Money(1550), Money(1550)), TPenaltyCheck::Ok);
}

// PayInsert returns the statement as separate lines plus a map of parameters. The values must
// appear only in the map; the text may hold nothing but column names and placeholders.
TEST(PaymentInsert, EveryValueIsBoundAndTheSplitNamesItsColumns) {
    payment::TPaymentRequest req;
    req.AccountId = "5";
    req.Division = "!1\",";  // a division text that is no SQL stays a value
    req.Date = tdt::EncodeDate(2024, 3, 15);
    req.Time = tdt::EncodeTime(10, 20, 30);
    req.Place = 5;
    const payment::TPaymentLine line{10, "housing", Money(50000)};
    // The parts, 366.67 and 100, make 466.67 and not 500: the builder writes the split it is given
    // and leaves the total to its caller. The insertion time ends in :31 and the payment time in
    // :30, so swapping the two would show in the bound date.
    const payment::TPayInsert ins =
        payment::PayInsert(req, line, {{1, Money(36667), 8}, {2, Money(10000), 7}}, "2024-03-15 10:20:31", 3);
    // The text is compared exactly, blanks and line breaks included. Each part of the split adds a
    // sum and an org column named after its service, and the placeholders must follow in the same
    // order as the columns.
    EXPECT_EQ(ins.Lines.join('\n'),
              "insert into `pay` (\n"
              "`idowner`, `date`, `sum`, `service`, `place`, `subserv`, \n"
              "`sum1`,`org1`,`sum2`,`org2`,\n"
              "`date_ins`, `author`) \n"
              " VALUES (\n"
              ":idowner,:date,:amount,:service,:place,:subserv\n"
              ",:sum1,:org1,:sum2,:org2\n"
              ",:date_ins,:author )");
    EXPECT_EQ(ins.Params.value("idowner").toString(), "5");
    EXPECT_EQ(ins.Params.value("date").toString(), "2024-03-15 10:20:30");
    EXPECT_EQ(ins.Params.value("amount").toString(), "500");
    // The quote and the comma arrive unchanged: the value is neither escaped nor cut, because it
    // never becomes part of the statement text.
    EXPECT_EQ(ins.Params.value("subserv").toString(), "!1\",");
    EXPECT_EQ(ins.Params.value("sum1").toString(), "366.67");
    EXPECT_EQ(ins.Params.value("org2").toInt(), 7);
    EXPECT_EQ(ins.Params.value("author").toInt(), 3);
    // Without a split the column list has no split columns.
    EXPECT_FALSE(payment::PayInsert(req, line, {}, "x", 1).Lines.join(' ').contains("`sum1`"));
}

TEST(PaymentDivision, ResultTextsOfTheDialogsChoices) {
    using payment::TDivisionChoice;
    const QList<int> ids{1, 2, 5};
    struct Case {
        TDivisionChoice choice;
        // Each flag belongs to the service at the same position in ids, so {true, false, true}
        // over 1, 2, 5 gives "1,5,".
        QList<bool> checked;
        bool ok;
        const char* result;
    } cases[] = {
        {TDivisionChoice::AllServices, {true, true, true}, true, "1,2,5,"},
        {TDivisionChoice::OnlyServices, {true, false, true}, true, "1,5,"},
        // "Only these" with nothing checked would mean no restriction at all: refused.
        {TDivisionChoice::OnlyServices, {false, false, false}, false, ""},
        {TDivisionChoice::ExceptServices, {false, true, false}, true, "!2,"},
        // Excepting nothing is every service: no restriction.
        {TDivisionChoice::ExceptServices, {false, false, false}, true, ""},
    };
    for (const Case& c : cases) {
        // The "x" must be gone in every case, the refused one included: there the function returns
        // false and still leaves an empty result.
        QString result = "x";
        EXPECT_EQ(payment::DivisionResult(c.choice, ids, c.checked, result), c.ok) << c.result;
        EXPECT_EQ(result, c.result);
    }
    // The lookup knows the name of service 1 only. The entry 3-4 appears in the caption as it was
    // written, so an entry without a name does not vanish from the text.
    const auto name = [](int id) { return id == 1 ? QStringLiteral("Содержание") : QString(); };
    // An empty division means all services, a leading "!" means all except those listed, and a
    // plain list means only those listed.
    EXPECT_EQ(payment::DivisionCaption("", name), "Все услуги");
    EXPECT_EQ(payment::DivisionCaption("!1,", name), "Кроме: Содержание");
    EXPECT_EQ(payment::DivisionCaption("1,3-4,", name), "Только: Содержание, 3-4");
}

// ---- the window on a scratch base

// Working month March 2024. Account 5 (code 0000000123) owes 300 for rent (1) and 100 for heating (2); in
// February it was charged 200 for rent and 100 for water (3). Service 10 takes payments divided over the
// services, 12 is the penalty service, 20 a payment outside the balance.
class PaymentTest : public DmTest {
protected:
    // Builds the whole scene that the expected numbers of the tests rest on. Changing a balance, a
    // charge or a payment here changes the splits and card totals expected below.
    void SetUp() override {
        dm.SetWorkDate(tdt::EncodeDate(2024, 3, 1));
        dm.ChangeMonth([&](TMonthState& ms) { ms.FirstChargedService = 1; });
        // The captions hold the bare messages. The "!!!" and the quoted names in the expected
        // texts are added by the code that shows them.
        shell.Captions = {{"PersAccNotFount", "лицевой счет не найден"},
                          {"NoAmounts", "Не введены суммы"},
                          {"ErrAddTableEntries", "Ошибка добавления записи в таблицу"},
                          {"Error", "Ошибка"},
                          {"PayDateNoLessCurrentDate", "Дата платежа не может быть раньше рабочего месяца"},
                          {"NotFoundDescReport", "Не найдено описание отчета"},
                          {"MakePayment", "Разноска платежей"},
                          {"PersAcc", "Л/с"},
                          {"PlacePay", "Место оплаты"},
                          {"Date", "Дата"},
                          {"NoServicesChecked", "Отметьте хотя бы одну услугу"},
                          {"AllServices", "Все услуги"},
                          {"OnlyServices", "Только отмеченные услуги"},
                          {"ExceptServices", "Все услуги, кроме отмеченных"},
                          {"Options", "Параметры"},
                          {"DivPayServices", "Разделение платежа по услугам"},
                          {"Ok", "ОК"},
                          {"Cancel", "Отмена"}};
        // Author 3 must come back in the author column of every posted payment and journal row.
        SetAuthorId(dm, 3);
        // The charged services 1, 2, 3 and 12 get their own balance, sum and org columns; 10 and
        // 20 are not charged and have none. The house's list ties service 2 to organisation 7, and
        // the posted rows show services 1, 3 and 12 with organisation 8 from its other entry. The
        // three payments inserted here take ids 1 to 3, which is why the tests select new rows by
        // id > 3.
        Sql({"insert into `services` (`id`, `name`, `flag_nac`, `flag_all`, `flag_on`) values "
             "(1, 'Содержание жилья', 1, 1, 1), (2, 'Отопление', 1, 1, 1), (3, 'Холодная вода', 1, 1, 1)",
             "insert into `services` (`id`, `name`, `flag_nac`, `flag_all`, `flag_pay`, `flag_pen`, `flag_on`) values "
             "(10, 'Оплата ЖКУ', 0, 1, 1, 0, 1), (12, 'Пени', 1, 0, 1, 1, 1), (20, 'Добровольное страхование', 0, 0, 1, 0, 1), "
             "(21, 'Switched off', 0, 1, 1, 0, 0)",
             "alter table `reg_accounts` add `balance1` decimal(12,2) not null default 0, "
             "add `balance2` decimal(12,2) not null default 0, add `balance3` decimal(12,2) not null default 0, "
             "add `balance12` decimal(12,2) not null default 0, add `sum1` decimal(12,2) not null default 0, "
             "add `sum2` decimal(12,2) not null default 0, add `sum3` decimal(12,2) not null default 0, "
             "add `sum12` decimal(12,2) not null default 0",
             "alter table `pay` add `sum1` decimal(10,2) not null default 0, add `org1` int not null default 0, "
             "add `sum2` decimal(10,2) not null default 0, add `org2` int not null default 0, "
             "add `sum3` decimal(10,2) not null default 0, add `org3` int not null default 0, "
             "add `sum12` decimal(10,2) not null default 0, add `org12` int not null default 0",
             "insert into `org` (`id`, `name`) values (7, 'Теплосеть'), (8, 'УК')",
             "insert into `orgpay` (`id`, `parent`, `isfolder`, `name`) values (1, 0, 2, 'Банк'), (5, 0, 2, 'Касса 5')",
             "insert into `houses` (`id`, `street`, `home`, `home_alpha`, `services`) values (1, 'Ленина', 3, 'а', '2,7;999,8;')",
             "insert into `accounts` (`id`, `code`, `addres`, `flat`, `last_name`, `first_name`, `middle_name`, "
             "`num_act`, `space_total`, `space_living`, `services`) values "
             "(5, '0000000123', 1, 12, 'Иванов', 'Иван', 'Иванович', 3, 54.3, 40.1, '1,100,0;2,100,0;3,100,0;'), "
             "(6, '0000000124', 1, 13, 'Петров', 'Петр', 'Петрович', 1, 30, 20, '1,100,0;')",
             "insert into `reg_accounts` (`idowner`, `date`, `balance`, `balance1`, `balance2`, `peni_sum`) "
             "values (5, '202403', -400, -300, -100, 15.5)",
             "insert into `reg_accounts` (`idowner`, `date`, `sum1`, `sum3`) values (5, '202402', 200, 100)",
             "insert into `recalc` (`idowner`, `date`, `service`, `sum`) values (5, '202403', 1, 30), (5, '202403', 2, -10)",
             "insert into `pay` (`idowner`, `date`, `sum`, `service`, `sum1`) values "
             "(5, '2024-03-02 09:00:00', 100, 10, 100), (5, '2024-03-03 09:00:00', 50, 20, 0), "
             "(5, '2024-02-20 09:00:00', 999, 10, 999)",
             "update `setup` set `date_calc`='2024-03-01' where `id`=1"});
        dm.InitListNacService();
        // Both lists end each entry with a comma. Service 12 stands in both, being charged and
        // also the penalty service, and the division dialog offers exactly the four charged ids.
        dm.ChangeMonth([&](TMonthState& ms) { ms.ServiceFlags = TServiceFlags{.Charged = "1,2,3,12,", .Penalty = "12,"}; });
        // All payment options start switched off, so a test that wants a receipt or a fixed place
        // has to turn it on before it opens the window.
        shell.ReplaceSettings({{"pay.typedate", 0}, {"pay.cash", 0}, {"pay.ticket", 0}, {"pay.info", 0}});
        shell.SetCurrentAccountCode("123");
        // The fixed clock supplies the default payment date, the time of day of each payment and
        // its insertion time. Without it the expected rows could not be written as constant texts.
        tdt::SetClock([] { return tdt::EncodeDate(2024, 3, 15) + tdt::EncodeTime(10, 20, 30); });
        RegisterPaymentWindows(Windows(), dm);
        // Stands in for the report window: it keeps the arguments of each call and reports
        // success. The lambda holds a pointer to this fixture, so TearDown has to remove it before
        // the fixture is destroyed.
        Windows().Register(winname::kRunReport, [this](const QVariantMap& args) {
            receipts << args;
            return true;
        });
    }
    void TearDown() override {
        // Only payment windows are closed; other top-level widgets are left alone. Settle then
        // runs before the registrations and hooks are taken away, so that the closing windows
        // finish while these still exist.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TFormEnterPlat*>(w)) w->close();
        Settle();
        Windows().Register("enterpay", nullptr);
        Windows().Register(winname::kRunReport, nullptr);
        // The hook and the clock are global and outlive the fixture. Left set, they would steer
        // the dialogs and dates of whatever test runs next.
        TFormPlatSetupDelete::RunModal = nullptr;
        tdt::SetClock(nullptr);
    }

    // Returns the payment window, or nullptr when there is none, so callers assert on the result
    // before using it. The check inside is an EXPECT because a fatal assertion cannot be used in a
    // function that returns a value.
    TFormEnterPlat* Open() {
        EXPECT_TRUE(Windows().Open("enterpay", {}));
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TFormEnterPlat*>(w); p && p->isVisible()) return p;
        // When no payment window is visible, a hidden one is taken and shown, since grabs and
        // layout need a visible widget.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<TFormEnterPlat*>(w)) {
                p->show();
                return p;
            }
        return nullptr;
    }
    // Reads the first column of the first row, so it suits queries that return a single number.
    qint64 Count(const QString& select) { return db.Conn().Open(select)->AsInteger(0); }
    // The columns of the rows as the server writes them, joined by "|".
    QStringList Rows(const QString& columns, const QString& rest) {
        QStringList out;
        // concat_ws skips NULL but keeps empty texts. An empty subserv therefore shows as "||",
        // while a NULL column would disappear and shift the values after it.
        auto ds = db.Conn().Open("select concat_ws('|', " + columns + ") " + rest);
        for (ds->First(); !ds->Eof(); ds->Next()) out << ds->AsString(0);
        return out;
    }
    // Holds one entry per call of the report window. The fixture object is new for each test, so
    // the list starts empty.
    QList<QVariantMap> receipts;
};

TEST_F(PaymentTest, TheCardShowsTheMonthsFiguresInTotalAndPerService) {
    // ReadCard takes its account data from this open row. The street and house number come from
    // the joined house, because the account stores only the house's id.
    auto acc = dm.OpenRead({"select acc.*, `houses`.`street`, `houses`.`home`, `houses`.`home_alpha` from `accounts` as acc "
                            "left join `houses` on (acc.`addres`=`houses`.`id`) where acc.`id`=5"});
    // The month's charges are passed in as a list and not read from the base: 250 for rent and
    // 100.50 for heating, 350.50 together.
    const payment::TCard c = payment::ReadCard(dm, *acc, ChargeListOf("1,250;2,100.5;"), true);
    EXPECT_EQ(c.PersonName, "Иванов Иван Иванович");
    EXPECT_EQ(c.AddressText, "Ленина 3а");
    // A debt is negative: the account opens the month owing 400.
    EXPECT_EQ(c.Opening, Money(-40000));
    EXPECT_EQ(c.Charges, Money(35050));
    // The recalculations of +30 and -10 are kept apart, both as positive figures, and only their
    // net value of 20 enters the closing balance.
    EXPECT_EQ(c.RecalcPlus, Money(3000));
    EXPECT_EQ(c.RecalcMinus, Money(1000));
    EXPECT_EQ(c.Recalc, Money(2000));
    EXPECT_EQ(c.Paid, Money(10000));  // the payment outside the balance and February's do not count
    // Charges and recalculations deepen the debt and payments reduce it: -400 - 350.50 - 20 + 100
    // = -670.50.
    EXPECT_EQ(c.Closing, Money(-40000 - 35050 - 2000 + 10000));
    // Water has nothing this month: no row.
    ASSERT_EQ(c.Rows.size(), 2u);
    EXPECT_EQ(c.Rows[0].Name, "Содержание жилья");
    // Rent: -300 - 30 - 250 + 100 = -480.00. The 100 is the part that the March payment of service
    // 10 put into sum1.
    EXPECT_EQ(c.Rows[0].Closing, Money(-30000 - 3000 - 25000 + 10000));
    // Heating: -100 + 10 - 100.50 = -190.50, with nothing paid. Together with rent this gives
    // -670.50, the total above.
    EXPECT_EQ(c.Rows[1].Closing, Money(-10000 + 1000 - 10050));
    EXPECT_EQ(c.PenaltyStart, Money(1550));

    QTextDocument doc;
    // The HTML goes through a text document so that the visible words are compared; tags and
    // styling may change without breaking the checks.
    doc.setHtml(payment::CardHtml(c, false, Money()));
    const QString summary = doc.toPlainText();
    for (const char* text : {"ФИО   Иванов Иван Иванович", "Адрес Ленина 3а-12 ( кол - 3 ,площадь общая - 54.3",
                             "400.00", "350.50", "30.00", "10.00", "100.00", "670.50", "Пеня на начало месяца 15.5"})
        EXPECT_TRUE(summary.contains(QString::fromUtf8(text))) << text << "\n" << summary.toStdString();
    // The second form lists the services one by one. The amount passed with it, 52755 kopecks,
    // appears as the sum just posted.
    doc.setHtml(payment::CardHtml(c, true, Money(52755)));
    const QString details = doc.toPlainText();
    for (const char* text : {"записали сумму 527.55", "Итого", "-480.00", "-190.50"})
        EXPECT_TRUE(details.contains(QString::fromUtf8(text))) << text << "\n" << details.toStdString();
}

TEST_F(PaymentTest, ACodeTypedWithoutZerosFindsTheAccountAndAnUnknownOneIsSaid) {
    TFormEnterPlat* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Разноска платежей");
    // The window opens on the current account, 123, and finds the one stored as 0000000123. The
    // short code stays on display.
    EXPECT_EQ(w->AccountCode(), "123");
    EXPECT_EQ(w->Model().Account().Id(), "5");
    EXPECT_TRUE(w->OkEnabled());
    EXPECT_TRUE(w->SummaryText().contains("Иванов Иван Иванович"));
    // One row per switched-on service that takes payments; outside the balance bold, the penalty blue.
    ASSERT_EQ(w->Rows().size(), 3u);
    EXPECT_EQ(w->Rows()[0].Label()->text(), "Оплата ЖКУ");
    EXPECT_EQ(w->Rows()[1].Edit()->toolTip(), payment::kPenaltyHint);
    EXPECT_TRUE(w->Rows()[1].Label()->styleSheet().contains("#0000ff"));
    EXPECT_TRUE(w->Rows()[2].Label()->font().bold());
    EXPECT_EQ(w->Rows()[2].Edit()->toolTip(), payment::kOutsideBalanceHint);
    EXPECT_FALSE(w->Rows()[0].Label()->font().bold());
    // The place list shows the places by name, the first when none was chosen before.
    EXPECT_TRUE(w->PlaceShown());
    EXPECT_EQ(w->PlaceText(), "Банк");
    Grab(w, "payment_window.png");

    // A division chosen for one account must not carry over to the next one, so a value is set
    // first to show that the lookup removes it.
    w->Model().SetDivision("1,");
    w->TypeAccountCode("999");
    EXPECT_TRUE(w->Model().Division().isEmpty());  // every lookup clears the division
    EXPECT_FALSE(w->OkEnabled());
    EXPECT_FALSE(w->Model().Account().Found());
    EXPECT_TRUE(rec.boxes.empty());  // typing says nothing
    // The argument makes the search speak: typing looks the account up silently, and this call
    // shows the message for the same unknown code.
    w->FindAccount(true);
    EXPECT_EQ(rec.Texts(), QStringList{"\"999\" лицевой счет не найден!!!"});
    EXPECT_FALSE(w->BitBtnOkClick());
    EXPECT_EQ(Count("select count(*) from `pay`"), 3);
}

TEST_F(PaymentTest, ThreeAmountsPostThreeSplitRowsWithJournalRowsAndOneReceipt) {
    // The stored alias is lower case and the setting is "Ticket". The report is found all the
    // same, and the setting's own spelling is passed on to it.
    Sql({"insert into `reports` (`alias`, `name`) values ('ticket', 'Квитанция')"});
    shell.SetSetting("pay.ticket", 1);
    shell.SetSetting("pay.report", "Ticket");
    TFormEnterPlat* w = Open();
    ASSERT_NE(w, nullptr);
    // The place is chosen by name, but the payment stores its id, 5.
    w->ChoosePlace("Касса 5");
    w->SetAmount(10, "500");
    w->SetAmount(12, "15,5");
    w->SetAmount(20, "12.05");
    ASSERT_TRUE(w->BitBtnOkClick()) << rec.Texts().join('\n').toStdString();
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join('\n').toStdString();

    // The debts of 300 and 100 take 400 of the 500. The remaining 100 follows February's charges
    // of 200 and 100, giving 66.67 to rent and 33.33 to water. Rent thus gets 366.67, and 366.67 +
    // 100.00 + 33.33 is again exactly 500.00.
    EXPECT_EQ(Rows("`idowner`, `date`, `sum`, `service`, `place`, `subserv`, `sum1`, `org1`, `sum2`, `org2`, "
                   "`sum3`, `org3`, `sum12`, `org12`, `date_ins`, `author`",
                   "from `pay` where `id`>3 order by `id`"),
              (QStringList{
                  // 500 pays the debts (300 and 100) and then goes by February's charges (2/3 and 1/3 of 100).
                  "5|2024-03-15 10:20:30|500.00|10|5||366.67|8|100.00|7|33.33|8|0.00|0|2024-03-15 10:20:30|3",
                  // The penalty service takes its amount itself.
                  "5|2024-03-15 10:20:30|15.50|12|5||0.00|0|0.00|0|0.00|0|15.50|8|2024-03-15 10:20:30|3",
                  // A payment outside the balance is not divided.
                  "5|2024-03-15 10:20:30|12.05|20|5||0.00|0|0.00|0|0.00|0|0.00|0|2024-03-15 10:20:30|3"}));
    // Each journal row's idowner is the id of its payment, so the new payments lead to exactly the
    // journal rows they produced.
    const QString ids = "(select `id` from `pay` where `id`>3)";
    EXPECT_EQ(Rows("`func`, `table`, `info`, `date_month`, `author`",
                   "from `jurop` where `idowner` in " + ids + " order by `id`"),
              (QStringList{"4|pay|code=123,sum=500,service=10|202403|3", "4|pay|code=123,sum=15.5,service=12|202403|3",
                           "4|pay|code=123,sum=12.05,service=20|202403|3"}));
    EXPECT_EQ(Count("select count(*) from `jurop` j join `pay` p on p.`id`=j.`idowner` where j.`func`=4"), 3);

    // One receipt with three lines of names and of amounts, the total in words, the house of the account.
    ASSERT_EQ(receipts.size(), 1);
    const TExecute exec = receipts[0].value("Execute").value<TExecute>();
    EXPECT_EQ(exec.ObjectAlias, "Ticket");
    EXPECT_EQ(exec.Dialog, "no");
    // The account by its stored code: the report finds accounts by the code as stored, zeros and all.
    EXPECT_EQ(receipts[0].value("Account").toString(), "0000000123");
    EXPECT_EQ(receipts[0].value("House").toInt(), 1);
    const TPaymentReceipt receipt = receipts[0].value("Receipt").value<TPaymentReceipt>();
    EXPECT_EQ(receipt.NamesText(), "Оплата ЖКУ\rПени\rДобровольное страхование");
    // Amounts are padded with blanks to twelve characters and separated by a carriage return, in
    // the same order as the names, so that both columns of the receipt stay level.
    EXPECT_EQ(receipt.AmountsText(), "500.00      \r15.50       \r12.05       ");
    // The total in words is 500 + 15.50 + 12.05 = 527.55.
    EXPECT_EQ(receipt.WordsText(), "Пятьсот двадцать семь рублей 55 копеек");
    EXPECT_EQ(receipt.Holder, "Иванов Иван Иванович");

    // The amounts are cleared, the card shows what was posted and the list windows learn of the change.
    for (const auto& r : w->Rows()) EXPECT_EQ(r.Edit()->text(), "0.00");
    EXPECT_TRUE(w->SummaryText().contains("записали сумму 527.55"));
    EXPECT_TRUE(dm.ChangePending());
    EXPECT_EQ(dm.Mark().Table, "pay");
    Grab(w, "payment_window_posted.png");
}

TEST_F(PaymentTest, AFailureAtTheSecondInsertLeavesNothingAndKeepsTheAmounts) {
    // The trigger refuses only service 12, the second of the three rows. The row for service 10
    // has already been accepted by then, so an unchanged count proves that it was rolled back and
    // not merely never tried.
    Sql({"insert into `reports` (`alias`, `name`) values ('ticket', 'Квитанция')",
         "create trigger `pay_refuse_penalty` before insert on `pay` for each row "
         "begin if new.`service`=12 then signal sqlstate '45000' set message_text='penalty refused'; end if; end"});
    shell.SetSetting("pay.ticket", 1);
    shell.SetSetting("pay.report", "ticket");
    TFormEnterPlat* w = Open();
    ASSERT_NE(w, nullptr);
    w->SetAmount(10, "500");
    w->SetAmount(12, "15.5");
    w->SetAmount(20, "12.05");
    // The journal is counted after the window is open, so that only rows added by the posting
    // could change the number.
    const qint64 journal = Count("select count(*) from `jurop`");
    EXPECT_FALSE(w->BitBtnOkClick());
    EXPECT_EQ(Count("select count(*) from `pay`"), 3);  // the fixture's rows only
    EXPECT_EQ(Count("select count(*) from `jurop`"), journal);
    EXPECT_TRUE(receipts.isEmpty());
    ASSERT_EQ(rec.boxes.size(), 1u);
    // The message carries the server's own text and, on a second line, the service and amount that
    // failed, so the user knows which of the three to look at.
    EXPECT_EQ(rec.boxes[0].text, "Ошибка добавления записи в таблицу \"Pay\". Ошибка penalty refused\nПени 15.50");
    // The texts stay as typed, "500" and not "500.00", and the payment can be repeated without
    // entering it again.
    EXPECT_EQ(w->AmountEdit(10)->text(), "500");
    EXPECT_EQ(w->AmountEdit(12)->text(), "15.5");
    EXPECT_FALSE(dm.ChangePending());

    // The same payment goes through once the cause is gone, and the ids read are those of its own rows.
    Sql({"drop trigger `pay_refuse_penalty`"});
    rec.Clear();
    ASSERT_TRUE(w->BitBtnOkClick()) << rec.Texts().join('\n').toStdString();
    EXPECT_EQ(Count("select count(*) from `pay`"), 6);
    EXPECT_EQ(Count("select count(*) from `jurop` j join `pay` p on p.`id`=j.`idowner` and j.`table`='pay'"), 3);
    EXPECT_EQ(receipts.size(), 1);
}

TEST_F(PaymentTest, AFixedPlaceANegativeCorrectionAndADivision) {
    // A place fixed in the settings hides the place list, and its id goes straight into the
    // payment.
    shell.SetSetting("pay.cash", 5);
    shell.SetSetting("pay.ticket", 1);
    shell.SetSetting("pay.report", "absent");
    TFormEnterPlat* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->PlaceShown());
    // Rent excluded: the correction goes over heating and water only.
    TFormPlatSetupDelete::RunModal = [](TFormPlatSetupDelete& d) {
        d.SetChoice(2);
        d.SetChecked(0, true);
        Grab(&d, "payment_division_dialog.png");
        d.BitBtnOkClick();
        return d.result();
    };
    w->BitBtnSubServClick();
    EXPECT_EQ(w->Model().Division(), "!1,");
    EXPECT_EQ(w->DivisionText(), "Кроме: Содержание жилья");
    // A negative amount is divided as well: -100 and -50 make -150, and the excluded rent gets
    // nothing.
    w->SetAmount(10, "-150");
    ASSERT_TRUE(w->BitBtnOkClick());
    EXPECT_EQ(Rows("`sum`, `place`, `subserv`, `sum1`, `sum2`, `sum3`", "from `pay` where `id`>3"),
              QStringList{"-150.00|5|!1,|0.00|-100.00|-50.00"});
    // The receipt is prepared even though its report is missing. A negative total starts with
    // "Минус", and whole roubles are written without kopecks.
    EXPECT_EQ(w->Model().LastPosting().Receipt.WordsText(), "Минус сто пятьдесят рублей");
    // The receipt report does not exist: said, and the payment stays posted.
    EXPECT_EQ(rec.Texts(), QStringList{"Не найдено описание отчета"});
    EXPECT_TRUE(receipts.isEmpty());
}

TEST_F(PaymentTest, DateAndPenaltyChecksAndNoAmounts) {
    TFormEnterPlat* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->BitBtnOkClick());
    EXPECT_EQ(rec.Texts(), QStringList{"Не введены суммы!!!"});

    // A date before the working month is refused on leaving the field and at OK; a later one is accepted.
    rec.Clear();
    // The last day of February is one day before the working month, the closest date that must
    // still be refused.
    w->TypeDate("29.02.2024");
    EXPECT_FALSE(w->DateEdit1Exit());
    w->SetAmount(10, "100");
    EXPECT_FALSE(w->BitBtnOkClick());
    // The same message comes twice, once from leaving the field and once from OK: pressing OK
    // repeats the check and does not rely on the field having been left.
    EXPECT_EQ(rec.Texts(), (QStringList{"Дата платежа не может быть раньше рабочего месяца!!!",
                                        "Дата платежа не может быть раньше рабочего месяца!!!"}));
    w->TypeDate("05.04.2024");
    EXPECT_TRUE(w->DateEdit1Exit());
    // A zero counts as no amount, so from here on only the penalty can produce a payment.
    w->SetAmount(10, "0");

    // Penalty amounts: below 0 refused, above the penalty of 15.50 only warned.
    rec.Clear();
    QLineEdit* penalty = w->AmountEdit(12);
    penalty->setText("-5");
    EXPECT_FALSE(w->EditOneExit(penalty));
    EXPECT_FALSE(w->BitBtnOkClick());
    // 20 exceeds the penalty of 15.50, but the field may be left: the excess is only pointed out
    // and the user decides.
    penalty->setText("20");
    EXPECT_TRUE(w->EditOneExit(penalty));
    EXPECT_EQ(rec.Texts(), (QStringList{"Сумма \"Оплачено пени\" не может быть <0", "Сумма \"Оплачено пени\" не может быть <0",
                                        "Введенная Вами сумма 20\rбольше, чем сумма пени = 15.5"}));
    EXPECT_EQ(Count("select count(*) from `pay`"), 3);
    // A date after the working month asks first, No by default: nothing is written until Yes.
    const QString question = "Дата платежа 05.04.2024 позже рабочего месяца 03.2024. Записать платеж с этой датой?";
    // With mrNone no answer is queued, so the question falls back to its default button; the
    // second pass answers No explicitly. Both must leave the base untouched.
    for (const int answer : {int(mrNone), int(mrNo)}) {
        rec.Clear();
        if (answer != mrNone) rec.answers = {answer};
        EXPECT_FALSE(w->BitBtnOkClick());
        // Only the question about the date appears. The warning that 20 exceeds the penalty was
        // given on leaving the field and is not repeated at OK.
        EXPECT_EQ(rec.Texts(), QStringList{question});
        EXPECT_EQ(Count("select count(*) from `pay`"), 3);
        EXPECT_EQ(penalty->text(), "20.00") << "the amounts stay";
    }
    rec.Clear();
    rec.answers = {mrYes};
    ASSERT_TRUE(w->BitBtnOkClick());
    // The typed date is joined with the clock's time of day. One row shows that the zeroed amount
    // of service 10 was not posted.
    EXPECT_EQ(Rows("`date`, `sum`", "from `pay` where `id`>3"), QStringList{"2024-04-05 10:20:30|20.00"});
    // A date in the working month asks nothing.
    EXPECT_TRUE(payment::DateAfterMonthQuestion(dm.Month().WorkDate, "31.03.2024").isEmpty());
    EXPECT_TRUE(payment::DateAfterMonthQuestion(dm.Month().WorkDate, "01.03.2024").isEmpty());
    EXPECT_EQ(payment::DateAfterMonthQuestion(dm.Month().WorkDate, "15.06.2030"),
              "Дата платежа 15.06.2030 позже рабочего месяца 03.2024. Записать платеж с этой датой?");

    // An account without a penalty takes no penalty payment.
    rec.Clear();
    // Account 124 has no register row for March and therefore no penalty, so even 5 is refused
    // here, where the first account only got a warning above its limit.
    w->TypeAccountCode("124");
    penalty->setText("5");
    EXPECT_FALSE(w->EditOneExit(penalty));
    EXPECT_FALSE(w->BitBtnOkClick());
    EXPECT_EQ(rec.Texts().first(), "На данном лицевом пеня отсутствует");
}

// Another workstation closed March while this one still shows it: the posting reads the base's month in its own
// transaction and is refused with the date's message, nothing written, and the workstation takes the base's month
// (its title and status bar show April); a date in the base's month goes through.
TEST_F(PaymentTest, APaymentDatedInAMonthTheBaseHasClosedIsRefused) {
    // Only the base is moved to April. The month held in memory stays March, so the window's
    // default date of 15.03.2024 still passes the check made on the workstation.
    Sql({"update `setup` set `date_calc`='2024-04-01' where `id`=1"});
    TFormEnterPlat* w = Open();
    ASSERT_NE(w, nullptr);
    w->SetAmount(10, "100");
    const qint64 journal = Count("select count(*) from `jurop`");
    EXPECT_FALSE(w->BitBtnOkClick());
    EXPECT_EQ(rec.Texts(), QStringList{"Дата платежа не может быть раньше рабочего месяца!!!"});
    EXPECT_EQ(Count("select count(*) from `pay`"), 3);
    EXPECT_EQ(Count("select count(*) from `jurop`"), journal);
    EXPECT_EQ(w->AmountEdit(10)->text(), "100");
    // The refusal also moves the month in memory to April, so the next attempt is judged by the
    // same month as the base.
    EXPECT_EQ(dm.Month().WorkDate, tdt::EncodeDate(2024, 4, 1));
    rec.Clear();
    w->TypeDate("01.04.2024");
    rec.answers = {mrYes};
    ASSERT_TRUE(w->BitBtnOkClick()) << rec.Texts().join('\n').toStdString();
    EXPECT_EQ(Rows("`date`, `sum`", "from `pay` where `id`>3"), QStringList{"2024-04-01 10:20:30|100.00"});
}

// Amounts past what `pay`.`sum` holds: every key stays in the field, OK is refused with the service and the limits,
// and nothing is written.
TEST_F(PaymentTest, AnAmountPastItsColumnIsRefusedByTheServicesName) {
    TFormEnterPlat* w = Open();
    ASSERT_NE(w, nullptr);
    // Each value lies outside the range on one side or the other; the second is just one kopeck
    // above the largest accepted amount.
    for (const char* typed : {"99999999999", "100000000", "-100000000.5"}) {
        SCOPED_TRACE(typed);
        rec.Clear();
        w->SetAmount(10, typed);
        EXPECT_EQ(w->AmountEdit(10)->text(), typed);
        EXPECT_FALSE(w->BitBtnOkClick());
        ASSERT_EQ(rec.boxes.size(), 1u) << rec.Texts().join('\n').toStdString();
        // The beginning and the end of the message are compared separately, because the service's
        // name stands between them.
        EXPECT_TRUE(rec.boxes[0].text.startsWith("Поле \"")) << rec.boxes[0].text.toStdString();
        EXPECT_TRUE(rec.boxes[0].text.endsWith("\" вмещает числа от -99999999.99 до 99999999.99"))
            << rec.boxes[0].text.toStdString();
        EXPECT_EQ(Count("select count(*) from `pay`"), 3);
    }
    // A text that is no number gets the caller's general message, while a readable number with too
    // many decimals gets one that names the field and the limit.
    EXPECT_EQ(payment::AmountRefusal("Вода", "12a", "WrongAmount"), "WrongAmount");
    EXPECT_EQ(payment::AmountRefusal("Вода", "1.234", "WrongAmount"),
              "Поле \"Вода\" вмещает не больше 2 знаков после запятой");
}

TEST_F(PaymentTest, EveryPayingServiceGetsARowAndTheRowsScroll) {
    QStringList values;
    // Ids 100 to 159 add 60 services to the fixture's three paying ones, which gives the 63 rows
    // expected below.
    for (int id = 100; id < 160; ++id) values << QStringLiteral("(%1, 'Услуга %1', 1, 1, 1)").arg(id);
    db.Conn().Execute("insert into `services` (`id`, `name`, `flag_all`, `flag_pay`, `flag_on`) values " + values.join(','));
    db.Conn().Commit();
    TFormEnterPlat* w = Open();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->Rows().size(), 63u);
    // The edit fields are numbered by row, starting from 1, and not by service id: the last one is
    // Edit63 although its service is 159.
    EXPECT_EQ(w->Rows().back().Edit()->objectName(), "Edit63");
    w->resize(820, 520);
    Settle();
    EXPECT_TRUE(w->AmountsScroll());
    // Service 159 is in the last row, so the amount is taken from a field that lies beyond the
    // small window's first screenful.
    w->SetAmount(159, "1");
    ASSERT_TRUE(w->BitBtnOkClick());
    EXPECT_EQ(Count("select count(*) from `pay` where `service`=159"), 1);
    Grab(w, "payment_window_many_services.png");
}

TEST_F(PaymentTest, TheDivisionDialogRefusesOnlyWithNothingCheckedAndCancelClears) {
    TFormPlatSetupDelete d(dm);
    // The starting text is neither empty nor a valid division, so a dialog that leaves its
    // argument alone would be noticed.
    QString division = "unchanged";
    TFormPlatSetupDelete::RunModal = [](TFormPlatSetupDelete& dialog) {
        // Charged services, all checked, "all services" chosen.
        EXPECT_EQ(dialog.ServiceIds(), (QList<int>{1, 2, 3, 12}));
        EXPECT_EQ(dialog.Choice(), 0);
        dialog.SetChoice(1);
        // The indexes run over the four ids above. Unchecking all of them creates the one state
        // that "only these" must refuse.
        for (int i = 0; i < 4; ++i) dialog.SetChecked(i, false);
        dialog.BitBtnOkClick();
        EXPECT_TRUE(dialog.isVisible() || dialog.result() == 0);  // not accepted
        // Indexes 1 and 2 are services 2 and 3. The same dialog goes on after the refusal, so the
        // user can correct the choice without starting again.
        dialog.SetChecked(1, true);
        dialog.SetChecked(2, true);
        dialog.BitBtnOkClick();
        return dialog.result();
    };
    EXPECT_TRUE(d.Execute(division));
    EXPECT_EQ(division, "2,3,");
    EXPECT_EQ(rec.Texts(), QStringList{"Отметьте хотя бы одну услугу!!!"});
    // Returns a rejection without touching the dialog, as when the user cancels at once.
    TFormPlatSetupDelete::RunModal = [](TFormPlatSetupDelete&) { return int(QDialog::Rejected); };
    EXPECT_FALSE(d.Execute(division));
    // The division "2,3," from the first run is cleared by the cancel. An empty division stands
    // for all services, so cancelling removes the restriction and does not keep the previous one.
    EXPECT_EQ(division, "");
}

}  // namespace
