// The dialog and form-field built-ins: messages through the message recorder, choosers through the chooser
// recorder, form fields on the headless edit form.
#include "script_fixture.h"
#include "script/builtins_files.h"
#include "script/editor_form.h"
#include "support/fake_editor_form.h"
#include "support/recorders.h"

#include "common/file_dialogs.h"
#include "common/files_helpers.h"
#include "platform/tdatetime.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// A whole day as a script value, used where a control is expected to give back a date and not its
// text.
Value Date(int y, int m, int d) { return Value::Date(tdt::EncodeDate(y, m, d)); }

// The text shown is also the result of the function. Without a second argument the box is Custom
// and the type stands behind the value. With 1 or 2 the box becomes Information or Error and a
// string appears bare, while numbers, logicals and dates keep their type. Numbers are rounded to
// two decimals with spaces between thousands. A date with a fraction counts as DateTime, a
// fraction on day zero as Time.
TEST(DialogBuiltins, ShowMessageTextsAndBoxes) {
    const struct {
        const char* script;
        const char* text;
        std::optional<MsgDlgType> box;  // none: nothing shown
    } cases[] = {
        {"RETURN SHOWMESSAGE(.T.)", "Yes (Logical)", MsgDlgType::Custom},
        {"RETURN SHOWMESSAGE(1 > 2, 1)", "No (Logical)", MsgDlgType::Information},
        {"RETURN SHOWMESSAGE(\"x\")", "x (String)", MsgDlgType::Custom},
        {"RETURN SHOWMESSAGE(\"x\", 1)", "x", MsgDlgType::Information},
        {"RETURN СООБЩЕНИЕ(\"x\", 2)", "x", MsgDlgType::Error},
        {"RETURN SHOWMESSAGE(\"x\", 3)", "x", std::nullopt},
        {"RETURN SHOWMESSAGE(1234567.891)", "1 234 567.89 (Number)", MsgDlgType::Custom},
        {"RETURN SHOWMESSAGE(-0.5, 1)", "-0.50 (Number)", MsgDlgType::Information},
        {"RETURN SHOWMESSAGE(LEN(\"abc\"))", "3.00 (Number)", MsgDlgType::Custom},
        {"RETURN SHOWMESSAGE({29.02.2024})", "29.02.2024 (Date)", MsgDlgType::Custom},
        {"RETURN SHOWMESSAGE({29.02.2024} + 0.75)", "29.02.2024 18:00:00 (DateTime)", MsgDlgType::Custom},
        {"RETURN SHOWMESSAGE(T, 1)", "12:30:00 (Time)", MsgDlgType::Information},
        {"RETURN SHOWMESSAGE(E, 1)", "Not defined", MsgDlgType::Information},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        // A new runner per row starts with an empty recorder, so the box counts below concern this
        // script alone.
        ScriptRunner r;
        // A bare time of day and an undefined value are put in as variables, under upper-case
        // names, so that a script can simply refer to T and E.
        r.vars.SetValue("T", Value::Date(tdt::EncodeTime(12, 30, 0)), 1, QString());
        r.vars.SetValue("E", Value(), 1, QString());
        EXPECT_EQ(r.Run(QString::fromUtf8(c.script)), Value(QString::fromUtf8(c.text)));
        // Kind 3 displays nothing but still returns the text. The loop moves on here, because
        // there is no box whose kind and text could be compared.
        if (!c.box) {
            EXPECT_TRUE(r.rec.boxes.empty());
            continue;
        }
        ASSERT_EQ(r.rec.boxes.size(), 1u);
        EXPECT_EQ(r.rec.boxes[0].kind, *c.box);
        EXPECT_EQ(r.rec.boxes[0].text, QString::fromUtf8(c.text));
    }
}

// The answers are used up in order, one per question. Just mrYes becomes true; the third question
// finds the list empty.
TEST(DialogBuiltins, DialogueAsksYesOrNo) {
    ScriptRunner r;
    r.rec.answers = {mrYes, mrNo};
    EXPECT_EQ(r.Run("RETURN DIALOGUE(\"Go on?\")"), Value(true));
    EXPECT_EQ(r.Run("RETURN ASK(\"Again?\")"), Value(false));
    EXPECT_EQ(r.Run("RETURN ASK(\"Esc\")"), Value(false));  // no answer: the box is closed as Esc would
    // The closed box counts as shown too, so three boxes are recorded for two answers.
    ASSERT_EQ(r.rec.boxes.size(), 3u);
    EXPECT_EQ(r.rec.boxes[0].text, "Go on?");
    EXPECT_EQ(r.rec.boxes[0].kind, MsgDlgType::Confirmation);
}

