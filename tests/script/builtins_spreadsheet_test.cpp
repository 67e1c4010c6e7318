// The spreadsheet built-ins: scripts that create, fill, format, save and reopen workbooks, checked with our
// reader and LibreOffice; the defaults of calls that address no workbook; the keyword tables; the lent workbook;
// file names.
#include "script_fixture.h"

#include "common/session_identity.h"
#include "common/files_helpers.h"
#include "common/shell_services.h"
#include "platform/tdatetime.h"
#include "platform/xlsx/workbook.h"
#include "script/builtins_spreadsheet.h"
#include "support/hostile_pictures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Gives the raw bytes of one part of a saved workbook, for checks on markup that the workbook
// reader does not show. A part that is not in the package gives an empty string, so a following
// Contains fails instead of the read. A check that some text is absent would pass on such an empty
// string, so pair it with a check that finds something.
std::string Part(const QString& file, const std::string& part) {
    xlsx::Package p;
    p.Open(file);
    return p.Exists(part) ? p.Read(part) : std::string();
}

bool Contains(const std::string& text, const char* piece) { return text.find(piece) != std::string::npos; }

// Each test gets its own folder and its own runner. Within a test the runner is kept from one Run
// to the next, so workbooks opened by one script, and variables such as n and m, can be used by a
// later one.
class SpreadsheetBuiltins : public ::testing::Test {
protected:
    // Declared before the runner, so it is destroyed after it: the folder is still there while the
    // runner and its workbooks go.
    QTemporaryDir dir;
    ScriptRunner r;
    QString Path(const QString& name) const { return dir.filePath(name); }
    // The script text with {dir} replaced by the test folder.
    QString Script(const char* text) const { return QString::fromUtf8(text).replace("{dir}", dir.path()); }
    // Gives what the script returns. Texts that are put together at run time, or that name no
    // folder, go to r.Run directly.
    Value Run(const char* text) { return r.Run(Script(text)); }
};

}  // namespace

TEST_F(SpreadsheetBuiltins, ScriptBuildsSavesAndReopensAWorkbook) {
    // The date is put into the runner as a variable before the script starts, so the script passes
    // a true date value to the cell rather than a text that looks like one.
    r.vars.SetValue("D", Value::Date(tdt::EncodeDate(2025, 12, 31)), 1, QString());
    // The setters take workbook, sheet, row and column, the last three counted from 0, then the
    // value. The optional arguments after it are the column width and the alignment: 30 and
    // "right" for A2. Row 27 and column 29 of sheet 1 are the cell AD28, since Z is column 25 and
    // AA is 26.
    Run("n = CREATEXLS(\"Начисления\", \"Итоги\")\n"
        "SETVALUECELLXLS(n, 0, 0, 0, \"Лицевой счёт  \")\n"
        "SETVALUECELLXLS(n, 0, 0, 1, 1234.5)\n"
        "SETVALUECELLXLS(n, 0, 0, 2, D)\n"
        "SETVALUECELLXLS(n, 0, 0, 3, .T.)\n"
        "SETVALUECELLXLS(n, 0, 1, 0, 7, 30, \"right\")\n"
        "SETFORMULACELLXLS(n, 0, 1, 1, \"=B1*2\")\n"
        "SETVALUECELLXLS(n, 1, 27, 29, \"AD28\")\n"
        "SAVEXLS(n, \"{dir}/out.xls\")\n"
        "m = OPENXLS(\"{dir}/out.xls\")");
    struct Case {
        const char* expression;
        Value expected;
    };
    // The script reads each cell back as text, whatever its kind: the number as "1234.5", the date
    // as day.month.year, the logical value as "TRUE". The two trailing spaces must survive the
    // file. The last row is an index too, so a sheet filled down to row 28 gives 27.
    const Case cases[] = {
        {"n", Value(0)},
        {"m", Value(1)},
        {"COUNTSHEETSXLS(m)", Value(2)},
        {"GETVALUECELLXLS(m, 0, 0, 0)", Value("Лицевой счёт  ")},
        {"GETVALUECELLXLS(m, 0, 0, 1)", Value("1234.5")},
        {"GETVALUECELLXLS(m, 0, 0, 2)", Value("31.12.2025")},
        {"GETVALUECELLXLS(m, 0, 0, 3)", Value("TRUE")},
        {"GETVALUECELLXLS(m, 1, 27, 29)", Value("AD28")},
        {"GETMAXROWXLS(m, 1)", Value(27)},
        {"GETWIDTHCOLUMNXLS(m, 0, 0)", Value(30)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.Run(QStringLiteral("RETURN ") + QString::fromUtf8(c.expression)), c.expected) << c.expression;

    // The .xls name was written as .xlsx; our reader sees every value with its kind.
    EXPECT_FALSE(QFile::exists(Path("out.xls")));
    // Opened past the script's own list, because GETVALUECELLXLS turns every value into text and
    // would hide a date or number that was stored as a string.
    auto book = xlsx::Workbook::Open(Path("out.xlsx"));
    ASSERT_EQ(book->SheetCount(), 2);
    EXPECT_EQ(book->Sheet(0)->Name(), "Начисления");
    EXPECT_EQ(book->Sheet(1)->Name(), "Итоги");
    xlsx::Worksheet* s = book->Sheet(0);
    EXPECT_EQ(s->Value("A1").kind, xlsx::CellKind::Text);
    EXPECT_EQ(s->Value("A1").text, "Лицевой счёт  ");
    EXPECT_EQ(s->Value("B1").kind, xlsx::CellKind::Number);
    EXPECT_EQ(s->Value("C1").kind, xlsx::CellKind::Date);
    // A date cell holds a day number, and it is the same number that EncodeDate gives, so the two
    // compare without conversion.
    EXPECT_EQ(s->Value("C1").number, tdt::EncodeDate(2025, 12, 31));
    EXPECT_EQ(s->Value("D1").kind, xlsx::CellKind::Boolean);
    EXPECT_EQ(s->Value("A2").number, 7);
    EXPECT_EQ(s->ColumnWidth(0), 30);
    EXPECT_EQ(s->Alignment(1, 0).horizontal, xlsx::HAlign::Right);
    // The script wrote "=B1*2"; the leading equals sign is dropped, as the formula is kept without
    // it.
    EXPECT_EQ(s->Value("B2").formula, "B1*2");
    EXPECT_EQ(book->Sheet(1)->Value("AD28").text, "AD28");
}

TEST_F(SpreadsheetBuiltins, LibreOfficeReadsWhatAScriptWrote) {
    if (!xlsx::LibreOfficeAvailable()) GTEST_SKIP() << "LibreOffice is not installed (scripts/setup installs it)";
    r.vars.SetValue("D", Value::Date(tdt::EncodeDate(2024, 2, 29)), 1, QString());
    Run("n = CREATEXLS(\"Лист\")\n"
        "SETVALUECELLXLS(n, 0, 0, 0, \"Текст, с запятой\")\n"
        "SETVALUECELLXLS(n, 0, 0, 1, 0.1)\n"
        "SETFORMATCELLXLS(n, 0, 0, 1, \"0.00\")\n"
        "SETVALUECELLXLS(n, 0, 0, 2, D)\n"
        "SETVALUECELLXLS(n, 0, 1, 0, 5)\n"
        "SETFORMULACELLXLS(n, 0, 1, 1, \"A2*3\")\n"
        "SETMERGECELLSXLS(n, 0, 2, 2, 0, 2)\n"
        "SETVALUECELLXLS(n, 0, 2, 0, \"Итого\")\n"
        "SAVEXLS(n, \"{dir}/lo.xlsx\")");
    // The numbers are filter options of LibreOffice: 44 and 34 are the character codes of the
    // comma and the double quote, 76 selects UTF-8, without which the Cyrillic text would not
    // compare.
    const QString csv = xlsx::ConvertWithLibreOffice(Path("lo.xlsx"),
                                                     QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
                                                     dir.path());
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 3);
    // The first field is quoted because it contains the separator. The value 0.1 comes out as
    // 0.10, which shows that the format "0.00" was applied and not just stored.
    EXPECT_EQ(lines[0].trimmed(), "\"Текст, с запятой\",0.10,29.02.2024");
    // The script stores no result for the formula itself, so 15 is A2 * 3 = 5 * 3 as LibreOffice
    // gives it. The row has no third cell, hence the empty last field.
    EXPECT_EQ(lines[1].trimmed(), "5,15,");
    // The merge covers the first three columns of row 2. Its text belongs to the first cell and
    // the other two export as empty fields.
    EXPECT_EQ(lines[2].trimmed(), "Итого,,");
}

