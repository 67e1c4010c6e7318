// Result matrices: scripts that add into cells and read them back by keys and by row and column numbers, the
// row order a script asks for, indexes built once per run, and the matrices kept by the data module.
#include "script_fixture.h"

#include "database/dmform.h"
#include "database/result_matrices.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* script;
    Value expected;
};

void RunCases(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.script);
        try {
            EXPECT_EQ(RunScriptText(text), c.expected) << c.script;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.script << ": " << ScriptErrorMessage(e).toStdString();
        }
    }
}

// Three cells of "m": rows b, a; columns x, y.
const char* const kThreeCells = "SUMRESULTS(\"m\", \"b\", \"x\", 1)\n"
                                "SUMRESULTS(\"m\", \"a\", \"y\", 2)\n"
                                "SUMRESULTS(\"m\", \"b\", \"y\", 3)\n";

QString WithCells(const char* tail) { return QString::fromUtf8(kThreeCells) + QString::fromUtf8(tail); }

}  // namespace

TEST(ResultMatrixBuiltins, AddingReturnsPositionsAndAccumulates) {
    RunCases({
        {"RETURN SUMRESULTS(\"m\", \"a\", \"x\", 5)", Value(1)},
        {"SUMRESULTS(\"m\", \"a\", \"x\", 5)\nRETURN SUMRESULTS(\"m\", \"a\", \"x\", 5)", Value(0)},
        {"SUMRESULTS(\"m\", \"a\", \"x\", 5)\nSUMRESULTS(\"m\", \"a\", \"x\", 5)\nRETURN GETRESVAL(\"m\", \"a\", \"x\")",
         Value(10.0)},
        {"SUMRESULTS(\"m\", \"a\", \"x\", 1, 2)\nRETURN GETRESVAL(\"m\", \"a\", \"x\", 2)", Value(2.0)},
        {"SUMRESULTS(\"m\", \"a\", \"x\", 1, 2)\nRETURN GETRESVAL(\"m\", \"a\", \"x\", 6)", Value(0.0)},
        {"SUMRESULTS(\"m\", \"a\", \"x\", 1, 2)\nRETURN GETRESVAL(\"m\", \"a\", \"x\", 0)", Value(0.0)},
        // values not given add 0; the fifth accumulator is reachable
        {"SUMRESULTS(\"m\", \"a\", \"x\", 1, 2, 3, 4, 5)\nSUMRESULTS(\"m\", \"a\", \"x\", 1)\n"
         "RETURN GETRESVAL(\"m\", \"a\", \"x\", 1) * 100 + GETRESVAL(\"m\", \"a\", \"x\", 2) * 10 + "
         "GETRESVAL(\"m\", \"a\", \"x\", 5)",
         Value(225.0)},
        // matrices share one list of cells: positions count the cells of every matrix
        {"SUMRESULTS(\"m\", \"a\", \"x\", 1)\nRETURN SUMRESULTS(\"n\", \"a\", \"x\", 1)", Value(2)},
        {"SUMRESULTS(\"m\", \"a\", \"x\", 1)\nSUMRESULTS(\"n\", \"a\", \"x\", 1)\nRETURN SUMRESULTS(\"n\", \"a\", \"x\", 1)",
         Value(1)},
        // names and keys are compared with their case
        {"SUMRESULTS(\"m\", \"a\", \"x\", 1)\nRETURN SUMRESULTS(\"M\", \"a\", \"x\", 1)", Value(2)},
        {"SUMRESULTS(\"m\", \"a\", \"x\", 1)\nRETURN SUMRESULTS(\"m\", \"A\", \"x\", 1)", Value(2)},
        {"SUMRESULTS(\"m\", \"a\", \"x\", 4)\nRETURN GETRESVAL(\"M\", \"a\", \"x\")", Value(0.0)},
        {"RETURN GETRESVAL(\"m\", \"a\", \"x\")", Value(0.0)},
    });
}

