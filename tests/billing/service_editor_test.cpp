/*
 * Checks how a service record is edited and stored, from the plain rules up to the whole window
 * working on a scratch base. The first tests call the rule functions, the two statement builders
 * and the script classifier directly. The window tests start from four stored services, open the
 * editor in a given mode, drive its fields by name and compare the stored row afterwards. Message
 * boxes are collected in rec, and answers to expected questions are queued there before the save.
 * A successful save closes and destroys the window, so it is held in a QPointer, and Settle runs
 * before the pointer is tested or the service is opened again.
 */
#include "billing/service_editor_window.h"

#include "script/charges.h"
#include "service_tariff_fixture.h"
#include "shell/window_factory.h"
#include "windows/script_highlighter.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

TEST(ServiceEditorRules, CodesListsAndTheDivisionStored) {
    struct Code {
        int code;
        bool exists;
        QString error;
    };
    // 149 is the highest code allowed and 1 the lowest. Code 200 both exists and is too large, and
    // it gets the message about the limit: the range is checked before repetition.
    for (const Code& c : {Code{149, false, ""}, {150, false, "Код услуги должен быть < 150!!!"}, {1, false, ""},
                         {0, false, CodeNotPositiveText()}, {12, true, "Повторение кода услуги!!!"},
                         {200, true, "Код услуги должен быть < 150!!!"}})
        EXPECT_EQ(ServiceCodeError(c.code, c.exists), c.error) << c.code;

    EXPECT_EQ(IdsOfList("3,5"), (std::vector<int>{3, 5})) << "a text without the trailing comma";
    EXPECT_EQ(IdsOfList("3,5,"), (std::vector<int>{3, 5}));
    EXPECT_EQ(IdsOfList(""), std::vector<int>{});
    // ListOfChecked ends each entry with a comma, the last one too, while IdsOfList reads lists
    // with or without it. Saving therefore brings an older text such as "3,5" into the uniform
    // form.
    EXPECT_EQ(ListOfChecked({3, 5}, {true, false}), "3,");
    EXPECT_EQ(ListOfChecked({3, 5, 7}, {true, true, true}), "3,5,7,");
    EXPECT_EQ(ListOfChecked({3}, {false}), "");

    struct Division {
        bool charged, separate;
        int choice, stored;
    };
    // A division is stored only for a service that is not charged and is paid separately; any
    // other combination stores -1 whatever was chosen. When the division applies but nothing is
    // chosen, -1 becomes 0, the first choice.
    for (const Division& d : {Division{true, true, 2, -1}, {false, false, 2, -1}, {false, true, 2, 2}, {false, true, -1, 0},
                             {true, false, 4, -1}})
        EXPECT_EQ(StoredVardel(d.charged, d.separate, d.choice), d.stored) << d.charged << d.separate << d.choice;

    // The kind decides where the related code goes: kind 1 fills ServMain and kind 0 fills
    // ServMop. The other field is set to zero, so a record cannot keep a code from its former
    // kind: after the switch to 0 the earlier 7 is gone.
    TServiceRecord r;
    r.ServType = 1;
    r.SetRelatedCode(7);
    EXPECT_EQ(r.ServMain, 7);
    EXPECT_EQ(r.ServMop, 0);
    r.ServType = 0;
    r.SetRelatedCode(9);
    EXPECT_EQ(r.ServMop, 9);
    EXPECT_EQ(r.ServMain, 0);
}

