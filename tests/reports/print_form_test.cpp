// The document window: saving by the format table, the close sequence with save-back and copy-back, opening files,
// the page set-up, PDF and printing of the current (unsaved) document, its previews, the editor's commands and the
// entry points other libraries open it through.
#include "reports/document_formats.h"
#include "reports/document_window.h"
#include "reports/preview_window.h"
#include "support/recorders.h"
#include "support/tools.h"

#include "common/shell_services.h"
#include "platform/codepage.h"
#include "platform/richdoc/container.h"
#include "platform/richdoc/pictures.h"
#include "platform/richdoc/rtf_reader.h"
#include "platform/richdoc/writers.h"
#include "shell/main_window.h"
#include "shell/window_factory.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMdiSubWindow>
#include <QPainter>
#include <QSettings>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextTable>

using namespace richdoc;

namespace {

// A window that closes itself through deleteLater() is only freed when its DeferredDelete event is
// delivered, and processEvents() alone may leave that event queued outside a running event loop.
// The deferred deletes are therefore sent first, then the remaining events run. Tests call this
// after close(), before checking that a QPointer has gone null.
void Settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A file that can't be opened gives an empty array, the same result as an empty file, so a missing
// file shows up as a failed content check rather than as an error here.
QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Stands in for the user typing. Moving the caret to the end drops any selection, so nothing is
// overwritten, and the insertion through the cursor marks the document as modified. The cursor
// then goes back to the window, so later commands act after the new text.
void TypeAtEnd(TPrintForm& w, const QString& text) {
    QTextCursor c = w.Caret();
    c.movePosition(QTextCursor::End);
    c.insertText(text);
    w.SetCaret(c);
}

// Only top-level widgets are looked at, so a document window placed inside a main window's MDI
// frame isn't in the list.
QList<TPrintForm*> OpenDocumentWindows() {
    QList<TPrintForm*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TPrintForm*>(w)) out.append(f);
    return out;
}

// Each test gets its own shell, message and dialog recorders and temporary folder. Tests queue
// answers before an action and read the recorded boxes and requests after it, so an answer must be
// in the queue before the call that needs it.
class PrintFormTest : public ::testing::Test {
protected:
    // The shell must be set before a window is built. The Russian word for "Error" is what the
    // failure checks look for in message texts.
    PrintFormTest() {
        shell.Captions.insert(QStringLiteral("Error"), QStringLiteral("Ошибка"));
        SetShell(&shell);
    }
    // Windows a test leaves open are deleted, not closed, so a changed document can't raise its
    // question here. This runs while the shell and the recorders still exist, and the shell
    // pointer is cleared last because the shell member is destroyed right after this body.
    ~PrintFormTest() override {
        for (TPrintForm* w : OpenDocumentWindows()) delete w;
        Settle();
        SetShell(nullptr);
    }

    // A document window over a short document, prepared as a report result is.
    TPrintForm* Open(const QString& caption = QStringLiteral("Реестр оплат"), int paragraphs = 3) {
        // The pointer is not owned by the caller: the window frees itself when it closes, and the
        // fixture's destructor deletes it otherwise.
        auto* w = new TPrintForm();
        w->setWindowTitle(caption);
        // Numbering starts at 1, so the default document reads "Абзац 1" to "Абзац 3", the texts
        // other checks search for.
        for (int i = 1; i <= paragraphs; ++i) w->Doc().AddParagraph(QStringLiteral("Абзац %1").arg(i), 0, 0);
        w->Execute({});
        return w;
    }
    // Takes a relative name only: QTemporaryDir::filePath gives an empty string for an absolute
    // one, so tests of an unwritable folder spell out their path directly.
    QString Path(const QString& name) const { return dir.filePath(name); }
    // The entry must exist in the format table, since the result is dereferenced without a check.
    // The tests use 1 to 9.
    QString Filter(int entry) const { return DocumentFormatByEntry(entry)->Filter; }

    MapShell shell;
    ScopedMessageRecorder messages;
    ScopedFileDialogRecorder dialogs;
    // The folder and all the files written by the test are removed when this member is destroyed.
    QTemporaryDir dir;
};

}  // namespace

