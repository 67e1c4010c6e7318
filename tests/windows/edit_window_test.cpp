// The record editor on a scratch information base: a fixture edit form of `accounts` opened from the list
// window, the saved UPDATE with only the changed columns and its journal row, a new record with its code, a
// copy, a save the server refuses, event scripts (OnActivate once, OnChange, the handler rule, a pick), rights,
// documents of closed months, a table without `idowner`, the squeezed tab header and the clear button.
#include "support/author.h"
#include "windows/edit_window.h"
#include "windows/list_data.h"
#include "windows/list_window.h"

#include "common/shell_services.h"
#include "database/dm_fixture.h"
#include "platform/tdatetime.h"
#include "script/tables.h"
#include "shell/window_factory.h"
#include "windows/date_frames.h"
#include "windows/image_frame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QPointer>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>

using editor::TEditEvent;

namespace {

// DeferredDelete events are sent by name first, because processEvents alone does not deliver them
// when called outside an event loop. Without that call a window closed with deleteLater would
// still be alive after Settle, and a check that it is gone would fail.
void Settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The accounts form of the tests. LAST_NAME's OnChange writes a comment; FIRST_NAME counts its activations in
// the comment of the middle name; ADDRES picks a house.
const char* kAccountsForm =
    "Type=Form, Height=300, Width=520, Tabs=y;\n"
    "Type=List, Name=LIST0, Caption=\"Основные\";\n"
    "Type=MaskEdit, Name=CODE, Field=code, Parent=LIST0, Top=10, Left=140, Width=110;\n"
    "Type=MaskEdit, Name=LAST_NAME, Field=last_name, Parent=LIST0, Top=36, Left=140, Width=200;\n"
    "<OnChange>\n"
    "SETFIELD(\"COMMENT\", \"value\", \"фамилия изменена\")\n"
    "</OnChange>\n"
    "Type=MaskEdit, Name=FIRST_NAME, Field=first_name, Parent=LIST0, Top=62, Left=140, Width=200;\n"
    "<OnActivate>\n"
    "SETFIELD(\"MIDDLE_NAME\", \"value\", GETFIELD(\"MIDDLE_NAME\", \"value\") + \"!\")\n"
    "</OnActivate>\n"
    "Type=MaskEdit, Name=MIDDLE_NAME, Field=middle_name, Parent=LIST0, Top=88, Left=140, Width=200;\n"
    "Type=SpinEdit, Name=FLAT, Field=flat, Parent=LIST0, Top=114, Left=140, Width=80;\n"
    "Type=ComboEdit, Name=ADDRES, Field=addres, Sprav=houses, Fields=\"street; ;home;home_alpha\", "
    "Parent=LIST0, Top=140, Left=140, Width=250;\n"
    "<OnActivate>\n"
    "SETFIELD(\"HOUSE\", \"value\", GETFIELD(\"ADDRES\", \"value\"))\n"
    "</OnActivate>\n"
    "Type=Label, Name=HOUSE, Caption=\"\", Parent=LIST0, Top=166, Left=140, Width=250;\n"
    "Type=CheckBox, Name=CLOSE_IS, Field=close_is, Caption=\"Закрыт\", Parent=LIST0, Top=190, Left=140, Width=120;\n"
    "Type=MaskEdit, Name=COMMENT, Field=comment, Parent=LIST0, Top=214, Left=140, Width=300;\n"
    "Type=MaskEdit, Name=GHOST, Field=no_such_column, Parent=LIST0, Top=240, Left=140, Width=100;\n"
    "Type=BitBtn, Name=BITBTN1, Caption=\"Сохранить\", Top=265, Left=300, Width=100, Height=25;\n"
    "Type=BitBtn, Name=BITBTN2, Caption=\"Закрыть\", Top=265, Left=410, Width=100, Height=25;\n";

// Seeds two houses and three accounts, fixes the work date and the clock, and registers a factory
// for "editor" that keeps each window it opens in opened_. Tests that need another form call
// SetForm before opening the window. A test opens a window directly with Open, or through the
// factory as the list window does.
class EditTest : public DmTest {
protected:
    EditTest() {
        // Two dates are in play. The work date makes March 2024 the working month, which decides
        // whether a document counts as closed; the clock set below supplies the time stamps that
        // the expected SQL and rows contain.
        dm.SetWorkDate(tdt::EncodeDate(2024, 3, 1));
        SetAuthorId(dm, 1);
        shell.Captions.insert("New", "Новая");
        SetAuthorId(dm, 1);
        // A frozen clock lets the tests compare whole statements: date_upd, date_ins and a new
        // payment's date all come out as 2024-03-05 10:20:30.
        tdt::SetClock([] { return tdt::EncodeDate(2024, 3, 5) + tdt::EncodeTime(10, 20, 30); });
        // The highest code is 41 while there are only three rows, so a next code of 0000000042
        // shows that numbering follows the largest code and not the row count. Account 3 is
        // closed, lives in house 2 and has a comment, which makes values that leak into a new
        // record, or get lost in a copy, easy to see.
        Sql({"insert into `houses` (`id`, `street`, `home`, `home_alpha`) values "
             "(1, 'ул. Лесная', 1, ''), (2, 'ул. Садовая', 12, 'а')",
             "insert into `accounts` (`id`, `code`, `last_name`, `first_name`, `middle_name`, `addres`, `flat`, "
             "`close_is`, `comment`) values "
             "(1, '0000000001', 'Федоров', 'Иван', 'Петрович', 1, 1, 0, ''),"
             "(2, '0000000002', 'Лебедева', 'Анна', 'Сергеевна', 1, 2, 0, ''),"
             "(3, '0000000041', 'Иванов', 'Олег', 'Иванович', 2, 5, 1, 'старый')",
             "insert into `reg_accounts` (`idowner`, `date`, `balance`) values (1, '202403', 0), (2, '202403', 0),"
             "(3, '202403', 0)",
             "update `files` set `len_key`=10, `CodeFill`='0' where `alias`='accounts'"});
        SetForm("accounts", kAccountsForm);
        dm.InitDbSet(QString(), false);
        // Stands in for the program's own editor factory. It unpacks the same arguments the list
        // window passes and reports a refused Execute as false. A refused window is deleted here,
        // so opened_ holds only windows that really opened.
        Windows().Register("editor", [this](const QVariantMap& args) {
            auto* w = new TFormEditN(dm);
            if (!w->Execute(args.value("Execute").value<TExecute>(), args.value("Id").toInt(),
                            args.value("Mode").toString(), args.value("EditForm").toString())) {
                delete w;
                return false;
            }
            opened_.push_back(w);
            return true;
        });
    }
    // The factory goes first because its lambda captures this fixture. Windows that have already
    // closed themselves left null pointers in opened_, and deleting null does nothing. Settle then
    // delivers whatever deletions are still queued.
    ~EditTest() override {
        Windows().Register("editor", nullptr);
        for (auto& w : opened_) delete w.data();
        tdt::SetClock({});
        Settle();
    }

