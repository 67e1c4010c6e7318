// The data module's bar-code definitions and their pictures in documents and workbooks: the list read from
// `barcode`, a definition's picture put into a document (and on into DOCX) or a worksheet cell (XLSX), read back
// by zbarimg; unknown definitions leave things alone and a text no QR code can hold leaves them empty with a
// message instead of an exception. Disabled advertising blocks give nothing.
#include "barcode_decode.h"
#include "barcode_fixture.h"
#include "support/sample_documents.h"

#include "database/barcodes.h"
#include "platform/codepage.h"
#include "platform/richdoc/container.h"
#include "platform/richdoc/document.h"
#include "platform/richdoc/pictures.h"
#include "platform/richdoc/writers.h"
#include "platform/xlsx/workbook.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>

#include <functional>

namespace {

class BarCodeDocumentsTest : public BarCodeDbTest {
protected:
    BarCodeDocumentsTest() {
        // Rows given out of id order: the list keeps the server's order, which is the id order here.
        // The definitions a fresh base ships make way for the fixture's own.
        Sql({QStringLiteral("delete from `barcode`")});
        Sql({QStringLiteral("insert into `barcode` (`id`,`name`,`dimension`,`type`,`showtext`,`top`,`left`,`height`,"
                            "`angle`,`ratio`,`modul`,`cs`,`cs_method`,`error`) values "
                            "(1,'Лицевой счёт','1d','EAN13','bcoCode',2,3,60,0,2.5,2,'1','csmModulo10',0),"
                            "(2,'Оплата','2D','QR-code','',4,4,150,0,0,0,'0','Windows-1251',1),"
                            "(3,'Чужой','3D','QR-code','',4,4,150,0,0,0,'0','Auto',0),"
                            "(4,'Ссылка','2D','QR-code','',2,2,100,0,0,0,'0','UTF-8 with BOM',3)")});
        dm.InitBarCodes();
    }

    // A document holding one paragraph of text.
    static void Fill(richdoc::Document& doc) {
        doc.Clear();
        doc.AddParagraph(QStringLiteral("прежний текст"), 0, 0);
    }

    static QImage OnlyPicture(const richdoc::Document& doc) {
        const auto pictures = richdoc::Pictures(doc.Text());
        return pictures.size() == 1 ? pictures.first() : QImage();
    }
};

}  // namespace

TEST_F(BarCodeDocumentsTest, TheListHoldsTheRowsAsTheyAreRead) {
    ASSERT_EQ(dm.BarCodes().size(), 4u);
    const TInfoBarCode& ean = dm.BarCodes()[0];
    EXPECT_EQ(ean.Name, QStringLiteral("Лицевой счёт"));
    EXPECT_EQ(ean.Dimension, QStringLiteral("1D"));  // upper-cased
    EXPECT_EQ(ean.Type, QStringLiteral("EAN13"));
    EXPECT_EQ(ean.Top, 2);
    EXPECT_EQ(ean.Left, 3);
    EXPECT_EQ(ean.Height, 60);
    EXPECT_EQ(ean.Modul, 2);
    EXPECT_DOUBLE_EQ(ean.Ratio, 2.5);
    EXPECT_TRUE(ean.CS);
    EXPECT_EQ(ean.CSMethod, QStringLiteral("csmModulo10"));
    EXPECT_EQ(ean.ShowText, QStringLiteral("bcoCode"));
    EXPECT_EQ(dm.BarCodes()[1].Error, 1);
    EXPECT_FALSE(dm.BarCodes()[1].CS);

    // Reloading empties the list first.
    Sql({QStringLiteral("delete from `barcode` where `id`>1")});
    dm.InitBarCodes();
    EXPECT_EQ(dm.BarCodes().size(), 1u);
}