// One changed window goes through every row of the table, so the run also shows that one save
// doesn't affect the next: the offered name keeps coming from the window caption, not from the
// file written before.
TEST_F(PrintFormTest, SaveAsWritesTheChosenEntryUnderItsOwnExtension) {
    // The chosen entry decides the extension, whatever was typed. "a.doc" under entry 1 becomes
    // "a.rtf", "d.rtf" under entry 2 becomes "d.docx", and the bare "b" under entry 3 becomes
    // "b.xlsx".
    struct Case {
        const char* command;   // the button pressed
        int preselected;       // the entry the dialog opens with
        int chosen;            // the entry the user leaves selected
        const char* typed;     // the name typed
        const char* written;   // the file written
    } cases[] = {
        {"SaveAs", 1, 1, "a.doc", "a.rtf"},
        {"SaveExcel", 3, 3, "b", "b.xlsx"},
        {"Pdf", 5, 5, "c.txt", "c.pdf"},
        {"SaveAs", 1, 2, "d.rtf", "d.docx"},
        {"SaveAs", 1, 4, "e.xls", "e.xlsx"},
        {"SaveAs", 1, 6, "f", "f.rvf"},
        {"SaveAs", 1, 7, "g", "g.txt"},
        {"SaveAs", 1, 8, "h", "h.txt"},
        {"Export", 1, 9, "i", "i.html"},
    };
    TPrintForm* w = Open();
    // Makes the document modified, which the check of the modified mark after all the saves
    // depends on.
    TypeAtEnd(*w, QStringLiteral(" и правка"));
    for (const Case& c : cases) {
        // Dropping the earlier requests makes requests[0] the dialog of this row.
        dialogs.requests.clear();
        dialogs.answers.push_back(Path(c.typed));
        // The request records the filter the window preselected, while this answer is the filter
        // the user leaves selected. The rows where the two differ show that the answer wins.
        dialogs.filterAnswers.push_back(Filter(c.chosen));
        w->Action(c.command)->trigger();
        ASSERT_EQ(dialogs.requests.size(), 1u) << c.typed;
        const FileDialogRequest& r = dialogs.requests[0];
        EXPECT_EQ(r.Kind, FileDialogKind::Save);
        EXPECT_EQ(r.Caption, QStringLiteral("Сохранить как"));
        EXPECT_EQ(r.SelectedFilter, Filter(c.preselected)) << c.command;
        EXPECT_EQ(r.FileName, QStringLiteral("Реестр оплат") + DocumentFormatByEntry(c.preselected)->Extension);
        EXPECT_TRUE(QFile::exists(Path(c.written))) << c.written;
        EXPECT_TRUE(messages.boxes.empty()) << messages.Texts().join("|").toStdString();
    }
    // Entries 7 and 8 share the .txt extension and differ only in encoding, so the bytes are
    // compared: code page 1251 here, and a UTF-16 little-endian byte order mark in "h.txt".
    EXPECT_TRUE(ReadBytes(Path("g.txt")).startsWith(codepage::ToCp1251(QStringLiteral("Абзац 1"))));
    EXPECT_TRUE(ReadBytes(Path("h.txt")).startsWith("\xFF\xFE"));
    // The format is recognised from the content, so a file of another format merely named .rvf
    // would fail.
    EXPECT_EQ(DetectFormat(ReadBytes(Path("f.rvf"))), DocFormat::Container);
    // "Save as" leaves the window's file and its modified mark alone.
    EXPECT_TRUE(w->CurrentFile().isEmpty());
    EXPECT_TRUE(w->IsModified());
    // A cancelled dialog writes nothing.
    EXPECT_FALSE(w->SaveAs(1));
    EXPECT_TRUE(messages.boxes.empty());
}

// Follows Save through its three outcomes: no file, a file it can write and a file it can't. The
// file written in the first part becomes the input of the second.
TEST_F(PrintFormTest, SaveWritesTheWindowsFileByItsExtensionOrSaysItCannot) {
    TPrintForm* w = Open();
    // Without a file Save is "save as" (and keeps no file).
    dialogs.answers.push_back(Path("first.rtf"));
    TypeAtEnd(*w, QStringLiteral(" правка"));
    EXPECT_TRUE(w->Save());
    EXPECT_EQ(dialogs.requests.size(), 1u);
    EXPECT_TRUE(QFile::exists(Path("first.rtf")));
    EXPECT_TRUE(w->Accepted());

    // A window opened on an RTF file writes back to it; "save as" elsewhere does not move it.
    QFile::copy(Path("first.rtf"), Path("own.rtf"));
    auto* opened = new TPrintForm();
    // The path has to be set before Execute, which does the loading and makes the file the
    // window's own.
    opened->FileToOpen = Path("own.rtf");
    opened->Execute({});
    EXPECT_EQ(opened->CurrentFile(), QFileInfo(Path("own.rtf")).absoluteFilePath());
    EXPECT_FALSE(opened->IsModified());
    dialogs.answers.push_back(Path("elsewhere.docx"));
    dialogs.filterAnswers.push_back(Filter(2));
    EXPECT_TRUE(opened->SaveAs(1));
    // This edit comes after the "save as", so finding it in own.rtf proves that Save went to the
    // original file and not to elsewhere.docx.
    TypeAtEnd(*opened, QStringLiteral(" вторая правка"));
    EXPECT_TRUE(opened->Save());
    EXPECT_FALSE(opened->IsModified());
    // This panel is empty for an unchanged document and reads "Changed" after an edit.
    EXPECT_TRUE(opened->StatusPanelText(1).isEmpty());
    Document back;
    // The file is read back into a separate document, so the check rests on what reached the disk,
    // not on the window's memory.
    ASSERT_TRUE(LoadDocumentFile(Path("own.rtf"), back).ok);
    EXPECT_TRUE(PlainText(back).contains(QStringLiteral("вторая правка")));

    // A file the window cannot write: one of an extension without a writer (the box names it), one whose write
    // fails (the "Error" caption with the reason). Nothing is written and the document stays marked as changed.
    const struct {
        QString file;
        QString shown;
    } unwritable[] = {
        {Path("letter.doc"), QStringLiteral("letter.doc")},
        {QStringLiteral("/nonexistent-folder/x.rtf"), QStringLiteral("Ошибка: ")},
    };
    for (const auto& u : unwritable) {
        auto* w2 = new TPrintForm();
        // With no caller given to ExecuteOt, the save-back path also serves as the window's own
        // file, so Save has a target although nothing was opened.
        w2->FileToSaveBack = u.file;
        w2->ExecuteOt(QString(), nullptr);
        TypeAtEnd(*w2, QStringLiteral("текст"));
        // Anything shown while the window opened is dropped, so the single box counted below comes
        // from Save.
        messages.Clear();
        EXPECT_FALSE(w2->Save());
        ASSERT_EQ(messages.boxes.size(), 1u);
        EXPECT_TRUE(messages.boxes[0].text.contains(u.shown)) << messages.boxes[0].text;
        EXPECT_TRUE(w2->IsModified());
        EXPECT_FALSE(QFile::exists(u.file));
    }
}