// The sample script of the formula calculator's self-test, lines separated by carriage returns alone.
const char* const kCalculatorSelfTest =
    "a = 12\rDimension M2(2,3), M1(a)\rb = -(1+2)\rm1(1) = \"январь\"\rm1(2) = \"февраль\"\rm1(1+2) = \"март\"\r"
    "m2(1,1) = 11\rm2(1,2) = 12\rm2(1,3) = 13\r"
    "=сооб(m1(1) + \"*\" + m1(2) + \" \" + str(b+(m2(1,1)+m2(1,2)+m2(1,3))*2,3))\r* конец алгоритма";

// Traced by hand: b = -3, the three cells of m2 add up to 36, and -3 + 36 * 2 = 69. STR pads it to
// width 3, which with the literal blank gives two spaces before 69. The type follows the text
// because no box kind was passed. On the way the script covers an array sized by a variable, a
// computed index, names in mixed case, carriage returns as line ends and a closing comment line.
TEST(DialogBuiltins, CalculatorSelfTestShowsItsMessage) {
    ScriptRunner r;
    r.Run(QString::fromUtf8(kCalculatorSelfTest));
    EXPECT_EQ(r.rec.Texts(), QStringList{QString::fromUtf8("январь*февраль  69 (String)")});

    // The same text then goes through the command-line program, which shows that reading a script
    // from a file keeps the bare carriage returns working.
    QTemporaryDir dir;
    QFile f(dir.filePath("selftest.prg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kCalculatorSelfTest);
    // Closing writes out the buffered text. Without it the program started next could find an
    // empty or cut file.
    f.close();
    QProcess p;
    // BILLING_BIN_DIR is a string literal supplied by the build, joined to the program name at
    // compile time, so the program has to be built before the test runs.
    p.start(QStringLiteral(BILLING_BIN_DIR "/scriptrun"), {f.fileName()});
    ASSERT_TRUE(p.waitForFinished(30000));
    // Only the beginning is compared, so whatever the program prints after the message does not
    // matter.
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput())
                    .startsWith(QString::fromUtf8("message: январь*февраль  69 (String)\n")));
}

// Choosers start in a folder taken like any script path, with the filter of the extension list.
TEST(DialogBuiltins, ChoosersGoThroughTheDialogSeam) {
    QTemporaryDir dir;
    SetScriptWorkFolder(dir.path());
    // The expected folders are built from the cleaned path, in the form the requests are compared
    // in.
    const QString root = QDir::cleanPath(dir.path());
    ScopedFileDialogRecorder dialogs;
    // One answer per chooser, in the order of the calls. The empty one stands for a cancelled
    // dialog, and the script receives an empty text for it.
    dialogs.answers = {"/tmp/book.xls", "", "/tmp/pic.png", "/tmp/out.rtf", "/tmp/folder"};
    ScriptRunner r;
    EXPECT_EQ(r.Run("RETURN GETFILE(\"xls;xlsx\", \"sub\", \"Pick a workbook\")"), Value("/tmp/book.xls"));
    EXPECT_EQ(r.Run("RETURN SELECTFILE()"), Value(""));
    EXPECT_EQ(r.Run("RETURN GETPICT()"), Value("/tmp/pic.png"));
    EXPECT_EQ(r.Run("RETURN PUTFILE(\"rtf\", \"/tmp\")"), Value("/tmp/out.rtf"));
    EXPECT_EQ(r.Run("RETURN GETDIR(\"d\", \"Folder\")"), Value("/tmp/folder"));
    // The work folder is reset before the first ASSERT below, since a fatal failure would leave
    // the test and skip a reset placed at its end.
    SetScriptWorkFolder(QString());
    ASSERT_EQ(dialogs.requests.size(), 5u);
    const FileDialogRequest& open = dialogs.requests[0];
    EXPECT_EQ(open.Kind, FileDialogKind::Open);
    // Each extension becomes a filter entry of its own, and the first one is also the default
    // extension.
    EXPECT_EQ(open.Filter, "xls (*.xls);;xlsx (*.xlsx)");
    EXPECT_EQ(open.DefaultExt, "xls");
    EXPECT_EQ(open.Folder, root + "/sub");
    EXPECT_EQ(open.Caption, "Pick a workbook");
    // Without arguments the chooser offers all files and leaves the starting folder open; it does
    // not fall back to the work folder.
    EXPECT_EQ(dialogs.requests[1].Filter, "All files (*)");
    EXPECT_EQ(dialogs.requests[1].Folder, "");
    EXPECT_EQ(dialogs.requests[2].Kind, FileDialogKind::OpenPicture);
    EXPECT_TRUE(dialogs.requests[2].Filter.contains("*.png"));
    EXPECT_EQ(dialogs.requests[3].Kind, FileDialogKind::Save);
    EXPECT_EQ(dialogs.requests[3].Filter, "rtf (*.rtf)");
    // An absolute folder is passed on as it is, while "sub" and "d" are placed below the work
    // folder.
    EXPECT_EQ(dialogs.requests[3].Folder, "/tmp");
    EXPECT_EQ(dialogs.requests[4].Kind, FileDialogKind::Folder);
    EXPECT_EQ(dialogs.requests[4].Folder, root + "/d");
    EXPECT_EQ(dialogs.requests[4].Caption, "Folder");
}

