// The values the meter and readings lookups of the data module hand out: periods of months, an owner's meters
// with their readings, a readings pair.
#pragma once

#include <QString>
#include <vector>

// A period of months: the first day of the first month, the last day of the last month, and texts whose first
// six characters are the two months "yyyymm".
struct TDateRange {
    double Date1 = 0;
    double Date2 = 0;
    QString Period1;
    QString Period2;
};

// One meter of an owner with its readings of a month.
struct TInfoCount {
    int Service = 0;
    int Number = 0;
    int Scheme = 0;
    int SizeLen = 0;
    int SizeDec = 0;
    int ScDir = 0;
    double DateStart = 0;
    double DateEnd = 0;
    double Current = 0;
    double Previous = 0;
    double Volume = 0;
};
using TArrInfoCount = std::vector<TInfoCount>;

// A readings pair: the current reading and the one before it.
struct TCountValues {
    double Current = 0;
    double Previous = 0;
};
