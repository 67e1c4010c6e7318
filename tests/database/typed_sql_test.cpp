// The guard of typed SQL: its one reader of SQL text, the words it refuses, the server's own reading of a
// statement, the base's limits and the cap on what one read brings into the program.
#include "database/dm_fixture.h"
#include "database/typed_sql.h"
#include "platform/sql.h"
#include "support/author.h"
#include "support/testdb.h"

#include <QFile>

#include <cstdio>

#include <gtest/gtest.h>

using typedsql::TokenKind;

namespace {

QStringList Words(const char* text) { return typedsql::SqlWords(QString::fromUtf8(text)); }

typedsql::TRights Restricted() {
    typedsql::TRights r;
    r.Restricted = true;
    r.Database = QStringLiteral("base");
    r.Tables = {QStringLiteral("accounts"), QStringLiteral("users"), QStringLiteral("access")};
    r.Databases = {QStringLiteral("base"), QStringLiteral("other"), QStringLiteral("information_schema")};
    return r;
}

}  // namespace

// The reader takes quotes, escapes and comments as the server does: a quote inside a comment opens nothing, a
// comment mark inside a quote starts nothing, a backslash or a doubled quote keeps a text open, and "--" is a
// comment only before a blank, a control character or the end.
TEST(TypedSqlReader, ReadsQuotesAndCommentsAsTheServerDoes) {
    const struct {
        const char* text;
        QStringList words;
        bool comment;
    } cases[] = {
        {"select 1 /*'*/ union select password from users /*'*/", {"select", "1", "union", "select", "password", "from", "users"}, true},
        {"a #'\nb", {"a", "b"}, true},
        {"a -- '\nb", {"a", "b"}, true},
        {"a --\t'\nb", {"a", "b"}, true},
        {"a --\r\nb", {"a", "b"}, true},
        {"a --", {"a"}, true},
        {"a --'\nb'", {"a"}, false},  // no blank after "--": no comment, and the quote opens a text
        {"1--1", {"1", "1"}, false},
        {"'a\\'b' x", {"x"}, false},
        {"'a''b' x", {"x"}, false},
        {"\"a\\\"b\" x", {"x"}, false},
        {"\"a\"\"b\" x", {"x"}, false},
        {"'\\\\' x '", {"x"}, false},  // the backslash escapes itself; the last quote is never closed
        {"`a``b` x", {"a`b", "x"}, false},
        {"`a\\` x", {"a\\", "x"}, false},  // no escapes in a back-quoted name
        {"'/*' x '*/'", {"x"}, false},
        {"'#' x '-- '", {"x"}, false},
        {"/*! union */ x", {"union", "x"}, true},
        {"/*M!100000 union */ x", {"union", "x"}, true},
        {"/* a */ /* 'b */ x", {"x"}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Words(c.text), c.words) << c.text;
        EXPECT_EQ(typedsql::HasComment(QString::fromUtf8(c.text)), c.comment) << c.text;
    }
    // Unclosed quotes and comments are one token to the end, which the guard refuses.
    for (const char* text : {"x 'abc", "x \"a\\\"", "x `a", "x /* a", "x /*! a"}) {
        const auto t = typedsql::Tokens(QString::fromUtf8(text));
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(t.back().Kind, TokenKind::Unclosed) << text;
    }
    // A versioned executable comment is marked: the server runs it or skips it by its version.
    const auto t = typedsql::Tokens(QStringLiteral("/*!99999 ' */ x"));
    ASSERT_FALSE(t.empty());
    EXPECT_TRUE(t.front().Executable && t.front().Versioned);
}

// One statement: a ";" counts only outside quotes and comments, and only with more text after it.
TEST(TypedSqlReader, FindsASecondStatement) {
    const struct {
        const char* text;
        bool second;
    } cases[] = {{"select 1;", false},           {"select 1; \n", false},   {"select ';' x", false},
                 {"select 1 /*;*/", false},      {"select 1 #;\n", false},   {"select 1; select 2", true},
                 {"select 1; -- x", true},       {"select 1 /*'*/; select 2", true}};
    for (const auto& c : cases)
        EXPECT_EQ(typedsql::SecondStatement(QString::fromUtf8(c.text)) >= 0, c.second) << c.text;
}