// The same unsaved document is output as PDF, through the printer dialog and by quick print. The
// PDF's page count is the reference for the other two.
TEST_F(PrintFormTest, PdfAndPrintingShowTheDocumentWithItsUnsavedEdits) {
    auto* w = new TPrintForm();
    w->setWindowTitle(QStringLiteral("Реестр"));
    // These are settings of the window, so they go in before Execute, which carries the
    // orientation into the document's page set-up, as the landscape check below shows.
    w->PageNumbering = true;
    w->PageNumberPrefix = QStringLiteral("01.03.2026 09:15");
    w->PageOrientation = 1;
    // 130 rows are enough to spread over at least four pages, so page numbers and the total are
    // tested on more than a single sheet.
    QTextTable* t = w->Doc().AddTable(130, 2);
    for (int r = 0; r < 130; ++r) AddCellText(w->Doc(), t, r, 0, QStringLiteral("Строка %1").arg(r + 1), 0, 0);
    w->Execute({});
    EXPECT_TRUE(w->Doc().page.landscape);
    TypeAtEnd(*w, QStringLiteral("Несохранённая правка"));

    QString log;
    dialogs.answers.push_back(Path("register.pdf"));
    ASSERT_TRUE(w->SaveAsPdf());
    const QStringList pdf = PdfPages(Path("register.pdf"), &log);
    ASSERT_GE(pdf.size(), 4) << log.toStdString();
    // Pages are indexed from 0 but numbered from 1: with four pages, index 0 must carry "Лист 1 из
    // 4" and index 3 "Лист 4 из 4", each after the prefix.
    for (int p = 0; p < pdf.size(); ++p)
        EXPECT_TRUE(pdf[p].contains(QStringLiteral("01.03.2026 09:15 Лист %1 из %2").arg(p + 1).arg(pdf.size())));
    EXPECT_TRUE(pdf.last().contains(QStringLiteral("Несохранённая правка")));
    ASSERT_TRUE(RunTool(QStringLiteral("pdfinfo"), {Path("register.pdf")}, &log));
    EXPECT_TRUE(log.contains(QStringLiteral("842 x 595"))) << log.toStdString();  // A4 landscape in points

    // Printing goes through Qt's printer with the printer dialog (answered here by printing to a PDF file); printed
    // pages carry "- <page> -" over the page line.
    int dialogsShown = 0;
    // Replaces the real dialog. Returning true lets printing go on with the printer as changed
    // here. The orientation is checked inside the callback because the window must have set it
    // before the dialog appears.
    w->RunPrintDialog = [&](QPrinter& printer) {
        ++dialogsShown;
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(Path("printed.pdf"));
        return true;
    };
    w->Action("SbPrint")->trigger();
    EXPECT_EQ(dialogsShown, 1);
    const QStringList printed = PdfPages(Path("printed.pdf"), &log);
    ASSERT_EQ(printed.size(), pdf.size()) << log.toStdString();
    // Index 1 is the second page, hence the 2. The pattern allows any blanks between the dashes
    // and the number, since text extracted from a PDF may be spaced differently.
    EXPECT_TRUE(printed[1].contains(QRegularExpression(QStringLiteral("-\\s*2\\s*-"))));
    EXPECT_TRUE(printed[1].contains(QStringLiteral("Лист 2 из")));
    EXPECT_TRUE(printed.last().contains(QStringLiteral("Несохранённая правка")));
    // A cancelled printer dialog prints nothing.
    w->RunPrintDialog = [](QPrinter&) { return false; };
    EXPECT_FALSE(w->PrintWithDialog());

    // Quick print without any printer installed: the pages go to a PDF file.
    if (!QPrinterInfo::defaultPrinter().isNull()) GTEST_SKIP() << "a printer is installed on this machine";
    // The name has no extension, and the result is expected under quick.pdf.
    dialogs.answers.push_back(Path("quick"));
    ASSERT_TRUE(w->QuickPrint());
    EXPECT_EQ(PdfPages(Path("quick.pdf"), &log).size(), pdf.size()) << log.toStdString();
}

// The question appears only when the document is modified and not read-only. Whether the window
// then closes depends on the answer and, after "yes", on whether the save succeeded.
TEST_F(PrintFormTest, ClosingAsksOnlyForAChangedEditableDocument) {
    struct Case {
        const char* name;
        bool readOnly;
        bool modified;
        bool hasFile;  // a writable file for Save
        // mrNone means that no answer is queued, because no question is expected in that row.
        int answer;    // to "Сохранить изменения?"
        bool asked;
        bool closes;
    } cases[] = {
        {"unchanged", false, false, true, mrNone, false, true},
        {"read-only", true, true, true, mrNone, false, true},
        {"no", false, true, true, mrNo, true, true},
        {"cancel", false, true, true, mrCancel, true, false},
        {"yes saves", false, true, true, mrYes, true, true},
        {"yes but save cancelled", false, true, false, mrYes, true, false},
    };
    for (const Case& c : cases) {
        messages.Clear();
        auto* w = new TPrintForm();
        // The file is handed over through the save-back path. Without it, "yes" turns into "save
        // as" with no answer queued, so the save is cancelled and the window has to stay open.
        if (c.hasFile) w->FileToSaveBack = Path(QStringLiteral("%1.rtf").arg(c.name));
        w->Doc().AddParagraph(QStringLiteral("текст"), 0, 0);
        w->ExecuteOt(QString(), nullptr);
        // ExecuteOt has already taken the path as the window's file. Clearing it switches off the
        // separate save-back on closing, so "yes saves.rtf" can only come from the answer "yes".
        w->FileToSaveBack.clear();
        if (c.readOnly) w->SetReadOnly(true);
        // The mark is set directly instead of by typing, so a read-only document can be modified
        // as well.
        if (c.modified) w->Doc().Text().setModified(true);
        if (c.answer != mrNone) messages.answers.push_back(c.answer);
        // Becomes null by itself when the window is destroyed, which tells a real close from a
        // refused one without touching a dangling pointer.
        QPointer<TPrintForm> alive(w);
        w->close();
        Settle();
        EXPECT_EQ(messages.boxes.size(), c.asked ? 1u : 0u) << c.name;
        if (c.asked) {
            EXPECT_EQ(messages.boxes[0].text, QStringLiteral("Сохранить изменения?"));
            EXPECT_EQ(messages.boxes[0].buttons, unsigned(mbYes | mbNo | mbCancel));
        }
        EXPECT_EQ(alive.isNull(), c.closes) << c.name;
        if (QString(c.name) == "yes saves") {
            EXPECT_TRUE(QFile::exists(Path("yes saves.rtf")));
        }
        // Frees the window in the rows where closing was refused. Where it has closed, the pointer
        // is null and the delete does nothing.
        delete alive.data();
    }
}

