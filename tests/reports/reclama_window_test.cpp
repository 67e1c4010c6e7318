// The advertising texts of receipts: the list of blocks, saving a block in one transaction with its text in our
// document container, blocks of an older format kept as stored, new blocks with the next free identifier and the
// name bound, deleting any row but the first, the changed mark of each row, the round trip through the document
// window, and a picture of the window.
#include "barcode_fixture.h"

#include "common/files_helpers.h"
#include "platform/richdoc/container.h"
#include "reports/document_window.h"
#include "reports/reclama_window.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>

namespace {

// Builds the stored form of a block through the same container writer that a saved text is
// expected to come out in, so rows made here count as the current format.
QByteArray Block(const QString& text) {
    richdoc::Document doc;
    doc.AddParagraph(text, 0, 0);
    return richdoc::SaveContainer(doc);
}

// Reads stored bytes back through the loader, so the tests compare the text a user would see and
// do not depend on the exact bytes of the container.
QString BlockText(const QByteArray& bytes) {
    richdoc::Document doc;
    richdoc::LoadDocument(bytes, doc);
    return doc.Text().toPlainText();
}

class ReclamaWindowTest : public BarCodeDbTest {
protected:
    // Three of the four rows are blocks, with their type spelled in three letter cases, so the
    // list has to match it whatever the case; row 13 is of another type and must stay out. By name
    // the order is 12 (Акция), 11 (Весна), 14 (Старая), so list row 0 is id 12 and not the lowest
    // id. Tests that count rows or rely on the first row depend on this order.
    ReclamaWindowTest() {
        sql::Query q(db.Conn());
        q.Add(QStringLiteral("insert into `template` (`id`,`type`,`alias`,`name`,`template`,`enable`) values "
                             "(11,'Recl','Info-1','Весна',:a,1),(12,'RECL','Info-3','Акция',:b,0),"
                             "(13,'temp','receipt','Квитанция','',1),(14,'recl','Info-2','Старая',:c,1)"));
        q.Bind(QStringLiteral("a"), Block(QStringLiteral("Скидка 10% весной")));
        q.Bind(QStringLiteral("b"), Block(QStringLiteral("Акция месяца")));
        // These bytes are not a container, which makes row 14 the block of an older format. A
        // later test compares them byte for byte, so both literals must change together.
        q.Bind(QStringLiteral("c"), QByteArray("-8 1 3\r\n0 1 0 0 0\r\nTRVStyle"));
        q.Exec();
        // Without the commit another connection would not see the rows.
        db.Conn().Commit();
    }
    TFormReclama* Open() {
        auto* w = new TFormReclama(dm);
        w->Execute();
        w->resize(820, 480);
        return w;
    }
    QByteArray StoredBlock(int id) {
        auto ds = db.Conn().Open(QStringLiteral("select `template` from `template` where `id`=%1").arg(id));
        // An open repeatable-read transaction would go on showing its first snapshot; ending it
        // lets the next call see what the window has saved meanwhile.
        db.Conn().Commit();
        return ds->AsBytes(0);
    }
    // Gives the columns of one row joined with "|", or an empty string when there is no such row.
    // The field list is put in before the id, so it must hold no "%" place marker of its own.
    // Flags are asked for as `enable`+0 to come back as digits.
    QString Row(int id, const char* fields) {
        return Rows(QStringLiteral("select %1 from `template` where `id`=%2").arg(QLatin1String(fields)).arg(id)).value(0);
    }
};

}  // namespace

TEST_F(ReclamaWindowTest, ListsTheBlocksByNameAndShowsTheFirst) {
    TFormReclama* w = Open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Реклама в квитанциях"));
    ASSERT_EQ(w->RowCount(), 3);  // the report template is not among them
    EXPECT_EQ(w->ListText(0), QStringLiteral("Акция"));
    EXPECT_EQ(w->ListText(2), QStringLiteral("Старая"));
    // Blocks shown on receipts stand in bold.
    EXPECT_FALSE(w->ListBold(0));
    // List row 1 is id 11, stored with enable 1; row 0 is id 12 with enable 0.
    EXPECT_TRUE(w->ListBold(1));

    EXPECT_EQ(w->CurrentId(), 12);
    EXPECT_EQ(w->Name(), QStringLiteral("Акция"));
    EXPECT_EQ(w->Alias(), QStringLiteral("Info-3"));
    EXPECT_TRUE(w->AliasReadOnly());
    EXPECT_FALSE(w->OnReceipts());
    EXPECT_EQ(w->Text().Text().toPlainText(), QStringLiteral("Акция месяца"));
    EXPECT_FALSE(w->OkEnabled());
    EXPECT_FALSE(w->DeleteEnabled());  // the first row
    ASSERT_TRUE(w->ShowRow(11));
    EXPECT_TRUE(w->DeleteEnabled());
    EXPECT_TRUE(w->OnReceipts());
}

