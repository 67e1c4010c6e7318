// The code generator: golden operation listings of the statement forms, call resolution, and the error table.
#include "script/analyzer.h"
#include "script/codedump.h"

#include <gtest/gtest.h>

namespace {

// A fresh analyzer with its own empty tables. A test may seed vars, arrays or procs first, then
// calls Run or analyzer.Compile. Names left by one compile stay in these tables for the next one,
// so cases that must not see each other's names each need their own Compiler.
struct Compiler {
    TVars vars;
    TArrays arrays;
    TProcs procs;
    // Declared after the tables so that it is destroyed before them: it holds plain pointers into
    // this object.
    TLexicalAnalyzer analyzer;

    // The tests pass 2 for texts made of PROCEDURE and FUNCTION bodies and leave 0 for plain
    // statement texts.
    explicit Compiler(int mode = 0) {
        // These are addresses of sibling members, so a copied Compiler would go on using the
        // tables of the one it was copied from. Build each one in place.
        analyzer.Vars = &vars;
        analyzer.Arrays = &arrays;
        analyzer.Procs = &procs;
        analyzer.Mode = mode;
        // The context is quoted in each syntax error, which is why the expected texts read "T .Row
        // n".
        analyzer.Context = QStringLiteral("T");
    }

    // The listing of the compiled text, or "error: " + the error text.
    QString Run(const QString& text) {
        // Only ESyntaxError becomes text to compare; an exception of another type leaves Run and
        // fails the test.
        try {
            analyzer.Compile(text);
        } catch (const ESyntaxError& e) {
            return QStringLiteral("error: ") + e.Text();
        }
        // The operations refer to variables by index, so the dump is given the tables to print
        // names such as X or M.
        return DumpCode(analyzer.Operations(), CodeDumpNames{&vars, &arrays, &procs});
    }
};

// The listing is compared as one whole string, so an added, dropped or renumbered operation fails
// the case.
struct Golden {
    const char* name;
    const char* script;
    const char* listing;
};

// Each listing line is the operation number counted from 1, the opcode, then its text; Rn is the
// result of operation n. X = A + B > C gives "4: 2 > B, C" and "5: 6 + A, R4": the comparison
// comes first and its result is added to A. A forward jump names the closing or label operation
// (if R2 -> 5 is the else), while a backward jump names the operation just before the loop's label
// (enddo -> 1 with labelwhile at 2).
const Golden kGoldens[] = {
    {"comparisons bind tighter than arithmetic and logic; % is a percentage; hidden zeros",
     "A = 1\nB = 2\nC = 3\nX = A + B > C\nX = A > 1 AND B < 2\nX = (A + B) * C ^ 2 % 10\nX = -A + (-B)\n",
     "1: 38 :=#1 A, 1\n"
     "2: 38 :=#1 B, 2\n"
     "3: 38 :=#1 C, 3\n"
     "4: 2 > B, C\n"
     "5: 6 + A, R4\n"
     "6: 38 :=#1 X, R5\n"
     "7: 2 > A, 1\n"
     "8: 1 < B, 2\n"
     "9: 12 and R7, R8\n"
     "10: 38 :=#1 X, R9\n"
     "11: 6 + A, B\n"
     "12: 10 ^ C, 2\n"
     "13: 11 % R12, 10\n"
     "14: 8 * R11, R13\n"
     "15: 38 :=#1 X, R14\n"
     "16: 7 - 0, A\n"
     "17: 7 - 0, B\n"
     "18: 6 + R16, R17\n"
     "19: 38 :=#1 X, R18\n"},
    {"IF ELSE ENDIF",
     "X = 5\nIF X > 1\n  Y = 1\nELSE\n  Y = 2\nENDIF\n",
     "1: 38 :=#1 X, 5\n"
     "2: 2 > X, 1\n"
     "3: 42 if R2 -> 5\n"
     "4: 38 :=#1 Y, 1\n"
     "5: 43 else -> 7\n"
     "6: 38 :=#1 Y, 2\n"
     "7: 44 endif\n"},
    {"DO CASE with OTHERWISE",
     "X = 1\nDO CASE\nCASE X = 1\n  Y = 10\nCASE X = 2\n  Y = 20\nOTHERWISE\n  Y = 30\nENDCASE\n",
     "1: 38 :=#1 X, 1\n"
     "2: 45 docase#1\n"
     "3: 0 = X, 1\n"
     "4: 46 case#1 R3 -> 7\n"
     "5: 38 :=#1 Y, 10\n"
     "6: 61 goto -> 14\n"
     "7: 55 label\n"
     "8: 0 = X, 2\n"
     "9: 46 case#2 R8 -> 12\n"
     "10: 38 :=#1 Y, 20\n"
     "11: 61 goto -> 14\n"
     "12: 55 label\n"
     "13: 38 :=#1 Y, 30\n"
     "14: 48 endcase#1\n"},
    {"DO CASE without a CASE", "DO CASE\nENDCASE\n", "1: 45 docase#1\n2: 48 endcase#1\n"},
    {"DO WHILE with LOOP and EXIT",
     "X = 0\nDO WHILE X < 10\n  X = X + 1\n  IF X = 3\n    LOOP\n  ENDIF\n  IF X = 5\n    EXIT\n  ENDIF\nENDDO\n",
     "1: 38 :=#1 X, 0\n"
     "2: 56 labelwhile\n"
     "3: 1 < X, 10\n"
     "4: 49 dowhile R3 -> 15\n"
     "5: 6 + X, 1\n"
     "6: 38 :=#1 X, R5\n"
     "7: 0 = X, 3\n"
     "8: 42 if R7 -> 10\n"
     "9: 58 loop -> 1\n"
     "10: 44 endif\n"
     "11: 0 = X, 5\n"
     "12: 42 if R11 -> 14\n"
     "13: 59 exit -> 15\n"
     "14: 44 endif\n"
     "15: 50 enddo -> 1\n"},
    {"FOR with the default step and with STEP (-1)",
     "S = 0\nFOR I = 1 TO 3\n  S = S + I\nENDFOR\nFOR J = 3 TO 1 STEP (-1)\n  S = S - J\nENDFOR\n",
     "1: 38 :=#1 S, 0\n"
     "2: 38 :=#1 I, 1\n"
     "3: 57 labelfor\n"
     "4: 51 for#1 3, 1 -> 7\n"
     "5: 6 + S, I\n"
     "6: 38 :=#1 S, R5\n"
     "7: 52 endfor -> 2\n"
     "8: 38 :=#1 J, 3\n"
     "9: 57 labelfor\n"
     "10: 7 - 0, 1\n"
     "11: 51 for#2 1, R10 -> 14\n"
     "12: 7 - S, J\n"
     "13: 38 :=#1 S, R12\n"
     "14: 52 endfor -> 8\n"},
    {"LOOP after a closed inner loop goes to the head of the enclosing loop",
     "I = 0\nJ = 0\nDO WHILE I < 3\n  I = I + 1\n  FOR J = 1 TO 2\n  ENDFOR\n  LOOP\nENDDO\n",
     "1: 38 :=#1 I, 0\n"
     "2: 38 :=#1 J, 0\n"
     "3: 56 labelwhile\n"
     "4: 1 < I, 3\n"
     "5: 49 dowhile R4 -> 13\n"
     "6: 6 + I, 1\n"
     "7: 38 :=#1 I, R6\n"
     "8: 38 :=#1 J, 1\n"
     "9: 57 labelfor\n"
     "10: 51 for#1 2, 1 -> 11\n"
     "11: 52 endfor -> 8\n"
     "12: 58 loop -> 2\n"
     "13: 50 enddo -> 2\n"},
    {"DIMENSION, array items written and read",
     "DIMENSION M(3), T(2, 2)\nM(1) = 5\nT(2, 1) = M(1) + 1\nX = T(2, 1)\n",
     "1: 27 dimension#0 M(3)\n"
     "2: 27 dimension#1 T(2, 2)\n"
     "3: 29 item#0 M(1) target\n"
     "4: 38 :=#0 5, 5\n"
     "5: 29 item#1 T(2, 1) target\n"
     "6: 29 item#0 M(1)\n"
     "7: 6 + R6, 1\n"
     "8: 38 :=#0 R7, R7\n"
     "9: 29 item#1 T(2, 1)\n"
     "10: 38 :=#1 X, R9\n"},
    {"REPLACE and RETURN",
     "REPLACE acc.name WITH \"x\" + acc.code\nRETURN acc.name\n",
     "1: 6 + \"x\", ACC.CODE\n"
     "2: 39 replace ACC.NAME, R1\n"
     "3: 41 return ACC.NAME\n"},
    {"calls of the three libraries, with and without arguments",
     "S = \"abc\"\nX = SUBS(S, 2)\nY = LEN(S) + MAX(1, 2, 3)\nD = DATE()\n"
     "Z = IIF(X = \"b\", {01.02.2020}, {..})\nW = !.T.\nV = OKSUMPAY(1) + VARDATE(1, 2) + CREATEXLS()\n",
     "1: 38 :=#1 S, \"abc\"\n"
     "2: 18 call#30 SUBSTR(S, 2)\n"
     "3: 38 :=#1 X, R2\n"
     "4: 18 call#40 LEN(S)\n"
     "5: 18 call#0 MAX(1, 2, 3)\n"
     "6: 6 + R4, R5\n"
     "7: 38 :=#1 Y, R6\n"
     "8: 18 call#19 DATE()\n"
     "9: 38 :=#1 D, R8\n"
     "10: 0 = X, \"b\"\n"
     "11: 18 call#6 IIF(R10, {01.02.2020}, {30.12.1899})\n"
     "12: 38 :=#1 Z, R11\n"
     "13: 18 call#69 NOT(.T.)\n"
     "14: 38 :=#1 W, R13\n"
     "15: 19 acc#111 OKSUMPAY(1)\n"
     "16: 19 acc#0 VARDATE(1, 2)\n"
     "17: 6 + R15, R16\n"
     "18: 20 xls#0 CREATEXLS()\n"
     "19: 6 + R17, R18\n"
     "20: 38 :=#1 V, R19\n"},
    {"SET compiles to nothing", "SET DECIMALS TO 2\nX = 1\n", "1: 38 :=#1 X, 1\n"},
    {"a single number is one copy", "5", "1: 37 copy 5, 5\n"},
    {"a single string is one copy", "\"abc\"\r\n", "1: 37 copy \"abc\", \"abc\"\n"},
    {"a single logical literal is one copy", ".F.", "1: 37 copy .F., .F.\n"},
    {"an empty text has no operations", "", ""},
    {"a comment alone has no operations", "* nothing here\r\n", ""},
};

}  // namespace

