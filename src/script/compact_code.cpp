// The compact form of compiled code, and the loop that runs it.
//
// The operation list (TOperList) is the stored form of scripts: operands are described by kind and index and
// are looked up on every use. Before a list is run, the interpreter translates it once into flat instructions
// whose operands are the addresses of their values: constants of the instruction list, results of operations
// (one place per operation, as the frames of RunFrame have) and variables of the variable table. The
// translation is kept per analyzer, list and nesting depth, so the places of results belong to one run at a
// time. It also
//   - joins an arithmetic or comparison operation with the assignment or condition that takes its result;
//   - runs a chain of + - * / operations, each taking the value of the one before, as one instruction that
//     keeps the value in a register while every operand is a float;
//   - joins ENDFOR with the FOR test it goes back to;
//   - computes floats without the general value rules, as RunFrame does.
// A list is translated on its second run, or on its first when it loops.
// The run keeps what RunFrame does: the same values, the same result, the same errors at the same places, the
// same count of operations for the step limit and the cancel hook (each instruction knows how many operations
// it stands for, and near a check point it steps through them one by one as RunFrame would), and the data
// module's error mark stopping the run after the same operation.
//
// Lists with operations the compact form leaves out (procedure calls, arrays, table fields, REPLACE, jumps
// outside the list) run in RunFrame.
#include "script/analyzer.h"

#include "script/builtins.h"
#include "script/lent_module.h"
#include "script/value_ops.h"

#include <array>
#include <deque>
#include <limits>
#include <unordered_map>

namespace {

// Instruction kinds. The kinds from kAddT on are fast forms of kBin / kBinA / kBinBr for one operator.
enum Kind : std::uint8_t {
    kEnd,       // past the last operation: the run ends
    kNop,       // an operation that only counts (ENDIF, labels, ...)
    kCopy,      // d = a
    kAssign,    // variable v = b
    kCall,      // d = built-in(args)
    kCond,      // IF / CASE / DO WHILE on b: on to the next instruction when it holds, else to target
    kJump,      // to target
    kReturn,    // the run's result is b
    kFor,       // the FOR test: variable v from bound a by step b; target when done
    kForLoop,   // ENDFOR joined with the FOR test at instruction target
    kLabelFor,  // head of a FOR entered from before it: the FOR at target starts afresh (target -1: none)
    kBin,       // d = a op b
    kBinA,      // d = a op b, then variable v = d
    kBinBr,     // d = a op b, then a condition on d
    kAddT, kSubT, kMulT, kDivT,
    kAddA, kSubA, kMulA, kDivA,
    kEqBr, kLtBr, kGtBr, kLeBr, kGeBr, kNeBr,
    kEqT, kLtT, kGtT, kLeT, kGeT, kNeT,
    kAndT, kOrT, kAndBr, kOrBr,
    kChain,   // + - * / operations each taking the value of the one before: d = the last one's value
    kChainA,  // the same, then variable v = d
    kKinds
};

bool IsComparison(int code) { return code >= op::Eq && code <= op::Ne; }
bool IsArithmetic(int code) { return code >= op::Plus && code <= op::Div; }

// Operations of one chain at most.
constexpr int kMaxChain = 16;

}  // namespace

struct TCompactCode {
    struct Ins {
        std::uint8_t kind = kNop;
        std::uint8_t op = 0;         // the operation code of the (first) operation
        std::uint8_t steps = 1;      // operations it stands for
        std::uint8_t unchecked = 0;  // bit k: operation k is counted without a check (ENDFOR's pass over its head)
        bool joined = false;         // a value operation, then an assignment or condition with a step of its own
        int target = -1;
        int passes = 0;  // FOR: passes made
        int argFirst = 0, argCount = 0;
        int origin = 0;  // index of the (first) operation in the list
        Value* d = nullptr;
        const Value* a = nullptr;
        const Value* b = nullptr;
        Value* v = nullptr;
        int aVar = -1, bVar = -1, vVar = -1;
        const TBuiltinEntry* fn = nullptr;  // the built-in called (kCall)
        const TOperInfo* source = nullptr;
    };
    std::vector<Ins> ins;
    std::vector<Value> results;  // one place per operation
    std::deque<Value> constants;
    std::vector<const Value*> args;
    std::vector<int> argVars;
    // The operations of chains (kChain, kChainA), in order. From the second on, one operand is the value of
    // the operation before (left: on the left); a and b are the places of both operands, for the
    // operation-by-operation path.
    struct Sub {
        std::uint8_t op = 0;
        bool left = false;
        const Value* a = nullptr;
        const Value* b = nullptr;
        Value* d = nullptr;
        int aVar = -1, bVar = -1;
    };
    std::vector<Sub> subs;
    std::array<Value, kMaxCallArgs> argv;
    int maxVar = -1;
    // The variable table the addresses were taken from.
    const TVars* vars = nullptr;
    const void* storage = nullptr;

