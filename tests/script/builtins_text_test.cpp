// The text and code-page built-ins, run through the compiler and interpreter: cutting, padding, case, searching,
// character codes, first-character tests, EMPTY, list texts and the conversions between Windows-1251, DOS and
// UTF-8 texts.
#include "script_fixture.h"

#include "platform/codepage.h"
#include "platform/tdatetime.h"

#include <gtest/gtest.h>

namespace {

// One expression and the value it gives (same kind and payload).
struct ExprCase {
    // Expression source in UTF-8, without the RETURN that Eval puts in front; it also labels the
    // row when it fails.
    const char* expr;
    // The kind counts as well as the number, so an integer result such as a position is written
    // Value(6) and a float one Value(0.0).
    Value expected;
};

// Puts RETURN before the expression, so that its value becomes the result of the script. A text of
// several statements cannot go through here, because RETURN would stand before the first of them;
// such tests call RunScriptText or a ScriptRunner directly.
Value Eval(const QString& expr) { return RunScriptText(QStringLiteral("RETURN ") + expr); }

// Goes on after a failed row: EXPECT_EQ does not leave the loop, and the catch sits inside it, so
// a row whose script throws is recorded with its message and the rows after it still run.
void CheckTable(std::initializer_list<ExprCase> cases) {
    for (const ExprCase& c : cases) {
        const QString expr = QString::fromUtf8(c.expr);
        try {
            EXPECT_EQ(Eval(expr), c.expected) << c.expr;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.expr << ": " << ScriptErrorMessage(e).toStdString();
        }
    }
}

// Decodes the literal as UTF-8, so that expected Cyrillic is compared as letters and not as bytes.
Value Text(const char* utf8) { return Value(QString::fromUtf8(utf8)); }

// A text held as the Windows-1251 characters of the given bytes.
QString AnsiCharsOf(const QByteArray& bytes) { return codepage::FromCp1251(bytes); }

}  // namespace

// Positions count from 1: SUBSTR("Привет", 2, 3) takes letters 2 to 4. A length of 0 acts like a
// length left out and takes the rest, while a start of 0 or a negative length gives an empty text.
// STUFF is more lenient: a start of 0 works as 1, and a start past the end appends.
TEST(ScriptTextBuiltins, CuttingAndPadding) {
    // PADC("ab", 5, "*") has three characters to add and puts the odd one on the right. A width
    // shorter than the text keeps its left part, even in PADL, but PADL to width 0 returns the
    // text whole, unlike PADR to -1, which empties it. FILLSIMBOL puts one filler in front and one
    // after each character but the blank, hence ".a.b. c.".
    CheckTable({
        {"SUBSTR(\"Привет\", 2, 3)", Text("рив")},
        {"SUBSTR(\"abcdef\", 3)", Text("cdef")},
        {"SUBSTR(\"abcdef\", 3, 0)", Text("cdef")},
        {"SUBSTR(\"abcdef\", 0, 2)", Text("")},
        {"SUBSTR(\"abcdef\", 2, -1)", Text("")},
        {"SUBSTR(\"abcdef\", 9)", Text("")},
        {"SUBSTR(\"abcdef\", 5, 10)", Text("ef")},
        {"LEFT(\"Щука\", 2)", Text("Щу")},
        {"LEFT(\"abc\", -1)", Text("")},
        {"LEFT(\"abc\", 7)", Text("abc")},
        {"RIGHT(\"abc\", 5)", Text("abc")},
        {"RIGHT(\"Ёжик\", 2)", Text("ик")},
        {"RIGHT(\"abc\", 0)", Text("")},
        {"LEFT(\"abcdef\", 2.5)", Text("ab")},  // an integer argument rounds half to even
        {"STUFF(\"abcdef\", 2, 3, \"XY\")", Text("aXYef")},
        {"STUFF(\"abcdef\", 0, 1, \"X\")", Text("Xbcdef")},
        {"STUFF(\"abc\", 2, 0, \"Ж\")", Text("aЖbc")},
        {"STUFF(\"abc\", 9, 1, \"X\")", Text("abcX")},
        {"PADC(\"ab\", 5, \"*\")", Text("*ab**")},
        {"PADC(\"ab\", 6)", Text("  ab  ")},
        {"PADL(\"abcdef\", 3)", Text("abc")},
        {"PADL(\"abc\", 0)", Text("abc")},
        {"PADR(\"abc\", -1)", Text("")},
        {"PADL(\"ж\", 3, \"0\")", Text("00ж")},
        {"PADR(\"ж\", 3, \".\")", Text("ж..")},
        {"PADL(12, 4)", Text("  12")},  // a number argument gets its text form
        {"REPLICATE(\"ab\", 3)", Text("ababab")},
        {"REPLICATE(\"ab\", 0)", Text("")},
        {"REPLICATE(\"ab\", 2, 99)", Text("abab")},
        {"SPACE(3)", Text("   ")},
        {"SPACE(-2)", Text("")},
        {"ALLTRIM(CHR(9) + \" я \" + CHR(13))", Text("я")},
        {"LTRIM(\"  a \")", Text("a ")},
        {"RTRIM(\"  a \")", Text("  a")},
        {"TRIM(\"a  \")", Text("a")},
        {"FILLSIMBOL(\"ab c\")", Text(".a.b. c.")},
        {"FILLSIMBOL(\"аб\", \"-\")", Text("-а-б-")},
        {"FILLSIMBOL(\"\")", Text("")},
    });
}

