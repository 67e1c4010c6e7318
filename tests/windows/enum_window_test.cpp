// The enumeration window: the INSERT and UPDATE of a value as golden texts, the next code of a numeric
// enumeration, and on a scratch base the values in order, New/Copy/Edit in the edit panel, a failed save keeping
// the input, the delete with its journal row in one transaction, sorting and the picker handing back code and name.
#include "support/author.h"
#include "windows/enum_data.h"
#include "windows/enum_window.h"

#include "database/dm_fixture.h"
#include "shell/window_factory.h"
#include "shell/work_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QToolButton>

using editor::TRecordMode;

TEST(EnumStatements, InsertAndUpdateOfAValue) {
    EXPECT_EQ(EnumInsertLines().join('\n'),
              "INSERT into `listings` (\n"
              "`alias`, `code`, `name`, `name_short`, `comment`, \n"
              "`date_ins`, `author`) \n"
              " VALUES (\n"
              ":alias\n"
              ",:code,:name,:nameshort,:comment\n"
              ",:now\n"
              ",:author\n"
              " )");
    EXPECT_EQ(EnumUpdateLines().join('\n'),
              "UPDATE `listings` SET \n"
              "`alias`=:alias\n"
              ",`code`=:code\n"
              ",`name`=:name\n"
              ",`name_short`=:nameshort\n"
              ",`comment`=:comment\n"
              ",`date_upd`=:now\n"
              ",`author`=:author\n"
              "WHERE `Id`=:id");
}

TEST(EnumStatements, NextCodeIsTheHighestNumberPlusOne) {
    struct Case {
        QStringList codes;
        qint64 next;
    };
    const Case cases[] = {{{}, 1}, {{"1", "2", "3"}, 4}, {{"10", "9"}, 11}, {{"9", "10"}, 11},
                          {{"A", " 7 ", "x2"}, 8}, {{"-5"}, -4}, {{"A"}, 1}};
    for (const Case& c : cases) EXPECT_EQ(NextEnumCode(c.codes), c.next) << c.codes.join(',').toStdString();
}

namespace {

// A window that opened the enumeration as a picker.
class CallerWindow : public TWorkWindow {
public:
    CallerWindow() : TWorkWindow("FormEditN", "mvqedit.htm") {}
};

class EnumTest : public DmTest {
protected:
    EnumTest() {
        SetAuthorId(dm, 1);
        // "prper" is a numeric enumeration of the fresh base with codes of up to three digits.
        // The fresh base's own enumerations are set aside, so the rows below keep their ids.
        Sql({"delete from `listings`",
             "insert into `files` (`type`, `alias`, `name`, `type_key`, `len_key`) values "
             "('list', 'o''neil', 'Кавычки', 'n', 0), ('List', 'kinds', 'Виды', 'c', 0)",
             "insert into `listings` (`id`, `alias`, `code`, `name`, `name_short`, `comment`) values "
             "(1, 'prper', 1, 'Временное отсутствие', 'Отсутствие', ''), "
             "(2, 'prper', 2, 'Некачественная услуга', 'Качество', 'по акту'), "
             "(3, 'prper', 9, 'Ремонт', '', ''), (4, 'prper', 10, 'Авария', '', ''), "
             "(5, 'other', 50, 'Чужое', '', '')"});
    }
    ~EnumTest() override {
        for (auto& w : windows)
            if (w) delete w.data();
    }

    static TAccess All() {
        TAccess a;
        a.Read = a.Show = a.Write = a.Insert = a.Edit = a.Delete = true;
        return a;
    }

    TFormSprOne* Window(const QString& alias, const TAccess& access = All(), const QString& locate = QString(),
                        const QString& caller = QString(), QLineEdit* edit = nullptr) {
        auto* w = new TFormSprOne(dm);
        windows.push_back(w);
        w->Execute(alias, access, locate, caller, edit);
        return w;
    }

    static QStringList Codes(TEnumData& d) {
        QStringList out;
        const int rows = d.RowCount();
        for (int r = 0; r < rows; ++r) out << d.Model().CellText(r, 0);
        return out;
    }

    int JournalRows(const QString& table) {
        return static_cast<int>(
            db.Conn().Open(QString("select count(*) from `jurop` where `table`='%1'").arg(table))->AsInteger(0));
    }
    QString Value(qint64 id, const QString& field) {
        auto ds = db.Conn().Open(QString("select `%1` from `listings` where `id`=%2").arg(field).arg(id));
        return ds->IsEmpty() ? QString("<none>") : ds->AsString(0);
    }

