/*
 * Pins down the number routines: rounding, parsing of strict and loose texts, fixed, grouped and
 * styled output, amounts in Russian words, and a few integer and random helpers. Rounding is the
 * base of the rest, since formatted texts and amounts in words are expected to agree with
 * RoundValue, half away from zero on the decimal meaning of a double. Expected values are compared
 * exactly, so a change in the last digit of a result fails here.
 */
#include "common/numbers.h"
#include "platform/tdatetime.h"
#include "platform/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>

TEST(RoundValue, RemovesBinaryNoiseThenRoundsHalfAwayFromZero) {
    struct Case { int decimals; double value; double expected; };
    // The double nearest to 1.005 lies slightly below it, so rounding the binary value would give
    // 1.00. Going by 15 significant digits restores 1.005 first, and the half then goes up to
    // 1.01.
    const Case cases[] = {
        {2, 1.005, 1.01},   {2, 2.675, 2.68},  {2, 4.255, 4.26},  {2, -1.005, -1.01},
        {2, 0.1 + 0.2, 0.3}, {0, -2.5, -3},    {0, 2.5, 3},       {0, 0.4, 0},
        {2, 3 + 1.255, 4.26}, {2, 0.125, 0.13}, {3, 1234.5675, 1234.568},
        {2, 123456789012.345, 123456789012.35}, {2, -0.004, 0},   {2, 12.0, 12},
        {0, 999.5, 1000},    {10, 1.0 / 3, 0.3333333333},
        // Beyond 15 significant digits only the first 15 are kept.
        {2, 1234567890123456789.0, 1.23456789012346e18},
        // The 15-digit text of 0.49999999999999994 is 0.5.
        {0, 0.49999999999999994, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundValue(c.decimals, c.value), c.expected) << c.decimals << " " << c.value;
    }
}

TEST(RoundValue, EveryHalfKopeckOfAThousandRublesRoundsUp) {
    // n/1000 for every n up to 1000 rubles: a value ending in 5 thousandths rounds away from zero, as on
    // paper, whatever its binary neighbour is.
    for (int n = 0; n <= 1000000; ++n) {
        // Integer division gives the expected value without floating rounding: n = 1005 gives 1010
        // / 10 = 101, so 1.01, while n = 1004 gives 1009 / 10 = 100, so 1.00.
        const double expected = ((n + 5) / 10) / 100.0;
        ASSERT_EQ(RoundValue(2, n / 1000.0), expected) << n;
        // For n = 0 the expected value is negative zero, which compares equal to zero.
        ASSERT_EQ(RoundValue(2, -n / 1000.0), -expected) << n;
    }
}

TEST(RoundValue, ShortcutAgreesWithTheDecimalTextPath) {
    // Amounts of every size and places 0 to 10, including values right at and next to halves.
    std::mt19937_64 random(20261213);
    // The generator has a fixed seed, so a failing value comes back on the next run.
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    for (int i = 0; i < 300000; ++i) {
        // The cycles of 11, 13 and 3 share no factor, so places, scales and kinds of value meet in
        // every combination.
        const int places = i % 11;
        const double scale = std::pow(10.0, static_cast<double>(i % 13) - 3);
        double v = mantissa(random) * scale;
        // Puts the value on a half at the tested place: with 2 places 1.23 becomes 123.5 / 100 =
        // 1.235.
        if (i % 3 == 0) v = (std::round(v * std::pow(10.0, places)) + 0.5) / std::pow(10.0, places);
        // Takes the neighbour of a half in the direction of zero, where a shortcut is most likely
        // to decide differently from the text.
        if (i % 3 == 1) v = std::nextafter((std::round(v * 1000) + 0.5) / 1000, 0.0);
        ASSERT_EQ(RoundValue(places, v), RoundValueByText(places, v)) << places << " " << v;
    }
}

TEST(RoundValue, NonFiniteValuesRaiseTheConversionError) {
    EXPECT_THROW(RoundValue(2, std::numeric_limits<double>::infinity()), EConvertError);
    EXPECT_THROW(RoundValue(2, std::nan("")), EConvertError);
}

