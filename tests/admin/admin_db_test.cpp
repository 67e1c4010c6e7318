// The administration window over the table registry and the enumeration editor: the tabs and their rows, the
// commands each row allows and the tools they open, server sorting, the refresh after a save, the delete of a
// user's table or enumeration, and the values of an enumeration with their codes.
#include "admin/admin_db_model.h"
#include "admin/admin_db_window.h"
#include "admin/admin_enum_model.h"
#include "admin/admin_enum_window.h"
#include "admin_fixture.h"
#include "shell/dataset_model.h"
#include "shell/window_factory.h"
#include "shell/work_window.h"
#include "windows/enum_data.h"

#include <QPointer>

using namespace admin;

namespace {

// Puts the administration window and the enumeration editor on the base fixture and stands a
// recorder in for the table designer, so a command is checked by the arguments it sends. Tests
// prepare registry rows and tables by plain SQL, open the window, act through its public clicks,
// then read back the window, the recorded message boxes and the base itself. Rows added by SQL
// after Open are not in the lists until the window rereads them.
class AdminDb : public AdminTest {
protected:
    AdminDb() {
        RegisterAdministrationWindow(Windows(), dm);
        RegisterEnumEditor(Windows(), dm);
        // The table designer: the requests it gets.
        Windows().Register("adminref", [this](const QVariantMap& args) {
            // One request becomes one string of kind, alias, id and mode parted by single blanks.
            // An empty alias leaves two blanks in a row, so a New on the reference tab reads "ref
            // 0 n".
            opened << args.value("Kind").toString() + u' ' + args.value("Alias").toString() + u' ' +
                          args.value("Id").toString() + u' ' + args.value("Mode").toString();
            return true;
        });
    }
    TFormAdmin* Open() {
        if (!Windows().Open("admindb")) return nullptr;
        return Opened<TFormAdmin>();
    }
    // Selects the row of the alias on the tab; false when it is not listed.
    bool Select(TFormAdmin* w, int tab, const QString& alias) {
        // SelectRow takes no tab, so the tab has to be current before the row is chosen; Count and
        // AliasAt are given the tab explicitly.
        w->SetTab(tab);
        for (int row = 0; row < w->Model().Count(tab); ++row)
            if (w->Model().AliasAt(tab, row) == alias) {
                w->SelectRow(row);
                return true;
            }
        return false;
    }
    // Keeps the model's row order, so comparing the whole list checks sorting as well as content.
    QStringList Aliases(TFormAdmin* w, int tab) {
        QStringList out;
        for (int row = 0; row < w->Model().Count(tab); ++row) out << w->Model().AliasAt(tab, row);
        return out;
    }
    // A user's reference book with a registry row.
    void UserTable(const QString& alias, bool withRow = false) {
        // Creates the real table, its registry row and one list and one form, both named main, so
        // a delete has something to clear in `files`, `forml` and `forme`. The alias is spliced
        // into the statements as it is and must be a plain table name.
        Sql({QStringLiteral("create table `%1` (`id` int unsigned not null auto_increment primary key, `name` char(20))").arg(alias),
             QStringLiteral("insert into `files` (`type`, `alias`, `name`, `author`) values ('ref', '%1', 'Мой', 7)").arg(alias),
             QStringLiteral("insert into `forml` (`file`, `alias`, `name`) values ('%1', 'main', 'Default')").arg(alias),
             QStringLiteral("insert into `forme` (`file`, `alias`, `name`) values ('%1', 'main', 'Default')").arg(alias)});
        if (withRow) Sql({QStringLiteral("insert into `%1` (`name`) values ('x')").arg(alias)});
    }
    QStringList opened;
};

TEST_F(AdminDb, TabsListTheRegistryByKindAndListingsNeverShowsAsATable) {
    // The kind of listings is written in capitals here, so its absence from the reference tab has
    // to hold for that spelling too.
    Sql({"insert into `files` (`type`, `alias`, `name`) values ('REF', 'listings', 'Перечисления'), "
         "('ref', 'users', 'Пользователи'), ('ref', 'setup', 'Настройки')"});
    TFormAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), form.GetLangItem("AdminData"));
    EXPECT_FALSE(Aliases(w, kTabReference).contains("listings"));
    EXPECT_TRUE(Aliases(w, kTabReference).contains("accounts"));
    EXPECT_EQ(Aliases(w, kTabEnums), QStringList({"place", "prper"}));
    EXPECT_TRUE(Aliases(w, kTabDocuments).contains("pay"));
    EXPECT_EQ(Aliases(w, kTabRegisters), QStringList({"reg_accounts", "reg_houses", "reg_uni"}));
    // The Enums grid has no Subject column.
    EXPECT_EQ(w->GridModel(kTabReference)->columnCount(), 5);
    EXPECT_EQ(w->GridModel(kTabEnums)->columnCount(), 4);
    EXPECT_EQ(w->GridModel(kTabEnums)->headerData(0, Qt::Horizontal).toString(), form.GetLangItem("Identifier"));
    w->SetTab(kTabRegisters);
    EXPECT_EQ(w->CountText(), form.GetLangItem("NumberRecords") + ": 3");
    w->SetTab(kTabReference);
    Grab(w, "admin_window.png");

    // A second command brings the open window forward.
    EXPECT_TRUE(Windows().Open("admindb"));
    EXPECT_EQ(form.WorkWindows().size(), 1);
}

