// Month closing: the control figures and the work file of stage 1, the registers and the working month written by
// stage 3 in one transaction, and the wizard window.
#include "billing/closing_archive.h"
#include "billing/end_month_window.h"
#include "billing/month_closing.h"

#include "database/penalty_bulk.h"
#include "database/write_exec.h"
#include "common/captions.h"
#include "common/dates.h"
#include "platform/codepage.h"
#include "platform/tdatetime.h"
#include "platform/server_watch.h"
#include "shell/shell_db_fixture.h"
#include "support/freezing_relay.h"
#include "support/author.h"
#include "support/wait.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace {

constexpr int kAccounts = 20;
const int kServices[] = {1, 2, 3, 21};

// Twenty accounts in two houses, working month March 2020, charged services 1 (2.00 a square metre), 2 (100.00
// fixed), 3 (10.00 fixed) and 21, with opening balances, recalculations, split payments and a penalty payment.
class MonthClosingTest : public ShellDbTest {
protected:
    MonthClosingTest() {
        dm.SetWorkDate(tdt::EncodeDate(2020, 3, 1));
        QString ra = "alter table `reg_accounts` ", rh = "alter table `reg_houses` ", pay = "alter table `pay` ";
        QString raText, rhText, payText;
        bool first = true;
        for (int n : kServices) {
            const QString c = first ? "" : ", ";
            first = false;
            ra += c + QStringLiteral("add `tarif%1` decimal(12,5) unsigned not null default 0, add `balance%1` "
                                     "decimal(10,2) not null default 0, add `sum%1` decimal(10,2) not null default 0, "
                                     "add `volume%1` decimal(12,5) not null default 0, add `org%1` int(5) unsigned not null "
                                     "default 0").arg(n);
            rh += c + QStringLiteral("add `balance%1` decimal(12,2) not null default 0, add `sum%1` decimal(12,2) not null "
                                     "default 0, add `recalc%1` decimal(12,2) not null default 0, add `pay%1` "
                                     "decimal(12,2) not null default 0").arg(n);
            pay += c + QStringLiteral("add `sum%1` decimal(10,2) not null default 0, add `org%1` int(5) unsigned not null "
                                      "default 0").arg(n);
            for (const char* k : {"tarif", "balance", "sum", "volume", "org"}) raText += Line(k, n);
            for (const char* k : {"balance", "sum", "recalc", "pay"}) rhText += Line(k, n);
            for (const char* k : {"sum", "org"}) payText += Line(k, n);
        }
        Sql({ra, rh, pay,
             "update `files` set `structure`=concat(`structure`, '" + raText + "') where `alias`='reg_accounts'",
             "update `files` set `structure`=concat(`structure`, '" + rhText + "') where `alias`='reg_houses'",
             "update `files` set `structure`=concat(`structure`, '" + payText + "') where `alias`='pay'",
             // The account comment is cleared after every closing.
             "update `files` set `structure`=replace(`structure`, '\"Name\"=\"comment\",\"Caption\"=\"Комментарий\","
             "\"Type\"=\"C\",\"Len\"=\"255\";', '\"Name\"=\"comment\",\"Caption\"=\"Комментарий\",\"Type\"=\"C\","
             "\"Len\"=\"255\",\"Clear\"=\"y\";') where `alias`='accounts'",
             "delete from `services`",
             "insert into `services` (`id`, `name`, `name_short`, `flag_nac`, `flag_all`, `flag_pen`) values "
             "(1, 's1', 's1', 1, 1, 0), (2, 's2', 's2', 1, 1, 0), (3, 's3', 's3', 1, 1, 0), (21, 's21', 's21', 1, 1, 0), "
             "(30, 'penalty', 'p', 0, 0, 1), (99, 'not charged', 'nc', 0, 1, 0)",
             "insert into `price` (`id`, `service`, `measure`, `name`) values (10, 1, 1, 'area'), (11, 2, 4, 'one'), "
             "(12, 3, 4, 'one'), (13, 99, 4, 'one')",
             "insert into `priceval` (`idowner`, `value`, `date_start`, `date_end`) values "
             "(10, 2, '2020-01-01', '0000-00-00'), (11, 100, '2020-01-01', '0000-00-00'), "
             "(12, 10, '2020-01-01', '0000-00-00'), (13, 1, '2020-01-01', '0000-00-00')",
             // House 1 supplies service 1 through organisation 3; house 2 has no register row yet.
             "insert into `houses` (`id`, `street`, `home`, `services`) values (1, 'Lenina', 1, '1,3;'), (2, 'Mira', 2, '')",
             "insert into `reg_houses` (`idowner`, `date`, `balance`, `sum`, `sum1`) values (1, '202003', 555, 777, 7)",
             "update `setup` set `date_calc`='2020-03-01' where `id`=1"});
        QString accounts = "insert into `accounts` (`id`, `code`, `last_name`, `addres`, `space_total`, `num_act`, "
                           "`services`, `comment`) values ";
        QString regs = "insert into `reg_accounts` (`idowner`, `date`, `balance`, `balance1`, `balance2`, `balance3`, "
                       "`peni_sum`, `peni_recalc`) values ";
        for (int i = 1; i <= kAccounts; ++i) {
            accounts += QStringLiteral("%1(%2, '%3', 'Holder%2', %4, %5, %6, '1,0,10;2,0,11;3,0,12;', 'note')")
                            .arg(i == 1 ? "" : ",")
                            .arg(i)
                            .arg(i, 6, 10, QLatin1Char('0'))
                            .arg(i <= 10 ? 1 : 2)
                            .arg(30 + i + 0.25 * (i % 4))
                            .arg(1 + i % 3);
            if (i == kAccounts) continue;  // the last account has no register row for March
            // Opening: a debt on service 1, an advance on service 2.
            const double b1 = -10.0 * i, b2 = 3.33 * (i % 5), b4 = i % 2 ? -0.01 : 0;
            regs += QStringLiteral("%1(%2, '202003', %3, %4, %5, %6, %7, %8)")
                        .arg(i == 1 ? "" : ",")
                        .arg(i)
                        .arg(b1 + b2 + b4, 0, 'f', 2)
                        .arg(b1, 0, 'f', 2)
                        .arg(b2, 0, 'f', 2)
                        .arg(b4, 0, 'f', 2)
                        .arg(i == 3 ? 12.5 : 0)
                        .arg(i == 3 ? -2.5 : 0);
        }
        Sql({accounts, regs,
             // A stale April row: service 3's figure must not survive a closing of an account without it.
             "insert into `reg_accounts` (`idowner`, `date`, `balance`, `balance3`, `peni_sum`) values (5, '202004', 999, 999, 9)",
             "update `accounts` set `services`='1,0,10;2,0,11;' where `id`=5",
             "update `accounts` set `penalty_is`=1 where `id`=10",
             "insert into `recalc` (`idowner`, `date`, `sum`, `Service`) values (3, '202003', -5, 1), (3, '202003', 7.77, 21), "
             "(6, '202003', 1.1, 2), (6, '202002', 50, 2)",
             "insert into `pay` (`idowner`, `date`, `sum`, `service`, `sum1`, `sum2`) values "
             "(4, '2020-03-05 10:00:00', 100, 1, 60, 40), (6, '2020-03-31 23:59:59', 50, 1, 30, 20), "
             "(7, '2020-04-01 00:00:00', 70, 1, 70, 0), (8, '2020-02-29 12:00:00', 80, 1, 80, 0)",
             "insert into `pay` (`idowner`, `date`, `sum`, `service`) values (3, '2020-03-10 00:00:00', 3.5, 30)"});
        dm.DefTarifs(dm.Month().WorkDate);
        dm.InitListNacService();
        EXPECT_TRUE(dir.isValid());
    }

