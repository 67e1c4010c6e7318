// The built-ins of numbers, bits and number formatting, run through the compiler and the interpreter.
#include "script_fixture.h"
#include "script/builtins_numbers.h"

#include "platform/tdatetime.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <set>

namespace {

// One script and the value it returns (same kind and payload).
struct ResultCase {
    // Held as UTF-8 bytes because some built-ins are called by Cyrillic names; the text is decoded
    // before it runs.
    const char* script;
    // A script number literal is a float, so most rows expect 7.0 rather than 7; an integer here
    // means the built-in itself returns one.
    Value expected;
};

// Runs each script through RunScriptText and compares the returned value. A script that throws is
// recorded as a failure of its own row, so the rows after it still run.
void ExpectResults(const std::vector<ResultCase>& cases) {
    for (const ResultCase& c : cases) {
        const QString text = QString::fromUtf8(c.script);
        // Adds the script text to a failure message, since all rows share the same check line.
        SCOPED_TRACE(c.script);
        try {
            EXPECT_EQ(RunScriptText(text), c.expected);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "run failed: " << ScriptErrorMessage(e).toStdString();
        }
    }
}

// One script and the message of the error its run ends with.
struct ErrorCase {
    const char* script;
    const char* message;
};

// Compares the whole message, so a changed wording fails as well. Each row gets its own runner,
// and nothing left by a failed run can reach the next one.
void ExpectErrors(const std::vector<ErrorCase>& cases) {
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.script);
        ScriptRunner r;
        EXPECT_EQ(r.RunError(QString::fromUtf8(c.script)), QString::fromUtf8(c.message));
    }
}

// Builds a value of the date kind, which a plain float holding the same day would not equal.
Value Date(int y, int m, int d) { return Value::Date(tdt::EncodeDate(y, m, d)); }

// Installs a fixed random source for the test's life.
struct FixedRandom {
    // The lambda keeps its own copy of u and so does not refer back to this object.
    explicit FixedRandom(double u) {
        SetScriptRandomSource([u] { return u; });
    }
    // Hands back an empty source, so later tests, such as the one that expects fresh draws, do not
    // receive the fixed number.
    ~FixedRandom() { SetScriptRandomSource({}); }
};

}  // namespace

// BITAND yields an integer and the literal 3 is a float, so the MIN row shows which of two equal
// arguments came back. Texts and dates are compared in their own order, and NOT works both as a
// call and as an operator.
TEST(NumberBuiltins, ChoicesKeepTheChosenValue) {
    ExpectResults({
        {"RETURN MAX(2, 7, 7, 1)", Value(7.0)},
        {"RETURN MIN(5, 2)", Value(2.0)},
        {"RETURN MAX(\"b\", \"a\")", Value("b")},
        {"RETURN МАКС(CTOD(\"01.02.2020\"), CTOD(\"05.01.2020\"))", Date(2020, 2, 1)},
        {"RETURN MIN(BITAND(3, 3), 3)", Value(3)},  // among equal extremes the first, in its own kind
        {"RETURN IIF(.T., 1, \"x\")", Value(1.0)},
        {"RETURN IIF(1 > 2, 1, \"x\")", Value("x")},
        {"RETURN NOT(.T.)", Value(false)},
        {"RETURN NOT 0", Value(true)},
    });
}

// The condition is true, yet the 1/0 in the value that is not chosen still ends the run. A script
// therefore cannot use IIF to guard a division.
TEST(NumberBuiltins, IifComputesBothValuesBeforeChoosing) {
    ScriptRunner r;
    EXPECT_EQ(r.RunError(QStringLiteral("RETURN IIF(.T., 1, 1/0)")), "Деление на ноль");
}

// The double nearest to 1.005 lies slightly below it, so rounding the binary value would give
// 1.00. Rounding the decimal text "1.005" gives 1.01, and the negative row mirrors it to -1.01.
TEST(NumberBuiltins, RoundGoesThroughTheDecimalTextWithHalvesAwayFromZero) {
    ExpectResults({
        {"RETURN ROUND(2.675, 2)", Value(2.68)},
        {"RETURN ROUND(1.005, 2)", Value(1.01)},
        {"RETURN ROUND(0.285, 2)", Value(0.29)},
        {"RETURN ROUND(-1.005, 2)", Value(-1.01)},
        {"RETURN ROUND(2.5)", Value(3.0)},  // the left-out count of decimals reads 0
        {"RETURN ROUND(-2.5)", Value(-3.0)},
        {"RETURN ROUND(1234.5678, 2)", Value(1234.57)},
        {"RETURN ROUND(7, 2)", Value(7.0)},
    });
}

