// scriptrun with an account runs its script in the account's charge environment: the accounting built-ins give
// the account's charges of the working month.
#include "charges_fixture.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

class ScriptRunCharges : public ChargesFixture {
protected:
    QString Run(const QString& script, const QString& account) {
        QTemporaryDir dir;
        const QString path = dir.filePath("script.prg");
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(script.toUtf8());
        f.close();
        const auto p = db.Params();
        QProcess proc;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("BILLING_DB_PASSWORD", p.password);
        proc.setProcessEnvironment(env);
        const QString address = QStringLiteral("mysql://%1@%2:%3/%4").arg(p.user, p.host).arg(p.port).arg(p.database);
        proc.start(QStringLiteral(BILLING_BIN_DIR "/scriptrun"), {"--db", address, "--account", account, path});
        proc.waitForFinished(60000);
        return QString::fromUtf8(proc.readAllStandardOutput()) + QString::fromUtf8(proc.readAllStandardError());
    }
};

TEST_F(ScriptRunCharges, AccrualsAndListOfTheAccount) {
    Sql({"update `setup` set `date_calc`='2020-03-01'"});
    const QString out = Run("RETURN LISTNACSERV()", "101");
    ASSERT_TRUE(out.startsWith("C ")) << out;
    EXPECT_EQ(Amounts(out.mid(2).trimmed()), (std::map<int, double>{{1, 101}, {7, 55.55}, {8, 12}, {20, 50.55}}));
    EXPECT_EQ(Run("RETURN ACCRUALS(1, 8)", "101"), "N 113\n");
    EXPECT_EQ(Run("RETURN ACCRUALS()", "104"), "N 60\n");
}

}  // namespace
