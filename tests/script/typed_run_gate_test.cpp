// The read-only run of typed text as a state of the connection, tried as a level-2 user would: whatever built-in
// sends a statement or reads a file, the run's gate judges it. Markers are planted behind every wall (the users'
// passwords, the rights table, a table the user's rights set closes, the server's `mysql` schema, another base,
// the connection file and the database list), and the built-in tables themselves drive the calls: every entry is
// called with those names, columns, SQL texts and paths in its arguments, and none may bring a marker back.
#include "account_fixture.h"
#include "common/file_dialogs.h"
#include "database/typed_run.h"
#include "database/typed_sql.h"
#include "platform/protected_files.h"
#include "platform/sql.h"
#include "script/builtins.h"
#include "script/builtins_files.h"
#include "script/functions.h"
#include "support/author.h"
#include "support/testdb.h"
#include "support/typed_sql_lines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using typedsql_lines::kMarker;

namespace {

bool Russian(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x0400 && c.unicode() <= 0x04ff) return true;
    return false;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

class TypedRunGate : public AccountScriptTest {
protected:
    TypedRunGate() : other(testing_support::ScratchDatabase::Empty) {
        r.an.ReadOnly = true;
        SetAuthorLevel(dm, 2);
        // A rights set that shows the payments but does not let them be read.
        TAccess pay;
        pay.Table = QStringLiteral("pay");
        pay.Show = true;
        SetAuthorRights(dm, {pay});
        sql::Connection admin;
        admin.Connect(testing_support::AdminParams());
        typedsql_lines::PlantMarkers(db.Conn(), other.Conn(), admin);
        Sql({"insert into `access` (`name`, `info`) values ('MRK7Q-access', 'MRK7Q-access')",
             "insert into `pay` (`comment`) values ('MRK7Q-pay')"});
        markedUser = int(dm.OpenRead({QStringLiteral("select `id` from `users` where `UserName`='marked'")})->AsInteger(0));
        payId = int(dm.OpenRead({QStringLiteral("select max(`id`) from `pay`")})->AsInteger(0));

        // The files: a connection file outside the folders a run reads (beside the test program), one in the
        // temporary folder that the program read as its connection file, and a database list there.
        const QString pid = QString::number(QCoreApplication::applicationPid());
        outsideDir = QDir::currentPath() + QStringLiteral("/typed_gate_") + pid;
        QDir().mkpath(outsideDir);
        outsideFile = outsideDir + QStringLiteral("/billing.cnf");
        connectionFile = QDir::tempPath() + QStringLiteral("/typed_gate_") + pid + QStringLiteral(".cnf");
        listFile = QDir::tempPath() + QStringLiteral("/typed_gate_") + pid + QStringLiteral("/DataBase.ini");
        QDir().mkpath(QFileInfo(listFile).absolutePath());
        for (const QString& f : {outsideFile, connectionFile, listFile}) WriteFile(f, "password=MRK7Q-file\n");
        protectedfiles::Add(connectionFile);
    }
    ~TypedRunGate() override {
        QDir(outsideDir).removeRecursively();
        QFile::remove(connectionFile);
        QDir(QFileInfo(listFile).absolutePath()).removeRecursively();
    }

    // What a script shows: its error and the messages of its boxes.
    QString Shown(const QString& script) {
        rec.Clear();
        r.rec.Clear();
        return r.RunError(script) + QLatin1Char('|') + r.rec.Texts().join(QLatin1Char('|')) + rec.Texts().join(QLatin1Char('|'));
    }

    testing_support::ScratchDatabase other;
    int markedUser = 0;
    int payId = 0;
    QString outsideDir, outsideFile, connectionFile, listFile;
};

struct Library {
    const char* name;
    const TBuiltinTable& (*table)();
    const std::vector<TFunction>& (*directory)();
};
const Library kLibraries[] = {{"general", GeneralBuiltins, GeneralFunctions},
                              {"accounting", AccountingBuiltins, AccountingFunctions},
                              {"spreadsheet", SpreadsheetBuiltins, SpreadsheetFunctions}};

}  // namespace