// INT cuts toward zero and stays a float, while CEILING, FLOOR and SIGN return integers. MOD takes
// the sign of the dividend: -7 is 3 * -2 with -1 left over, and 7 by -3 leaves 1. FACTOR rounds
// its argument first and gives 1 for the negative one.
TEST(NumberBuiltins, WholeParts) {
    ExpectResults({
        {"RETURN INT(-2.7)", Value(-2.0)},
        {"RETURN INT(2.7)", Value(2.0)},
        {"RETURN CEILING(2.1)", Value(3)},
        {"RETURN CEILING(-2.1)", Value(-2)},
        {"RETURN FLOOR(-2.1)", Value(-3)},
        {"RETURN FLOOR(2)", Value(2)},
        {"RETURN SIGN(-0.5)", Value(-1)},
        {"RETURN SIGN(0)", Value(0)},
        {"RETURN SIGN(3)", Value(1)},
        {"RETURN MOD(-7, 3)", Value(-1.0)},
        {"RETURN MOD(7, -3)", Value(1.0)},
        {"RETURN MOD(7.5, 2)", Value(1.5)},
        {"RETURN ABS(-2.5)", Value(2.5)},
        {"RETURN FACTOR(5)", Value(120.0)},
        {"RETURN FACTOR(2.5)", Value(2.0)},  // 2.5 rounds to the even 2
        {"RETURN FACTOR(3.5)", Value(24.0)},
        {"RETURN FACTOR(-3)", Value(1.0)},
    });
}

