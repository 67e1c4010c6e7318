#include "billing/meter_volume.h"

#include <cmath>
#include <cstdint>

namespace {

// The reading columns keep five decimals; values are worked in units of the fifth.
constexpr double kUnitsPerOne = 100000.0;
// decimal(15,5): ten digits before the point.
constexpr int kStoredWholeDigits = 10;

qint64 ToUnits(double value) { return std::llround(value * kUnitsPerOne); }
double FromUnits(qint64 units) { return static_cast<double>(units) / kUnitsPerOne; }

qint64 ModulusUnits(const TMeterScale& scale) {
    const int whole = scale.WholeDigits();
    if (whole <= 0) return 0;
    qint64 m = static_cast<qint64>(kUnitsPerOne);
    for (int i = 0; i < whole; ++i) m *= 10;
    return m;
}

}  // namespace

TMeterScale TMeterScale::Of(int sizeLen, int sizeDec) {
    TMeterScale s;
    if (sizeLen <= 0 && sizeDec <= 0) return s;  // nine digits, three decimals
    s.SizeLen = sizeLen > 0 ? sizeLen : 9;
    s.SizeDec = sizeDec > 0 ? sizeDec : 0;
    return s;
}

int TMeterScale::WholeDigits() const {
    const int whole = SizeLen - SizeDec;
    return whole > 0 && whole <= kStoredWholeDigits ? whole : 0;
}

bool IsBackward(int direction) { return direction != 0; }

bool IsRollOver(double value, double previous, int direction) {
    const qint64 v = ToUnits(value), p = ToUnits(previous);
    return IsBackward(direction) ? v > p : v < p;
}

double MeterConsumption(double value, double previous, int direction, const TMeterScale& scale) {
    const qint64 v = ToUnits(value), p = ToUnits(previous);
    qint64 used = IsBackward(direction) ? p - v : v - p;
    const qint64 modulus = ModulusUnits(scale);
    if (used < 0 && modulus > 0) used += modulus;
    return FromUnits(used);
}

double MeterValueFromVolume(double previous, double volume, int direction, const TMeterScale& scale) {
    const qint64 p = ToUnits(previous), u = ToUnits(volume);
    qint64 v = IsBackward(direction) ? p - u : p + u;
    const qint64 modulus = ModulusUnits(scale);
    if (modulus > 0) {
        if (v >= modulus) v -= modulus;
        else if (v < 0) v += modulus;
    }
    return FromUnits(v);
}

QString MeterNumberText(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > 5) decimals = 5;
    return QString::number(value, 'f', decimals);
}

QString MeterSqlNumber(double value) {
    QString t = QString::number(FromUnits(ToUnits(value)), 'f', 5);
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    if (t == QLatin1String("-0")) t = QStringLiteral("0");
    return t;
}
