// The record editor's rules that need no window: element kinds, edit masks, editable fields, new keys, the spin
// range, the button-edit text, the caption, the script variables and error texts, and the save statements.
#include "windows/edit_model.h"

#include "platform/sql.h"

#include <gtest/gtest.h>

#include <QLineEdit>

using namespace editor;

namespace {

// A unique key's refusal as a save receives it.
QString Refused(const char* serverText) { return sql::ServerErrorText(sql::kDuplicateKeyCode, QString::fromUtf8(serverText)); }

// Sets the kind and the name and leaves every other member at its TObjInfo default, so a test
// assigns just the members its rule depends on. Pass a name where the rule looks at it, as the
// "date" case of the enabling test does.
TObjInfo Element(const QString& type, const QString& name = "E1") {
    TObjInfo e;
    e.Type = type;
    e.Name = name;
    return e;
}

TEST(EditorModel, KindConversionsOfTheDescription) {
    // The mask by itself turns a mask edit into a month field; no other member is set here.
    TObjInfo month = Element("MaskEdit");
    month.EditMask = "yyyy-mm";
    NormalizeElementKind(month);
    EXPECT_EQ(month.Type, "DATEMONTH");

    // The kind is written in lower case on purpose: the result must be upper case whatever the
    // form's text used, since the other rules are tested with upper-case kinds. ButtonSelect then
    // makes a COMBOEDIT of the mask edit.
    TObjInfo pick = Element("maskedit");
    pick.ButtonSelect = true;
    NormalizeElementKind(pick);
    EXPECT_EQ(pick.Type, "COMBOEDIT");

    // A mask with no special meaning leaves the kind alone apart from its letter case.
    TObjInfo plain = Element("MaskEdit");
    plain.EditMask = "000";
    NormalizeElementKind(plain);
    EXPECT_EQ(plain.Type, "MASKEDIT");

    // With no Sprav of its own, a combo box takes the name in Table as its Sprav.
    TObjInfo combo = Element("ComboBox");
    combo.Table = "streets";
    NormalizeElementKind(combo);
    EXPECT_EQ(combo.Type, "COMBOBOX");
    EXPECT_EQ(combo.Sprav, "streets");

    // Table is a fallback only: a Sprav that is already given is kept and not overwritten by
    // "streets".
    TObjInfo own = Element("ComboBox");
    own.Sprav = "org";
    own.Table = "streets";
    NormalizeElementKind(own);
    EXPECT_EQ(own.Sprav, "org");
}

// Stored masks as the form designer writes them, their Qt form, and what a typed text saves.
TEST(EditorModel, EditMasksBecomeQtInputMasks) {
    // A stored mask has up to three parts: the mask, a flag and the blank character. Flag 0 drops
    // the literals from the saved value; without the flag they are kept, and without a blank
    // character "_" is used. The digit signs swap meaning: a stored 0 is a required digit, which
    // Qt writes 9, and a stored 9 is an optional one, which Qt writes 0. So "!99999;1; " becomes
    // "00000; ", with the leading "!" gone and a space as the blank.
    struct Case {
        const char* stored;
        const char* qt;
        bool keepLiterals;
    } cases[] = {
        {"", "", true},
        {"000-000-000 00;1;_", "999-999-999 99;_", true},
        {"00.00.0000;0;_", "99.99.9999;_", false},
        {"!99999;1; ", "00000; ", true},
        {">LL<llll", ">AA<aaaa;_", true},
        {"AAaa", "NNnn;_", true},
        {"CCcc", "XXxx;_", true},
        {"#999", "#000;_", true},
        {"\\N\\X 00", "\\N\\X 99;_", true},      // a literal that is a Qt mask character keeps its backslash
        {"No:0", "\\No:9;_", true},              // so does one written without a backslash
        {"(000)_000", "(999) 999;_", true},      // "_" writes a blank
        {"><LL", "!AA;_", true},
    };
    for (const Case& c : cases) {
        const TQtMask m = EditMaskToQt(QString::fromUtf8(c.stored));
        EXPECT_EQ(m.Mask, QString::fromUtf8(c.qt)) << c.stored;
        EXPECT_EQ(m.SaveLiterals, c.keepLiterals) << c.stored;
        if (!m.Mask.isEmpty()) {
            QLineEdit edit;
            edit.setInputMask(m.Mask);  // Qt accepts it
            // Only the text before the first ";" of Qt's mask is compared, so the blank character
            // plays no part in this check.
            EXPECT_TRUE(m.Mask.startsWith(edit.inputMask().section(u';', 0, 0))) << c.stored;
        }
    }
}

// MaskedValue works from displayText(), which holds literals and blanks as shown on screen, and
// the mask's SaveLiterals decides what remains. Both are needed: the text alone does not tell
// whether the dashes belong to the value.
TEST(EditorModel, MaskedValueKeepsOrDropsLiterals) {
    QLineEdit edit;
    const TQtMask snils = EditMaskToQt("000-000-000 00;1;_");
    edit.setInputMask(snils.Mask);
    edit.setText("12345678901");
    // Eleven bare digits fill the mask's places, and flag 1 keeps the dashes and the space in the
    // value.
    EXPECT_EQ(MaskedValue(edit.displayText(), snils), "123-456-789 01");
    const TQtMask date = EditMaskToQt("00.00.0000;0;_");
    edit.setInputMask(date.Mask);
    edit.setText("01022024");
    // The box shows 01.02.2024, but flag 0 takes the points out again.
    EXPECT_EQ(MaskedValue(edit.displayText(), date), "01022024");
    edit.clear();
    // A cleared box still displays its blanks and points; they must give an empty value, not a
    // text of underscores.
    EXPECT_EQ(MaskedValue(edit.displayText(), date), "");
}

// Which elements may be edited: the Write right, the element's Enabled key, documents of closed months and the
// "date" of a document, AllowEdit.
TEST(EditorModel, FieldEditableAndElementEnabled) {
    // The reference table has an empty second member and is never held back by a closed month. The
    // two documents differ in the last member alone: 1 is AllowEdit, which lifts the month's lock.
    TEditorTable ref{"ref", "", "", 11, 0};
    TEditorTable doc{"doc", "accounts", "", 11, 0};
    TEditorTable docAll{"doc", "accounts", "", 11, 1};
    TObjInfo sum = Element("NUMERICEDIT", "sum");
    // OnlyCurrentDateDoc is what ties an element to the month's lock: in the same closed document
    // sum stays editable and sumLocked does not.
    TObjInfo sumLocked = sum;
    sumLocked.OnlyCurrentDateDoc = true;
    // This element carries the same flag as sumLocked, yet in an open document sumLocked is
    // editable and the date is not.
    TObjInfo date = Element("DATEEDIT", "date");
    date.OnlyCurrentDateDoc = true;
    TObjInfo off = Element("MASKEDIT", "comment");
    off.Enabled = false;
    // The last two columns are separate answers. FieldEditable looks at the table, the lock, the
    // element and its binding; ElementEnabled also needs the Write right and the element's Enabled
    // key. Hence the last two rows are editable but not enabled. An unbound element escapes the
    // lock even in a closed document.
    struct Case {
        const char* what;
        bool write;
        TEditorTable table;
        bool locked;
        TObjInfo e;
        bool bound;
        bool editable;
        bool enabled;
    } cases[] = {
        {"a reference table", true, ref, true, sumLocked, true, true, true},
        {"an open document", true, doc, false, sumLocked, true, true, true},
        {"a closed document, current month only", true, doc, true, sumLocked, true, false, false},
        {"a closed document, any month", true, doc, true, sum, true, true, true},
        {"the date of an open document", true, doc, false, date, true, false, false},
        {"an unbound element of a closed document", true, doc, true, sumLocked, false, true, true},
        {"AllowEdit", true, docAll, true, sumLocked, true, true, true},
        {"no Write right", false, ref, false, sum, true, true, false},
        {"Enabled off", true, ref, false, off, true, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FieldEditable(c.table, c.locked, c.e, c.bound), c.editable) << c.what;
        EXPECT_EQ(ElementEnabled(c.write, c.table, c.locked, c.e, c.bound), c.enabled) << c.what;
    }
    // Months are compared as yyyymm: a document of an earlier month is locked, one of the working
    // month or a later month is not.
    EXPECT_TRUE(DocumentDateLocked("202402", "202403"));
    EXPECT_FALSE(DocumentDateLocked("202403", "202403"));
    EXPECT_FALSE(DocumentDateLocked("202404", "202403"));
}

TEST(EditorModel, NextCodeStatementsAndValues) {
    EXPECT_EQ(NextCodeSql("accounts", "id"), "SELECT max(`id`) as `MaxValue` FROM `accounts`");
    // Codes are padded texts, so the maximum is taken over numbers: compared as text, "9" would
    // come after "10". The numeric id needs no cast.
    EXPECT_EQ(NextCodeSql("accounts", "code"),
              "SELECT max(cast(`code` as unsigned)) as `MaxValue` FROM `accounts`");
    // The maximum plus one, 42, is filled on the left to ten characters with the fill character.
    EXPECT_EQ(NextCodeValue(41, "code", 10, "0"), "0000000042");
    // Without a fill character the code is padded with blanks.
    EXPECT_EQ(NextCodeValue(41, "code", 5, ""), "   42");
    EXPECT_EQ(NextCodeValue(99999, "code", 3, "0"), "100000");  // a longer number is not cut
    // The id is never padded, although a length and a fill are passed.
    EXPECT_EQ(NextCodeValue(41, "id", 10, "0"), "42");
    EXPECT_EQ(NextCodeValue(0, "code", 4, "0"), "0001");
}

TEST(EditorModel, SpinEditRange) {
    // An unsigned column of length 3 takes three nines, 0 to 999; a signed one gives a place to
    // the sign, -99 to 99. A signed length of 1 would leave no digit, so it falls back to 0 to
    // 99999, as lengths 0 and 11 do. Nine nines is the longest run of nines that fits a 32-bit
    // int.
    struct Case {
        int len;
        bool isUnsigned;
        int min, max;
    } cases[] = {
        {3, true, 0, 999},   {3, false, -99, 99}, {11, true, 0, 99999}, {11, false, 0, 99999},
        {1, false, 0, 99999}, {0, true, 0, 99999}, {9, true, 0, 999999999}, {10, false, -999999999, 999999999},
    };
    for (const Case& c : cases) {
        const TSpinRange r = SpinRange(c.len, c.isUnsigned);
        EXPECT_EQ(r.Min, c.min) << c.len << c.isUnsigned;
        EXPECT_EQ(r.Max, c.max) << c.len << c.isUnsigned;
    }
}

TEST(EditorModel, ButtonEditTextFromTheReferenceRow) {
    const QMap<QString, QString> house{{"street", "ул. Лесная"}, {"home", "12"}, {"home_alpha", "а"}};
    // A column the row does not have gives an empty text, which the "unknown" case relies on.
    auto column = [&](const QString& c) { return house.value(c); };
    // Column names in the list are replaced by the row's values and the separators between them
    // are kept: street, a blank, 12 and the letter directly after it.
    EXPECT_EQ(ComboEditText("street; ;home;home_alpha", column), "ул. Лесная 12а");
    EXPECT_EQ(ComboEditText("street;, д.;home;-;home_alpha;", column), "ул. Лесная, д.12-а");
    // An empty separator between two columns still puts one blank between their values.
    EXPECT_EQ(ComboEditText("street;;home", column), "ул. Лесная 12");
    EXPECT_EQ(ComboEditText("unknown", column), "");
}

TEST(EditorModel, CaptionByTableAndMode) {
    const QMap<QString, QString> row{{"last_name", "Федоров"}, {"first_name", "Иван"}, {"middle_name", "Петрович"},
                                     {"street", "ул. Лесная"}, {"home", "1"},         {"home_alpha", ""},
                                     {"name", "Участок 1"}};
    auto column = [&](const QString& c) { return row.value(c); };
    // The row also has a street and a name; the table's alias decides which columns make up the
    // title.
    EXPECT_EQ(EditorCaption("Лицевые счета", TRecordMode::Edit, "accounts", "Новая", column, false),
              "Лицевые счета Федоров Иван Петрович");
    // The house has an empty home_alpha, and the title must not end in a stray blank because of
    // it.
    EXPECT_EQ(EditorCaption("Дома", TRecordMode::Edit, "houses", "Новая", column, false), "Дома ул. Лесная 1");
    EXPECT_EQ(EditorCaption("Участки", TRecordMode::Edit, "sector", "Новая", column, true), "Участки Участок 1");
    // The row does hold a name, but with the last argument false and no columns special to this
    // table the title stays as the form's caption.
    EXPECT_EQ(EditorCaption("Оплата", TRecordMode::Edit, "pay", "Новая", column, false), "Оплата");
    // A new or copied record gets the word for "new" even though the row is filled, so a copy is
    // not taken for its source.
    EXPECT_EQ(EditorCaption("Лицевые счета", TRecordMode::New, "accounts", "Новая", column, false), "Лицевые счета Новая");
    EXPECT_EQ(EditorCaption("Лицевые счета", TRecordMode::Copy, "accounts", "Новая", column, false), "Лицевые счета Новая");
}

// Every caller's letter as the window it calls reads it, and the letters no caller writes: refused, never taken
// as another mode. A letter a window writes with LetterOf reads back as its mode.
TEST(EditorModel, EachWindowReadsItsCallersLetters) {
    using R = TModeReader;
    using M = TRecordMode;
    // The reader is passed because one letter means different things: "k" runs a report in the
    // record editor but edits in the other two. An unknown letter, an empty one or a longer text
    // such as "ne" gives no mode at all, and "ne" is not cut down to "n".
    const struct {
        const char* caller;
        R reader;
        const char* letter;
        std::optional<M> mode;
    } cases[] = {
        {"list window: new, copy, edit", R::RecordEditor, "n", M::New},
        {"", R::RecordEditor, "c", M::Copy},
        {"", R::RecordEditor, "e", M::Edit},
        {"report command, launcher: the report dialog", R::RecordEditor, "k", M::ReportRun},
        {"list window: service and tariff editors", R::Editor, "n", M::New},
        {"", R::Editor, "c", M::Copy},
        {"", R::Editor, "e", M::Edit},
        {"table designer's Forms page: edit a form", R::Editor, "k", M::Edit},
        {"enumeration editor, administration window: their default", R::Editor, "k", M::Edit},
        {"either case", R::Editor, "N", M::New},
        {"meter list: new meter", R::MeterParams, "n", M::New},
        {"meter list: edit meter", R::MeterParams, "k", M::Edit},
        {"no caller writes these", R::MeterParams, "e", std::nullopt},
        {"", R::MeterParams, "c", std::nullopt},
        {"", R::RecordEditor, "x", std::nullopt},
        {"", R::RecordEditor, "", std::nullopt},
        {"", R::Editor, "ne", std::nullopt},
        {"", R::Editor, "l", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ModeOfLetter(c.reader, c.letter), c.mode) << c.caller << " " << c.letter;
    // The round trip uses the record editor's reader, the one whose letters cover all four modes.
    for (M m : {M::New, M::Copy, M::Edit, M::ReportRun}) EXPECT_EQ(ModeOfLetter(R::RecordEditor, LetterOf(m)), m);
    // A call without a letter takes the window's own default.
    EXPECT_EQ(ModeOfCall(R::Editor, {}, "k"), M::Edit);
    // A letter given in the call wins over the window's default "k".
    EXPECT_EQ(ModeOfCall(R::Editor, {{"Mode", "c"}}, "k"), M::Copy);
}

TEST(EditorModel, ElementVariablesAndScriptErrorTexts) {
    ::Value v;
    // The answer says whether the kind has a start value, and v receives it: 1 for a number, an
    // empty text, the month passed in for "D", false for a logical.
    ASSERT_TRUE(ElementVariableStart("N", "202403", v));
    EXPECT_EQ(v.Kind(), ValueKind::Integer);
    EXPECT_EQ(v.ToNumber(), 1);
    ASSERT_TRUE(ElementVariableStart("C", "202403", v));
    EXPECT_EQ(v.ToText(), "");
    ASSERT_TRUE(ElementVariableStart("D", "202403", v));
    EXPECT_EQ(v.ToText(), "202403");
    ASSERT_TRUE(ElementVariableStart("L", "202403", v));
    EXPECT_FALSE(v.ToLogical());
    // A date with time and an element without a kind have no start value.
    EXPECT_FALSE(ElementVariableStart("DT", "202403", v));
    EXPECT_FALSE(ElementVariableStart("", "202403", v));

    EXPECT_EQ(EventContext(TEditEvent::Change, "SUM"), "event \"OnChange\", field \"SUM\"");
    EXPECT_EQ(CompileErrorText(TEditEvent::Enter, "SUM", "bad"), "Compile Error, event \"OnEnter\", field \"SUM\"!!!\rbad");
    EXPECT_EQ(RuntimeErrorText(TEditEvent::Activate, "SUM", "x"),
              "Runtime error, event \"OnActivate\", field \"SUM\"!!!\rx");
    // The click event's name stands without quotes here, unlike OnActivate above; the texts are
    // compared to the letter, and a bare carriage return parts the heading from the detail.
    EXPECT_EQ(RuntimeErrorText(TEditEvent::Click, "SUM", "x"), "Runtime error, event OnClick, field \"SUM\"!!!\rx");
}

TEST(EditorModel, GoldenInsertAndUpdate) {
    // Each value is a column, an element and its text. The insert names its parameters after the
    // column (:code), the update after the element (:CODE), so the keys looked up in Params below
    // differ in the same way.
    const std::vector<TWrittenValue> values{{"code", "CODE", "0000000042"}, {"last_name", "LAST_NAME", "Орлов"}};
    const TSaveStatement ins = InsertStatement("accounts", "", values, "2024-03-05 10:20:30", 7);
    EXPECT_EQ(ins.Lines.join('\n'),
              "insert into `accounts` (\n`code`,\n`last_name`,\n`date_ins`, `author`) \n values (\n:code,\n"
              ":last_name,\n\"2024-03-05 10:20:30\",\n7\n )");
    EXPECT_EQ(ins.Params.value("code").toString(), "0000000042");
    EXPECT_EQ(ins.JournalInfo, "code=0000000042;last_name=Орлов");

    const TSaveStatement child =
        InsertStatement("pay", "5", {{"sum", "SUM", "100.5"}}, "2024-03-05 10:20:30", 1);
    EXPECT_EQ(child.Lines.join('\n'),
              "insert into `pay` (\n`idowner`,\n`sum`,\n`date_ins`, `author`) \n values (\n5,\n:sum,\n"
              "\"2024-03-05 10:20:30\",\n1\n )");

    const TSaveStatement upd = UpdateStatement("accounts", values, "2024-03-05 10:20:30", 7, 12);
    EXPECT_EQ(upd.Lines.join('\n'),
              "UPDATE `accounts` SET \n`code`=:CODE,\n`last_name`=:LAST_NAME,\n`date_upd`='2024-03-05 10:20:30',\n"
              "`author`=7\nwhere `id`=12");
    EXPECT_EQ(upd.Params.value("LAST_NAME").toString(), "Орлов");
    // The journal text uses column names in both statements, whatever the parameters are called.
    EXPECT_EQ(upd.JournalInfo, "code=0000000042;last_name=Орлов");
}

TEST(EditorModel, NumberTexts) {
    // Characters that are not part of a number are dropped and the rest joined; when nothing is
    // left the text is "0".
    EXPECT_EQ(NumberText("12a3"), "123");
    EXPECT_EQ(NumberText("-45"), "-45");
    EXPECT_EQ(NumberText("abc"), "0");
    // A number beyond a 32-bit int also becomes "0" and is not cut to fewer digits.
    EXPECT_EQ(NumberText("99999999999"), "0");
    EXPECT_EQ(NumericValueText(1234.5), "1234.5");
    // The sum is 0.30000000000000004 as a double; the text must not show that tail.
    EXPECT_EQ(NumericValueText(0.1 + 0.2), "0.3");
    EXPECT_EQ(NumericValueText(-2), "-2");
}

}  // namespace

TEST(EditorModel, ButtonEditGlyphKindsAndCalculatorLines) {
    // In "table" mode the button's name picks the kind in either letter case, and an empty or
    // unknown name gives 1. In the other modes listed the button is ignored and the kind is 6:
    // "find" is 7 for a table but 6 for a file.
    const struct {
        const char* mode;
        const char* button;
        int kind;
    } glyphs[] = {{"table", "accept", 4},  {"table", "Calendar", 3}, {"table", "dropdown", 2}, {"table", "find", 7},
                  {"table", "folder", 6},  {"table", "reject", 5},   {"table", "search", 8},   {"table", "", 1},
                  {"table", "other", 1},   {"", "calendar", 6},      {"file", "find", 6},      {"directory", "", 6}};
    for (const auto& g : glyphs) EXPECT_EQ(ButtonEditGlyphKind(g.mode, g.button), g.kind) << g.mode << " " << g.button;

    double v = 0;
    QString error;
    EXPECT_TRUE(CalculatorValue("(100+20)*3/4", &v, &error));
    EXPECT_DOUBLE_EQ(v, 90);
    // A closing "=" is accepted and does not count as part of the expression.
    EXPECT_TRUE(CalculatorValue("-2.5=", &v, &error));
    EXPECT_DOUBLE_EQ(v, -2.5);
    // A known value is set first, to show at the end that a failed calculation leaves the caller's
    // number untouched.
    v = 7;
    EXPECT_FALSE(CalculatorValue("", &v, &error));
    // An expression that works out to a text is a failure too, like an empty line, a division by
    // zero or an unfinished one.
    EXPECT_FALSE(CalculatorValue("\"text\"", &v, &error));
    EXPECT_FALSE(CalculatorValue("1/0", &v, &error));
    EXPECT_FALSE(CalculatorValue("2*", &v, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(v, 7);
}

// What a save may not write: a needed element left empty in each kind's own sense of empty, a negative number where
// the column or the form asks for none; and the words of a refused unique key.
TEST(EditorModel, RefusedValuesAndDuplicateKeys) {
    // Empty depends on the kind: blanks for a text, 0 for a picked row or a number, 0000-00-00 for
    // a date, and it is refused only when Need is set. The sign is a separate rule: -10 is refused
    // on an unsigned column even with Need 0, while 0 passes there.
    struct Case {
        const char* name;
        const char* type;
        const char* fieldType;
        int need;
        bool isUnsigned;
        const char* value;
        bool refused;
    } cases[] = {
        {"empty text", "MASKEDIT", "C", 1, false, "", true},
        {"blanks", "MASKEDIT", "C", 1, false, "  ", true},
        {"a text", "MASKEDIT", "C", 1, false, "Иванов", false},
        {"not needed", "MASKEDIT", "C", 0, false, "", false},
        {"no house picked", "COMBOEDIT", "N", 1, true, "0", true},
        {"a house", "COMBOEDIT", "N", 1, true, "12", false},
        {"house number 0", "SPINEDIT", "N", 1, true, "0", true},
        {"no date", "DATEEDIT", "D", 1, false, "0000-00-00", true},
        {"a date", "DATEEDIT", "D", 1, false, "2026-03-01", false},
        {"a negative area", "NUMERICEDIT", "N", 0, true, "-10", true},
        {"a zero area", "NUMERICEDIT", "N", 0, true, "0", false},
        {"a negative on a signed column", "NUMERICEDIT", "N", 0, false, "-10", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TObjInfo e;
        e.Type = QString::fromUtf8(c.type);
        e.FieldType = QString::fromUtf8(c.fieldType);
        e.Need = c.need;
        e.Unsigned = c.isUnsigned;
        if (e.Type == u"COMBOEDIT") e.Sprav = QStringLiteral("houses");
        // ValueRefusal returns the words of the refusal, so an empty text means the value is
        // accepted.
        EXPECT_EQ(!ValueRefusal(e, QString::fromUtf8(c.value), QStringLiteral("Поле")).isEmpty(), c.refused);
    }

    // CODE has a label and is called by the label's caption without its colon; INN has none and is
    // called by its column.
    TArrObjInfo items(3);
    items[0].Type = QStringLiteral("LABEL");
    items[0].Name = QStringLiteral("L_CODE");
    items[0].Caption = QStringLiteral("Лицевой счет:");
    items[1].Type = QStringLiteral("MASKEDIT");
    items[1].Name = QStringLiteral("CODE");
    items[1].Field = QStringLiteral("code");
    items[2].Type = QStringLiteral("MASKEDIT");
    items[2].Name = QStringLiteral("INN");
    items[2].Field = QStringLiteral("inn");
    EXPECT_EQ(ElementCaption(items, 1), QStringLiteral("Лицевой счет"));
    EXPECT_EQ(ElementCaption(items, 2), QStringLiteral("inn"));
    // The written values are passed as well, so that a key whose name matches no column can still
    // be traced to an element by the refused value.
    const std::vector<TWrittenValue> written{{"code", "CODE", "0000000002"}, {"inn", "INN", "7701"}};
    EXPECT_EQ(DuplicateKeyText(Refused("Duplicate entry '0000000002' for key 'code'"), items, written),
              QStringLiteral("Лицевой счет 0000000002 уже есть"));
    // The key's name as newer servers give it, with its table.
    EXPECT_EQ(DuplicateKeyText(Refused("Duplicate entry '0000000002' for key 'accounts.code'"), items, written),
              QStringLiteral("Лицевой счет 0000000002 уже есть"));
    // A key of another name: the element that wrote the value.
    EXPECT_EQ(DuplicateKeyText(Refused("Duplicate entry '7701' for key 'inn_unique'"), items, written),
              QStringLiteral("inn 7701 уже есть"));
    // Neither the key nor the value leads to an element, so the message speaks of a record in
    // general.
    EXPECT_EQ(DuplicateKeyText(Refused("Duplicate entry 'x' for key 'other'"), items, written), QStringLiteral("Запись x уже есть"));
    // Another error code gives an empty text, which tells the caller that this was not a duplicate
    // key.
    EXPECT_TRUE(DuplicateKeyText(sql::ServerErrorText(1406, "Data too long for column 'code' at row 1"), items, written).isEmpty());
}
