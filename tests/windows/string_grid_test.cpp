/*
 * Tests a grid whose whole content is one text, in which ";" ends a row and "," separates cells,
 * and the kind of each column says what its cell means. The first tests check the plain text
 * functions; the rest drive the grid frame and its row editor against a test database. Ids are
 * stored in the text while the grid shows names and tariff values. An edit opens a separate window
 * for one row, which builds the new row text on OK, and the frame then puts it into its value.
 * Columns have to be set before a value, and pending events are settled before the result of an
 * edit is read.
 */
#include "windows/string_edit_window.h"
#include "windows/string_grid_frame.h"
#include "windows/string_grid_model.h"

#include "database/dm_fixture.h"
#include "platform/tdatetime.h"
#include "support/frame_host.h"
#include "support/controls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QToolButton>

using frame_test::Grab;
using frame_test::Key;
using frame_test::Settle;

TEST(ValueText, RowsAndColumnKinds) {
    // Kinds are turned to upper case, and a trailing comma adds no empty column.
    EXPECT_EQ(ColumnKinds("SERVICES,PROC"), (QStringList{"SERVICES", "PROC"}));
    EXPECT_EQ(ColumnKinds("services,Proc,price,"), (QStringList{"SERVICES", "PROC", "PRICE"}));
    EXPECT_EQ(ValueRows("3,100,12;5,50,0;"), (QStringList{"3,100,12", "5,50,0"}));
    EXPECT_TRUE(ValueRows("").isEmpty());
    EXPECT_EQ(ValueRows("3,100,12"), QStringList{});  // a row ends with ";"

    // Rows are counted from 1 in these functions. Deleting the only row leaves an empty text,
    // without a lone ";".
    EXPECT_EQ(DeleteValueRow("3,100,12;", 1), "");
    EXPECT_EQ(DeleteValueRow("1;2;3;", 2), "1;3;");
    EXPECT_EQ(SwapValueRows("1;2;3;", 1, 2), "2;1;3;");
    // There is no row 3 to swap with, so the text comes back unchanged.
    EXPECT_EQ(SwapValueRows("1;2;", 2, 3), "1;2;");
    // Insert puts the new row before the given one, so "9" lands ahead of "2".
    EXPECT_EQ(ApplyEditorRow("1;2;", TRowEditMode::Insert, 2, "9"), "1;9;2;");
    EXPECT_EQ(ApplyEditorRow("1;2;", TRowEditMode::Insert, 5, "9"), "1;2;9;");  // fewer rows: appended
    EXPECT_EQ(ApplyEditorRow("", TRowEditMode::Insert, 1, "9"), "9;");
    EXPECT_EQ(ApplyEditorRow("1;2;", TRowEditMode::Change, 2, "9"), "1;9;");
}

TEST(ValueText, TheEditorKeepsTheCellsItHasNoFieldFor) {
    const QStringList kinds = ColumnKinds("SERVICES,PROC,PRICE");
    // The braces hold the service, the organisation, the tariff and the percent, in that order;
    // the kinds decide where each goes in the row. A tariff not chosen is written as 0.
    EXPECT_EQ(EditorRowText(kinds, {5, 0, 0, "100"}, ""), "5,100,0");
    EXPECT_EQ(EditorRowText(kinds, {5, 0, 12, "50"}, "3,100,12"), "5,50,12");
    // A VALUE column (and a kind of no meaning) keeps its cell, and later cells stay in their columns.
    const QStringList withValue = ColumnKinds("SERVICES,VALUE,PROC,ORG,NOTE");
    // The service, percent and organisation come from the editor, while "по заявке 12" and "x" are
    // copied from the old row.
    EXPECT_EQ(EditorRowText(withValue, {8, 2, 0, "60"}, "3,по заявке 12,50,1,x"), "8,по заявке 12,60,2,x");
    // With no old row to copy from, those cells are empty but keep their commas, so the percent
    // and the organisation stay in their columns.
    EXPECT_EQ(EditorRowText(withValue, {8, 2, 0, "100"}, ""), "8,,100,2,");
    // The whole value text round trips through an edit of one row.
    const QString value = "3,по заявке,50,1,x;4,,100,1,;";
    // Writing back the same values must rebuild the text exactly, including the empty cells of the
    // second row, which is not edited.
    EXPECT_EQ(ApplyEditorRow(value, TRowEditMode::Change, 1,
                             EditorRowText(withValue, {3, 1, 0, "50"}, ValueRows(value)[0])),
              value);
    EXPECT_EQ(TariffEntryText(12.5, "Отопление"), "12.50000 ¦ Отопление");
}

