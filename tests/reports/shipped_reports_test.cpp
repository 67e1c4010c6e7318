// The reports a fresh base ships, run on a house of three accounts: the payment documents come out as a PDF whose
// text pdftotext reads and whose codes are drawn, not pictures; its pages rendered at 150 and 300 dpi (and the
// 300 dpi page blurred and turned a little, as a phone sees paper) give every QR code and bar code back to
// zbarimg, the QR payload field by field as the base holds it; the same for the DOCX of a receipt through
// LibreOffice; the statement is a workbook whose cells LibreOffice reads; the turnover by service is a table built
// by the report's script.
#include "reports/report_runner.h"

#include "common/files_helpers.h"
#include "database/dm_fixture.h"
#include "support/author.h"
#include "platform/richdoc/pictures.h"
#include "platform/richdoc/writers.h"
#include "reports/document_window.h"
#include "platform/tdatetime.h"
#include "shell/rve_work.h"
#include "platform/xlsx/workbook.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QStringDecoder>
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
        SetDatabaseName(dm, QStringLiteral("shipped_") +
                             QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        dm.SetWorkDate(tdt::EncodeDate(2024, 3, 1));
        SetAuthorId(dm, 1);
        QDir(DatabaseWorkFolder()).removeRecursively();
        CreateWorkFolders();
        runner.Pump = nullptr;
        runner.Progress = nullptr;
        runner.ShowDocument = [this](const QString& caption, std::unique_ptr<richdoc::Document> doc, bool) {
            shownCaption = caption;
            shown = std::move(doc);
        };
        runner.OpenFile = [](const QString&) { return true; };
        // The codes as the program draws them: the definitions the fresh base ships.
        dm.InitBarCodes();
        FormRveWork().DrawBarCode = [this](int number, const QString& value, richdoc::Document& into, int paraNo) {
            dm.CreateBarCode(number, value, into, paraNo);
        };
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
        return runner.RunReport(exec, account, std::nullopt, 5);
    }

    // The value of a query's first field.
    QString Value(const QString& query) {
        auto ds = dm.OpenRead({query});
        return ds->IsEmpty() ? QString() : ds->AsString(0);
    }
    QString Constant(const char* alias) {
        return Value(QStringLiteral("select `value` from `constant` where `alias`='%1'").arg(QLatin1String(alias)));
    }

    // The payment string an account's receipt of March 2024 carries, field by field, from the base: the payee from
    // the constants, the payer from the account and its house, the sum from its debt in kopecks.
    QMap<QString, QString> ExpectedPayment(const QString& code) {
        const QString id = Value(QStringLiteral("select `id` from `accounts` where `code`='%1'").arg(code));
        const double balance =
            Value(QStringLiteral("select `balance` from `reg_accounts` where `idowner`=%1 and `date`='202403'").arg(id))
                .toDouble();
        const QString street = Value(QStringLiteral("select h.`street` from `houses` h join `accounts` a on "
                                                    "a.`addres`=h.`id` where a.`id`=%1").arg(id));
        const QString home = Value(QStringLiteral("select h.`home` from `houses` h join `accounts` a on "
                                                  "a.`addres`=h.`id` where a.`id`=%1").arg(id));
        const QString flat = Value(QStringLiteral("select `flat` from `accounts` where `id`=%1").arg(id));
        return {{"Name", Constant("name")},
                {"PersonalAcc", Constant("rs")},
                {"BankName", Constant("bank")},
                {"BIC", Constant("bik")},
                {"CorrespAcc", Constant("ks")},
                {"PayeeINN", Constant("inn")},
                {"KPP", Constant("kpp")},
                {"Sum", QString::number(qMax<qint64>(0, qRound64(-balance * 100)))},
                {"Purpose", QStringLiteral("Оплата ЖКУ за Март 2024")},
                {"persAcc", code},
                {"lastName", Value(QStringLiteral("select `last_name` from `accounts` where `id`=%1").arg(id))},
                {"payerAddress", street + QStringLiteral(", д. ") + home + QStringLiteral(", кв. ") + flat},
                {"paymPeriod", QStringLiteral("032024")}};
    }

    // Checks a QR payload as the bytes zbarimg read: the header "ST0001" with the encoding digit of its bytes (2,
    // UTF-8) and every field as the base gives it. The account code it carries.
    QString CheckPayment(const QByteArray& bytes, const std::string& where) {
        EXPECT_TRUE(bytes.startsWith("ST00012|")) << where << ": " << bytes.toStdString();
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(bytes);
        EXPECT_FALSE(utf8.hasError()) << where << ": the header says UTF-8, the bytes are not";
        QMap<QString, QString> fields;
        const QStringList parts = text.split(QLatin1Char('|'));
        for (const QString& part : parts.mid(1)) fields.insert(part.section(QLatin1Char('='), 0, 0), part.section(QLatin1Char('='), 1));
        EXPECT_EQ(fields.size(), parts.size() - 1) << where << ": a field given twice";
        const QString code = fields.value(QStringLiteral("persAcc"));
        const QMap<QString, QString> expected = ExpectedPayment(code);
        for (auto it = expected.begin(); it != expected.end(); ++it)
            EXPECT_EQ(fields.value(it.key()), it.value()) << where << ": field " << it.key().toStdString();
        return code;
    }

    // Every code zbarimg reads in a picture: QR payloads as their bytes, bar codes as their text, by kind.
    struct Codes {
        QList<QByteArray> qr;
        QStringList linear;
    };
    static QByteArray Zbar(const QStringList& args) {
        QProcess p;
        p.start(QStringLiteral("zbarimg"), QStringList{QStringLiteral("-q"), QStringLiteral("--raw"),
                                                       QStringLiteral("-Sdisable")} + args);
        p.waitForFinished(120000);
        return p.readAllStandardOutput();
    }
    static Codes Read(const QString& picture) {
        Codes codes;
        // The QR codes' bytes as they are (zbarimg writes them one after the other): each payload starts with its
        // header.
        const QByteArray qr = Zbar({QStringLiteral("-Sqrcode.enable"), QStringLiteral("-Sbinary"), picture});
        for (qsizetype at = qr.indexOf("ST0001"); at >= 0;) {
            const qsizetype next = qr.indexOf("ST0001", at + 1);
            codes.qr << qr.mid(at, next < 0 ? -1 : next - at).trimmed();
            at = next;
        }
        const QByteArray linear = Zbar({QStringLiteral("-Scode128.enable"), picture});
        for (const QByteArray& line : linear.split('\n'))
            if (!line.isEmpty()) codes.linear << QString::fromLatin1(line);
        return codes;
    }

    // Renders a PDF at 150 and 300 dpi, and the 300 dpi pages blurred and turned by 2 degrees, and reads every
    // page: each must give the QR code and the bar code of each of its receipts; together the account codes.
    void ExpectCodesRead(const QString& pdf, const QStringList& accounts) {
        QTemporaryDir pages;
        struct Look {
            const char* name;
            int dpi;
            bool phone;
        };
        for (const Look look : {Look{"150 dpi", 150, false}, Look{"300 dpi", 300, false}, Look{"300 dpi as a phone sees it", 300, true}}) {
            const QString prefix = pages.filePath(QStringLiteral("p%1%2").arg(look.dpi).arg(look.phone));
            RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(look.dpi), QStringLiteral("-png"), pdf, prefix});
            QStringList qrAccounts, barAccounts;
            const QStringList files = QDir(pages.path()).entryList(
                {QFileInfo(prefix).fileName() + QStringLiteral("-*.png")}, QDir::Files, QDir::Name);
            ASSERT_FALSE(files.isEmpty()) << look.name;
            for (const QString& file : files) {
                QString page = pages.filePath(file);
                if (look.phone) {
                    const QString seen = page + QStringLiteral(".phone.png");
                    RunTool(QStringLiteral("convert"), {page, QStringLiteral("-blur"), QStringLiteral("0x1"),
                                                        QStringLiteral("-background"), QStringLiteral("white"),
                                                        QStringLiteral("-rotate"), QStringLiteral("2"), seen});
                    page = seen;
                }
                const Codes codes = Read(page);
                for (const QByteArray& qr : codes.qr)
                    qrAccounts << CheckPayment(qr, std::string(look.name) + " " + file.toStdString());
                barAccounts << codes.linear;
            }
            qrAccounts.sort();
            barAccounts.sort();
            EXPECT_EQ(qrAccounts, accounts) << look.name;
            EXPECT_EQ(barAccounts, accounts) << look.name;
        }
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
    QString shownCaption;
    QTemporaryDir out;
};

}  // namespace