// Every routine on a workbook the list does not hold (or a sheet the workbook does not have) does nothing and
// gives its default: true for the setters, false for the value and comment setters, 0 for numbers, "" for text.
TEST_F(SpreadsheetBuiltins, CallsOnAMissingWorkbookGiveTheirDefaults) {
    // Two workbooks of one sheet each, at indexes 0 and 1. In the calls below, 5 and -1 therefore
    // address no workbook, while 0 with sheet 1, 2, 3 or 9 addresses a workbook that lacks the
    // sheet.
    Run("CREATEXLS()\nCREATEXLS()");
    struct Case {
        const char* call;
        Value expected;
    };
    // The picture call gives true although none.png does not exist. With a workbook that is there,
    // a missing picture file ends the run, so the workbook has to be looked up before the file is
    // touched.
    const Case cases[] = {
        {"SETVALUECELLXLS(5, 0, 0, 0, 1)", Value(false)},
        {"SETVALUECELLXLS(0, 3, 0, 0, 1)", Value(false)},
        {"SETCOMMENTCELLXLS(5, 0, 0, 0, \"x\")", Value(false)},
        {"SETFONTCELLXLS(5, 0, 0, 0, \"Arial\")", Value(true)},
        {"SETBACKGROUNDROWXLS(0, 9, 0, 3)", Value(true)},
        {"SETWIDTHCOLUMNXLS(-1, 0, 0, 10)", Value(true)},
        {"SETMERGECELLSXLS(5, 0, 0, 1, 0, 1)", Value(true)},
        {"PAGESETUPSCALEXLS(5, 0, 80)", Value(true)},
        {"SETIMAGECELLXLS(5, 0, 0, 0, \"file\", \"none.png\")", Value(true)},
        {"SAVEXLS(5, \"{dir}/never.xlsx\")", Value(true)},
        {"ADDSHEETXLS(5, \"x\")", Value(0)},
        {"COUNTSHEETSXLS(5)", Value(0)},
        {"GETMAXROWXLS(0, 1)", Value(0)},
        {"GETHEIGHTROWXLS(5, 0, 0)", Value(0)},
        {"GETWIDTHCOLUMNXLS(5, 0, 0)", Value(0)},
        {"INSERTROWSXLS(5, 0, 0)", Value(0)},
        {"DELETEROWSXLS(5, 0, 5, 9)", Value(0)},
        {"DELETECOLUMNSXLS(0, 2, 1, 2)", Value(0)},
        {"GETVALUECELLXLS(5, 0, 0, 0)", Value("")},
        {"SHOWXLS(\"{dir}/none.xlsx\")", Value(false)},
        {"CONVERTEXCEL(\"{dir}/none.xlsx\", \"xls\")", Value(false)},
    };
    // The calls stand without RETURN: the run gives the value of the last expression.
    for (const Case& c : cases)
        EXPECT_EQ(r.Run(Script(c.call)), c.expected) << c.call;
    // SAVEXLS gave true for the missing workbook, so its result does not prove that a file was
    // written. This check does.
    EXPECT_FALSE(QFile::exists(Path("never.xlsx")));
    // None of the calls may add a workbook to the list, or the indexes a script already holds
    // would no longer match the order of its creations.
    EXPECT_EQ(ScriptWorkbookCount(r.an), 2);
}

TEST_F(SpreadsheetBuiltins, SheetsOfCreatedWorkbooks) {
    EXPECT_EQ(Run("RETURN CREATEXLS()"), Value(0));
    // Without names a workbook still gets one sheet, so sheet 0 can be addressed straight after
    // CREATEXLS().
    EXPECT_EQ(ScriptWorkbook(r.an, 0)->SheetCount(), 1);
    EXPECT_EQ(Run("RETURN CREATEXLS(\"Один\", \"Два\", \"Три\")"), Value(1));
    // Each name given to CREATEXLS makes one sheet, in the order of the arguments.
    xlsx::Workbook* book = ScriptWorkbook(r.an, 1);
    ASSERT_EQ(book->SheetCount(), 3);
    EXPECT_EQ(book->Sheet(0)->Name(), "Один");
    EXPECT_EQ(book->Sheet(2)->Name(), "Три");
    // ADDSHEETXLS gives the index of the new sheet, not the number of sheets: 3 for the fourth
    // one, after which the count is 4.
    EXPECT_EQ(Run("RETURN ADDSHEETXLS(1, \"Четыре\")"), Value(3));
    EXPECT_EQ(Run("RETURN COUNTSHEETSXLS(1)"), Value(4));
}

