/*
 * Runs the module against a real test database in three groups: the cached list of tables, the
 * journal of operations, and the server and exclusive-mode calls. A case usually prepares the base
 * on the test's connection, calls `dm`, and reads the outcome back on the test's connection.
 * Messages meant for the user land in `rec`, so a case can check that a call stayed silent or
 * spoke once. The table list has to be loaded with InitDbSet before lookups find anything, and
 * FreeDbSet empties it again.
 */
#include <QDir>
#include <QFile>
#include "database/connection_guard.h"
#include "dm_fixture.h"

#include "platform/tdatetime.h"
#include "support/author.h"

class Registry : public DmTest {};

TEST_F(Registry, ListHoldsReferenceAndDocumentTablesWithTheirSynonyms) {
    // The types are in mixed case on purpose: 'ref', 'Doc' and 'REF' must all be taken, while
    // 'list' and 'reg' stay out of the cache. Rows 1, 2 and 5 thus land at positions 0, 1 and 2.
    Sql({"delete from `files`",
         "insert into `files` (`id`, `alias`, `type`, `name`, `synonym`) values "
         "(1, 'Accounts', 'ref', 'Лицевые счета', 'Abonents, LS'), (2, 'pay', 'Doc', 'Оплата', ''), "
         "(3, 'prper', 'list', 'Причины', ''), (4, 'reg_accounts', 'reg', 'Регистр', ''), "
         "(5, 'streets', 'REF', 'Улицы', 'a,b,c,d,e,f')"});
    EXPECT_EQ(dm.InitDbSet("Accounts", false), 0);
    ASSERT_EQ(dm.Registry().Size(), 3u);
    EXPECT_EQ(dm.Registry().At(1).Alias, "pay");
    // Synonyms are split at the commas, trimmed and lowered: 'Abonents, LS' gives "abonents" and
    // "ls". Lookups ignore case as well, so "LS" finds the entry.
    EXPECT_EQ(dm.Registry().At(0).Synonym1, "abonents");
    EXPECT_EQ(dm.Registry().At(0).Synonym2, "ls");
    EXPECT_EQ(dm.Registry().At(2).Synonym5, "e");
    // -1 means that no current row has been chosen yet.
    EXPECT_EQ(dm.Registry().At(0).CurrentId, -1);
    EXPECT_EQ(dm.FindTableSet("LS"), 0);
    // The current row is set and read by alias or synonym; a table outside the cache reads as the caller's absent
    // value and takes no id.
    TTableRegistry& registry = dm.Registry();
    EXPECT_TRUE(registry.SetCurrentId("Abonents", 7));
    EXPECT_EQ(registry.CurrentId("accounts"), 7);
    EXPECT_EQ(registry.Entry("ls")->Name, "Лицевые счета");
    EXPECT_FALSE(registry.SetCurrentId("prper", 1));
    EXPECT_EQ(registry.CurrentId("prper"), -1);
    EXPECT_EQ(registry.CurrentId("prper", 0), 0);
    EXPECT_EQ(registry.Entry("prper"), nullptr);
    EXPECT_EQ(dm.FindTableSet("prper"), -1);
    EXPECT_EQ(dm.InitDbSet("nothing", false), -1);
    // The first request opens the table and marks its entry as opened; a later one, under any of
    // its names, gets the same query object.
    sql::Query* q = dm.DefTable("Abonents");
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(dm.Registry().At(0).Opened);
    EXPECT_EQ(dm.DefTable("ls"), q);  // opened once
    EXPECT_EQ(dm.DefTable("unknown"), nullptr);
    // `prper` is not in the cache, yet it is recognised as a list, so this answer does not depend
    // on the cached entries. An unknown name is simply no list.
    EXPECT_TRUE(dm.IsEnum("PRPER"));
    EXPECT_FALSE(dm.IsEnum("pay"));
    EXPECT_FALSE(dm.IsEnum("absent"));
    EXPECT_TRUE(dm.OkTableName("access", true));  // a system table without a registry row
    // The flag decides about tables outside the cache: `prper` has a row in `files` but passes
    // only with false. A name that is in neither place is refused even then.
    EXPECT_FALSE(dm.OkTableName("prper", true));
    EXPECT_TRUE(dm.OkTableName("prper", false));
    EXPECT_FALSE(dm.OkTableName("nothing", false));
    EXPECT_TRUE(dm.FreeDbSet());
    EXPECT_TRUE(dm.Registry().Size() == 0);
    EXPECT_EQ(dm.FindTableSet("ls"), -1);
}

class Journal : public DmTest {};