namespace {

// Two charged services with a tariff each in the working month, a service not charged, two organisations.
class StringGridTest : public DmTest {
protected:
    StringGridTest() {
        // The working date has to lie within the tariffs' dates below. They start in January 2024,
        // and their zero end date does not keep them from being found in March.
        dm.SetWorkDate(tdt::EncodeDate(2024, 3, 1));
        shell.Captions.insert("Add", "Добавить");
        shell.Captions.insert("Edit", "Изменить");
        shell.Captions.insert("Delete", "Удалить");
        shell.Captions.insert("Service", "Услуга");
        shell.Captions.insert("Price", "Тариф");
        shell.Captions.insert("Cancel", "Отмена");
        // Service 6 has flag_nac 0 and must not be offered by the editor. Service 3 has two
        // tariffs, so a test can pick one that is not the first.
        Sql({"insert into `services` (`id`, `name`, `flag_nac`) values (3, 'Отопление', 1), (5, 'Вода', 1), "
             "(6, 'Справка', 0)",
             "insert into `price` (`id`, `service`, `name`) values (12, 3, 'Отопление общий'), (13, 3, 'Отопление ИПУ'), "
             "(14, 5, 'Вода')",
             "insert into `priceval` (`idowner`, `value`, `date_start`, `date_end`) values "
             "(12, 31.25, '2024-01-01', '0000-00-00'), (13, 18.4, '2024-01-01', '0000-00-00'), "
             "(14, 42, '2024-01-01', '0000-00-00')",
             "insert into `org` (`id`, `name`) values (21, 'Управляющая компания'), (22, 'Водоканал')"});
        host = new TFrameHost("FormEditN");
        // The frame is created on the host and is never deleted separately; it goes when the
        // destructor deletes the host.
        frame = new TFrameStringGrid(&dm, host);
        frame->setObjectName("GridServices");
        frame->CallerName = "formeditn";
        TObjInfo info;
        info.Name = "GridServices";
        info.Caption = "Услуги";
        info.Hint = "Услуги счёта";
        // The three lists run in parallel: the first kind, width and caption describe the first
        // column, and so on.
        info.Items = "SERVICES,PROC,PRICE";
        info.SizeItems = "170,50,120,";
        info.CaptionItems = "Услуга,%,Тариф,";
        info.Left = 8;
        info.Top = 8;
        info.Width = 380;
        info.Height = 170;
        // The second argument reappears as the "Tag" property of the table.
        frame->InitFrame(info, 3);
        host->resize(396, 186);
    }
    // Editors are top-level windows, and a test stopped by a failed ASSERT may leave one open.
    // They are closed before the host goes, and the events still pending run while the database
    // fixture is alive, because the base class is destroyed last.
    ~StringGridTest() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TFormStringEdit*>(w)) w->close();
        delete host;
        Settle();
    }
    // Gives the visible editor or null. Hidden windows are skipped, so null after OK means that
    // the editor has closed.
    static TFormStringEdit* Editor() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* e = qobject_cast<TFormStringEdit*>(w); e && e->isVisible()) return e;
        return nullptr;
    }
    // Takes a model row counted from 0, whereas CurrentRow counts from 1, and returns the texts
    // shown, not the ids stored.
    QStringList Row(int r) {
        QStringList cells;
        for (int c = 0; c < frame->Cells().columnCount(); ++c) cells << frame->Cells().Text(r, c);
        return cells;
    }

    TFrameHost* host;
    TFrameStringGrid* frame;
};

}  // namespace