TEST_F(ReclamaWindowTest, SavingWritesNameMarkAndTextInOneGo) {
    TFormReclama* w = Open();
    ASSERT_TRUE(w->ShowRow(11));
    // The apostrophes show that the name reaches the statement as a value: pasted into the SQL
    // text they would end the literal.
    w->TypeName(QStringLiteral("Весна 'скидки'"));
    // Row 11 starts with the mark set, so one click clears it and 0 is expected in the table.
    w->ClickOnReceipts();
    QTextCursor c(&w->Text().Text());
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral(" и летом"));
    ASSERT_TRUE(w->OkEnabled());
    w->PressOk();
    EXPECT_FALSE(w->OkEnabled());
    EXPECT_EQ(Row(11, "`name`,`enable`+0,`author`"), QStringLiteral("Весна 'скидки'|0|7"));
    EXPECT_EQ(BlockText(StoredBlock(11)), QStringLiteral("Скидка 10% весной и летом"));
    EXPECT_EQ(richdoc::DetectFormat(StoredBlock(11)), richdoc::DocFormat::Container);
    EXPECT_EQ(dm.Mark().Table, QStringLiteral("template"));
}

// The editor shows a message in place of a text it cannot read. Saving must therefore write the
// name and leave the text column alone, or the message would replace the stored block.
TEST_F(ReclamaWindowTest, ABlockOfAnOlderFormatIsKeptAsStored) {
    TFormReclama* w = Open();
    ASSERT_TRUE(w->ShowRow(14));
    EXPECT_TRUE(w->IsOldFormat());
    EXPECT_TRUE(w->EditorReadOnly());
    EXPECT_EQ(w->Text().Text().toPlainText(), richdoc::OldFormatMessage());
    EXPECT_EQ(w->OpenEditor(), nullptr);
    w->TypeName(QStringLiteral("Старая реклама"));
    ASSERT_TRUE(w->Save());
    EXPECT_EQ(Row(14, "`name`"), QStringLiteral("Старая реклама"));
    EXPECT_EQ(StoredBlock(14), QByteArray("-8 1 3\r\n0 1 0 0 0\r\nTRVStyle"));
}

TEST_F(ReclamaWindowTest, NewBlocksTakeTheNextFreeIdentifier) {
    TFormReclama* w = Open();
    ASSERT_TRUE(w->ShowRow(11));
    // Answers are queued for the questions to come. A refusal must leave the list as it was.
    messages.answers = {mrNo};
    EXPECT_FALSE(w->NewBlock());
    EXPECT_EQ(messages.boxes.back().text, QStringLiteral("Хотите создать новую рекламу?"));
    EXPECT_EQ(w->RowCount(), 3);

    const QString barcodes = Rows(QStringLiteral("select count(*) from `barcode`")).value(0);
    // Three blocks: "Info-4" would be the count plus 1; it is free. Then "Info-5".
    w->TypeName(QStringLiteral("Весна'); drop table `barcode`; --"));
    // Yes agrees to the new block; No is for the typed name of row 11, which is still unsaved. The
    // new name is nevertheless made from that typed text, with " (copy)" added.
    messages.answers = {mrYes, mrNo};
    ASSERT_TRUE(w->NewBlock());
    EXPECT_EQ(w->RowCount(), 4);
    EXPECT_EQ(w->Alias(), QStringLiteral("Info-4"));
    EXPECT_EQ(w->Name(), QStringLiteral("Весна'); drop table `barcode`; -- (copy)"));
    EXPECT_FALSE(w->OkEnabled());
    const int first = w->CurrentId();
    EXPECT_EQ(Row(first, "`type`,`enable`+0,`author`,length(`template`)"), QStringLiteral("Recl|1|7|0"));
    EXPECT_EQ(Rows(QStringLiteral("select count(*) from `barcode`")).value(0), barcodes) << "the bar-code table is untouched";

    // Five blocks with "Info-6" taken already (in another case): the next free one is "Info-7".
    Sql({QStringLiteral("update `template` set `alias`='INFO-6', `type`='Recl' where `id`=13")});
    // A second window is opened so that it starts from the table as the direct SQL has just left
    // it.
    TFormReclama* again = Open();
    messages.answers = {mrYes};
    ASSERT_TRUE(again->NewBlock());
    EXPECT_EQ(again->Alias(), QStringLiteral("Info-7"));
    // With two blocks the search starts at 3; Info-3 is taken, info-4 is taken in another letter
    // case, so 5 is the first free number.
    EXPECT_EQ(NextAdvertisingAlias(2, {QStringLiteral("Info-3"), QStringLiteral("info-4")}), QStringLiteral("Info-5"));
}

