// Built-ins: arithmetic and mathematics, choices between values, bit operations on 32-bit integers, numbers to
// texts (STR, STRZERO, TRANSFORM pictures, amounts in words) and the units of print layouts.
#include "script/builtins_numbers.h"

#include "common/dates.h"
#include "common/files_helpers.h"
#include "common/numbers.h"
#include "common/text_helpers.h"
#include "script/analyzer.h"
#include "script/builtins.h"
#include "script/value_ops.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

// ---- floating-point results

[[noreturn]] void InvalidOperation() { throw EScriptError(QStringLiteral("Недопустимая операция с дробным числом")); }

// A result outside the numbers (a square root of a negative number, an overflow) ends the run.
double Checked(double r) {
    if (std::isnan(r)) InvalidOperation();
    if (std::isinf(r)) throw EScriptError(QStringLiteral("Переполнение дробного числа"));
    return r;
}

Value Num(double r) { return Value(Checked(r)); }

// A whole number as a 32-bit integer; beyond that range the run ends.
Value Int32(double r) {
    if (!(r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max())) {
        throw EScriptError(QStringLiteral("Переполнение целого числа"));
    }
    return Value(static_cast<int>(r));
}

double Logarithm(double x) {
    if (!(x > 0)) InvalidOperation();
    return std::log(x);
}

// ---- the random source

std::function<double()>& InstalledRandomSource() {
    static std::function<double()> source;
    return source;
}

double DefaultRandom() {
    // Seeded once: reseeding from the clock on every call gives equal draws to calls in the same tick.
    static std::mt19937_64 generator(static_cast<std::uint64_t>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^
        std::chrono::system_clock::now().time_since_epoch().count()));
    return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

double RandomDraw() {
    const auto& source = InstalledRandomSource();
    double u = source ? source() : DefaultRandom();
    if (!(u >= 0.0) || u >= 1.0) u = 0.0;  // a source out of range must not produce n or more
    return u;
}

// ---- choices

Value Max(TCall& c) {
    Value result = c.Arg(0);
    for (int k = 0; k < c.Count; ++k) {
        if (script_ops::Compare(result, c.Arg(k)) < 0) result = c.Arg(k);
    }
    return result;
}

Value Min(TCall& c) {
    Value result = c.Arg(0);
    for (int k = 0; k < c.Count; ++k) {
        if (script_ops::Compare(result, c.Arg(k)) > 0) result = c.Arg(k);
    }
    return result;
}

// Both values are computed before the call; the condition only chooses.
Value Iif(TCall& c) { return c.L(0) ? c.Arg(1) : c.Arg(2); }
Value Not(TCall& c) { return Value(!c.L(0)); }

// ---- mathematics

Value Sin(TCall& c) { return Num(std::sin(c.N(0))); }
Value Cos(TCall& c) { return Num(std::cos(c.N(0))); }
Value Tan(TCall& c) { return Num(std::tan(c.N(0))); }
Value ArcTan(TCall& c) { return Num(std::atan(c.N(0))); }
Value ArcSin(TCall& c) { return Num(std::asin(c.N(0))); }
Value ArcCos(TCall& c) { return Num(std::acos(c.N(0))); }
Value ArcTan2(TCall& c) { return Num(std::atan2(c.N(0), c.N(1))); }
Value Sinh(TCall& c) { return Num(std::sinh(c.N(0))); }
Value Cosh(TCall& c) { return Num(std::cosh(c.N(0))); }
Value Tanh(TCall& c) { return Num(std::tanh(c.N(0))); }
Value Hypot(TCall& c) { return Num(std::hypot(c.N(0), c.N(1))); }
Value DegToRad(TCall& c) { return Num(c.N(0) * 0.017453292519943295769); }
Value RadToDeg(TCall& c) { return Num(c.N(0) * 57.295779513082320877); }
Value Pi(TCall&) { return Value(3.1415926535897932385); }
Value Abs(TCall& c) { return Num(std::fabs(c.N(0))); }

Value Sqrt(TCall& c) {
    const double x = c.N(0);
    if (x < 0) InvalidOperation();
    return Num(std::sqrt(x));
}

