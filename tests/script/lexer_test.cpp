// The lexer: script texts and the lexeme codes they give, or the error they raise.
#include "script/analyzer.h"

#include <gtest/gtest.h>

namespace {

struct LexFixture {
    TVars vars;
    TArrays arrays;
    TProcs procs;
    TLexicalAnalyzer analyzer;

    LexFixture() {
        analyzer.Vars = &vars;
        analyzer.Arrays = &arrays;
        analyzer.Procs = &procs;
        analyzer.Context = QStringLiteral("T");
        for (const char* name : {"A", "B", "C", "X", "Y"}) vars.SetValue(QString::fromLatin1(name), Value(0), 1, {});
    }

    // The lexeme codes separated by blanks, or "error: " + the error text.
    QString Lex(const QString& text) {
        try {
            analyzer.Lex(text);
        } catch (const ESyntaxError& e) {
            return QStringLiteral("error: ") + e.Text();
        }
        QStringList codes;
        for (const TLexeme& l : analyzer.Lexemes()) codes << QString::number(l.Code);
        return codes.join(QLatin1Char(' '));
    }
};

struct LexCase {
    const char* text;
    const char* expected;  // lexeme codes, or "error: <text>"
};

const LexCase kLexCases[] = {
    // assignment at the start of a statement, comparison elsewhere; no ":="
    {"N = 5\n", "28 38 32 63"},
    {"X = X + 1", "28 38 28 6 32"},
    {"IF X = 5\nENDIF\n", "42 28 0 32 63 44 63"},
    {"X = Y = 1", "28 38 28 0 32"},
    {"X := 1", "error: Lex T .Row 1 Error in expression"},
    {"= 1", "38 32"},
    // operators
    {"X = A<B", "28 38 28 1 28"},
    {"X = A>B", "28 38 28 2 28"},
    {"X = A<=B", "28 38 28 3 28"},
    {"X = A>=B", "28 38 28 4 28"},
    {"X = A<>B", "28 38 28 5 28"},
    {"X = A!=B", "28 38 28 5 28"},
    {"X = A-B*C/A", "28 38 28 7 28 8 28 9 28"},
    {"X = A^B", "28 38 28 10 28"},
    {"X = A**B", "28 38 28 10 28"},
    {"X = 50 % 10", "28 38 32 11 32"},
    {"X = A AND B OR C XOR A", "28 38 28 12 28 13 28 14 28"},
    {"X = (A<1) .AND. (B>2) .OR. (C=3)", "28 38 16 28 1 32 17 12 16 28 2 32 17 13 16 28 0 32 17"},
    {"X = (A<1) .И. (B>2) .ИЛИ. .T.", "28 38 16 28 1 32 17 12 16 28 2 32 17 13 35"},
    {"X = NOT A", "28 38 18 28"},
    {"X = !A", "28 38 18 28"},
    {"X = .T.\nY = .F.", "28 38 35 63 28 38 35"},
    {"X = .5", "error: Log T .Row 1 Error in expression"},
    {"X = .NOT. A", "error: Log T .Row 1 Error in expression"},
    // unary signs: the hidden zero only at the start of the text, after "(", a comparison, a comma, an assignment
    {"-5", "32 7 32"},
    {" -5", "7 32"},
    {"X = -5", "28 38 32 7 32"},
    {"X = (-5)", "28 38 16 32 7 32 17"},
    {"X = ( -5)", "28 38 16 32 7 32 17"},
    {"X = A * -5", "28 38 28 8 7 32"},
    {"IF -A > 0", "42 7 28 2 32"},
    {"IF A > -1", "42 28 2 32 7 32"},
    {"X = MAX(1, -2)", "28 38 18 16 32 31 32 7 32 17"},
    {"X = 1\n-2", "28 38 32 63 7 32"},
    // literals
    {"X = 'a\"b'", "28 38 33"},
    {"X = \"it's\"", "28 38 33"},
    {"X = {01.02.2020}", "28 38 34"},
    {"X = 12.50 + 3", "28 38 32 6 32"},
    {"X = 3.", "error: Log T .Row 1 Error in expression"},
    // comments and line joins
    {"* a comment\nX = 1", "63 28 38 32"},
    {"X = 2 * 3 && a comment\nY = 1", "28 38 32 8 32 63 28 38 32"},
    {"X = 2 // a comment\r\nY = 1", "28 38 32 63 28 38 32"},
    {"X = 1 ;\r\n + 2\r\n", "28 38 32 6 32 63"},
    {"X = 1; N = 2", "error:  T .Row 1 The unknown variable \"N\""},  // one statement: N is no assignment target
    {"X = 1 & 2", "error: Com T .Row 1 Error in expression"},
    // characters outside the language
    {"X\t= 1", "error: Lex T .Row 1 Error in expression"},
    {"X = 1 # 2", "error: Lex T .Row 1 Error in expression"},
    {"X = [1]", "error: Lex T .Row 1 Error in expression"},
    {"Ёлка = 1", "error: Lex T .Row 1 Error in expression"},
    {"ёлка = 1", "error: Lex T .Row 1 Error in expression"},
    // names are kept upper-case, Cyrillic included
    {"сумма = 1\nСУММА = сУмМа + 1", "28 38 32 63 28 38 28 6 32"},
    {"Z", "error:  T .Row 1 The unknown variable \"Z\""},
    {"IF Z = 1", "error:  T .Row 1 The unknown variable \"Z\""},
    // tables fields
    {"X = acc.name", "28 38 30"},
    {"X = acc->name + acc . code", "28 38 30 6 30"},
    {"X = acc .code + acc.t + acc .F + acc.and", "28 38 30 6 30 6 30 6 30"},  // no dot word: still fields
    {"REPLACE acc.name WITH 'x'", "39 30 40 33"},
    {"REPL acc.name WITH 'x'", "39 30 40 33"},
    // blocks and keywords with the prefix rule
    {"IF X > 1\nX = 1\nELSE\nX = 2\nENDI\n", "42 28 2 32 63 28 38 32 63 43 63 28 38 32 63 44 63"},
    {"RETU X", "41 28"},
    // a dot word after a word and blanks is read as a dot word, after a keyword or a variable alike
    {"RETURN .T.", "41 35"},
    {"IF .T.\nENDIF", "42 35 63 44"},
    {"X = .T. XOR .T.", "28 38 35 14 35"},
    {"RETURN NOT .t.", "41 18 35"},
    {"X = A .AND. B", "28 38 28 12 28"},
    {"X = A .OR. .F.", "28 38 28 13 35"},
    {"X = A.and. B .или. C .и. A", "28 38 28 12 28 13 28 12 28"},
    {"RETURN (.T.)", "41 16 35 17"},
    {"RETURN(X)", "41 16 28 17"},
    {"IF(X)\nENDIF", "42 16 28 17 63 44"},
    {"DO WHILE X < 3\nX = X + 1\nENDDO\n", "56 49 28 1 32 63 28 38 28 6 32 63 50 63"},
    {"DO WHIL .T.\nLOOP\nEXIT\nENDD\n", "56 49 35 63 58 63 59 63 50 63"},
    {"DO MYPROC", "error:  T .Row 1 Operator \"MYPROC\" not defined"},
    {"DO WHI X", "error:  T .Row 1 Operator \"WHI\" not defined"},
    {"FOR I = 1 TO 3\nENDFOR\n", "51 28 38 32 57 53 32 54 32 63 52 63"},
    {"FOR X = 1 TO 3 STEP 2\nENDFOR\n", "51 28 28 38 32 57 53 32 54 32 63 52 63"},
    {"FOR I = 1 TO 3 STEP(2)\nENDFOR\n", "51 28 38 32 57 53 32 54 16 32 17 63 52 63"},
    {"DO CASE\nCASE X = 1\nY = 1\nCASE X = 2\nOTHE\nY = 3\nENDC\n",
     "45 63 46 28 0 32 63 28 38 32 63 61 55 46 28 0 32 63 61 55 63 28 38 32 63 48 63"},
    {"DIMENSION M(3), N(2, 2)\nM(1) = N(1, 2)\n", "26 27 16 32 17 31 26 27 16 32 31 32 17 63 29 16 32 17 38 29 16 32 31 32 17 63"},
    {"DECL M(3)\nARRAY N(3)", "26 27 16 32 17 63 26 27 16 32 17"},
    {"SET DECIMALS TO 2", "62 32"},
    {"SET DECI 2", "62 32"},
    {"SET EXACT ON", "error:  T .Row 1 The unknown variable \"ON\""},
    {"SET DEC TO 2", "error:  T .Row 1 \"DEC\" Operator \"Set\" is not defined"},
    {"PARAMETERS a, b\nX = a", "63 28 38 28"},
    {"PRIVATE a,b\nPUBLIC c", "63"},
    // calls
    {"X = SUBS('abc', 2)", "28 38 18 16 33 31 32 17"},
    {"X = VARDATE(1, 2)", "28 38 19 16 32 31 32 17"},
    {"X = CREATEXLS()", "28 38 20 16 17"},
    {"X = NOPE(1)", "error:  T .Row 1 Function \"NOPE\" not defined"},
    // nesting checks
    {"ELSE", "error:  T .Row 1 Inconsistency <If..Else..EndIf>"},
    {"IF X\nENDIF\nENDIF", "error:  T .Row 3 Inconsistency <If..Else..EndIf>"},
    {"IF X\nELSE\nELSE\nENDIF", "error:  T .Row 3 Inconsistency <If..Else..EndIf>"},
    {"IF X\nENDIF\nELSE\nIF X\nENDIF", "42 28 63 44 63 43 63 42 28 63 44"},  // counts only: the generator objects
    {"ENDCASE", "error:  T .Row 1 Inconsistency <Do Case....EndCase>"},
    {"CASE X", "error:  T .Row 1 Inconsistency <Do Case....EndCase>"},
    {"LOOP", "error:  T .Row 1 Operator <Loop> outside the loop"},
    {"EXIT", "error:  T .Row 1 Operator <Exit> outside the loop"},
    {"ENDDO", "error:  T .Row 1 Operator <EndDo> outside the loop"},
    {"ENDFOR", "error:  T .Row 1 Operator <EndFor> outside the loop"},
    {"X = 1 TO 2", "error:  T .Row 1 Error in statement <For..to..[step]>"},
    {"FOR I = 1 STEP 2 TO 3", "error:  T .Row 1 Error in statement <For..to..[step]>"},
    {"FOR I = 1\n", "error:  T .Row 1 Error in statement <For..to..[step]>"},
    {"FOR I = 1 TO 2\nLOOP\nENDFOR\nLOOP", "error:  T .Row 4 Operator <Loop> outside the loop"},
};

}  // namespace

