// The form designer's plain decisions as tables: the element registry (names without case, deleted elements),
// free names past every count, the palette's defaults, the controls of table columns, the offset of buttons,
// the property dialog of each kind, the names a text cannot build, the inputs' design look, the field picker's
// lines and the caption list editor's lines.
#include "designers/field_picker_model.h"
#include "designers/form_designer_model.h"
#include "shell/caption_list.h"

#include "support/recorders.h"
#include "support/controls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSet>
#include <QTimer>

using namespace formdesign;

namespace {

// Splits at line feeds and parses the lines into elements in text order, counted from 0. The tests
// below address elements by that position. The literals are decoded as UTF-8 because some names
// and captions are Cyrillic.
TArrObjInfo Read(const char* text) {
    TArrObjInfo items;
    ReadFormInfo(QString::fromUtf8(text).split(u'\n'), items);
    return items;
}

TEST(FormDesignerRegistry, NamesAreFoundWithoutCaseAndADeletedElementNeverComesBack) {
    TElementRegistry r;
    r.Reset(Read("Type=Form;\n"
                 "Type=List,Name=LIST0,Caption=\"Основные\";\n"
                 "Type=MaskEdit,Name=CODE,Field=code,Hint=\"код\";\n"
                 "<OnChange>\nX = 1\n</OnChange>\n"
                 "Type=Label,Name=Twice,Caption=\"a\";\n"
                 "Type=Label,Name=TWICE,Caption=\"b\";\n"));
    // Stored capitals are found by any spelling.
    EXPECT_EQ(r.Find("code"), 2);
    // An existing element is returned whatever the spelling, and nothing is added; the type and
    // parent passed in matter only for a new element.
    EXPECT_EQ(r.FindOrAdd("Code", "MaskEdit", "LIST0"), 2);
    // Twice and TWICE are one name to the registry. The first in text order, element 3, is the one
    // found and hides element 4 for as long as it is not deleted.
    EXPECT_EQ(r.Find("twice"), 3);
    // Taken before the deletion. The new element later gets exactly this index, which shows that a
    // deleted element keeps its place and the indexes held elsewhere do not shift.
    const int count = r.Count();

    // A deleted control's element is never found; a new control of that name gets a fresh element, without the
    // old one's properties and scripts.
    r.MarkDeleted(2);
    EXPECT_TRUE(r.IsDeleted(2));
    EXPECT_EQ(r.Find("CODE"), -1);
    // The name CODE is free again after the deletion, so this adds an element at the end with the
    // type and parent given. The hint, field and script of the old element 2 must not show up in
    // it.
    const int fresh = r.FindOrAdd("CODE", "SpinEdit", "LIST0");
    EXPECT_EQ(fresh, count);
    EXPECT_EQ(r[fresh].Type, "SpinEdit");
    EXPECT_EQ(r[fresh].Parent, "LIST0");
    EXPECT_TRUE(r[fresh].Hint.isEmpty());
    EXPECT_TRUE(r[fresh].OnChange.isEmpty());
    EXPECT_TRUE(r[fresh].Field.isEmpty());
    EXPECT_EQ(r.Find("code"), fresh);

    // A repeated name: deleting the first makes the second the one found.
    r.MarkDeleted(3);
    EXPECT_EQ(r.Find("twice"), 4);
    // The form is never deleted.
    r.MarkDeleted(0);
    EXPECT_FALSE(r.IsDeleted(0));
}

TEST(FormDesignerRegistry, ATextWithoutFormEntryGetsOneInFront) {
    TElementRegistry r;
    r.Reset(Read("Type=List,Name=LIST0;\nType=Label,Name=L1;\n"));
    // The new entry goes to index 0 and moves the others up by one: L1 was at 1 and is found at 2.
    // Indexes taken before this call are therefore out of date after it.
    r.EnsureForm();
    EXPECT_EQ(r[0].Type, "Form");
    EXPECT_EQ(r.Find("L1"), 2);
    // A second call finds the form and adds nothing, so LIST0 is still at 1.
    r.EnsureForm();
    EXPECT_EQ(r[1].Name, "LIST0");
}

// Numbers are tried until a free one is found, without an upper limit: with PANEL1 to PANEL200 in
// use the answer is PANEL201, and with none in use it is PANEL1.
TEST(FormDesignerNames, FreeNamesGoOnPastEveryCount) {
    struct Case {
        const char* prefix;
        int taken;  // prefix + 1 .. prefix + taken are in use
        const char* expected;
    };
    for (const Case& c : {Case{"PANEL", 0, "PANEL1"}, Case{"PANEL", 200, "PANEL201"}, Case{"LIST", 100, "LIST101"},
                          Case{"LAB_code_", 200, "LAB_code_201"}, Case{"EDIT", 3, "EDIT4"}}) {
        QSet<QString> used;
        // The names in use are held in lower case and the test of a candidate lower-cases it too,
        // so a name counts as taken in any spelling.
        for (int n = 1; n <= c.taken; ++n) used.insert(QString::fromLatin1(c.prefix).toLower() + QString::number(n));
        const QString name =
            FreeName(QString::fromLatin1(c.prefix), [&](const QString& n) { return used.contains(n.toLower()); });
        EXPECT_EQ(name, c.expected) << c.prefix << " " << c.taken;
    }
}

TEST(FormDesignerNames, BadNamesAreListedOnceInTextOrder) {
    const TArrObjInfo items = Read("Type=Form,Name=whatever form;\n"
                                   "Type=List,Name=LIST0;\n"
                                   "Type=Label,Name=L1;\n"
                                   "Type=Label,Name=l1;\n"
                                   "Type=Label,Name=L1;\n"
                                   "Type=Label,Name=\"bad name\";\n"
                                   "Type=Label,Name=1st;\n"
                                   "Type=Label,Name=Поле;\n");
    // The first L1 is fine, "l1" repeats it without regard to case, and the third spelling is not
    // reported again. The others fail by a space, a leading digit and letters outside the Latin
    // alphabet. The form's own name has a space as well but is not checked.
    EXPECT_EQ(BadNames(items), (QStringList{"l1", "bad name", "1st", "Поле"}));
    EXPECT_TRUE(BadNames(Read("Type=Form;\nType=List,Name=LIST0;\nType=Label,Name=L1;\n")).isEmpty());
}

// Each row of the table gives the name prefix, the element type, the starting size and whether the
// kind is offered for reports only. Prefix and type may differ, as with EDIT and MaskEdit.
TEST(FormDesignerPalette, DefaultsOfEveryKind) {
    struct Case {
        TPaletteKind kind;
        const char* prefix;
        const char* type;
        int width, height;
        bool reportOnly;
    };
    const Case cases[] = {
        {TPaletteKind::Panel, "PANEL", "PANEL", 180, 60, false},
        {TPaletteKind::Label, "LABEL", "LABEL", 0, 0, false},
        {TPaletteKind::LabelHtml, "LABELHTML", "LABELHTML", 0, 0, false},
        {TPaletteKind::Line, "LINE", "LINE", 100, 41, false},
        {TPaletteKind::Button, "BITBTN", "BITBTN", 75, 25, false},
        {TPaletteKind::Frame, "Bevel", "BEVEL", 50, 50, false},
        {TPaletteKind::Image, "Image", "Image", 50, 50, false},
        {TPaletteKind::HiperText, "RichViewEdit", "RichView", 50, 50, false},
        {TPaletteKind::Edit, "EDIT", "MaskEdit", 121, 21, false},
        {TPaletteKind::EditNumeric, "NUMERICEDIT", "NumericEdit", 121, 21, false},
        {TPaletteKind::SpinEdit, "SPINEDIT", "SpinEdit", 121, 21, false},
        {TPaletteKind::EditDate, "DATEEDIT", "DateEdit", 121, 21, false},
        {TPaletteKind::ComboBox, "COMBOBOX", "ComboBox", 121, 21, false},
        {TPaletteKind::CheckBox, "CHECKBOX", "CHECKBOX", 0, 15, false},
        {TPaletteKind::EditRadio, "RADIOGROUP", "RadioGroup", 180, 60, false},
        {TPaletteKind::ListBox, "LISTBOX", "ListBox", 120, 100, false},
        {TPaletteKind::Table, "STRINGGRID", "StringGrid", 320, 150, false},
        {TPaletteKind::CheckTree, "CHECKTREE", "CHECKTREE", 350, 180, false},
        {TPaletteKind::PeriodDates, "DATES", "SYSTEMDATE", 320, 110, true},
        {TPaletteKind::KeyRun, "KEYRUN", "SYSTEMKEY", 350, 210, true},
    };
    // A kind added to the palette without a row in this table fails here, before the loop could
    // pass over it unnoticed.
    ASSERT_EQ(std::size(cases), static_cast<size_t>(kPaletteCount));
    const auto lang = [](const QString& key) { return QStringLiteral("[") + key + QStringLiteral("]"); };
    for (const Case& c : cases) {
        const TPaletteEntry& p = PaletteEntry(c.kind);
        EXPECT_STREQ(p.Prefix, c.prefix);
        EXPECT_EQ(PaletteShown(c.kind, "form"), !c.reportOnly) << c.prefix;
        EXPECT_TRUE(PaletteShown(c.kind, "report")) << c.prefix;
        TObjInfo e;
        // Starts from the opposite of the expected values, so the check at the end of the loop
        // passes only if the defaults really switch both on.
        e.Enabled = e.Visible = false;
        e.Parent = "LIST0";
        ApplyPaletteDefaults(c.kind, "N1", e, lang);
        EXPECT_EQ(e.Type, c.type) << c.prefix;
        EXPECT_EQ(e.Name, "N1");
        EXPECT_EQ(e.Width, c.width) << c.prefix;
        EXPECT_EQ(e.Height, c.height) << c.prefix;
        EXPECT_TRUE(e.Enabled && e.Visible) << c.prefix;
    }
    TObjInfo e;
    e.Parent = "LIST0";
    ApplyPaletteDefaults(TPaletteKind::Button, "BITBTN3", e, lang);
    EXPECT_EQ(e.Caption, "BITBTN3");
    EXPECT_EQ(e.FunctionExec, "None");
    EXPECT_EQ(e.ImageSize, 16);
    EXPECT_EQ(e.Image, -1);
    // The element had the parent LIST0 before the call. The button's defaults clear it, so a new
    // button belongs to no sheet.
    EXPECT_TRUE(e.Parent.isEmpty());
    // A fresh element for each kind, so that values left by the kind before cannot satisfy a
    // check.
    e = {};
    ApplyPaletteDefaults(TPaletteKind::EditRadio, "R", e, lang);
    EXPECT_EQ(e.Style, "Flat");
    EXPECT_EQ(e.Columns, 1);
    EXPECT_EQ(e.StartX, 10);
    EXPECT_EQ(e.StartY, 4);
    EXPECT_EQ(e.Space, 3);
    EXPECT_EQ(e.Items, "1111\r\n2222");
    e = {};
    ApplyPaletteDefaults(TPaletteKind::Line, "L", e, lang);
    EXPECT_EQ(e.Arrow, 2);
    EXPECT_EQ(e.Style, "solid");
    EXPECT_EQ(e.Slope, "down");
    e = {};
    ApplyPaletteDefaults(TPaletteKind::Table, "G", e, lang);
    // Three parallel lists separated by commas, one entry per column: the first column is
    // Services, with the caption "Услуга" and the width 150. They have to keep the same number of
    // entries.
    EXPECT_EQ(e.Items, "Services,Org");
    EXPECT_EQ(e.CaptionItems, "Услуга,Орг");
    EXPECT_EQ(e.SizeItems, "150,150");
    e = {};
    ApplyPaletteDefaults(TPaletteKind::PeriodDates, "D", e, lang);
    EXPECT_EQ(e.Caption, "[DateRange]");
    EXPECT_EQ(e.Style, "M");
    e = {};
    ApplyPaletteDefaults(TPaletteKind::Image, "Image1", e, lang);
    // An image takes its own name as the id of its stored object.
    EXPECT_EQ(e.IdHiperObj, "Image1");
}

TEST(FormDesignerColumns, ControlLabelAndWidthOfAColumn) {
    struct Case {
        const char* type;
        const char* style;
        const char* ref;
        int dec;
        const char* control;
        bool label;  // with caption asked for
    };
    // For type C the style decides between a grid and a text input. For type N a reference comes
    // first, then the decimals: with a reference COMBOEDIT, with 2 decimals NUMERICEDIT, with none
    // SPINEDIT. T and G get no control but still a label, while the grid and the check box get no
    // separate label.
    for (const Case& c : {Case{"C", "", "", 0, "MASKEDIT", true}, Case{"C", "List", "", 0, "STRINGGRID", false},
                          Case{"D", "", "", 0, "DATEEDIT", true}, Case{"DT", "", "", 0, "DATEEDIT", true},
                          Case{"N", "", "houses", 0, "COMBOEDIT", true}, Case{"N", "", "", 2, "NUMERICEDIT", true},
                          Case{"N", "", "", 0, "SPINEDIT", true}, Case{"L", "", "", 0, "CHECKBOX", false},
                          Case{"T", "", "", 0, "", true}, Case{"G", "", "", 0, "", true}}) {
        TStrucDb f;
        f.Name = "col";
        f.Type = c.type;
        f.Style = c.style;
        f.Ref = c.ref;
        f.Dec = c.dec;
        EXPECT_EQ(FieldControlType(f), c.control) << c.type << c.style << c.ref;
        EXPECT_EQ(FieldGetsLabel(f, true), c.label) << c.type << c.style;
        // Without a request for captions no column gets a label, whatever its type.
        EXPECT_FALSE(FieldGetsLabel(f, false));
    }
    // The width is the product of the two numbers, kept between bounds: 7 by 1 is raised to 70, 7
    // by 11 gives 77, 8 by 30 gives 240, and 8 by 100 is cut from 800 to 300.
    for (auto [x, len, width] : {std::tuple{7, 1, 70}, {7, 10, 70}, {7, 11, 77}, {8, 30, 240}, {8, 100, 300}})
        EXPECT_EQ(FieldInputWidth(x, len), width) << x << " " << len;
    EXPECT_EQ(FieldLabelTop(40), 44);
    // The control stands 5 beyond the label's end: 12 + 60 + 5 = 77.
    EXPECT_EQ(FieldControlLeft(12, 60), 77);

    TStrucDb f;
    f.Name = "summa";
    f.Type = "N";
    f.Len = 12;
    f.Dec = 2;
    f.Ref = "";
    TObjInfo e;
    e.Type = FieldControlType(f);
    // Set beforehand to show that the column's defaults switch the calculator off rather than
    // leave it as it was.
    e.Calculator = true;
    ApplyFieldDefaults(f, e);
    EXPECT_EQ(e.Field, "summa");
    EXPECT_FALSE(e.Calculator);
    EXPECT_EQ(e.Len, 12);
    EXPECT_EQ(e.Dec, 2);
    TObjInfo box;
    box.Type = "CHECKBOX";
    f.Type = "L";
    f.Len = 1;
    f.Dec = 0;
    ApplyFieldDefaults(f, box);
    // The column has a length of 1, but a check box takes no length from it.
    EXPECT_EQ(box.Len, 0);
}

TEST(FormDesignerButtons, TopsOfButtonsOnTheFormAndOnSheets) {
    // On the form panel below the title bar; on a sheet or in a Panel at the stored top, as the record editor.
    for (auto [stored, onForm, canvas] : {std::tuple{100, true, 125}, {100, false, 100}, {0, true, 25}}) {
        // The two functions undo each other. On the form a stored top of 100 is drawn at 125, 25
        // lower, and saved as 100 again; applying only one of them would move the button at each
        // load and save.
        EXPECT_EQ(BitBtnCanvasTop(stored, onForm), canvas);
        EXPECT_EQ(BitBtnStoredTop(canvas, onForm), stored);
    }
    // Onto a sheet and back keeps the place; a button above or left of the sheet's edge goes to that edge.
    const QPoint shift(1, 21);
    // The point (0, 10) would land at (-1, -11) and is held at (0, 0). Going back from there gives
    // (1, 21), so the round trip restores only positions that were not held at the edge.
    for (auto [from, onto, to] : {std::tuple{QPoint(40, 300), true, QPoint(39, 279)}, {QPoint(39, 279), false, QPoint(40, 300)},
                                  {QPoint(0, 10), true, QPoint(0, 0)}, {QPoint(0, 0), false, QPoint(1, 21)}})
        EXPECT_EQ(BitBtnMoved(from, onto, shift), to) << from.y() << " " << onto;
}

TEST(FormDesignerProperties, DialogOfEachKind) {
    // The type is matched without case, as the mixed spellings show. 1 to 4 tell the dialogs
    // apart, and 0 means that the type has none, as for DATEMONTH and an empty type.
    for (auto [type, dialog] : {std::pair{"Form", 1}, {"LIST", 1}, {"Panel", 1}, {"MaskEdit", 2}, {"COMBOEDIT", 2},
                                {"StringGrid", 2}, {"CheckBox", 2}, {"RadioGroup", 2}, {"ListBox", 2},
                                {"CHECKTREE", 2}, {"Label", 3}, {"LabelHtml", 3}, {"Bevel", 3}, {"Line", 3},
                                {"SystemDate", 3}, {"SystemKey", 3}, {"BitBtn", 4}, {"Image", 4}, {"RichView", 4},
                                {"DATEMONTH", 0}, {"", 0}})
        EXPECT_EQ(PropertyDialogOf(type), dialog) << type;
}

TEST(FormDesignerInputs, ButtonsOfTheDesignLook) {
    struct Case {
        const char* type;
        bool select;
        const char* mode;
        bool calculator, clear;
        TInputButton button;
        bool clearShown;
    };
    // For MaskEdit the mode counts only when the select button is switched on: "table" alone gives
    // no button, with it a lookup, and "file" or "directory" a folder. MaskEdit shows no clear
    // button even when one is set, while ComboEdit and ComboBox do. NumericEdit gets its drop-down
    // from the calculator.
    for (const Case& c : {Case{"MaskEdit", false, "table", false, false, TInputButton::None, false},
                          Case{"MASKEDIT", true, "Table", false, false, TInputButton::Lookup, false},
                          Case{"MaskEdit", true, "file", false, false, TInputButton::Folder, false},
                          Case{"MaskEdit", true, "directory", false, true, TInputButton::Folder, false},
                          Case{"SpinEdit", false, "", false, false, TInputButton::UpDown, false},
                          Case{"DateEdit", false, "", false, false, TInputButton::Calendar, false},
                          Case{"NumericEdit", false, "", false, false, TInputButton::None, false},
                          Case{"NumericEdit", false, "", true, false, TInputButton::DropDown, false},
                          Case{"ComboEdit", false, "", false, true, TInputButton::Lookup, true},
                          Case{"ComboBox", false, "", false, true, TInputButton::DropDown, true}}) {
        TObjInfo e;
        e.Type = c.type;
        e.ButtonSelect = c.select;
        e.ButtonMode = c.mode;
        e.Calculator = c.calculator;
        e.ButtonClear = c.clear;
        const TInputLook look = InputLook(e);
        EXPECT_EQ(look.Button, c.button) << c.type << " " << c.mode;
        EXPECT_EQ(look.Clear, c.clearShown) << c.type;
    }
}

TEST(FormDesignerSave, ItemsOfASaveAndRadioGroupsWithoutItems) {
    // The positions used below follow this text: the form is 0, LIST0 is 1, LIST1 is 2, the second
    // form entry is 3, L1 is 4, RG is 5 and GONE is 6.
    TArrObjInfo items = Read("Type=Form;\n"
                             "Type=List,Name=LIST0;\n"
                             "Type=List,Name=LIST1;\n"
                             "Type=Form,Height=99;\n"
                             "Type=Label,Name=L1,Parent=LIST1;\n"
                             "Type=RadioGroup,Name=RG,Parent=LIST0;\n"
                             "Type=Label,Name=GONE,Parent=LIST0;\n");
    TElementRegistry r;
    r.Reset(items);
    r.MarkDeleted(6);
    // The sheets in tab order (second first), one Form entry, a deleted control left out.
    const TArrObjInfo saved = SaveOrder(r, {2, 1});
    QStringList names;
    for (const TObjInfo& e : saved) names << e.Type + u':' + e.Name;
    // The closing ":" is an entry with neither type nor name at the end of the saved list, and the
    // comparison counts on it.
    EXPECT_EQ(names, (QStringList{"Form:", "List:LIST1", "List:LIST0", "Label:L1", "RadioGroup:RG", ":"}));
    // RG was read without items, so it is reported by name.
    EXPECT_EQ(TFormDesignModel::EmptyRadioGroups(saved), QStringList{"RG"});
    // Tabs in the list's order: the list's order as it stands.
    names.clear();
    for (const TObjInfo& e : SaveOrder(r, {1, 2})) names << e.Type + u':' + e.Name;
    EXPECT_EQ(names, (QStringList{"Form:", "List:LIST0", "List:LIST1", "Label:L1", "RadioGroup:RG", ":"}));
}

TEST(FieldPicker, MarksOnlyNewAndTheColumnOfALine) {
    TArrStrucDb fields;
    for (auto [name, caption] : {std::pair{"code", "Лицевой счет"}, {"flat", "Квартира"}, {"phone", "Телефон"}}) {
        TStrucDb f;
        f.Name = name;
        f.Caption = caption;
        fields << f;
    }
    // Says which columns already have a control on the form; here that is only "flat".
    const auto bound = [](const QString& c) { return c == u"flat"; };
    // The mark in front shows the state: "+" for a column already bound, "-" for one that is not.
    // With the last argument true the bound columns are left out, and the list is empty when all
    // are bound.
    EXPECT_EQ(fieldpicker::PickerLines(fields, bound, false),
              (QStringList{"- code / Лицевой счет", "+ flat / Квартира", "- phone / Телефон"}));
    EXPECT_EQ(fieldpicker::PickerLines(fields, bound, true),
              (QStringList{"- code / Лицевой счет", "- phone / Телефон"}));
    EXPECT_TRUE(fieldpicker::PickerLines(fields, [](const QString&) { return true; }, true).isEmpty());
    // The way back from a line to its column: the mark is dropped and the name ends before the
    // separating slash. A slash within the caption, "a/b", does no harm, spaces before the slash
    // are trimmed, and a line without a caption still gives its name.
    for (auto [line, column] : {std::pair{"- name / caption", "name"}, {"+ flat / a/b", "flat"}, {"- nocaption", "nocaption"},
                                {"-", ""}, {"- a_b  /", "a_b"}})
        EXPECT_EQ(fieldpicker::ColumnOfLine(line), column) << line;
}

TEST(CaptionList, LinesKeepTheirCarriageReturnsAndCancelGivesTheInputBack) {
    // The text is split at line feeds only, so a carriage return stays at the end of its line. A
    // final line feed adds no empty line, and an empty text gives no lines at all.
    EXPECT_EQ(TFormCaptionList::ListLines("A\r\nB"), (QStringList{"A\r", "B"}));
    EXPECT_EQ(TFormCaptionList::ListLines("A\nB\n"), (QStringList{"A", "B"}));
    EXPECT_EQ(TFormCaptionList::ListLines(""), QStringList{});
    // Each line is closed by a line feed, the last one included, so a text that had none at its
    // end gains one.
    EXPECT_EQ(TFormCaptionList::LinesResult({"A\r", "B"}), "A\r\nB\n");

    // Through the memo: "A" CR LF "B" comes back as "A" CR LF "B" LF on Ok, unchanged on Cancel.
    for (bool ok : {true, false}) {
        // Scheduled before Execute because that call does not return until the dialog closes. The
        // timer fires inside the dialog's own event loop, where the dialog is the active modal
        // widget, and closes it.
        QTimer::singleShot(0, [ok] {
            auto* d = qobject_cast<TFormCaptionList*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(Control<QPlainTextEdit>(d, "Memo")->blockCount(), 2);
            EXPECT_EQ(Control<QLabel>(d, "LineCount")->text(), "Line 2");
            if (ok) d->accept();
            else d->reject();
        });
        QString result;
        EXPECT_EQ(TFormCaptionList::Execute("A\r\nB", "t", result), ok);
        // On Cancel the result is filled as well, with the input as it was, so the return value is
        // what tells the two outcomes apart.
        EXPECT_EQ(result, ok ? "A\r\nB\n" : "A\r\nB");
    }
}

}  // namespace
