/*
 * Checks bulk changes to the service lists of many accounts, from the text rule on one list up to
 * the window that starts a run. The first tests call the plain functions without a database: a
 * change applied to one list, the condition for OK, and the query and message texts. The fixture
 * then fills a small database, and the later tests either drive the window through its setters and
 * OkClick or call TBulkServicesRun directly. Results are read back from the accounts table, so
 * what counts is the text stored there. The steps inside a test build on each other, since a later
 * run starts from the lists an earlier one wrote.
 */
#include "billing/bulk_services_window.h"

#include "common/convert_error.h"
#include "service_tariff_fixture.h"
#include "shell/window_factory.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

namespace {

using F = TBulkFunction;

// Builds a change in one expression, with zeros for what a case leaves out. The second pair
// depends on the function: for Add it is a condition the account must meet, for Replace it is the
// new service and its tariff. Sort uses only the order. A zero tariff matches any tariff in a
// search, but Add writes it as it is, giving "5,100,0;".
TBulkChange Change(F f, int s1, int t1 = 0, int s2 = 0, int t2 = 0, std::vector<int> order = {}) {
    TBulkChange c;
    c.Function = f;
    c.Service1 = s1;
    c.Tariff1 = t1;
    c.Service2 = s2;
    c.Tariff2 = t2;
    c.SortOrder = std::move(order);
    return c;
}

}  // namespace

// A table of (services text, function, service, tariff, service 2, tariff 2) to the new text; the same text means
// the account is left as it is.
TEST(BulkServiceChanges, EachFunctionOnOneAccountsList) {
    struct Case {
        const char* what;
        const char* before;
        TBulkChange change;
        const char* after;
    };
    // An entry is service, percent, tariff and a semicolon, so "5,100,30;" is service 5 at 100
    // percent on tariff 30. Add looks at the service alone: an account with 5 on tariff 31 does
    // not get a second entry for tariff 30. Replace and Delete touch one entry per call, the first
    // that matches, and Replace puts the new entry in the same position.
    const Case cases[] = {
        {"add to a list without the service", "1,100,12;", Change(F::Add, 5, 30), "1,100,12;5,100,30;"},
        {"add to an empty list", "", Change(F::Add, 5, 30), "5,100,30;"},
        {"add without a tariff", "1,100,12;", Change(F::Add, 5), "1,100,12;5,100,0;"},
        {"add where the service is there with another tariff", "5,100,31;", Change(F::Add, 5, 30), "5,100,31;"},
        {"add with a condition service the account lacks", "1,100,12;", Change(F::Add, 5, 30, 2), "1,100,12;"},
        {"add with a condition service the account has", "1,100,12;2,100,7;", Change(F::Add, 5, 30, 2),
         "1,100,12;2,100,7;5,100,30;"},
        {"add with the condition's tariff not matching", "2,100,7;", Change(F::Add, 5, 30, 2, 8), "2,100,7;"},
        {"add with the condition's tariff matching", "2,100,7;", Change(F::Add, 5, 30, 2, 7), "2,100,7;5,100,30;"},
        {"replace without a tariff takes the first entry of the service", "1,100,12;5,100,31;5,100,32;",
         Change(F::Replace, 5, 0, 6, 40), "1,100,12;6,100,40;5,100,32;"},
        {"replace with a tariff takes the entry of that tariff", "5,100,31;5,100,32;", Change(F::Replace, 5, 32, 6, 40),
         "5,100,31;6,100,40;"},
        {"replace of a service the account lacks", "1,100,12;", Change(F::Replace, 5, 0, 6, 40), "1,100,12;"},
        {"replace keeps another entry's percent", "1,50,12;5,100,31;", Change(F::Replace, 5, 0, 6, 40),
         "1,50,12;6,100,40;"},
        {"delete of a service present twice removes the first", "5,100,31;1,100,12;5,100,32;", Change(F::Delete, 5),
         "1,100,12;5,100,32;"},
        {"delete with a tariff", "5,100,31;5,100,32;", Change(F::Delete, 5, 32), "5,100,31;"},
        {"delete with a tariff the account lacks", "5,100,31;", Change(F::Delete, 5, 32), "5,100,31;"},
        {"sort keeps unlisted entries after the sorted ones", "9,100,1;5,100,2;8,100,3;1,100,4;",
         Change(F::Sort, 0, 0, 0, 0, {1, 5, 7}), "1,100,4;5,100,2;9,100,1;8,100,3;"},
        {"sort moves only the first entry of a service", "5,100,2;1,100,4;5,100,9;", Change(F::Sort, 0, 0, 0, 0, {1, 5}),
         "1,100,4;5,100,2;5,100,9;"},
        {"sort with an empty order", "9,100,1;5,100,2;", Change(F::Sort, 0), "9,100,1;5,100,2;"},
        {"a list without its last semicolon is written whole", "1,100,12", Change(F::Add, 5, 30), "1,100,12;5,100,30;"},
    };
    for (const Case& c : cases) {
        // The result starts as the old text, so a case without a change passes whether the
        // function leaves the output alone or writes the same text into it.
        QString result = QString::fromUtf8(c.before);
        const bool changed = ApplyBulkChange(c.change, QString::fromUtf8(c.before), result);
        EXPECT_EQ(result, QString::fromUtf8(c.after)) << c.what;
        // The return value has to agree with the texts: true exactly when the new list differs
        // from the old one.
        EXPECT_EQ(changed, QString::fromUtf8(c.after) != QString::fromUtf8(c.before)) << c.what;
    }
    QString out;
    // The second entry "x" is not three numbers, so the list is rejected with an exception instead
    // of being rewritten with the bad part dropped.
    EXPECT_THROW(ApplyBulkChange(Change(F::Add, 5, 30), "1,100;x", out), EConvertError);
}

