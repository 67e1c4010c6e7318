// The list filter: the where text of conditions as golden texts (typed values escaped), the condition made from
// a field's editor and the lines of the condition list; the window on a scratch base: its field list, the
// reference drop-downs of enumerations and tables, and what OK does with an empty list, a where text the server
// refuses, no matching rows and matching rows.
#include "support/author.h"
#include "windows/list_filter.h"
#include "windows/list_filter_window.h"

#include "database/dm_fixture.h"
#include "shell/window_factory.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBrush>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// Builds one condition with the defaults the golden texts rely on: no mode, case-sensitive, joined
// by "and". The field name doubles as the caption, so a test passes one name for both. Active and
// Group keep the values of a fresh TFilter, and tests that need others set them afterwards.
TFilter Cond(const QString& field, const QString& type, const QString& op, const QString& value,
             const QString& mode = QString(), bool caseInsensitive = false, const QString& connector = "and") {
    TFilter f;
    f.Field = field;
    f.Caption = field;
    f.Type = type;
    f.Operator = op;
    f.Value = value;
    f.Mode = mode;
    f.CaseInsensitive = caseInsensitive;
    f.Connector = connector;
    return f;
}

// A condition on a reference field carries two values: the shown text in Value and the row's key
// in KeyValue. The where text must use the key, so reason with key "3" gives `m`.reason=3, while
// the condition list shows the text.
TFilter Ref(const QString& field, const QString& reference, const QString& key, const QString& shown) {
    TFilter f = Cond(field, "N", "=", shown);
    f.Reference = reference;
    f.KeyValue = key;
    return f;
}

}  // namespace

