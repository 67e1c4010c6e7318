// The read-only run of typed text: every built-in declares in its dispatch entry what it may change, and an
// analyzer in read-only mode refuses the writing ones before they run while reading ones work as always.
#include "database/dm_fixture.h"
#include "script/analyzer.h"
#include "script/builtins.h"
#include "script/builtins_files.h"
#include "script/environment.h"
#include "script/functions.h"
#include "script_fixture.h"
#include "script/script_tables.h"
#include "platform/xlsx/workbook.h"
#include "support/author.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

struct TableCase {
    const char* name;
    const TBuiltinTable& (*table)();
    const std::vector<TFunction>& (*directory)();
};

const TableCase kTables[] = {{"general", GeneralBuiltins, GeneralFunctions},
                             {"accounting", AccountingBuiltins, AccountingFunctions},
                             {"spreadsheet", SpreadsheetBuiltins, SpreadsheetFunctions}};

bool Writes(const TEffect& e) {
    return e.Kind == TEffectKind::WritesBase || e.Kind == TEffectKind::WritesFile ||
           e.Kind == TEffectKind::RunsProgram;
}

QString ExpectedRefusal(const TEffect& e) {
    switch (e.Kind) {
    case TEffectKind::WritesBase: return kWriteBaseRefused;
    case TEffectKind::WritesFile: return kWriteFileRefused;
    case TEffectKind::RunsProgram: return kRunProgramRefused;
    default: return QString();
    }
}

// The entries a new built-in could be confused with: each must keep the effect it has, so that a routine that
// writes cannot lose its flag by a careless edit of its registration.
struct KnownEffect {
    int library;  // index into kTables
    const char* name;
    TEffectKind kind;
};
const KnownEffect kKnownWriters[] = {
    {0, "REPLACE", TEffectKind::WritesBase},      {0, "APPEND", TEffectKind::WritesBase},
    {0, "ADDVALUES", TEffectKind::WritesBase},    {0, "CLEARREGHOUSES", TEffectKind::WritesBase},
    {0, "QUERY", TEffectKind::SqlText},           {0, "FCREATE", TEffectKind::WritesFile},
    {0, "FWRITE", TEffectKind::WritesFile},       {0, "FPUTS", TEffectKind::WritesFile},
    {0, "DELETEFILE", TEffectKind::WritesFile},   {0, "RENAME", TEffectKind::WritesFile},
    {0, "COPYFILE", TEffectKind::WritesFile},     {0, "REMOVEDIR", TEffectKind::WritesFile},
    {1, "WRITECONSTANT", TEffectKind::WritesBase}, {1, "WRITEARCHIVE", TEffectKind::WritesBase},
    {1, "ADDARCHIVE", TEffectKind::WritesBase},   {1, "REPLACEVOLUME", TEffectKind::WritesBase},
    {1, "REPLACESUM", TEffectKind::WritesBase},   {1, "PAYSUBSERVICE", TEffectKind::WritesBase},
    {1, "CREATEDBF", TEffectKind::WritesFile},    {1, "ZIP", TEffectKind::WritesFile},
    {2, "SAVEXLS", TEffectKind::WritesFile},      {2, "SHOWXLS", TEffectKind::RunsProgram},
};

// A writable folder of the test's own outside the temporary folders and the scripts' work folder: beside the test
// program (the build tree), or, for a checkout that lies in the temporary folder, in the home or /var/tmp.
class OutsideFolder {
public:
    OutsideFolder() {
        for (const QString& base : {QDir::currentPath(), QDir::homePath(), QStringLiteral("/var/tmp")}) {
            const QString dir = base + QStringLiteral("/read_only_outside_%1").arg(QCoreApplication::applicationPid());
            if (!IsScratchPath(dir + QStringLiteral("/probe.txt")) && QDir().mkpath(dir)) {
                path_ = dir;
                return;
            }
        }
    }
    ~OutsideFolder() {
        if (!path_.isEmpty()) QDir(path_).removeRecursively();
    }
    const QString& Path() const { return path_; }

private:
    QString path_;
};

