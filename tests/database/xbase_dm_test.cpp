#include "common/messages.h"
#include "support/recorders.h"
#include "support/tools.h"
#include "shell/index_form.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "database/xbase_dm.h"
#include "platform/appdirs.h"
#include "platform/codepage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct FieldCase {
    const char* text;
    QStringList fields;  // "NAME C 10 0", one per field; empty when the text is refused
};

TEST(XbaseModule, CompileStrucReadsFieldListTexts) {
    const FieldCase cases[] = {
        {"name c(10), summa n(12, 2)", {"NAME C 10 0", "SUMMA N 12 2"}},
        {"NAME C(40), SUMMA N(12,2), DATA D(8)", {"NAME C 40 0", "SUMMA N 12 2", "DATA D 8 0"}},
        {"  A_1  L ( 1 ) ,  MEMO M(10 )", {"A_1 L 1 0", "MEMO M 10 0"}},
        // no blank after the comma: the next name is read whole
        {"A C(1),BB C(2)", {"A C 1 0", "BB C 2 0"}},
        {"A C(1),B C(2)", {"A C 1 0", "B C 2 0"}},
        {"DATA D", {}},          // a width needs parentheses
        {"1NAME C(5)", {}},      // a name begins with a letter
        {"NAME X(5)", {}},       // unknown type letter
        {"NAME C(5", {}},        // no closing parenthesis
        {"NAME C(), B N(1)", {}},
        {"ИМЯ C(5)", {}},
        {"NAME,C(5)", {}},       // a blank must follow the name
    };
    for (const FieldCase& c : cases) {
        QList<TStrucDbf> fields(256);
        const int n = CompileStruc(fields, QString::fromUtf8(c.text));
        QStringList got;
        for (int i = 0; i < n; ++i)
            got << QStringLiteral("%1 %2 %3 %4").arg(fields[i].Name, fields[i].Type).arg(fields[i].Len).arg(fields[i].Dec);
        EXPECT_EQ(got, c.fields) << c.text;
        EXPECT_EQ(n, c.fields.size()) << c.text;
    }
    QList<TStrucDbf> few(2);
    EXPECT_EQ(CompileStruc(few, "A C(1), B C(1), C C(1)", 2), 0);  // more fields than the caller holds
}

struct ModuleFixture : ::testing::Test {
    MapShell shell;
    TDMform dm{shell};
    ScopedMessageRecorder rec;
    QTemporaryDir dir;
    void SetUp() override { xbase::Env() = {}; }
    void TearDown() override { xbase::Env() = {}; }

    // A table created from a field-list text at an absolute path.
    QString Create(const QString& name, const QString& structure) {
        QList<TStrucDbf> fields(256);
        EXPECT_GT(CompileStruc(fields, structure), 0);
        xbase::Table none;
        EXPECT_TRUE(CreateDBF(dm, dir.filePath(name), none, fields));
        return dir.filePath(name);
    }
};

using XbaseModuleFiles = ModuleFixture;

TEST_F(XbaseModuleFiles, CreateDbfUsesTheLeadingFieldsAndReportsFailures) {
    QList<TStrucDbf> fields(256);
    fields[0] = {"NAME", "C", 10, 0};
    fields[1] = {"SUM", "N", 12, 2};
    xbase::Table table;
    ASSERT_TRUE(CreateDBF(dm, dir.filePath("two"), table, fields));
    table.Open(dir.filePath("two.dbf"));
    ASSERT_EQ(table.Fields().size(), 2);
    EXPECT_EQ(table.Fields()[1].name, "SUM");
    EXPECT_EQ(table.Fields()[1].dec, 2);
    EXPECT_TRUE(rec.boxes.empty());

    EXPECT_FALSE(CreateDBF(dm, dir.filePath("none.dbf"), table, QList<TStrucDbf>(256)));
    fields[1].Name = "BAD NAME";
    EXPECT_FALSE(CreateDBF(dm, dir.filePath("bad.dbf"), table, fields));
    EXPECT_EQ(rec.Texts(), QStringList({"Can't create file " + dir.filePath("none.dbf") + "!!!",
                                        "Can't create file  " + dir.filePath("bad.dbf") + "!!!"}));
}