TEST_F(AdminDb, CommandsFollowTheTabAndTheRow) {
    Sql({"insert into `files` (`type`, `alias`, `name`) values ('ref', 'users', 'Пользователи'), "
         "('ref', 'setup', 'Настройки')"});
    UserTable("mybook");
    TFormAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    // One flag serves both New and Copy, since the two are enabled together in these cases. The
    // rows run from no command at all (users, setup) through edit only (a register) to everything
    // (mybook, a user's own table); the built-in accounts allows all but the delete.
    const struct {
        int tab;
        const char* alias;
        bool newCopy, edit, del;
    } cases[] = {
        {kTabReference, "accounts", true, true, false}, {kTabReference, "users", false, false, false},
        {kTabReference, "setup", false, false, false},   {kTabReference, "mybook", true, true, true},
        {kTabRegisters, "reg_accounts", false, true, false}, {kTabEnums, "place", true, true, false},
        {kTabDocuments, "balance_start", true, true, false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Select(w, c.tab, c.alias)) << c.alias;
        EXPECT_EQ(w->NewEnabled(), c.newCopy) << c.alias;
        EXPECT_EQ(w->CopyEnabled(), c.newCopy) << c.alias;
        EXPECT_EQ(w->EditEnabled(), c.edit) << c.alias;
        EXPECT_EQ(w->DeleteEnabled(), c.del) << c.alias;
    }
    ASSERT_TRUE(Select(w, kTabRegisters, "reg_houses"));
    EXPECT_TRUE(w->EditClick());
    ASSERT_TRUE(Select(w, kTabReference, "accounts"));
    // The id is kept now because the selection moves on to another tab before the expected
    // requests are put together.
    const int accountsId = w->CurrentId();
    EXPECT_TRUE(w->EditClick());
    EXPECT_TRUE(w->CopyClick());
    // New opens an empty table of the tab's kind whatever row is selected.
    EXPECT_TRUE(w->NewClick());
    ASSERT_TRUE(Select(w, kTabDocuments, "pay"));
    EXPECT_TRUE(w->NewClick());
    // Edit and Copy send the same alias and id and differ only in the mode, e or c. New sends an
    // empty alias and id 0, with the kind taken from the tab, hence "ref" while accounts was
    // selected and "doc" while pay was. reg_houses is row 1 because the registers stand in alias
    // order after reg_accounts.
    EXPECT_EQ(opened, QStringList({"reg reg_houses " + QString::number(w->Model().IdAt(kTabRegisters, 1)) + " e",
                                   "ref accounts " + QString::number(accountsId) + " e",
                                   "ref accounts " + QString::number(accountsId) + " c", "ref  0 n", "doc  0 n"}));

    // A registry row whose table is gone gives the not-found message and opens nothing.
    Sql({"insert into `files` (`type`, `alias`, `name`) values ('ref', 'ghost', 'Призрак')"});
    w->SetTab(kTabReference);
    // The ghost row went in by SQL after the window had read its lists, so they are read again
    // before the row is looked for.
    w->Refresh();
    ASSERT_TRUE(Select(w, kTabReference, "ghost"));
    // The five requests from above are still recorded; without the clearing, the check that
    // nothing opened would fail.
    opened.clear();
    EXPECT_FALSE(w->EditClick());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(rec.boxes.back().text, form.GetLangItem("Table") + " \"ghost\" " + form.GetLangItem("NotFound") + "!!!");
}