TEST_F(SpreadsheetBuiltins, FillPatternBorderRotationAndAlignmentKeywords) {
    Run("CREATEXLS()");
    // The sheet of the live workbook, not of a saved copy, so every Run below shows its effect
    // here at once.
    xlsx::Worksheet* s = ScriptWorkbook(r.an, 0)->Sheet(0);
    struct Case {
        const char* call;
        int row, column;
        const char* pattern;
    };
    // Without a keyword the fill is solid, and an unknown keyword such as "polka" falls back to
    // solid as well, whereas "none" is a keyword of its own. Letter case does not matter. For the
    // row and column calls the cell looked at, (4, 7) or (20, 9), was never written: it takes the
    // pattern of its row or column.
    const Case fills[] = {
        {"SETBACKGROUNDCELLXLS(0, 0, 0, 0, 12)", 0, 0, "solid"},
        {"SETBACKGROUNDCELLXLS(0, 0, 0, 1, 12, \"Gray25\")", 0, 1, "lightGray"},
        {"SETBACKGROUNDCELLXLS(0, 0, 0, 2, 12, \"polka\")", 0, 2, "solid"},
        {"SETBACKGROUNDCELLXLS(0, 0, 0, 3, 12, \"none\")", 0, 3, "none"},
        {"SETBACKGROUNDROWXLS(0, 0, 4, 12, \"lightup\")", 4, 7, "lightUp"},
        {"SETBACKGROUNDCOLUMNXLS(0, 0, 9, 12, \"grid\")", 20, 9, "lightGrid"},
    };
    for (const Case& c : fills) {
        EXPECT_EQ(r.Run(QString::fromUtf8(c.call)), Value(true)) << c.call;
        EXPECT_EQ(s->FillPattern(c.row, c.column), QString::fromUtf8(c.pattern)) << c.call;
    }

    // An alignment keyword outside its table leaves the alignment; a rotation keyword outside its table is 0.
    Run("SETHALIGNCELLXLS(0, 0, 1, 0, \"center\")\nSETHALIGNCELLXLS(0, 0, 1, 0, \"middle\")\n"
        "SETVALIGNCELLXLS(0, 0, 1, 0, \"TOP\")\nSETVALIGNCELLXLS(0, 0, 1, 0, \"up\")\n"
        "SETROTATIONCELLXLS(0, 0, 1, 0, \"up45\")\nSETWRAPCELLXLS(0, 0, 1, 0, .T.)");
    // The second call with "middle" changed nothing, because that word is no horizontal keyword. A
    // fallback to a default would have lost the centring.
    EXPECT_EQ(s->Alignment(1, 0).horizontal, xlsx::HAlign::Center);
    // "TOP" is accepted in capitals, and the unknown "up" after it leaves the alignment as it was.
    EXPECT_EQ(s->Alignment(1, 0).vertical, xlsx::VAlign::Top);
    EXPECT_EQ(s->Alignment(1, 0).rotation, 45);
    EXPECT_EQ(s->Alignment(1, 0).wrap, true);
    Run("SETROTATIONCELLXLS(0, 0, 1, 0, \"sideways\")");
    // Unlike the alignments, an unknown rotation keyword does reset the earlier 45. An unset
    // rotation and an explicit 0 both mean upright text, so either is accepted.
    EXPECT_EQ(s->Alignment(1, 0).rotation.value_or(0), 0);
    Run("SETROTATIONROWXLS(0, 0, 2, \"vertical\")\nSETVALUECELLXLS(0, 0, 2, 5, 1)");
    // 255 is not an angle but the file format's mark for letters stacked one under another. Cell
    // (2, 5) was written after the row was set, so it also shows that new cells take the rotation
    // of their row.
    EXPECT_EQ(s->Alignment(2, 5).rotation, 255);
}

TEST_F(SpreadsheetBuiltins, FontsAndColours) {
    // After the name and size come the colour, then bold, italic and underline. The colour
    // argument has two readings: a small number such as 10 is a palette index, a large one is a
    // colour value with red in the low byte. So 255 is red, and 16711680, which is 0xFF0000, is
    // blue.
    Run("CREATEXLS()\n"
        "SETFONTCELLXLS(0, 0, 0, 0, \"Times New Roman\", 14, 10, .T., .F., .T.)\n"
        "SETFONTCELLXLS(0, 0, 0, 1, \"Arial\", 9, 255)\n"           // a colour value, red in the low byte
        "SETFONTCELLXLS(0, 0, 0, 2, \"Arial\", 9, 16711680, .F., .T.)\n"  // blue
        "SETVALUECELLXLS(0, 0, 3, 3, \"старое\")\n"
        "SETFONTROWXLS(0, 0, 3, \"Courier New\", 11, 0, .T.)\n"
        "SETFONTCOLUMNXLS(0, 0, 6, \"Calibri\", 12)");
    xlsx::Worksheet* s = ScriptWorkbook(r.an, 0)->Sheet(0);
    const xlsx::FontSpec a = s->Font(0, 0);
    EXPECT_EQ(a.name, "Times New Roman");
    EXPECT_EQ(a.size, 14);
    EXPECT_EQ(a.color, 0xFF0000u);  // palette index 10
    EXPECT_EQ(a.bold, true);
    EXPECT_EQ(a.italic.value_or(false), false);
    EXPECT_EQ(a.underline, true);
    // The sheet keeps colours with red in the high byte, so the script's 255 (0x0000FF) must have
    // its bytes turned round to become 0xFF0000.
    EXPECT_EQ(s->Font(0, 1).color, 0xFF0000u);
    EXPECT_EQ(s->Font(0, 2).color, 0x0000FFu);
    EXPECT_EQ(s->Font(0, 2).italic, true);
    EXPECT_EQ(s->Font(3, 3).name, "Courier New");  // a cell the row already had
    EXPECT_EQ(s->Font(3, 3).bold, true);
    // These cells are written after the row and column fonts were set. Cell (3, 3) was there
    // before, so the two orders are checked separately.
    Run("SETVALUECELLXLS(0, 0, 3, 9, 1)\nSETVALUECELLXLS(0, 0, 40, 6, 1)");
    EXPECT_EQ(s->Font(3, 9).name, "Courier New");  // new cells take their row's or column's font
    EXPECT_EQ(s->Font(40, 6).name, "Calibri");
}

TEST_F(SpreadsheetBuiltins, NumberFormatsByTextAndByNumber) {
    // The codes with a quoted currency text stand in single quotes, so that the double quotes
    // inside them reach the format. The last argument may also be a number, which is then the id
    // of a built-in format, as 1 and 49 are here.
    Run("CREATEXLS()\n"
        "SETVALUECELLXLS(0, 0, 0, 0, 1.5)\nSETFORMATCELLXLS(0, 0, 0, 0, \"0.00\")\n"
        "SETVALUECELLXLS(0, 0, 0, 1, 2)\nSETFORMATCELLXLS(0, 0, 0, 1, '#,##0.000 \"руб.\"')\n"
        "SETVALUECELLXLS(0, 0, 0, 2, 3)\nSETFORMATCELLXLS(0, 0, 0, 2, '#,##0.000 \"руб.\"')\n"
        "SETVALUECELLXLS(0, 0, 0, 3, 4)\nSETFORMATCELLXLS(0, 0, 0, 3, \"\")\n"
        "SETFORMATROWXLS(0, 0, 5, 1)\nSETVALUECELLXLS(0, 0, 5, 0, 6)\n"
        "SETFORMATCOLUMNXLS(0, 0, 8, 49)\nSETVALUECELLXLS(0, 0, 9, 8, \"007\")\n"
        "SAVEXLS(0, \"{dir}/f.xlsx\")");
    auto book = xlsx::Workbook::Open(Path("f.xlsx"));
    xlsx::Worksheet* s = book->Sheet(0);
    EXPECT_EQ(s->NumberFormat(0, 0), "0.00");
    EXPECT_EQ(s->NumberFormat(0, 1), "#,##0.000 \"руб.\"");
    EXPECT_EQ(s->NumberFormat(0, 2), "#,##0.000 \"руб.\"");
    // An empty format code must not be stored as a format of its own. Both the name General and no
    // code at all stand for the default.
    EXPECT_TRUE(s->NumberFormat(0, 3) == "General" || s->NumberFormat(0, 3).isEmpty());
    // Built-in format 1 is the code "0" and format 49 is "@", the text format. Both were set on a
    // whole row or column before the cell was written, and the cell takes them over.
    EXPECT_EQ(s->NumberFormat(5, 0), "0");
    EXPECT_EQ(s->NumberFormat(9, 8), "@");
    // "0.00" is the built-in format 2; the new code is added once and both cells share it.
    const std::string styles = Part(Path("f.xlsx"), "xl/styles.xml");
    EXPECT_TRUE(Contains(styles, "numFmtId=\"2\""));
    std::size_t count = 0;
    // The space in the searched text matters: without it the enclosing numFmts element would be
    // counted too, and the result would be 2 instead of 1.
    for (std::size_t at = styles.find("<numFmt "); at != std::string::npos; at = styles.find("<numFmt ", at + 1))
        ++count;
    EXPECT_EQ(count, 1u);
}