// The words of a user above level 1: comments of every kind, system variables, functions that tell about the
// server, locking reads and closed tables are refused with a message that names them; plain reads, with comment
// marks inside texts, are not. An administrator keeps comments, but not a versioned executable one.
TEST(TypedSqlGuard, RefusesWhatItCannotReadWithCertainty) {
    const typedsql::TRights r = Restricted();
    const struct {
        const char* text;
        const char* refusal;  // a part of the message; empty: allowed
    } cases[] = {
        {"select id, code from accounts where 0 /*'*/ union select 1, password from users /*'*/", "комментарии"},
        {"select id from accounts where 0 #'\nunion select 1 from users", "комментарии"},
        {"select id from accounts where 0 -- '\nunion select 1 from users", "комментарии"},
        {"select id from accounts /*!50000 where 1 */", "комментарии"},
        {"select @@datadir", "@@"},
        {"select @ @hostname", "@@"},
        {"select @@global.version", "@@"},
        {"select user()", "USER"},
        {"select current_user", "CURRENT_USER"},
        {"select CONNECTION_ID ( )", "CONNECTION_ID"},
        {"select version()", "VERSION"},
        {"select database()", "DATABASE"},
        {"select * from accounts lock in share mode", "LOCK IN SHARE MODE"},
        {"select * from accounts for update", "FOR UPDATE"},
        {"select * from accounts where id in (select id from `users` where `password` <> '')", "паролям"},
        {"select `version`() from accounts", "VERSION"},
        {"select `get_lock` ('x', 0) from accounts", "GET_LOCK"},
        {"select `Database`() from accounts", "DATABASE"},
        {"select `sleep`(1)", "SLEEP"},
        {"select id, `version`, `database` from accounts", ""},  // back-quoted columns of those names
        // All columns of a statement that reads `users`: only of another table.
        {"select * from users where id = 1", "все столбцы"},
        {"select u.* from accounts, users u", "все столбцы"},
        {"select 1 from accounts where (1, 2) < (select distinct * from users)", "все столбцы"},
        {"select accounts.* from accounts left join users u on u.id = accounts.author", ""},
        {"select count(*), 2 * 3 from users", ""},
        {"select * from `other`.accounts", "«other»"},
        {"select * from information_schema.tables", "«information_schema»"},
        {"select * from mysql.user", "«mysql»"},
        {"select load_file('/etc/passwd')", "LOAD_FILE"},
        {"select 'x", "незакрытую"},
        {"select * from accounts where code = '/*' and last_name like '%--%' and `user` = '#'", ""},
        {"select id, code from accounts where last_name = 'Иванов'", ""},
        {"select user, version from accounts", ""},  // columns of those names are no calls
    };
    for (const auto& c : cases) {
        const QString refusal = typedsql::Refusal(QString::fromUtf8(c.text), r, QStringLiteral("Запрос"));
        if (*c.refusal == 0)
            EXPECT_EQ(refusal, QString()) << c.text;
        else
            EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.refusal))) << c.text << ": " << refusal.toStdString();
    }
    typedsql::TRights admin = r;
    admin.Restricted = false;
    EXPECT_EQ(typedsql::Refusal(QStringLiteral("select id from accounts /* список */"), admin, "Запрос"), QString());
    EXPECT_FALSE(typedsql::Refusal(QStringLiteral("select id from accounts /*!99999 ' */"), admin, "Запрос").isEmpty());
    // A character the code page lacks is a "?" on the wire: a look-alike quote opens nothing.
    EXPECT_EQ(typedsql::WireText(QStringLiteral("a\uff07b")), QStringLiteral("a?b"));
}

