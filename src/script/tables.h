// The three tables that hold what scripts name: variables, arrays and user procedures. Whoever runs scripts
// creates them and lends them to each analyzer; compiled code refers to their entries by index, so entries are
// never removed or reordered, the tables only grow. Names are compared without case (Cyrillic included) and kept
// upper-case.
#pragma once

#include "platform/operinfo.h"
#include "platform/value.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// Upper-casing of script names (Latin and Cyrillic letters).
QString ScriptUpper(const QString& name);

// ---------------------------------------------------------------------------------------------- variables

struct TVariables {
    QString Name;   // upper-case
    QString Owner;  // upper-case: the procedure a local belongs to; empty for a global
    std::uint8_t Kind = 1;  // 1 global, 0 local of Owner
    ::Value Value;
};

class TVars {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    const TVariables& Item(int index) const { return items_.at(Checked(index)); }

    // The variable of that name, owner and kind (the owner counts as empty for kind 1); -1 when none.
    int IndexOf(const QString& name, const QString& owner, int kind) const;
    // Appends a variable (no check for an existing one) and returns its index.
    int Add(const QString& name, const ::Value& value, int kind, const QString& owner);
    // Assigns the value of the variable found by IndexOf, or adds it; returns its index.
    int SetValue(const QString& name, const ::Value& value, int kind, const QString& owner);
    // By index; an index outside the table throws std::out_of_range ("List index out of bounds (n)").
    void PutValue(int index, const ::Value& value) { items_[Checked(index)].Value = value; }
    const ::Value& GetValue(int index) const { return items_[Checked(index)].Value; }
    // The value's place, for the interpreter's compact code; it moves when the table grows (Storage changes).
    ::Value* Slot(int index) { return &items_[Checked(index)].Value; }
    const void* Storage() const { return items_.data(); }

private:
    std::size_t Checked(int index) const {
        if (index >= 0 && static_cast<std::size_t>(index) < items_.size()) return static_cast<std::size_t>(index);
        return OutOfBounds(index);
    }
    [[noreturn]] std::size_t OutOfBounds(int index) const;
    std::vector<TVariables> items_;
};

// ---------------------------------------------------------------------------------------------- arrays

struct TItemArrays {
    QString Name;   // upper-case
    QString Owner;  // upper-case, empty for kind 1
    std::uint8_t Kind = 1;
    std::uint8_t Dims = 0;  // 1 or 2 once dimensioned
    int Size1 = 0;          // rows, or the length of a one-dimensional array
    int Size2 = 0;          // columns, 0 for one dimension
    QList<::Value> Items;   // row by row
};

class TArrays {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    const TItemArrays& Item(int index) const { return items_.at(Checked(index)); }

    // The array of that name and kind whose owner is empty (the owner argument is not compared: every array the
    // compiler declares is global); -1 when none.
    int IndexOf(const QString& name, const QString& owner, int kind) const;
    // Appends an array of Size1 items (Size2 <= 0) or Size1 x Size2 items; Dims stays unset. Returns its index.
    int Add(const QString& name, int size1, int kind, const QString& owner, int size2);
    // New sizes; Dims 2 when size2 is not 0, else 1; the items are resized keeping the leading ones in place
    // (no rearrangement for a new column count). Returns Dims.
    int Redim(int index, int size1, int size2);
    // The item's position: -1 when row > Size1 or col > Size2; col + Size2 * (row - 1) - 1 for col not 0;
    // row - 1 for col 0.
    int ItemIndex(int index, int row, int col) const;
    // False for a position outside the items; writes outside them are ignored.
    ::Value GetItem(int index, int row, int col) const;
    void SetItem(int index, int row, int col, const ::Value& value);

private:
    std::size_t Checked(int index) const;
    std::vector<TItemArrays> items_;
};

// ---------------------------------------------------------------------------------------------- procedures

struct TProcedures {
    QString Name;  // upper-case
    QString Source;
    QString ParamList;       // the parameter list as written
    QStringList ParamNames;  // the parameter names, trimmed
    std::uint8_t Defined = 0;  // 1 once a PROCEDURE header for it has been compiled
    int ParamCount = 0;
    int OpCount = 0;  // compiled operations (Code holds one empty operation more)
    TOperList Code;
    QStringList LocalNames;   // PARAMETERS and PRIVATE names, upper-case
    QStringList PublicNames;  // PUBLIC names, upper-case

    // Parameter name k, counted from 1; empty beyond the list.
    QString ParamName(int k) const { return k >= 1 && k <= ParamNames.size() ? ParamNames[k - 1] : QString(); }
};

class TProcs {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    const TProcedures& Item(int index) const { return items_.at(Checked(index)); }
    TProcedures& Item(int index) { return items_.at(Checked(index)); }

    int IndexOf(const QString& name) const;
    // Appends a procedure with the parameters Params ("a, b": ParamCount 2; empty: 0) and returns its index.
    // A name already in the table adds nothing and returns that procedure's index.
    int Add(const QString& name, const QString& params, bool defined);
    // For a known procedure: the parameter list, ParamCount = number of "," in the trimmed list + 1 (so 1 for an
    // empty list) and the names; returns ParamCount, 0 for an unknown name.
    int SetParams(const QString& name, const QString& params);
    // For a known procedure: OpCount = high + 1 and Code = operations 0..high followed by one empty operation
    // (an "=" of two empty operands, so a body that ends without RETURN yields True). Returns OpCount, 0 for
    // an unknown name.
    int SetCode(const QString& name, const TOperList& code, int high);
    // Adds the upper-cased name to the procedure's local / public list unless present; returns its index in
    // the list; 0 when no procedure has that name.
    int AddLocal(const QString& procName, const QString& varName);
    int AddPublic(const QString& procName, const QString& varName);
    // The name's index in the list; -1 when absent or when no procedure has that name.
    int IndexOfLocal(const QString& procName, const QString& varName) const;
    int IndexOfPublic(const QString& procName, const QString& varName) const;

private:
    std::size_t Checked(int index) const;
    std::vector<TProcedures> items_;
};