    static QString Line(const char* kind, int n) {
        return QStringLiteral("\r\n\"Name\"=\"%1%2\",\"Caption\"=\"x\",\"Type\"=\"N\",\"Len\"=\"12\",\"Dec\"=\"2\";")
            .arg(QLatin1String(kind))
            .arg(n);
    }
    // Kopecks of a column of one row.
    qint64 K(const QString& select) {
        auto ds = db.Conn().Open(select);
        return ds->IsEmpty() ? -999999999 : std::llround(ds->AsFloat(0) * 100);
    }
    qint64 Reg(int account, const QString& month, const QString& column) {
        return K(QStringLiteral("select `%1` from reg_accounts where idowner=%2 and date='%3'").arg(column).arg(account).arg(month));
    }
    // Everything stage 3 may write, as text.
    QString Snapshot() {
        QString out;
        for (const char* q : {"select * from reg_accounts order by id", "select * from reg_houses order by id",
                              "select id, comment from accounts order by id", "select count(*) from jurop",
                              "select date_calc from setup"}) {
            auto ds = db.Conn().Open(QString::fromLatin1(q));
            for (ds->First(); !ds->Eof(); ds->Next())
                for (int i = 0; i < ds->FieldCount(); ++i) out += ds->AsString(i) + u'|';
            out += u'\n';
        }
        return out;
    }
    // Stage 1 through the model, files in the test's folder.
    void Prepare(TMonthClosing& mc) {
        mc.SetPeriods(dm.Month().WorkDate);
        const ModelResult<void> bound = mc.BindFiles(dir.path(), "Dump");
        ASSERT_TRUE(bound.Ok()) << bound.Message().toStdString();
        ASSERT_EQ(mc.PrepareRegisters().Message(), "");
    }
    QStringList ErrorLines(const TMonthClosing& mc) {
        QFile f(mc.ErrorFile);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return codepage::FromCp1251(f.readAll()).split("\r\n", Qt::SkipEmptyParts);
    }

    // The test's own connection leaves the database, so this program is its only workstation.
    void LeaveDatabase() { db.Conn().Use("information_schema"); }

    QTemporaryDir dir;
};

// Account i's figures as the fixture makes them, in kopecks.
struct Expected {
    qint64 Open1, Open2, Open3, Charge1, Charge2, Charge3, Recalc1, Recalc2, Paid1, Paid2;
};
Expected ExpectedOf(int i) {
    Expected e{};
    if (i != kAccounts) {
        e.Open1 = -1000 * i;
        e.Open2 = 333 * (i % 5);
        e.Open3 = i % 2 ? -1 : 0;
    }
    e.Charge1 = std::llround(2 * (30 + i + 0.25 * (i % 4)) * 100);
    e.Charge2 = 10000;
    e.Charge3 = i == 5 ? 0 : 1000;
    if (i == 3) e.Recalc1 = -500;
    if (i == 6) e.Recalc2 = 110;
    if (i == 4) e.Paid1 = 6000, e.Paid2 = 4000;
    if (i == 6) e.Paid1 = 3000, e.Paid2 = 2000;
    return e;
}

}  // namespace

TEST(MonthClosingWorkFile, LinesReadBackAndFileNamesCarryThePrefix) {
    TWorkLine line;
    line.Id = 17;
    line.Code = "000017";
    line.Charges = {{1, Money(6650), 2, 3}, {2, Money(10000), 100.5, 1}, {4, Money(-1), 0.00001, 1}};
    line.Closing = Money(-123456);
    line.Services = {{1, Money(-1000), Money(6000), Money(-500), Money(-1150)},
                     {2, Money(333), Money(), Money(), Money(-9667)}};
    line.PeniStart = Money(1250);
    line.PeniMonth = Money(3);
    line.PeniPaid = Money(350);
    line.PeniEnd = Money(653);
    line.ChargeSum = Money(16649);
    const QString text = WorkLineText(line);
    EXPECT_EQ(text, "17\t000017\t1,66.5,0,2,3;2,100,0,100.5,1;4,-0.01,0,0.00001,1;\t-1234.56\t1,-11.5;2,-96.67;\t12.5\t"
                    "0.03\t3.5\t6.53\t1,-10,60,-5;2,3.33,0,0;\t166.49");
    TWorkLine back;
    ASSERT_TRUE(ParseWorkLine(text, back));
    EXPECT_EQ(back, line);
    // The largest amount a register holds still reads.
    ASSERT_TRUE(ParseWorkLine("1\t0\t\t-9999999999999.99\t\t0\t0\t0\t0\t\t0", back));
    EXPECT_EQ(back.Closing, Money(-999999999999999LL));
    // Crafted lines: too few fields, no id, a short record, three decimals, amounts no register column holds
    // (past 13 digits, or past what a kopeck count holds), a doubled minus, a tariff that is no number.
    for (const QString bad : {"1\t2", "x\t0\t\t0\t\t0\t0\t0\t0\t\t0", "1\t0\t1,2;\t0\t\t0\t0\t0\t0\t\t0",
                              "1\t0\t\t0.001\t\t0\t0\t0\t0\t\t0", "1\t0\t\t10000000000000\t\t0\t0\t0\t0\t\t0",
                              "1\t0\t\t92233720368547758\t\t0\t0\t0\t0\t\t0", "1\t0\t\t--5\t\t0\t0\t0\t0\t\t0",
                              "1\t0\t1,2,0,nan,1;\t0\t\t0\t0\t0\t0\t\t0", "1\t0\t1,2,0,inf,1;\t0\t\t0\t0\t0\t0\t\t0",
                              "1\t0\t1,2,0,1e10,1;\t0\t\t0\t0\t0\t0\t\t0"})
        EXPECT_FALSE(ParseWorkLine(bad, back)) << bad.toStdString();
    EXPECT_EQ(EndWorkFileName("Dump", "202003"), "End_Dump202003.txt");
    EXPECT_EQ(EndErrorFileName("Dump", "202003"), "ErrorEnd_Dump202003.txt");
    EXPECT_EQ(EndDumpFileName("Arc", "202012"), "End_Arc202012.sql");
    EXPECT_EQ(Money(-123456789).GroupedText(), "-1 234 567.89");
    EXPECT_EQ(Money(5).GroupedText(), "0.05");
    EXPECT_EQ(EndMonthElapsedText(3725), "1:02:05");
    EXPECT_EQ(EndMonthElapsedText(65), "1:05");
}

