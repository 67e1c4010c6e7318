// The database layer against the private MariaDB.
#include "platform/sql.h"
#include "platform/sql_local_data.h"
#include "platform/sql_read_cap.h"
#include "platform/codepage.h"
#include "platform/tdatetime.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QThread>

using testing_support::ScratchDatabase;

// Checks the database layer against a live MariaDB, from single field conversions up to sessions
// lost and made again. Each test of this fixture gets its own empty scratch database and works
// through the connection that database owns, creating the tables it needs. Writes go through
// Execute and are committed by hand, since the session runs with autocommit off; reads come back
// as datasets with a cursor. Tests that need a second session, to stream rows or to have a
// connection killed under it, open one with the scratch database's parameters and use the
// fixture's connection as the observer.
class SqlServer : public ::testing::Test {
protected:
    ScratchDatabase db{ScratchDatabase::Empty};
    // A reference into db, so db has to stay declared before it: members are initialised in the
    // order of their declaration.
    sql::Connection& c = db.Conn();
};

// The letter depends on more than the base type: tinyint(1) is the logical L while tinyint(4) is
// the numeric N. Types without a letter of their own here (time, bigint, text, blob) give U, and
// so does a field name that is not in the result.
TEST_F(SqlServer, FieldTypesGiveTheirLetters) {
    c.Execute("create table typed (id int(11) not null auto_increment primary key, flag tinyint(1) default 0, "
              "small tinyint(4), amount decimal(10,2), ratio double, name varchar(40), code char(3), born date, "
              "stamp datetime, moment time, big bigint, note text, data blob) engine=InnoDB default charset=cp1251");
    c.Execute("insert into typed values (1, 1, 5, 12.50, 0.25, 'Иванов', 'abc', '2020-02-29', "
              "'2021-03-04 05:06:07', '10:11:12', 123456789012, 'текст', x'00ff')");
    // Zero dates go in because the session's mode has neither strictness nor the NO_ZERO flags.
    // The columns left out take their defaults, which is how name becomes NULL in this row.
    c.Execute("insert into typed (id, born, stamp) values (2, '0000-00-00', '0000-00-00 00:00:00')");
    c.Commit();
    auto ds = c.Open("select * from typed order by id");
    struct Case { const char* field; const char* letter; };
    const Case cases[] = {{"id", "N"},   {"flag", "L"},  {"small", "N"}, {"amount", "F"}, {"ratio", "F"},
                          {"name", "C"}, {"code", "C"},  {"born", "D"},  {"stamp", "DT"}, {"moment", "U"},
                          {"big", "U"},  {"note", "U"},  {"data", "U"},  {"", "U"}};
    for (const auto& k : cases) EXPECT_EQ(ds->FieldLetter(k.field), k.letter) << k.field;

    EXPECT_EQ(ds->RecordCount(), 2);
    EXPECT_EQ(ds->AsInteger("ID"), 1);
    EXPECT_TRUE(ds->AsBoolean("flag"));
    EXPECT_DOUBLE_EQ(ds->AsFloat("amount"), 12.5);
    // The text of a decimal drops the trailing zero of its scale: the column holds 12.50.
    EXPECT_EQ(ds->AsString("amount"), "12.5");
    EXPECT_EQ(ds->AsString("name"), QStringLiteral("Иванов"));
    EXPECT_EQ(ds->AsDateTime("born"), tdt::EncodeDate(2020, 2, 29));
    EXPECT_EQ(ds->AsString("born"), "29.02.2020");
    EXPECT_DOUBLE_EQ(ds->AsDateTime("stamp"), tdt::EncodeDate(2021, 3, 4) + tdt::EncodeTime(5, 6, 7));
    EXPECT_EQ(ds->AsString("note"), QStringLiteral("текст"));
    // The length is given because the value starts with a zero byte; without it the literal would
    // be read as an empty string.
    EXPECT_EQ(ds->AsBytes("data"), QByteArray("\x00\xff", 2));
    ds->Next();
    // A zero date is not an error and not a date: it reads as 0.0, and its text is empty.
    EXPECT_EQ(ds->AsDateTime("born"), 0.0);
    EXPECT_EQ(ds->AsDateTime("stamp"), 0.0);
    EXPECT_EQ(ds->AsString("born"), "");
    EXPECT_TRUE(ds->IsNull("name"));
    ds->Next();
    EXPECT_TRUE(ds->Eof());
}