// ---- form fields ----

// A form with one control of every kind; names say the kind.
struct FormRunner : ScriptRunner {
    // Scripts reach this form through a pointer held for the analyzer, so it lives in the runner
    // itself and tests can inspect it after a run.
    TFakeEditorForm form;
    FormRunner() {
        form.Add("Edit1", TControlKind::TextEdit);
        form.Add("Edit2", TControlKind::TextEdit);
        form.Add("Date1", TControlKind::DateEdit);
        form.Add("BtnEdit", TControlKind::ButtonEdit);
        form.Add("Button", TControlKind::Button);
        form.Add("Label", TControlKind::Label);
        form.Add("Num", TControlKind::NumericEdit);
        form.Add("Spin", TControlKind::SpinEdit);
        form.Add("Check", TControlKind::CheckBox);
        // Add returns the new control by reference, so its contents can be filled in on the same
        // line.
        form.Add("Combo", TControlKind::ComboBox).items = {"a", "b", "c"};
        form.Add("ListBox1", TControlKind::ListBox).items = {"a", "b", "c"};
        form.Add("Radio", TControlKind::RadioGroup);
        form.Add("Lookup", TControlKind::LookupCombo);
        // The text of the page control is the name of its active page, which GETFIELD gives for
        // the name "pages".
        form.Add("RzPageControl1", TControlKind::PageControl).text = "TabSheet2";
        form.Add("TabSheet2", TControlKind::TabSheet);
        form.Add("DateCheck", TControlKind::FrameDateCheck);
        form.Add("Month", TControlKind::FrameMonth);
        form.Add("Period", TControlKind::FrameDate);
        // Ready-made lists by field name: without a key GETFIELD gives the "id" list, with "Name"
        // the other one.
        form.Add("Tree", TControlKind::FrameFileCheckTree).checkedRecords = {{"id", "1,2,"}, {"name", "a,b,"}};
        // Registered last, when the form has its controls. A plain ScriptRunner skips this step
        // and so has no form.
        SetScriptEditor(an, &form);
    }
};