// Stage 1 on the fixture: the totals, the debit/credit split, service 21 and the penalty payment left out, the
// work file with its 11 fields a line and CR LF, and the penalty of the month as the per-account routine counts it.
// The work and error files hold the accounts' figures: readable by their owner only, in a folder made 0700.
TEST_F(MonthClosingTest, WorkFilesAreTheOwnersOnly) {
    TMonthClosing mc(dm);
    mc.SetPeriods(dm.Month().WorkDate);
    const QString folder = dir.path() + "/closing/Work";
    const ModelResult<void> bound = mc.BindFiles(folder, "Dump");
    ASSERT_TRUE(bound.Ok()) << bound.Message().toStdString();
    const auto mode = [](const QString& path) { return int(QFile::permissions(path)) & 0x7077; };  // owner, group, others
    EXPECT_EQ(mode(folder), int(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_EQ(mc.PrepareRegisters().Message(), "");
    ASSERT_EQ(mc.RunControlStage().Value(), TMonthClosing::Result::Done);
    for (const QString& file : {mc.WorkFile, mc.ErrorFile})
        EXPECT_EQ(mode(file), int(QFile::ReadOwner | QFile::WriteOwner)) << file.toStdString();
}

TEST_F(MonthClosingTest, ControlFiguresAndWorkFile) {
    TMonthClosing mc(dm);
    Prepare(mc);
    EXPECT_TRUE(mc.WorkFile.endsWith("/End_Dump202003.txt"));
    ASSERT_EQ(mc.RunControlStage().Value(), TMonthClosing::Result::Done);
    EXPECT_EQ(mc.ErrorCount, 0) << ErrorLines(mc).join('\n').toStdString();
    EXPECT_EQ(mc.AccountCount, kAccounts);

    qint64 debit = 0, credit = 0, charged = 0, paid = 0;
    for (int i = 1; i <= kAccounts; ++i) {
        const Expected e = ExpectedOf(i);
        const qint64 open = e.Open1 + e.Open2 + e.Open3;
        (open >= 0 ? credit : debit) += open;
        charged += e.Charge1 + e.Charge2 + e.Charge3 + e.Recalc1 + e.Recalc2;
        paid += e.Paid1 + e.Paid2;
    }
    EXPECT_EQ(mc.OpeningDebit, Money(debit));
    EXPECT_EQ(mc.OpeningCredit, Money(credit));
    EXPECT_EQ(mc.ChargedTotal, Money(charged));  // account 3's 7.77 of service 21 is not in it
    EXPECT_EQ(mc.PaidTotal, Money(paid));        // the penalty payment, and payments of other months, are not

    QFile f(mc.WorkFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_EQ(bytes.count("\r\n"), kAccounts);
    EXPECT_EQ(bytes.count('\n'), kAccounts);
    const QStringList lines = codepage::FromCp1251(bytes).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), kAccounts);
    for (const QString& l : lines) EXPECT_EQ(l.split('\t').size(), 11) << l.toStdString();
    TWorkLine three;
    ASSERT_TRUE(ParseWorkLine(lines[2], three));
    EXPECT_EQ(three.Code, "000003");
    EXPECT_EQ(three.PeniStart, Money(1250));
    EXPECT_EQ(three.PeniPaid, Money(350));
    EXPECT_EQ(three.PeniEnd, Money(1250) + three.PeniMonth - Money(250 + 350));
    ASSERT_EQ(three.Charges.size(), 3u);
    EXPECT_EQ(three.Charges[0], (TWorkCharge{1, Money(ExpectedOf(3).Charge1), 2, 3}));  // house 1 names org 3 for service 1
    EXPECT_EQ(three.Charges[2], (TWorkCharge{3, Money(1000), 10, 1}));

    // The month's penalty of the debtor with penalties on is the per-account routine's, to the kopeck.
    TWorkLine ten;
    ASSERT_TRUE(ParseWorkLine(lines[9], ten));
    auto account = dm.OpenRead({"select * from accounts where id=10"});
    const Money perCall = dm.CalcPeni(*account, 0, QString());
    EXPECT_TRUE(perCall.IsPositive());
    EXPECT_EQ(ten.PeniMonth, perCall);
}

// Each planted mistake gives its line in the error file, and stage 2 is not offered.
TEST_F(MonthClosingTest, PlantedMistakesGiveTheirErrorLines) {
    Sql({"update `accounts` set `services`='1,0,10;99,0,13;' where `id`=7",
         "insert into `pay` (`idowner`, `date`, `sum`, `service`, `sum1`, `sum2`) values (8, '2020-03-15 09:30:00', 100, 1, "
         "60, 39.99)",
         "update `reg_accounts` set `balance1`=-40 where `idowner`=9 and `date`='202003'"});
    TMonthClosing mc(dm);
    Prepare(mc);
    ASSERT_EQ(mc.RunControlStage().Value(), TMonthClosing::Result::Done);
    const QStringList lines = ErrorLines(mc);
    EXPECT_EQ(lines, (QStringList{
                         "000007, Услуга с кодом (99) не начисляется!!!",
                         "000008, Сумма по услугам 99.99<>100 сумме платежа, Платеж от 15.03.2020 09:30:00 на сумму 100",
                         "000008, Конечное сальдо по услугам -156.02<>-156.01 общему сальдо",
                         "000009, Начальное сальдо по услугам -26.69<>-76.69 общему сальдо",
                         "000009, Конечное сальдо по услугам -215.19<>-265.19 общему сальдо"}))
        << lines.join('\n').toStdString();
    EXPECT_EQ(mc.ErrorCount, 5);
}

// Stage 3 on the 20 accounts: every register figure, the house rows, the cleared column, one journal row with
// code 3 and the next working month; the balance identity per service and in total.
// The work file reaches the server as local data, or as INSERT statements where the server takes none; the next
// month's rows are inserted with a look for existing ones (account 5 has one) or, when none exists, without: the
// registers come out the same every way.
class MonthClosingLoads : public MonthClosingTest, public ::testing::WithParamInterface<std::tuple<bool, bool>> {};
INSTANTIATE_TEST_SUITE_P(AsLocalDataOrInserts, MonthClosingLoads, ::testing::Combine(::testing::Bool(), ::testing::Bool()));

TEST_P(MonthClosingLoads, WriteStageFillsEveryRegisterFigure) {
    const auto [localData, nextRowExists] = GetParam();
    if (!nextRowExists) {
        db.Conn().Execute("delete from reg_accounts where date='202004'");
        db.Conn().Commit();
    }
    TMonthClosing mc(dm);
    Prepare(mc);
    mc.UseLocalData = localData;
    ASSERT_EQ(mc.RunControlStage().Value(), TMonthClosing::Result::Done);
    ASSERT_EQ(mc.ErrorCount, 0);
    const qint64 journalBefore = K("select count(*)/100 from jurop");
    LeaveDatabase();
    QStringList loads;
    mc.BeforeStatement = [&](const QString& statement) {
        if (statement.startsWith(QLatin1String("load data")) || statement.startsWith(QLatin1String("insert into `tmp_end_month`")))
            loads << statement.left(9);
    };
    const ModelResult<TMonthClosing::Result> written = mc.RunWriteStage();
    ASSERT_EQ(written.Value(), TMonthClosing::Result::Done) << written.Message().toStdString();
    mc.BeforeStatement = nullptr;
    db.Conn().Use(db.Name());
    EXPECT_EQ(mc.Commits, 1);
    EXPECT_EQ(loads, QStringList{localData ? QStringLiteral("load data") : QStringLiteral("insert in")});

    qint64 houseOpen[3] = {}, houseK[3] = {}, houseD[3] = {}, houseSum1[3] = {}, housePay2[3] = {};
    for (int i = 1; i <= kAccounts; ++i) {
        SCOPED_TRACE(i);
        const Expected e = ExpectedOf(i);
        const qint64 close1 = e.Open1 - e.Charge1 - e.Recalc1 + e.Paid1;
        const qint64 close2 = e.Open2 - e.Charge2 - e.Recalc2 + e.Paid2;
        const qint64 close3 = e.Open3 - e.Charge3;
        // March: charges, tariffs, suppliers, the snapshot.
        EXPECT_EQ(Reg(i, "202003", "sum1"), e.Charge1);
        EXPECT_EQ(Reg(i, "202003", "sum2"), e.Charge2);
        EXPECT_EQ(Reg(i, "202003", "sum"), e.Charge1 + e.Charge2 + e.Charge3);
        EXPECT_EQ(Reg(i, "202003", "tarif3"), i == 5 ? 0 : 1000);
        EXPECT_EQ(Reg(i, "202003", "org1"), i <= 10 ? 300 : 100);
        EXPECT_EQ(Reg(i, "202003", "space_total"), std::llround((30 + i + 0.25 * (i % 4)) * 100));
        // April: the closing balances, per service and in total.
        EXPECT_EQ(Reg(i, "202004", "balance1"), close1);
        EXPECT_EQ(Reg(i, "202004", "balance2"), close2);
        EXPECT_EQ(Reg(i, "202004", "balance3"), close3);  // account 5 has no service 3: its stale 999 is gone
        EXPECT_EQ(Reg(i, "202004", "balance21"), 0);
        EXPECT_EQ(Reg(i, "202004", "balance"), close1 + close2 + close3);
        const int h = i <= 10 ? 1 : 2;
        const qint64 open = e.Open1 + e.Open2 + e.Open3;
        houseOpen[h] += open;
        (open >= 0 ? houseK[h] : houseD[h]) += std::llabs(open);
        houseSum1[h] += e.Charge1;
        housePay2[h] += e.Paid2;
    }
    EXPECT_EQ(db.Conn().Open("select last_name from reg_accounts where idowner=20 and date='202004'")->AsString(0), "Holder20");
    EXPECT_EQ(Reg(3, "202004", "peni_sum"), 1250 + Reg(3, "202003", "peni_month") - 250 - 350);
    EXPECT_EQ(Reg(3, "202003", "peni_pay"), 350);
    EXPECT_EQ(K("select count(*)/100 from reg_accounts where date='202004'"), kAccounts);
    for (int h = 1; h <= 2; ++h) {
        SCOPED_TRACE(h);
        const QString where = QStringLiteral(" from reg_houses where idowner=%1 and date='202003'").arg(h);
        EXPECT_EQ(K("select count(*)/100" + where), 1);  // house 2's row inserted, house 1's stale amounts zeroed first
        EXPECT_EQ(K("select balance" + where), houseOpen[h]);
        EXPECT_EQ(K("select balancek" + where), houseK[h]);
        EXPECT_EQ(K("select balanced" + where), houseD[h]);
        EXPECT_EQ(K("select sum1" + where), houseSum1[h]);
        EXPECT_EQ(K("select pay2" + where), housePay2[h]);
    }
    EXPECT_EQ(K("select recalc1 from reg_houses where idowner=1 and date='202003'"), -500);
    EXPECT_EQ(K("select count(*)/100 from accounts where comment<>''"), 0)
        << db.Conn().Open("select structure from files where alias='accounts'")->AsString(0).toStdString();
    EXPECT_EQ(K("select count(*) from jurop where func=3") / 100, 1);
    EXPECT_EQ(K("select count(*)/100 from jurop"), journalBefore + 1);
    EXPECT_EQ(db.Conn().Open("select date_format(date_calc, '%Y-%m-%d') from setup where id=1")->AsString(0).left(10), "2020-04-01");
}

// A failure at the last account rolls everything back: no register, house, account, journal or working-month
// change, and the message says what failed. Before that, a second workstation refuses the stage.
TEST_F(MonthClosingTest, FailureAtTheLastAccountLeavesNothingAndTheMonthOpen) {
    TMonthClosing mc(dm);
    Prepare(mc);
    ASSERT_EQ(mc.RunControlStage().Value(), TMonthClosing::Result::Done);
    const QString before = Snapshot();
    // Stage 1 read on connections of its own, which the server may list a moment after they closed: they are the
    // program's, so the test's own connection is the one other, asked once.
    mc.ConnectionRecounts = 0;
    const ModelResult<TMonthClosing::Result> crowded = mc.RunWriteStage();
    EXPECT_EQ(crowded.Value(), TMonthClosing::Result::Failed);
    EXPECT_EQ(crowded.Message(), "Кол-во подключений - 2. Выполнение операции возможно только в монопольном режиме!!!");

    // The last account's next-month row is the last one written (inserted, or updated where it exists).
    for (const char* event : {"insert", "update"})
        Sql({QStringLiteral("create trigger `fail_last_%1` before %1 on `reg_accounts` for each row begin if "
                            "new.`idowner`=20 and new.`date`='202004' then signal sqlstate '45000' set "
                            "message_text='disk full at the last account'; end if; end").arg(QLatin1String(event))});
    LeaveDatabase();
    const ModelResult<TMonthClosing::Result> full = mc.RunWriteStage();
    EXPECT_EQ(full.Value(), TMonthClosing::Result::Failed);
    db.Conn().Use(db.Name());
    EXPECT_TRUE(full.Message().contains("disk full at the last account")) << full.Message().toStdString();
    EXPECT_EQ(mc.Commits, 0);
    EXPECT_EQ(Snapshot(), before);
}

// A payment another workstation committed after stage 1 read the month (its journal row, written with it, says
// so) stops stage 3: nothing is written, the month stays open, and the message names what arrived.
TEST_F(MonthClosingTest, ChangeCommittedAfterControlStageStopsTheWriteStage) {
    TMonthClosing mc(dm);
    Prepare(mc);
    ASSERT_EQ(mc.RunControlStage().Value(), TMonthClosing::Result::Done);
    Sql({"insert into `pay` (`idowner`, `date`, `sum`, `service`, `sum1`) values (4, '2020-03-20 10:00:00', 777.77, 1, 777.77)",
         "insert into `jurop` (`func`, `table`, `idowner`, `date_ins`, `author`) values (4, 'pay', last_insert_id(), now(), 1)"});
    const qint64 payId = K("select max(id)/100 from pay");
    const QString before = Snapshot();
    LeaveDatabase();
    const ModelResult<TMonthClosing::Result> stopped = mc.RunWriteStage();
    EXPECT_EQ(stopped.Value(), TMonthClosing::Result::Failed);
    db.Conn().Use(db.Name());
    const QString& error = stopped.Message();
    EXPECT_TRUE(error.startsWith(TMonthClosing::ArrivedText(1, {}).left(20))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("pay №%1").arg(payId))) << error.toStdString();
    EXPECT_EQ(mc.Commits, 0);
    EXPECT_EQ(Snapshot(), before);
}

