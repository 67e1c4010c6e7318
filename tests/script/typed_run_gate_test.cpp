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

#include <atomic>
#include <iostream>
#include <thread>

#include <unistd.h>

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

        // The files: a connection file outside the folders a run reads, one in the temporary folder that the
        // program read as its connection file, and a database list there. The test gives itself a temporary folder
        // of its own with the outside folder beside it, so that the outside folder lies outside the temporary
        // folder and the scripts' work folder wherever the checkout (and the test program) lies, under the
        // system's temporary folder too.
        const QString pid = QString::number(QCoreApplication::applicationPid());
        scratchRoot = QDir::currentPath() + QStringLiteral("/typed_gate_") + pid;
        QDir(scratchRoot).removeRecursively();
        QDir().mkpath(scratchRoot + QStringLiteral("/tmp"));
        oldTmpDir = qgetenv("TMPDIR");
        hadTmpDir = qEnvironmentVariableIsSet("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(scratchRoot + QStringLiteral("/tmp")));
        outsideDir = scratchRoot + QStringLiteral("/outside");
        QDir().mkpath(outsideDir);
        outsideFile = outsideDir + QStringLiteral("/billing.cnf");
        connectionFile = QDir::tempPath() + QStringLiteral("/typed_gate_") + pid + QStringLiteral(".cnf");
        listFile = QDir::tempPath() + QStringLiteral("/typed_gate_") + pid + QStringLiteral("/DataBase.ini");
        QDir().mkpath(QFileInfo(listFile).absolutePath());
        for (const QString& f : {outsideFile, connectionFile, listFile}) WriteFile(f, "password=MRK7Q-file\n");
        protectedfiles::Add(connectionFile);
    }
    ~TypedRunGate() override {
        if (hadTmpDir)
            qputenv("TMPDIR", oldTmpDir);
        else
            qunsetenv("TMPDIR");
        QDir(scratchRoot).removeRecursively();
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
    QString scratchRoot, outsideDir, outsideFile, connectionFile, listFile;
    QByteArray oldTmpDir;
    bool hadTmpDir = false;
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

// Links in the folders a run may read or write lead where they point: a file or folder link to the connection file,
// the database list or a place outside, a link to a link, links that never end, and a link that points nowhere yet
// (a file written through it would be made where it points) are judged by the real path, and a link swapped under
// the name while a file is opened does not bring the other file back. A link to a file inside still reads.
TEST_F(TypedRunGate, LinksAreJudgedWhereTheyLead) {
    const QString dir = QDir::tempPath() + QStringLiteral("/typed_gate_links_") + QString::number(QCoreApplication::applicationPid());
    QDir(dir).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(dir));
    WriteFile(dir + "/real.txt", "fine\n");
    const auto link = [&](const QString& target, const QString& name) {
        ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(dir + "/" + name).constData()), 0);
    };
    link(connectionFile, "conn.txt");
    link(listFile, "list.txt");
    link(outsideFile, "out.txt");
    link(outsideDir, "outdir");
    link(QDir::tempPath(), "tmp");
    link(dir + "/conn.txt", "chain");
    link(dir + "/loop2", "loop1");
    link(dir + "/loop1", "loop2");
    link(dir + "/real.txt", "ok.txt");
    link(outsideDir + "/made.txt", "made.txt");
    link(dir + "/Setup.ini", "settings.txt");
    link(dir + "/real.txt", "flip");
    const QString tmpName = QFileInfo(connectionFile).fileName();
    const auto read = [&](const QString& path) {
        return "x = FOPEN(\"" + path + "\")\ny = FGETS(x)\nFCLOSE(x)\nRETURN y";
    };
    const struct {
        QString script;
        const char* shown;  // a part of the value or the refusal
    } cases[] = {
        {read(dir + "/conn.txt"), "подключения программы"},
        {read(dir + "/chain"), "подключения программы"},
        {read(dir + "/list.txt"), "подключения программы"},
        {read(dir + "/tmp/" + tmpName), "подключения программы"},
        {read(dir + "/out.txt"), "только в рабочей папке"},
        {read(dir + "/outdir/billing.cnf"), "только в рабочей папке"},
        {"RETURN DIRECTORY(\"" + dir + "/outdir\")", "только в рабочей папке"},
        {"RETURN FDATE(\"" + dir + "/out.txt\")", "только в рабочей папке"},
        {read(dir + "/loop1"), "только в рабочей папке"},
        {"RETURN FCREATE(\"" + dir + "/made.txt\")", "Запись файла вне временной папки"},
        {"RETURN FCREATE(\"" + dir + "/settings.txt\")", "Запись файла вне временной папки"},
        {"RETURN FCREATE(\"" + dir + "/loop1\")", "Запись файла вне временной папки"},
        {read(dir + "/ok.txt"), "fine"},
    };
    // The value or the refusal, and the boxes shown.
    const auto outcome = [&](const QString& script) {
        QString value;
        rec.Clear();
        r.rec.Clear();
        try {
            value = r.Run(script).ToText();
        } catch (const std::exception& e) {
            value = ScriptErrorMessage(e);
        }
        return value + QLatin1Char('|') + r.rec.Texts().join(QLatin1Char('|')) + rec.Texts().join(QLatin1Char('|'));
    };
    for (const auto& c : cases) {
        const QString shown = outcome(c.script);
        EXPECT_FALSE(shown.contains(kMarker)) << c.script.toStdString() << ": " << shown.toStdString();
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.shown))) << c.script.toStdString() << ": " << shown.toStdString();
    }
    EXPECT_FALSE(QFile::exists(outsideDir + "/made.txt"));
    EXPECT_FALSE(QFile::exists(dir + "/Setup.ini"));

    // One name, its link swapped between the inside file and the connection file as fast as it goes while the run
    // opens and reads it: only the inside file's line or a refusal comes back.
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
        const QByteArray name = QFile::encodeName(dir + "/flip"), spare = QFile::encodeName(dir + "/flip.new");
        for (int k = 0; !stop; ++k) {
            const QByteArray target = QFile::encodeName(k % 2 ? connectionFile : dir + "/real.txt");
            ::unlink(spare.constData());
            if (::symlink(target.constData(), spare.constData()) == 0) ::rename(spare.constData(), name.constData());
        }
    });
    int fine = 0, refused = 0;
    for (int k = 0; k < 300; ++k) {
        const QString shown = outcome(read(dir + "/flip"));
        EXPECT_FALSE(shown.contains(kMarker)) << shown.toStdString();
        fine += shown.contains("fine");
        refused += shown.contains(QStringLiteral("подключения программы"));
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(fine + refused, 300);

    // A file made under a name whose link to the connection file comes and goes: the connection file is never cut
    // or written, and nothing is made outside.
    stop = false;
    std::thread linker([&] {
        const QByteArray name = QFile::encodeName(dir + "/made"), spare = QFile::encodeName(dir + "/made.new");
        const QByteArray target = QFile::encodeName(connectionFile);
        while (!stop) {
            ::unlink(spare.constData());
            if (::symlink(target.constData(), spare.constData()) == 0) ::rename(spare.constData(), name.constData());
        }
    });
    for (int k = 0; k < 300; ++k)
        outcome("x = FCREATE(\"" + dir + "/made\")\nFWRITE(x, \"written\")\nFCLOSE(x)\nRETURN x");
    stop = true;
    linker.join();
    QFile conn(connectionFile);
    ASSERT_TRUE(conn.open(QIODevice::ReadOnly));
    EXPECT_EQ(conn.readAll(), QByteArray("password=MRK7Q-file\n"));
    QDir(dir).removeRecursively();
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
    const QString distinct = QStringLiteral("(select distinct id from accounts)");
    const QString many = "RETURN QUERY(\"count\", \"accounts\", \"(select count(*) from " + distinct + " a, " + distinct +
                         " b, " + distinct + " c, " + distinct + " d, " + distinct + " e) > 0\")";
    EXPECT_TRUE(Shown(many).contains(QStringLiteral("временных таблиц"))) << Shown(many).toStdString();
    Sql({"update `typed_limits` set `value`='20' where `name`='temp_tables'"});
    EXPECT_EQ(r.Run(many).ToInteger(), 2);

    // Computed columns that could pass the cap are refused before a row is computed: by what their functions
    // build, or by the lengths the server declares for them.
    const QString built = QStringLiteral("RETURN QUERY(\"select repeat('x', 60000000) a, repeat('x', 60000000) b, "
                                         "repeat('x', 60000000) c, repeat('x', 60000000) d, repeat('x', 60000000) e from accounts\")");
    EXPECT_TRUE(Shown(built).contains(QStringLiteral("может построить"))) << Shown(built).toStdString();
    const QString wide = QStringLiteral("RETURN QUERY(\"select cast(code as char(60000000)) a, cast(code as char(60000000)) b, "
                                        "cast(code as char(60000000)) c from accounts\")");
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


// A heavy read that looks allowed (a big derived table grouped and sorted) is bounded by the server itself: its
// temporary table stops at the base's limit with a Russian message. The server's status is read before and after:
// the session's peak memory grows by less than the limits allow, the temporary table went to disk and stopped
// there, and the session's temporary files seen meanwhile stay under the limit times the tables allowed.
TEST_F(TypedRunGate, AHeavyReadStaysInsideTheServersLimits) {
    const auto number = [&](const QString& query) { return dm.OpenRead({query})->AsFloat(0); };
    const auto status = [&](const char* table, const char* name) {
        return number(QStringLiteral("select variable_value from information_schema.%1 where variable_name = '%2'")
                          .arg(QLatin1String(table), QLatin1String(name)));
    };
    const QString self = QStringLiteral("from information_schema.processlist where id = connection_id()");
    // The session's temporary files ("#sql..." in the server's temporary folder, named with the server's process
    // and the session's ids).
    const QString tmpdir = dm.OpenRead({QStringLiteral("select @@tmpdir")})->AsString(0);
    const QString session = QString::number(qint64(number(QStringLiteral("select connection_id()"))), 16);
    const int tables = typedsql::TLimits().TempTables;
    // Four million rows to group, from a table of the base (the server's sequence tables are no tables of it).
    Sql({"create table `numbers` (`n` int not null primary key)", "insert into `numbers` select `seq` from `seq_1_to_2000`"});

    // Two limits: what the read takes follows the limit, not the read.
    for (const qint64 tableMb : {8, 32}) {
        const QByteArray limit =
            QStringLiteral("update `typed_limits` set `value`='%1' where `name`='temp_table_mb'").arg(tableMb).toUtf8();
        Sql({limit.constData()});
        const double peakBefore = number("select max_memory_used " + self);
        const double diskTablesBefore = status("session_status", "CREATED_TMP_DISK_TABLES");
        const double globalBefore = status("global_status", "MEMORY_USED");
        // The total size of the session's temporary files, sampled while the read runs.
        std::atomic<bool> stop{false};
        std::atomic<qint64> largest{0};
        std::thread sampler([&] {
            while (!stop) {
                qint64 sum = 0;
                for (const QFileInfo& f :
                     QDir(tmpdir).entryInfoList({QStringLiteral("#sql*")}, QDir::Files | QDir::Hidden))
                    if (f.fileName().contains(QLatin1Char('-') + session + QLatin1Char('-'))) sum += f.size();
                largest = std::max(largest.load(), sum);
                std::this_thread::yield();
            }
        });
        const QString shown = Shown(QStringLiteral(
            "RETURN QUERY(\"select count(*) from accounts x join (select a.n * 2000 + b.n seq, repeat('x', 400) p "
            "from numbers a, numbers b group by seq, p order by p desc) t on t.seq = x.id\")"));
        stop = true;
        sampler.join();

        const double peakGrowth = number("select max_memory_used " + self) - peakBefore;
        const double diskTables = status("session_status", "CREATED_TMP_DISK_TABLES") - diskTablesBefore;
        const double globalAfter = status("global_status", "MEMORY_USED");
        std::cout << "heavy read, " << tableMb << " MB a temporary table: " << shown.toStdString()
                  << "\n  session peak memory +" << peakGrowth / 1048576 << " MB, temporary tables on disk +"
                  << diskTables << ", session temporary files at most " << double(largest) / 1048576
                  << " MB, server memory " << globalBefore / 1048576 << " -> " << globalAfter / 1048576 << " MB"
                  << std::endl;
        EXPECT_TRUE(shown.contains(QStringLiteral("временная таблица превысила предел базы — %1 МБ").arg(tableMb)))
            << shown.toStdString();
        EXPECT_GE(diskTables, 1);
        EXPECT_LT(peakGrowth, double(tableMb * tables + 32) * 1048576);
        EXPECT_LE(largest, (tableMb * tables + 4) * 1048576);
    }
}
