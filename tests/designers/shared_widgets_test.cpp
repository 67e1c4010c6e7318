// The widgets the designers share (the script pane, the icon choice, the colour and font choosers) and the open
// dialog with its command: rows read from the scratch base, the choice opening its target with the row.
#include "designer_fixture.h"
#include "designers/open_dialog.h"
#include "windows/designer_widgets.h"
#include "windows/script_highlighter.h"
#include "support/controls.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>

namespace {

using designers::TOpenRow;
using designers::TOpenSource;

// Loading is kept apart from editing. Each of four integers (zero, negative and plain ones) goes
// in through SetColor, the picker is cancelled, and the same integer must come back. A chooser
// that rebuilt the number from a displayed colour would fail on the negative ones.
TEST(DesignerWidgets, ColourKeepsItsStoredIntegerUntilTheUserPicksOne) {
    ScopedMessageRecorder rec;
    TColorChooser chooser;
    std::vector<int> changed;
    QObject::connect(&chooser, &TColorChooser::ColorChanged, [&changed](int c) { changed.push_back(c); });
    for (int stored : {0, -16777201, 0x00FF8000, 536870911}) {
        chooser.SetColor(stored);
        // PickColor takes the place of the modal colour dialog, so Choose can run without anyone
        // answering it.
        chooser.PickColor = [](QColor&) { return false; };  // cancelled
        chooser.Choose();
        EXPECT_EQ(chooser.Color(), stored);
    }
    // Covers both halves of the loop: neither SetColor nor a cancelled Choose may emit
    // ColorChanged.
    EXPECT_TRUE(changed.empty());
    chooser.PickColor = [](QColor& c) {
        c = QColor(1, 2, 3);
        return true;
    };
    chooser.Choose();
    // QColor(1, 2, 3) becomes 1 + 2 * 256 + 3 * 65536 = 197121, which is 0x030201.
    EXPECT_EQ(chooser.Color(), 0x030201);  // red in the low byte
    EXPECT_EQ(changed, std::vector<int>{0x030201});
}

TEST(DesignerWidgets, FontChoiceKeepsTheColourAndWhatTheDialogDoesNotSet) {
    TFontChooser chooser;
    const TFontLook stored{"Arial", 10, -16777208, true, false, true, false};
    chooser.SetLook(stored);
    // The look's colour is handed to the nested colour chooser as the same negative integer.
    EXPECT_EQ(chooser.ColorChooser()->Color(), -16777208);
    chooser.PickFont = [](QFont&) { return false; };
    chooser.Choose();
    EXPECT_EQ(chooser.Look(), stored);
    int changed = 0;
    QObject::connect(&chooser, &TFontChooser::FontChanged, [&changed] { ++changed; });
    // The picker edits the QFont it is given. A QFont has no colour, so the colour of the new look
    // has to come from the one stored before, and the last flag, which this picker leaves alone,
    // must stay false.
    chooser.PickFont = [](QFont& f) {
        f.setFamily("DejaVu Sans");
        f.setPointSize(14);
        f.setBold(false);
        f.setItalic(true);
        f.setUnderline(false);
        return true;
    };
    chooser.Choose();
    const TFontLook picked{"DejaVu Sans", 14, -16777208, false, true, false, false};
    EXPECT_EQ(chooser.Look(), picked);
    // Five attributes are set, but the accepted pick is announced once. The connection is made
    // after the cancelled Choose, so the count covers the accepted pick only.
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(chooser.FontButton()->text().startsWith("DejaVu Sans, 14"));
}

TEST(DesignerWidgets, IconChoiceGivesTheNumberAndItsClearButtonMinusOne) {
    TIconCombo icons;
    EXPECT_EQ(icons.Index(), -1);
    icons.SetIndex(5);
    EXPECT_EQ(icons.Index(), 5);
    // Only the start of the item text is checked, which leaves open what follows the number.
    EXPECT_TRUE(icons.Combo()->currentText().startsWith("5"));
    std::vector<int> changed;
    QObject::connect(&icons, &TIconCombo::IndexChanged, [&changed](int i) { changed.push_back(i); });
    // The signal is connected after SetIndex(5), so the list holds just what the clear button
    // causes: a single -1, the value for no choice.
    icons.ClearButton()->click();
    EXPECT_EQ(icons.Index(), -1);
    EXPECT_EQ(changed, std::vector<int>{-1});
    icons.SetIndex(100000);  // outside the set: no choice
    EXPECT_EQ(icons.Index(), -1);
}

TEST(DesignerWidgets, ScriptPaneShowsTheCaretAndSaysWhenFindFindsNothing) {
    ScopedMessageRecorder rec;
    TScriptPane pane;
    pane.SetText("x = 1\ny = Sum(x)\n");
    QTextCursor c = pane.Editor()->textCursor();
    // Block 1 is the second line, and 4 characters into "y = Sum(x)" the caret stands before the
    // S. The label counts both from one, hence "2 : 5".
    c.setPosition(pane.Editor()->document()->findBlockByNumber(1).position() + 4);
    pane.Editor()->setTextCursor(c);
    EXPECT_EQ(pane.CaretLabel()->text(), "2 : 5");

    // Ctrl+F in the editor opens the find bar; a text that is not there is "Not found" in "Search completed".
    QKeyEvent ctrlF(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
    // sendEvent delivers the key before it returns and does not take ownership, so the event can
    // live on the stack and the find bar can be checked at once.
    QCoreApplication::sendEvent(pane.Editor(), &ctrlF);
    EXPECT_FALSE(pane.FindBar()->isHidden());
    pane.FindBar()->SetOptions("sum", true, false, false);
    // The search starts at the caret, so it is put back to the top before each FindNext. Without
    // this the second search could fail merely because it began behind the first match.
    pane.Editor()->moveCursor(QTextCursor::Start);
    EXPECT_TRUE(pane.FindBar()->FindNext());
    EXPECT_EQ(pane.Editor()->textCursor().selectedText(), "Sum");
    pane.FindBar()->SetOptions("sum", true, true, false);  // case matters now
    pane.Editor()->moveCursor(QTextCursor::Start);
    EXPECT_FALSE(pane.FindBar()->FindNext());
    // One box in total also shows that the successful search was silent. It is an ASSERT because
    // the next line indexes the list.
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, "Search completed\nNot found");
}

TEST(DesignerOpenDialog, OpenAndCopyNeedARowNewNever) {
    TOpenSource source;
    source.Title = "Формы";
    TDesignerOpenDialog empty(source, {});
    EXPECT_FALSE(Control<QPushButton>(empty, "openButton")->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(empty, "copyButton")->isEnabled());
    EXPECT_TRUE(Control<QPushButton>(empty, "newButton")->isEnabled());
    EXPECT_EQ(Control<QPushButton>(empty, "newButton")->text(), "Новая");
    // Choose is called past the disabled button, so the dialog itself has to refuse when there is
    // no row.
    empty.Choose(editor::TRecordMode::Edit);  // nothing to open
    EXPECT_EQ(empty.result(), QDialog::Rejected);

    source.NewCaption = "Новый";
    // Each row is id, alias, name and comment. SelectRow counts from zero, so SelectRow(1) below
    // means the row with id 9.
    TDesignerOpenDialog dialog(source, {{3, "main", "Default", ""}, {9, "forme-2", "Копия", "c"}});
    EXPECT_EQ(Control<QPushButton>(dialog, "newButton")->text(), "Новый");
    ASSERT_EQ(dialog.Rows().rowCount(), 2);
    dialog.SelectRow(1);
    Control<QPushButton>(dialog, "copyButton")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Mode(), editor::TRecordMode::Copy);
    EXPECT_EQ(dialog.Row().Id, 9);
    EXPECT_EQ(dialog.Row().Alias, "forme-2");
    // The row with id 9 was chosen just before, yet New must report id 0, so that a caller cannot
    // take the selected record for the new one.
    Control<QPushButton>(dialog, "newButton")->click();
    EXPECT_EQ(dialog.Mode(), editor::TRecordMode::New);
    EXPECT_EQ(dialog.Row().Id, 0);
}

