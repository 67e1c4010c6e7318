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

#include <optional>

class QWidget;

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

class TDbSession;
// The journal row of a reading inserted (func 4), changed (5) or deleted (6) in a reading table, written as a
// statement of the running transaction so that it commits or rolls back with the reading.
void JournalReading(TDbSession& dm, int func, const QString& table, qint64 readingId, qint64 meterId, double value);

// ---- the one rule for a typed reading (the quick entry and the meter list alike)

// A typed reading (or, in the meter list's volume mode, a typed volume) judged against the meter and its previous
// reading. A stored reading is changed only by a Valid one, or by a RollOver the user confirms.
struct TReadingCheck {
    enum Verdict { Valid, Empty, NotNumber, Negative, TooLong, RollOver };
    Verdict Kind = Empty;
    double Value = 0;   // the reading (Valid, RollOver)
    double Volume = 0;  // its consumption from the previous reading; 0 without one
    bool Refused() const { return Kind == NotNumber || Kind == Negative || Kind == TooLong; }
};
// The number of a typed text ("," taken for "."); false for a text that is not a number as a whole.
bool ParseMeterNumber(const QString& text, double& value);
// A typed value: an empty text is Empty; a text that is no number, a negative number or one with more whole digits
// than the meter holds (or than a stored reading can) is refused; a value that went the wrong way for the meter's
// direction is a RollOver, counted through 0.
TReadingCheck CheckMeterReading(const QString& text, std::optional<double> previous, int direction,
                                const TMeterScale& scale);
// A typed volume: refused as a value is; the value it leads to from the previous reading, a RollOver when that
// passes the counter's last position.
TReadingCheck CheckMeterVolume(const QString& text, std::optional<double> previous, int direction,
                               const TMeterScale& scale);
// Why a reading is refused ("Неверное показание" ...); empty for a reading that is not refused.
QString MeterReadingRefusal(const TReadingCheck& check, const TMeterScale& scale);
// "Счетчик перешел через ноль? Расход составит N".
QString RollOverQuestion(double volume, int decimals);
// Asks the roll-over question (No is the default answer); true only for Yes.
bool ConfirmRollOver(QWidget* control, double volume, int decimals);