TEST_F(ShippedReportsTest, PaymentDocumentsOfAHouseCarryQrCodesOfTheirPaymentStrings) {
    ASSERT_TRUE(Run(QStringLiteral("receipts"), QStringLiteral("0000000011")));
    ASSERT_EQ(runner.PassesMade, 3);
    ASSERT_TRUE(shown);
    // The window is named after the house, not after the holder of the last account printed.
    EXPECT_EQ(shownCaption, QStringLiteral("Платежные документы по дому: ул. Ленина, 12"));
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

    // The codes are drawn in the PDF, not put there as pictures (a JPEG would smear their modules).
    const QString images = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    EXPECT_FALSE(images.contains(QStringLiteral("jpeg"))) << images.toStdString();
    EXPECT_EQ(images.trimmed().split(QLatin1Char('\n')).size(), 2) << images.toStdString();  // the heading only
    // The shipped QR code is at least 30 mm wide: 150 pixels at 96 per inch.
    for (const QImage& picture : richdoc::Pictures(shown->Text()))
        EXPECT_GE(picture.width() / (picture.dotsPerMeterX() / 1000.0), 30.0);

    const QStringList accounts{QStringLiteral("0000000011"), QStringLiteral("0000000012"), QStringLiteral("0000000013")};
    ExpectCodesRead(pdf, accounts);
    EXPECT_TRUE(rec.boxes.empty());
    // The payment string as the report builds it, for one account as a whole.
    EXPECT_EQ(runner.ValueTexts.back(), Payment("0000000013", "Сидоров", "ул. Ленина, д. 12, кв. 3", "50"));
}