TEST(ResultMatrixBuiltins, RowsAndColumnsInOrderOfFirstAppearance) {
    const Case cases[] = {
        {"RETURN ROWSRESULTS(\"m\")", Value(2)},
        {"RETURN COLSRESULTS(\"m\")", Value(2)},
        {"RETURN COORDSRESULTS(\"m\", \"x\", 1)", Value("b")},
        {"RETURN COORDSRESULTS(\"m\", \"X\", 2)", Value("a")},
        {"RETURN COORDSRESULTS(\"m\", \"y\", 2)", Value("y")},
        {"RETURN COORDSRESULTS(\"m\", \"X\", 3)", Value("")},
        {"RETURN COORDSRESULTS(\"m\", \"X\", 0)", Value("")},
        {"RETURN COORDSRESULTS(\"m\", \"Z\", 1)", Value("")},
        {"RETURN GETRESULTS(\"m\", 1, 2)", Value(3.0)},
        {"RETURN GETRESULTS(\"m\", 2, 2)", Value(2.0)},
        {"RETURN GETRESULTS(\"m\", 2, 1)", Value(0.0)},  // no cell (a, x)
        {"RETURN GETRESULTS(\"m\", 1, 1, 2)", Value(0.0)},
        {"RETURN GETRESULTS(\"m\", 3, 1)", Value(0.0)},
        {"RETURN GETRESULTS(\"m\", 0, 0)", Value(0.0)},
        {"RETURN ROWSRESULTS(\"other\")", Value(0)},
        {"RETURN GETRESULTS(\"other\", 1, 1)", Value(0.0)},
    };
    for (const Case& c : cases) {
        const QString text = WithCells(c.script);
        EXPECT_EQ(RunScriptText(text), c.expected) << c.script;
    }
}

TEST(ResultMatrixBuiltins, IndexIsBuiltOnceOnTheFirstRead) {
    RunCases({
        // a row added after the first read is neither counted nor numbered; its keys still reach it
        {"SUMRESULTS(\"m\", \"a\", \"x\", 1)\nROWSRESULTS(\"m\")\nSUMRESULTS(\"m\", \"c\", \"x\", 7)\n"
         "RETURN ROWSRESULTS(\"m\")",
         Value(1)},
        {"SUMRESULTS(\"m\", \"a\", \"x\", 1)\nROWSRESULTS(\"m\")\nSUMRESULTS(\"m\", \"c\", \"x\", 7)\n"
         "RETURN GETRESULTS(\"m\", 2, 1) + GETRESULTS(\"m\", 0, 0)",
         Value(0.0)},
        {"SUMRESULTS(\"m\", \"a\", \"x\", 1)\nROWSRESULTS(\"m\")\nSUMRESULTS(\"m\", \"c\", \"x\", 7)\n"
         "RETURN GETRESVAL(\"m\", \"c\", \"x\")",
         Value(7.0)},
        // a cell whose row and column were both known at the first read, but which came later, is not numbered
        {"SUMRESULTS(\"m\", \"a\", \"x\", 1)\nSUMRESULTS(\"m\", \"b\", \"y\", 1)\nCOLSRESULTS(\"m\")\n"
         "SUMRESULTS(\"m\", \"a\", \"y\", 5)\nRETURN GETRESULTS(\"m\", 1, 2)",
         Value(0.0)},
        // counting a matrix before it has cells fixes it empty for the run
        {"ROWSRESULTS(\"m\")\nSUMRESULTS(\"m\", \"a\", \"x\", 1)\nRETURN ROWSRESULTS(\"m\")", Value(0)},
        // GETRESULTS on an empty list builds nothing
        {"GETRESULTS(\"m\", 1, 1)\nSUMRESULTS(\"m\", \"a\", \"x\", 1)\nRETURN ROWSRESULTS(\"m\")", Value(1)},
    });
}