TEST_F(StringGridTest, AnEmptyValueShowsOneEmptyRow) {
    EXPECT_EQ(frame->Cells().rowCount(), 0) << "no row before a value is set, as the form designer shows it";
    frame->SetValue("");
    // The row on screen is only a placeholder: RowCount counts the rows of the text and stays 0,
    // which is why the row buttons are off.
    EXPECT_EQ(frame->Cells().rowCount(), 1);
    EXPECT_EQ(frame->RowCount(), 0);
    EXPECT_FALSE(Control<QPushButton>(frame, "ButtonEdit")->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(frame, "ButtonDelete")->isEnabled());
    EXPECT_FALSE(Control<QToolButton>(frame, "ButtonUp")->isEnabled());
    EXPECT_FALSE(Control<QToolButton>(frame, "ButtonDown")->isEnabled());
    EXPECT_EQ(frame->title(), "Услуги ");
    EXPECT_EQ(Control<QPushButton>(frame, "ButtonAdd")->text(), "Добавить");
    EXPECT_EQ(frame->Cells().headerData(1, Qt::Horizontal).toString(), "%");
    EXPECT_EQ(Control<QTableView>(frame, "Grid")->columnWidth(0), 170);
    EXPECT_EQ(Control<QTableView>(frame, "Grid")->toolTip(), "Услуги счёта");
    EXPECT_EQ(Control<QTableView>(frame, "Grid")->property("Tag").toInt(), 3);
}

TEST_F(StringGridTest, RowsShowNamesAndMoveUpAndDown) {
    frame->SetValue("3,100,12;5,50,0;");
    ASSERT_EQ(frame->Cells().rowCount(), 2);
    // Service 3 is shown by its name, the percent as it stands, and tariff 12 by its value 31.25.
    // In the next row tariff 0 gives an empty cell.
    EXPECT_EQ(Row(0), (QStringList{"Отопление", "100", "31.25"}));
    EXPECT_EQ(Row(1), (QStringList{"Вода", "50", ""}));
    EXPECT_EQ(frame->title(), "Услуги ( 1 : 2 )");
    EXPECT_FALSE(Control<QToolButton>(frame, "ButtonUp")->isEnabled());
    EXPECT_TRUE(Control<QToolButton>(frame, "ButtonDown")->isEnabled());
    host->show();
    Grab(host, "frame_string_grid.png");

    frame->UpClick();  // row 1: nothing
    EXPECT_EQ(frame->Value(), "3,100,12;5,50,0;");
    // A move that cannot happen must not mark the value as modified.
    EXPECT_FALSE(frame->Modified);
    frame->DownClick();
    EXPECT_EQ(frame->Value(), "5,50,0;3,100,12;");
    // The current row follows the row that moved, so pressing Up next brings the same row back.
    EXPECT_EQ(frame->CurrentRow(), 2);
    EXPECT_EQ(frame->title(), "Услуги ( 2 : 2 )");
    EXPECT_FALSE(Control<QToolButton>(frame, "ButtonDown")->isEnabled());
    EXPECT_TRUE(frame->Modified);
    frame->UpClick();
    EXPECT_EQ(frame->Value(), "3,100,12;5,50,0;");
    EXPECT_EQ(frame->CurrentRow(), 1);

    // Delete takes the current row without asking; the last row gone leaves an empty text.
    Key(Control<QTableView>(frame, "Grid"), Qt::Key_Delete);
    // The row moved back up is the current one, so the row of service 3 goes and that of service 5
    // remains.
    EXPECT_EQ(frame->Value(), "5,50,0;");
    frame->DeleteClick();
    EXPECT_EQ(frame->Value(), "");
    EXPECT_EQ(frame->title(), "Услуги ");
    EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(StringGridTest, TheRowEditorInsertsBeforeTheCurrentRow) {
    frame->SetValue("3,100,12;5,50,14;");
    // Model row 1 is the second row, so the new row must land between the two.
    Control<QTableView>(frame, "Grid")->setCurrentIndex(frame->Cells().index(1, 0));
    Key(Control<QTableView>(frame, "Grid"), Qt::Key_Insert);
    TFormStringEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), "New");
    EXPECT_EQ(editor->EntryCount(TFormStringEdit::Field::Service), 2);  // charged services only
    // A new row starts with no service chosen, and OK stays off until there is one.
    EXPECT_EQ(editor->ChosenIndex(TFormStringEdit::Field::Service), -1);
    EXPECT_FALSE(editor->OkEnabled());
    EXPECT_FALSE(editor->FieldShown(TFormStringEdit::Field::Org));
    EXPECT_EQ(editor->Percent(), 100);
    EXPECT_EQ(editor->FieldTop(TFormStringEdit::Field::Service), 20);   // first field at 25 - 5
    EXPECT_EQ(editor->FieldTop(TFormStringEdit::Field::Percent), 45);  // second at 50 - 5
    EXPECT_EQ(editor->LabelTop(TFormStringEdit::Field::Percent), 48);

    // Choosing a service fills the tariff list with that service's tariffs, 12 and 13, and selects
    // the first.
    editor->ChooseId(TFormStringEdit::Field::Service, 3);
    EXPECT_TRUE(editor->OkEnabled());
    ASSERT_EQ(editor->EntryCount(TFormStringEdit::Field::Price), 2);
    EXPECT_EQ(editor->EntryText(TFormStringEdit::Field::Price, 0), "31.25000 ¦ Отопление общий");
    EXPECT_EQ(editor->ChosenIndex(TFormStringEdit::Field::Price), 0);
    editor->ChooseIndex(TFormStringEdit::Field::Price, 1);
    editor->SetPercent(40);
    Grab(editor, "string_edit_new.png");
    editor->OkClick();
    Settle();
    EXPECT_EQ(Editor(), nullptr);
    // The second tariff is 13, so the new row is "3,40,13", placed before the row that was
    // current.
    EXPECT_EQ(frame->Value(), "3,100,12;3,40,13;5,50,14;");
    EXPECT_EQ(Row(1), (QStringList{"Отопление", "40", "18.4"}));
    EXPECT_TRUE(frame->Modified);
}

