// One lexeme of a script, as the lexer makes it and the code generator reads it.
#pragma once

#include "platform/operinfo.h"

#include <QString>

#include <cstdint>

struct TLexeme {
    std::uint8_t Code = 0;  // lexeme code; the same numbers serve as operation codes (op::Code)
    QString LoopVar;        // FOR: the loop variable's name (filled in by the code generator)
    QString Alias;          // table field: the alias, upper-case
    QString Field;          // table field: the field name, upper-case
    int Position = 0;       // 1-based position in the text (0 for the zero inserted at the start or after "(")
    int Line = 0;           // line number, from 1
    // Variable, array, built-in or procedure index; DO CASE and ENDCASE: nesting level; CASE: running number;
    // assignment: 1 for a variable target, 0 for an array item; FOR: the loop variable's index.
    int Index = 0;
    int ResultNo = 0;          // result reference: 1-based number of the operation it stands for
    int Commas = 0;            // calls and array references: commas at the call's own parenthesis level
    std::uint8_t HasArgs = 1;  // 0 for a call written with empty parentheses
    QString Text;              // a name upper-case, an operator as written, a literal's text
    std::uint8_t BeforeAssign = 1;  // 1 while no assignment has occurred in the statement
    // An array item that begins an assignment statement (a(i) = e): the item is written, not read.
    bool IsTarget = false;
};
