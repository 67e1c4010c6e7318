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

// Text order of the comparison operators: letters alphabetically (Ё after Е), a letter's lower case before its
// upper case when the texts differ only in case, then by code.
int CompareText(const QString& a, const QString& b);

}  // namespace script_ops