TEST_F(BarCodeDocumentsTest, APictureBecomesTheDocumentsOnlyContent) {
    richdoc::Document doc;
    doc.paraStyles.insert(2, richdoc::ParaStyle{Qt::AlignCenter, 0, QColor()});
    Fill(doc);
    dm.CreateBarCode(2, QStringLiteral("ST00011|Name=ТСЖ «Рассвет» № 3"), doc, 2);
    EXPECT_TRUE(doc.Text().toPlainText().trimmed() == QString(QChar::ObjectReplacementCharacter));
    EXPECT_EQ(doc.Text().blockCount(), 1);
    EXPECT_EQ(doc.Text().firstBlock().blockFormat().property(richdoc::ParaStyleNo).toInt(), 2);
    EXPECT_EQ(doc.Text().firstBlock().blockFormat().alignment(), Qt::AlignCenter);
    QTextCursor c(&doc.Text());
    c.movePosition(QTextCursor::NextCharacter);
    EXPECT_EQ(c.charFormat().verticalAlignment(), QTextCharFormat::AlignMiddle);
    const QImage picture = OnlyPicture(doc);
    EXPECT_EQ(picture.width(), picture.height());
    QString log;
    EXPECT_EQ(DecodeSymbol(picture, &log), codepage::ToCp1251(QStringLiteral("ST00011|Name=ТСЖ «Рассвет» № 3")))
        << log.toStdString();

    // A linear definition: the check digit computed, the text under the bars.
    dm.CreateBarCode(1, QStringLiteral("460123456789"), doc, 0);
    EXPECT_EQ(DecodeSymbol(OnlyPicture(doc), &log), "4601234567893") << log.toStdString();
    EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(BarCodeDocumentsTest, AnUnknownDefinitionLeavesTheDocumentAlone) {
    richdoc::Document doc;
    for (int index : {0, 5, -1, 3}) {  // outside the list, and a row of an unknown dimension
        Fill(doc);
        dm.CreateBarCode(index, QStringLiteral("0123"), doc, 0);
        EXPECT_EQ(doc.Text().toPlainText(), QStringLiteral("прежний текст")) << index;
        QSize size(1, 2);
        QByteArray stream("x");
        EXPECT_FALSE(dm.CreateBarCodeExcel(index, QStringLiteral("0123"), size, stream)) << index;
        EXPECT_TRUE(stream.isEmpty());
        EXPECT_EQ(size, QSize(1, 2));
    }
    EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(BarCodeDocumentsTest, ATextNoQrCodeCanHoldLeavesThingsEmptyAndNamesTheDefinition) {
    const QString tooLong(5000, QChar(u'Ж'));
    richdoc::Document doc;
    Fill(doc);
    ASSERT_NO_THROW(dm.CreateBarCode(4, tooLong, doc, 0));
    EXPECT_TRUE(doc.IsEmpty());
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_TRUE(messages.boxes[0].text.contains(QStringLiteral("\"Ссылка\""))) << messages.boxes[0].text.toStdString();

    QSize size(1, 2);
    QByteArray stream;
    EXPECT_FALSE(dm.CreateBarCodeExcel(4, tooLong, size, stream));
    EXPECT_TRUE(stream.isEmpty());
    EXPECT_EQ(size, QSize(1, 2));
    EXPECT_EQ(messages.boxes.size(), 2u);
}

TEST_F(BarCodeDocumentsTest, WorkbookPicturesArePngWithTheirSize) {
    QSize size(1, 2);
    QByteArray qr, linear;
    ASSERT_TRUE(dm.CreateBarCodeExcel(2, QStringLiteral("Сумма 1523.50"), size, qr));
    EXPECT_TRUE(qr.startsWith("\x89PNG"));
    QImage image;
    ASSERT_TRUE(image.loadFromData(qr));
    // The size the definition gives (150 pixels at 96 per inch); the PNG has 29 modules (version 1 and the zone)
    // of whole pixels, at least 4 each, and its resolution says the size it takes.
    EXPECT_EQ(size, QSize(150, 150));
    EXPECT_EQ(image.width() % 29, 0);
    EXPECT_GE(image.width(), 4 * 29);
    EXPECT_NEAR(image.width() / (image.dotsPerMeterX() * 0.0254), 150 / 96.0, 0.01);

    QSize unchanged(7, 8);
    ASSERT_TRUE(dm.CreateBarCodeExcel(1, QStringLiteral("460123456789"), unchanged, linear));
    EXPECT_EQ(unchanged, QSize(7, 8));  // a linear picture leaves the size alone

    // Into worksheet cells and through the saved workbook, both still read.
    QTemporaryDir dir;
    auto book = xlsx::Workbook::Create();
    xlsx::Worksheet* sheet = book->Sheet(0);
    sheet->SetText(0, 0, QStringLiteral("Квитанция"));
    sheet->AddPictureData(2, 1, qr, false);
    const QString path = book->Save(dir.filePath(QStringLiteral("receipt.xlsx")));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    // On the sheet the picture takes the definition's 150 pixels, not its raster's.
    const QByteArray drawing = ZipEntryEndingWith(saved, QStringLiteral("drawing1.xml"));
    const QRegularExpressionMatch cx = QRegularExpression(QStringLiteral("cx=\"(\\d+)\"")).match(QString::fromUtf8(drawing));
    ASSERT_TRUE(cx.hasMatch()) << drawing.toStdString();
    EXPECT_NEAR(cx.captured(1).toDouble(), 150 * 9525, 9525);
    const QByteArray media = ZipEntryEndingWith(saved, QStringLiteral("media/image1.png"));
    QImage stored;
    ASSERT_TRUE(stored.loadFromData(media));
    QString log;
    EXPECT_EQ(DecodeSymbol(stored, &log), codepage::ToCp1251(QStringLiteral("Сумма 1523.50"))) << log.toStdString();
    image.loadFromData(linear);
    EXPECT_EQ(DecodeSymbol(image, &log), "4601234567893") << log.toStdString();
}

TEST_F(BarCodeDocumentsTest, DocumentPicturesReachDocxAsPng) {
    richdoc::Document doc;
    dm.CreateBarCode(4, QStringLiteral("https://pay.example/?ls=000123"), doc, 0);
    const QByteArray png = ZipEntryEndingWith(richdoc::ToDocx(doc), QStringLiteral("media/image1.png"));
    QImage stored;
    ASSERT_TRUE(stored.loadFromData(png));
    QString log;
    EXPECT_EQ(DecodeSymbol(stored, &log), "\xEF\xBB\xBFhttps://pay.example/?ls=000123") << log.toStdString();
}

// A document with a QR code and a bar code, saved and read back in our container and in RTF: the codes keep their
// size, and the PDF of each draws them (no picture in it) so that they read from a page rendered at 150 dpi.
TEST_F(BarCodeDocumentsTest, CodesStaySharpDrawingsThroughTheFormatsTheyAreSavedIn) {
    richdoc::Document codes, one;
    codes.AddParagraph(QStringLiteral("Квитанция"), 0, 0);
    for (const auto& [number, text] : {std::pair{2, QStringLiteral("ST00011|Sum=152350")},
                                       std::pair{1, QStringLiteral("460123456789")}}) {
        dm.CreateBarCode(number, text, one, 0);
        richdoc::AppendDocument(one, codes);
    }
    // As built, each code's picture is held as its drawing (or the drawing still being made): no raster is made
    // until a format asks for one.
    const QMap<QString, QVariant> held = richdoc::PictureResources(codes.Text());
    ASSERT_EQ(held.size(), 2);
    for (const QVariant& picture : held) EXPECT_TRUE(richdoc::IsCodeDrawing(richdoc::CodeBytes(picture)));
    struct Trip {
        const char* name;
        std::function<bool(const richdoc::Document&, richdoc::Document&)> go;
    } trips[] = {
        {"as built", [](const richdoc::Document& from, richdoc::Document& to) { to.CopyFrom(from); return true; }},
        {"container",
         [](const richdoc::Document& from, richdoc::Document& to) {
             return richdoc::LoadDocument(richdoc::SaveContainer(from), to).ok;
         }},
        {"RTF",
         [](const richdoc::Document& from, richdoc::Document& to) {
             return richdoc::LoadDocument(richdoc::ToRtf(from), to).ok;
         }},
    };
    QTemporaryDir dir;
    for (const Trip& trip : trips) {
        richdoc::Document back;
        ASSERT_TRUE(trip.go(codes, back)) << trip.name;
        QList<QSizeF> sizes;
        for (QTextBlock b = back.Text().begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat()) {
                    const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
                    sizes << QSizeF(f.width(), f.height());
                }
        ASSERT_EQ(sizes.size(), 2) << trip.name;
        EXPECT_EQ(sizes[0], QSizeF(150, 150)) << trip.name;  // the QR code's size as the definition gives it
        const QString pdf = dir.filePath(QStringLiteral("%1.pdf").arg(QLatin1String(trip.name)));
        ASSERT_TRUE(richdoc::WritePdf(back, pdf)) << trip.name;
        QProcess images;
        images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        images.waitForFinished();
        EXPECT_EQ(images.readAllStandardOutput().trimmed().split('\n').size(), 2) << trip.name << ": pictures in the PDF";
        QProcess render;
        render.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"),
                                                  QStringLiteral("-singlefile"), pdf, pdf});
        render.waitForFinished();
        QString log;
        const QByteArray read = DecodeSymbolFile(pdf + QStringLiteral(".png"), &log);
        EXPECT_TRUE(read.contains("ST00011|Sum=152350")) << trip.name << ": " << log.toStdString();
        EXPECT_TRUE(read.contains("4601234567893")) << trip.name << ": " << log.toStdString();
    }

    // In the workbook of the document the QR code is its raster, not scaled (no grey pixel), its resolution
    // giving the 150 pixels it takes.
    QString written;
    ASSERT_TRUE(richdoc::WriteXlsxFile(codes, dir.filePath(QStringLiteral("codes.xlsx")), &written));
    QFile book(written);
    ASSERT_TRUE(book.open(QIODevice::ReadOnly));
    QImage qr;
    ASSERT_TRUE(qr.loadFromData(ZipEntryEndingWith(book.readAll(), QStringLiteral("media/image1.png"))));
    qr = qr.convertToFormat(QImage::Format_RGB32);
    bool twoColours = true;
    for (int y = 0; y < qr.height() && twoColours; ++y)
        for (int x = 0; x < qr.width() && twoColours; ++x)
            twoColours = qr.pixel(x, y) == qRgb(0, 0, 0) || qr.pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_TRUE(twoColours);
    EXPECT_GT(qr.width(), 150);
    EXPECT_NEAR(qr.width() / (qr.dotsPerMeterX() * 0.0254), 150 / 96.0, 0.01);
}

