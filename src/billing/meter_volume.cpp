/*
 * Works out consumption from meter readings and judges typed readings. Values are turned into
 * whole hundred-thousandths, added or subtracted as integers and turned back, with the counter's
 * modulus bringing a result that passed zero back into range. A typed text goes through Judge,
 * which parses it and checks its range, and then CheckTyped derives the missing half of the value
 * and volume pair and marks a roll-over. The refusal text and the confirmation question are made
 * from that verdict. Nothing here keeps state between calls.
 */
#include "billing/meter_volume.h"

#include "common/messages.h"
#include "database/db_session.h"
#include "common/numbers.h"

#include <cmath>
#include <cstdint>

#include <QRegularExpression>

namespace {

// The reading columns keep five decimals; values are worked in units of the fifth.
constexpr double kUnitsPerOne = 100000.0;
// decimal(15,5): ten digits before the point.
constexpr int kStoredWholeDigits = 10;

// Rounds to the nearest unit, so 0.1 + 0.2 and 0.3 both become 30000. The largest stored reading,
// ten whole digits, stays below 10^15 units, which fits a qint64 and is still exact in a double.
qint64 ToUnits(double value) { return std::llround(value * kUnitsPerOne); }
double FromUnits(qint64 units) { return static_cast<double>(units) / kUnitsPerOne; }

// The counter's full turn in units: six whole digits give 10^6 * 10^5 = 10^11. 0 means that the
// meter has no usable whole part, and callers then leave out the correction. WholeDigits allows
// ten at most, so the product cannot overflow.
qint64 ModulusUnits(const TMeterScale& scale) {
    const int whole = scale.WholeDigits();
    if (whole <= 0) return 0;
    qint64 m = static_cast<qint64>(kUnitsPerOne);
    for (int i = 0; i < whole; ++i) m *= 10;
    return m;
}

}  // namespace

// Zero and negative sizes count as not set. (0, 0) gives 9 and 3, (0, 2) gives 9 and 2, and (5, 0)
// gives 5 and 0: decimals fall back to three only when both are missing.
TMeterScale TMeterScale::Of(int sizeLen, int sizeDec) {
    TMeterScale s;
    if (sizeLen <= 0 && sizeDec <= 0) return s;  // nine digits, three decimals
    s.SizeLen = sizeLen > 0 ? sizeLen : 9;
    s.SizeDec = sizeDec > 0 ? sizeDec : 0;
    return s;
}

// 9 and 3 give 6; 5 and 5 give 0, as nothing is left before the point; 12 and 0 give 0, being over
// the ten stored digits.
int TMeterScale::WholeDigits() const {
    const int whole = SizeLen - SizeDec;
    return whole > 0 && whole <= kStoredWholeDigits ? whole : 0;
}

bool IsBackward(int direction) { return direction != 0; }

// Compared in units, so a difference that vanishes at the fifth decimal is no roll-over; neither
// are equal readings.
bool IsRollOver(double value, double previous, int direction) {
    const qint64 v = ToUnits(value), p = ToUnits(previous);
    return IsBackward(direction) ? v > p : v < p;
}

// With six whole digits, a forward meter going from 999990 to 15 gives -999975 + 1000000 = 25, and
// a backward one going from 10 to 999995 gives -999985 + 1000000 = 15. One turn at most is added,
// since two readings cannot tell how many there were.
double MeterConsumption(double value, double previous, int direction, const TMeterScale& scale) {
    const qint64 v = ToUnits(value), p = ToUnits(previous);
    qint64 used = IsBackward(direction) ? p - v : v - p;
    const qint64 modulus = ModulusUnits(scale);
    if (used < 0 && modulus > 0) used += modulus;
    return FromUnits(used);
}

// From 999990 a volume of 25 on a forward meter with six whole digits leads to 1000015, which
// becomes 15. Reaching the modulus exactly gives 0. A single correction is enough as long as both
// previous and volume are below the modulus, the limit Judge sets for typed numbers.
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

void JournalReading(TDbSession& dm, int func, const QString& table, qint64 readingId, qint64 meterId, double value) {
    TJurOp op;
    TJournal::Init(func, table.toLower(), static_cast<int>(readingId),
                       QStringLiteral("meter=%1,value=%2").arg(meterId).arg(MeterSqlNumber(value)), op);
    dm.Journal().Write(op);
}