TEST_F(SqlServer, LocalDataIsTheProgramsOwnBytesAndNoFileOfTheMachine) {
    c.Execute("create table ld (id int primary key, s varchar(40) null, amount decimal(15,2) null) default charset=cp1251");
    // The doubled backslashes leave escapes for the server to resolve: it sees '\t', '\\' and
    // '\n', meaning a tab, one backslash and a line feed. These must agree with what
    // AppendLocalDataText escapes and with the separators written by hand below.
    const QString load = QStringLiteral("load data local infile '%1' into table `ld` character set cp1251 "
                                        "fields terminated by '\\t' escaped by '\\\\' lines terminated by '\\n'");
    // Texts with the characters the format itself uses, and NULL.
    const QString texts[] = {QStringLiteral("Иванов\tА.\\Б.\nx\r"), QStringLiteral("\\N")};
    std::string rows;
    for (int i = 0; i < 2; ++i) {
        rows += std::to_string(i + 1) + '\t';
        // The helper has to escape the text, not just append it. The second text is a backslash
        // and an N, which unescaped would load as NULL; the first holds a tab and a line feed that
        // would split its row.
        sql::AppendLocalDataText(rows, codepage::ToCp1251(texts[i]));
        rows += "\t12.34\n";
    }
    // Here the NULL marker is written raw on purpose, so both columns of row 3 load as NULL, in
    // contrast to row 2, whose text merely looks like the marker.
    rows += "3\t\\N\t\\N\n";
    const QByteArray data(rows.data(), qsizetype(rows.size()));
    EXPECT_EQ(sql::ExecuteWithLocalData(c, load.arg(QLatin1String(sql::kLocalDataName)), data), 3u);
    auto ds = c.Open("select `s`, `amount` from `ld` order by `id`");
    EXPECT_EQ(ds->AsString(0), texts[0]);
    EXPECT_EQ(ds->AsString(1), "12.34");
    ds->Next();
    EXPECT_EQ(ds->AsString(0), texts[1]);
    ds->Next();
    EXPECT_TRUE(ds->IsNull(0));
    EXPECT_TRUE(ds->IsNull(1));

    // A file of the machine is never sent: not by a statement of its own, not in place of the program's bytes.
    for (const QString& statement : {load.arg(QStringLiteral("/etc/hostname")), load.arg(QLatin1String(sql::kLocalDataName))})
        EXPECT_THROW(c.Execute(statement), sql::Error) << statement.toStdString();
    // Supplying bytes does not open the way to other names: the statement has to name
    // kLocalDataName, or it fails even through this call.
    EXPECT_THROW(sql::ExecuteWithLocalData(c, load.arg(QStringLiteral("/etc/hostname")), data), sql::Error);
    // The session goes on, and nothing more was loaded.
    EXPECT_EQ(c.Open("select count(*) from `ld`")->AsInteger(0), 3);
}

TEST_F(SqlServer, DuplicateFieldNamesResolveToTheFirst) {
    // The names differ only in case, and the second is the exact match for the lookup below.
    // Getting 1 shows that lookup ignores case and takes the first column that fits, without
    // preferring an exact spelling.
    auto ds = c.Open("select 1 as `Id`, 2 as `id`");
    EXPECT_EQ(ds->AsInteger("id"), 1);
}

