// The consumption a meter reading stands for, worked out one way in every window that takes readings (the meter
// list and the quick reading entry): what a window shows as the volume is what it stores.
//
// A forward-running meter consumed value - previous, a backward-running one previous - value. A reading that went
// the wrong way is a roll-over: the counter passed its last position and started again from 0, so a forward
// meter consumed 10^(integer digits) - previous + value (a backward one previous + 10^(integer digits) - value).
// Values are worked in units of the reading columns' last decimal (five places), so no binary noise reaches a
// stored volume.
#pragma once

#include <QString>

// The digits of a meter: `size_len` in total, `size_dec` of them after the point.
struct TMeterScale {
    int SizeLen = 9;
    int SizeDec = 3;

    // The scale of a meter row. A meter with neither digits nor decimals set has nine digits, three of them
    // decimals; one without total digits has nine.
    static TMeterScale Of(int sizeLen, int sizeDec);
    // Decimals shown and typed.
    int Decimals() const { return SizeDec; }
    // Digits before the point: the counter starts again from 0 at 10 to this power. 0 when the digits give no
    // whole part or more than a stored reading can hold: such a meter never rolls over.
    int WholeDigits() const;
};

// 0 forward-running (as `sc_dir` 0), anything else backward-running.
bool IsBackward(int direction);
// The reading went the wrong way for the meter's direction (below the previous one on a forward meter, above it
// on a backward one).
bool IsRollOver(double value, double previous, int direction);
// The consumption between the previous reading and this value (a roll-over counted through 0).
double MeterConsumption(double value, double previous, int direction, const TMeterScale& scale);
// The value a consumption leads to from the previous reading (past the counter's last position it starts again
// from 0): the inverse of MeterConsumption.
double MeterValueFromVolume(double previous, double volume, int direction, const TMeterScale& scale);
// A reading or volume as the windows show it: Decimals places, "." as the separator.
QString MeterNumberText(double value, int decimals);
// A number as an SQL literal of the reading columns: its shortest text at five places at most.
QString MeterSqlNumber(double value);