TEST_F(ShippedReportsTest, AReceiptInDocxReadsThroughLibreOffice) {
    ASSERT_TRUE(Run(QStringLiteral("receipt"), QStringLiteral("0000000011")));
    ASSERT_TRUE(shown);
    const QString pdf = out.filePath(QStringLiteral("receipt.pdf"));
    ASSERT_TRUE(richdoc::WritePdf(*shown, pdf));
    ExpectCodesRead(pdf, {QStringLiteral("0000000011")});

    const QString docx = out.filePath(QStringLiteral("receipt.docx"));
    ASSERT_TRUE(richdoc::WriteDocxFile(*shown, docx));
    ASSERT_TRUE(xlsx::LibreOfficeAvailable());
    QTemporaryDir converted;
    const QString office = xlsx::ConvertWithLibreOffice(docx, QStringLiteral("pdf"), converted.path());
    ExpectCodesRead(office, {QStringLiteral("0000000011")});
}

TEST_F(ShippedReportsTest, ACodeTooSmallToReadIsToldOnceARun) {
    Sql({"update `barcode` set `height`=40 where `dimension`='2D'"});
    dm.InitBarCodes();
    ASSERT_TRUE(Run(QStringLiteral("receipts"), QStringLiteral("0000000011")));
    ASSERT_EQ(runner.PassesMade, 3);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.contains(QStringLiteral("\"Оплата по QR-коду\""))) << rec.boxes[0].text.toStdString();
    // It is drawn all the same, at the size asked for.
    for (const QImage& picture : richdoc::Pictures(shown->Text())) {
        if (picture.width() == picture.height()) {
            EXPECT_NEAR(picture.width() / (picture.dotsPerMeterX() * 0.0254), 40 / 96.0, 0.01);
        }
    }
}

TEST_F(ShippedReportsTest, TheStatementOpensInLibreOfficeWithItsCells) {
    ASSERT_TRUE(Run(QStringLiteral("statement"), QStringLiteral("0000000011")));
    ASSERT_FALSE(runner.SavedFile.isEmpty());
    auto book = xlsx::Workbook::Open(runner.SavedFile);
    xlsx::Worksheet* s = book->Sheet(0);
    EXPECT_EQ(s->Value(0, 1).text, QStringLiteral("Счет 0000000011"));
    EXPECT_EQ(s->Value(2, 0).kind, xlsx::CellKind::Number);  // amounts are numbers the sheet computes with
    EXPECT_DOUBLE_EQ(s->Value(2, 0).number, -1234.56);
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
    window->grab().save(QDir::temp().filePath(QStringLiteral("turnover_window.png")));
    delete window;
}