TEST_F(AdminDb, TitlesSortByTheServerAndTypingSearchesTheSortColumn) {
    TFormAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    w->SetTab(kTabDocuments);
    const QStringList byAlias = Aliases(w, kTabDocuments);
    EXPECT_TRUE(std::is_sorted(byAlias.begin(), byAlias.end()));
    // The first click on a new title sorts by it ascending and the second on the same title turns
    // the order round, so two clicks end at name descending.
    w->TitleClick(1);
    w->TitleClick(1);
    EXPECT_EQ(w->Model().SortField(kTabDocuments), "name");
    EXPECT_TRUE(w->Model().Descending(kTabDocuments));
    EXPECT_EQ(w->GridModel(kTabDocuments)->SortOrder(), Qt::DescendingOrder);
    QStringList names;
    for (int row = 0; row < w->Model().Count(kTabDocuments); ++row)
        names << w->GridModel(kTabDocuments)->CellText(row, 1);
    QStringList sorted = names;
    // A comparison greater than zero puts the larger name first, which gives the descending order
    // without regard to case.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) > 0; });
    // Only the first name is compared: the server's collation and Qt's case-insensitive comparison
    // need not agree on the place of every name between.
    EXPECT_EQ(names.first(), sorted.first());
    // Going to another title starts ascending again; the descending order of the name column is
    // not carried over.
    w->TitleClick(0);
    EXPECT_EQ(w->Model().SortField(kTabDocuments), "alias");
    EXPECT_FALSE(w->Model().Descending(kTabDocuments));
    EXPECT_EQ(Aliases(w, kTabDocuments), byAlias);

    // k then o within the wait finds "kkm_..." no, "ko..." does not exist: the cursor stays; a pause starts anew.
    dm.Shell().SetSetting("other.msecwait", 500);
    // The second argument is the time of the key in milliseconds, so the wait of 500 is tested
    // without real delays. The first k opens a new search text and lands on the first alias that
    // starts with it.
    w->TypeKey('k', 1000);
    EXPECT_EQ(w->CurrentAlias(), "kkm_inkass");
    w->TypeKey('k', 1200);
    w->TypeKey('m', 1300);
    w->TypeKey('_', 1350);  // not a letter: the text empties
    w->TypeKey('p', 1400);
    EXPECT_EQ(w->CurrentAlias(), "pay");
    w->TypeKey('r', 1600);  // "pr" within the wait, counted from the first character
    EXPECT_EQ(w->CurrentAlias(), "priceval");
    // The p came at 1400 and the r at 1600, so this key is 600 after the first character but only
    // 400 after the last. As the wait runs from the first, the text begins again as "o" instead of
    // growing to "pro".
    w->TypeKey('o', 2000);  // after the wait: a new text "o"
    EXPECT_EQ(w->CurrentAlias(), "orders");
}

TEST_F(AdminDb, ActivationAfterASaveSelectsTheSavedRow) {
    TFormAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    UserTable("zeta");
    // zeta was created after the window opened, so the window can select it only by rereading the
    // registry on activation.
    const int id = Count("select `id` from `files` where `alias`='zeta'");
    dm.MarkChanged();
    dm.SetMarkedRow(id);
    // The two calls before this leave what a saving editor leaves: the pending change and the id
    // of the saved row. Activation uses both up, so the mark is back at 0 and no change is pending
    // afterwards.
    w->OnActivate();
    EXPECT_EQ(w->CurrentAlias(), "zeta");
    EXPECT_EQ(dm.Mark().Id, 0);
    EXPECT_FALSE(dm.ChangePending());
}