TEST(ServiceEditorRules, StatementsBindEveryValueAndWriteTheKindsCodes) {
    TServiceRecord r;
    r.Id = 12;
    r.ServType = 1;
    r.ServMain = 7;
    r.FlagNac = true;
    r.Vardel = -1;
    const sql::Statement update = ServiceUpdateSql(r, tdt::EncodeDate(2024, 8, 5), 7);
    const sql::Statement insert = ServiceInsertSql(r, tdt::EncodeDate(2024, 8, 5), 7);
    for (const sql::Statement* s : {&update, &insert}) {
        // Every value is a parameter, and every parameter has its value.
        QStringList used;
        // The names found in the text are compared with the parameter map in both directions.
        // Equal counts together with each name being present leave neither a placeholder without a
        // value nor a value without a placeholder.
        for (const sql::ParamRef& ref : sql::ScanParams(s->Text())) used << ref.name;
        // A name may occur more than once in a statement but has a single entry in the map, so
        // repeats are removed before counting.
        used.removeDuplicates();
        EXPECT_EQ(used.size(), s->params.size()) << s->Text().toStdString();
        for (const QString& name : used) EXPECT_TRUE(s->params.contains(name)) << name.toStdString();
        EXPECT_FALSE(s->Text().contains('\'') || s->Text().contains('"')) << "no value between quotes";
    }
    for (const char* piece : {"`name`=:name", "`flag_nac`=:flag_nac", "`serv_main`=:serv_main", "`vardel`=:vardel",
                              "`formula`=:formula", "`date_upd`=:date_upd", "WHERE (`Id`=:id)"})
        EXPECT_TRUE(update.Text().contains(piece)) << piece << "\n" << update.Text().toStdString();
    // Flags are bound as 1 and 0, and the date as a text with a midnight time. Here 7 is both the
    // main service's code and the author, while serv_mop stays 0 for kind 1.
    const std::pair<const char*, QVariant> updated[] = {{"flag_nac", 1}, {"flag_eval", 0}, {"serv_type", 1},
                                                        {"serv_main", 7}, {"serv_mop", 0}, {"vardel", -1},
                                                        {"date_upd", "2024-08-05 00:00:00"}, {"author", 7}, {"id", 12}};
    for (const auto& [name, value] : updated) EXPECT_EQ(update.params.value(name), value) << name;
    EXPECT_TRUE(insert.Text().startsWith("insert into `services` (`id`, `name`, `name_short`, `formula`, `flag_eval`"))
        << insert.Text().toStdString();
    EXPECT_TRUE(insert.Text().endsWith(":nogis,:soi,:date_ins,:author)")) << insert.Text().toStdString();
    EXPECT_EQ(insert.params.value("id"), 12);
    EXPECT_EQ(insert.params.value("date_ins"), "2024-08-05 00:00:00");
}

TEST(ScriptHighlighting, KeywordsFunctionsTextsNumbersAndComments) {
    using K = TScriptHighlighter::Kind;
    // The sample mixes all the kinds in one line. Its text contains "&&", which starts a comment
    // anywhere else, so the classifier has to know that it is between quotes when it meets the
    // mark.
    const QString line = "IF ROUND(x, 2) > 10 .AND. s = \"a && b\"  && note";
    // Classify returns one kind for each character, so a position in the line is also an index
    // into the result.
    const auto kinds = TScriptHighlighter::Classify(line);
    // Looks at the first character of the first occurrence only. The part must be present in the
    // line, because a missing one would give index -1.
    auto kindAt = [&](const QString& part) { return kinds[static_cast<size_t>(line.indexOf(part))]; };
    EXPECT_EQ(kindAt("IF"), K::Keyword);
    EXPECT_EQ(kindAt("ROUND"), K::Function);
    EXPECT_EQ(kindAt("x,"), K::Plain);
    EXPECT_EQ(kindAt("10"), K::Number);
    EXPECT_EQ(kindAt(".AND."), K::Keyword);
    EXPECT_EQ(kindAt("\"a"), K::Text);
    EXPECT_EQ(kinds[static_cast<size_t>(line.indexOf("&& b"))], K::Text) << "a comment mark inside a text is text";
    EXPECT_EQ(kindAt("note"), K::Comment);
    // Index 2 is the asterisk after two blanks: leading blanks do not stop it from turning the
    // whole line into a comment.
    EXPECT_EQ(TScriptHighlighter::Classify("  * a whole line")[2], K::Comment);
    EXPECT_EQ(TScriptHighlighter::Classify("ENDI")[0], K::Keyword) << "keywords are taken by their first four letters";
    EXPECT_EQ(TScriptHighlighter::Classify("total(1)")[0], K::Plain) << "a name that is no built-in";
}