TEST_F(SqlServer, BoundTextsArriveExactlyAsTyped) {
    c.Execute("create table t (id int auto_increment primary key, s varchar(100)) default charset=cp1251");
    // Holds both kinds of quote, a backslash, a statement end, a comment start and a :x that looks
    // like a parameter. None of it may be interpreted once bound. The last letters lie outside the
    // main Cyrillic range but exist in cp1251.
    const QString nasty = QStringLiteral("O'Brien\\\"; drop table t; -- :x ёЁ№");
    sql::Query q(c);
    q.Add("insert into t (s) values (:s)").Bind("s", nasty).Exec();
    EXPECT_EQ(c.LastInsertId(), 1u);
    c.Commit();
    sql::Query r(c);
    // Bound as S for a parameter written :s, so parameter names are matched without regard to
    // case.
    auto ds = r.Add("select s from t where s=:s").Bind("S", nasty).Open();
    ASSERT_EQ(ds->RecordCount(), 1);
    EXPECT_EQ(ds->AsString("s"), nasty);
    sql::Query missing(c);
    // A parameter with no value bound is an error at Open, not a silent NULL.
    EXPECT_THROW(missing.Add("select :nobody").Open(), sql::Error);
}

TEST_F(SqlServer, LocateAndRefreshKeepTheCurrentRow) {
    c.Execute("create table t (id int primary key, name varchar(20)) default charset=cp1251");
    c.Execute("insert into t values (1,'Альфа'),(2,'Бета'),(3,'Гамма')");
    c.Commit();
    sql::Query q(c);
    q.Add("select * from t order by id");
    sql::Dataset& ds = q.OpenKept();
    // The third argument makes the comparison ignore case; the same search with false finds
    // nothing.
    EXPECT_TRUE(ds.Locate("name", QStringLiteral("бета"), true));
    EXPECT_EQ(ds.AsInteger("id"), 2);
    EXPECT_FALSE(ds.Locate("name", QStringLiteral("бета"), false));
    EXPECT_EQ(ds.AsInteger("id"), 2);  // a failed Locate leaves the row alone
    EXPECT_TRUE(ds.Locate("id", 3));
    c.Execute("insert into t values (0,'Ноль')");
    c.Commit();
    // The new id 0 sorts first, so the record with id 3 moves from number 3 to number 4. Refresh
    // has to find the record again by its contents: keeping the old number would land on id 2.
    q.Refresh();
    EXPECT_EQ(q.Kept()->RecordCount(), 4);
    EXPECT_EQ(q.Kept()->AsInteger("id"), 3);
    EXPECT_EQ(q.Kept()->RecNo(), 4);
}

TEST_F(SqlServer, RowsAreReadReplacedAndRemovedWithoutMovingTheCursor) {
    c.Execute("create table t (id int primary key, name varchar(20), amount decimal(8,2), day date) "
              "default charset=cp1251");
    c.Execute("insert into t values (1,'Альфа',1.5,'2024-03-01'),(2,'Бета',NULL,'0000-00-00'),(3,'Гамма',-2,NULL)");
    c.Commit();
    auto ds = c.Open("select * from t order by id");
    // MoveTo and RecNo count records from 1, while the row arguments of the At methods, FindRow,
    // ReplaceRow and RemoveRow count from 0. Record 2 is therefore row 1.
    ds->MoveTo(2);
    EXPECT_EQ(ds->AsStringAt(0, 1), QStringLiteral("Альфа"));
    EXPECT_DOUBLE_EQ(ds->AsFloatAt(2, 2), -2);
    EXPECT_EQ(ds->AsIntegerAt(2, 0), 3);
    EXPECT_EQ(ds->AsDateTimeAt(0, 3), tdt::EncodeDate(2024, 3, 1));
    EXPECT_TRUE(ds->IsNullAt(1, 2));
    EXPECT_TRUE(ds->IsNullAt(7, 0));  // a row out of range reads as null
    EXPECT_EQ(ds->FindRow(0, 3), 2);
    // No match gives -1, which cannot be confused with row 0.
    EXPECT_EQ(ds->FindRow(0, 4), -1);
    EXPECT_EQ(ds->RecNo(), 2);  // none of these moved the cursor

    c.Execute("update t set name='Бета-2', amount=7 where id=2");
    c.Commit();
    auto again = c.Open("select * from t where id=2");
    // Row 1 is the current record, so the new values show through the cursor at once, without a
    // reread of the whole set.
    ds->ReplaceRow(1, *again, 0);
    EXPECT_EQ(ds->AsString("name"), QStringLiteral("Бета-2"));
    EXPECT_DOUBLE_EQ(ds->AsFloat("amount"), 7);
    // A source row with other columns (two here against four) is refused.
    EXPECT_THROW(ds->ReplaceRow(1, *c.Open("select id, name from t where id=2"), 0), sql::Error);

    // The rows were ids 1, 2, 3 with the cursor on row 1. Removing row 0 shifts id 2 down to row
    // 0, and the cursor has to shift with it.
    ds->RemoveRow(0);  // a row before the cursor: the cursor stays on its record
    EXPECT_EQ(ds->RecordCount(), 2);
    EXPECT_EQ(ds->AsInteger("id"), 2);
    ds->RemoveRow(0);  // the current record: the cursor moves to the next one
    EXPECT_EQ(ds->AsInteger("id"), 3);
    ds->RemoveRow(0);
    EXPECT_TRUE(ds->IsEmpty());
    EXPECT_TRUE(ds->Eof());
    // Unlike a read, where a row out of range counts as null, removing a row that does not exist
    // throws.
    EXPECT_THROW(ds->RemoveRow(0), std::out_of_range);
}

