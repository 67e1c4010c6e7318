// Rights on tables, command records from items, and the dispatch of commands to windows under those rights.
#include "shell/command_dispatch.h"

#include "database/command_lists.h"
#include "database/dm_fixture.h"
#include "shell/window_factory.h"

#include <gtest/gtest.h>

namespace {

// Parses the entry lines in the order given, since a table's rights depend on which matching entry
// comes last. The result is the array that both SetAccess and GetExec take.
TArrAccess Rights(const QStringList& lines) {
    TArrAccess rights;
    ReadAccessList(lines, rights);
    return rights;
}

// Packs the six flags into one string, in the order Show, Read, Write, Insert, Edit, Delete, so
// that a case can state them in one word: "nynnyn" means Read and Edit alone.
QString Flags(const TAccess& a) {
    QString s;
    for (bool b : {a.Show, a.Read, a.Write, a.Insert, a.Edit, a.Delete}) s += b ? QLatin1Char('y') : QLatin1Char('n');
    return s;
}

}  // namespace

// The winning entry replaces an earlier one whole; the two are not merged. With payThenStar, "pay"
// ends with an empty FormL although its own entry says "short", because the later "*" entry names
// no FormL.
TEST(Rights, LastMatchingEntryWinsAndUnlistedTablesKeepTheDefault) {
    const TArrAccess payThenStar = Rights({
        R"("Table" = "pay", "Read" = "y", "FormL" = "short";)",
        R"("Table" = "*", "Show" = "y", "Read" = "y", "Write" = "y", "FormE" = "big";)",
    });
    // Here "*" grants Show and Write and the later entry for the table grants Read alone, so the
    // expected "nynnnn" shows that a specific entry can also take rights away.
    const TArrAccess starThenPay = Rights({
        R"("Table" = "*", "Show" = "y", "Read" = "y", "Write" = "y";)",
        R"("Table" = "PAY", "Read" = "y";)",
    });
    const TArrAccess onlyPay = Rights({R"("Table" = "pay", "Read" = "y", "Edit" = "y";)"});
    struct Case {
        const char* what;
        TArrAccess rights;
        QString table;
        // The value given to all six flags when no entry matches the table, or when no table is
        // named.
        bool defaultValue;
        QString flags;
        QString formL;
        QString formE;
    };
    const Case cases[] = {
        {"a later \"*\" overrides the table's own entry", payThenStar, "pay", true, "yyynnn", "", "big"},
        {"a later table entry overrides \"*\", without case", starThenPay, "Pay", true, "nynnnn", "", ""},
        {"the table's entry alone", onlyPay, "pay", true, "nynnyn", "", ""},
        {"an unlisted table keeps the default (allowed)", onlyPay, "accounts", true, "yyyyyy", "", ""},
        {"an unlisted table keeps the default (refused)", onlyPay, "accounts", false, "nnnnnn", "", ""},
        {"no rights list (no access row): everything", {}, "pay", true, "yyyyyy", "", ""},
        {"no table: the default, whatever the list says", starThenPay, "", true, "yyyyyy", "", ""},
    };
    for (const Case& c : cases) {
        // The two form names are compared along with the flags because they come from the same
        // winning entry: only payThenStar yields a FormE, "big", taken from its "*" line.
        const TAccess a = SetAccess(c.rights, c.table, c.defaultValue);
        EXPECT_EQ(Flags(a), c.flags) << c.what;
        EXPECT_EQ(a.FormL, c.formL) << c.what;
        EXPECT_EQ(a.FormE, c.formE) << c.what;
    }
}