TEST(BulkServiceChanges, WhenOkMayRunAndTheTextsOfTheRun) {
    EXPECT_FALSE(BulkOkEnabled(Change(F::None, 5)));
    EXPECT_FALSE(BulkOkEnabled(Change(F::Add, 0)));
    EXPECT_TRUE(BulkOkEnabled(Change(F::Add, 5)));
    EXPECT_TRUE(BulkOkEnabled(Change(F::Delete, 5)));
    EXPECT_FALSE(BulkOkEnabled(Change(F::Replace, 5, 0, 6, 0))) << "the new service needs its tariff";
    EXPECT_TRUE(BulkOkEnabled(Change(F::Replace, 5, 0, 6, 40)));
    // Sort needs no service, but an empty order would leave every list as it is, so OK stays
    // disabled until one service is listed.
    EXPECT_FALSE(BulkOkEnabled(Change(F::Sort, 0)));
    EXPECT_TRUE(BulkOkEnabled(Change(F::Sort, 0, 0, 0, 0, {3})));

    EXPECT_EQ(SortOrderText({1, 2, 5}), "1,2,5,");
    EXPECT_EQ(BulkDoneText(F::Add, 4, 3), "Выполнено. Обработано 4 л/с. Добавлено услуг 3");
    EXPECT_EQ(BulkDoneText(F::Replace, 4, 1), "Выполнено. Обработано 4 л/с. Заменено услуг 1");
    EXPECT_EQ(BulkDoneText(F::Delete, 4, 0), "Выполнено. Обработано 4 л/с. Удалено услуг 0");
    // For a sort the text stops after the number of accounts, trailing space included, and the
    // count of changes passed in (2) does not appear.
    EXPECT_EQ(BulkDoneText(F::Sort, 4, 2), "Выполнено. Обработано 4 л/с. ");

    EXPECT_EQ(BulkAccountsLines({}).join('\n'),
              "select `accounts`.`id`, `accounts`.`code`, `accounts`.`services` from `accounts`\n"
              "left join `houses` on (`accounts`.`addres` = `houses`.`Id`) \n"
              "left join `sector` on (`houses`.`sector1` = `sector`.`id`) \n"
              "order by `accounts`.`id`")
        << "an empty key selection reads every account";
    // The brackets around the key selection matter: "and" binds tighter than "or" in SQL, so
    // without them the id filter would apply to address 9 only and every account at address 5
    // would be read.
    EXPECT_TRUE(BulkAccountsLines({"accounts.addres=5 or accounts.addres=9", {3, 4}})
                    .contains("where (accounts.addres=5 or accounts.addres=9) and `accounts`.`id` in (3,4)"));
    // With a limit of 2, the heading still counts all three failures, two are listed and the rest
    // becomes "1 more". The second account has an empty code, so its id stands in for it.
    EXPECT_EQ(BulkFailuresText({{1, "0001", "a"}, {2, "", "b"}, {3, "0003", "c"}}, 2),
              "Не изменены л/с: 3\n0001: a\n2: b\n... и еще 1");
}