TEST(ScriptCompiler, GoldenListingsOfTheStatementForms) {
    for (const Golden& g : kGoldens) {
        // A new Compiler for each script keeps variables and arrays of an earlier one from being
        // known here, which could hide an unknown name or shift the array numbers in item#0 and
        // item#1.
        Compiler c;
        EXPECT_EQ(c.Run(QString::fromUtf8(g.script)), QString::fromUtf8(g.listing)) << g.name;
    }
}

// QUAD is added by hand and takes index 0, so TWICE gets index 1 although its body comes first in
// the text: hence proc#0 QUAD and proc#1 TWICE. PARAMETERS gives no operation of its own, and the
// nested Twice(Twice(n)) becomes two calls, the outer one taking R7.
TEST(ScriptCompiler, ProcedureLibrary) {
    Compiler c(2);
    c.procs.Add("QUAD", {}, false);  // registered ahead, as a library loader does, so calls may go forward
    // ASSERT rather than EXPECT, because the checks below index up to ops[6] and a shorter list
    // would be read past its end.
    ASSERT_EQ(c.Run(QStringLiteral("PROCEDURE Twice\nPARAMETERS n\nRETURN n * 2 + Quad(0)\n"
                                   "FUNCTION Quad\nPARAMETERS n\nRETURN Twice(Twice(n))\n")),
              "1: 22 procedure TWICE\n"
              "2: 8 * N, 2\n"
              "3: 21 proc#0 QUAD(0)\n"
              "4: 6 + R2, R3\n"
              "5: 41 return R4\n"
              "6: 22 procedure QUAD\n"
              "7: 21 proc#1 TWICE(N)\n"
              "8: 21 proc#1 TWICE(R7)\n"
              "9: 41 return R8\n");
    const TOperList& ops = c.analyzer.Operations();
    EXPECT_EQ(ops[0].Text, "TWICE");
    EXPECT_NE(ops[1].Operand1.VarIndex, ops[6].Args[0].VarIndex);  // each procedure has its own N
    // Item 0 is QUAD, the entry added before the compile; its body in the text has marked it as
    // defined.
    EXPECT_EQ(c.procs.Item(0).Defined, 1);
    EXPECT_EQ(c.procs.Item(1).ParamNames, QStringList({"N"}));
}

