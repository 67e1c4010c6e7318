/*
 * Checks the tariff value rules in two layers. The first tests call the rule functions and
 * statement builders directly on small value lists. The others drive the editor window against a
 * database. In those, rows are seeded with SQL, `Open` loads them into the window, fields are set,
 * a click method saves or deletes, and the outcome is read back from the tables and the panel.
 * Message boxes are collected in `rec`, where an answer must be queued before the click that asks
 * for it. Rows seeded after a window was opened call for opening it again.
 */
#include "billing/tariff_editor_window.h"

#include "common/dates.h"
#include "service_tariff_fixture.h"
#include "shell/window_factory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>

namespace {

// Dates are doubles counted in days, so a time of day can be added as a fraction and "the next
// day" is plus one.
double D(int y, int m, int d) { return tdt::EncodeDate(y, m, d); }

// The value comes last here, with a default, because most rules look at the dates alone; the
// braces put it back in the struct's own order. An end of 0 means the value is still open.
TPriceValue V(qint64 id, double start, double end, double value = 1) { return {id, value, start, end}; }

}  // namespace

// The lists are given in order of start. The last value decides whether a tariff is in force: with
// an end of its own it gives the "no tariff" text. A closed value must end exactly one day before
// the next starts: 31.03 followed by 01.04 passes, 31.03 followed by 02.04 does not.
TEST(TariffValueRules, CheckOfTheValueListInItsOrder) {
    struct Case {
        const char* what;
        TPriceValues values;
        QString message;
    };
    const Case cases[] = {
        {"no value at all", {}, NoTariffInForceText()},
        {"the last value has an end", {V(1, D(2024, 1, 1), D(2024, 12, 31))}, NoTariffInForceText()},
        {"one open value", {V(1, D(2024, 1, 1), 0)}, QString()},
        {"closed the day before the next starts", {V(1, D(2024, 1, 1), D(2024, 3, 31)), V(2, D(2024, 4, 1), 0)}, QString()},
        {"a second row starting two days after the first ends",
         {V(1, D(2024, 1, 1), D(2024, 3, 31)), V(2, D(2024, 4, 2), 0)},
         OneDayRuleText()},
        {"an open predecessor is not checked", {V(1, D(2024, 1, 1), 0), V(2, D(2024, 5, 1), 0)}, QString()},
        {"a stored end of 30.12.1899 is open", {V(1, D(2024, 1, 1), D(1899, 12, 30)), V(2, D(2024, 9, 9), 0)}, QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(CheckPriceValues(c.values), c.message) << c.what;
    // The table above compares with the functions' own texts and would pass with any wording, so
    // the exact text, line break included, is pinned here.
    EXPECT_EQ(OneDayRuleText(), "Дата начала тарифа д.б. +1 день от \nокончания предыдущего тарифа!!!");
}

// `ValueToClose` answers with an index into the list, not a row id, and with -1 when there is
// nothing to close.
TEST(TariffValueRules, IdentifiersAndTheValueANewOneCloses) {
    // Letters of both alphabets, digits, the underscore and the hyphen pass, and an identifier may
    // start with a digit. Spaces, points and other punctuation do not pass.
    for (const char* good : {"HV", "ХВС_1-a", "Ёлка", "NP_GV", "12"}) EXPECT_TRUE(ValidTariffIdentifier(good)) << good;
    for (const char* bad : {"", "a b", "a.b", "цена%", "x;y", "a'b"}) EXPECT_FALSE(ValidTariffIdentifier(bad)) << bad;
    EXPECT_TRUE(IsFixedTariffIdentifier("PROCPENI"));
    EXPECT_TRUE(IsFixedTariffIdentifier("nds"));
    EXPECT_FALSE(IsFixedTariffIdentifier("ST_REF"));
    for (const char* yes : {"1", "Y", "yes", "TRUE"}) EXPECT_TRUE(NdsFlagOf(yes)) << yes;
    for (const char* no : {"0", "", "N", "false"}) EXPECT_FALSE(NdsFlagOf(no)) << no;

    const TPriceValues open = {V(1, D(2024, 1, 1), D(2024, 2, 29)), V(2, D(2024, 3, 1), 0)};
    // The open value has id 2 but stands at index 1, which is what is expected here.
    EXPECT_EQ(ValueToClose(open, D(2024, 8, 1), 0), 1);
    EXPECT_EQ(ValueToClose(open, D(2024, 8, 1), D(2024, 12, 31)), -1) << "a value with its own end closes nothing";
    EXPECT_EQ(ValueToClose({}, D(2024, 8, 1), 0), -1);
    // One value with an end, tried from both sides: a new start of 01.08 falls inside 01.03 -
    // 30.09, a new start of 01.11 falls after it.
    const TPriceValues closed = {V(1, D(2024, 3, 1), D(2024, 9, 30))};
    EXPECT_EQ(ValueToClose(closed, D(2024, 8, 1), 0), 0) << "a value still in force on the new start is cut short";
    EXPECT_EQ(ValueToClose(closed, D(2024, 11, 1), 0), -1) << "a value that already ended is left as it is";
}

// Guards the link between a statement's text and its parameters: names on both sides must match,
// and no literal may be spliced into the text.
TEST(TariffValueRules, StatementsBindEveryValue) {
    // The whole part is the day and the fraction the time, so this one double is expected to be
    // bound as "2024-08-05 10:20:30".
    const double now = D(2024, 8, 5) + tdt::EncodeTime(10, 20, 30);
    // Only three members are set. The -1 for the service, 10 for the length and 2 for the decimals
    // expected below are the record's defaults, so changing a default breaks this test.
    TTariffRecord r;
    r.Alias = "HV";
    r.Name = "Холодная вода";
    r.Nds = true;
    struct Case {
        const char* what;
        sql::Statement statement;
        std::vector<std::pair<const char*, QVariant>> values;
    };
    // An end of 0 is bound as the zero date "0000-00-00", and a number as text with a decimal
    // point. The lists need not name all parameters of a statement; the name check in the loop
    // covers the rest.
    const Case cases[] = {
        {"a new value", InsertPriceValueSql(12, D(2024, 8, 1), 0, 12.5, now, 7),
         {{"idowner", 12}, {"date_start", "2024-08-01"}, {"date_end", "0000-00-00"}, {"info", ""}, {"value", "12.5"},
          {"date_ins", "2024-08-05 10:20:30"}, {"author", 7}}},
        {"a changed value", UpdatePriceValueSql(40, D(2024, 3, 1), D(2024, 7, 31), 0.25, now, 7),
         {{"date_start", "2024-03-01"}, {"date_end", "2024-07-31"}, {"value", "0.25"},
          {"date_upd", "2024-08-05 10:20:30"}, {"author", 7}, {"id", 40}}},
        {"a changed tariff", UpdatePriceSql(3, r, now, 7),
         {{"alias", "HV"}, {"service", -1}, {"size_len", 10}, {"size_dec", 2}, {"nds", 1}, {"now", "2024-08-05 10:20:30"},
          {"id", 3}}},
        {"a new tariff", InsertPriceSql(r, now, 7),
         {{"name", "Холодная вода"}, {"nds", 1}, {"now", "2024-08-05 10:20:30"}, {"author", 7}}},
    };
    for (const Case& c : cases) {
        const QString text = c.statement.Text();
        QStringList used;
        for (const sql::ParamRef& ref : sql::ScanParams(text)) used << ref.name;
        // A name may stand in the text more than once, while the parameter map holds it once, so
        // repeats are dropped before the counts are compared.
        used.removeDuplicates();
        // Equal counts here, together with each name being found below, prove the two sets are the
        // same: no value is left unused and no name unbound.
        EXPECT_EQ(used.size(), c.statement.params.size()) << c.what << ": every value is a parameter of the text";
        for (const QString& name : used) EXPECT_TRUE(c.statement.params.contains(name)) << c.what << ": " << name.toStdString();
        EXPECT_FALSE(text.contains('\'') || text.contains('"')) << c.what << ": " << text.toStdString();
        // Both sides are compared as strings, so an integer and its text, or integers of different
        // widths, count as equal.
        for (const auto& [name, value] : c.values)
            EXPECT_EQ(c.statement.params.value(name).toString(), value.toString()) << c.what << ": " << name;
    }
    // Picks the changed tariff by its position, so a case inserted before it in the table must
    // move this index too.
    EXPECT_TRUE(cases[2].statement.Text().contains("`code`=:alias")) << "the code is the alias";
}

// Tariff 20 is the test's own, next to those of the template base, and starts without values; a
// test adds the ones it needs. Value ids from 40 up are used for the seeded rows.
class TariffEditorWindow : public ServiceTariffTest {
protected:
    TariffEditorWindow() {
        AddService(5, "Холодное водоснабжение", true);
        AddService(6, "Водоотведение", false);
        // The three decimals are what makes 10.5 show as "10.500". Service 5 and measure 6 are
        // read back after a save to prove that untouched fields are kept.
        Sql({"insert into `price` (`id`, `service`, `measure`, `alias`, `code`, `name`, `size_len`, `size_dec`) "
             "values (20, 5, 6, 'HV', 'HV', 'Холодная вода по счетчику', 10, 3)"});
        rights.Edit = rights.Insert = rights.Delete = true;
    }
    // The pointer is a bare one. A successful `SaveClick` closes the window and it is destroyed
    // once events have been handled, so a test that looks at the window after that has to hold a
    // `QPointer`.
    TFormTarEdit* Open(qint64 id, editor::TRecordMode mode) {
        auto* w = new TFormTarEdit(dm);
        w->Execute("FormListOnePrice", id, rights, mode);
        return w;
    }
    // Writes straight to `priceval` for tariff 20 and leaves `last_value` and `date_start` of
    // `price` alone. An open value takes "0000-00-00" as its end. The placeholders go by number:
    // the value is %4 although it stands before the dates in the statement.
    void AddValueRow(qint64 id, const QString& start, const QString& end, const QString& value) {
        Sql({QStringLiteral("insert into `priceval` (`id`, `idowner`, `value`, `date_start`, `date_end`) values "
                            "(%1, 20, %4, '%2', '%3')")
                 .arg(id)
                 .arg(start, end, value)});
    }
    TAccess rights;
};

TEST_F(TariffEditorWindow, AddingAValueFromTheFirstOfAugustClosesTheCurrentOneOnTheLastOfJuly) {
    AddValueRow(40, "2024-03-01", "0000-00-00", "10.5");
    // The seeded row does not touch `price`, so its copy of the current value and start is set by
    // hand to agree with it; the save below must then change both.
    Sql({"update `price` set `last_value`=10.5, `date_start`='2024-03-01' where `id`=20"});
    TFormTarEdit* w = Open(20, editor::TRecordMode::Edit);
    EXPECT_FALSE(w->NewValueMode());
    EXPECT_EQ(w->FieldValue("value").toString(), "10.500") << "the value shows the tariff's three decimals";
    EXPECT_EQ(w->PanelMessage(), "");

    w->AddValueClick();
    EXPECT_TRUE(w->NewValueMode());
    EXPECT_EQ(w->FieldValue("date_start").toString(), "01.08.2024") << "a new value starts on the first day of the working month";
    EXPECT_EQ(w->ButtonText("savevalue"), "Добавить значение");
    EXPECT_EQ(w->ValueGroupTitle(), "Ввод нового значения и периода действия тарифа");
    w->SetFieldText("value", "12.75");
    Grab(w, "tariff_editor_new_value.png");
    ASSERT_TRUE(w->SaveValueClick()) << rec.Texts().join(" | ").toStdString();

    // One day before the new start: 01.08.2024 less one day is 31.07.2024.
    EXPECT_EQ(Value("select date_format(`date_end`, '%Y-%m-%d') from `priceval` where `id`=40"), "2024-07-31");
    // The new row's id comes from the database, so the row is found as the one that is not 40. The
    // column keeps five decimals, whatever number the tariff shows on screen.
    EXPECT_EQ(Value("select concat(`value`, ' ', `date_start`, ' ', `date_end`) from `priceval` where `idowner`=20 and `id`<>40"),
              "12.75000 2024-08-01 0000-00-00");
    EXPECT_EQ(Value("select concat(`last_value`, ' ', `date_start`) from `price` where `id`=20"), "12.75000 2024-08-01");
    EXPECT_FALSE(w->NewValueMode());
    // An assertion rather than an expectation, since the checks below read the second row.
    ASSERT_EQ(w->Values().size(), 2u);
    EXPECT_EQ(w->ValueRow(), 1) << "the new value is the current row";
    // Column 1 holds the period; an open value ends after the dash.
    EXPECT_EQ(w->ValueRows().Texts(1), QStringList({"01.03.2024 - 31.07.2024", "01.08.2024 - "}));
    EXPECT_FALSE(w->ValueRows().index(0, 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(w->ValueRows().index(1, 0).data(Qt::FontRole).value<QFont>().bold()) << "the value in force is bold";
    EXPECT_EQ(w->PanelMessage(), "");
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join(" | ").toStdString();
    Grab(w, "tariff_editor_two_values.png");
}

// The new value starts on the default 01.08.2024 and ends on 31.12.2024, so it closes nothing. It
// is also the last by start, and its end leaves the tariff without an open last value, although
// value 40 is still open.
TEST_F(TariffEditorWindow, AValueWithItsOwnEndLeavesThePreviousOpenAndThePanelSaysNoValueIsInForce) {
    AddValueRow(40, "2024-03-01", "0000-00-00", "10.5");
    TFormTarEdit* w = Open(20, editor::TRecordMode::Edit);
    w->AddValueClick();
    w->SetFieldText("value", "11");
    w->SetFieldText("date_end", "31.12.2024");
    ASSERT_TRUE(w->SaveValueClick());
    // Read as text, so that the zero date of an open value comes back as it is stored.
    EXPECT_EQ(Value("select cast(`date_end` as char) from `priceval` where `id`=40"), "0000-00-00");
    EXPECT_EQ(w->PanelMessage(), "Нет действующего тарифа!!!");
    EXPECT_TRUE(w->ErrorPanelShown());
    Grab(w, "tariff_editor_no_value_in_force.png");
}

TEST_F(TariffEditorWindow, TheListIsOrderedByStartWhateverOrderTheRowsWereEnteredIn) {
    // The later value was entered first (lower id): the list and last_value still follow the dates.
    AddValueRow(40, "2024-04-02", "0000-00-00", "11");
    AddValueRow(41, "2024-01-01", "2024-03-31", "10");
    TFormTarEdit* w = Open(20, editor::TRecordMode::Edit);
    ASSERT_EQ(w->Values().size(), 2u);
    EXPECT_EQ(w->Values()[0].Id, 41);
    EXPECT_EQ(w->PanelMessage(), OneDayRuleText()) << "02.04 is two days after 31.03";
    Grab(w, "tariff_editor_one_day_rule.png");

    // Deleting the value in force recomputes last_value and the start from what is left.
    w->ChooseValueRow(1);
    // The question is asked inside `DeleteValueClick`, so the answer has to be waiting before the
    // call.
    rec.answers = {mrYes};
    w->DeleteValueClick();
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, "Значение тарифа 11\nбудет удалено. Подтвердите удаление !");
    EXPECT_EQ(Value("select count(*) from `priceval` where `idowner`=20"), "1");
    // Value 41 is all that is left, so its 10 and its start move into `price`. It ended two days
    // before the deleted value started, so it does not count as closed by it and keeps its end;
    // that is why the panel then reports no tariff in force.
    EXPECT_EQ(Value("select concat(`last_value`, ' ', `date_start`) from `price` where `id`=20"), "10.00000 2024-01-01");
    EXPECT_EQ(w->PanelMessage(), NoTariffInForceText());
}

TEST_F(TariffEditorWindow, ATariffWithoutValuesOpensInNewValueModeAndAnEmptyStartSavesNothing) {
    TFormTarEdit* w = Open(20, editor::TRecordMode::Edit);
    EXPECT_TRUE(w->NewValueMode());
    EXPECT_EQ(w->FieldValue("date_start").toString(), "01.08.2024");
    EXPECT_EQ(w->PanelMessage(), NoTariffInForceText());
    EXPECT_FALSE(w->FieldEnabled("deletevalue"));
    EXPECT_FALSE(w->FieldEnabled("editvalue"));

    w->SetFieldText("date_start", QString());
    EXPECT_TRUE(w->SaveValueClick()) << "nothing to save is no error";
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join(" | ").toStdString();
    // Counts the whole table, not just tariff 20, so a row written under a wrong owner would show
    // as well.
    EXPECT_EQ(Value("select count(*) from `priceval`"), "5") << "only the template's values";

    // A start typed in part is no date, also where the reader would complete the year.
    w->SetFieldText("date_start", "01.08.");
    EXPECT_TRUE(w->FieldMarked("date_start")) << "the border turns red";
    EXPECT_FALSE(w->SaveValueClick());
    EXPECT_EQ(rec.Texts().last(), WrongDateText());
}

// Closing the current value on 31.07 would put its end before its own start of 01.09, so the save
// has to stop before it writes.
TEST_F(TariffEditorWindow, ANewValueThatWouldEndTheCurrentBeforeItStartsIsRefused) {
    AddValueRow(40, "2024-09-01", "0000-00-00", "10.5");
    TFormTarEdit* w = Open(20, editor::TRecordMode::Edit);
    w->AddValueClick();  // starts 01.08.2024, before the value in force
    EXPECT_FALSE(w->SaveValueClick());
    EXPECT_EQ(rec.Texts().last(), StartNotAfterLastText(D(2024, 9, 1)));
    // A start of 01.10 passes the first check, which lets the second one be reached: an end of
    // 30.09 is one day before the start.
    w->SetFieldText("date_start", "01.10.2024");
    w->SetFieldText("date_end", "30.09.2024");
    EXPECT_FALSE(w->SaveValueClick());
    EXPECT_EQ(rec.Texts().last(), EndBeforeStartText());
    EXPECT_EQ(Value("select count(*) from `priceval` where `idowner`=20"), "1");
}

TEST_F(TariffEditorWindow, ClosingTheCurrentValueAndInsertingTheNewOneFailTogether) {
    AddValueRow(40, "2024-03-01", "0000-00-00", "10.5");
    TFormTarEdit* w = Open(20, editor::TRecordMode::Edit);
    // The new row cannot be inserted once its `info` column is gone.
    Sql({"alter table `priceval` drop column `info`"});
    w->AddValueClick();
    w->SetFieldText("value", "12");
    EXPECT_FALSE(w->SaveValueClick());
    EXPECT_EQ(Value("select cast(`date_end` as char) from `priceval` where `id`=40"), "0000-00-00") << "the closing was rolled back";
    EXPECT_EQ(Value("select count(*) from `priceval` where `idowner`=20"), "1");
    ASSERT_FALSE(rec.boxes.empty());
    // Compares the start of the message and leaves the rest of the error text open.
    EXPECT_TRUE(rec.boxes.back().text.startsWith("Ошибка добавления записи в таблицу \"PriceVal\" . Ошибка"))
        << rec.boxes.back().text.toStdString();
    EXPECT_TRUE(w->NewValueMode()) << "the user's input stays";
}

TEST_F(TariffEditorWindow, IdentifierRulesAndTheFixedTariffs) {
    TFormTarEdit* fixed = Open(1, editor::TRecordMode::Edit);  // PROCPENI of the template
    EXPECT_TRUE(fixed->FieldReadOnly("alias"));
    EXPECT_EQ(fixed->FieldValue("alias").toString(), "PROCPENI");
    // The first window is closed and its pending events handled before the second opens, so the
    // checks below meet one editor at a time.
    fixed->CloseWindow();
    Settle();

    TFormTarEdit* w = Open(20, editor::TRecordMode::Edit);
    EXPECT_FALSE(w->FieldReadOnly("alias"));
    EXPECT_TRUE(w->FieldEnabled("save"));
    w->SetFieldText("alias", "HV 2");
    EXPECT_FALSE(w->FieldEnabled("save"));
    w->SetFieldText("alias", "HV.2");
    EXPECT_FALSE(w->FieldEnabled("save"));
    // The disabled button is not the only barrier: the save method called directly refuses the
    // identifier too.
    EXPECT_FALSE(w->SaveClick());
    w->SetFieldText("alias", "ХВС-2");
    EXPECT_TRUE(w->FieldEnabled("save"));

    // Leaving the field with a bad identifier warns there and returns to it; leaving for "Закрыть" does not.
    ShowForm();
    w->FocusField("alias");
    w->SetFieldText("alias", "a b");
    w->FocusField("name");
    ASSERT_FALSE(rec.boxes.empty());
    EXPECT_EQ(rec.boxes.back().text, IdentifierRuleText());
    // The count so far, so that leaving for the close button can be shown to add no further
    // message.
    const size_t boxes = rec.boxes.size();
    w->FocusField("alias");
    w->FocusField("close");
    EXPECT_EQ(rec.boxes.size(), boxes);
}

TEST_F(TariffEditorWindow, SavingWritesTheTariffRebuildsTheMonthsCacheAndClosesTheWindow) {
    AddValueRow(40, "2024-03-01", "0000-00-00", "10.5");
    // Fills the month's cache with the old value first. Without this, the 11.25 found at the end
    // could come from a first build and would prove no rebuild.
    dm.DefTarifs(tdt::EncodeDate(2024, 8, 1));
    // The cache is indexed by tariff id, so it must reach past 20 before element 20 is read.
    ASSERT_GT(dm.Month().Tariffs.size(), 20u);
    EXPECT_DOUBLE_EQ(dm.Month().Tariffs[20].Value, 10.5);

    QPointer<TFormTarEdit> w = Open(20, editor::TRecordMode::Edit);
    w->SetFieldText("value", "11.25");  // the value in the editor is saved first
    // Both kinds of quote go through the save and must come back unchanged, which holds as long as
    // the name is bound and not pasted into the statement.
    w->SetFieldText("name", "Вода 'холодная' \"ХВС\"");
    w->SetFieldValue("nds", true);
    w->SetFieldValue("size_dec", 2);
    ASSERT_TRUE(w->SaveClick()) << rec.Texts().join(" | ").toStdString();
    // The window is destroyed only when pending events are handled, so the null check has to come
    // after this.
    Settle();
    EXPECT_TRUE(w.isNull());
    EXPECT_EQ(Value("select concat(`name`, '|', `nds`, '|', `size_dec`, '|', `service`, '|', `measure`, '|', `author`) "
                    "from `price` where `id`=20"),
              "Вода 'холодная' \"ХВС\"|1|2|5|6|7");
    EXPECT_EQ(Value("select concat(`value`) from `priceval` where `id`=40"), "11.25000");
    EXPECT_DOUBLE_EQ(dm.Month().Tariffs[20].Value, 11.25) << "the tariff cache of the working month was rebuilt";
    // The save leaves a mark in the data module with the table and the row it changed.
    EXPECT_TRUE(dm.ChangePending());
    EXPECT_EQ(dm.Mark().Table, "price");
    EXPECT_EQ(dm.Mark().Id, 20);
}

TEST_F(TariffEditorWindow, ANewTariffIsInsertedWithItsLookUpsAndACopyShowsTheSourceValues) {
    QPointer<TFormTarEdit> w = Open(0, editor::TRecordMode::New);
    EXPECT_EQ(w->windowTitle(), "Ввод нового тарифа");
    EXPECT_FALSE(w->ValueGroupEnabled());
    EXPECT_FALSE(w->FieldEnabled("save")) << "no identifier yet";
    EXPECT_EQ(w->FieldValue("size_len").toInt(), 10);
    EXPECT_EQ(w->FieldValue("size_dec").toInt(), 2);
    w->SetFieldText("alias", "VO");
    w->SetFieldText("name", "Водоотведение");
    w->ChooseService(5);
    Grab(w, "tariff_editor_new_tariff.png");
    ASSERT_TRUE(w->SaveClick());
    Settle();
    // The code is filled from the identifier, and the measure, never chosen here, is stored as -1.
    EXPECT_EQ(Value("select concat(`alias`, '|', `code`, '|', `service`, '|', `measure`) from `price` where `alias`='VO'"),
              "VO|VO|5|-1");
    EXPECT_EQ(dm.Mark().Id, Value("select `id` from `price` where `alias`='VO'").toInt());

    AddValueRow(40, "2024-03-01", "0000-00-00", "10.5");
    // The copy lists the value of tariff 20, but those rows still belong to tariff 20. The value
    // group is therefore disabled, and the identifier starts blank so that a new one has to be
    // typed.
    TFormTarEdit* copy = Open(20, editor::TRecordMode::Copy);
    EXPECT_EQ(copy->windowTitle(), "Данные тарифа или ставки");
    EXPECT_EQ(copy->Values().size(), 1u);
    EXPECT_EQ(copy->FieldValue("alias").toString(), "");
    EXPECT_FALSE(copy->ValueGroupEnabled());
}

TEST_F(TariffEditorWindow, TheListWindowOpensTheEditorByNameWithItsRights) {
    // The window is opened by name below, so the name has to be registered first.
    RegisterTariffEditor(Windows(), dm);
    AddValueRow(40, "2024-03-01", "0000-00-00", "10.5");
    TExecute exec;
    // Built afresh instead of using the fixture's `rights`, which allow everything.
    exec.Access.Edit = true;  // no insert or delete right
    ASSERT_TRUE(Windows().Open("tariffeditor", {{"CallerName", "FormListOnePrice"},
                                                {"Id", "20"},
                                                {"Execute", QVariant::fromValue(exec)},
                                                {"Mode", "e"}}));
    // Gives null both when no work window is open and when the first one is of another type; the
    // assertion below catches either.
    auto* w = qobject_cast<TFormTarEdit*>(form.WorkWindows().value(0));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->TariffId(), 20);
    EXPECT_EQ(w->FieldValue("alias").toString(), "HV");
    EXPECT_FALSE(w->FieldEnabled("addvalue"));
    EXPECT_FALSE(w->FieldEnabled("deletevalue"));
    EXPECT_TRUE(w->FieldEnabled("editvalue"));
    EXPECT_EQ(w->FieldValue("service").toString(), "Холодное водоснабжение");
    Grab(&form, "tariff_editor_in_main_window.png");
}

// Deleting a value that closed another gives the closed one its end again in the same change, so the tariff has
// no gap; deleting a value that closed none leaves the others as they are.
TEST_F(TariffEditorWindow, DeletingAValueReopensTheValueItClosed) {
    AddValueRow(40, "2024-03-01", "0000-00-00", "10.5");
    TFormTarEdit* w = Open(20, editor::TRecordMode::Edit);
    w->AddValueClick();
    w->SetFieldText("value", "12.75");
    ASSERT_TRUE(w->SaveValueClick()) << rec.Texts().join(" | ").toStdString();
    // Makes sure the add really closed value 40; otherwise the open end found after the deletion
    // would prove nothing.
    ASSERT_EQ(Value("select cast(`date_end` as char) from `priceval` where `id`=40"), "2024-07-31");
    w->ChooseValueRow(1);
    rec.answers = {mrYes};
    w->DeleteValueClick();
    EXPECT_EQ(Value("select count(*) from `priceval` where `idowner`=20"), "1");
    EXPECT_EQ(Value("select cast(`date_end` as char) from `priceval` where `id`=40"), "0000-00-00");
    EXPECT_EQ(Value("select concat(`last_value`, ' ', `date_start`) from `price` where `id`=20"), "10.50000 2024-03-01");
    EXPECT_EQ(w->PanelMessage(), "");

    // A middle value with an end of its own: the value before it takes that end.
    AddValueRow(41, "2024-01-01", "2024-01-31", "9");
    AddValueRow(42, "2024-02-01", "2024-02-29", "9.5");
    // The same three periods as the rows in the table, in order of start, for calling the rule
    // directly. The change to `three` further down stays in this list and does not reach the
    // database.
    TPriceValues three = {V(41, D(2024, 1, 1), D(2024, 1, 31)), V(42, D(2024, 2, 1), D(2024, 2, 29)),
                          V(40, D(2024, 3, 1), 0)};
    // The argument is the index of the value to delete, the result the index of the one it had
    // closed: 31.01 is the day before 01.02, so deleting index 1 reopens index 0.
    EXPECT_EQ(ValueToReopen(three, 1), 0);
    EXPECT_EQ(ValueToReopen(three, 2), 1);
    // With an end of 27.02 the next day is 28.02, not the 01.03 on which the last value starts, so
    // the two no longer adjoin.
    three[1].DateEnd = D(2024, 2, 27);
    EXPECT_EQ(ValueToReopen(three, 2), -1) << "a value that did not close the one before it";
    // The open window loaded its list before values 41 and 42 were inserted, so it is closed and
    // the tariff opened again.
    w->CloseWindow();
    w = Open(20, editor::TRecordMode::Edit);
    ASSERT_EQ(w->Values().size(), 3u);
    w->ChooseValueRow(1);
    rec.answers = {mrYes};
    w->DeleteValueClick();
    // Value 41 takes over the deleted value's end of 29.02, the day before value 40 starts, so the
    // periods join without a gap.
    EXPECT_EQ(Value("select cast(`date_end` as char) from `priceval` where `id`=41"), "2024-02-29");
    // One question for each of the two deletions and no other message.
    EXPECT_TRUE(rec.boxes.size() == 2u) << rec.Texts().join(" | ").toStdString();
}

// Values the tariff column cannot hold are refused by name; a negative value is written only when the user says
// Yes to the question (No is the default).
TEST_F(TariffEditorWindow, ValuesPastTheColumnAndNegativeValuesAreCheckedBeforeTheWrite) {
    AddValueRow(40, "2024-03-01", "0000-00-00", "10.5");
    struct Case {
        const char* name;
        const char* typed;
        // An empty queue stands for leaving the question with Esc, which must count as No.
        std::deque<int> answers;
        const char* box;  // the last message
        const char* stored;  // the values of the tariff afterwards
    } cases[] = {
        {"eight digits before the point", "12345678", {}, "Поле \"Значение\" вмещает числа от -9999999.99999 до 9999999.99999",
         "10.50000"},
        {"a negative value answered No", "-5", {mrNo}, "Значение тарифа -5 отрицательное. Записать его?", "10.50000"},
        {"a negative value left with Esc", "-5", {}, "Значение тарифа -5 отрицательное. Записать его?", "10.50000"},
        {"a negative value answered Yes", "-5", {mrYes}, "Значение тарифа -5 отрицательное. Записать его?",
         "10.50000,-5.00000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one base. A value saved by an earlier case is removed and value 40,
        // which that save closed, is opened again, so the outcome does not depend on the order of
        // the cases.
        Sql({"delete from `priceval` where `id`<>40", "update `priceval` set `date_end`='0000-00-00' where `id`=40"});
        TFormTarEdit* w = Open(20, editor::TRecordMode::Edit);
        w->AddValueClick();
        w->SetFieldText("value", QString::fromUtf8(c.typed));
        EXPECT_EQ(w->FieldValue("value").toString(), QString::fromUtf8(c.typed)) << "nothing is cut while typing";
        // Drops messages from opening and typing, so the last box is one raised by this save.
        rec.Clear();
        rec.answers = c.answers;
        w->SaveValueClick();
        ASSERT_FALSE(rec.boxes.empty());
        EXPECT_EQ(rec.boxes.back().text, QString::fromUtf8(c.box));
        // Ordered by start, so value 40 from March comes before the new one from August:
        // "10.50000,-5.00000" after a Yes, and value 40 alone after a refusal.
        EXPECT_EQ(Value("select group_concat(`value` order by `date_start`) from `priceval` where `idowner`=20"),
                  QString::fromUtf8(c.stored));
        w->CloseWindow();
    }
}

// The identifier and the name past their columns: refused by the field's name, every character kept in the box,
// and the tariff as it was.
TEST_F(TariffEditorWindow, AnIdentifierOrANamePastItsColumnIsRefused) {
    // `concat_ws` skips nulls, where `concat` would turn the whole result null. The update time is
    // included, so a save that wrote the same texts again would still be noticed.
    const QString before = Value("select concat_ws('|', `alias`, `code`, `name`, `date_upd`) from `price` where `id`=20");
    const struct {
        const char* what;
        QString alias, name, box;
    } cases[] = {
        {"a paste of 10 000 characters into the name", "", QString(10000, u'т'), "Поле \"Название\" вмещает не больше 100 символов"},
        {"an identifier of 21 characters", QString(21, u'x'), "", "Поле \"Идентификатор\" вмещает не больше 20 символов"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TFormTarEdit* w = Open(20, editor::TRecordMode::Edit);
        // Each case fills one of the two texts, and the filled one names the field to type into;
        // the other field keeps what the tariff has.
        const char* field = c.alias.isEmpty() ? "name" : "alias";
        const QString typed = c.alias.isEmpty() ? c.name : c.alias;
        w->SetFieldText(field, typed);
        EXPECT_EQ(w->FieldValue(field).toString(), typed) << "nothing is cut in the box";
        rec.Clear();
        // The 21 letters are valid in an identifier, so it is the length alone that refuses them.
        // The limits count characters, not bytes.
        EXPECT_FALSE(w->SaveClick());
        ASSERT_FALSE(rec.boxes.empty());
        EXPECT_EQ(rec.boxes.back().text, c.box);
        EXPECT_EQ(Value("select concat_ws('|', `alias`, `code`, `name`, `date_upd`) from `price` where `id`=20"), before);
        w->CloseWindow();
    }
}
