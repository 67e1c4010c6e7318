/*
 * Tests the database dump from its smallest text pieces up to the window that starts it. The first
 * group compares column lines, keys, values and headers with exact text and needs no server. The
 * rest fills a scratch database, lets TDumpSQL write a script or an archive, loads it with the
 * command-line client into a second database and compares structure and data. Other tests break
 * the run by a cancel, a silent server, a missing database or a path given as a name, and check
 * that no file is left. Names, dates and progress calls are set from outside to make the runs
 * repeatable.
 */
#include <QCoreApplication>
#include <QEvent>
#include "dm_fixture.h"

#include "common/captions.h"
#include "database/dump.h"
#include "shell/dump_window.h"
#include "platform/codepage.h"
#include "platform/server_watch.h"
#include "support/author.h"
#include "support/freezing_relay.h"
#include "support/wait.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <zip.h>

#include <sys/stat.h>
#include <chrono>
#include <thread>

// ---------------------------------------------------------------- layout pieces

TEST(DumpLayout, ColumnLines) {
    // The expected lines are exact to the blank, because the script is compared as text: an extra
    // such as auto_increment leaves a blank before the comma, and a column without one does not.
    struct Case {
        TDumpColumn column;
        QString line;
    };
    // The default is SQL text: "''" is an empty string as default, while nullopt means that no
    // default clause is written. The character set equals the table's and the collation stays
    // empty, so neither is named unless a case changes it.
    auto col = [](QString field, QString type, bool notNull, std::optional<QString> def, QString extra = {}) {
        TDumpColumn c;
        c.Field = field;
        c.SqlType = type;
        c.NotNull = notNull;
        c.Default = def;
        c.Extra = extra;
        c.Charset = "cp1251";
        return c;
    };
    TDumpColumn other = col("u", "varchar(10)", false, std::nullopt);
    // Another character set than the table's is named together with its collation.
    other.Charset = "utf8mb3";
    other.Collation = "utf8mb3_general_ci";
    TDumpColumn binary = col("b", "char(2)", true, "''");
    // Here the character set is the table's and only the collation differs, so only COLLATE
    // appears, before NOT NULL.
    binary.Collation = "cp1251_bin";
    TDumpColumn commented = col("c", "int(11)", true, "0");
    commented.Comment = "it's";
    const Case cases[] = {
        {col("name", "varchar(100)", true, "''"), "     `name` varchar(100) NOT NULL default '',"},
        {col("note", "varchar(100)", false, std::nullopt), "     `note` varchar(100),"},
        {col("n", "int(11) unsigned", true, std::nullopt), "     `n` int(11) unsigned NOT NULL,"},
        {col("date_upd", "timestamp", true, "CURRENT_TIMESTAMP", "on update CURRENT_TIMESTAMP"),
         "     `date_upd` timestamp NOT NULL default CURRENT_TIMESTAMP on update CURRENT_TIMESTAMP ,"},
        {col("id", "int(11) unsigned", true, std::nullopt, "auto_increment"),
         "     `id` int(11) unsigned NOT NULL auto_increment ,"},
        {col("d", "date", true, "'0000-00-00'"), "     `d` date NOT NULL default '0000-00-00',"},
        {col("k", "int(11)", false, "5"), "     `k` int(11) default 5,"},
        {other, "     `u` varchar(10) CHARACTER SET utf8mb3 COLLATE utf8mb3_general_ci,"},
        {binary, "     `b` char(2) COLLATE cp1251_bin NOT NULL default '',"},
        {commented, "     `c` int(11) NOT NULL default 0 COMMENT 'it\\'s',"},
    };
    // The table's character set and collation are passed in for comparison; a column repeats only
    // what departs from them.
    for (const Case& c : cases) EXPECT_EQ(DumpColumnLine(c.column, "cp1251", "cp1251_general_ci"), c.line);
}

// Index rows arrive one per column, and neighbouring rows of the same key join into one line in
// their given order. A prefix length of 0 means the whole column, while 10 gives `c`(10).
TEST(DumpLayout, KeysAndTableBlock) {
    auto row = [](QString key, QString column, bool nonUnique, int sub = 0, QString type = "BTREE") {
        return TDumpIndexRow{key, column, nonUnique, sub, type};
    };
    // The two rows of `k` become one key over a and b. The lines carry no commas yet; those are
    // added when the table block is put together.
    EXPECT_EQ(DumpKeyLines({row("PRIMARY", "id", false), row("k", "a", true), row("k", "b", true)}),
              QStringList({"     PRIMARY KEY (`id`)", "     KEY `k` (`a`, `b`)"}));
    // every column of a primary key of several columns; unique, prefix and full-text keys
    EXPECT_EQ(DumpKeyLines({row("PRIMARY", "a", false), row("PRIMARY", "b", false), row("u", "c", false, 10),
                            row("f", "t", true, 0, "FULLTEXT")}),
              QStringList({"     PRIMARY KEY (`a`, `b`)", "     UNIQUE KEY `u` (`c`(10))", "     FULLTEXT KEY `f` (`t`)"}));
    // a table whose first key is not a primary key
    EXPECT_EQ(DumpKeyLines({row("k", "a", true)}), QStringList({"     KEY `k` (`a`)"}));

    TDumpColumn id;
    id.Field = "id";
    id.SqlType = "int(11)";
    id.NotNull = true;
    // Copied from id, so the two columns differ in name only.
    TDumpColumn a = id;
    a.Field = "a";
    // Joined with CR LF as in the script, with the empty last line giving the closing line break.
    // When keys follow, the last column keeps its comma and an empty line comes before them. The
    // second block is compared from index 6, past the six lines that lead up to the columns.
    EXPECT_EQ(DumpCreateLines("t", {id, a}, {row("PRIMARY", "id", false), row("k", "a", true)}, "InnoDB", "cp1251",
                              "cp1251_general_ci", true, "Таблица 'x'")
                  .join("\r\n"),
              "\r\n--\r\n-- Table structure for table `t`\r\n--\r\nDROP TABLE IF EXISTS `t`;\r\nCREATE TABLE `t` ( \r\n"
              "     `id` int(11) NOT NULL,\r\n     `a` int(11) NOT NULL,\r\n\r\n"
              "     PRIMARY KEY (`id`),\r\n     KEY `k` (`a`)\r\n"
              ") ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='Таблица \\'x\\'';\r\n");
    // without keys the last column takes no comma; a collation other than the default one is named
    EXPECT_EQ(DumpCreateLines("t", {id, a}, {}, "MyISAM", "cp1251", "cp1251_bin", false, "").mid(6),
              QStringList({"     `id` int(11) NOT NULL,", "     `a` int(11) NOT NULL",
                           ") ENGINE=MyISAM DEFAULT CHARSET=cp1251 COLLATE=cp1251_bin COMMENT='';", ""}));
}

