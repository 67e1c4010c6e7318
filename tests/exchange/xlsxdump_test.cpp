// The developer tool that prints a workbook's cells: one line per cell with sheet, reference, kind, value and
// format; hidden sheets marked; a file that is no workbook is an error.
#include "support/exchange_books.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QString Dump(const QStringList& args, int& exitCode) {
    QProcess p;
    p.start(QStringLiteral(BILLING_BIN_DIR "/xlsxdump"), args);
    p.waitForFinished(30000);
    exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

TEST(XlsxDump, PrintsEveryCellWithKindValueAndFormat) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.xlsx"));
    testing_support::WriteBook(testing_support::StandardTemplateBook(), path);
    int code = -1;
    const QStringList lines = Dump({path}, code).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(lines.contains(QStringLiteral("Данные\tB2\ttext\tПлощадь\tGeneral")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Данные\tF2\tnumber\t1.5\t0.000")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Данные\tG2\tempty\t =F2*2\tGeneral")) ||
                lines.contains(QStringLiteral("Данные\tG2\tnumber\t3 =F2*2\tGeneral")))
        << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Данные\tE10\tempty\t\tGeneral")));  // a pre-formatted empty cell
    EXPECT_TRUE(lines.contains(QStringLiteral("Справочник\t(hidden)")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Справочник\tA2\ttext\tЖД\tGeneral")));

    const QStringList one = Dump({path, QStringLiteral("Справочник")}, code).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(one.size(), 3);

    QFile text(dir.filePath(QStringLiteral("x.xlsx")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("plain text");
    text.close();
    EXPECT_TRUE(Dump({text.fileName()}, code).startsWith(QStringLiteral("error: ")));
    EXPECT_EQ(code, 1);
}
