/*
 * Computes the results of script operators on values whose kind is known only at run time.
 * Arithmetic and Logical hold the kind rules for three operators each, picked by an enum, while
 * division, power and percent go straight to floating point. Arithmetic and Compare settle empty
 * and null operands first and then test kinds in a fixed order, and that order decides what mixed
 * operands do. Equality, truth tests and the FOR loop test all rest on Compare. Nothing is shared
 * between calls, and ForStepGeneral alone writes to its arguments.
 */
#include "script/value_ops.h"

#include "script/builtins.h"

#include <cmath>
#include <limits>

namespace script_ops {
namespace {

// Counted in UTF-16 units, so a text at the limit of 67108864 units takes 128 MB.
constexpr qsizetype kMaxTextLength = 64 * 1024 * 1024;

// Case and surrounding blanks are ignored, so " true " qualifies. The text "-1" does not, and
// Logical then treats it as a number.
bool IsLogicalText(const Value& v) {
    if (v.Kind() != ValueKind::Text) return false;
    const QString t = v.RawText().trimmed();
    return t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
           t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0;
}

bool IsIntegral(const Value& v) { return v.Kind() == ValueKind::Integer || v.Kind() == ValueKind::Logical; }

// Valid only after IsIntegral has accepted the value, since any other kind would be read as a raw
// integer. True becomes -1, so True + True gives -2.
std::int64_t IntegralOf(const Value& v) {
    return v.Kind() == ValueKind::Logical ? (v.RawLogical() ? -1 : 0) : v.RawInteger();
}

// An integer result, kept 32-bit when it fits.
Value IntegerResult(__int128 r) {
    // Operands have at most 64 bits, so their sum, difference or product is exact in 128 bits and
    // the range can be tested afterwards. 2147483647 + 1 misses this range and becomes a 64-bit
    // integer.
    if (r >= std::numeric_limits<std::int32_t>::min() && r <= std::numeric_limits<std::int32_t>::max())
        return Value(static_cast<int>(r));
    if (r >= std::numeric_limits<std::int64_t>::min() && r <= std::numeric_limits<std::int64_t>::max())
        return Value::Integer(static_cast<std::int64_t>(r), IntWidth::Int64);
    // Past 64 bits the result turns into a float, giving up exact digits instead of wrapping
    // round.
    return Value(static_cast<double>(r));
}

// The zero of the other side's kind, for an empty operand.
Value ZeroLike(const Value& other) {
    switch (other.Kind()) {
    case ValueKind::Text: return Value(QString());
    case ValueKind::Logical: return Value(false);
    case ValueKind::Date: return Value::Date(0);
    case ValueKind::Currency: return Value::Currency(0);
    case ValueKind::Float: return Value(0.0);
    // Null lands here too: an empty operand beside a null becomes 0, and the caller's null test
    // still decides the result.
    default: return Value(0);
    }
}

enum class Arith { Add, Sub, Mul };

// The operands are taken by value because empty ones are replaced in place.
Value Arithmetic(Arith op, Value a, Value b) {
    if (a.IsEmpty() && b.IsEmpty()) return Value(0);
    if (a.IsEmpty()) a = ZeroLike(b);
    if (b.IsEmpty()) b = ZeroLike(a);
    if (a.IsNull() || b.IsNull()) return Value::Null();
    if (a.Kind() == ValueKind::Text && b.Kind() == ValueKind::Text) {
        if (op == Arith::Add) {
            // A text doubled in a loop would take all memory: past 64M characters the run ends instead.
            if (a.RawText().size() + b.RawText().size() > kMaxTextLength)
                throw EScriptError(QStringLiteral("Недостаточно памяти"));
            return Value(a.RawText() + b.RawText());
        }
        // Texts are subtracted and multiplied as numbers.
    }
    // Dates are tested before integers so that date + 1 stays a date. The difference of two dates
    // is a plain number of days, and a product is a plain number as well.
    const bool date = a.Kind() == ValueKind::Date || b.Kind() == ValueKind::Date;
    if (date) {
        const double x = a.ToDate(), y = b.ToDate();
        switch (op) {
        case Arith::Add: return Value::Date(x + y);
        case Arith::Sub:
            if (a.Kind() == ValueKind::Date && b.Kind() == ValueKind::Date) return Value(x - y);
            return Value::Date(x - y);
        case Arith::Mul: return Value(x * y);
        }
    }
    if (IsIntegral(a) && IsIntegral(b)) {
        const __int128 x = IntegralOf(a), y = IntegralOf(b);
        switch (op) {
        case Arith::Add: return IntegerResult(x + y);
        case Arith::Sub: return IntegerResult(x - y);
        case Arith::Mul: return IntegerResult(x * y);
        }
    }
    // True when one side is currency and the other is currency or integral. A float or text on
    // either side sends the pair to the floating-point code below.
    const bool currency = (a.Kind() == ValueKind::Currency || b.Kind() == ValueKind::Currency) &&
                          (a.Kind() == ValueKind::Currency || IsIntegral(a)) &&
                          (b.Kind() == ValueKind::Currency || IsIntegral(b));
    if (currency && op != Arith::Mul) {
        // Currency is held in ten-thousandths, so integers are scaled to match: 1.5 + 2 becomes
        // 15000 + 20000 = 35000, which is 3.5 with no rounding.
        auto units = [](const Value& v) -> __int128 {
            return v.Kind() == ValueKind::Currency ? v.RawCurrency() : static_cast<__int128>(IntegralOf(v)) * 10000;
        };
        const __int128 r = op == Arith::Add ? units(a) + units(b) : units(a) - units(b);
        if (r >= std::numeric_limits<std::int64_t>::min() && r <= std::numeric_limits<std::int64_t>::max())
            return Value::Currency(static_cast<std::int64_t>(r));
        // A sum too large for the 64-bit currency store is returned as a float, scaled back from
        // ten-thousandths.
        return Value(static_cast<double>(r) / 10000.0);
    }
    // Remaining pairs meet here: floats, texts read as numbers, and currency products.
    const double x = a.ToNumber(), y = b.ToNumber();
    switch (op) {
    case Arith::Add: return Value(x + y);
    case Arith::Sub: return Value(x - y);
    case Arith::Mul: return Value(x * y);
    }
    return Value();
}

// Callers rule out null first; only empty is given a value here.
double NumberOrZero(const Value& v) { return v.IsEmpty() ? 0.0 : v.ToNumber(); }

enum class Logic { And, Or, Xor };

Value Logical(Logic op, const Value& a, const Value& b) {
    if (a.IsNull() || b.IsNull()) return Value::Null();
    // An empty operand counts as False beside a logical one. Two empties are excluded by the next
    // test and give integer 0 from the bitwise code.
    const bool la = a.Kind() == ValueKind::Logical || IsLogicalText(a) || a.IsEmpty();
    const bool lb = b.Kind() == ValueKind::Logical || IsLogicalText(b) || b.IsEmpty();
    if (la && lb && !(a.IsEmpty() && b.IsEmpty())) {
        const bool x = !a.IsEmpty() && a.ToLogical(), y = !b.IsEmpty() && b.ToLogical();
        switch (op) {
        case Logic::And: return Value(x && y);
        case Logic::Or: return Value(x || y);
        case Logic::Xor: return Value(x != y);
        }
    }
    // Bitwise on whole numbers: for 6 and 3, And gives 2, Or gives 7 and Xor gives 5.
    const std::int64_t x = a.IsEmpty() ? 0 : a.ToInt64(), y = b.IsEmpty() ? 0 : b.ToInt64();
    switch (op) {
    case Logic::And: return IntegerResult(x & y);
    case Logic::Or: return IntegerResult(x | y);
    case Logic::Xor: return IntegerResult(x ^ y);
    }
    return Value();
}

// Sort key of one character: letters of both alphabets in order, Ё right after Е.
int LetterKey(QChar c) {
    // Both cases of a letter share one key. Cyrillic codes are doubled to leave an odd slot after
    // each letter: Е is 0x82A, Ё takes 0x82B and Ж is 0x82C. Without the doubling Ё would collide
    // with Ж.
    const char16_t u = c.unicode();
    if (u >= 'a' && u <= 'z') return 'A' + (u - 'a');
    if (u == 0x0451 || u == 0x0401) return 0x0415 * 2 + 1;  // ё Ё
    if (u >= 0x0430 && u <= 0x044F) return (0x0410 + (u - 0x0430)) * 2;
    if (u >= 0x0410 && u <= 0x042F) return u * 2;
    // Characters below "A", digits among them, keep their codes and sort before letters. Other
    // characters above "Z" move up by 0x1000, beyond the highest Cyrillic key, 0x85E.
    return u < 'A' ? u : (u <= 'Z' ? u : u + 0x1000);
}

bool IsLowerLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 0x0430 && u <= 0x044F) || u == 0x0451;
}