    bool Bind(TVars& table) {
        if (maxVar >= table.Count()) return false;
        for (Ins& i : ins) {
            if (i.aVar >= 0) i.a = table.Slot(i.aVar);
            if (i.bVar >= 0) i.b = table.Slot(i.bVar);
            if (i.vVar >= 0) i.v = table.Slot(i.vVar);
        }
        for (std::size_t k = 0; k < args.size(); ++k)
            if (argVars[k] >= 0) args[k] = table.Slot(argVars[k]);
        for (Sub& u : subs) {
            if (u.aVar >= 0) u.a = table.Slot(u.aVar);
            if (u.bVar >= 0) u.b = table.Slot(u.bVar);
        }
        vars = &table;
        storage = table.Storage();
        return true;
    }
};

namespace {

using Code = TCompactCode;

// Translates operations 0..last; null when the list has an operation the compact form leaves to RunFrame.
std::unique_ptr<Code> Translate(const TOperList& list, int last, int varCount) {
    auto c = std::make_unique<Code>();
    const int n = last + 1;
    const TOperInfo* ops = list.constData();
    c->results.resize(static_cast<std::size_t>(n));

    // Operands: a result of this list, a variable of the table, or a constant.
    bool ok = true;
    auto operand = [&](const TOperand& o, const Value*& ptr, int& var) {
        switch (o.Kind) {
        case op::ResultRef:
            if (o.OpNo < 1 || o.OpNo > n) ok = false;
            else ptr = &c->results[static_cast<std::size_t>(o.OpNo - 1)];
            break;
        case op::Variable:
            if (o.VarIndex < 0 || o.VarIndex >= varCount) ok = false;
            var = o.VarIndex;
            c->maxVar = std::max(c->maxVar, var);
            break;
        case op::Field: ok = false; break;
        default: ptr = &c->constants.emplace_back(o.Value); break;
        }
    };
    auto validTarget = [&](int t) { return t >= 0 && t <= n; };

    // Operations a jump lands on: they start an instruction of their own.
    std::vector<char> landing(static_cast<std::size_t>(n) + 1, 0);
    for (int i = 0; i < n; ++i) {
        const TOperInfo& o = ops[i];
        switch (o.OpCode) {
        case op::If:
        case op::Case:
        case op::DoWhile:
        case op::Else:
        case op::EndDo:
        case op::Exit:
        case op::GoTo:
        case op::For:
        case op::EndFor:
        case op::Loop:
            if (!validTarget(o.Target)) return nullptr;
            landing[static_cast<std::size_t>(o.Target)] = 1;
            // ENDFOR and LOOP go on past the head label of a FOR
            if (o.Target < n) landing[static_cast<std::size_t>(o.Target) + 1] = 1;
            break;
        default: break;
        }
    }
    // Results read: a value operation is joined with the next operation only when that one alone reads it.
    std::vector<int> reads(static_cast<std::size_t>(n), 0);
    std::vector<int> reader(static_cast<std::size_t>(n), -1);
    for (int i = 0; i < n; ++i) {
        auto countRead = [&](const TOperand& o) {
            if (o.Kind != op::ResultRef || o.OpNo < 1 || o.OpNo > n) return;
            ++reads[static_cast<std::size_t>(o.OpNo - 1)];
            reader[static_cast<std::size_t>(o.OpNo - 1)] = i;
        };
        countRead(ops[i].Operand1);
        countRead(ops[i].Operand2);
        for (const TOperand& a : ops[i].Args) countRead(a);
    }
    // The last operation of the tree that starts at operation i: + - * / operations in a row, none a landing,
    // each one's value read once, by a later one of them. i itself when no tree of two or more starts there.
    // The last operation of the chain that starts at operation i: + - * / operations in a row, none a landing,
    // each taking the value of the one before it (read by nothing else) as one operand; i itself when no chain
    // of two or more starts there.
    auto chainEnd = [&](int i) {
        if (!IsArithmetic(ops[i].OpCode)) return i;
        auto readsResult = [](const TOperand& t, int k) { return t.Kind == op::ResultRef && t.OpNo == k + 1; };
        int j = i;
        while (j + 1 < n && j + 1 - i < kMaxChain - 1 && IsArithmetic(ops[j + 1].OpCode) &&
               !landing[static_cast<std::size_t>(j) + 1] && reads[static_cast<std::size_t>(j)] == 1 &&
               readsResult(ops[j + 1].Operand1, j) != readsResult(ops[j + 1].Operand2, j))
            ++j;
        return j;
    };

    std::vector<int> pcOf(static_cast<std::size_t>(n) + 1, -1);
    std::vector<int> jumpOps;  // instruction indices whose target is still an operation index
    for (int i = 0; i < n; ++i) {
        const TOperInfo& o = ops[i];
        Code::Ins x;
        x.op = o.OpCode;
        x.origin = i;
        x.source = &o;
        pcOf[static_cast<std::size_t>(i)] = static_cast<int>(c->ins.size());
        if (int end = chainEnd(i); end > i) {
            x.kind = kChain;
            x.argFirst = static_cast<int>(c->subs.size());
            x.argCount = end - i + 1;
            x.steps = static_cast<std::uint8_t>(x.argCount);
            for (int k = i; k <= end; ++k) {
                const TOperInfo& t = ops[k];
                Code::Sub u;
                u.op = t.OpCode;
                operand(t.Operand1, u.a, u.aVar);
                operand(t.Operand2, u.b, u.bVar);
                u.left = k > i && t.Operand1.Kind == op::ResultRef && t.Operand1.OpNo == k;
                u.d = &c->results[static_cast<std::size_t>(k)];
                c->subs.push_back(u);
            }
            x.d = &c->results[static_cast<std::size_t>(end)];
            const TOperInfo* next = end + 1 < n ? &ops[end + 1] : nullptr;
            if (next && !landing[static_cast<std::size_t>(end) + 1] && reads[static_cast<std::size_t>(end)] == 1 &&
                next->OpCode == op::Assign && next->Index == 1 && next->Operand1.Kind == op::Variable &&
                next->Operand2.Kind == op::ResultRef && next->Operand2.OpNo == end + 1) {
                const Value* unused = nullptr;
                operand(next->Operand1, unused, x.vVar);
                x.kind = kChainA;
                ++x.steps;
                ++end;
            }
            if (!ok) return nullptr;
            c->ins.push_back(x);
            i = end;
            continue;
        }
        switch (o.OpCode) {
        case op::Eq: case op::Lt: case op::Gt: case op::Le: case op::Ge: case op::Ne:
        case op::Plus: case op::Minus: case op::Mul: case op::Div: case op::Pow: case op::Percent:
        case op::And: case op::Or: case op::Xor: {
            operand(o.Operand1, x.a, x.aVar);
            operand(o.Operand2, x.b, x.bVar);
            x.d = &c->results[static_cast<std::size_t>(i)];
            x.kind = kBin;
            const bool alone = i + 1 < n && !landing[static_cast<std::size_t>(i) + 1] &&
                               reads[static_cast<std::size_t>(i)] == 1;
            const TOperInfo* next = i + 1 < n ? &ops[i + 1] : nullptr;
            auto readsMe = [&](const TOperand& t) { return t.Kind == op::ResultRef && t.OpNo == i + 1; };
            if (alone && next->OpCode == op::Assign && next->Index == 1 && next->Operand1.Kind == op::Variable &&
                readsMe(next->Operand2)) {
                const Value* unused = nullptr;
                operand(next->Operand1, unused, x.vVar);
                x.kind = kBinA;
                x.joined = true;
                x.steps = 2;
                switch (o.OpCode) {
                case op::Plus: x.kind = kAddA; break;
                case op::Minus: x.kind = kSubA; break;
                case op::Mul: x.kind = kMulA; break;
                case op::Div: x.kind = kDivA; break;
                default: break;
                }
                ++i;
            } else if (alone && (next->OpCode == op::If || next->OpCode == op::Case || next->OpCode == op::DoWhile) &&
                       readsMe(next->Operand2)) {
                x.kind = kBinBr;
                x.joined = true;
                x.steps = 2;
                x.target = next->Target;
                if (IsComparison(o.OpCode)) x.kind = static_cast<std::uint8_t>(kEqBr + o.OpCode);
                if (o.OpCode == op::And) x.kind = kAndBr;
                if (o.OpCode == op::Or) x.kind = kOrBr;
                jumpOps.push_back(static_cast<int>(c->ins.size()));
                ++i;
            } else {
                switch (o.OpCode) {
                case op::Plus: x.kind = kAddT; break;
                case op::Minus: x.kind = kSubT; break;
                case op::Mul: x.kind = kMulT; break;
                case op::Div: x.kind = kDivT; break;
                case op::And: x.kind = kAndT; break;
                case op::Or: x.kind = kOrT; break;
                default:
                    if (IsComparison(o.OpCode)) x.kind = static_cast<std::uint8_t>(kEqT + o.OpCode);
                    break;
                }
            }
            break;
        }
        case op::CallGeneral:
        case op::CallAccounting:
        case op::CallSpreadsheet: {
            x.kind = kCall;
            const int count = std::min<int>(o.ArgCount, kMaxCallArgs);
            if (count > o.Args.size()) return nullptr;
            x.argFirst = static_cast<int>(c->args.size());
            x.argCount = count;
            for (int k = 0; k < count; ++k) {
                const Value* p = nullptr;
                int var = -1;
                operand(o.Args.at(k), p, var);
                c->args.push_back(p);
                c->argVars.push_back(var);
            }
            const TBuiltinTable& table = o.OpCode == op::CallGeneral      ? GeneralBuiltins()
                                         : o.OpCode == op::CallAccounting ? AccountingBuiltins()
                                                                          : SpreadsheetBuiltins();
            x.fn = table.Entry(o.Index);
            x.d = &c->results[static_cast<std::size_t>(i)];
            break;
        }
        case op::Copy:
            x.kind = kCopy;
            operand(o.Operand1, x.a, x.aVar);
            x.d = &c->results[static_cast<std::size_t>(i)];
            break;
        case op::Assign:
            if (o.Index != 1 || o.Operand1.Kind != op::Variable) return nullptr;
            x.kind = kAssign;
            {
                const Value* unused = nullptr;
                operand(o.Operand1, unused, x.vVar);
            }
            operand(o.Operand2, x.b, x.bVar);
            break;
        case op::Return:
            x.kind = kReturn;
            operand(o.Operand2, x.b, x.bVar);
            break;
        case op::If:
        case op::Case:
        case op::DoWhile:
            x.kind = kCond;
            operand(o.Operand2, x.b, x.bVar);
            x.target = o.Target;
            jumpOps.push_back(static_cast<int>(c->ins.size()));
            break;
        case op::For:
            x.kind = kFor;
            operand(o.Operand1, x.a, x.aVar);
            operand(o.Operand2, x.b, x.bVar);
            if (o.Index < 0 || o.Index >= varCount) return nullptr;
            x.vVar = o.Index;
            c->maxVar = std::max(c->maxVar, o.Index);
            x.target = o.Target;
            jumpOps.push_back(static_cast<int>(c->ins.size()));
            break;
        case op::EndFor: {
            // Back to the FOR's head label, which it passes at once (counted without a check); a head
            // followed by the FOR test itself makes one instruction with the test.
            const int head = o.Target;
            if (head >= n || ops[head].OpCode != op::LabelFor) return nullptr;
            x.steps = 2;
            x.unchecked = 0b10;
            x.target = head + 1;
            x.kind = kJump;
            if (head + 1 < n && ops[head + 1].OpCode == op::For) {
                x.kind = kForLoop;
                x.steps = 3;
            }
            jumpOps.push_back(static_cast<int>(c->ins.size()));
            break;
        }
        case op::Loop: {
            // To the head of the loop: a FOR's head is passed (counted) without starting the FOR afresh.
            x.kind = kJump;
            x.target = o.Target;
            if (o.Target < n && ops[o.Target].OpCode == op::LabelFor) {
                x.steps = 2;
                x.target = o.Target + 1;
            }
            jumpOps.push_back(static_cast<int>(c->ins.size()));
            break;
        }
        case op::Else:
        case op::EndDo:
        case op::Exit:
        case op::GoTo:
            x.kind = kJump;
            x.target = o.Target;
            jumpOps.push_back(static_cast<int>(c->ins.size()));
            break;
        case op::LabelFor:
            x.kind = kLabelFor;
            x.target = -1;
            for (int j = i + 1; j < n; ++j)
                if (ops[j].OpCode == op::For) {
                    x.target = j;  // an operation index until the jumps are resolved
                    break;
                }
            break;
        case op::CallProc:
        case op::ArrayDecl:
        case op::ArrayItem:
        case op::Replace: return nullptr;
        default: x.kind = kNop; break;  // ENDIF, DO CASE, ENDCASE, labels, procedure headers, the rest
        }
        if (!ok) return nullptr;
        c->ins.push_back(x);
    }
    pcOf[static_cast<std::size_t>(n)] = static_cast<int>(c->ins.size());
    Code::Ins end;
    end.kind = kEnd;
    end.steps = 0;
    end.origin = n;
    c->ins.push_back(end);

    for (const int p : jumpOps) {
        Code::Ins& x = c->ins[static_cast<std::size_t>(p)];
        const int to = pcOf[static_cast<std::size_t>(x.target)];
        if (to < 0) return nullptr;  // lands inside a joined instruction
        x.target = to;
    }
    for (Code::Ins& x : c->ins)
        if (x.kind == kLabelFor && x.target >= 0) x.target = pcOf[static_cast<std::size_t>(x.target)];
    return c;
}

}  // namespace

