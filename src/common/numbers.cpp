/*
 * Converts between numbers and text: strict and lenient readers, decimal rounding, fixed, grouped
 * and styled output, and amounts in words. A double headed for text becomes a Decimal through
 * ToDecimal, is cut by RoundDigits and is then laid out by the digit helpers, so rounding acts on
 * decimal digits rather than on binary fractions. RoundValue gives the same kind of rounding back
 * as a double, with a quick arithmetic route and a text route for close cases. The strict Try
 * readers report failure as false, and their throwing counterparts raise EConvertError. The only
 * state kept between calls is the random digit generator.
 */
#include "common/numbers.h"

#include "common/money.h"
#include "common/text_helpers.h"
#include "platform/value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <string>

namespace {

constexpr int kMaxDigits = 18;        // the digits a float is expanded to before any rounding
// Larger than the decimal exponent of any double, so in the min() with a precision it leaves the
// precision to decide.
constexpr int kNoDecimalLimit = 9999;

bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// A float as decimal digits: value = 0.Digits x 10^Exponent. Digits carry no trailing zeros and are empty
// for zero.
struct Decimal {
    // For example 1234.5 is digits "12345" with exponent 4, and 0.00012 is "12" with exponent -3.
    bool negative = false;
    std::string digits;
    int exponent = 0;
    bool IsZero() const { return digits.empty(); }
};

// Restores the rule that digits end in a non-zero one. IsZero and the count of decimal places in
// FloatToStr rely on it.
void StripTrailingZeros(std::string& digits) {
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
}

// Keeps the first Keep digits, rounding half away from zero on the next one.
void RoundDigits(Decimal& d, int keep) {
    if (keep >= static_cast<int>(d.digits.size())) return;
    // A negative count means the value is below a tenth of the last kept place, so it rounds to
    // zero: 0.0009 at two places has exponent -3 and keep -1.
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const bool up = d.digits[keep] >= '5';
    d.digits.resize(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
        // Every kept digit was a 9, or none was kept. A new leading 1 moves the exponent up: 0.006
        // at two places keeps 0 digits, rounds up and becomes "1" with exponent -1, which is 0.01.
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            d.exponent += 1;
        } else {
            ++d.digits[i];
        }
    }
    StripTrailingZeros(d.digits);
}

// The digits of a finite value as the float formats produce them: the exact value correctly rounded to 18
// significant digits, then rounded half away from zero to at most Precision significant digits and at most
// Decimals places.
Decimal ToDecimal(double value, int precision, int decimals) {
    Decimal d;
    if (value == 0) return d;
    d.negative = value < 0;
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific,
                                   kMaxDigits - 1);
    const std::string text(buf, res.ptr);  // "d.ddddddddddddddddde+XX"
    const auto e = text.find('e');
    for (std::size_t i = 0; i < e; ++i) {
        if (text[i] != '.') d.digits += text[i];
    }
    int exp = 0;
    std::size_t i = e + 1;
    const bool expNegative = text[i] == '-';
    // The sign is stepped over by hand because from_chars refuses a leading plus.
    if (text[i] == '-' || text[i] == '+') ++i;
    std::from_chars(text.data() + i, text.data() + text.size(), exp);
    // The added 1 turns the printed form d.ddd into 0.dddd: 1234.5 prints with e+03 and gets
    // exponent 4.
    d.exponent = (expNegative ? -exp : exp) + 1;
    StripTrailingZeros(d.digits);
    // Exponent plus decimals is the number of digits down to the wanted place: 12.345 at two
    // decimals has exponent 2 and keeps 4 digits. The smaller of the two limits wins.
    RoundDigits(d, std::min(precision, d.exponent + decimals));
    return d;
}

QString NonFiniteText(double value) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// "1.2345E20", "1E-5".
QString ScientificText(const Decimal& d) {
    QString s;
    if (d.negative) s += u'-';
    // Needs at least one digit; both callers rule out zero first.
    s += QChar(d.digits[0]);
    if (d.digits.size() > 1) {
        s += u'.';
        s += QString::fromLatin1(d.digits.data() + 1, static_cast<qsizetype>(d.digits.size() - 1));
    }
    s += u'E';
    s += QString::number(d.exponent - 1);
    return s;
}

