// The interpreter: the operators over values, the run's result, loops, arrays, procedure calls and the
// argument-error path.
#include "script_fixture.h"
#include "script/value_ops.h"

#include "common/shell_services.h"
#include "database/dmform.h"
#include "platform/tdatetime.h"

#include <gtest/gtest.h>

namespace {

Value Int(std::int64_t i) { return Value::Integer(i); }
Value Date(int y, int m, int d) { return Value::Date(tdt::EncodeDate(y, m, d)); }

// One row of the value table: an operator applied to two values gives a value (same kind and payload) or
// raises an error whose message begins with the given text.
struct OpCase {
    const char* name;
    Value (*op)(const Value&, const Value&);
    Value left, right;
    Value expected;
    const char* error = nullptr;
};

}  // namespace

TEST(ScriptValueRules, OperatorTable) {
    using namespace script_ops;
    const OpCase cases[] = {
        {"int + int stays integer", Add, Int(2), Int(3), Int(5)},
        {"int + int beyond 32 bits widens", Add, Int(2147483647), Int(1),
         Value::Integer(2147483648LL, IntWidth::Int64)},
        {"int + float is float", Add, Int(2), Value(0.5), Value(2.5)},
        {"text + text concatenates", Add, Value("ab"), Value("c"), Value("abc")},
        {"text + number reads the text", Add, Value("12,5"), Int(1), Value(13.5)},
        {"text that is no number meets a number", Add, Value("abc"), Int(1), Value(),
         "Could not convert variant of type (String) into type (Double)"},
        {"True is -1 in arithmetic", Add, Value(true), Int(5), Int(4)},
        {"empty is the other side's zero", Add, Value(), Int(7), Int(7)},
        {"empty + text is the text", Add, Value(), Value("x"), Value("x")},
        {"null spreads", Add, Value::Null(), Int(1), Value::Null()},
        {"date + number is a date", Add, Date(2024, 2, 28), Int(2), Date(2024, 3, 1)},
        {"date - number is a date", Subtract, Date(2024, 3, 1), Int(1), Date(2024, 2, 29)},
        {"date - date is a number of days", Subtract, Date(2024, 3, 1), Date(2024, 2, 1), Value(29.0)},
        {"currency + integer stays currency", Add, Value::Currency(15000), Int(1), Value::Currency(25000)},
        {"int * int", Multiply, Int(6), Int(7), Int(42)},
        {"texts multiply as numbers", Multiply, Value("3"), Value("4"), Value(12.0)},
        {"/ is always a float", Divide, Int(7), Int(2), Value(3.5)},
        {"/ of integers without remainder is still a float", Divide, Int(6), Int(3), Value(2.0)},
        {"division by zero", Divide, Int(1), Int(0), Value(), "Деление на ноль"},
        {"division by a zero float", Divide, Value(1.5), Value(0.0), Value(), "Деление на ноль"},
        {"^ gives a float", Power, Int(2), Int(3), Value(8.0)},
        {"% is a percentage", Percent, Int(50), Int(10), Value(5.0)},
        {"AND of logicals is logical", And, Value(true), Value(false), Value(false)},
        {"OR of logicals is logical", Or, Value(true), Value(false), Value(true)},
        {"XOR of logicals is logical", Xor, Value(true), Value(true), Value(false)},
        {"AND of integers is bitwise", And, Int(12), Int(10), Int(8)},
        {"OR of integers is bitwise", Or, Int(12), Int(10), Int(14)},
        {"XOR of integers is bitwise", Xor, Int(12), Int(10), Int(6)},
        {"AND of logical and integer is bitwise with True = -1", And, Value(true), Int(6), Int(6)},
        {"a float in a bitwise operation rounds half to even", Or, Value(2.5), Int(1), Int(3)},
        {"logical texts are logical", And, Value("True"), Value(true), Value(true)},
    };
    for (const OpCase& c : cases) {
        if (c.error) {
            try {
                c.op(c.left, c.right);
                ADD_FAILURE() << c.name << ": no error";
            } catch (const std::exception& e) {
                EXPECT_TRUE(ScriptErrorMessage(e).startsWith(QString::fromUtf8(c.error)))
                    << c.name << ": " << ScriptErrorMessage(e).toStdString();
            }
            continue;
        }
        EXPECT_EQ(c.op(c.left, c.right), c.expected) << c.name;
    }
}