// The base's month decides: a base another workstation closed after this one's stage 1 is not closed again
// (nothing written), and a COMMIT whose answer is lost is asked about before anything is reported. Each time the
// program learns the base's month.
TEST_F(MonthClosingTest, TheBasesMonthDecidesAndALostCommitAnswerIsAskedAbout) {
    TMonthClosing mc(dm);
    Prepare(mc);
    ASSERT_EQ(mc.RunControlStage().Value(), TMonthClosing::Result::Done);
    const double march = tdt::EncodeDate(2020, 3, 1), april = tdt::EncodeDate(2020, 4, 1);
    struct Case {
        const char* name;
        const char* baseMonth;  // the base's month when stage 3 starts
        sql::Connection::LostCommit lost;
        TMonthClosing::Result result;
        QString error;  // a part of the message
        double learnt;  // the base's month the program learns
    } cases[] = {
        {"closed elsewhere", "2020-04-01", sql::Connection::LostCommit::None, TMonthClosing::Result::Failed,
         mc.MonthMovedText(), april},
        {"answer lost, nothing committed", "2020-03-01", sql::Connection::LostCommit::RolledBack,
         TMonthClosing::Result::Failed, sql::kCommitNotWrittenText, march},
        {"answer lost, committed", "2020-03-01", sql::Connection::LostCommit::Committed, TMonthClosing::Result::Done,
         QString(), april},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sql({QStringLiteral("update `setup` set `date_calc`='%1' where `id`=1").arg(QLatin1String(c.baseMonth))});
        const QString before = Snapshot();
        LeaveDatabase();
        mc.BeforeStatement = [&](const QString& statement) {
            if (statement == QLatin1String("commit")) dm.Conn().LoseNextCommitAnswer(c.lost);
        };
        const ModelResult<TMonthClosing::Result> run = mc.RunWriteStage();
        const QString& error = run.Message();
        EXPECT_EQ(run.Value(), c.result) << error.toStdString();
        mc.BeforeStatement = nullptr;
        db.Conn().Use(db.Name());
        EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
        EXPECT_EQ(mc.BaseMonth, c.learnt);
        if (c.result == TMonthClosing::Result::Failed) EXPECT_EQ(Snapshot(), before);
    }
    EXPECT_EQ(Value("select `date_calc` from `setup` where `id`=1"), "01.04.2020");
    EXPECT_GT(K("select count(*) from `reg_accounts` where `date`='202004'") / 100, 1);
}