// These results are compared within a tolerance, because PI() and the functions are only as exact
// as a double.
TEST(NumberBuiltins, Mathematics) {
    struct Case {
        const char* script;
        double expected;
    };
    // Two rows fix the order of arguments: ATN2 takes y before x, so (1, -1) lies in the second
    // quadrant at 3π/4, and LOGN takes the base first, so 3 and 81 give 4.
    const Case cases[] = {
        {"RETURN SIN(PI() / 2)", 1},        {"RETURN COS(0)", 1},
        {"RETURN TG(PI() / 4)", 1},         {"RETURN ATAN(1) * 4", M_PI},
        {"RETURN ARCSIN(1)", M_PI / 2},     {"RETURN ACOS(1)", 0},
        {"RETURN ATN2(1, -1)", 3 * M_PI / 4}, {"RETURN SINH(1)", std::sinh(1.0)},
        {"RETURN COSH(1)", std::cosh(1.0)}, {"RETURN TANH(1)", std::tanh(1.0)},
        {"RETURN HYPOT(3, 4)", 5},          {"RETURN DTOR(180)", M_PI},
        {"RETURN RTOD(PI())", 180},         {"RETURN SQRT(16)", 4},
        {"RETURN LN(EXP(2))", 2},           {"RETURN LOG10(1000)", 3},
        {"RETURN LOG2(1024)", 10},          {"RETURN LOGN(3, 81)", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const Value v = RunScriptText(QString::fromUtf8(c.script));
        // The kind is asserted before the raw float is read. A mismatch leaves the whole test, so
        // the remaining rows are not run.
        ASSERT_EQ(v.Kind(), ValueKind::Float);
        EXPECT_NEAR(v.RawFloat(), c.expected, 1e-12);
    }
}

// LOGN(1, 5) reports a division by zero rather than a bad operation, since the logarithm of the
// base 1 is 0. CEILING returns a 32-bit integer, and 3000000000 is above its limit of 2147483647.
// FACTOR(200) overflows because 170! is the largest factorial a double can hold.
TEST(NumberBuiltins, OperationsOutsideTheDomainEndTheRun) {
    ExpectErrors({
        {"RETURN SQRT(-1)", "Недопустимая операция с дробным числом"},
        {"RETURN LOG(0)", "Недопустимая операция с дробным числом"},
        {"RETURN LOG10(-5)", "Недопустимая операция с дробным числом"},
        {"RETURN ASIN(2)", "Недопустимая операция с дробным числом"},
        {"RETURN LOGN(1, 5)", "Деление на ноль"},
        {"RETURN MOD(5, 0)", "Деление на ноль"},
        {"RETURN EXP(1000)", "Переполнение дробного числа"},
        {"RETURN FACTOR(200)", "Переполнение дробного числа"},
        {"RETURN CEILING(3000000000)", "Переполнение целого числа"},
        {"RETURN ABS(\"abc\")", "Could not convert variant of type (String) into type (Double)"},
    });
}

// 12 is 1100 and 10 is 1010 in binary, which gives 1000, 1110 and 0110 for the first three rows.
// Shift counts wrap: 36 acts as 4, so 256 becomes 16. Bit numbers do not wrap: BITCLEAR with 32
// and BITSET with -1 return the value unchanged. Bit 31 is the sign bit, hence INT_MIN and
// INT_MAX.
TEST(NumberBuiltins, BitsOfIntegers) {
    ExpectResults({
        {"RETURN BITAND(12, 10)", Value(8)},
        {"RETURN BITOR(12, 10)", Value(14)},
        {"RETURN BITXOR(12, 10)", Value(6)},
        {"RETURN BITNOT(0)", Value(-1)},
        {"RETURN BITLSHIFT(1, 33)", Value(2)},  // only the low five bits of the count
        {"RETURN BITLSHIFT(1, 31)", Value(INT_MIN)},
        {"RETURN BITRSHIFT(-1, 28)", Value(15)},  // zeros enter from the left
        {"RETURN BITRSHIFT(256, 36)", Value(16)},
        {"RETURN BITCLEAR(5, 0)", Value(4)},
        {"RETURN BITCLEAR(-1, 31)", Value(INT_MAX)},
        {"RETURN BITCLEAR(5, 32)", Value(5)},
        {"RETURN BITSET(0, 31)", Value(INT_MIN)},
        {"RETURN BITSET(4, 0)", Value(5)},
        {"RETURN BITSET(5, -1)", Value(5)},
        {"RETURN BITAND(2.5, 7)", Value(2)},  // a float argument rounds half to even
    });
}

// The length in STR is a minimum filled with spaces on the left, not a limit: 123.456 with length
// 4 becomes 123.5 and is then written with two decimals, six characters in all. STRZERO puts its
// zeros in front of the minus sign as well, so -5 gives "00-5". SUMPROP spells out the roubles,
// leaves the kopecks in digits, and drops them when the second argument is .F.
TEST(NumberBuiltins, NumbersToTexts) {
    ExpectResults({
        {"RETURN STR(3.14159, 10, 2)", Value("      3.14")},
        {"RETURN STR(2.675, 6, 2)", Value("  2.68")},
        {"RETURN STR(-5, 4)", Value("  -5")},
        {"RETURN STR(7.5, 3)", Value("  8")},
        {"RETURN STR(123.456, 4, 2)", Value("123.50")},  // rounded to four significant digits, kept whole
        {"RETURN STR(12345, 3)", Value("1.23E4")},  // more integer digits than the length: scientific
        {"RETURN СТР(1, 1)", Value("1")},
        {"RETURN STRZERO(7, 3)", Value("007")},
        {"RETURN STRZERO(-5, 4)", Value("00-5")},
        {"RETURN STRZERO(3.14159, 6, 2)", Value("003.14")},
        {"RETURN STRNONE(12.5)", Value("12.5")},
        {"RETURN STRNONE(3)", Value("3")},
        {"RETURN STRNONE(1 / 3)", Value("0.3333333333")},
        {"RETURN NUMPROP(0)", Value("")},
        {"RETURN ЦИФПРОП(12.6)", Value("13")},
        {"RETURN VARNUMBER(1234.5, 10, 2, 1)", Value("1 234.50")},
        {"RETURN VARNUMBER(1234.5, 10, 2, 4, 99)", Value("1234.5")},
        {"RETURN VARNUMBER(5.07, 10, 2, 2)", Value(" 5 руб. 07 коп. ")},
        {"RETURN SUMPROP(123.45)", Value("Сто двадцать три рубля 45 копеек")},
        {"RETURN СУМПРОП(5)", Value("Пять рублей 00 копеек")},
        {"RETURN SUMPROP(5, .F.)", Value("Пять рублей")},
    });
}

// Digits fill the placeholders from the right, and a separator with no digits before it is not
// written. Stars replace a number that does not fit: "1.2345" fails in "9.99" but passes in
// "999.999", cut to three decimals. In "A9B9/9" the number 1234 has only three placeholders and
// loses its leading 1 without stars. Dates, logical values and texts ignore the picture.
TEST(NumberBuiltins, TransformPictures) {
    ExpectResults({
        {"RETURN TRANSFORM(1234.5, \"9,999.99\")", Value("1,234.5")},
        {"RETURN TRANSFORM(5, \"9,999\")", Value("5")},
        {"RETURN TRANSFORM(12345, \"999\")", Value("***")},
        {"RETURN TRANSFORM(1.2345, \"9.99\")", Value("*.**")},
        {"RETURN TRANSFORM(1.2345, \"999.999\")", Value("1.234")},
        {"RETURN TRANSFORM(\"abc\", \"999\")", Value("abc")},
        {"RETURN TRANSFORM(1234567, \"999 999 999\")", Value("1 234 567")},
        {"RETURN TRANSFORM(-12, \"9999\")", Value("-12")},  // the minus sign takes a placeholder
        {"RETURN TRANSFORM(-12, \"X,X9\")", Value("-,12")},
        {"RETURN TRANSFORM(1234, \"A9B9/9\")", Value("23/4")},  // other characters are skipped
        {"RETURN TRANSFORM(0.5, \"9.9/99\")", Value("0.5")},
        {"RETURN TRANSFORM(0.25, \"9.9/99\")", Value("0.2/")},  // a placeholder past the fraction writes nothing
        {"RETURN TRAN(CTOD(\"05.05.2020\"), \"99\")", Value("05.05.2020")},
        {"RETURN TRANSFORM(.T., \"99\")", Value("True")},
        {"RETURN TRANSFORM(BITOR(40, 2), \"9 9\")", Value("4 2")},
    });
}

// Spaces between digits are dropped, a comma counts as the decimal point and trailing words are
// ignored. A text that yields no valid number, such as one with two points, gives 0 instead of an
// error.
TEST(NumberBuiltins, ValReadsTheDigitsOfAText) {
    ExpectResults({
        {"RETURN VAL(\"12 345,5 руб\")", Value(12345.5)},
        {"RETURN VAL(\"1.2.3\")", Value(0.0)},
        {"RETURN VAL(\"  -3,25\")", Value(-3.25)},
        {"RETURN VAL(\"5-\")", Value(5.0)},  // a minus sign counts only in front
        {"RETURN VAL(\"abc\")", Value(0.0)},
        {"RETURN VAL(\"\")", Value(0.0)},
    });
}

TEST(NumberBuiltins, RandDrawsFromTheInstalledSource) {
    {
        // Each fixed source lives in its own block, so the first is removed before the second is
        // installed; the other way round, its destructor would clear the new one.
        FixedRandom source(0.75);
        ExpectResults({
            {"RETURN RAND(10)", Value(7.0)},
            {"RETURN RAND(0)", Value(0.75)},
            {"RETURN RAND(-10)", Value(-7.0)},
        });
    }
    {
        // 0.999999999 * 6 is just under 6 and must give 5; rounding to nearest would return 6,
        // which is outside the range.
        FixedRandom source(0.999999999);
        EXPECT_EQ(RunScriptText(QStringLiteral("RETURN RAND(6)")), Value(5.0));
    }
}

// The generator is seeded once: calls in quick succession draw different numbers.
TEST(NumberBuiltins, RandDrawsAFreshNumberOnEveryCall) {
    // The same runner serves all the draws, so a generator reseeded for each run would show up as
    // repeated numbers.
    ScriptRunner r;
    std::set<double> draws;
    for (int i = 0; i < 20; ++i) {
        const Value v = r.Run(QStringLiteral("RETURN RAND(0)"));
        ASSERT_EQ(v.Kind(), ValueKind::Float);
        EXPECT_GE(v.RawFloat(), 0.0);
        EXPECT_LT(v.RawFloat(), 1.0);
        draws.insert(v.RawFloat());
    }
    // The set drops duplicates, so a single repeated draw leaves fewer than 20 entries.
    EXPECT_EQ(draws.size(), 20u);
    const Value whole = r.Run(QStringLiteral("RETURN RAND(3)"));
    EXPECT_TRUE(whole == Value(0.0) || whole == Value(1.0) || whole == Value(2.0));
}

// The procedure declares three parameters and gets two arguments, so the result 2 shows that
// passed arguments are counted. The main script has none and reads 0.
TEST(NumberBuiltins, ParametersCountsTheArgumentsOfTheRunningProcedure) {
    ScriptRunner r;
    r.AddProcedureName("Arity");
    r.DefineProcedure("Arity", QStringLiteral("PROCEDURE Arity\nPARAMETERS a, b, c\nRETURN PARAMETERS()\n"));
    EXPECT_EQ(r.Run(QStringLiteral("RETURN Arity(1, 2)")), Value(2));
    EXPECT_EQ(r.Run(QStringLiteral("RETURN ПАРАМЕТРЫ()")), Value(0));
}

// The pixels per inch are read from the built-in itself, so no fixed resolution is assumed. The
// other rows check ratios against it, with 25.4 mm to the inch.
TEST(NumberBuiltins, UnitsOfPrintLayouts) {
    const double ppi = RunScriptText(QStringLiteral("RETURN INCHTOPX(1)")).RawFloat();
    EXPECT_GT(ppi, 0);
    EXPECT_NEAR(RunScriptText(QStringLiteral("RETURN INCHTOMM(2)")).RawFloat(), 50.8, 1e-12);
    EXPECT_NEAR(RunScriptText(QStringLiteral("RETURN MMTOINCH(50.8)")).RawFloat(), 2, 1e-12);
    EXPECT_NEAR(RunScriptText(QStringLiteral("RETURN MMTOPX(25.4)")).RawFloat(), ppi, 1e-9);
    EXPECT_NEAR(RunScriptText(QStringLiteral("RETURN PXTOINCH(INCHTOPX(3))")).RawFloat(), 3, 1e-9);
    EXPECT_NEAR(RunScriptText(QStringLiteral("RETURN PXTOMM(INCHTOPX(1))")).RawFloat(), 25.4, 1e-9);
}
