// The interpreter: runs a compiled operation list on the analyzer's tables.
//
// Results of operations and FOR pass counts live in a frame of the run, not in the compiled list, so one list
// can be run by several callers and re-entered by a recursive procedure call. A FOR loop therefore starts
// afresh in every run; within a run, entering a FOR from its start statement (not from its ENDFOR or a LOOP of
// its body) also starts it afresh, so a loop left by EXIT or RETURN restarts from its start value.
//
// RunFrame first offers the list to RunCompact (compact_code.cpp), which runs most lists from a compact form
// with the same results; the loop below runs the rest, and every list when CompactCode is off.
#include "script/analyzer.h"
#include "script/script_tables.h"

#include "common/dates.h"
#include "common/messages.h"
#include "database/registers.h"
#include "database/typed_run.h"
#include "script/builtins.h"
#include "script/lent_module.h"
#include "script/value_ops.h"

#include <array>
#include <optional>

namespace {

// Procedure calls nested deeper than this end the run with an error instead of exhausting the stack.
constexpr int kMaxCallDepth = 500;
// Operations between two questions to the cancel hook.
constexpr std::int64_t kCancelCheckEvery = 4096;

}  // namespace

struct TLexicalAnalyzer::Frame {
    // Results of the operations of the running list. A result operand refers only to an operation of its own
    // statement that ran before it, so values left from an earlier run are never read.
    std::vector<Value> results;
    // FOR pass counts; a FOR is always entered through its head label first, which resets its count.
    std::vector<int> passes;
    std::array<Value, kMaxCallArgs> argv;
    Value scratch[2];  // field values read as operands
    Value assigned;    // the value of the last assignment
};

void TLexicalAnalyzer::FrameDeleter::operator()(Frame* f) const { delete f; }

TLexicalAnalyzer::TLexicalAnalyzer() { ResetPeriod(); }

TLexicalAnalyzer::~TLexicalAnalyzer() = default;

void TLexicalAnalyzer::ResetPeriod() {
    const double work = WorkDate();
    Period.Date1 = WorkPeriodDate(work, QStringLiteral("min"));
    Period.Date2 = WorkPeriodDate(work, QStringLiteral("max"));
    Period.Period1 = WorkPeriod(work);
    Period.Period2 = Period.Period1;
    ChargePeriodKey = Period.Period1;
}

Value TLexicalAnalyzer::Run(const TOperList& code) {
    Value result;
    Execute(code, static_cast<int>(code.size()) - 1, result);
    return result;
}

void TLexicalAnalyzer::Execute(const TOperList& code, int high, Value& result) {
    const bool outermost = depth_ == 0;
    if (outermost) {
        steps_ = 0;
        ProcArgCount = 0;
    }
    // A read-only run is held on the session's connection for the whole run (or the caller's run goes on):
    // every statement sent meanwhile passes the typed-SQL guard, whatever sends it.
    std::optional<typedsql::TReadOnlyRun> run;
    if (outermost && ReadOnly && LentSession(*this)) run.emplace(*LentSession(*this));
    RunFrame(code, high, result, depth_);
}

void TLexicalAnalyzer::RunServiceProc(int serviceId, int tariffId, Value& result) {
    result = Value(0);
    if (tariffId == 0 || !Procs) return;
    const int p = Procs->IndexOf(QStringLiteral("EvalService") + QString::number(serviceId));
    if (p < 0) return;
    const TWorkingMonthScope workingMonth(*this);
    const TProcedures& proc = Procs->Item(p);
    Execute(proc.Code, proc.OpCount, result);
}

[[gnu::always_inline]] inline const Value& TLexicalAnalyzer::OperandRef(const TOperand& a, Frame& f, int scratch) {
    switch (a.Kind) {
    case op::ResultRef: return f.results[static_cast<std::size_t>(a.OpNo - 1)];
    case op::Variable: return Vars->GetValue(a.VarIndex);
    case op::Field: return FieldOperand(a, f, scratch);
    default: return a.Value;
    }
}

const Value& TLexicalAnalyzer::FieldOperand(const TOperand& a, Frame& f, int scratch) {
    if (!Fields && LentSession(*this)) ScriptTables(*this);  // an analyzer on a database reads the registry's tables
    if (!Fields) throw EScriptError(QStringLiteral("No table is open for the field ") + a.Alias + "." + a.Field);
    f.scratch[scratch] = Fields->ReadField(*this, a.Alias, a.Field);
    return f.scratch[scratch];
}

void TLexicalAnalyzer::EvalArgs(const TOperInfo& o, Frame& f, int count, bool array) {
    for (int k = 0; k < count; ++k) {
        try {
            f.argv[static_cast<std::size_t>(k)] = OperandRef(o.Args.at(k), f, 0);
        } catch (const std::exception& e) {
            ErrorFlag = true;
            const QString where = array ? QStringLiteral(", array ") : QStringLiteral("Function ");
            ShowMessage(Context + where + QString::number(o.Index) + QStringLiteral(", parameter ") +
                        QString::number(k + 1) + QStringLiteral(" from ") + QString::number(o.ArgCount) +
                        QStringLiteral("\rAn exception ") + ScriptErrorMessage(e));
            for (int j = k; j < count; ++j) f.argv[static_cast<std::size_t>(j)] = Value(0);
            return;
        }
    }
}