// Adds nothing to the fixture and only gives these tests a suite name of their own.
class OpenCommand : public DesignerTest {};

TEST_F(OpenCommand, ListsTheRowsAndOpensTheTargetWithTheChoice) {
    QVariantMap opened;
    Windows().Register("test.target", [&opened](const QVariantMap& args) {
        opened = args;
        return true;
    });
    TOpenSource source;
    source.Title = "Наборы меню";
    source.Sql = {"select `id`, `alias`, `name`, `comment` from `interface` order by `id`"};
    source.Target = "test.target";
    // Turns the choice into the target's arguments; an Edit of the second row arrives as Id 2 and
    // Mode "e".
    source.Args = [](editor::TRecordMode mode, const TOpenRow& row) {
        return QVariantMap{{"Id", row.Id}, {"Mode", editor::LetterOf(mode)}};
    };
    designers::RegisterOpenCommand(Windows(), dm, "test.open", source);

    QStringList listed;
    // Queued before Open, because Open does not return until the modal dialog is finished. The
    // timer fires inside the dialog's event loop, and the click on the button ends it. If no such
    // dialog is up, the list stays empty and the check below fails.
    QTimer::singleShot(0, [&listed] {
        auto* dialog = qobject_cast<TDesignerOpenDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        listed = dialog->Rows().Texts(0);
        Grab(dialog, "open-dialog.png");
        dialog->SelectRow(1);
        Control<QPushButton>(dialog, "openButton")->click();
    });
    EXPECT_TRUE(Windows().Open("test.open"));
    EXPECT_EQ(listed, QStringList({"Основное меню", "Меню без администрирования"}));
    EXPECT_EQ(opened.value("Id").toInt(), 2);
    EXPECT_EQ(opened.value("Mode").toString(), "e");

    // A statement the server refuses opens nothing and says why.
    source.Sql = {"select `id`, `alias`, `name`, `comment` from `no_such_table`"};
    // The command is registered again under the same name so that it works with the changed
    // statement.
    designers::RegisterOpenCommand(Windows(), dm, "test.open", source);
    // Cleared so that the arguments of the first opening cannot pass for those of the second.
    opened.clear();
    EXPECT_FALSE(Windows().Open("test.open"));
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_FALSE(rec.boxes.empty());
    EXPECT_TRUE(rec.boxes.back().text.contains("no_such_table"));
}

}  // namespace