TEST_F(AdminDb, DeleteTakesOnlyAnEmptyUnusedUserTableWithItsRows) {
    UserTable("full", true);
    UserTable("used");
    UserTable("gone");
    // Prepares three situations at once: full holds a row and its structure names used, which
    // blocks the delete of both for different reasons, while gone keeps its registry rows but
    // loses its table.
    Sql({"update `files` set `structure`='\"Name\"=\"x\",\"Ref\"=\"used\";' where `alias`='full'",
         "drop table `gone`"});
    // Built-in tables, a table with rows, a table a structure names: refused, nothing written.
    const struct {
        const char* alias;
        QString reason;
    } refused[] = {
        {"accounts", "Нельзя удалить \"accounts\": она нужна программе"},
        {"reg_houses", "Нельзя удалить \"reg_houses\": она нужна программе"},
        {"balance_start", "Нельзя удалить \"balance_start\": она нужна программе"},
        {"full", "Нельзя удалить \"full\": в ней есть записи (" + CapNumberRecords + ": 1)"},
        {"used", "Нельзя удалить \"used\": на нее ссылается таблица \"full\""},
        {"x y", "Нельзя удалить \"x y\": это не имя таблицы"},
    };
    for (const auto& r : refused) {
        // The reference tab is passed even for the register and the document, so the refusal of a
        // built-in table holds although the tab does not match its kind. "x y" is in no registry
        // row and is refused for its shape alone.
        const ModelResult<QString> check = TAdminDbModel::CheckDelete(dm, kTabReference, r.alias);
        EXPECT_TRUE(check.Refused()) << r.alias;
        EXPECT_EQ(check.Message(), r.reason);
    }
    // Delete makes the check itself, so a caller that skips CheckDelete still cannot remove a
    // table that a structure names.
    EXPECT_FALSE(TAdminDbModel::Delete(dm, kTabReference, "used").Ok());
    EXPECT_TRUE(dm.IsTable("used"));
    // An injection-shaped alias never reaches a statement.
    EXPECT_FALSE(TAdminDbModel::Delete(dm, kTabReference, "x` ; drop table `accounts").Ok());

    TFormAdmin* w = Open();
    ASSERT_NE(w, nullptr);
    // Clearing the structure of full removes the only reference to used; with it in place the
    // delete below would be refused as it was above.
    Sql({"update `files` set `structure`='' where `alias`='full'", "delete from `full`"});
    // A menu item and a rights entry name the table too: the question names them with its views and forms, the
    // rights entry goes with the table, the menu item stays for the menu designer.
    Sql({"update `access` set `info`=concat(`info`, '\\r\\n\"Table\" = \"used\", \"Show\" = \"y\", \"Read\" = \"y\", "
         "\"Write\" = \"n\", \"Insert\" = \"n\", \"Edit\" = \"n\", \"Delete\" = \"n\", \"FormL\" = \"\", \"FormE\" = \"\";') "
         "where `id`=1",
         "insert into `interface` (`alias`, `name`, `menu`) values ('usedmenu', 'Мое меню', '\"type\":\"menu\","
         "\"name\":\"mUsed\",\"item\":\"\",\"caption\":\"Мои записи\",\"parent\":\"\",\"action\":\"command\","
         "\"IdObject\":\"file\",\"object\":\"used\",\"command\":\"list\";')"});
    // An open window of the table (as its list or record editor says of itself) is closed with it; another stays.
    class TableWindow : public TWorkWindow {
    public:
        explicit TableWindow(QString table) : TWorkWindow(QStringLiteral("FormListOne"), QString()), table_(std::move(table)) {}
        // The comparison ignores case: the list window is opened for "USED" while the registry
        // says used, and it must still be recognised as a window of the deleted table.
        bool ShowsTable(const QString& table) const override { return table.compare(table_, Qt::CaseInsensitive) == 0; }
    private:
        QString table_;
    };
    // A QPointer turns null once its window is destroyed, so the later check can accept either
    // outcome, a destroyed window or one that has merely left the list of work windows, without
    // touching freed memory.
    QPointer<TWorkWindow> usedList = new TableWindow("USED");
    QPointer<TWorkWindow> otherList = new TableWindow("full");
    usedList->ShowInMain();
    otherList->ShowInMain();
    ASSERT_TRUE(form.WorkWindows().contains(usedList.data()));
    ASSERT_TRUE(Select(w, kTabReference, "used"));
    // The answer is set before the click, because the question is asked and answered inside
    // DeleteClick.
    rec.answers = {mrYes};
    ASSERT_TRUE(w->DeleteClick()) << rec.Texts().join(" | ").toStdString();
    Settle();
    EXPECT_FALSE(!usedList.isNull() && form.WorkWindows().contains(usedList.data())) << "the deleted table's window is closed";
    EXPECT_TRUE(form.WorkWindows().contains(otherList.data()));
    ASSERT_FALSE(rec.boxes.empty());
    // The menu item is named by its caption with the menu's name in brackets, the list and form by
    // the alias main that UserTable gave them, and the rights set by its name.
    EXPECT_EQ(rec.boxes[0].text, CapDelete + " \"used\"?\nТаблицу называют пункты меню: \"Мои записи\" (Мое меню); "
                                 "списки: main; формы: main; наборы прав: \"Полные права\".\n"
                                 "Списки, формы и записи наборов прав удаляются вместе с таблицей.\n"
                                 "Пункты меню остаются: исправьте их в конструкторе меню.");
    // The rights of a set are held as entries in one text field, so the delete has to cut out the
    // entry for used and keep the rest; the entry for "*" shows that the others survive.
    EXPECT_FALSE(Value("select `info` from `access` where `id`=1").contains("used"));
    EXPECT_TRUE(Value("select `info` from `access` where `id`=1").contains("\"Table\" = \"*\""));
    EXPECT_FALSE(dm.IsTable("used"));
    // `files` knows the table by `alias`, while `forml` and `forme` hold it in `file`, where
    // `alias` is the name of the list or form.
    for (const char* t : {"files", "forml", "forme"})
        EXPECT_EQ(Count(QStringLiteral("select count(*) from `%1` where `%2`='used'").arg(t, t == QLatin1String("files") ? "alias" : "file")), 0) << t;
    EXPECT_FALSE(Aliases(w, kTabReference).contains("used"));
    // The recovery path: a registry row whose table is gone loses its rows.
    {
        const WriteResult deleted = TAdminDbModel::Delete(dm, kTabReference, "gone");
        EXPECT_TRUE(deleted.Ok()) << deleted.Message.toStdString();
    }
    EXPECT_EQ(Count("select count(*) from `forml` where `file`='gone'"), 0);
    EXPECT_TRUE(dm.IsTable("full"));

    // An enumeration: refused while a structure refers to it, else its values and row together.
    Sql({"insert into `files` (`type`, `alias`, `name`) values ('list', 'colour', 'Цвета')",
         "insert into `listings` (`alias`, `code`, `name`) values ('colour', 1, 'a'), ('colour', 2, 'b'), ('prper', 1, 'c')",
         "update `files` set `structure`='\"Name\"=\"p\", \"Ref\"=\"COLOUR\";' where `alias`='full'"});
    // The structure spells the reference COLOUR and the enumeration is colour, so a reference in
    // other letters blocks the delete as well.
    EXPECT_FALSE(TAdminDbModel::Delete(dm, kTabEnums, "colour").Ok());
    EXPECT_FALSE(TAdminDbModel::Delete(dm, kTabEnums, "prper").Ok());  // built in
    Sql({"update `files` set `structure`='' where `alias`='full'"});
    {
        const WriteResult deleted = TAdminDbModel::Delete(dm, kTabEnums, "colour");
        EXPECT_TRUE(deleted.Ok()) << deleted.Message.toStdString();
    }
    EXPECT_EQ(Count("select count(*) from `listings` where `alias`='colour'"), 0);
    EXPECT_EQ(Count("select count(*) from `files` where `alias`='colour'"), 0);
    // The value of prper was inserted in the same statement as those of colour; it must remain, as
    // the delete takes the values of one alias only.
    EXPECT_EQ(Count("select count(*) from `listings` where `alias`='prper'"), 1);
}