// Gives each window test the same small set of services, prices, houses and accounts. Accounts 101
// and 102 are in house 5 of sector 1, 103 and 104 in house 9 of sector 2, so a choice by sector or
// by house splits them two and two.
class BulkServicesWindow : public ServiceTariffTest {
protected:
    BulkServicesWindow() {
        AddService(1, "Содержание жилья", true);
        AddService(2, "Текущий ремонт", true);
        AddService(5, "Холодное водоснабжение", true);
        AddService(6, "Водоотведение", true);
        AddService(9, "Старая услуга", false);
        // The rows cover the edge cases: price 30 changes value in the middle of August 2024,
        // price 41 has no value after 2023, service 2 has no price at all, and account 103 has an
        // empty list.
        Sql({"insert into `price` (`id`, `service`, `alias`, `code`, `name`) values "
             "(30, 5, 'HV', 'HV', 'ХВС по норме'), (31, 5, 'HV_PU', 'HV_PU', 'ХВС по счетчику'), "
             "(40, 6, 'VO', 'VO', 'Водоотведение'), (41, 6, 'VO_OLD', 'VO_OLD', 'Водоотведение без значения')",
             "insert into `priceval` (`idowner`, `value`, `date_start`, `date_end`) values "
             "(30, 25.5, '2024-01-01', '2024-08-15'), (30, 27.25, '2024-08-16', '0000-00-00'), "
             "(31, 30, '2024-01-01', '0000-00-00'), (40, 18.4, '2024-01-01', '0000-00-00'), "
             "(41, 11, '2023-01-01', '2023-12-31')",
             "insert into `sector` (`id`, `name`, `isfolder`, `parent`) values (1, 'Северный', 2, 0), (2, 'Южный', 2, 0)",
             "insert into `houses` (`id`, `street`, `home`, `sector1`) values (5, 'Ленина', 3, 1), (9, 'Мира', 10, 2)",
             "insert into `accounts` (`id`, `code`, `addres`, `services`) values "
             "(101, '0101', 5, '1,100,12;'), (102, '0102', 5, '1,100,12;5,100,31;'), (103, '0103', 9, ''), "
             "(104, '0104', 9, '2,100,7;1,100,12;')"});
    }
    QString Services(int id) { return Value(QStringLiteral("select `services` from `accounts` where `id`=%1").arg(id)); }
    // Registers the window before opening it by name. The result is null if opening fails or the
    // first work window is of another type, so callers assert on it before use.
    TFormTools* Open() {
        RegisterBulkServices(Windows(), dm);
        if (!Windows().Open("tools")) return nullptr;
        return qobject_cast<TFormTools*>(form.WorkWindows().value(0));
    }
};

TEST_F(BulkServicesWindow, TheTariffsOfAServiceAreOfferedByTheirPriceIdEachOnce) {
    // Both values of price 30 touch August: 25.5 runs to the 15th and 27.25 starts on the 16th. A
    // plain join would return the tariff twice; here it must come back once, with the later value.
    const std::vector<TTariffChoice> hv = ReadServiceTariffs(dm, 5, "2024-08").Value();
    ASSERT_EQ(hv.size(), 2u);
    EXPECT_EQ(hv[0].PriceId, 30);
    EXPECT_EQ(hv[0].Text, "27.25000 ¦ ХВС по норме") << "the value starting in the month, once";
    EXPECT_EQ(hv[1].PriceId, 31);
    const std::vector<TTariffChoice> vo = ReadServiceTariffs(dm, 6, "2024-08").Value();
    ASSERT_EQ(vo.size(), 2u);
    EXPECT_EQ(vo[1].PriceId, 41) << "a tariff without a value in the month keeps its id";
    EXPECT_EQ(vo[1].Text, "0.00000 ¦ Водоотведение без значения");
}