TEST_F(Journal, RowsNameOnlyTheColumnsTheEntryFills) {
    // The journal row takes its month from the work date and its author from the module, giving
    // "202003" and 3 below.
    dm.SetWorkDate(tdt::EncodeDate(2020, 3, 1));
    SetAuthorId(dm, 3);
    TDMform::TJurOp op;
    TDMform::InitJurOp(4, "pay", 17, "", op);
    EXPECT_TRUE(dm.InsertJurOp(op).Ok());
    TDMform::InitJurOp(4, "pay", 18, "code=0000000123,sum=10.5,service=6", op);
    EXPECT_TRUE(dm.InsertJurOp(op).Ok());
    // `op` is not initialised again, so the third row repeats the second one with a comment added.
    op.Comment = QStringLiteral("ручной ввод");
    EXPECT_TRUE(dm.InsertJurOp(op).Ok());
    // With the journal off an insert still reports success, so callers need no check of their own;
    // the row count stays at 3.
    dm.Journal().SetOn(false);
    EXPECT_TRUE(dm.InsertJurOp(op).Ok());  // nothing written
    auto ds = db.Conn().Open("select * from `jurop` order by `id`");
    ASSERT_EQ(ds->RecordCount(), 3);
    EXPECT_EQ(ds->AsString("date_month"), "202003");
    EXPECT_EQ(ds->AsInteger("func"), 4);
    EXPECT_EQ(ds->AsString("info"), "");
    EXPECT_EQ(ds->AsInteger("author"), 3);
    ds->Next();
    // The details are stored as text, which keeps the leading zeros of the code.
    EXPECT_EQ(ds->AsString("info"), "code=0000000123,sum=10.5,service=6");
    ds->Next();
    EXPECT_EQ(ds->AsString("comment"), QStringLiteral("ручной ввод"));
    EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(Journal, TablesOlderDatabasesLackAreCreatedOnce) {
    Sql({"drop table `jurop`", "drop table `balance_start`"});
    EXPECT_TRUE(dm.CreateTableJurOp().Ok());
    // The second call meets an existing table and must succeed too, since the caller does not
    // check for the table first.
    EXPECT_TRUE(dm.CreateTableJurOp().Ok());
    EXPECT_TRUE(dm.CreateTableBalanceStart().Ok());
    EXPECT_TRUE(dm.CreateTableBalanceStart().Ok());
    auto ds = db.Conn().Open(QStringLiteral("select `TABLE_NAME`, `ENGINE` from information_schema.TABLES where "
                                            "TABLE_SCHEMA='%1' and TABLE_NAME in ('jurop','balance_start')").arg(db.Name()));
    EXPECT_EQ(ds->RecordCount(), 2);
    for (; !ds->Eof(); ds->Next()) EXPECT_EQ(ds->AsString("ENGINE"), "InnoDB");
    EXPECT_TRUE(sql::ListColumns(db.Conn(), "balance_start").at(6).name == "picture");
}

class ServerAdmin : public DmTest {};

TEST_F(ServerAdmin, VersionConnectionsAndDatabases) {
    EXPECT_TRUE(dm.RetVersionMySQL(false).contains("MariaDB"));
    EXPECT_EQ(dm.RetConnectDB(), 2);  // the test's own connection and the module's
    sql::Connection elsewhere;
    elsewhere.Connect(testing_support::ServerParams());  // no database: does not count
    EXPECT_EQ(dm.RetConnectDB(), 2);
    {
        // The program's own helper connections, open or just closed, are no workstation.
        sql::Connection helper;
        helper.Connect(dm.ConnectSettings());
        EXPECT_EQ(dm.RetConnectDB(), 2);
        helper.Disconnect();
        // The server may list a closed session for a moment longer, so the count must leave it out
        // by more than its being open.
        EXPECT_EQ(dm.RetConnectDB(), 2);
        // Neither is the module's own earlier session, after it connected again.
        dm.Conn().Disconnect();
        EXPECT_EQ(dm.RetConnectDB(), 2);
    }
    // At least the test's session, the module's and `elsewhere` are connected. Other clients of
    // the server may add to that, so only a lower bound is checked.
    EXPECT_GE(dm.RetSystemInfo("CountProcessList"), 3);
    EXPECT_GE(dm.RetSystemInfo("Threads_connected"), 3);
    EXPECT_TRUE(dm.CheckDB(db.Name()));
    // The name is compared with its case, so the upper-case form is a different database.
    EXPECT_FALSE(dm.CheckDB(db.Name().toUpper()));
    EXPECT_FALSE(dm.PathMySQL(false).isEmpty());
    EXPECT_EQ(dm.DbDataBase(), db.Name());
}

TEST_F(ServerAdmin, UnreachableServerGivesAnEmptyVersion) {
    MapShell other;
    TDMform down(other);
    auto p = testing_support::ServerParams();
    down.Connection(p.host, "mysql-5", p.user, p.password, "", 1);
    // The failed connection may have left messages of its own; clearing them makes the counts
    // below belong to RetVersionMySQL alone. With false the error is only kept in LastError, with
    // true it is also shown once.
    rec.Clear();
    EXPECT_EQ(down.RetVersionMySQL(false), "");
    EXPECT_FALSE(down.LastError().isEmpty());
    EXPECT_TRUE(rec.boxes.empty());
    EXPECT_EQ(down.RetVersionMySQL(true), "");
    EXPECT_EQ(rec.boxes.size(), 1u);
}

TEST_F(ServerAdmin, CreateUseAndLoadDatabases) {
    const QString name = db.Name() + "_b";
    EXPECT_TRUE(dm.CreateDB(name));
    EXPECT_TRUE(dm.CreateDB(name));  // exists already
    EXPECT_TRUE(dm.UseDB(name));
    const QString script = QDir::temp().filePath(name + ".sql");
    QFile f(script);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The semicolon inside the quoted text must not end the statement. The third line fails on a
    // missing table, so the fourth must not run.
    f.write("create table a (id int primary key, t varchar(20)) default charset=cp1251;\n"
            "insert into a values (1, 'один; два');\n"
            "insert into nowhere values (1);\n"
            "insert into a values (2, 'never');\n");
    f.close();
    EXPECT_FALSE(dm.LoadDB(name, script, "rus", true));
    ASSERT_EQ(rec.boxes.size(), 1u);
    // the failure names the line of the statement; the rows inserted before it are rolled back with it
    EXPECT_TRUE(rec.boxes[0].text.startsWith(QStringLiteral("Ошибка импорта в базу данных (строка 3): ")))
        << rec.boxes[0].text;
    // `create table` commits by itself in MariaDB, so table `a` outlives the rollback and can be
    // queried; only its rows are gone. That also leaves id 1 free for the second load.
    auto ds = db.Conn().Open(QStringLiteral("select t from `%1`.a").arg(name));
    EXPECT_EQ(ds->RecordCount(), 0);
    // a Windows-1251 file (a dump of the program) loads with its letters
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("insert into a values (1, '\xee\xe4\xe8\xed; \xe4\xe2\xe0');\n");
    f.close();
    rec.Clear();
    EXPECT_TRUE(dm.LoadDB(name, script, "eng", false));
    EXPECT_TRUE(rec.boxes.empty());
    ds = db.Conn().Open(QStringLiteral("select t from `%1`.a").arg(name));
    ASSERT_EQ(ds->RecordCount(), 1);
    EXPECT_EQ(ds->AsString(0), QStringLiteral("один; два"));
    rec.Clear();
    EXPECT_FALSE(dm.LoadDB(name, script + ".missing", "eng", false));
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.startsWith("Error loading SQL-script: "));
    db.Conn().Execute(QStringLiteral("drop database `%1`").arg(name));
    QFile::remove(script);
}