// The integer digits of a decimal ("0" when it has none).
QString IntegerDigits(const Decimal& d) {
    if (d.exponent <= 0) return QStringLiteral("0");
    QString s;
    s.reserve(d.exponent);
    for (int i = 0; i < d.exponent; ++i) {
        // Zeros stripped from the end are put back here: 1200 is held as "12" with exponent 4.
        s += i < static_cast<int>(d.digits.size()) ? QChar(d.digits[i]) : QChar(u'0');
    }
    return s;
}

// The first Count digits after the decimal point.
QString FractionDigits(const Decimal& d, int count) {
    QString s;
    for (int i = 0; i < count; ++i) {
        const int pos = d.exponent + i;
        // A negative position is a zero between the point and the first digit: 0.005 has exponent
        // -2, so two zeros precede the 5.
        s += pos >= 0 && pos < static_cast<int>(d.digits.size()) ? QChar(d.digits[pos]) : QChar(u'0');
    }
    return s;
}

QString GroupThousands(const QString& digits, const QString& separator) {
    QString s;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) s += separator;
        s += digits[i];
    }
    return s;
}

QString FixedText(double value, int width, int decimals, bool grouped) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    // Width limits the significant digits and does not pad. Below 1 it means 15.
    const int precision = width < 1 ? 15 : std::min(width, kMaxDigits);
    decimals = std::clamp(decimals, 0, kMaxDigits);
    // Through the 15-digit text first, as RoundValue does, so that a shown amount is the rounded amount.
    Decimal d = ToDecimal(value, 15, kNoDecimalLimit);
    RoundDigits(d, std::min(precision, d.exponent + decimals));
    // More integer digits than the precision allows switch to the scientific form: 1234.5 with
    // width 3 and no decimals gives "1.23E3". Grouping and the decimal count do not apply then.
    if (!d.IsZero() && d.exponent > precision) return ScientificText(d);
    QString s;
    // A negative value that rounded to nothing loses its sign, so -0.001 at two decimals is
    // "0.00".
    if (d.negative && !d.IsZero()) s += u'-';
    const QString whole = IntegerDigits(d);
    s += grouped ? GroupThousands(whole, QString(kThousandSeparator)) : whole;
    if (decimals > 0) {
        s += u'.';
        s += FractionDigits(d, decimals);
    }
    return s;
}

QString IntegerErrorText(const QString& text) {
    return QStringLiteral("'%1' is not a valid integer value").arg(text);
}

QString CapitalizeFirst(QString text) {
    if (!text.isEmpty()) text[0] = UpperChar(text[0]);
    return text;
}

// An amount rounded to kopecks as its whole-ruble digits and two kopeck digits.
void SplitAmount(double value, QString& rubles, QString& kopecks) {
    // The sign is dropped here, so a caller that wants it must add it. RoundValue throws
    // EConvertError for infinities and not-a-number.
    const Decimal d = ToDecimal(RoundValue(2, std::fabs(value)), 15, 2);
    rubles = IntegerDigits(d);
    kopecks = FractionDigits(d, 2);
}

// One generator for the process, seeded at random on first use and shared by RandomDigits and
// SeedRandomDigits.
std::mt19937& DigitGenerator() {
    static std::mt19937 generator{std::random_device{}()};
    return generator;
}

}  // namespace

// ---- The basic conversions ----

bool TryStrToInt(const QString& text, qint32& value) {
    // Only leading blanks are skipped; a trailing one makes the parse fail. Value is written only
    // on success.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    if (i < n && text[i] == u'$') {
        ++i;
        // Eight hex digits fill the 32 bits exactly, so the accumulator cannot overflow.
        if (i == n || n - i > 8) return false;
        quint32 acc = 0;
        for (; i < n; ++i) {
            const char16_t c = text[i].unicode();
            int digit = -1;
            if (c >= u'0' && c <= u'9') digit = c - u'0';
            if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
            if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
            if (digit < 0) return false;
            acc = acc * 16 + static_cast<quint32>(digit);
        }
        // The bits are taken as a signed number: "$FFFFFFFF" gives -1 and "-$FF" gives -255.
        value = static_cast<qint32>(negative ? 0u - acc : acc);
        return true;
    }
    if (i == n) return false;
    qint64 acc = 0;
    for (; i < n; ++i) {
        if (!IsAsciiDigit(text[i])) return false;
        acc = acc * 10 + (text[i].unicode() - u'0');
        // One more than the largest qint32 is let through until the sign is applied, so that
        // "-2147483648" can be read. The same limit keeps the accumulator small.
        if (acc > 2147483648LL) return false;
    }
    if (negative) acc = -acc;
    if (acc > 2147483647LL) return false;
    value = static_cast<qint32>(acc);
    return true;
}