TEST(DumpLayout, ValuesHeaderNamesAndTimes) {
    // Starts from an empty buffer each time, since AppendDumpValue adds to what is there. The
    // length goes separately because a value may hold zero bytes.
    auto value = [](DumpValueKind kind, const char* data, size_t length) {
        QByteArray out;
        AppendDumpValue(out, kind, data, length);
        return out;
    };
    // A null pointer means NULL whatever the kind; an empty text has a pointer and length 0, and
    // comes out as ''.
    EXPECT_EQ(value(DumpValueKind::Number, nullptr, 0), "NULL");
    EXPECT_EQ(value(DumpValueKind::Text, nullptr, 0), "NULL");
    EXPECT_EQ(value(DumpValueKind::Number, "-12.50", 6), "-12.50");
    EXPECT_EQ(value(DumpValueKind::Text, "", 0), "''");
    EXPECT_EQ(value(DumpValueKind::Text, " O'Neil ", 8), "' O\\'Neil '");  // kept as stored, not trimmed
    // One of each byte that needs care, plus a tab and a byte above 127, which must pass
    // unchanged.
    const char raw[] = {'a', '\0', '\n', '\r', '\x1a', '\\', '"', '`', '\t', '\xe9'};
    EXPECT_EQ(value(DumpValueKind::Binary, raw, sizeof raw), QByteArray("'a\\0\\n\\r\\Z\\\\\\\"\\`\t\xe9'"));
    // Bits are written as hexadecimal, two digits per byte, so a leading zero byte is kept.
    EXPECT_EQ(value(DumpValueKind::Bits, "\x01\x02", 2), "0x0102");
    EXPECT_EQ(DumpKindOf("decimal"), DumpValueKind::Number);
    EXPECT_EQ(DumpKindOf("longblob"), DumpValueKind::Binary);
    EXPECT_EQ(DumpKindOf("datetime"), DumpValueKind::Text);

    // 125 seconds are 2 minutes and 5 seconds, and 3725 are an hour more. Minutes get two digits
    // only when hours stand before them.
    EXPECT_EQ(DumpElapsedText(125), "2:05");
    EXPECT_EQ(DumpElapsedText(3725), "1:02:05");
    EXPECT_EQ(DumpElapsedText(7), "0:07");
    EXPECT_EQ(DumpProposedName("Dump", QDate(2020, 7, 19)), "Dump2020-07-19.sql");

    // One fixed moment for header and footer, so the texts can be compared whole.
    const QDateTime at(QDate(2020, 7, 19), QTime(9, 5, 3));
    const QStringList head = DumpHeaderLines(at, "db.local", 3306, "work", "10.11.6-MariaDB", "15.5.0.25 SQL");
    EXPECT_EQ(head.mid(0, 7), QStringList({"# Date     : 19.07.2020 09:05:03", "# Host     : db.local", "# Port     : 3306",
                                           "# Database : work", "# MySQL    : 10.11.6-MariaDB",
                                           "# PGM      : Brelvik SQL version 15.5.0.25 SQL", ""}));
    EXPECT_EQ(head.size(), 19);
    // With the session at UTC, timestamps mean the same moment on a server in any time zone.
    EXPECT_EQ(head[12], "/*!40103 SET TIME_ZONE='+00:00' */;");
    // Tables can then be dropped and filled in any order, without a foreign key stopping the load.
    EXPECT_EQ(head.last(), "SET FOREIGN_KEY_CHECKS=0;");
    EXPECT_EQ(DumpFooterLine(at), "-- Dump completed on 19.07.2020 09:05:03");
}

// ---------------------------------------------------------------- against the server