// ---------------------------------------------------------------------------------------------- the cache

struct TLexicalAnalyzer::TCompactCache {
    struct Key {
        const TOperInfo* data;
        qsizetype size;
        int high;
        int depth;
        bool operator==(const Key&) const = default;
    };
    struct Hash {
        std::size_t operator()(const Key& k) const {
            return std::hash<const void*>()(k.data) ^ (static_cast<std::size_t>(k.size) * 31u) ^
                   (static_cast<std::size_t>(k.high) << 8) ^ (static_cast<std::size_t>(k.depth) << 20);
        }
    };
    struct Entry {
        Key key;
        TOperList keep;  // the list: held so its data (the key) is not reused by another list while cached
        bool translated = false;
        bool ranOnce = false;
        std::unique_ptr<TCompactCode> code;  // null: the list runs in RunFrame
    };
    // Lists kept; past this many the cache starts afresh (only between outermost runs).
    static constexpr std::size_t kCapacity = 1024;
    std::unordered_map<Key, Entry, Hash> map;
    std::vector<Entry*> last;  // the entry run last at each depth
};

void TLexicalAnalyzer::CompactCacheDeleter::operator()(TCompactCache* c) const { delete c; }

struct TLexicalAnalyzer::TCompactRun {
    std::int64_t checkAt = 0;
    std::int64_t fastLimit = 0;  // below it an instruction counts its operations at once
    bool markPending = false;    // the error mark was seen at a step check: stop after the next value
    const Value* current = nullptr;
    Value* result = nullptr;
};