// Both bodies stay in the code, four operations in all, while the procedure table keeps a single
// entry P and no error is flagged.
TEST(ScriptCompiler, ALaterProcedureOfTheSameNameReplacesTheEarlier) {
    Compiler c(2);
    ASSERT_EQ(c.Run(QStringLiteral("PROC P\nRETURN 1\nPROC P\nRETURN 2\n")),
              "1: 22 procedure P\n2: 41 return 1\n3: 22 procedure P\n4: 41 return 2\n");
    EXPECT_EQ(c.procs.Count(), 1);
    EXPECT_FALSE(c.analyzer.ErrorFlag);
}

TEST(ScriptCompiler, OperandsOfTheCompiledForm) {
    Compiler c;
    // Four operations: one for X, two for Y (the sum, then the assignment) and one for the return.
    // The brackets around .T. add none, and RETU is accepted as a short form of RETURN.
    ASSERT_EQ(c.analyzer.Compile(QStringLiteral("X = 12.5\nY = {01.02.2020} + acc->Sum\nRETU (.T.)")), 4);
    const TOperList& ops = c.analyzer.Operations();
    EXPECT_EQ(ops[0].Operand1.Kind, op::Variable);
    EXPECT_EQ(ops[0].Operand1.VarIndex, c.vars.IndexOf("X", {}, 1));
    EXPECT_EQ(ops[0].Operand2.Kind, op::Number);
    EXPECT_EQ(ops[0].Operand2.Value, Value(12.5));
    // Dates count days from 30.12.1899, so 01.02.2020 is 43862.
    EXPECT_EQ(ops[1].Operand1.Value, Value::Date(43862));
    // acc->Sum is read as a field just like acc.Sum, with alias and field name put in upper case.
    EXPECT_EQ(ops[1].Operand2.Kind, op::Field);
    EXPECT_EQ(ops[1].Operand2.Alias, "ACC");
    EXPECT_EQ(ops[1].Operand2.Field, "SUM");
    EXPECT_EQ(ops[2].Operand2.Kind, op::ResultRef);
    // OpNo counts from 1 as the listing does: 2 means the sum in ops[1].
    EXPECT_EQ(ops[2].Operand2.OpNo, 2);
    EXPECT_EQ(ops[3].OpCode, op::Return);
    // A return keeps its value in the second operand.
    EXPECT_EQ(ops[3].Operand2.Value, Value(true));
}