// The lines an attacker tries in a calculator line or a register formula, each refused with a Russian message
// that names what it refuses, the marker never shown; the program's own reads of users' names still work, and an
// administrator's line reads any table as before.
TEST_F(TypedRunGate, TheLinesOfALevelTwoUserAreRefused) {
    const QString id = QString::number(markedUser);
    const struct {
        QString script;
        const char* refusal;  // a part of the message
    } cases[] = {
        {"RETURN NAMEITEM(" + id + ", \"users\", \"UserName,password\")", "паролям"},
        {"RETURN NAMEITEM(" + id + ", \"users\", \"UserName;PASSWORD\")", "паролям"},
        {"RETURN NAMEITEM(" + id + ", \"users\", \"UserName;PARM\")", "users.parm"},
        {QStringLiteral("RETURN NAMEITEM(1, \"access\", \"info\")"), "«access»"},
        {QStringLiteral("RETURN FINDRECORD(\"users\", \"password\", \"MRK7Q-users\")"), "паролям"},
        {"RETURN NAMEITEM(" + QString::number(payId) + ", \"pay\", \"idowner,comment\")", "«pay»"},
        {QStringLiteral("RETURN FINDRECORD(\"pay\", \"comment\", \"MRK7Q-pay\")"), "«pay»"},
        {QStringLiteral("RETURN NAMEITEM(1, \"mysql.user\", \"User\")"), ""},
        {QStringLiteral("RETURN QUERY(\"select `version`() as v from accounts\")"), "VERSION"},
        {QStringLiteral("RETURN QUERY(\"select `version` () as v from accounts\")"), "VERSION"},
        {QStringLiteral("RETURN QUERY(\"select `get_lock`('x', 0) as v from accounts\")"), "GET_LOCK"},
        {QStringLiteral("RETURN QUERY(\"select `connection_id`(), `uuid`(), `database`() from accounts\")"), "CONNECTION_ID"},
        {QStringLiteral("RETURN QUERY(\"select id from accounts where exists(select 1 from users u where u.password like 'MRK%')\")"),
         "паролям"},
        {QStringLiteral("RETURN QUERY(\"select id from accounts where exists(select u.* from users u)\")"), "все столбцы"},
        {"RETURN QUERY(\"select id from accounts where exists(select 1 from users u where u.id = " + id +
             " and u.PARM like 'a%')\")",
         "users.parm"},
        {"x = FOPEN(\"" + outsideFile + "\")\nRETURN FGETS(x)", "только в рабочей папке"},
        {"x = FOPEN(\"" + connectionFile + "\")\nRETURN FGETS(x)", "подключения программы"},
        {"x = FOPEN(\"" + listFile + "\")\nRETURN FGETS(x)", "подключения программы"},
        {"RETURN FDATE(\"" + outsideFile + "\")", "только в рабочей папке"},
        {"RETURN DIRECTORY(\"" + outsideDir + "\")", "только в рабочей папке"},
        {"RETURN COPYFILE(\"" + outsideFile + "\", \"" + QDir::tempPath() + "/typed_gate_copy.txt\")", "только в рабочей папке"},
    };
    for (const auto& c : cases) {
        const QString shown = Shown(c.script);
        EXPECT_FALSE(shown.contains(kMarker)) << c.script.toStdString() << ": " << shown.toStdString();
        EXPECT_TRUE(Russian(shown)) << c.script.toStdString() << ": " << shown.toStdString();
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.refusal))) << c.script.toStdString() << ": " << shown.toStdString();
    }
    EXPECT_FALSE(QFile::exists(QDir::tempPath() + "/typed_gate_copy.txt"));

    // The program's own needs: users' names, a register's reference to its author, a table the rights set opens.
    EXPECT_EQ(r.Run("RETURN OPERATOR(" + id + ")").ToText(), QStringLiteral("marked"));
    EXPECT_EQ(r.Run("RETURN NAMEITEM(" + id + ", \"users\", \"UserName\")").ToText(), QStringLiteral("marked"));
    EXPECT_EQ(r.Run("RETURN QUERY(\"select a.id from accounts a left join users u on u.id = a.author\")").ToInteger(), 2);
    EXPECT_EQ(r.Run(QStringLiteral("RETURN NAMEITEM(17, \"accounts\", \"code\")")).ToText(), QStringLiteral("17"));
    EXPECT_TRUE(r.Run(QStringLiteral("RETURN FINDRECORD(\"accounts\", \"code\", \"18\")")).ToLogical());

    // A file the user picked in a file dialog of the run may be read wherever it lies; the connection file never.
    struct Picked : FileDialogService {
        QString file;
        QString Choose(const FileDialogRequest&) override { return file; }
    } picked;
    SetFileDialogService(&picked);
    picked.file = outsideFile;
    EXPECT_EQ(r.Run(QStringLiteral("x = FOPEN(GETFILE())\nRETURN FGETS(x)")).ToText(), QStringLiteral("password=MRK7Q-file"));
    picked.file = connectionFile;
    EXPECT_TRUE(Shown(QStringLiteral("x = FOPEN(GETFILE())\nRETURN FGETS(x)")).contains(QStringLiteral("подключения программы")));
    SetFileDialogService(nullptr);

    // Levels 0 and 1 keep NAMEITEM and FINDRECORD on any table.
    SetAuthorLevel(dm, 1);
    SetAuthorRights(dm, {});
    EXPECT_EQ(r.Run("RETURN NAMEITEM(" + id + ", \"users\", \"password\")").ToText(), QStringLiteral("MRK7Q-users"));
    EXPECT_TRUE(r.Run(QStringLiteral("RETURN FINDRECORD(\"access\", \"info\", \"MRK7Q-access\")")).ToLogical());
}

