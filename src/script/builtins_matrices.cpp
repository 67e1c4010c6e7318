// Built-ins: result matrices. The matrices belong to the module the analyzer is lent, so that the report
// window can empty them before an algorithm and the algorithm's output step can read them back; an analyzer
// without a module keeps matrices of its own.
#include "database/result_matrices.h"
#include "script/analyzer.h"
#include "script/builtins.h"
#include "script/lent_module.h"

namespace {

struct TOwnMatrices : TAnalyzerState {
    TResultMatrices Matrices;
};

TResultMatrices& Matrices(TLexicalAnalyzer& an) {
    TResultMatrices* lent = LentResultMatrices(an);
    return lent ? *lent : an.State<TOwnMatrices>().Matrices;
}

// The accumulator number of GETRESULTS and GETRESVAL: the fourth argument when given, else 1.
int ValueNo(TCall& c) { return c.Count >= 4 ? c.I(3) : 1; }

// SUMRESULTS(Name, KeyX, KeyY, Value1 [, ..., Value5])
Value SumResults(TCall& c) {
    double values[TResultMatrices::kValueCount] = {};
    const int count = c.Count - 3;
    for (int k = 0; k < count && k < TResultMatrices::kValueCount; ++k) values[k] = c.N(3 + k);
    return Value(Matrices(c.An).SumResults(c.C(0), c.C(1), c.C(2), values, count));
}

// GETRESULTS(Name, Row, Col [, ValueNo])
Value GetResults(TCall& c) { return Value(Matrices(c.An).GetResults(c.C(0), c.I(1), c.I(2), ValueNo(c))); }

// GETRESVAL(Name, KeyX, KeyY [, ValueNo])
Value GetResVal(TCall& c) { return Value(Matrices(c.An).GetResVal(c.C(0), c.C(1), c.C(2), ValueNo(c))); }

Value RowsResults(TCall& c) { return Value(Matrices(c.An).RowsResults(c.C(0))); }

Value ColsResults(TCall& c) { return Value(Matrices(c.An).ColsResults(c.C(0))); }

// COORDSRESULTS(Name, Axis, N)
Value CoordsResults(TCall& c) { return Value(Matrices(c.An).CoordsResults(c.C(0), c.C(1), c.I(2))); }

// SORTROWSRESULT(Name, KeyList): the number of keys taken from the list.
Value SortRowsResult(TCall& c) { return Value(Matrices(c.An).SortRowsResult(c.C(0), c.C(1))); }

}  // namespace

void RegisterMatrixBuiltins(TBuiltinTable& accounting) {
    accounting.Set(50, SumResults, effect::Reads);
    accounting.Set(51, GetResults, effect::Reads);
    accounting.Set(53, RowsResults, effect::Reads);
    accounting.Set(54, ColsResults, effect::Reads);
    accounting.Set(55, CoordsResults, effect::Reads);
    accounting.Set(73, GetResVal, effect::Reads);
    accounting.Set(102, SortRowsResult, effect::Reads);
}