// SETFIELD(control, property, value) then GETFIELD(control, property [, key]); SETFIELD always gives false.
TEST(FormFieldBuiltins, SetThenGetByKindAndProperty) {
    // A property that a kind of control does not take is ignored by SETFIELD, and GETFIELD answers
    // with a neutral value of the property's type: 0 for a position, an empty text for a font
    // name, false otherwise. A combo or list box gives the index, or the item text with the key
    // "text": index 2 is "c". A lookup drops the fraction toward zero, so 17.9 becomes 17 and
    // "-4.5" becomes -4. A period set to one date holds it at both ends.
    const struct {
        const char* control;
        const char* property;
        const char* value;  // script expression; null: no SETFIELD
        const char* key;    // third argument of GETFIELD; null: left out
        Value expected;
    } cases[] = {
        {"Edit1", "Value", "\"abc\"", nullptr, Value("abc")},
        {"Date1", "value", "\"01.02.2024\"", nullptr, Value("01.02.2024")},
        {"BtnEdit", "value", "\"x\"", nullptr, Value("x")},
        {"Button", "value", "\"OK\"", nullptr, Value("OK")},
        {"Label", "value", "\"Caption\"", nullptr, Value("Caption")},
        {"Num", "value", "12.5", nullptr, Value(12.5)},
        {"Spin", "value", "\"7\"", nullptr, Value(7.0)},
        {"Check", "value", ".T.", nullptr, Value(true)},
        {"Combo", "value", "1", nullptr, Value(1)},
        {"Combo", "value", "2", "text", Value("c")},
        {"ListBox1", "value", "1", nullptr, Value(1)},
        {"ListBox1", "value", "1", "TEXT", Value("b")},
        {"ListBox1", "value", "1", "id", Value(1)},
        {"Radio", "value", "2", nullptr, Value(2)},
        {"Lookup", "value", "17.9", nullptr, Value(17.0)},
        {"Lookup", "value", "\"-4.5\"", nullptr, Value(-4.0)},
        {"DateCheck", "value", "{01.03.2024}", nullptr, Date(2024, 3, 1)},
        {"Month", "value", "\"202403\"", nullptr, Value("202403")},
        {"Period", "value", "{05.03.2024}", nullptr, Value("05.03.2024 05.03.2024")},
        {"pages", "value", nullptr, nullptr, Value("TabSheet2")},
        {"PAGES", "value", nullptr, nullptr, Value("TabSheet2")},
        {"Tree", "value", nullptr, nullptr, Value("1,2,")},
        {"Tree", "value", nullptr, "Name", Value("a,b,")},
        {"TabSheet2", "value", "1", nullptr, Value(false)},
        {"Edit1", "top", "15", nullptr, Value(15)},
        {"Check", "left", "\"20\"", nullptr, Value(20)},
        {"DateCheck", "top", "9", nullptr, Value(9)},
        {"Month", "top", "5", nullptr, Value(0)},
        {"Radio", "left", "5", nullptr, Value(0)},
        {"Edit1", "enabled", ".F.", nullptr, Value(false)},
        {"Edit1", "enabled", nullptr, nullptr, Value(true)},
        {"Radio", "enabled", nullptr, nullptr, Value(false)},
        {"Check", "visible", ".F.", nullptr, Value(false)},
        {"Label", "visible", nullptr, nullptr, Value(true)},
        {"Edit1", "font.name", "\"Arial\"", nullptr, Value("Arial")},
        {"Month", "font.name", "\"Arial\"", nullptr, Value("")},
        {"Combo", "FONT.SIZE", "12", nullptr, Value(12)},
        {"Button", "font.color", "255", nullptr, Value(255)},
        {"Label", "font.style.bold", ".T.", nullptr, Value(true)},
        {"Label", "font.style.italic", nullptr, nullptr, Value(false)},
        {"Radio", "font.style.bold", ".T.", nullptr, Value(false)},
        {"Edit1", "colour", "1", nullptr, Value(false)},
        {"Nothing", "value", "1", nullptr, Value(false)},
    };
    for (const auto& c : cases) {
        // Rows without a value still assign S, so the check at the end of the loop holds for both
        // sorts of row.
        const QString set = c.value ? QStringLiteral("s = SETFIELD(\"%1\", \"%2\", %3)\n")
                                          .arg(QLatin1String(c.control), QLatin1String(c.property),
                                               QLatin1String(c.value))
                                    : QStringLiteral("s = .F.\n");
        const QString get = c.key ? QStringLiteral("RETURN GETFIELD(\"%1\", \"%2\", \"%3\")")
                                        .arg(QLatin1String(c.control), QLatin1String(c.property),
                                             QLatin1String(c.key))
                                  : QStringLiteral("RETURN GETFIELD(\"%1\", \"%2\")")
                                        .arg(QLatin1String(c.control), QLatin1String(c.property));
        SCOPED_TRACE((set + get).toStdString());
        // A new form for each row. The row that disables Edit1 would otherwise spoil the next one,
        // which expects it enabled.
        FormRunner r;
        EXPECT_EQ(r.Run(set + get), c.expected);
        EXPECT_EQ(r.vars.GetValue(r.vars.IndexOf("S", QString(), 1)), Value(false));
    }
}