// CommandTable gives the table whose rights govern a system command. An empty name means that no
// table governs it, and GetExec then leaves all six flags set, as the report item at the end
// shows.
TEST(Rights, CommandTablesAndTheCommandRecordOfAnItem) {
    EXPECT_EQ(CommandTable("entercount"), "counters");
    EXPECT_EQ(CommandTable("endperiod"), "counters");
    EXPECT_EQ(CommandTable("enterpay"), "pay");
    EXPECT_EQ(CommandTable("korkkm"), "kkm_pay");
    EXPECT_EQ(CommandTable("listcounthouse"), "countershome");
    EXPECT_EQ(CommandTable("streets"), "streets");
    EXPECT_EQ(CommandTable("setup"), "");
    EXPECT_EQ(CommandTable("EnterPay"), "");  // exact lower-case names only

    // The two tables get different single rights, so the flags of each record show which entry was
    // used: "nynnnn" can only come from pay and "ynnnnn" only from accounts.
    const TArrAccess rights = Rights({R"("Table" = "pay", "Read" = "y";)", R"("Table" = "accounts", "Show" = "y";)"});
    // The items are written in mixed case on purpose: the records must come out in lower case,
    // down to the query text, where "X=1" becomes "x=1".
    TArrMyInterface items;
    ReadInterfaceList({R"("action"="Command","IdObject"="System","object"="EnterPay","command"="Execute";)",
                       R"("action"="command","IdObject"="FILE","object"="Accounts","command"="LIST","id"="Main","key"="ID","query"="X=1","dialog"="Form";)",
                       R"("action"="command","IdObject"="report","object"="R1","command"="execute";)"},
                      items);
    // The indexing below needs three parsed items, so a shorter list has to stop the test here.
    ASSERT_EQ(items.size(), 3);
    const TExecute pay = GetExec(items[0], rights);
    EXPECT_EQ(pay.Action, "command");
    EXPECT_EQ(pay.ObjectKind, "system");
    EXPECT_EQ(pay.ObjectAlias, "enterpay");
    EXPECT_EQ(pay.Command, "execute");
    // The item says "EnterPay", for which CommandTable would give an empty name. The object's name
    // therefore has to be in lower case before its table is looked up, or the rights on pay would
    // not apply.
    EXPECT_EQ(pay.Table, "pay");
    EXPECT_EQ(Flags(pay.Access), "nynnnn");
    const TExecute list = GetExec(items[1], rights);
    // For a "file" item the object is itself the table, so no command name has to be mapped.
    EXPECT_EQ(list.Table, "accounts");
    EXPECT_EQ(list.Command, "list");
    EXPECT_EQ(list.FormAlias, "main");
    EXPECT_EQ(list.KeyField, "id");
    EXPECT_EQ(list.Query, "x=1");
    EXPECT_EQ(list.Dialog, "form");
    EXPECT_EQ(Flags(list.Access), "ynnnnn");
    const TExecute report = GetExec(items[2], rights);
    EXPECT_EQ(report.Table, "");
    EXPECT_EQ(Flags(report.Access), "yyyyyy");
}

namespace {

// The main window as the dispatcher sees it: a level, the names of open once-only windows and open lists.
class FakeHost : public TDispatchHost {
public:
    int UserLevel() const override { return level; }
    // Notes each question before answering it, so a test can check which window name the
    // dispatcher asked for as well as what it did with the answer.
    bool ChildActive(const QString& name) override {
        asked << name;
        return open.contains(name);
    }
    // A list counts as open only when table, account and view all match. They are joined into one
    // key, such as "accounts|000123|main", which a test adds to openLists to make that list appear
    // open.
    bool SprActive(const QString& table, const QString& account, const QString& view) override {
        const QString key = table + "|" + account + "|" + view;
        lists << key;
        return openLists.contains(key);
    }
    void ActionLockExecute() override { own << "lock"; }
    void ActionHelpExecute() override { own << "help"; }
    void ActionSiteExecute() override { own << "site"; }

    // A lower number passes the administration checks: "admindb" is refused at level 2 and gets
    // past the level check at level 1.
    int level = 0;
    // The test fills open and openLists; the other three are logs that grow over a whole test, so
    // expected values include the entries of earlier commands.
    QStringList open, openLists, asked, lists, own;
};

// Runs a real dispatcher against the test database, with a fake main window and a factory whose
// windows only write a line into opened. Messages to the user are read from rec.
class DispatchTest : public DmTest {
protected:
    DispatchTest() : dispatcher(dm, shell, host, factory) {
        // Every window the dispatcher may open answers with a record of its name and arguments, except the one
        // left out to show the "not available" message.
        for (const char* name : {"list", "enumeration", "editor", "runreport", "launcher", "adminbrowser", "meterlist",
                                 "enterpay", "enterpaykkm", "endodkkm", "korkkm", "admindumpsave", "setup",
                                 "calculator", "start"})
            factory.Register(name, [this, name](const QVariantMap& args) {
                QString line = name;
                // Only arguments that were passed get into the line, always in this order, so the
                // house meter list reads "meterlist Kind=house view=".
                for (const char* key : {"Kind", "Table", "Alias", "Mode", "Id", "Account", "House"})
                    if (args.contains(key)) line += QStringLiteral(" %1=%2").arg(key, args.value(key).toString());
                // The view is written even when it is empty, hence "enterpay view=". Windows
                // opened without a command record, such as "launcher Alias=desk Mode=Run" and
                // "start", have no such ending.
                if (args.contains("Execute")) {
                    const TExecute e = args.value("Execute").value<TExecute>();
                    line += " view=" + e.FormAlias;
                }
                opened << line;
                return true;
            });
        // The fresh base may ship some of these views already; the test needs them whatever it ships.
        Sql({"insert ignore into `files` (`type`, `alias`, `name`) values ('list', 'kinds', 'Kinds')",
             "insert ignore into `forml` (`file`, `alias`, `name`) values ('accounts', 'main', 'Accounts')",
             "insert ignore into `forml` (`file`, `alias`, `name`) values ('houses', 'short', 'Houses')"});
        // This account and house come back in the expected results: "runreport Account=000123
        // House=7 view=" and the list key "accounts|000123|main".
        shell.SetCurrentAccountCode("000123");
        shell.SetCurrentHouse(7);
        shell.Captions = {{"NoAccess", "No access"}, {"NoAuthority", "Not your level"}};
    }