qint32 StrToInt(const QString& text) {
    qint32 v = 0;
    if (!TryStrToInt(text, v)) throw EConvertError(IntegerErrorText(text));
    return v;
}

qint32 StrToIntDef(const QString& text, qint32 fallback) {
    qint32 v = 0;
    return TryStrToInt(text, v) ? v : fallback;
}

// Copies the accepted characters into a plain text for from_chars, checking the syntax on the way.
// Only "." is a decimal point here; callers that allow a comma must replace it first. Value is
// left alone on failure.
bool TryStrToFloat(const QString& text, double& value) {
    qsizetype i = 0;
    qsizetype n = text.size();
    while (i < n && text[i] == u' ') ++i;
    while (n > i && text[n - 1] == u' ') --n;
    std::string norm;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        // A leading plus is dropped because from_chars does not take one; in the exponent it does.
        if (text[i] == u'-') norm += '-';
        ++i;
    }
    int mantissaDigits = 0;
    bool point = false;
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (IsAsciiDigit(c)) {
            norm += static_cast<char>(c.unicode());
            ++mantissaDigits;
        } else if (c == u'.' && !point) {
            norm += '.';
            point = true;
        } else {
            break;
        }
    }
    // Digits on either side of the point will do, so "5." and ".5" pass and "." fails.
    if (mantissaDigits == 0) return false;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        norm += 'e';
        ++i;
        if (i < n && (text[i] == u'-' || text[i] == u'+')) norm += static_cast<char>(text[i++].unicode());
        int expDigits = 0;
        for (; i < n && IsAsciiDigit(text[i]); ++i, ++expDigits) norm += static_cast<char>(text[i].unicode());
        if (expDigits == 0) return false;
    }
    if (i != n) return false;
    double v = 0;
    const auto res = std::from_chars(norm.data(), norm.data() + norm.size(), v);
    // Also refuses numbers outside the range of a double, such as 1e999.
    if (res.ec != std::errc() || res.ptr != norm.data() + norm.size()) return false;
    value = v;
    return true;
}

