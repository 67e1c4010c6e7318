#include "common/convert_error.h"
#include "common/money.h"
#include "common/numbers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace {

TEST(Money, TypedAmountsAreReadExactlyOrRefused) {
    struct Case {
        const char* text;
        bool ok;
        qint64 kopecks;
    } cases[] = {
        {"", true, 0},              {"0", true, 0},            {"-0,5", true, -50},         {"1 234,56", true, 123456},
        {"1\u00A0234.5", true, 123450}, {"+7.05", true, 705},  {".5", true, 50},            {"5.", true, 500},
        {"- 3", true, -300},        {"0,29", true, 29},        {"1.234", false, 0},         {"1.230", false, 0},
        {"-", false, 0},            {".", false, 0},           {"1.2.3", false, 0},         {"1,2.3", false, 0},
        {"12a", false, 0},          {"1e3", false, 0},         {"--1", false, 0},           {"1-", false, 0},
        // The kopeck range: 92 233 720 368 547 758.07 is the largest amount.
        {"92233720368547758.07", true, std::numeric_limits<qint64>::max()},
        {"-92233720368547758.07", true, -std::numeric_limits<qint64>::max()},
        {"92233720368547758.08", false, 0}, {"92233720368547759", false, 0}, {"99999999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        const std::optional<Money> m = Money::Parse(QString::fromUtf8(c.text));
        EXPECT_EQ(m.has_value(), c.ok) << c.text;
        if (m && c.ok) EXPECT_EQ(m->Kopecks(), c.kopecks) << c.text;
    }
    // 0.1 + 0.2 typed in two rows add up to exactly 0.30.
    EXPECT_EQ((*Money::Parse("0.1") + *Money::Parse("0.2")).DecimalText(), "0.3");
}

TEST(Money, TextsWrittenWithTheirSign) {
    struct Case {
        qint64 kopecks;
        const char* decimal;
        const char* fixed;
        const char* grouped;
    } cases[] = {
        {0, "0", "0.00", "0.00"},
        {5, "0.05", "0.05", "0.05"},
        {-1, "-0.01", "-0.01", "-0.01"},
        {3330, "33.3", "33.30", "33.30"},
        {-2000, "-20", "-20.00", "-20.00"},
        {36667, "366.67", "366.67", "366.67"},
        {100000, "1000", "1000.00", "1 000.00"},
        {169527, "1695.27", "1695.27", "1 695.27"},
        {123456789, "1234567.89", "1234567.89", "1 234 567.89"},
        {std::numeric_limits<qint64>::min(), "-92233720368547758.08", "-92233720368547758.08",
         "-92 233 720 368 547 758.08"},
    };
    for (const Case& c : cases) {
        const Money m(c.kopecks);
        EXPECT_EQ(m.DecimalText(), c.decimal) << c.kopecks;
        EXPECT_EQ(m.FixedText(), c.fixed) << c.kopecks;
        EXPECT_EQ(m.GroupedText(), QString::fromUtf8(c.grouped)) << c.kopecks;
    }
}

// The register receipts and the paper receipt printed amounts through the report number formats; the money
// texts that replace them give the same characters for every amount of kopecks.
TEST(Money, TextsEqualTheNumberFormatsTheyReplace) {
    for (qint64 k : {0LL, 1LL, -1LL, 5LL, 99LL, 100LL, 15050LL, -123450LL, 169527LL, 100000000LL, 9999999999LL,
                     -123456789012LL}) {
        const double rubles = Money(k).ToDouble();
        EXPECT_EQ(Money(k).GroupedText(), FormatGrouped(14, 2, ".", rubles, false).trimmed()) << k;
        EXPECT_EQ(Money(k).FixedText(), FormatFixed(15, 2, ".", rubles, false).trimmed()) << k;
    }
}

TEST(Money, InWords) {
    struct Case {
        qint64 kopecks;
        const char* words;
    } cases[] = {
        {52755, "Пятьсот двадцать семь рублей 55 копеек"},
        {10000, "Сто рублей"},
        {-10050, "Минус сто рублей 50 копеек"},
        {1, "Ноль рублей 01 копейка"},
        {0, "Ноль рублей"},
        {2100100102, "Двадцать один миллион одна тысяча один рубль 02 копейки"},
        {500000000000, "Пять миллиардов рублей"},
    };
    for (const Case& c : cases) EXPECT_EQ(Money(c.kopecks).Words(), QString::fromUtf8(c.words)) << c.kopecks;
    // The words of a double round to kopecks first and name no sign.
    EXPECT_EQ(AmountInWords(true, -0.995), QString::fromUtf8("Один рубль 00 копеек"));
}

// The server's DECIMAL text is read digit by digit; every amount's DecimalText reads back to it.
TEST(Money, DecimalTextRoundTripAndServerTexts) {
    for (qint64 k : {0LL, 1LL, -1LL, 10LL, 99LL, 100LL, -2050LL, 36667LL, 9999999999LL, -123456789012345LL,
                     std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::min() + 1}) {
        const std::optional<Money> back = Money::FromDecimal(Money(k).DecimalText().toLatin1());
        ASSERT_TRUE(back.has_value()) << k;
        EXPECT_EQ(back->Kopecks(), k);
    }
    struct Case {
        const char* text;
        qint64 kopecks;
    } cases[] = {{"366.67", 36667}, {"-366.67", -36667}, {"0.00", 0},        {"-0.00", 0},
                 {"12", 1200},      {"5.", 500},         {".5", 50},         {"1.500", 150},
                 // Places past the second: half away from zero on the digits, as RoundValue rounds them.
                 {"1.005", 101},    {"2.675", 268},      {"-1.005", -101},   {"0.0049999", 0},
                 {"99.995", 10000}, {"9999999999.99", 999999999999},
                 {"1234567890123.45", 123456789012345},
                 // More digits than a double holds stay exact.
                 {"12345678901234567.5", 1234567890123456750},
                 // A float column's text goes through the double; NULL and no number are 0.
                 {"1e3", 100000},   {" 7.25 ", 725},     {"", 0},            {"abc", 0},
                 {"-", 0},          {"12.3.4", 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(Money::FromServerText(c.text).Kopecks(), c.kopecks) << c.text;
        // Within the 15 digits a double holds, the exact reading equals the double's.
        bool ok = false;
        const double d = QByteArray(c.text).trimmed().toDouble(&ok);
        if (std::strlen(c.text) < 16) EXPECT_EQ(c.kopecks, ok ? Money::FromDouble(d).Kopecks() : 0) << c.text;
    }
    for (const char* refused : {"", "-", "+5", "1e3", " 7", "1,5", "92233720368547758.08"})
        EXPECT_FALSE(Money::FromDecimal(refused).has_value()) << refused;
    // FromNumberText reads as FromServerText but tells a text that is no finite number from a zero.
    EXPECT_EQ(Money::FromNumberText("1e3"), Money(100000));
    EXPECT_EQ(Money::FromNumberText("-0.00"), Money(0));
    for (const char* refused : {"", "abc", "-", "12.3.4", "inf", "nan"})
        EXPECT_FALSE(Money::FromNumberText(refused).has_value()) << refused;
}

// The one conversion from a double rounds as RoundValue(2, ...): the decimal meaning of the double, half away
// from zero, not its binary value (1.005 is stored as 1.00499999999999989...).
TEST(Money, FromDoubleRoundsTheDecimalHalfAwayFromZero) {
    struct Case {
        double rubles;
        qint64 kopecks;
    } cases[] = {{0.005, 1},     {-0.005, -1},     {1.005, 101},    {2.675, 268},   {-2.675, -268},
                 {0.004999, 0},  {4.255, 426},     {1.015, 102},    {0.1 + 0.2, 30}, {99999999.99, 9999999999},
                 {1695.27, 169527}, {-0.0, 0}};
    for (const Case& c : cases) EXPECT_EQ(Money::FromDouble(c.rubles).Kopecks(), c.kopecks) << c.rubles;
    EXPECT_DOUBLE_EQ(Money(169527).ToDouble(), 1695.27);
    EXPECT_THROW(Money::FromDouble(std::numeric_limits<double>::infinity()), EConvertError);
    EXPECT_THROW(Money::FromDouble(std::numeric_limits<double>::quiet_NaN()), EConvertError);
    EXPECT_THROW(Money::FromDouble(1e17), EConvertError);
}

TEST(Money, ExactSumsAndOrder) {
    Money sum;
    for (int i = 0; i < 10; ++i) sum += Money(10);
    EXPECT_EQ(sum, Money(100));
    EXPECT_EQ((sum - Money(250)).Abs(), Money(150));
    EXPECT_LT(-sum, Money());
    EXPECT_TRUE((sum - sum).IsZero());
}

TEST(Money, WordTriplesAndNouns) {
    struct Case { int triple; int group; const char* text; };
    const Case cases[] = {{0, 1, ""},
                          {1, 1, " одна тысяча"},
                          {2, 1, " две тысячи"},
                          {5, 1, " пять тысяч"},
                          {11, 2, " одиннадцать миллионов"},
                          {3, 2, " три миллиона"},
                          {21, 3, " двадцать один миллиард"},
                          {940, 0, " девятьсот сорок"},
                          {100, 1, " сто тысяч"}};
    for (const auto& c : cases) EXPECT_EQ(TripleInWords(c.triple, c.group), QString::fromUtf8(c.text));
    struct Noun { qint64 n; const char* ruble; const char* kopeck; };
    const Noun nouns[] = {{1, "рубль", "копейка"},    {21, "рубль", "копейка"}, {2, "рубля", "копейки"},
                          {34, "рубля", "копейки"},   {5, "рублей", "копеек"},  {11, "рублей", "копеек"},
                          {112, "рублей", "копеек"},  {0, "рублей", "копеек"},  {101, "рубль", "копейка"}};
    for (const auto& c : nouns) {
        EXPECT_EQ(RubleNoun(c.n), QString::fromUtf8(c.ruble)) << c.n;
        EXPECT_EQ(KopeckNoun(c.n), QString::fromUtf8(c.kopeck)) << c.n;
    }
}

}  // namespace