// The line to the server goes dead at the closing's COMMIT (a relay in front of the server): before the server has
// it, or after, with its answer dropped. The watch gives the hanging connection up, the closing asks the base on a
// new one whether its month moved and reports what is true: not written (nothing changed), or done. Run once more
// after it is done, it is refused: the month is closed once.
TEST_F(MonthClosingTest, ACommitOrItsAnswerLostOnTheLineIsAskedAboutAndTheMonthIsClosedOnce) {
    sql::SetWatchTimes(1, 1);  // short, so the test waits seconds, not the program's bound
    struct TRestore {
        ~TRestore() { sql::SetWatchTimes(0, 0); }
    } restore;
    testing_support::FreezingRelay relay(db.Params().port);
    const auto p = db.Params();
    ASSERT_TRUE(dm.Connection(QStringLiteral("127.0.0.1"), "mysql-5", p.user, p.password, p.database, relay.Port()));
    TMonthClosing mc(dm);
    Prepare(mc);
    ASSERT_EQ(mc.RunControlStage().Value(), TMonthClosing::Result::Done);
    const double march = tdt::EncodeDate(2020, 3, 1), april = tdt::EncodeDate(2020, 4, 1);
    using Loss = testing_support::FreezingRelay::CommitLoss;
    struct Case {
        const char* name;
        Loss loss;
        TMonthClosing::Result result;
        QString error;  // a part of the message
        double learnt;  // the base's month the program learns
    } cases[] = {
        {"the COMMIT lost", Loss::Request, TMonthClosing::Result::Failed, sql::kCommitNotWrittenText, march},
        {"its answer lost", Loss::Answer, TMonthClosing::Result::Done, QString(), april},
        {"run again", Loss::None, TMonthClosing::Result::Failed, QString(), april},
    };
    int lost = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = Snapshot();
        LeaveDatabase();
        mc.BeforeStatement = [&](const QString& statement) {
            if (statement == QLatin1String("commit")) relay.LoseNextCommit(c.loss);
        };
        const ModelResult<TMonthClosing::Result> run = mc.RunWriteStage();
        const QString& error = run.Message();
        EXPECT_EQ(run.Value(), c.result) << error.toStdString();
        mc.BeforeStatement = nullptr;
        relay.LoseNextCommit(Loss::None);
        if (c.loss != Loss::None) ++lost;
        EXPECT_EQ(relay.CommitsLost(), lost);
        db.Conn().Use(db.Name());
        EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
        if (c.result == TMonthClosing::Result::Failed) {
            EXPECT_TRUE(error.startsWith(kNoServerText) || c.loss == Loss::None) << error.toStdString();
            EXPECT_EQ(Snapshot(), before);
        }
        EXPECT_EQ(mc.BaseMonth, c.learnt);
    }
    EXPECT_EQ(mc.Commits, 0);  // the last run's
    EXPECT_EQ(Value("select `date_calc` from `setup` where `id`=1"), "01.04.2020");
    EXPECT_EQ(K("select count(*) from `jurop` where `func`=3") / 100, 1);
    EXPECT_GT(K("select count(*) from `reg_accounts` where `date`='202004'") / 100, 1);
}

// An account deleted after stage 1 gets an error line and no register change; the others are written.
TEST_F(MonthClosingTest, AccountGoneAfterControlStageIsReported) {
    TMonthClosing mc(dm);
    Prepare(mc);
    ASSERT_EQ(mc.RunControlStage().Value(), TMonthClosing::Result::Done);
    Sql({"delete from `accounts` where `id`=12"});
    LeaveDatabase();
    const ModelResult<TMonthClosing::Result> written = mc.RunWriteStage();
    ASSERT_EQ(written.Value(), TMonthClosing::Result::Done) << written.Message().toStdString();
    db.Conn().Use(db.Name());
    EXPECT_EQ(mc.MissingAccounts, 1);
    EXPECT_EQ(K("select count(*)/100 from reg_accounts where idowner=12 and date='202004'"), 0);
    EXPECT_EQ(Reg(13, "202004", "balance2"), ExpectedOf(13).Open2 - 10000);
    EXPECT_TRUE(ErrorLines(mc).value(0).startsWith("000012, ")) << ErrorLines(mc).join('\n').toStdString();
    // Nor does it count for its house: house 2's figures are its other accounts'.
    qint64 charged = 0, paid = 0;
    for (int i = 11; i <= kAccounts; ++i)
        if (i != 12) {
            charged += ExpectedOf(i).Charge1;
            paid += ExpectedOf(i).Paid2;
        }
    EXPECT_EQ(K("select sum1 from reg_houses where idowner=2 and date='202003'"), charged);
    EXPECT_EQ(K("select pay2 from reg_houses where idowner=2 and date='202003'"), paid);
}