TEST_F(BulkServicesWindow, AddingWithAnEmptyKeySelectionReachesEveryAccountInOneRun) {
    TFormTools* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Групповая обработка услуг");
    EXPECT_FALSE(w->OkEnabled()) << "no function chosen";
    EXPECT_FALSE(w->GroupEnabled(1));
    w->SetFunction(0);
    EXPECT_EQ(w->GroupTitle(2), "При условии наличия услуги");
    EXPECT_TRUE(w->GroupShown(2));
    EXPECT_FALSE(w->SortShown());
    w->SetService(1, 5);
    EXPECT_EQ(w->ChosenTariff(1), 30) << "the first tariff is chosen";
    EXPECT_TRUE(w->OkEnabled());
    EXPECT_EQ(w->KeyFrame().Kind(), kkCompany);
    EXPECT_EQ(w->KeyFrame().title(), "Выполнить для");
    Grab(w, "bulk_services_add.png");

    // Account 102 already has service 5 on tariff 31, so four accounts are processed but only
    // three additions are counted. The empty list of 103 simply gets its first entry.
    w->OkClick();
    EXPECT_EQ(Services(101), "1,100,12;5,100,30;");
    EXPECT_EQ(Services(102), "1,100,12;5,100,31;") << "an account that has the service is left alone";
    EXPECT_EQ(Services(103), "5,100,30;");
    EXPECT_EQ(Services(104), "2,100,7;1,100,12;5,100,30;");
    EXPECT_EQ(rec.Texts(), QStringList{"Выполнено. Обработано 4 л/с. Добавлено услуг 3"});
    EXPECT_TRUE(w->OkEnabled());
    EXPECT_EQ(w->StatusText(), "Выполнено...");

    // With the condition service 2 only the account that has it gets service 6.
    rec.Clear();
    // Choosing service 6 also selects its first tariff, 40, which is what gets written. Tariff 0
    // on the condition accepts service 2 on any tariff, so account 104 with tariff 7 qualifies.
    w->SetService(1, 6);
    w->SetService(2, 2);
    w->SetTariff(2, 0);
    w->OkClick();
    EXPECT_EQ(Services(104), "2,100,7;1,100,12;5,100,30;6,100,40;");
    EXPECT_EQ(Services(101), "1,100,12;5,100,30;");
    EXPECT_EQ(rec.Texts(), QStringList{"Выполнено. Обработано 4 л/с. Добавлено услуг 1"});
}

TEST_F(BulkServicesWindow, ReplaceAndDeleteOnTheChosenAccountsOnly) {
    TFormTools* w = Open();
    // The accounts of the sector "Северный" only.
    w->KeyFrame().SetKind(kkListLocality);
    TFolderTreeModel* tree = w->KeyFrame().Model;
    const QModelIndex south = tree->FindText("Южный");
    ASSERT_TRUE(south.isValid());
    // Sectors start out checked, so clearing the southern one leaves sector 1 as the whole
    // selection.
    tree->SetCheckState(south, Qt::Unchecked);
    EXPECT_EQ(w->KeyFrame().Selection("Sql"), "(houses.sector1=1 ) ");
    w->SetFunction(1);
    EXPECT_EQ(w->GroupTitle(2), "Заменить на услугу");
    w->SetService(1, 1);
    w->SetTariff(1, 0);
    w->SetService(2, 2);
    EXPECT_FALSE(w->OkEnabled()) << "service 2 has no tariff to choose";
    Sql({"insert into `price` (`id`, `service`, `alias`, `code`, `name`) values (50, 2, 'TR', 'TR', 'Ремонт')"});
    // The service is set again because its tariffs are read when it is chosen; the price row
    // inserted just before would otherwise not be offered.
    w->SetService(2, 2);
    ASSERT_TRUE(w->OkEnabled());
    Grab(w, "bulk_services_replace.png");
    w->OkClick();
    EXPECT_EQ(Services(101), "2,100,50;");
    EXPECT_EQ(Services(102), "2,100,50;5,100,31;");
    EXPECT_EQ(Services(104), "2,100,7;1,100,12;") << "not chosen";
    EXPECT_EQ(rec.Texts(), QStringList{"Выполнено. Обработано 2 л/с. Заменено услуг 2"});

    rec.Clear();
    w->SetFunction(2);
    EXPECT_FALSE(w->GroupShown(2));
    w->SetService(1, 5);
    w->SetTariff(1, 30);  // the accounts have tariff 31
    w->OkClick();
    EXPECT_EQ(Services(102), "2,100,50;5,100,31;");
    EXPECT_EQ(rec.Texts(), QStringList{"Выполнено. Обработано 2 л/с. Удалено услуг 0"});
    // With tariff 0 the same deletion matches the entry on tariff 31 that the run for tariff 30
    // passed over.
    w->SetTariff(1, 0);
    w->OkClick();
    EXPECT_EQ(Services(102), "2,100,50;");
}