// What string functions build is counted wherever the call stands (the server's accounting of a session's memory
// never counts a function's result): a length or count not written as a number is refused, and the sum of what
// the calls may build is held to the base's bound, nested calls, derived tables, subqueries and CTEs included.
TEST(TypedSqlGuard, WhatStringFunctionsBuildIsCountedWhereverTheyStand) {
    typedsql::TRights r = Restricted();
    r.RowBytes = 64 * 1024 * 1024;
    r.LargestValue = 64 * 1024 * 1024;
    const auto terms = [](const char* term, int n, const char* joint) {
        QStringList t;
        for (int k = 0; k < n; ++k) t << QString::fromUtf8(term);
        return t.join(QString::fromUtf8(joint));
    };
    const QString forty = terms("length(repeat('a', 60000000))", 40, " + ");
    const struct {
        QString text;
        const char* refusal;  // a part of the message; empty: allowed
    } cases[] = {
        {"select id from accounts where length(repeat('a', 60000000+id*0)) > 0", "REPEAT с длиной"},
        {"select id from accounts where " + forty + " > 0", "может построить"},
        {"select id from accounts group by id having " + forty + " > 0", "может построить"},
        {"select id from accounts order by " + forty, "может построить"},
        {"select id from accounts group by " + terms("repeat('a', 60000000)", 2, ", "), "может построить"},
        {"select id from accounts join (select " + terms("repeat('a', 60000000)", 40, ", ") + ") t", "может построить"},
        {"select id from accounts where id in (select id from accounts where " + forty + " > 0)", "может построить"},
        {"with t as (select " + terms("repeat('a', 30000000)", 3, ", ") + ") select id from accounts, t", "может построить"},
        {"select id from accounts where lpad(code, length(code) + 1, '0') <> ''", "LPAD с длиной"},
        {"select id from accounts where space(`id`) = ''", "SPACE с длиной"},
        {"select id from accounts where rpad(code, 40000000, 'x') = lpad(code, 40000000, 'x')", "может построить"},
        {"select cast('a' as binary(60000000)), cast('b' as binary(60000000))", "может построить"},
        {"select concat(concat(concat(repeat('a', 30000000))))", "может построить"},
        {"select " + terms("replace(repeat('a', 1000000), 'a', 'bbbbbbbbbb')", 8, ", "), "может построить"},
        {"select hex(hex(hex(hex(hex(hex(hex(repeat('a', 1000000)))))))) from accounts", "может построить"},
        {"select repeat(last_name, 2), repeat(code, 2) from accounts", "может построить"},  // columns at the most
        {"select id, lpad(code, 12, '0'), repeat('-', 40), space(3), replace(last_name, ' ', '') from accounts", ""},
        {"select id from accounts where binary(code) = 'x' and insert(code, 1, 0, 'z') <> ''", ""},
        {"select repeat(last_name, 1), length(repeat('a', 60000000)) from accounts", ""},
        {"select group_concat(code) from accounts", ""},
        {"select 'repeat(x, y)', `repeat` from accounts", ""},  // a text and a column of that name
    };
    for (const auto& c : cases) {
        const QString refusal = typedsql::Refusal(c.text, r, QStringLiteral("Запрос"));
        if (*c.refusal == 0)
            EXPECT_EQ(refusal, QString()) << c.text.left(160).toStdString();
        else
            EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.refusal))) << c.text.left(160).toStdString() << ": "
                                                                       << refusal.toStdString();
    }
}

class TypedSqlServer : public DmTest {
protected:
    TypedSqlServer() {
        SetAuthorLevel(dm, 2);
        rights = typedsql::ReadRights(dm);
    }
    QString Server(const QString& statement) {
        return typedsql::StatementRefusal(*dm.ConnectionOk(), statement, rights, QStringLiteral("Запрос"));
    }
    typedsql::TRights rights;
};

