// The directories of the three built-in function libraries: general (207 entries), accounting and database
// (141) and spreadsheet (71). Stored scripts call these functions by name and compiled code by index, so the
// names, the order and the argument ranges are fixed. The compiler resolves a call through them; the
// interpreter dispatches on the index.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

struct TFunction {
    QString Name;   // primary name, upper-case, Latin or Cyrillic
    QString Name2;  // second name; empty when the function has none
    std::uint16_t Group = 0;  // help grouping; nothing in the engine reads it
    std::uint16_t MinArgs = 0;
    std::uint16_t MaxArgs = 0;
    std::uint8_t Marked = 0;  // general library: entries shown first in the help list
};

// Index numbers of the general entries the compiler itself refers to.
namespace general_fn {
constexpr int Not = 69;  // NOT and "!" compile to a call of this entry
}

const std::vector<TFunction>& GeneralFunctions();
const std::vector<TFunction>& AccountingFunctions();
const std::vector<TFunction>& SpreadsheetFunctions();

// The abbreviation rule of general names: a word of fewer than 4 letters matches only an equal name; a word of
// 4 or more letters matches every name that begins with it; an empty name never matches.
bool FunctionNameMatches(const QString& word, const QString& name);
// The first general entry, in table order, whose name or second name the upper-case word matches by the
// abbreviation rule; -1 when none.
int FindGeneralFunction(const QString& word);
// The first entry whose name or second name equals the upper-case word; -1 when none.
int FindAccountingFunction(const QString& word);
int FindSpreadsheetFunction(const QString& word);