    // Replaces the text of the table's existing "main" form. It is an update, so a table with no
    // such row is left without a form and nothing is reported here. The text goes through
    // QuoteText because form scripts contain quotes of their own.
    void SetForm(const char* table, const char* text) {
        auto& c = db.Conn();
        c.Execute(QStringLiteral("update `forme` set `forms`=%1 where `file`=%2 and `alias`='main'")
                      .arg(sql::QuoteText(QString::fromUtf8(text)), sql::QuoteText(QString::fromUtf8(table))));
        c.Commit();
    }

    // Builds the command an editor is opened with. Read and Show are granted in either case; the
    // flag switches Write, Insert, Edit and Delete together, so false gives a window that can only
    // be looked at.
    static TExecute Exec(const QString& table, bool write = true) {
        TExecute e;
        e.ObjectKind = "form";
        e.ObjectAlias = table;
        e.Table = table;
        e.FormAlias = "main";
        e.Access.Read = e.Access.Show = true;
        e.Access.Write = e.Access.Insert = e.Access.Edit = e.Access.Delete = write;
        return e;
    }

    // An editor opened as the list window opens it.
    TFormEditN* Open(const QString& table, int id, const QString& mode, bool write = true) {
        // A failed Execute is reported with the recorded message boxes, yet the window is still
        // returned. The returned pointer is valid after a successful Save only until events are
        // processed, so tests read LastStatement and SavedId before they call Settle.
        auto* w = new TFormEditN(dm);
        EXPECT_TRUE(w->Execute(Exec(table, write), id, mode)) << rec.Texts().join(" | ").toStdString();
        opened_.push_back(w);
        return w;
    }

    // Gives null when the element is not a plain line edit. A button edit such as ADDRES keeps its
    // line inside a composite control, so its text is read with ButtonText.
    QLineEdit* Edit(TFormEditN* w, const char* name) { return qobject_cast<QLineEdit*>(w->ElementControl(name)); }
    QString ButtonText(TFormEditN* w, const char* name) { return w->ButtonEditLine(w->ElementIndex(name))->text(); }

    QString Value(const QString& sql) {
        auto ds = db.Conn().Open(sql);
        db.Conn().Commit();
        return ds->IsEmpty() ? QString("<none>") : ds->AsString(0);
    }
    // Counts journal rows of one kind. In these tests a saved change is journaled with func 5 and
    // an inserted record with func 4.
    int Journal(int func) { return Value(QString("select count(*) from `jurop` where `func`=%1").arg(func)).toInt(); }