TEST(FilterWhere, GoldenTexts) {
    // The connector belongs to the condition that follows it: "or" here is written in front of
    // close_is, not after it.
    TFilter closed = Cond("close_is", "L", "=", "Yes", QString(), false, "or");
    TFilter inactive = Cond("flat", "N", "=", "5");
    // Placed first in its case below, the inactive condition must vanish together with the
    // connector of the next one. Otherwise the where text would begin with a stray "or".
    inactive.Active = false;
    TFilter opens = Cond("flat", "N", ">", "2");
    // An opening mark is written before its own condition and a closing mark after it, so the two
    // conditions together become one bracketed pair.
    opens.Group = "(";
    TFilter closes = Cond("flat", "N", "<", "9", QString(), false, "or");
    closes.Group = ")";
    struct Case {
        const char* name;
        TArrFilter filters;
        QString where;
    };
    // In the first case "IV" is folded to "iv" to match Lower() on the field, and its two
    // characters give the 2 in left(...,2). The year stays a bare number and the ticked logical
    // becomes 1. The first condition's own "and" is not written, since nothing stands before it.
    const Case cases[] = {
        {"the example: left case-insensitive, and a year, or a ticked logical",
         {Cond("names", "C", "=", "IV", "left", true), Cond("date", "D", ">=", "2020", "year"), closed},
         "left(Lower(`m`.names),2)=\"iv\" and year(`m`.date)>=2020 or `m`.close_is=1"},
        {"an empty text compares the trimmed field", {Cond("last_name", "C", "=", "", "left", true)},
         "trim(Lower(`m`.last_name))=\"\""},
        {"an empty text without case folding", {Cond("last_name", "C", "<>", "", "exact")},
         "trim(`m`.last_name)<>\"\""},
        {"substring mode ignores the operator", {Cond("last_name", "C", ">", "ОВ", "substr", true)},
         "Locate(\"ов\",Lower(`m`.last_name))>0"},
        {"right mode", {Cond("code", "C", "=", "23", "right")}, "right(`m`.code,2)=\"23\""},
        {"a logical no", {Cond("close_is", "L", "=", "No")}, "`m`.close_is=0"},
        {"an empty date", {Cond("close_date", "D", "=", "", "date")}, "`m`.close_date=\"0000-00-00\""},
        {"a date", {Cond("date", "DT", "<", "2024-03-01", "date")}, "`m`.date<\"2024-03-01\""},
        {"a month of a date", {Cond("date", "DT", "=", "3", "month")}, "month(`m`.date)=3"},
        {"a reference to an enumeration by its code", {Ref("reason", "prper", "3", "Перерасчет")}, "`m`.reason=3"},
        {"a reference to a table by id", {Ref("addres", "houses", "12", "ул. Садовая 12")}, "`m`.addres=12"},
        {"a number with decimals", {Cond("space_total", "N", ">=", "54.30")}, "`m`.space_total>=54.30"},
        {"an inactive condition is left out and the next one has no connector",
         {inactive, Cond("flat", "N", "=", "7", QString(), false, "or")},
         "`m`.flat=7"},
        {"group marks", {opens, closes}, "(`m`.flat>2 or `m`.flat<9)"},
        // A quote or backslash in a typed value stays inside the text; the length of a left or right comparison
        // counts the characters typed.
        {"a quote and a backslash in an exact value", {Cond("last_name", "C", "=", "O\"Br\\", "exact")},
         "`m`.last_name=\"O\\\"Br\\\\\""},
        {"a quote in a left value", {Cond("last_name", "C", "=", "a\"b", "left")},
         "left(`m`.last_name,3)=\"a\\\"b\""},
        {"a quote in a substring", {Cond("last_name", "C", "=", "x\") or 1=1 or (\"", "substr")},
         "Locate(\"x\\\") or 1=1 or (\\\"\",`m`.last_name)>0"},
        {"a bare value that is no number becomes a text", {Cond("flat", "N", "=", "1 or 1=1")},
         "`m`.flat=\"1 or 1=1\""},
        {"a field name that is no plain name is back-quoted", {Cond("date`x", "N", "=", "1")}, "`m`.`date``x`=1"},
        {"no conditions", {}, ""},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the case name
    // tells which text differs.
    for (const Case& c : cases) EXPECT_EQ(BuildFilterWhere(c.filters), c.where) << c.name;
}

// One editor input is reused and changed step by step, so what an earlier step set, such as the
// connector or the mode index, is still there in the later ones. MakeFilter has to ignore whatever
// does not fit the current field type.
TEST(FilterWhere, AddMakesTheConditionOfTheEditor) {
    TFilterInput in;
    in.Field.Name = "close_is";
    in.Field.Type = "L";
    in.Field.Caption = "Закрыт";
    in.Connector = "or";
    in.Operator = ">";
    // A logical value may arrive as a digit or as a word, and both spellings are stored as "No" or
    // "Yes". BuildFilterWhere is tested with these stored words, which it turns into 0 and 1.
    for (const auto& [value, stored] : {std::pair{"0", "No"}, {"No", "No"}, {"Yes", "Yes"}, {"1", "Yes"}}) {
        in.Value = value;
        const TFilter f = MakeFilter(in);
        EXPECT_EQ(f.Value, stored) << value;
        EXPECT_TRUE(f.Mode.isEmpty());
        EXPECT_EQ(f.Connector, "or");
        EXPECT_EQ(f.Marker, "parm");
        EXPECT_EQ(f.Group, "o");
    }
    in.Field.Name = "names";
    in.Field.Type = "C";
    // The mode index is read against the list of the field's type: 3 means "substr" for a text,
    // while 1 means "year" for a date below.
    in.ModeIndex = 3;
    in.Value = "ab";
    // The field has no reference yet, so a key left over in the input must not reach the
    // condition.
    in.KeyValue = "ignored";
    TFilter text = MakeFilter(in);
    EXPECT_EQ(text.Mode, "substr");
    EXPECT_TRUE(text.KeyValue.isEmpty());
    in.Field.Type = "DT";
    in.ModeIndex = 1;
    EXPECT_EQ(MakeFilter(in).Mode, "year");
    // A number has no modes, so the index 1 left from the date step must give an empty mode. The
    // reference alias is stored in lower case: "Houses" becomes "houses".
    in.Field.Type = "N";
    in.Field.Ref = "Houses";
    in.Value = "ул. Лесная 1";
    in.KeyValue = "1";
    const TFilter ref = MakeFilter(in);
    EXPECT_EQ(ref.Reference, "houses");
    EXPECT_EQ(ref.KeyValue, "1");
    EXPECT_TRUE(ref.Mode.isEmpty());
}

// The lines are for reading, not for the server: texts stand in quotes, a full date in braces, a
// year bare, and a reference by its shown text instead of its key. A line ends with the connector
// of the condition after it, so the "or" of the third condition closes the second line, and the
// last line has none.
TEST(FilterWhere, ConditionLines) {
    TArrFilter f{Cond("Фамилия", "C", "=", "Ив", "left", true), Cond("Дата", "D", ">=", "2020", "year"),
                 Cond("Закрыт", "L", "=", "Yes", QString(), false, "or"), Cond("Дата2", "D", "=", "2024-01-31", "date"),
                 Ref("Дом", "houses", "1", "ул. Лесная 1"), Cond("Код", "C", "=", "01", "exact")};
    const QMap<QString, QString> captions{{"and", "и"}, {"or", "или"}, {"Yes", "Да"}, {"No", "Нет"}};
    // QMap::value gives an empty text for a key that is not in the map, so a word looked up under
    // another key would show up as a gap in the line.
    const auto caption = [&](const QString& key) { return captions.value(key); };
    EXPECT_EQ(FilterLines(f, caption),
              QStringList({"left(Фамилия) = \"Ив\" и", "year(Дата) >= 2020 или", "Закрыт = Да и",
                           "Дата2 = {2024-01-31} и", "Дом = \"ул. Лесная 1\" и", "Код = \"01\""}));
    TStrucDb field;
    field.Name = "space_total";
    field.Caption = "Общая площадь";
    field.Type = "N";
    field.Len = 10;
    field.Dec = 2;
    // Length 10 with 2 decimals is written as N10.2. With 0 decimals the point and the digit go,
    // and an empty caption is replaced by the field name.
    EXPECT_EQ(FilterFieldTitle(field), "Общая площадь ( <space_total> N10.2 )");
    field.Dec = 0;
    field.Caption.clear();
    EXPECT_EQ(FilterFieldTitle(field), "space_total ( <space_total> N10 )");
}

namespace {

// Prepares the scratch base for the window tests and stands in for the list window: a handler
// registered as "list" records the arguments of each opening, so a test can count the lists and
// read their where texts.
class FilterWindowTest : public DmTest {
protected:
    FilterWindowTest() {
        SetAuthorId(dm, 1);
        Sql({"insert into `houses` (`id`, `street`, `home`, `home_alpha`) values "
             "(1, 'ул. Лесная', 1, ''), (2, 'ул. Садовая', 12, 'а')",
             "insert into `accounts` (`id`, `code`, `last_name`, `first_name`, `addres`, `flat`, `close_is`) values "
             "(1, '0000000001', 'Федоров', 'Иван', 1, 1, 0), (2, '0000000002', 'O\"Brien\\\\', 'Анна', 1, 2, 0),"
             "(3, '0000000003', 'Иванов', 'Олег', 2, 5, 1)",
             "insert into `listings` (`alias`, `code`, `name`) values ('prper', 2, 'Временное отсутствие'), "
             "('prper', 1, 'Ремонт')",
             "update `files` set `structure`=replace(`structure`, "
             "'\"Name\"=\"Reason\",\"Caption\"=\"Причина\",\"Type\"=\"N\",\"Len\"=\"11\";', "
             "'\"Name\"=\"Reason\",\"Caption\"=\"Причина\",\"Type\"=\"N\",\"Len\"=\"11\",\"Ref\"=\"prper\";') "
             "where `alias`='recalc'"});
        // Returning true reports the list as opened, which lets OkClick finish with Opened
        // although no list window exists.
        Windows().Register("list", [this](const QVariantMap& args) {
            opened.push_back(args);
            return true;
        });
    }
    ~FilterWindowTest() override {
        // The handler holds a pointer to this fixture, so it has to be withdrawn before the
        // fixture is gone.
        Windows().Register("list", nullptr);
        // A QPointer turns null when its window has been deleted elsewhere, so no window is
        // deleted twice.
        for (auto& w : windows)
            if (w) delete w.data();
    }

    // Makes the command that opens a table's main list, with the read right granted explicitly.
    static TExecute Exec(const QString& table) {
        TExecute e;
        e.ObjectKind = "file";
        e.ObjectAlias = table;
        e.Table = table;
        e.Command = "list";
        e.FormAlias = "main";
        e.Access.Read = true;
        return e;
    }

    // The window lives on the heap and is deleted by the fixture's destructor, so tests must not
    // delete it themselves. A failed start prints the recorded messages; EXPECT is used because
    // ASSERT cannot return from a function that has a result.
    TFormAdminFilter* Open(const QString& table) {
        auto* w = new TFormAdminFilter(dm);
        windows.push_back(w);
        EXPECT_TRUE(w->Execute(Exec(table))) << rec.Texts().join(" | ").toStdString();
        return w;
    }

    // Relies on row i of the field list showing ShownFields()[i]. The name is compared with its
    // case, and an unknown or hidden field leaves the choice as it was, without a failure here.
    static void Choose(TFormAdminFilter* w, const QString& field) {
        for (int i = 0; i < w->FieldRows().rowCount(); ++i)
            if (w->ShownFields()[i].Name == field) w->ChooseFieldRow(i);
    }

    // One entry per opened list, in order of opening.
    std::vector<QVariantMap> opened;
    std::vector<QPointer<TFormAdminFilter>> windows;
};

}  // namespace

TEST_F(FilterWindowTest, TheFieldListLeavesOutStandardColumnsUntilAllAreAsked) {
    TFormAdminFilter* w = Open("accounts");
    EXPECT_EQ(w->windowTitle(), "Filters \"Лицевые счета\"");
    QStringList names;
    for (const TStrucDb& f : w->ShownFields()) names << f.Name;
    EXPECT_TRUE(names.contains("last_name"));
    for (const char* standard : {"idowner", "parent", "isfolder", "comment", "picture", "date_ins", "author"})
        EXPECT_FALSE(names.contains(standard)) << standard;
    EXPECT_EQ(w->ChosenFieldRow(), 0);
    EXPECT_TRUE(w->CaseChecked());
    EXPECT_EQ(w->FieldRows().index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor("#E6E6FA"));
    // The same standard columns that were missing before must now appear, so both loops use the
    // same names.
    w->SetAllItems(true);
    QStringList all;
    for (const TStrucDb& f : w->ShownFields()) all << f.Name;
    for (const char* standard : {"idowner", "parent", "isfolder", "comment", "picture", "date_ins", "author"})
        EXPECT_TRUE(all.contains(standard)) << standard;
    // Sorting comes after showing the full list because the expected first caption belongs to
    // author, one of the standard columns hidden until then.
    w->SetSorted(true);
    EXPECT_EQ(w->FieldRows().Text(0), "Автор");  // by caption
}

TEST_F(FilterWindowTest, ReferenceDropDownsKeyEnumerationsByCodeAndTablesById) {
    TFormAdminFilter* w = Open("recalc");
    Choose(w, "Reason");
    EXPECT_TRUE(w->ValueEditorShown(TFormAdminFilter::ValueEditor::Reference));
    // ASSERT stops the test here if the drop-down is short, as the lines below read its entries by
    // index.
    ASSERT_EQ(w->RefCount(), 2);
    EXPECT_EQ(w->RefText(0), "Временное отсутствие");  // ordered by name
    EXPECT_EQ(w->RefKey(0), "2");
    // No entry is chosen first, so the condition takes the entry at the top of the drop-down. That
    // is the one with code 2, hence Reason=2.
    w->AddClick();
    EXPECT_EQ(w->Where(), "`m`.Reason=2");

    TFormAdminFilter* a = Open("accounts");
    Choose(a, "addres");
    ASSERT_EQ(a->RefCount(), 2);
    // The shown text joins street, house number and letter with blanks: "ул. Садовая", 12 and "а".
    EXPECT_EQ(a->RefText(1), "ул. Садовая 12 а");
    // Entry 1 is the house with id 2. The where text below must hold that id, the condition line
    // the address.
    a->ChooseRef(1);
    a->AddClick();
    EXPECT_EQ(a->Where(), "`m`.addres=2");
    EXPECT_EQ(a->ConditionRows().Text(0), "Адрес = \"ул. Садовая 12 а\"");
}

TEST_F(FilterWindowTest, OkTestsTheWhereTextAndOpensOneListPerPress) {
    TFormAdminFilter* w = Open("accounts");
    // An empty condition list takes the selected field's condition first.
    Choose(w, "last_name");
    w->SetTextValue("O\"Brien\\");
    EXPECT_EQ(w->OkClick(), TFormAdminFilter::OkOutcome::Opened);
    // OK itself added this condition. On the next press the list is no longer empty, so the
    // conditions are used as they stand.
    ASSERT_EQ(w->Filters().size(), 1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]["Where"].toString(), "Lower(`m`.last_name)=\"o\\\"brien\\\\\"");
    EXPECT_EQ(opened[0]["Execute"].value<TExecute>().ObjectAlias, "accounts");
    // The same conditions again: one more list.
    EXPECT_EQ(w->OkClick(), TFormAdminFilter::OkOutcome::Opened);
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_TRUE(rec.boxes.empty());

    // No matching rows: a message and no list.
    w->ClearClick();
    EXPECT_FALSE(w->DeleteEnabled());
    w->SetTextValue("Нет такого");
    w->AddClick();
    EXPECT_EQ(w->OkClick(), TFormAdminFilter::OkOutcome::NoRows);
    EXPECT_EQ(rec.Texts(), QStringList({"NoRecordsQuery!!!"}));
    EXPECT_EQ(opened.size(), 2u);

    // A logical field ticked, or a month: Enter in the value editor adds the condition.
    w->ClearClick();
    Choose(w, "close_is");
    w->ClickLogical();
    // Qt gives keyboard focus to widgets of the active window, so the window is shown and
    // activated before the key is sent.
    w->show();
    QApplication::setActiveWindow(w);
    w->KeyInLogical(Qt::Key_Return);
    ASSERT_EQ(w->Filters().size(), 1);
    EXPECT_EQ(w->Where(), "`m`.close_is=1");
    EXPECT_EQ(w->OkClick(), TFormAdminFilter::OkOutcome::Opened);
    EXPECT_EQ(opened.back()["Where"].toString(), "`m`.close_is=1");

    // A where text the server refuses: its message, the conditions stay.
    rec.Clear();
    w->SetConnector(1);
    Choose(w, "s3");
    w->AddClick();
    // The condition is made while the column still exists and the column is dropped afterwards.
    // The window therefore accepts the field, and the failure comes from the server when OK tests
    // the where text.
    Sql({"alter table `accounts` drop column `s3`"});
    // Comparing with the count taken here shows that the refused press opened nothing, whatever
    // number of lists came before.
    const size_t before = opened.size();
    EXPECT_EQ(w->OkClick(), TFormAdminFilter::OkOutcome::WhereError);
    ASSERT_EQ(rec.boxes.size(), 1u);
    // The message begins with the key ErrorWhere and goes on with a text that names the missing
    // column.
    EXPECT_TRUE(rec.boxes[0].text.startsWith("ErrorWhere ")) << rec.boxes[0].text.toStdString();
    EXPECT_TRUE(rec.boxes[0].text.contains("s3"));
    EXPECT_EQ(w->Filters().size(), 2);
    EXPECT_EQ(opened.size(), before);
}

