// The interpreter: runs a compiled operation list on the analyzer's tables.
//
// Results of operations and FOR pass counts live in a frame of the run, not in the compiled list, so one list
// can be run by several callers and re-entered by a recursive procedure call. A FOR loop therefore starts
// afresh in every run; within a run, entering a FOR from its start statement (not from its ENDFOR) also starts
// it afresh, so a loop left by EXIT or RETURN restarts from its start value.
#include "script/analyzer.h"

#include "common/dates.h"
#include "common/messages.h"
#include "script/builtins.h"
#include "script/value_ops.h"

#include <array>

namespace {

// Procedure calls nested deeper than this end the run with an error instead of exhausting the stack.
constexpr int kMaxCallDepth = 500;
// Operations between two questions to the cancel hook.
constexpr std::int64_t kCancelCheckEvery = 4096;

}  // namespace

struct TLexicalAnalyzer::Frame {
    std::vector<Value> results;
    std::vector<int> passes;
    std::array<Value, kMaxCallArgs> argv;
    Value current;
};

TLexicalAnalyzer::TLexicalAnalyzer() { ResetPeriod(); }

TLexicalAnalyzer::~TLexicalAnalyzer() = default;

void TLexicalAnalyzer::ResetPeriod() {
    Period.Date1 = WorkPeriodDate(QStringLiteral("min"));
    Period.Date2 = WorkPeriodDate(QStringLiteral("max"));
    Period.Period1 = WorkPeriod();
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
    if (outermost) steps_ = 0;
    RunFrame(code, high, result, depth_);
}

void TLexicalAnalyzer::RunServiceProc(int serviceId, int tariffId, Value& result) {
    result = Value(0);
    if (tariffId == 0 || !Procs) return;
    const int p = Procs->IndexOf(QStringLiteral("EvalService") + QString::number(serviceId));
    if (p < 0) return;
    const TDateRange saved = Period;
    const QString savedKey = ChargePeriodKey;
    ResetPeriod();
    struct Restore {
        TLexicalAnalyzer& an;
        const TDateRange& period;
        const QString& key;
        ~Restore() {
            an.Period = period;
            an.ChargePeriodKey = key;
        }
    } restore{*this, saved, savedKey};
    const TProcedures& proc = Procs->Item(p);
    Execute(proc.Code, proc.OpCount, result);
}

Value TLexicalAnalyzer::OperandValue(const TOperand& a, const Frame& f) {
    switch (a.Kind) {
    case op::ResultRef: return f.results.at(static_cast<std::size_t>(a.OpNo - 1));
    case op::Variable: return Vars->GetValue(a.VarIndex);
    case op::Field:
        if (!Fields) throw EScriptError(QStringLiteral("No table is open for the field ") + a.Alias + "." + a.Field);
        return Fields->ReadField(*this, a.Alias, a.Field);
    default: return a.Value;
    }
}