class ServiceEditorWindow : public ServiceTariffTest {
protected:
    // Services 3, 5 and 7 are charged and 12 is not. The tests use 12 to watch a service become
    // charged and the others where that state must already exist.
    ServiceEditorWindow() {
        AddService(3, "Отопление", true);
        AddService(5, "Холодное водоснабжение", true);
        AddService(7, "Содержание жилья", true);
        AddService(12, "Вывоз мусора", false);
        Sql({"insert into `listings` (`alias`, `code`, `name`) values ('servicegis', 1, 'Холодное водоснабжение'), "
             "('servicegis', 2, 'Отопление')"});
    }
    // The window is not owned by the caller: it destroys itself after closing, so a plain pointer
    // must not be used past a successful save.
    TFormServEdit* Open(int id, editor::TRecordMode mode) {
        auto* w = new TFormServEdit(dm, dm.Registers(), dm.Charges);
        w->Execute(id, mode);
        return w;
    }
    // Leaves the code field for another control, as a user does.
    void LeaveCode(TFormServEdit* w) {
        // Focus moves only inside a window that is shown. Without this the code field would never
        // be left and its check would not run.
        ShowForm();
        w->FocusField("id");
        w->FocusField("name");
    }
};

TEST_F(ServiceEditorWindow, AStoredListWithoutTheTrailingCommaShowsItsEntriesAndUncheckingOneDropsIt) {
    // Prepares a row in an older form: the list has no trailing comma, and the service is paid
    // separately although its payment flag is 0. Opening it must bring both into line.
    Sql({"update `services` set `flag_sum`=1, `flag_pay`=0, `vardel`=4, `list_pay`='3,5', `cod_nov`='000123' "
         "where `id`=12"});
    QPointer<TFormServEdit> w = Open(12, editor::TRecordMode::Edit);
    EXPECT_EQ(w->windowTitle(), "Правка услуги \"Вывоз мусора\"");
    EXPECT_TRUE(w->FieldReadOnly("id"));
    EXPECT_TRUE(w->FieldValue("flag_pay").toBool()) << "paid only separately is paid";
    EXPECT_TRUE(w->FieldEnabled("division"));
    EXPECT_EQ(w->DivisionChoice(), 4);
    EXPECT_TRUE(w->FieldEnabled("paylist"));
    ASSERT_EQ(w->PayList().Texts(), QStringList({"Отопление", "Холодное водоснабжение"}));
    EXPECT_TRUE(w->PayList().IsChecked(1));
    EXPECT_FALSE(w->FormulaPageEnabled()) << "a service not charged has no formula";
    w->ShowPage(2);
    Grab(w, "service_editor_payment_division.png");

    // Unchecks service 5 through the model, the same way a click in the list view does.
    w->PayList().setData(w->PayList().index(1, 0), Qt::Unchecked, Qt::CheckStateRole);
    ASSERT_TRUE(w->SaveClick()) << rec.Texts().join(" | ").toStdString();
    Settle();
    EXPECT_TRUE(w.isNull()) << "the window closes after a save";
    // The remaining entry gets its comma, the code keeps its leading zeros, and the payment flag
    // that was derived on opening is now stored as 1.
    EXPECT_EQ(Value("select concat(`list_pay`, '|', `vardel`, '|', `cod_nov`, '|', `flag_pay`) from `services` where "
                    "`id`=12"),
              "3,|4|000123|1");
    EXPECT_TRUE(rec.boxes.empty()) << "a service that stays not charged gets no register warnings";
}