TEST_F(SqlServer, ScriptRunnerRunsEachStatementAndNamesTheOneThatFailed) {
    // Semicolons stand inside a line comment, a block comment and both kinds of string, and one
    // string holds a doubled quote. Only the three real statement ends may split the script.
    const QString script = QStringLiteral(
        "create table s (id int primary key, txt varchar(50)) default charset=cp1251;\n"
        "-- a comment; with a semicolon\n"
        "insert into s values (1, 'a;b'), (2, 'it''s; fine');\n"
        "/* another; */ insert into s values (3, \"x;\");\n");
    EXPECT_EQ(sql::RunScript(c, script), 3);
    c.Commit();
    auto ds = c.Open("select txt from s order by id");
    QStringList got;
    for (; !ds->Eof(); ds->Next()) got << ds->AsString(0);
    EXPECT_EQ(got, (QStringList{"a;b", "it's; fine", "x;"}));
    try {
        sql::RunScript(c, "insert into s values (4,'ok');\ninsert into nowhere values (1);\nselect 1;");
        FAIL() << "expected a script error";
    } catch (const sql::ScriptError& e) {
        // The index counts statements from 0 and the line counts from 1, so the second statement
        // on the second line gives 1 and 2. The statement's text comes without its semicolon, and
        // 1146 is the server's code for a table that does not exist.
        EXPECT_EQ(e.index, 1);
        EXPECT_EQ(e.line, 2);
        EXPECT_EQ(e.Statement(), "insert into nowhere values (1)");
        EXPECT_EQ(e.Code(), 1146u);
    }
}

TEST_F(SqlServer, SessionIsLenientAndManual) {
    auto ds = c.Open("select @@session.sql_mode as m, @@autocommit as a, @@character_set_client as cs");
    const QString mode = ds->AsString("m");
    EXPECT_FALSE(mode.contains("STRICT"));
    EXPECT_FALSE(mode.contains("NO_ZERO"));
    EXPECT_FALSE(mode.contains("ANSI_QUOTES"));
    // Autocommit is off, which is why writes in these tests need an explicit Commit.
    EXPECT_EQ(ds->AsInteger("a"), 0);
    EXPECT_EQ(ds->AsString("cs"), "cp1251");
    // An idle connection holds no transaction open after a read.
    EXPECT_FALSE(c.HasPendingWrites());
    // (the server's own flag: the account has no PROCESS to read information_schema.innodb_trx)
    EXPECT_EQ(c.Open("select @@in_transaction")->AsInteger(0), 0);
    // Several statements in one call are refused on an ordinary connection.
    EXPECT_THROW(c.Execute("select 1; select 2"), sql::Error);
}