// In caller mode, closing copies the document back whether or not Save was pressed. Save itself
// only records acceptance, which reaches the caller as the modified flag of its document.
TEST_F(PrintFormTest, ACallerEditorGetsTheDocumentBackWithTheAcceptedMark) {
    for (bool savePressed : {false, true}) {
        QTextEdit caller;
        caller.setPlainText(QStringLiteral("старый текст"));
        auto* w = new TPrintForm();
        QTextCursor c(&w->Doc().Text());
        // The test puts the caller's text into the window itself, before ExecuteOt, as the code
        // that opens an editor would do.
        c.insertText(caller.toPlainText());
        w->ExecuteOt(QStringLiteral("FormEdit1"), &caller);
        EXPECT_EQ(w->CallerName(), QStringLiteral("FormEdit1"));
        TypeAtEnd(*w, QStringLiteral(" и новый"));
        // The text alone could be copied back without its images, so a picture is added and
        // counted in the caller's document afterwards.
        w->Doc().AddPicture(QImage(8, 8, QImage::Format_RGB32), 8, 8);
        if (savePressed) {
            EXPECT_TRUE(w->Save());
        }
        EXPECT_TRUE(dialogs.requests.empty());  // Save in this mode writes no file
        messages.Clear();
        w->close();
        Settle();
        EXPECT_TRUE(messages.boxes.empty());  // never asks
        EXPECT_TRUE(OpenDocumentWindows().isEmpty());
        EXPECT_TRUE(caller.toPlainText().startsWith(QStringLiteral("старый текст и новый")));
        // The text comes back in both passes, so this flag is the only thing that tells the caller
        // whether the user accepted the edit.
        EXPECT_EQ(caller.document()->isModified(), savePressed);
        EXPECT_EQ(Pictures(*caller.document()).size(), 1);
    }
    // A caller editor that is gone by then receives nothing, and closing still works.
    auto* caller = new QTextEdit();
    auto* w = new TPrintForm();
    w->ExecuteOt(QStringLiteral("FormEdit2"), caller);
    // The editor dies while the window still refers to it. Closing must notice that and skip the
    // copy-back instead of using the old pointer.
    delete caller;
    QPointer<TPrintForm> alive(w);
    w->close();
    Settle();
    EXPECT_TRUE(alive.isNull());
}

// The save-back happens on closing, without Save being pressed. The extension picks the format,
// and one without a format of its own, such as .dat, gets the container.
TEST_F(PrintFormTest, SaveBackWritesByExtensionOrOurContainer) {
    struct Case {
        const char* file;
        DocFormat format;
    } cases[] = {
        {"back.rtf", DocFormat::Rtf},
        {"back.rvf", DocFormat::Container},
        {"back.dat", DocFormat::Container},
    };
    for (const Case& c : cases) {
        auto* w = new TPrintForm();
        w->Doc().AddParagraph(QStringLiteral("возврат"), 0, 0);
        w->FileToSaveBack = Path(c.file);
        // The editor is a child of the window, so it lives until the copy-back and is freed
        // together with the window.
        w->ExecuteOt(QStringLiteral("Caller"), new QTextEdit(w));  // caller mode: closes without asking
        TypeAtEnd(*w, QStringLiteral(" с правкой"));
        w->close();
        Settle();
        const QByteArray bytes = ReadBytes(Path(c.file));
        EXPECT_EQ(DetectFormat(bytes), c.format) << c.file;
        Document back;
        ASSERT_TRUE(LoadDocument(bytes, back).ok) << c.file;
        EXPECT_TRUE(PlainText(back).contains(QStringLiteral("возврат с правкой"))) << c.file;
    }
    // A save-back that cannot be written says so and asks before the window closes without it.
    auto* w = new TPrintForm();
    w->FileToSaveBack = QStringLiteral("/nonexistent-folder/back.rtf");
    w->ExecuteOt(QStringLiteral("Caller"), new QTextEdit(w));
    messages.Clear();
    // The answers are used in order: mrOk dismisses the error box, then mrNo refuses to close
    // without the save, so the window and its text survive.
    messages.answers = {mrOk, mrNo};
    QPointer<TPrintForm> alive(w);
    w->close();
    Settle();
    ASSERT_EQ(messages.boxes.size(), 2u) << messages.Texts().join("|").toStdString();
    EXPECT_TRUE(messages.boxes[0].text.startsWith(QStringLiteral("Ошибка")));
    EXPECT_FALSE(alive.isNull());
    // The second close tries the save again and fails again, so both boxes need an answer once
    // more. This time mrYes accepts the loss and the window closes.
    messages.answers = {mrOk, mrYes};
    w->close();
    Settle();
    EXPECT_TRUE(alive.isNull());
}