Value Ln(TCall& c) { return Num(Logarithm(c.N(0))); }
Value Log10(TCall& c) { return Num(Logarithm(c.N(0)) / std::log(10.0)); }
Value Log2(TCall& c) { return Num(Logarithm(c.N(0)) / std::log(2.0)); }

// LOGN(base, x).
Value LogN(TCall& c) {
    const double base = c.N(0);
    const double x = c.N(1);
    const double lb = Logarithm(base);
    if (lb == 0) throw EScriptError(QStringLiteral("Деление на ноль"));
    return Num(Logarithm(x) / lb);
}

Value Exp(TCall& c) { return Num(std::exp(c.N(0))); }
Value IntPart(TCall& c) { return Num(std::trunc(c.N(0))); }
Value Ceiling(TCall& c) { return Int32(std::ceil(Checked(c.N(0)))); }
Value Floor(TCall& c) { return Int32(std::floor(Checked(c.N(0)))); }

Value Sign(TCall& c) {
    const double x = c.N(0);
    return Value(x > 0 ? 1 : (x < 0 ? -1 : 0));
}

// x - y * INT(x / y): the remainder takes the sign of x.
Value Mod(TCall& c) {
    const double x = c.N(0);
    const double y = c.N(1);
    if (y == 0) throw EScriptError(QStringLiteral("Деление на ноль"));
    return Num(x - y * std::trunc(x / y));
}

// Through the 15-digit decimal text, halves away from zero; the left-out count of decimals reads 0.
Value Round(TCall& c) { return Value(RoundValue(c.I(1), Checked(c.N(0)))); }

Value Factor(TCall& c) {
    const int n = c.I(0);
    double f = 1;
    for (int k = 2; k <= n && std::isfinite(f); ++k) f *= k;
    return Num(f);
}

// RAND(n): a whole number from 0 to n - 1 (from n + 1 to 0 for a negative n), a fraction of [0, 1) for 0.
Value Rand(TCall& c) {
    const int n = c.I(0);
    const double u = RandomDraw();
    if (n == 0) return Value(u);
    const double magnitude = std::floor(u * std::fabs(static_cast<double>(n)));
    return Value(n > 0 ? magnitude : -magnitude + 0.0);
}

// ---- bits

Value BitAnd(TCall& c) { return Value(c.I(0) & c.I(1)); }
Value BitOr(TCall& c) { return Value(c.I(0) | c.I(1)); }
Value BitXor(TCall& c) { return Value(c.I(0) ^ c.I(1)); }
Value BitNot(TCall& c) { return Value(~c.I(0)); }

Value BitLShift(TCall& c) {
    const auto n = static_cast<std::uint32_t>(c.I(0));
    return Value(static_cast<std::int32_t>(n << (c.I(1) & 31)));
}

// Zeros enter from the left: the bits of n are shifted as an unsigned pattern.
Value BitRShift(TCall& c) {
    const auto n = static_cast<std::uint32_t>(c.I(0));
    return Value(static_cast<std::int32_t>(n >> (c.I(1) & 31)));
}

Value BitClear(TCall& c) {
    const auto n = static_cast<std::uint32_t>(c.I(0));
    const int b = c.I(1);
    if (b < 0 || b > 31) return Value(static_cast<std::int32_t>(n));
    return Value(static_cast<std::int32_t>(n & ~(std::uint32_t{1} << b)));
}

Value BitSet(TCall& c) {
    const auto n = static_cast<std::uint32_t>(c.I(0));
    const int b = c.I(1);
    if (b < 0 || b > 31) return Value(static_cast<std::int32_t>(n));
    return Value(static_cast<std::int32_t>(n | (std::uint32_t{1} << b)));
}

// ---- numbers to texts

// STR(x, len [, dec]): fixed notation rounded to len significant digits, filled on the left with blanks;
// a longer text is kept whole.
// A text width past 64M characters ends the run instead of taking all memory.
int CheckedWidth(int width) {
    if (width > 64 * 1024 * 1024) throw EScriptError(QStringLiteral("Недостаточно памяти"));
    return width;
}

Value Str(TCall& c) {
    const int len = CheckedWidth(c.I(1));
    return Value(PadLeft(FormatFixed(len, c.I(2), QStringLiteral("."), c.N(0), false), len, u' '));
}

// As STR, filled with zeros, which go before a minus sign ("00-5").
Value StrZero(TCall& c) { return Value(FloatToZeroPadded(CheckedWidth(c.I(1)), c.I(2), c.N(0))); }

