// The scriptrun tool: result lines of each kind, messages shown during the run, and the two error exits.
#include "support/testdb.h"

#include <QDate>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Holds standard output only, so an expected error text also shows that the tool prints its errors
// there.
struct Outcome {
    int exitCode;
    QString output;
};

// Takes raw bytes rather than a QString, so a test decides the encoding the tool finds in the
// file. The temporary directory lives until the function returns, which keeps the script in place
// while the tool runs.
Outcome RunTool(const QByteArray& scriptBytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath("script.prg");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(scriptBytes);
    // Closing flushes the script to disk before the other process opens it.
    f.close();
    QProcess p;
    p.start(QStringLiteral(BILLING_BIN_DIR "/scriptrun"), {path});
    p.waitForFinished(30000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
}

}  // namespace

TEST(ScriptRunTool, PrintsTheResultByKind) {
    struct Case {
        const char* script;
        const char* output;
    };
    // The first letter of the output gives the kind: N number, C text, L logical, D date. A script
    // without RETURN yields its last assigned value, and an empty one yields .T.; 29.02.2024 plus
    // 1 crosses the leap day to 01.03.2024.
    const Case cases[] = {
        {"x = 7 / 2", "N 3.5\n"},
        {"x = 6 / 3", "N 2\n"},
        {"x = 0.1 + 0.2", "N 0.30000000000000004\n"},
        {"x = \"Дом \" + \"5\"", "C Дом 5\n"},
        {"x = 1 < 2", "L .T.\n"},
        {"x = 2 < 1", "L .F.\n"},
        {"x = {29.02.2024} + 1", "D 01.03.2024\n"},
        {"", "L .T.\n"},
    };
    for (const Case& c : cases) {
        const Outcome o = RunTool(QByteArray(c.script));
        EXPECT_EQ(o.exitCode, 0) << c.script;
        EXPECT_EQ(o.output, QString::fromUtf8(c.output)) << c.script;
    }
}

// Without an information base the script still has the standard variables, set for the current month.
TEST(ScriptRunTool, StandardVariablesWithoutAnInformationBase) {
    // The month is read before and after the runs, so a run across a month's end still matches one of them.
    auto month = [](const char* format) {
        // Going back by the day number less one reaches the 1st: on the 15th, addDays(-14).
        const QDate first = QDate::currentDate().addDays(1 - QDate::currentDate().day());
        // The last day is the day before the next month's first, so month length and leap years
        // need no table: 01.02.2024 gives 01.03.2024, then 29.02.2024.
        return QString::fromUtf8(format).arg(first.toString("dd.MM.yyyy"),
                                              first.addMonths(1).addDays(-1).toString("dd.MM.yyyy"));
    };
    const QString before = month("D %1\nD %1\nD %2\n");
    const Outcome dates = RunTool("RETURN Дата");
    const Outcome start = RunTool("RETURN ДатНач");
    const Outcome end = RunTool("RETURN ДатКон");
    const QString after = month("D %1\nD %1\nD %2\n");
    const QString got = dates.output + start.output + end.output;
    EXPECT_TRUE(got == before || got == after) << got.toStdString();

    struct Case {
        const char* script;
        const char* output;
    };
    // Each case folds several variables into one run: the .OR. chain is .F. only if all three are
    // false, and "-" stands alone only if both texts are empty.
    const Case cases[] = {
        {"RETURN NPP + IndexNumber + ПорядковыйНомер + RowsTemplate", "N 0\n"},
        {"RETURN Excel .OR. NewRecord .OR. НоваяЗапись", "L .F.\n"},
        {"RETURN KeyReport + КлючОтчета + \"-\"", "C -\n"},
        {"RETURN CurrentDate = ТекДата", "L .T.\n"},
    };
    for (const Case& c : cases) {
        const Outcome o = RunTool(QByteArray(c.script));
        EXPECT_EQ(o.exitCode, 0) << c.script;
        EXPECT_EQ(o.output, QString::fromUtf8(c.output)) << c.script;
    }
}

TEST(ScriptRunTool, ReadsWindows1251WhenTheFileIsNotUtf8) {
    // C4 opens a two-byte UTF-8 sequence, but EE cannot continue it, so the bytes are not valid
    // UTF-8.
    const Outcome o = RunTool(QByteArray("x = \"\xC4\xEE\xEC\""));  // "Дом" in Windows-1251
    EXPECT_EQ(o.output, QString::fromUtf8("C Дом\n"));
}

// A compile error exits with 1 and an error during the run with 2.
TEST(ScriptRunTool, ErrorsExitWithTheirCodes) {
    const Outcome compile = RunTool("x = DAT(1)");
    EXPECT_EQ(compile.exitCode, 1);
    EXPECT_TRUE(compile.output.startsWith("error: ")) << compile.output.toStdString();
    const Outcome run = RunTool("x = 1 / 0");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.output, "error: Деление на ноль\n");
}

// With --db the script runs on an information base: its working month, the account bound by code, a procedure
// library compiled first.
TEST(ScriptRunTool, RunsAgainstAnInformationBase) {
    testing_support::ScratchDatabase db;
    db.Conn().Execute("update `setup` set `date_calc`='2025-03-01'");
    db.Conn().Execute("insert into `accounts` (`id`, `code`, `last_name`) values (41, '0041', 'Sokolov')");
    // The tool reads through its own connection, so the rows must be committed before it starts.
    db.Conn().Commit();
    QTemporaryDir dir;
    const QString lib = dir.filePath("lib.prg"), script = dir.filePath("main.prg");
    QFile l(lib), s(script);
    l.open(QIODevice::WriteOnly);
    l.write("PROCEDURE Greet\nPARAMETERS who\nRETURN \"Hello, \" + who\n");
    l.close();
    s.open(QIODevice::WriteOnly);
    // STR pads 41 to three characters, which puts the blank after the date in the expected line.
    s.write("RETURN Greet(acc.last_name) + \" \" + DTOC(ДатНач) + STR(RECNO(\"acc\"), 3)");
    s.close();
    const auto p = db.Params();
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("BILLING_DB_PASSWORD", p.password);  // kept out of the command line
    run.setProcessEnvironment(env);
    // The account is passed by its code, 0041, while RECNO returns its id, 41, so the output shows
    // that the code was looked up.
    run.start(QStringLiteral(BILLING_BIN_DIR "/scriptrun"),
              {"--db", QStringLiteral("mysql://%1@%2:%3/%4").arg(p.user, p.host).arg(p.port).arg(p.database),
               "--account", "0041", "--proc", lib, script});
    run.waitForFinished(30000);
    EXPECT_EQ(run.exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(run.readAllStandardOutput()), "C Hello, Sokolov 01.03.2025 41\n");
}
