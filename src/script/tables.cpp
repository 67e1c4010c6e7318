/*
 * Keeps the variables, arrays and procedures of a script in three vector-backed tables. Entries
 * are found by a linear search on the upper-cased name, so script names match in any case. A
 * search or an add returns a position, which the index-taking calls then use. A name that is not
 * found gives -1 from the searches, while a position out of range throws std::out_of_range.
 */
#include "script/tables.h"

#include <stdexcept>
#include <string>

QString ScriptUpper(const QString& name) { return name.toUpper(); }

namespace {

// Kept apart from CheckIndex and marked noreturn, so the compiler knows that control does not come
// back from a bad index.
[[noreturn]] void ListIndexError(int index) {
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

std::size_t CheckIndex(int index, std::size_t size) {
    // The sign is tested first, because a negative int cast to size_t would become a huge number.
    if (index < 0 || static_cast<std::size_t>(index) >= size) ListIndexError(index);
    return static_cast<std::size_t>(index);
}

// The items of a comma-separated list, trimmed.
QStringList ListItems(const QString& list) {
    QStringList items = list.split(QLatin1Char(','));
    for (QString& s : items) s = s.trimmed();
    return items;
}

// Returns the position of the name, appending it only when it is new, so declaring a name twice
// keeps its first position.
int AddName(QStringList& list, const QString& name) {
    const QString upper = ScriptUpper(name);
    const int i = list.indexOf(upper);
    if (i >= 0) return i;
    list.append(upper);
    return list.size() - 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------- TVars

std::size_t TVars::OutOfBounds(int index) const {
    // Throws the message with the index when the index is bad; the plain throw below ends the path
    // for an index that is in range, so the function never returns.
    CheckIndex(index, items_.size());
    throw std::out_of_range("List index out of bounds");
}

int TVars::IndexOf(const QString& name, const QString& owner, int kind) const {
    const QString n = ScriptUpper(name);
    // Kind 1 has no owner: Add stores an empty one and the search drops the caller's, so both
    // sides must keep this rule to match.
    const QString o = kind == 1 ? QString() : ScriptUpper(owner);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const TVariables& v = items_[i];
        if (v.Kind == kind && v.Name == n && v.Owner == o) return static_cast<int>(i);
    }
    return -1;
}

// Appends without looking for a duplicate, and IndexOf would go on finding the earlier entry;
// SetValue is the call that updates an existing variable.
int TVars::Add(const QString& name, const ::Value& value, int kind, const QString& owner) {
    TVariables v;
    v.Name = ScriptUpper(name);
    v.Owner = kind == 1 ? QString() : ScriptUpper(owner);
    v.Kind = static_cast<std::uint8_t>(kind);
    v.Value = value;
    items_.push_back(std::move(v));
    return Count() - 1;
}

int TVars::SetValue(const QString& name, const ::Value& value, int kind, const QString& owner) {
    const int i = IndexOf(name, owner, kind);
    if (i < 0) return Add(name, value, kind, owner);
    items_[static_cast<std::size_t>(i)].Value = value;
    return i;
}

// ---------------------------------------------------------------------------------------------- TArrays

std::size_t TArrays::Checked(int index) const { return CheckIndex(index, items_.size()); }

int TArrays::IndexOf(const QString& name, const QString& /*owner*/, int kind) const {
    const QString n = ScriptUpper(name);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const TItemArrays& a = items_[i];
        if (a.Kind == kind && a.Name == n && a.Owner.isEmpty()) return static_cast<int>(i);
    }
    return -1;
}

namespace {

// The most items an array may hold (about 400 MB of values): a larger DIMENSION is an error, not an attempt to
// take all memory.
constexpr long long kMaxArrayItems = 10000000;

long long ArrayItemCount(long long count) {
    if (count > kMaxArrayItems)
        throw std::length_error("An array of " + std::to_string(count) + " items is too large");
    return count > 0 ? count : 0;
}

}  // namespace

int TArrays::Add(const QString& name, int size1, int kind, const QString& owner, int size2) {
    TItemArrays a;
    a.Name = ScriptUpper(name);
    a.Owner = kind == 1 ? QString() : ScriptUpper(owner);
    a.Kind = static_cast<std::uint8_t>(kind);
    a.Size1 = size1;
    a.Size2 = size2;
    // Widened before multiplying: 100000 by 100000 is 10000000000, which overflows an int but is
    // caught by the limit as long long.
    const long long count = size2 <= 0 ? size1 : static_cast<long long>(size1) * size2;
    a.Items.resize(ArrayItemCount(count));
    items_.push_back(std::move(a));
    return Count() - 1;
}

int TArrays::Redim(int index, int size1, int size2) {
    TItemArrays& a = items_.at(Checked(index));
    const long long count = size2 != 0 ? static_cast<long long>(size1) * size2 : size1;
    // Resized before the sizes are stored, so a refused size leaves the array as it was. Items
    // keep their flat position, not their row and column: going from 2x3 to 2x4, the item at
    // (2,1), position 3, is read as (1,4).
    a.Items.resize(ArrayItemCount(count));
    a.Size1 = size1;
    a.Size2 = size2;
    a.Dims = size2 != 0 ? 2 : 1;
    return a.Dims;
}

// Turns a 1-based row and column into a 0-based position, row by row. With Size2 = 3, row 2 and
// column 1 give 1 + 3 * 1 - 1 = 3. Column 0 means a single subscript, so row 5 gives 4. Row 0
// comes out negative, which GetItem and SetItem treat as outside the array.
int TArrays::ItemIndex(int index, int row, int col) const {
    const TItemArrays& a = items_.at(Checked(index));
    if (row > a.Size1 || col > a.Size2) return -1;
    if (col != 0) return col + a.Size2 * (row - 1) - 1;
    return row - 1;
}

::Value TArrays::GetItem(int index, int row, int col) const {
    const int i = ItemIndex(index, row, col);
    const TItemArrays& a = items_[static_cast<std::size_t>(index)];
    // A subscript outside the array reads as logical false instead of raising an error; a bad
    // array index has already thrown in ItemIndex.
    if (i < 0 || i >= a.Items.size()) return ::Value(false);
    return a.Items[i];
}

void TArrays::SetItem(int index, int row, int col, const ::Value& value) {
    const int i = ItemIndex(index, row, col);
    TItemArrays& a = items_[static_cast<std::size_t>(index)];
    // A write outside the array is dropped silently and does not grow it.
    if (i < 0 || i >= a.Items.size()) return;
    a.Items[i] = value;
}

// ---------------------------------------------------------------------------------------------- TProcs

std::size_t TProcs::Checked(int index) const { return CheckIndex(index, items_.size()); }

int TProcs::IndexOf(const QString& name) const {
    const QString n = ScriptUpper(name);
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].Name == n) return static_cast<int>(i);
    return -1;
}