Value StrNone(TCall& c) { return Value(FloatToText(Checked(c.N(0)))); }

// VARNUMBER(x, width, dec, style [, unused]).
Value VarNumber(TCall& c) { return Value(FormatNumberStyle(c.I(1), c.I(2), c.I(3), c.N(0), false)); }

Value NumProp(TCall& c) { return Value(FormatNumberStyle(10, 0, 4, c.N(0), true)); }

// SUMPROP(x [, with-kopecks]): the kopecks are named unless the second argument says otherwise.
Value SumProp(TCall& c) { return Value(AmountInWords(c.Has(1) ? c.L(1) : true, Checked(c.N(0)))); }

Value Transform(TCall& c) { return Value(TransformPicture(c.Arg(0), c.C(1))); }

// VAL(s): the trimmed text keeps a leading "-", its digits and its decimal separators ("." or ","); blanks,
// letters and other signs are dropped. More than one separator gives 0.
Value Val(TCall& c) {
    const QString s = TrimText(c.C(0));
    QString kept;
    int separators = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar ch = s[i];
        if (ch == u'-' && i == 0) {
            kept += ch;
        } else if (ch >= u'0' && ch <= u'9') {
            kept += ch;
        } else if (ch == u'.' || ch == u',') {
            kept += u'.';
            ++separators;
        }
    }
    if (separators > 1) return Value(0.0);
    return Value(TextToFloat(kept));
}

// ---- units of print layouts

Value InchToMmFn(TCall& c) { return Num(InchToMm(c.N(0))); }
Value MmToInchFn(TCall& c) { return Num(MmToInch(c.N(0))); }
Value PxToInchFn(TCall& c) { return Num(PixelsToInch(c.I(0))); }
Value PxToMmFn(TCall& c) { return Num(PixelsToMm(c.I(0))); }
Value MmToPxFn(TCall& c) { return Num(MmToPixels(c.N(0))); }
Value InchToPxFn(TCall& c) { return Num(InchToPixels(c.N(0))); }

// ---- the running procedure

Value Parameters(TCall& c) { return Value(c.An.ProcArgCount); }

// ---- TRANSFORM pictures

bool IsPictureSeparator(QChar ch) {
    return ch == u' ' || ch == u',' || ch == u'/' || ch == u':' || ch == u'\\' || ch == u'^' || ch == u'~';
}

bool IsPicturePlaceholder(QChar ch) { return ch == u'9' || ch == u'#' || ch == u'N' || ch == u'X'; }

// The text before the first "." and the text after it (empty when there is none).
void SplitAtPoint(const QString& text, QString& whole, QString& fraction, bool& hasPoint) {
    const qsizetype p = text.indexOf(u'.');
    hasPoint = p >= 0;
    whole = hasPoint ? text.left(p) : text;
    fraction = hasPoint ? text.mid(p + 1) : QString();
}

QString TransformNumber(double value, const QString& picture) {
    const QString number = FloatToStr(value, 15);
    if (picture.size() < number.size()) {
        QString stars = picture;
        int replaced = 0;
        for (qsizetype i = 0; i < stars.size() && replaced < 100; ++i) {
            if (stars[i] == u'9') {
                stars[i] = u'*';
                ++replaced;
            }
        }
        return stars;
    }
    QString numWhole, numFraction, picWhole, picFraction;
    bool numHasPoint = false, picHasPoint = false;
    SplitAtPoint(number, numWhole, numFraction, numHasPoint);
    SplitAtPoint(picture, picWhole, picFraction, picHasPoint);

    // Integer part: from the right, the picture's separators and placeholders against the number's digits.
    QString whole;
    qsizetype cursor = numWhole.size() - 1;
    for (qsizetype i = picWhole.size() - 1; i >= 0 && cursor >= 0; --i) {
        const QChar ch = picWhole[i];
        if (IsPictureSeparator(ch)) {
            whole.prepend(ch);
        } else if (IsPicturePlaceholder(ch)) {
            whole.prepend(numWhole[cursor]);
            --cursor;
        }
    }

    // Fraction part: from the left, by position; digits past the picture are cut, not rounded. A placeholder at
    // a position past the number's fraction writes nothing.
    QString fraction;
    if (numHasPoint) {
        qsizetype placed = 0;
        for (qsizetype j = 0; j < picFraction.size() && placed < numFraction.size(); ++j) {
            const QChar ch = picFraction[j];
            if (IsPictureSeparator(ch)) {
                fraction += ch;
            } else if (IsPicturePlaceholder(ch)) {
                if (j < numFraction.size()) fraction += numFraction[j];
                ++placed;
            }
        }
    }
    return numHasPoint ? whole + u'.' + fraction : whole;
}

}  // namespace