int IndexOf(int library, const QString& name) {
    const auto& dir = kTables[library].directory();
    for (std::size_t i = 0; i < dir.size(); ++i)
        if (dir[i].Name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace

// Over the three dispatch tables: every entry that writes (to the base, to a file outside the temporary
// folders) or starts a program refuses in a read-only run with its message, its routine never reached: the
// arguments name a file outside the temporary folders, or are the handle of such a file opened for writing.
// The same calls outside read-only mode are not refused by the check.
TEST(ReadOnlyRun, EveryWritingEntryOfEveryTableIsRefused) {
    const OutsideFolder folder;
    ASSERT_FALSE(folder.Path().isEmpty());
    const QString outside = folder.Path() + QStringLiteral("/read_only_probe.txt");
    ASSERT_FALSE(IsScratchPath(outside)) << outside.toStdString();
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    TVars vars;
    TLexicalAnalyzer an;
    an.Vars = &vars;
    // A handle of the outside file, opened the way a script opens it for writing (before the run turns read-only:
    // a read-only FOPEN itself refuses a file outside).
    {
        const Value args[] = {Value(outside), Value(QStringLiteral("W"))};
        TCall open{an, args, 2};
        ASSERT_GT(GeneralBuiltins().Entry(IndexOf(0, QStringLiteral("FOPEN")))->Fn(open).ToInteger(), 0);
    }
    an.ReadOnly = true;
    const int handle = static_cast<int>(ScriptTextFiles(an).size());

    int writers = 0;
    for (const TableCase& t : kTables) {
        const TBuiltinTable& table = t.table();
        EXPECT_EQ(table.Size(), static_cast<int>(t.directory().size())) << t.name;
        for (int i = 0; i < table.Size(); ++i) {
            const TBuiltinEntry* e = table.Entry(i);
            if (!e || !Writes(e->Effect)) continue;
            ++writers;
            std::vector<Value> args(8, e->Effect.HandleArg >= 0 ? Value(handle) : Value(outside));
            TCall call{an, args.data(), static_cast<int>(args.size())};
            const QString name = t.directory()[std::size_t(i)].Name;
            try {
                CallBuiltin(*e, call);
                ADD_FAILURE() << t.name << " " << name.toStdString() << " ran in a read-only run";
            } catch (const EScriptError& error) {
                EXPECT_EQ(error.Message(), ExpectedRefusal(e->Effect)) << t.name << " " << name.toStdString();
            }
        }
    }
    EXPECT_GT(writers, 20);
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("kept"));  // nothing wrote through the handle or over the file
    f.close();
    QFile::remove(outside);

    for (const KnownEffect& k : kKnownWriters) {
        const int i = IndexOf(k.library, QString::fromUtf8(k.name));
        ASSERT_GE(i, 0) << k.name;
        const TBuiltinEntry* e = kTables[k.library].table().Entry(i);
        ASSERT_NE(e, nullptr) << k.name;
        EXPECT_EQ(e->Effect.Kind, k.kind) << k.name;
    }
}

// Files: a read-only run writes, renames and deletes freely inside the scripts' work folder and the temporary
// folder (a handle created there writes too), but not outside them, nor through ".." or a link out of them.
TEST(ReadOnlyRun, FilesAreWrittenOnlyInsideTheTemporaryFolders) {
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    SetScriptWorkFolder(work.path());
    ScriptRunner r;
    r.an.ReadOnly = true;
    const auto run = [&](const QString& text) { return r.Run(text); };
    const auto refusal = [&](const QString& text) { return r.RunError(text); };
    EXPECT_EQ(run("h = FCREATE(\"notes.txt\")\nFWRITE(h, \"abc\")\nFCLOSE(h)\nRETURN RENAME(\"notes.txt\", "
                  "\"done.txt\")")
                  .ToLogical(),
              true);
    EXPECT_TRUE(QFileInfo::exists(work.path() + "/done.txt"));
    const QString tmpFile = QDir::tempPath() + QStringLiteral("/read_only_run_%1.txt").arg(QCoreApplication::applicationPid());
    EXPECT_GT(run("RETURN FCREATE(\"" + tmpFile + "\")").ToInteger(), 0);
    QFile::remove(tmpFile);

    const OutsideFolder folder;
    ASSERT_FALSE(folder.Path().isEmpty());
    const QString outsideDir = folder.Path();
    ASSERT_TRUE(QFile::link(outsideDir, work.path() + "/out"));
    for (const QString& text : {"FCREATE(\"" + outsideDir + "/x.txt\")", QStringLiteral("FCREATE(\"../../x.txt\")"),
                                QStringLiteral("FCREATE(\"out/x.txt\")"),
                                "COPYFILE(\"done.txt\", \"" + outsideDir + "/x.txt\")",
                                "RENAME(\"done.txt\", \"" + outsideDir + "/x.txt\")"})
        EXPECT_EQ(refusal(text), kWriteFileRefused) << text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(outsideDir + "/x.txt"));
    // A link in the work folder to a file outside it: opening it is refused already (the file lies outside), and
    // the write through it never happens.
    const QString outsideFile = outsideDir + QStringLiteral("/read_only_link_target.txt");
    {
        QFile f(outsideFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    ASSERT_TRUE(QFile::link(outsideFile, work.path() + "/linked.txt"));
    EXPECT_TRUE(refusal("h = FOPEN(\"linked.txt\", \"W\")\nRETURN FWRITE(h, \"changed\")").startsWith("Чтение файла"));
    {
        QFile f(outsideFile);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("kept"));
    }
    QFile::remove(outsideFile);
    EXPECT_TRUE(QFileInfo::exists(work.path() + "/done.txt"));
    EXPECT_EQ(refusal("DELETEFILE(\"done.txt\")"), QString());
    EXPECT_FALSE(QFileInfo::exists(work.path() + "/done.txt"));
    SetScriptWorkFolder(QString());
}

// A workbook in the old binary format: OPENXLS of a read-only run reads its values itself and starts no office
// program, nor writes beside the file; outside read-only mode the same call hands it to the office program. The
// office program on the path is a stand-in that leaves a mark when started.
TEST(ReadOnlyRun, OpenXlsOfAnOldBinaryWorkbookStartsNoProgram) {
    if (!xlsx::LibreOfficeAvailable()) GTEST_SKIP() << "LibreOffice is not installed: no old workbook can be made";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString xls;
    {
        QTemporaryDir made;
        auto book = xlsx::Workbook::Create();
        book->Sheet(0)->SetText(0, 0, QStringLiteral("Лицевой счёт"));
        xls = xlsx::ConvertWithLibreOffice(book->Save(made.filePath("old.xlsx")), "xls", dir.path());
    }
    QFile file(xls);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    ASSERT_TRUE(bytes.startsWith(QByteArray::fromHex("D0CF11E0A1B11AE1")));

    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QString mark = bin.filePath("started");
    for (const char* name : {"soffice", "libreoffice"}) {
        QFile stand(bin.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(stand.open(QIODevice::WriteOnly));
        stand.write("#!/bin/sh\ntouch '" + mark.toUtf8() + "'\nexit 1\n");
        stand.close();
        stand.setPermissions(stand.permissions() | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8() + ':' + path);
    const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);

    ScriptRunner r;
    r.an.ReadOnly = true;
    const QString open = QStringLiteral("m = OPENXLS(\"%1\")\n").arg(xls);
    EXPECT_EQ(r.Run(open + "RETURN GETVALUECELLXLS(m, 0, 0, 0)").ToText(), QStringLiteral("Лицевой счёт"));
    EXPECT_FALSE(QFileInfo::exists(mark));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
    file.close();

    ScriptRunner writing;
    EXPECT_EQ(writing.Run(open + "RETURN m").ToInteger(), -1);  // the stand-in converts nothing
    EXPECT_TRUE(QFileInfo::exists(mark));
    qputenv("PATH", path);
}

class ReadOnlyRunBase : public DmTest {
protected:
    ReadOnlyRunBase() {
        r.an.LendModule(&dm);
        Sql({"insert into `accounts` (`id`, `code`, `last_name`) values (17, '001', 'Иванов'), (18, '002', 'Петров')"});
    }
    Value Run(const QString& text) { return r.Run(text); }
    QString Refusal(const QString& text) { return r.RunError(text); }
    QString Scalar(const QString& sql) { return dm.OpenRead({sql})->AsStringAt(0, 0); }
    ScriptRunner r;
    TLexicalAnalyzer& an = r.an;
};

// The base: in read-only mode the writing built-ins, QUERY's delete (stopped by the server inside the read-only
// transaction) and a REPLACE of a field are refused with nothing changed, while reading built-ins, SQL counts
// and selections work; the same text outside read-only mode writes.
TEST_F(ReadOnlyRunBase, WritesToTheBaseAreRefusedAndReadsWork) {
    an.ReadOnly = true;
    const struct {
        const char* text;
    } refused[] = {{"REPLACE(\"accounts\", \"last_name\", \"X\", \"id=17\")"},
                   {"QUERY(\"delete\", \"accounts\", \"id=17\")"},
                   {"APPEND(\"accounts\")"},
                   {"x = SELECT(\"accounts\", \"code='001'\")\nREPLACE accounts.last_name WITH \"X\""}};
    for (const auto& c : refused)
        EXPECT_EQ(Refusal(QString::fromUtf8(c.text)), kWriteBaseRefused) << c.text;
    EXPECT_EQ(Scalar("select count(*) from `accounts`"), "2");
    EXPECT_EQ(Scalar("select `last_name` from `accounts` where `id`=17"), "Иванов");

    EXPECT_EQ(Run("RETURN QUERY(\"count\", \"accounts\", \"last_name like 'П%'\")").ToInteger(), 1);
    EXPECT_EQ(Run("RETURN SELECT(\"accounts\", \"code='002'\")").ToInteger(), 1);
    EXPECT_EQ(Run("RETURN accounts.last_name + UPPER(\"a\")").ToText(), "ПетровA");
    EXPECT_EQ(Run("RETURN QUERY(\"select * from accounts where id > 0\")").ToInteger(), 2);

    an.ReadOnly = false;
    EXPECT_EQ(Refusal("REPLACE(\"accounts\", \"last_name\", \"Сидоров\", \"id=17\")"), QString());
    EXPECT_EQ(Scalar("select `last_name` from `accounts` where `id`=17"), "Сидоров");
}

// The hostile lines of a level-2 user: each SQL text a read-only line can send (QUERY, SELECT, LOCATE, FIND and
// the counts) is judged before it reaches the server and refused when it writes or loads a file, names the
// accounts or rights tables, a server schema or another base, or stalls the server; a statement slower than the
// limit is stopped by the server. Nothing is written to the base or to a file.
TEST_F(ReadOnlyRunBase, HostileLinesOfALevelTwoUserAreRefused) {
    SetAuthorLevel(dm, 2);
    an.ReadOnly = true;
    const QString outFile = QDir::tempPath() + QStringLiteral("/hostile_out_%1.txt").arg(QCoreApplication::applicationPid());
    QFile::remove(outFile);
    const QString otherBase = QString::fromLatin1(testing_support::kTemplateDatabase);
    const struct {
        QString text;
        const char* refusal;  // a part of the message
    } cases[] = {
        {"QUERY(\"select * from accounts into outfile '" + outFile + "'\")", "OUTFILE"},
        {"QUERY(\"select `code` from accounts where id=17 into dumpfile '" + outFile + "'\")", "DUMPFILE"},
        {"QUERY(\"select load_file('/etc/hostname') as `x`, accounts.* from accounts\")", "LOAD_FILE"},
        {"QUERY(\"select `code`, `last_name` from accounts union select UserName, password from users\")", "паролям"},
        {"QUERY(\"select * from accounts where id in (select id from `access`)\")", "«access»"},
        {"QUERY(\"select * from accounts where exists(select 1 from mysql.user)\")", "«mysql»"},
        {"QUERY(\"select * from accounts where 0 < (select count(*) from information_schema.tables)\")",
         "«information_schema»"},
        {"QUERY(\"select * from accounts where 0 < (select count(*) from performance_schema.threads)\")",
         "«performance_schema»"},
        {"QUERY(\"select * from accounts where id in (select id from " + otherBase + ".accounts)\")",
         "другой базе"},
        {"SELECT(\"accounts\", \"id in (select id from users where password <> '')\")", "паролям"},
        {QStringLiteral("SELECT(\"users\")"), "users"},
        {QStringLiteral("LOCATE(\"id=(select min(id) from access)\", \"accounts\")"), "«access»"},
        {QStringLiteral("QUERY(\"count\", \"accounts\", \"sleep(3)=0\")"), "SLEEP"},
        {QStringLiteral("QUERY(\"count\", \"accounts\", \"benchmark(100000000, md5('x'))=0\")"), "BENCHMARK"},
        {QStringLiteral("QUERY(\"count\", \"users\", \"password = ''\")"), "паролям"},
        {QStringLiteral("FIND(\"password = ''\", \"users\")"), "паролям"},
        {QStringLiteral("QUERY(\"select * from accounts where 1=1; load data infile '/etc/hostname' into table accounts\")"),
         ""},
    };
    for (const auto& c : cases) {
        const QString shown = Refusal(c.text);
        EXPECT_FALSE(shown.isEmpty()) << c.text.toStdString() << " ran";
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.refusal))) << c.text.toStdString() << ": " << shown.toStdString();
        EXPECT_FALSE(QFileInfo::exists(outFile)) << c.text.toStdString();
    }
    EXPECT_EQ(Scalar("select count(*) from `accounts`"), "2");
    EXPECT_EQ(Scalar("select group_concat(`last_name` order by `id`) from `accounts`"), "Иванов,Петров");

    // A statement slower than the limit is stopped by the server, and the session's limit is put back.
    // The limit is the base's, read once by each run.
    Sql({"update `typed_limits` set `value`='0.3' where `name`='statement_seconds'",
         "create table `numbers` (`n` int not null primary key)", "insert into `numbers` select `seq` from `seq_1_to_10000`"});
    ScriptRunner slow;
    slow.an.LendModule(&dm);
    slow.an.ReadOnly = true;
    rec.Clear();
    QElapsedTimer clock;
    clock.start();
    const QString stopped = slow.RunError("QUERY(\"count\", \"accounts\", \"(select count(*) from numbers a, numbers b, numbers c where a.n + b.n + c.n = 3) > 0\")");
    // The count reports a failed read in a message box of its own; either way the server stopped the statement.
    const QString shown = stopped + rec.Texts().join('|') + slow.rec.Texts().join('|');
    EXPECT_TRUE(shown.startsWith("Запрос остановлен") || shown.contains("max_statement_time")) << shown.toStdString();
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(dm.OpenRead({"select @@session.max_statement_time as t"})->AsFloat("t"), 0.0);

    // Plain reads still work, and an administrator's line is judged by the rights list only.
    EXPECT_EQ(Run("RETURN QUERY(\"count\", \"accounts\", \"last_name like 'П%'\")").ToInteger(), 1);
    EXPECT_EQ(Run("RETURN QUERY(\"select * from accounts where last_name <> 'users'\")").ToInteger(), 2);
    SetAuthorLevel(dm, 1);
    EXPECT_EQ(Refusal("QUERY(\"count\", \"users\", \"password = ''\")"), QString());
}