TEST(ScriptLexer, TextsAndTheirLexemes) {
    for (const LexCase& c : kLexCases) {
        LexFixture f;
        EXPECT_EQ(f.Lex(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
    }
}

TEST(ScriptLexer, LexemeTextsAndMarks) {
    LexFixture f;
    ASSERT_EQ(f.Lex(QString::fromUtf8("сумма = 'a' + {..} + acc->Name\nIF X != 1 .AND. !Y\n")),
              "28 38 33 6 34 6 30 63 42 28 5 32 12 18 28 63");
    const QList<TLexeme>& l = f.analyzer.Lexemes();
    EXPECT_EQ(l[0].Text, "СУММА");
    EXPECT_EQ(l[1].Text, ":=");
    EXPECT_EQ(l[1].Index, 1);  // the target is a variable
    EXPECT_EQ(l[2].Text, "a");
    EXPECT_EQ(l[4].Text, "30.12.1899");
    EXPECT_EQ(l[6].Text, "ACC.NAME");
    EXPECT_EQ(l[6].Alias, "ACC");
    EXPECT_EQ(l[6].Field, "NAME");
    EXPECT_EQ(l[6].Position, 27);
    EXPECT_EQ(l[10].Text, "<>");
    EXPECT_EQ(l[12].Text, "and");
    EXPECT_EQ(l[13].Text, "not");
    EXPECT_EQ(l[13].Index, 69);
    EXPECT_EQ(l[8].Line, 2);
    // Hidden zeros: position 0 at the start of the text and after "(", the sign's own position elsewhere.
    ASSERT_EQ(f.Lex(QStringLiteral("-1 + (-2)")), "32 7 32 6 16 32 7 32 17");
    EXPECT_EQ(f.analyzer.Lexemes()[0].Position, 0);
    EXPECT_EQ(f.analyzer.Lexemes()[5].Position, 0);
    ASSERT_EQ(f.Lex(QStringLiteral("X = -1")), "28 38 32 7 32");
    EXPECT_EQ(f.analyzer.Lexemes()[2].Position, 5);
}

TEST(ScriptLexer, StringsAndDates) {
    LexFixture f;
    ASSERT_EQ(f.Lex(QStringLiteral("X = 'one\r\ntwo'")), "28 38 33");
    EXPECT_EQ(f.analyzer.Lexemes()[2].Text, "one\r\ntwo");
    ASSERT_EQ(f.Lex(QStringLiteral("X = \"abc")), "28 38 33");  // unterminated: the rest less its last character
    EXPECT_EQ(f.analyzer.Lexemes()[2].Text, "ab");
    ASSERT_EQ(f.Lex(QStringLiteral("X = { 01.02.2020 }")), "28 38 34");
    EXPECT_EQ(f.analyzer.Lexemes()[2].Text, " 01.02.2020 ");
    ASSERT_EQ(f.Lex(QStringLiteral("X = {01.02.2020]")), "28 38 34");  // the closing character is not checked
}

TEST(ScriptLexer, DeclarationOnFirstAssignment) {
    LexFixture f;
    f.vars.PutValue(f.vars.IndexOf("X", {}, 1), Value(7));
    ASSERT_EQ(f.Lex(QStringLiteral("N = 5\nX = 1\nFOR X = 1 TO 2\nENDFOR")),
              "28 38 32 63 28 38 32 63 51 28 28 38 32 57 53 32 54 32 63 52");
    const int n = f.vars.IndexOf("N", {}, 1);
    ASSERT_GE(n, 0);
    EXPECT_EQ(f.vars.GetValue(n), Value(false));
    EXPECT_EQ(f.analyzer.Lexemes()[0].Index, n);
    // An existing variable keeps its value, except a FOR loop variable, which is declared afresh.
    EXPECT_EQ(f.vars.GetValue(f.vars.IndexOf("X", {}, 1)), Value(false));
    LexFixture g;
    g.vars.PutValue(g.vars.IndexOf("X", {}, 1), Value(7));
    ASSERT_EQ(g.Lex(QStringLiteral("X = 1")), "28 38 32");
    EXPECT_EQ(g.vars.GetValue(g.vars.IndexOf("X", {}, 1)), Value(7));
}

TEST(ScriptLexer, ArrayItemAtTheStartIsTheAssignmentTarget) {
    LexFixture f;
    ASSERT_EQ(f.Lex(QStringLiteral("DIMENSION M(3)\nM(1) = M(2) = 1\nIF M(1) = 2\nENDIF")),
              "26 27 16 32 17 63 29 16 32 17 38 29 16 32 17 0 32 63 42 29 16 32 17 0 32 63 44");
    const QList<TLexeme>& l = f.analyzer.Lexemes();
    EXPECT_TRUE(l[6].IsTarget);
    EXPECT_EQ(l[10].Index, 0);  // assignment to an array item
    EXPECT_FALSE(l[11].IsTarget);
    EXPECT_FALSE(l[19].IsTarget);
    EXPECT_EQ(f.arrays.IndexOf("M", {}, 1), l[1].Index);
}

TEST(ScriptLexer, RowsSkipContinuationsAndStringLineEnds) {
    struct Case { const char* text; int row; };
    const Case cases[] = {
        {"X = 1 ;\r\n + 2\r\nZ", 2},
        {"X = 'a\r\nb'\r\nZ", 2},
        {"X = 1\r\n\r\nZ", 3},
        {"X = 1\n\rZ", 2},
        {"X = 1\r\rZ", 3},
        {"X = 1\n\nZ", 3},
        {"* comment\nZ", 2},
    };
    for (const Case& c : cases) {
        LexFixture f;
        EXPECT_EQ(f.Lex(QString::fromLatin1(c.text)),
                  QStringLiteral("error:  T .Row %1 The unknown variable \"Z\"").arg(c.row))
            << c.text;
        EXPECT_TRUE(f.analyzer.ErrorFlag);
    }
}

TEST(ScriptLexer, ProceduresOnlyInProcedureFiles) {
    LexFixture f;
    EXPECT_EQ(f.Lex(QStringLiteral("PROCEDURE P1")), "error: <Procedure> statement can only be procedurally file");
    EXPECT_FALSE(f.analyzer.ErrorFlag);  // raised without the error flag
    EXPECT_TRUE(f.analyzer.ErrorText.isEmpty());
    f.analyzer.Mode = 2;
    EXPECT_EQ(f.Lex(QStringLiteral("PROCEDURE")), "error: Error at the description of a name of procedure");
    EXPECT_EQ(f.Lex(QStringLiteral("PROCEDURE P1\nPARAMETERS a,,b")), "error: Error in string of parametres");
    EXPECT_FALSE(f.analyzer.ErrorFlag);
}

TEST(ScriptLexer, ProcedureHeadersAndDeclarations) {
    LexFixture f;
    f.analyzer.Mode = 2;
    ASSERT_EQ(f.Lex(QStringLiteral("FUNC Sum2\nPARA a, b\nPUBLIC total\nPRIVATE tmp\ntmp = a\ntotal = b\n"
                                   "PROC other\nPARA a\nRETURN a")),
              "22 63 63 63 63 28 38 28 63 28 38 28 63 22 63 63 41 28");
    const QList<TLexeme>& l = f.analyzer.Lexemes();
    const int sum2 = f.procs.IndexOf("SUM2");
    ASSERT_GE(sum2, 0);
    EXPECT_EQ(l[0].Text, "SUM2");
    EXPECT_EQ(l[0].Index, sum2);
    const TProcedures& p = f.procs.Item(sum2);
    EXPECT_EQ(p.Defined, 1);
    EXPECT_EQ(p.ParamCount, 2);
    EXPECT_EQ(p.ParamNames, QStringList({"A", "B"}));
    EXPECT_EQ(p.LocalNames, QStringList({"A", "B", "TMP"}));
    EXPECT_EQ(p.PublicNames, QStringList({"TOTAL"}));
    // Locals are owned by their procedure; PUBLIC names are globals.
    EXPECT_EQ(l[5].Index, f.vars.IndexOf("TMP", "SUM2", 0));
    EXPECT_EQ(l[7].Index, f.vars.IndexOf("A", "SUM2", 0));
    EXPECT_EQ(l[9].Index, f.vars.IndexOf("TOTAL", "", 1));
    EXPECT_EQ(l[17].Index, f.vars.IndexOf("A", "OTHER", 0));
    EXPECT_NE(l[17].Index, l[7].Index);
}

TEST(ScriptLexer, ModeOneCollectsTheFieldsUsed) {
    LexFixture f;
    f.analyzer.Mode = 1;
    ASSERT_EQ(f.Lex(QStringLiteral("X = acc.Name + acc.code + h.name")), "28 38 30 6 30 6 30");
    EXPECT_EQ(f.analyzer.UsedFields, "NAME,CODE,");
}

TEST(ScriptLexer, ConstantFieldsMustExist) {
    LexFixture f;
    f.analyzer.ConstantExists = [](const QString& name) { return name == QLatin1String("RATE"); };
    EXPECT_EQ(f.Lex(QStringLiteral("X = constant.rate")), "28 38 30");
    EXPECT_EQ(f.Lex(QStringLiteral("X = Constant.other")), "error:  T .Row 1 Constant CONSTANT.OTHER not defined!!!");
}

TEST(ScriptLexer, LimitsOfTheCompiledForm) {
    LexFixture f;
    f.analyzer.Mode = 2;
    QStringList names;
    for (int i = 1; i <= 32; ++i) names << QStringLiteral("p%1").arg(i);
    EXPECT_EQ(f.Lex(QStringLiteral("PROC P\nPARAMETERS ") + names.mid(0, 31).join(QLatin1Char(','))).left(5), "22 63");
    EXPECT_EQ(f.Lex(QStringLiteral("PROC P\nPARAMETERS ") + names.join(QLatin1Char(','))),
              "error: Error in string of parametres: more than 31 names");
    QString nested;
    for (int i = 0; i < 10; ++i) nested += QStringLiteral("DO CASE\nCASE X\n");
    EXPECT_FALSE(f.Lex(nested).startsWith(QLatin1String("error")));
    EXPECT_EQ(f.Lex(nested + QStringLiteral("DO CASE\n")), "error:  T .Row 21 <Do Case> nested deeper than 10 levels");
}