namespace {

// The rows of a table in a fixed order, every value as bytes with NULL apart.
std::vector<std::vector<std::optional<QByteArray>>> AllRows(sql::Connection& conn, const QString& db,
                                                            const QString& table) {
    // The column count is needed to sort by all of them: a table without a key has no order of its
    // own, and two databases could return equal rows in different order.
    const int columns = static_cast<int>(sql::ListColumns(conn, table, db).size());
    QStringList order;
    for (int i = 1; i <= columns; ++i) order << QString::number(i);
    // Sorted by position, "1,2,3", so the column names need no quoting.
    auto ds = conn.Open(QStringLiteral("select * from `%1`.`%2` order by %3").arg(db, table, order.join(',')));
    std::vector<std::vector<std::optional<QByteArray>>> rows;
    // Taken as raw bytes, so decoding cannot hide a difference in what is stored.
    for (int r = 0; r < ds->RecordCount(); ++r) rows.push_back(ds->RawRow(r));
    return rows;
}

// Column definitions and table options as the server reports them.
QStringList Structure(sql::Connection& conn, const QString& db) {
    // Lists tables, then columns, then indexes, as lines in a fixed order, so two databases can be
    // compared with one EXPECT_EQ that prints what differs. The database name is left out of the
    // lines, since it differs by design.
    QStringList out;
    auto t = conn.Open(QStringLiteral("select `TABLE_NAME`, `ENGINE`, `TABLE_COLLATION`, `TABLE_COMMENT` from "
                                      "`information_schema`.`TABLES` where `TABLE_SCHEMA`='%1' order by 1").arg(db));
    for (t->First(); !t->Eof(); t->Next())
        out << t->AsString(0) + '|' + t->AsString(1) + '|' + t->AsString(2) + '|' + t->AsString(3);
    auto c = conn.Open(QStringLiteral("select `TABLE_NAME`, `COLUMN_NAME`, `ORDINAL_POSITION`, `COLUMN_TYPE`, "
                                      "`IS_NULLABLE`, `COLUMN_DEFAULT`, `EXTRA`, `COLLATION_NAME`, `COLUMN_KEY` "
                                      "from `information_schema`.`COLUMNS` where `TABLE_SCHEMA`='%1' order by 1, 3").arg(db));
    for (c->First(); !c->Eof(); c->Next()) {
        QStringList f;
        // A null gets a text of its own; otherwise a column without a default would look like one
        // whose default is empty.
        for (int i = 0; i < 9; ++i) f << (c->IsNull(i) ? QStringLiteral("<null>") : c->AsString(i));
        out << f.join('|');
    }
    // The position within the index serves the sorting only. It still counts, because columns in
    // another order give other lines.
    auto k = conn.Open(QStringLiteral("select `TABLE_NAME`, `INDEX_NAME`, `SEQ_IN_INDEX`, `COLUMN_NAME`, `NON_UNIQUE`, "
                                      "`SUB_PART` from `information_schema`.`STATISTICS` where `TABLE_SCHEMA`='%1' "
                                      "order by 1, 2, 3").arg(db));
    for (k->First(); !k->Eof(); k->Next())
        out << k->AsString(0) + '|' + k->AsString(1) + '|' + k->AsString(3) + '|' + k->AsString(4) + '|' + k->AsString(5);
    return out;
}

QStringList TableNames(sql::Connection& conn, const QString& db) {
    QStringList out;
    auto t = conn.Open(QStringLiteral("select `TABLE_NAME` from `information_schema`.`TABLES` where `TABLE_SCHEMA`='%1' "
                                      "order by 1").arg(db));
    for (t->First(); !t->Eof(); t->Next()) out << t->AsString(0);
    return out;
}

// Loads a script with the MariaDB command-line client; returns its error output ("" on success).
QString LoadWithClient(const QString& database, const QString& script, const QStringList& options = {}) {
    // Looks for the client under its newer name and then under the older one.
    const QString client = QStandardPaths::findExecutable("mariadb").isEmpty() ? QStandardPaths::findExecutable("mysql")
                                                                               : QStandardPaths::findExecutable("mariadb");
    if (client.isEmpty()) return "no mariadb client found";
    const sql::ConnectParams p = testing_support::ServerParams();
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Handed over in the environment, which keeps the password out of the command line.
    env.insert("MYSQL_PWD", p.password);
    proc.setProcessEnvironment(env);
    proc.setStandardInputFile(script);
    // The client accepts --no-defaults only as the first option. It stops a user's own settings
    // file from changing how the script is loaded.
    proc.start(client, QStringList{"--no-defaults", "--protocol=TCP", "--host=" + p.host, "--port=" + QString::number(p.port),
                                   "--user=" + p.user} + options + QStringList{database});
    // Two minutes at most, so a client that hangs gives a failed test and not a stuck run.
    if (!proc.waitForFinished(120000)) return "the client did not finish";
    // A crashed client has no meaningful exit code, so the way it ended is checked too.
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0)
        return "exit " + QString::number(proc.exitCode()) + ": " + QString::fromLocal8Bit(proc.readAllStandardError());
    return {};
}

// An archive that cannot be opened gives its error text as the only entry, so the comparison in
// the test fails and prints the reason.
QStringList ZipEntries(const QString& archive) {
    QStringList out;
    int error = 0;
    zip_t* z = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    if (!z) return {"cannot open " + archive};
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) out << QString::fromUtf8(zip_get_name(z, i, 0));
    zip_close(z);
    return out;
}

}  // namespace