// GetCode hands out a copy: after the next Compile has replaced the analyzer's list with one
// operation, the copy still has two, with 2 as the value assigned to Y.
TEST(ScriptCompiler, GetCodeCopiesAndEachCompileStartsAfresh) {
    Compiler c;
    ASSERT_EQ(c.analyzer.Compile(QStringLiteral("X = 1\nY = 2\n")), 2);
    TOperList code;
    EXPECT_EQ(c.analyzer.GetCode(code), 2);
    ASSERT_EQ(c.analyzer.Compile(QStringLiteral("X = 3\n")), 1);
    EXPECT_EQ(code.size(), 2);
    EXPECT_EQ(code[1].Operand2.Value, Value(2.0));
    // The row count restarts with each text, so Z is in row 2. The two spaces after "error:" are
    // right: the error text itself starts with a space when no statement label precedes the
    // context.
    EXPECT_EQ(c.Run(QStringLiteral("X = 1\nZ")), "error:  T .Row 2 The unknown variable \"Z\"");
}

TEST(ScriptCompiler, CallResolution) {
    struct Case { const char* call; const char* expected; };  // "<opcode>#<index>", or the error text
    // The number before # tells which kind of target won: 18, 19 and 20 are the three function
    // libraries, 21 a procedure, 29 an array item. Shortened names resolve from four letters
    // (MONT) but not from three (DAT), and a full name is not taken for a shorter one: DATEO is
    // 200, DATE is 19. The two lookalike names ending in СУМОПЛ differ in the alphabet of their
    // first two letters, so copy them rather than retype them.
    const Case cases[] = {
        {"SUBS(S, 2)", "18#30"},
        {"MONT(D)", "18#22"},
        {"ISDI(S)", "18#54"},
        {"GETF(S, S)", "18#131"},
        {"CONV(1)", "18#143"},
        {"CREATE(S)", "18#178"},
        {"CREATEDBF(S, S, S)", "19#11"},
        {"TRANS(1, S)", "18#61"},
        {"TRANSLATE(S)", "19#115"},
        {"REPLACE(S, S, S, S)", "18#201"},
        {"DATE(D)", "18#19"},
        {"DATEO(D)", "18#200"},
        {"DAT(D)", "error:  T .Row 1 Function \"DAT\" not defined"},
        {"date(d)", "18#19"},
        {"МЕСЯЦРУС(D)", "18#20"},
        {"месяцрус(D)", "18#20"},
        {"ЦИФП(1)", "18#127"},
        {"СУМНАЧ()", "19#3"},
        {"OKСУМОПЛ(1)", "19#111"},
        {"ОКСУМОПЛ(1)", "error:  T .Row 1 Function \"ОКСУМОПЛ\" not defined"},
        {"DOSTOWIN(S)", "18#117"},
        {"WINTODOS(S)", "18#116"},
        {"DOSWIN(S)", "18#162"},
        {"SUMRES(1)", "error:  T .Row 1 Function \"SUMRES\" not defined"},
        {"PAGESETUPFREEZEXLS(1, 2, 3, 4)", "20#43"},
        {"LEFT(S, 1)", "18#28"},  // the general function shadows the procedure LEFT
        {"LEFTPAD(S)", "21#1"},
        {"M(1)", "29#0"},
        {"NOT(S)", "18#69"},
    };
    for (const Case& k : cases) {
        Compiler c;
        // S, D and M must exist beforehand, or the unknown name would be reported instead of the
        // call being resolved. LEFT and LEFTPAD take procedure indexes 0 and 1, hence 21#1 for
        // LEFTPAD.
        c.vars.SetValue("S", Value("x"), 1, {});
        c.vars.SetValue("D", Value::Date(1), 1, {});
        c.procs.Add("LEFT", {}, true);
        c.procs.Add("LEFTPAD", {}, true);
        c.arrays.Add("M", 3, 1, {}, 0);
        const QString listing = c.Run(QStringLiteral("X = ") + QString::fromUtf8(k.call));
        QString got = listing;
        if (!listing.startsWith(QLatin1String("error"))) {
            const TOperList& ops = c.analyzer.Operations();
            // Guards the subtraction below. A failure here ends the whole test, so later cases are
            // not run.
            ASSERT_GE(ops.size(), 2) << k.call;
            // The text is "X = " plus the call, so the last operation is the assignment and the
            // one before it is the call.
            const TOperInfo& call = ops[ops.size() - 2];
            got = QStringLiteral("%1#%2").arg(call.OpCode).arg(call.Index);
        }
        EXPECT_EQ(got, QString::fromUtf8(k.expected)) << k.call;
    }
}