TEST_F(SqlServer, ColumnCatalogueReportsBareTypesWidthsAndDefaults) {
    c.Execute("create table cat (id int(11) unsigned not null auto_increment primary key, "
              "name varchar(30) not null default '', sum decimal(12,2) default '0.00', "
              "note text, d date default '0000-00-00', q char(5) default 'it''s') default charset=cp1251");
    const auto cols = sql::ListColumns(c, "cat");
    ASSERT_EQ(cols.size(), 6u);
    // The type name comes bare: the width goes to size, and unsigned is left out.
    EXPECT_EQ(cols[0].typeName, "int");
    EXPECT_EQ(cols[0].size, 11);
    EXPECT_FALSE(cols[0].defaultValue.has_value());
    EXPECT_EQ(cols[0].extra, "auto_increment");
    EXPECT_EQ(cols[1].size, 30);
    EXPECT_EQ(cols[1].defaultValue.value_or("<none>"), "");
    EXPECT_EQ(cols[2].size, 12);
    EXPECT_EQ(cols[2].decimals, 2);
    EXPECT_EQ(cols[2].defaultValue.value_or("<none>"), "0.00");
    EXPECT_FALSE(cols[3].defaultValue.has_value());
    EXPECT_EQ(cols[4].defaultValue.value_or("<none>"), "0000-00-00");
    // The default arrives as the value itself, without the outer quotes and with the doubled quote
    // made single.
    EXPECT_EQ(cols[5].defaultValue.value_or("<none>"), "it's");
}

TEST_F(SqlServer, StreamedRowsArriveInOrder) {
    sql::Connection other;
    other.Connect(db.Params());
    c.Execute("create table n (i int primary key)");
    // seq_1_to_500 is a virtual table of MariaDB's Sequence engine, yielding the numbers 1 to 500.
    c.Execute("insert into n select seq from seq_1_to_500");
    // The rows are read on another connection, which would not see them before this commit.
    c.Commit();
    auto rows = other.Stream("select i from n order by i");
    int count = 0, last = 0;
    while (rows->Next()) {
        last = rows->AsString(0).toInt();
        ++count;
    }
    EXPECT_EQ(count, 500);
    EXPECT_EQ(last, 500);
}

// A list of servers: its spellings read as written, a server that does not answer passed over at connecting, and a
// connection ended under the program made again on the next server that answers.
TEST(SqlServerList, ListsAreReadAsWritten) {
    struct Case {
        const char* host;
        std::vector<std::pair<QString, int>> servers;
    };
    // An entry without a port gets 3306, spaces around entries are trimmed and empty entries are
    // skipped. An IPv6 address needs brackets to carry a port: the bare ::1 is read whole, not as
    // a host followed by port 1. An empty list still gives one server, the local one.
    const Case cases[] = {
        {"db1", {{"db1", 3306}}},
        {" db1 , db2:3307,,db3", {{"db1", 3306}, {"db2", 3307}, {"db3", 3306}}},
        {"[::1]:3310,[fe80::2],::1", {{"::1", 3310}, {"fe80::2", 3306}, {"::1", 3306}}},
        {"", {{"127.0.0.1", 3306}}},
    };
    for (const Case& k : cases) {
        sql::ConnectParams p;
        p.host = QString::fromLatin1(k.host);
        std::vector<std::pair<QString, int>> got;
        for (const sql::ServerAddress& a : sql::ServerList(p)) got.emplace_back(a.host, a.port);
        EXPECT_EQ(got, k.servers) << k.host;
    }
}

