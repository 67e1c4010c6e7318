// The scriptrun tool: result lines of each kind, messages shown during the run, and the two error exits.
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Outcome {
    int exitCode;
    QString output;
};

Outcome RunTool(const QByteArray& scriptBytes) {
    QTemporaryDir dir;
    const QString path = dir.filePath("script.prg");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(scriptBytes);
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

TEST(ScriptRunTool, ReadsWindows1251WhenTheFileIsNotUtf8) {
    const Outcome o = RunTool(QByteArray("x = \"\xC4\xEE\xEC\""));  // "Дом" in Windows-1251
    EXPECT_EQ(o.output, QString::fromUtf8("C Дом\n"));
}

TEST(ScriptRunTool, ErrorsExitWithTheirCodes) {
    const Outcome compile = RunTool("x = DAT(1)");
    EXPECT_EQ(compile.exitCode, 1);
    EXPECT_TRUE(compile.output.startsWith("error: ")) << compile.output.toStdString();
    const Outcome run = RunTool("x = 1 / 0");
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.output, "error: Division by zero\n");
}