QString TransformPicture(const Value& value, const QString& picture) {
    switch (value.Kind()) {
    case ValueKind::Integer:
        return TransformNumber(static_cast<double>(value.RawInteger()), picture);
    case ValueKind::Float:
    case ValueKind::Currency:
        return TransformNumber(value.ToNumber(), picture);
    case ValueKind::Logical:
    case ValueKind::Text:
        return value.ToText();
    case ValueKind::Date:
        return DateToStr(value.RawFloat());
    case ValueKind::Empty:
    case ValueKind::Null:
        break;
    }
    return QString();
}

void SetScriptRandomSource(std::function<double()> source) { InstalledRandomSource() = std::move(source); }

void RegisterNumberBuiltins(TBuiltinTable& general) {
    general.Set(0, Max, effect::Reads);
    general.Set(1, Min, effect::Reads);
    general.Set(2, Val, effect::Reads);
    general.Set(3, Sin, effect::Reads);
    general.Set(4, Cos, effect::Reads);
    general.Set(6, Iif, effect::Reads);
    general.Set(9, Abs, effect::Reads);
    general.Set(10, Sqrt, effect::Reads);
    general.Set(11, Round, effect::Reads);
    general.Set(12, IntPart, effect::Reads);
    general.Set(13, ArcTan, effect::Reads);
    general.Set(14, Tan, effect::Reads);
    general.Set(41, Str, effect::Reads);
    general.Set(44, Ceiling, effect::Reads);
    general.Set(45, Floor, effect::Reads);
    general.Set(48, Rand, effect::Reads);
    general.Set(56, Mod, effect::Reads);
    general.Set(58, Pi, effect::Reads);
    general.Set(60, Sign, effect::Reads);
    general.Set(61, Transform, effect::Reads);
    general.Set(65, Ln, effect::Reads);
    general.Set(66, Log10, effect::Reads);
    general.Set(67, Exp, effect::Reads);
    general.Set(68, Log2, effect::Reads);
    general.Set(69, Not, effect::Reads);
    general.Set(77, StrZero, effect::Reads);
    general.Set(79, LogN, effect::Reads);
    general.Set(81, BitXor, effect::Reads);
    general.Set(82, DegToRad, effect::Reads);
    general.Set(83, RadToDeg, effect::Reads);
    general.Set(84, BitAnd, effect::Reads);
    general.Set(85, BitOr, effect::Reads);
    general.Set(86, BitNot, effect::Reads);
    general.Set(87, BitClear, effect::Reads);
    general.Set(88, BitLShift, effect::Reads);
    general.Set(89, BitRShift, effect::Reads);
    general.Set(90, BitSet, effect::Reads);
    general.Set(91, ArcSin, effect::Reads);
    general.Set(92, ArcCos, effect::Reads);
    general.Set(93, Sinh, effect::Reads);
    general.Set(94, Cosh, effect::Reads);
    general.Set(95, Tanh, effect::Reads);
    general.Set(96, ArcTan2, effect::Reads);
    general.Set(97, Hypot, effect::Reads);
    general.Set(98, Factor, effect::Reads);
    general.Set(104, StrNone, effect::Reads);
    general.Set(127, NumProp, effect::Reads);
    general.Set(128, SumProp, effect::Reads);
    general.Set(129, VarNumber, effect::Reads);
    general.Set(135, Parameters, effect::Reads);
    general.Set(143, InchToMmFn, effect::Reads);
    general.Set(144, MmToInchFn, effect::Reads);
    general.Set(145, PxToInchFn, effect::Reads);
    general.Set(146, PxToMmFn, effect::Reads);
    general.Set(147, MmToPxFn, effect::Reads);
    general.Set(148, InchToPxFn, effect::Reads);
}