QString MeterSqlNumber(double value) {
    // Five decimals are written first and then cut: 12.50000 becomes "12.5". The point stops the
    // loop, so the zeros of 100.00000 before it survive and "100" remains. QString::number writes
    // "." whatever the locale, as SQL needs.
    QString t = QString::number(FromUnits(ToUnits(value)), 'f', 5);
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    if (t == QLatin1String("-0")) t = QStringLiteral("0");
    return t;
}

// ------------------------------------------------------------------------------------------------ typed readings

namespace {

// The largest whole part a meter takes: its own digits, else what a stored reading holds.
qint64 WholeLimit(const TMeterScale& scale) {
    // The result is an exclusive bound: six whole digits give 1000000.
    const int whole = scale.WholeDigits() > 0 ? scale.WholeDigits() : kStoredWholeDigits;
    qint64 m = 1;
    for (int i = 0; i < whole; ++i) m *= 10;
    return m;
}

// The verdict of a typed number before it is compared with the previous reading.
TReadingCheck::Verdict Judge(const QString& text, const TMeterScale& scale, double& number) {
    // The order matters: an empty text has to be caught before parsing, or it would count as no
    // number, and number is set only once parsing succeeds. With a limit of 1000000, 999999.999
    // passes and 1000000 is TooLong.
    if (text.trimmed().isEmpty()) return TReadingCheck::Empty;
    if (!ParseMeterNumber(text, number)) return TReadingCheck::NotNumber;
    if (number < 0) return TReadingCheck::Negative;
    if (number >= static_cast<double>(WholeLimit(scale))) return TReadingCheck::TooLong;
    return TReadingCheck::Valid;
}

}  // namespace

// value is written only on success. "12,5", "5." and ".5" are accepted.
bool ParseMeterNumber(const QString& text, double& value) {
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    // Only digits, one point and a leading sign: "1e5" or "12abc" is no reading.
    static const QRegularExpression number(QStringLiteral("^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)$"));
    if (!number.match(t).hasMatch()) return false;
    double v = 0;
    // The pattern does not limit the length, so a very long run of digits can still fail to
    // convert to a finite number.
    if (!TryStrToFloat(t, v) || !std::isfinite(v)) return false;
    value = v;
    return true;
}

namespace {

// A typed value (or volume) checked, then compared with the previous reading.
TReadingCheck CheckTyped(const QString& text, bool volumeTyped, std::optional<double> previous, int direction,
                         const TMeterScale& scale) {
    TReadingCheck r;
    double number = 0;
    r.Kind = Judge(text, scale, number);
    // A refused or empty text returns here with Value and Volume still 0.
    if (r.Kind != TReadingCheck::Valid) return r;
    if (volumeTyped) {
        r.Volume = number;
        // Without a previous reading the volume is counted from 0.
        r.Value = MeterValueFromVolume(previous.value_or(0), number, direction, scale);
    } else {
        r.Value = number;
        if (previous) r.Volume = MeterConsumption(number, *previous, direction, scale);
    }
    // The test uses the resulting value, so it serves both modes: a volume of 25 after 999990
    // gives the value 15 on a forward meter with six whole digits, which lies below the previous
    // one and becomes RollOver.
    if (previous && IsRollOver(r.Value, *previous, direction)) r.Kind = TReadingCheck::RollOver;
    return r;
}

}  // namespace

TReadingCheck CheckMeterReading(const QString& text, std::optional<double> previous, int direction,
                                const TMeterScale& scale) {
    return CheckTyped(text, false, previous, direction, scale);
}

TReadingCheck CheckMeterVolume(const QString& text, std::optional<double> previous, int direction,
                               const TMeterScale& scale) {
    return CheckTyped(text, true, previous, direction, scale);
}

QString MeterReadingRefusal(const TReadingCheck& check, const TMeterScale& scale) {
    switch (check.Kind) {
    case TReadingCheck::NotNumber: return QStringLiteral("Неверное показание");
    case TReadingCheck::Negative: return QStringLiteral("Неверное показание: показание не может быть отрицательным");
    case TReadingCheck::TooLong:
        // Falls back to the same digit count as WholeLimit, so the message names the limit that
        // was applied.
        return QStringLiteral("Неверное показание: у счетчика не больше %1 знаков до запятой")
            .arg(scale.WholeDigits() > 0 ? scale.WholeDigits() : kStoredWholeDigits);
    default: return {};
    }
}

QString RollOverQuestion(double volume, int decimals) {
    return QStringLiteral("Счетчик перешел через ноль? Расход составит %1").arg(MeterNumberText(volume, decimals));
}

bool ConfirmRollOver(QWidget* control, double volume, int decimals) {
    return AskYesNoDefaultNo(control, RollOverQuestion(volume, decimals));
}