// A crafted work file stops stage 3 at its first unreadable line with nothing written: a line of 2 MiB (read no
// further than 1 MiB), and a line whose amount no register column holds.
TEST_F(MonthClosingTest, ACraftedWorkFileStopsStageThreeAtItsLine) {
    TMonthClosing mc(dm);
    Prepare(mc);
    ASSERT_EQ(mc.RunControlStage().Value(), TMonthClosing::Result::Done);
    QFile work(mc.WorkFile);
    ASSERT_TRUE(work.open(QIODevice::ReadOnly));
    const QByteArray good = work.readLine();
    work.close();
    const QString before = Snapshot();
    LeaveDatabase();
    for (const QByteArray& bad : {QByteArray(2 << 20, '7'), QByteArray("5\t000005\t\t10000000000000\t\t0\t0\t0\t0\t\t0\n")}) {
        ASSERT_TRUE(work.open(QIODevice::WriteOnly | QIODevice::Truncate));
        work.write(good + bad);
        work.close();
        const ModelResult<TMonthClosing::Result> unread = mc.RunWriteStage();
        EXPECT_EQ(unread.Value(), TMonthClosing::Result::Failed);
        EXPECT_TRUE(unread.Message().endsWith(": line 2 cannot be read")) << unread.Message().toStdString();
    }
    db.Conn().Use(db.Name());
    EXPECT_EQ(Snapshot(), before);
}

// Cancel during stage 1 touches no register; a register without its service columns refuses the closing.
TEST_F(MonthClosingTest, CancelAndMissingColumns) {
    const QString before = Snapshot();
    TMonthClosing mc(dm);
    Prepare(mc);
    mc.CancelRequested = true;
    EXPECT_EQ(mc.RunControlStage().Value(), TMonthClosing::Result::Cancelled);
    EXPECT_EQ(Snapshot(), before);

    Sql({"update `files` set `structure`=replace(`structure`, '\"Name\"=\"org3\"', '\"Name\"=\"orgx\"') where "
         "`alias`='reg_accounts'"});
    const ModelResult<void> prepared = mc.PrepareRegisters();
    EXPECT_TRUE(prepared.Refused());
    EXPECT_EQ(prepared.Message(), "В регистре reg_accounts нет обязательных реквизитов!!!");
    EXPECT_EQ(mc.NonTransactionalTables().Value(), QStringList());
    Sql({"alter table `reg_houses` engine=MyISAM"});
    EXPECT_EQ(mc.NonTransactionalTables().Value(), QStringList{"reg_houses"});
}

// Stage 3 alongside an archive that is still being written (TClosingArchive, held at its first line by a gate):
// the archive failing after stage 3 has written every row rolls all of it back; stage 3 failing while the archive
// is written leaves nothing either, and the archive is then written whole with the month open; a closing that
// goes through commits only after its archive is whole, and the archive holds the base as it stood before.
TEST_F(MonthClosingTest, StageThreeAlongsideTheArchiveCommitsOnlyAfterIt) {
    class Gate {
    public:
        void Open() {
            {
                std::lock_guard lock(m_);
                open_ = true;
            }
            cv_.notify_all();
        }
        void Wait() {
            std::unique_lock lock(m_);
            cv_.wait(lock, [this] { return open_; });
        }

    private:
        std::mutex m_;
        std::condition_variable cv_;
        bool open_ = false;
    };
    TMonthClosing mc(dm);
    Prepare(mc);
    ASSERT_EQ(mc.RunControlStage().Value(), TMonthClosing::Result::Done);
    const QString before = Snapshot();
    const QString open = "'" + db.Conn().Open("select date_format(date_calc, '%Y-%m-%d') from setup where id=1")->AsString(0);
    const auto setupLine = [](const QString& script) {
        QFile f(script);
        if (!f.open(QIODevice::ReadOnly)) return QString("no script");
        // The statement's values follow its first line.
        const QStringList lines = codepage::FromCp1251(f.readAll()).split("\r\n");
        for (int i = 0; i + 1 < lines.size(); ++i)
            if (lines[i].startsWith("INSERT INTO `setup`")) return lines[i + 1];
        return QString("no setup row");
    };
    enum class Fault { Archive, StageThree, None };
    for (const Fault fault : {Fault::Archive, Fault::StageThree, Fault::None}) {
        SCOPED_TRACE(static_cast<int>(fault));
        Gate held;
        TClosingArchive archive(std::make_unique<TDumpSQL>(dm));
        archive.Dump().BaseFolder = dir.path();
        archive.Dump().Name = QStringLiteral("archive%1.sql").arg(static_cast<int>(fault));
        archive.Dump().Clock = [&held] {
            held.Wait();
            return QDateTime(QDate(2020, 3, 31), QTime(23, 0));
        };
        archive.Start();
        LeaveDatabase();
        mc.BeforeWrites = [&] { archive.WaitForSnapshot({}); };
        bool stage3Written = false, archiveWhole = false;
        mc.BeforeCommit = [&] {
            stage3Written = true;
            if (fault == Fault::Archive) archive.Cancel();
            held.Open();
            archive.WaitWritten({});
            archiveWhole = archive.Written();
        };
        mc.BeforeStatement = [&](const QString& statement) {
            if (fault == Fault::StageThree && statement == "commit") throw std::runtime_error("disk full before the commit");
        };
        const ModelResult<TMonthClosing::Result> run = mc.RunWriteStage();
        const TMonthClosing::Result result = run.Value();
        const QString& error = run.Message();
        mc.BeforeStatement = nullptr;
        mc.BeforeWrites = mc.BeforeCommit = nullptr;
        held.Open();
        if (fault != Fault::Archive) archive.WaitWritten({});
        db.Conn().Use(db.Name());
        const QString script = archive.Dump().ScriptPath();
        switch (fault) {
        case Fault::Archive:
            EXPECT_EQ(result, TMonthClosing::Result::Failed);
            EXPECT_TRUE(stage3Written);
            EXPECT_EQ(error, TClosingArchive::CancelledText());
            EXPECT_FALSE(QFile::exists(script));
            EXPECT_EQ(Snapshot(), before);
            break;
        case Fault::StageThree:
            EXPECT_EQ(result, TMonthClosing::Result::Failed);
            EXPECT_FALSE(stage3Written);
            EXPECT_EQ(error, "disk full before the commit");
            EXPECT_EQ(Snapshot(), before);
            EXPECT_TRUE(setupLine(script).contains(open)) << setupLine(script).left(400).toStdString();
            break;
        case Fault::None:
            EXPECT_EQ(result, TMonthClosing::Result::Done) << error.toStdString();
            EXPECT_TRUE(archiveWhole);
            // read on two connections: the table locks were had beside stage 1's open transaction
            EXPECT_EQ(archive.Dump().ConnectionsUsed, 2);
            EXPECT_EQ(mc.Commits, 1);
            EXPECT_NE(Snapshot(), before);
            EXPECT_EQ(Reg(13, "202004", "balance2"), ExpectedOf(13).Open2 - 10000);
            // the archive's snapshot was taken before stage 3 wrote: the month is open in it
            EXPECT_EQ(db.Conn().Open("select date_format(date_calc, '%Y-%m-%d') from setup where id=1")->AsString(0), "2020-04-01");
            EXPECT_TRUE(setupLine(script).contains(open)) << setupLine(script).left(400).toStdString();
            break;
        }
    }
}