// ---- the enumeration editor

TEST(EnumCodes, NextCodeAndValidity) {
    // The next code is the highest plus one, padded with zeros to the width: 7 at width 3 gives
    // 008, at width 0 just 8. The width is a minimum and not a limit, so 999 grows to 1000. With
    // no codes yet the first is a bare 1, without padding.
    const struct {
        const char* highest;
        int width;
        const char* next;
    } cases[] = {{"", 3, "1"}, {"7", 3, "008"}, {"7", 0, "8"}, {"999", 3, "1000"}, {"12", 1, "13"}};
    for (const auto& c : cases) EXPECT_EQ(NextEnumCodeText(c.highest, c.width), c.next) << c.highest << ' ' << c.width;
    // A valid code is one to nine digits and nothing else, so it fits a 32-bit integer; a sign, a
    // letter, an empty text or a tenth digit makes it invalid.
    for (const char* good : {"0", "008", "123456789"}) EXPECT_TRUE(EnumCodeValid(good)) << good;
    for (const char* bad : {"", "1a", "-1", "1 or 1=1", "1234567890"}) EXPECT_FALSE(EnumCodeValid(bad)) << bad;
    // The key may be quoted or bare and the value may differ in case, but both must match whole:
    // polx is not pol, and NoRef is not Ref.
    EXPECT_TRUE(StructureRefersTo("\"Name\"=\"a\", \"Ref\"=\"Pol\";", "pol"));
    EXPECT_TRUE(StructureRefersTo("Name=\"a\",Ref=\"pol\";", "pol"));
    EXPECT_FALSE(StructureRefersTo("\"Name\"=\"a\", \"Ref\"=\"polx\";", "pol"));
    EXPECT_FALSE(StructureRefersTo("\"Name\"=\"a\", \"NoRef\"=\"pol\";", "pol"));
}

