// The reports a fresh base ships, run on a house of three accounts: the payment documents come out as a PDF whose
// text pdftotext reads and whose every QR code zbarimg decodes to the account's payment string; the statement is a
// workbook whose cells LibreOffice reads; the turnover by service is a table built by the report's script.
#include "reports/report_runner.h"

#include "common/files_helpers.h"
#include "database/dm_fixture.h"
#include "platform/richdoc/writers.h"
#include "reports/document_window.h"
#include "reports/print_form.h"
#include "platform/tdatetime.h"
#include "shell/rve_work.h"
#include "zint_codes.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextTable>


namespace {

QString RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class ShippedReportsTest : public DmTest {
protected:
    ShippedReportsTest() : runner(dm) {
        QStandardPaths::setTestModeEnabled(true);
        shell.DatabaseName = QStringLiteral("shipped_") +
                             QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        shell.WorkDate = tdt::EncodeDate(2024, 3, 1);
        shell.UserId = 1;
        QDir(DatabaseWorkFolder()).removeRecursively();
        CreateWorkFolders();
        runner.Pump = nullptr;
        runner.Progress = nullptr;
        runner.ShowDocument = [this](const QString&, std::unique_ptr<richdoc::Document> doc, bool) { shown = std::move(doc); };
        runner.OpenFile = [](const QString&) { return true; };
        FormRveWork().DrawBarCode = DrawShippedCode;
        Sql({"update `constant` set `value`='ООО «УК Тест»' where `alias`='name'",
             "update `constant` set `value`='7701234567' where `alias`='inn'",
             "update `constant` set `value`='770101001' where `alias`='kpp'",
             "update `constant` set `value`='40702810900000012345' where `alias`='rs'",
             "update `constant` set `value`='ПАО Банк' where `alias`='bank'",
             "update `constant` set `value`='044525999' where `alias`='bik'",
             "update `constant` set `value`='30101810400000000999' where `alias`='ks'",
             "insert into `houses` (`id`, `street`, `home`) values (5, 'ул. Ленина', 12)",
             "insert into `accounts` (`id`, `code`, `last_name`, `first_name`, `middle_name`, `addres`, `flat`) values "
             "(11, '0000000011', 'Иванов', 'Иван', 'Иванович', 5, 2), (12, '0000000012', 'Петрова', 'Анна', '', 5, 1), "
             "(13, '0000000013', 'Сидоров', 'Петр', '', 5, 3)",
             "insert into `reg_accounts` (`idowner`, `date`, `balance`) values (11, '202403', -1234.56), "
             "(12, '202403', 100), (13, '202403', -0.5)"});
    }
    ~ShippedReportsTest() override {
        FormRveWork().DrawBarCode = nullptr;
        QDir(DatabaseWorkFolder()).removeRecursively();
    }

    bool Run(const QString& alias, const QString& account) {
        TExecute exec;
        exec.ObjectAlias = alias;
        exec.Dialog = QStringLiteral("no");
        return runner.RunReport(exec, account, QString(), 5);
    }

    static QString Payment(const char* code, const char* name, const char* address, const char* sum) {
        return QStringLiteral("ST00012|Name=ООО «УК Тест»|PersonalAcc=40702810900000012345|BankName=ПАО Банк|"
                              "BIC=044525999|CorrespAcc=30101810400000000999|PayeeINN=7701234567|KPP=770101001|"
                              "persAcc=%1|lastName=%2|payerAddress=%3|Purpose=Оплата ЖКУ за Март 2024|"
                              "paymPeriod=032024|Sum=%4")
            .arg(QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(address), QString::fromUtf8(sum));
    }

    TReportRunner runner;
    std::unique_ptr<richdoc::Document> shown;
    QTemporaryDir out;
};

}  // namespace

