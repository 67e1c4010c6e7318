#include "script/functions.h"

#include <gtest/gtest.h>

TEST(FunctionDirectories, SizesAndFixedEntries) {
    ASSERT_EQ(GeneralFunctions().size(), 207u);
    ASSERT_EQ(AccountingFunctions().size(), 141u);
    ASSERT_EQ(SpreadsheetFunctions().size(), 71u);
    struct Case { const std::vector<TFunction>* table; int index; const char* name; const char* name2; int min, max; };
    const Case cases[] = {
        {&GeneralFunctions(), 0, "MAX", "МАКС", 2, 50},
        {&GeneralFunctions(), 69, "NOT", "", 1, 1},
        {&GeneralFunctions(), 127, "ЦИФПРОП", "NUMPROP", 1, 1},
        {&GeneralFunctions(), 162, "DOSWIN", "DOSTOWIN", 1, 1},
        {&GeneralFunctions(), 206, "CHANGEFILEEXT", "", 2, 2},
        {&AccountingFunctions(), 0, "VARDATE", "", 2, 2},
        {&AccountingFunctions(), 111, "OKSUMPAY", "OKСУМОПЛ", 1, 1},
        {&AccountingFunctions(), 122, "ZIP", "ZIP", 2, 51},
        {&AccountingFunctions(), 140, "REPLACESUM", "ЗАПИСАТЬСУММУ", 2, 3},
        {&SpreadsheetFunctions(), 0, "CREATEXLS", "CREATEXLS", 0, 30},
        {&SpreadsheetFunctions(), 44, "PAGESETUPFREEZEXLS", "PAGESETUPFREEZEXLS", 6, 6},
        {&SpreadsheetFunctions(), 70, "CONVERTEXCEL", "CONVERTEXCEL", 2, 3},
    };
    for (const auto& c : cases) {
        const TFunction& f = (*c.table)[c.index];
        EXPECT_EQ(f.Name, QString::fromUtf8(c.name)) << c.index;
        EXPECT_EQ(f.Name2, QString::fromUtf8(c.name2)) << c.index;
        EXPECT_EQ(f.MinArgs, c.min) << c.name;
        EXPECT_EQ(f.MaxArgs, c.max) << c.name;
    }
    int marked = 0;
    for (const TFunction& f : GeneralFunctions()) marked += f.Marked;
    EXPECT_EQ(marked, 28);
}

TEST(FunctionDirectories, GeneralNamesResolveByAbbreviationInTableOrder) {
    struct Case { const char* word; int index; };
    const Case cases[] = {
        {"SUBS", 30},        // SUBSTR
        {"MONT", 22},        // MONTH, not MONTHCOUNT
        {"ISDI", 54},        // ISDIGIT, not ISDIALOGUE
        {"GETF", 131},       // GETFIELD, not GETFILE
        {"CONV", 143},       // CONVERTINCHTOMM
        {"CREATE", 178},     // CREATEDIR shadows the accounting CREATE
        {"REPLACE", 201},
        {"TRANS", 61},       // TRANSFORM shadows the accounting TRANS
        {"TRAN", 61},
        {"FILL", 105},       // FILLSIMBOL
        {"DATE", 19},
        {"DATEO", 200},      // DATEOF
        {"DAT", -1},         // three letters: only an equal name
        {"SECTOTIME", 166},
        {"TIMETOSEC", 167},
        {"TRIM", 37},        // RTRIM through its second name
        {"LENG", 40},        // LEN through LENGTH
        {"DOSTOWIN", 117},   // the second name of 162 repeats 117's
        {"WINTODOS", 116},
        {"DOSW", 162},
        {"МЕСЯЦРУС", 20},
        {"МЕСЯ", 20},
        {"ЦИФП", 127},
        {"LOG", 65},
        {"LN", 65},
        {"SUBSTRX", -1},     // longer than every name
        {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(FindGeneralFunction(QString::fromUtf8(c.word)), c.index) << c.word;
}

TEST(FunctionDirectories, AccountingAndSpreadsheetNamesResolveOnlyExactly) {
    EXPECT_EQ(FindAccountingFunction("CREATEDBF"), 11);
    EXPECT_EQ(FindAccountingFunction("TRANSLATE"), 115);
    EXPECT_EQ(FindAccountingFunction("ISFIELDDBF"), 8);
    EXPECT_EQ(FindAccountingFunction("SETDATE"), 1);
    EXPECT_EQ(FindAccountingFunction(QString::fromUtf8("OKСУМОПЛ")), 111);
    EXPECT_EQ(FindAccountingFunction(QString::fromUtf8("ОКСУМОПЛ")), -1);  // Cyrillic О and К
    EXPECT_EQ(FindAccountingFunction("SUMRES"), -1);
    EXPECT_EQ(FindAccountingFunction(""), -1);  // empty second names never match
    EXPECT_EQ(FindSpreadsheetFunction("PAGESETUPFREEZEXLS"), 43);
    EXPECT_EQ(FindSpreadsheetFunction("PAGESETUPSTARTPAGENUMXLS"), 49);
    EXPECT_EQ(FindSpreadsheetFunction("PAGESETUPFITPAGESWIDTHXLS"), 56);
    EXPECT_EQ(FindSpreadsheetFunction("CREATEX"), -1);
}