// Builds on AdminDb and not on the base fixture because the copy test starts from the
// administration window and needs Open and Select.
class EnumEditor : public AdminDb {
protected:
    TFormAdminEnum* OpenEnum(const QString& alias, const QString& mode) {
        if (!Windows().Open("adminenum", {{"Alias", alias}, {"Mode", mode}})) return nullptr;
        return Opened<TFormAdminEnum>();
    }
};

TEST_F(EnumEditor, NewEnumerationWaitsForItsAliasAndNoCreatesNothing) {
    TFormAdminEnum* w = OpenEnum("", "n");
    ASSERT_NE(w, nullptr);
    // Until the alias is accepted there is no registry row to hang values on, so neither Ok nor
    // New is allowed.
    EXPECT_FALSE(w->OkEnabled());
    EXPECT_FALSE(w->NewEnabled());
    // A malformed alias and a taken one give different messages. "Accounts" is taken by a
    // reference table in other letters, so an enumeration shares its names with tables, regardless
    // of case.
    const struct {
        const char* text;
        const char* message;
    } bad[] = {{"1abc", "WrongNameID"}, {"a'b", "WrongNameID"}, {"x` drop", "WrongNameID"},
               {"place", "RepeatNameID"}, {"Accounts", "RepeatNameID"}};
    // The box takes at most the width of `listings`.`alias`; a longer alias is refused, never cut.
    w->SetFieldValue("alias", "abcdefghijklmnopqrstu");
    // Of the 21 letters set, the box keeps 20. The model is then asked directly, since the box can
    // no longer hand it an alias that is too long.
    EXPECT_EQ(w->FieldValue("alias").toString(), "abcdefghijklmnopqrst");
    EXPECT_EQ(TAdminEnumModel::AliasProblem(dm, "abcdefghijklmnopqrstu"), "WrongNameID");
    for (const auto& c : bad) {
        w->SetFieldValue("alias", c.text);
        EXPECT_FALSE(w->AcceptAlias()) << c.text;
        EXPECT_TRUE(rec.boxes.back().text.startsWith(form.GetLangItem(c.message))) << c.text;
    }
    w->SetFieldValue("alias", "colour");
    // A refusal at the question leaves no registry row and the editor still waiting, so the same
    // alias can be accepted on the next try.
    rec.answers = {mrNo};
    EXPECT_FALSE(w->AcceptAlias());
    EXPECT_EQ(rec.boxes.back().text, form.GetLangItem("CreateNewEnum") + " \"colour\" ?");
    EXPECT_EQ(Count("select count(*) from `files` where `alias`='colour'"), 0);
    EXPECT_FALSE(w->OkEnabled());
    rec.answers = {mrYes};
    ASSERT_TRUE(w->AcceptAlias());
    // The new row starts with defaults: the alias serves as the name until one is typed, with key
    // type N and key length 3.
    EXPECT_EQ(Value("select concat(`type`, ' ', `name`, ' ', `type_key`, ' ', `len_key`) from `files` where `alias`='colour'"),
              "list colour N 3");
    EXPECT_TRUE(w->OkEnabled());
    EXPECT_TRUE(w->NewEnabled());
    // The values are stored under the alias, so it is locked once the row exists.
    EXPECT_FALSE(w->FieldEnabled("alias"));

    // Values: the first gets 1; duplicates are refused on insert and update.
    const auto code = [w] { return w->FieldValue("code").toString(); };
    w->NewClick();
    EXPECT_EQ(code(), "1");
    w->SetFieldValue("value", "Красный");
    ASSERT_TRUE(w->PanelOkClick()) << rec.Texts().join(" | ").toStdString();
    w->NewClick();
    w->SetFieldValue("code", "007");
    w->SetFieldValue("value", "Синий");
    ASSERT_TRUE(w->PanelOkClick());
    w->NewClick();
    // The highest code is now 7 and the key length 3, so the proposal is 008; the first value got
    // a bare 1 because there was no code to count from.
    EXPECT_EQ(code(), "008");
    w->SetFieldValue("code", "7");
    w->SetFieldValue("value", "Зеленый");
    // 7 is refused because 007 is there already: codes are compared as numbers and not as typed
    // text.
    EXPECT_FALSE(w->PanelOkClick());
    EXPECT_EQ(rec.boxes.back().text, form.GetLangItem("RepeatId"));
    EXPECT_TRUE(w->PanelVisible());  // the input stays
    EXPECT_EQ(Count("select count(*) from `listings` where `alias`='colour'"), 2);
    w->SelectRow(0);
    w->EditClick();
    EXPECT_EQ(w->FieldValue("value").toString(), "Красный");
    // The same rule on an update: the value with code 1 may not take 7, which belongs to another
    // value, but may move to the free 3.
    w->SetFieldValue("code", "7");
    EXPECT_FALSE(w->PanelOkClick());
    EXPECT_EQ(rec.boxes.back().text, form.GetLangItem("RepeatId"));
    w->SetFieldValue("code", "3");
    ASSERT_TRUE(w->PanelOkClick());
    EXPECT_EQ(Value("select `code` from `listings` where `alias`='colour' and `name`='Красный'"), "3");
    // The field name belongs to the enumeration itself and is written by OkClick; the field value
    // is the name of a single value and is written by PanelOkClick.
    w->SetFieldValue("name", "Цвета");
    Grab(w, "enum_editor.png");
    ASSERT_TRUE(w->OkClick());
    EXPECT_EQ(Value("select `name` from `files` where `alias`='colour'"), "Цвета");
    // Ok leaves the pending change and the saved row's id for the administration window, which
    // takes them up when it is next activated.
    EXPECT_TRUE(dm.ChangePending());
    EXPECT_GT(dm.Mark().Id, 0);

    // The data windows read it: the enumeration window lists its values, a field referring to it names them.
    TEnumData values(dm);
    values.Alias = "colour";
    ASSERT_TRUE(values.Open());
    EXPECT_EQ(values.RowCount(), 2);
    // The value typed as 007 is found by 7, so a lookup does not depend on leading zeros.
    EXPECT_EQ(dm.NameEnum("colour", "7", "name"), "Синий");
}