TEST_F(ShippedReportsTest, PaymentDocumentsOfAHouseCarryQrCodesOfTheirPaymentStrings) {
    ASSERT_TRUE(Run(QStringLiteral("receipts"), QStringLiteral("0000000011")));
    ASSERT_EQ(runner.PassesMade, 3);
    ASSERT_TRUE(shown);
    const QString pdf = qEnvironmentVariableIsSet("KEEP_PDF") ? qEnvironmentVariable("KEEP_PDF") : out.filePath(QStringLiteral("receipts.pdf"));
    ASSERT_TRUE(richdoc::WritePdf(*shown, pdf));

    const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("ПЛАТЕЖНЫЙ ДОКУМЕНТ"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("0000000011")));
    EXPECT_TRUE(text.contains(QStringLiteral("Иванов Иван Иванович")));
    EXPECT_TRUE(text.contains(QStringLiteral("1 234.56")));
    EXPECT_TRUE(text.contains(QStringLiteral("ИНН 7701234567")));
    EXPECT_FALSE(text.contains(QStringLiteral("КодОплаты")));
    // Two documents a page: three accounts on two pages.
    EXPECT_EQ(RunTool(QStringLiteral("pdfinfo"), {pdf}).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b"))), true);

    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"), pdf,
                                         out.filePath(QStringLiteral("page"))});
    QStringList decoded;
    for (const QString& page : QDir(out.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name)) {
        const QString found = RunTool(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"),
                                                                  QStringLiteral("-Sdisable"), QStringLiteral("-Sqrcode.enable"),
                                                                  out.filePath(page)});
        for (const QString& line : found.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) decoded << line;
    }
    decoded.sort();
    EXPECT_EQ(decoded, (QStringList{Payment("0000000011", "Иванов", "ул. Ленина, д. 12, кв. 2", "123456"),
                                    Payment("0000000012", "Петрова", "ул. Ленина, д. 12, кв. 1", "0"),
                                    Payment("0000000013", "Сидоров", "ул. Ленина, д. 12, кв. 3", "50")}));
}

TEST_F(ShippedReportsTest, TheStatementOpensInLibreOfficeWithItsCells) {
    ASSERT_TRUE(Run(QStringLiteral("statement"), QStringLiteral("0000000011")));
    ASSERT_FALSE(runner.SavedFile.isEmpty());
    auto book = xlsx::Workbook::Open(runner.SavedFile);
    xlsx::Worksheet* s = book->Sheet(0);
    EXPECT_EQ(s->Value(0, 1).text, QStringLiteral("Счет 0000000011"));
    EXPECT_EQ(s->Value(2, 0).text, QStringLiteral("-1234.56"));
    ASSERT_TRUE(xlsx::LibreOfficeAvailable());
    const QString csv = xlsx::ConvertWithLibreOffice(runner.SavedFile, QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"), out.path());
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Март 2024,Счет 0000000011,Иванов Иван Иванович"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Сальдо на начало,Начислено,Перерасчет,Оплачено,Сальдо на конец")));
    EXPECT_TRUE(text.contains(QStringLiteral("-1234.56,,,,-1234.56"))) << text.toStdString();
}

TEST_F(ShippedReportsTest, TheTurnoverIsATableByService) {
    ASSERT_TRUE(Run(QStringLiteral("turnover"), QStringLiteral("0000000011")));
    ASSERT_TRUE(shown);
    const QList<QTextTable*> tables = shown->Tables();
    ASSERT_EQ(tables.size(), 1);
    EXPECT_EQ(richdoc::CellText(tables[0], 0, 0), QStringLiteral("Услуга"));
    EXPECT_EQ(richdoc::CellText(tables[0], tables[0]->rows() - 1, 0), QStringLiteral("Итого"));
    EXPECT_TRUE(shown->Text().toPlainText().contains(QStringLiteral("Лицевой счет 0000000011, Иванов Иван")));
    // The document as the document window shows it.
    TPrintForm* window = OpenDocumentWindow(QStringLiteral("Оборотная ведомость"), std::move(shown), true);
    window->resize(900, 600);
    window->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/turnover_window.png"));
    delete window;
}
