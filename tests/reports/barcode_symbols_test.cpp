// Bar codes and QR codes drawn from definitions: the names of the definition's columns, the bytes each QR
// encoding writes, the QR picture's whole-pixel size, the linear pictures with their options, and every symbol
// read back by zbarimg to exactly what it should carry.
#include "barcode_decode.h"

#include "database/barcodes.h"
#include "platform/barcode/barcode.h"
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <QPainter>

using namespace barcode;

namespace {

TInfoBarCode Qr(int encoding, int size = 150, int quietZone = 4, int level = 0) {
    TInfoBarCode d;
    d.Name = QStringLiteral("Оплата QR");
    d.Dimension = QStringLiteral("2D");
    d.Type = QStringLiteral("QR-code");
    d.CSMethod = QrEncodingNames().value(encoding, QStringLiteral("Auto"));
    d.Height = size;
    d.Top = d.Left = quietZone;
    d.Error = level;
    return d;
}

TInfoBarCode Linear(const QString& type, int modul = 2, int height = 60) {
    TInfoBarCode d;
    d.Name = QStringLiteral("Лицевой счёт");
    d.Dimension = QStringLiteral("1D");
    d.Type = type;
    d.Modul = modul;
    d.Height = height;
    d.Ratio = 2;
    d.ShowText = QStringLiteral("bcoNone");
    d.CSMethod = QStringLiteral("csmNone");
    return d;
}

QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

}  // namespace

TEST(BarCodeNames, AreComparedExactlyAndUnknownNamesTakeTheFirstEntry) {
    EXPECT_EQ(BarCodeType(QStringLiteral("Code39")), Symbology::Code39);
    EXPECT_EQ(BarCodeType(QStringLiteral("UPC Supp5")), Symbology::UpcSupp5);
    EXPECT_EQ(BarCodeType(QStringLiteral("Code 25 Matrix")), Symbology::Code25Matrix);
    // The list of the bar-code window offers Interleaved with a trailing blank: an unknown name, the same code.
    EXPECT_EQ(BarCodeType(QStringLiteral("Code 25 Interleaved ")), Symbology::Code25Interleaved);
    EXPECT_EQ(BarCodeType(QStringLiteral("code39")), Symbology::Code25Interleaved);
    EXPECT_EQ(BarCodeType(QString()), Symbology::Code25Interleaved);

    EXPECT_EQ(BarCodeShowText(QStringLiteral("bcoBoth")), TextUnderBars::Both);
    EXPECT_EQ(BarCodeShowText(QStringLiteral("bcoTyp")), TextUnderBars::Type);
    EXPECT_EQ(BarCodeShowText(QStringLiteral("BCOCODE")), TextUnderBars::None);
    EXPECT_EQ(BarCodeKC(QStringLiteral("csmModulo10")), CheckDigit::Modulo10);
    EXPECT_EQ(BarCodeKC(QStringLiteral("Modulo10 ")), CheckDigit::None);

    EXPECT_EQ(ShowEncoding(QStringLiteral("Auto")), 0);
    EXPECT_EQ(ShowEncoding(QStringLiteral("UTF-8 without BOM")), 4);
    EXPECT_EQ(ShowEncoding(QStringLiteral("URL encoding")), 6);
    EXPECT_EQ(ShowEncoding(QStringLiteral("Windows-1251")), 7);
    EXPECT_EQ(ShowEncoding(QStringLiteral("windows-1251")), 0);
    EXPECT_EQ(ShowEncoding(QStringLiteral("KOI8-R")), 0);
}