TEST_F(ServiceEditorWindow, CodeRulesWhenTheFieldIsLeftAndOnSaveInEveryInsertMode) {
    QPointer<TFormServEdit> w = Open(0, editor::TRecordMode::New);
    EXPECT_EQ(w->windowTitle(), "Новая услуга");
    // The proposed code is one above the highest, 12 + 1. Gaps such as 4 or 6 are not filled.
    EXPECT_EQ(w->FieldValue("id").toInt(), 13) << "the next free code";
    EXPECT_FALSE(w->FieldReadOnly("id"));

    w->SetFieldValue("id", 150);
    LeaveCode(w);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, "Код услуги должен быть < 150!!!");
    EXPECT_EQ(QApplication::focusWidget(), w->Field("id")) << "the focus returns to the code";
    // The box from leaving the field is removed first, so that the next one can only come from the
    // save.
    rec.Clear();
    // Ctrl+Enter straight from the field saves through the same check.
    EXPECT_FALSE(w->SaveClick());
    EXPECT_EQ(rec.Texts(), QStringList{"Код услуги должен быть < 150!!!"});
    EXPECT_FALSE(w.isNull()) << "a refused save keeps the window open";
    EXPECT_EQ(Value("select count(*) from `services` where `id`>=150"), "0");

    rec.Clear();
    // 12 belongs to a stored service and is within the limit, so here the repetition itself is
    // reported.
    w->SetFieldValue("id", 12);
    LeaveCode(w);
    EXPECT_EQ(rec.Texts(), QStringList{"Повторение кода услуги!!!"});

    rec.Clear();
    w->SetFieldValue("id", 149);
    LeaveCode(w);
    EXPECT_TRUE(rec.boxes.empty());
    w->SetFieldText("name", "Антенна");
    ASSERT_TRUE(w->SaveClick());
    EXPECT_EQ(Value("select `name` from `services` where `id`=149"), "Антенна");

    // A copy is not checked for a repeated code when the field is left, but its save is.
    Settle();
    QPointer<TFormServEdit> copy = Open(12, editor::TRecordMode::Copy);
    // The copy gets the code of its own source. A repeated code is allowed to stand while the user
    // is still editing, and the save is the last point at which it is stopped.
    copy->SetFieldValue("id", 12);
    rec.Clear();
    LeaveCode(copy);
    EXPECT_TRUE(rec.boxes.empty());
    EXPECT_FALSE(copy->SaveClick());
    EXPECT_EQ(rec.Texts(), QStringList{"Повторение кода услуги!!!"});
    EXPECT_FALSE(copy.isNull());
}

TEST_F(ServiceEditorWindow, ANewServiceKeepsItsMeterServicesApartFromItsPaymentServicesAndBindsItsTexts) {
    QPointer<TFormServEdit> w = Open(0, editor::TRecordMode::New);
    w->SetFieldValue("id", 20);
    // Both kinds of quotes and a backslash would break or change a statement built from text. The
    // stored name must equal the typed one to the last character.
    w->SetFieldText("name", "Горячая вода 'ГВС' \"с\" \\ подогревом");
    w->ClickField("flag_nac");
    w->ClickField("flag_pu");
    EXPECT_TRUE(w->FieldEnabled("meterlist"));
    // The first argument tells the two lists apart: false is the list of meter services, true the
    // list of payment services. Picking only selects a service; it enters the list when the add
    // button is clicked.
    w->PickService(false, 5, true);
    EXPECT_TRUE(w->FieldEnabled("meteradd"));
    w->ClickField("meteradd");
    EXPECT_FALSE(w->FieldEnabled("meteradd")) << "a service already listed cannot be added again";
    w->PickService(false, 5, true);
    EXPECT_FALSE(w->FieldEnabled("meteradd"));
    // Service 3 is added after 5 and the stored list reads "5,3,": entries keep the order in which
    // they were added and are not sorted.
    w->PickService(false, 3, true);
    w->ClickField("meteradd");
    w->PickService(true, 7, false);
    w->AddPicked(true);
    w->ClickField("flag_eval");
    w->SetFieldText("formula", "&& по счетчику\nRETURN ROUND(VOLUME(20) * TARIF(20), 2)");
    // Fourteen digits are entered and twelve are stored, 123456789012, so this field is cut to its
    // length, unlike the names, which are refused when too long.
    w->SetFieldText("cod_oookp", "12345678901234");
    w->ShowPage(3);
    Grab(w, "service_editor_meters.png");
    w->ShowPage(1);
    Grab(w, "service_editor_formula.png");
    // The new service is charged, so its save may raise the questions about register columns. The
    // answers are No, and the service is stored all the same.
    rec.answers = {mrNo, mrNo, mrNo};
    ASSERT_TRUE(w->SaveClick()) << rec.Texts().join(" | ").toStdString();
    // Each list keeps to its own column: 5 and 3 in list_recalc, 7 in list_pay. The division is -1
    // because a charged service has none.
    EXPECT_EQ(Value("select concat(`name`, '|', `list_recalc`, '|', `list_pay`, '|', `flag_pu`, '|', `cod_oookp`, '|', "
                    "`vardel`, '|', `author`) from `services` where `id`=20"),
              "Горячая вода 'ГВС' \"с\" \\ подогревом|5,3,|7,|1|123456789012|-1|7");
    EXPECT_TRUE(Value("select `formula` from `services` where `id`=20").startsWith("&& по счетчику"));
}