TEST_F(SpreadsheetBuiltins, RowsColumnsMergesAndSizes) {
    // Column 0 holds the row's number and column 1 ten times that, so a value tells which row it
    // came from. The insert calls take the position and a count that is 1 when left out. The
    // delete calls take the first and the last index, both included: 5 to 9 is five rows, 0 to 0
    // is one column.
    Run("CREATEXLS()\n"
        "FOR I = 0 TO 9\n  SETVALUECELLXLS(0, 0, I, 0, I)\n  SETVALUECELLXLS(0, 0, I, 1, I * 10)\nENDFOR\n"
        "a = INSERTROWSXLS(0, 0, 2)\n"          // one row before row 2
        "b = INSERTROWSXLS(0, 0, 0, 3)\n"       // three before row 0
        "c = DELETEROWSXLS(0, 0, 5, 9)\n"
        "d = INSERTCOLUMNSXLS(0, 0, 0, 2)\n"
        "e = DELETECOLUMNSXLS(0, 0, 0, 0)\n"
        "SETHEIGHTROWXLS(0, 0, 1, 30)\nSETWIDTHCOLUMNXLS(0, 0, 2, 25)\n"
        "SETMERGECELLSXLS(0, 0, 20, 21, 3, 0)");
    struct Case {
        const char* expression;
        Value expected;
    };
    // The variables hold what each call reported, which is the number of rows or columns added or
    // removed. After all moves the last value, 9, stands in row 8, and that is the maximum row.
    const Case cases[] = {
        {"a", Value(1)}, {"b", Value(3)}, {"c", Value(5)}, {"d", Value(2)}, {"e", Value(1)},
        {"GETHEIGHTROWXLS(0, 0, 1)", Value(30)}, {"GETWIDTHCOLUMNXLS(0, 0, 2)", Value(25)},
        {"GETMAXROWXLS(0, 0)", Value(8)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.Run(QStringLiteral("RETURN ") + QString::fromUtf8(c.expression)), c.expected) << c.expression;
    xlsx::Worksheet* s = ScriptWorkbook(r.an, 0)->Sheet(0);
    // Rows 0..9 moved to 3, 4 and 6..13; deleting 5..9 took the values 2..5, and 6..9 moved up to rows 5..8.
    // The two columns moved right by two and back by one.
    EXPECT_EQ(s->Value(3, 1).number, 0);
    EXPECT_EQ(s->Value(4, 1).number, 1);
    EXPECT_EQ(s->Value(5, 1).number, 6);
    EXPECT_EQ(s->Value(5, 2).number, 60);
    EXPECT_EQ(s->Value(8, 2).number, 90);
    // Rows put in before row 0 come without values, so the old content must not remain there as a
    // copy.
    EXPECT_EQ(s->Value(0, 1).kind, xlsx::CellKind::Empty);
    // The merge was given with its columns the wrong way round, 3 and then 0. It is stored in
    // order, as columns 0 to 3.
    ASSERT_EQ(s->Merges().size(), 1u);
    const xlsx::Range m = s->Merges()[0];
    EXPECT_EQ(m.firstRow, 20);
    EXPECT_EQ(m.lastRow, 21);
    EXPECT_EQ(m.firstColumn, 0);
    EXPECT_EQ(m.lastColumn, 3);
    // The range to unmerge is the single cell (21, 1) inside the area of rows 20 to 21 and columns
    // 0 to 3. Touching the area is enough to remove all of it.
    Run("SETUNMERGECELLSXLS(0, 0, 21, 21, 1, 1)");
    EXPECT_TRUE(s->Merges().empty());
}

TEST_F(SpreadsheetBuiltins, PageSetupReachesTheSheet) {
    // The three margins are left, right and top, in this order. The header is set twice: the
    // second call gives a left text alone and must leave the centre text of the first one in
    // place.
    Run("CREATEXLS(\"Отчёт\")\n"
        "PAGESETUPORIENTATIONXLS(0, 0, \"Landscape\")\n"
        "PAGESETUPMARGINXLS(0, 0, 0.5, 0.25, 1)\n"
        "PAGESETUPHEADERMARGINXLS(0, 0, 0.375)\n"
        "PAGESETUPHEADERXLS(0, 0, \"Слева\", \"Центр\")\n"
        "PAGESETUPHEADERXLS(0, 0, \"Новое слева\")\n"
        "PAGESETUPFOOTERXLS(0, 0, \"\", \"\", \"Стр. &P\")\n"
        "PAGESETUPPRINTTITLEROWSXLS(0, 0, 0, 1)\n"
        "PAGESETUPFREEZEXLS(0, 0, 2, 1)\n"
        "PAGESETUPPRINTGRIDXLS(0, 0, .T.)\n"
        "PAGESETUPPRINTROWCOLLABELSXLS(0, 0, .T.)\n"
        "PAGESETUPCENTERHORIZONTALLYXLS(0, 0, .T.)\n"
        "PAGESETUPSTARTPAGENUMXLS(0, 0, 3)\n"
        "PAGESETUPPAGEBREAKPREVIEWXLS(0, 0, .F.)\n"
        "SAVEXLS(0, \"{dir}/p.xlsx\")");
    auto book = xlsx::Workbook::Open(Path("p.xlsx"));
    EXPECT_EQ(book->Sheet(0)->HeaderFooterText(false), "&LНовое слева&CЦентр");
    // The empty left and centre texts leave no &L or &C mark behind. The &P is passed through
    // unchanged, as it is the file format's own code for the page number.
    EXPECT_EQ(book->Sheet(0)->HeaderFooterText(true), "&RСтр. &P");
    // Rows 0 to 1 of the script become $1:$2, as names in the file count rows from 1. The sheet
    // name is put in quotes.
    EXPECT_EQ(book->DefinedName("_xlnm.Print_Titles", 0), "'Отчёт'!$1:$2");
    const std::string xml = Part(Path("p.xlsx"), "xl/worksheets/sheet1.xml");
    // Attributes are searched as plain text, so a match does not tell which element it belongs to.
    for (const char* piece : {"orientation=\"landscape\"", "left=\"0.5\"", "right=\"0.25\"", "top=\"1\"",
                              "header=\"0.375\"", "gridLines=\"1\"", "headings=\"1\"", "horizontalCentered=\"1\"",
                              "firstPageNumber=\"3\"", "state=\"frozen\"", "showZeros=\"0\""})
        EXPECT_TRUE(Contains(xml, piece)) << piece;
    EXPECT_FALSE(Contains(xml, "blackAndWhite"));
}

TEST_F(SpreadsheetBuiltins, PrintScaleIsCappedAndHundredMeansUnscaled) {
    struct Case {
        int percent;
        const char* expected;
    };
    // 150 is cut to 100, while 80 is kept. In every case the earlier fit-to-width must be switched
    // off, because a sheet in fit-to-page mode does not use its scale.
    const Case cases[] = {{150, "scale=\"100\""}, {100, "scale=\"100\""}, {80, "scale=\"80\""}};
    for (const Case& c : cases) {
        // A fresh runner for each case, so that the new workbook has index 0 as the script text
        // assumes, and no settings carry over.
        ScriptRunner run;
        const QString file = Path(QStringLiteral("s%1.xlsx").arg(c.percent));
        run.Run(QStringLiteral("CREATEXLS()\nPAGESETUPFITPAGESWIDTHXLS(0, 0, 1)\nPAGESETUPSCALEXLS(0, 0, %1)\n"
                               "SAVEXLS(0, \"%2\")")
                    .arg(c.percent)
                    .arg(file));
        const std::string xml = Part(file, "xl/worksheets/sheet1.xml");
        EXPECT_TRUE(Contains(xml, c.expected)) << c.percent;
        EXPECT_TRUE(Contains(xml, "fitToPage=\"0\"")) << c.percent;
    }
}

TEST_F(SpreadsheetBuiltins, CommentsPicturesAndLinks) {
    QImage image(6, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(Path("logo.png")));
    // The picture call with "clipboard" must not stop the run: the value, the link and the save
    // come after it, and the checks below depend on them.
    Run("CREATEXLS()\n"
        "SETCOMMENTCELLXLS(0, 0, 1, 1, \"Проверено\", \"Кассир\", \"\", 120, 60)\n"
        "SETIMAGECELLXLS(0, 0, 3, 0, \"File\", \"{dir}/logo.png\", .T.)\n"
        "SETIMAGECELLXLS(0, 0, 3, 2, \"clipboard\", \"\")\n"
        "SETVALUECELLXLS(0, 0, 0, 0, \"сайт\")\n"
        "SETHYPERLINKCELLXLS(0, 0, 0, 0, \"https://example.org/\", \"url\")\n"
        "SAVEXLS(0, \"{dir}/c.xlsx\")");
    auto book = xlsx::Workbook::Open(Path("c.xlsx"));
    EXPECT_EQ(book->Sheet(0)->Comment(1, 1), "Проверено");
    EXPECT_EQ(book->Sheet(0)->Hyperlink(0, 0), "https://example.org/");
    xlsx::Package p;
    p.Open(Path("c.xlsx"));
    // The package has to declare the png content type, or a spreadsheet program would not accept
    // the picture part.
    EXPECT_TRUE(Contains(Part(Path("c.xlsx"), "[Content_Types].xml"), "png"));
    // A picture file that is not there ends the run with the reader's error.
    EXPECT_FALSE(r.RunError(Script("SETIMAGECELLXLS(0, 0, 0, 0, \"file\", \"{dir}/none.png\")")).isEmpty());
}

namespace {

// A workbook written part by part, so that its sheets' markup is exactly as given: shared strings, a date style,
// and the sheets' XML.
void WriteRawWorkbook(const QString& path, const std::vector<std::string>& sheets) {
    // Each element of the sheets argument goes unescaped between the worksheet tags, so it must be
    // well-formed markup that belongs there. The list of parts, the sheet list and the relations
    // grow together in the loop and are closed and written after it.
    const std::string ns = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    xlsx::Package p;
    std::string types = R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/><Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)";
    std::string book = R"(<?xml version="1.0" encoding="UTF-8"?><workbook )" + ns + " xmlns:r=\"" + rel + "\"><sheets>";
    // The styles and shared strings use the ids rS and rT, which cannot collide with the rId1,
    // rId2 and so on given to the sheets.
    std::string rels = R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rS" Type=")" +
                       rel + R"(/styles" Target="styles.xml"/><Relationship Id="rT" Type=")" + rel +
                       R"(/sharedStrings" Target="sharedStrings.xml"/>)";
    for (size_t k = 0; k < sheets.size(); ++k) {
        const std::string n = std::to_string(k + 1);
        types += "<Override PartName=\"/xl/worksheets/sheet" + n +
                 ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
        // Names and ids count from 1 while k counts from 0, so it is the second sheet, index 1 for
        // a script, that is hidden.
        book += "<sheet name=\"Лист " + n + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"" +
                (k == 1 ? " state=\"hidden\"" : "") + "/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
        p.Write("xl/worksheets/sheet" + n + ".xml", R"(<?xml version="1.0" encoding="UTF-8"?><worksheet )" + ns + ">" + sheets[k] + "</worksheet>");
    }
    p.Write("[Content_Types].xml", types + "</Types>");
    p.Write("_rels/.rels", R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type=")" +
                               rel + R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)");
    p.Write("xl/workbook.xml", book + "</sheets></workbook>");
    p.Write("xl/_rels/workbook.xml.rels", rels + "</Relationships>");
    // Two cell styles: 0 is the general one, and 1 carries built-in number format 14, a date. A
    // cell marked s="1" is therefore read as a date.
    p.Write("xl/styles.xml", R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet )" + ns +
                                 R"(><fonts count="1"><font/></fonts><fills count="1"><fill/></fills><borders count="1"><border/></borders><cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14" applyNumberFormat="1"/></cellXfs></styleSheet>)");
    // String 0 is plain and string 1 consists of two rich-text runs, which a reader has to join to
    // "Ул. Мира".
    p.Write("xl/sharedStrings.xml", R"(<?xml version="1.0" encoding="UTF-8"?><sst )" + ns +
                                        R"(><si><t>Лицевой счёт</t></si><si><r><t>Ул. </t></r><r><t>Мира</t></r></si></sst>)");
    p.Save(path);
}