TEST(ScriptCompiler, ErrorTable) {
    // Thirty-one arguments, 0 to 30, are one more than the limit of 30 that the MAX case expects
    // to be reported.
    QStringList args31;
    for (int i = 0; i < 31; ++i) args31 << QString::number(i);
    struct Case { QString script; QString error; };
    // An error text is a label such as Ret or If, which may be empty, then the context, the row
    // and the message. The row is where compiling had got to, not always where the statement
    // stands: FOR I = 1 TO 'a' in row 1 is reported in row 2. The last case is a 1 with 400 zeros,
    // beyond the range of a double.
    const Case cases[] = {
        {"RETURN", "Ret T .Row 1 Error in expression"},
        {"IF\nENDIF", "If T .Row 1 Error in expression"},
        {"X = 1\nDO CASE\nCASE\nENDCASE", "Case T .Row 3 Error in expression"},
        {"DO WHILE\nENDDO", "Do T .Row 1 Error in expression"},
        {"FOR I = 1 TO 3 STEP -1\nENDFOR", "For T .Row 1 Error in expression"},
        {"X = 1 +", "Init T .Row 1 Error in expression"},
        {"A = 1\nIF -A > 0\nENDIF", " T .Row 2 Error in expression"},
        {"X = (1) 2", "Rb T .Row 1 Error in expression"},
        {"X = 1, 2", "Point T .Row 1 Error in expression"},
        {"X = MAX(1)", " T .Row 1 Function \"MAX\" the number of parameters 1 < 2"},
        {"X = SIN(1, 2)", " T .Row 1 Function \"SIN\" the number of parameters 2 > 1"},
        {"X = PI(1)", " T .Row 1 Function \"PI\" the number of parameters 1 > 0"},
        {"X = VARDATE(1)", " T .Row 1 Function \"VARDATE\" the number of parameters 1 < 2"},
        {"X = MAX(" + args31.join(',') + ")", " T .Row 1 Function \"MAX\" the number of parameters 31 > 30"},
        {"X = NOT(1, 2)", " T .Row 1 Function \"not\" the number of parameters 2 > 1"},  // the lexeme's text
        {"DIMENSION M(1, 2, 3)", " T .Row 1 Array \"M\" Invalid subscript reference"},
        {"DIMENSION M()", " T .Row 1 Array \"M\" Invalid subscript reference"},
        {"REPLACE acc.x WITH", " T .Row 1 Error in statement <Replace>"},
        {"FOR I = 1 TO 'a'\nENDFOR", " T .Row 2 Error in statement <For..to..[step]>"},
        {"IF X\nENDIF\nELSE\nIF X\nENDIF", " T .Row 3 Inconsistency <If..Else..EndIf>"},
        {"DO CASE\nOTHERWISE\nENDCASE", "Label T .Row 2 Inconsistency <Do Case....EndCase>"},
        {"X = {31.02.2020}", " T .Row 1 '31.02.2020' is not a valid date"},
        {"X = 1\nX = {}", " T .Row 2 '' is not a valid date"},
        {"X = 1" + QString(400, '0'), " T .Row 1 '1" + QString(400, '0') + "' is not a valid floating point value"},
    };
    for (const Case& k : cases) {
        Compiler c;
        // X is known from the start so that cases such as IF X reach the error they are about
        // instead of an unknown variable.
        c.vars.SetValue("X", Value(0), 1, {});
        EXPECT_EQ(c.Run(k.script), QStringLiteral("error: ") + k.error) << k.script.toStdString();
        // The exception alone is not enough: the analyzer must also keep the flag and the same
        // text, without the prefix added by Run.
        EXPECT_TRUE(c.analyzer.ErrorFlag) << k.script.toStdString();
        EXPECT_EQ(c.analyzer.ErrorText, k.error);
    }
}