TEST(ScriptValueRules, ComparisonTable) {
    using script_ops::Compare;
    struct Case {
        const char* name;
        Value left, right;
        int expected;
    };
    const Case cases[] = {
        {"numbers of different kinds", Int(2), Value(2.0), 0},
        {"integer against float", Int(2), Value(2.5), -1},
        {"texts are compared as texts", Value("10"), Value("9"), -1},
        {"case counts in texts", Value("a"), Value("A"), -1},
        {"letters before case", Value("a"), Value("B"), -1},
        {"Cyrillic alphabet with Ё after Е", Value("Ёж"), Value("Жук"), -1},
        {"Е before Ё", Value("Е"), Value("Ё"), -1},
        {"Latin before Cyrillic", Value("z"), Value("а"), -1},
        {"a longer text with the same start is greater", Value("ab"), Value("a"), 1},
        {"text meets number as a number", Value("10"), Int(9), 1},
        {"True is -1", Value(true), Int(-1), 0},
        {"False is below True", Value(false), Value(true), 1},
        {"empty equals zero", Value(), Int(0), 0},
        {"empty equals the empty text", Value(), Value(""), 0},
        {"empty equals empty", Value(), Value(), 0},
        {"null is below everything", Value::Null(), Int(-5), -1},
        {"null equals null", Value::Null(), Value::Null(), 0},
        {"dates by day", Date(2024, 1, 2), Date(2024, 1, 1), 1},
        {"a date against a date text", Date(2024, 1, 2), Value("02.01.2024"), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Compare(c.left, c.right), c.expected) << c.name;
    EXPECT_THROW(Compare(Value("abc"), Int(1)), EVariantError);
}

TEST(ScriptValueRules, WhatHoldsAsACondition) {
    using script_ops::IsTrue;
    EXPECT_TRUE(IsTrue(Value(true)));
    EXPECT_TRUE(IsTrue(Int(-1)));
    EXPECT_TRUE(IsTrue(Value("True")));
    EXPECT_FALSE(IsTrue(Int(1)));  // only a value equal to True (-1) holds
    EXPECT_FALSE(IsTrue(Value(false)));
    EXPECT_FALSE(IsTrue(Value()));
    EXPECT_FALSE(IsTrue(Value::Null()));
}

TEST(ScriptInterpreter, ResultOfARun) {
    struct Case {
        const char* script;
        Value expected;
    };
    const Case cases[] = {
        {"", Value(true)},
        {"x = 2 ^ 3", Value(8.0)},
        {"x = 50 % 10", Value(5.0)},
        {"x = 7 / 2", Value(3.5)},
        {"x = \"ab\" + \"c\"", Value("abc")},
        {"5", Value(5.0)},
        {"x = 1\nIF x > 2\n  x = 10\nENDIF", Value(false)},  // the false condition is the last value
        {"x = 1\nIF x < 2\n  x = 10\nENDIF", Value(10.0)},
        {"RETURN 3 * 4\nx = 1", Value(12.0)},
        {"x = 0\nDO WHILE x < 5\n  x = x + 2\nENDDO\nRETURN x", Value(6.0)},
        // dot words after a keyword or a variable
        {"x = .T. XOR .T.", Value(false)},
        {"RETURN NOT .F.", Value(true)},
        {"a = .T.\nRETURN a .AND. .F.", Value(false)},
        {"a = .F.\nRETURN a .OR. .T.", Value(true)},
        {"IF .T.\n  y = 1\nENDIF\nRETURN y", Value(1.0)},
        {"DO CASE\nCASE 1 = 2\n  y = 1\nCASE 2 = 2\n  y = 2\nOTHERWISE\n  y = 3\nENDCASE\nRETURN y", Value(2.0)},
    };
    for (const Case& c : cases) EXPECT_EQ(RunScriptText(QString::fromUtf8(c.script)), c.expected) << c.script;
}

TEST(ScriptInterpreter, ForLoops) {
    struct Case {
        const char* script;
        double trace;  // the passes' values as digits
        Value after;
    };
    const Case cases[] = {
        {"FOR I = 1 TO 3\n  s = s * 10 + I\nENDFOR", 123, Value(4.0)},
        {"FOR I = 3 TO 1 STEP (-1)\n  s = s * 10 + I\nENDFOR", 321, Value(0.0)},
        {"FOR I = 5 TO 1\n  s = s * 10 + I\nENDFOR", 0, Value(5.0)},
        // bound and step are evaluated on every pass
        {"n = 3\nFOR I = 1 TO n\n  s = s * 10 + I\n  n = 2\nENDFOR", 12, Value(3.0)},
        {"FOR I = 0 TO 1 STEP 0.25\n  s = s * 10 + I * 4\nENDFOR", 1234, Value(1.25)},
        // the variable turned into an integer inside the loop steps on by the general rules
        {"FOR I = 1 TO 3\n  s = s * 10 + I\n  I = FLOOR(I)\nENDFOR", 123, Value(4.0)},
        {"FOR I = 1 TO 3\n  s = s * 10 + I\n  I = \"3\"\nENDFOR", 1, Value(4.0)},
    };
    for (const Case& c : cases) {
        ScriptRunner r;
        r.vars.Add("S", Value(0.0), 1, {});
        r.Run(QString::fromUtf8(c.script));
        EXPECT_EQ(r.vars.GetValue(r.vars.IndexOf("S", {}, 1)), Value(c.trace)) << c.script;
        EXPECT_EQ(r.vars.GetValue(r.vars.IndexOf("I", {}, 1)), c.after) << c.script;
    }
}

TEST(ScriptInterpreter, ForLeftByExitStartsAfreshWhenEnteredAgain) {
    ScriptRunner r;
    const Value v = r.Run(QStringLiteral("t = 0\nFOR K = 1 TO 2\n  FOR J = 1 TO 10\n    t = t + J\n"
                                         "    IF J = 2\n      EXIT\n    ENDIF\n  ENDFOR\nENDFOR\nRETURN t"));
    EXPECT_EQ(v, Value(6.0));  // (1 + 2) twice: the inner loop restarts from 1
}

// LOOP goes to the head of the innermost open loop: a FOR takes its next step, a DO WHILE tests again. The step
// limit turns a LOOP that restarts its FOR (and so never ends) into a failure instead of a hang.
TEST(ScriptInterpreter, LoopGoesOnWithTheNextPassOfItsLoop) {
    struct Case {
        const char* rule;
        const char* script;
        double trace;  // the values the body added, as digits
    };
    const Case cases[] = {
        {"LOOP inside IF inside FOR", "FOR I = 1 TO 6\n  IF MOD(I, 2) = 0\n    LOOP\n  ENDIF\n  s = s * 10 + I\nENDFOR",
         135},
        {"LOOP as a statement of the FOR body", "FOR I = 1 TO 3\n  s = s * 10 + I\n  LOOP\n  s = 0\nENDFOR", 123},
        {"LOOP in a FOR stepping down", "FOR I = 4 TO 1 STEP (-1)\n  IF I = 3\n    LOOP\n  ENDIF\n  s = s * 10 + I\nENDFOR",
         421},
        {"LOOP inside IF inside DO WHILE",
         "I = 0\nDO WHILE I < 6\n  I = I + 1\n  IF MOD(I, 2) = 0\n    LOOP\n  ENDIF\n  s = s * 10 + I\nENDDO", 135},
        {"LOOP of an inner FOR, which restarts from its start value on each outer pass",
         "FOR I = 1 TO 2\n  FOR J = 1 TO 3\n    IF J = 2\n      LOOP\n    ENDIF\n    s = s * 10 + J\n  ENDFOR\nENDFOR",
         1313},
        {"LOOP after a closed inner FOR steps the outer FOR",
         "FOR I = 1 TO 3\n  FOR J = 1 TO 2\n    s = s * 10 + J\n  ENDFOR\n  IF I = 2\n    LOOP\n  ENDIF\n"
         "  s = s * 10 + 9\nENDFOR",
         12912129},
        {"LOOP after a closed inner DO WHILE steps the outer FOR",
         "FOR I = 1 TO 2\n  K = 0\n  DO WHILE K < 2\n    K = K + 1\n    s = s * 10 + K\n  ENDDO\n  LOOP\n"
         "  s = 0\nENDFOR",
         1212},
        {"LOOP of a DO WHILE inside a FOR", "FOR I = 1 TO 2\n  K = 0\n  DO WHILE K < 3\n    K = K + 1\n    IF K = 2\n"
         "      LOOP\n    ENDIF\n    s = s * 10 + K\n  ENDDO\nENDFOR",
         1313},
        {"LOOP after a closed inner FOR tests the outer DO WHILE again",
         "K = 0\nDO WHILE K < 2\n  K = K + 1\n  FOR J = 1 TO 2\n    s = s * 10 + J\n  ENDFOR\n  LOOP\n  s = 0\nENDDO",
         1212},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        ScriptRunner r;
        r.an.StepLimit = 10000;
        r.vars.Add("S", Value(0.0), 1, {});
        EXPECT_EQ(r.RunError(QString::fromUtf8(c.script)), QString());
        EXPECT_EQ(r.vars.GetValue(r.vars.IndexOf("S", {}, 1)), Value(c.trace));
    }
    // The loop variable ends one step past the bound, as without LOOP.
    ScriptRunner r;
    r.an.StepLimit = 10000;
    EXPECT_EQ(r.Run(QStringLiteral("FOR I = 1 TO 6\n  IF MOD(I, 2) = 0\n    LOOP\n  ENDIF\nENDFOR\nRETURN I")),
              Value(7.0));
}

TEST(ScriptInterpreter, ALoopThatNeverEndsHitsTheStepLimit) {
    ScriptRunner r;
    r.an.StepLimit = 10000;
    EXPECT_TRUE(r.RunError(QStringLiteral("FOR I = 1 TO 0 STEP 0\nENDFOR")).startsWith("The script ran more than"));
    bool asked = false;
    TLexicalAnalyzer::CancelRequested = [&] { return asked = true; };
    r.an.StepLimit = 0;
    EXPECT_EQ(r.RunError(QStringLiteral("DO WHILE .T.\nENDDO")), "The script was stopped");
    TLexicalAnalyzer::CancelRequested = nullptr;
    EXPECT_TRUE(asked);
}

TEST(ScriptInterpreter, ArraysReadAndWritten) {
    ScriptRunner r;
    EXPECT_EQ(r.Run(QStringLiteral("DIMENSION A(3)\nA(1) = 7\nIF A(1) > 0\n  X = 5\nENDIF\nRETURN X + A(1)")),
              Value(12.0));
    EXPECT_EQ(r.Run(QStringLiteral("DIMENSION B(2, 3)\nB(2, 3) = \"z\"\nRETURN B(2, 3)")), Value("z"));
}

TEST(ScriptInterpreter, ProcedureCalls) {
    ScriptRunner r;
    r.AddProcedureName("Twice");
    r.AddProcedureName("NoReturn");
    r.AddProcedureName("Args");
    r.DefineProcedure("Twice", QStringLiteral("PROCEDURE Twice\nPARAMETERS n\nRETURN n * 2\n"));
    r.DefineProcedure("NoReturn", QStringLiteral("PROCEDURE NoReturn\nx = 1\n"));
    r.DefineProcedure("Args", QStringLiteral("PROCEDURE Args\nPARAMETERS a, b\nRETURN b\n"));
    EXPECT_EQ(r.Run(QStringLiteral("RETURN Twice(21)")), Value(42.0));
    EXPECT_EQ(r.Run(QStringLiteral("RETURN NoReturn()")), Value(true));
    EXPECT_EQ(r.Run(QStringLiteral("RETURN Args(1)")), Value(0));  // a missing argument is the integer 0
}

TEST(ScriptInterpreter, ArgumentCountOfTheRunningProcedureSurvivesANestedCall) {
    ScriptRunner r;
    r.AddProcedureName("Outer");
    r.AddProcedureName("Inner");
    r.DefineProcedure("Inner", QStringLiteral("PROCEDURE Inner\nPARAMETERS a\nRETURN PARAMETERS()\n"));
    r.DefineProcedure("Outer", QStringLiteral("PROCEDURE Outer\nPARAMETERS a, b, c\nx = Inner(1)\n"
                                              "RETURN PARAMETERS() * 10 + x\n"));
    EXPECT_EQ(r.Run(QStringLiteral("RETURN Outer(1, 2)")), Value(21.0));
    EXPECT_EQ(r.Run(QStringLiteral("RETURN PARAMETERS()")), Value(0));
}

TEST(ScriptInterpreter, ArgumentErrorIsShownAndTheCallStillMade) {
    struct FailingFields : TFieldSource {
        Value ReadField(TLexicalAnalyzer&, const QString&, const QString&) override {
            throw EScriptError("no such field");
        }
        void WriteField(TLexicalAnalyzer&, const QString&, const QString&, const Value&) override {}
    } fields;
    ScriptRunner r;
    r.an.Fields = &fields;
    r.an.Context = "Test ";
    const Value v = r.Run(QStringLiteral("RETURN IIF(.T., acc.nothing, 3)"));
    ASSERT_EQ(r.rec.boxes.size(), 1u);
    EXPECT_EQ(r.rec.boxes[0].text, "Test Function 6, parameter 2 from 3\rAn exception no such field");
    EXPECT_TRUE(r.an.ErrorFlag);
    EXPECT_EQ(v, Value(0));  // IIF still ran: its second argument is the integer 0
}

TEST(ScriptInterpreter, DataModuleErrorMarkStopsTheRun) {
    TDMform dm(Shell());
    ScriptRunner r;
    r.an.LendModule(&dm);
    EXPECT_EQ(r.Run(QStringLiteral("x = 1 + 1\ny = x * 10\nRETURN y")), Value(20.0));
    EXPECT_FALSE(r.an.ErrorFlag);
    dm.Registers().MarkError();
    EXPECT_EQ(r.Run(QStringLiteral("x = 1 + 1\ny = x * 10\nRETURN y")), Value(2.0));
    EXPECT_TRUE(r.an.ErrorFlag);
}

// Texts the fuzz target found crashing the engine; each must now end in a compile error or a run error.
TEST(ScriptInterpreter, FuzzFindingsEndInAnErrorNotACrash) {
    const char* const findings[] = {
        // an unclosed string swallows ENDIF: the IF's jump is never resolved
        "DIMENSION A(3, 2)\nA(2, 1) = \"ab\" + STR(5, 2)\nIF A(2,1) > \"a\xD0\xA9\n  y = SUBSTR(A(2,1), 2)\nELSE\n"
        "  y yyy= 0\nENDIF",
        // an array of 10^9 rows
        "DIMENSION,A(5A(4 )*A(2  =A(999999994 )*A(2,  =1",
        // a text doubled until it takes all memory
        "x = \"ab\"\nFOR I = 1 TO 40\n  x = x + x\nENDFOR",
        // STR to a width of two thousand million
        "x = STR(3, 2000000000)",
    };
    for (const char* text : findings) {
        ScriptRunner r;
        QString error;
        try {
            r.Run(QString::fromUtf8(text));
        } catch (const std::exception& e) {
            error = ScriptErrorMessage(e);
        }
        EXPECT_FALSE(error.isEmpty()) << text;
    }
}