// Looks at the controls directly, because GETFIELD gives neutral values for unsupported properties
// and so cannot show whether a control was really left alone.
TEST(FormFieldBuiltins, WhatTheControlsHoldAfterSetField) {
    FormRunner r;
    // Starts with two styles set, so that adding bold and removing underline must leave italic
    // untouched.
    r.form.Fake("Edit2")->fontStyle = fsItalic | fsUnderline;
    // One script with many statements: a case-insensitive control name, an unknown property and a
    // call without a property are among them, and none of them may stop the later ones.
    r.Run("SETFIELD(\"edit2\", \"font.style.bold\", .T.)\nSETFIELD(\"Edit2\", \"font.style.underline\", .F.)\n"
          "SETFIELD(\"TabSheet2\", \"enabled\", .F.)\nSETFIELD(\"TabSheet2\", \"visible\", .F.)\n"
          "SETFIELD(\"Radio\", \"visible\", .F.)\nSETFIELD(\"Month\", \"top\", 40)\n"
          "SETFIELD(\"Edit1\", \"unknown\", \"x\")\nSETFIELD(\"Edit1\")\n"
          "SETFIELD(\"Period\", \"value\", {05.03.2024})");
    EXPECT_EQ(r.form.Fake("Edit2")->fontStyle, fsBold | fsItalic);  // the other styles are kept
    EXPECT_FALSE(r.form.Fake("TabSheet2")->enabled);
    EXPECT_FALSE(r.form.Fake("TabSheet2")->visible);
    EXPECT_TRUE(r.form.Fake("Radio")->visible);  // radio groups are not among the kinds it lists
    // Position is not taken by a month frame, so the 40 is dropped and the initial 0 stays.
    EXPECT_EQ(r.form.Fake("Month")->top, 0);
    EXPECT_EQ(r.form.Fake("Edit1")->text, "");
    EXPECT_EQ(r.form.Fake("Period")->date1, tdt::EncodeDate(2024, 3, 5));  // a period of a single day
    EXPECT_EQ(r.form.Fake("Period")->date2, tdt::EncodeDate(2024, 3, 5));
}

// The focus is a single state of the form, so the script asks after each move and the answers are
// compared afterwards.
TEST(FormFieldBuiltins, FocusMovesOnlyToControlsThatTakeIt) {
    FormRunner r;
    // Disabled before the script runs, so the second SETFIELD has to leave the focus on Edit1.
    r.form.Fake("Edit2")->enabled = false;
    r.Run("SETFIELD(\"Edit1\", \"focus\")\na = GETFIELD(\"Edit1\", \"focus\")\n"
          "SETFIELD(\"Edit2\", \"focus\")\nb = GETFIELD(\"Edit1\", \"focus\")\n"
          "SETFIELD(\"Combo\", \"focus\")\nc = GETFIELD(\"Combo\", \"focus\")\n"
          "SETFIELD(\"DateCheck\", \"focus\")\nd = GETFIELD(\"DateCheck\", \"focus\")\ne = GETFIELD(\"Edit1\", \"focus\")");
    // Names must be given in upper case here, as this lookup does not convert them.
    auto var = [&](const char* n) { return r.vars.GetValue(r.vars.IndexOf(n, QString(), 1)); };
    EXPECT_EQ(var("A"), Value(true));
    EXPECT_EQ(var("B"), Value(true));   // a disabled edit cannot take the focus
    EXPECT_EQ(var("C"), Value(false));  // combo boxes are not among the focus kinds
    EXPECT_EQ(var("D"), Value(true));
    // Moving the focus to DateCheck takes it away from Edit1, which held it through the two
    // refused moves.
    EXPECT_EQ(var("E"), Value(false));
}

// A text that is no number cannot become a numeric value or a combo index, and SETFIELD then ends
// the run instead of storing 0.
TEST(FormFieldBuiltins, ValuesThatCannotBeConvertedEndTheRun) {
    FormRunner r;
    EXPECT_FALSE(r.RunError("SETFIELD(\"Num\", \"value\", \"abc\")").isEmpty());
    EXPECT_FALSE(r.RunError("SETFIELD(\"Combo\", \"value\", \"x\")").isEmpty());
    // A control that does not take the property does not convert the value.
    EXPECT_EQ(r.RunError("SETFIELD(\"Month\", \"top\", \"abc\")"), "");
}