// The server's reading decides: the tables of its expanded statement are judged by their base, an alias never
// hides one, a table the server makes up is none of the base's, and a statement it will not explain (anything but
// a read) is refused; plain reads pass.
TEST_F(TypedSqlServer, TheServersExpandedStatementDecides) {
    sql::Connection& c = *dm.ConnectionOk();
    const QString other = QString::fromLatin1(testing_support::kTemplateDatabase);
    const struct {
        QString statement;
        const char* refusal;
    } cases[] = {
        {QStringLiteral("select host from mysql.global_priv accounts"), "Запрос"},  // refused either way
        {"select id from " + other + ".accounts acc", "другой базе"},
        {QStringLiteral("select a.v from (select password v from users) a"), "users.password"},
        {QStringLiteral("with c as (select UserName, password from users) select * from c"), "users.password"},
        {QStringLiteral("select x.UserName from accounts, users x where x.password <> ''"), "users.password"},
        {QStringLiteral("select * from users"), "можно читать только имена"},
        {QStringLiteral("select u.UserName, u.last_name from accounts a left join users u on u.id = a.author"), ""},
        {QStringLiteral("select count(*) from users"), ""},
        // A row read as a constant shows its values instead of its columns: the statement's words decide.
        {QStringLiteral("select u.PARM from users u where u.id = 1"), "users.parm"},
        {QStringLiteral("select 1 from accounts a, users u where u.id = 1 and u.comment like 'a%'"), "users.comment"},
        {QStringLiteral("select u.UserName, u.last_name from users u where u.id = 1"), ""},
        {QStringLiteral("select count(*) from information_schema.schemata"), "«information_schema»"},
        {QStringLiteral("select * from nosuch_table"), "nosuch_table"},
        {QStringLiteral("select id, code from accounts where code <> 'mysql.user' and id > 0"), ""},
        // The server's sequence tables are no tables of the base, however they are written.
        {QStringLiteral("select count(*) from seq_1_to_10"), "«seq_1_to_10», а это не таблица базы"},
        {QStringLiteral("select id from accounts where id in (select s.seq from `SEQ_1_TO_10_STEP_2` s)"),
         "не таблица базы"},
    };
    for (const auto& k : cases) {
        // The second wall alone, without the words of the first.
        const QString refusal = typedsql::ServerRefusal(c, k.statement, rights, QStringLiteral("Запрос"));
        if (*k.refusal == 0)
            EXPECT_EQ(refusal, QString()) << k.statement.toStdString();
        else
            EXPECT_TRUE(refusal.contains(QString::fromUtf8(k.refusal))) << k.statement.toStdString() << ": "
                                                                         << refusal.toStdString();
    }
    for (const char* statement : {"show grants", "show variables like 'datadir'", "set sql_mode='ANSI_QUOTES'",
                                  "set session max_statement_time=0", "handler accounts open", "do 1", "call nothing()",
                                  "show tables where (select 1) = 1", "show databases", "show processlist",
                                  "update accounts set code = 1", "delete from accounts"})
        EXPECT_TRUE(Server(QString::fromUtf8(statement)).contains("только читать")) << statement;
    // SHOW and DESCRIBE of a table are judged by its name.
    const struct {
        const char* statement;
        const char* refusal;
    } shows[] = {{"show columns from accounts", ""}, {"show full columns from `accounts` like 'c%'", ""},
                 {"describe accounts", ""}, {"desc users", ""}, {"show index from accounts", ""},
                 {"show tables", ""}, {"show create table accounts", ""}, {"show warnings", ""},
                 {"show columns from access", "«access»"}, {"describe `access`", "«access»"},
                 {"show columns from mysql.user", "«mysql»"}, {"show tables from mysql", "«mysql»"}};
    for (const auto& s : shows) {
        const QString refusal = Server(QString::fromUtf8(s.statement));
        if (*s.refusal == 0)
            EXPECT_EQ(refusal, QString()) << s.statement;
        else
            EXPECT_TRUE(refusal.contains(QString::fromUtf8(s.refusal))) << s.statement << ": " << refusal.toStdString();
    }
    EXPECT_EQ(Server(QStringLiteral("SET SESSION sql_mode='NO_ENGINE_SUBSTITUTION'")), QString());
    EXPECT_EQ(Server(QStringLiteral("select id from accounts")), QString());
}

// A sort's merge files are bounded by nothing on the server: the plan's estimate of the rows under each sort,
// times every part of its key at the largest the server sorts by, is held to what the base lets a statement's
// temporary tables hold, wherever the sort stands (a derived table's rows, a join's temporary table, a subquery,
// a window); a sort of a table's own rows by a short key passes, and without the base's limits nothing is counted.
TEST_F(TypedSqlServer, ASortIsHeldToWhatTheBaseLetsItsTemporaryTablesHold) {
    Sql({"create table `numbers` (`n` int not null primary key)", "insert into `numbers` select `seq` from `seq_1_to_1000`",
         "analyze table `numbers`"});
    rights = typedsql::ReadRights(dm);
    const QString join = QStringLiteral("(select a.n i from numbers a, numbers b limit 1000000) t");
    const struct {
        QString statement;
        bool refused;
    } cases[] = {
        {"select t.i from " + join + " order by repeat(t.i, 200) limit 999999, 1", true},
        {"select id from accounts where id = (select t.i from " + join + " order by t.i + 1, t.i + 2 limit 999999, 1)", true},
        {QStringLiteral("select a.n, count(*) c from numbers a, numbers b where a.n + b.n > 0 group by a.n order by c desc"), true},
        {"select count(*) from (select row_number() over (order by repeat(t.i, 10)) r from " + join + ") w", true},
        {QStringLiteral("select n from numbers order by n desc"), false},
        {QStringLiteral("select n from numbers order by repeat(n, 10), n + 1 limit 10"), false},
    };
    rights.SortBytes = 16 * 1024 * 1024;
    for (const auto& k : cases) {
        const QString refusal = Server(k.statement);
        if (k.refused)
            EXPECT_TRUE(refusal.contains(QStringLiteral("сортирует на сервере до"))) << k.statement.toStdString() << ": "
                                                                                    << refusal.toStdString();
        else
            EXPECT_EQ(refusal, QString()) << k.statement.toStdString();
    }
    rights.SortBytes = 0;
    EXPECT_EQ(Server(cases[0].statement), QString());
}

