// The compiled form of scripts: a flat list of operations. Charge-formula slots, form and list-view events,
// report columns and procedure tables all keep their scripts in this form and run them later.
//
// A compiled list is plain, immutable data: once the compiler has made it, nothing writes into it. The values an
// operation produces while a script runs (its result, the passes of a FOR) live in the interpreter's per-run
// frame, indexed like the operations. So one list can be shared by copies (TOperList is implicitly shared), run
// by several callers in turn, and re-entered by a recursive procedure call without one run disturbing another.
#pragma once

#include "platform/value.h"

#include <QList>
#include <QString>

#include <cstdint>

// Operation codes. The lexeme codes of the script lexer serve as operation codes; 36 (result reference) and
// 37 (copy) are made by the code generator only.
namespace op {
enum Code : std::uint8_t {
    Eq = 0,  // "=" comparison
    Lt = 1,
    Gt = 2,
    Le = 3,
    Ge = 4,
    Ne = 5,
    Plus = 6,
    Minus = 7,
    Mul = 8,
    Div = 9,
    Pow = 10,
    Percent = 11,  // (left * right) / 100
    And = 12,
    Or = 13,
    Xor = 14,
    Not = 15,
    LParen = 16,
    RParen = 17,
    CallGeneral = 18,      // general built-in library
    CallAccounting = 19,   // accounting and database library
    CallSpreadsheet = 20,  // spreadsheet library
    CallProc = 21,         // user procedure
    ProcHeader = 22,
    Declare = 26,    // DIMENSION / DECLARE / ARRAY keyword
    ArrayDecl = 27,  // an array declared by DIMENSION
    Variable = 28,
    ArrayItem = 29,
    Field = 30,  // table field alias.field
    Comma = 31,
    Number = 32,
    String = 33,
    Date = 34,
    Logical = 35,
    ResultRef = 36,  // the result of an earlier operation
    Copy = 37,
    Assign = 38,
    Replace = 39,
    With = 40,
    Return = 41,
    If = 42,
    Else = 43,
    EndIf = 44,
    DoCase = 45,
    Case = 46,
    EndCase = 48,
    DoWhile = 49,
    EndDo = 50,
    For = 51,
    EndFor = 52,
    To = 53,
    Step = 54,
    Label = 55,       // end of a CASE branch
    LabelWhile = 56,  // head of DO WHILE
    LabelFor = 57,    // head of a FOR test
    Loop = 58,
    Exit = 59,
    GoTo = 61,  // jump to ENDCASE
    Set = 62,
    EndOfStatement = 63,
};
}  // namespace op

// One operand of an operation.
struct TOperand {
    // 28 variable, 30 table field, 36 result of an earlier operation; any other kind is a constant held in
    // Value (32 number, 33 string, 34 date, 35 logical; 0 empty).
    std::uint8_t Kind = 0;
    QString Alias;  // field operand: table alias, upper-case
    QString Field;  // field operand: field name, upper-case
    int VarIndex = 0;  // variable operand: index in the variable table
    int OpNo = 0;      // result operand: 1-based number of the operation whose value this is
    int Commas = 0;    // copied from the lexeme; not used when running
    bool IsTarget = false;  // first operand of an array item: the item is the target of the statement's assignment
    ::Value Value;          // the constant
};

// One compiled operation.
struct TOperInfo {
    std::uint8_t OpCode = 0;
    QString Text;     // procedure header: the procedure's name
    int Target = 0;   // jump target, 0-based index into the list; -1 while unresolved
    int Index = 0;    // built-in entry, procedure or array index; FOR: loop variable; DO CASE/ENDCASE: nesting
                      // level; CASE: running number; assignment: 1 variable target, 0 array-item target
    int ArgCount = 0;  // arguments of a call, subscripts of an array operation
    // Left and right operand. FOR: bound and step; assignment, REPLACE: target and value; IF, CASE, DO WHILE,
    // RETURN: the value is Operand2.
    TOperand Operand1;
    TOperand Operand2;
    QList<TOperand> Args;  // call arguments and subscripts (at most 30)
};

// Compiled code. Copies share the operations; a copy outlives the list it was copied from.
using TOperList = QList<TOperInfo>;

// The largest number of arguments a compiled call passes.
constexpr int kMaxCallArgs = 30;
