// The template editor on the scratch base: a new template's defaults, an update without opening that keeps the
// bytes, a document template edited in the document window and filled by the report runner, a spreadsheet
// template from a chosen workbook that stays untouched, copies that carry the source's bytes, an older document
// kept as it is, consecutive aliases, failed saves that keep the window, and the open command.
#include "designer_fixture.h"
#include "designers/admin_template_window.h"
#include "designers/open_dialog.h"

#include "common/captions.h"
#include "common/files_helpers.h"
#include "platform/richdoc/container.h"
#include "platform/xlsx/workbook.h"
#include "reports/document_window.h"
#include "reports/report_runner.h"
#include "support/author.h"
#include "support/controls.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>

namespace {

// Bytes of a one-paragraph document in the current container form, which the editor can open.
QByteArray Container(const QString& text) {
    richdoc::Document doc;
    doc.AddParagraph(text, 0, 0);
    return richdoc::SaveContainer(doc);
}

// A file that cannot be opened gives an empty array rather than a failure.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fixture for the editor tests: it prepares a work folder, puts templates into the table directly,
// reads their bytes back and opens the editor with its external program call replaced.
class TemplateEditor : public DesignerTest {
protected:
    // Test mode comes first, so that paths taken from QStandardPaths lead to test locations and
    // not to the user's own. The database name carries the name of the running test and is set
    // before the work folder is emptied and created. Author 7 reappears below in the `author`
    // column and in the name of a work file.
    TemplateEditor() {
        QStandardPaths::setTestModeEnabled(true);
        SetDatabaseName(dm, QStringLiteral("tpl_") +
                            QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        SetAuthorId(dm, 7);
        QDir(DatabaseWorkFolder()).removeRecursively();
        CreateWorkFolders();
    }
    ~TemplateEditor() override { QDir(DatabaseWorkFolder()).removeRecursively(); }

    // Inserts a row past the editor and returns its id, looked up by alias, so an alias should be
    // used once per test. The author is not set here; an author of 7 found later was therefore
    // written by the editor.
    int AddTemplate(const QString& alias, const QString& format, const QByteArray& bytes) {
        sql::Query q(db.Conn());
        q.Add(QStringLiteral("insert into `template` (`alias`, `name`, `comment`, `type`, `format`, `template`) "
                             "values (:alias, :name, 'старый', 'Temp', :format, :bytes)"));
        q.Bind(QStringLiteral("alias"), alias);
        q.Bind(QStringLiteral("name"), QStringLiteral("Шаблон ") + alias);
        q.Bind(QStringLiteral("format"), format);
        q.Bind(QStringLiteral("bytes"), bytes);
        q.Exec();
        db.Conn().Commit();
        return Count(QStringLiteral("select `id` from `template` where `alias`='%1'").arg(alias));
    }
    // The bytes travel as hex text, because Value returns text and a zero byte or a byte that is
    // no valid character might not survive it. A zero followed by "t" comes as "0074".
    QByteArray Stored(const QString& where) {
        return QByteArray::fromHex(Value(QStringLiteral("select hex(`template`) from `template` where ") + where).toLatin1());
    }
    // Mode is "n" for new, "e" for edit and "c" for copy. The result is null when the command
    // refuses or no editor window is found, so callers assert on it before use.
    TFormAdminTemplate* Open(const QString& mode, int id = 0, int folder = 0) {
        if (!Windows().Open("templateeditor", {{"Mode", mode}, {"Id", id}, {"FolderId", folder}})) return nullptr;
        auto* w = Opened<TFormAdminTemplate>();
        // Records the path instead of starting a spreadsheet program, and returns true as if the
        // program had started.
        if (w) w->OpenInProgram = [this](const QString& file) {
            shellOpened << file;
            return true;
        };
        return w;
    }

    QTemporaryDir dir;
    // Its answers are what the file dialog returns; a test sets them before it calls
    // OpenTemplateClick.
    ScopedFileDialogRecorder files;
    // Paths given to OpenInProgram, in the order of the calls.
    QStringList shellOpened;
};

TEST_F(TemplateEditor, ANewTemplateStartsAsANewDocumentAndOnlyItChoosesTheFormat) {
    TFormAdminTemplate* w = Open("n", 0, 4);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Новый шаблон");
    EXPECT_EQ(w->NameText(), "Новый");
    EXPECT_TRUE(w->WordChosen());
    EXPECT_TRUE(w->FormatPicturesShown());
    EXPECT_TRUE(w->FormatEnabled());
    // An empty name disables OK, so a name is typed again before saving.
    w->TypeName("");
    EXPECT_FALSE(w->OkEnabled());
    Grab(w, "template_editor_new.png");
    w->TypeName("Квитанция");
    // Never opened: saved as an empty document under the next "temp_" alias, in the folder given.
    ASSERT_TRUE(w->OkClick()) << rec.Texts().join('|').toStdString();
    Settle();
    EXPECT_EQ(Opened<TFormAdminTemplate>(), nullptr);
    // The row just inserted has the highest id, which is how the tests find it.
    const int first = Count("select max(`id`) from `template`");
    EXPECT_EQ(Value(QStringLiteral("select concat(`parent`,'|',`format`,'|',`type`,'|',`author`) from "
                                   "`template` where `id`=%1").arg(first)),
              "4|rvf|Temp|7");
    const QString alias = Value(QStringLiteral("select `alias` from `template` where `id`=%1").arg(first));
    ASSERT_TRUE(alias.startsWith("temp_"));
    // The prefix "temp_" has 5 characters, so the number starts at index 5. toInt gives 0 for
    // anything that is no number, and the check below rejects that too.
    const int number = alias.mid(5).toInt();
    EXPECT_GT(number, 0);
    richdoc::Document empty;
    ASSERT_TRUE(richdoc::LoadDocument(Stored(QStringLiteral("`id`=%1").arg(first)), empty).ok);
    EXPECT_TRUE(empty.IsEmpty());
    // A second new template (a spreadsheet one, never opened: an empty workbook) takes the next number.
    w = Open("n");
    ASSERT_NE(w, nullptr);
    w->ChooseExcel();
    ASSERT_TRUE(w->OkClick());
    const int second = Count("select max(`id`) from `template`");
    EXPECT_EQ(Value(QStringLiteral("select `alias` from `template` where `id`=%1").arg(second)),
              QStringLiteral("temp_%1").arg(number + 1));
    // The column says "xls" for a spreadsheet template although the stored bytes are opened as
    // XLSX below.
    EXPECT_EQ(Value(QStringLiteral("select `format` from `template` where `id`=%1").arg(second)), "xls");
    // Workbook::Open reads from a path, so the stored bytes are written to a file first and the
    // file is closed, which flushes it, before the workbook is opened.
    QFile book(dir.filePath("empty.xlsx"));
    ASSERT_TRUE(book.open(QIODevice::WriteOnly));
    book.write(Stored(QStringLiteral("`id`=%1").arg(second)));
    book.close();
    EXPECT_NO_THROW(xlsx::Workbook::Open(book.fileName()));
}

// The stored bytes are a valid container with a zero byte and "tail" behind it. The explicit
// length 5 is needed, since a plain C string would end at the zero. An editor that loaded and
// wrote the document again on a mere change of name would lose this tail.
TEST_F(TemplateEditor, AnEditWithoutOpeningKeepsTheBytesAndCopiesCarryThem) {
    // Bytes our writer would never produce: any rewrite shows.
    const QByteArray odd = Container("Текст") + QByteArray("\x00tail", 5);
    const int id = AddTemplate("temp_doc", "rvf", odd);
    TFormAdminTemplate* w = Open("e", id);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Изменить шаблон");
    EXPECT_FALSE(w->FormatEnabled());
    w->TypeName("Другое имя");
    w->TypeComment("новый");
    ASSERT_TRUE(w->OkClick());
    // The row was inserted without an author, so the 7 shows that the update also records who made
    // it.
    EXPECT_EQ(Value(QStringLiteral("select concat(`name`,'|',`comment`,'|',`author`) from `template` where `id`=%1").arg(id)),
              "Другое имя|новый|7");
    EXPECT_EQ(Stored(QStringLiteral("`id`=%1").arg(id)), odd);
    // A copy, not opened: a new row, a new alias, the same bytes.
    w = Open("c", id);
    ASSERT_NE(w, nullptr);
    // The copy starts from the name saved a moment ago, not from the one first inserted.
    EXPECT_EQ(w->NameText(), "Другое имя");
    ASSERT_TRUE(w->OkClick());
    const int copy = Count("select max(`id`) from `template`");
    // Had no row been added, the highest id would still be the source's, and comparing the bytes
    // would prove nothing.
    EXPECT_NE(copy, id);
    EXPECT_EQ(Stored(QStringLiteral("`id`=%1").arg(copy)), odd);
    EXPECT_TRUE(Value(QStringLiteral("select `alias` from `template` where `id`=%1").arg(copy)).startsWith("temp_"));
}

TEST_F(TemplateEditor, AnOlderDocumentIsShownAsSuchNeverOpenedAndKept) {
    // The length 31 is 8 + 9 + 13 characters and the literal's closing zero byte, so the
    // comparison at the end covers a trailing zero as well.
    const QByteArray old("-8 1 0\r\n0 0 0 0\r\nTRVStyle text", 31);
    const int id = AddTemplate("temp_old", "rvf", old);
    TFormAdminTemplate* w = Open("e", id);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->StateText(), richdoc::OldFormatMessage());
    EXPECT_FALSE(w->OpenEnabled());
    // The button is disabled, and the method called directly must refuse too, without creating a
    // document window.
    EXPECT_FALSE(w->OpenTemplateClick());
    EXPECT_EQ(w->DocumentWindow(), nullptr);
    Grab(w, "template_editor_old.png");
    // Changing the comment makes OK a real update of the row, during which the old bytes must stay
    // as they are.
    w->TypeComment("проверено");
    ASSERT_TRUE(w->OkClick());
    EXPECT_EQ(Stored(QStringLiteral("`id`=%1").arg(id)), old);
}

TEST_F(TemplateEditor, ADocumentEditedInTheDocumentWindowIsSavedAndFilledByTheRunner) {
    const int id = AddTemplate("temp_doc", "rvf", Container("Счет"));
    TFormAdminTemplate* w = Open("e", id);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->OpenTemplateClick());
    TPrintForm* doc = w->DocumentWindow();
    ASSERT_NE(doc, nullptr);
    // The document window saves to a work file named after the template's id, not straight into
    // the table.
    EXPECT_EQ(QFileInfo(doc->FileToSaveBack).fileName(), QStringLiteral("template_%1.rvf").arg(id));
    EXPECT_EQ(doc->EditorText(), "Счет");
    // While the document window is open the editor asks to finish there first.
    w->close();
    // The close request must have been refused by now: the same editor is still found and exactly
    // one message was shown.
    Settle();
    EXPECT_EQ(Opened<TFormAdminTemplate>(), w);
    EXPECT_EQ(rec.Texts().size(), 1u);
    rec.Clear();
    // The scripted edit: text typed at the end, saved, the window closed.
    QTextCursor end = doc->Caret();
    // The cursor is a copy, but it edits the same document, so moving it to the end and inserting
    // there changes the text of the window without any key events.
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral(" Код исправлено"));
    ASSERT_TRUE(doc->Save());
    doc->close();
    Settle();
    // OK turns bold once the document was saved and its window closed; OkClick then has to store
    // the edited text.
    EXPECT_TRUE(w->OkBold());
    ASSERT_TRUE(w->OkClick()) << rec.Texts().join('|').toStdString();
    richdoc::Document saved;
    ASSERT_TRUE(richdoc::LoadDocument(Stored(QStringLiteral("`id`=%1").arg(id)), saved).ok);
    EXPECT_EQ(saved.Text().toPlainText(), "Счет Код исправлено");

    // A report naming the template fills it.
    Sql({"insert into `streets` (`id`, `street`) values (1, 'Ленина')",
         "insert into `houses` (`id`, `street`, `home`) values (5, 'Ленина', 12)",
         "insert into `accounts` (`id`, `code`, `last_name`, `addres`, `flat`) values (11, '0000000011', 'Иванов', 5, 2)"});
    // The column's name is the word "Код" that was typed into the template. The runner replaces
    // that word with the value of the formula, so "Счет Код исправлено" becomes "Счет 0000000011
    // исправлено".
    TInfoColumn code;
    code.Name = QStringLiteral("Код");
    code.Type = QStringLiteral("C");
    code.Len = 10;
    code.Formula = QStringLiteral("accounts.code");
    TInfoMask mask;
    // The report finds its template by alias, and this is the alias given to AddTemplate above.
    mask.ItemSheet = QStringLiteral("temp_doc");
    sql::Query q(db.Conn());
    q.Add(QStringLiteral("insert into `reports` (`alias`, `name`, `idtable`, `type`, `mode`, `template`, `details`, "
                         "`items`) values ('tpl_test', 'Проверка', 'accounts', 'template', 'report', :template, "
                         ":details, :items)"));
    q.Bind(QStringLiteral("template"), InfoMaskToText(mask));
    // The report's texts are made with the same writers the designers use and joined with CR LF,
    // so the runner reads them in their stored form.
    q.Bind(QStringLiteral("details"), ReportDefineToText(TReportDefine{}).join(QStringLiteral("\r\n")));
    q.Bind(QStringLiteral("items"), ColumnListToText({code}).join(QStringLiteral("\r\n")));
    q.Exec();
    db.Conn().Commit();
    TReportRunner runner(dm);
    // Both hooks are emptied, so the run neither pumps events nor asks for parameters.
    runner.Pump = nullptr;
    runner.AskParms = nullptr;
    std::unique_ptr<richdoc::Document> shown;
    // The runner hands over ownership of the filled document. It is moved out to the test, as it
    // would otherwise be destroyed when the lambda returns.
    runner.ShowDocument = [&shown](const QString&, std::unique_ptr<richdoc::Document> d, bool) { shown = std::move(d); };
    TExecute exec;
    exec.ObjectAlias = QStringLiteral("tpl_test");
    exec.Dialog = QStringLiteral("no");
    ASSERT_TRUE(runner.RunReport(exec, QStringLiteral("0000000011"), std::nullopt, 5)) << rec.Texts().join('|').toStdString();
    ASSERT_TRUE(shown);
    // Trimmed, so blank space or empty paragraphs at either end do not matter, only the filled
    // text.
    EXPECT_EQ(shown->Text().toPlainText().trimmed(), "Счет 0000000011 исправлено");
}

