// The bar-code definitions window: the list and the page of each kind of row, the live pictures and what the
// controls do to them, saving both kinds of row, the changed mark of each row with the question on leaving it,
// new definitions, the test print through the document window, the JPEG file, and a picture of the window.
#include "barcode_decode.h"
#include "barcode_fixture.h"

#include "database/barcodes.h"
#include "reports/barcode_model.h"
#include "reports/barcode_window.h"
#include "reports/document_window.h"
#include "shell/window_factory.h"

#include "common/files_helpers.h"
#include "platform/richdoc/pictures.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class BarCodeWindowTest : public BarCodeDbTest {
protected:
    BarCodeWindowTest() {
        // The definitions a fresh base ships make way for the fixture's own.
        Sql({QStringLiteral("delete from `barcode`")});
        Sql({QStringLiteral("insert into `barcode` (`id`,`name`,`dimension`,`type`,`text`,`showtext`,`top`,`left`,"
                            "`height`,`width`,`angle`,`ratio`,`modul`,`cs`,`cs_method`,`error`) values "
                            "(1,'Лицевой счёт','1D','Code128B','','bcoCode',0,0,60,0,0,2,2,'0','csmNone',0),"
                            "(2,'Оплата','2d','QR-code','ST00012|Sum=100','',4,4,150,150,0,0,0,'0','UTF-8 with BOM',1),"
                            "(3,'Товар','1D','EAN13','4601234567893','bcoNone',5,5,50,0,0,2,1,'0','csmNone',0)")});
    }

    TFormBarCode* Open() {
        auto* w = new TFormBarCode(dm, [this] { dm.InitBarCodes(); });
        w->Execute();
        w->resize(900, 600);
        return w;
    }
    QString Barcode(int id, const char* fields) {
        return Rows(QStringLiteral("select %1 from `barcode` where `id`=%2").arg(QLatin1String(fields)).arg(id)).value(0);
    }
};

}  // namespace