// Marks a killed closing left are kept while another session works on the base (a closing may be running there).
TEST_F(ServerAdmin, StaleExclusiveMarksStayWhileAnotherSessionWorks) {
    ASSERT_TRUE(dm.ExclusiveMode(true, "end").Ok());
    // The commit ends the read transaction, so a later call would see the current marks and not an
    // older snapshot.
    const auto marks = [this] {
        auto ds = db.Conn().Open("select concat(`fclose`, `ExclMode`) from `setup` where id=1");
        db.Conn().Commit();
        return ds->AsString(0);
    };
    // Leaving the marks in place is a normal outcome: the result is Ok and its value false says
    // that nothing was cleared.
    const ModelResult<bool> cleared = ClearStaleExclusiveMarks(dm);
    EXPECT_TRUE(cleared.Ok());
    EXPECT_FALSE(cleared.Value());  // the test's own session counts as another workstation
    EXPECT_EQ(marks(), "11");
    EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(ServerAdmin, ExclusiveModeKeepsTheReasonWhenSwitchedOff) {
    ASSERT_TRUE(dm.ExclusiveMode(true, "end").Ok());
    auto on = db.Conn().Open("select `fclose`, `ExclMode`, `reasonExclMode`, `dateExclMode` from `setup` where id=1");
    EXPECT_EQ(on->AsInteger("fclose"), 1);
    EXPECT_EQ(on->AsInteger("ExclMode"), 1);
    EXPECT_EQ(on->AsString("reasonExclMode"), "end");
    const QString when = on->AsString("dateExclMode");
    EXPECT_FALSE(when.isEmpty());
    // Switching off resets the marks but must leave the reason and the time of switching on, so
    // the time is compared with the one read before.
    ASSERT_TRUE(dm.ExclusiveMode(false, "end").Ok());
    auto off = db.Conn().Open("select `fclose`, `ExclMode`, `reasonExclMode`, `dateExclMode` from `setup` where id=1");
    EXPECT_EQ(off->AsInteger("fclose"), 0);
    EXPECT_EQ(off->AsString("reasonExclMode"), "end");
    EXPECT_EQ(off->AsString("dateExclMode"), when);
    EXPECT_TRUE(rec.boxes.empty());
}