// The operation count at which the run next asks the cancel hook or meets its step limit.
std::int64_t TLexicalAnalyzer::NextStepCheck() const {
    const std::int64_t cancel = (steps_ / kCancelCheckEvery + 1) * kCancelCheckEvery;
    return StepLimit > 0 && StepLimit + 1 < cancel ? StepLimit + 1 : cancel;
}

void TLexicalAnalyzer::CheckSteps() {
    if (StepLimit > 0 && steps_ > StepLimit)
        throw EScriptError(QStringLiteral("The script ran more than %1 operations").arg(StepLimit));
    if (steps_ % kCancelCheckEvery == 0 && CancelRequested && CancelRequested())
        throw EScriptError(QStringLiteral("The script was stopped"));
}

void TLexicalAnalyzer::RunFrame(const TOperList& code, int high, Value& result, int depth) {
    ErrorFlag = false;
    if (high < 0) {
        result = Value(true);
        return;
    }
    if (depth >= kMaxCallDepth) throw EScriptError(QStringLiteral("Procedure calls are nested too deeply"));
    struct DepthGuard {
        int& d;
        int saved;
        ~DepthGuard() { d = saved; }
    } guard{depth_, depth_};
    depth_ = depth + 1;
    if (RunCompact(code, high, result, depth)) return;

    if (frames_.size() <= static_cast<std::size_t>(depth)) frames_.resize(static_cast<std::size_t>(depth) + 1);
    if (!frames_[static_cast<std::size_t>(depth)]) frames_[static_cast<std::size_t>(depth)].reset(new Frame);
    Frame& f = *frames_[static_cast<std::size_t>(depth)];
    const std::size_t size = static_cast<std::size_t>(high) + 1;
    if (f.results.size() < size) {
        f.results.resize(size);
        f.passes.resize(size);
    }
    struct PendingTarget {
        bool set = false;
        int array = 0, row = 0, col = 0;
    } target;

    auto left = [&](const TOperInfo& o) -> const Value& { return OperandRef(o.Operand1, f, 0); };
    auto right = [&](const TOperInfo& o) -> const Value& { return OperandRef(o.Operand2, f, 1); };

    const TOperInfo* ops = code.constData();
    const int last = std::min(high, static_cast<int>(code.size()) - 1);
    // The registers whose error mark stops the run, asked for once: the module an analyzer is lent stays
    // during a run.
    const TRegisters* const registers = LentRegisters(*this);
    const Value* current = nullptr;
    int currentVar = -1;
    // Set by ENDFOR and by a LOOP that jumps back to the head of a FOR: that FOR goes on with its next pass.
    bool nextPass = false;
    // A jump target the compiler left unresolved (a block whose end was swallowed by an unclosed string, say)
    // ends the run instead of reading outside the list.
    std::int64_t checkAt = NextStepCheck();
    int i = 0;
    auto jump = [&](int target) {
        if (target < 0 || target > last + 1)
            throw EScriptError(QStringLiteral("Operation %1 jumps outside the script").arg(i + 1));
        return target;
    };
    while (i <= last) {
        if (++steps_ >= checkAt) {
            CheckSteps();
            checkAt = NextStepCheck();
        }

        const TOperInfo& o = ops[i];
        Value& v = f.results[static_cast<std::size_t>(i)];
        switch (o.OpCode) {
        case op::Eq:
        case op::Lt:
        case op::Gt:
        case op::Le:
        case op::Ge:
        case op::Ne:
        case op::Plus:
        case op::Minus:
        case op::Mul:
        case op::Div:
        case op::Pow:
        case op::Percent:
        case op::And:
        case op::Or:
        case op::Xor: {
            const Value& a = left(o);  // the left operand first: a table field read may raise
            const Value& b = right(o);
            script_ops::Apply(o.OpCode, a, b, v);
            break;
        }

        case op::CallGeneral:
        case op::CallAccounting:
        case op::CallSpreadsheet: {
            const int n = std::min<int>(o.ArgCount, kMaxCallArgs);
            EvalArgs(o, f, n, false);
            const TBuiltinTable& table = o.OpCode == op::CallGeneral      ? GeneralBuiltins()
                                         : o.OpCode == op::CallAccounting ? AccountingBuiltins()
                                                                          : SpreadsheetBuiltins();
            const TBuiltinEntry* entry = table.Entry(o.Index);
            if (!entry)
                throw EScriptError(QStringLiteral("Function %1 is not available")
                                       .arg(o.Text.isEmpty() ? QString::number(o.Index) : o.Text));
            TCall call{*this, f.argv.data(), n};
            v = CallBuiltin(*entry, call);
            break;
        }

        case op::CallProc: {
            if (!Procs) throw EScriptError(QStringLiteral("No procedures are available"));
            const int n = std::min<int>(o.ArgCount, kMaxCallArgs);
            EvalArgs(o, f, n, false);
            const TProcedures& proc = Procs->Item(o.Index);
            // The caller's own argument count comes back after the call, so PARAMETERS() still answers for
            // the running procedure once it has called another.
            const int callerArgCount = ProcArgCount;
            ProcArgCount = o.ArgCount;
            for (int k = 1; k <= proc.ParamCount; ++k) {
                const QString name = proc.ParamName(k);
                if (name.isEmpty()) continue;
                Vars->SetValue(name, k <= n ? f.argv[static_cast<std::size_t>(k - 1)] : Value(0), 0, proc.Name);
            }
            // The body is copied: a procedure redefined while it runs keeps running its old code.
            const TOperList body = proc.Code;
            Value r;
            RunFrame(body, proc.OpCount, r, depth_);
            v = std::move(r);
            ProcArgCount = callerArgCount;
            break;
        }

        case op::ProcHeader: ++i; continue;

        case op::ArrayDecl:
            f.argv[0] = Value(0);
            f.argv[1] = Value(0);
            EvalArgs(o, f, std::min<int>(o.ArgCount, 2), true);
            if (Arrays) Arrays->Redim(o.Index, f.argv[0].ToInteger(), f.argv[1].ToInteger());
            ++i;
            continue;

        case op::ArrayItem: {
            f.argv[0] = Value(0);
            f.argv[1] = Value(0);
            EvalArgs(o, f, std::min<int>(o.ArgCount, 2), true);
            const int row = f.argv[0].ToInteger(), col = f.argv[1].ToInteger();
            if (o.Operand1.IsTarget) {
                target = {true, o.Index, row, col};
                ++i;
                continue;
            }
            if (!Arrays) throw EScriptError(QStringLiteral("No arrays are available"));
            v = Arrays->GetItem(o.Index, row, col);
            break;
        }

        case op::Copy: v = left(o); break;

        case op::Assign: {
            const Value& a = right(o);
            if (!target.set && o.Index == 1) {
                // The current value is the variable's: kept by index, as a procedure called later may add
                // variables and move the table.
                Vars->PutValue(o.Operand1.VarIndex, a);
                currentVar = o.Operand1.VarIndex;
                current = nullptr;
            } else {
                f.assigned = a;
                if (target.set) {
                    if (Arrays) Arrays->SetItem(target.array, target.row, target.col, f.assigned);
                    target.set = false;
                }
                current = &f.assigned;
                currentVar = -1;
            }
            ++i;
            continue;
        }

        case op::Replace: {
            if (ReadOnly) throw EScriptError(kWriteBaseRefused);
            const Value& a = right(o);
            if (!Fields && LentSession(*this)) ScriptTables(*this);
            if (!Fields)
                throw EScriptError(QStringLiteral("No table is open for the field ") + o.Operand1.Alias + "." +
                                   o.Operand1.Field);
            Fields->WriteField(*this, o.Operand1.Alias, o.Operand1.Field, a);
            ++i;
            continue;
        }

        case op::Return: result = right(o); return;

        case op::If:
        case op::Case:
        case op::DoWhile: {
            const Value& c = right(o);
            const bool holds = c.Kind() == ValueKind::Logical ? c.RawLogical() : script_ops::IsTrue(c);
            i = holds ? i + 1 : jump(o.Target);
            continue;
        }

        case op::EndFor:
            i = jump(o.Target);
            if (i <= last && ops[i].OpCode == op::LabelFor) {
                // The head label of the FOR, passed through at once (it only notes the next pass), counted as run.
                ++steps_;
                ++i;
            } else {
                nextPass = true;
            }
            continue;
        case op::Loop:
            // To the head of the innermost open loop: a DO WHILE tests its condition again, a FOR steps its
            // variable like ENDFOR does.
            i = jump(o.Target);
            nextPass = i <= last && ops[i].OpCode == op::LabelFor;
            continue;
        case op::Else:
        case op::EndDo:
        case op::Exit:
        case op::GoTo: i = jump(o.Target); continue;

        case op::LabelFor:
            if (!nextPass) {
                // Entered from the loop's start statement: the FOR it heads starts afresh.
                for (int j = i + 1; j <= last; ++j)
                    if (ops[j].OpCode == op::For) {
                        f.passes[static_cast<std::size_t>(j)] = 0;
                        break;
                    }
            }
            nextPass = false;
            ++i;
            continue;

        case op::EndIf:
        case op::DoCase:
        case op::EndCase:
        case op::Label:
        case op::LabelWhile: ++i; continue;

        case op::For: {
            const Value& bound = left(o);
            const Value& step = right(o);
            if (script_ops::ForStep(bound, step, *Vars->Slot(o.Index), f.passes[static_cast<std::size_t>(i)]))
                i = jump(o.Target);
            else
                ++i;
            continue;
        }

        default: ++i; continue;
        }
        current = &v;
        currentVar = -1;
        ++i;
        if (registers && registers->ErrorMarked()) {
            ErrorFlag = true;
            break;
        }
    }
    result = currentVar >= 0 ? Vars->GetValue(currentVar) : (current ? *current : Value());
}