bool TLexicalAnalyzer::RunCompact(const TOperList& list, int high, Value& result, int depth) {
    if (!CompactCode || !Vars || LentErrorMarked(*this)) return false;
    if (!compact_) compact_.reset(new TCompactCache);
    TCompactCache& cache = *compact_;
    const int last = std::min(high, static_cast<int>(list.size()) - 1);
    const TCompactCache::Key key{list.constData(), list.size(), last, depth};
    const std::size_t d = static_cast<std::size_t>(depth);
    TCompactCache::Entry* e = d < cache.last.size() ? cache.last[d] : nullptr;
    if (!e || !(e->key == key)) {
        auto it = cache.map.find(key);
        if (it == cache.map.end()) {
            if (cache.map.size() >= TCompactCache::kCapacity) {
                if (depth_ != 1) return false;  // runs further out still use their translations
                cache.map.clear();
                cache.last.clear();
            }
            it = cache.map.emplace(key, TCompactCache::Entry{key, list, false, false, nullptr}).first;
        }
        e = &it->second;
        if (cache.last.size() <= d) cache.last.resize(d + 1, nullptr);
        cache.last[d] = e;
    }
    if (!e->translated) {
        // A list is translated on its second run, or on its first when it loops: a list run once and thrown
        // away (a report column, say) costs no translation.
        bool loops = false;
        for (int i = 0; i <= last && !loops; ++i) {
            const std::uint8_t code = list[i].OpCode;
            loops = code == op::EndFor || code == op::EndDo || code == op::Loop;
        }
        if (!loops && !e->ranOnce) {
            e->ranOnce = true;
            return false;
        }
        e->translated = true;
        e->code = Translate(list, last, Vars->Count());
    }
    TCompactCode* c = e->code.get();
    if (!c) return false;
    if ((c->vars != Vars || c->storage != Vars->Storage() || c->maxVar >= Vars->Count()) && !c->Bind(*Vars))
        return false;
    ExecuteCompact(*c, result);
    return true;
}

