/*
 * Checks how a Value keeps its kind and converts to text, number, integer, logical, date and a
 * one-letter type code. The larger tests push a table of cases through one conversion, and several
 * then list inputs that must raise EVariantError. Empty and Null part ways in conversion: Empty
 * gives a neutral result such as 0 or an empty string, while Null throws when text, a number or a
 * logical is asked for. Dates are day counts whose fraction is the time of day, so expected values
 * are sums of tdt::EncodeDate and tdt::EncodeTime results.
 */
#include "platform/tdatetime.h"
#include "platform/value.h"

#include <gtest/gtest.h>
#include <QDate>

namespace {

// Returns a whole day count, 43831 for 1 January 2020, so a time can be added as a fraction: plus
// 0.5 is noon.
double Day(int y, int m, int d) { return tdt::EncodeDate(y, m, d); }

}  // namespace

TEST(Value, KindsKeepWhatTheyWereMadeOf) {
    EXPECT_EQ(Value().Kind(), ValueKind::Empty);
    EXPECT_EQ(Value::Null().Kind(), ValueKind::Null);
    EXPECT_EQ(Value(true).Kind(), ValueKind::Logical);
    EXPECT_EQ(Value(7).Kind(), ValueKind::Integer);
    EXPECT_EQ(Value(7).Width(), IntWidth::Int32);
    EXPECT_EQ(Value(7.0).Kind(), ValueKind::Float);
    EXPECT_EQ(Value("abc").Kind(), ValueKind::Text);
    EXPECT_EQ(Value::Date(5).Kind(), ValueKind::Date);
    EXPECT_EQ(Value::Currency(10000).Kind(), ValueKind::Currency);
    // Identity, not script comparison: 1 and 1.0 are different values.
    EXPECT_NE(Value(1), Value(1.0));
    // The width belongs to the identity too: the same 1 held in 16 bits differs from the default
    // Int32 one.
    EXPECT_NE(Value(1), Value::Integer(1, IntWidth::Int16));
    EXPECT_EQ(Value("a"), Value(QStringLiteral("a")));
}

// Out-of-range input wraps modulo two to the width instead of throwing. 300 - 256 leaves 44 in a
// byte, 40000 - 65536 gives -25536 in a signed 16-bit value, and 5000000000 - 4294967296 gives
// 705032704 in 32 bits.
TEST(Value, IntegersAreCutToTheirWidth) {
    struct Case { std::int64_t in; IntWidth width; std::int64_t out; const char* type; };
    const Case cases[] = {
        {300, IntWidth::UInt8, 44, "Byte"},          {200, IntWidth::Int8, -56, "ShortInt"},
        {70000, IntWidth::UInt16, 4464, "Word"},     {40000, IntWidth::Int16, -25536, "Smallint"},
        {-1, IntWidth::UInt32, 4294967295LL, "LongWord"}, {5000000000LL, IntWidth::Int64, 5000000000LL, "Int64"},
        {5000000000LL, IntWidth::Int32, 705032704, "Integer"},
    };
    for (const auto& c : cases) {
        const Value v = Value::Integer(c.in, c.width);
        EXPECT_EQ(v.RawInteger(), c.out) << c.type;
        EXPECT_EQ(v.TypeName(), QString::fromLatin1(c.type));
    }
}