TEST_F(ServiceEditorWindow, AServiceThatBecomesChargedWarnsAboutMissingRegisterColumnsAndGetsThem) {
    QPointer<TFormServEdit> w = Open(12, editor::TRecordMode::Edit);
    w->ClickField("flag_nac");
    EXPECT_TRUE(w->FormulaPageEnabled());
    // The two warnings, then the register structure routine asks for pay, reg_accounts and reg_houses.
    rec.answers = {mrOk, mrOk, mrYes, mrYes, mrYes};
    ASSERT_TRUE(w->SaveClick());
    const QStringList texts = rec.Texts();
    // At least five boxes are required before the texts are read by index; without this stop a
    // missing box would end in reading past the list.
    ASSERT_GE(texts.size(), 5) << texts.join(" | ").toStdString();
    EXPECT_EQ(texts[0], "Необходимо изменить структуру регистра \"reg_accounts\"!");
    EXPECT_EQ(texts[1], "Необходимо изменить структуру регистра \"reg_houses\"!");
    EXPECT_TRUE(texts[2].startsWith("Внести изменения в структуру файла оплаты \"pay\"")) << texts[2].toStdString();
    // A result of 0 is expected for each column that now exists. One or two columns from each of
    // the three registers are enough to show that every Yes was carried out.
    EXPECT_EQ(dm.FindRecSQL("reg_accounts", "balance12"), 0);
    EXPECT_EQ(dm.FindRecSQL("reg_accounts", "tarif12"), 0);
    EXPECT_EQ(dm.FindRecSQL("reg_houses", "sum12"), 0);
    EXPECT_EQ(dm.FindRecSQL("pay", "org12"), 0);
    EXPECT_TRUE(dm.FindNacService(12)) << "the charged services were read again";

    // Saving it again, already charged, warns about nothing.
    Settle();
    rec.Clear();
    // Opened anew, the service is already charged when loading. The warnings depend on the change
    // from not charged to charged, not on the flag alone.
    QPointer<TFormServEdit> again = Open(12, editor::TRecordMode::Edit);
    ASSERT_TRUE(again->SaveClick());
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join(" | ").toStdString();
}

TEST_F(ServiceEditorWindow, AnAlreadyChargedServiceGetsNoWarningsAndAFormulaIsCompiledAfterTheSave) {
    // The compiled formulas are installed before the editor opens, so the save can rebuild them.
    // Service 5 has no slot at first, which makes the slot found afterwards the work of that
    // rebuild.
    TServiceCharges charges(dm);
    charges.Install();
    charges.InitServices();
    EXPECT_EQ(charges.ServiceSlots.count(5), 0u);
    QPointer<TFormServEdit> w = Open(5, editor::TRecordMode::Edit);
    w->ClickField("flag_eval");
    EXPECT_TRUE(w->FieldEnabled("formula"));
    w->SetFieldText("formula", "RETURN 2 * 21");
    ASSERT_TRUE(w->SaveClick());
    EXPECT_TRUE(rec.boxes.empty()) << rec.Texts().join(" | ").toStdString();
    ASSERT_EQ(charges.ServiceSlots.count(5), 1u) << "the compiled formulas were rebuilt";
    EXPECT_GT(charges.ServiceSlots.at(5).Count, 0);

    // A formula that does not compile is reported by the rebuild; the service is saved all the same.
    Settle();
    QPointer<TFormServEdit> bad = Open(5, editor::TRecordMode::Edit);
    // The bracket is left open, so the formula cannot compile. It is stored first and compiled
    // afterwards, and the user can come back to the unfinished text later.
    bad->SetFieldText("formula", "RETURN (1 +");
    ASSERT_TRUE(bad->SaveClick());
    EXPECT_EQ(Value("select `formula` from `services` where `id`=5"), "RETURN (1 +");
    ASSERT_FALSE(rec.boxes.empty());
    // The last box is the one examined, and only for the service code, since the wording of the
    // compile error is not fixed here.
    EXPECT_TRUE(rec.boxes.back().text.contains("Service code = 5")) << rec.boxes.back().text.toStdString();
}