double StrToFloat(const QString& text) {
    double v = 0;
    if (!TryStrToFloat(text, v)) throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

QString FloatToStr(double value, int precision) {
    if (!std::isfinite(value)) return NonFiniteText(value);
    precision = std::clamp(precision, 1, kMaxDigits);
    const Decimal d = ToDecimal(value, precision, kNoDecimalLimit);
    if (d.IsZero()) return QStringLiteral("0");
    // Plain notation goes down to 0.0001, whose exponent is -3; 0.00001 becomes "1E-5". At the
    // upper end, a number with more integer digits than the precision turns scientific.
    if (d.exponent > precision || d.exponent < -3) return ScientificText(d);
    QString s;
    if (d.negative) s += u'-';
    s += IntegerDigits(d);
    // Digits left over after the integer part: 1234.5 has 5 - 4 = 1 place. For 1200 the result is
    // negative and no point is written.
    const int places = static_cast<int>(d.digits.size()) - d.exponent;
    if (places > 0) {
        s += u'.';
        s += FractionDigits(d, places);
    }
    return s;
}

// ---- Reading numbers ----

qint32 TextToInt(const QString& text) {
    QString kept;
    for (QChar c : TrimText(text)) {
        // Separators are dropped, not interpreted: "1 234" gives 1234 and "12.5" gives 125. A
        // minus is kept wherever it stands, so "5-3" makes StrToInt throw.
        if (c == u'-' || IsAsciiDigit(c)) kept += c;
    }
    if (kept.isEmpty() || kept == QStringLiteral("-")) return 0;
    return StrToInt(kept);
}

double TextToFloat(const QString& text) {
    const QString t = TrimText(text);
    if (t.isEmpty()) return 0;
    bool negative = false;
    bool inFraction = false;
    QString whole;
    QString fraction;
    for (QChar c : t) {
        if (c == u'-') {
            // Each minus flips the sign, wherever it stands, so two cancel out.
            negative = !negative;
        } else if (c == u',' || c == u'.') {
            // Only the first separator matters: "1.234,5" has whole part 1 and fraction 2345,
            // giving 1.2345.
            inFraction = true;
        } else if (IsAsciiDigit(c)) {
            (inFraction ? fraction : whole) += c;
        }
    }
    if (whole.isEmpty() && fraction.isEmpty()) return 0;
    // Both digit runs are read as 32-bit integers, so the limits of the integer parse hold for each.
    qint32 check = 0;
    if (!whole.isEmpty() && !TryStrToInt(whole, check)) throw EConvertError(IntegerErrorText(whole));
    // A long fraction can fail as well: "0.3333333333" throws, because 3333333333 exceeds the
    // largest qint32.
    if (!fraction.isEmpty() && !TryStrToInt(fraction, check)) throw EConvertError(IntegerErrorText(fraction));
    // The sum of the two parts is read as one decimal text so that it comes out correctly rounded.
    const std::string exact = std::string(negative ? "-" : "") + (whole.isEmpty() ? "0" : whole.toStdString()) + "." +
                              (fraction.isEmpty() ? "0" : fraction.toStdString());
    double v = 0;
    std::from_chars(exact.data(), exact.data() + exact.size(), v);
    return v;
}

bool IsFloatText(const QString& text) {
    if (text.isEmpty()) return false;
    QString t = text;
    // A comma counts as the point, so "1,5" passes; "1,234.5" then holds two points and fails.
    t.replace(u',', u'.');
    double v = 0;
    return TryStrToFloat(t, v);
}

bool IsNumberVariant(const Value& value) {
    switch (value.Kind()) {
    case ValueKind::Float:
    case ValueKind::Currency:
        return true;
    case ValueKind::Integer:
        // Unsigned 32-bit integers are the one integer width that gives false.
        return value.Width() != IntWidth::UInt32;
    default:
        return false;
    }
}

// ---- Rounding and formatting ----

// The steps of ToDecimal and RoundDigits, then the decimal text read back as a double, on fixed buffers: charge formulas round
// every amount, so this path stays free of allocations.
double RoundValue(int decimals, double value) {
    if (!std::isfinite(value)) {
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(NonFiniteText(value)));
    }
    // Also turns a negative zero into a plain one.
    if (value == 0) return 0.0;
    // Fast path: when value * 10^decimals is below 1e9 and its fraction is not within 1e-6 of one half, the
    // 15-digit text cannot fall on the other side of the half, so rounding the scaled value gives the same
    // digits; k / 10^d is then the correctly rounded double of the decimal result, as the text path returns.
    static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    // Negative decimals count as 0, so there is no rounding to tens or hundreds.
    const int places = std::clamp(decimals, 0, kMaxDigits);
    if (places <= 8) {
        const double scaled = std::fabs(value) * kPow10[places];
        if (scaled < 1e9) {
            const double whole = std::floor(scaled);
            const double fraction = scaled - whole;
            // Near a half the product cannot be relied on: 1.005 * 100 comes out just below 100.5,
            // so such a value goes to the text route, which yields 1.01.
            if (std::fabs(fraction - 0.5) > 1e-6) {
                const double k = fraction > 0.5 ? whole + 1 : whole;
                // Returned without a sign, so a small negative amount does not become negative
                // zero.
                if (k == 0) return 0.0;
                const double r = k / kPow10[places];
                return value < 0 ? -r : r;
            }
        }
    }
    return RoundValueByText(decimals, value);
}