// What a script reads of a workbook through every routine that only reads, over a grid a little larger than its
// cells: the sheets, each sheet's last row, every cell's text, the columns' widths and the rows' heights.
QStringList ScriptReads(ScriptRunner& r, int book, int sheets, int rows, int columns) {
    QStringList out;
    // Every result is stored behind the expression that gave it, so a difference between two lists
    // names the call that caused it.
    auto run = [&](const QString& expression) {
        out << expression + " = " + r.Run(QStringLiteral("RETURN ") + expression).ToText();
    };
    run(QStringLiteral("COUNTSHEETSXLS(%1)").arg(book));
    // For 4 sheets of 7 rows and 7 columns this makes 1 + 4 * (1 + 7 * 8 + 7) = 257 entries. The
    // order depends on the arguments alone, so two lists can be compared entry by entry.
    for (int s = 0; s < sheets; ++s) {
        run(QStringLiteral("GETMAXROWXLS(%1, %2)").arg(book).arg(s));
        for (int row = 0; row < rows; ++row) {
            run(QStringLiteral("GETHEIGHTROWXLS(%1, %2, %3)").arg(book).arg(s).arg(row));
            for (int column = 0; column < columns; ++column)
                run(QStringLiteral("GETVALUECELLXLS(%1, %2, %3, %4)").arg(book).arg(s).arg(row).arg(column));
        }
        for (int column = 0; column < columns; ++column)
            run(QStringLiteral("GETWIDTHCOLUMNXLS(%1, %2, %3)").arg(book).arg(s).arg(column));
    }
    return out;
}

}  // namespace

