// The statements of the bar-code definitions window as text: what is bound, what is written out.
#include "reports/barcode_model.h"

#include <gtest/gtest.h>

TEST(BarCodeStatements, UpdateAndInsertTexts) {
    TInfoBarCode d;
    d.Name = QStringLiteral("Счёт");
    d.Type = QStringLiteral("Code 25 Interleaved ");
    d.ShowText = QStringLiteral("bcoCode");
    d.Top = 1, d.Left = 2, d.Height = 50, d.Angle = 90, d.Ratio = 2.5, d.Modul = 2, d.CS = true;
    d.CSMethod = QStringLiteral("csmModulo10");
    const BarCodeStatement u = BarCodeUpdate1D(5, d, QStringLiteral("0123"), 140, QStringLiteral("2024-05-01 10:00:00"), 3);
    EXPECT_EQ(u.Lines.join(QLatin1Char('\n')),
              QStringLiteral("UPDATE `barcode` SET \n`name`=:name\n,`type`=:type\n,`text`=:text\n,`showtext`='bcoCode'\n"
                             ",`top`=1\n,`left`=2\n,`height`=50\n,`width`=140\n,`angle`=90\n,`ratio`=2.5\n,`modul`=2\n"
                             ",`cs`='1'\n,`cs_method`='csmModulo10'\n,`date_upd`=\"2024-05-01 10:00:00\"\n,`author`=3\n"
                             "WHERE (`Id`=5)"));
    EXPECT_EQ(u.Params.value(QStringLiteral("type")).toString(), QStringLiteral("Code 25 Interleaved "));
    EXPECT_EQ(u.Params.value(QStringLiteral("text")).toString(), QStringLiteral("0123"));

    // A choice that is not one of the window's own never reaches the statement.
    d.ShowText = QStringLiteral("x'); drop table `barcode`; --");
    d.CSMethod = QStringLiteral("?");
    const QString lines = BarCodeInsert1D(d, QStringLiteral("0123"), 140, QStringLiteral("2024-05-01 10:00:00"), 3)
                              .Lines.join(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("\n,'bcoNone'\n")));
    EXPECT_TRUE(lines.contains(QStringLiteral("\n,'csmNone'\n")));
    EXPECT_FALSE(lines.contains(QStringLiteral("drop")));

    EXPECT_EQ(BarCodeInsert2D(QStringLiteral("2024-05-01 10:00:00"), 3).Lines.join(QString()),
              QStringLiteral("INSERT into `barcode` (`name`, `dimension`, `type`, `text`, `top`, `left`, `height`, "
                             "`width`, `cs_method`,`error`,date_ins, author)  VALUES ('New 2D barcode','2D','QR-code',"
                             "'Test is a two-dimensional barcode',4,4,150,150,'Auto',1,'2024-05-01 10:00:00',3 )"));
}

TEST(BarCodeSample, IsCutForEanAndTheTwoDigitSupplement) {
    using barcode::Symbology;
    const QString sample = QStringLiteral("012345678901234");
    EXPECT_EQ(CutBarCodeSample(Symbology::Ean13, sample), QStringLiteral("0123456789012"));
    EXPECT_EQ(CutBarCodeSample(Symbology::Ean8, sample), QStringLiteral("01234567"));
    EXPECT_EQ(CutBarCodeSample(Symbology::UpcSupp2, sample), QStringLiteral("0123456789"));
    EXPECT_EQ(CutBarCodeSample(Symbology::Code128B, sample), sample);
    EXPECT_EQ(BarCodeSampleCaption(QStringLiteral("0123")), QStringLiteral("Образец штрих-кода (4)"));
}