// Text carries at most 15 significant digits, which hides binary noise: 0.1 + 0.2 prints as 0.3.
// Exponent form starts at 1E15 on the large side and is used for 0.00001 but not yet for 0.0001;
// the exponent has no plus sign or padding.
TEST(Value, NumbersAsText) {
    struct Case { double in; const char* text; };
    const Case cases[] = {
        {0, "0"},
        {5, "5"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E15"},
        {1e20, "1E20"},
        {123456789012345678.0, "1.23456789012346E17"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {-1.5e-7, "-1.5E-7"},
        {1234.5678, "1234.5678"},
    };
    for (const auto& c : cases) EXPECT_EQ(Value(c.in).ToText(), QString::fromLatin1(c.text)) << c.text;
}

TEST(Value, OtherKindsAsText) {
    EXPECT_EQ(Value().ToText(), QString());
    EXPECT_EQ(Value(true).ToText(), "True");
    EXPECT_EQ(Value(false).ToText(), "False");
    EXPECT_EQ(Value(-42).ToText(), "-42");
    // Currency takes its raw amount in ten-thousandths, so 12345 is 1.2345, whereas FromCurrency
    // takes the amount itself.
    EXPECT_EQ(Value::Currency(12345).ToText(), "1.2345");
    EXPECT_EQ(Value::Currency(-30000).ToText(), "-3");
    EXPECT_EQ(Value::FromCurrency(2.5).ToText(), "2.5");
    EXPECT_EQ(Value::Date(Day(2020, 1, 1)).ToText(), "01.01.2020");
    // Day zero is 30.12.1899. A date without a fraction prints no time, and the hour of a printed
    // time is not padded.
    EXPECT_EQ(Value::Date(0).ToText(), "30.12.1899");
    EXPECT_EQ(Value::Date(Day(2020, 2, 1) + tdt::EncodeTime(9, 5, 3)).ToText(), "01.02.2020 9:05:03");
    EXPECT_EQ(Value::Date(Day(2020, 2, 1) + 0.5).ToText(), "01.02.2020 12:00:00");
    EXPECT_EQ(Value("текст").ToText(), "текст");
    EXPECT_THROW(Value::Null().ToText(), EVariantError);
}

TEST(Value, ToNumber) {
    struct Case { Value in; double out; };
    // True counts as -1, also when spelled as text in either case. Text may have blanks around it
    // and either a dot or a comma as the decimal separator.
    const Case cases[] = {
        {Value(), 0},
        {Value(true), -1},
        {Value(false), 0},
        {Value(12), 12},
        {Value::Currency(15000), 1.5},
        {Value::Date(Day(2020, 1, 1)), 43831},
        {Value("1.5"), 1.5},
        {Value(" 2,5 "), 2.5},
        {Value("-3e2"), -300},
        {Value("+.5"), 0.5},
        {Value("true"), -1},
        {Value("FALSE"), 0},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.in.ToNumber(), c.out) << c.in.ToText().toStdString();
    // Empty text is an error here although an Empty value converts to 0, and a valid number
    // followed by other text is refused as a whole.
    for (const char* bad : {"", "abc", "1.2.3", "12 руб", "1e", "--1", "1 2"}) {
        EXPECT_THROW(Value(bad).ToNumber(), EVariantError) << bad;
    }
    EXPECT_THROW(Value::Null().ToNumber(), EVariantError);
    try {
        Value("abc").ToNumber();
    } catch (const EVariantError& e) {
        // The message names the kinds in script terms, so Text appears as String and the target as
        // Double.
        EXPECT_EQ(e.Message(), "Could not convert variant of type (String) into type (Double)");
    }
}

// Ties go to the even neighbour, so 2.5 becomes 2 but 3.5 becomes 4. Text and currency follow the
// same rule: 25000 raw currency units are 2.5 and give 2.
TEST(Value, ToIntegerRoundsHalfToEven) {
    struct Case { Value in; int out; };
    const Case cases[] = {
        {Value(2.5), 2},   {Value(3.5), 4},   {Value(-2.5), -2}, {Value(2.6), 3},
        {Value("2.5"), 2}, {Value(true), -1}, {Value(), 0},      {Value::Currency(25000), 2},
    };
    for (const auto& c : cases) EXPECT_EQ(c.in.ToInteger(), c.out) << c.in.ToText().toStdString();
    // 3e9 is above the 32-bit limit of 2147483647, so ToInteger throws rather than wrapping as
    // Value::Integer does; ToInt64 can hold it.
    EXPECT_THROW(Value(3e9).ToInteger(), EVariantError);
    EXPECT_THROW(Value("x").ToInteger(), EVariantError);
    EXPECT_EQ(Value(3e9).ToInt64(), 3000000000LL);
}

TEST(Value, ToLogical) {
    EXPECT_FALSE(Value().ToLogical());
    EXPECT_TRUE(Value(-1).ToLogical());
    EXPECT_TRUE(Value(0.5).ToLogical());
    EXPECT_FALSE(Value(0.0).ToLogical());
    EXPECT_TRUE(Value(" True ").ToLogical());
    EXPECT_FALSE(Value("false").ToLogical());
    EXPECT_TRUE(Value("2").ToLogical());
    // Text must be a true or false word or a number; other words are not taken as false.
    EXPECT_THROW(Value("yes").ToLogical(), EVariantError);
    EXPECT_THROW(Value::Null().ToLogical(), EVariantError);
}

TEST(Value, ToDate) {
    // Text with only a day and month takes the current year, so the expected date for "5.3" has to
    // be computed at run time.
    const int year = QDate::currentDate().year();
    struct Case { const char* text; double out; };
    const Case cases[] = {
        {"01.02.2020", Day(2020, 2, 1)},
        {" 1 . 2 . 2020 ", Day(2020, 2, 1)},
        {"30.12.1899", 0},
        {"1.2.20", Day(2020, 2, 1)},
        {"01.02.2020 10:30", Day(2020, 2, 1) + tdt::EncodeTime(10, 30, 0)},
        {"01.02.2020 9:05:03", Day(2020, 2, 1) + tdt::EncodeTime(9, 5, 3)},
        {"10:30", tdt::EncodeTime(10, 30, 0)},
        {"5.3", Day(year, 3, 5)},
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(Value(c.text).ToDate(), c.out) << c.text;
    // An impossible day such as 31 February is refused, not carried into March, and so are an hour
    // of 25 and trailing characters.
    for (const char* bad : {"31.02.2020", "2020-02-01", "x", "", "01.02.2020 25:00", "01.02.2020x"}) {
        EXPECT_THROW(Value(bad).ToDate(), EVariantError) << bad;
    }
    EXPECT_DOUBLE_EQ(Value(43831).ToDate(), 43831);
    EXPECT_DOUBLE_EQ(Value().ToDate(), 0);
}

// The window runs from 50 years back to 49 years ahead. With 2024 as the current year, past is 74
// and means 1974, while (74 + 99) % 100 = 73 means 2073.
TEST(Value, TwoDigitYearsFallWithinFiftyYearsOfNow) {
    const int year = QDate::currentDate().year();
    double d = 0;
    const int past = (year - 50) % 100;  // the oldest two-digit year still in this century window
    // The padding keeps the year at two digits, so a value of 5 is written as "05".
    ASSERT_TRUE(TextToDate(QStringLiteral("1.1.%1").arg(past, 2, 10, QLatin1Char('0')), d));
    int y, m, dd;
    tdt::DecodeDate(d, y, m, dd);
    EXPECT_EQ(y, year - 50);
    ASSERT_TRUE(TextToDate(QStringLiteral("1.1.%1").arg((past + 99) % 100, 2, 10, QLatin1Char('0')), d));
    tdt::DecodeDate(d, y, m, dd);
    EXPECT_EQ(y, year + 49);
}

// UInt32 is the one integer width here that does not give "N"; it shares "U" with Empty and Null.
TEST(Value, VariantTypeLetter) {
    struct Case { Value in; const char* letter; };
    const Case cases[] = {
        {Value(1), "N"},
        {Value::Integer(1, IntWidth::Int8), "N"},
        {Value::Integer(1, IntWidth::UInt8), "N"},
        {Value::Integer(1, IntWidth::Int16), "N"},
        {Value::Integer(1, IntWidth::UInt16), "N"},
        {Value::Integer(1, IntWidth::Int64), "N"},
        {Value::Integer(1, IntWidth::UInt32), "U"},
        {Value(1.5), "N"},
        {Value::Currency(1), "N"},
        {Value(true), "L"},
        {Value("x"), "C"},
        {Value::Date(1), "D"},
        {Value(), "U"},
        {Value::Null(), "U"},
    };
    for (const auto& c : cases) EXPECT_EQ(VariantTypeLetter(c.in), QString::fromLatin1(c.letter)) << c.letter;
}