double RoundValueByText(int decimals, double value) {
    if (!std::isfinite(value)) {
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(NonFiniteText(value)));
    }
    if (value == 0) return 0.0;
    char buf[48];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific,
                                   kMaxDigits - 1);
    // Room for the 18 printed digits, with space to spare.
    char digits[kMaxDigits + 2];
    int n = 0;
    const char* p = buf;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p != '.') digits[n++] = *p;
    ++p;  // past 'e'
    const bool expNegative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int exp = 0;
    std::from_chars(p, res.ptr, exp);
    // The same 0.digits form as in Decimal.
    exp = (expNegative ? -exp : exp) + 1;
    auto strip = [&] {
        while (n > 0 && digits[n - 1] == '0') --n;
    };
    // Keeps the first Keep digits, rounding half away from zero on the next one.
    auto round = [&](int keep) {
        if (keep >= n) return;
        if (keep < 0) {
            n = 0;
            return;
        }
        const bool up = digits[keep] >= '5';
        n = keep;
        if (up) {
            int i = n - 1;
            while (i >= 0 && digits[i] == '9') digits[i--] = '0';
            if (i < 0) {
                // All kept digits have just turned to zeros; they move right for the new leading
                // 1. For 9.995 at two places "999" becomes "1000" with the exponent raised to 2,
                // which strips to "1" and means 10.
                std::memmove(digits + 1, digits, static_cast<std::size_t>(n));
                digits[0] = '1';
                ++n;
                ++exp;
            } else {
                ++digits[i];
            }
        }
        strip();
    };
    strip();
    // The cut to 15 digits must come before the cut to the wanted places. It removes the binary
    // remainder: 1.005 is stored as 1.00499999999999989, becomes 1.005 here and then rounds to
    // 1.01. Rounding straight to two places would give 1.00.
    round(std::min(15, exp + kNoDecimalLimit));
    round(exp + std::clamp(decimals, 0, kMaxDigits));
    if (n == 0) return 0.0;
    char text[64];
    char* t = text;
    if (value < 0) *t++ = '-';
    *t++ = '0';
    *t++ = '.';
    // Writes the result as a text such as "0.101e1"; reading it back gives the double nearest to
    // the decimal value.
    std::memcpy(t, digits, static_cast<std::size_t>(n));
    t += n;
    *t++ = 'e';
    t = std::to_chars(t, text + sizeof text, exp).ptr;
    double v = 0;
    std::from_chars(text, t, v);
    return v;
}

// Rounding to ten decimals first makes smaller remainders vanish: 1e-11 gives "0".
QString FloatToText(double value) { return FloatToStr(RoundValue(10, value)); }

QString FormatFixed(int width, int decimals, const QString& decSep, double value, bool blankZero) {
    // Tests the unrounded value, so 0.001 at two decimals still shows as "0.00".
    if (blankZero && value == 0) return QString();
    QString s = FixedText(value, width, decimals, false);
    if (decSep != QStringLiteral(".")) s.replace(QStringLiteral("."), decSep);
    return s;
}

QString FormatGrouped(int width, int decimals, const QString& decSep, double value, bool blankZero) {
    if (blankZero && value == 0) return QString();
    QString s = FixedText(value, width, decimals, true);
    if (decSep != QStringLiteral(".")) s.replace(QStringLiteral("."), decSep);
    return s;
}

QString FormatNumberStyle(int width, int decimals, int style, double value, bool blankZero) {
    if (blankZero && value == 0) return QString();
    switch (style) {
    case 0:
        // Styles 0, 1 and 4 pass true, so a zero comes out empty in them even when blankZero is
        // false. In styles 2, 3 and 5 it is then written out.
        return FormatFixed(width, decimals, QStringLiteral("."), value, true);
    case 1:
        return FormatGrouped(width, decimals, QStringLiteral("."), value, true);
    case 2: {
        // Rounded to kopecks first, so that .995 and above carries into the rubles.
        QString rubles;
        QString kopecks;
        SplitAmount(value, rubles, kopecks);
        // The sign is decided on the rounded amount, so -0.001 shows no minus.
        const QString sign = value < 0 && RoundValue(2, value) != 0 ? QStringLiteral("-") : QString();
        return QStringLiteral(" ") + sign + rubles + QStringLiteral(" руб. ") + kopecks + QStringLiteral(" коп. ");
    }
    case 3:
        return AmountInWords(true, value);
    case 4: {
        QString s = FormatFixed(width, decimals, QStringLiteral("."), value, true);
        // Zeros are cut only behind a point, so "100" stays whole while "12.50" becomes "12.5" and
        // "12.00" becomes "12". Scientific text is left alone, because its last zeros belong to
        // the exponent.
        if (s.contains(u'.') && !s.contains(u'E')) {
            while (s.endsWith(u'0')) s.chop(1);
            if (s.endsWith(u'.')) s.chop(1);
        }
        return s;
    }
    case 5:
        return NumberInWords(value);
    default:
        return QString();
    }
}