// The first statement passes the optional argument and the second leaves it out; joining both
// results shows whether the default is set afresh for the second call.
TEST(ScriptTextBuiltins, LeftOutPadCharacterIsABlankEvenAfterACallThatPassedOne) {
    // The second call gives " b " and x holds "*a*". A pad character kept from the first call
    // would turn the result into "*b**a*".
    EXPECT_EQ(RunScriptText(QStringLiteral("x = PADC(\"a\", 3, \"*\")\nRETURN PADC(\"b\", 3) + x")), Text(" b *a*"));
    // With no replacement given the match is deleted: "ac" from the second call, followed by "aXc"
    // from the first.
    EXPECT_EQ(RunScriptText(QStringLiteral("x = STRTRAN(\"abc\", \"b\", \"X\")\nRETURN STRTRAN(\"abc\", \"b\") + x")),
              Text("acaXc"));
}

// CHRTRAN pairs characters by their place in the two lists, whereas STRTRAN replaces whole
// substrings, and its last two arguments pick the first match and how many to replace. In the
// growing case each of the 100 replacements adds one character, so the length ends at 1 + 100 =
// 101.
TEST(ScriptTextBuiltins, CaseFollowsTheCyrillicAlphabet) {
    CheckTable({
        {"UPPER(\"привет, ёжик! abc\")", Text("ПРИВЕТ, ЁЖИК! ABC")},
        {"LOWER(\"ПРИВЕТ, ЁЖИК! ABC\")", Text("привет, ёжик! abc")},
        {"PROPER(\"иВАН пЕТРОВ\")", Text("Иван Петров")},
        {"PROPER(\" ёлка-палка\")", Text(" Ёлка-палка")},  // only the blank separates words; nothing trimmed
        {"UPPER(\"№ 5\")", Text("№ 5")},
        {"CHRTRAN(\"абвгд\", \"бг\", \"БГ\")", Text("аБвГд")},
        {"CHRTRAN(\"абвгд\", \"бг\", \"X\")", Text("аXвд")},  // past the end of the target: dropped
        {"CHRTRAN(\"абв\", \"б\", \"\")", Text("ав")},
        {"CHRTRAN(\"abab\", \"aa\", \"12\")", Text("1b1b")},  // the first place in from counts
        {"STRTRAN(\"мама мыла раму\", \"ма\", \"па\")", Text("папа мыла раму")},
        {"STRTRAN(\"aaaa\", \"a\", \"b\", 1, 2)", Text("bbaa")},
        {"STRTRAN(\"abc\", \"\", \"x\")", Text("abc")},
        // each search starts again at the beginning: a replacement that holds the text grows 100 times
        {"LEN(STRTRAN(\"a\", \"a\", \"aa\"))", Value(101)},
        {"STRTRAN(\"aXa\", \"aX\", \"a\")", Text("aa")},
    });
}

