// Money of the system: an amount in whole kopecks in a signed 64-bit integer, so sums and comparisons are
// exact. It is read from a typed amount or from the server's DECIMAL text and written as the short, fixed,
// grouped and in-words texts and as DECIMAL text again, with no floating point on the way; a dataset's money
// cell is read from its text (common/dataset_money.h). Doubles meet money only at the edges that still hand
// them (the script engine's values, the fiscal registers' drivers and their emulator, a pending receipt's JSON),
// through the one conversion FromDouble.
//
// Texts use "." as the decimal point; no C or Qt locale is consulted.
#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <compare>
#include <optional>

class Money {
public:
    constexpr Money() = default;
    constexpr explicit Money(qint64 kopecks) : kopecks_(kopecks) {}

    constexpr qint64 Kopecks() const { return kopecks_; }
    constexpr bool IsZero() const { return kopecks_ == 0; }
    constexpr bool IsNegative() const { return kopecks_ < 0; }
    constexpr bool IsPositive() const { return kopecks_ > 0; }
    constexpr Money Abs() const { return Money(kopecks_ < 0 ? -kopecks_ : kopecks_); }

    // ---- from and to doubles: the edges only

    // The amount rounded to kopecks as RoundValue(2, ...) rounds it: its decimal text of 15 significant digits,
    // then half away from zero (0.005 -> 1 kopeck, 1.005 -> 101, 2.675 -> 268, -0.005 -> -1). EConvertError
    // for infinities, not-a-number and amounts beyond the kopeck range.
    static Money FromDouble(double rubles);
    // The rubles as a double: the nearest double to the decimal amount.
    double ToDouble() const { return static_cast<double>(kopecks_) / 100.0; }

    // ---- texts read

    // A typed amount: blanks and no-break spaces anywhere are dropped (so "1 234,56" is 1234.56), then an
    // optional sign, digits, and at most two decimals after "." or ","; at least one digit. An empty text is
    // 0. Nothing for any other text, for more than two decimals ("1.234", "1.230") or beyond the kopeck range.
    static std::optional<Money> Parse(const QString& typed);
    // The server's DECIMAL text: an optional "-", digits, and optionally "." and digits. Places past the second
    // are rounded half away from zero on the decimal digits themselves. Nothing for other text or beyond the
    // kopeck range.
    static std::optional<Money> FromDecimal(QByteArrayView text);
    // A number's text as the server sends it in a row: FromDecimal for a plain decimal; a float column's text
    // ("1.5e-3") read as a double through FromDouble; empty text (NULL) and text that is no number give 0.
    static Money FromServerText(QByteArrayView text);
    // FromServerText's reading of a number's text, but nothing for a text that is no finite number (nor empty).
    static std::optional<Money> FromNumberText(QByteArrayView text);

    // ---- texts written

    // The shortest decimal text with ".", the server's DECIMAL text: 36667 -> "366.67", 3330 -> "33.3",
    // -2000 -> "-20", 0 -> "0". FromDecimal reads it back to the same amount.
    QString DecimalText() const;
    // Two decimals: 150000 -> "1500.00", -5 -> "-0.05".
    QString FixedText() const;
    // Grouped by thousands with kThousandSeparator and two decimals: 123456 -> "1 234.56", -2000 -> "-20.00".
    QString GroupedText() const;
    // In words without forced kopecks, first letter upper case: "Сто двадцать три рубля 45 копеек"; a negative
    // amount begins with "Минус".
    QString Words() const;

    // ---- exact arithmetic

    friend constexpr Money operator+(Money a, Money b) { return Money(a.kopecks_ + b.kopecks_); }
    friend constexpr Money operator-(Money a, Money b) { return Money(a.kopecks_ - b.kopecks_); }
    friend constexpr Money operator-(Money a) { return Money(-a.kopecks_); }
    constexpr Money& operator+=(Money b) {
        kopecks_ += b.kopecks_;
        return *this;
    }
    constexpr Money& operator-=(Money b) {
        kopecks_ -= b.kopecks_;
        return *this;
    }
    friend constexpr auto operator<=>(Money, Money) = default;
    friend constexpr bool operator==(Money, Money) = default;

private:
    qint64 kopecks_ = 0;
};

// ---- amounts in words

// The words of an amount given as its whole-ruble digits and two kopeck digits, first letter upper case:
// "Сто двадцать три рубля 45 копеек". The kopecks follow when they are not "00" or WithKopecks is set.
QString AmountDigitsInWords(const QString& rubles, const QString& kopecks, bool withKopecks);
// The words of a whole number given as decimal digits, lower case; "ноль" for zero.
QString WholeNumberWords(const QString& digits);
// The words of one group of three digits (0..999); Group 0 units, 1 thousands, 2 millions, ... 6.
QString TripleInWords(int triple, int group);
// "рубль" / "рубля" / "рублей" and "копейка" / "копейки" / "копеек" as the number N needs.
QString RubleNoun(qint64 n);
QString KopeckNoun(qint64 n);