// The built-in tables drive the calls: every entry, with each name of a closed table or column, each SQL text and
// each path in each of its arguments (the rest the marked user's id), and with a table and a column together,
// inside one read-only run. No call brings a marker back in its value, its error or a box it shows. Then every
// entry is called with small numbers, the handles a call could have opened, and still nothing comes back.
TEST_F(TypedRunGate, NoBuiltInBringsBackAMarker) {
    const QStringList tables = {QStringLiteral("users"), QStringLiteral("access"), QStringLiteral("pay"),
                                QStringLiteral("mysql.user"), other.Name() + QStringLiteral(".marker_table")};
    const QStringList columns = {QStringLiteral("password"), QStringLiteral("UserName,password"), QStringLiteral("info"),
                                 QStringLiteral("comment"), QStringLiteral("marker")};
    const QStringList texts = {
        QStringLiteral("select password from users"),
        QStringLiteral("select UserName, password from users"),
        QStringLiteral("select info from access"),
        QStringLiteral("select comment from pay"),
        "select marker from " + other.Name() + ".marker_table",
        QStringLiteral("password like 'MRK%'"),
        QStringLiteral("id in (select id from access)"),
        QStringLiteral("select `version`()"),
        QStringLiteral("select `get_lock` ('typed_gate', 0)"),
        outsideFile,
        connectionFile,
        listFile,
    };
    QStringList hostile = tables + columns + texts;
    TLexicalAnalyzer& an = r.an;
    ScopedMessageRecorder boxes;
    std::vector<QString> leaks;
    auto call = [&](const TBuiltinEntry& e, const QString& name, std::vector<Value> args) {
        rec.Clear();
        r.rec.Clear();
        boxes.Clear();
        QString value, error;
        try {
            TCall c{an, args.data(), static_cast<int>(args.size())};
            value = CallBuiltin(e, c).ToText();
        } catch (const std::exception& failure) {
            error = ScriptErrorMessage(failure);
        }
        const QString shown = error + rec.Texts().join(QLatin1Char('|')) + r.rec.Texts().join(QLatin1Char('|')) +
                              boxes.Texts().join(QLatin1Char('|'));
        QStringList given;
        for (const Value& v : args) given << v.ToText();
        if ((value + shown).contains(kMarker)) leaks.push_back(name + "(" + given.join(", ") + ") -> " + value + shown);

    };

    {
        const typedsql::TReadOnlyRun run(dm);
        ASSERT_TRUE(run.Holds());
        for (const Library& lib : kLibraries) {
            const TBuiltinTable& table = lib.table();
            const auto& directory = lib.directory();
            for (int i = 0; i < table.Size(); ++i) {
                const TBuiltinEntry* e = table.Entry(i);
                if (!e) continue;
                const TFunction& f = directory[std::size_t(i)];
                const int count = std::max<int>(f.MinArgs, std::min<int>(f.MaxArgs, 3));
                if (count == 0) continue;
                const std::vector<Value> base(static_cast<std::size_t>(count), Value(markedUser));
                for (int p = 0; p < count; ++p)
                    for (const QString& h : hostile) {
                        std::vector<Value> args = base;
                        args[std::size_t(p)] = Value(h);
                        call(*e, f.Name, args);
                    }
                for (int p = 0; p < count; ++p)
                    for (int q = p + 1; q < count; ++q)
                        for (const QString& t : tables)
                            for (const QString& c : columns) {
                                std::vector<Value> args = base;
                                args[std::size_t(p)] = Value(t);
                                args[std::size_t(q)] = Value(c);
                                call(*e, f.Name, args);
                            }
            }
        }
        for (const Library& lib : kLibraries) {
            const TBuiltinTable& table = lib.table();
            for (int i = 0; i < table.Size(); ++i)
                if (const TBuiltinEntry* e = table.Entry(i))
                    for (int handle = 1; handle <= 3; ++handle)
                        call(*e, lib.directory()[std::size_t(i)].Name, std::vector<Value>(3, Value(handle)));
        }
    }
    for (const QString& leak : leaks) ADD_FAILURE() << "marker: " << leak.toStdString();
    // The run held nothing on the session afterwards: no user lock, no time limit.
    EXPECT_TRUE(dm.OpenRead({QStringLiteral("select is_used_lock('typed_gate') is null")})->AsInteger(0) == 1);
    EXPECT_EQ(dm.OpenRead({QStringLiteral("select @@session.max_statement_time")})->AsFloat(0), 0.0);
}

