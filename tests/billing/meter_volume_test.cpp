// The consumption of a meter reading: one rule for both reading windows, a roll-over counted through zero, and
// numbers without binary noise.
#include "billing/meter_volume.h"

#include <gtest/gtest.h>

namespace {

// One consumption case. Direction 0 is a meter counting up, 1 one counting down; sizeLen is the
// total number of digits with the sizeDec decimals included.
struct VolumeCase {
    const char* name;
    int direction;
    int sizeLen, sizeDec;
    double previous, value;
    double volume;
};

// A meter rolls over at 10 to the power of its whole digits, sizeLen - sizeDec. With 5 and 0 that
// is 100000: forward from 99990 to 15 gives 100000 - 99990 + 15 = 25, backward from 10 to 99995
// gives 10 + 100000 - 99995 = 15. With 6 and 2 it is 10000, so 9999.5 to 0.25 gives 0.75. The last
// two rows cannot roll over and keep the plain negative difference.
const VolumeCase kCases[] = {
    {"forward", 0, 9, 3, 103.040, 105.153, 2.113},
    {"backward", 1, 9, 3, 500, 480.5, 19.5},
    {"forward unchanged", 0, 9, 3, 42, 42, 0},
    {"forward roll-over", 0, 5, 0, 99990, 15, 25},
    {"backward roll-over", 1, 5, 0, 10, 99995, 15},
    {"forward roll-over with decimals", 0, 6, 2, 9999.5, 0.25, 0.75},
    {"no digits set means nine with three decimals", 0, 0, 0, 999999.5, 0.5, 1},
    {"no total digits set means nine", 0, 0, 3, 999999.5, 0.5, 1},
    {"more whole digits than a reading holds never rolls over", 0, 15, 0, 100, 90, -10},
    {"no whole digits never rolls over", 0, 3, 3, 0.5, 0.25, -0.25},
};

}  // namespace

TEST(MeterVolume, ConsumptionFollowsDirectionAndRollOver) {
    for (const VolumeCase& c : kCases) {
        const TMeterScale scale = TMeterScale::Of(c.sizeLen, c.sizeDec);
        // Doubles near 105 are spaced 32 times wider than those near 2, so a bare 105.153 -
        // 103.040 can miss 2.113 by more than the four units in the last place allowed here.
        EXPECT_DOUBLE_EQ(MeterConsumption(c.value, c.previous, c.direction, scale), c.volume) << c.name;
        // IsRollOver gets no scale and judges by the order of the two values alone. It is
        // therefore true for the last two cases as well, where the consumption stays negative, and
        // false for equal values.
        EXPECT_EQ(IsRollOver(c.value, c.previous, c.direction), c.value != c.previous &&
                                                                    (c.direction == 0 ? c.value < c.previous
                                                                                      : c.value > c.previous))
            << c.name;
        // Typing the volume gives back the value, through zero as well, where the meter can roll over.
        if (c.volume >= 0)
            EXPECT_DOUBLE_EQ(MeterValueFromVolume(c.previous, c.volume, c.direction, scale), c.value) << c.name;
    }
}

TEST(MeterVolume, ScaleOfMeterRow) {
    EXPECT_EQ(TMeterScale::Of(0, 0).Decimals(), 3);
    EXPECT_EQ(TMeterScale::Of(0, 0).WholeDigits(), 6);
    EXPECT_EQ(TMeterScale::Of(8, 2).Decimals(), 2);
    // Zero decimals are taken literally once a total is set. Three decimals are the default only
    // when both sizes are 0, as in the first check.
    EXPECT_EQ(TMeterScale::Of(8, 0).Decimals(), 0);
    EXPECT_EQ(TMeterScale::Of(8, 2).WholeDigits(), 6);
}

TEST(MeterVolume, NumbersForSqlAndScreen) {
    EXPECT_EQ(MeterSqlNumber(105.153 - 103.040), QStringLiteral("2.113"));
    EXPECT_EQ(MeterSqlNumber(100), QStringLiteral("100"));
    // A tiny negative must round to a plain "0", without a minus sign left over.
    EXPECT_EQ(MeterSqlNumber(-0.0000001), QStringLiteral("0"));
    EXPECT_EQ(MeterSqlNumber(-12.5), QStringLiteral("-12.5"));
    // Shows the rounding to five decimals, and that small numbers are written out in full instead
    // of with an exponent.
    EXPECT_EQ(MeterSqlNumber(0.000015), QStringLiteral("0.00002"));
    EXPECT_EQ(MeterNumberText(2.1129999, 3), QStringLiteral("2.113"));
    EXPECT_EQ(MeterNumberText(7, 0), QStringLiteral("7"));
}