// AT counts matches from the left and RAT from the right, both returning a position from 1, or 0
// for no match. A number beyond the matches gives the farthest one: the fifth "a" of "banana" is
// the last, at 6, and the ninth from the right is the first, at 2. OCCURS steps over each match,
// so "aaaa" holds "aa" twice, although AT lets matches overlap.
TEST(ScriptTextBuiltins, SearchingAndMeasuring) {
    CheckTable({
        {"AT(\"a\", \"banana\")", Value(6)},  // the last occurrence
        {"AT(\"a\", \"banana\", 1)", Value(2)},
        {"AT(\"a\", \"banana\", 5)", Value(6)},
        {"AT(\"a\", \"banana\", -1)", Value(6)},
        {"AT(\"x\", \"banana\")", Value(0)},
        {"AT(\"ана\", \"банана\", 1)", Value(2)},  // overlapping matches count
        {"AT(\"ана\", \"банана\")", Value(4)},
        {"AT(\"long\", \"lo\")", Value(0)},
        {"AT(1, \"a1b1c\")", Value(4)},
        {"RAT(\"a\", \"banana\")", Value(6)},
        {"RAT(\"a\", \"banana\", 2)", Value(4)},
        {"RAT(\"a\", \"banana\", 9)", Value(2)},
        {"RAT(\"я\", \"банана\")", Value(0)},
        {"ATC(\"AN\", \"banana\", 2)", Value(4)},
        {"ATC(\"ЁЖ\", \"ёж и ёжик\", 1)", Value(1)},
        {"AT(\"ЁЖ\", \"ёж и ёжик\")", Value(0)},  // AT is case-sensitive
        {"OCCURS(\"aa\", \"aaaa\")", Value(2)},
        {"OCCURS(\"ла\", \"ла-ла-ла\")", Value(3)},
        {"OCCURS(\"\", \"abc\")", Value(0)},
        {"OCCURS(\"a\", \"\")", Value(0)},
        {"LEN(\"Привет\")", Value(6)},
        {"LEN(\"\")", Value(0)},
        {"LENGTH(123.5)", Value(5)},
        {"WORD(\"a, b ,c\", 2)", Text("b")},
        {"WORD(\"a;b\", 2, \";\")", Text("b")},
        {"WORD(\"  один, два  \", 2)", Text("два")},
        {"WORD(\"a,b\", 3)", Text("")},
        {"WORD(\"a,b\", 0)", Text("")},
        {"WORD(\"a;b\", 1, \";;\")", Text("a;b")},  // a delimiter of two characters never matches
    });
}

// CHR keeps the low 8 bits, so 321 - 256 = 65 is "A" and -1 becomes 255, "я". ASC looks at the
// first character alone and gives 0 for an empty text. CHR(0) is a real character of length 1, not
// an end mark. The loop returns its number of mismatches, a float, hence Value(0.0).
TEST(ScriptTextBuiltins, CharacterCodesAreThoseOfWindows1251) {
    CheckTable({
        {"ASC(\"А\")", Value(192)},
        {"ASC(\"я\")", Value(255)},
        {"ASC(\"Ё\")", Value(168)},
        {"ASC(\"ё\")", Value(184)},
        {"ASC(\"№\")", Value(185)},
        {"ASC(\"Abc\")", Value(65)},
        {"ASC(\"\")", Value(0)},
        {"CHR(192)", Text("А")},
        {"CHR(168)", Text("Ё")},
        {"CHR(185)", Text("№")},
        {"CHR(321)", Text("A")},  // the low 8 bits
        {"CHR(-1)", Text("я")},
        {"LEN(CHR(0))", Value(1)},
    });
    // Every code survives CHR and ASC.
    EXPECT_EQ(RunScriptText(QStringLiteral("bad = 0\nFOR I = 0 TO 255\n  IF ASC(CHR(I)) <> I\n    bad = bad + 1\n"
                                           "  ENDIF\nENDFOR\nRETURN bad")),
              Value(0.0));
    // A character the page lacks is "?", as it would be written.
    ScriptRunner r;
    // The character comes in through a variable, so the case does not depend on how characters
    // outside Windows-1251 are read from script source.
    r.vars.Add("S", Value(QStringLiteral("\u4e2d")), 1, {});
    EXPECT_EQ(r.Run(QStringLiteral("RETURN ASC(S)")), Value(63));
}

