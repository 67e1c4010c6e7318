// A receipt assembled by the rich-text work form with the program's bar-code drawing: the account's bar code and
// the payment QR code in place of their placeholders, read back by zbarimg; an advertising block switched off for
// receipts takes its placeholder away and puts nothing.
#include "barcode_decode.h"
#include "barcode_fixture.h"

#include "common/report_desc.h"
#include "platform/codepage.h"
#include "platform/richdoc/container.h"
#include "platform/richdoc/pictures.h"
#include "shell/rve_work.h"

namespace {

TInfoColumn Column(const QString& name, const QString& type, int barCode = 0) {
    TInfoColumn c;
    c.Name = name;
    c.Type = type;
    c.NumberBarCode = barCode;
    return c;
}

}  // namespace

TEST_F(BarCodeDbTest, AReceiptCarriesItsCodesAndOnlyTheBlocksShownOnReceipts) {
    richdoc::Document block;
    block.AddParagraph(QStringLiteral("Оплачивайте вовремя!"), 0, 0);
    sql::Query q(db.Conn());
    q.Add(QStringLiteral("insert into `template` (`type`,`alias`,`name`,`template`,`enable`) values "
                         "('Recl','Info-1','Вовремя',:b,1),('Recl','Info-2','Летняя',:b,0)"));
    q.Bind(QStringLiteral("b"), richdoc::SaveContainer(block));
    q.Exec();
    // The definitions a fresh base ships make way for the fixture's own.
    Sql({QStringLiteral("delete from `barcode`")});
    Sql({QStringLiteral("insert into `barcode` (`name`,`dimension`,`type`,`height`,`modul`,`cs_method`,`top`) values "
                        "('Счёт','1D','Code128B',50,2,'csmNone',0),('Оплата','2D','QR-code',120,0,'Windows-1251',4)")});
    dm.InitBarCodes();

    TFormRveWork rve;
    rve.DataModule = &dm;
    rve.DrawBarCode = [this](int number, const QString& value, richdoc::Document& into, int paraNo) {
        dm.CreateBarCode(number, value, into, paraNo);
    };
    richdoc::Document& receipt = rve.Work;
    for (const char* line : {"Лицевой счёт ACC", "QRPAY", "ADV1", "ADV2"})
        receipt.AddParagraph(QString::fromUtf8(line), 0, 0);

    EXPECT_EQ(rve.FillField(nullptr, receipt, QStringLiteral("000123"), Column(QStringLiteral("ACC"), "C", 1)), 1);
    const QString payment = QStringLiteral("ST00011|Name=ТСЖ № 5|PersonalAcc=000123|Sum=152350");
    EXPECT_EQ(rve.FillField(nullptr, receipt, payment, Column(QStringLiteral("QRPAY"), "C", 2)), 1);
    EXPECT_EQ(rve.FillField(nullptr, receipt, QStringLiteral("Info-1"), Column(QStringLiteral("ADV1"), "G")), 1);
    EXPECT_EQ(rve.FillField(nullptr, receipt, QStringLiteral("Info-2"), Column(QStringLiteral("ADV2"), "G")), 1);

    const QString text = receipt.Text().toPlainText();
    EXPECT_EQ(text.count(QStringLiteral("Оплачивайте вовремя!")), 1);
    EXPECT_FALSE(text.contains(QStringLiteral("ADV")));
    const auto pictures = richdoc::Pictures(receipt.Text()).values();
    ASSERT_EQ(pictures.size(), 2);
    QStringList read;
    for (const QImage& p : pictures) {
        QString log;
        read.append(QString::fromLatin1(DecodeSymbol(p, &log).toHex()));
    }
    EXPECT_TRUE(read.contains(QString::fromLatin1(QByteArray("000123").toHex())));
    EXPECT_TRUE(read.contains(QString::fromLatin1(codepage::ToCp1251(payment).toHex())));
    EXPECT_TRUE(messages.boxes.empty());
}