QString FormatMoneyText(const QString& text, int decimals, int mode) {
    decimals = std::max(decimals, 0);
    QString whole;
    QString fraction;
    bool inFraction = false;
    for (QChar c : text) {
        // Works on the characters alone, so digits past the wanted decimals are cut, not rounded:
        // "12.999" with two gives 12.99. Blanks, signs and other characters are skipped.
        if (IsAsciiDigit(c)) {
            if (!inFraction) {
                whole += c;
            } else if (fraction.size() < decimals) {
                fraction += c;
            } else {
                break;
            }
        } else if ((c == u'.' || c == u',') && !inFraction) {
            inFraction = true;
        }
    }
    // Missing places are filled on the right: "5,5" with two decimals has the fraction "50".
    fraction = fraction.leftJustified(decimals, u'0');
    if (mode == 0) return decimals == 0 ? whole : whole + u'.' + fraction;
    if (mode == 1) {
        return GroupThousands(whole, QStringLiteral("  ")) + QStringLiteral(" руб ") + fraction +
               QStringLiteral(" коп ");
    }
    return QString();
}

QString FloatToZeroPadded(int width, int decimals, double value) {
    // Width serves twice: as the limit on significant digits and as the length to fill up to.
    return PadLeft(FixedText(value, width, decimals, false), width, u'0');
}

QString IntToZeroPadded(qint64 value, int len) { return PadLeft(QString::number(value), len, u'0'); }

QString IntToPadded(qint64 value, int len, bool zeroFill) {
    return PadLeft(QString::number(value), len, zeroFill ? u'0' : u' ');
}

// ---- Amounts in words ----

QString AmountInWords(bool withKopecks, double value) {
    QString rubles;
    QString kopecks;
    SplitAmount(value, rubles, kopecks);
    // The words carry the magnitude only, since SplitAmount drops the sign: -5 and 5 read alike.
    return AmountDigitsInWords(rubles, kopecks, withKopecks);
}

QString NumberInWords(double value) {
    QString rubles;
    QString kopecks;
    SplitAmount(value, rubles, kopecks);
    // The kopecks are discarded after the rounding, so 1.99 reads as one but 1.996 as two.
    return CapitalizeFirst(WholeNumberWords(rubles));
}

// ---- Other numeric routines ----

int PercentOf(double part, double total) {
    // An empty total counts as complete, which also avoids the division by zero.
    if (total == 0) return 100;
    // Cut, not rounded, so 99.9 shows as 99 and 100 appears only when the part has reached the
    // total.
    const double p = std::trunc(part / total * 100);
    return p >= 100 ? 100 : static_cast<int>(p);
}

qint64 FloorMultiple(qint64 value, qint64 step) {
    if (step <= 0) return value;
    qint64 q = value / step;
    if (value % step != 0 && value < 0) --q;
    // The result is at least one step: with step 5, 17 gives 15, while 3 and any negative value
    // give 5.
    return std::max(q * step, step);
}

QByteArray Int64ToBytes(int count, qint64 value) {
    // A count outside 1 to 8 means all eight bytes.
    if (count <= 0 || count > 8) count = 8;
    QByteArray bytes;
    auto v = static_cast<quint64>(value);
    for (int i = 0; i < count; ++i) {
        // The lowest byte comes first: 258 in two bytes is 02 01. Higher bytes that do not fit the
        // count are dropped.
        bytes += static_cast<char>(v & 0xFF);
        v >>= 8;
    }
    return bytes;
}

QString RandomDigits(int count) {
    std::uniform_int_distribution<int> digit(0, 8);
    QString s;
    for (int i = 0; i < count; ++i) s += QChar(u'0' + digit(DigitGenerator()));
    return s;
}

void SeedRandomDigits(quint32 seed) {
    // Replaces the random seed, so the same seed repeats the same digits from the next
    // RandomDigits call on.
    DigitGenerator().seed(seed);
}