// A number argument is tested by its text form, as in ISDIGIT(5). ISINTEGER takes a sign and "$"
// hexadecimal but refuses 99999999999, which is beyond 32 bits. ISNUMBER takes either a comma or a
// point as the decimal mark and ignores blanks around the number, but no text may follow it.
TEST(ScriptTextBuiltins, FirstCharacterTests) {
    CheckTable({
        {"ISUPPER(\"Ж\")", Value(true)},
        {"ISUPPER(\"Ё\")", Value(true)},
        {"ISUPPER(\"ж\")", Value(false)},
        {"ISUPPER(\"Zz\")", Value(true)},
        {"ISUPPER(\"1\")", Value(false)},
        {"ISLOWER(\"ё\")", Value(true)},
        {"ISLOWER(\"я\")", Value(true)},
        {"ISLOWER(\"Я\")", Value(false)},
        {"ISALPHA(\"щ\")", Value(true)},
        {"ISALPHA(\"Q\")", Value(true)},
        {"ISALPHA(\"№\")", Value(false)},
        {"ISALPHA(\"_\")", Value(false)},
        {"ISDIGIT(\"7a\")", Value(true)},
        {"ISDIGIT(\"a7\")", Value(false)},
        {"ISDIGIT(5)", Value(true)},
        // an empty text has no first character
        {"ISUPPER(\"\")", Value(false)},
        {"ISLOWER(\"\")", Value(false)},
        {"ISALPHA(\"\")", Value(false)},
        {"ISDIGIT(\"\")", Value(false)},
        {"ISINTEGER(\"-12\")", Value(true)},
        {"ISINTEGER(\"$FF\")", Value(true)},
        {"ISINTEGER(\"1.5\")", Value(false)},
        {"ISINTEGER(\"99999999999\")", Value(false)},
        {"ISINTEGER(\"\")", Value(false)},
        {"ISNUMBER(\"1,5\")", Value(true)},
        {"ISNUMBER(\" 2.25 \")", Value(true)},
        {"ISNUMBER(\"1.2.3\")", Value(false)},
        {"ISNUMBER(\"12 руб\")", Value(false)},
        {"ISNUMBER(\"\")", Value(false)},
    });
}

TEST(ScriptTextBuiltins, EmptyByKindOfValue) {
    struct Case {
        // Shown on failure, since each row runs the same script text and only V differs.
        const char* name;
        Value value;
        bool empty;
    };
    // For dates only the whole day decides: 0.5 is day 0 with a time and counts as empty, while -1
    // is another day and does not. Text is empty when nothing but blanks and tabs is in it.
    const Case cases[] = {
        {"blank text", Value("  \t "), true},
        {"text", Value(" a "), false},
        {"zero float", Value(0.0), true},
        {"float", Value(0.5), false},
        {"zero integer", Value(0), true},
        {"integer", Value(-3), false},
        {"byte", Value::Integer(7, IntWidth::UInt8), false},
        {"zero small integer", Value::Integer(0, IntWidth::Int16), true},
        {"small integer", Value::Integer(12, IntWidth::Int16), false},
        {"currency", Value::Currency(100), false},
        {"zero currency", Value::Currency(0), true},
        {"false", Value(false), true},
        {"true", Value(true), false},
        {"zero date", Value::Date(0), true},
        {"zero date with a time", Value::Date(0.5), true},
        {"date", Value::Date(tdt::EncodeDate(2024, 1, 31)), false},
        {"day before the zero date", Value::Date(-1), false},
        {"empty", Value(), true},
        {"null", Value::Null(), true},
    };
    for (const Case& c : cases) {
        // A new runner for each row, so that V holds this row's value and nothing is left from the
        // row before.
        ScriptRunner r;
        // Passing the value as a variable keeps its exact kind, such as an 8-bit integer or Null,
        // which a number written in the script would not show.
        r.vars.Add("V", c.value, 1, {});
        EXPECT_EQ(r.Run(QStringLiteral("RETURN EMPTY(V)")), Value(c.empty)) << c.name;
    }
    EXPECT_EQ(Eval(QStringLiteral("EMPTY(\"   \")")), Value(true));
    EXPECT_EQ(Eval(QStringLiteral("EMPTY(0)")), Value(true));
}