void TLexicalAnalyzer::EvalArgs(const TOperInfo& o, Frame& f, int count, bool array) {
    for (int k = 0; k < count; ++k) {
        try {
            f.argv[static_cast<std::size_t>(k)] = OperandValue(o.Args.at(k), f);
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

    Frame f;
    f.results.resize(static_cast<std::size_t>(high) + 1);
    f.passes.assign(static_cast<std::size_t>(high) + 1, 0);
    for (auto& s : f.argv) s = Value(0);
    struct PendingTarget {
        bool set = false;
        int array = 0, row = 0, col = 0;
    } target;

    auto operand = [&](const TOperand& a) -> Value { return OperandValue(a, f); };

    const TOperInfo* ops = code.constData();
    bool fromEndFor = false;
    int i = 0;
    while (i <= high) {
        if (i >= code.size()) break;
        ++steps_;
        if (StepLimit > 0 && steps_ > StepLimit)
            throw EScriptError(QStringLiteral("The script ran more than %1 operations").arg(StepLimit));
        if (steps_ % kCancelCheckEvery == 0 && CancelRequested && CancelRequested())
            throw EScriptError(QStringLiteral("The script was stopped"));

        const TOperInfo& o = ops[i];
        Value v;
        switch (o.OpCode) {
        case op::Eq: v = Value(script_ops::Equal(operand(o.Operand1), operand(o.Operand2))); break;
        case op::Lt: v = Value(script_ops::Compare(operand(o.Operand1), operand(o.Operand2)) < 0); break;
        case op::Gt: v = Value(script_ops::Compare(operand(o.Operand1), operand(o.Operand2)) > 0); break;
        case op::Le: v = Value(script_ops::Compare(operand(o.Operand1), operand(o.Operand2)) <= 0); break;
        case op::Ge: v = Value(script_ops::Compare(operand(o.Operand1), operand(o.Operand2)) >= 0); break;
        case op::Ne: v = Value(script_ops::Compare(operand(o.Operand1), operand(o.Operand2)) != 0); break;
        case op::Plus: v = script_ops::Add(operand(o.Operand1), operand(o.Operand2)); break;
        case op::Minus: v = script_ops::Subtract(operand(o.Operand1), operand(o.Operand2)); break;
        case op::Mul: v = script_ops::Multiply(operand(o.Operand1), operand(o.Operand2)); break;
        case op::Div: v = script_ops::Divide(operand(o.Operand1), operand(o.Operand2)); break;
        case op::Pow: v = script_ops::Power(operand(o.Operand1), operand(o.Operand2)); break;
        case op::Percent: v = script_ops::Percent(operand(o.Operand1), operand(o.Operand2)); break;
        case op::And: v = script_ops::And(operand(o.Operand1), operand(o.Operand2)); break;
        case op::Or: v = script_ops::Or(operand(o.Operand1), operand(o.Operand2)); break;
        case op::Xor: v = script_ops::Xor(operand(o.Operand1), operand(o.Operand2)); break;

        case op::CallGeneral:
        case op::CallAccounting:
        case op::CallSpreadsheet: {
            const int n = std::min<int>(o.ArgCount, kMaxCallArgs);
            EvalArgs(o, f, n, false);
            const TBuiltinTable& table = o.OpCode == op::CallGeneral      ? GeneralBuiltins()
                                         : o.OpCode == op::CallAccounting ? AccountingBuiltins()
                                                                          : SpreadsheetBuiltins();
            const TBuiltin fn = table.Get(o.Index);
            if (!fn)
                throw EScriptError(QStringLiteral("Function %1 is not available").arg(o.Text.isEmpty() ? QString::number(o.Index) : o.Text));
            TCall call{*this, f.argv.data(), n};
            v = fn(call);
            break;
        }

        case op::CallProc: {
            if (!Procs) throw EScriptError(QStringLiteral("No procedures are available"));
            const int n = std::min<int>(o.ArgCount, kMaxCallArgs);
            EvalArgs(o, f, n, false);
            const TProcedures& proc = Procs->Item(o.Index);
            ProcArgCount = o.ArgCount;
            for (int k = 1; k <= proc.ParamCount; ++k) {
                const QString name = proc.ParamName(k);
                if (name.isEmpty()) continue;
                Vars->SetValue(name, k <= n ? f.argv[static_cast<std::size_t>(k - 1)] : Value(0), 0, proc.Name);
            }
            // The body is copied: a procedure redefined while it runs keeps running its old code.
            const TOperList body = proc.Code;
            RunFrame(body, proc.OpCount, v, depth_);
            ProcArgCount = 0;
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

        case op::Copy: v = operand(o.Operand1); break;

        case op::Assign: {
            Value a = operand(o.Operand2);
            if (target.set) {
                if (Arrays) Arrays->SetItem(target.array, target.row, target.col, a);
                target.set = false;
            } else if (o.Index == 1) {
                Vars->PutValue(o.Operand1.VarIndex, a);
            }
            f.current = std::move(a);
            ++i;
            continue;
        }

        case op::Replace: {
            const Value a = operand(o.Operand2);
            if (!Fields)
                throw EScriptError(QStringLiteral("No table is open for the field ") + o.Operand1.Alias + "." +
                                   o.Operand1.Field);
            Fields->WriteField(*this, o.Operand1.Alias, o.Operand1.Field, a);
            ++i;
            continue;
        }

        case op::Return: result = operand(o.Operand2); return;

        case op::If:
        case op::Case:
        case op::DoWhile:
            i = script_ops::IsTrue(operand(o.Operand2)) ? i + 1 : o.Target;
            continue;

        case op::EndFor:
            fromEndFor = true;
            i = o.Target;
            continue;
        case op::Else:
        case op::EndDo:
        case op::Loop:
        case op::Exit:
        case op::GoTo: i = o.Target; continue;

        case op::LabelFor:
            if (!fromEndFor) {
                // Entered from the loop's start statement: the FOR it heads starts afresh.
                for (int j = i + 1; j <= high && j < code.size(); ++j)
                    if (ops[j].OpCode == op::For) {
                        f.passes[static_cast<std::size_t>(j)] = 0;
                        break;
                    }
            }
            fromEndFor = false;
            ++i;
            continue;

        case op::EndIf:
        case op::DoCase:
        case op::EndCase:
        case op::Label:
        case op::LabelWhile: ++i; continue;

        case op::For: {
            const Value bound = operand(o.Operand1);
            const Value step = operand(o.Operand2);
            Value var = Vars->GetValue(o.Index);
            int& passes = f.passes[static_cast<std::size_t>(i)];
            if (passes > 0) var = script_ops::Add(var, step);
            Vars->PutValue(o.Index, var);
            ++passes;
            const bool up = script_ops::Compare(step, Value(0)) > 0;
            const bool done = up ? script_ops::Compare(var, bound) > 0 : script_ops::Compare(var, bound) < 0;
            if (done) {
                passes = 0;
                i = o.Target;
            } else {
                ++i;
            }
            continue;
        }

        default:
            // An empty operation (the one closing a procedure body) compares two empty operands.
            if (o.OpCode == 0) v = Value(script_ops::Equal(operand(o.Operand1), operand(o.Operand2)));
            else {
                ++i;
                continue;
            }
        }
        f.results[static_cast<std::size_t>(i)] = v;
        f.current = std::move(v);
        ++i;
        if (DM && DM->ErrorMark) {
            ErrorFlag = true;
            break;
        }
    }
    result = f.current;
}