// The one rule for a typed reading: what is refused, what is a roll-over, and the volume either gives.
TEST(MeterVolume, TypedReadingsAreJudgedByOneRule) {
    // The input and expected outcome of one typed text; byVolume says whether it is a consumption
    // or a meter value. A refused text leaves value and volume at 0, while RollOver is no refusal
    // and carries both: 100 typed after 17693 on six whole digits gives 1000000 - 17693 + 100 =
    // 982407. By volume the sum wraps the other way: 99990 + 25 passes 100000 and gives 15.
    struct Case {
        const char* name;
        const char* typed;
        bool byVolume;
        int direction, sizeLen, sizeDec;
        double previous;  // -1: no previous reading
        TReadingCheck::Verdict verdict;
        double value, volume;
    } cases[] = {
        {"a reading", "17900,5", false, 0, 9, 3, 17693, TReadingCheck::Valid, 17900.5, 207.5},
        {"blanks around", "  17700 ", false, 0, 9, 3, 17693, TReadingCheck::Valid, 17700, 7},
        {"empty", "  ", false, 0, 9, 3, 17693, TReadingCheck::Empty, 0, 0},
        {"letters", "abc", false, 0, 9, 3, 17693, TReadingCheck::NotNumber, 0, 0},
        {"digits then letters", "12abc", false, 0, 9, 3, 17693, TReadingCheck::NotNumber, 0, 0},
        {"exponent", "1e5", false, 0, 9, 3, 17693, TReadingCheck::NotNumber, 0, 0},
        {"two points", "1.2.3", false, 0, 9, 3, 17693, TReadingCheck::NotNumber, 0, 0},
        {"negative", "-5", false, 0, 9, 3, 17693, TReadingCheck::Negative, 0, 0},
        {"more whole digits than the meter", "9999999999", false, 0, 9, 3, 17693, TReadingCheck::TooLong, 0, 0},
        {"the meter's last position", "999999.999", false, 0, 9, 3, 17693, TReadingCheck::Valid, 999999.999,
         982306.999},
        {"more digits than a stored reading", "12345678901", false, 0, 15, 0, 5, TReadingCheck::TooLong, 0, 0},
        {"below the previous: a roll-over", "100", false, 0, 9, 3, 17693, TReadingCheck::RollOver, 100, 982407},
        {"above the previous on a backward meter", "600", false, 1, 6, 0, 500, TReadingCheck::RollOver, 600,
         999900},
        {"a first reading has no volume", "100", false, 0, 9, 3, -1, TReadingCheck::Valid, 100, 0},
        {"a volume", "7", true, 0, 9, 3, 17693, TReadingCheck::Valid, 17700, 7},
        {"a volume through zero", "25", true, 0, 5, 0, 99990, TReadingCheck::RollOver, 15, 25},
        {"a negative volume", "-1", true, 0, 9, 3, 17693, TReadingCheck::Negative, 0, 0},
        {"a volume that is no number", "x", true, 0, 9, 3, 17693, TReadingCheck::NotNumber, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TMeterScale scale = TMeterScale::Of(c.sizeLen, c.sizeDec);
        // The table's -1 becomes an absent previous reading, which is not the same as 0: without
        // one, a value of 100 is valid and its volume stays 0.
        const std::optional<double> previous = c.previous < 0 ? std::nullopt : std::optional<double>(c.previous);
        const TReadingCheck r = c.byVolume ? CheckMeterVolume(QString::fromUtf8(c.typed), previous, c.direction, scale)
                                           : CheckMeterReading(QString::fromUtf8(c.typed), previous, c.direction, scale);
        EXPECT_EQ(r.Kind, c.verdict);
        EXPECT_NEAR(r.Value, c.value, 1e-9);
        EXPECT_NEAR(r.Volume, c.volume, 1e-6);
        // Every refusal says why; nothing else is refused.
        EXPECT_EQ(MeterReadingRefusal(r, scale).startsWith(QStringLiteral("Неверное показание")), r.Refused());
    }
    // The question pads the volume to the given number of decimals, unlike MeterSqlNumber, which
    // writes 100 without any.
    EXPECT_EQ(RollOverQuestion(982407, 3), QStringLiteral("Счетчик перешел через ноль? Расход составит 982407.000"));
}
