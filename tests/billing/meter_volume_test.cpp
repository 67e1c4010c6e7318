// The consumption of a meter reading: one rule for both reading windows, a roll-over counted through zero, and
// numbers without binary noise.
#include "billing/meter_volume.h"

#include <gtest/gtest.h>

namespace {

struct VolumeCase {
    const char* name;
    int direction;
    int sizeLen, sizeDec;
    double previous, value;
    double volume;
};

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
        EXPECT_DOUBLE_EQ(MeterConsumption(c.value, c.previous, c.direction, scale), c.volume) << c.name;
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
    EXPECT_EQ(TMeterScale::Of(8, 0).Decimals(), 0);
    EXPECT_EQ(TMeterScale::Of(8, 2).WholeDigits(), 6);
}

TEST(MeterVolume, NumbersForSqlAndScreen) {
    EXPECT_EQ(MeterSqlNumber(105.153 - 103.040), QStringLiteral("2.113"));
    EXPECT_EQ(MeterSqlNumber(100), QStringLiteral("100"));
    EXPECT_EQ(MeterSqlNumber(-0.0000001), QStringLiteral("0"));
    EXPECT_EQ(MeterSqlNumber(-12.5), QStringLiteral("-12.5"));
    EXPECT_EQ(MeterSqlNumber(0.000015), QStringLiteral("0.00002"));
    EXPECT_EQ(MeterNumberText(2.1129999, 3), QStringLiteral("2.113"));
    EXPECT_EQ(MeterNumberText(7, 0), QStringLiteral("7"));
}