// The same file is given for opening and for save-back, so an ordinary close would replace it with
// the new text. The final byte comparison shows that a file which couldn't be read is left as it
// was.
TEST_F(PrintFormTest, AnOldFormatFileIsReportedAndNeverWrittenOver) {
    const QByteArray old("-8 1 0\r\n0 0 0 0 0\r\nTRVStyle\r\n");
    QFile f(Path("old.rvf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(old);
    f.close();
    auto* w = new TPrintForm();
    w->FileToOpen = Path("old.rvf");
    w->FileToSaveBack = Path("old.rvf");
    w->ExecuteOt(QString(), nullptr);
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_TRUE(messages.boxes[0].text.contains(OldFormatMessage())) << messages.boxes[0].text.toStdString();
    EXPECT_TRUE(messages.boxes[0].text.contains(QFileInfo(Path("old.rvf")).absoluteFilePath()));
    // The refused file doesn't become the window's file, so a later Save has no path that leads
    // back to it.
    EXPECT_TRUE(w->CurrentFile().isEmpty());
    TypeAtEnd(*w, QStringLiteral("новый текст"));
    messages.answers.push_back(mrNo);
    w->close();
    Settle();
    EXPECT_EQ(ReadBytes(Path("old.rvf")), old);

    // A file of another extension loads nothing; a missing file is skipped silently.
    messages.Clear();
    // note.txt is written in each pass and missing.rtf never is. The first therefore exists with
    // content and is kept out by its extension alone, while the second has a readable extension
    // but no file.
    for (const char* name : {"note.txt", "missing.rtf"}) {
        QFile txt(Path("note.txt"));
        ASSERT_TRUE(txt.open(QIODevice::WriteOnly));
        txt.write("plain");
        txt.close();
        auto* other = new TPrintForm();
        other->FileToOpen = Path(name);
        other->Execute({});
        EXPECT_TRUE(other->Doc().IsEmpty()) << name;
        EXPECT_TRUE(messages.boxes.empty()) << name;
    }
}

TEST_F(PrintFormTest, ClosingADocumentWindowClosesOnlyItsOwnPreviews) {
    TPrintForm* first = Open(QStringLiteral("Первый"));
    TPrintForm* second = Open(QStringLiteral("Второй"));
    // A preview refers to its document window by object name, so two windows sharing a name would
    // mix up their previews and their printing.
    EXPECT_NE(first->objectName(), second->objectName());
    QPointer<TPreviewForm> p1 = first->Preview(), p2 = first->Preview(), other = second->Preview();
    ASSERT_TRUE(p1 && p2 && other);
    EXPECT_EQ(p1->DocumentWindowName(), first->objectName());
    EXPECT_EQ(first->Previews().size(), 2);

    // The preview prints through its own document window, with that window's printer dialog.
    int printed = 0;
    // Counts the call and then declines, so the route from the preview to this window is proved
    // without printing a page.
    first->RunPrintDialog = [&](QPrinter&) {
        ++printed;
        return false;
    };
    p1->PrintDocument();
    EXPECT_EQ(printed, 1);

    first->close();
    Settle();
    EXPECT_TRUE(p1.isNull());
    EXPECT_TRUE(p2.isNull());
    ASSERT_FALSE(other.isNull());
    second->close();
    Settle();
    EXPECT_TRUE(other.isNull());

    // A document without content opens no preview.
    auto* empty = new TPrintForm();
    empty->Execute({});
    // Callers must expect a null result here, as an empty document yields no preview window.
    EXPECT_EQ(empty->Preview(), nullptr);
}

// The preview looks its document window up by name when it prints and keeps working after that
// window has gone: the lookup finds nothing, the result is false and no dialog is shown.
TEST_F(PrintFormTest, PrintFromAPreviewWhoseDocumentWindowClosedDoesNothing) {
    TPrintForm* w = Open();
    int printed = 0;
    // The comma expression counts the call first and returns false, so a dialog shown by mistake
    // would be noticed but would still print nothing.
    w->RunPrintDialog = [&](QPrinter&) { return ++printed, false; };
    auto* preview = new TPreviewForm(w);
    preview->Execute(w->objectName());
    delete w;  // gone without closing its previews (as at program exit)
    EXPECT_FALSE(preview->PrintDocument());
    EXPECT_EQ(printed, 0);
    // The document window that would have closed this preview is gone, so the test frees it.
    delete preview;
}

// The steps share one window and build on each other: the replaced text is what the case change
// works on later, and the selection left by it is what the read-only check would alter. Moving a
// step changes the input of those after it.
TEST_F(PrintFormTest, EditorCommandsWorkOnTheDocumentModel) {
    TPrintForm* w = Open(QStringLiteral("Правка"), 2);
    QTextCursor c(&w->Doc().Text());
    c.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);  // "Абзац "
    w->SetCaret(c);

    // Bold on the selection: the run gets a style of the sheet that looks bold, added when missing.
    w->Action("Bold")->trigger();
    QTextCursor at(&w->Doc().Text());
    // Position 2 lies inside the first word, which the selection covered, so the style found there
    // is the one the command applied.
    at.setPosition(2);
    const int styleNo = w->Doc().StyleNoAt(at);
    ASSERT_GE(styleNo, 0);
    EXPECT_TRUE(w->Doc().Style(styleNo).bold);
    EXPECT_TRUE(w->Action("Bold")->isChecked());
    EXPECT_EQ(w->StatusPanelText(1), QStringLiteral("Changed"));
    w->Action("Undo")->trigger();
    EXPECT_FALSE(w->Doc().CharFormat(0).fontWeight() > QFont::Normal);

    // Indent moves by 20 within 0..200; alignment buttons follow the paragraph.
    for (int i = 0; i < 12; ++i) w->Action("IndentInc")->trigger();
    EXPECT_EQ(w->Caret().blockFormat().leftMargin(), 200);
    for (int i = 0; i < 12; ++i) w->Action("IndentDec")->trigger();
    EXPECT_EQ(w->Caret().blockFormat().leftMargin(), 0);
    w->Action("AlignCenter")->trigger();
    EXPECT_TRUE(w->Caret().blockFormat().alignment() & Qt::AlignHCenter);
    EXPECT_TRUE(w->Action("AlignCenter")->isChecked());
    EXPECT_FALSE(w->Action("AlignLeft")->isChecked());
    w->Action("Bullets")->trigger();
    EXPECT_TRUE(w->Action("Bullets")->isChecked());
    EXPECT_FALSE(w->Action("Numbering")->isChecked());
    // The command is a toggle: the second press takes the paragraph out of its list, leaving no
    // current list.
    w->Action("Bullets")->trigger();
    EXPECT_EQ(w->Caret().currentList(), nullptr);

    // Find wraps round to the start; replace all counts; a text not found says so.
    w->ShowFindBar(true);
    // The text is in lower case while the document has "Абзац", so the search ignores case.
    w->SetFindText(QStringLiteral("абзац"));
    EXPECT_TRUE(w->FindNext());
    const int firstHit = w->Caret().selectionStart();
    // There are two occurrences, so this call reaches the other one and the next has to wrap round
    // to the first hit.
    EXPECT_TRUE(w->FindNext());
    EXPECT_TRUE(w->FindNext());
    EXPECT_EQ(w->Caret().selectionStart(), firstHit);
    w->SetReplaceText(QStringLiteral("Пункт"));
    EXPECT_EQ(w->ReplaceAll(), 2);
    EXPECT_TRUE(w->Doc().Text().toPlainText().startsWith(QStringLiteral("Пункт 1")));
    w->SetFindText(QStringLiteral("нет такого"));
    messages.Clear();
    EXPECT_FALSE(w->FindNext());
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].kind, MsgDlgType::Information);

    // A page break starts a new printed page; removing it joins the pages again.
    QTextCursor second(w->Doc().Text().lastBlock());
    w->SetCaret(second);
    EXPECT_EQ(PageCount(w->Doc()), 1);
    w->Action("InsertPageBreak")->trigger();
    EXPECT_EQ(PageCount(w->Doc()), 2);
    w->Action("RemovePageBreak")->trigger();
    EXPECT_EQ(PageCount(w->Doc()), 1);

    // A table of the chosen size; cells merge and rows are added.
    w->ChooseTableSize = [](int& rows, int& cols) { return rows = 3, cols = 4, true; };
    QTextCursor end(&w->Doc().Text());
    end.movePosition(QTextCursor::End);
    w->SetCaret(end);
    w->Action("InsertTable")->trigger();
    ASSERT_EQ(w->Doc().Tables().size(), 1);
    QTextTable* t = w->Doc().Tables()[0];
    EXPECT_EQ(t->rows(), 3);
    EXPECT_EQ(t->columns(), 4);
    // A selection that starts in one cell and ends in another is a selection of whole cells, which
    // is what the merge works on. Cells (0,0) and (0,1) become one cell two columns wide.
    QTextCursor cells = t->cellAt(0, 0).firstCursorPosition();
    cells.setPosition(t->cellAt(0, 1).firstCursorPosition().position(), QTextCursor::KeepAnchor);
    w->SetCaret(cells);
    w->Action("MergeCells")->trigger();
    EXPECT_EQ(t->cellAt(0, 0).columnSpan(), 2);
    w->SetCaret(t->cellAt(2, 0).firstCursorPosition());
    w->Action("InsertRowBelow")->trigger();
    EXPECT_EQ(t->rows(), 4);

    // Char case turns a lower-case word upper and back.
    QTextCursor word(&w->Doc().Text());
    // Selects "Пункт", left at the start by the replacement. A single press turns this mixed-case
    // word into "ПУНКТ".
    word.movePosition(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    w->SetCaret(word);
    w->Action("CharCase")->trigger();
    EXPECT_TRUE(w->Doc().Text().toPlainText().startsWith(QStringLiteral("ПУНКТ 1")));

    // Read-only: editing commands change nothing.
    w->Action("ReadOnly")->trigger();
    EXPECT_TRUE(w->IsReadOnly());
    // HTML is compared instead of plain text because Bold changes only formatting. The first word
    // is still selected, so the command would have something to change if it weren't blocked.
    const QString before = w->Doc().Text().toHtml();
    w->Action("InsertPageBreak")->trigger();
    w->Action("Bold")->trigger();
    EXPECT_EQ(w->Doc().Text().toHtml(), before);
}