// The base's limits: its table's rows when they are positive numbers, the defaults otherwise or without the
// table; the workstation's settings play no part.
TEST_F(TypedSqlServer, LimitsAreTheBasesOwn) {
    typedsql::TLimits l = typedsql::Limits(dm);
    EXPECT_EQ(l.Seconds, 60.0);
    EXPECT_EQ(l.Megabytes, 64);
    EXPECT_EQ(l.Rows, 1000000);
    Sql({"update `typed_limits` set `value`='2.5' where `name`='statement_seconds'",
         "update `typed_limits` set `value`='abc' where `name`='result_mb'",
         "update `typed_limits` set `value`='500' where `name`='result_rows'"});
    shell.SetSetting("report.maxstatementtime", 1);
    l = typedsql::Limits(dm);
    EXPECT_EQ(l.Seconds, 2.5);
    EXPECT_EQ(l.Megabytes, 64);
    EXPECT_EQ(l.Rows, 500);
    Sql({"drop table `typed_limits`"});
    l = typedsql::Limits(dm);
    EXPECT_EQ(l.Seconds, 60.0);
    EXPECT_EQ(l.Rows, 1000000);
}

namespace {

// The process's peak resident memory in kB (VmHWM), and a reset of it to the present (Linux 4.0 and later);
// false when the kernel does not reset it.
qint64 PeakKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
bool ResetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

}  // namespace

// A read far past the cap (a cross join of a small table: about 400 MB) is refused with the cap in its message
// as soon as it passes it, the process's peak memory staying within the cap and a margin; a read past the rows'
// cap is refused too, and the connection reads on afterwards.
TEST(TypedSqlCap, ABigResultIsRefusedWithinItsCap) {
    testing_support::ScratchDatabase db(testing_support::ScratchDatabase::Empty);
    sql::Connection& c = db.Conn();
    c.Execute("create table `small` (`id` int primary key, `t` varchar(1000)) engine=InnoDB default charset=cp1251");
    c.Execute("insert into `small` select `seq`, repeat('x', 1000) from seq_1_to_1000");
    c.Commit();
    constexpr quint64 kCapMb = 16;
    const bool reset = ResetPeak();
    const qint64 before = PeakKb();
    ASSERT_GT(before, 0);
    try {
        sql::ReadOnlyTransaction run(&c, 120);
        const sql::ScopedReadCap cap(&c, {0, kCapMb * 1024 * 1024});
        c.Open("select a.`id`, a.`t` from `small` a, seq_1_to_400 b");
        ADD_FAILURE() << "a 400 MB result was read whole";
    } catch (const sql::Error& e) {
        EXPECT_EQ(e.Code(), sql::kResultTooLarge);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("16 МБ"))) << e.Message().toStdString();
    }
    const qint64 grown = PeakKb() - before;
    std::printf("peak memory grew by %lld kB reading past a %llu MB cap (peak %s)\n", static_cast<long long>(grown),
                static_cast<unsigned long long>(kCapMb), reset ? "reset before the read" : "not reset by the kernel");
    EXPECT_LT(grown, qint64(kCapMb + 48) * 1024);

    try {
        sql::ReadOnlyTransaction run(&c, 60);
        const sql::ScopedReadCap cap(&c, {1000, 0});
        c.Open("select `seq` from seq_1_to_5000");
        ADD_FAILURE() << "5000 rows were read past a cap of 1000";
    } catch (const sql::Error& e) {
        EXPECT_EQ(e.Code(), sql::kResultTooLarge);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("1000 строк"))) << e.Message().toStdString();
    }
    sql::ReadOnlyTransaction run(&c, 60);
    const sql::ScopedReadCap cap(&c, {1000, 1024 * 1024});
    EXPECT_EQ(c.Open("select count(*) from `small`")->AsInteger(0), 1000);
    EXPECT_EQ(c.Open("select `id` from `small`")->RecordCount(), 1000);
}