TEST_F(BarCodeWindowTest, OpensOnTheFirstRowWithItsPageAndAPicture) {
    TFormBarCode* w = Open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Штрих-кодирование"));
    EXPECT_EQ(w->RowCount(), 3);
    EXPECT_EQ(w->CurrentId(), 1);
    EXPECT_TRUE(w->IsLinear());
    EXPECT_TRUE(w->PageShown(0));
    EXPECT_FALSE(w->PageShown(1));
    EXPECT_FALSE(w->OkEnabled());
    EXPECT_FALSE(w->DeleteEnabled());
    EXPECT_EQ(w->FieldText("name"), QStringLiteral("Лицевой счёт"));
    EXPECT_EQ(w->FieldText("text"), QStringLiteral("0123456789"));  // a blank sample
    EXPECT_EQ(w->SampleCaption(), QStringLiteral("Образец штрих-кода (10)"));
    // Width is the picture's width in the document; the picture itself has four pixels for each of those.
    EXPECT_EQ(w->FieldValue("width").toInt() * 4, w->Picture().width());
    QString log;
    EXPECT_EQ(DecodeSymbol(w->Picture(), &log), "0123456789") << log.toStdString();

    // Showing the QR row: its page only, the size copy and the metrics.
    ASSERT_TRUE(w->ShowRow(2));
    EXPECT_FALSE(w->IsLinear());
    EXPECT_FALSE(w->PageShown(0));
    EXPECT_FALSE(w->FieldShown("text"));
    EXPECT_EQ(w->FieldText("qr.cs_method"), QStringLiteral("UTF-8 with BOM"));
    EXPECT_EQ(w->FieldValue("qr.error").toInt(), 1);
    EXPECT_EQ(w->FieldValue("qr.width").toInt(), 150);
    // 18 bytes at level M need version 2: 25 modules and 4 on each side.
    EXPECT_EQ(w->MetricsText(), QStringLiteral("33x33 (25x25), real size 150x150"));
    EXPECT_EQ(DecodeSymbol(w->Picture(), &log), "\xEF\xBB\xBFST00012|Sum=100");
    // The preview paints the code's modules at the screen's pixels: it reads from the window itself.
    w->show();
    EXPECT_EQ(DecodeSymbol(w->ShownPicture(), &log), "\xEF\xBB\xBFST00012|Sum=100")
        << log.toStdString();
    // Nothing was changed by looking.
    EXPECT_FALSE(w->OkEnabled());
    EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(BarCodeWindowTest, ControlsRedrawThePicture) {
    TFormBarCode* w = Open();
    ASSERT_TRUE(w->ShowRow(3));
    // The stored EAN-13 sample with a 15-digit text typed: cut to 13.
    w->SetFieldValue("text", QStringLiteral("460123456789312"));
    EXPECT_EQ(w->FieldText("text"), QStringLiteral("4601234567893"));
    EXPECT_EQ(w->SampleCaption(), QStringLiteral("Образец штрих-кода (13)"));
    EXPECT_TRUE(w->FieldEnabled("cs"));
    QString log;
    EXPECT_EQ(DecodeSymbol(w->Picture(), &log), "4601234567893");

    // The check-digit group is offered for Code 93, EAN-8 and EAN-13 only.
    for (const QString& type : BarCodeTypeList()) {
        w->SetFieldValue("type", BarCodeTypeList().indexOf(type));
        const barcode::Symbology s = barcode::BarCodeType(type);
        EXPECT_EQ(w->FieldEnabled("cs"),
                  s == barcode::Symbology::Code93 || s == barcode::Symbology::Ean8 || s == barcode::Symbology::Ean13)
            << type.toStdString();
    }
    w->SetFieldValue("type", BarCodeTypeList().indexOf("Code39"));
    const int narrow = w->FieldValue("width").toInt();
    w->SetFieldValue("modul", 2);
    EXPECT_GT(w->FieldValue("width").toInt(), narrow);
    w->SetFieldValue("left", 20);
    w->SetFieldValue("top", 10);
    w->SetFieldValue("height", 40);
    EXPECT_EQ(w->Picture().height(), 4 * 50);
    w->SetFieldValue("angle", 90);
    EXPECT_EQ(w->Picture().width(), 4 * 50);
    EXPECT_TRUE(w->OkEnabled());

    // A sample the symbology cannot carry shows why instead of a picture.
    w->SetFieldValue("angle", 0);
    w->SetFieldValue("type", BarCodeTypeList().indexOf("EAN8"));
    w->SetFieldValue("text", QStringLiteral("ABC"));
    EXPECT_TRUE(w->Picture().isNull());
    EXPECT_FALSE(w->PictureMessageText().isEmpty());

    // QR: the size is kept, the modules whole pixels of the picture; a text no version holds shows why.
    ASSERT_TRUE(w->ShowRow(2));  // the changed linear row is asked about: the recorder answers No
    w->SetFieldValue("qr.height", 100);
    EXPECT_EQ(w->FieldValue("qr.width").toInt(), 100);
    EXPECT_TRUE(w->MetricsText().endsWith(QStringLiteral("real size 100x100")));
    EXPECT_EQ(w->Picture().width() % 33, 0);
    w->SetFieldValue("qr.text", QString(4000, QChar(u'Ж')));
    EXPECT_TRUE(w->Picture().isNull());
    EXPECT_FALSE(w->PictureMessageText().isEmpty());
    EXPECT_TRUE(w->MetricsText().isEmpty());
}

TEST_F(BarCodeWindowTest, SavingWritesTheRowAndReloadsTheDataModulesList) {
    TFormBarCode* w = Open();
    w->SetFieldValue("name", QStringLiteral("Счёт 'основной'"));
    w->SetFieldValue("type", 0);  // "Code 25 Interleaved " with its blank
    w->SetFieldValue("showtext", 3);
    w->SetFieldValue("height", 70);
    w->SetFieldValue("left", 3);
    w->SetFieldValue("top", 4);
    w->SetFieldValue("angle", 180);
    w->SetFieldValue("ratio", 2.75);
    w->SetFieldValue("modul", 3);
    w->SetFieldValue("text", QStringLiteral("00012345"));
    ASSERT_TRUE(w->OkEnabled());
    ASSERT_TRUE(w->Save());
    EXPECT_FALSE(w->OkEnabled());
    EXPECT_EQ(Barcode(1, "`name`,`type`,`text`,`showtext`,`top`,`left`,`height`,`angle`,`ratio`,`modul`,`cs`,"
                         "`cs_method`,`author`"),
              QStringLiteral("Счёт 'основной'|Code 25 Interleaved|00012345|bcoBoth|4|3|70|180|2.75|3|0|csmNone|7"));
    // The server keeps no trailing blank in the type: the list still shows its own entry for it.
    EXPECT_EQ(w->FieldValue("type").toInt(), 0);
    EXPECT_EQ(w->ChoiceCount("type"), BarCodeTypeList().size());
    EXPECT_EQ(Barcode(1, "`width`").toInt(), w->FieldValue("width").toInt());
    ASSERT_EQ(dm.BarCodes().size(), 3u);
    EXPECT_EQ(dm.BarCodes()[0].Name, QStringLiteral("Счёт 'основной'"));
    EXPECT_TRUE(dm.ChangePending());
    EXPECT_EQ(dm.Mark().Table, QStringLiteral("barcode"));
    EXPECT_EQ(w->CurrentId(), 1);

    ASSERT_TRUE(w->ShowRow(2));
    w->SetFieldValue("qr.cs_method", barcode::QrEncodingNames().indexOf("Windows-1251"));
    w->SetFieldValue("qr.top", 2);
    w->SetFieldValue("qr.height", 200);
    w->SetFieldValue("qr.error", 3);
    w->SetFieldValue("qr.text", QStringLiteral("ST00011|Name=ТСЖ"));
    w->Save();
    EXPECT_EQ(Barcode(2, "`type`,`text`,`top`,`left`,`height`,`width`,`cs_method`,`error`"),
              QStringLiteral("QR-code|ST00011|Name=ТСЖ|2|2|200|200|Windows-1251|3"));
    EXPECT_EQ(dm.BarCodes()[1].CSMethod, QStringLiteral("Windows-1251"));
    EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(BarCodeWindowTest, EachRowKeepsItsChangedMarkAndLeavingItAsks) {
    TFormBarCode* w = Open();
    w->SetFieldValue("height", 99);
    ASSERT_TRUE(w->IsChanged());
    // No: the row keeps what it had, the move goes on.
    messages.answers = {mrNo};
    ASSERT_TRUE(w->ShowRow(3));
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("Сохранить изменения в штрих-коде \"Лицевой счёт\" ?"));
    EXPECT_EQ(Barcode(1, "`height`"), QStringLiteral("60"));
    EXPECT_FALSE(w->IsChanged());
    EXPECT_FALSE(w->OkEnabled());

    // Yes: the row left behind is saved; a click in the list moves on to the row clicked.
    w->SetFieldValue("height", 45);
    messages.answers = {mrYes};
    w->ClickRow(0);
    EXPECT_EQ(Barcode(3, "`height`"), QStringLiteral("45"));
    EXPECT_EQ(w->CurrentId(), 1);
    EXPECT_EQ(w->FieldValue("height").toInt(), 60);

    // Moving without a change asks nothing; closing on a changed row asks and saves.
    messages.Clear();
    ASSERT_TRUE(w->ShowRow(2));
    EXPECT_TRUE(messages.boxes.empty());
    w->SetFieldValue("qr.name", QStringLiteral("Оплата ЖКУ"));
    messages.answers = {mrYes};
    EXPECT_TRUE(w->close());
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("Сохранить изменения в штрих-коде \"Оплата ЖКУ\" ?"));
    EXPECT_EQ(Barcode(2, "`name`"), QStringLiteral("Оплата ЖКУ"));
}