// ---------------------------------------------------------------------------------------------- running

namespace {

[[noreturn]] void Unavailable(const TOperInfo& o) {
    throw EScriptError(QStringLiteral("Function %1 is not available")
                           .arg(o.Text.isEmpty() ? QString::number(o.Index) : o.Text));
}

inline bool Holds(const Value& c) { return c.Kind() == ValueKind::Logical ? c.RawLogical() : script_ops::IsTrue(c); }

// The FOR test of instruction f: the variable stepped (after the first pass), then compared with the bound.
// Returns whether the loop is done.
// The FOR test of instruction f (bound a, step b, variable v); whether the loop is done.
[[gnu::always_inline]] inline bool ForTest(TCompactCode::Ins& f) {
    return script_ops::ForStep(*f.a, *f.b, *f.v, f.passes);
}

}  // namespace

// One instruction with its operations counted one by one, as RunFrame counts them; used near a check point of
// the step count and for the rarer kinds. Returns the next instruction, or -1 when the run ends (result set).
int TLexicalAnalyzer::SlowInstruction(TCompactCode& c, int pc, TCompactRun& st) {
    TCompactCode::Ins& x = c.ins[static_cast<std::size_t>(pc)];
    auto step = [&](int k) {
        ++steps_;
        if (x.unchecked & (1u << k)) return;
        if (steps_ >= st.checkAt) {
            CheckSteps();
            st.checkAt = NextStepCheck();
            if (LentErrorMarked(*this)) st.markPending = true;
        }
        st.fastLimit = st.markPending ? std::numeric_limits<std::int64_t>::min() : st.checkAt;
    };
    // After an operation that has a value: the error mark seen at a step check stops the run here.
    auto valueMade = [&](const Value* v) {
        st.current = v;
        if (st.markPending) {
            ErrorFlag = true;
            *st.result = *v;
            return true;
        }
        return false;
    };
    if (x.kind == kChain || x.kind == kChainA) {
        const TCompactCode::Sub* u = c.subs.data() + x.argFirst;
        for (int k = 0; k < x.argCount; ++k) {
            step(k);
            script_ops::Apply(u[k].op, *u[k].a, *u[k].b, *u[k].d);
            if (valueMade(u[k].d)) return -1;
        }
        if (x.kind == kChainA) {
            step(x.argCount);
            *x.v = *x.d;
            st.current = x.v;
        }
        return pc + 1;
    }
    if (x.joined) {
        step(0);
        script_ops::Apply(x.op, *x.a, *x.b, *x.d);
        if (valueMade(x.d)) return -1;
        step(1);
        if (x.kind == kBinA || (x.kind >= kAddA && x.kind <= kDivA)) {
            *x.v = *x.d;
            st.current = x.v;
            return pc + 1;
        }
        return Holds(*x.d) ? pc + 1 : x.target;
    }
    for (int k = 0; k < x.steps; ++k) step(k);
    switch (x.kind) {
    case kEnd: *st.result = st.current ? *st.current : Value(); return -1;
    case kNop: return pc + 1;
    case kCopy:
        *x.d = *x.a;
        return valueMade(x.d) ? -1 : pc + 1;
    case kAssign:
        *x.v = *x.b;
        st.current = x.v;
        return pc + 1;
    case kCall: {
        for (int k = 0; k < x.argCount; ++k)
            c.argv[static_cast<std::size_t>(k)] = *c.args[static_cast<std::size_t>(x.argFirst + k)];
        if (!x.fn) Unavailable(*x.source);
        TCall call{*this, c.argv.data(), x.argCount};
        *x.d = CallBuiltin(*x.fn, call);
        // A built-in may add variables (their places move) or take the next check point along.
        if ((c.vars != Vars || c.storage != Vars->Storage()) && !c.Bind(*Vars))
            throw std::out_of_range("List index out of bounds");
        st.current = x.d;
        if (LentErrorMarked(*this)) {
            ErrorFlag = true;
            *st.result = *x.d;
            return -1;
        }
        if (st.markPending) {
            st.markPending = false;
            st.fastLimit = st.checkAt;
        }
        return pc + 1;
    }
    case kCond: return Holds(*x.b) ? pc + 1 : x.target;
    case kJump: return x.target;
    case kReturn: *st.result = *x.b; return -1;
    case kFor: return ForTest(x) ? x.target : pc + 1;
    case kForLoop: {
        TCompactCode::Ins& f = c.ins[static_cast<std::size_t>(x.target)];
        return ForTest(f) ? f.target : x.target + 1;
    }
    case kLabelFor:
        if (x.target >= 0) c.ins[static_cast<std::size_t>(x.target)].passes = 0;
        return pc + 1;
    default:
        script_ops::Apply(x.op, *x.a, *x.b, *x.d);
        return valueMade(x.d) ? -1 : pc + 1;
    }
}