// Item numbers start at 1, and 0 means not found. Blanks around an item are dropped when it is
// read. Removing an item with REPSUB takes its delimiter too, giving "a,c" and not "a,,c".
// ISITEMINSTR compares the text form of its first argument, so the number 2 finds the item "2".
TEST(ScriptTextBuiltins, ListTexts) {
    CheckTable({
        {"SUBNUM(\"a, b ,c\", 2)", Text("b")},
        {"SUBNUM(\"вода;газ;свет\", 3, \";\")", Text("свет")},
        {"RETSUBSTR(\"a,b\", 5)", Text("")},
        {"NUMSUB(\"a,b,c,\", \"b\")", Value(2)},
        {"NUMSUB(\"a;b;\", \"b\", \";\")", Value(2)},
        {"NUMSUB(\"a,b,\", \"x\")", Value(0)},
        {"REPSUB(\"a,b,c\", \"X\", 2)", Text("a,X,c")},
        {"REPSUB(\"a,b,c\", \"\", 2)", Text("a,c")},  // an empty value removes the item
        {"REPSUB(\"a;b;c\", \"Ж\", 3, \";\")", Text("a;b;Ж")},
        {"ISITEMINSTR(2, \"1,2,3,\")", Value(2)},
        {"ISITEMINSTR(\"газ\", \"вода;газ;\", \";\")", Value(2)},
        {"ISITEMINSTR(\"x\", \"a,b,\")", Value(0)},
    });
}

// These calls must stop the script with a message rather than go on with a default value.
TEST(ScriptTextBuiltins, ArgumentThatIsNoNumberEndsTheRun) {
    ScriptRunner r;
    EXPECT_EQ(r.RunError(QStringLiteral("RETURN LEFT(\"abc\", \"x\")")),
              "Could not convert variant of type (String) into type (Integer)");
    // The count is a valid integer here; it is the size of the result that is refused. The
    // REPLICATE call below would need 3 * 100000000 characters.
    EXPECT_EQ(r.RunError(QStringLiteral("RETURN SPACE(1000000000)")), "Недостаточно памяти");
    EXPECT_EQ(r.RunError(QStringLiteral("RETURN REPLICATE(\"abc\", 100000000)")), "Недостаточно памяти");
}