TEST_F(BarCodeWindowTest, NewDefinitions) {
    TFormBarCode* w = Open();
    ASSERT_TRUE(w->ShowRow(3));
    // Declined: nothing is made.
    messages.answers = {mrNo};
    EXPECT_FALSE(w->NewBarCode(QStringLiteral("1D")));
    EXPECT_EQ(w->RowCount(), 3);

    // A linear one copies the settings shown.
    w->SetFieldValue("modul", 2);
    messages.answers = {mrYes, mrNo};  // create; then leave the changed row unsaved
    ASSERT_TRUE(w->NewBarCode(QStringLiteral("1D")));
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("Создать линейный штрих-код?"));
    EXPECT_EQ(w->RowCount(), 4);
    EXPECT_EQ(w->CurrentId(), 4);
    EXPECT_EQ(Barcode(4, "`name`,`dimension`,`type`,`text`,`showtext`,`top`,`left`,`height`,`angle`,`ratio`,"
                         "`modul`,`cs`,`cs_method`,`author`"),
              QStringLiteral("New 1D barcode|1D|EAN13|4601234567893|bcoNone|5|5|50|0|2|2|0|csmNone|7"));
    EXPECT_EQ(w->FieldText("name"), QStringLiteral("New 1D barcode"));
    EXPECT_EQ(Barcode(3, "`modul`"), QStringLiteral("1"));

    // A QR one takes the standard settings.
    messages.Clear();
    messages.answers = {mrYes};
    ASSERT_TRUE(w->NewBarCode(QStringLiteral("2D")));
    EXPECT_EQ(Barcode(5, "`name`,`dimension`,`type`,`text`,`top`,`left`,`height`,`width`,`cs_method`,`error`"),
              QStringLiteral("New 2D barcode|2D|QR-code|Test is a two-dimensional barcode|4|4|150|150|Auto|1"));
    EXPECT_FALSE(w->IsLinear());
    QString log;
    EXPECT_EQ(DecodeSymbol(w->Picture(), &log), "Test is a two-dimensional barcode");
}