int TProcs::Add(const QString& name, const QString& params, bool defined) {
    const int existing = IndexOf(name);
    // A known procedure is returned untouched: the parameters and the defined flag passed here are
    // ignored.
    if (existing >= 0) return existing;
    TProcedures p;
    p.Name = ScriptUpper(name);
    p.ParamList = params;
    // Splitting an empty text would give one empty name, so a procedure without parameters skips
    // it.
    if (!params.isEmpty()) {
        p.ParamNames = ListItems(params);
        p.ParamCount = p.ParamNames.size();
    }
    p.Defined = defined ? 1 : 0;
    items_.push_back(std::move(p));
    return Count() - 1;
}

int TProcs::SetParams(const QString& name, const QString& params) {
    const int i = IndexOf(name);
    if (i < 0) return 0;
    TProcedures& p = items_[static_cast<std::size_t>(i)];
    p.ParamList = params;
    p.ParamNames = ListItems(params.trimmed());
    p.ParamCount = p.ParamNames.size();  // number of "," + 1
    return p.ParamCount;
}

// Here high is the last position to copy, not a count: 4 copies operations 0 to 4 and sets OpCount
// to 5.
int TProcs::SetCode(const QString& name, const TOperList& code, int high) {
    const int i = IndexOf(name);
    if (i < 0) return 0;
    TProcedures& p = items_[static_cast<std::size_t>(i)];
    p.OpCount = high + 1;
    p.Code = code.mid(0, high + 1);
    // An empty operation follows the copied ones and is not counted in OpCount.
    p.Code.append(TOperInfo());
    return p.OpCount;
}

int TProcs::AddLocal(const QString& procName, const QString& varName) {
    const int i = IndexOf(procName);
    // An unknown procedure gives 0, which is also the position of a first name; IndexOfLocal tells
    // them apart with -1.
    return i < 0 ? 0 : AddName(items_[static_cast<std::size_t>(i)].LocalNames, varName);
}

int TProcs::AddPublic(const QString& procName, const QString& varName) {
    const int i = IndexOf(procName);
    return i < 0 ? 0 : AddName(items_[static_cast<std::size_t>(i)].PublicNames, varName);
}

int TProcs::IndexOfLocal(const QString& procName, const QString& varName) const {
    const int i = IndexOf(procName);
    return i < 0 ? -1 : items_[static_cast<std::size_t>(i)].LocalNames.indexOf(ScriptUpper(varName));
}

int TProcs::IndexOfPublic(const QString& procName, const QString& varName) const {
    const int i = IndexOf(procName);
    return i < 0 ? -1 : items_[static_cast<std::size_t>(i)].PublicNames.indexOf(ScriptUpper(varName));
}