    // Takes the same path as a menu item: the line is parsed, then turned into a record under the
    // given rights. The default empty rights allow everything, so a test that passes none cannot
    // be refused for lack of access.
    TExecute Command(const QString& line, const TArrAccess& rights = {}) {
        TArrMyInterface items;
        ReadInterfaceList({line}, items);
        return GetExec(items.value(0), rights);
    }

    // The host and the factory stand before the dispatcher because members are constructed in
    // order of declaration and the dispatcher's constructor is given both.
    FakeHost host;
    WindowFactory factory;
    TCommandDispatcher dispatcher;
    QStringList opened;
};

}  // namespace

TEST_F(DispatchTest, CommandsOpenTheirWindowsOrSayWhyNot) {
    // Read without Write is not enough to enter a payment. The same rights let "setup" through,
    // since that command has no table.
    const TArrAccess noPay = Rights({R"("Table" = "pay", "Read" = "y";)"});
    // The reverse case: Write without Read does not open the list.
    const TArrAccess noAccounts = Rights({R"("Table" = "accounts", "Write" = "y";)"});
    struct Case {
        const char* item;
        TArrAccess rights;
        int level;
        QVariantMap settings;
        QStringList opened;
        QStringList messages;
    };
    // Payments through the register need both settings: with "kkm.on" alone "enterpaykkm" answers
    // that the mode is not supported. "korkkm" opens on "kkm.modedriver" 2 even without "kkm.on".
    const QVariantMap kkmOn{{"kkm.on", true}, {"kkm.modedriver", 1}};
    const Case cases[] = {
        {R"("idobject"="","object"="setup";)", {}, 0, {}, {}, {"NoFuncRun!!!"}},
        {R"("idobject"="system","object"="enterpay","command"="execute";)", {}, 5, {}, {"enterpay view="}, {}},
        {R"("idobject"="system","object"="enterpay","command"="execute";)", noPay, 0, {}, {}, {"No access!!!"}},
        {R"("idobject"="system","object"="setup","command"="execute";)", noPay, 5, {}, {"setup view="}, {}},
        {R"("idobject"="system","object"="kladr","command"="execute";)", {}, 0, {}, {}, {"NoSystemFunc \"kladr->execute\" !!!"}},
        {R"("idobject"="system","object"="admindb","command"="execute";)", {}, 2, {}, {}, {"Not your level"}},
        {R"("idobject"="system","object"="admindb","command"="execute";)", {}, 1, {}, {}, {"NotAvailableInVersion: admindb"}},
        // The dump, the report scripts and the constants are administration commands too.
        {R"("idobject"="system","object"="admindumpsave","command"="execute";)", {}, 2, {}, {}, {"Not your level"}},
        {R"("idobject"="system","object"="adminreport","command"="execute";)", {}, 2, {}, {}, {"Not your level"}},
        {R"("idobject"="system","object"="adminconstants","command"="execute";)", {}, 2, {}, {}, {"Not your level"}},
        {R"("idobject"="system","object"="admindumpsave","command"="execute";)", {}, 1, {}, {"admindumpsave view="}, {}},
        {R"("idobject"="system","object"="adminusers","command"="execute";)", {}, 0, {}, {"adminbrowser Kind=users view="}, {}},
        {R"("idobject"="system","object"="listcounthouse","command"="execute";)", {}, 3, {}, {"meterlist Kind=house view="}, {}},
        {R"("idobject"="system","object"="enterpaykkm","command"="execute";)", {}, 3, {}, {},
         {"Выключен режим оформления платежей через фискальный регистратор!!!"}},
        {R"("idobject"="system","object"="enterpaykkm","command"="execute";)", {}, 3, {{"kkm.on", true}}, {}, {"FR: mode not supported!"}},
        // No register set up: where to choose one; switched on without the driver mode: the port mode, unsupported.
        {R"("idobject"="system","object"="endodkkm","command"="execute";)", {}, 3, {}, {}, {dispatcher.KkmNotSetUpText()}},
        {R"("idobject"="system","object"="korkkm","command"="execute";)", {}, 3, {}, {}, {dispatcher.KkmNotSetUpText()}},
        {R"("idobject"="system","object"="endodkkm","command"="execute";)", {}, 3, {{"kkm.on", true}}, {}, {"FR: mode not supported!"}},
        {R"("idobject"="system","object"="enterpaykkm","command"="execute";)", {}, 3, kkmOn, {"enterpaykkm view="}, {}},
        {R"("idobject"="system","object"="korkkm","command"="execute";)", {}, 3, {{"kkm.modedriver", 2}}, {"korkkm view="}, {}},
        // Lists: read right, enumeration tables, the view "main" when none is named, a missing view.
        {R"("idobject"="file","object"="accounts","command"="list";)", noAccounts, 0, {}, {}, {"No access!!!"}},
        {R"("idobject"="file","object"="accounts","command"="list";)", {}, 5, {}, {"list view=main"}, {}},
        {R"("idobject"="file","object"="kinds","command"="list";)", {}, 5, {}, {"enumeration Table=kinds view="}, {}},
        {R"("idobject"="file","object"="houses","command"="list","id"="short";)", {}, 5, {}, {"list view=short"}, {}},
        {R"("idobject"="file","object"="reg_uni","command"="list";)", {}, 5, {}, {}, {"NotFoundDescForm \"main\" (reg_uni)!!!"}},
        // Reports: the dialog, a run on the current account, or no key.
        {R"("idobject"="report","object"="R1","command"="execute";)", {}, 5, {}, {"editor Mode=k Id=0 view="}, {}},
        {R"("idobject"="report","object"="r1","command"="execute","dialog"="none","key"="id";)", {}, 5, {},
         {"runreport Account=000123 House=7 view="}, {}},
        {R"("idobject"="report","object"="r1","command"="execute","dialog"="none";)", {}, 5, {}, {}, {"No key for the current item!!!"}},
        {R"("idobject"="interface","object"="Desk","command"="execute";)", {}, 5, {}, {"launcher Alias=desk Mode=Run"}, {}},
        {R"("idobject"="other","object"="x","command"="execute";)", {}, 5, {}, {}, {}},
    };
    for (const Case& c : cases) {
        // Both logs add up across commands, so they are emptied to tie each result to its own
        // case.
        rec.Clear();
        opened.clear();
        host.level = c.level;
        // The settings are replaced as a whole, so a register switched on by one case does not
        // stay on for the next.
        shell.ReplaceSettings(c.settings);
        dispatcher.ActionOneExecute(Command(c.item, c.rights));
        // Whole lists are compared, so an extra window or message fails the case too. The last
        // case, of an unknown kind, expects neither.
        EXPECT_EQ(opened, c.opened) << c.item << " level " << c.level;
        EXPECT_EQ(rec.Texts(), c.messages) << c.item << " level " << c.level;
    }
}