// Covers both ways in: the factory, which takes named parameters with the document as container
// bytes, and the direct function, which takes over a finished document.
TEST_F(PrintFormTest, OtherLibrariesOpenADocumentByTheFactoryOrTheEntryPoint) {
    Document doc;
    doc.page.landscape = true;
    doc.AddParagraph(QStringLiteral("Чек № 12 (тестовый режим)"), 0, 0);
    WindowFactory factory;
    RegisterReportWindows(factory);
    // The lower-case name finds the window class too, so the lookup ignores case. The landscape
    // setting must survive the trip through the container bytes.
    ASSERT_TRUE(factory.Open(QStringLiteral("tprintform"), {{QStringLiteral("Caption"), QStringLiteral("Чек")},
                                                            {QStringLiteral("Document"), SaveContainer(doc)},
                                                            {QStringLiteral("ReadOnly"), true}}));
    ASSERT_EQ(OpenDocumentWindows().size(), 1);
    TPrintForm* w = OpenDocumentWindows()[0];
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Чек"));
    EXPECT_TRUE(w->IsReadOnly());
    EXPECT_TRUE(w->Doc().page.landscape);
    EXPECT_EQ(PlainText(w->Doc()).trimmed(), QStringLiteral("Чек № 12 (тестовый режим)"));
    // Unreadable bytes open nothing and say why.
    EXPECT_FALSE(factory.Open(QStringLiteral("TPrintForm"), {{QStringLiteral("Document"), QByteArray("-8 1 0\nTRVStyle")}}));
    EXPECT_EQ(messages.boxes.size(), 1u);

    auto report = std::make_unique<Document>();
    report->page.pageNumbering = true;
    report->AddParagraph(QStringLiteral("Отчёт смены"), 0, 0);
    // Ownership of the document moves to the window, so report is empty after this call. The new
    // window is editable and counts as unchanged, although its content was built by code.
    TPrintForm* direct = OpenDocumentWindow(QStringLiteral("Отчёт смены"), std::move(report));
    EXPECT_EQ(direct->windowTitle(), QStringLiteral("Отчёт смены"));
    EXPECT_TRUE(direct->Doc().page.pageNumbering);
    EXPECT_FALSE(direct->IsReadOnly());
    EXPECT_FALSE(direct->IsModified());
}