TEST_F(TemplateEditor, ASpreadsheetFromAChosenFileLeavesItUntouchedAndStoresXlsx) {
    auto book = xlsx::Workbook::Create();
    book->Sheet(0)->SetText(0, 0, QStringLiteral("Лицевой счет"));
    const QString chosen = book->Save(dir.filePath("Выписка.xlsx"));
    // Taken before the editor sees the file and compared again after OK, to show that the user's
    // own workbook was not written to.
    const QByteArray hash = QCryptographicHash::hash(FileBytes(chosen), QCryptographicHash::Sha256);

    TFormAdminTemplate* w = Open("n");
    ASSERT_NE(w, nullptr);
    w->ChooseExcel();
    files.answers = {chosen};
    ASSERT_TRUE(w->OpenTemplateClick()) << rec.Texts().join('|').toStdString();
    // The name of the new template is taken from the chosen file, without its extension.
    EXPECT_EQ(w->NameText(), "Выписка");
    ASSERT_EQ(shellOpened.size(), 1);
    const QString work = shellOpened[0];
    // The program gets a work copy whose name is the chosen name and the author's id 7; the next
    // check makes sure that it is another file.
    EXPECT_EQ(QFileInfo(work).fileName(), "Выписка_7.xlsx");
    EXPECT_NE(QFileInfo(work).absoluteFilePath(), QFileInfo(chosen).absoluteFilePath());
    // The spreadsheet program changes the work file; OK takes it.
    auto edited = xlsx::Workbook::Open(work);
    // The edit goes to a second cell, so the checks at the end can tell apart the content of the
    // chosen file (row 0) and the later change in the work file (row 1).
    edited->Sheet(0)->SetText(1, 0, QStringLiteral("изменено"));
    edited->Save(work);
    ASSERT_TRUE(w->OkClick()) << rec.Texts().join('|').toStdString();
    EXPECT_EQ(QCryptographicHash::hash(FileBytes(chosen), QCryptographicHash::Sha256), hash);
    const int id = Count("select max(`id`) from `template`");
    EXPECT_EQ(Value(QStringLiteral("select concat(`name`,'|',`format`) from `template` where `id`=%1").arg(id)),
              "Выписка|xls");
    QFile stored(dir.filePath("stored.xlsx"));
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    stored.write(Stored(QStringLiteral("`id`=%1").arg(id)));
    stored.close();
    auto read = xlsx::Workbook::Open(stored.fileName());
    EXPECT_EQ(read->Sheet(0)->Value(0, 0).text, "Лицевой счет");
    EXPECT_EQ(read->Sheet(0)->Value(1, 0).text, "изменено");

    // A file that is no workbook is refused and changes nothing.
    w = Open("n");
    ASSERT_NE(w, nullptr);
    w->ChooseExcel();
    // The extension is right and only the content is wrong, so the refusal has to come from
    // reading the file.
    QFile text(dir.filePath("notes.xls"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("no workbook");
    text.close();
    rec.Clear();
    files.answers = {text.fileName()};
    EXPECT_FALSE(w->OpenTemplateClick());
    EXPECT_EQ(rec.Texts(), QStringList{"Incorrect or unsupported file type!"});
    EXPECT_EQ(w->NameText(), "Новый");
    // Still the one call from the first half: the refused file was not passed to the program.
    EXPECT_EQ(shellOpened.size(), 1);
}

TEST_F(TemplateEditor, AnOldBinaryWorkbookBecomesXlsxOnlyWhenOpenedAndSaved) {
    // The old binary format is made by converting a new workbook, so the test is skipped where the
    // converter is absent.
    if (!xlsx::LibreOfficeAvailable()) GTEST_SKIP() << "LibreOffice is not installed: no old workbook can be made";
    auto book = xlsx::Workbook::Create();
    book->Sheet(0)->SetText(0, 0, QStringLiteral("Выписка"));
    const QString xls = xlsx::ConvertWithLibreOffice(book->Save(dir.filePath("made.xlsx")), "xls", dir.path());
    const QByteArray old = FileBytes(xls);
    // Checks the source before it is used. If the conversion gave another format, or FileBytes
    // could not read the file, the test stops here.
    ASSERT_TRUE(old.startsWith("\xD0\xCF\x11\xE0"));
    const int id = AddTemplate("temp_old_book", "xls", old);
    // A copy not opened carries the old bytes.
    TFormAdminTemplate* w = Open("c", id);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->OkClick());
    EXPECT_EQ(Stored("`id`=(select max(`id`) from `template`)"), old);
    // Opened and saved: XLSX with the values.
    w = Open("e", id);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->OpenTemplateClick()) << rec.Texts().join('|').toStdString();
    ASSERT_EQ(shellOpened.size(), 1);
    // The conversion happens on opening: the program is already given an XLSX work file, and OK
    // stores that one.
    EXPECT_TRUE(shellOpened[0].endsWith(".xlsx"));
    ASSERT_TRUE(w->OkClick());
    const QByteArray stored = Stored(QStringLiteral("`id`=%1").arg(id));
    // An XLSX file is a ZIP package and so begins with "PK". The `format` column stays "xls" all
    // the same.
    ASSERT_TRUE(stored.startsWith("PK"));
    EXPECT_EQ(Value(QStringLiteral("select `format` from `template` where `id`=%1").arg(id)), "xls");
    QFile f(dir.filePath("stored.xlsx"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(stored);
    f.close();
    EXPECT_EQ(xlsx::Workbook::Open(f.fileName())->Sheet(0)->Value(0, 0).text, "Выписка");
}

TEST_F(TemplateEditor, AFailedSaveKeepsTheWindowWithItsInput) {
    const int id = AddTemplate("temp_doc", "rvf", Container("Счет"));
    TFormAdminTemplate* w = Open("e", id);
    ASSERT_NE(w, nullptr);
    w->TypeName("Новое имя");
    // From here updates of `template` fail with the text "forced failure", which has to reach the
    // user in the message.
    FailWrites("template", "update");
    EXPECT_FALSE(w->OkClick());
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_TRUE(rec.boxes[0].text.contains("\"Template\"!!!"));
    EXPECT_TRUE(rec.boxes[0].text.contains("forced failure"));
    // Pending events run first, so a window that was about to close would be gone before the
    // check.
    Settle();
    EXPECT_EQ(Opened<TFormAdminTemplate>(), w);
    EXPECT_EQ(w->NameText(), "Новое имя");
    // An insert refused the same way.
    const int rows = Count("select count(*) from `template`");
    // The first editor is still open with its unsaved name; the second one is opened beside it to
    // try the insert.
    FailWrites("template", "insert");
    TFormAdminTemplate* n = Open("n");
    ASSERT_NE(n, nullptr);
    rec.Clear();
    EXPECT_FALSE(n->OkClick());
    EXPECT_EQ(rec.boxes.size(), 1u);
    Settle();
    EXPECT_EQ(Opened<TFormAdminTemplate>(), n);
    // The count was taken before the attempt, so an equal count means the refused insert left no
    // row behind.
    EXPECT_EQ(Count("select count(*) from `template`"), rows);
}

// A name or comment past `template` (255 characters each): refused by the field's name, every character kept in the
// box, and the row as it was.
TEST_F(TemplateEditor, ANameOrCommentPastItsColumnIsRefusedAndNothingIsCut) {
    const int id = AddTemplate("temp_doc", "rvf", Container("Счет"));
    // concat_ws skips NULL columns, where concat would make the whole value NULL. With `date_upd`
    // included, an update that wrote the same name and comment but touched the date is noticed
    // too.
    const QString before = Value(QStringLiteral("select concat_ws('|', `name`, `comment`, `date_upd`) from `template` where `id`=%1").arg(id));
    // Only one field is too long in each case, 256 being one past the limit. In the second case
    // the name is valid and differs from the stored one, so a save that wrote the good field and
    // dropped the bad one would show.
    const struct {
        const char* what;
        QString name, comment, box;
    } cases[] = {
        {"a paste of 10 000 characters into the name", QString(10000, u'ш'), "старый",
         "Поле \"" + CapName + "\" вмещает не больше 255 символов"},
        {"a comment of 256 characters", "Счет", QString(256, u'к'), "Поле \"" + CapComment + "\" вмещает не больше 255 символов"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TFormAdminTemplate* w = Open("e", id);
        ASSERT_NE(w, nullptr);
        w->TypeName(c.name);
        w->TypeComment(c.comment);
        rec.Clear();
        EXPECT_FALSE(w->OkClick());
        EXPECT_EQ(rec.Texts(), QStringList{c.box});
        Settle();
        EXPECT_EQ(Opened<TFormAdminTemplate>(), w);
        // The full 10 000 characters must still be in the box; a field that cut the paste to 255
        // would have let the save through.
        EXPECT_EQ(w->NameText(), c.name);
        EXPECT_EQ(Value(QStringLiteral("select concat_ws('|', `name`, `comment`, `date_upd`) from `template` where `id`=%1").arg(id)),
                  before);
        // Closes the refused editor so that the next case opens a fresh one.
        w->CloseWindow();
        Settle();
    }
}

TEST_F(TemplateEditor, TheOpenCommandListsTemplatesAndOpensTheChoice) {
    const int id = AddTemplate("temp_doc", "rvf", Container("Счет"));
    Sql({"insert into `template` (`alias`, `name`, `type`) values ('recl_1', 'Реклама', 'Recl')"});
    QStringList listed;
    // Answers the modal dialog from inside its event loop, so it has to be queued before the
    // command is opened.
    QTimer::singleShot(0, [&listed] {
        auto* dialog = qobject_cast<TDesignerOpenDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        listed = dialog->Rows().Texts(1);
        // The row is looked up by alias, so the test depends neither on the order of the list nor
        // on other templates in the base.
        dialog->SelectRow(int(listed.indexOf("temp_doc")));
        Control<QPushButton>(dialog, "openButton")->click();
    });
    ASSERT_TRUE(Windows().Open("admintemplatedefs", {}));
    EXPECT_TRUE(listed.contains("temp_doc"));
    EXPECT_FALSE(listed.contains("recl_1"));  // advertising texts are no templates
    auto* w = Opened<TFormAdminTemplate>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Model().Id(), id);
    // User 7 is the author set by the fixture. With `stat` at 2 the editor must not open even for
    // a new template, and says so in one message.
    Sql({"update `users` set `stat`=2 where `id`=7"});
    rec.Clear();
    EXPECT_FALSE(Windows().Open("templateeditor", {{"Mode", "n"}}));
    EXPECT_EQ(rec.Texts().size(), 1u);
}

}  // namespace