// Adds to the database fixture a temporary folder for the output and the two steps the round-trip
// tests share: restoring a script into a second database, and comparing that one with the source.
class Dump : public DmTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetDatabaseName(dm, db.Name());
    }
    // A restored copy: a fresh database filled by the client from the script.
    QString Restore(const QString& script) {
        const QString target = db.Name() + "_restored";
        // The default character set is deliberately not that of the tables: a table whose script
        // fails to name its own set would come back as latin1 and show up in the comparison.
        db.Conn().Execute("create database `" + target + "` default character set latin1");
        const QString error = LoadWithClient(target, script);
        // EXPECT and not ASSERT, because an ASSERT cannot leave a function that returns a value.
        EXPECT_EQ(error, "");
        return target;
    }
    // Goes from structure to names to rows. The names are an ASSERT since the loop reads each
    // table from both databases and would fail on a missing one.
    void ExpectSameDatabase(const QString& restored) {
        EXPECT_EQ(Structure(db.Conn(), restored), Structure(db.Conn(), db.Name()));
        const QStringList tables = TableNames(db.Conn(), db.Name());
        ASSERT_EQ(TableNames(db.Conn(), restored), tables);
        // The rows are compared inside EXPECT_TRUE, so a difference prints the table's name and
        // not thousands of raw rows.
        for (const QString& t : tables) EXPECT_TRUE(AllRows(db.Conn(), restored, t) == AllRows(db.Conn(), db.Name(), t)) << t;
    }
    // The folder and what is in it go away with the test.
    QTemporaryDir dir;
};

