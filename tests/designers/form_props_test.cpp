// The form designer's property dialogs: their tables and checks as tables of cases, and the four dialogs on the
// accounts form of a scratch base: each changes its element, OK and a save store the values (read back from the
// stored text), Close keeps only what was applied at once, refusals leave the element as it was, and each dialog
// is grabbed on a typical element.
#include "designer_fixture.h"

#include "common/proptext.h"
#include "designers/form_designer_window.h"
#include "designers/form_button_props_window.h"
#include "designers/form_container_props_window.h"
#include "designers/form_decoration_props_window.h"
#include "designers/form_input_props_window.h"
#include "shell/window_names.h"
#include "windows/date_frames.h"
#include "windows/edit_window.h"
#include "windows/designer_widgets.h"
#include "windows/script_highlighter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <functional>
#include <string>

using namespace formprops;

namespace {

// ---- the tables

TEST(FormPropsTables, KindWordsAndFormats) {
    // The three words come in different letter case ("form", "List", "PANEL"), so the lookup has
    // to ignore case. The kind is stored as free text and nothing here promises one spelling.
    EXPECT_EQ(ContainerKindCaption("form"), "Форма");
    EXPECT_EQ(ContainerKindCaption("List"), "Закладка на форме");
    EXPECT_EQ(ContainerKindCaption("PANEL"), "Панель");
    const auto lang = [](const QString& k) { return "[" + k + "]"; };
    struct Case {
        const char* type;
        // Whether the element is tied to a reference. For COMBOEDIT it changes the caption but not
        // the formats. For ComboBox it changes both: with a reference the two reference formats
        // are offered, without one the three value list formats.
        bool sprav;
        const char* caption;
        QStringList formats;
    };
    const Case cases[] = {
        {"MaskEdit", false, "Поле ввода по маске", {"Поле ввода по маске"}},
        {"COMBOEDIT", true, "Поле ввода с кнопкой выбора справочника",
         {"Поле ввода с кнопкой выбора справочника", "Выпадающий список справочника"}},
        {"COMBOEDIT", false, "Поле ввода с кнопкой",
         {"Поле ввода с кнопкой выбора справочника", "Выпадающий список справочника"}},
        {"ComboBox", true, "Выпадающий список справочника",
         {"Поле ввода с кнопкой выбора справочника", "Выпадающий список справочника"}},
        {"ComboBox", false, "Выпадающий список элементов",
         {"Выпадающий список значений", "Выпадающий список сортировки", "Выпадающий список таблицы"}},
        {"DATEEDIT", false, "Поле ввода даты dd.mm.yyyy", {"DD.MM.YYYY", "YYYY.MM"}},
        {"CheckTree", false, "[CHECKTREE]", {}},
        {"RadioGroup", false, "Переключатели", {"Группа переключателей"}},
        {"BitBtn", false, "Кнопка", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(InputKindCaption(c.type, c.sprav, lang), c.caption);
        EXPECT_EQ(FormatChoices(c.type, c.sprav), c.formats);
    }
    // For a ComboBox without a reference the chosen format is read from FunctionExec, and the
    // index has to match the order FormatChoices gives: values 0, sorting 1, table 2. An empty
    // word falls back to 0, and case does not matter.
    TObjInfo e;
    e.Type = "ComboBox";
    for (const auto& [fn, index] : {std::pair{"Sort", 1}, {"table", 2}, {"List", 0}, {"", 0}}) {
        e.FunctionExec = fn;
        EXPECT_EQ(FormatIndexOf(e), index) << fn;
    }
    // The same ComboBox, with FunctionExec still empty from the last pass, now gets a reference.
    // The index then counts in the other list of choices, where the drop-down list stands second,
    // so the answer changes from 0 to 1 although the type stays the same.
    e.Sprav = "houses";
    EXPECT_EQ(FormatIndexOf(e), 1);
    // Starts from an empty element so that the reference set above does not carry over. A date
    // takes its index from FormatDate: "YYYY.MM" is the second of its two formats.
    e = TObjInfo{};
    e.Type = "DateEdit";
    e.FormatDate = "YYYY.MM";
    EXPECT_EQ(FormatIndexOf(e), 1);
}

// Tables for the small conversions behind the dialogs: which view panels a type shows, how stored
// words map to list indexes and back, and which names are refused. The dialogs show indexes while
// the form text stores words, so a choice that moves in its list without its word moving too would
// change saved forms.
TEST(FormPropsTables, ViewPanelsModesNamesAndStyleWords) {
    struct Case {
        const char* type;
        bool sprav;
        // mask number grid values radio columns reference clear list data
        std::array<bool, 10> p;
    };
    // A ComboBox changes sides with its reference. Without one it has the values panel and the
    // List tab but no Data tab; with one it has the reference panel, the clear button and the Data
    // tab but no List tab. A CHECKTREE has the List tab alone.
    const Case cases[] = {
        {"MASKEDIT", true, {1, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"NUMERICEDIT", false, {0, 1, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"STRINGGRID", false, {0, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
        {"RADIOGROUP", false, {0, 0, 0, 1, 1, 0, 0, 0, 0, 1}},
        {"LISTBOX", false, {0, 0, 0, 1, 0, 1, 0, 0, 0, 1}},
        {"COMBOBOX", false, {0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
        {"COMBOBOX", true, {0, 0, 0, 0, 0, 0, 1, 1, 0, 1}},
        {"COMBOEDIT", true, {0, 0, 0, 0, 0, 0, 1, 1, 0, 1}},
        {"CHECKTREE", false, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
    };
    // The panel flags are packed into an array in the order of the column comment in Case, so one
    // comparison covers a whole row. A flag added to one of the two orders has to be added to the
    // other at the same place.
    for (const Case& c : cases) {
        const TViewPanels v = ShowViewPanels(c.type, c.sprav);
        const std::array<bool, 10> got = {v.Mask, v.Number, v.Grid, v.Values, v.RadioNumbers, v.ColumnsOnly,
                                          v.Reference, v.ClearButton, v.ListTab, v.DataTab};
        EXPECT_EQ(got, c.p) << c.type << " " << c.sprav;
    }
    // An unknown mode reads as index 0, so it cannot be turned back into its own word, and the
    // reverse check leaves it out. For the rest the word comes back in lower case: "FILE" gives 1,
    // and 1 gives "file".
    for (const auto& [mode, index] : {std::pair{"table", 0}, {"FILE", 1}, {"directory", 2}, {"other", 0}}) {
        EXPECT_EQ(ButtonModeIndex(mode), index) << mode;
        if (QString(mode) != "other") {
            EXPECT_EQ(ButtonModeText(index), QString(mode).toLower());
        }
    }
    // Plays the form's check for a name in use, with CODE as the one name taken. It ignores case,
    // which is why "code" is refused below for an element called X.
    const auto taken = [](const QString& n) { return n.compare("CODE", Qt::CaseInsensitive) == 0; };
    // Bad characters, a blank inside and an empty name are refused as invalid; a name in use is
    // refused as repeated. An element may keep its own name even in another letter case ("code"
    // for "CODE"), though the check reports it as taken. Blanks around a name do no harm, as "
    // NEW_1 " shows.
    for (const auto& [name, old, refusal] :
         {std::tuple{"1abc", "X", "InvalidId!!!"}, {"a b", "X", "InvalidId!!!"}, {"", "X", "InvalidId!!!"},
          {"code", "X", "RepeatNameID!!!"}, {"code", "CODE", ""}, {" NEW_1 ", "X", ""}}) {
        EXPECT_EQ(NameRefusal(name, old, taken), refusal) << name;
    }
    // Style words both ways; unknown words read as the first choice.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(LineStyleIndex(LineStyleWord(i)), i);
    // Index to word and back must give the same index for each choice, otherwise a style would
    // change merely by being saved and opened again.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(BorderStyleIndex(BorderStyleWord(i)), i);
    EXPECT_EQ(LineStyleIndex("wavy"), 0);
    EXPECT_EQ(LineStyleChoices()[LineStyleIndex("wavy")], "Нет");
    EXPECT_EQ(BorderStyleChoices()[BorderStyleIndex("raised")], "Паз");
    EXPECT_EQ(LineStyleIndex("DashDot"), 2);
    // Here the fallback is the second choice, unlike the line and border styles: an empty style
    // means the full date, and "M" is what selects the month format.
    EXPECT_EQ(PeriodStyleIndex("M"), 0);
    EXPECT_EQ(PeriodStyleIndex("D"), 1);
    EXPECT_EQ(PeriodStyleIndex(""), 1);
    const QString month = PeriodStyleChoices()[0];
    // The two letters M look alike on screen but differ: the first is Latin, the second Cyrillic
    // (U+041C). They are compared by code because a mix-up could not be seen in a plain string.
    // The day format below has Cyrillic letters for its month as well.
    EXPECT_EQ(month[0], QChar(u'M'));
    EXPECT_EQ(month[1], QChar(0x041C));
    EXPECT_EQ(PeriodStyleChoices()[1], QString::fromUtf8("DD.\u041C\u041C.YYYY"));
    EXPECT_EQ(SlopeWord(SlopeIndex("down")), "down");
    EXPECT_EQ(SlopeIndex("whatever"), 0);
    // The form's two standard buttons are known by name in any letter case and give 1 or 2. Other
    // buttons give 0, which leaves their function free to choose.
    EXPECT_EQ(FixedButton("bitbtn1"), 1);
    EXPECT_EQ(FixedButton("BitBtn2"), 2);
    EXPECT_EQ(FixedButton("BitBtn3"), 0);
    EXPECT_EQ(FunctionIndex("close"), 2);
    EXPECT_EQ(FunctionIndex("Nonsense"), 0);
}

// Which rows the decoration dialog shows for each type, and the rules for the values box, the
// bound column and the length shown for a number. An explicit setting of the element goes before
// what can be derived from its column.
TEST(FormPropsTables, DecorationRowsCaptionsBoundColumnsAndNumberLengths) {
    struct Case {
        const char* type;
        // caption list angle line border style choice ticks view
        std::array<bool, 9> r;
    };
    const Case cases[] = {
        {"Label", {1, 1, 1, 0, 0, 0, 0, 0, 1}},     {"LABELHTML", {1, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"LINE", {1, 0, 0, 1, 0, 0, 0, 0, 1}},      {"BEVEL", {0, 0, 0, 0, 1, 0, 0, 0, 1}},
        {"SYSTEMDATE", {1, 0, 0, 0, 0, 1, 1, 1, 1}}, {"SystemKey", {1, 0, 0, 0, 0, 1, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        const TDecorationRows r = DecorationRows(c.type);
        const std::array<bool, 9> got = {r.Caption, r.CaptionList, r.Angle, r.Line, r.Border,
                                         r.Style, r.StyleChoice, r.PeriodTicks, r.ViewTab};
        EXPECT_EQ(got, c.r) << c.type;
    }
    // The caption row of an input, and the values box of a value list only while its format is the list.
    for (const auto& [type, sprav, caption] : {std::tuple{"CHECKBOX", false, true}, {"COMBOBOX", false, true},
                                               {"COMBOBOX", true, false}, {"MASKEDIT", false, false}}) {
        // The caption row depends on the reference as well as on the type: a ComboBox has it
        // without a reference and loses it with one.
        EXPECT_EQ(ShowViewPanels(type, sprav).Caption, caption) << type << " " << sprav;
    }
    // The last argument is the format index. It matters for a ComboBox without a reference, whose
    // values can be edited at index 0 (the list) but not at 2 (the table). With a reference, or
    // for a radio group, index 1 does not close the box.
    EXPECT_TRUE(ValuesEditable("ComboBox", false, 0));
    EXPECT_FALSE(ValuesEditable("ComboBox", false, 2));
    EXPECT_TRUE(ValuesEditable("ComboBox", true, 1));
    EXPECT_TRUE(ValuesEditable("RADIOGROUP", false, 1));

    // The bound column by name (any case, trimmed; the last of the name), and a number's shown length.
    TStrucDb sum, code, again;
    sum.Name = "SUM";
    sum.Len = 12;
    sum.Dec = 2;
    code.Name = "code";
    again.Name = "Sum";
    again.Len = 14;
    again.Dec = 4;
    // Two columns have the same name apart from case and differ in length, 12.2 and 14.4, so the
    // result tells which of them was found.
    const TArrStrucDb fields = {sum, code, again};
    // The addresses are compared, so the result has to point into the caller's own list. It is
    // good only as long as that list lives and is not changed.
    EXPECT_EQ(BoundColumn(fields, " sum "), &fields[2]);
    EXPECT_EQ(BoundColumn(fields, "CODE"), &fields[1]);
    EXPECT_EQ(BoundColumn(fields, ""), nullptr);
    EXPECT_EQ(BoundColumn(fields, "none"), nullptr);
    TInputValues v;
    v.Type = "NUMERICEDIT";
    v.Field = "sum";
    // With no length of its own the number takes that of the bound column, the last "Sum": 14 and
    // 4. Once the element has 5 and 1, these win over the column.
    EXPECT_EQ(ShownNumberLength(v, fields), qMakePair(14, 4));
    v.Len = 5;
    v.Dec = 1;
    EXPECT_EQ(ShownNumberLength(v, fields), qMakePair(5, 1));
    v.Type = "MASKEDIT";
    v.Len = 0;
    // A type other than a number does not borrow from the column: the length stays 0, and the 1 is
    // the Dec left over from the step before.
    EXPECT_EQ(ShownNumberLength(v, fields), qMakePair(0, 1));

    // A picture's object is named after it until it has a name of its own; a button has none.
    for (const auto& [type, kept, named] : {std::tuple{"Image", "", "Image1"}, {"RICHVIEW", "Text", "Text"},
                                            {"BITBTN", "", ""}}) {
        TObjInfo e;
        e.Type = type;
        e.Name = "Image1";
        e.IdHiperObj = kept;
        NameObjectAfterElement(e);
        EXPECT_EQ(e.IdHiperObj, named) << type;
    }
}

TEST(FormPropsTables, ValuesWrittenByOk) {
    // The doubled backslashes make the separator literal text, not control characters. It follows
    // each item including the last, so reading must drop the empty piece at the end: two items in
    // give two lines back, not three.
    EXPECT_EQ(ComboItemsText({"a", "b"}), "a\\u0013\\u0010b\\u0013\\u0010");
    EXPECT_EQ(ComboItemLines("a\\u0013\\u0010b\\u0013\\u0010"), QStringList({"a", "b"}));
    // The item "x, y" holds a comma and a blank and still comes back whole. Joining and splitting
    // at bare commas would give three items here.
    EXPECT_EQ(ListItemLines(ListItemsText({"x, y", "z"})), QStringList({"x, y", "z"}));

    // The grid panel writes a StringGrid's lists only; another kind keeps its items.
    TObjInfo combo;
    combo.Type = "COMBOBOX";
    combo.Sprav = "houses";
    combo.Items = "kept";
    // Values are first read from the element, then a few are changed and the whole set is written
    // back. Starting from the element matters, since fields the test does not touch are then
    // written with what they already held.
    TInputValues v = InputValuesOf(combo);
    v.GridItems = "";
    ApplyInput(v, combo);
    EXPECT_EQ(combo.Items, "kept");
    TObjInfo grid;
    grid.Type = "STRINGGRID";
    v = InputValuesOf(grid);
    v.GridItems = "A,B";
    v.CaptionItems = "Первая,Вторая";
    ApplyInput(v, grid);
    EXPECT_EQ(grid.Items, "A,B");
    EXPECT_EQ(grid.CaptionItems, "Первая,Вторая");

    // A radio group cannot lose its values.
    TObjInfo radio;
    radio.Type = "RADIOGROUP";
    v = InputValuesOf(radio);
    // Lines that are empty or hold just blanks do not count as values, so these two lines amount
    // to none and the group is refused. An empty refusal text means the values may be written.
    v.Values = {"", " "};
    EXPECT_FALSE(InputRefusal(v).isEmpty());
    v.Values = {"Да"};
    EXPECT_TRUE(InputRefusal(v).isEmpty());

    // Not enabled and not visible are stored negated.
    TObjInfo edit;
    edit.Type = "MASKEDIT";
    v = InputValuesOf(edit);
    v.NotEnabled = true;
    v.NotVisible = true;
    // The mode is an index in the values but a word in the element: 2 is stored as "directory".
    v.ButtonMode = 2;
    ApplyInput(v, edit);
    EXPECT_FALSE(edit.Enabled);
    EXPECT_FALSE(edit.Visible);
    EXPECT_EQ(edit.ButtonMode, "directory");

    // A button onto a sheet and back: Parent, and the place moved up and left by the shift, then back again.
    const QPoint shift(1, 21);
    TObjInfo b;
    b.Type = "BITBTN";
    b.Name = "BitBtn3";
    // Worked through with the shift (1, 21): onto the sheet the place becomes 40 - 1 = 39 and 300
    // - 21 = 279; back on the form it is 39 + 1 = 40 and 279 + 21 = 300. The button thus stays
    // where the user sees it while its coordinates change their origin.
    b.Left = 40;
    b.Top = 300;
    TButtonValues bv = ButtonValuesOf(b);
    bv.OnSheet = true;
    ApplyButton(bv, "LIST0", shift, b);
    EXPECT_EQ(b.Parent, "LIST0");
    EXPECT_EQ(QPoint(b.Left, b.Top), QPoint(39, 279));
    // Read again after the move, so OnSheet now comes from the stored Parent. The shift belongs to
    // the change of parent, not to each OK; applied a second time it would give (38, 258).
    bv = ButtonValuesOf(b);
    ApplyButton(bv, "LIST0", shift, b);  // staying on the sheet moves nothing
    EXPECT_EQ(QPoint(b.Left, b.Top), QPoint(39, 279));
    bv.OnSheet = false;
    ApplyButton(bv, "LIST0", shift, b);
    EXPECT_EQ(b.Parent, "");
    EXPECT_EQ(QPoint(b.Left, b.Top), QPoint(40, 300));
    // The fixed buttons keep their functions whatever is chosen.
    b.Name = "bitbtn2";
    bv = ButtonValuesOf(b);
    // Asks for another function on purpose; the name bitbtn2 outweighs it and Close is written.
    bv.Function = 3;
    ApplyButton(bv, "", shift, b);
    EXPECT_EQ(b.FunctionExec, "Close");
}

// ---- the dialogs

class FormPropsTest : public DesignerTest {
protected:
    // Opens the saved main form of the accounts table for editing. A null result means the window
    // was not opened, so callers assert on it before they use the pointer.
    TFormAdminForm* Open() {
        const bool ok = Windows().Open(QLatin1String(winname::kFormDesigner), {{"Kind", "form"},
                                                                               {"Caption", "Лицевые счета"},
                                                                               {"Table", "accounts"},
                                                                               {"Alias", "main"},
                                                                               {"Mode", "e"}});
        return ok ? Opened<TFormAdminForm>() : nullptr;
    }

    // Opens the property dialog the way the user does, through the selection, and gives it back as
    // the expected class. A null control drops the selection, and the dialog is then that of the
    // active sheet. A dialog of another class fails the cast and is reported as null.
    template <class D>
    D* Props(TFormAdminForm* w, QWidget* control) {
        if (control) w->Select(control);
        else w->DropSelection();
        w->Properties();
        auto* d = qobject_cast<D*>(designers::ShownFormPropertyDialog(*w));
        // EXPECT and not ASSERT, because a fatal gtest assertion can stand only in a function that
        // returns void. The null check below keeps the helper itself from using the pointer.
        EXPECT_NE(d, nullptr);
        if (d) {
            EXPECT_TRUE(d->isVisible());
        }
        return d;
    }

    // The saved text of the accounts form read back.
    TArrObjInfo Saved() {
        // Reads the stored form text from the database and not the designer's model, so a
        // comparison with it proves that the save wrote the value and that it can be parsed again.
        TArrObjInfo items;
        ReadFormInfo(Value("select `forms` from `forme` where `file`='accounts' and `alias`='main'").split("\r\n"), items);
        return items;
    }
    static const TObjInfo* Find(const TArrObjInfo& items, const QString& name) {
        // The result points into the list passed in. Callers keep the list in a local variable;
        // with Find(Saved(), name) the pointer would outlive the temporary list.
        for (const TObjInfo& e : items)
            if (e.Name.compare(name, Qt::CaseInsensitive) == 0) return &e;
        return nullptr;
    }
    // The record editor on account 1 of the saved form (the row made on first use, closed in December 2026).
    TFormEditN* OpenAccount() {
        // The account's address 1 refers to the house inserted with it, so both rows are made
        // together. The count keeps a second call within one test from inserting the same ids
        // again.
        if (Count("select count(*) from `accounts` where `id`=1") == 0)
            Sql({"insert into `houses` (`id`, `street`, `home`, `home_alpha`) values (1, 'ул. Лесная', 1, '')",
                 "insert into `accounts` (`id`, `code`, `last_name`, `addres`, `flat`, `close_date`) "
                 "values (1, '0000000001', 'Федоров', 1, 1, '2026-12-15')"});
        return OpenAccountEditor();
    }
    static void Press(QWidget* w, int key) {
        // sendEvent delivers the event before it returns, so the event may live on the stack and
        // the effect can be checked on the next line.
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
};

// Takes the input dialog through four kinds of element, saves, and then builds the record editor
// from the stored form. It checks three things in turn: what reaches the model at once, what waits
// for OK, and what the finished form makes of the saved values.
TEST_F(FormPropsTest, InputDialogWritesTheElementAndRefusesBadNames) {
    TFormAdminForm* w = Open();
    ASSERT_NE(w, nullptr);
    // A reference to the live model, so changes the dialogs make at once can be seen here without
    // reading anything again.
    auto& els = w->Model().Elements;

    // A ComboEdit switched to a ComboBox at once; Close keeps the new type.
    auto* d = Props<TFormAdminObj2>(w, w->ElementControl("ADDRES"));
    ASSERT_NE(d, nullptr);
    d->ShowPage(3);
    Grab(d, "input-dialog-reference.png");
    d->ShowPage(0);
    EXPECT_EQ(d->FieldValue("Kind").toString(), "Поле ввода с кнопкой выбора справочника");
    EXPECT_TRUE(d->FieldShown("FieldFound"));  // bound to a column of the table
    EXPECT_EQ(d->FieldText("FieldType"), "Числовой");
    EXPECT_TRUE(d->FieldShown("ButtonClear"));
    // Index 1 of the reference formats is the drop-down list. Choosing it changes the element's
    // type from ComboEdit to ComboBox in the model right away, and the kind line of the open
    // dialog has to follow.
    d->SetFieldValue("Format", 1);
    EXPECT_EQ(els[els.Find("ADDRES")].Type, "COMBOBOX");
    EXPECT_EQ(d->FieldValue("Kind").toString(), "Выпадающий список справочника");
    d->SetFieldValue("Hint", "lost on Close");
    // Font and Background act at once on an input (Close keeps them); a grid takes neither.
    d->PickBackground(QColor(0x10, 0x20, 0x30));
    d->PickFont([](QFont& f) { f.setBold(true); });
    d->PressClose();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(els[els.Find("ADDRES")].Type, "COMBOBOX");
    EXPECT_EQ(els[els.Find("ADDRES")].Hint, "");
    // A stored colour has blue in the high byte and red in the low one, so red 0x10, green 0x20,
    // blue 0x30 become 0x302010.
    EXPECT_EQ(els[els.Find("ADDRES")].Color, 0x302010);
    EXPECT_TRUE(els[els.Find("ADDRES")].FontBold);
    d = Props<TFormAdminObj2>(w, w->ElementControl("SERVICES"));
    ASSERT_NE(d, nullptr);
    d->ShowPage(3);
    Grab(d, "input-dialog-grid.png");
    const int gridColor = els[els.Find("SERVICES")].Color;
    d->PickBackground(QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(els[els.Find("SERVICES")].Color, gridColor);
    d->PressClose();

    // Names refused at the name box leave the element as it was.
    d = Props<TFormAdminObj2>(w, w->ElementControl("PROPFLAT"));
    // The index is kept while names are tried out. That works because no element is added, removed
    // or moved in between, and it still finds the element should its name have been changed by
    // mistake.
    const int propflat = els.Find("PROPFLAT");
    EXPECT_FALSE(d->FieldShown("OnlyCurrentDateDoc"));  // accounts are no document table
    EXPECT_EQ(d->FieldChoices("Format"), 3);
    EXPECT_TRUE(d->PageShown(2));   // List
    EXPECT_FALSE(d->PageShown(1));  // Data
    EXPECT_TRUE(d->FieldShown("ButtonEdit"));
    d->Press("ButtonEdit");
    // One name for each reason: a digit in front, a blank inside, and a name that another control
    // bears. After each refusal the dialog must stay open and show the error, with the model
    // untouched.
    for (const char* bad : {"1abc", "a b", "CODE"}) {
        d->SetFieldValue("Name", bad);
        EXPECT_FALSE(d->Apply()) << bad;
        EXPECT_TRUE(d->FieldShown("NameError")) << bad;
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(els[propflat].Name, "PROPFLAT");
    }
    // The last name tried was CODE, so the message must now be the one about a repeated name, not
    // the one about invalid names left from the two tries before.
    EXPECT_EQ(d->FieldValue("NameError").toString(), Shell().GetLangItem("RepeatNameID!!!", "Такое имя уже есть на форме"));
    d->SetFieldValue("Name", "PROPFLAT");
    d->SetFieldValue("Hint", "Вид помещения по документам");
    // The text ends with a line break. It must not turn into a third, empty value: the saved text
    // below holds a and b, and the finished combo box counts 2.
    d->SetFieldValue("Values", "a\nb\n");
    Grab(d, "input-dialog.png");
    d->ShowPage(3);
    Grab(d, "input-dialog-view.png");
    d->ShowPage(2);
    Grab(d, "input-dialog-list.png");
    // Something has to be selected before OK, otherwise the empty selection checked afterwards
    // would prove nothing about OK dropping it.
    w->Select(w->ElementControl("PROPFLAT"));
    ASSERT_TRUE(d->Apply());
    EXPECT_FALSE(d->isVisible());
    EXPECT_TRUE(w->Selection().isEmpty());
    EXPECT_TRUE(w->Modified());

    // An OnChange script typed into the editor of its tab (the tab then marked).
    d = Props<TFormAdminObj2>(w, w->ElementControl("LAST_NAME"));
    d->Script("OnChange")->SetText("SETFIELD(\"COMMENT\", \"value\", \"изменено\")");
    ASSERT_TRUE(d->Apply());

    // A date format.
    d = Props<TFormAdminObj2>(w, w->ElementControl("CLOSE_DATE"));
    // The format is set here by its text, where ADDRES used an index. It is shown in upper case
    // but stored in lower case, as the check on the saved form expects.
    d->SetFieldValue("Format", QString("YYYY.MM"));
    d->SetFieldValue("NotEnabled", true);
    ASSERT_TRUE(d->Apply());

    ASSERT_TRUE(w->SaveDesign());
    const TArrObjInfo saved = Saved();
    const TObjInfo* p = Find(saved, "PROPFLAT");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Items, "a\\u0013\\u0010b\\u0013\\u0010");
    EXPECT_EQ(p->Hint, "Вид помещения по документам");
    EXPECT_EQ(p->FunctionExec, "List");
    ASSERT_NE(Find(saved, "LAST_NAME"), nullptr);
    EXPECT_EQ(Find(saved, "LAST_NAME")->OnChange.trimmed(), "SETFIELD(\"COMMENT\", \"value\", \"изменено\")");
    const TObjInfo* date = Find(saved, "CLOSE_DATE");
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->FormatDate, "yyyy.mm");
    EXPECT_FALSE(date->Enabled);
    const TObjInfo* addres = Find(saved, "ADDRES");
    ASSERT_NE(addres, nullptr);
    EXPECT_EQ(addres->Type.toUpper(), "COMBOBOX");
    EXPECT_EQ(addres->Sprav, "houses");

    // The record editor built from the saved form: the hint, the values, the month date and the OnChange script.
    std::unique_ptr<TFormEditN> editor(OpenAccount());
    ASSERT_NE(editor, nullptr);
    auto* closeDate = qobject_cast<TFrameDateCheck*>(editor->ElementControl("CLOSE_DATE"));
    ASSERT_NE(closeDate, nullptr);
    // The row holds 2026-12-15. With the month format saved above the editor shows 2026.12,
    // without the day.
    EXPECT_EQ(closeDate->DateField()->text(), "2026.12");
    auto* combo = qobject_cast<QComboBox*>(editor->ElementControl("PROPFLAT"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->toolTip(), "Вид помещения по документам");
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "a");
    EXPECT_EQ(combo->itemText(1), "b");
    // setText raises the field's change signal without any typing, and that runs the saved
    // OnChange script. The script writes to another field, so the text in COMMENT proves that it
    // was stored, loaded and executed.
    qobject_cast<QLineEdit*>(editor->ElementControl("LAST_NAME"))->setText("Сидоров");
    EXPECT_EQ(qobject_cast<QLineEdit*>(editor->ElementControl("COMMENT"))->text(), "изменено");
    editor.reset();
    Settle();
}

// The list box comes first on purpose: rows hidden for it, such as StartY, must be there again
// when the radio group's dialog opens next. After that the group's values are emptied, which is
// refused, and then replaced.
TEST_F(FormPropsTest, RadioGroupAfterListBoxAndItsValuesCannotBeEmptied) {
    TFormAdminForm* w = Open();
    ASSERT_NE(w, nullptr);
    QWidget* sheet = w->SheetPanel(0);
    // The palette press arms a new element that already has its name; the click on the sheet
    // places it. The name is noted between the two and is how the test finds the control from then
    // on.
    w->PressPalette(formdesign::TPaletteKind::ListBox);
    const QString list = w->ArmedName();
    w->MouseDownAt(sheet, {400, 200});
    w->PressPalette(formdesign::TPaletteKind::EditRadio);
    const QString radio = w->ArmedName();
    w->MouseDownAt(sheet, {400, 300});
    auto* d = Props<TFormAdminObj2>(w, w->ElementControl(list));
    EXPECT_FALSE(d->FieldShown("StartY"));
    EXPECT_TRUE(d->FieldShown("Columns"));
    d->PressClose();
    d = Props<TFormAdminObj2>(w, w->ElementControl(radio));
    for (const char* key : {"StartY", "StartX", "Columns", "Space"}) EXPECT_TRUE(d->FieldShown(key)) << key;
    // A copy, not a reference: a reference into the model would change along with it, and the
    // comparison after the refusal could not fail.
    const TObjInfo before = w->Model().Elements[w->Model().Elements.Find(radio)];
    d->SetFieldValue("Values", "");
    EXPECT_FALSE(d->Apply());
    EXPECT_TRUE(d->FieldShown("InfoLine"));
    // The refusal also brings up the page with the values box, so the user sees what is missing
    // beside the message.
    EXPECT_EQ(d->CurrentPage(), 3);
    EXPECT_EQ(w->Model().Elements[w->Model().Elements.Find(radio)].Items, before.Items);
    d->SetFieldValue("Values", "Да\nНет");
    d->SetFieldValue("Columns", 2);
    ASSERT_TRUE(d->Apply());
    ASSERT_TRUE(w->SaveDesign());
    const TArrObjInfo saved = Saved();
    const TObjInfo* r = Find(saved, radio);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(ListItemLines(r->Items), QStringList({"Да", "Нет"}));
    EXPECT_EQ(r->Columns, 2);
}

// Separates what this dialog writes at once from what waits for OK. For a line the slope, arrows,
// width and colour are immediate and the line style waits; for a bevel the border style is
// immediate too.
TEST_F(FormPropsTest, DecorationDialogAppliesLooksAtOnceAndStylesOnOk) {
    TFormAdminForm* w = Open();
    ASSERT_NE(w, nullptr);
    auto& els = w->Model().Elements;
    QWidget* sheet = w->SheetPanel(0);
    w->PressPalette(formdesign::TPaletteKind::Line);
    const QString line = w->ArmedName();
    w->MouseDownAt(sheet, {300, 330});
    w->PressPalette(formdesign::TPaletteKind::Frame);
    const QString bevel = w->ArmedName();
    w->MouseDownAt(sheet, {460, 200});

    auto* d = Props<TFormAdminObj3>(w, w->ElementControl(line));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->FieldValue("Kind").toString(), Shell().GetLangItem("Line"));
    // The index stays good while elements are neither removed nor moved. It is last used before
    // the deletion further down.
    const int li = els.Find(line);
    const QString styleBefore = els[li].Style;
    d->SetFieldValue("Slope", 1);
    d->SetFieldValue("Arrow", 3);
    d->SetFieldValue("LineWidth", 3);
    d->SetFieldValue("LineStyle", QString("Тире"));
    d->PickBackground(QColor(0, 0, 255));
    // Applied at once: slope, arrows, width and colour; the style waits for OK.
    EXPECT_EQ(els[li].Slope, "down");
    EXPECT_EQ(els[li].Arrow, 3);
    EXPECT_EQ(els[li].LineWidth, 3);
    EXPECT_EQ(els[li].LineColor, 0xFF0000);  // blue as a TColor
    EXPECT_EQ(els[li].Style, styleBefore);
    d->PressClose();
    EXPECT_EQ(els[li].Style, styleBefore);
    EXPECT_EQ(els[li].Slope, "down");

    // Opened again after Close, the dialog shows the slope that was kept. The style has to be
    // chosen a second time, because the first choice went with Close.
    d = Props<TFormAdminObj3>(w, w->ElementControl(line));
    EXPECT_EQ(d->FieldText("Slope"), "Вниз");
    d->SetFieldValue("LineStyle", QString("Тире"));
    Grab(d, "decoration-dialog.png");
    d->ShowPage(1);
    Grab(d, "decoration-dialog-view.png");
    ASSERT_TRUE(d->Apply());
    EXPECT_EQ(els[li].Style, "dash");

    // A renamed label; a name another control bears is refused.
    d = Props<TFormAdminObj3>(w, w->ElementControl("L_CODE"));
    EXPECT_TRUE(d->FieldShown("ButtonList"));
    d->Press("ButtonEdit");
    d->SetFieldValue("Name", "L_FIRST_NAME");
    EXPECT_FALSE(d->Apply());
    EXPECT_GE(els.Find("L_CODE"), 0);
    d->SetFieldValue("Name", "L_ACCOUNT");
    ASSERT_TRUE(d->Apply());
    EXPECT_NE(w->ElementControl("L_ACCOUNT"), nullptr);

    d = Props<TFormAdminObj3>(w, w->ElementControl(bevel));
    // A bevel has no caption row, so the field is locked and not merely empty.
    EXPECT_FALSE(d->FieldEnabled("Caption"));
    d->SetFieldValue("BorderStyle", QString("Плоский закругленный"));
    // The border style is in the model before the dialog closes, and the save at the end shows
    // that Esc does not take it back.
    EXPECT_EQ(els[els.Find(bevel)].Style, "flatrounded");
    Press(d, Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());

    // An element deleted on the canvas while its dialog stands open: OK closes the dialog and writes nothing.
    w->PressPalette(formdesign::TPaletteKind::Label);
    const QString gone = w->ArmedName();
    w->MouseDownAt(sheet, {460, 300});
    d = Props<TFormAdminObj3>(w, w->ElementControl(gone));
    // The dialog is open before its element is deleted, so it holds on to something that no longer
    // exists. OK has to notice this by itself.
    w->Select(w->ElementControl(gone));
    w->DeleteSelection();
    // False means that nothing was written; it does not say whether the dialog is still open. A
    // refused name keeps it open, a vanished element closes it.
    EXPECT_FALSE(d->Apply());
    EXPECT_FALSE(d->isVisible());

    ASSERT_TRUE(w->SaveDesign());
    const TArrObjInfo saved = Saved();
    EXPECT_EQ(Find(saved, gone), nullptr);
    const TObjInfo* l = Find(saved, line);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->Slope, "down");
    EXPECT_EQ(l->Style, "dash");
    EXPECT_EQ(l->LineColor, 0xFF0000);
    ASSERT_NE(Find(saved, bevel), nullptr);
    EXPECT_EQ(Find(saved, bevel)->Style, "flatrounded");
    EXPECT_NE(Find(saved, "L_ACCOUNT"), nullptr);
    EXPECT_EQ(Find(saved, "L_CODE"), nullptr);
}

// The button dialog serves fixed buttons, pictures and ordinary buttons. The longest part moves a
// button onto a sheet, saves it, looks at it in the record editor, opens the designer anew and
// moves it back, checking throughout that it stays at the same place on screen.
TEST_F(FormPropsTest, ButtonAndPictureDialog) {
    TFormAdminForm* w = Open();
    ASSERT_NE(w, nullptr);
    auto& els = w->Model().Elements;

    // The fixed buttons.
    for (const auto& [name, function] : {std::pair{"BITBTN1", "Ok"}, {"BITBTN2", "Close"}}) {
        auto* d = Props<TFormAdminObj4>(w, w->ElementControl(name));
        ASSERT_NE(d, nullptr);
        EXPECT_FALSE(d->FieldEnabled("ButtonEdit"));
        EXPECT_FALSE(d->FieldEnabled("Function"));
        EXPECT_EQ(d->FieldValue("Function").toInt(), FunctionIndex(function));
        d->PressClose();
    }

    // A picture names its object after itself as soon as the dialog opens.
    QWidget* sheet = w->SheetPanel(0);
    w->PressPalette(formdesign::TPaletteKind::Image);
    const QString image = w->ArmedName();
    w->MouseDownAt(sheet, {460, 20});
    auto* d = Props<TFormAdminObj4>(w, w->ElementControl(image));
    // The name is written by opening the dialog, before any OK, so closing it does not matter for
    // this value.
    EXPECT_EQ(els[els.Find(image)].IdHiperObj, image);
    EXPECT_FALSE(d->FieldShown("ButtonPanel"));
    d->PressClose();

    // A new button onto the sheet and back; its icon cleared at once.
    w->PressPalette(formdesign::TPaletteKind::Button);
    const QString button = w->ArmedName();
    w->MouseDownAt(sheet, {20, 300});
    const int bi = els.Find(button);
    // The icon is set directly in the model, so the control must be rebuilt to match it before the
    // dialog is opened.
    els[bi].Image = 5;
    w->RebuildElement(bi);
    const int top = els[bi].Top;
    const int left = els[bi].Left;
    // The place is measured against the form panel, so it can be compared whatever the button's
    // parent is. The control is looked up by name at each call, since a change may replace it. The
    // window is captured by reference, so after w is assigned anew below, the same lambda measures
    // in the reopened designer.
    const auto shownAt = [&] {
        QWidget* c = w->ElementControl(button);
        return c ? c->mapTo(w->FormPanel(), QPoint()) : QPoint(-1, -1);
    };
    const QPoint shown = shownAt();
    d = Props<TFormAdminObj4>(w, w->ElementControl(button));
    EXPECT_EQ(d->FieldValue("Image").toInt(), 5);
    EXPECT_EQ(d->FieldValue("Top").toInt(), top);
    d->ClearIcon();
    EXPECT_EQ(els[bi].Image, -1);
    d->SetFieldValue("Show", 1);
    d->SetFieldValue("Caption", "Печать");
    d->SetFieldValue("Function", 3);
    Grab(d, "button-dialog.png");
    ASSERT_TRUE(d->Apply());
    // On the sheet's panel at the same place: its top counts from the sheet's top.
    EXPECT_EQ(els[bi].Parent, "LIST0");
    // The stored place is smaller by the sheet's shift, while the place on screen, compared
    // through shownAt, has not moved. Both checks are needed: a button that was merely given a new
    // parent would pass neither.
    EXPECT_EQ(QPoint(els[bi].Left, els[bi].Top), QPoint(left, top) - w->SheetShift());
    EXPECT_EQ(w->ElementControl(button)->parentWidget(), sheet);
    EXPECT_EQ(w->ElementControl(button)->pos(), QPoint(els[bi].Left, els[bi].Top));
    EXPECT_EQ(shownAt(), shown);
    EXPECT_EQ(els[bi].Image, -1);
    EXPECT_EQ(els[bi].FunctionExec, "Help");
    ASSERT_TRUE(w->SaveDesign());
    // Kept in a variable of its own because b points into it.
    const TArrObjInfo savedButtons = Saved();
    const TObjInfo* b = Find(savedButtons, button);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Parent, "LIST0");
    EXPECT_EQ(QPoint(b->Left, b->Top), QPoint(left, top) - w->SheetShift());
    EXPECT_EQ(b->Caption, "Печать");
    EXPECT_EQ(b->Image, -1);
    const QPoint onSheet(b->Left, b->Top);

    // The record editor puts it on its sheet where the designer showed it on the sheet.
    {
        std::unique_ptr<TFormEditN> editor(OpenAccount());
        ASSERT_NE(editor, nullptr);
        QWidget* built = editor->ElementControl(button);
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->parentWidget()->objectName(), "LIST0");
        EXPECT_EQ(built->pos(), onSheet);
        // The control case: BITBTN1 has not been put on a sheet, so it must still lie on the
        // editor's own client panel.
        EXPECT_EQ(editor->ElementControl("BITBTN1")->parentWidget()->objectName(), "Client");
        Grab(editor.get(), "editor-sheet-button.png");
    }
    Settle();

    // Opened again, the designer shows the saved button at the same place on the sheet.
    w->close();
    Settle();
    w = Open();
    ASSERT_NE(w, nullptr);
    // els refers to the model of the window that was closed, so the reopened designer is read
    // through a new reference and the index is looked up again.
    auto& again = w->Model().Elements;
    const int ai = again.Find(button);
    ASSERT_GE(ai, 0);
    EXPECT_EQ(w->ElementControl(button)->parentWidget(), w->SheetPanel(0));
    EXPECT_EQ(w->ElementControl(button)->pos(), onSheet);
    EXPECT_EQ(shownAt(), shown);
    Grab(w->FormPanel(), "designer-sheet-button.png");
    d = Props<TFormAdminObj4>(w, w->ElementControl(button));
    EXPECT_EQ(d->FieldValue("Show").toInt(), 1);
    EXPECT_EQ(d->FieldValue("Top").toInt(), onSheet.y());
    d->SetFieldValue("Show", 0);
    ASSERT_TRUE(d->Apply());
    EXPECT_EQ(again[ai].Parent, "");
    // After the whole round trip, with a save and a reopening in between, the button has exactly
    // the coordinates it was created with.
    EXPECT_EQ(QPoint(again[ai].Left, again[ai].Top), QPoint(left, top));
    EXPECT_EQ(w->ElementControl(button)->parentWidget(), w->FormPanel());
    EXPECT_EQ(shownAt(), shown);
}

// One dialog class serves the form, its sheets and its panels. The test takes each in turn on the
// same design and then saves it under a new alias, so the stored text has to carry the changes of
// all three.
TEST_F(FormPropsTest, FormSheetAndPanelDialog) {
    TFormAdminForm* w = Open();
    ASSERT_NE(w, nullptr);
    auto& els = w->Model().Elements;
    // A second form of the same table, so that there is an alias to clash with. The dialog is
    // later given SECOND in capitals, which shows that the comparison ignores case.
    Sql({"insert into `forme` (`file`, `alias`, `name`, `caption`, `forms`, `date_ins`, `author`) values "
         "('accounts', 'second', 'Вторая', 'Вторая', '', now(), 1)"});

    // The form: its alias behind the edit button, OK only while longer than two characters, another form's alias
    // refused at the field.
    auto* d = Props<TFormAdminObj1>(w, w->FormPanel());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->FieldValue("Kind").toString(), "Форма");
    EXPECT_FALSE(d->FieldEnabled("Hint"));
    EXPECT_FALSE(d->FieldEnabled("Background"));
    d->Press("ButtonEditAlias");
    EXPECT_TRUE(d->FieldEnabled("Hint"));
    d->SetFieldValue("Hint", "ab");
    EXPECT_FALSE(d->OkEnabled());
    // Long enough for the OK button, but already in use. The length is judged while typing and the
    // clash when OK is pressed, so the button is enabled and the dialog still refuses.
    d->SetFieldValue("Hint", "SECOND");
    EXPECT_TRUE(d->OkEnabled());
    EXPECT_FALSE(d->Apply());
    EXPECT_TRUE(d->FieldShown("HintError"));
    EXPECT_EQ(w->Model().NewAlias, "main");
    d->SetFieldValue("Hint", "main2");
    d->SetFieldValue("Caption", "Лицевой счет");
    // The form's font goes onto the form panel at once and into the Form entry.
    d->PickFont([](QFont& f) { f.setPointSize(11); });
    // The first element of the model is the form itself, and its font size is stored there.
    EXPECT_EQ(els[0].Size, 11);
    EXPECT_EQ(w->FormPanel()->font().pointSize(), 11);
    Grab(d, "form-dialog.png");
    ASSERT_TRUE(d->Apply());
    EXPECT_EQ(w->Model().NewAlias, "main2");

    // A sheet: the name locked, no picture written as -1, the order moved at once.
    w->SetActiveSheet(1);
    d = Props<TFormAdminObj1>(w, nullptr);
    EXPECT_EQ(d->FieldValue("Kind").toString(), "Закладка на форме");
    EXPECT_FALSE(d->FieldEnabled("Name"));
    // This is the sheet's index in the model, not its place among the tabs. After the order is
    // changed its tab stands at 0, yet the same index still finds LIST1.
    const int sheet1 = els.Find("LIST1");
    d->SetFieldValue("Order", 0);
    EXPECT_EQ(w->SheetTabOf(sheet1), 0);
    // A picture is set first so that clearing it has something to undo; the result must be -1 and
    // not 0, which would be an index like any other.
    d->SetFieldValue("Image", 7);
    d->ClearIcon();
    d->SetFieldValue("Caption", "Площади");
    ASSERT_TRUE(d->Apply());
    EXPECT_EQ(els[sheet1].Image, -1);
    EXPECT_EQ(els[sheet1].Name, "LIST1");
    EXPECT_EQ(w->SheetCaption(0), "Площади");

    // A Panel's bounds and caption.
    w->PressPalette(formdesign::TPaletteKind::Panel);
    const QString panel = w->ArmedName();
    w->MouseDownAt(w->SheetPanel(0), {300, 200});
    d = Props<TFormAdminObj1>(w, w->ElementControl(panel));
    EXPECT_EQ(d->FieldValue("Kind").toString(), "Панель");
    EXPECT_TRUE(d->FieldShown("Bounds"));
    d->SetFieldValue("Top", 210);
    d->SetFieldValue("Width", 150);
    d->SetFieldValue("Caption", "Группа");
    ASSERT_TRUE(d->Apply());
    // Placed at (300, 200); the dialog changed the top to 210 and the width to 150. The left edge
    // must stay at 300, and the height is taken from the control itself since nothing set it.
    EXPECT_EQ(w->ElementControl(panel)->geometry(), QRect(300, 210, 150, w->ElementControl(panel)->height()));

    ASSERT_TRUE(w->SaveDesign());
    EXPECT_EQ(Value("select count(*) from `forme` where `file`='accounts' and `alias`='main2'"), "1");
    const QString text = Value("select `forms` from `forme` where `file`='accounts' and `alias`='main2'");
    TArrObjInfo saved;
    ReadFormInfo(text.split("\r\n"), saved);
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_EQ(saved[0].Size, 11);
    const TObjInfo* s = Find(saved, "LIST1");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Caption, "Площади");
    EXPECT_EQ(s->Image, -1);
    // The text is compared by position because the order of the sheets is stored as the order of
    // their entries. LIST1 was moved to the front, so it has to be written before LIST0.
    EXPECT_LT(text.indexOf("Name=LIST1"), text.indexOf("Name=LIST0"));
    const TObjInfo* p = Find(saved, panel);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Caption, "Группа");
    EXPECT_EQ(p->Top, 210);
    EXPECT_EQ(p->Width, 150);
}

}  // namespace

namespace {

TEST_F(FormPropsTest, EveryDialogFindsInItsScriptsMarksTheirTabsAndClosesOnEsc) {
    TFormAdminForm* w = Open();
    ASSERT_NE(w, nullptr);
    // One element for each of three dialogs: an input, a decoration and a button. Each uses
    // another event, so more than one script tab is tried.
    const std::vector<std::pair<QString, QString>> cases = {
        {"CODE", "OnExit"}, {"L_CODE", "OnClick"}, {"BITBTN1", "OnEnter"}};
    for (const auto& [name, event] : cases) {
        SCOPED_TRACE(name.toStdString());
        w->Select(w->ElementControl(name));
        w->Properties();
        TFormPropDialog* d = designers::ShownFormPropertyDialog(*w);
        ASSERT_NE(d, nullptr);
        TScriptPane* pane = d->Script(event);
        ASSERT_NE(pane, nullptr);
        // A page of a QTabWidget lies in the stacked widget inside it, so the tab widget is the
        // page's grandparent.
        auto* tabs = qobject_cast<QTabWidget*>(pane->parentWidget()->parentWidget());
        ASSERT_NE(tabs, nullptr);
        const int tab = tabs->indexOf(pane);
        EXPECT_TRUE(tabs->tabIcon(tab).isNull());
        pane->SetText("x = 1");
        EXPECT_FALSE(tabs->tabIcon(tab).isNull());
        // Sent to the text editor and not to the pane, because that is where the keys go while a
        // script is being typed.
        QKeyEvent find(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier);
        QApplication::sendEvent(pane->Editor(), &find);
        // isHidden tells whether the bar itself was hidden. isVisible would also be false when the
        // bar is shown but its tab is not in front, and this test does not raise the tab.
        EXPECT_FALSE(pane->FindBar()->isHidden());
        Press(d, Qt::Key_Escape);
        EXPECT_FALSE(d->isVisible());
        // Closed without OK: the script is not taken.
        EXPECT_TRUE(w->Model().Elements[w->Model().Elements.Find(name)].OnClick.isEmpty() || event != "OnClick");
    }
}

// Enter moves to the next control on the dialog's first tabs only; a script editor and the values box take it as
// a new line.
TEST_F(FormPropsTest, EnterMovesToTheNextControlOnTheFirstTabsAndScriptsTakeANewLine) {
    TFormAdminForm* w = Open();
    ASSERT_NE(w, nullptr);
    // A control by its key, given the focus (its tabs brought up).
    const auto field = [](const char* key) {
        // The key is captured by value because the returned function runs long after this call has
        // ended. The keys are string literals, so the pointer stays good.
        return [key](TFormPropDialog* d) {
            d->FocusField(key);
            return d->focusWidget();
        };
    };
    struct Case {
        const char* element;  // "" for the active sheet
        int tab;
        std::function<QWidget*(TFormPropDialog*)> widget;
        // Whether Enter should take the focus away from the control. For text editors false also
        // means that the key arrived as a line break.
        bool moves;
    };
    const Case cases[] = {
        {"", 0, field("Caption"), true},
        {"CODE", 0, field("Hint"), true},
        {"CODE", 1, field("Sprav"), true},
        {"PROPFLAT", 2, field("ListFields"), true},
        {"CODE", 3, field("EditMask"), false},
        {"PROPFLAT", 3, field("Values"), false},
        {"CODE", 4, [](TFormPropDialog* d) { return d->Script("OnChange")->Editor(); }, false},
        {"L_CODE", 0, field("Hint"), true},
        {"L_CODE", 1, field("Angle"), true},
        {"L_CODE", 2, [](TFormPropDialog* d) { return d->Script("OnActivation")->Editor(); }, false},
        {"BITBTN1", 0, field("Caption"), true},
        {"BITBTN1", 1, [](TFormPropDialog* d) { return d->Script("OnActivation")->Editor(); }, false},
        // The find bar's text box, which ShowFind gives the focus.
        {"BITBTN1", 4, [](TFormPropDialog* d) { return d->Script("OnClick")->FindBar()->focusWidget(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " tab " + std::to_string(c.tab));
        if (*c.element) w->Select(w->ElementControl(c.element));
        else w->DropSelection();
        w->Properties();
        TFormPropDialog* d = designers::ShownFormPropertyDialog(*w);
        ASSERT_NE(d, nullptr);
        // The find bar has to be shown first: its text box gets the focus from ShowFind, and the
        // case's function asks the bar for its focused control. The QString makes this a
        // comparison of text, not of two addresses.
        if (c.tab == 4 && c.element == QString("BITBTN1")) d->Script("OnClick")->ShowFind();
        QWidget* target = c.widget(d);
        ASSERT_NE(target, nullptr);
        // The tabs that hold the control are brought up (the input dialog's scripts lie on tabs within a tab).
        for (QWidget* p = target; p && p != d; p = p->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr))
                tabs->setCurrentWidget(p);
        // A dialog that reports no pages is left out of this check.
        if (d->PageCount() > 0) {
            EXPECT_EQ(d->CurrentPage(), c.tab);
        }
        ASSERT_TRUE(target->isVisibleTo(d));
        target->setFocus();
        // Without this the check after Enter could pass for the wrong reason, namely that the
        // control never had the focus.
        ASSERT_EQ(d->focusWidget(), target);
        auto* lines = qobject_cast<QPlainTextEdit*>(target);
        // Starting from one line without a break makes the count below exact: one Enter, one line
        // break.
        if (lines) lines->setPlainText("x = 1");
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        EXPECT_EQ(d->focusWidget() != target, c.moves);
        if (lines) {
            EXPECT_EQ(lines->toPlainText().count('\n'), 1);
        }
        // Enter must not press a default button either, so the dialog has to be open still. It is
        // then closed to give the next element a fresh start.
        EXPECT_TRUE(d->isVisible());
        d->PressClose();
    }
}

// Covers what the accounts form cannot show, since a document table offers settings that are
// hidden there. The form is new, opened in mode "n" with an empty alias, and gets an input, a
// period frame and an HTML label.
TEST_F(FormPropsTest, PeriodFrameHtmlLabelAndTheMaskSelectGroupOnADocumentTable) {
    // A new form of a document table: the archive-date box is offered.
    const bool ok = Windows().Open(QLatin1String(winname::kFormDesigner), {{"Kind", "form"},
                                                                           {"Caption", "Проживающие"},
                                                                           {"Table", "registered"},
                                                                           {"Alias", ""},
                                                                           {"Mode", "n"}});
    ASSERT_TRUE(ok) << rec.Texts().join(" | ").toStdString();
    auto* w = Opened<TFormAdminForm>();
    ASSERT_NE(w, nullptr);
    auto& els = w->Model().Elements;
    // A new form need not have a sheet; the elements then go straight onto the form panel.
    QWidget* place = w->SheetCount() > 0 ? w->SheetPanel(0) : w->FormPanel();
    w->PressPalette(formdesign::TPaletteKind::Edit);
    const QString edit = w->ArmedName();
    w->MouseDownAt(place, {20, 20});
    w->PressPalette(formdesign::TPaletteKind::PeriodDates);
    const QString period = w->ArmedName();
    w->MouseDownAt(place, {20, 60});
    w->PressPalette(formdesign::TPaletteKind::LabelHtml);
    const QString html = w->ArmedName();
    w->MouseDownAt(place, {300, 20});

    auto* d2 = Props<TFormAdminObj2>(w, w->ElementControl(edit));
    ASSERT_NE(d2, nullptr);
    EXPECT_TRUE(d2->FieldShown("OnlyCurrentDateDoc"));
    EXPECT_TRUE(d2->FieldShown("MaskPanel"));
    EXPECT_GT(d2->FieldChoices("SelectSprav"), 0);
    d2->SetFieldValue("OnlyCurrentDateDoc", true);
    d2->SetFieldValue("ButtonSelect", true);
    // Mode 2 is the directory mode, in which the list of references cannot be used and has to be
    // locked.
    d2->SetFieldValue("ButtonMode", 2);
    EXPECT_FALSE(d2->FieldEnabled("SelectSprav"));
    ASSERT_TRUE(d2->Apply());
    const TObjInfo& e = els[els.Find(edit)];
    EXPECT_TRUE(e.OnlyCurrentDateDoc);
    EXPECT_TRUE(e.ButtonSelect);
    EXPECT_EQ(e.ButtonMode, "directory");

    auto* d3 = Props<TFormAdminObj3>(w, w->ElementControl(period));
    ASSERT_NE(d3, nullptr);
    EXPECT_TRUE(d3->FieldEnabled("PeriodStyle"));
    EXPECT_EQ(d3->FieldChoices("PeriodStyle"), 2);
    // Choice 0 is the month format and is written as "M" before OK.
    d3->SetFieldValue("PeriodStyle", 0);
    EXPECT_EQ(els[els.Find(period)].Style, "M");  // at once
    d3->SetFieldValue("ShowMenu", false);
    d3->SetFieldValue("Caption", "Период");
    Grab(d3, "period-dialog.png");
    d3->ShowPage(1);
    Grab(d3, "period-dialog-view.png");
    ASSERT_TRUE(d3->Apply());
    EXPECT_FALSE(els[els.Find(period)].ShowMenu);
    EXPECT_EQ(els[els.Find(period)].Caption, "Период");

    d3 = Props<TFormAdminObj3>(w, w->ElementControl(html));
    // An HTML label has no view settings, so its second page is disabled, in line with the row for
    // LABELHTML in the table test.
    EXPECT_FALSE(d3->PageEnabled(1));
    d3->PressClose();

    ASSERT_TRUE(w->SaveDesign()) << rec.Texts().join(" | ").toStdString();
    TArrObjInfo saved;
    // The test gave the new form no alias to search by, so it takes the row with the highest id
    // for this table, the one just inserted.
    ReadFormInfo(Value("select `forms` from `forme` where `file`='registered' order by `id` desc limit 1").split("\r\n"),
                 saved);
    const TObjInfo* p = Find(saved, period);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Style, "M");
    EXPECT_FALSE(p->ShowMenu);
    // The border was not touched in the dialog, so this shows that OK leaves the other settings of
    // the frame as they were.
    EXPECT_TRUE(p->ShowBorder);
    const TObjInfo* m = Find(saved, edit);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->OnlyCurrentDateDoc);
    EXPECT_EQ(m->ButtonMode, "directory");
}

}  // namespace