TEST_F(BulkServicesWindow, HousesPickedInTheStreetsWindowChooseTheAccounts) {
    TFormTools* w = Open();
    // The streets window belongs to another part of the program: here its opener only records the request.
    std::vector<QVariantMap> requests;
    Windows().Register("streets", [&requests](const QVariantMap& args) {
        requests.push_back(args);
        return true;
    });
    w->KeyFrame().SetKind(kkListHouses);
    // The opener holds a reference to the local vector, so it is replaced as soon as the request
    // is recorded, and before the assertion that could leave the test early.
    Windows().Register("streets", nullptr);
    ASSERT_EQ(requests.size(), 1u);
    w->SetPendingHouses("9,");  // what the streets window hands back
    // The picked houses wait in the window until it is activated; only then do they become the key
    // selection.
    w->OnActivate();
    EXPECT_EQ(w->KeyFrame().Selection("Sql"), "accounts.addres=9");
    w->SetFunction(2);
    w->SetService(1, 1);
    w->OkClick();
    // House 9 has accounts 103 and 104. The empty list of 103 has nothing to delete, hence two
    // processed and one deleted.
    EXPECT_EQ(rec.Texts(), QStringList{"Выполнено. Обработано 2 л/с. Удалено услуг 1"});
    EXPECT_EQ(Services(104), "2,100,7;");
    EXPECT_EQ(Services(101), "1,100,12;");
    Grab(w, "bulk_services_picked_houses.png");
}

TEST_F(BulkServicesWindow, AccountsThatCannotBeChangedAreListedAndTheOthersWritten) {
    const QString longList = QString("1,100,12;").repeated(111);  // 999 characters of the 1000 the column holds
    Sql({"update `accounts` set `services`='1,100;x' where `id`=102",
         QStringLiteral("update `accounts` set `services`='%1' where `id`=103").arg(longList)});
    TBulkServicesRun run(dm);
    // Account 102 fails because its text cannot be parsed, 103 because the new 9-character entry
    // would bring 999 characters to 1008. Neither stops the run: Ok stays true, the four accounts
    // read include the failed ones, and the two failed lists keep their old text.
    const TBulkResult r = run.Run(Change(F::Add, 5, 30), {});
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.Accounts, 4);
    EXPECT_EQ(r.Changed, 2);
    ASSERT_EQ(r.Failures.size(), 2u);
    EXPECT_EQ(r.Failures[0].Code, "0102");
    EXPECT_EQ(r.Failures[1].Code, "0103");
    EXPECT_EQ(r.Failures[1].Reason, "список услуг длиннее 1000 символов");
    EXPECT_EQ(Services(102), "1,100;x");
    EXPECT_EQ(Services(103), longList);
    EXPECT_EQ(Services(101), "1,100,12;5,100,30;");
    EXPECT_EQ(Services(104), "2,100,7;1,100,12;5,100,30;");

    // An account the server refuses to change fails alone: the others are written and it is listed.
    Sql({"create trigger `accounts_locked` before update on `accounts` for each row "
         "if new.`id` = 104 then signal sqlstate '45000' set message_text = 'account 104 is locked'; end if"});
    // Only 101 changes: 102 still cannot be parsed, 103 has no service 5 and so is no failure, and
    // the trigger refuses 104. An error raised in a trigger fails the whole update statement, so
    // the change to 101 must survive the refusal of its neighbour.
    const TBulkResult d = run.Run(Change(F::Delete, 5), {});
    ASSERT_TRUE(d.Ok) << d.Error.toStdString();
    EXPECT_EQ(d.Changed, 1);
    ASSERT_EQ(d.Failures.size(), 2u);
    EXPECT_EQ(d.Failures[1].Code, "0104");
    EXPECT_TRUE(d.Failures[1].Reason.contains("account 104 is locked")) << d.Failures[1].Reason.toStdString();
    EXPECT_EQ(Services(101), "1,100,12;");
    EXPECT_EQ(Services(104), "2,100,7;1,100,12;5,100,30;");
}