template <class T>
int Sign(T x, T y) {
    // A NaN is neither less nor greater, so it yields 0 and counts as equal.
    return x < y ? -1 : (x > y ? 1 : 0);
}

}  // namespace

Value Add(const Value& a, const Value& b) { return Arithmetic(Arith::Add, a, b); }
Value Subtract(const Value& a, const Value& b) { return Arithmetic(Arith::Sub, a, b); }
Value Multiply(const Value& a, const Value& b) { return Arithmetic(Arith::Mul, a, b); }

// The null test precedes the zero test, so null / 0 is null and raises nothing. An empty divisor
// counts as 0 and raises.
Value Divide(const Value& a, const Value& b) {
    if (a.IsNull() || b.IsNull()) return Value::Null();
    const double x = NumberOrZero(a), y = NumberOrZero(b);
    if (y == 0) throw EScriptError(QStringLiteral("Деление на ноль"));
    return Value(x / y);
}

Value Power(const Value& a, const Value& b) {
    if (a.IsNull() || b.IsNull()) return Value::Null();
    return Value(std::pow(NumberOrZero(a), NumberOrZero(b)));
}

// For example, 200 and 15 give 30.
Value Percent(const Value& a, const Value& b) {
    if (a.IsNull() || b.IsNull()) return Value::Null();
    return Value(NumberOrZero(a) * NumberOrZero(b) / 100.0);
}

