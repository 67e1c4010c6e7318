// The statements of the bar-code definitions window: every value bound.
#include "reports/barcode_model.h"

#include <gtest/gtest.h>

// Fixes the exact SQL text and the bound values separately, so a value that slips into the text
// fails the first comparison and a wrong or missing binding fails the second.
TEST(BarCodeStatements, EveryValueIsBound) {
    TInfoBarCode d;
    d.Name = QStringLiteral("Счёт");
    d.Type = QStringLiteral("Code 25 Interleaved ");
    d.ShowText = QStringLiteral("bcoCode");
    d.Top = 1, d.Left = 2, d.Height = 50, d.Angle = 90, d.Ratio = 2.5, d.Modul = 2, d.CS = true;
    d.CSMethod = QStringLiteral("csmModulo10");
    // The id 5, sample text, width 140, time and author 3 are passed beside the definition.
    const BarCodeStatement u = BarCodeUpdate1D(5, d, QStringLiteral("0123"), 140, QStringLiteral("2024-05-01 10:00:00"), 3);
    EXPECT_EQ(u.Lines.join(QLatin1Char('\n')),
              QStringLiteral("UPDATE `barcode` SET \n`name`=:name\n,`type`=:type\n,`text`=:text\n,`showtext`=:showtext\n"
                             ",`top`=:top\n,`left`=:left\n,`height`=:height\n,`width`=:width\n,`angle`=:angle\n"
                             ",`ratio`=:ratio\n,`modul`=:modul\n,`cs`=:cs\n,`cs_method`=:cs_method\n,`date_upd`=:now\n"
                             ",`author`=:author\nWHERE (`Id`=:id)"));
    // The type keeps its trailing blank, and the check mark true is bound as the string "1", not
    // as a number.
    const QVariantMap expected{{"name", QStringLiteral("Счёт")}, {"type", QStringLiteral("Code 25 Interleaved ")},
                               {"text", "0123"}, {"showtext", "bcoCode"}, {"top", 1}, {"left", 2}, {"height", 50},
                               {"width", 140}, {"angle", 90}, {"ratio", 2.5}, {"modul", 2}, {"cs", "1"},
                               {"cs_method", "csmModulo10"}, {"now", "2024-05-01 10:00:00"}, {"author", 3}, {"id", 5}};
    EXPECT_EQ(u.Params, expected);

    // A choice that is not one of the window's own is written as the first entry.
    d.ShowText = QStringLiteral("x'); drop table `barcode`; --");
    d.CSMethod = QStringLiteral("?");
    const BarCodeStatement i = BarCodeInsert1D(d, QStringLiteral("0123"), 140, QStringLiteral("2024-05-01 10:00:00"), 3);
    EXPECT_EQ(i.Params.value("showtext").toString(), "bcoNone");
    EXPECT_EQ(i.Params.value("cs_method").toString(), "csmNone");
    // Counting colons works because the time is bound: written into the text, 10:00:00 would add
    // two. A placeholder used twice would also upset the count.
    EXPECT_EQ(i.Lines.join(QString()).count(QLatin1Char(':')), i.Params.size());  // one parameter a value

    // Here the settings are fixed literals and just the time and author are bound; the window test
    // for new definitions expects the same literals in the stored row.
    EXPECT_EQ(BarCodeInsert2D(QStringLiteral("2024-05-01 10:00:00"), 3).Lines.join(QString()),
              QStringLiteral("INSERT into `barcode` (`name`, `dimension`, `type`, `text`, `top`, `left`, `height`, "
                             "`width`, `cs_method`,`error`,date_ins, author)  VALUES ('New 2D barcode','2D','QR-code',"
                             "'Test is a two-dimensional barcode',4,4,150,150,'Auto',1,:now,:author )"));
}

TEST(BarCodeSample, IsCutForEanAndTheTwoDigitSupplement) {
    using barcode::Symbology;
    // Fifteen digits, longer than the longest cut below, so each cut shows: EAN-13 keeps the first
    // 13 and EAN-8 the first 8.
    const QString sample = QStringLiteral("012345678901234");
    EXPECT_EQ(CutBarCodeSample(Symbology::Ean13, sample), QStringLiteral("0123456789012"));
    EXPECT_EQ(CutBarCodeSample(Symbology::Ean8, sample), QStringLiteral("01234567"));
    // The supplement's sample is cut to ten characters, not to two.
    EXPECT_EQ(CutBarCodeSample(Symbology::UpcSupp2, sample), QStringLiteral("0123456789"));
    EXPECT_EQ(CutBarCodeSample(Symbology::Code128B, sample), sample);
    // The number in brackets is the sample's length: "0123" gives 4.
    EXPECT_EQ(BarCodeSampleCaption(QStringLiteral("0123")), QStringLiteral("Образец штрих-кода (4)"));
}