TEST(ResultMatrixBuiltins, SortingRowsBeforeTheFirstRead) {
    const Case cases[] = {
        {"SORTROWSRESULT(\"m\", \"a,\")\nRETURN COORDSRESULTS(\"m\", \"X\", 1)", Value("a")},
        {"SORTROWSRESULT(\"m\", \"a,\")\nRETURN GETRESULTS(\"m\", 1, 1)", Value(2.0)},
        // a key after the last comma is not taken
        {"SORTROWSRESULT(\"m\", \"a\")\nRETURN COORDSRESULTS(\"m\", \"X\", 1)", Value("b")},
        {"RETURN SORTROWSRESULT(\"m\", \"a,b\")", Value(1)},
        // sorting after the first read moves cells but keeps the numbering
        {"ROWSRESULTS(\"m\")\nSORTROWSRESULT(\"m\", \"a,\")\nRETURN COORDSRESULTS(\"m\", \"X\", 1)", Value("b")},
        {"ROWSRESULTS(\"m\")\nSORTROWSRESULT(\"m\", \"a,\")\nRETURN GETRESULTS(\"m\", 2, 2)", Value(2.0)},
    };
    for (const Case& c : cases) EXPECT_EQ(RunScriptText(WithCells(c.script)), c.expected) << c.script;

    const char* const n = "SUMRESULTS(\"n\", \"c\", \"x\", 1)\nSUMRESULTS(\"n\", \"d\", \"x\", 1)\n"
                          "SUMRESULTS(\"n\", \"a\", \"x\", 1)\n";
    const Case nCases[] = {
        // the first cell and the third change places: rows a, d, c
        {"SORTROWSRESULT(\"n\", \"a,\")\nRETURN COORDSRESULTS(\"n\", \"X\", 1) + COORDSRESULTS(\"n\", \"X\", 2) + "
         "COORDSRESULTS(\"n\", \"X\", 3)",
         Value("adc")},
        // a key that does not occur uses up its position
        {"SORTROWSRESULT(\"n\", \"z,a,\")\nRETURN COORDSRESULTS(\"n\", \"X\", 1) + COORDSRESULTS(\"n\", \"X\", 2) + "
         "COORDSRESULTS(\"n\", \"X\", 3)",
         Value("cad")},
        {"SORTROWSRESULT(\"n\", \"a,c,\")\nRETURN COORDSRESULTS(\"n\", \"X\", 1) + COORDSRESULTS(\"n\", \"X\", 2) + "
         "COORDSRESULTS(\"n\", \"X\", 3)",
         Value("acd")},
        // positions returned by SUMRESULTS follow the moved cells
        {"SORTROWSRESULT(\"n\", \"a,\")\nRETURN SUMRESULTS(\"n\", \"a\", \"x\", 1)", Value(0)},
    };
    for (const Case& c : nCases)
        EXPECT_EQ(RunScriptText(QString::fromUtf8(n) + QString::fromUtf8(c.script)), c.expected) << c.script;
}

TEST(ResultMatrices, ReorderStepOnlyWithinTheNamedMatrix) {
    TResultMatrices m;
    const double one = 1;
    EXPECT_EQ(m.PopItemMatrixX("m", "a", 1), 0);  // empty list
    m.SumResults("m", "b", "x", &one, 1);
    m.SumResults("o", "a", "x", &one, 1);
    m.SumResults("m", "a", "x", &one, 1);
    // position beyond the cells of "m": nothing moves
    EXPECT_EQ(m.PopItemMatrixX("m", "a", 3), 3);
    EXPECT_EQ(m.Cells()[0].KeyX, "b");
    // the anchor counts cells of "m" only: the cell of "o" between them stays
    m.PopItemMatrixX("m", "a", 1);
    EXPECT_EQ(m.Cells()[0].KeyX, "a");
    EXPECT_EQ(m.Cells()[1].Name, "o");
    EXPECT_EQ(m.Cells()[2].KeyX, "b");
    EXPECT_EQ(m.SumResults("m", "b", "x", &one, 1), 2);
}

TEST(ResultMatrices, RowNumbersBeyondSixteenBits) {
    TResultMatrices m;
    const int rows = 70000;
    for (int i = 0; i < rows; ++i) {
        const double v[2] = {double(i), 1};
        ASSERT_EQ(m.SumResults("big", QString::number(i), "c", v, 2), i + 1);
    }
    const double v = 5;
    EXPECT_EQ(m.SumResults("big", "69999", "c", &v, 1), 69999);
    EXPECT_EQ(m.RowsResults("big"), rows);
    EXPECT_EQ(m.ColsResults("big"), 1);
    EXPECT_EQ(m.GetResults("big", 70000, 1, 1), 69999.0 + 5);
    EXPECT_EQ(m.GetResults("big", 65537, 1, 1), 65536.0);
    EXPECT_EQ(m.CoordsResults("big", "x", 65537), "65536");
}

TEST(ResultMatrixBuiltins, MatricesLiveInTheDataModuleAcrossScripts) {
    MapShell shell;
    TDMform dm(shell);
    {
        ScriptRunner r;
        r.an.LendModule(&dm);
        r.Run("SUMRESULTS(\"m\", \"a\", \"x\", 4)");
    }
    ASSERT_EQ(dm.ResultMatrices.Cells().size(), 1u);
    {
        ScriptRunner r;
        r.an.LendModule(&dm);
        EXPECT_EQ(r.Run("RETURN GETRESVAL(\"m\", \"a\", \"x\")"), Value(4.0));
    }
    dm.ResultMatrices.Clear();  // as the report window does before an algorithm
    ScriptRunner r;
    r.an.LendModule(&dm);
    EXPECT_EQ(r.Run("RETURN ROWSRESULTS(\"m\")"), Value(0));
}