// OPENXLS reads a workbook in the program's reader; what every reading routine gives of it is what it gives of
// the same workbook opened whole in the program (a lent workbook, as a report lends one): values of each kind,
// shared and rich texts, formulas, dates, rows and cells without numbers, a row given twice (its last height
// counts), column ranges that overlap or give no width, the sheet's own defaults, a hidden sheet, and a sheet
// whose markup is not of the plain form the reader takes in pieces. A routine that changes the workbook opens it
// whole: what it wrote is saved with what it did not touch.
TEST_F(SpreadsheetBuiltins, AWorkbookOpenedByAScriptReadsAsTheWholeWorkbookDoes) {
    // In the first sheet column 2 lies in two width ranges, row 4 appears twice, and the last row
    // has no number and follows on as row 5. The third sheet has sheetData and row tags inside XML
    // comments, which must not be taken for real ones. The fourth has no rows at all.
    const std::vector<std::string> plain = {
        R"(<sheetFormatPr defaultRowHeight="13.5" defaultColWidth="11.7"/><cols><col min="1" max="2" width="21.25" customWidth="1"/><col min="2" max="4" width="40"/><col min="5" max="5" style="1"/></cols><sheetData>)"
        R"(<row r="1" ht="30.5" customHeight="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" s="1"><v>45291</v></c><c r="D1" t="b"><v>1</v></c></row>)"
        R"(<row r="2"><c t="str"><f>A1&amp;"!"</f><v>Лицевой счёт!</v></c><c><v>0.1</v></c><c t="inlineStr"><is><t>строка</t></is></c><c t="e"><v>#DIV/0!</v></c></row>)"
        R"(<row r="4" ht="44"><c r="B4"><v>-12.5</v></c></row><row r="4"><c r="C4"><v>7</v></c></row><row ht="18"><c r="F5"><v>1e+20</v></c></row>)"
        R"(</sheetData>)",
        R"(<sheetData><row r="3" ht="9.75"><c r="B3"><v>3</v></c></row></sheetData>)",
        R"(<!-- <sheetData> --><cols><col min="3" max="3" width="5.5"/></cols><sheetData><row r="1" ht="20"><c><v>1</v></c></row><!-- </row> --><row r="2"><c r="B2" t="s"><v>0</v></c></row></sheetData>)",
        R"(<sheetData/>)"};
    WriteRawWorkbook(Path("sized.xlsx"), plain);
    // The furthest cell is F5, at row 4 and column 5. The grid goes beyond it on both sides, so
    // reads outside the used area are compared too.
    constexpr int kRows = 7, kColumns = 7;

    auto lent = xlsx::Workbook::Open(Path("sized.xlsx"));
    // The lent workbook takes entry 0, which is why the same file opened by the script gets index
    // 1.
    AttachWorkbook(r.an, lent.get());
    ASSERT_EQ(Run("RETURN OPENXLS(\"{dir}/sized.xlsx\")"), Value(1));
    const QStringList whole = ScriptReads(r, 0, 4, kRows, kColumns);
    QStringList read = ScriptReads(r, 1, 4, kRows, kColumns);
    ASSERT_EQ(read.size(), whole.size());
    // The lists differ in the workbook index, the first argument after the bracket. It is set to 0
    // here so that only the results are left to differ.
    for (qsizetype k = 0; k < whole.size(); ++k) read[k].replace(QStringLiteral("XLS(1"), QStringLiteral("XLS(0"));
    EXPECT_EQ(read, whole);
    // Column index 1 is covered by the ranges 1 to 2 with width 21.25 and 2 to 4 with width 40.
    // The script gets 21.25 rounded to 21, so the first range won.
    EXPECT_TRUE(whole.contains(QStringLiteral("GETWIDTHCOLUMNXLS(0, 0, 1) = 21")));  // the first range decides
    // The second row 4 gives no height, so the 44 of the first one is dropped and the sheet's
    // default of 13.5 comes back, rounded to 14.
    EXPECT_TRUE(whole.contains(QStringLiteral("GETHEIGHTROWXLS(0, 0, 3) = 14")));    // the last row 4: default
    EXPECT_TRUE(whole.contains(QStringLiteral("GETVALUECELLXLS(0, 0, 0, 1) = Ул. Мира")));
    // Comparing the lists would not notice a message shown on the way. This also makes sure that
    // the message expected further down is the first one.
    EXPECT_TRUE(r.rec.Texts().isEmpty()) << r.rec.Texts().join('|').toStdString();

    // A change opens it whole; the save keeps the sizes and values the script did not touch.
    Run("SETVALUECELLXLS(1, 0, 6, 0, \"новое\")\nSAVEXLS(1, \"{dir}/changed.xlsx\")");
    auto saved = xlsx::Workbook::Open(Path("changed.xlsx"));
    EXPECT_EQ(saved->Sheet(0)->Value(6, 0).text, "новое");
    EXPECT_EQ(saved->Sheet(0)->Value(0, 0).text, "Лицевой счёт");
    // Scripts see widths as whole numbers, but the file must keep the exact 21.25: the rounding
    // may not find its way into the saved workbook.
    EXPECT_DOUBLE_EQ(saved->Sheet(0)->ColumnWidth(0), 21.25);
    EXPECT_DOUBLE_EQ(saved->Sheet(2)->RowHeight(0), 20);
    EXPECT_TRUE(saved->IsHidden(1));
    EXPECT_EQ(Run("RETURN GETVALUECELLXLS(1, 0, 6, 0)"), Value("новое"));
    // The cell holds day number 45291 in a date style and still reads as a date after the workbook
    // was opened whole.
    EXPECT_EQ(Run("RETURN GETVALUECELLXLS(1, 0, 0, 2)"), Value("31.12.2023"));

    // A file that no longer reads when a change needs it whole: the change is not made, the user is told, the
    // values read stay for the script.
    ASSERT_EQ(Run("RETURN OPENXLS(\"{dir}/sized.xlsx\")"), Value(2));
    // The file is replaced after OPENXLS has succeeded, so the script's reads have worked and the
    // later full opening is what fails.
    QFile broken(Path("sized.xlsx"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("PK\x03\x04 broken");
    // Closed before the script runs, so that the new bytes are in the file when it is opened
    // again.
    broken.close();
    EXPECT_EQ(Run("RETURN SETVALUECELLXLS(2, 0, 0, 0, 1)"), Value(false));
    EXPECT_EQ(r.rec.Texts(), QStringList{"Error opening the file!"});
    EXPECT_EQ(Run("RETURN GETVALUECELLXLS(2, 0, 0, 0)"), Value("Лицевой счёт"));
}

TEST_F(SpreadsheetBuiltins, OpenFailuresShowTheirMessageAndLeaveAnEmptySlot) {
    // This file lacks the zip signature and is told to be of a wrong type. The next one starts
    // with the signature but holds no archive, so it passes for a workbook and fails on opening.
    // That is why the messages differ.
    QFile text(Path("notes.xlsx"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("plain text, no workbook");
    text.close();
    QFile zip(Path("broken.xlsx"));
    ASSERT_TRUE(zip.open(QIODevice::WriteOnly));
    // The space after \x04 is needed: a hex escape takes in all hex digits that follow, and the b
    // of "broken" is one.
    zip.write("PK\x03\x04 broken");
    zip.close();

    EXPECT_EQ(Run("RETURN OPENXLS(\"{dir}/notes.xlsx\")"), Value(-1));
    EXPECT_EQ(Run("RETURN OPENXLS(\"{dir}/broken.xlsx\")"), Value(-1));
    EXPECT_EQ(Run("RETURN OPENXLS(\"{dir}/absent.xlsx\", \"secret\")"), Value(-1));
    // The runner records message boxes instead of showing them. They stand in the order of the
    // calls, one for each failed opening.
    ASSERT_EQ(r.rec.boxes.size(), 3u);
    EXPECT_EQ(r.rec.boxes[0].text, "Incorrect or unsupported file type!");
    EXPECT_EQ(r.rec.boxes[1].text, "Error opening the file!");
    EXPECT_EQ(r.rec.boxes[2].text, "Error opening the file!");
    // The slots keep their indexes and act as no workbook.
    EXPECT_EQ(Run("RETURN CREATEXLS()"), Value(3));
    EXPECT_EQ(Run("RETURN SETVALUECELLXLS(1, 0, 0, 0, 1)"), Value(false));
}

TEST_F(SpreadsheetBuiltins, SaveFailuresAreFalseAndWriteNothing) {
    Run("CREATEXLS()");
    EXPECT_EQ(Run("RETURN SAVEXLS(0, \"{dir}/no/such/folder/a.xlsx\")"), Value(false));
    // A password cannot be applied, so the workbook is not written unprotected.
    EXPECT_EQ(Run("RETURN SAVEXLS(0, \"{dir}/locked.xlsx\", \"secret\")"), Value(false));
    EXPECT_FALSE(QFile::exists(Path("locked.xlsx")));
    // Two saves have failed by now, but just one of them showed a message box. The other is told
    // to the script by its false alone.
    EXPECT_EQ(r.rec.boxes.size(), 1u);
    // An empty password counts as none, so the save goes through.
    EXPECT_EQ(Run("RETURN SAVEXLS(0, \"{dir}/open.xlsx\", \"\")"), Value(true));
    // A password given for a workbook that is not protected does not prevent opening it.
    EXPECT_EQ(Run("RETURN OPENXLS(\"{dir}/open.xlsx\", \"anything\")"), Value(1));
}

TEST_F(SpreadsheetBuiltins, ShowAndConvertUseTheFileActuallyWritten) {
    QStringList opened;
    // The function that hands a file to the desktop is replaced by one that records the name, so
    // no program is started. It refers to a local list and must not stay in place after the test.
    WorkbookOpener() = [&opened](const QString& file) {
        opened << file;
        return true;
    };
    const Value v = Run("CREATEXLS()\nSETVALUECELLXLS(0, 0, 0, 0, 1)\nSAVEXLS(0, \"{dir}/show.xls\")\n"
                        "RETURN SHOWXLS(\"{dir}/show.xls\")");
    // Put back before the checks, so that a failed one cannot leave the recording function to
    // later tests.
    WorkbookOpener() = [](const QString& file) { return ShellOpen(file); };
    EXPECT_EQ(v, Value(true));
    // The script asked for show.xls, but the save wrote show.xlsx, and that is the name that must
    // be opened.
    EXPECT_EQ(opened, QStringList{Path("show.xlsx")});

    // To the old format: workbooks are written as XLSX, so the source stays as it is and is not deleted.
    EXPECT_EQ(Run("RETURN CONVERTEXCEL(\"{dir}/show.xlsx\", \"xls\", .T.)"), Value(true));
    EXPECT_TRUE(QFile::exists(Path("show.xlsx")));
    // A target format that is not supported gives false, although the source file exists.
    EXPECT_EQ(Run("RETURN CONVERTEXCEL(\"{dir}/show.xlsx\", \"pdf\")"), Value(false));
}

TEST_F(SpreadsheetBuiltins, RelativeNamesLieInTheDatabaseWorkFolder) {
    // Test mode moves Qt's standard folders to a separate place, away from the user's own data.
    QStandardPaths::setTestModeEnabled(true);
    // The identity is shared by the whole process, so it is kept here and published again at the
    // end.
    const TSessionIdentity previous = PublishedIdentity();
    TSessionIdentity named = previous;
    named.DatabaseName = QStringLiteral("xls_relative_test");
    PublishIdentity(named);
    const QString folder = DatabaseWorkFolder();
    QDir(folder).removeRecursively();
    // The subfolder is made beforehand because saving does not create missing folders: it gives
    // false.
    ASSERT_TRUE(QDir().mkpath(folder + "/Work/sub"));
    ScriptRunner fresh;  // made after the database name is set, so its current folder is this database's "Work"
    // The script writes its path with a backslash, which has to work as a folder separator on this
    // platform too. Saving and opening must both resolve the name against the Work folder and both
    // turn .xls into .xlsx.
    const Value v = fresh.Run("CREATEXLS()\nSETVALUECELLXLS(0, 0, 0, 0, \"x\")\nSAVEXLS(0, \"sub\\out.xls\")\n"
                              "RETURN GETVALUECELLXLS(OPENXLS(\"sub\\out.xls\"), 0, 0, 0)");
    // Looked up before the folder is removed. The checks come last, after the folder, the identity
    // and the test mode have been put back.
    const bool written = QFile::exists(folder + "/Work/sub/out.xlsx");
    QDir(folder).removeRecursively();
    PublishIdentity(previous);
    QStandardPaths::setTestModeEnabled(false);
    EXPECT_EQ(v, Value("x"));
    EXPECT_TRUE(written);
}

TEST_F(SpreadsheetBuiltins, LentWorkbookIsEntryZeroAndStaysWithItsOwner) {
    auto lent = xlsx::Workbook::Create();
    {
        ScriptRunner run;
        AttachWorkbook(run.an, lent.get());
        // The lent workbook is entry 0 before the script starts, so the first one the script
        // creates gets 1 instead of 0.
        EXPECT_EQ(run.Run("SETVALUECELLXLS(0, 0, 2, 2, \"из скрипта\")\nRETURN CREATEXLS(\"A\", \"B\")"), Value(1));
        EXPECT_EQ(ScriptWorkbook(run.an, 0), lent.get());
    }  // the analyzer goes; the lent workbook stays usable
    EXPECT_EQ(lent->Sheet(0)->Value(2, 2).text, "из скрипта");
}

TEST_F(SpreadsheetBuiltins, OutOfSheetCellsEndTheRun) {
    Run("CREATEXLS()");
    // Unlike a missing workbook or sheet, which gives a default, a cell position outside the
    // sheet's limits ends the script with an error.
    EXPECT_EQ(r.RunError("SETVALUECELLXLS(0, 0, -1, 0, 1)"), "Row -1 lies outside a sheet");
    // A sheet has 16384 columns, with indexes 0 to 16383, so this is the first index past the end.
    EXPECT_EQ(r.RunError("SETFONTCELLXLS(0, 0, 0, 16384, \"Arial\")"), "Column 16384 lies outside a sheet");
}

// The whole path of a report script: the scriptrun tool builds a two-sheet workbook with formats, merges, a
// comment and page set-up; our reader reopens it.
TEST_F(SpreadsheetBuiltins, ScriptRunToolBuildsATwoSheetWorkbook) {
    const QString script = Script(
        "n = CREATEXLS(\"Ведомость\", \"Справка\")\n"
        "SETVALUECELLXLS(n, 0, 0, 0, \"Ведомость начислений\")\n"
        "SETMERGECELLSXLS(n, 0, 0, 0, 0, 3)\n"
        "SETFONTROWXLS(n, 0, 0, \"Arial\", 14, 0, .T.)\n"
        "SETHALIGNCELLXLS(n, 0, 0, 0, \"center\")\n"
        "FOR I = 1 TO 5\n"
        "  SETVALUECELLXLS(n, 0, I, 0, I)\n"
        "  SETVALUECELLXLS(n, 0, I, 1, I * 100.25)\n"
        "  SETFORMATCELLXLS(n, 0, I, 1, \"#,##0.00\")\n"
        "  SETBORDERCOLORCELLXLS(n, 0, I, 1, 8, \"medium\")\n"
        "ENDFOR\n"
        "SETFORMULACELLXLS(n, 0, 6, 1, \"SUM(B2:B6)\")\n"
        "SETCOMMENTCELLXLS(n, 0, 6, 1, \"Итог по счетам\", \"Бухгалтер\")\n"
        "SETVALUECELLXLS(n, 1, 0, 0, \"Страниц: 1\")\n"
        "PAGESETUPORIENTATIONXLS(n, 0, \"landscape\")\n"
        "PAGESETUPPRINTTITLEROWSXLS(n, 0, 0, 0)\n"
        "RETURN SAVEXLS(n, \"{dir}/report.xls\")\n");
    QFile f(Path("report.prg"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The tool gets the script as UTF-8, which the Cyrillic sheet names and texts need to arrive
    // unchanged.
    f.write(script.toUtf8());
    f.close();
    QProcess p;
    p.start(QStringLiteral(BILLING_BIN_DIR "/scriptrun"), {Path("report.prg")});
    ASSERT_TRUE(p.waitForFinished(60000));
    // The tool prints a letter for the kind of the result and then the value: L for logical. The
    // .T. comes from SAVEXLS, so it also says that the file was written.
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), "L .T.");

    auto book = xlsx::Workbook::Open(Path("report.xlsx"));
    ASSERT_EQ(book->SheetCount(), 2);
    xlsx::Worksheet* s = book->Sheet(0);
    EXPECT_EQ(s->Value("A1").text, "Ведомость начислений");
    EXPECT_EQ(s->Font(0, 0).bold, true);
    // The loop writes row I, counted from 0, with I * 100.25. B6 is row 5, so it holds 5 * 100.25
    // = 501.25, and the formula for B2 to B6 follows in B7.
    EXPECT_EQ(s->Value("B6").number, 501.25);
    EXPECT_EQ(s->NumberFormat(5, 1), "#,##0.00");
    EXPECT_EQ(s->Value("B7").formula, "SUM(B2:B6)");
    EXPECT_EQ(s->Comment(6, 1), "Итог по счетам");
    ASSERT_EQ(s->Merges().size(), 1u);
    EXPECT_EQ(s->Merges()[0].lastColumn, 3);
    EXPECT_EQ(book->Sheet(1)->Value("A1").text, "Страниц: 1");
    EXPECT_TRUE(Contains(Part(Path("report.xlsx"), "xl/worksheets/sheet1.xml"), "orientation=\"landscape\""));
}

// A script's picture is decoded in the program's reader: a PNG is placed byte for byte, a BMP as a PNG of the
// same pixels, each at its own size; an icon whose image (8000 x 8000) is far larger than its directory says
// (256 x 256) is told in Russian, naming the file, and the script goes on with the program's memory as it was.
TEST_F(SpreadsheetBuiltins, APictureOfAScriptIsDecodedInTheReader) {
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(QColor(20, 160, 40));
    // One pixel of another colour in the corner, so that a picture turned upside down or mirrored
    // on its way through the BMP would not pass as equal.
    picture.setPixel(0, 0, qRgb(200, 0, 0));
    ASSERT_TRUE(picture.save(Path("p.png")));
    ASSERT_TRUE(picture.save(Path("p.bmp")));
    {
        // The inner block closes the file, so all its bytes are written before a script reads it.
        QFile f(Path("hostile.ico"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(IconOf(BlankPng(8000, 8000)));
    }
    Run("n = CREATEXLS()");
    // The peak is reset first and then taken as the base, so memory used earlier in the process
    // does not count. Decoding 8000 x 8000 pixels at four bytes each would take about 244 MB here,
    // far above the 32 allowed.
    ResetPeakMemory();
    const long before = PeakMemoryMb();
    EXPECT_EQ(Run("RETURN SETIMAGECELLXLS(n, 0, 5, 1, \"file\", \"{dir}/hostile.ico\")"), Value(false));
    EXPECT_LT(PeakMemoryMb() - before, 32);
    // An assertion, because the next check takes the first message and would read past an empty
    // list.
    ASSERT_EQ(r.rec.Texts().size(), 1);
    EXPECT_TRUE(r.rec.Texts()[0].startsWith(QStringLiteral("Файл \"%1\" повреждён").arg(Path("hostile.ico"))))
        << r.rec.Texts()[0].toStdString();
    EXPECT_EQ(Run("RETURN SETIMAGECELLXLS(n, 0, 1, 1, \"file\", \"{dir}/p.png\")"), Value(true));
    EXPECT_EQ(Run("RETURN SETIMAGECELLXLS(n, 0, 3, 1, \"file\", \"{dir}/p.bmp\")"), Value(true));
    Run("SAVEXLS(n, \"{dir}/pictures.xlsx\")");

    QFile png(Path("p.png"));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    // The bytes are compared, not the pixels: a PNG must not be decoded and written anew. It is
    // image1, so the refused icon left no picture in the workbook.
    EXPECT_EQ(Part(Path("pictures.xlsx"), "xl/media/image1.png"), png.readAll().toStdString());
    const std::string second = Part(Path("pictures.xlsx"), "xl/media/image2.png");
    // Images of different pixel formats do not compare as equal, so the decoded one is first
    // brought to the format of the source picture.
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(second), "PNG").convertToFormat(QImage::Format_RGB32),
              picture);
    // Each at its own size: 30 x 20 pixels at 96 per inch.
    const std::string drawing = Part(Path("pictures.xlsx"), "xl/drawings/drawing1.xml");
    // Drawings are measured in units of 914400 to the inch, which is 9525 for a pixel: 30 * 9525 =
    // 285750 and 20 * 9525 = 190500.
    EXPECT_TRUE(Contains(drawing, "cx=\"285750\" cy=\"190500\"")) << drawing;
    // Still the one message about the icon: placing the two good pictures and saving told the user
    // nothing.
    EXPECT_EQ(r.rec.Texts().size(), 1);
}