TEST(FloatToStr, ShortestTextOfFifteenDigits) {
    struct Case { double value; const char* text; };
    // The switch to exponent form lies between 999999999999999 and 1E15 for large values, and
    // between 0.0001 and 1E-5 for small ones.
    const Case cases[] = {
        {0, "0"},          {4.26, "4.26"},    {0.1 + 0.2, "0.3"},  {-1.5, "-1.5"},       {100, "100"},
        {1.0 / 3, "0.333333333333333"},       {2.0 / 3, "0.666666666666667"},          {123.456, "123.456"},
        {999999999999999, "999999999999999"}, {1e15, "1E15"},      {1.5e20, "1.5E20"},   {0.0001, "0.0001"},
        {0.00001, "1E-5"}, {-2.5e-7, "-2.5E-7"}, {1.255, "1.255"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToStr(c.value), QString(c.text)) << c.value;
    EXPECT_EQ(FloatToText(1.23456789012345), "1.2345678901");
}

TEST(TextToInt, KeepsSignsAndDigits) {
    struct Case { const char* text; int value; };
    // Characters other than digits and the minus are dropped, so "a1b2" joins up to 12, and a text
    // without digits gives 0 instead of an error.
    const Case cases[] = {{" 12 руб", 12}, {"-", 0}, {"", 0}, {"  ", 0}, {"-12", -12}, {"a1b2", 12},
                          {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1}, {"007", 7}};
    for (const auto& c : cases) EXPECT_EQ(TextToInt(QString::fromUtf8(c.text)), c.value) << c.text;
    // A minus that is not the single leading one is refused, as is a number outside the 32-bit
    // range.
    for (const char* bad : {"1-2", "--1", "2147483648", "12345678901"}) {
        EXPECT_THROW(TextToInt(bad), EConvertError) << bad;
    }
}

TEST(TextToFloat, ReadsTheDigitsAroundTheFirstSeparator) {
    struct Case { const char* text; double value; };
    // Later separators are dropped and the digits join up, so "1.2.3" is 1.23. In "12 руб. 50 коп"
    // the dot of the abbreviation acts as the separator.
    const Case cases[] = {{"1 234,5", 1234.5}, {"-1.5-", 1.5}, {".5", 0.5},  {"1.2.3", 1.23}, {"-", 0},
                          {"", 0},             {"abc", 0},     {"-0.25", -0.25}, {"12 руб. 50 коп", 12.5},
                          {"1.1", 1.1},        {"0.0000000001", 1e-10}, {"2147483647.5", 2147483647.5}};
    for (const auto& c : cases) EXPECT_EQ(TextToFloat(QString::fromUtf8(c.text)), c.value) << c.text;
    // Both digit runs are limited to the 32-bit range.
    EXPECT_THROW(TextToFloat("3000000000"), EConvertError);
    // The digits after the separator are read as an integer of their own: 9999999999 exceeds
    // 2147483647 although the value is below one, whereas 0000000001 is just 1 and passes above.
    EXPECT_THROW(TextToFloat("0.9999999999"), EConvertError);
}

TEST(NumberParsing, PlatformParsesAndFloatTextCheck) {
    EXPECT_EQ(StrToInt("$FF"), 255);
    // Eight hex digits fill all 32 bits, so the result wraps to a negative number instead of
    // raising an error.
    EXPECT_EQ(StrToInt("$FFFFFFFF"), -1);
    EXPECT_EQ(StrToInt(" +12"), 12);
    // Blanks are accepted in front, as in " +12", but not behind the number.
    for (const char* bad : {"", "12 ", "1.0", "$", "$1G", "-"}) EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
    EXPECT_EQ(StrToIntDef("x", 7), 7);

    for (const char* good : {"1,5", "1.5", "1e3", " 2 ", ".5", "5.", "-0.25E-2"}) EXPECT_TRUE(IsFloatText(good)) << good;
    for (const char* bad : {"", "abc", "1.2.3", "-", "1e", "1 000"}) EXPECT_FALSE(IsFloatText(bad)) << bad;
    EXPECT_EQ(StrToFloat("-0.25E-2"), -0.0025);
}

TEST(NumberParsing, NumberVariantsAreFloatsCurrencyAndIntegersButLongWords) {
    EXPECT_TRUE(IsNumberVariant(Value(1.5)));
    EXPECT_TRUE(IsNumberVariant(Value::Currency(12345)));
    for (IntWidth w : {IntWidth::Int8, IntWidth::UInt8, IntWidth::Int16, IntWidth::UInt16, IntWidth::Int32,
                       IntWidth::Int64}) {
        EXPECT_TRUE(IsNumberVariant(Value::Integer(5, w)));
    }
    // Among the integer widths tried here only UInt32 is refused, even though the wider Int64
    // counts as a number.
    EXPECT_FALSE(IsNumberVariant(Value::Integer(5, IntWidth::UInt32)));
    EXPECT_FALSE(IsNumberVariant(Value("5")));
    EXPECT_FALSE(IsNumberVariant(Value(true)));
    EXPECT_FALSE(IsNumberVariant(Value::Date(tdt::EncodeDate(2020, 1, 1))));
    EXPECT_FALSE(IsNumberVariant(Value()));
    EXPECT_FALSE(IsNumberVariant(Value::Null()));
}

TEST(FormatFixed, FixedAndGroupedTexts) {
    EXPECT_EQ(FormatFixed(10, 2, ",", 1234.5, false), "1234,50");
    EXPECT_EQ(FormatFixed(10, 2, ".", 2.675, false), "2.68");  // agrees with RoundValue
    EXPECT_EQ(FormatFixed(10, 2, ".", 0, false), "0.00");
    EXPECT_EQ(FormatFixed(10, 2, ".", 0, true), "");
    EXPECT_EQ(FormatFixed(10, 2, ".", -0.001, false), "0.00");
    EXPECT_EQ(FormatFixed(10, 0, ".", -2.5, false), "-3");
    // The first argument limits the significant digits: nine before the point leave one decimal,
    // and the second place is filled with a zero.
    EXPECT_EQ(FormatFixed(10, 2, ".", 123456789.125, false), "123456789.10");  // 10 significant digits
    // Six digits before the point do not fit into five, so the text changes to exponent form.
    EXPECT_EQ(FormatFixed(5, 2, ".", 123456, false), "1.2346E5");
    EXPECT_EQ(FormatGrouped(12, 2, ".", -1234567.5, false), "-1 234 567.50");
    EXPECT_EQ(FormatGrouped(12, 0, ".", 999, false), "999");
    EXPECT_EQ(FloatToZeroPadded(8, 2, 3.5), "00003.50");
    EXPECT_EQ(IntToZeroPadded(42, 5), "00042");
    // The zeros are put in front of the finished text, sign included.
    EXPECT_EQ(IntToZeroPadded(-5, 4), "00-5");
    EXPECT_EQ(IntToPadded(42, 5, false), "   42");
    EXPECT_EQ(IntToPadded(42, 5, true), "00042");
}

TEST(FormatNumberStyle, Styles) {
    struct Case { int width; int decimals; int style; double value; bool blankZero; const char* text; };
    // Style 2 honours blankZero, as its two zero rows show, and an unknown style such as 9 gives
    // an empty text.
    const Case cases[] = {
        {10, 2, 0, 1234.5, false, "1234.50"},
        {10, 2, 1, 1234567.891, false, "1 234 567.89"},
        {10, 2, 2, 5.07, false, " 5 руб. 07 коп. "},
        {10, 2, 2, 5.999, false, " 6 руб. 00 коп. "},  // the kopecks carry into the rubles
        {10, 2, 2, -5.07, false, " -5 руб. 07 коп. "},
        {10, 2, 2, 0, false, " 0 руб. 00 коп. "},
        {10, 2, 2, 0, true, ""},
        {10, 2, 3, 123.45, false, "Сто двадцать три рубля 45 копеек"},
        {10, 2, 4, 1.50, false, "1.5"},
        {10, 2, 4, 2.00, false, "2"},
        {10, 0, 4, 100, false, "100"},
        {10, 2, 5, 1001.5, false, "Одна тысяча один"},
        {10, 2, 0, 0, false, ""},  // styles 0, 1 and 4 blank a zero always
        {10, 2, 1, 0, false, ""},
        {10, 2, 4, 0, false, ""},
        {10, 2, 9, 5, false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FormatNumberStyle(c.width, c.decimals, c.style, c.value, c.blankZero), QString::fromUtf8(c.text))
            << "style " << c.style << " value " << c.value;
    }
}

TEST(FormatMoneyText, BuildsAmountsFromDigits) {
    EXPECT_EQ(FormatMoneyText("1234567.8", 2, 1), QString::fromUtf8("1  234  567 руб 80 коп "));
    // Surplus decimals are cut off, not rounded: 12,345 would otherwise end in 35. Missing ones
    // are filled with zeros, as in the first and fourth checks.
    EXPECT_EQ(FormatMoneyText("12,345", 2, 0), "12.34");
    EXPECT_EQ(FormatMoneyText("сумма 7", 0, 0), "7");
    EXPECT_EQ(FormatMoneyText("7", 3, 0), "7.000");
    EXPECT_EQ(FormatMoneyText("5", 2, 2), "");
}

TEST(AmountInWords, GenderPluralFormsAndGroups) {
    struct Case { bool withKopecks; double value; const char* text; };
    // The number is spoken in groups of three digits: 21001001 splits into 21, 001 and 001.
    // Thousands are feminine (одна, две), millions and rubles masculine. Numbers ending in 11 to
    // 14 take the plural рублей, whatever their last digit.
    const Case cases[] = {
        {true, 123.45, "Сто двадцать три рубля 45 копеек"},
        {false, 2000, "Две тысячи рублей"},
        {true, 21001001, "Двадцать один миллион одна тысяча один рубль 00 копеек"},
        {false, 111, "Сто одиннадцать рублей"},
        {false, 114, "Сто четырнадцать рублей"},
        {true, 101.01, "Сто один рубль 01 копейка"},
        {false, 3.02, "Три рубля 02 копейки"},  // a fraction names the kopecks even without WithKopecks
        {false, 12000000, "Двенадцать миллионов рублей"},
        {false, 11000000, "Одиннадцать миллионов рублей"},
        {false, 1000000, "Один миллион рублей"},
        {false, 3200000, "Три миллиона двести тысяч рублей"},
        {false, 5000000000.0, "Пять миллиардов рублей"},
        {false, 100000, "Сто тысяч рублей"},
        {false, 15000, "Пятнадцать тысяч рублей"},
        {true, -123.45, "Сто двадцать три рубля 45 копеек"},
        // Amounts below one ruble name rubles and kopecks.
        {false, 0.5, "Ноль рублей 50 копеек"},
        {false, 0, "Ноль рублей"},
        {true, 0, "Ноль рублей 00 копеек"},
        // Fractions of .995 and above carry into the rubles.
        {false, 999.995, "Одна тысяча рублей"},
        {true, 1.999, "Два рубля 00 копеек"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AmountInWords(c.withKopecks, c.value), QString::fromUtf8(c.text)) << c.value;
    }
    EXPECT_EQ(NumberInWords(1001.5), QString::fromUtf8("Одна тысяча один"));
    EXPECT_EQ(NumberInWords(0.5), QString::fromUtf8("Ноль"));
}

TEST(NumericRoutines, PercentFloorMultipleAndBytes) {
    EXPECT_EQ(PercentOf(1, 3), 33);
    // A total of zero gives 100 instead of a division by zero, and a share above the total is held
    // at 100.
    EXPECT_EQ(PercentOf(5, 0), 100);
    EXPECT_EQ(PercentOf(300, 100), 100);
    EXPECT_EQ(FloorMultiple(10, 3), 9);
    // A value below one multiple is raised to the multiple, so the result here is 3 and not 0.
    EXPECT_EQ(FloorMultiple(2, 3), 3);
    EXPECT_EQ(FloorMultiple(12, 3), 12);
    // The low byte comes first: 258 is 1 * 256 + 2, hence 02 01. A size of 0 stands for all eight
    // bytes.
    EXPECT_EQ(Int64ToBytes(2, 258), QByteArray("\x02\x01", 2));
    EXPECT_EQ(Int64ToBytes(0, 1), QByteArray("\x01\0\0\0\0\0\0\0", 8));
    EXPECT_EQ(Int64ToBytes(4, 0x12345678), QByteArray("\x78\x56\x34\x12", 4));
}

TEST(RandomDigits, OneGeneratorGivesFreshDigitsZeroToEight) {
    // Calls in quick succession differ (no reseeding from the clock on each call).
    const QString a = RandomDigits(30);
    const QString b = RandomDigits(30);
    EXPECT_EQ(a.size(), 30);
    EXPECT_NE(a, b);
    std::set<QChar> seen;
    // With nine equally likely digits, 900 draws leave practically no chance that one is missing.
    for (QChar c : RandomDigits(900)) seen.insert(c);
    EXPECT_EQ(seen.size(), 9u);
    EXPECT_EQ(*seen.begin(), QChar('0'));
    EXPECT_EQ(*seen.rbegin(), QChar('8'));
    SeedRandomDigits(7);
    const QString x = RandomDigits(12);
    // Every call moves the generator on, so the seed must be set again to repeat the same digits.
    SeedRandomDigits(7);
    EXPECT_EQ(RandomDigits(12), x);
    EXPECT_EQ(RandomDigits(0), "");
}