TEST_F(PrintFormTest, InTheMainWindowADocumentAndItsPreviewsAreTabsThatCloseTogether) {
    TForm1 form;
    // The main window replaces the fixture's shell, so windows opened from here on become its tabs
    // instead of separate top-level windows.
    SetShell(&form);
    form.ScreenWidth = [] { return 1920; };
    const QString ini = Path("registry.ini");
    // Settings go to a file in the temporary folder, so the test neither reads nor changes those
    // of the machine. The path is captured by value, so the callback doesn't depend on the local
    // variable.
    form.Registry = [ini] { return std::make_unique<QSettings>(ini, QSettings::IniFormat); };
    form.resize(1200, 800);
    form.show();

    TPrintForm* w = Open(QStringLiteral("Квитанция"));
    TPreviewForm* p = w->Preview();
    ASSERT_NE(p, nullptr);
    TPrintForm* other = Open(QStringLiteral("Протокол"));
    // Two documents and one preview. The counts below rely on this: a cancelled close leaves 3,
    // and closing the first document takes its preview along and leaves 1.
    ASSERT_EQ(form.WorkWindows().size(), 3);
    ASSERT_NE(form.FrameOf(w), nullptr);
    form.FrameOf(w)->showMaximized();
    QCoreApplication::processEvents();
    // A picture of the window is saved only when this variable names a folder. An ordinary run
    // writes none.
    const QString folder = qEnvironmentVariable("BILLING_PICTURES_DIR");
    if (!folder.isEmpty()) form.grab().save(QDir(folder).filePath("main_window_document.png"));

    // A changed document asks in its tab too; Cancel keeps the tab and its preview.
    TypeAtEnd(*w, QStringLiteral(" правка"));
    messages.answers.push_back(mrCancel);
    form.FrameOf(w)->close();
    Settle();
    EXPECT_EQ(form.WorkWindows().size(), 3);
    messages.answers.push_back(mrNo);
    form.FrameOf(w)->close();
    Settle();
    ASSERT_EQ(form.WorkWindows().size(), 1);
    EXPECT_EQ(form.WorkWindows()[0], other);
    // The local main window is destroyed at the end of this test, so the global shell pointer has
    // to leave it first. The fixture's shell outlives it.
    SetShell(&shell);
}

