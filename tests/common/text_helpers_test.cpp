/*
 * Covers the small text helpers: delimited lists, sums kept by key in a text, padding and
 * searching, escaping for SQL, name checks, letter case, code pages and transliteration. Most
 * checks call a function with literal texts and compare the result, with the edge cases beside the
 * usual ones. Positions and list items mostly count from 1, with 0 for not found. One escaping
 * test needs a database connection, because it lets the server itself read the literals back.
 */
#include "common/convert_error.h"
#include "common/text_helpers.h"
#include "platform/codepage.h"
#include "platform/tdatetime.h"
#include "platform/value.h"

#include "support/testdb.h"

#include <gtest/gtest.h>

namespace {
QString U(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

TEST(ListItems, ReadReplaceInsertAndCount) {
    struct Get { const char* text; int index; const char* delim; const char* item; };
    // Items count from 1, and an index of 0 or past the end gives an empty text. Items are
    // trimmed, so " b " is read as "b".
    const Get gets[] = {
        {"a;b;c", 3, ";", "c"},  // the last item needs no delimiter to be read
        {"a;;c;", 2, ";", ""},    {"a;b;c;", 0, ";", ""},     {"a;b;c;", 4, ";", ""},
        {" a ; b ;", 2, ";", "b"}, {"", 1, ";", ""},          {"a;b", 1, ";;", "a;b"},  // a long delimiter never matches
        {"1,2.5;", 2, ",", "2.5;"},
    };
    for (const auto& g : gets) EXPECT_EQ(GetListItem(g.text, g.index, g.delim), QString(g.item)) << g.text;

    EXPECT_EQ(SetListItem("a;b;c;", "x", 2, ";"), "a;x;c;");
    // Setting an empty text removes the item together with its delimiter.
    EXPECT_EQ(SetListItem("a;b;c;", "", 2, ";"), "a;c;");
    // An item that is already empty is not replaced, and a position past the end changes nothing
    // either.
    EXPECT_EQ(SetListItem("a;;c;", "x", 2, ";"), "a;;c;");
    EXPECT_EQ(SetListItem("a;b;", "x", 5, ";"), "a;b;");
    EXPECT_EQ(SetListItem("", "x", 1, ";"), "");

    // The inserted text brings its own delimiter; none is added. Position 3 in a list of two items
    // appends.
    EXPECT_EQ(InsertListItem("a;b;", "x;", 2, ";"), "a;x;b;");
    EXPECT_EQ(InsertListItem("a;b;", "x;", 3, ";"), "a;b;x;");
    EXPECT_EQ(InsertListItem("a;b;", "x;", 1, ";"), "x;a;b;");
    EXPECT_EQ(InsertListItem("", "x;", 2, ";"), "x;");

    EXPECT_EQ(CountChar(";", "a;b"), 1);
    EXPECT_EQ(CountChar(";", " a;b; "), 2);
    EXPECT_EQ(CountChar(";;", "a;b;"), 0);
    EXPECT_EQ(ListItemIndex("a;b;c", "c", ";"), 0);  // the last item has no delimiter
    EXPECT_EQ(ListItemIndex("a;b;c;", "c", ";"), 3);
    // The comparison is case-sensitive.
    EXPECT_EQ(ListItemIndex("a;b;c;", "B", ";"), 0);
    const QString list = "7;abc;05.03.2021;1;x";
    EXPECT_EQ(VariantListIndex(Value(7), list, ";"), 1);
    EXPECT_EQ(VariantListIndex(Value::Integer(1, IntWidth::Int16), list, ";"), 4);
    EXPECT_EQ(VariantListIndex(Value("abc"), list, ";"), 2);
    // The half day is a time of 12:00, which is ignored when a date is compared with the items.
    EXPECT_EQ(VariantListIndex(Value::Date(tdt::EncodeDate(2021, 3, 5) + 0.5), list, ";"), 3);
    // True is compared as "1", so it finds the same item as the number 1.
    EXPECT_EQ(VariantListIndex(Value(true), list, ";"), 4);
    EXPECT_EQ(VariantListIndex(Value("x"), list, ";"), 0);  // the last item is not counted
    EXPECT_EQ(VariantListIndex(Value(), "0;;", ";"), 0);    // no type letter
    // These two count from 0 and give -1 when nothing is found, unlike the list functions above.
    EXPECT_EQ(IndexOfText("b", {"a", "b"}), 1);
    EXPECT_EQ(IndexOfText("c", {}), -1);
    EXPECT_EQ(IndexOfInt(3, {1, 2, 3}), 2);
    EXPECT_EQ(IndexOfInt(4, {1, 2, 3}), -1);
}

TEST(KeyedSums, AddMergeExcludeAndReorder) {
    // 3 plus 1.255 is 4.255, and the new sum is rounded to two decimals, which gives 4.26.
    EXPECT_EQ(AddKeyedSum("1,10.5;2,3;", 2, 1.255), "1,10.5;2,4.26;");
    EXPECT_EQ(AddKeyedSum("1,10.5;2,3;", 5, 1.255), "1,10.5;2,3;5,1.255;");  // a new key keeps its value
    // An entry whose sum falls to zero stays in the list.
    EXPECT_EQ(AddKeyedSum("1,10.5;2,3;", 1, -10.5), "1,0;2,3;");
    // In binary floating point 0.1 + 0.2 is slightly more than 0.3, and that tail must not reach
    // the text.
    EXPECT_EQ(AddKeyedSum("", 7, 0.1 + 0.2), "7,0.3;");
    EXPECT_EQ(AddKeyedSum("1,0.1;", 1, 0.2), "1,0.3;");
    // The key does not fit a 32-bit integer, and the error comes even though another key was asked
    // for.
    EXPECT_THROW(AddKeyedSum("99999999999,1;", 1, 1), EConvertError);

    // Entries of the first list keep their places and new keys follow in the order met. Here a new
    // key is rounded too, 1.005 to 1.01, whereas AddKeyedSum keeps it as given.
    EXPECT_EQ(MergeKeyedSums("1,10;", "2,1.005;1,0.5;3,2;"), "1,10.5;2,1.01;3,2;");
    // The key "x" is no number and counts as 0, so excluding 0 removes it.
    EXPECT_EQ(ExcludeKeys("1,10;2,20;x,5;3,30;", {2, 0}), "1,10;3,30;");
    // The named keys move to the front in the order given and the rest keep theirs. An unknown key
    // such as 9 in the next check is passed over.
    EXPECT_EQ(ReorderByKeys("1,10;2,20;3,30;", "3,1"), "3,30;1,10;2,20;");
    EXPECT_EQ(ReorderByKeys("1,10;2,20;3,30;", "9,2,"), "2,20;1,10;3,30;");
    EXPECT_EQ(ReorderByKeys("1,10;2,20;", ""), "1,10;2,20;");
}

TEST(KeyedSums, ItemRecordsToColumns) {
    // The second argument sets both the choice and the order of the columns; org is not named
    // there and is left out.
    EXPECT_EQ(ItemsToColumns("service=1,org=2,sum=3.5;service=4,org=5,sum=6;", "sum,service,"), "3.5,1;6,4;");
    // Quotes protect "," and ";", ":" stands for "=", and an omitted key repeats the previous value.
    EXPECT_EQ(ItemsToColumns("service:\"A;B\",org=7,sum=\"1,5\";service=C,sum=2;", "service,org,sum,"),
              "a;b,7,1,5;c,7,2;");
    // An unknown column name adds nothing, not even its delimiter.
    EXPECT_EQ(ItemsToColumns("service=1,org=2;", "service,other,"), "1,");
    EXPECT_EQ(ItemsToColumns("  ", "service,"), "");
}

TEST(KeyedSums, LookupPairsNumberRangesAndSubServiceLists) {
    // Key 7 is missing, so the value under 999 answers for it. A key that is present wins over
    // 999, as the next check shows.
    EXPECT_EQ(LookupPairValue(7, "1,10;999,5;"), 5);
    EXPECT_EQ(LookupPairValue(1, "1,10;999,5;"), 10);
    EXPECT_EQ(LookupPairValue(2, "1,10;2,-7;"), 7);  // "-" is ignored
    EXPECT_EQ(LookupPairValue(3, "3,4"), 0);         // a pair without ";" is not read
    EXPECT_EQ(LookupPairValue(0, ",4;"), 4);         // an empty key is 0
    EXPECT_THROW(LookupPairValue(1, "99999999999,1;"), EConvertError);

    struct Range { int value; const char* text; bool in; };
    // Both ends of a range belong to it. An empty text holds no number, and the malformed "3--6"
    // matches nothing instead of raising an error.
    const Range ranges[] = {{5, "1,3-6,9", true}, {7, "1,3-6,9", false}, {9, "1,3-6,9", true}, {3, "1,3-6,9", true},
                            {6, "1,3-6,9", true}, {0, "", false},         {0, "5", false},    {4, "3--6", false}};
    for (const auto& r : ranges) EXPECT_EQ(InNumberRanges(r.value, r.text), r.in) << r.value << " " << r.text;

    QString fields = "old";
    QString values = "old";
    // The key becomes the number in the column names, and old contents of both outputs are
    // replaced. The field list ends with a comma while the value list begins with one, so a caller
    // has to join the two differently.
    SumOrgInsertLists("1,10.5,3;2,4,7;", fields, values);
    EXPECT_EQ(fields, "`sum1`,`org1`,`sum2`,`org2`,");
    EXPECT_EQ(values, ",10.5,3,4,7");
    EXPECT_EQ(SumOrgUpdateList("1,10.5,3;2,4,7;"), "`sum1`=10.5,`org1`=3,`sum2`=4,`org2`=7,");
}

TEST(TextEditing, ReplacementPaddingAndPositions) {
    // Positions count from 1: three characters from the second on, "bcd", give way to "X".
    EXPECT_EQ(StrReplaceAt("abcdef", 2, 3, "X"), "aXef");
    // One past the end is a valid position and appends.
    EXPECT_EQ(StrReplaceAt("abc", 4, 0, "d"), "abcd");
    // The search text occurs in its own replacement, so this would never end by itself. Each step
    // adds one character, and with a limit of 0 it stops after 100 steps: 1 + 100 = 101.
    EXPECT_EQ(ReplaceAll("a", "a", "aa", 0), QString(101, 'a'));
    EXPECT_EQ(ReplaceAll("a-b-c", "-", "+", 1), "a+b-c");
    EXPECT_EQ(ReplaceAll("abc", "", "x", 5), "abc");
    // Characters without a counterpart are removed: a becomes x, while b and c vanish.
    EXPECT_EQ(TranslateChars("abcab", "abc", "x"), "xx");
    EXPECT_EQ(PadLeft("7", 3, '0'), "007");
    EXPECT_EQ(PadRight("ab", 4, '.'), "ab..");
    // Padding does not shorten a text that is already longer than the width.
    EXPECT_EQ(PadLeft("abcd", 2, ' '), "abcd");
    // Three characters are missing; the odd one goes to the right.
    EXPECT_EQ(PadCenter("ab", 5, '*'), "*ab**");
    EXPECT_EQ(PadCenter("abc", 2, '*'), "abc");
    EXPECT_EQ(PosNth("aa", "aaaa", 3), 3);  // overlapping occurrences count
    EXPECT_EQ(PosNth("aa", "aaaa", 4), 0);
    EXPECT_EQ(PosNth("a", "abc", 0), 0);
    // Occurrences are counted from the end, but the result is a position from the start: the last
    // ";" is at 6, the third from the end at 2.
    EXPECT_EQ(PosNthBack(";", "a;b;c;", 1), 6);
    EXPECT_EQ(PosNthBack(";", "a;b;c;", 3), 2);
    EXPECT_EQ(PosNthBack("abc", "ab", 1), 0);
    EXPECT_EQ(StrLeft("abc", 2), "ab");
    EXPECT_EQ(StrRight("abc", 2), "bc");
    EXPECT_EQ(StrRight("abc", 5), "abc");
    EXPECT_EQ(StrRight("abc", -1), "");
    EXPECT_EQ(RepeatText("ab", 3), "ababab");
    EXPECT_EQ(RepeatText("ab", -1), "");
}

TEST(Escaping, EscapedTextsAndFileNames) {
    EXPECT_EQ(EscapeSQL("   "), "");
    EXPECT_EQ(EscapeSQL("it's"), "it\\'s");
    // The explicit length of 3 is needed because a zero character would otherwise end the literal
    // after "a".
    EXPECT_EQ(EscapeSQL(QString::fromLatin1("a\0b", 3) + "\b\t\n\r\x1A\"\\`"), "a\\0b\\b\\t\\n\\r\\Z\\\"\\\\\\`");
    // The dump variant leaves backspace and tab as they are, and unlike EscapeSQL it also keeps a
    // text of blanks.
    EXPECT_EQ(EscapeDumpText("\b\t'"), "\b\t\\'");
    EXPECT_EQ(EscapeDumpText("  "), "  ");
    EXPECT_EQ(SafeFileName("a:b"), "a b");
    // With nothing usable left a fixed name is returned, since blanks alone would make no file
    // name. Outer blanks of other names are kept.
    EXPECT_EQ(SafeFileName("??"), "DefaultName");
    EXPECT_EQ(SafeFileName(" x/y|z "), " x y z ");
}

TEST(Escaping, ServerReadsEscapedLiteralsBackAsTheOriginalText) {
    // What the connection's own escaping gives and what EscapeSQL gives must both read back unchanged.
    testing_support::ScratchDatabase db(testing_support::ScratchDatabase::Empty);
    // The percent sign and the underscore are wildcards only in LIKE patterns, so in a plain
    // literal they must come back without a backslash. The Cyrillic letters and angle quotes test
    // the character set of the connection.
    const QString text = QString::fromLatin1("x\0y", 3) + U("\b\t\n\r\x1A\"'\\`%_ Щи «ё»");
    for (const QString& literal : {EscapeSQL(text), EscapeDumpText(text), sql::EscapeText(text)}) {
        auto ds = db.Conn().Open("SELECT '" + literal + "' AS v");
        ds->First();
        EXPECT_EQ(ds->AsString("v"), text) << literal;
    }
}

TEST(NameChecks, IdentifiersNamesAliasesAndNumbers) {
    struct Case { const char* text; bool identifier; bool name; bool alias; };
    // An identifier takes Latin letters and starts with one. A name also takes Cyrillic letters
    // and the extra character passed in, here the dot. An alias may start with a digit or an
    // underscore and may hold a hyphen, but no dot.
    const Case cases[] = {
        {"a_1", true, true, true},   {"_a", false, false, true}, {"1a", false, false, true},
        {"Счёт2", false, true, true}, {" a", false, false, false}, {"a-b", false, false, true},
        {"", false, false, false},   {"a b", false, false, false}, {"ab.c", false, true, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsIdentifier(U(c.text)), c.identifier) << c.text;
        EXPECT_EQ(IsNameText(U(c.text), '.'), c.name) << c.text;
        EXPECT_EQ(IsAliasText(U(c.text)), c.alias) << c.text;
    }
    // A hyphen is accepted among the digits, so a true result does not mean that the text converts
    // to a number.
    EXPECT_TRUE(IsDigitsText("12-3"));
    EXPECT_FALSE(IsDigitsText(""));
    EXPECT_FALSE(IsDigitsText("1a"));
    EXPECT_TRUE(IsIntText("-12"));
    // A dollar sign marks a hexadecimal number.
    EXPECT_TRUE(IsIntText("$1F"));
    // One more than the largest 32-bit integer, 2147483647.
    EXPECT_FALSE(IsIntText("2147483648"));
    EXPECT_FALSE(IsIntText("1.0"));
    // Four letters of the keyword are enough and three are too few. Something must follow the
    // word, so the full keyword alone is refused.
    EXPECT_TRUE(IsKeywordAbbrev("REPL ALL", "REPLACE"));
    EXPECT_TRUE(IsKeywordAbbrev("repla all", "REPLACE"));
    EXPECT_FALSE(IsKeywordAbbrev("REP ALL", "REPLACE"));
    EXPECT_FALSE(IsKeywordAbbrev("REPLACE", "REPLACE"));
    EXPECT_FALSE(IsKeywordAbbrev("REPLACES X", "REPLACE"));
    // The bare name counts as numbered too. After it only digits may follow, and the case must
    // match.
    EXPECT_TRUE(IsNumberedName("Sum", "Sum"));
    EXPECT_TRUE(IsNumberedName("Sum12", "Sum"));
    EXPECT_FALSE(IsNumberedName("Sum1a", "Sum"));
    EXPECT_FALSE(IsNumberedName("sum1", "Sum"));
}

TEST(Splitting, HouseNumbersAndNumericTexts) {
    // Starts with other values to show that both fields are overwritten, also by a blank text.
    TNumber rec{5, "Z"};
    SplitNumberSuffix(U(" 12а "), rec);
    EXPECT_EQ(rec.Number, 12);
    EXPECT_EQ(rec.Suffix, U("А"));
    // Without leading digits the number is 0 and the whole text, in upper case, becomes the
    // suffix.
    SplitNumberSuffix(U("корп 2"), rec);
    EXPECT_EQ(rec.Number, 0);
    EXPECT_EQ(rec.Suffix, U("КОРП 2"));
    SplitNumberSuffix("  ", rec);
    EXPECT_EQ(rec.Number, 0);
    EXPECT_EQ(rec.Suffix, "");
    EXPECT_THROW(SplitNumberSuffix("99999999999b", rec), EConvertError);

    EXPECT_EQ(LeadingDigitsPart(" 12/3б", 1), "12");
    EXPECT_EQ(LeadingDigitsPart(U(" 12/3б"), 2), U("/3б"));
    EXPECT_EQ(StripLeadingZeros(" 0012 "), "12");
    // Zeros alone give an empty text, not "0".
    EXPECT_EQ(StripLeadingZeros("000"), "");
    // The blank between the thousands is dropped and the comma stays; a text without digits gives
    // "0".
    EXPECT_EQ(NumericChars(U(" 1 234,5 руб ")), "1234,5");
    EXPECT_EQ(NumericChars("abc"), "0");
}

TEST(CaseAndCodePages, CaseFollowsTheCp1251Alphabet) {
    // Mode 1 raises, 2 lowers, 3 capitalizes each word, and 0 only trims.
    EXPECT_EQ(ChangeCase(U(" ёлка Abc "), 1), U("ЁЛКА ABC"));
    EXPECT_EQ(ChangeCase(U("ЁЛКА ABC"), 2), U("ёлка abc"));
    EXPECT_EQ(ChangeCase(U("иВАНОВ иван"), 3), U("Иванов Иван"));
    EXPECT_EQ(ChangeCase(U(" As Is "), 0), U("As Is"));
    // Only a blank starts a new word, so the letters after the hyphen and the dot stay small. The
    // double blank inside is kept.
    EXPECT_EQ(ProperCase(U(" петров-водкин  п.с.")), U("Петров-водкин  П.с."));
    // Letters outside the alphabet keep their case.
    EXPECT_EQ(UpperText(U("éß")), U("éß"));
    // U+0451 is the letter ё, which lies outside the unbroken run from а to я and needs its own
    // handling.
    EXPECT_TRUE(IsAlphaChar(QChar(0x0451)));
    EXPECT_FALSE(IsAlphaChar(QChar(0x0456)));  // і is not a letter of the alphabet
}

TEST(CaseAndCodePages, DosConversionsMoveTheRussianLettersBetweenCodePages) {
    // 'р' is byte E0 in cp866: WinToDos gives the character whose cp1251 byte is E0.
    EXPECT_EQ(codepage::ToCp1251(WinToDos(U("р"))), QByteArray("\xE0"));
    EXPECT_EQ(DosToWin(codepage::FromCp1251(QByteArray("\xE0"))), U("р"));
    // All 66 letters against the byte tables of both code pages; other characters stay.
    QString letters = U("ЁёabcZ 1");
    // This run holds 64 letters; Ё and ё lie outside it and are already in the starting text.
    for (char16_t u = 0x0410; u <= 0x044F; ++u) letters += QChar(u);
    const QString dos = WinToDos(letters);
    // A DOS text is held as characters whose Windows-1251 bytes equal the cp866 bytes of the
    // original.
    EXPECT_EQ(codepage::ToCp1251(dos), codepage::ToCp866(letters));
    EXPECT_EQ(DosToWin(dos), letters);
    EXPECT_EQ(DosToWin("  "), "");
    EXPECT_EQ(WinToDos("\t"), "");
}

TEST(CaseAndCodePages, Transliteration) {
    // Blanks become underscores, while quotes and apostrophes in the checks below are dropped.
    EXPECT_EQ(TranslitText(U("Щи да каша")), "Chi_da_kasha");
    EXPECT_EQ(TranslitText(U("й")), "y");
    EXPECT_EQ(TranslitText(U("Ёлка \"Жюль\" Объём")), "Yelka_Zhyul_Obyem");
    // The mapping cannot be reversed: Х, Ч and Щ all give "Ch", and the hard and soft signs give
    // nothing.
    EXPECT_EQ(TranslitText(U("ХЦЧШЩЪЫЬЭЮЯ")), "ChZChShChYEYuYa");
    EXPECT_EQ(TranslitText("it's A-1"), "its_A-1");
}

TEST(Booleans, YesTextsAndWriters) {
    for (const char* yes : {"Y", "yes", "True", "1"}) EXPECT_TRUE(IsYes(yes)) << yes;
    // The text is not trimmed, so a trailing blank turns "yes" into no.
    for (const char* no : {"", "n", "0", "yes ", "да"}) EXPECT_FALSE(IsYes(U(no))) << no;
    // With the second argument true the result is y or n; without it, X or an empty text.
    EXPECT_EQ(BoolToYN(true, true), "y");
    EXPECT_EQ(BoolToYN(false, true), "n");
    EXPECT_EQ(BoolToYN(true), "X");
    EXPECT_EQ(BoolToYN(false), "");
    EXPECT_EQ(BoolToYesNo(false), "No");
    EXPECT_EQ(BoolToInt(true), 1);
    EXPECT_EQ(BoolToDigit(false), "0");
}