TEST_F(DispatchTest, OpenWindowsAreBroughtForwardInsteadOfOpenedAgain) {
    const TExecute pay = Command(R"("idobject"="system","object"="enterpay","command"="execute";)");
    dispatcher.ActionOneExecute(pay);
    host.open << "FORMENTERPLAT";  // the payment window is now open
    dispatcher.ActionOneExecute(pay);
    EXPECT_EQ(opened, QStringList({"enterpay view="}));
    // The host is asked before each opening, the first included: two commands give two questions
    // but only one opened window.
    EXPECT_EQ(host.asked, QStringList({"FORMENTERPLAT", "FORMENTERPLAT"}));

    // A list item without a view compares as "main", so its open list comes forward.
    const TExecute accounts = Command(R"("idobject"="file","object"="accounts","command"="list";)");
    dispatcher.ActionOneExecute(accounts);
    host.openLists << "accounts|000123|main";
    dispatcher.ActionOneExecute(accounts);
    EXPECT_EQ(opened, QStringList({"enterpay view=", "list view=main"}));
    // The account in the key is the shell's current one; the item itself names none.
    EXPECT_EQ(host.lists, QStringList({"accounts|000123|main", "accounts|000123|main"}));

    // The main window's own actions and the getting-started window, once.
    for (const char* own : {"lock", "help", "site"})
        dispatcher.ActionOneExecute(Command(QStringLiteral(R"("idobject"="system","object"="%1";)").arg(own)));
    EXPECT_EQ(host.own, QStringList({"lock", "help", "site"}));
    dispatcher.ActionStartExecute();
    host.open << "FORMSTART";
    dispatcher.ActionStartExecute();
    EXPECT_EQ(opened.last(), "start");
    EXPECT_EQ(opened.count("start"), 1);
    // Finding a window already open is not an error, so nothing in this whole sequence may show a
    // message.
    EXPECT_TRUE(rec.Texts().isEmpty()) << rec.Texts().join("; ").toStdString();
}