// The wizard: the stage texts, the totals after stage 1, and with the archive box off OK going straight into
// stage 3, which closes the month.
TEST_F(MonthClosingTest, WizardRunsTheStagesWithoutArchive) {
    SetAuthorId(dm, 7);
    LeaveDatabase();
    auto* w = new TFormEndMonth(form, dm);
    w->DumpFolder = dir.path();  // the archive started with stage 1 is dropped when the box is cleared
    w->Execute();
    w->resize(700, 560);
    EXPECT_TRUE(w->windowTitle().startsWith(" март 2020")) << w->windowTitle().toStdString();
    EXPECT_TRUE(w->OkEnabled()) << rec.Texts().join('\n').toStdString();
    EXPECT_TRUE(w->StageText().contains("Для того, чтобы начать 1-й этап завершения месяца нажмите Ok"));
    Grab(w, "end_month_start.png");

    w->BitBtnOkClick();
    EXPECT_EQ(w->Stage(), 2);
    EXPECT_TRUE(w->OkEnabled());
    const QString text = w->StageText();
    EXPECT_TRUE(text.contains("Сальдо начальное дебет")) << text.toStdString();
    EXPECT_TRUE(text.contains(w->Closing().PaidTotal.GroupedText())) << text.toStdString();
    EXPECT_TRUE(text.contains("Если Вас устраивают контрольные цифры"));
    Grab(w, "end_month_figures.png");

    // The archive may well be written whole before the operator clears the box: it goes all the same.
    ASSERT_TRUE(WaitUntil([w] { return w->ArchiveWritten(); })) << "the archive started with stage 1 was never written";
    w->ChooseArchive(false);
    w->BitBtnOkClick();
    EXPECT_EQ(w->Stage(), 3);
    EXPECT_EQ(w->StageText().trimmed(), form.GetLangItem("Done!") + "\n" + form.GetLangItem("SuccessfulCompletion!"));
    Grab(w, "end_month_done.png");
    EXPECT_EQ(dm.Month().WorkDate, tdt::EncodeDate(2020, 4, 1));
    db.Conn().Use(db.Name());
    EXPECT_EQ(db.Conn().Open("select date_format(date_calc, '%Y-%m-%d') from setup where id=1")->AsString(0).left(10), "2020-04-01");
    const QString work = w->Closing().WorkFile;
    EXPECT_TRUE(QFile::exists(work));
    w->close();
    Settle();
    EXPECT_FALSE(QFile::exists(work));  // the work files go with the window
    QStringList files;
    for (QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        if (const QString f = it.next(); f.endsWith(".zip") || f.endsWith(".sql")) files << f;
    EXPECT_EQ(files, QStringList());
}

// The stage items carry the tick only once their stage has ended well: none while stage 1 runs (and while its
// failure is said), item 1 with its figures shown, items 1 and 2 while stage 3 runs.
TEST(EndMonthStages, OnlyStagesEndedWellCarryTheTick) {
    const auto ticks = [](double mark) {
        return EndMonthStageHtml(mark, mark >= 1.5, TStageTotals{}, "Done", "Ok").count("mark:reached");
    };
    EXPECT_EQ(ticks(0), 0);
    EXPECT_EQ(ticks(1), 0);
    EXPECT_EQ(ticks(1.5), 1);
    EXPECT_EQ(ticks(2), 1);
    EXPECT_EQ(ticks(3), 2);
}

// A stage 1 that fails on its way is said once, in the wizard's words before the failure's own, and leaves the
// wizard at stage 1 with OK to run it again; while the failure is said the wizard shows no stage done.
TEST_F(MonthClosingTest, AFailedStageOneIsSaidOnceAndMayRunAgain) {
    SetAuthorId(dm, 7);
    LeaveDatabase();
    auto* w = new TFormEndMonth(form, dm);
    w->DumpFolder = dir.path();
    w->Execute();
    w->resize(700, 560);
    w->ChooseArchive(false);
    // The accounts cannot be counted: the stage fails after it has read the journal.
    const QString base = sql::QuoteName(db.Name());
    db.Conn().Execute("rename table " + base + ".`accounts` to " + base + ".`accounts_away`");
    rec.Clear();
    // The wizard as the failure's box finds it.
    struct AtTheBox : RecordingMessageService {
        std::function<void()> seen;
        int MessageDlg(const QString& text, MsgDlgType kind, unsigned buttons, QWidget* control, int x, int y) override {
            if (seen) seen();
            return RecordingMessageService::MessageDlg(text, kind, buttons, control, x, y);
        }
    } box;
    QString htmlAtTheBox;
    box.seen = [&] {
        htmlAtTheBox = w->StageHtml();
        Grab(w, "end_month_stage1_failed.png");
    };
    SetMessageService(&box);
    w->BitBtnOkClick();
    SetMessageService(&rec);
    for (const auto& b : box.boxes) rec.boxes.push_back(b);
    db.Conn().Execute("rename table " + base + ".`accounts_away` to " + base + ".`accounts`");
    EXPECT_FALSE(htmlAtTheBox.isEmpty());
    EXPECT_FALSE(htmlAtTheBox.contains("mark:reached")) << htmlAtTheBox.toStdString();
    EXPECT_FALSE(w->StageHtml().contains("mark:reached"));
    ASSERT_EQ(rec.Texts().size(), 1) << rec.Texts().join('\n').toStdString();
    EXPECT_TRUE(rec.Texts()[0].startsWith(CapError + "!!!\n\r")) << rec.Texts()[0].toStdString();
    EXPECT_TRUE(rec.Texts()[0].contains("accounts")) << rec.Texts()[0].toStdString();
    EXPECT_EQ(w->Stage(), 1);
    EXPECT_TRUE(w->OkEnabled());
    w->close();
    Settle();
}

// A dump that fails asks whether to go on without an archive: "No" leaves the wizard before stage 3 with nothing
// written and the month open; "Yes" goes on and closes the month.
TEST_F(MonthClosingTest, FailedArchiveAsksWhetherToGoOnWithoutIt) {
    SetAuthorId(dm, 7);
    const QString before = Snapshot();
    LeaveDatabase();
    auto* w = new TFormEndMonth(form, dm);
    // The archive's folder cannot be made: a plain file stands where its parent folder would be.
    QFile blocker(dir.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    w->DumpFolder = blocker.fileName();
    w->Execute();
    w->BitBtnOkClick();
    ASSERT_EQ(w->Stage(), 2);
    ASSERT_TRUE(w->ArchiveChosen());
    const auto question = [&] {
        return std::count_if(rec.boxes.begin(), rec.boxes.end(), [](const auto& b) {
            return b.text.startsWith("Архив не создан: ") && b.text.endsWith("\nПродолжить завершение месяца без архива?") &&
                   b.buttons == (mbYes | mbNo);
        });
    };

    rec.answers = {mrNo};
    w->BitBtnOkClick();
    EXPECT_EQ(question(), 1) << rec.Texts().join('\n').toStdString();
    EXPECT_EQ(w->Stage(), 2);
    EXPECT_TRUE(w->OkEnabled());
    EXPECT_TRUE(w->StageText().contains("Если Вас устраивают контрольные цифры")) << w->StageText().toStdString();
    EXPECT_EQ(dm.Month().WorkDate, tdt::EncodeDate(2020, 3, 1));
    db.Conn().Use(db.Name());
    EXPECT_EQ(Snapshot(), before);
    LeaveDatabase();

    rec.answers = {mrYes};
    w->BitBtnOkClick();
    EXPECT_EQ(question(), 2);
    EXPECT_EQ(w->Stage(), 3);
    EXPECT_EQ(dm.Month().WorkDate, tdt::EncodeDate(2020, 4, 1));
    db.Conn().Use(db.Name());
    EXPECT_EQ(db.Conn().Open("select date_format(date_calc, '%Y-%m-%d') from setup where id=1")->AsString(0), "2020-04-01");
    EXPECT_NE(Snapshot(), before);
    w->close();
    Settle();
}

// Cancel during the archive asks first; "Yes" stops the archive, which leaves no file, and the operator is asked
// whether to go on without it: "No" keeps the month open at stage 2.
TEST_F(MonthClosingTest, CancelledArchiveAsksWhetherToGoOnWithoutIt) {
    const QString before = Snapshot();
    LeaveDatabase();
    auto* w = new TFormEndMonth(form, dm);
    w->DumpFolder = dir.path();
    // The archive, started with stage 1, holds before its first line until it is cancelled.
    w->PrepareArchive = [](TDumpSQL& dump) {
        dump.Clock = [&dump] {
            while (!dump.CancelRequested) std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return QDateTime::currentDateTime();
        };
    };
    w->Execute();
    w->BitBtnOkClick();
    ASSERT_EQ(w->Stage(), 2);
    // The click comes while stage 3 waits for the archive (the window answers meanwhile).
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, w, [&] {
        if (!w->WaitingForArchive()) return;
        poll.stop();
        EXPECT_TRUE(w->CancelEnabled());
        w->CancelClick();
    });
    poll.start(1);
    rec.answers = {mrYes, mrNo};
    w->BitBtnOkClick();
    poll.stop();
    EXPECT_EQ(rec.Texts(), QStringList({"Прервать создание архива?",
                                        "Архив не создан: создание архива прервано оператором\n"
                                        "Продолжить завершение месяца без архива?"}));
    EXPECT_EQ(w->Stage(), 2);
    EXPECT_TRUE(w->OkEnabled());
    QStringList files;
    for (QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        if (const QString f = it.next(); f.endsWith(".zip") || f.endsWith(".sql")) files << f;
    EXPECT_EQ(files, QStringList());
    db.Conn().Use(db.Name());
    EXPECT_EQ(Snapshot(), before);
    w->close();
    Settle();
}

// Closing the demo base's working month keeps, for every account and every charged service, next month's
// balance = opening - charges - recalculations + payments (penalty payments and service 21 apart), checked by
// plain SQL over what was written.
TEST(MonthClosingDemo, BalanceIdentityHoldsForEveryAccountAndService) {
    testing_support::ScratchDatabase db(testing_support::ScratchDatabase::Empty);
    {
        QFile f(QStringLiteral(BILLING_SOURCE_DIR "/db/demo_db.sql"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        sql::RunScript(db.Conn(), QString::fromUtf8(f.readAll()));
        db.Conn().Commit();
    }
    ScopedMessageRecorder rec;
    TForm1 form;
    SetShell(&form);
    TDMform dm(form);
    const auto p = db.Params();
    ASSERT_TRUE(dm.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port));
    SetAuthorId(dm, 1);
    dm.SetWorkDate(dm.OpenRead({"select `date_calc` from `setup` where `id`=1"})->AsDateTime(0));
    dm.InitOrgServices();
    dm.DefTarifs(dm.Month().WorkDate);
    dm.InitListNacService();
    const QString month = DateTimeToKey(1, QString(), dm.Month().WorkDate);
    const QString next = IncPeriod(month, 1);

    // The expected closing per account and service, from the rows as they stand before closing.
    auto sumOf = [&](const QString& select) {
        std::map<std::pair<qint64, int>, qint64> m;
        auto ds = db.Conn().Open(select);
        for (ds->First(); !ds->Eof(); ds->Next()) m[{ds->AsInteger(0), int(ds->AsInteger(1))}] += std::llround(ds->AsFloat(2) * 100);
        return m;
    };
    std::map<std::pair<qint64, int>, qint64> expected;
    qint64 accounts = db.Conn().Open("select count(*) from accounts")->AsInteger(0);
    QString pays;
    for (int n : dm.Registers().NacServices()) {
        for (auto& [k, v] : sumOf(QStringLiteral("select idowner, %1, balance%1 from reg_accounts where date='%2'").arg(n).arg(month)))
            expected[k] += v;
        for (auto& [k, v] : sumOf(QStringLiteral("select idowner, service, sum from recalc where date='%1' and service=%2 and "
                                                 "service<>21").arg(month).arg(n)))
            expected[k] -= v;
        for (auto& [k, v] : sumOf(QStringLiteral("select p.idowner, %1, p.sum%1 from pay p join services s on s.id=p.service "
                                                 "where p.date>='%2' and p.date<'%3' and s.flag_all=1 and s.flag_pen=0")
                                      .arg(n)
                                      .arg(QDate(month.left(4).toInt(), month.mid(4).toInt(), 1).toString("yyyy-MM-dd"))
                                      .arg(QDate(next.left(4).toInt(), next.mid(4).toInt(), 1).toString("yyyy-MM-dd"))))
            expected[k] += v;
    }

    TMonthClosing mc(dm);
    mc.SetPeriods(dm.Month().WorkDate);
    QTemporaryDir dir;
    const ModelResult<void> bound = mc.BindFiles(dir.path(), "Dump");
    ASSERT_TRUE(bound.Ok()) << bound.Message().toStdString();
    ASSERT_EQ(mc.PrepareRegisters().Message(), "");
    ASSERT_EQ(mc.RunControlStage().Value(), TMonthClosing::Result::Done) << rec.Texts().join('\n').toStdString();
    EXPECT_EQ(mc.ErrorCount, 0);
    EXPECT_EQ(mc.AccountCount, accounts);
    db.Conn().Use("information_schema");
    const ModelResult<TMonthClosing::Result> written = mc.RunWriteStage();
    ASSERT_EQ(written.Value(), TMonthClosing::Result::Done) << written.Message().toStdString();
    db.Conn().Use(db.Name());

    // Charges of the month as written, subtracted per service.
    for (int n : dm.Registers().NacServices())
        for (auto& [k, v] : sumOf(QStringLiteral("select idowner, %1, sum%1 from reg_accounts where date='%2'").arg(n).arg(month)))
            expected[k] -= v;
    int checked = 0;
    std::map<qint64, qint64> totals;
    for (int n : dm.Registers().NacServices())
        for (auto& [k, v] : sumOf(QStringLiteral("select idowner, %1, balance%1 from reg_accounts where date='%2'").arg(n).arg(next))) {
            EXPECT_EQ(v, expected[k]) << "account " << k.first << " service " << n;
            totals[k.first] += v;
            ++checked;
        }
    EXPECT_EQ(checked, accounts * static_cast<qint64>(dm.Registers().NacServices().size()));
    auto ds = db.Conn().Open(QStringLiteral("select idowner, balance from reg_accounts where date='%1'").arg(next));
    for (ds->First(); !ds->Eof(); ds->Next())
        EXPECT_EQ(std::llround(ds->AsFloat(1) * 100), totals[ds->AsInteger(0)]) << "account " << ds->AsInteger(0);
    EXPECT_EQ(db.Conn().Open("select date_format(date_calc, '%Y%m') from setup where id=1")->AsString(0), next);
    SetShell(nullptr);
}
