// The script engine's one object: it compiles a script text into a flat list of operations (TOperInfo) and
// keeps what compiling and running need. Every script user follows one order: create an analyzer, lend it the
// variable, array and procedure tables, set its mode and context, compile, copy the code, run it (often many
// times), test the error flag.
//
// Compiled code refers to variables, arrays and procedures by index into the tables lent at compile time, so it
// runs with the same tables. The code itself is never written to while running: results and FOR pass counts of a
// run live in a per-run frame.
#pragma once

#include "database/meter_types.h"
#include "platform/operinfo.h"
#include "script/lexeme.h"
#include "script/tables.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <vector>

class TDMform;

// A compile error; its message is the whole error text.
class ESyntaxError : public std::runtime_error {
public:
    explicit ESyntaxError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& Text() const { return text_; }

private:
    QString text_;
};

// State that a family of built-ins keeps in an analyzer between calls (open files, workbooks, xBase tables,
// report tables...). Each family derives its own; the analyzer destroys it (closing what it holds) when it is
// destroyed.
class TAnalyzerState {
public:
    virtual ~TAnalyzerState() = default;
};

class TLexicalAnalyzer;
struct TCompactCode;  // the compact form of an operation list (compact_code.cpp)

// Where scripts read and write table fields (alias.field, REPLACE). The table-access layer implements it; an
// analyzer without one raises an error on the first field a script touches.
class TFieldSource {
public:
    virtual ~TFieldSource() = default;
    virtual ::Value ReadField(TLexicalAnalyzer& an, const QString& alias, const QString& field) = 0;
    virtual void WriteField(TLexicalAnalyzer& an, const QString& alias, const QString& field,
                            const ::Value& value) = 0;
};

class TLexicalAnalyzer {
public:
    TLexicalAnalyzer();  // no module lent, the period set to the month of the empty date
    ~TLexicalAnalyzer();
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

    // ---- running (interpreter.cpp)
    // Runs operations 0..high of code. Result is True when high is -1, otherwise the value of the last
    // value-producing operation executed (or RETURN's value). ErrorFlag is cleared first. Errors of built-ins,
    // of table access and of the value rules leave as exceptions; argument errors are shown and the run goes on.
    void Execute(const TOperList& code, int high, ::Value& result);
    // Runs the whole list (high = size - 1) and returns the result.
    ::Value Run(const TOperList& code);
    // Result 0; when tariffId is not 0 and Procs holds "EvalService" + serviceId, runs that procedure with the
    // period reset to the working month and restores the period afterwards.
    void RunServiceProc(int serviceId, int tariffId, ::Value& result);
    // The period to the working month (WorkDate), ChargePeriodKey to the working period text.
    void ResetPeriod();
    // While it lives the period is reset (ResetPeriod); at its end the period and ChargePeriodKey are put back.
    class TWorkingMonthScope {
    public:
        explicit TWorkingMonthScope(TLexicalAnalyzer& an) : an_(an), period_(an.Period), key_(an.ChargePeriodKey) {
            an.ResetPeriod();
        }
        ~TWorkingMonthScope() {
            an_.Period = period_;
            an_.ChargePeriodKey = key_;
        }
        TWorkingMonthScope(const TWorkingMonthScope&) = delete;
        TWorkingMonthScope& operator=(const TWorkingMonthScope&) = delete;

    private:
        TLexicalAnalyzer& an_;
        const TDateRange period_;
        const QString key_;
    };

    // ---- run-time state
    TFieldSource* Fields = nullptr;  // lent; see TFieldSource
    // The data module the scripts read and write through (its registers' error mark stops a run): lent, never
    // freed here. Lending another one resets the period to its session's working month.
    void LendModule(TDMform* dm);
    TDMform* DM() const { return dm_; }
    // The first day of the working month the scripts work in (NOWDATE, the period's reset): the lent module's
    // session's, or without a module the date set here (SetWorkDate, the period reset to it).
    double WorkDate() const;
    void SetWorkDate(double date);
    TDateRange Period;               // initially the working month (ResetPeriod)
    QString ChargePeriodKey;
    int ProcArgCount = 0;            // arguments of the running user-procedure call
    // Asked every few thousand operations (the program checks Esc and lets events through); true ends the run
    // with the error "The script was stopped". Process-wide, set by the application.
    static inline std::function<bool()> CancelRequested;
    // Largest number of operations one run (with the procedures it calls) may execute; 0 means no limit.
    // A run that goes past it ends with an error, so a loop that never ends cannot hang a test.
    std::int64_t StepLimit = 0;
    // Read-only mode, for text typed by a user who does not administer the base: built-ins that write to the
    // base, write files outside the temporary folders or start programs refuse (see CallBuiltin), and so does a
    // REPLACE of a table field.
    bool ReadOnly = false;
    // Lists run from their compact form (see RunCompact); off, every list runs operation by operation. Both
    // give the same results; the switch lets tests compare them.
    bool CompactCode = true;

    // The state object of a built-in family, made on first use.
    template <class T>
    T& State() {
        auto& slot = states_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_unique<T>();
        return static_cast<T&>(*slot);
    }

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

    TDMform* dm_ = nullptr;
    double workDate_ = 0;

    // ---- interpreter state
    struct Frame;
    struct FrameDeleter {
        void operator()(Frame* f) const;
    };
    void RunFrame(const TOperList& code, int high, ::Value& result, int depth);
    // The compact form of a list (compact_code.cpp): a list is translated once per nesting depth into flat
    // instructions over the places of its values and run from there; false when the list has operations the
    // compact form leaves to RunFrame (procedure calls, arrays, table fields, REPLACE) or the run must start
    // in RunFrame (the data module's error mark already set).
    struct TCompactCache;
    struct CompactCacheDeleter {
        void operator()(TCompactCache* c) const;
    };
    struct TCompactRun;
    bool RunCompact(const TOperList& code, int high, ::Value& result, int depth);
    void ExecuteCompact(TCompactCode& c, ::Value& result);
    int SlowInstruction(TCompactCode& c, int pc, TCompactRun& st);
    std::unique_ptr<TCompactCache, CompactCacheDeleter> compact_;
    std::int64_t NextStepCheck() const;
    void CheckSteps();
    void EvalArgs(const TOperInfo& o, Frame& f, int count, bool array);
    // The operand's value; a field's value is read into the frame's scratch slot (0 or 1) and referred to there.
    const ::Value& OperandRef(const TOperand& a, Frame& f, int scratch);
    const ::Value& FieldOperand(const TOperand& a, Frame& f, int scratch);
    // One frame per nesting depth, kept between runs: a run reuses the results and argument slots of the
    // previous run at its depth instead of allocating them.
    std::vector<std::unique_ptr<Frame, FrameDeleter>> frames_;
    std::int64_t steps_ = 0;  // operations executed by the outermost run so far
    int depth_ = 0;           // nesting of runs (procedure calls)
    std::map<std::type_index, std::unique_ptr<TAnalyzerState>> states_;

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
