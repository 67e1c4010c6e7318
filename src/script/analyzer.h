// The script engine's one object: it compiles a script text into a flat list of operations (TOperInfo) and
// keeps what compiling and running need. Every script user follows one order: create an analyzer, lend it the
// variable, array and procedure tables, set its mode and context, compile, copy the code, run it (often many
// times), test the error flag.
//
// Compiled code refers to variables, arrays and procedures by index into the tables lent at compile time, so it
// runs with the same tables. The code itself is never written to while running: results and FOR pass counts of a
// run live in a per-run frame.
#pragma once

#include "platform/operinfo.h"
#include "script/lexeme.h"
#include "script/tables.h"

#include <QList>
#include <QString>

#include <functional>
#include <stdexcept>
#include <vector>

// A compile error; its message is the whole error text.
class ESyntaxError : public std::runtime_error {
public:
    explicit ESyntaxError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& Text() const { return text_; }

private:
    QString text_;
};

class TLexicalAnalyzer {
public:
    TLexicalAnalyzer() = default;
    TLexicalAnalyzer(const TLexicalAnalyzer&) = delete;
    TLexicalAnalyzer& operator=(const TLexicalAnalyzer&) = delete;

    // ---- tables lent by the caller, never freed here. Vars is required; the others may be absent.
    TVars* Vars = nullptr;
    TArrays* Arrays = nullptr;
    TProcs* Procs = nullptr;

    // ---- settings
    // 0 normal; 1 list window (the field names a script uses are collected in UsedFields); 2 procedure file
    // (PROCEDURE headers allowed).
    int Mode = 0;
    QString Context;  // put at the head of error texts, e.g. "Calculate services"
    // Checks a field of the alias "constant" at compile time (the data module's constant lookup). Without it
    // such fields are accepted unchecked.
    std::function<bool(const QString& name)> ConstantExists;

    // ---- results
    QString ErrorText;
    bool ErrorFlag = false;
    QString UsedFields;  // mode 1: the field names used, each followed by ","

    // Compiles the whole text (lexer, then code generator) and returns the number of operations. Errors throw
    // ESyntaxError; the operations made so far stay in the analyzer. Each call starts afresh.
    int Compile(const QString& text);
    // The two stages on their own (Compile runs both): the lexeme list of a text, and the operations of the
    // lexemes read so far.
    void Lex(const QString& text);
    int GenerateCode();

    // Copies the operations into code (resized to fit) and returns their number.
    int GetCode(TOperList& code) const;
    const TOperList& Operations() const { return ops_; }
    const QList<TLexeme>& Lexemes() const { return lexemes_; }

    // Sets ErrorFlag and ErrorText to Place + " " + Context + " .Row " + Row + " " + Msg and throws ESyntaxError
    // with that text.
    [[noreturn]] void RaiseSyntaxError(const QString& msg, int row, const QString& place);

private:
    // ---- lexer (lexer.cpp)
    void ResetCompileState();
    void NextLexeme(const QString& text, int& pos);
    TLexeme& AddLexeme(int code, int position, int index, const QString& text);
    void CheckNesting(TLexeme& lexeme);
    void EndOfStatement(const QString& text, int& pos);
    void Comment(const QString& text, int& pos);
    void StringLiteral(const QString& text, int& pos);
    void NumberLiteral(const QString& text, int& pos);
    void DateLiteral(const QString& text, int& pos);
    void DotWord(const QString& text, int& pos);
    void Word(const QString& text, int& pos);
    bool KeywordLexemes(const QString& word, int position, const QString& text, int& pos, bool paren);
    void TableField(const QString& alias, const QString& text, int& pos);
    void CallLexeme(const QString& word, int position);
    void VariableLexeme(const QString& word, int position, const QString& text, int& pos);
    void ProcedureHeader(const QString& text, int& pos);
    void DeclarationList(const QString& keyword, const QString& text, int& pos);
    void SetOption(const QString& text, int& pos);
    void DoStatement(const QString& text, int& pos, int position);
    void CaseKeyword(int position);
    int OpenDoCaseLevel() const { return doCaseCount_ - endCaseCount_; }
    int OpenForCount() const { return forCount_ - endForCount_; }
    int OpenDoWhileCount() const { return doWhileCount_ - endDoCount_; }

    // ---- code generator (codegen.cpp)
    void OrderLexemes(std::vector<int>& out);
    TOperand MakeOperand(int lexemeIndex, int resultNo);
    void ResolveJumps(TOperInfo& op, const TLexeme& lexeme);

    QList<TLexeme> lexemes_;
    TOperList ops_;

    // Lexer state. Line number and block counters persist through the text; the statement state below is
    // cleared by every end of statement.
    int line_ = 1;
    QString procName_;  // the procedure being compiled (from its header to the end of the text)
    int stmtCount_ = 0;
    int stmtFirst_ = -1;  // index in lexemes_ of the statement's first lexeme
    int openParens_ = 0;
    int closeParens_ = 0;
    int assigns_ = 0;
    bool forStatement_ = false;
    bool stepSeen_ = false;
    bool declStatement_ = false;
    int declArrays_ = 0;
    bool opensOperand_ = false;

    int ifCount_ = 0, elseCount_ = 0, endIfCount_ = 0;  // never cleared
    int doCaseCount_ = 0, caseCount_ = 0, endCaseCount_ = 0;
    int caseCounts_[11] = {};  // CASE count of each open DO CASE level, 1..10
    int doWhileCount_ = 0, endDoCount_ = 0;
    int forCount_ = 0, toCount_ = 0, stepCount_ = 0, endForCount_ = 0;
};

// Limits of the compiled form: the arguments of one call, the nesting of DO CASE, the parameter names of one
// procedure.
constexpr int kMaxDoCaseNesting = 10;
constexpr int kMaxParamNames = 31;