TEST_F(DispatchTest, FiscalSettingsAreHandedOverOnceBeforeTheFirstFiscalWindow) {
    int handed = 0;
    // The hook only counts its calls; the test is about when the dispatcher calls it.
    dispatcher.InitKkmSettings = [&handed] { ++handed; };
    shell.ReplaceSettings({{"kkm.on", true}, {"kkm.modedriver", 1}});
    dispatcher.ActionOneExecute(Command(R"("idobject"="system","object"="endodkkm";)"));
    dispatcher.ActionOneExecute(Command(R"("idobject"="system","object"="korkkm";)"));
    // Two different fiscal windows were opened, so the settings are handed over once per
    // dispatcher and not once per kind of window.
    EXPECT_EQ(handed, 1);
    EXPECT_EQ(opened, QStringList({"endodkkm view=", "korkkm view="}));
}

TEST_F(DispatchTest, RightsOfASetAndNothingRunsWithoutTheServer) {
    // The escaped \\r\\n reaches the server as \r\n inside the SQL string and is stored as a line
    // break, which puts the two entries on separate lines.
    Sql({"insert into `access` (`id`, `name`, `info`) values (4, 'Cashier', "
         "'\"Table\" = \"*\", \"Read\" = \"y\";\\r\\n\"Table\" = \"pay\", \"Read\" = \"y\", \"Write\" = \"y\";')"});
    const TArrAccess cashier = LoadRights(dm, 4);
    ASSERT_EQ(cashier.size(), 2);
    // The later "pay" entry adds Write for that table, while accounts falls back on "*" with Read
    // alone.
    EXPECT_EQ(Flags(SetAccess(cashier, "pay")), "nyynnn");
    EXPECT_EQ(Flags(SetAccess(cashier, "accounts")), "nynnnn");
    EXPECT_EQ(Flags(SetAccess(LoadRights(dm, 0), "pay")), "yyyyyy");  // set 0 is set 1: every right
    // A user pointing at a set that is gone (deleted, or never shipped) gets no right at all.
    EXPECT_EQ(Flags(SetAccess(LoadRights(dm, 99), "pay")), "nnnnnn");
    EXPECT_EQ(Flags(SetAccess(LoadRights(dm, 99), "accounts")), "nnnnnn");

    // The strings start out filled, so finding them empty proves that ReadInterfaceSet clears them
    // for a set that does not exist.
    QString menu = "x", panel = "y";
    ReadInterfaceSet(dm, 99, menu, panel);
    EXPECT_TRUE(menu.isEmpty() && panel.isEmpty());

    dm.Conn().Disconnect();
    rec.Clear();
    dm.Connection("127.0.0.1", "mysql-5", "nobody", "wrong", "none", 1);  // a server that does not answer
    // Drops what the failed connection reported, so the single message counted below comes from
    // the command itself.
    rec.Clear();
    // The command has full rights and opens its window in the tests above, so only the lost
    // connection can stop it here.
    dispatcher.ActionOneExecute(Command(R"("idobject"="system","object"="enterpay";)"));
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(rec.Texts().size(), 1);  // only the data module's own error
}