// Scripts written for a form can also run without one: the functions give false, 0 or an empty
// text, and the run does not end.
TEST(FormFieldBuiltins, WithoutAFormNothingHappens) {
    ScriptRunner r;
    EXPECT_EQ(r.Run("RETURN ISDIALOGUE()"), Value(false));
    EXPECT_EQ(r.Run("RETURN SETFIELD(\"Edit1\", \"value\", \"x\")"), Value(false));
    EXPECT_EQ(r.Run("RETURN GETFIELD(\"Edit1\", \"value\")"), Value(false));
    EXPECT_EQ(r.Run("RETURN GETFIELD(\"pages\", \"value\")"), Value(false));
    EXPECT_EQ(r.Run("RETURN INITLIST(\"ListBox1\", \"\", \"/tmp\")"), Value(0));
    EXPECT_EQ(r.Run("RETURN READLIST(\"ListBox1\")"), Value(""));
    // The counterpart with a form attached, so that ISDIALOGUE is seen giving both answers.
    FormRunner f;
    EXPECT_EQ(f.Run("RETURN ISDIALOGUE()"), Value(true));
}

// Names are filled in sorted, folders are left out and the mask ignores case, so a.TXT matches
// *.txt and the folder d.txt does not count.
TEST(FormFieldBuiltins, InitListFillsAListBoxWithFileNames) {
    QTemporaryDir dir;
    // The names cover a capital extension, a second extension and no extension at all. Opening for
    // writing is enough to create them, as their contents are not read.
    for (const char* name : {"b.txt", "a.TXT", "c.dat", "noext"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir(dir.path()).mkdir("d.txt");
    const QString folder = dir.path();
    FormRunner r;
    // The selection stands on the third row, which the list of two names filled in next no longer
    // has.
    r.form.Fake("ListBox1")->itemIndex = 2;
    EXPECT_EQ(r.Run(QStringLiteral("RETURN READLIST(\"ListBox1\")")), Value("a;b;c;"));
    EXPECT_EQ(r.Run(QStringLiteral("RETURN INITLIST(\"ListBox1\", \"*.txt\", \"%1\")").arg(folder)), Value(2));
    EXPECT_EQ(r.Run(QStringLiteral("RETURN READLIST(\"ListBox1\")")), Value("a.TXT;b.txt;"));
    // An empty mask and "*.*" both mean all files, including noext, which has no dot in its name.
    EXPECT_EQ(r.Run(QStringLiteral("RETURN INITLIST(\"ListBox1\", \"\", \"%1\")").arg(folder)), Value(4));
    EXPECT_EQ(r.Run(QStringLiteral("RETURN INITLIST(\"ListBox1\", \"*.*\", \"%1\")").arg(folder)), Value(4));
    // READLIST puts a semicolon after each name, the last one included, so a script splitting the
    // text gets an empty final part.
    EXPECT_EQ(r.Run(QStringLiteral("RETURN READLIST(\"ListBox1\")")), Value("a.TXT;b.txt;c.dat;noext;"));
    EXPECT_EQ(r.Run(QStringLiteral("RETURN INITLIST(\"ListBox1\", \"*.txt\", \"\")")), Value(0));
    // Just a list box is filled or read. The combo box holds a, b and c, and still the results are
    // 0 and an empty text.
    EXPECT_EQ(r.Run(QStringLiteral("RETURN INITLIST(\"Combo\", \"*.txt\", \"%1\")").arg(folder)), Value(0));
    EXPECT_EQ(r.Run(QStringLiteral("RETURN READLIST(\"Combo\")")), Value(""));
    r.form.Fake("ListBox1")->items.clear();
    EXPECT_EQ(r.Run(QStringLiteral("RETURN READLIST(\"ListBox1\")")), Value(""));
}

// Compares with a direct call of ColorByName instead of fixed numbers, so the palette may change
// without touching this test. Left-out arguments stand for "color" and 0, and the case of the
// names does not matter.
TEST(DialogBuiltins, ColorByName) {
    EXPECT_EQ(RunScriptText("RETURN COLOR(\"Cream\")"), Value(ColorByName("cream", "color", 0)));
    EXPECT_EQ(RunScriptText("RETURN ЦВЕТ(\"cream\", \"BACK\", 5)"), Value(ColorByName("cream", "back", 5)));
    EXPECT_EQ(RunScriptText("RETURN COLOR(\"#102030\")"), Value(ColorByName("#102030", "color", 0)));
}

}  // namespace