    // Guarded pointers, because a successful save destroys its window while the test is still
    // running; a plain pointer would then be deleted a second time in the destructor.
    std::vector<QPointer<TFormEditN>> opened_;
};

TEST_F(EditTest, OpenedFromTheListSavesOnlyTheChangedColumnsAndTheListShowsTheRow) {
    // Built by hand instead of with Exec, since this command opens a list of a file and not a
    // form. FormE names the form that the list will ask the editor to build.
    TExecute list;
    list.ObjectKind = "file";
    list.ObjectAlias = list.Table = "accounts";
    list.Command = "list";
    list.FormAlias = "main";
    list.Access.Read = list.Access.Show = list.Access.Write = list.Access.Edit = list.Access.Insert = true;
    list.Access.FormE = "main";
    auto* lw = new TFormListOne(dm);
    // Positions the list by value: the row whose `code` is 0000000002 becomes current, which is
    // account 2.
    ASSERT_TRUE(lw->Execute(list, "0000000002", QString(), QString(), "code"));
    ASSERT_EQ(lw->Data().CurrentId(), 2);
    // The click reaches the editor through the registered factory, so the new window turns up in
    // opened_ without the test creating it.
    lw->EditClick(editor::TRecordMode::Edit, lw->ButtonIndex("edit"));
    ASSERT_EQ(opened_.size(), 1u) << rec.Texts().join(" | ").toStdString();
    TFormEditN* w = opened_[0];
    EXPECT_EQ(w->windowTitle(), "Лицевые счета Лебедева Анна Сергеевна");
    EXPECT_EQ(Edit(w, "LAST_NAME")->text(), "Лебедева");
    // The text is assembled from the Fields pattern "street; ;home;home_alpha": for house 1 that
    // is "ул. Лесная", a space, "1" and an empty letter.
    EXPECT_EQ(ButtonText(w, "ADDRES"), "ул. Лесная 1");
    // Loading marks nothing changed and runs no OnChange script.
    EXPECT_EQ(Edit(w, "COMMENT")->text(), "");
    // This includes MIDDLE_NAME, to which the OnActivate script of FIRST_NAME has already added an
    // exclamation mark. Writes made by activation scripts during opening do not count as the
    // user's changes.
    for (const TObjInfo& e : w->Elements()) EXPECT_FALSE(e.Changed) << e.Name.toStdString();

    // setText emits textChanged but not textEdited, so the editor has to notice changes that did
    // not come from the keyboard. Scripts that set a field rely on the same thing.
    Edit(w, "FIRST_NAME")->setText("Мария");
    qobject_cast<QSpinBox*>(w->ElementControl("FLAT"))->setValue(17);
    // Follows the window through the save, which is expected to end with its deletion.
    QPointer<TFormEditN> alive(w);
    ASSERT_TRUE(w->Save()) << rec.Texts().join(" | ").toStdString();
    // Only the two edited columns appear, in the order of the form's elements, followed by the
    // stamp and the author. The parameters carry element names, not column names. The statement is
    // read before Settle, while the window still exists.
    EXPECT_EQ(w->LastStatement().Lines.join('\n'),
              "UPDATE `accounts` SET \n`first_name`=:FIRST_NAME,\n`flat`=:FLAT,\n"
              "`date_upd`='2024-03-05 10:20:30',\n`author`=1\nwhere `id`=2");
    EXPECT_EQ(Value("select concat(`first_name`, '/', `flat`, '/', `last_name`) from `accounts` where `id`=2"),
              "Мария/17/Лебедева");
    // The journal row names the function, table and record and lists the changed columns as
    // name=value pairs joined with semicolons. The date_upd and author columns of the statement
    // are not listed.
    EXPECT_EQ(Value("select concat(`func`, ' ', `table`, ' ', `idowner`, ' ', `info`) from `jurop`"),
              "5 accounts 2 first_name=Мария;flat=17");
    // The pending change and its mark stay in dm after the editor has gone. They identify the
    // saved record, here id 2, independently of the window.
    EXPECT_TRUE(dm.ChangePending());
    EXPECT_EQ(dm.Mark().Id, 2);
    Settle();
    EXPECT_TRUE(alive.isNull());  // the save closed the window
    // The list reads the saved row again when it is activated and stays on it.
    lw->OnActivate();
    EXPECT_EQ(lw->Data().CurrentId(), 2);
    EXPECT_EQ(lw->Data().CurrentValue("first_name"), "Мария");
    delete lw;
}

// Saving succeeds but builds no statement at all, so date_upd is not touched and no journal row
// appears. The middle name altered by the activation script does not force an update either.
TEST_F(EditTest, UnchangedRecordWritesNothing) {
    TFormEditN* w = Open("accounts", 1, "e");
    ASSERT_TRUE(w->Save());
    EXPECT_EQ(Journal(5), 0);
    EXPECT_FALSE(dm.ChangePending());
    EXPECT_TRUE(w->LastStatement().Lines.isEmpty());
}

TEST_F(EditTest, NewRecordStartsEmptyWithTheNextCodeAndIsInserted) {
    // In mode "n" the id is that of the row the list stands on, not of a record to load. Row 3 is
    // used because its last name, house and closed flag would all show if its values leaked in.
    TFormEditN* w = Open("accounts", 3, "n");
    EXPECT_EQ(w->windowTitle(), "Лицевые счета Новая");
    // One above the largest stored code: 0000000041 gives 42, padded with zeros to the ten
    // characters set by len_key and CodeFill.
    EXPECT_EQ(Edit(w, "CODE")->text(), "0000000042");
    EXPECT_EQ(Edit(w, "LAST_NAME")->text(), "");  // not the list's current row
    EXPECT_EQ(ButtonText(w, "ADDRES"), "");
    EXPECT_FALSE(qobject_cast<QCheckBox*>(w->ElementControl("CLOSE_IS"))->isChecked());
    Edit(w, "LAST_NAME")->setText("Орлов");
    ASSERT_TRUE(w->Save()) << rec.Texts().join(" | ").toStdString();
    // An insert lists each bound element of the form, changed or not, in form order. GHOST has no
    // column and is therefore absent. The parameters are named after the columns here, unlike
    // those of the update.
    EXPECT_EQ(w->LastStatement().Lines.join('\n'),
              "insert into `accounts` (\n`code`,\n`last_name`,\n`first_name`,\n`middle_name`,\n`flat`,\n`addres`,\n"
              "`close_is`,\n`comment`,\n`date_ins`, `author`) \n values (\n:code,\n:last_name,\n:first_name,\n"
              ":middle_name,\n:flat,\n:addres,\n:close_is,\n:comment,\n\"2024-03-05 10:20:30\",\n1\n )");
    const qint64 id = w->SavedId();
    // The seeded ids end at 3, so a greater one proves that a row was added and not overwritten.
    EXPECT_GT(id, 3);
    EXPECT_EQ(Value(QString("select concat(`code`, ' ', `last_name`, ' ', `date_ins`) from `accounts` where `id`=%1")
                        .arg(id)),
              "0000000042 Орлов 2024-03-05 10:20:30");
    EXPECT_EQ(Value("select concat(`func`, ' ', `idowner`) from `jurop`"), QString("4 %1").arg(id));
    EXPECT_EQ(dm.Mark().Id, id);
}

TEST_F(EditTest, CopyInsertsANewRecordAndLeavesTheSourceAlone) {
    // Mode "c" loads the values of row 3 as a starting point but gives the record a code of its
    // own, since the code identifies an account.
    TFormEditN* w = Open("accounts", 3, "c");
    EXPECT_EQ(w->windowTitle(), "Лицевые счета Новая");
    EXPECT_EQ(Edit(w, "CODE")->text(), "0000000042");
    EXPECT_EQ(Edit(w, "LAST_NAME")->text(), "Иванов");
    Edit(w, "FIRST_NAME")->setText("Павел");
    ASSERT_TRUE(w->Save()) << rec.Texts().join(" | ").toStdString();
    // The source keeps its code and first name, although the first name was edited in the window
    // that was filled from it.
    EXPECT_EQ(Value("select concat(`code`, ' ', `first_name`, ' ', `addres`, ' ', `close_is`) from `accounts` "
                    "where `id`=3"),
              "0000000041 Олег 2 1");
    // The copy takes last name, house and closed flag from the source, the first name from the
    // edit and the code from the numbering.
    EXPECT_EQ(Value(QString("select concat(`code`, ' ', `last_name`, ' ', `first_name`, ' ', `addres`, ' ', "
                            "`close_is`) from `accounts` where `id`=%1")
                        .arg(w->SavedId())),
              "0000000042 Иванов Павел 2 1");
    EXPECT_EQ(Value("select count(*) from `accounts`"), "4");
    // One insert and no update in the journal: a copy is recorded as a new record, with no trace
    // against the source.
    EXPECT_EQ(Journal(4), 1);
    EXPECT_EQ(Journal(5), 0);
}

TEST_F(EditTest, RefusedSaveRollsBackAndKeepsTheWindowOpen) {
    // The trigger makes the server itself reject each update of the table, so the failure comes
    // from executing the statement and not from a check in the window.
    Sql({"create trigger `refuse_accounts` before update on `accounts` for each row "
         "signal sqlstate '45000' set message_text = 'refused by the test'"});
    TFormEditN* w = Open("accounts", 1, "e");
    QPointer<TFormEditN> alive(w);
    Edit(w, "LAST_NAME")->setText("Сидоров");
    EXPECT_FALSE(w->Save());
    // If the failed save had scheduled the window for deletion, it would disappear here. The test
    // has to process events before it can claim that the window stayed.
    Settle();
    ASSERT_FALSE(alive.isNull());
    EXPECT_EQ(Edit(w, "LAST_NAME")->text(), "Сидоров");
    // No journal row, no pending change and the old name in the table: a refused save leaves
    // nothing half done, while the typed text remains in the window for another try.
    EXPECT_EQ(Journal(5), 0);
    EXPECT_FALSE(dm.ChangePending());
    EXPECT_EQ(Value("select `last_name` from `accounts` where `id`=1"), "Федоров");
    ASSERT_FALSE(rec.boxes.empty());
    EXPECT_TRUE(rec.boxes.back().text.contains("refused by the test")) << rec.boxes.back().text.toStdString();
    EXPECT_TRUE(rec.boxes.back().text.contains("\"accounts\"")) << rec.boxes.back().text.toStdString();
}

TEST_F(EditTest, EventScripts) {
    TFormEditN* w = Open("accounts", 1, "e");
    // OnActivate ran once for each element, after the values were loaded.
    EXPECT_EQ(Edit(w, "MIDDLE_NAME")->text(), "Петрович!");
    // GETFIELD on a button edit yields the displayed text and not the key 1, so ADDRES must have
    // resolved its house before its OnActivate ran.
    EXPECT_EQ(qobject_cast<QLabel*>(w->ElementControl("HOUSE"))->text(), "ул. Лесная 1");
    // OnChange marks the element changed, then runs: the comment it writes is saved as well.
    Edit(w, "LAST_NAME")->setText("Сидоров");
    EXPECT_EQ(Edit(w, "COMMENT")->text(), "фамилия изменена");
    EXPECT_TRUE(w->Elements()[w->ElementIndex("LAST_NAME")].Changed);
    // A check box is marked changed by a click without any script.
    qobject_cast<QCheckBox*>(w->ElementControl("CLOSE_IS"))->click();
    EXPECT_TRUE(w->Elements()[w->ElementIndex("CLOSE_IS")].Changed);
    // No element has an OnEnter script: no edit has the handler. The check box always has its click.
    EXPECT_FALSE(w->ScriptPresent(TEditEvent::Enter));
    EXPECT_FALSE(w->HandlerAttached(w->ElementIndex("CODE"), TEditEvent::Enter));
    EXPECT_TRUE(w->HandlerAttached(w->ElementIndex("CLOSE_IS"), TEditEvent::Click));
    EXPECT_FALSE(w->HandlerAttached(w->ElementIndex("CODE"), TEditEvent::Click));
    // A picked house: the text follows the new key and OnActivate runs again.
    w->TakePickedValue(w->ElementIndex("ADDRES"), 2, w->ButtonEditLine(w->ElementIndex("ADDRES")));
    EXPECT_EQ(ButtonText(w, "ADDRES"), "ул. Садовая 12а");
    EXPECT_EQ(qobject_cast<QLabel*>(w->ElementControl("HOUSE"))->text(), "ул. Садовая 12а");
    ASSERT_TRUE(w->Save()) << rec.Texts().join(" | ").toStdString();
    // Four columns are stored though only the last name, the check box and the house were handled
    // directly; the comment was written by the OnChange script and saved along with them.
    EXPECT_EQ(Value("select concat(`last_name`, '/', `comment`, '/', `close_is`, '/', `addres`) from `accounts` "
                    "where `id`=1"),
              "Сидоров/фамилия изменена/1/2");
}

TEST_F(EditTest, OneOnEnterScriptAttachesTheHandlerToEveryFocusableElement) {
    // The scripts of COMMENT are broken on purpose: the division by zero fails only when run, and
    // the open bracket already fails to compile. COMMENT also collects the text that shows how
    // often OnEnter ran.
    SetForm("accounts",
            "Type=Form, Height=200, Width=400;\n"
            "Type=MaskEdit, Name=CODE, Field=code, Top=10, Left=10, Width=100;\n"
            "Type=MaskEdit, Name=LAST_NAME, Field=last_name, Top=40, Left=10, Width=100;\n"
            "<OnEnter>\n"
            "SETFIELD(\"COMMENT\", \"value\", GETFIELD(\"COMMENT\", \"value\") + \"вход\")\n"
            "</OnEnter>\n"
            "Type=CheckBox, Name=CLOSE_IS, Field=close_is, Top=70, Left=10, Width=100;\n"
            "Type=MaskEdit, Name=COMMENT, Field=comment, Top=100, Left=10, Width=100;\n"
            "<OnActivate>\n"
            "x = 1 / 0\n"
            "</OnActivate>\n"
            "<OnClick>\n"
            "x = (\n"
            "</OnClick>\n");
    TFormEditN* w = Open("accounts", 1, "e");
    EXPECT_TRUE(w->ScriptPresent(TEditEvent::Enter));
    // One script on LAST_NAME is enough for all four elements, check box included, to receive the
    // handler.
    for (const char* name : {"CODE", "LAST_NAME", "CLOSE_IS", "COMMENT"})
        EXPECT_TRUE(w->HandlerAttached(w->ElementIndex(name), TEditEvent::Enter)) << name;
    // The compile error and the run-time error are reported, the window goes on.
    const QStringList texts = rec.Texts();
    EXPECT_TRUE(texts.join("|").contains("Compile Error, event \"OnClick\", field \"COMMENT\"!!!")) << texts.join("|").toStdString();
    EXPECT_TRUE(texts.join("|").contains("Runtime error, event \"OnActivate\", field \"COMMENT\"!!!"));
    // The activation counts as done even though its script failed.
    EXPECT_TRUE(w->Elements()[w->ElementIndex("COMMENT")].ActivateDone);
    // Focus on CODE runs nothing of its own; focus on LAST_NAME runs its script.
    w->show();
    // Qt delivers focus events only inside an active window. Without show and activation, setFocus
    // would merely be remembered and no OnEnter script would run.
    QApplication::setActiveWindow(w);
    // CODE has the handler but no script, so entering it must leave the comment empty. It also
    // gives the focus a known place to leave from before LAST_NAME is entered.
    Edit(w, "CODE")->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(Edit(w, "COMMENT")->text(), "");
    Edit(w, "LAST_NAME")->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(Edit(w, "COMMENT")->text(), "вход");  // once
}

TEST_F(EditTest, WithoutTheWriteRightNothingIsEditableOrFocused) {
    // The last argument withdraws the rights to write, insert, edit and delete while reading stays
    // allowed, so the record opens and shows its values. The save button is disabled with the
    // fields; the close button has to keep working.
    TFormEditN* w = Open("accounts", 1, "e", false);
    for (const char* name : {"CODE", "LAST_NAME", "FLAT", "CLOSE_IS", "COMMENT"})
        EXPECT_FALSE(w->ElementControl(name)->isEnabled()) << name;
    EXPECT_FALSE(w->ElementControl("BITBTN1")->isEnabled());
    EXPECT_TRUE(w->ElementControl("BITBTN2")->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
}

TEST_F(EditTest, AnElementWithoutItsColumnIsShownButNotBound) {
    TFormEditN* w = Open("accounts", 1, "e");
    // The element is created and can be found by name, but with no column behind it its value
    // reads as empty and it takes no part in loading or saving. A form may thus name a column that
    // the table does not have.
    const int ghost = w->ElementIndex("GHOST");
    ASSERT_GE(ghost, 0);
    EXPECT_NE(w->ElementControl(ghost), nullptr);
    EXPECT_FALSE(w->Bound(ghost));
    EXPECT_EQ(w->ElementValue(ghost), "");
}

TEST_F(EditTest, OnePageFormHidesItsTabHeaderAndMovesItsButtonsUp) {
    TFormEditN* w = Open("accounts", 1, "e");
    // The two positions below are computed from this height, so it must be above zero for them to
    // prove that anything moved.
    EXPECT_GT(w->SqueezedHeader(), 0);
    EXPECT_TRUE(w->PageHeaderHidden());
    // The button moves up by the hidden header less one pixel, the window shrinks by the full
    // header. With a header of 25 that gives a top of 241 instead of 265 and a height of 275
    // instead of 300.
    EXPECT_EQ(w->ElementControl("BITBTN1")->y(), 265 - w->SqueezedHeader() + 1);
    EXPECT_EQ(w->height(), 300 - w->SqueezedHeader());
}

// Payments of a closed month: fields asking for the current month are disabled, the others stay editable, and
// AllowEdit opens them all. A table with `idowner` keeps it; a new payment belongs to the current account.
TEST_F(EditTest, DocumentsOfClosedMonths) {
    // With March 2024 as the working month, payment 1 of 10 February lies in a closed month and
    // payment 2 of 2 March does not. Both belong to account 2.
    Sql({"insert into `pay` (`id`, `idowner`, `date`, `sum`, `service`, `comment`) values "
         "(1, 2, '2024-02-10 10:00:00', 1000, 1, ''), (2, 2, '2024-03-02 10:00:00', 500, 1, '')"});
    SetForm("pay",
            "Type=Form, Height=200, Width=400;\n"
            "Type=DateEdit, Name=date, Field=date, Top=10, Left=100, Width=100, OnlyCurrentDateDoc=y;\n"
            "Type=NumericEdit, Name=SUM, Field=sum, Top=40, Left=100, Width=100, OnlyCurrentDateDoc=y;\n"
            "Type=MaskEdit, Name=COMMENT, Field=comment, Top=70, Left=100, Width=200;\n"
            "Type=BitBtn, Name=BITBTN1, Caption=\"Ok\", Top=150, Left=100, Width=90, Height=25;\n");
    TFormEditN* closed = Open("pay", 1, "e");
    EXPECT_TRUE(closed->DateLocked());
    // Read from the record's `idowner` column; the form has no element for it.
    EXPECT_EQ(closed->OwnerId(), "2");
    EXPECT_FALSE(closed->ElementControl("SUM")->isEnabled());
    EXPECT_TRUE(closed->ElementControl("COMMENT")->isEnabled());
    TFormEditN* open = Open("pay", 2, "e");
    EXPECT_FALSE(open->DateLocked());
    EXPECT_TRUE(open->ElementControl("SUM")->isEnabled());
    // The date of any document follows OnlyCurrentDateDoc.
    EXPECT_FALSE(qobject_cast<TFrameDateCheck*>(open->ElementControl("date"))->DateField()->isEnabled());
    // Set after two windows are already open; the window opened next picks it up and has SUM
    // enabled for the same closed payment.
    Sql({"update `files` set `AllowEdit`=1 where `alias`='pay'"});
    TFormEditN* all = Open("pay", 1, "e");
    EXPECT_TRUE(all->ElementControl("SUM")->isEnabled());

    // A new payment: the owner is the current account of the table set; today's date.
    ASSERT_TRUE(dm.Registry().SetCurrentId(QStringLiteral("accounts"), 3));
    TFormEditN* n = Open("pay", 2, "n");
    EXPECT_EQ(n->OwnerId(), "3");
    qobject_cast<QDoubleSpinBox*>(n->ElementControl("SUM"))->setValue(250.5);
    ASSERT_TRUE(n->Save()) << rec.Texts().join(" | ").toStdString();
    EXPECT_EQ(n->LastStatement().Lines.value(1), "`idowner`,");
    // 250.5 comes back as 250.50 from the two decimals of the column. The date was never typed; it
    // is the fixed clock's moment, time included.
    EXPECT_EQ(Value(QString("select concat(`idowner`, ' ', `sum`, ' ', `date`) from `pay` where `id`=%1")
                        .arg(n->SavedId())),
              "3 250.50 2024-03-05 10:20:30");
}

TEST_F(EditTest, TableWithoutOwnerColumnOpensAndClearButtonResetsItsControl) {
    // House 1 is given organisation 102, the second of the two rows, so the combo box has to find
    // its entry by key and not simply show the first one.
    Sql({"insert into `org` (`id`, `name`) values (101, 'Управляющая компания'), (102, 'Водоканал')",
         "update `houses` set `org`=102 where `id`=1"});
    SetForm("houses",
            "Type=Form, Height=200, Width=400;\n"
            "Type=MaskEdit, Name=STREET, Field=street, Top=10, Left=100, Width=200;\n"
            "Type=ComboBox, Name=ORG, Field=org, Table=org, Top=40, Left=100, Width=200, ButtonClear=y;\n"
            "Type=BitBtn, Name=BITBTN1, Caption=\"Ok\", Top=150, Left=100, Width=90, Height=25;\n");
    TFormEditN* w = Open("houses", 1, "e");
    EXPECT_EQ(w->windowTitle(), "Дома ул. Лесная 1");
    // With no `idowner` column the owner is an empty string and the window opens all the same.
    EXPECT_EQ(w->OwnerId(), "");
    auto* org = qobject_cast<QComboBox*>(w->ElementControl("ORG"));
    ASSERT_NE(org, nullptr);
    EXPECT_EQ(org->currentText(), "Водоканал");
    // The combo box gives up room for the clear button beside it: 182 of the 200 pixels asked for
    // remain.
    EXPECT_EQ(org->width(), 200 - 20 + 2);
    // The clear button is a separate child of the window, named after its element with "_clear"
    // added.
    auto* clear = w->findChild<QToolButton*>("ORG_clear");
    ASSERT_NE(clear, nullptr);
    clear->click();
    EXPECT_TRUE(w->Elements()[w->ElementIndex("ORG")].Changed);
    // Clearing selects the key 0, not an empty value, and marks the element changed, so the save
    // below writes 0 to the column.
    EXPECT_EQ(w->ElementValue(w->ElementIndex("ORG")), "0");
    ASSERT_TRUE(w->Save()) << rec.Texts().join(" | ").toStdString();
    EXPECT_EQ(Value("select `org` from `houses` where `id`=1"), "0");
}

// A number edit with Calculator=y takes the value of a formula typed into its calculator line; a line that gives
// no number keeps the popup open and the edit's value. Button edits draw the picture their ButtonMode and Button ask.
TEST_F(EditTest, CalculatorOfANumberEditAndButtonPictures) {
    Sql({"insert into `pay` (`id`, `idowner`, `date`, `sum`, `service`, `comment`) values "
         "(2, 2, '2024-03-02 10:00:00', 500, 1, '')"});
    SetForm("pay",
            "Type=Form, Height=200, Width=400;\n"
            "Type=NumericEdit, Name=SUM, Field=sum, Top=40, Left=100, Width=100, Calculator=y;\n"
            "Type=ComboEdit, Name=PICKED, Top=70, Left=100, Width=200, ButtonMode=table, Button=calendar;\n"
            "Type=ComboEdit, Name=FILE, Field=comment, Top=100, Left=100, Width=200, ButtonMode=file;\n"
            "Type=BitBtn, Name=BITBTN1, Caption=\"Ok\", Top=150, Left=100, Width=90, Height=25;\n");
    TFormEditN* w = Open("pay", 2, "e");
    auto* sum = qobject_cast<QDoubleSpinBox*>(w->ElementControl("SUM"));
    ASSERT_NE(sum, nullptr);
    auto* calc = sum->findChild<QAction*>("CalculatorButton");
    ASSERT_NE(calc, nullptr);
    // Opens the calculator, enters a line and presses Return. The line is looked up after each
    // trigger because a popup whose value was taken is deleted along with it. EXPECT with an early
    // return is used since ASSERT cannot stand in a lambda that returns a value.
    const auto typeLine = [&](const QString& text) {
        calc->trigger();
        auto* line = sum->findChild<QLineEdit*>("CalculatorLine");
        EXPECT_NE(line, nullptr);
        if (!line) return QPointer<QWidget>();
        // The calculator's window, followed: a taken value closes and deletes it (and its line).
        QPointer<QWidget> window = line->window();
        line->setText(text);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(line, &press);
        QCoreApplication::processEvents();
        return window;
    };
    // 120*3 is 360, plus 5.5 gives 365.5; the closing equals sign is accepted as part of the line.
    QPointer<QWidget> popup = typeLine("120*3+5.5=");
    EXPECT_DOUBLE_EQ(sum->value(), 365.5);
    // The first popup is only queued for deletion, and processEvents leaves it alive. It has to be
    // destroyed now, or the next lookup could find its old line instead of the new one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    popup = typeLine("\"abc\"");
    EXPECT_DOUBLE_EQ(sum->value(), 365.5);
    ASSERT_FALSE(popup.isNull());
    EXPECT_TRUE(popup->isVisible());
    // The rejected line left the popup open, so the test closes it itself. The edit is still
    // marked changed by the earlier result.
    popup->close();
    EXPECT_TRUE(w->Elements()[w->ElementIndex("SUM")].Changed);

    // Reads the kind of picture that the button inside the control carries. A missing button gives
    // -1, which keeps it apart from a button whose property was not set, since that reads as 0.
    auto glyph = [&](const char* name) {
        auto* button = w->ElementControl(name)->findChild<QToolButton*>();
        return button ? button->property("GlyphKind").toInt() : -1;
    };
    EXPECT_EQ(glyph("PICKED"), 3);
    EXPECT_EQ(glyph("FILE"), 6);
}

// Leaving the date of a document with a day of a closed month says so and keeps the focus on the date.
TEST_F(EditTest, DocumentDateOfAClosedMonthIsRefusedOnLeaving) {
    Sql({"insert into `pay` (`id`, `idowner`, `date`, `sum`, `service`) values (2, 2, '2024-03-02 10:00:00', 500, 1)"});
    // The date has no OnlyCurrentDateDoc here, so it stays enabled and a wrong day can be entered;
    // the check then has to happen when the field is left.
    SetForm("pay",
            "Type=Form, Height=200, Width=400;\n"
            "Type=DateEdit, Name=date, Field=date, Top=10, Left=100, Width=100;\n"
            "Type=MaskEdit, Name=COMMENT, Field=comment, Top=70, Left=100, Width=200;\n");
    TFormEditN* w = Open("pay", 2, "e");
    auto* date = qobject_cast<TFrameDateCheck*>(w->ElementControl("date"));
    ASSERT_NE(date, nullptr);
    w->show();
    QApplication::setActiveWindow(w);
    date->DateField()->setFocus();
    QCoreApplication::processEvents();
    date->DateField()->setText("10.02.2024");
    // Moving the focus is what triggers the check. The text set above is a valid date, but
    // February is not the working month, so the message appears and the focus goes back.
    Edit(w, "COMMENT")->setFocus();
    QCoreApplication::processEvents();
    ASSERT_FALSE(rec.boxes.empty());
    EXPECT_EQ(rec.boxes.back().text, "ErrorDateDoc");
    EXPECT_TRUE(date->DateField()->hasFocus());
    // A date of the working month passes.
    rec.Clear();
    date->DateField()->setText("11.03.2024");
    Edit(w, "COMMENT")->setFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join(" | ").toStdString();
}

// A date field with FormatDate "yyyy.mm" shows and takes a year and a month and saves the month as its first day
// (an unchanged field writes nothing, so the stored day stays); a field of the default format shows the whole date.
TEST_F(EditTest, MonthDateFieldShowsAndTakesYearAndMonth) {
    // Both rows get the 15th, a day that the month field cannot show, so it is possible to tell
    // whether a save has replaced it with the first.
    Sql({"update `accounts` set `close_date`='2026-12-15', `date_ins`='2024-02-20 08:00:00' where `id` in (1, 2)"});
    SetForm("accounts",
            "Type=Form, Height=150, Width=360;\n"
            "Type=DateEdit, Name=CLOSE_DATE, Field=close_date, Top=10, Left=120, Width=70, FormatDate=yyyy.mm;\n"
            "Type=DateEdit, Name=INSERTED, Field=date_ins, Top=40, Left=120, Width=90, FormatDate=dd.mm.yyyy;\n"
            "Type=MaskEdit, Name=COMMENT, Field=comment, Top=70, Left=120, Width=200;\n");
    TFormEditN* w = Open("accounts", 1, "e");
    auto* month = qobject_cast<TFrameDateCheck*>(w->ElementControl("CLOSE_DATE"));
    auto* day = qobject_cast<TFrameDateCheck*>(w->ElementControl("INSERTED"));
    ASSERT_TRUE(month && day);
    EXPECT_EQ(month->DateField()->text(), "2026.12");
    EXPECT_EQ(day->DateField()->text(), "20.02.2024");
    w->show();
    const QString picture = QDir::temp().filePath("editor_month_date.png");
    EXPECT_TRUE(w->grab().save(picture));
    Edit(w, "COMMENT")->setText("без смены месяца");
    ASSERT_TRUE(w->Save()) << rec.Texts().join(" | ").toStdString();
    // Saving the comment must not carry the month along: had it been written, the stored
    // 2026-12-15 would have become 2026-12-01.
    EXPECT_FALSE(w->LastStatement().Lines.join(' ').contains("close_date"));
    EXPECT_EQ(Value("select cast(`close_date` as char) from `accounts` where `id`=1"), "2026-12-15");

    // Typed digit by digit into the year and month places; a month 13 is marked and not taken.
    w = Open("accounts", 2, "e");
    month = qobject_cast<TFrameDateCheck*>(w->ElementControl("CLOSE_DATE"));
    ASSERT_NE(month, nullptr);
    // Replaces the content by real key presses, so the field's own handling of typed characters is
    // exercised, which setText would bypass. The cursor goes home first so that the digits fill
    // the year and then the month. It takes digits only, as the key code is counted from Key_0.
    const auto type = [](QLineEdit* edit, const QString& digits) {
        edit->selectAll();
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(edit, &del);
        edit->home(false);
        for (QChar c : digits) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_0 + (c.unicode() - '0'), Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &key);
        }
    };
    type(month->DateField(), "2027");
    EXPECT_FALSE(month->Invalid());  // the month not typed yet
    // Year 2027 with month 13 is complete but impossible, so it is marked, while the incomplete
    // entry before it was not. The value stays at the previous month and reads as its first day,
    // 2026-12-01.
    type(month->DateField(), "202713");
    EXPECT_TRUE(month->Invalid());
    EXPECT_EQ(month->GetDate("D"), tdt::EncodeDate(2026, 12, 1));
    EXPECT_EQ(month->DateField()->text(), "2026.12");
    type(month->DateField(), "202703");
    EXPECT_EQ(month->DateField()->text(), "2027.03");
    EXPECT_FALSE(month->Invalid());
    ASSERT_TRUE(w->Save()) << rec.Texts().join(" | ").toStdString();
    // The changed month is stored as the first of March; the 15th of the old value is not carried
    // over.
    EXPECT_EQ(Value("select cast(`close_date` as char) from `accounts` where `id`=2"), "2027-03-01");
    // An emptied month reads as the empty date, as any emptied date field.
    w = Open("accounts", 2, "e");
    month = qobject_cast<TFrameDateCheck*>(w->ElementControl("CLOSE_DATE"));
    EXPECT_EQ(month->DateField()->text(), "2027.03");
    month->DateField()->clear();
    EXPECT_EQ(month->GetDate("D"), 0.0);
}