TEST_F(XbaseModuleFiles, OpenApDbfFindsFilesBelowTheProgramFolderInAnyCase) {
    // "COMMONDB\" below the program folder, stored with upper-case names; asked for in lower case. A temporary
    // folder stands for the program's.
    const QTemporaryDir program;
    struct ProgramFolderAt {
        explicit ProgramFolderAt(const QString& folder) { appdirs::SetProgramFolder(folder); }
        ~ProgramFolderAt() { appdirs::SetProgramFolder(QString()); }
    } const at(program.path());
    const QString folder = QDir(appdirs::ProgramFolder()).filePath("COMMONDB");
    QDir().mkpath(folder);
    const QString name = QStringLiteral("clients%1").arg(QRandomGenerator::global()->generate());
    const QString path = folder + "/" + name.toUpper() + ".DBF";
    xbase::CreateTable(path, {{"NAME", 'C', 10, 0}});
    {
        xbase::Table t;
        t.Open(path);
        t.Append();
        t.SetValue("NAME", "first");
        t.CreateTag("NAME", "NAME");
    }
    EXPECT_TRUE(QFile::exists(folder + "/" + name.toUpper() + ".CDX"));
    const DbfPaths p = LocateDbf(dm, "COMMONDB\\", name);
    EXPECT_EQ(p.table, path);
    EXPECT_EQ(p.index, folder + "/" + name.toUpper() + ".CDX");
    EXPECT_EQ(LocateDbf(dm, "", "commondb\\" + name + ".dbf").table, path);

    xbase::Table t;
    ASSERT_TRUE(OpenApDBF(dm, "COMMONDB\\", name, t, "NAME", false, true));
    EXPECT_EQ(t.Order(), "NAME");
    EXPECT_FALSE(t.Exclusive());
    EXPECT_TRUE(t.ReadOnly());
    t.Close();

    // A full path is used as it stands.
    const QString full = Create("x.dbf", "A C(3)");
    EXPECT_EQ(LocateDbf(dm, "", full).index, dir.filePath("x.cdx"));
    EXPECT_TRUE(OpenApDBF(dm, "", full, t, "", true, false));
    EXPECT_TRUE(t.OemTranslate());
}

TEST_F(XbaseModuleFiles, MissingFileIsReportedAndReturnedNotFatal) {
    xbase::Table t;
    EXPECT_FALSE(OpenApDBF(dm, "", dir.filePath("absent"), t, "", true, false));
    EXPECT_EQ(rec.Texts(), QStringList("Не нахожу файл " + dir.filePath("absent")));
    EXPECT_EQ(rec.boxes[0].kind, MsgDlgType::Custom);
    EXPECT_FALSE(t.IsOpen());
}