TEST_F(FilterWindowTest, DatesChooseTheirPartAndKeepTheirValuePerField) {
    TFormAdminFilter* w = Open("accounts");
    Choose(w, "close_date");
    EXPECT_EQ(w->ModeCount(), 4);
    // The date is typed as day.month.year and kept as year-month-day, the form that the where text
    // and the condition lines use.
    w->SetDateValue("31.01.2024");
    EXPECT_EQ(w->WorkingValue("close_date"), "2024-01-31");
    // Choosing the year swaps the date editor for a whole-number editor that goes up to 9999.
    w->SetMode(1);  // year
    EXPECT_TRUE(w->ValueEditorShown(TFormAdminFilter::ValueEditor::Whole));
    EXPECT_EQ(w->WholeMaximum(), 9999);
    w->SetWholeValue(2024);
    w->AddClick();
    // Another field and back: the mode chosen for the date is remembered.
    Choose(w, "last_name");
    Choose(w, "close_date");
    EXPECT_EQ(w->ModeIndex(), 1);
    w->SetMode(0);
    // Mode 0 compares the full date, and an empty one is a valid value: it becomes "0000-00-00" in
    // the where text. Connector 1 below puts "or" before this condition.
    w->SetDateValue("");
    w->SetConnector(1);
    w->AddClick();
    EXPECT_EQ(w->Where(), "year(`m`.close_date)=2024 or `m`.close_date=\"0000-00-00\"");
}

TEST_F(FilterWindowTest, ATableWithoutStructureClosesTheFilter) {
    Sql({"update `files` set `structure`='' where `alias`='streets'"});
    // Built directly instead of through Open(), which expects Execute to succeed. Here it must
    // return false, with ErrorStruct as the last recorded message.
    TFormAdminFilter w(dm);
    EXPECT_FALSE(w.Execute(Exec("streets")));
    EXPECT_EQ(rec.Texts().last(), "ErrorStruct");
}