TEST_F(BulkServicesWindow, ManyAccountsAreWrittenInBatchesAndCancelRollsEverythingBack) {
    QStringList rows;
    for (int i = 0; i < 120; ++i) rows << QStringLiteral("(%1, 'b%1', '1,100,12;')").arg(1000 + i);
    Sql({"insert into `accounts` (`id`, `code`, `services`) values " + rows.join(',')});

    TBulkServicesRun cancelled(dm);
    // Small batches make the 123 changed accounts span many writes, so the cancel can fall after
    // some of them have been sent.
    cancelled.BatchSize = 7;
    cancelled.ProgressMs = 0;
    int calls = 0;
    cancelled.Progress = [&calls](int done, int total) {
        EXPECT_LE(done, total);
        // Returning false asks the run to stop. The table holds 124 accounts, 120 new and 4 from
        // the fixture, and the 130th call lies beyond that number.
        return ++calls < 130;  // past the reading, during the writing
    };
    const TBulkResult c = cancelled.Run(Change(F::Delete, 1), {});
    EXPECT_TRUE(c.Cancelled);
    EXPECT_FALSE(c.Ok);
    // The 122 are the 120 new accounts plus 101 and 102. Account 104 also has service 1, but its
    // list starts with service 2, so the pattern does not count it.
    EXPECT_EQ(Value("select count(*) from `accounts` where `services` like '1,100,12;%'"), "122") << "nothing written";

    TBulkServicesRun run(dm);
    run.BatchSize = 7;
    const TBulkResult r = run.Run(Change(F::Delete, 1), {});
    ASSERT_TRUE(r.Ok);
    // Service 1 is removed from the 120 new accounts and from 101, 102 and 104. The lists that are
    // empty afterwards number 122: the new ones, 101, and 103, which was empty before.
    EXPECT_EQ(r.Changed, 123);
    EXPECT_EQ(Value("select count(*) from `accounts` where `services`=''"), "122");
    EXPECT_EQ(Services(104), "2,100,7;");
}

TEST_F(BulkServicesWindow, TheSortListAndTheCommonOrderOfServices) {
    // Service 77 does not exist and drops out when the order is loaded, while the others keep
    // their sequence.
    Sql({"update `setup` set `sortserv`='5,9,77,1,' where `id`=1"});
    TFormTools* w = Open();
    w->SetFunction(3);
    EXPECT_TRUE(w->SortShown());
    EXPECT_FALSE(w->GroupShown(1));
    EXPECT_FALSE(w->GroupShown(2));
    EXPECT_EQ(w->SortOrder(), (std::vector<int>{5, 9, 1})) << "a service that no longer exists leaves the order";
    ASSERT_EQ(w->SortList().Items().size(), 3);
    EXPECT_EQ(w->SortList().Items().value(0), "Холодное водоснабжение");
    EXPECT_EQ(w->SortRow(), 0);
    EXPECT_FALSE(w->SortUpEnabled());
    EXPECT_TRUE(w->SortDownEnabled());

    // A duplicate is refused with a message and the order stays as it was, so a service has one
    // position in it.
    w->InsertSortService(5);
    EXPECT_EQ(rec.Texts(), QStringList{"Услуга \"Холодное водоснабжение\" уже есть в списке!"});
    w->SetSortRow(2);
    w->InsertSortService(2);  // in front of the selected one
    EXPECT_EQ(w->SortOrder(), (std::vector<int>{5, 9, 2, 1}));
    EXPECT_EQ(w->SortRow(), 2);
    // Moving up swaps the selected service 2 with 9 above it.
    w->MoveSortService(-1);
    EXPECT_EQ(w->SortOrder(), (std::vector<int>{5, 2, 9, 1}));
    w->SetSortRow(3);
    w->DeleteSortService();
    EXPECT_EQ(w->SortOrder(), (std::vector<int>{5, 2, 9}));
    EXPECT_EQ(w->SortRow(), 2) << "the selection moves to the new last item";
    EXPECT_FALSE(w->SortDownEnabled());
    w->SetSortRow(0);
    w->MoveSortService(1);
    EXPECT_EQ(w->SortOrder(), (std::vector<int>{2, 5, 9}));
    Grab(w, "bulk_services_sort.png");

    rec.Clear();
    w->OkClick();
    EXPECT_EQ(Services(102), "5,100,31;1,100,12;") << "service 1 is not in the order: after the sorted ones";
    EXPECT_EQ(Services(104), "2,100,7;1,100,12;");
    // Services 6 and 1 are not in the order 2, 5, 9. They follow the sorted entries and keep their
    // own sequence, 6 before 1, as they stood in the old text.
    Sql({"update `accounts` set `services`='6,100,40;1,100,12;5,100,31;2,100,7;' where `id`=101"});
    w->OkClick();
    EXPECT_EQ(Services(101), "2,100,7;5,100,31;6,100,40;1,100,12;");
    EXPECT_EQ(rec.Texts().first(), "Выполнено. Обработано 4 л/с. ");
    EXPECT_EQ(Value("select `sortserv` from `setup` where `id`=1"), "2,5,9,") << "the changed order is kept";

    // The window is open only once: the command brings it forward.
    ASSERT_TRUE(Windows().Open("tools"));
    EXPECT_EQ(form.WorkWindows().size(), 1);
}