void TLexicalAnalyzer::ExecuteCompact(TCompactCode& c, Value& result) {
    TCompactRun st;
    st.result = &result;
    st.checkAt = NextStepCheck();
    st.fastLimit = st.checkAt;
    // The count of operations is kept here and put back in steps_ whenever code outside this loop may read or
    // count on (outside: steps_ is the count).
    std::int64_t steps = steps_;
    bool outside = false;
    std::int64_t fastLimit = st.fastLimit;
    const Value* current = nullptr;
    TCompactCode::Ins* const base = c.ins.data();
    TCompactCode::Ins* x = base;

    static const void* const labels[kKinds] = {
        &&L_end, &&L_nop, &&L_copy, &&L_assign, &&L_call, &&L_cond, &&L_jump, &&L_return, &&L_for, &&L_forloop,
        &&L_labelfor, &&L_bin, &&L_bina, &&L_binbr,
        &&L_addt, &&L_subt, &&L_mult, &&L_divt,
        &&L_adda, &&L_suba, &&L_mula, &&L_diva,
        &&L_eqbr, &&L_ltbr, &&L_gtbr, &&L_lebr, &&L_gebr, &&L_nebr,
        &&L_eqt, &&L_ltt, &&L_gtt, &&L_let, &&L_get, &&L_net,
        &&L_andt, &&L_ort, &&L_andbr, &&L_orbr,
        &&L_chain, &&L_chaina,
    };
#define DISPATCH() goto *labels[x->kind]
// The instruction's operations are counted at once unless a check point is near.
#define COUNT(n)                                                   \
    if (__builtin_expect(steps + (n) >= fastLimit, 0)) goto L_slow; \
    steps += (n)
#define FLOATS(p, q) ((p)->Kind() == ValueKind::Float && (q)->Kind() == ValueKind::Float)

    try {
        DISPATCH();

    L_slow: {
        st.fastLimit = fastLimit;
        st.current = current;
        steps_ = steps;
        outside = true;
        const int next = SlowInstruction(c, static_cast<int>(x - base), st);
        outside = false;
        steps = steps_;
        fastLimit = st.fastLimit;
        current = st.current;
        if (next < 0) {
            steps_ = steps;
            return;
        }
        x = base + next;
        DISPATCH();
    }
    L_end:
        steps_ = steps;
        if (current) result = *current;
        else result = Value();
        return;
    L_return:
        COUNT(1);
        steps_ = steps;
        result = *x->b;
        return;
    L_nop:
        COUNT(1);
        ++x;
        DISPATCH();
    L_copy:
        COUNT(1);
        *x->d = *x->a;
        current = x->d;
        ++x;
        DISPATCH();
    L_assign:
        COUNT(1);
        *x->v = *x->b;
        current = x->v;
        ++x;
        DISPATCH();
    L_call: {
        COUNT(1);
        const Value* const* args = c.args.data() + x->argFirst;
        for (int k = 0; k < x->argCount; ++k) c.argv[static_cast<std::size_t>(k)] = *args[k];
        if (!x->fn) Unavailable(*x->source);
        TCall call{*this, c.argv.data(), x->argCount};
        steps_ = steps;
        outside = true;
        *x->d = CallBuiltin(*x->fn, call);
        outside = false;
        steps = steps_;
        // A built-in may add variables (their places move).
        if ((c.vars != Vars || c.storage != Vars->Storage()) && !c.Bind(*Vars))
            throw std::out_of_range("List index out of bounds");
        current = x->d;
        if (LentErrorMarked(*this)) {
            ErrorFlag = true;
            result = *x->d;
            return;
        }
        ++x;
        DISPATCH();
    }
    L_cond:
        COUNT(1);
        x = Holds(*x->b) ? x + 1 : base + x->target;
        DISPATCH();
    L_jump:
        COUNT(x->steps);
        x = base + x->target;
        DISPATCH();
    L_for:
        COUNT(1);
        x = ForTest(*x) ? base + x->target : x + 1;
        DISPATCH();
    L_forloop: {
        COUNT(3);
        TCompactCode::Ins& f = base[x->target];
        x = ForTest(f) ? base + f.target : &f + 1;
        DISPATCH();
    }
    L_labelfor:
        COUNT(1);
        if (x->target >= 0) base[x->target].passes = 0;
        ++x;
        DISPATCH();
    L_bin:
        COUNT(1);
        script_ops::Apply(x->op, *x->a, *x->b, *x->d);
        current = x->d;
        ++x;
        DISPATCH();
    L_bina:
        COUNT(2);
        script_ops::Apply(x->op, *x->a, *x->b, *x->d);
        *x->v = *x->d;
        current = x->v;
        ++x;
        DISPATCH();
    L_binbr:
        COUNT(2);
        script_ops::Apply(x->op, *x->a, *x->b, *x->d);
        current = x->d;
        x = Holds(*x->d) ? x + 1 : base + x->target;
        DISPATCH();

#define ARITH_T(label, code, sign)                                   \
    label:                                                           \
        COUNT(1);                                                    \
        if (FLOATS(x->a, x->b)) x->d->SetFloat(x->a->RawFloat() sign x->b->RawFloat()); \
        else script_ops::Apply(code, *x->a, *x->b, *x->d);                 \
        current = x->d;                                              \
        ++x;                                                         \
        DISPATCH();
#define ARITH_A(label, code, sign)                                   \
    label:                                                           \
        COUNT(2);                                                    \
        if (FLOATS(x->a, x->b)) x->v->SetFloat(x->a->RawFloat() sign x->b->RawFloat()); \
        else {                                                       \
            script_ops::Apply(code, *x->a, *x->b, *x->d);                  \
            *x->v = *x->d;                                           \
        }                                                            \
        current = x->v;                                              \
        ++x;                                                         \
        DISPATCH();
        ARITH_T(L_addt, op::Plus, +)
        ARITH_T(L_subt, op::Minus, -)
        ARITH_T(L_mult, op::Mul, *)
    L_divt:
        COUNT(1);
        if (FLOATS(x->a, x->b) && x->b->RawFloat() != 0) x->d->SetFloat(x->a->RawFloat() / x->b->RawFloat());
        else script_ops::Apply(op::Div, *x->a, *x->b, *x->d);
        current = x->d;
        ++x;
        DISPATCH();
        ARITH_A(L_adda, op::Plus, +)
        ARITH_A(L_suba, op::Minus, -)
        ARITH_A(L_mula, op::Mul, *)
    L_diva:
        COUNT(2);
        if (FLOATS(x->a, x->b) && x->b->RawFloat() != 0) x->v->SetFloat(x->a->RawFloat() / x->b->RawFloat());
        else {
            script_ops::Apply(op::Div, *x->a, *x->b, *x->d);
            *x->v = *x->d;
        }
        current = x->v;
        ++x;
        DISPATCH();

#define COMPARE(label, test, n, branch)                                                 \
    label: {                                                                            \
        COUNT(n);                                                                       \
        bool r;                                                                         \
        if (FLOATS(x->a, x->b)) {                                                       \
            const double p = x->a->RawFloat(), q = x->b->RawFloat();                    \
            const int cmp = p < q ? -1 : (p > q ? 1 : 0);                               \
            r = cmp test 0;                                                             \
        } else {                                                                        \
            r = script_ops::Compare(*x->a, *x->b) test 0;                               \
        }                                                                               \
        x->d->SetLogical(r);                                                            \
        current = x->d;                                                                 \
        if (branch) x = r ? x + 1 : base + x->target;                                   \
        else ++x;                                                                       \
        DISPATCH();                                                                     \
    }
        COMPARE(L_eqbr, ==, 2, true)
        COMPARE(L_ltbr, <, 2, true)
        COMPARE(L_gtbr, >, 2, true)
        COMPARE(L_lebr, <=, 2, true)
        COMPARE(L_gebr, >=, 2, true)
        COMPARE(L_nebr, !=, 2, true)
        COMPARE(L_eqt, ==, 1, false)
        COMPARE(L_ltt, <, 1, false)
        COMPARE(L_gtt, >, 1, false)
        COMPARE(L_let, <=, 1, false)
        COMPARE(L_get, >=, 1, false)
        COMPARE(L_net, !=, 1, false)

#define LOGIC(label, code, test, n, branch)                                             \
    label: {                                                                            \
        COUNT(n);                                                                       \
        bool r;                                                                         \
        if (x->a->Kind() == ValueKind::Logical && x->b->Kind() == ValueKind::Logical) { \
            r = x->a->RawLogical() test x->b->RawLogical();                             \
            x->d->SetLogical(r);                                                        \
        } else {                                                                        \
            script_ops::Apply(code, *x->a, *x->b, *x->d);                                     \
            r = branch ? Holds(*x->d) : false;                                          \
        }                                                                               \
        current = x->d;                                                                 \
        if (branch) x = r ? x + 1 : base + x->target;                                   \
        else ++x;                                                                       \
        DISPATCH();                                                                     \
    }
        LOGIC(L_andt, op::And, &&, 1, false)
        LOGIC(L_ort, op::Or, ||, 1, false)
        LOGIC(L_andbr, op::And, &&, 2, true)
        LOGIC(L_orbr, op::Or, ||, 2, true)

// A chain over floats in a register; an operand that is no float, or a zero divisor, sends the whole chain
// through the general rules operation by operation (nothing is written before that).
#define CHAIN(label, general, assign)                                                   \
    label: {                                                                            \
        COUNT(x->steps);                                                                \
        const TCompactCode::Sub* u = c.subs.data() + x->argFirst;                       \
        const TCompactCode::Sub* const end = u + x->argCount;                           \
        double acc, q;                                                                  \
        if (!FLOATS(u->a, u->b)) goto general;                                          \
        acc = u->a->RawFloat();                                                         \
        q = u->b->RawFloat();                                                           \
        for (;;) {                                                                      \
            if (u->op == op::Plus) {                                                    \
                acc = acc + q;                                                          \
            } else if (u->op == op::Mul) {                                              \
                acc = acc * q;                                                          \
            } else if (u->op == op::Minus) {                                            \
                acc = acc - q;                                                          \
            } else {                                                                    \
                if (q == 0) goto general;                                               \
                acc = acc / q;                                                          \
            }                                                                           \
            if (++u == end) break;                                                      \
            if (u->left) {                                                              \
                if (u->b->Kind() != ValueKind::Float) goto general;                     \
                q = u->b->RawFloat();                                                   \
            } else {                                                                    \
                if (u->a->Kind() != ValueKind::Float) goto general;                     \
                q = acc;                                                                \
                acc = u->a->RawFloat();                                                 \
            }                                                                           \
        }                                                                               \
        if (assign) {                                                                   \
            x->v->SetFloat(acc);                                                        \
            current = x->v;                                                             \
        } else {                                                                        \
            x->d->SetFloat(acc);                                                        \
            current = x->d;                                                             \
        }                                                                               \
        ++x;                                                                            \
        DISPATCH();                                                                     \
    general:                                                                            \
        u = c.subs.data() + x->argFirst;                                                \
        for (int k = 0; k < x->argCount; ++k, ++u) script_ops::Apply(u->op, *u->a, *u->b, *u->d); \
        if (assign) {                                                                   \
            *x->v = *x->d;                                                              \
            current = x->v;                                                             \
        } else {                                                                        \
            current = x->d;                                                             \
        }                                                                               \
        ++x;                                                                            \
        DISPATCH();                                                                     \
    }
        CHAIN(L_chain, L_chain_general, false)
        CHAIN(L_chaina, L_chaina_general, true)
    } catch (...) {
        if (!outside) steps_ = steps;
        throw;
    }
#undef DISPATCH
#undef COUNT
#undef FLOATS
#undef ARITH_T
#undef ARITH_A
#undef COMPARE
#undef LOGIC
#undef CHAIN
}
