// The reports of the demo information base checked against plain SQL on its rows: the turnover by service shows
// what the period's payments brought to each charged service (the payments' split), its total paid is the
// statement's, and without a chosen account it says so instead of showing an empty account and zeros; the
// debtors register lists each account that owed at the start of the chosen month with that debt, and their sum.
#include "reports/report_runner.h"
#include "reports/reestr_model.h"
#include "reports/reestr_output.h"
#include "reports/reestr_run.h"

#include "common/dates.h"
#include "common/files_helpers.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "platform/richdoc/writers.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"
#include "platform/xlsx/workbook.h"
#include "support/author.h"
#include "support/recorders.h"
#include "support/testdb.h"
#include "windows/date_frames_model.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTextTable>
#include <map>

namespace {

class DemoReportsTest : public ::testing::Test {
protected:
    DemoReportsTest() : db(testing_support::ScratchDatabase::Empty), dm(shell), runner(dm) {
        QFile f(QStringLiteral(BILLING_SOURCE_DIR "/db/demo_db.sql"));
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("no demo script");
        sql::RunScript(db.Conn(), QString::fromUtf8(f.readAll()));
        db.Conn().Commit();
        QStandardPaths::setTestModeEnabled(true);
        SetShell(&shell);
        SetDatabaseName(dm, QStringLiteral("demo_reports"));
        dm.SetWorkDate(tdt::EncodeDate(2026, 12, 1));
        SetAuthorId(dm, 1);
        const auto p = db.Params();
        if (!dm.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port))
            throw std::runtime_error("cannot connect to the demo database");
        // The charged services and their tariffs, as the program reads them at start.
        dm.Registers().InitListNacService();
        dm.DefTarifs(dm.Month().WorkDate);
        QDir(DatabaseWorkFolder()).removeRecursively();
        CreateWorkFolders();
        runner.Pump = nullptr;
        runner.Progress = nullptr;
        runner.ShowDocument = [this](const QString&, std::unique_ptr<richdoc::Document> doc, bool) {
            shown = std::move(doc);
        };
        runner.OpenFile = [](const QString&) { return true; };
    }
    ~DemoReportsTest() override {
        QDir(DatabaseWorkFolder()).removeRecursively();
        SetShell(nullptr);
    }

    // Runs a report over the months Month1..Month2 ("yyyymm") for the account of Code (none for an empty code).
    bool Run(const QString& alias, const QString& code, const QString& month1, const QString& month2) {
        runner.AskPeriod = [=](QString& p1, QString& p2, QString&, const QString&) {
            p1 = month1;
            p2 = month2;
            return true;
        };
        TExecute exec;
        exec.ObjectAlias = alias;
        shown.reset();
        return runner.RunReport(exec, code, std::nullopt, 0);
    }
    QString Value(const QString& query) {
        auto ds = db.Conn().Open(query);
        return ds->IsEmpty() ? QString() : ds->AsString(0);
    }
    // A money text of the report as kopecks.
    static qint64 Kopecks(const QString& text) { return qRound64(text.toDouble() * 100); }

    testing_support::ScratchDatabase db;
    ScopedMessageRecorder rec;
    MapShell shell;
    TDMform dm;
    TReportRunner runner;
    std::unique_ptr<richdoc::Document> shown;
};

}  // namespace

// For a closed month and the working month, the account with the most payments in that month: each service's paid
// amount is the sum of the payments' split column of that service, and the total paid is what the account paid
// (the statement's paid amount and the sum of the payments in SQL); the statement's balances are the register's.
TEST_F(DemoReportsTest, TheTurnoverPaidColumnIsThePaymentsSplitAndAddsUpToTheStatement) {
    for (const QString month : {QStringLiteral("202611"), QStringLiteral("202612")}) {
        SCOPED_TRACE(month.toStdString());
        const QString days = QStringLiteral("left(`pay`.`date`,7)='%1-%2'").arg(month.left(4), month.mid(4));
        const QString id = Value(QStringLiteral("select `idowner` from `pay` where %1 group by `idowner` "
                                                "order by count(*) desc, `idowner` limit 1").arg(days));
        ASSERT_FALSE(id.isEmpty());
        const QString code = Value(QStringLiteral("select `code` from `accounts` where `id`=%1").arg(id));
        const qint64 paid = Kopecks(Value(QStringLiteral("select sum(`pay`.`sum`) from `pay` join `services` s on "
                                                         "s.`id`=`pay`.`service` where `pay`.`idowner`=%1 and "
                                                         "s.`flag_all`=1 and %2").arg(id, days)));
        ASSERT_GT(paid, 0);

        ASSERT_TRUE(Run(QStringLiteral("turnover"), code, month, month));
        ASSERT_TRUE(shown);
        const QList<QTextTable*> tables = shown->Tables();
        ASSERT_EQ(tables.size(), 1);
        QTextTable* t = tables[0];
        ASSERT_GE(t->rows(), 3);
        qint64 rows = 0;
        for (int r = 1; r + 1 < t->rows(); ++r) {
            const QString name = richdoc::CellText(t, r, 0);
            const QString service = Value(QStringLiteral("select `id` from `services` where `name`='%1'").arg(name));
            ASSERT_FALSE(service.isEmpty()) << name.toStdString();
            const qint64 split = Kopecks(Value(QStringLiteral("select coalesce(sum(`sum%1`),0) from `pay` where "
                                                              "`idowner`=%2 and %3").arg(service, id, days)));
            EXPECT_EQ(Kopecks(richdoc::CellText(t, r, 2)), split) << name.toStdString();
            rows += split;
        }
        EXPECT_EQ(Kopecks(richdoc::CellText(t, t->rows() - 1, 2)), rows);
        EXPECT_EQ(rows, paid);

        ASSERT_TRUE(Run(QStringLiteral("statement"), code, month, month));
        auto book = xlsx::Workbook::Open(runner.SavedFile);
        ASSERT_TRUE(book);
        xlsx::Worksheet* sheet = book->Sheet(0);
        EXPECT_EQ(qRound64(sheet->Value(2, 3).number * 100), paid);
        // The statement adds up: its opening balance is the register's, and the closing balance of a closed month
        // (opening - charged - recalculated + paid) is the opening balance the month's closing wrote for the next.
        const auto balance = [&](const QString& m) {
            return Kopecks(Value(QStringLiteral("select `balance` from `reg_accounts` where `idowner`=%1 and `date`='%2'")
                                     .arg(id, m)));
        };
        EXPECT_EQ(qRound64(sheet->Value(2, 0).number * 100), balance(month));
        if (month == u"202611") EXPECT_EQ(qRound64(sheet->Value(2, 4).number * 100), balance(QStringLiteral("202612")));
    }
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join(u' ').toStdString();
}