Value And(const Value& a, const Value& b) { return Logical(Logic::And, a, b); }
Value Or(const Value& a, const Value& b) { return Logical(Logic::Or, a, b); }
Value Xor(const Value& a, const Value& b) { return Logical(Logic::Xor, a, b); }

// Works in two passes: letters without regard to case, then length, and case only as the last
// tie-break. So "b" precedes "BA", and "aB" precedes "Ab" because the first differing character is
// lower case there.
int CompareText(const QString& a, const QString& b) {
    const int n = std::min(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        const int ka = LetterKey(a[i]), kb = LetterKey(b[i]);
        if (ka != kb) return Sign(ka, kb);
    }
    if (a.size() != b.size()) return Sign(a.size(), b.size());
    for (int i = 0; i < n; ++i) {
        if (a[i] == b[i]) continue;
        const bool la = IsLowerLetter(a[i]), lb = IsLowerLetter(b[i]);
        if (la != lb) return la ? -1 : 1;
        return Sign(a[i].unicode(), b[i].unicode());
    }
    return 0;
}

int Compare(const Value& a0, const Value& b0) {
    Value a = a0, b = b0;
    if (a.IsNull() || b.IsNull()) return a.IsNull() && b.IsNull() ? 0 : (a.IsNull() ? -1 : 1);
    if (a.IsEmpty() && b.IsEmpty()) return 0;
    if (a.IsEmpty()) a = ZeroLike(b);
    if (b.IsEmpty()) b = ZeroLike(a);
    // Two texts are never compared as numbers: "10" is less than "9", while the text "10" against
    // the number 9 is greater.
    if (a.Kind() == ValueKind::Text && b.Kind() == ValueKind::Text) return CompareText(a.RawText(), b.RawText());
    if (a.Kind() == ValueKind::Date || b.Kind() == ValueKind::Date) return Sign(a.ToDate(), b.ToDate());
    // Integers are compared as integers because a double cannot tell neighbouring values beyond
    // 2^53 apart.
    if (IsIntegral(a) && IsIntegral(b)) return Sign(IntegralOf(a), IntegralOf(b));
    return Sign(a.ToNumber(), b.ToNumber());
}

// With bound 3, step 1 and a variable of 1, successive calls leave 1, 2 and 3 with passes at 1,
// then 4 with passes at 0. The variable thus ends one step past the bound, and passes is ready for
// the loop to start again. A zero step takes the downward test.
bool ForStepGeneral(const Value& bound0, const Value& step0, Value& var, int& passes) {
    const Value bound = bound0;
    const Value step = step0;
    Value next = var;
    if (passes > 0) next = Add(next, step);
    var = next;
    passes = 1;
    const bool up = Compare(step, Value(0)) > 0;
    const bool done = up ? Compare(next, bound) > 0 : Compare(next, bound) < 0;
    if (done) passes = 0;
    return done;
}

bool Equal(const Value& a, const Value& b) { return Compare(a, b) == 0; }

bool IsTrue(const Value& v) {
    if (v.Kind() == ValueKind::Logical) return v.RawLogical();
    if (v.IsEmpty() || v.IsNull()) return false;
    // True compares as -1, so the number 1 is not true.
    return Equal(v, Value(true));
}

}  // namespace script_ops