// The whole life of an exchange table: created, filled, indexed on two tags, searched, reopened, and
// repaired after losing its index and after damage to its header.
TEST_F(XbaseModuleFiles, TableLivesThroughSeeksReopeningAndRepairs) {
    const QString path = Create("pay.dbf", "ACC C(10), FIO C(30), SUMMA N(12,2), DATA D(8)");
    const QString cdx = dir.filePath("pay.cdx");
    {
        xbase::Table t;
        ASSERT_TRUE(OpenApDBF(dm, "", path, t, "", true, false));
        const struct {
            const char* acc;
            const char* fio;
            double sum;
        } rows[] = {{"0042", "Петров П.П.", 120.5}, {"0007", "Иванов И.И.", 99}, {"0100", "Сидоров С.С.", 7.25}};
        for (const auto& r : rows) {
            t.Append();
            t.SetValue("ACC", r.acc);
            t.SetValue("FIO", QString::fromUtf8(r.fio));
            t.SetValue("SUMMA", r.sum);
            t.SetValue("DATA", QDate(2024, 5, 1));
        }
        t.CreateTag("ACC", "ACC");
        t.CreateTag("FIO", "UPPER(FIO)");
    }
    // A Cyrillic value written with OEM translation on is cp866 on disk.
    EXPECT_TRUE(ReadAll(path).contains(codepage::ToCp866("Иванов И.И.")));
    EXPECT_FALSE(ReadAll(path).contains(codepage::ToCp1251("Иванов И.И.")));

    auto checkSeeks = [&](xbase::Table& t) {
        SetOrder(t, "FIO");
        Exact(false);
        SoftSeek(false);
        EXPECT_TRUE(t.Seek("ИВАН"));
        EXPECT_EQ(t.Value("ACC").toString(), "0007");
        ExactSeek(true);
        EXPECT_FALSE(t.Seek("ИВАН"));
        EXPECT_TRUE(t.Eof());
        EXPECT_TRUE(t.Seek("СИДОРОВ С.С."));
        SoftSeek(true);
        Exact(false);
        SetOrder(t, "ACC");
        EXPECT_FALSE(t.Seek("0050"));
        EXPECT_EQ(t.Value("FIO").toString(), "Сидоров С.С.");
        EXPECT_THROW(SetOrder(t, "NOPE"), xbase::Error);
    };
    xbase::Table t;
    ASSERT_TRUE(OpenApDBF(dm, "", path, t, "ACC", true, false));
    EXPECT_FALSE(t.Exclusive());
    checkSeeks(t);
    ASSERT_TRUE(OpenApDBF(dm, "", path, t, "FIO", true, false));  // already open: only the order changes
    EXPECT_EQ(t.Order(), "FIO");
    t.Close();

    // The index file is lost: the repair rebuilds the wanted tag over the field of that name, showing its
    // progress in the program's reindex window.
    SetReindexObserver(&IndexForm());
    QFile::remove(cdx);
    ASSERT_TRUE(OpenApDBF(dm, "", path, t, "ACC", true, false));
    EXPECT_TRUE(t.Exclusive());
    EXPECT_EQ(t.TagNames(), QStringList("ACC"));
    EXPECT_TRUE(t.Seek("0100"));
    EXPECT_EQ(IndexForm().windowTitle(), "Восстановление " + path);
    EXPECT_EQ(IndexForm().Lines(), "Реиндексация файла...\n" + path + ".DBF");
    EXPECT_EQ(IndexForm().GaugeValue(), IndexForm().GaugeMaximum());
    EXPECT_FALSE(IndexForm().isVisible());
    SetReindexObserver(nullptr);
    t.CreateTag("FIO", "UPPER(FIO)");
    t.Close();

    // A damaged language-driver byte: the table is reported and left byte for byte as it was.
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(29);
        f.write("\xEE", 1);
    }
    const QByteArray damaged = ReadAll(path), damagedIndex = ReadAll(cdx);
    rec.Clear();
    EXPECT_FALSE(OpenApDBF(dm, "", path, t, "FIO", true, false));
    EXPECT_FALSE(t.IsOpen());
    EXPECT_TRUE(rec.Texts().join("|").startsWith("Таблица " + path + " не открывается")) << rec.Texts().join("|").toStdString();
    EXPECT_EQ(ReadAll(path), damaged);
    EXPECT_EQ(ReadAll(cdx), damagedIndex);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(29);
        f.write("\x26", 1);
    }
    ASSERT_TRUE(OpenApDBF(dm, "", path, t, "FIO", true, false));
    checkSeeks(t);
    t.Close();

    // Read-only, a missing index is reported and nothing is built.
    QFile::remove(cdx);
    rec.Clear();
    EXPECT_FALSE(OpenApDBF(dm, "", path, t, "ACC", true, true));
    EXPECT_FALSE(QFile::exists(cdx));
    EXPECT_FALSE(rec.Texts().isEmpty());
    {
        QFile f(cdx);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(2048, '\xFF'));
    }

    // Not read-only, the damaged index is built again, and a warning names the table and says so.
    rec.Clear();
    ASSERT_TRUE(OpenApDBF(dm, "", path, t, "ACC", true, false));
    EXPECT_TRUE(t.Seek("0042"));
    ASSERT_EQ(rec.Texts().size(), 1) << rec.Texts().join("|").toStdString();
    EXPECT_TRUE(rec.Texts()[0].contains(path)) << rec.Texts()[0].toStdString();
    EXPECT_TRUE(rec.Texts()[0].contains("построен заново")) << rec.Texts()[0].toStdString();
    EXPECT_EQ(t.Value("FIO").toString(), "Петров П.П.");
}

// ---- LibreOffice as an independent reader and writer of .dbf files

QString Soffice() { return QStandardPaths::findExecutable("soffice"); }