TEST_F(PrintFormTest, PicturesAndFilesComeInThroughTheOpenDialog) {
    QImage picture(16, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(Path("logo.png")));
    // Has a picture's extension but plain text inside, so the refusal must come from reading the
    // content and not from the name.
    QFile text(Path("not-a-picture.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("text");
    text.close();
    Document other;
    other.AddParagraph(QStringLiteral("Другой документ"), 0, 0);
    ASSERT_TRUE(WriteRtfFile(other, Path("other.rtf")));

    TPrintForm* w = Open();
    // One answer for each of the three commands below, used in this order.
    dialogs.answers = {Path("logo.png"), Path("not-a-picture.png"), Path("other.rtf")};
    w->Action("InsertPicture")->trigger();
    EXPECT_EQ(Pictures(w->Doc().Text()).size(), 1);
    EXPECT_EQ(dialogs.requests[0].Kind, FileDialogKind::OpenPicture);
    w->Action("InsertPicture")->trigger();
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_TRUE(messages.boxes[0].text.contains(QStringLiteral("not-a-picture.png")));
    w->Action("InsertFile")->trigger();
    EXPECT_TRUE(PlainText(w->Doc()).contains(QStringLiteral("Другой документ")));
    // Inserting a file adds to the document, so the earlier paragraphs have to be there still,
    // unlike after OpenFile below.
    EXPECT_TRUE(PlainText(w->Doc()).contains(QStringLiteral("Абзац 1")));

    // Open replaces the document (after the question about the changes) and makes the file the window's file.
    messages.Clear();
    // The insertions have modified the document, so opening another file asks first. "No" discards
    // the changes and lets the opening go on.
    messages.answers.push_back(mrNo);
    dialogs.answers = {Path("other.rtf")};
    ASSERT_TRUE(w->OpenFile());
    EXPECT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(PlainText(w->Doc()).trimmed(), QStringLiteral("Другой документ"));
    EXPECT_EQ(w->CurrentFile(), QFileInfo(Path("other.rtf")).absoluteFilePath());
    EXPECT_FALSE(w->IsModified());
}

TEST_F(PrintFormTest, TheInsertMenuPutsInHyperlinksAndSpecialCharacters) {
    TPrintForm* w = Open(QStringLiteral("Вставка"), 1);
    QTextCursor c(&w->Doc().Text());
    c.movePosition(QTextCursor::End);
    w->SetCaret(c);
    QStringList asked;
    // The callback receives the selected text as the suggested link text. Nothing is selected
    // here, so exactly one empty string is recorded.
    w->AskHyperlink = [&](QString& text, QString& address) {
        asked << text;
        text = QStringLiteral(" сайт");
        address = QStringLiteral("www.uk.example.ru");
        return true;
    };
    w->ChooseSymbol = [] { return QChar(0x2116); };
    w->Action("InsertHyperlink")->trigger();
    w->Action("InsertSymbol")->trigger();
    EXPECT_EQ(asked, QStringList{QString()});
    EXPECT_EQ(w->Doc().Text().toPlainText(), QStringLiteral("Абзац 1 сайт№"));
    QTextCursor at(&w->Doc().Text());
    // "Абзац 1" takes 7 characters and " сайт" the next 5, so position 10 is inside the link. A
    // cursor's charFormat() describes the character before it.
    at.setPosition(10);
    EXPECT_EQ(at.charFormat().anchorHref(), QStringLiteral("http://www.uk.example.ru"));
    at.movePosition(QTextCursor::End);
    EXPECT_FALSE(at.charFormat().isAnchor());  // the character after the link is plain text
    EXPECT_TRUE(w->IsModified());

    // An address with blanks is refused with a message; a read-only document asks nothing.
    w->AskHyperlink = [&](QString&, QString& address) {
        address = QStringLiteral("uk example");
        return true;
    };
    const QString before = w->Doc().Text().toPlainText();
    w->Action("InsertHyperlink")->trigger();
    EXPECT_EQ(w->Doc().Text().toPlainText(), before);
    // The boxes haven't been cleared since the start of the test, so this count also shows that
    // the first, valid link raised no message.
    EXPECT_EQ(messages.boxes.size(), 1u);
    w->SetReadOnly(true);
    asked.clear();
    // Records any call, so the empty list below proves that the read-only window never reached the
    // question.
    w->AskHyperlink = [&](QString&, QString&) {
        asked << QStringLiteral("asked");
        return false;
    };
    w->Action("InsertHyperlink")->trigger();
    EXPECT_TRUE(asked.isEmpty());
}

// A document file the window opens is read in the reader child and shown as the program's own read shows it: a
// styled heading, a table with a merged cell and a picture. With BILLING_KEEP_PICTURES set, the window is kept as
// a picture in that folder beside the same document read in the program.
TEST_F(PrintFormTest, AFileOpenedIsReadInTheReaderAsTheProgramReadsIt) {
    Document sample;
    sample.AddParagraph(QStringLiteral("Акт сверки расчётов"), 1, 1);
    sample.AddParagraph(QStringLiteral("Лицевой счёт № 125, Иванов И.И."), 0, 0);
    QTextTable* t = sample.AddTable(3, 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) AddCellText(sample, t, r, c, QStringLiteral("%1 / %2").arg(r + 1).arg(c + 1), r ? 0 : 9, 0);
    MergeCells(t, 2, 0, 2, 1);
    SetCellBackground(t, 0, 2, 0xC0E0C0);
    QImage logo(160, 90, QImage::Format_RGB32);
    logo.fill(QColor(30, 90, 170));
    // The painter is a temporary and finishes at the end of this statement, so the image is no
    // longer being painted on when it is added to the document.
    QPainter(&logo).fillRect(20, 20, 120, 50, QColor(240, 200, 40));
    sample.AddParagraph(QStringLiteral("Подпись: "), 0, 2);
    sample.AddPicture(logo);
    // The same bytes go into the file and into the direct read below, so a difference between the
    // two results can only come from the way they were read.
    const QByteArray rtf = ToRtf(sample);
    QFile f(Path("act.rtf"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(rtf);
    f.close();

    TPrintForm* w = Open(QStringLiteral("Акт"), 1);
    dialogs.answers = {Path("act.rtf")};
    ASSERT_TRUE(w->OpenFile());
    Document here;
    ASSERT_TRUE(LoadDocumentInProcess(rtf, here).ok);
    // The HTML covers text, styles and table structure, but names an image without holding its
    // pixels, so the picture is counted separately.
    EXPECT_EQ(w->Doc().Text().toHtml(), here.Text().toHtml());
    EXPECT_EQ(Pictures(w->Doc().Text()).size(), 1);
    const QString keep = qEnvironmentVariable("BILLING_KEEP_PICTURES");
    if (!keep.isEmpty()) {
        w->resize(900, 700);
        Settle();
        w->grab().save(keep + "/document_read_in_reader.png");
        // The window takes ownership of its document, which a local object can't give, so it
        // receives a copy on the heap.
        auto inProgram = std::make_unique<Document>();
        inProgram->CopyFrom(here);
        TPrintForm* other = OpenDocumentWindow(QStringLiteral("Акт (в программе)"), std::move(inProgram));
        other->resize(900, 700);
        Settle();
        other->grab().save(keep + "/document_read_in_program.png");
    }
}