TEST_F(ServiceEditorWindow, KindsDivisionAndPenaltyStates) {
    QPointer<TFormServEdit> w = Open(12, editor::TRecordMode::Edit);
    // A common-area service stores its main service's code.
    w->ShowPage(4);
    w->ChooseKind(1);
    EXPECT_EQ(w->RelatedCaption(), "-> код основной услуги");
    w->SetFieldValue("related", 7);
    // Each kind remembers its own related code while the window is open: kind 0 shows 0, and going
    // back to kind 1 brings the 7 back.
    w->ChooseKind(0);
    EXPECT_EQ(w->RelatedCaption(), "--> код услуги МОП");
    EXPECT_EQ(w->FieldValue("related").toInt(), 0);
    w->ChooseKind(1);
    EXPECT_EQ(w->FieldValue("related").toInt(), 7);
    Grab(w, "service_editor_kind.png");

    // Paid only separately: the division applies (choice 0 at first) and "Включать в разносимые" may be chosen.
    w->ShowPage(0);
    EXPECT_FALSE(w->FieldEnabled("division"));
    // Checking the separate sum also checks the payment flag, because a service that is paid
    // separately has to accept payments. It opens the division and keeps the penalty flag locked.
    w->ClickField("flag_sum");
    EXPECT_TRUE(w->FieldValue("flag_pay").toBool());
    EXPECT_TRUE(w->FieldEnabled("division"));
    EXPECT_EQ(w->DivisionChoice(), 0);
    EXPECT_TRUE(w->FieldEnabled("flag_on"));
    EXPECT_FALSE(w->FieldEnabled("flag_pen"));
    w->ClickField("flag_on");
    w->ClickField("flag_sum");
    EXPECT_FALSE(w->FieldValue("flag_on").toBool()) << "unchecking the separate sum unchecks the spread services";
    w->ClickField("flag_sum");

    // The penalty service locks the boxes it excludes, and unchecking gives them back.
    w->ClickField("flag_sum");
    w->ClickField("flag_pay");
    ASSERT_TRUE(w->FieldEnabled("flag_pen"));
    w->ClickField("flag_pen");
    for (const char* box : {"flag_all", "flag_nac", "flag_sum", "flag_jil", "flag_pu", "flag_eval", "flag_subs"})
        EXPECT_FALSE(w->FieldEnabled(box)) << box;
    EXPECT_TRUE(w->FieldEnabled("flag_on"));
    Grab(w, "service_editor_penalty.png");
    w->ClickField("flag_pen");
    EXPECT_TRUE(w->FieldEnabled("flag_nac"));
    w->ClickField("flag_all");
    EXPECT_FALSE(w->FieldEnabled("flag_pen")) << "a service in the total balance carries no penalty payments";

    // Separate payment is switched on again because the division is stored only in that state;
    // choice 2 would otherwise be saved as -1.
    w->ClickField("flag_sum");
    ASSERT_TRUE(w->FieldEnabled("division"));
    w->ChooseDivision(2);
    ASSERT_TRUE(w->SaveClick());
    // The row reads kind 1, main service 7, no common-area code and division 2: the code shown for
    // the final kind is the one stored.
    EXPECT_EQ(Value("select concat(`serv_type`, '|', `serv_main`, '|', `serv_mop`, '|', `vardel`) from `services` where "
                    "`id`=12"),
              "1|7|0|2");
}

TEST_F(ServiceEditorWindow, AFailedWriteKeepsTheWindowOpenWithTheInput) {
    QPointer<TFormServEdit> w = Open(12, editor::TRecordMode::Edit);
    w->SetFieldText("name", "Новое имя");
    // The column is dropped after the window has loaded its record. Loading therefore succeeds,
    // and it is the update, which names this column, that the server refuses.
    Sql({"alter table `services` drop column `nogis`"});
    EXPECT_FALSE(w->SaveClick());
    Settle();
    ASSERT_FALSE(w.isNull());
    EXPECT_EQ(w->FieldValue("name").toString(), "Новое имя");
    ASSERT_EQ(rec.boxes.size(), 1u);
    // Only the beginning is compared, since the rest is the server's own text.
    EXPECT_TRUE(rec.boxes[0].text.startsWith("EDatabaseError Ошибка изменения записи в таблице \"Services\" .Ошибка "))
        << rec.boxes[0].text.toStdString();
    EXPECT_EQ(Value("select `name` from `services` where `id`=12"), "Вывоз мусора");
}