// A new record's picture is stored under the new record's id; the row the list stood on keeps its own.
TEST_F(EditTest, PictureOfANewRecordIsStoredUnderItsOwnId) {
    // Row 3 gets a recognisable three-byte picture, so the test can see whether it leaks into the
    // new record's frame or is overwritten by the save.
    Sql({"insert into `photo` (`table`, `alias`, `type`, `idowner`, `image`) values ('accounts', 'plan', 'jpg', 3, 'old')"});
    SetForm("accounts",
            "Type=Form, Height=300, Width=400;\n"
            "Type=MaskEdit, Name=LAST_NAME, Field=last_name, Top=10, Left=100, Width=200;\n"
            "Type=Image, Name=PLAN, IdHiperObj=plan, Top=40, Left=100, Width=120, Height=120;\n");
    const QString path = QDir::temp().filePath("editor_plan_test.png");
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(path));
    TFormEditN* w = Open("accounts", 3, "n");
    auto* frame = qobject_cast<TFrameImage*>(w->ElementControl("PLAN"));
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(frame->HasPicture());  // not the picture of the row the list stood on
    ASSERT_TRUE(frame->LoadFromFile(path));
    Edit(w, "LAST_NAME")->setText("Новиков");
    ASSERT_TRUE(w->Save()) << rec.Texts().join(" | ").toStdString();
    const qint64 id = w->SavedId();
    EXPECT_EQ(Value("select `image` from `photo` where `idowner`=3"), "old");
    // A length above 100 rules out the three bytes of 'old'. The stored type is jpg although the
    // picture was loaded from a png file.
    EXPECT_EQ(Value(QString("select concat(`table`, ' ', `alias`, ' ', `type`, ' ', length(`image`) > 100) from "
                            "`photo` where `idowner`=%1").arg(id)),
              "accounts plan jpg 1");
    QFile::remove(path);
}