TEST_F(EnumEditor, DeleteLandsOnThePreviousValueAndWidthZeroHidesTheCode) {
    Sql({"insert into `listings` (`alias`, `code`, `name`) values ('place', 1, 'Кухня'), ('place', 2, 'Ванная'), "
         "('place', 3, 'Коридор')"});
    TFormAdminEnum* w = OpenEnum("place", "k");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ValueColumnCount(), 2);
    // Rows count from 0, so this is the third value, Коридор; after its delete the cursor stands
    // on the one before it, Ванная.
    w->SelectRow(2);
    rec.answers = {mrYes};
    ASSERT_TRUE(w->DeleteClick());
    EXPECT_EQ(w->Model().ValueAt(w->CurrentRow(), "name"), "Ванная");
    EXPECT_EQ(rec.boxes.back().text, form.GetLangItem("DeleteEnumItem?"));

    // Typing search on the name: k then u within the wait.
    dm.Shell().SetSetting("other.msecwait", 500);
    // The cursor is set on Ванная first, so the key has to move it to reach Кухня.
    w->SelectRow(1);
    w->TypeKey(QChar(0x041A), 100);  // К
    EXPECT_EQ(w->Model().ValueAt(w->CurrentRow(), "name"), "Кухня");
    w->CloseWindow();
    Settle();

    // The key length is changed only after the first window has closed, and the window opened next
    // takes it up: at 0 the code column goes and the code box is disabled.
    Sql({"update `files` set `len_key`=0 where `alias`='place'"});
    w = OpenEnum("place", "k");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->ValueColumnCount(), 1);
    w->NewClick();
    EXPECT_FALSE(w->FieldEnabled("code"));
    // A value is known by its name: an empty one, or one longer than its column, is refused and nothing written.
    for (const QString& bad : {QString(), QStringLiteral("  "), QString(256, QChar(u'Ы'))}) {
        w->SetFieldValue("value", bad);
        EXPECT_EQ(w->FieldValue("value").toString(), bad) << "nothing is cut while typing";
        // Clearing the record makes the count of one box below stand for this attempt alone.
        rec.Clear();
        EXPECT_FALSE(w->PanelOkClick());
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].text, bad.size() > 255 ? "Поле \"" + CapName + "\" вмещает не больше 255 символов"
                                                       : "Не заполнено поле \"" + CapName + "\"");
        EXPECT_EQ(Value("select count(*) from `listings` where `alias`='place'"), "2");
        EXPECT_TRUE(w->PanelVisible());
    }
    w->SetFieldValue("value", "Балкон");
    ASSERT_TRUE(w->PanelOkClick());
    // The code is still assigned although it is hidden: codes 1 and 2 were left after the delete,
    // so Балкон gets 3, the number the deleted value had.
    EXPECT_EQ(Value("select max(`code`) from `listings` where `alias`='place'"), "3");
}

