// The operators of scripts over values. The rules follow the Variant semantics the stored scripts were written
// against:
//
//   operands                   + - * (arithmetic)                    comparison
//   ------------------------   -----------------------------------   --------------------------------------
//   empty with anything        empty is the other side's zero        empty is the other side's zero ("",
//                              ("" for texts); empty op empty =      False, 0); empty = empty holds
//                              integer 0
//   null with anything         null                                  null = null holds; null is less than
//                                                                    any other value
//   text with text             "+" concatenates; - * raise           textual (letter order, case counts)
//   text with non-text         the text is read as a number          the text is read as a number (or a date
//                              (error when it is none); logical      when the other side is a date); error
//                              texts "True"/"False" are -1/0         when it is none
//   logical with logical       as integers -1/0                      False < True
//   logical with number        True is -1                            True is -1
//   integer with integer       integer (64-bit when it overflows)    numeric
//   currency with int/curr.    currency for + -, float for *         numeric
//   float with any number      float                                 numeric
//   date +/- number            date                                  numeric (day counts)
//   date - date                float (days)                          numeric
//
//   /   always a float; a zero divisor raises "Division by zero"
//   ^   left to the power right as a float
//   %   (left * right) / 100 as a float
//   AND OR XOR: logical when both sides are logical (or logical texts), else bitwise over integers (floats
//   rounded half to even)
//
// A condition (IF, CASE, DO WHILE) holds when its value equals True under "=": True, -1, "True", "-1".
#pragma once

#include "platform/operinfo.h"
#include "platform/value.h"

namespace script_ops {

Value Add(const Value& a, const Value& b);
Value Subtract(const Value& a, const Value& b);
Value Multiply(const Value& a, const Value& b);
Value Divide(const Value& a, const Value& b);
Value Power(const Value& a, const Value& b);
Value Percent(const Value& a, const Value& b);
Value And(const Value& a, const Value& b);
Value Or(const Value& a, const Value& b);
Value Xor(const Value& a, const Value& b);

// -1, 0 or 1.
int Compare(const Value& a, const Value& b);
bool Equal(const Value& a, const Value& b);
// The value equals True.
bool IsTrue(const Value& v);

// Operator code (op::Eq .. op::Xor, not op::Not) applied to a and b, the value put in d: the rules above, with
// two floats computed directly (comparisons of floats order NaN with everything as equal, as they always did).
inline void Apply(std::uint8_t code, const Value& a, const Value& b, Value& d) {
    const bool floats = a.Kind() == ValueKind::Float && b.Kind() == ValueKind::Float;
    switch (code) {
    case op::Eq:
    case op::Lt:
    case op::Gt:
    case op::Le:
    case op::Ge:
    case op::Ne: {
        const int c = floats ? (a.RawFloat() < b.RawFloat() ? -1 : (a.RawFloat() > b.RawFloat() ? 1 : 0))
                             : Compare(a, b);
        bool r = false;
        switch (code) {
        case op::Eq: r = c == 0; break;
        case op::Lt: r = c < 0; break;
        case op::Gt: r = c > 0; break;
        case op::Le: r = c <= 0; break;
        case op::Ge: r = c >= 0; break;
        default: r = c != 0; break;
        }
        d.SetLogical(r);
        return;
    }
    case op::Plus:
        if (floats) d.SetFloat(a.RawFloat() + b.RawFloat());
        else d = Add(a, b);
        return;
    case op::Minus:
        if (floats) d.SetFloat(a.RawFloat() - b.RawFloat());
        else d = Subtract(a, b);
        return;
    case op::Mul:
        if (floats) d.SetFloat(a.RawFloat() * b.RawFloat());
        else d = Multiply(a, b);
        return;
    case op::Div:
        if (floats && b.RawFloat() != 0) d.SetFloat(a.RawFloat() / b.RawFloat());
        else d = Divide(a, b);
        return;
    case op::Pow: d = Power(a, b); return;
    case op::Percent: d = Percent(a, b); return;
    default:
        if (a.Kind() == ValueKind::Logical && b.Kind() == ValueKind::Logical) {
            const bool x = a.RawLogical(), y = b.RawLogical();
            d.SetLogical(code == op::And ? (x && y) : code == op::Or ? (x || y) : (x != y));
        } else {
            d = code == op::And ? And(a, b) : code == op::Or ? Or(a, b) : Xor(a, b);
        }
        return;
    }
}

// One test of a FOR loop: after the first pass (passes > 0) the variable steps on; then it is compared with the
// bound (past it upwards for a positive step, downwards otherwise). Returns whether the loop is done; passes is
// 0 then, else not 0. Floats step directly, other values by the rules above (on copies: the variable may be
// the bound).
bool ForStepGeneral(const Value& bound, const Value& step, Value& var, int& passes);
[[gnu::always_inline]] inline bool ForStep(const Value& bound, const Value& step, Value& var, int& passes) {
    if (bound.Kind() != ValueKind::Float || step.Kind() != ValueKind::Float || var.Kind() != ValueKind::Float)
        return ForStepGeneral(bound, step, var, passes);
    double x = var.RawFloat();
    if (passes > 0) x += step.RawFloat();
    const double to = bound.RawFloat(), by = step.RawFloat();
    var.SetFloat(x);
    passes = 1;
    if (by > 0 ? x > to : x < to) {
        passes = 0;
        return true;
    }
    return false;
}

// Text order of the comparison operators: letters alphabetically (Ё after Е), a letter's lower case before its
// upper case when the texts differ only in case, then by code.
int CompareText(const QString& a, const QString& b);

}  // namespace script_ops