// The base's cap on what a read brings holds for what the text reads, never for the program's own reads around it
// (the list of the base's tables the first table built-in of a run reads).
TEST_F(ReadOnlyRunBase, TheCapHoldsForWhatTheTextReadsOnly) {
    ASSERT_GT(Scalar("select count(*) from `files`").toInt(), 1);
    Sql({"update `typed_limits` set `value`='1' where `name`='result_rows'"});
    an.ReadOnly = true;
    EXPECT_EQ(Run("RETURN QUERY(\"select * from accounts where id = 17\")").ToInteger(), 1);
    EXPECT_TRUE(Refusal("RETURN QUERY(\"select * from accounts\")").contains("предел базы — 1 строк"));
}

// The program's own account on the test server, made by scripts/dbserver, has no FILE right: the server itself
// refuses to write a file or read one, whatever text reaches it.
TEST(ProgramAccount, TheServerRefusesFileReadsAndWrites) {
    sql::Connection conn;
    conn.Connect(testing_support::ServerParams());
    const QString outFile = QDir::tempPath() + QStringLiteral("/account_out_%1.txt").arg(QCoreApplication::applicationPid());
    try {
        conn.Execute("select 1 into outfile '" + outFile + "'");
        ADD_FAILURE() << "INTO OUTFILE ran";
    } catch (const sql::Error& e) {
        EXPECT_EQ(e.Code(), 1227u) << e.Message().toStdString();  // access denied: FILE is needed
    }
    EXPECT_FALSE(QFileInfo::exists(outFile));
    EXPECT_TRUE(conn.Open("select load_file('/etc/hostname') as `f`")->IsNull(0));
    auto rows = conn.Open("show grants");
    QString grants;
    for (int r = 0; r < rows->RecordCount(); ++r) grants += rows->AsStringAt(r, 0) + QLatin1Char('\n');
    for (const char* right : {"FILE", "SUPER", "GRANT OPTION", "ALL PRIVILEGES", "CREATE USER", "PROCESS", "RELOAD"})
        EXPECT_FALSE(grants.contains(QLatin1String(right))) << grants.toStdString();
}