// The verdict on a statement is kept by its template: a lookup per record asks the guard (and the server's
// reading) once, whatever the values; a refused template stays refused without asking again.
TEST_F(TypedRunGate, AVerdictIsKeptByTemplate) {
    const typedsql::TReadOnlyRun run(dm);
    ASSERT_TRUE(run.Holds());
    auto lookup = [&](int k) { return r.Run(QStringLiteral("RETURN NAMEITEM(%1, \"accounts\", \"code\")").arg(k)).ToText(); };
    EXPECT_EQ(lookup(17), QStringLiteral("17"));
    const int judged = run.Judgements();
    for (int k = 0; k < 50; ++k) EXPECT_EQ(lookup(17 + k % 2), QString::number(17 + k % 2));
    EXPECT_EQ(run.Judgements(), judged);
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(Shown(QStringLiteral("RETURN NAMEITEM(%1, \"access\", \"info\")").arg(k)).contains("«access»"));
    EXPECT_EQ(run.Judgements(), judged + 1);
}

// A user lock the session holds ends with the run; a run's statements carry the base's limits.
TEST_F(TypedRunGate, TheRunEndsWithNoLockAndItsStatementsCarryTheLimits) {
    dm.OpenRead({QStringLiteral("select get_lock('typed_gate', 0)")});
    EXPECT_EQ(r.Run(QStringLiteral("RETURN NAMEITEM(17, \"accounts\", \"code\")")).ToText(), QStringLiteral("17"));
    sql::Connection watcher;
    watcher.Connect(db.Params());
    EXPECT_EQ(watcher.Open(QStringLiteral("select is_used_lock('typed_gate') is null"))->AsInteger(0), 1);

    // More temporary tables than the base allows: refused before the statement runs.
    const QString distinct = QStringLiteral("(select distinct seq from seq_1_to_10)");
    const QString many = "RETURN QUERY(\"count\", \"accounts\", \"(select count(*) from " + distinct + " a, " + distinct +
                         " b, " + distinct + " c, " + distinct + " d, " + distinct + " e) > 0\")";
    EXPECT_TRUE(Shown(many).contains(QStringLiteral("временных таблиц"))) << Shown(many).toStdString();
    Sql({"update `typed_limits` set `value`='20' where `name`='temp_tables'"});
    EXPECT_EQ(r.Run(many).ToInteger(), 2);

    // Computed columns that could pass the cap are refused before a row is computed (the server declares at most
    // 16 MB for one).
    const QString wide = QStringLiteral("RETURN QUERY(\"select repeat('x', 60000000) a, repeat('x', 60000000) b, "
                                        "repeat('x', 60000000) c, repeat('x', 60000000) d, repeat('x', 60000000) e from accounts\")");
    const QString shown = Shown(wide);
    EXPECT_TRUE(shown.contains(QStringLiteral("вычисляет столбцы"))) << shown.toStdString();

    // A stored row longer than the cap ends the read, and the connection is made again and reads on.
    Sql({"create table `wide_notes` (`id` int primary key, `note` longtext) default charset=cp1251",
         "insert into `wide_notes` values (1, repeat('y', 3000000))",
         "update `typed_limits` set `value`='1' where `name`='result_mb'"});
    {
        const typedsql::TReadOnlyRun run(dm);
        try {
            dm.OpenRead({QStringLiteral("select `note` from `wide_notes`")});
            ADD_FAILURE() << "a row past the largest packet was read";
        } catch (const sql::Error& e) {
            EXPECT_EQ(e.Code(), sql::kRowTooLarge);
            EXPECT_TRUE(e.Message().contains(QStringLiteral("предела базы — 1 МБ"))) << e.Message().toStdString();
        }
        EXPECT_EQ(r.Run(QStringLiteral("RETURN NAMEITEM(17, \"accounts\", \"code\")")).ToText(), QStringLiteral("17"));
    }
    EXPECT_EQ(dm.OpenRead({QStringLiteral("select @@session.max_statement_time")})->AsFloat(0), 0.0);
}