// A guarded read-only run whose connection is lost goes on under its guard: the session made again for the next
// statement gets the read-only transaction, the time limit and the lenient mode before anything else is sent on
// it. Once the run has ended, a session made again has none of them.
TEST_F(SqlServer, AGuardIsMadeAgainOnASessionMadeAfterALoss) {
    c.Execute("create table `t` (`i` int) engine=InnoDB");
    c.Commit();
    sql::Connection guarded;
    guarded.Connect(db.Params());
    // Ends the guarded session from the other connection and waits until the server no longer
    // lists it, for up to 400 × 25 ms = 10 s. KILL can return before the session is gone, so
    // without the wait the next statement might still meet it alive. The id is taken first, as a
    // session made again has a different one.
    const auto lose = [&] {
        const unsigned long id = guarded.ThreadId();
        c.Execute(QStringLiteral("kill %1").arg(id));
        const QString gone = QStringLiteral("select count(*) from information_schema.processlist where id=%1").arg(id);
        for (int i = 0; i < 400 && c.Open(gone)->AsInteger(0) > 0; ++i) QThread::msleep(25);
    };
    const QString limits = QStringLiteral("select @@session.max_statement_time, @@session.sql_mode");
    {
        sql::ReadOnlyTransaction run(&guarded, 7);
        lose();
        EXPECT_THROW(guarded.Open(QStringLiteral("select 1")), sql::Error);  // the statement the loss met
        // The statement that met the loss was reported and not repeated; this next one is what
        // gets the new session, and it must already find the limit of 7 seconds in force.
        auto ds = guarded.Open(limits);
        EXPECT_EQ(ds->AsString(0).toDouble(), 7.0);
        EXPECT_EQ(ds->AsString(1), QLatin1String(sql::kLenientSqlMode));
        // The code is checked, not just that something was thrown: an insert failing for another
        // reason would not prove that the transaction is read-only.
        try {
            guarded.Execute(QStringLiteral("insert into `t` values (1)"));
            ADD_FAILURE() << "a write ran on the session made again under the guard";
        } catch (const sql::Error& e) {
            EXPECT_EQ(e.Code(), sql::kReadOnlyTransaction) << e.Message().toStdString();
        }
    }
    // The guard's scope has closed. From here a loss does not surface as an error: the read below
    // gets its new session and answers directly, and a limit of 0 means no limit.
    lose();
    EXPECT_EQ(guarded.Open(limits)->AsString(0).toDouble(), 0.0);
    guarded.Execute(QStringLiteral("insert into `t` values (2)"));
    guarded.Commit();
    // Only the 2 is there, so the insert of 1 under the guard left nothing behind.
    EXPECT_EQ(c.Open(QStringLiteral("select group_concat(`i`) from `t`"))->AsString(0), QStringLiteral("2"));
}

TEST_F(SqlServer, AServerThatDoesNotAnswerIsPassedOverAndALostConnectionMovesOn) {
    sql::ConnectParams p = db.Params();
    // Written as host:port, the form in which ServerName reports the server in use.
    const QString live = QStringLiteral("127.0.0.1:%1").arg(p.port);
    p.host = QStringLiteral("127.0.0.1:1,") + live;  // nothing listens on port 1
    p.socket.clear();
    sql::Connection listed;
    listed.Connect(p);
    EXPECT_EQ(listed.ServerName(), live);
    EXPECT_FALSE(listed.Clustered());
    const unsigned long id = listed.ThreadId();
    c.Execute(QStringLiteral("kill %1").arg(id));
    const QString gone = QStringLiteral("select count(*) from information_schema.processlist where id=%1").arg(id);
    // Waits for up to 200 × 25 ms = 5 s for the killed session to disappear, so that the next
    // statement meets a lost connection and not one still closing.
    for (int i = 0; i < 200 && c.Open(gone)->AsInteger(0) > 0; ++i) QThread::msleep(25);
    // The next server after the lost one does not answer; the one after it (the same server) does.
    EXPECT_EQ(listed.Open(QStringLiteral("select database()"))->AsString(0), db.Name());
    // The live server is last in the list, so moving on from it wraps round to the start, passes
    // port 1 over again and comes back to the same address.
    EXPECT_EQ(listed.ServerName(), live);
}