// DOS and UTF-8 texts are held as the Windows-1251 characters of their bytes, so that writing them through the
// Windows-1251 codec gives the bytes of the other encoding.
TEST(ScriptTextBuiltins, DosTextsHoldTheirCp866Bytes) {
    const QString russian =
        QString::fromUtf8("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя");
    // The added digits, "№" and punctuation have codes in both code pages, so nothing turns into
    // "?" and the way there and back can be expected to be exact.
    const QString sample = russian + QString::fromUtf8(" 0-9 №1, A.z!");
    ScriptRunner r;
    r.vars.Add("S", Value(sample), 1, {});
    r.vars.Add("R", Value(russian), 1, {});

    const Value oem = r.Run(QStringLiteral("RETURN ANSITOOEM(S)"));
    // Stops the test before RawText is read from a value of another kind.
    ASSERT_EQ(oem.Kind(), ValueKind::Text);
    // Writing the result as Windows-1251 must give the very bytes that a direct CP866 conversion
    // of the sample gives.
    EXPECT_EQ(codepage::ToCp1251(oem.RawText()), codepage::ToCp866(sample));
    // Both code pages use one byte per character, so the length stays the same.
    EXPECT_EQ(oem.RawText().size(), sample.size());
    EXPECT_EQ(r.Run(QStringLiteral("RETURN OEMTOANSI(ANSITOOEM(S))")), Value(sample));
    EXPECT_EQ(r.Run(QStringLiteral("RETURN WINTODOS(S) = ANSITOOEM(S)")), Value(true));

    // The letter-only conversions agree with the byte conversions on the Russian letters and keep the rest.
    EXPECT_EQ(r.Run(QStringLiteral("RETURN WINDOS(R) = ANSITOOEM(R)")), Value(true));
    // The full sample can be used because "№", digits and punctuation pass both letter-only
    // conversions unchanged.
    EXPECT_EQ(r.Run(QStringLiteral("RETURN DOSWIN(WINDOS(S))")), Value(sample));
    // Only the letters in R are compared: "№" has a DOS code that OEMTOANSI turns back, but DOSWIN
    // moves letters only.
    EXPECT_EQ(r.Run(QStringLiteral("RETURN DOSWIN(ANSITOOEM(R)) = OEMTOANSI(ANSITOOEM(R))")), Value(true));

    // The code of "р" is checked both ways: WINDOS gives 0xE0, which is the 224 that DOSWIN reads
    // back. A text of blanks alone comes out of DOSWIN empty.
    CheckTable({
        {"ASC(WINDOS(\"р\"))", Value(0xE0)},
        {"DOSWIN(CHR(224))", Text("р")},
        {"ASC(ANSITOOEM(\"Ё\"))", Value(0xF0)},
        {"WINDOS(\"№ «x»\")", Text("№ «x»")},  // only letters move
        {"ANSITOOEM(\"«x»\")", Text("?x?")},    // no DOS code: "?"
        {"OEMTOANSI(CHR(179) + CHR(196))", Text("??")},  // box drawing has no Windows-1251 character
        {"OEMTOANSI(CHR(252))", Text("№")},
        {"DOSWIN(\"   \")", Text("")},
    });
}

// Unlike the DOS form, the UTF-8 form is longer than the text, because each byte of a letter is
// held as a character of its own.
TEST(ScriptTextBuiltins, Utf8TextsHoldTheirBytes) {
    // Ш and И carry the byte 0x98, which has no Windows-1251 character of its own.
    const QString sample = QString::fromUtf8("Шило и мыло, Ёж № 5 €");
    ScriptRunner r;
    r.vars.Add("S", Value(sample), 1, {});
    const Value utf8 = r.Run(QStringLiteral("RETURN ANSITOUTF8(S)"));
    ASSERT_EQ(utf8.Kind(), ValueKind::Text);
    EXPECT_EQ(codepage::ToCp1251(utf8.RawText()), sample.toUtf8());
    EXPECT_EQ(r.Run(QStringLiteral("RETURN UTF8TOANSI(ANSITOUTF8(S))")), Value(sample));
    // "Я" takes two bytes in UTF-8, so the script sees two characters.
    EXPECT_EQ(r.Run(QStringLiteral("RETURN LEN(ANSITOUTF8(\"Я\"))")), Value(2));

    // The first three bytes are one valid UTF-8 character and 0xFF is never valid in UTF-8. Each
    // of the two gives a single "?", so three bytes shrink to one character.
    r.vars.Add("B", Value(AnsiCharsOf(QByteArray("\xE4\xB8\xAD-\xFF-ok"))), 1, {});
    EXPECT_EQ(r.Run(QStringLiteral("RETURN UTF8TOANSI(B)")), Text("?-?-ok"));  // no cp1251 character; invalid
    // ASCII letters are one byte each with the same code, so the text does not change.
    EXPECT_EQ(Eval(QStringLiteral("ANSITOUTF8(\"abc\")")), Text("abc"));
}