    std::vector<QPointer<TFormSprOne>> windows;
};

}  // namespace

TEST_F(EnumTest, OpeningListsTheValuesInCodeOrderAndProposesTheNextCode) {
    TFormSprOne* w = Window("prper");
    TEnumData& d = w->Data();
    EXPECT_EQ(w->windowTitle(), "причины перерасчетов");
    EXPECT_EQ(Codes(d), QStringList({"1", "2", "9", "10"}));
    EXPECT_EQ(d.NextCode, 11);
    EXPECT_EQ(d.CurrentRow(), 0);
    EXPECT_EQ(w->StatusText(), "NumberRecords: 4");
    EXPECT_EQ(d.Model().headerData(2, Qt::Horizontal).toString(), "NameShort");
    EXPECT_EQ(d.Model().data(d.Model().index(0, 0), Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);
    EXPECT_EQ(w->CodeMaxLength(), 3);
    EXPECT_FALSE(w->Picking());

    // An older base keeps codes as texts: the last code in text order is "9", the highest is still 10.
    Sql({"alter table `listings` modify `code` char(10) not null default ''"});
    TFormSprOne* text = Window("prper");
    EXPECT_EQ(Codes(text->Data()), QStringList({"1", "10", "2", "9"}));
    EXPECT_EQ(text->Data().NextCode, 11);
    // Sorted by name the proposal stays the same.
    ASSERT_TRUE(text->Data().SortBy("name"));
    EXPECT_EQ(text->Data().Model().CellText(0, 1), "Авария");
    text->Data().ComputeNextCode();
    EXPECT_EQ(text->Data().NextCode, 11);

    // An empty enumeration proposes 1; an enumeration of text codes proposes nothing.
    EXPECT_EQ(Window("o'neil")->Data().NextCode, 1);
    TFormSprOne* kinds = Window("kinds");
    EXPECT_EQ(kinds->Data().NextCode, 0);
    kinds->EditClick(TRecordMode::New);
    EXPECT_TRUE(kinds->FieldText(TFormSprOne::Field::Code).isEmpty());

    // An alias that names no enumeration.
    rec.Clear();
    TFormSprOne* none = Window("streets");
    EXPECT_EQ(rec.Texts(), QStringList({"NotFound \"streets\"!!!"}));
    EXPECT_EQ(none->Data().RowCount(), 0);
    EXPECT_FALSE(none->NewEnabled());
}

TEST_F(EnumTest, NewCopyAndEditSaveTheValueWithoutAJournalRow) {
    TFormSprOne* w = Window("prper");
    // New: the next code and empty texts; the focus on the name.
    w->EditClick(TRecordMode::New);
    EXPECT_TRUE(w->PanelOpen());
    EXPECT_EQ(w->PanelTitle(), "New");
    EXPECT_EQ(w->FieldText(TFormSprOne::Field::Code), "11");
    EXPECT_TRUE(w->FieldText(TFormSprOne::Field::Name).isEmpty());
    w->SetFieldText(TFormSprOne::Field::Name, "Перерасчет \"по\" заявлению \\ жильца");
    ASSERT_TRUE(w->OkClick());
    EXPECT_FALSE(w->PanelOpen());
    const qint64 added = w->Data().CurrentId();
    EXPECT_EQ(Value(added, "name"), "Перерасчет \"по\" заявлению \\ жильца");
    EXPECT_EQ(Value(added, "alias"), "prper");
    EXPECT_EQ(Value(added, "author"), "1");
    EXPECT_EQ(w->Data().NextCode, 12);
    EXPECT_TRUE(dm.ChangePending());

    // Copy: the next code with the row's texts, saved as a new row.
    ASSERT_TRUE(w->Data().LocateId(2));
    w->EditClick(TRecordMode::Copy);
    EXPECT_EQ(w->EditMode(), TRecordMode::New);
    EXPECT_EQ(w->PanelTitle(), "Copy");
    EXPECT_EQ(w->FieldText(TFormSprOne::Field::Code), "12");
    EXPECT_EQ(w->FieldText(TFormSprOne::Field::Name), "Некачественная услуга");
    EXPECT_EQ(w->FieldText(TFormSprOne::Field::Comment), "по акту");
    ASSERT_TRUE(w->OkClick());
    EXPECT_EQ(w->Data().RowCount(), 6);
    EXPECT_EQ(Value(2, "code"), "2");  // the source stays as it was

    // Edit: the row's code; moving to another row while the panel is open reloads it for that row.
    ASSERT_TRUE(w->Data().LocateId(3));
    w->EditClick(TRecordMode::Edit);
    EXPECT_EQ(w->FieldText(TFormSprOne::Field::Code), "9");
    w->ClickRow(0);
    EXPECT_EQ(w->FieldText(TFormSprOne::Field::Name), "Временное отсутствие");
    w->SetFieldText(TFormSprOne::Field::NameShort, "Нет дома");
    ASSERT_TRUE(w->OkClick());
    EXPECT_EQ(Value(1, "name_short"), "Нет дома");
    EXPECT_EQ(w->Data().CurrentId(), 1);
    EXPECT_EQ(JournalRows("listings.prper"), 0);

    w->CancelClick();
    EXPECT_FALSE(w->PanelOpen());

    // The alias is bound: an alias with an apostrophe saves its values.
    TFormSprOne* quoted = Window("o'neil");
    quoted->EditClick(TRecordMode::New);
    quoted->SetFieldText(TFormSprOne::Field::Name, "Первое");
    ASSERT_TRUE(quoted->OkClick());
    EXPECT_EQ(Value(quoted->Data().CurrentId(), "alias"), "o'neil");
    EXPECT_EQ(quoted->Data().RowCount(), 1);
}

TEST_F(EnumTest, DeleteWritesItsJournalRowInTheSameTransaction) {
    TFormSprOne* w = Window("prper");
    ASSERT_TRUE(w->Data().LocateId(3));
    rec.answers = {mrYes};
    w->DeleteClick();
    EXPECT_EQ(rec.Texts(), QStringList({"Document \"Ремонт\" WillBeRemoved!!!"}));
    EXPECT_EQ(Value(3, "name"), "<none>");
    auto j = db.Conn().Open("select `func`, `table`, `idowner`, `info` from `jurop`");
    ASSERT_EQ(j->RecordCount(), 1);
    EXPECT_EQ(j->AsInteger(0), 6);
    EXPECT_EQ(j->AsString(1), "listings.prper");
    EXPECT_EQ(j->AsInteger(2), 3);
    EXPECT_EQ(j->AsString(3), "Code=9, Name=Ремонт");
    EXPECT_EQ(w->Data().CurrentId(), 2);  // the value before it
    EXPECT_EQ(w->StatusText(), "NumberRecords: 3");
    // The main window's alert tells what was deleted.
    ASSERT_EQ(shell.Alerts.size(), 1);
    EXPECT_TRUE(shell.Alerts[0].startsWith("DeletedRecord\"")) << shell.Alerts[0].toStdString();
    EXPECT_TRUE(shell.Alerts[0].endsWith("\": Code=9, Name=Ремонт"));

    // No: nothing happens.
    rec.Clear();
    rec.answers = {mrNo};
    w->DeleteClick();
    EXPECT_EQ(Value(2, "code"), "2");

    // A journal that cannot be written takes the delete back with it.
    Sql({"create trigger `no_journal` before insert on `jurop` for each row "
         "signal sqlstate '45000' set message_text='the journal is full'"});
    rec.Clear();
    rec.answers = {mrYes};
    w->DeleteClick();
    EXPECT_EQ(Value(2, "code"), "2");
    ASSERT_EQ(rec.boxes.size(), 2u);
    EXPECT_TRUE(rec.boxes[1].text.startsWith("ErrDeleteTableEntries \"Listings\"+. Error "));
    EXPECT_TRUE(rec.boxes[1].text.contains("the journal is full"));
    EXPECT_EQ(JournalRows("listings.prper"), 1);
    EXPECT_EQ(shell.Alerts.size(), 1);  // no alert for a delete taken back

    // Without the Delete right the button stays off.
    TAccess noDelete = All();
    noDelete.Delete = false;
    EXPECT_FALSE(Window("prper", noDelete)->DeleteEnabled());
}

TEST_F(EnumTest, APickerStandsOnTheCodeAndHandsBackCodeAndName) {
    CallerWindow caller;
    QLineEdit edit(&caller);
    edit.addAction(new QAction(&edit), QLineEdit::TrailingPosition);
    TFormSprOne* w = Window("prper", All(), "1", "formeditn", &edit);
    EXPECT_TRUE(w->Picking());
    ASSERT_EQ(w->Data().CurrentValue("code"), "1");
    EXPECT_EQ(w->Data().CurrentId(), 1);
    TFormSprOne* later = Window("prper", All(), "10", "formeditn", &edit);
    EXPECT_EQ(later->Data().CurrentValue("name"), "Авария");

    // Enter in the grid selects.
    w->show();
    QApplication::setActiveWindow(w);
    w->KeyInGrid(Qt::Key_Return);
    EXPECT_EQ(edit.text(), "Временное отсутствие");
    EXPECT_EQ(edit.actions().first()->toolTip(), "1");
    EXPECT_EQ(edit.property("ButtonHint").toString(), "1");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(windows[0].isNull());  // the picker closed
}

TEST_F(EnumTest, TypingInTheGridFindsInTheSortColumn) {
    TFormSprOne* w = Window("prper");
    ASSERT_TRUE(w->Data().SortBy("name"));
    EXPECT_EQ(w->Data().SortField, "name");
    EXPECT_EQ(w->SortSection(), 1);
    w->show();
    QApplication::setActiveWindow(w);
    for (const QString& ch : {QString("р"), QString("е")}) w->KeyInGrid(Qt::Key_unknown, ch);
    EXPECT_EQ(w->Data().CurrentValue("name"), "Ремонт");
    // The sort field again: descending, the cursor stays on its value.
    ASSERT_TRUE(w->Data().SortBy("name"));
    EXPECT_TRUE(w->Data().Descending);
    EXPECT_EQ(w->Data().CurrentValue("name"), "Ремонт");
    EXPECT_EQ(w->Data().Model().CellText(0, 1), "Ремонт");
    w->SetFindText("ав");
    w->FindText();
    EXPECT_EQ(w->Data().CurrentValue("name"), "Авария");
}

// Values an enumeration cannot take: each is refused by the field's name before the write (no raw server text), the
// panel keeps every character typed, and the rows stay as they were.
TEST_F(EnumTest, BadValuesAreRefusedByNameAndNothingIsWritten) {
    TFormSprOne* w = Window("prper");
    const QString before = db.Conn()
                               .Open("select group_concat(concat_ws('|', `id`, `code`, `name`, `name_short`, `comment`) "
                                     "order by `id`) from `listings`")
                               ->AsString(0);
    const struct {
        const char* what;
        TRecordMode mode;
        QString code, name, nameShort, comment;
        QString box;
    } cases[] = {
        {"a code another value has", TRecordMode::New, "9", "Дубль", "", "", "Code 9 уже есть"},
        {"a value given the code of another", TRecordMode::Edit, "10", "Временное отсутствие", "", "", "Code 10 уже есть"},
        {"an empty name", TRecordMode::New, "11", "", "", "", "Не заполнено поле \"Name\""},
        {"blanks for a name", TRecordMode::New, "11", "   ", "", "", "Не заполнено поле \"Name\""},
        {"no code", TRecordMode::New, "", "Без кода", "", "", "Не заполнено поле \"Code\""},
        {"letters for a code", TRecordMode::New, "1a", "Буквы", "", "", "Поле \"Code\" вмещает только целые числа"},
        {"a paste of 10 000 characters into the name", TRecordMode::New, "11", QString(10000, QChar(u'ж')), "", "",
         "Поле \"Name\" вмещает не больше 255 символов"},
        {"a short name of 21 letters", TRecordMode::New, "11", "Имя", QString(21, QChar(u'к')), "", "Поле \"NameShort\" вмещает не больше 20 символов"},
        {"a comment of 256 letters", TRecordMode::New, "11", "Имя", "", QString(256, QChar(u'к')), "Поле \"Comment\" вмещает не больше 255 символов"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(w->Data().LocateId(1));
        w->EditClick(c.mode);
        w->SetFieldText(TFormSprOne::Field::Code, c.code);
        w->SetFieldText(TFormSprOne::Field::Name, c.name);
        w->SetFieldText(TFormSprOne::Field::NameShort, c.nameShort);
        w->SetFieldText(TFormSprOne::Field::Comment, c.comment);
        EXPECT_EQ(w->FieldText(TFormSprOne::Field::Name), c.name) << "nothing is cut while typing";
        rec.Clear();
        EXPECT_FALSE(w->OkClick());
        EXPECT_EQ(rec.Texts(), QStringList{c.box});
        EXPECT_TRUE(w->PanelOpen());
        EXPECT_EQ(w->FieldText(TFormSprOne::Field::Comment), c.comment);
        EXPECT_EQ(db.Conn()
                      .Open("select group_concat(concat_ws('|', `id`, `code`, `name`, `name_short`, `comment`) "
                            "order by `id`) from `listings`")
                      ->AsString(0),
                  before);
        w->CancelClick();
    }
    // The code box holds as many digits as the enumeration's key; with no such limit the column's is checked.
    EXPECT_EQ(w->Data().ValuesRefusal({"99999999999", "Большой", "", ""}),
              "Поле \"Code\" вмещает числа от -2147483647 до 2147483647");
}