// Run with no account chosen, the turnover says so: no empty account code, no table of zeros.
TEST_F(DemoReportsTest, TheTurnoverWithoutAnAccountSaysSo) {
    ASSERT_TRUE(Run(QStringLiteral("turnover"), QString(), QStringLiteral("202612"), QStringLiteral("202612")));
    ASSERT_TRUE(shown);
    const QString text = shown->Text().toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Лицевой счет не выбран"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Лицевой счет ,"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("0.00"))) << text.toStdString();
}

// The demo's register template «Должники» run over the accounts for a closed month and for the working month, as
// the register builder runs it: its rows are the accounts whose balance at the start of that month is a debt, each
// with that debt, and the results row is their sum; the title names the month. The debts of the two months differ,
// so a register that read one month for every period would show.
TEST_F(DemoReportsTest, TheDebtorsAreTheAccountsOwingAtTheStartOfTheMonth) {
    TReestrRunner reestr(dm);
    TReestrModel model(reestr);
    TReestr request;
    request.Table = QStringLiteral("accounts");
    const ModelResult<QString> opened = model.Open(request);
    ASSERT_TRUE(opened.Ok()) << opened.Message().toStdString();
    const int id = FindTemplateByName(dm, QStringLiteral("accounts"), QStringLiteral("Должники"));
    ASSERT_GT(id, 0);
    const ModelResult<TReestrModel::TTemplateLoad> loaded = model.LoadTemplateById(id, true);
    ASSERT_TRUE(loaded.Ok() && loaded->Found) << loaded.Message().toStdString();
    std::map<QString, qint64> previous;
    for (const QString& month : {QStringLiteral("202611"), QStringLiteral("202612")}) {
        SCOPED_TRACE(month.toStdString());
        std::map<QString, qint64> want;
        qint64 total = 0;
        auto ds = db.Conn().Open(QStringLiteral("select a.`code`, r.`balance` from `accounts` a join `reg_accounts` r on "
                                                "r.`idowner`=a.`id` and r.`date`='%1' where r.`balance`<0").arg(month));
        for (ds->First(); !ds->Eof(); ds->Next()) {
            want[ds->AsString(0)] = -Kopecks(ds->AsString(1));
            total += -Kopecks(ds->AsString(1));
        }
        ASSERT_GT(want.size(), 3u);
        EXPECT_NE(want, previous);
        previous = want;

        const int year = month.left(4).toInt(), m = month.mid(4).toInt();
        const TDateRange period = DayRange(tdt::EncodeDate(year, m, 1), MonthEndDate(m, year));
        const TReestrResult& result = model.Run(model.RunInput(period, QString(), QString(), false));
        ASSERT_EQ(result.State, TReestrResult::Done) << rec.Texts().join(u' ').toStdString();
        const auto doc = model.BuildDocument(model.Output(result, QString(), period));
        ASSERT_TRUE(doc);
        const QString text = doc->Text().toPlainText();
        EXPECT_TRUE(text.contains(PeriodsCaption(month, month, dm.Month().WorkDate))) << text.left(400).toStdString();
        std::map<QString, qint64> got;
        qint64 shownTotal = 0;
        int codeColumn = -1, debtColumn = -1;
        for (QTextTable* t : doc->Tables()) {
            for (int c = 0; c < t->columns(); ++c) {
                if (richdoc::CellText(t, 0, c) == u"Лицевой счет") codeColumn = c;
                if (richdoc::CellText(t, 0, c).startsWith(u"Долг")) debtColumn = c;
            }
            ASSERT_GE(codeColumn, 0);
            ASSERT_GE(debtColumn, 0);
            for (int r = 1; r < t->rows(); ++r) {
                const qint64 debt = Kopecks(richdoc::CellText(t, r, debtColumn).remove(u' '));
                // The results row: its first cells merged under "Итого" in place of a row number.
                if (richdoc::CellText(t, r, 0) == u"Итого") shownTotal = debt;
                else EXPECT_TRUE(got.emplace(richdoc::CellText(t, r, codeColumn), debt).second) << r;
            }
        }
        QStringList differ;
        for (const auto& [code, debt] : want)
            if (!got.count(code) || got.at(code) != debt)
                differ << QStringLiteral("%1: %2 shown, %3 owed").arg(code).arg(got.count(code) ? got.at(code) : -1).arg(debt);
        for (const auto& [code, debt] : got)
            if (!want.count(code)) differ << QStringLiteral("%1: %2 shown, owes nothing").arg(code).arg(debt);
        EXPECT_TRUE(differ.isEmpty()) << differ.size() << " accounts: " << differ.mid(0, 8).join(u"; ").toStdString();
        EXPECT_EQ(shownTotal, total);
    }
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join(u' ').toStdString();
}