// The first row is refused without any question, so the message list must still be empty. Deleting
// id 14, the last of 12, 11, 14, moves the selection back to 11.
TEST_F(ReclamaWindowTest, DeletesAnyRowButTheFirst) {
    TFormReclama* w = Open();
    EXPECT_FALSE(w->DeleteBlock());  // the first row
    EXPECT_TRUE(messages.boxes.empty());
    ASSERT_TRUE(w->ShowRow(14));
    messages.answers = {mrYes};
    ASSERT_TRUE(w->DeleteBlock());
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("Удалить \"Старая\" !"));
    EXPECT_TRUE(Rows(QStringLiteral("select `id` from `template` where `id`=14")).isEmpty());
    EXPECT_EQ(w->RowCount(), 2);
    EXPECT_EQ(w->CurrentId(), 11);  // the row before it
}

TEST_F(ReclamaWindowTest, LeavingAChangedRowAsks) {
    TFormReclama* w = Open();
    QTextCursor c(&w->Text().Text());
    c.insertText(QStringLiteral("Новая "));
    ASSERT_TRUE(w->IsChanged());
    messages.answers = {mrNo};
    // No throws the edit away but still lets the row change, so the call succeeds and the stored
    // text of row 12 stays as it was.
    ASSERT_TRUE(w->ShowRow(11));
    EXPECT_EQ(messages.boxes[0].text, QStringLiteral("Сохранить изменения \"Акция\" ?"));
    EXPECT_EQ(BlockText(StoredBlock(12)), QStringLiteral("Акция месяца"));
    EXPECT_FALSE(w->IsChanged());
    w->ClickOnReceipts();
    messages.answers = {mrYes};
    // Leaving by a click in the list must ask just as ShowRow does; Yes stores the cleared mark of
    // row 11 before row 12 is shown.
    w->SelectListRow(0);
    EXPECT_EQ(Row(11, "`enable`+0"), QStringLiteral("0"));
    EXPECT_EQ(w->CurrentId(), 12);
}

// The text passes through three places: the window's document, a work file named after the block's
// id, and the table. Saving in the editor updates the first two and leaves the block marked
// changed; the table gets the new text from the window's own Save.
TEST_F(ReclamaWindowTest, TheDocumentWindowRoundTrip) {
    TFormReclama* w = Open();
    ASSERT_TRUE(w->ShowRow(11));
    TPrintForm* editor = w->OpenEditor();
    ASSERT_NE(editor, nullptr);
    const QString file = QDir(DatabaseWorkFolder()).absoluteFilePath(QStringLiteral("Txt/recl_11.rvf"));
    EXPECT_EQ(editor->CurrentFile(), file);
    EXPECT_EQ(editor->Doc().Text().toPlainText(), QStringLiteral("Скидка 10% весной"));
    QTextCursor c(&editor->Doc().Text());
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("!"));
    editor->Save();
    editor->close();
    // Back in the window, marked changed, and written to the file.
    EXPECT_EQ(w->Text().Text().toPlainText(), QStringLiteral("Скидка 10% весной!"));
    EXPECT_TRUE(w->IsChanged());
    richdoc::Document saved;
    ASSERT_TRUE(richdoc::LoadDocumentFile(file, saved).ok);
    EXPECT_EQ(saved.Text().toPlainText(), QStringLiteral("Скидка 10% весной!"));
    ASSERT_TRUE(w->Save());
    EXPECT_EQ(BlockText(StoredBlock(11)), QStringLiteral("Скидка 10% весной!"));
}

TEST_F(ReclamaWindowTest, PictureOfTheWindow) {
    TFormReclama* w = Open();
    w->show();
    ASSERT_TRUE(w->ShowRow(11));
    // Lets pending layout and paint events run before the picture is taken. The test checks that
    // the image can be written, not what it shows.
    QCoreApplication::processEvents();
    ASSERT_TRUE(w->grab().save(QDir::temp().filePath(QStringLiteral("reclama_window.png"))));
}
