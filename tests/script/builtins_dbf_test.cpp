// The .DBF, zip and copy-list built-ins, run through the compiler and the interpreter in a temporary work
// folder; written tables and archives are checked with python3 as an independent reader.
#include "script_fixture.h"
#include "script/builtins_dbf.h"
#include "script/builtins_files.h"
#include "support/tools.h"

#include "platform/codepage.h"
#include "platform/tdatetime.h"
#include "platform/xbase/xbase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Gives each test an empty temporary folder and makes it the folder from which scripts resolve
// relative paths. Tests run scripts through a ScriptRunner, then look at the results from two
// sides: script variables through Var, and the files on disk through ReadBytes, the xbase library,
// python3 or LibreOffice. GoogleTest builds a new fixture for each test, so tables, indexes and
// archives do not pass from one to another.
class DbfBuiltins : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no script runs without
        // a folder to write into.
        ASSERT_TRUE(dir.isValid());
        SetScriptWorkFolder(dir.path());
    }
    // The work folder is set outside the fixture, so it is taken back here, before dir is
    // destroyed and its path stops existing.
    void TearDown() override { SetScriptWorkFolder(QString()); }

    // Joins names without looking at the disk, so it also serves for files that are expected to be
    // absent.
    QString PathOf(const QString& name) const { return dir.filePath(name); }
    // Creates missing parent folders first, so a name such as sub/B.TXT needs no preparation. The
    // ASSERT leaves just this helper: the test goes on with the failure recorded.
    void WriteBytes(const QString& name, const QByteArray& bytes) const {
        QDir().mkpath(QFileInfo(PathOf(name)).path());
        QFile f(PathOf(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened gives a marker text, which keeps it apart from an empty file in
    // a comparison.
    QByteArray ReadBytes(const QString& name) const {
        QFile f(PathOf(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Reads a script variable after the run. The name is put in upper case for the lookup, so
    // tests may write it as the script does. An unknown variable gives a marker text, which shows
    // up in the failed comparison instead of an invalid index being read.
    static Value Var(ScriptRunner& r, const char* name) {
        const int i = r.vars.IndexOf(QString::fromLatin1(name).toUpper(), QString(), 1);
        return i < 0 ? Value(QStringLiteral("<no variable>")) : r.vars.GetValue(i);
    }
    // Runs a python3 program in the work folder; its standard output.
    QString Python(const QString& program) const {
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(QStringLiteral("python3"), {QStringLiteral("-c"), program});
        // Waiting comes first because the exit code and both output channels are complete only
        // after the process has ended. A traceback of the program lands in the failure message.
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        // The trim removes the line end that the last print adds, so expected texts can be written
        // without it.
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // A script that creates PEOPLE.DBF (cp866 on disk) with three records and leaves it open as "P".
    static QString CreatePeople() {
        // Order matters in this script: APPENDDBF moves to a new record and each REPLACEDBF writes
        // into the current one. Fields left out on purpose are used later: QTY of Smith stays
        // blank and reads as 0 in the index test. The folder data must exist beforehand, so
        // callers make it first.
        return QString::fromUtf8(
            "c = CREATEDBF(\"p\", \"data\\PEOPLE.DBF\", \"NAME C(20), SUMMA N(12,2), QTY N(5), DT D(8), OK L(1), NOTE M(10)\")\n"
            "a = APPENDDBF(\"p\")\n"
            "x = REPLACEDBF(\"p\", \"name\", \"Иванов Ёж\")\n"
            "x = REPLACEDBF(\"p\", \"SUMMA\", 12.5)\n"
            "x = REPLACEDBF(\"p\", \"QTY\", 7)\n"
            "x = REPLACEDBF(\"p\", \"DT\", CTOD(\"05.03.2024\"))\n"
            "x = REPLACEDBF(\"p\", \"OK\", .T.)\n"
            "x = REPLACEDBF(\"p\", \"NOTE\", \"длинный текст\")\n"
            "a = APPENDDBF(\"p\")\n"
            "x = REPLACEDBF(\"p\", \"NAME\", \"Smith\")\n"
            "x = REPLACEDBF(\"p\", \"SUMMA\", -3)\n"
            "a = APPENDDBF(\"p\")\n"
            "x = REPLACEDBF(\"p\", \"NAME\", \"Абрамов\")\n"
            "x = REPLACEDBF(\"p\", \"QTY\", 2)\n");
    }

    // Removes the folder and its files when the fixture is destroyed, which is after TearDown.
    QTemporaryDir dir;
};

// Follows one table from creation to reading. The alias and field names are written in changing
// case, and the second open names the file in lower case with a forward slash, although it was
// created as data\PEOPLE.DBF.
TEST_F(DbfBuiltins, ScriptCreatesFillsAndReadsATable) {
    QDir(dir.path()).mkpath("data");
    ScriptRunner r;
    // The table is closed and opened again under another alias before anything is read back.
    // GODBF(1) is needed because the values checked below are those of the first record.
    r.Run(CreatePeople() + QString::fromUtf8(
                               "n = RECCOUNTDBF(\"P\")\n"
                               "cl = CLOSEDBF(\"p\")\n"
                               "o = OPENDBF(\"q\", \"data/people.dbf\")\n"
                               "g = GODBF(1, \"q\")\n"
                               "name = EVALDBF(\"q\", \"Name\")\n"
                               "name2 = READDBF(\"Q\", \"NAME\")\n"
                               "summa = EVALDBF(\"q\", \"summa\")\n"
                               "qty = EVALDBF(\"q\", \"qty\")\n"
                               "dt = EVALDBF(\"q\", \"dt\")\n"
                               "ok = EVALDBF(\"q\", \"ok\")\n"
                               "note = EVALDBF(\"q\", \"note\")\n"
                               "missing = EVALDBF(\"q\", \"nofield\")\n"));
    EXPECT_TRUE(r.rec.boxes.empty());
    // CREATEDBF gives false here although the table was made, as the record count below shows. Its
    // result alone therefore says nothing about success.
    EXPECT_EQ(Var(r, "c"), Value(false));
    EXPECT_EQ(Var(r, "n"), Value(3));
    EXPECT_EQ(Var(r, "cl"), Value(true));
    EXPECT_EQ(Var(r, "o"), Value(true));
    EXPECT_EQ(Var(r, "name"), Value(QString::fromUtf8("Иванов Ёж")));
    EXPECT_EQ(Var(r, "name2"), Var(r, "name"));
    EXPECT_EQ(Var(r, "summa"), Value(12.5));
    EXPECT_EQ(Var(r, "qty"), Value(7));
    EXPECT_EQ(Var(r, "dt"), Value::Date(tdt::EncodeDate(2024, 3, 5)));
    EXPECT_EQ(Var(r, "ok"), Value(true));
    EXPECT_EQ(Var(r, "note"), Value(QString::fromUtf8("длинный текст")));
    // Reading a field that does not exist gives false and lets the script go on, whereas writing
    // one ends the run.
    EXPECT_EQ(Var(r, "missing"), Value(false));

    // An independent look at the file: the cp866 language mark, three records, the name in cp866 bytes.
    const QString out = Python(QStringLiteral(
        "d=open('data/PEOPLE.DBF','rb').read()\n"
        "import struct\n"
        "n,hl,rl=struct.unpack('<IHH',d[4:12])\n"
        "names=[d[32+32*i:43+32*i].split(b'\\0')[0].decode() for i in range((hl-33)//32)]\n"
        "print(hex(d[29]), n, ','.join(names))\n"
        "print(d[hl+1:hl+21].decode('cp866').rstrip())\n"));
    // Byte 29 is the language mark, and bytes 4 to 11 hold the record count, the header length and
    // the record length. Field descriptors of 32 bytes start at offset 32 and a terminator follows
    // them: a header of 225 bytes gives (225 - 33) // 32 = 6 names. The text is read from one byte
    // past the header, because a record begins with its deletion flag.
    EXPECT_EQ(out, QString::fromUtf8("0x26 3 NAME,SUMMA,QTY,DT,OK,NOTE\nИванов Ёж"));
}

// A second outside reader, which also has to cope with the memo field and the code page. The csv
// it writes is compared field by field.
TEST_F(DbfBuiltins, LibreOfficeReadsATableAScriptWrote) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    // A machine without LibreOffice fails this test and does not pass over it, so the check cannot
    // drop out unnoticed.
    ASSERT_FALSE(soffice.isEmpty()) << "LibreOffice (soffice) is not installed; scripts/setup installs it";
    QDir(dir.path()).mkpath("data");
    {
        // The runner lives in a block of its own, so it is gone before the converter starts and
        // opens the table.
        ScriptRunner r;
        r.Run(CreatePeople());
    }
    QProcess p;
    p.setWorkingDirectory(dir.path());
    // With both channels merged, readAll further down returns warnings and errors too, and they go
    // into the message if no csv appears.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setProcessEnvironment(ToolEnvironment());
    // The dBase filter takes the code page as its option (30: IBM 866); csv text goes out in UTF-8 (76).
    p.start(soffice, {"-env:UserInstallation=file://" + dir.path() + "/lo-profile", "--headless", "--norestore",
                      "--infilter=dBase:30", "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76", "--outdir", dir.filePath("out"),
                      dir.filePath("data/PEOPLE.DBF")});
    // The limit is generous because the office starts on a new profile inside the temporary
    // folder, which it has to set up first. That profile also keeps the run apart from an office
    // already open on the machine.
    ASSERT_TRUE(p.waitForFinished(280000));
    const QString log = QString::fromLocal8Bit(p.readAll());
    QFile csv(dir.filePath("out/PEOPLE.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << log;
    const QStringList lines = QString::fromUtf8(csv.readAll()).split('\n', Qt::SkipEmptyParts);
    // One line of column names and three records. Empty parts are skipped, since the line end
    // after the last record would otherwise count as a fifth line.
    ASSERT_EQ(lines.size(), 4) << lines.join('|');
    const QStringList first = lines[1].trimmed().split(',');
    // Guards the indexing below. A plain split at commas is enough, as the values of the first
    // record that are compared contain none.
    ASSERT_GE(first.size(), 5) << lines[1];
    EXPECT_EQ(first[0], QString::fromUtf8("Иванов Ёж"));
    EXPECT_DOUBLE_EQ(first[1].toDouble(), 12.5);
    EXPECT_EQ(first[2].toInt(), 7);
    // The comma directly after the name shows that the padding of the C(20) field was not carried
    // into the csv.
    EXPECT_TRUE(lines[3].startsWith(QString::fromUtf8("Абрамов,"))) << lines[3];
}

TEST_F(DbfBuiltins, FieldDescriptions) {
    QDir(dir.path()).mkpath("data");
    ScriptRunner r;
    // The alias stays open on this runner after the run, so the short scripts below can use it
    // without opening the table again.
    r.Run(CreatePeople());
    struct Case {
        const char* field;
        const char* type;
        int len;
        int dec;
        bool exists;
    };
    const Case cases[] = {
        {"name", "C", 21, 0, true},  {"SUMMA", "F", 8, 2, true}, {"qty", "I", 4, 0, true},
        {"dt", "D", 4, 0, true},     {"ok", "L", 2, 0, true},    {"note", "U", 0, 0, true},
        {"nofield", "U", 0, 0, false},
    };
    for (const Case& c : cases) {
        const QString f = QString::fromLatin1(c.field);
        SCOPED_TRACE(c.field);
        EXPECT_EQ(r.Run("RETURN TYPEFIELDDBF(\"p\", \"" + f + "\")"), Value(QString::fromLatin1(c.type)));
        EXPECT_EQ(r.Run("RETURN LENFIELDDBF(\"p\", \"" + f + "\")"), Value(c.len));
        EXPECT_EQ(r.Run("RETURN DECFIELDDBF(\"p\", \"" + f + "\")"), Value(c.dec));
        EXPECT_EQ(r.Run("RETURN ISFIELDDBF(\"p\", \"" + f + "\")"), Value(c.exists));
    }
}

// Record numbers outside the table are brought to its nearest end: 0 leads to record 1 and
// 999999999 to record 3. GODBF(0) itself still returns 0, so the position has to be asked with
// RECNODBF. Stepping past the last record sets the end mark, stepping back from the first sets the
// beginning mark, and neither ends the run.
TEST_F(DbfBuiltins, RecordNavigation) {
    QDir(dir.path()).mkpath("data");
    ScriptRunner r;
    r.Run(CreatePeople());
    struct Case {
        const char* script;
        Value result;
    };
    const Case cases[] = {
        {"RETURN GODBF(0, \"p\")", Value(0)},
        {"g = GODBF(0, \"p\")\nRETURN RECNODBF(\"p\")", Value(1)},
        {"g = GODBF(999999999, \"p\")\nRETURN RECNODBF(\"p\")", Value(3)},
        {"g = GODBF(2, \"p\")\nRETURN EVALDBF(\"p\", \"NAME\")", Value(QStringLiteral("Smith"))},
        {"RETURN GOBOTTOMDBF(\"p\")", Value(3)},
        {"RETURN GOTOPDBF(\"p\")", Value(1)},
        {"g = GOTOPDBF(\"p\")\ns = SKIPDBF(2, \"p\")\nRETURN RECNODBF(\"p\")", Value(3)},
        {"g = GOBOTTOMDBF(\"p\")\ns = SKIPDBF(-1, \"p\")\nRETURN RECNODBF(\"p\")", Value(2)},
        {"g = GOBOTTOMDBF(\"p\")\ns = SKIPDBF(1, \"p\")\nRETURN EOFDBF(\"p\")", Value(true)},
        {"g = GOTOPDBF(\"p\")\ns = SKIPDBF(-1, \"p\")\nRETURN BOFDBF(\"p\")", Value(true)},
        {"g = GOTOPDBF(\"p\")\nRETURN EOFDBF(\"p\")", Value(false)},
        {"RETURN SKIPDBF(1, \"p\")", Value(true)},
    };
    // The rows share one runner and its record position, so most of them move first and then ask.
    // The last one relies on the row before it, which leaves the table on record 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(r.Run(QString::fromLatin1(c.script)), c.result);
    }
}

// An alias that was never opened is no error. Each function answers with the empty value of its
// own result type: false, 0, or "U" for a field type.
TEST_F(DbfBuiltins, AliasWithoutTableGivesNeutralResults) {
    struct Case {
        const char* script;
        Value result;
    };
    const Case cases[] = {
        {"RETURN EVALDBF(\"none\", \"A\")", Value(false)},   {"RETURN READDBF(\"none\", \"A\")", Value(false)},
        {"RETURN ISFIELDDBF(\"none\", \"A\")", Value(false)}, {"RETURN TYPEFIELDDBF(\"none\", \"A\")", Value("U")},
        {"RETURN LENFIELDDBF(\"none\", \"A\")", Value(0)},    {"RETURN DECFIELDDBF(\"none\", \"A\")", Value(0)},
        {"RETURN RECCOUNTDBF(\"none\")", Value(0)},          {"RETURN RECNODBF(\"none\")", Value(0)},
        {"RETURN GODBF(5, \"none\")", Value(0)},             {"RETURN GOTOPDBF(\"none\")", Value(0)},
        {"RETURN GOBOTTOMDBF(\"none\")", Value(0)},          {"RETURN SKIPDBF(1, \"none\")", Value(false)},
        {"RETURN EOFDBF(\"none\")", Value(false)},           {"RETURN BOFDBF(\"none\")", Value(false)},
        {"RETURN SEEKDBF(\"none\", \"x\")", Value(false)},    {"RETURN SETORDERDBF(\"none\", \"T\")", Value(false)},
        {"RETURN CLOSEDBF(\"none\")", Value(false)},         {"RETURN APPENDDBF(\"none\")", Value(false)},
        {"RETURN REPLACEDBF(\"none\", \"A\", 1)", Value(false)},
    };
    ScriptRunner r;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(r.Run(QString::fromLatin1(c.script)), c.result);
    }
    // Nothing may be shown to the user either, after the whole list has run in one runner.
    EXPECT_TRUE(r.rec.boxes.empty());
}

TEST_F(DbfBuiltins, AnAliasIsTakenForTheWholeRun) {
    // The table is made directly through the xbase library, so no alias and no file name is taken
    // before the script starts.
    xbase::CreateTable(PathOf("x.dbf"), {{"A", 'C', 5, 0}});
    ScriptRunner r;
    r.Run("o1 = OPENDBF(\"a\", \"X.DBF\")\n"
          "o2 = OPENDBF(\"A\", \"x.dbf\")\n"
          "c1 = CLOSEDBF(\"a\")\n"
          "c2 = CLOSEDBF(\"a\")\n"
          "o3 = OPENDBF(\"a\", \"x.dbf\")\n"
          "cr = CREATEDBF(\"b\", \"X.DBF\", \"B C(3)\")\n"
          "o4 = OPENDBF(\"b\", \"x.dbf\")\n");
    EXPECT_EQ(Var(r, "o1"), Value(true));
    EXPECT_EQ(Var(r, "o2"), Value(false));
    // Closing works once; the second close finds no open table. The alias remains used up all the
    // same, which is why the third open fails.
    EXPECT_EQ(Var(r, "c1"), Value(true));
    EXPECT_EQ(Var(r, "c2"), Value(false));
    EXPECT_EQ(Var(r, "o3"), Value(false));
    // CREATEDBF refuses a file name a script already opened (as written): the table keeps its field A.
    EXPECT_EQ(Var(r, "cr"), Value(false));
    // The refused CREATEDBF did not use up the alias "b", so it can still be given to the existing
    // file.
    EXPECT_EQ(Var(r, "o4"), Value(true));
    // This is the decisive check, since CREATEDBF can give false on success as well. Had the file
    // been replaced, its field would now be B and not A.
    EXPECT_EQ(r.Run("RETURN ISFIELDDBF(\"b\", \"A\")"), Value(true));
}

// Three grades of failure: a missing file shows a message and gives false, a wrong field or an
// engine error ends the run, and an empty structure text gives false quietly.
TEST_F(DbfBuiltins, MissingFileAndBadFieldAreReported) {
    ScriptRunner r;
    EXPECT_EQ(r.Run("RETURN OPENDBF(\"a\", \"nothere.dbf\")"), Value(false));
    // The size is asserted before boxes[0] is read, because an empty list would make that access
    // invalid.
    ASSERT_EQ(r.rec.boxes.size(), 1u);
    // The message names the file where it was looked for.
    EXPECT_EQ(r.rec.boxes[0].text, QString::fromUtf8("Не нахожу файл ") + PathOf("nothere.dbf"));

    xbase::CreateTable(PathOf("y.dbf"), {{"A", 'C', 5, 0}});
    // The run ends at the third statement, yet the alias "y" opened by the first stays usable for
    // the seek that follows on the same runner.
    EXPECT_EQ(r.RunError("o = OPENDBF(\"y\", \"y.dbf\")\nx = APPENDDBF(\"y\")\nx = REPLACEDBF(\"y\", \"ZZ\", 1)"),
              QStringLiteral("Field 'ZZ' not found"));
    // Errors of the engine end the run with its message: a seek in a table opened without an order.
    EXPECT_FALSE(r.RunError("RETURN SEEKDBF(\"y\", \"a\")").isEmpty());
    // A structure text without fields creates nothing.
    EXPECT_EQ(r.Run("RETURN CREATEDBF(\"e\", \"empty.dbf\", \"\")"), Value(false));
    // The result false is no proof by itself, so the disk is checked for a leftover file.
    EXPECT_FALSE(QFile::exists(PathOf("empty.dbf")));
}

// Covers the order given at opening, the change of order afterwards and the lookup by text and by
// number. A key that is not found gives false, while a seek with no order at all ends the run, as
// the test before this one shows.
TEST_F(DbfBuiltins, SeeksInTagsAndChangesOrder) {
    QDir(dir.path()).mkpath("data");
    {
        ScriptRunner r;
        r.Run(CreatePeople());
    }
    {
        // The tags are built by the library and not by a script. The table is in cp866, so
        // translation is switched on before the NAME tag is created; the block ends the library's
        // use of the file before the script opens it.
        xbase::Table t;
        t.Open(PathOf("data/PEOPLE.DBF"), true);
        t.SetOemTranslate(true);
        t.CreateTag("NAME", "NAME");
        t.CreateTag("QTY", "QTY");
    }
    ScriptRunner r;
    struct Case {
        const char* script;
        Value result;
    };
    // The rows build on each other: the first opens the table in NAME order, and a later one
    // switches to QTY, after which SEEKDBF takes the number 7. In NAME order Smith comes first
    // because Latin letters precede Cyrillic ones in the code page. "Абр" finds Абрамов, so the
    // beginning of a key is enough. In QTY order the blank quantity leads, as 0 < 2 < 7.
    const Case cases[] = {
        {"RETURN OPENDBF(\"p\", \"data\\people.dbf\", \"name\")", Value(true)},
        {"RETURN SEEKDBF(\"p\", \"Smith\")", Value(true)},
        {"f = SEEKDBF(\"p\", \"Smith\")\nRETURN RECNODBF(\"p\")", Value(2)},
        {"RETURN SEEKDBF(\"p\", \"Nobody\")", Value(false)},
        {"g = GOTOPDBF(\"p\")\nRETURN EVALDBF(\"p\", \"NAME\")", Value(QString::fromUtf8("Smith"))},
        {"RETURN SEEKDBF(\"p\", \"Абр\")", Value(true)},
        {"RETURN SETORDERDBF(\"p\", \"nosuch\")", Value(false)},
        {"RETURN SETORDERDBF(\"p\", \"qty\")", Value(true)},
        {"f = SEEKDBF(\"p\", 7)\nRETURN EVALDBF(\"p\", \"NAME\")", Value(QString::fromUtf8("Иванов Ёж"))},
        {"g = GOTOPDBF(\"p\")\nRETURN EVALDBF(\"p\", \"QTY\")", Value(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(r.Run(QString::fromUtf8(c.script)), c.result);
    }
    // A table opened without an order finds its tags in the index file.
    EXPECT_EQ(r.Run("o = OPENDBF(\"w\", \"data/people.dbf\")\nRETURN SETORDERDBF(\"w\", \"QTY\")"), Value(true));
}

// The fourth argument of OPENDBF selects the code page for writing. Щ is byte 0xD9 in cp1251 and
// 0x99 in cp866, so a search for the cp1251 bytes tells the two apart.
TEST_F(DbfBuiltins, WindowsCodePageWritesCp1251) {
    xbase::CreateTable(PathOf("w.dbf"), {{"A", 'C', 10, 0}});
    {
        ScriptRunner r;
        r.Run(QString::fromUtf8("o = OPENDBF(\"w\", \"w.dbf\", \"\", \"win\")\n"
                                "a = APPENDDBF(\"w\")\n"
                                "x = REPLACEDBF(\"w\", \"A\", \"Щука\")\n"));
    }
    const QByteArray bytes = ReadBytes("w.dbf");
    EXPECT_TRUE(bytes.contains(codepage::ToCp1251(QString::fromUtf8("Щука"))));
    // The language mark in the header must agree with the text, or other readers would decode it
    // wrongly. The cast keeps a byte above 127 from turning negative where char is signed.
    EXPECT_EQ(static_cast<unsigned char>(bytes[29]), xbase::kMarkCp1251);
}

TEST_F(DbfBuiltins, ZipPacksFilesBelowTheArchiveFolder) {
    WriteBytes("a.dbf", "first");
    WriteBytes("sub/B.TXT", "second");
    WriteBytes("sub/c.txt", "third");
    WriteBytes("sub/d.log", "fourth");
    QDir(dir.path()).mkpath("out");
    ScriptRunner r;
    // "\" reads as "/", names are found regardless of case; a file outside the archive's folder keeps only
    // its name, so no member climbs out of the folder it is unpacked into.
    EXPECT_EQ(r.Run("RETURN ZIP(\"out\\res.zip\", \"out\\..\\sub\\b.txt\", \"A.DBF\")"), Value(2));
    // The count is 1 for a.dbf, 1 for sub\b.txt, 2 for the mask and 0 for the missing file,
    // together 4. The mask finds B.TXT a second time, yet the archive lists it once, so the count
    // may exceed the number of members.
    EXPECT_EQ(r.Run("RETURN ZIP(\"res2.zip\", \"a.dbf\", \"sub\\b.txt\", \"sub/*.txt\", \"none.txt\")"), Value(4));
    // Adding to an existing archive keeps what it held.
    EXPECT_EQ(r.Run("RETURN ZIP(\"res2.zip\", \"sub/d.log\")"), Value(1));
    const QString out = Python(QStringLiteral(
        "import zipfile\n"
        "for n in ('out/res.zip','res2.zip'):\n"
        "  z=zipfile.ZipFile(n)\n"
        "  print(n, ' '.join(sorted(i+'='+z.read(i).decode() for i in z.namelist())))\n"));
    // Python sorts capitals before small letters, hence B.TXT ahead of a.dbf. The files lie
    // outside the folder out, so res.zip holds bare names; res2.zip lies above sub and keeps that
    // folder in the names.
    EXPECT_EQ(out, QStringLiteral("out/res.zip B.TXT=second a.dbf=first\n"
                                  "res2.zip a.dbf=first sub/B.TXT=second sub/c.txt=third sub/d.log=fourth"));
}

// The receiver belongs to one analyzer, so it is set on r.an before the run that should report to
// it.
TEST_F(DbfBuiltins, ZipReportsProgressToTheReceiverOfItsAnalyzer) {
    WriteBytes("big.txt", QByteArray(200000, 'x'));
    ScriptRunner r;
    std::vector<double> seen;
    // The lambda holds seen by reference, so the vector has to stay alive for as long as a script
    // on this runner may pack files.
    SetScriptZipProgress(r.an, [&seen](double done) { seen.push_back(done); });
    EXPECT_EQ(r.Run("RETURN ZIP(\"big.zip\", \"big.txt\")"), Value(1));
    ASSERT_FALSE(seen.empty());
    // Reports are fractions of the work that do not fall, and the last one is exactly 1, which a
    // progress bar needs to reach its end.
    EXPECT_DOUBLE_EQ(seen.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

// The table is still open under "p" when it is packed, so the records written so far must already
// be in what ZIP reads.
TEST_F(DbfBuiltins, ZipPacksATableTheScriptIsStillFilling) {
    QDir(dir.path()).mkpath("data");
    ScriptRunner r;
    EXPECT_EQ(r.Run(CreatePeople() + "RETURN ZIP(\"data\\people.zip\", \"data\\people.dbf\")"), Value(1));
    const QString out = Python(QStringLiteral(
        "import zipfile, struct\n"
        "d=zipfile.ZipFile('data/people.zip').read('PEOPLE.DBF')\n"
        "n,hl,rl=struct.unpack('<IHH',d[4:12])\n"
        "print(n, len(d) >= hl + n * rl, d[hl+1+rl:hl+6+rl].decode())\n"));
    // The second record starts at header length plus one record length; one more byte skips its
    // deletion flag, and the next five are "Smith". The length check shows that the data of all
    // three counted records is present and not just the header.
    EXPECT_EQ(out, QStringLiteral("3 True Smith"));
}

// The result is the length of the list so far, 1 and then 2, so the list lasts from one run to the
// next on the same analyzer. The files do not exist here, and their paths are still taken.
TEST_F(DbfBuiltins, CopyListCollectsFullPaths) {
    ScriptRunner r;
    EXPECT_EQ(r.Run("RETURN ADDCOPYDIALOG(\"a.dbf\")"), Value(1));
    EXPECT_EQ(r.Run("RETURN ADDCOPYDIALOG(\"sub\\b.dbf\")"), Value(2));
    EXPECT_EQ(ScriptCopyList(r.an), QStringList({PathOf("a.dbf"), PathOf("sub/b.dbf")}));
}

}  // namespace