TEST_F(BarCodeWindowTest, TestPrintGoesThroughTheWorkFolderAndComesBack) {
    TFormBarCode* w = Open();
    TPrintForm* print = w->Print();
    ASSERT_NE(print, nullptr);
    const QString file = print->CurrentFile();
    EXPECT_TRUE(file.startsWith(QDir(DatabaseWorkFolder()).absolutePath() + QStringLiteral("/Txt/")))
        << file.toStdString();
    EXPECT_EQ(QFileInfo(file).fileName(), QStringLiteral("bc_0.rvf"));
    EXPECT_EQ(print->CallerName(), QStringLiteral("FormBarCode"));
    EXPECT_EQ(richdoc::Pictures(print->Doc().Text()).size(), 1);
    // Typed into the print, brought back into the picture when the print closes.
    QTextCursor c(&print->Doc().Text());
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral(" проба"));
    print->Save();
    print->close();
    EXPECT_TRUE(w->PictureDocument().Text().toPlainText().contains(QStringLiteral("проба")));
}

TEST_F(BarCodeWindowTest, SavesThePictureAsJpeg) {
    TFormBarCode* w = Open();
    ASSERT_TRUE(w->ShowRow(2));
    QTemporaryDir dir;
    dialogs.answers = {dir.filePath(QStringLiteral("qr.jpeg"))};
    ASSERT_TRUE(w->SaveAsJpeg());
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].FileName, QStringLiteral("qr_cod.jpeg"));
    EXPECT_EQ(dialogs.requests[0].DefaultExt, QStringLiteral("jpeg"));
    QString log;
    EXPECT_EQ(DecodeSymbolFile(dir.filePath(QStringLiteral("qr.jpeg")), &log), "\xEF\xBB\xBFST00012|Sum=100")
        << log.toStdString();
}

TEST_F(BarCodeWindowTest, TheCommandOpensOneWindow) {
    WindowFactory factory;
    RegisterBarCodeWindow(factory, dm, [this] { dm.InitBarCodes(); });
    ASSERT_TRUE(factory.Open(QStringLiteral("barcode")));
    ASSERT_TRUE(factory.Open(QStringLiteral("BarCode")));
    int windows = 0;
    for (QWidget* top : QApplication::topLevelWidgets()) windows += qobject_cast<TFormBarCode*>(top) != nullptr;
    EXPECT_EQ(windows, 1);
}

TEST_F(BarCodeWindowTest, PictureOfTheWindow) {
    TFormBarCode* w = Open();
    w->show();
    ASSERT_TRUE(w->ShowRow(3));
    w->SetFieldValue("showtext", 1);
    w->SetFieldValue("modul", 2);
    QCoreApplication::processEvents();
    ASSERT_TRUE(w->grab().save(QDir::temp().filePath(QStringLiteral("barcode_window_linear.png"))));
    messages.answers = {mrNo};
    ASSERT_TRUE(w->ShowRow(2));
    QCoreApplication::processEvents();
    ASSERT_TRUE(w->grab().save(QDir::temp().filePath(QStringLiteral("barcode_window_qr.png"))));
}