TEST_F(EnumEditor, CopyMakesANewEnumerationWithTheSourceValues) {
    // The source's key length is set to 4 because a new enumeration starts with 3; the 4 found in
    // place2 later can only have come from the copy.
    Sql({"insert into `listings` (`alias`, `code`, `name`) values ('place', 1, 'Кухня'), ('place', 2, 'Ванная')",
         "update `files` set `len_key`=4 where `alias`='place'"});
    TFormAdmin* admin = Open();
    ASSERT_NE(admin, nullptr);
    ASSERT_TRUE(Select(admin, kTabEnums, "place"));
    ASSERT_TRUE(admin->CopyClick());
    TFormAdminEnum* w = Opened<TFormAdminEnum>();
    ASSERT_NE(w, nullptr);
    // Opening the copy writes nothing. The registry row and the values are created together when
    // the new alias is accepted.
    EXPECT_FALSE(w->Model().HasRow());
    w->SetFieldValue("alias", "place2");
    rec.answers = {mrYes};
    ASSERT_TRUE(w->AcceptAlias());
    EXPECT_EQ(Value("select concat(`name`, ' ', `len_key`) from `files` where `alias`='place2'"),
              "Места установки счетчиков 4");
    EXPECT_EQ(Value("select group_concat(`code`, '=', `name` order by `code`) from `listings` where `alias`='place2'"),
              "1=Кухня,2=Ванная");
    // The source keeps its two values: they are copied under the new alias, not moved.
    EXPECT_EQ(Count("select count(*) from `listings` where `alias`='place'"), 2);
    // A failure writes nothing: the values' insert refused, the registry row is not left behind.
    w->CloseWindow();
    Settle();
    // The failure is armed only after place2 has been copied, so it hits the second copy alone.
    // The question is still answered with Yes, so the attempt gets as far as the write.
    FailWrites("listings", "insert");
    ASSERT_TRUE(Select(admin, kTabEnums, "place"));
    ASSERT_TRUE(admin->CopyClick());
    w = Opened<TFormAdminEnum>();
    w->SetFieldValue("alias", "place3");
    rec.answers = {mrYes};
    EXPECT_FALSE(w->AcceptAlias());
    EXPECT_TRUE(rec.boxes.back().text.contains("forced failure"));
    // The missing row shows that the registry row and the values are one change: when the values
    // fail, place3 is not left as an empty enumeration and its alias stays free.
    EXPECT_EQ(Count("select count(*) from `files` where `alias`='place3'"), 0);
}

}  // namespace