TEST_F(ServiceEditorWindow, TheListWindowOpensTheEditorByName) {
    RegisterServiceEditor(Windows(), dm, dm.Registers(), dm.Charges);
    // The arguments are texts, as a list window passes them: the service's id and "e", which opens
    // the stored record for editing.
    ASSERT_TRUE(Windows().Open("serviceeditor", {{"Id", "3"}, {"Mode", "e"}}));
    auto* w = qobject_cast<TFormServEdit*>(form.WorkWindows().value(0));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->FieldValue("name").toString(), "Отопление");
    EXPECT_TRUE(w->FieldValue("flag_nac").toBool());
    EXPECT_NE(w->FormulaHighlighted(), false);
    Grab(w, "service_editor_parameters.png");
    w->ShowPage(5);
    Grab(w, "service_editor_banks.png");
    w->ShowPage(6);
    EXPECT_EQ(w->GisKindCount(), 2);
    EXPECT_TRUE(w->FieldEnabled("gis"));
    w->ChooseGisKind(1);
    EXPECT_FALSE(w->FieldEnabled("gis")) << "the communal service look-up is for kind КУ only";
    Grab(w, "service_editor_gis.png");
}

// Names a service cannot be saved with: each refused with the field's name, nothing written or cut, the window
// open with the input.
TEST_F(ServiceEditorWindow, AnEmptyNameOrANameLongerThanItsColumnIsRefused) {
    struct Case {
        const char* name;
        const char* field;
        QString text;
        const char* box;
    } cases[] = {
        {"an empty full name", "name", "", "Не заполнено поле \"Название полное\""},
        {"blanks for a full name", "name", "   ", "Не заполнено поле \"Название полное\""},
        {"a full name of 101 letters", "name", QString(101, QChar(u'Щ')),
         "Поле \"Название полное\" вмещает не больше 100 символов"},
        {"a short name of 31 letters", "name_short", QString(31, QChar(u'Щ')),
         "Поле \"Название короткое\" вмещает не больше 30 символов"},
        {"a register number of 51 letters", "spr_gisjkh", QString(51, QChar(u'Щ')),
         "Поле \"Реестровый номер справочника\" вмещает не больше 50 символов"},
        {"a position number of 51 letters", "cod_gisjkh", QString(51, QChar(u'Щ')),
         "Поле \"Реестровый номер позиции\" вмещает не больше 50 символов"},
    };
    const QString columns = "concat_ws('|', `name`, `name_short`, `spr_gisjkh`, `cod_gisjkh`, `date_upd`)";
    // The snapshot includes the update date, so a save that wrote the old texts back would be
    // noticed as well.
    const QString before = Value("select " + columns + " from `services` where `id`=12");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (editor::TRecordMode mode : {editor::TRecordMode::Edit, editor::TRecordMode::New}) {
            QPointer<TFormServEdit> w = Open(mode == editor::TRecordMode::Edit ? 12 : 0, mode);
            // A new record first gets a free code and valid names, so that the field under test is
            // the only reason for a refusal. For the cases on the full name the paste then
            // replaces the valid one.
            if (mode == editor::TRecordMode::New) {
                w->SetFieldValue("id", 40);
                w->SetFieldText("name", "Вывоз мусора");
                w->SetFieldText("name_short", "ВМ");
            }
            w->PasteField(c.field, c.text);
            EXPECT_EQ(w->FieldValue(c.field).toString(), c.text) << "nothing is cut while typing";
            rec.Clear();
            EXPECT_FALSE(w->SaveClick());
            ASSERT_EQ(rec.boxes.size(), 1u) << rec.Texts().join(" | ").toStdString();
            EXPECT_EQ(rec.boxes[0].text, QString::fromUtf8(c.box));
            // The box carries the control it is about, so the user is led to the field that has to
            // be corrected.
            EXPECT_EQ(rec.boxes[0].control, w->Field(c.field));
            EXPECT_FALSE(w.isNull());
            // A refused save leaves the window open, so each pass closes its own before the next
            // one opens.
            w->CloseWindow();
            Settle();
        }
    }
    EXPECT_EQ(Value("select " + columns + " from `services` where `id`=12"), before);
    // Neither the new code 40 nor an empty name may exist after all the passes, which covers the
    // insert as well as the update.
    EXPECT_EQ(Value("select count(*) from `services` where `id`=40 or `name`=''"), "0");
}
