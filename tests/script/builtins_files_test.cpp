// The file, folder and system built-ins, run through the compiler and the interpreter in a temporary work
// folder.
#include "script_fixture.h"
#include "script/builtins_files.h"

#include "common/files_helpers.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "platform/codepage.h"
#include "platform/tdatetime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every test runs in a fresh work folder of its own.
class FileBuiltins : public ::testing::Test {
protected:
    // A fatal assertion in SetUp keeps the test body from running, so no script runs against a
    // folder that could not be made. Relative names in scripts then resolve inside the temporary
    // folder.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetScriptWorkFolder(dir.path());
    }
    // The work folder is set through a free function and so outlives the fixture object. It is
    // cleared here, before the member dir is destroyed and its folder deleted, so the next test
    // does not start with a path that is gone.
    void TearDown() override { SetScriptWorkFolder(QString()); }

    QString PathOf(const QString& name) const { return dir.filePath(name); }
    // WriteOnly truncates, so a second call with the same name replaces the content. The file is
    // closed when f goes out of scope, which puts the bytes on disk before a script opens it. The
    // assertion leaves this helper only; the calling test goes on after a failure.
    void WriteBytes(const QString& name, const QByteArray& bytes) const {
        QFile f(PathOf(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The marker tells a file that cannot be opened from one that exists and is empty. No text
    // mode is used, so CR LF pairs arrive unchanged and can be compared byte for byte.
    QByteArray ReadBytes(const QString& name) const {
        QFile f(PathOf(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // Reads a script variable after the run, which lets one script deliver many results. The name
    // is put in upper case before the lookup, so tests may write it as the script does. An unknown
    // name gives a readable text instead of an index of -1, and the failed comparison then shows
    // the cause.
    static Value Var(ScriptRunner& r, const char* name) {
        const int i = r.vars.IndexOf(QString::fromLatin1(name).toUpper(), QString(), 1);
        return i < 0 ? Value(QStringLiteral("<no variable>")) : r.vars.GetValue(i);
    }
    // The runner lives for one call, so handles, variables and the current folder do not carry
    // over to the next Run. Tests that need those afterwards keep a ScriptRunner of their own.
    Value Run(const char* script) {
        ScriptRunner r;
        return r.Run(QString::fromUtf8(script));
    }

    // Deletes the folder and whatever the scripts left in it when the fixture is destroyed.
    QTemporaryDir dir;
};

// FPUTS counts the line end it adds: "abc" gives 3 + 2 = 5 and an empty text gives 2. FWRITE adds
// none, so the three Cyrillic letters count 3, one byte each in CP1251, and the empty FPUTS after
// them ends their line. On reading, FEOF is still false after the second line because "last"
// remains, and turns true right after the third, before any read has failed.
TEST_F(FileBuiltins, WritesLinesAndReadsThemBack) {
    ScriptRunner r;
    r.Run(QString::fromUtf8("h = FCREATE(\"log.txt\")\n"
                            "p1 = FPUTS(h, \"abc\")\n"
                            "w1 = FWRITE(h, \"Дом\")\n"
                            "p2 = FPUTS(h, \"\")\n"
                            "p3 = FPUTS(h, \"last\")\n"
                            "e0 = FEOF(h)\n"
                            "c1 = FCLOSE(h)\n"
                            "g = FOPEN(\"log.txt\")\n"
                            "l1 = FGETS(g)\n"
                            "l2 = FGETS(g)\n"
                            "e1 = FEOF(g)\n"
                            "l3 = FGETS(g)\n"
                            "e2 = FEOF(g)\n"
                            "l4 = FGETS(g)\n"
                            "FCLOSE(g)\n"));
    EXPECT_EQ(Var(r, "p1"), Value(5));
    EXPECT_EQ(Var(r, "w1"), Value(3));
    EXPECT_EQ(Var(r, "p2"), Value(2));
    EXPECT_EQ(Var(r, "e0"), Value(true));  // a created file has size 0 in its entry
    EXPECT_EQ(Var(r, "c1"), Value(true));
    EXPECT_EQ(Var(r, "l1"), Value("abc"));
    EXPECT_EQ(Var(r, "l2"), Value("Дом"));
    EXPECT_EQ(Var(r, "e1"), Value(false));
    EXPECT_EQ(Var(r, "l3"), Value("last"));
    EXPECT_EQ(Var(r, "e2"), Value(true));
    EXPECT_EQ(Var(r, "l4"), Value(""));
    EXPECT_EQ(ReadBytes("log.txt"), QByteArray("abc\r\n") + codepage::ToCp1251(QString::fromUtf8("Дом")) +
                                        "\r\nlast\r\n");
}

TEST_F(FileBuiltins, ReadsLinesOverEveryLineEnd) {
    // A CR at the end of a 100-byte piece, a lone CR, a lone LF and a last line without an end.
    const QByteArray longLine(99, 'x');
    // The 99 letters and the CR fill the first 100 bytes, and the LF is byte 101. If the pair were
    // split there, l2 would be an empty line instead of "a". The double CR LF after "c" must give
    // one empty line, and "z" must come back although no line end follows it.
    WriteBytes("in.txt", longLine + "\r\na\rb\nc\r\n\r\nz");
    ScriptRunner r;
    r.Run("h = FOPEN(\"in.txt\")\nl1 = FGETS(h)\nl2 = FGETS(h)\nl3 = FGETS(h)\nl4 = FGETS(h)\nl5 = FGETS(h)\n"
          "l6 = FGETS(h)\ne = FEOF(h)");
    EXPECT_EQ(Var(r, "l1"), Value(QString::fromLatin1(longLine)));
    EXPECT_EQ(Var(r, "l2"), Value("a"));
    EXPECT_EQ(Var(r, "l3"), Value("b"));
    EXPECT_EQ(Var(r, "l4"), Value("c"));
    EXPECT_EQ(Var(r, "l5"), Value(""));
    EXPECT_EQ(Var(r, "l6"), Value("z"));
    EXPECT_EQ(Var(r, "e"), Value(true));
}

// While the first handle is open, both a second FCREATE and an FOPEN of the same name give -1.
// After FCLOSE the name can be created again.
TEST_F(FileBuiltins, CreateRefusesANameThatIsOpen) {
    ScriptRunner r;
    r.Run("a = FCREATE(\"x.txt\")\nb = FCREATE(\"x.txt\")\no = FOPEN(\"x.txt\")\nFCLOSE(a)\n"
          "c = FCREATE(\"x.txt\")\nFPUTS(c, \"new\")");
    EXPECT_GT(Var(r, "a").ToInteger(), 0);
    EXPECT_EQ(Var(r, "b"), Value(-1));
    EXPECT_EQ(Var(r, "o"), Value(-1));
    EXPECT_GT(Var(r, "c").ToInteger(), 0);
    EXPECT_NE(Var(r, "c"), Var(r, "a"));  // a closed handle number is never handed out again
    // The runner is still alive and the script did not close c, so this also checks that FPUTS
    // reaches the disk without waiting for FCLOSE.
    EXPECT_EQ(ReadBytes("x.txt"), "new\r\n");
}

// The lower-case "rw" holds no capital W and so opens for reading, like an empty mode. "W" alone
// writes but cannot read back, so FREAD gives an empty text there.
TEST_F(FileBuiltins, OpenModesCountOnlyCapitalLetters) {
    WriteBytes("m.txt", "0123456789");
    struct Case {
        const char* mode;
        bool writes;
        bool reads;
    } cases[] = {{"", false, true}, {"R", false, true}, {"rw", false, true}, {"W", true, false},
                 {"RW", true, true}, {"WR", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // Writing modes overwrite the first two bytes, so the content is restored on each pass.
        WriteBytes("m.txt", "0123456789");
        ScriptRunner r;
        r.Run(QStringLiteral("h = FOPEN(\"m.txt\", \"%1\")\nw = FWRITE(h, \"AB\")\nFSEEK(h, 0)\nt = FREAD(h, 4)\n"
                             "FCLOSE(h)")
                  .arg(QLatin1String(c.mode)));
        EXPECT_EQ(Var(r, "w"), Value(c.writes ? 2 : -1));
        // After the write and the seek to 0, four bytes are read: "AB" over "0123" gives "AB23".
        // Where the write was refused the old "0123" is still there.
        EXPECT_EQ(Var(r, "t"), Value(c.reads ? (c.writes ? "AB23" : "0123") : ""));
        EXPECT_EQ(ReadBytes("m.txt"), c.writes ? "AB23456789" : "0123456789");  // never cut short
    }
    EXPECT_EQ(Run("RETURN FOPEN(\"missing.txt\")"), Value(-1));
}

// The file has 10 bytes. With three arguments, origin 2 counts from the end: 2 gives 12, past the
// end, where the read is empty, and -2 gives 8. With four arguments the origin is ignored, so 10
// stays 10 instead of becoming 20. A negative target or the unknown origin 5 returns -1 and leaves
// the position at 0, as the following read of "01" shows.
TEST_F(FileBuiltins, SeekTakesTheOriginOnlyFromThreeArguments) {
    WriteBytes("s.txt", "0123456789");
    const struct {
        const char* call;
        int pos;
        const char* read;
    } cases[] = {
        {"FSEEK(h, 3)", 3, "34"},        {"FSEEK(h, 2, 2)", 12, ""},   {"FSEEK(h, -2, 2)", 8, "89"},
        {"FSEEK(h, 10, 2, 0)", 10, ""},  {"FSEEK(h, -1)", -1, "01"},  {"FSEEK(h, 1, 5)", -1, "01"},
        {"FSEEK(h, 4, 1)", 4, "45"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        ScriptRunner r;
        r.Run(QStringLiteral("h = FOPEN(\"s.txt\")\np = %1\nt = FREAD(h, 2)").arg(QLatin1String(c.call)));
        EXPECT_EQ(Var(r, "p"), Value(c.pos));
        EXPECT_EQ(Var(r, "t"), Value(c.read));
    }
}

TEST_F(FileBuiltins, ReadStopsAtAZeroByte) {
    // The length 5 is given explicitly, because a QByteArray built from the literal alone would
    // itself end at the zero byte and the file would hold just "ab".
    WriteBytes("z.txt", QByteArray("ab\0cd", 5));
    EXPECT_EQ(Run("h = FOPEN(\"z.txt\")\nRETURN FREAD(h, 100)"), Value("ab"));
}

// Handles are numbers of the analyzer's own list: no other number reaches a file, so a script cannot write
// to a descriptor the program holds (the database socket, a log).
TEST_F(FileBuiltins, HandlesOutsideTheOwnListDoNothing) {
    QFile outside(PathOf("outside.txt"));
    ASSERT_TRUE(outside.open(QIODevice::ReadWrite));
    // A real descriptor number of this process. If the built-ins passed numbers straight to the
    // system, the writes below would land in this file.
    const int fd = outside.handle();
    const struct {
        const char* script;
        Value expected;
    } cases[] = {
        {"RETURN FWRITE(%1, \"x\")", Value(-1)},   {"RETURN FPUTS(%1, \"x\")", Value(-1)},
        {"RETURN FSEEK(%1, 0)", Value(-1)},         {"RETURN FREAD(%1, 5)", Value("")},
        {"RETURN FGETS(%1)", Value("")},            {"RETURN FEOF(%1)", Value(false)},
        {"RETURN FCLOSE(%1)", Value(true)},
    };
    // Besides the real descriptor, the list holds the standard streams 0, 1 and 2 and the failure
    // result -1. Each case gets a fresh runner that has opened nothing, so none of these numbers
    // can be one of its handles. FCLOSE answers true even for an unknown number.
    for (int handle : {fd, 0, -1, 1, 2}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(QString::fromLatin1(c.script).arg(handle).toStdString());
            ScriptRunner r;
            EXPECT_EQ(r.Run(QString::fromLatin1(c.script).arg(handle)), c.expected);
        }
    }
    EXPECT_EQ(outside.size(), 0);
    EXPECT_TRUE(outside.write("still open") > 0);  // FCLOSE did not close the program's descriptor

    // A closed handle (its entry keeps -1) is no longer usable, and -1 does not find closed entries.
    ScriptRunner r;
    r.Run("h = FCREATE(\"c.txt\")\nFCLOSE(h)\nw = FWRITE(h, \"x\")\nm = FWRITE(-1, \"x\")\ne = FEOF(-1)");
    EXPECT_EQ(Var(r, "w"), Value(-1));
    EXPECT_EQ(Var(r, "m"), Value(-1));
    EXPECT_EQ(Var(r, "e"), Value(false));
}

// Analyzer a stays alive with its file open while b tries the number, so the refusal comes from
// b's own list and not from a closed file. The empty content, as opposed to the missing-file
// marker, shows that the file exists and got nothing.
TEST_F(FileBuiltins, HandlesOfOneAnalyzerAreUnknownToAnother) {
    ScriptRunner a;
    a.Run("h = FCREATE(\"a.txt\")");
    const int h = Var(a, "h").ToInteger();
    ScriptRunner b;
    EXPECT_EQ(b.Run(QStringLiteral("RETURN FPUTS(%1, \"x\")").arg(h)), Value(-1));
    EXPECT_EQ(ReadBytes("a.txt"), "");
}

TEST_F(FileBuiltins, FilesLeftOpenAreClosedWithTheAnalyzer) {
    QString path;
    {
        ScriptRunner r;
        r.Run("h = FCREATE(\"open.txt\")\nFWRITE(h, \"kept\")");
        ASSERT_EQ(ScriptTextFiles(r.an).size(), 1u);
        ASSERT_NE(ScriptTextFiles(r.an)[0].File, nullptr);
        // The path is copied out because the entries belong to the analyzer, which is destroyed at
        // the end of this block.
        path = ScriptTextFiles(r.an)[0].Path;
    }
    EXPECT_EQ(path, PathOf("open.txt"));
    EXPECT_EQ(ReadBytes("open.txt"), "kept");
    // No descriptor of this process still refers to the file.
    int open = 0;
    // On Linux this folder holds one link per open descriptor, so a link that still leads to the
    // path would mean a leaked file.
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
        if (fd.symLinkTarget() == path) ++open;
    EXPECT_EQ(open, 0);
}

// FCLOSE keeps the entry in the list, which is why a closed file can still be marked as a report.
// A name without an entry gives false, and the failed third call leaves the title set by the
// first. With just a title given, the format is "default" and the widths stay empty.
TEST_F(FileBuiltins, ReportMarksAKnownEntry) {
    ScriptRunner r;
    r.Run("h = FCREATE(\"p.txt\")\nFPUTS(h, \"A;B\")\nFCLOSE(h)\n"
          "a = FREPORT(\"p.txt\", \"Protocol\")\nb = FREPORT(\"other.txt\")\n"
          "c = FREPORT(\"P.TXT\")");
    EXPECT_EQ(Var(r, "a"), Value(true));
    EXPECT_EQ(Var(r, "b"), Value(false));
    EXPECT_EQ(Var(r, "c"), Value(false));  // entries are found by exact name
    const TScriptTextFile& e = ScriptTextFiles(r.an).at(0);
    EXPECT_TRUE(e.IsReport);
    EXPECT_EQ(e.ReportTitle, "Protocol");
    EXPECT_EQ(e.ReportFormat, "default");
    EXPECT_EQ(e.ReportWidths, "");
    EXPECT_EQ(e.Kind, "txt");
}

TEST_F(FileBuiltins, WholeFileResults) {
    WriteBytes("src.txt", "0123456789");
    QDir(dir.path()).mkdir("sub");
    // COPYFILE takes a zero-based offset and a count: 2 and 3 pick "234", and offset 7 without a
    // count runs to the end, "789". Copying a file onto itself is refused even when the target is
    // spelled through "sub/..", so the source keeps its bytes. FINSERT returns 4, the length of
    // "head" without its line end, and also ends the last line, which had no end before.
    const struct {
        const char* script;
        Value expected;
        const char* dstFile;  // then holds dstBytes
        const char* dstBytes;
    } cases[] = {
        {"RETURN FILE(\"src.txt\")", Value(true), nullptr, nullptr},
        {"RETURN FILE(\"sub\")", Value(false), nullptr, nullptr},
        {"RETURN COPYFILE(\"src.txt\", \"all.txt\")", Value(true), "all.txt", "0123456789"},
        {"RETURN COPYFILE(\"src.txt\", \"part.txt\", 2, 3)", Value(true), "part.txt", "234"},
        {"RETURN COPYFILE(\"src.txt\", \"tail.txt\", 7)", Value(true), "tail.txt", "789"},
        {"RETURN COPYFILE(\"none.txt\", \"n.txt\")", Value(false), nullptr, nullptr},
        {"RETURN COPYFILE(\"src.txt\", \"src.txt\")", Value(false), "src.txt", "0123456789"},
        {"RETURN COPYFILE(\"src.txt\", \"sub/../src.txt\")", Value(false), "src.txt", "0123456789"},
        {"RETURN COPYFILE(\"src.txt\", \"nofolder\\x.txt\")", Value(false), nullptr, nullptr},
        {"RETURN DELETEFILE(\"none.txt\")", Value(false), nullptr, nullptr},
        {"RETURN DELETEFILE(\"sub\")", Value(false), nullptr, nullptr},
        {"RETURN FINSERT(\"src.txt\", \"head\")", Value(4), "src.txt", "head\r\n0123456789\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // FINSERT changes the source, so each case starts from the same ten bytes.
        WriteBytes("src.txt", "0123456789");
        EXPECT_EQ(Run(c.script), c.expected);
        if (c.dstFile) {
            EXPECT_EQ(ReadBytes(QString::fromLatin1(c.dstFile)), c.dstBytes);
        }
    }
    EXPECT_EQ(Run("RETURN DELETEFILE(\"src.txt\")"), Value(true));
    EXPECT_FALSE(QFileInfo::exists(PathOf("src.txt")));
    ScriptRunner r;
    // Unlike the calls above, which report failure as false, FINSERT on a missing file stops the
    // script with an error that names the file.
    EXPECT_TRUE(r.RunError("FINSERT(\"none.txt\", \"x\")").contains("none.txt"));
}

TEST_F(FileBuiltins, RenameReplacesTheTargetInOneStep) {
    WriteBytes("old.txt", "old");
    WriteBytes("new.txt", "target");
    ScriptRunner r;
    r.Run("h = FCREATE(\"log.txt\")\nFPUTS(h, \"x\")\nFCLOSE(h)\n"
          "a = RENAME(\"old.txt\", \"new.txt\")\n"
          "b = RENAME(\"old.txt\", \"other.txt\")\n"
          "c = RENAME(\"log.txt\", \"log2.txt\")\n"
          "d = FREPORT(\"log2.txt\")\n"
          "e = RENAME(\"new.txt\", \"nofolder/x.txt\")\n"
          "f = RENAME(\"new.txt\", \"new.txt\")");
    EXPECT_EQ(Var(r, "a"), Value(true));
    EXPECT_EQ(Var(r, "b"), Value(false));
    EXPECT_EQ(Var(r, "c"), Value(true));
    EXPECT_EQ(Var(r, "d"), Value(true));  // the entry follows the new name
    EXPECT_EQ(Var(r, "e"), Value(false));
    EXPECT_EQ(Var(r, "f"), Value(true));
    EXPECT_EQ(ReadBytes("new.txt"), "old");  // a failed or self rename keeps the file
    EXPECT_FALSE(QFileInfo::exists(PathOf("old.txt")));
    EXPECT_EQ(ScriptTextFiles(r.an).at(0).FileName, "log2.txt");
}

TEST_F(FileBuiltins, FoldersAndTheCurrentFolder) {
    const QString root = QDir::cleanPath(dir.path());
    ScriptRunner r;
    // The backslash works as a separator, so "a\b" fails for want of the parent "a". The failed
    // CHDIR leaves the current folder at d1, and the ".." after it therefore leads back to the
    // root. RMDIR is refused until in.txt, created while d1 was current, has been deleted.
    r.Run("c0 = CURDIR()\n"
          "m1 = CREATEDIR(\"d1\")\nm2 = CREATEDIR(\"d1\")\nm3 = MKDIR(\"a\\b\")\n"
          "x1 = DIRECTORY(\"d1\")\nx2 = DIRECTORYEXISTS(\"none\")\n"
          "s1 = CHDIR(\"d1\")\nc1 = CURDIR()\nh = FCREATE(\"in.txt\")\nFCLOSE(h)\ns2 = CHDIR(\"none\")\n"
          "CHDIR(\"..\")\nr1 = RMDIR(\"d1\")\nDELETEFILE(\"d1\\in.txt\")\nr2 = REMOVEDIR(\"d1\")\nr3 = RMDIR(\"d1\")");
    EXPECT_EQ(Var(r, "c0"), Value(root));
    EXPECT_EQ(Var(r, "m1"), Value(true));
    EXPECT_EQ(Var(r, "m2"), Value(false));
    EXPECT_EQ(Var(r, "m3"), Value(false));  // one folder at a time
    EXPECT_EQ(Var(r, "x1"), Value(true));
    EXPECT_EQ(Var(r, "x2"), Value(false));
    EXPECT_EQ(Var(r, "s1"), Value(true));
    EXPECT_EQ(Var(r, "c1"), Value(root + "/d1"));
    EXPECT_EQ(Var(r, "s2"), Value(false));
    EXPECT_EQ(Var(r, "r1"), Value(false));  // not empty
    EXPECT_EQ(Var(r, "r2"), Value(true));
    EXPECT_EQ(Var(r, "r3"), Value(false));
    EXPECT_FALSE(QFileInfo::exists(PathOf("d1")));

    // The current folder belongs to the analyzer: another one starts in the work folder again.
    ScriptRunner other;
    EXPECT_EQ(other.Run("RETURN CURDIR()"), Value(root));
}

TEST_F(FileBuiltins, PathNames) {
    const QString root = QDir::cleanPath(dir.path());
    // ADDBS appends a slash but accepts an existing backslash as an ending, and leaves an empty
    // text empty. The extension starts at the last dot of the file name and includes it, so
    // "a.b.txt" splits into "a.b" and ".txt", while the dot in the folder "u.d" does not count.
    // JUSTPATH of a bare name gives the work folder. CHANGEFILEEXT keeps backslashes, whereas
    // FULLPATH turns them into slashes.
    const struct {
        const char* call;
        QString expected;
    } cases[] = {
        {"FULLPATH(\"a.txt\")", root + "/a.txt"},
        {"FULLPATH(\"sub\\a.txt\")", root + "/sub/a.txt"},
        {"FULLPATH(\"sub/../b.txt\")", root + "/b.txt"},
        {"FULLPATH(\"/tmp/x/\")", "/tmp/x/"},
        {"EXPANDFILENAME(\"/tmp\")", "/tmp"},
        {"ADDBS(\"/tmp\")", "/tmp/"},
        {"ADDBS(\"c:\\dir\\\")", "c:\\dir\\"},
        {"ADDBS(\"\")", ""},
        {"DELBS(\"/tmp/\")", "/tmp"},
        {"DELBS(\"a\\\")", "a"},
        {"DELBS(\"a\")", "a"},
        {"JUSTDRIVE(\"C:\\work\\a.txt\")", "C:"},
        {"JUSTDRIVE(\"\\\\server\\share\\a.txt\")", "//server/share"},
        {"JUSTDRIVE(\"/home/a.txt\")", ""},
        {"JUSTPATH(\"/home/u/a.txt\")", "/home/u/"},
        {"JUSTPATH(\"a.txt\")", root + "/"},
        {"JUSTPATH(\"/home/u/\")", "/home/u/"},
        {"JUSTFNAME(\"/home/u/a.b.txt\")", "a.b.txt"},
        {"JUSTFNAME(\"sub\\a.txt\")", "a.txt"},
        {"JUSTFNAME(\"/home/u/\")", ""},
        {"JUSTEXT(\"/home/u/a.b.txt\")", ".txt"},
        {"JUSTEXT(\"/home/u.d/a\")", ""},
        {"JUSTSTEM(\"/home/u/a.b.txt\")", "a.b"},
        {"JUSTSTEM(\"/home/u.d/a\")", "a"},
        {"CHANGEFILEEXT(\"c:\\d.x\\a.txt\", \".xls\")", "c:\\d.x\\a.xls"},
        {"CHANGEFILEEXT(\"c:\\d.x\\a\", \".xls\")", "c:\\d.x\\a.xls"},
        {"CHANGEFILEEXT(\"a.txt\", \"\")", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(Run((QByteArray("RETURN ") + c.call).constData()), Value(c.expected));
    }
}

// Stored scripts name drives: the drive is dropped, the path lies in the work folder, and the first such
// path says so once.
TEST_F(FileBuiltins, DriveLettersLandInTheWorkFolder) {
    QDir(dir.path()).mkdir("Temp");
    ScriptRunner r;
    r.Run("h = FCREATE(\"C:\\Temp\\out.txt\")\nFPUTS(h, \"x\")\nFCLOSE(h)\nf = FULLPATH(\"D:\\a.txt\")");
    EXPECT_EQ(ReadBytes("Temp/out.txt"), "x\r\n");
    EXPECT_EQ(Var(r, "f"), Value(QDir::cleanPath(dir.path()) + "/a.txt"));
    // The script uses two drives, C: and D:, yet one box is expected, and it names the first. The
    // size check is fatal because the next line indexes the list.
    ASSERT_EQ(r.rec.boxes.size(), 1u);
    EXPECT_TRUE(r.rec.boxes[0].text.contains("\"C:\"")) << r.rec.boxes[0].text.toStdString();
}

TEST_F(FileBuiltins, FileDatesAndTimes) {
    WriteBytes("d.txt", "x");
    QFile f(PathOf("d.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QDateTime when(QDate(2024, 2, 29), QTime(9, 5, 7));
    // A fixed modification time makes the results exact. The single-digit hour shows that FTIME
    // pads minutes and seconds but not hours: "9:05:07".
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    f.close();
    EXPECT_EQ(Run("RETURN FDATE(\"d.txt\")"), Value::Date(tdt::EncodeDate(2024, 2, 29)));
    // The second argument adds the time of day to the date value, as a fraction of a day: 9:05:07
    // is 32707 of 86400 seconds, about 0.379.
    EXPECT_EQ(Run("RETURN FDATE(\"d.txt\", 1)"),
              Value::Date(tdt::EncodeDate(2024, 2, 29) + tdt::EncodeTime(9, 5, 7)));
    EXPECT_EQ(Run("RETURN FTIME(\"d.txt\")"), Value("9:05:07"));
    EXPECT_EQ(Run("RETURN FDATE(\"none.txt\", 1)"), Value::Date(0));
    EXPECT_EQ(Run("RETURN FTIME(\"none.txt\")"), Value(""));
}

TEST_F(FileBuiltins, SystemQueries) {
    MapShell shell;
    TDbSession session(shell);  // a script run without a session reads the identity the session published
    session.SetConnectionIdentity("db.local", 3307, "kvart");
    SetShell(&shell);
    // The names passed to DATABASE work in either case, and the port comes back as text, not as a
    // number. The lock queries return the state just asked for: .T. gives true, .F. gives false.
    const struct {
        const char* script;
        Value expected;
    } cases[] = {
        {"RETURN DATABASE()", Value("kvart")},        {"RETURN DATABASE(\"NAME\")", Value("kvart")},
        {"RETURN DATABASE(\"host\")", Value("db.local")}, {"RETURN DATABASE(\"PORT\")", Value("3307")},
        {"RETURN DATABASE(\"user\")", Value("")},       {"RETURN OS()", Value("Linux")},
        {"RETURN CAPSLOCK()", Value(false)},            {"RETURN NUMLOCK(.T.)", Value(true)},
        {"RETURN INSMODE(.F.)", Value(false)},          {"RETURN CAPSLOCK()", Value(false)},
        {"RETURN BEEP(\"none.wav\")", Value(false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Run(c.script), c.expected);
    }
    // The shell is a local object, so the global pointer to it is cleared before the object goes
    // out of scope.
    SetShell(nullptr);
    WriteBytes("ding.wav", "RIFF");
    EXPECT_EQ(Run("RETURN BEEP(\"ding.wav\")"), Value(true));
    EXPECT_GT(Run("RETURN DISKSPACE()").ToNumber(), 0);
    const double total = Run("RETURN MEMORY()").ToNumber();
    const double available = Run("RETURN MEMORY(1)").ToNumber();
    EXPECT_GT(total, 0);
    EXPECT_GT(available, 0);
    EXPECT_LE(available, total);
    EXPECT_EQ(Run("RETURN GETSYSTEMFOLDERPATH()"), Value(SpecialFolder(1)));
    EXPECT_EQ(Run("RETURN GETSYSTEMFOLDERPATH(\"AllUsers\")"), Value(SpecialFolder(1)));
    EXPECT_EQ(Run("RETURN GETSYSTEMFOLDERPATH(\"user\")"), Value(SpecialFolder(0)));
}

}  // namespace