TEST_F(StringGridTest, EditingTheOnlyRowWithoutATariffStoresZero) {
    frame->SetValue("3,100,12;");
    frame->EditClick();
    TFormStringEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), "Изменить");
    EXPECT_EQ(editor->ChosenId(TFormStringEdit::Field::Service), 3);
    EXPECT_EQ(editor->ChosenId(TFormStringEdit::Field::Price), 12);
    editor->ChooseId(TFormStringEdit::Field::Service, 5);
    // Choosing a service may select a tariff by itself, as for a new row, so the tariff is cleared
    // explicitly to get the 0.
    editor->ClearPrice();
    editor->SetPercent(100);
    EXPECT_EQ(editor->RowText(), "5,100,0");
    editor->OkClick();
    Settle();
    EXPECT_EQ(frame->Value(), "5,100,0;");

    // Cancel (or Esc) changes nothing.
    frame->EditClick();
    // The earlier pointer belongs to the window closed by OK, so the editor has to be looked up
    // again.
    editor = Editor();
    ASSERT_NE(editor, nullptr);
    editor->SetPercent(7);
    editor->CloseWindow();
    Settle();
    EXPECT_EQ(frame->Value(), "5,100,0;");
}

TEST_F(StringGridTest, AValueColumnSurvivesTheRowEditor) {
    TObjInfo info;
    info.Caption = "Поставщики";
    info.Items = "SERVICES,VALUE,ORG";  // no trailing comma: still three columns
    // Replaces the columns set up by the fixture; the value that follows is read by the new ones.
    frame->SetColumns(info);
    EXPECT_EQ(frame->ColumnCount(), 3);
    EXPECT_EQ(frame->Cells().headerData(2, Qt::Horizontal).toString(), "3");  // no title: its number
    frame->SetValue("3,договор 7,21;");
    EXPECT_EQ(Row(0), (QStringList{"Отопление", "договор 7", "Управляющая компания"}));
    frame->EditClick();
    TFormStringEdit* editor = Editor();
    ASSERT_NE(editor, nullptr);
    // A field's place follows its column number, 25 apart from 20: the third is at 20 + 2 * 25 =
    // 70, although VALUE has no field and leaves a gap.
    EXPECT_EQ(editor->FieldTop(TFormStringEdit::Field::Org), 70);  // the third column's field
    EXPECT_EQ(editor->ChosenId(TFormStringEdit::Field::Org), 21);
    editor->ChooseId(TFormStringEdit::Field::Org, 22);
    editor->OkClick();
    Settle();
    // Only the organisation changes, from 21 to 22; the text of the VALUE column is carried over
    // from the old row.
    EXPECT_EQ(frame->Value(), "3,договор 7,22;");
}