// A list button's script may choose the edit form (SETFORMEDIT): the editor builds that form, not the command's.
TEST_F(EditTest, TheEditFormAListScriptChoseIsTheOneBuilt) {
    auto& c = db.Conn();
    // The doubled backslashes reach the server as escapes inside the SQL string, and the server
    // turns them into the line break between the two elements.
    c.Execute(QStringLiteral("insert into `forme` (`file`, `alias`, `name`, `forms`) values ('accounts', 'special', "
                             "'Особая', 'Type=Form, Top=11, Left=11, Height=300, Width=600;\\r\\n"
                             "Type=Edit, Name=ONLY_HERE, Field=last_name, Top=10, Left=10, Width=200;')"));
    c.Commit();
    // Goes through the factory and not through Open, because only the factory passes an EditForm.
    // The command itself still names "main", so the two choices compete and the chosen form has to
    // win.
    ASSERT_TRUE(Windows().Open("editor", {{"Execute", QVariant::fromValue(Exec("accounts"))},
                                          {"Id", 1},
                                          {"Mode", "e"},
                                          {"EditForm", "special"}}))
        << rec.Texts().join(" | ").toStdString();
    TFormEditN* w = opened_.back();
    EXPECT_GE(w->ElementIndex("ONLY_HERE"), 0);
    // LAST_NAME exists only in the "main" form; -1, the answer for an unknown name, shows that
    // this form was not built.
    EXPECT_EQ(w->ElementIndex("LAST_NAME"), -1);
}

TEST_F(EditTest, MissingFormIsReported) {
    // Created directly, since Open expects success. Execute returns false when no form has the
    // alias, and the window then remains the caller's to delete.
    auto* w = new TFormEditN(dm);
    TExecute e = Exec("accounts");
    e.FormAlias = "other";
    EXPECT_FALSE(w->Execute(e, 1, "e"));
    delete w;
    ASSERT_FALSE(rec.boxes.empty());
    EXPECT_EQ(rec.boxes.back().text, "NotFoundDescForm \"other\"  (accounts)!!!");
}

}  // namespace