// The accepted side of the sign rule; the error table holds the rejected side, STEP -1 and IF -A
// without brackets. An accepted minus compiles to a subtraction from 0, as in "7 - 0, Y".
TEST(ScriptCompiler, SignsOnlyWhereAnOperandOpens) {
    Compiler c;
    // The first 16 characters are exactly the first operation with its newline, enough to show
    // that the text compiled without an error.
    EXPECT_EQ(c.Run(QStringLiteral("FOR I = 1 TO 3 STEP (-1)\nENDFOR")).left(16), "1: 38 :=#1 I, 1\n");
    Compiler d;
    EXPECT_EQ(d.Run(QStringLiteral("Y = 2\nIF (-Y) > 0\nENDIF\nX = -Y")),
              "1: 38 :=#1 Y, 2\n2: 7 - 0, Y\n3: 2 > R2, 0\n4: 42 if R3 -> 5\n5: 44 endif\n6: 7 - 0, Y\n"
              "7: 38 :=#1 X, R6\n");
}

TEST(ScriptCompiler, LoopVariableMustBeGlobal) {
    Compiler c(2);
    // The row reported is 4, the one after the last newline, although the FOR stands in row 2.
    EXPECT_EQ(c.Run(QStringLiteral("PROCEDURE P\nFOR I = 1 TO 2\nENDFOR\n")),
              "error:  T .Row 4 Operator <For> no loop variable");
    Compiler d(2);
    // The 23 characters cover the procedure line and "2: 38": the loop's opening assignment comes
    // straight after the header, so PUBLIC gave no operation.
    EXPECT_EQ(d.Run(QStringLiteral("PROCEDURE P\nPUBLIC I\nFOR I = 1 TO 2\nENDFOR\n")).left(23),
              "1: 22 procedure P\n2: 38");
    Compiler e(2);
    // The arguments 1 and {} are the same ones by which the global X of a plain script is looked
    // up in the operand test.
    e.vars.SetValue("I", Value(0), 1, {});
    EXPECT_EQ(e.Run(QStringLiteral("PROCEDURE P\nFOR I = 1 TO 2\nENDFOR\n")).left(23), "1: 22 procedure P\n2: 38");
}