// QR codes whose size the definition gives and whose text its encoding holds are drawn on worker threads; the
// documents hold exactly the drawings drawn at once (the item, its format, its resource and the stored form), the
// codes too small for paper are named once the run asks, and what cannot be drawn is still told at once.
TEST_F(BarCodeDocumentsTest, CodesDrawnOnWorkersAreTheDrawingsDrawnAtOnce) {
    Sql({QStringLiteral("insert into `barcode` (`id`,`name`,`dimension`,`type`,`showtext`,`top`,`left`,`height`,"
                        "`angle`,`ratio`,`modul`,`cs`,`cs_method`,`error`) values "
                        "(5,'Без размера','2D','QR-code','',0,0,0,0,0,0,'0','Auto',0),"
                        "(6,'Цифры','2D','QR-code','',2,2,60,0,0,0,'0','Numeric',2),"
                        "(7,'Мелкий','2D','QR-code','',6,6,40,0,0,0,'0','URL encoding',3)")});
    dm.InitBarCodes();
    const QString payment = QStringLiteral("ST00012|Name=ТСЖ «Рассвет»|PersonalAcc=40702810900000012345|"
                                           "BankName=ПАО «Демо-Банк»|BIC=044525999|Sum=152350|persAcc=0000000123");
    const struct {
        int number;
        QString text;
        bool onWorker;
    } cases[] = {
        {2, payment, true},
        {4, QStringLiteral("https://pay.example/?ls=000123&sum=1523.50"), true},
        {6, QStringLiteral("000123456789"), true},
        {7, QStringLiteral("https://pay.example/квитанция?") + QString(300, QLatin1Char('x')), true},
        {5, QStringLiteral("ЖКХ 2024"), false},           // no size of its own: its modules give it
        {2, QString(2000, QLatin1Char('A')), false},      // too long to be sure of before it is encoded
        {1, QStringLiteral("460123456789"), false},       // a linear code
    };
    QStringList small;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        auto doc = std::make_unique<richdoc::Document>();
        dm.CreateBarCode(c.number, c.text, *doc, 0);
        const QMap<QString, QVariant> held = richdoc::PictureResources(doc->Text());
        ASSERT_EQ(held.size(), 1);
        EXPECT_EQ(richdoc::IsPendingCode(held.first()), c.onWorker);

        const TInfoBarCode& def = dm.BarCodes()[c.number - 1];
        const richdoc::CodeDrawing drawn =
            def.Dimension == QLatin1String("1D") ? DrawBarCode1D(def, c.text) : DrawBarCode2D(def, c.text);
        ASSERT_FALSE(drawn.IsNull());
        if (BarCodeTooSmall(drawn) && !small.contains(def.Name)) small << def.Name;
        richdoc::Document expected;
        PutBarCodePicture(expected, drawn, 0);
        EXPECT_EQ(richdoc::CodeBytes(held.first()), drawn.ToBytes());
        EXPECT_EQ(SavedEntries(*doc), SavedEntries(expected));
        QTextCursor item(&doc->Text()), want(&expected.Text());
        item.movePosition(QTextCursor::NextCharacter);
        want.movePosition(QTextCursor::NextCharacter);
        QTextCharFormat itemFormat = item.charFormat(), wantFormat = want.charFormat();
        EXPECT_EQ(richdoc::CodeBytes(itemFormat.property(richdoc::CodeDrawingProperty)), drawn.ToBytes());
        itemFormat.clearProperty(richdoc::CodeDrawingProperty);
        wantFormat.clearProperty(richdoc::CodeDrawingProperty);
        EXPECT_EQ(itemFormat, wantFormat);
        EXPECT_EQ(doc->Text().toHtml(), expected.Text().toHtml());
        if (c.onWorker) {
            // Another one left to its worker, its document dropped at once.
            richdoc::Document dropped;
            dm.CreateBarCode(c.number, c.text + QStringLiteral("1"), dropped, 0);
        }
    }
    EXPECT_TRUE(small.contains(QStringLiteral("Мелкий")));
    EXPECT_EQ(dm.SmallBarCodes(), small);

    // A text the encoding cannot hold is told as soon as the code is asked for, and puts nothing.
    richdoc::Document doc;
    Fill(doc);
    EXPECT_TRUE(messages.boxes.empty());
    dm.CreateBarCode(6, QStringLiteral("12AB"), doc, 0);
    EXPECT_TRUE(doc.IsEmpty());
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_TRUE(messages.boxes[0].text.contains(QStringLiteral("\"Цифры\""))) << messages.boxes[0].text.toStdString();
}

TEST_F(BarCodeDocumentsTest, DisabledAdvertisingBlocksGiveNothing) {
    Sql({QStringLiteral("insert into `template` (`type`,`alias`,`name`,`template`,`enable`) values "
                        "('Recl','Info-1','Весна','block one',1),('Recl','Info-2','Лето','block two',0)")});
    QByteArray bytes;
    EXPECT_TRUE(dm.LoadTemplate(QStringLiteral("info-1"), QStringLiteral("recl"), bytes));
    EXPECT_EQ(bytes, "block one");
    EXPECT_TRUE(dm.LoadTemplate(QStringLiteral("Info-2"), QStringLiteral("RECL"), bytes));
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_TRUE(messages.boxes.empty());
    EXPECT_FALSE(dm.LoadTemplate(QStringLiteral("Info-3"), QStringLiteral("recl"), bytes));
    EXPECT_EQ(messages.boxes.size(), 1u);
}