namespace {
// The permission bits of a file or folder as the system keeps them.
int ModeOf(const QString& path) {
    struct stat st {};
    // A missing path gives -1, which equals no real mode, so the check fails instead of passing by
    // accident. The mask leaves only the read, write and execute bits.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}
}  // namespace

TEST_F(Dump, ScriptRestoresEveryTableExactlyWithTheClient) {
    // Each table stands for a way to lose data: `kinds` holds zero dates, negative times, doubles
    // at the edge of their precision, quotes, control characters and nulls next to empty strings.
    // `nokey` has no key and two equal rows, `twokey` a key of two columns and its own collation,
    // and `empty_one` no rows. The session's time zone is moved off UTC before the timestamp is
    // stored.
    Sql({"create table `kinds` (`id` int(11) unsigned not null auto_increment, `txt` varchar(100) not null default '',"
         " `note` varchar(50) default 'n/a', `num` int(11) default null, `dec` decimal(12,2) not null default 0,"
         " `dbl` double default null, `d` date not null default '0000-00-00', `dt` datetime default null,"
         " `ts` timestamp not null default current_timestamp() on update current_timestamp(), `tm` time default null,"
         " `bin` blob, `memo` longtext, `kind` enum('a','b''c') default 'a', `flag` bit(3) default null,"
         " `u8` varchar(20) character set utf8mb4 default null,"
         " primary key (`id`), key `two` (`num`, `d`), unique key `pref` (`txt`(20), `id`))"
         " engine=InnoDB default charset=cp1251 comment='Виды \\'значений\\''",
         "create table `nokey` (`a` int not null, `b` varchar(10)) engine=MyISAM default charset=cp1251",
         "create table `twokey` (`a` int not null, `b` char(2) not null, `v` text, primary key (`a`, `b`))"
         " engine=InnoDB default charset=cp1251 collate=cp1251_bin",
         "create table `empty_one` (`id` int not null primary key) engine=InnoDB default charset=cp1251",
         "set time_zone='+03:00'",
         "insert into `kinds` (`txt`, `note`, `num`, `dec`, `dbl`, `d`, `dt`, `ts`, `tm`, `bin`, `memo`, `kind`, `flag`, `u8`) values"
         " ('  trailing blanks  ', null, null, -1.50, 1.0000000000000002, '0000-00-00', '0000-00-00 00:00:00',"
         "  '2021-03-04 05:06:07', '-12:30:00', null, '', 'b''c', b'101', 'ascii'),"
         " ('O''Neil \\\\ \"q\" `b`', default, 0, 0, -2.5e-300, '2020-07-19', '2020-07-19 23:59:59', default, '00:00:00',"
         "  '', 'line1\\r\\nline2\\ttab\\0nul\\Zctrl', 'a', b'0', null)",
         "insert into `nokey` values (1, null), (1, null), (2, 'x')",
         "insert into `twokey` values (1, 'aa', null), (1, 'ab', 'text')"});
    // cp1251 texts and every byte value, written as bytes
    QByteArray all;
    // All 256 byte values in one blob, so a byte that is escaped wrongly or not at all makes the
    // restored row differ.
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    // Bound as parameters because the bytes include quotes and zeros, which would break a literal
    // statement.
    sql::Query q(db.Conn());
    q.Add("insert into `kinds` (`txt`, `memo`, `bin`) values (:t, :m, :b)")
        .Bind("t", QStringLiteral("Иванов Ёжик №5"))
        .Bind("m", QStringLiteral("Съешь же ещё этих мягких французских булок"))
        .Bind("b", all)
        .Exec();
    // enough long rows to fill several INSERT statements
    db.Conn().Execute("insert into `twokey` select `seq`, 'zz', repeat('абв\\'', 200) from `seq_2_to_4000`");
    // The dump reads on other connections than this one and would not see uncommitted rows. The
    // 3999 rows just added hold 800 characters each, over 3 million together.
    db.Conn().Commit();

    TDumpSQL dump(dm);
    dump.BaseFolder = dir.path();
    dump.Name = "Full.sql";
    EXPECT_EQ(dump.Execute(), 0);
    // The path is made of the base folder, the database name, "Backup" and the file name.
    EXPECT_EQ(dump.ScriptPath(), dir.path() + "/" + db.Name() + "/Backup/Full.sql");
    // The whole base is in it: readable by its owner only, in a folder only its owner may enter.
    EXPECT_EQ(ModeOf(dump.ScriptPath()), 0600);
    // The owner needs the execute bit to enter a folder, hence 0700 here and 0600 for the file.
    EXPECT_EQ(ModeOf(dump.Folder), 0700);
    EXPECT_TRUE(dump.Tables.contains("kinds"));

    QFile f(dump.ScriptPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const QString text = codepage::FromCp1251(bytes);
    EXPECT_TRUE(text.startsWith("# Date     : "));
    EXPECT_TRUE(text.contains("\r\n# Database : " + db.Name() + "\r\n"));
    // Equal counts mean that no line feed stands without a carriage return. That holds for the
    // data as well, because line breaks inside values are written as escapes.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
    // an empty table has no data part, a one-row table one value line ending in ");"
    EXPECT_FALSE(text.contains("LOCK TABLES `empty_one`"));
    EXPECT_TRUE(text.contains("CREATE TABLE `empty_one` ( \r\n     `id` int(11) NOT NULL,\r\n\r\n     PRIMARY KEY (`id`)\r\n"
                              ") ENGINE=InnoDB DEFAULT CHARSET=cp1251 COMMENT='';\r\n"));
    EXPECT_TRUE(text.contains(") ENGINE=MyISAM DEFAULT CHARSET=cp1251 COMMENT='';"));
    EXPECT_TRUE(text.contains("Съешь же ещё"));
    // The long rows of `twokey` have to be divided over several statements; a single huge one
    // could exceed the packet size a server accepts.
    EXPECT_GT(text.count("INSERT INTO `twokey`"), 1);
    EXPECT_TRUE(text.contains("LOCK TABLES `setup` WRITE;\r\n/*!40000 ALTER TABLE `setup` DISABLE KEYS */;\r\n"
                              "INSERT INTO `setup` (`id` ,`maxpd` ,"));
    // The closing line follows the last table's unlock, so a script that breaks off early can be
    // told by its missing end.
    EXPECT_TRUE(text.contains("UNLOCK TABLES;\r\n\r\n-- Dump completed on "));

    // The text checks above cover the layout; this one shows that the script really brings back
    // the same database.
    ExpectSameDatabase(Restore(dump.ScriptPath()));
}

namespace {
// CHECKSUM TABLE of every table of a database, by table name.
QStringList Checksums(sql::Connection& conn, const QString& db, const QStringList& tables) {
    // The name comes from the list and not from the result, where the server puts the database
    // name before it and two databases would never match.
    QStringList out;
    for (const QString& t : tables) {
        auto ds = conn.Open("checksum table `" + db + "`.`" + t + "`");
        // CHECKSUM TABLE answers NULL for a table it cannot read, which is kept apart from a
        // number.
        out << t + '=' + (ds->IsNull(1) ? QString("<null>") : ds->AsString(1));
    }
    return out;
}
}  // namespace

// The demo base packed: the archive is written as the script is produced, Python's zipfile reads it (every CRC
// good), its entries joined are the very script the plain dump writes, and restored into an empty database it
// gives every table equal by CHECKSUM TABLE. Its tables were read on two connections sharing one snapshot.
TEST_F(Dump, DemoBaseArchiveRestoresEveryTableEqual) {
    const QString demo = QStringLiteral(BILLING_SOURCE_DIR) + "/db/demo_db.sql";
    ASSERT_TRUE(QFile::exists(demo));
    // A database of its own, filled from the demo script only, so the fixture's tables do not mix
    // with it.
    testing_support::ScratchDatabase empty(testing_support::ScratchDatabase::Empty);
    // The demo script is read as UTF-8, whatever the client would choose by itself.
    ASSERT_EQ(LoadWithClient(empty.Name(), demo, {"--default-character-set=utf8mb4"}), "");
    const auto p = empty.Params();
    // Both dumps get the same clock. The time stands in the header and the closing line, and two
    // real times would make scripts with equal data differ.
    const QDateTime at(QDate(2026, 12, 1), QTime(10, 0, 0));
    // The unpacked dump is the reference that the archive's content is compared with, byte for
    // byte.
    TDumpSQL plain(p, dm.Product().VersionText);
    plain.BaseFolder = dir.path();
    plain.Name = "Plain.sql";
    plain.Clock = [at] { return at; };
    plain.Execute();
    const QString dayBefore = QDate::currentDate().toString("yyyy-MM-dd");  // the dump may run across midnight
    TDumpSQL dump(p, dm.Product().VersionText);
    dump.BaseFolder = dir.path();
    // No name is set, only a prefix, so the dump makes its own name from the prefix and the date.
    dump.Prefix = "Demo";
    dump.ZipIt = true;
    dump.Clock = [at] { return at; };
    dump.Execute();
    // Two connections read the tables, and the result must still equal the plain script, so the
    // order of tables may not depend on which connection is quicker.
    EXPECT_EQ(dump.ConnectionsUsed, 2);
    const QString dayAfter = QDate::currentDate().toString("yyyy-MM-dd");
    // The name takes today's date and not the date of the fixed clock, so the days before and
    // after the run are both accepted.
    EXPECT_TRUE(dump.FileName == "Demo" + dayBefore || dump.FileName == "Demo" + dayAfter) << dump.FileName.toStdString();
    // packed: the archive alone, readable by its owner only
    EXPECT_TRUE(QFile::exists(dump.ArchivePath()));
    // Packing leaves no script beside the archive.
    EXPECT_FALSE(QFile::exists(dump.ScriptPath()));
    EXPECT_EQ(ModeOf(dump.ArchivePath()), 0600);
    EXPECT_EQ(ModeOf(dump.Folder), 0700);
    EXPECT_EQ(ZipEntries(dump.ArchivePath()).value(0).left(dump.FileName.size()), dump.FileName);

    const QString unpacked = dir.path() + "/unpacked.sql";
    QProcess python;
    // A second, independent reader. testzip gives None when each entry's checksum is right, and
    // the entries are joined in archive order, as a script may be spread over more than one.
    python.start("python3", {"-c",
                             "import sys, zipfile\n"
                             "z = zipfile.ZipFile(sys.argv[1])\n"
                             "assert z.testzip() is None\n"
                             "with open(sys.argv[2], 'wb') as f:\n"
                             "    for n in z.namelist(): f.write(z.read(n))\n",
                             dump.ArchivePath(), unpacked});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    QFile a(unpacked), b(plain.ScriptPath());
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray script = a.readAll();
    // More than 1048576 bytes, so two scripts that are both nearly empty cannot pass as equal.
    EXPECT_GT(script.size(), 1 << 20);
    EXPECT_TRUE(script == b.readAll());

    const QString target = empty.Name() + "_restored";
    // Created through the fixture's connection and filled from the unpacked archive, so the
    // restore tests what a user would get out of the zip.
    db.Conn().Execute("create database `" + target + "`");
    ASSERT_EQ(LoadWithClient(target, unpacked), "");
    EXPECT_EQ(Structure(db.Conn(), target), Structure(db.Conn(), empty.Name()));
    // The names are compared before the checksums, since both checksum lists are built from this
    // one list and would not show a table too many.
    const QStringList tables = TableNames(db.Conn(), empty.Name());
    ASSERT_EQ(TableNames(db.Conn(), target), tables);
    EXPECT_EQ(Checksums(db.Conn(), target, tables), Checksums(db.Conn(), empty.Name(), tables));
}

// A cancel stops the dump at the next rows: it throws, and neither archive nor script is left.
// The snapshot several connections share starts under LOCK TABLES ... READ of the base's tables, held on a
// connection of its own: another workstation's write under way is waited for and is in the picture whole (in both
// its tables); one that does not commit within the lock's wait sends the dump to one connection, without it.
TEST_F(Dump, TheSharedSnapshotWaitsForAWriteUnderWayOrIsTakenOnOneConnection) {
    Sql({"create table `wa` (`id` int primary key) engine=InnoDB", "create table `wb` (`id` int primary key) engine=InnoDB"});
    // Plays the other workstation: its inserts stay in an open transaction until the commit or
    // rollback below.
    sql::Connection writer;
    writer.Connect(db.Params());
    for (bool commits : {true, false}) {
        SCOPED_TRACE(commits ? "commits" : "does not commit");
        // A number unlikely to occur elsewhere in the script, so counting it in the text counts
        // the rows. Each pass has its own, because the first pass leaves its rows in the tables.
        const QString id = commits ? "917331" : "917332";
        writer.Execute("insert into `wa` values (" + id + ")");
        writer.Execute("insert into `wb` values (" + id + ")");
        TDumpSQL dump(dm);
        dump.BaseFolder = dir.path();
        dump.Name = commits ? "Waited.sql" : "Alone.sql";
        bool failed = false;
        // Execute blocks while the writer holds its transaction, so it runs on a thread and the
        // test stays free to commit.
        std::thread run([&] {
            try {
                dump.Execute();
            } catch (...) {
                // An exception that leaves a thread's function ends the whole program, so it is
                // only noted here and checked after the join.
                failed = true;
            }
        });
        if (commits) {
            // the lock waits for the write, which commits then
            EXPECT_TRUE(WaitUntil([&] {
                // The server shows this state for a connection that waits for a table lock.
                // Committing only after it is seen proves that the dump really waited and did not
                // just start late.
                return writer.Open("select count(*) from information_schema.PROCESSLIST where "
                                   "`STATE` = 'Waiting for table metadata lock'")->AsInteger(0) > 0;
            }));
            writer.Commit();
        }
        // Joined before the ASSERT below: leaving the test with a running thread object would end
        // the program. The join also makes the flag set by the thread readable here.
        run.join();
        // The second write stays open until the dump has ended, so the lock cannot be had during
        // the whole run.
        if (!commits) writer.Rollback();
        ASSERT_FALSE(failed);
        // Two connections when the shared lock was obtained, one when the wait for it ran out.
        EXPECT_EQ(dump.ConnectionsUsed, commits ? 2 : 1);
        QFile f(dump.ScriptPath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        // Two means the write is in the picture in both tables; one would be half a transaction.
        EXPECT_EQ(text.count(id.toLatin1()), commits ? 2 : 0);  // a row in each table, or none
    }
}

TEST_F(Dump, CancelledArchiveLeavesNothing) {
    db.Conn().Execute("create table `many` (`id` int not null primary key, `t` varchar(20)) engine=InnoDB");
    db.Conn().Execute("insert into `many` select `seq`, 'row' from `seq_1_to_2000`");
    db.Conn().Commit();
    TDumpSQL dump(dm);
    dump.BaseFolder = dir.path();
    dump.Name = "Cut.sql";
    dump.ZipIt = true;
    // A single reader keeps the progress calls, and with them the moment of the cancel, in one
    // simple sequence.
    dump.ReadConnections = 1;
    int pumps = 0;
    // The cancel comes at the third call and not at the start, so there is work under way to clean
    // up.
    dump.Pump = [&] {
        if (++pumps == 3) dump.CancelRequested = true;
    };
    EXPECT_THROW(dump.Execute(), std::runtime_error);
    // Both paths are checked because packing could leave the unfinished archive or a script
    // behind.
    EXPECT_FALSE(QFile::exists(dump.ArchivePath()));
    EXPECT_FALSE(QFile::exists(dump.ScriptPath()));
}

// A server that goes silent in the middle of a table ends the dump as a lost connection within the watch's bound
// (the rows are read under the watch as every call is), and no file is left.
TEST_F(Dump, AServerSilentInTheMiddleOfATableEndsTheDumpWithinTheBound) {
    // About 20 MB: more than the line's buffers hold, so the read still waits for the server when it goes silent.
    db.Conn().Execute("create table `wide` (`id` int not null primary key, `t` varchar(2000)) engine=InnoDB");
    // 10000 rows of 2000 characters make the 20 MB.
    db.Conn().Execute("insert into `wide` select `seq`, repeat('x', 2000) from `seq_1_to_10000`");
    db.Conn().Commit();
    // Stands between the dump and the server and can stop passing data without closing the line,
    // which looks to the client like a server that went silent.
    testing_support::FreezingRelay relay(db.Params().port);
    // Short times, so the silence is noticed within seconds and the test does not wait for the
    // usual bound.
    sql::SetWatchTimes(1, 1);
    sql::ConnectParams p = db.Params();
    p.host = QStringLiteral("127.0.0.1:%1").arg(relay.Port());
    // Without this the connection could go through the local socket, past the relay, and never
    // freeze.
    p.socket.clear();
    TDumpSQL dump(p, dm.Product().VersionText);
    dump.BaseFolder = dir.path();
    dump.Name = "Silent.sql";
    dump.ReadConnections = 1;
    std::chrono::steady_clock::time_point frozen;
    bool isFrozen = false;
    // Freezes at the first progress call only, when the dump is already running. Later calls must
    // not move the start time, or the measured wait would come out too short.
    dump.Pump = [&] {
        if (isFrozen) return;
        isFrozen = true;
        relay.Freeze();
        frozen = std::chrono::steady_clock::now();
    };
    unsigned code = 0;
    QString message;
    // Only database errors are caught. Another exception fails the test by itself, and with no
    // exception at all the code stays 0 and the check for a lost connection fails.
    try {
        dump.Execute();
    } catch (const sql::Error& e) {
        code = e.Code();
        message = e.Message();
    }
    // These times apply to the whole program, so they are set back before the first ASSERT can
    // leave the test.
    sql::SetWatchTimes(0, 0);
    ASSERT_TRUE(isFrozen);
    // Measured from the moment of the freeze, so the time spent connecting does not count.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - frozen).count(), sql::kGiveUpSeconds);
    EXPECT_TRUE(sql::IsConnectionLoss(code)) << code << ' ' << message.toStdString();
    // The message names the host as the dump was given it, with the relay's port.
    EXPECT_EQ(message, QStringLiteral("сервер %1 не отвечает").arg(p.host));
    EXPECT_FALSE(QFile::exists(dump.ScriptPath()));
}

TEST_F(Dump, FailureRaisesClosesAndRemovesTheScript) {
    TDumpSQL dump(dm);
    dump.BaseFolder = dir.path();
    // The server is reachable and only the database is missing, so the failure comes from the
    // server's answer and not from the connection.
    dump.DatabaseName = "no_such_database_here";
    dump.Name = "x.sql";
    EXPECT_THROW(dump.Execute(), sql::Error);
    EXPECT_FALSE(QFile::exists(dir.path() + "/no_such_database_here/Backup/x.sql"));
}

TEST_F(Dump, WindowProposesTheNameWritesTheDumpAndKeepsItsSettings) {
    // Stored before the window is made, so the first checks show that it starts from the kept
    // settings.
    shell.SetSetting("dump.prefix", "Base");
    shell.SetSetting("dump.zip", false);
    shell.Captions["DumpCreate"] = QStringLiteral("Резервная копия базы");
    // A work window deletes itself when closed.
    QPointer<TFormAdminDumpSave> w = new TFormAdminDumpSave(dm);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Резервная копия базы"));  // titled in the user's language
    w->BaseFolder = dir.path();
    // A fixed day, since the proposed file name contains the date.
    w->Today = [] { return QDate(2020, 7, 19); };
    w->Execute();
    EXPECT_EQ(w->PrefixText(), "Base");
    EXPECT_EQ(w->FileNameText(), "Base2020-07-19.sql");
    EXPECT_EQ(w->OutputFolder(), dir.path() + "/" + db.Name() + "/Backup");
    // The folder's button: shown by the desktop when it can be; without a file manager the folder is named.
    QStringList shown;
    // Both answers of the desktop are tried: true leaves no message, and false brings one that
    // names the folder, so the user can still find it.
    for (const bool manager : {true, false}) {
        w->OpenFolder = [&](const QString& folder) {
            shown << folder;
            return manager;
        };
        rec.Clear();
        w->OpenOutputFolder();
        EXPECT_EQ(rec.Texts(), manager ? QStringList() : QStringList{"Не удалось открыть папку " + w->OutputFolder() + ": не найдена программа для просмотра папок."});
    }
    // The folder was asked for once per pass, both times the output folder.
    EXPECT_EQ(shown, QStringList(2, w->OutputFolder()));
    // No dump has run yet, so the folder exists without one; a desktop could not open it
    // otherwise.
    EXPECT_TRUE(QFileInfo(w->OutputFolder()).isDir());
    rec.Clear();
    // A new prefix makes a new proposed name with the same date.
    w->TypePrefix("Dump");
    EXPECT_EQ(w->FileNameText(), "Dump2020-07-19.sql");
    w->SetPacked(true);
    w->RunDump();
    // The closing message is the loaded caption, or a fixed text when no captions are loaded.
    EXPECT_EQ(rec.Texts(), QStringList{CapDone.isEmpty() ? QString("Information !!!") : CapDone});
    EXPECT_TRUE(QFile::exists(w->OutputFolder() + "/Dump2020-07-19.sql.zip"));
    EXPECT_FALSE(QFile::exists(w->OutputFolder() + "/Dump2020-07-19.sql"));
    EXPECT_TRUE(w->OkEnabled());

    // a failed dump is reported and leaves the buttons usable
    rec.Clear();
    // Changed while the window is open: the next run must take the new name and fail on it.
    SetDatabaseName(dm, "no_such_database_here");
    w->RunDump();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].kind, MsgDlgType::Error);
    EXPECT_TRUE(w->OkEnabled());
    EXPECT_TRUE(w->CancelEnabled());
    EXPECT_TRUE(w->close());
    // Deletion on close is posted as an event. No event loop runs in the test, so the event is
    // delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    // The prefix typed and the packing chosen in the window are the ones kept, and the failed run
    // after them did not bring the old ones back.
    EXPECT_EQ(shell.Setting("dump.prefix").toString(), "Dump");
    EXPECT_TRUE(shell.Setting("dump.zip").toBool());
}

// A prefix or name is a file name in the backup folder, never a path: each way out of the folder is refused by the
// field's name, nothing is written outside or inside, and the refused prefix is not kept for the next dump or the
// month closing.
TEST_F(Dump, APrefixOrNameThatIsAPathIsRefusedAndNotKept) {
    // A known prefix to begin with: if a refused one were stored, the last check of each case
    // would find it instead of "Base".
    shell.SetSetting("dump.prefix", "Base");
    shell.SetSetting("dump.zip", false);
    struct Case {
        const char* name;
        QString prefix;
        QString fullName;  // empty: as proposed for the prefix
        QString field;
    } cases[] = {
        {"a prefix climbing out of the folder", "../../../../../outside/escape_", "", "Префикс"},
        {"a prefix with a folder", "sub/Base", "", "Префикс"},
        {"a prefix with a back slash", "..\\Base", "", "Префикс"},
        {"an absolute name", "Base", "/tmp/escape.sql", "Имя файла"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<TFormAdminDumpSave> w = new TFormAdminDumpSave(dm);
        // The output folder lies deep inside the scratch folder on purpose. The five steps up of
        // the first case end in a/b, still under it, so a file written there would be found by the
        // search below.
        w->BaseFolder = dir.path() + "/a/b/c/d/e";
        w->Today = [] { return QDate(2020, 7, 19); };
        w->Execute();
        w->TypePrefix(c.prefix);
        // Set after the prefix, because typing a prefix proposes the file name anew and would
        // replace this one.
        if (!c.fullName.isEmpty()) w->SetFileName(c.fullName);
        // Cleared right before the run, so the one box counted next comes from the refusal.
        rec.Clear();
        w->RunDump();
        ASSERT_EQ(rec.boxes.size(), 1u);
        EXPECT_EQ(rec.boxes[0].kind, MsgDlgType::Error);
        // The field is named by its label.
        QString label = c.field == "Префикс" ? w->PrefixLabelText() : w->FileNameLabelText();
        while (label.endsWith(u':')) label.chop(1);
        EXPECT_TRUE(rec.boxes[0].text.startsWith("Поле \"" + label + "\" - имя файла, а не путь"))
            << rec.boxes[0].text.toStdString();
        // Nothing was written anywhere under the scratch folder.
        QDirIterator files(dir.path(), QDir::Files, QDirIterator::Subdirectories);
        // The first file found is named in the failure text; next() runs only when the check has
        // failed.
        EXPECT_FALSE(files.hasNext()) << files.next().toStdString();
        EXPECT_TRUE(w->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Checked after closing, so it also covers a setting that would be stored on close.
        EXPECT_EQ(shell.Setting("dump.prefix").toString(), "Base") << "a refused prefix is not kept";
    }
    // The dump itself takes no path for a name either.
    TDumpSQL dump(dm);
    dump.BaseFolder = dir.path();
    dump.DatabaseName = db.Name();
    // One step up from the backup folder is the database's folder, which is where the last line
    // looks for the file. The refusal must come from the dump itself, as no window has checked the
    // name here.
    dump.Name = "../escape.sql";
    EXPECT_THROW(dump.Execute(), std::runtime_error);
    EXPECT_FALSE(QFile::exists(dir.path() + "/" + db.Name() + "/escape.sql"));
}