TEST(QrContent, EachEncodingWritesItsOwnBytes) {
    struct Case {
        int encoding;
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QrUrlEncoding, QStringLiteral("ab://c d"), "ab://c+d"},
        {QrUrlEncoding, QStringLiteral("100%"), "100%25"},
        {QrUrlEncoding, QStringLiteral("ж"), "%D0%B6"},
        {QrUrlEncoding, QStringLiteral("https://pay.example/?n=Ян К&v=1~"), "https://pay.example/?n=%D0%AF%D0%BD+%D0%9A&v=1~"},
        {QrUrlEncoding, QStringLiteral("a b://c d"), "a b://c+d"},  // all up to the first "://" stays as it is
        {QrWindows1251, QStringLiteral("№ 5"), Hex("b92035")},
        {QrWindows1251, QStringLiteral("Ж\u4E2DЁ"), Hex("c6a8")},             // a character Windows-1251 lacks is dropped
        {QrWindows1251, QStringLiteral("caf\u00e9 \u00a0"), Hex("6361663f20a0")},  // below 256 and not in it: "?"
        {QrUtf8WithoutBom, QStringLiteral("Ж"), Hex("d096")},
        {QrUtf8WithBom, QStringLiteral("Ж"), Hex("efbbbfd096")},
        {QrIso88591, QStringLiteral("caf\u00e9 Ж"), Hex("636166e9203f")},
        {QrAuto, QStringLiteral("caf\u00e9"), Hex("636166e9")},
        {QrAuto, QStringLiteral("Жук"), QStringLiteral("Жук").toUtf8()},
        {QrNumeric, QStringLiteral("0123"), "0123"},
        {QrAlphanumeric, QStringLiteral("AB-1 $"), "AB-1 $"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_EQ(QrContentBytes(c.text, c.encoding, &error).toHex(), c.bytes.toHex()) << c.text.toStdString();
        EXPECT_TRUE(error.isEmpty());
    }
    QString error;
    EXPECT_TRUE(QrContentBytes(QStringLiteral("12a"), QrNumeric, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QrContentBytes(QStringLiteral("abc"), QrAlphanumeric, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

TEST(QrPicture, EveryEncodingIsReadBackToItsExactBytes) {
    const QString payment = QStringLiteral("ST00012|Name=ООО «Управляющая компания № 1»|PersonalAcc=40702810900000001234|Sum=152350");
    struct Case {
        int encoding;
        QString text;
        QByteArray expected;
    } cases[] = {
        {QrAuto, QStringLiteral("0123456789"), "0123456789"},
        {QrAuto, QStringLiteral("Квитанция 05.2024"), QStringLiteral("Квитанция 05.2024").toUtf8()},
        {QrNumeric, QStringLiteral("40702810900000001234"), "40702810900000001234"},
        {QrAlphanumeric, QStringLiteral("LS 000123-45"), "LS 000123-45"},
        {QrIso88591, QStringLiteral("Caf\u00e9 \u00d8"), Hex("436166e920d8")},
        {QrUtf8WithoutBom, payment, payment.toUtf8()},
        {QrUtf8WithBom, payment, QByteArrayLiteral("\xEF\xBB\xBF") + payment.toUtf8()},
        {QrUrlEncoding, QStringLiteral("https://pay.example/q?acc=000123&fio=Иванов И.И."),
         "https://pay.example/q?acc=000123&fio=%D0%98%D0%B2%D0%B0%D0%BD%D0%BE%D0%B2+%D0%98.%D0%98."},
        {QrWindows1251, payment + QStringLiteral(" \u4E2D"), codepage::ToCp1251(payment + QStringLiteral(" "))},
    };
    for (const Case& c : cases) {
        for (int level : {0, 3}) {
            QString error, log;
            const QImage picture = CreateBarCode2D(Qr(c.encoding, 300, 4, level), c.text, nullptr, &error);
            ASSERT_FALSE(picture.isNull()) << error.toStdString();
            EXPECT_EQ(DecodeSymbol(picture, &log).toHex(), c.expected.toHex())
                << "encoding " << c.encoding << " level " << level << ": " << log.toStdString();
        }
    }
}

TEST(QrPicture, KeepsItsSizeWithWholePixelModulesAndAQuietZone) {
    struct Case {
        int height, quietZone;
        int columns, size;
        bool tooSmall;
    } cases[] = {
        {150, 4, 29, 150, false},  // 21 modules of version 1 and 4 on each side, in the 150 pixels given
        {20, 4, 29, 20, true},     // 0.18 mm a module: kept, and too small to read from paper
        {0, 4, 29, 29, false},     // no size given: one pixel (0.26 mm) a module
        {150, 0, 29, 150, false},  // the quiet zone is never below the 4 modules QR asks for
        {150, 8, 37, 150, false},
        {150, 101, 29, 150, false},  // a quiet zone beyond 100 is 4
        {150, -1, 29, 150, false},
    };
    for (const Case& c : cases) {
        TBarCodeMetrics m;
        const richdoc::CodeDrawing drawing = DrawBarCode2D(Qr(QrAuto, c.height, c.quietZone), QStringLiteral("HELLO"), &m);
        const std::string at = std::to_string(c.height) + "/" + std::to_string(c.quietZone);
        EXPECT_EQ(m.Columns, c.columns) << at;
        EXPECT_EQ(m.Size, c.size) << at;
        EXPECT_EQ(drawing.PictureSize(), QSizeF(c.size, c.size)) << at;
        EXPECT_EQ(BarCodeTooSmall(drawing), c.tooSmall) << at;

        // The raster: every module a square of the same whole number of pixels, at least 4, black or white as
        // the module is.
        const QImage raster = drawing.Raster();
        const int k = raster.width() / c.columns;
        ASSERT_EQ(raster.size(), QSize(k * c.columns, k * c.columns)) << at;
        EXPECT_GE(k, 4) << at;
        const QImage modules = EncodeQr("HELLO", 0, m.QuietZone).image;
        bool same = true;
        for (int y = 0; y < raster.height() && same; ++y)
            for (int x = 0; x < raster.width() && same; ++x)
                same = raster.pixel(x, y) == modules.pixel(x / k, y / k);
        EXPECT_TRUE(same) << at;
    }
    TBarCodeMetrics m;
    DrawBarCode2D(Qr(QrAuto, 150), QStringLiteral("HELLO"), &m);
    EXPECT_EQ(QrMetricsText(m), QStringLiteral("29x29 (21x21), real size 150x150"));
}

TEST(QrPicture, IsPaintedAsWholeDevicePixelModulesAtAnyScale) {
    const richdoc::CodeDrawing drawing = DrawBarCode2D(Qr(QrAuto, 150), QStringLiteral("HELLO"));
    const QImage modules = EncodeQr("HELLO", 0, 4).image;
    // A place of 1000 x 1000 device pixels (150 pixels at 96 per inch on a 640 dpi device): 34 pixels a module,
    // the code centred, pure black and white.
    for (const QSize place : {QSize(1000, 1000), QSize(1010, 1000)}) {
        QImage device(place, QImage::Format_RGB32);
        device.fill(Qt::gray);
        QPainter p(&device);
        drawing.Paint(p, QRectF(QPointF(0, 0), QSizeF(place)));
        p.end();
        const int k = 34, x0 = (place.width() - 29 * k) / 2, y0 = (1000 - 29 * k) / 2;
        bool same = true;
        for (int y = 0; y < 29 * k && same; ++y)
            for (int x = 0; x < 29 * k && same; ++x)
                same = device.pixel(x0 + x, y0 + y) == modules.pixel(x / k, y / k);
        EXPECT_TRUE(same) << place.width();
        EXPECT_EQ(device.pixel(0, 0), qRgb(255, 255, 255));  // the whole place is white behind the code
    }
}

// The dark modules are covered by rectangles that do not overlap (their areas add up to the dark modules, which the
// test above sees painted exactly), fewer than the rows' runs of a payment's long text.
TEST(QrPicture, CoversTheDarkModulesWithFewRectangles) {
    const QImage modules =
        EncodeQr(QStringLiteral("ST00012|Name=ООО «УК Демо-Сервис»|PersonalAcc=40702810900000012345|BIC=044525999|"
                                "persAcc=0000000123|Sum=152350").toUtf8(), 0, 4).image;
    const richdoc::CodeDrawing drawing = QrDrawing(modules, 150);
    int dark = 0, runs = 0;
    for (int y = 0; y < modules.height(); ++y)
        for (int x = 0; x < modules.width(); ++x)
            if (modules.pixel(x, y) == qRgb(0, 0, 0)) {
                ++dark;
                if (x == 0 || modules.pixel(x - 1, y) != qRgb(0, 0, 0)) ++runs;
            }
    QImage painted(modules.size(), QImage::Format_RGB32);
    painted.fill(Qt::white);
    QPainter p(&painted);
    double area = 0;
    for (const QRectF& r : drawing.dark) {
        area += r.width() * r.height();
        p.fillRect(r, Qt::black);
    }
    p.end();
    EXPECT_EQ(painted, modules.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(area, dark);
    EXPECT_LT(drawing.dark.size(), runs * 9 / 10) << runs;
}

TEST(QrPicture, TheErrorLevelChoosesTheVersion) {
    TBarCodeMetrics low, high;
    CreateBarCode2D(Qr(QrAuto, 150, 4, 0), QStringLiteral("HELLO WORLD 123"), &low);
    CreateBarCode2D(Qr(QrAuto, 150, 4, 3), QStringLiteral("HELLO WORLD 123"), &high);
    EXPECT_EQ(low.Columns, 29);   // version 1 at L
    EXPECT_EQ(high.Columns, 33);  // version 2 at H
}

TEST(QrPicture, ATextTooLongOrOutsideItsEncodingGivesNoPictureAndAReason) {
    QString error;
    EXPECT_TRUE(CreateBarCode2D(Qr(QrUtf8WithoutBom, 150, 4, 3), QString(3000, QLatin1Char('x')), nullptr, &error)
                    .isNull());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(CreateBarCode2D(Qr(QrNumeric), QStringLiteral("12 34"), nullptr, &error).isNull());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(CreateBarCode2D(Qr(QrAuto), QString(), nullptr, &error).isNull());
}

TEST(LinearPicture, EachReadableSymbologyIsReadBack) {
    struct Case {
        const char* type;
        QString text;
        QByteArray expected;  // as zbarimg reports it
    } cases[] = {
        {"Code 25 Interleaved ", QStringLiteral("0123456789"), "0123456789"},
        {"Code128A", QStringLiteral("ACC-000123"), "ACC-000123"},
        {"Code128B", QStringLiteral("Acc 123"), "Acc 123"},
        {"Code128C", QStringLiteral("00012345"), "00012345"},
        {"Code39", QStringLiteral("LS-0123"), "LS-0123"},
        {"Code39 Extended", QStringLiteral("ls-0123"), "+L+S-0123"},  // zbar leaves the full-ASCII pairs as they are
        {"Code93", QStringLiteral("LS0123"), "LS0123"},
        {"Codabar", QStringLiteral("123456"), "A123456B"},
        {"EAN128C", QStringLiteral("(01)04601234567893"), "0104601234567893"},
        {"EAN13", QStringLiteral("460123456789"), "4601234567893"},
        {"EAN13", QStringLiteral("0123456789"), "0001234567895"},  // zeros before a short text
        {"EAN8", QStringLiteral("4601234"), "46012340"},
        {"UPC_A", QStringLiteral("01234567890"), "0012345678905"},
        {"UPC_E0", QStringLiteral("123456"), "0012345000065"},  // zbar gives UPC-E expanded to EAN-13
    };
    for (const Case& c : cases) {
        const TInfoBarCode d = Linear(QString::fromLatin1(c.type));
        QString error, log;
        const QImage picture = CreateBarCode1D(d, c.text, &error);
        ASSERT_FALSE(picture.isNull()) << c.type << ": " << error.toStdString();
        EXPECT_EQ(DecodeSymbol(picture, &log), c.expected) << c.type << ": " << log.toStdString();
    }
}

TEST(LinearPicture, EverySymbologyOfTheListDraws) {
    const char* types[] = {"Code 25 Interleaved", "Code 25 Industrial", "Code 25 Matrix", "Code128A", "Code128B",
                           "Code128C", "Code39", "Code39 Extended", "Code93", "Code93 Extended", "Codabar",
                           "EAN128A", "EAN128B", "EAN128C", "EAN13", "EAN8", "MSI", "PostNet", "UPC_A", "UPC_E0",
                           "UPC_E1", "UPC Supp2", "UPC Supp5"};
    for (const char* type : types) {
        // With the check digit computed, a sample of ten digits suits every one (the fixed-length codes take the
        // digits they carry).
        TInfoBarCode d = Linear(QString::fromLatin1(type), 1, 40);
        d.CS = true;
        d.CSMethod = QStringLiteral("csmModulo10");
        QString error;
        const richdoc::CodeDrawing drawing = DrawBarCode1D(d, QStringLiteral("0123456789"), &error);
        EXPECT_FALSE(drawing.IsNull()) << type << ": " << error.toStdString();
        EXPECT_EQ(drawing.PictureSize().height(), 40) << type;
        EXPECT_EQ(drawing.Raster().height(), 4 * 40) << type;  // four pixels a module of one pixel
    }
}

TEST(LinearPicture, SizeMarginsRatioAndTurning) {
    TInfoBarCode d = Linear(QStringLiteral("Code39"), 2, 50);
    const barcode::LinearPicture plain = DrawLinear(d, QStringLiteral("LS-0123"));
    // Height = bar height + top margin, width = quiet zone of 10 modules + bars + quiet zone; the raster has 4
    // pixels a picture pixel (8 a module of 2 pixels).
    EXPECT_EQ(plain.drawing.PictureSize(), QSizeF(20 + plain.barWidth + 20, 50));
    EXPECT_EQ(plain.Image().size(), QSize(4 * (40 + plain.barWidth), 4 * 50));
    // A left margin smaller than the quiet zone gives the quiet zone; a larger one is kept.
    d.Top = 7;
    d.Left = 11;
    EXPECT_EQ(DrawLinear(d, QStringLiteral("LS-0123")).drawing.PictureSize(), QSizeF(40 + plain.barWidth, 57));
    d.Left = 31;
    const barcode::LinearPicture moved = DrawLinear(d, QStringLiteral("LS-0123"));
    EXPECT_EQ(moved.drawing.PictureSize(), QSizeF(31 + plain.barWidth + 20, 57));
    EXPECT_EQ(moved.Image().pixel(4 * 30, 4 * 30), qRgb(255, 255, 255));  // the margin is white
    EXPECT_EQ(moved.Image().pixel(4 * 31, 4 * 30), qRgb(0, 0, 0));       // the first bar starts after it
    EXPECT_EQ(moved.Image().pixel(4 * 31, 4 * 6), qRgb(255, 255, 255));  // the top margin is white

    // Wide elements follow the ratio: Code 39 has 3 wide of 9 elements a character.
    d = Linear(QStringLiteral("Code39"), 2, 50);
    d.Ratio = 3;
    const barcode::LinearPicture wider = DrawLinear(d, QStringLiteral("LS-0123"));
    EXPECT_GT(wider.barWidth, plain.barWidth);
    QString log;
    EXPECT_EQ(DecodeSymbol(wider.Image(), &log), "LS-0123") << log.toStdString();

    // The module width multiplies every element.
    EXPECT_EQ(DrawLinear(Linear(QStringLiteral("Code128B"), 3), QStringLiteral("A1")).barWidth,
              3 * DrawLinear(Linear(QStringLiteral("Code128B"), 1), QStringLiteral("A1")).barWidth);

    // Turned a quarter the picture stands upright and still reads.
    d = Linear(QStringLiteral("Code128B"), 2, 50);
    d.Angle = 90;
    const barcode::LinearPicture turned = DrawLinear(d, QStringLiteral("Acc 123"));
    EXPECT_EQ(turned.drawing.PictureSize(), QSizeF(50, 40 + turned.barWidth));
    EXPECT_EQ(turned.Image().size(), QSize(4 * 50, 4 * (40 + turned.barWidth)));
    EXPECT_EQ(DecodeSymbol(turned.Image(), &log), "Acc 123") << log.toStdString();

    // The text under the bars covers their foot, and the code still reads above it.
    d = Linear(QStringLiteral("EAN13"), 2, 80);
    d.ShowText = QStringLiteral("bcoBoth");
    EXPECT_EQ(DecodeSymbol(DrawLinear(d, QStringLiteral("460123456789")).Image(), &log), "4601234567893")
        << log.toStdString();
}

TEST(LinearPicture, CheckDigits) {
    QString error, log;
    // An EAN-13 text with its own check digit is taken as it is: a wrong one is refused...
    EXPECT_TRUE(CreateBarCode1D(Linear(QStringLiteral("EAN13")), QStringLiteral("4601234567890"), &error).isNull());
    EXPECT_FALSE(error.isEmpty());
    // ...unless the check digit is to be computed, which replaces it.
    TInfoBarCode d = Linear(QStringLiteral("EAN13"));
    d.CS = true;
    d.CSMethod = QStringLiteral("csmModulo10");
    EXPECT_EQ(DecodeSymbol(CreateBarCode1D(d, QStringLiteral("4601234567890")), &log), "4601234567893");
    // The method "none" computes nothing even with the check mark set.
    d.CSMethod = QStringLiteral("csmNone");
    EXPECT_TRUE(CreateBarCode1D(d, QStringLiteral("4601234567890"), &error).isNull());

    // Interleaved 2 of 5 gets its modulo-10 digit (and a leading zero to make the count even).
    d = Linear(QStringLiteral("Code 25 Interleaved"));
    d.CS = true;
    d.CSMethod = QStringLiteral("csmModulo10");
    EXPECT_EQ(DecodeSymbol(CreateBarCode1D(d, QStringLiteral("0123456789")), &log), "001234567895")
        << log.toStdString();
    // A letter in a numeric code draws nothing and says why.
    EXPECT_TRUE(CreateBarCode1D(d, QStringLiteral("12A4"), &error).isNull());
    EXPECT_FALSE(error.isEmpty());
}