bool RunSoffice(const QString& workDir, const QStringList& args, QString* log) {
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setProcessEnvironment(ToolEnvironment());
    QStringList all = {"-env:UserInstallation=file://" + workDir + "/lo-profile", "--headless", "--norestore"};
    all += args;
    p.start(Soffice(), all);
    const bool done = p.waitForFinished(280000);
    *log = QString::fromLocal8Bit(p.readAll());
    if (!done) p.kill();
    return done && p.exitCode() == 0;
}

TEST_F(XbaseModuleFiles, LibreOfficeReadsOurTableAndWeReadItsTable) {
    ASSERT_FALSE(Soffice().isEmpty()) << "LibreOffice (soffice) is not installed; scripts/setup installs it";
    // Ours -> LibreOffice: cp1251 text, numbers, dates, logical values.
    const QString ours = Create("ours.dbf", "NAME C(20), SUMMA N(10,2), DATA D(8), OK L(1)");
    {
        xbase::Table t;
        ASSERT_TRUE(OpenApDBF(dm, "", ours, t, "", false, false));
        t.Append();
        t.SetValue("NAME", "Иванов Ёж");
        t.SetValue("SUMMA", 12.5);
        t.SetValue("DATA", QDate(2024, 3, 5));
        t.SetValue("OK", true);
        t.Append();
        t.SetValue("NAME", "Smith");
        t.SetValue("SUMMA", -3);
        t.SetValue("OK", false);
    }
    // LibreOffice writes a .dbf of its own from a csv text.
    {
        QFile csv(dir.filePath("theirs.csv"));
        ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
        csv.write("NAME,SUMMA,DATA\nПетров Щ,7.25,2023-12-31\nLee,100,\n");
    }
    QString log;
    // The dBase filters take the code page as their option (34: Windows-1251); csv text goes out in UTF-8 (76).
    ASSERT_TRUE(RunSoffice(dir.path(), {"--infilter=dBase:34", "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76",
                                        "--outdir", dir.filePath("out"), ours}, &log)) << log.toStdString();
    ASSERT_TRUE(RunSoffice(dir.path(), {"--infilter=CSV:44,34,76,1", "--convert-to", "dbf:dBase:34", "--outdir",
                                        dir.filePath("out"), dir.filePath("theirs.csv")}, &log)) << log.toStdString();

    const QStringList lines = QString::fromUtf8(ReadAll(dir.filePath("out/ours.csv"))).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << lines.join('|').toStdString();
    EXPECT_TRUE(lines[0].contains("NAME")) << lines[0].toStdString();
    const QStringList first = lines[1].trimmed().split(',');
    const QStringList second = lines[2].trimmed().split(',');
    ASSERT_GE(first.size(), 4) << lines[1].toStdString();
    ASSERT_GE(second.size(), 4) << lines[2].toStdString();
    EXPECT_EQ(first[0], "Иванов Ёж");
    EXPECT_DOUBLE_EQ(first[1].toDouble(), 12.5);
    EXPECT_TRUE(first[2].contains("05") && first[2].contains("24")) << first[2].toStdString();
    EXPECT_EQ(first[3].toUpper(), "TRUE");
    EXPECT_EQ(second[0], "Smith");
    EXPECT_DOUBLE_EQ(second[1].toDouble(), -3);
    EXPECT_TRUE(second[2].isEmpty());
    EXPECT_EQ(second[3].toUpper(), "FALSE");

    xbase::Table theirs;
    const QString theirsPath = dir.filePath("out/theirs.dbf");
    ASSERT_TRUE(QFile::exists(theirsPath)) << log.toStdString();
    theirs.Open(theirsPath, false, true);
    ASSERT_EQ(theirs.RecCount(), 2);
    EXPECT_EQ(theirs.Value("NAME").toString(), "Петров Щ");
    EXPECT_DOUBLE_EQ(theirs.Value("SUMMA").toDouble(), 7.25);
    EXPECT_EQ(theirs.Value("DATA").toDate(), QDate(2023, 12, 31));
    theirs.Skip();
    EXPECT_EQ(theirs.Value("NAME").toString(), "Lee");
    EXPECT_DOUBLE_EQ(theirs.Value("SUMMA").toDouble(), 100);
    EXPECT_FALSE(theirs.Value("DATA").toDate().isValid());
}

}  // namespace
