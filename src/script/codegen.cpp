// The code generator: the lexemes are put in evaluation order (a shunting-yard over the whole list, statements
// sharing one operator stack and one output queue), then the queue becomes operations in one pass with an operand
// stack: each element that makes an operation takes the operands just before it and, when it has a value, leaves
// a reference to its result in their place. Operations are numbered in queue order, from 1.
#include "script/analyzer.h"
#include "script/functions.h"

#include "platform/value.h"

namespace {

const QString kErrorInExpression = QStringLiteral("Error in expression");
// Also raised by ResolveJumps for LOOP, ENDDO and ENDFOR that find no open loop head, not just for
// IF.
const QString kIfMismatch = QStringLiteral("Inconsistency <If..Else..EndIf>");
const QString kCaseMismatch = QStringLiteral("Inconsistency <Do Case....EndCase>");

// Tells which stack entries can own a comma or a closing parenthesis. The range test relies on the
// call codes lying together from CallGeneral to CallProc.
bool IsCallOrArray(int code) {
    return (code >= op::CallGeneral && code <= op::CallProc) || code == op::Declare || code == op::ArrayDecl ||
           code == op::ArrayItem;
}

bool IsOperandLexeme(int code) { return code == op::Variable || code == op::Field || (code >= op::Number && code <= op::Logical); }

// Binding strength on the operator stack; every binary operator is left-associative. Comparisons bind tighter
// than arithmetic and logic: A + B > C is A + (B > C).
int Priority(int code) {
    switch (code) {
    case op::Eq:
    case op::Lt:
    case op::Gt:
    case op::Le:
    case op::Ge:
    case op::Ne: return 7;
    case op::Pow:
    case op::Percent:
    case op::CallGeneral:
    case op::CallAccounting:
    case op::CallSpreadsheet:
    case op::CallProc:
    case op::ArrayDecl:
    case op::ArrayItem:
    case op::Set: return 6;
    case op::Mul:
    case op::Div:
    case op::And: return 5;
    case op::Plus:
    case op::Minus:
    case op::Or:
    case op::Xor: return 4;
    case op::RParen: return 2;
    case op::LParen: return 1;
    default: return 0;
    }
}

// CallProc has no library table and would fall to the general one, so the caller must rule it out
// first.
const std::vector<TFunction>& LibraryOf(int code) {
    switch (code) {
    case op::CallAccounting: return AccountingFunctions();
    case op::CallSpreadsheet: return SpreadsheetFunctions();
    default: return GeneralFunctions();
    }
}

}  // namespace

// Fills out with lexeme indexes, not copies, so counts noted on a lexeme here (Commas, HasArgs,
// LoopVar) are there when GenerateCode reads it. Operands go straight to out; operators, calls and
// most statement keywords wait on the stack until what they work on is out. X := 5 therefore
// becomes X 5 :=, and IF A > B becomes A B > if.
void TLexicalAnalyzer::OrderLexemes(std::vector<int>& out) {
    std::vector<int> stack;
    const int count = lexemes_.size();
    auto codeAt = [this](int i) { return static_cast<int>(lexemes_[i].Code); };
    // An opening parenthesis only bounds the operators above it, so it is dropped and never
    // reaches the queue.
    auto moveTop = [&] {
        const int top = stack.back();
        stack.pop_back();
        if (codeAt(top) != op::LParen) out.push_back(top);
    };
    auto popAll = [&] {
        while (!stack.empty()) moveTop();
    };
    // Stops in front of the entry that matches and leaves it on the stack; with no match the stack
    // is emptied.
    auto popDownTo = [&](auto stop) {
        while (!stack.empty() && !stop(stack.back())) moveTop();
    };
    auto isParen = [&](int i) { return codeAt(i) == op::LParen; };
    auto isFor = [&](int i) { return lexemes_[i].Text == QLatin1String("for"); };

    for (int i = 0; i < count; ++i) {
        const int code = codeAt(i);
        switch (code) {
        case op::ProcHeader:
        case op::Label:
        case op::LabelWhile:
        case op::GoTo:
        case op::Variable:
        case op::Field:
        case op::Number:
        case op::String:
        case op::Date:
        case op::Logical: out.push_back(i); break;
        case op::Assign:
        case op::Replace:
        case op::Return:
        case op::If:
        case op::Else:
        case op::EndIf:
        case op::DoCase:
        case op::Case:
        case op::EndCase:
        case op::DoWhile:
        case op::EndDo:
        case op::EndFor:
        case op::Set:
        case op::LParen: stack.push_back(i); break;
        case op::For: {
            TLexeme& f = lexemes_[i];
            if (i + 1 < count) f.LoopVar = lexemes_[i + 1].Text;
            // The loop variable is expected right after FOR. Its table index goes into the lexeme,
            // and from there into the operation, because the operands of FOR hold only the bound
            // and the step.
            f.Index = Vars->IndexOf(f.LoopVar, QString(), 1);
            if (f.Index < 0) RaiseSyntaxError(QStringLiteral("Operator <For> no loop variable"), line_, QString());
            stack.push_back(i);
            break;
        }
        case op::CallGeneral:
        case op::CallAccounting:
        case op::CallSpreadsheet:
        case op::CallProc:
        case op::Declare:
        case op::ArrayDecl:
        case op::ArrayItem:
            // The number of arguments is worked out as Commas + 1, which would make F() a call
            // with one argument; HasArgs = 0 makes it none.
            if (i + 2 < count && codeAt(i + 1) == op::LParen && codeAt(i + 2) == op::RParen) lexemes_[i].HasArgs = 0;
            stack.push_back(i);
            break;
        case op::Comma: {
            // The search runs from the top of the stack, so the comma counts for the innermost
            // open call: in F(A, G(B, C)) the second comma belongs to G.
            auto it = std::find_if(stack.rbegin(), stack.rend(), [&](int s) { return IsCallOrArray(codeAt(s)); });
            if (it == stack.rend()) RaiseSyntaxError(kErrorInExpression, lexemes_[i].Line, QStringLiteral("Point"));
            ++lexemes_[*it].Commas;
            // Finishes the argument before the comma but keeps the "(", which still has to bound
            // the next one. SUBSTR(S, 2) is queued as S 2 SUBSTR with one comma counted.
            popDownTo(isParen);
            break;
        }
        case op::RParen:
            // An operand directly after ")" has no operator to join it to what is in the
            // parentheses.
            if (i + 1 < count && IsOperandLexeme(codeAt(i + 1)))
                RaiseSyntaxError(kErrorInExpression, lexemes_[i].Line, QStringLiteral("Rb"));
            popDownTo(isParen);
            if (!stack.empty()) stack.pop_back();  // the "(" itself
            // The call or array goes out as soon as its arguments are complete, so an operator
            // that follows sees it as a finished value. In F(A) + B the queue is A F B +.
            if (!stack.empty() && IsCallOrArray(codeAt(stack.back()))) moveTop();
            break;
        // The statement's keyword lies below its operators on the stack, so it comes out last,
        // after the values it needs.
        case op::EndOfStatement: popAll(); break;
        case op::Loop:
        case op::Exit:
            // These take no operands, so they go out at once, behind anything still waiting.
            popAll();
            out.push_back(i);
            break;
        case op::LabelFor:
            // Pending work such as the assignment of the start value goes out first. FOR itself
            // stays on the stack, so its test is queued after this label, and the jump back from
            // ENDFOR to the label does not repeat that assignment.
            popDownTo(isFor);
            out.push_back(i);
            break;
        case op::To:
        // Each part of the FOR statement is completed here, while FOR waits for the end of the
        // statement.
        case op::Step: popDownTo(isFor); break;
        default:
            if (code <= op::Xor) {
                const int p = Priority(code);
                // The test against 2 stops at "(" and at statement keywords. Taking out equal
                // strengths too is what groups from the left.
                while (!stack.empty() && Priority(codeAt(stack.back())) >= 2 && Priority(codeAt(stack.back())) >= p)
                    moveTop();
                stack.push_back(i);
            }
            break;  // WITH and the rest are dropped
        }
    }
    // Covers a last statement that has no end-of-statement lexeme after it.
    popAll();
}

// A negative lexemeIndex asks for a reference to operation resultNo, counted from 1; otherwise the
// operand is built from the lexeme and resultNo is ignored.
TOperand TLexicalAnalyzer::MakeOperand(int lexemeIndex, int resultNo) {
    TOperand o;
    if (lexemeIndex < 0) {
        o.Kind = op::ResultRef;
        o.OpNo = resultNo;
        return o;
    }
    const TLexeme& l = lexemes_[lexemeIndex];
    o.Kind = l.Code;
    o.Commas = l.Commas;
    double d = 0;
    switch (l.Code) {
    case op::Variable: o.VarIndex = l.Index; break;
    case op::Field:
        o.Alias = l.Alias;
        o.Field = l.Field;
        break;
    case op::Number:
        // Literals are converted only now, so a malformed number or date is reported with the line
        // of its lexeme.
        if (!TextToNumber(l.Text, d))
            RaiseSyntaxError(QStringLiteral("'%1' is not a valid floating point value").arg(l.Text), l.Line, QString());
        o.Value = Value(d);
        break;
    case op::String: o.Value = Value(l.Text); break;
    case op::Date:
        if (!TextToDate(l.Text, d))
            RaiseSyntaxError(QStringLiteral("'%1' is not a valid date").arg(l.Text), l.Line, QString());
        o.Value = Value::Date(d);
        break;
    // Only the text "t" gives true; any other text gives false.
    case op::Logical: o.Value = Value(l.Text == QLatin1String("t")); break;
    default: break;
    }
    return o;
}

// Returns the number of operations. For A + B > C the queue is A B C > +: operation 1 is B > C and
// leaves R1, then operation 2 is A + R1 and leaves R2.
int TLexicalAnalyzer::GenerateCode() {
    ops_.clear();
    std::vector<int> out;
    OrderLexemes(out);

    // A script of one operand, e.g. the number 5, is one copy operation.
    if (out.size() == 1) {
        // In the main loop a lone operand would only be put on the operand stack and no operation
        // would be made, so the script would have no value.
        const int code = lexemes_[out[0]].Code;
        if (code == op::Variable || code == op::ArrayItem || code == op::Field ||
            (code >= op::Number && code <= op::Logical)) {
            TOperInfo copy;
            copy.OpCode = op::Copy;
            copy.Operand1 = MakeOperand(out[0], 0);
            copy.Operand2 = copy.Operand1;
            ops_.append(copy);
            return ops_.size();
        }
    }

    struct Item {
        int lexeme;    // -1 for a result reference
        int resultNo;  // result reference: the operation's number
    };
    std::vector<Item> stack;

    for (const int li : out) {
        const TLexeme& x = lexemes_[li];
        const int code = x.Code;
        // Must come before take with the same count: take subtracts k from the stack size, which
        // is unsigned and would wrap around.
        auto need = [&](std::size_t k, const QString& msg, const QString& place) {
            if (stack.size() < k) RaiseSyntaxError(msg, x.Line, place);
        };
        // Operands come back in source order, the deepest first, so a[0] is the left one and a[1]
        // the right one.
        auto take = [&](std::size_t k) {
            QList<TOperand> operands;
            operands.reserve(static_cast<qsizetype>(k));
            for (std::size_t j = stack.size() - k; j < stack.size(); ++j)
                operands.append(MakeOperand(stack[j].lexeme, stack[j].resultNo));
            stack.resize(stack.size() - k);
            return operands;
        };
        auto addOperation = [&](TOperInfo& operation, bool hasValue) {
            ops_.append(operation);
            // The size is read after the append, so it is the number of the operation just added,
            // counted from 1.
            if (hasValue) stack.push_back({-1, static_cast<int>(ops_.size())});
        };

        TOperInfo operation;
        operation.OpCode = x.Code;
        operation.Index = x.Index;
        switch (code) {
        case op::CallGeneral:
        case op::CallAccounting:
        case op::CallSpreadsheet:
        case op::CallProc: {
            // Commas was counted by OrderLexemes: SUBSTR(S, 2) has one comma and so two arguments.
            const int argc = x.HasArgs ? x.Commas + 1 : 0;
            auto countError = [&](const char* relation, int bound) {
                RaiseSyntaxError(QStringLiteral("Function \"%1\" the number of parameters %2 %3 %4")
                                     .arg(x.Text)
                                     .arg(argc)
                                     .arg(QLatin1String(relation))
                                     .arg(bound),
                                 x.Line, QString());
            };
            // Procedures have no entry in the function tables, so for them only the general limit
            // below is checked.
            if (code != op::CallProc) {
                const TFunction& f = LibraryOf(code)[static_cast<std::size_t>(x.Index)];
                if (argc < f.MinArgs) countError("<", f.MinArgs);
                if (argc > f.MaxArgs) countError(">", f.MaxArgs);
            }
            // The compact run copies arguments into a fixed array of kMaxCallArgs values, so no
            // call may have more.
            if (argc > kMaxCallArgs) countError(">", kMaxCallArgs);
            need(static_cast<std::size_t>(argc), kErrorInExpression, QString());
            operation.ArgCount = argc;
            operation.Args = take(static_cast<std::size_t>(argc));
            addOperation(operation, true);
            break;
        }
        case op::ArrayDecl:
        case op::ArrayItem: {
            const int argc = x.HasArgs ? x.Commas + 1 : 0;
            // An array has one or two subscripts, both when it is declared and when an item is
            // used.
            if (argc < 1 || argc > 2)
                RaiseSyntaxError(QStringLiteral("Array \"%1\" Invalid subscript reference").arg(x.Text), x.Line,
                                 QString());
            need(static_cast<std::size_t>(argc), kErrorInExpression, QString());
            operation.ArgCount = argc;
            operation.Args = take(static_cast<std::size_t>(argc));
            operation.Operand1.IsTarget = code == op::ArrayItem && x.IsTarget;
            // A declaration has no value; an item leaves a reference, even when it is the target
            // of an assignment.
            addOperation(operation, code == op::ArrayItem);
            break;
        }
        case op::Assign:
            // With Index 1 the target is an operand of its own, below the value on the stack.
            if (x.Index == 1) {
                need(2, kErrorInExpression, QStringLiteral("Init"));
                const QList<TOperand> a = take(2);
                operation.Operand1 = a[0];
                operation.Operand2 = a[1];
            } else {
                // The target is the array-item operation just before; both operands are the value.
                need(1, kErrorInExpression, QStringLiteral("Init"));
                operation.Operand1 = operation.Operand2 = take(1)[0];
            }
            addOperation(operation, false);
            break;
        case op::Replace: {
            need(2, QStringLiteral("Error in statement <Replace>"), QString());
            const QList<TOperand> a = take(2);
            operation.Operand1 = a[0];
            operation.Operand2 = a[1];
            addOperation(operation, false);
            break;
        }
        case op::Return:
        case op::If:
        case op::Case:
        case op::DoWhile: {
            const QString place = code == op::Return ? QStringLiteral("Ret")
                                  : code == op::If   ? QStringLiteral("If")
                                  : code == op::Case ? QStringLiteral("Case")
                                                     : QStringLiteral("Do");
            need(1, kErrorInExpression, place);
            operation.Operand2 = take(1)[0];
            // -1 marks the jump as open, which is how ResolveJumps finds it later. RETURN is left
            // alone as no search looks for it.
            if (code != op::Return) operation.Target = -1;
            addOperation(operation, false);
            break;
        }
        case op::For: {
            need(2, kErrorInExpression, QStringLiteral("For"));
            const QList<TOperand> a = take(2);
            // Bound and step must be a number, a variable or a computed result; a field, string,
            // date or logical written there directly is an error.
            for (const TOperand& o : a) {
                if (o.Kind != op::Number && o.Kind != op::Variable && o.Kind != op::ResultRef)
                    RaiseSyntaxError(QStringLiteral("Error in statement <For..to..[step]>"), line_, QString());
            }
            operation.Operand1 = a[0];  // bound
            operation.Operand2 = a[1];  // step
            operation.Target = -1;
            addOperation(operation, false);
            break;
        }
        case op::ProcHeader:
            operation.Text = x.Text;
            addOperation(operation, false);
            break;
        case op::Else:
        case op::EndIf:
        case op::DoCase:
        case op::EndCase:
        case op::EndDo:
        case op::EndFor:
        case op::Label:
        case op::LabelWhile:
        case op::LabelFor:
        case op::Loop:
        case op::Exit:
        case op::GoTo:
            // Has to run before the operation is added: ResolveJumps takes its number as the list
            // size plus one and searches only the operations before it.
            ResolveJumps(operation, x);
            addOperation(operation, false);
            break;
        default:
            if (code <= op::Xor) {
                need(2, kErrorInExpression, QString());
                const QList<TOperand> a = take(2);
                operation.Operand1 = a[0];
                operation.Operand2 = a[1];
                // The index copied from the lexeme above is not used for operators.
                operation.Index = 0;
                addOperation(operation, true);
            } else {
                // Operands, and the DIMENSION keyword and SET, which never become operations.
                stack.push_back({li, 0});
            }
            break;
        }
    }
    return ops_.size();
}

// Jump targets, set as each operation is made. n is the operation's number, so also the index of the operation
// after it; an unresolved jump holds -1.
void TLexicalAnalyzer::ResolveJumps(TOperInfo& operation, const TLexeme& lexeme) {
    const int n = ops_.size() + 1;
    const int last = ops_.size() - 1;
    // Searching backwards finds the innermost candidate first, so nested statements pair up
    // correctly as long as the inner ones are closed already.
    auto nearest = [&](auto match) {
        for (int j = last; j >= 0; --j)
            if (match(ops_[j])) return j;
        return -1;
    };
    auto open = [](const TOperInfo& o, int code) { return o.OpCode == code && o.Target == -1; };

    switch (operation.OpCode) {
    case op::Else: {
        // ELSE is itself an open jump, taken when the IF branch has run; ENDIF closes it. With IF
        // as operation 2 and ELSE as operation 4, IF gets target 4, the 0-based index of the
        // operation after ELSE.
        operation.Target = -1;
        const int j = nearest([&](const TOperInfo& o) { return open(o, op::If); });
        if (j < 0) RaiseSyntaxError(kIfMismatch, lexeme.Line, QString());
        ops_[j].Target = n;
        break;
    }
    case op::EndIf: {
        // After an ELSE the IF is no longer open, so the ELSE is found; without one it is the IF.
        // Either way the jump lands behind ENDIF.
        const int j = nearest([&](const TOperInfo& o) { return open(o, op::If) || open(o, op::Else); });
        if (j < 0) RaiseSyntaxError(kIfMismatch, lexeme.Line, QString());
        ops_[j].Target = n;
        break;
    }
    case op::Label: {
        // A CASE that fails goes on behind this label.
        const int j = nearest([&](const TOperInfo& o) { return open(o, op::Case); });
        if (j < 0) RaiseSyntaxError(kCaseMismatch, lexeme.Line, QStringLiteral("Label"));
        ops_[j].Target = n;
        break;
    }
    case op::EndCase: {
        const int level = lexeme.Index;
        auto isHead = [&](const TOperInfo& o) { return o.OpCode == op::DoCase && o.Index == level; };
        const QString unmatched = QStringLiteral("String %1, ").arg(lexeme.Line) + kCaseMismatch;
        int j = last;
        // A CASE still open here had no label after it, so when it fails it leaves the whole
        // statement. The search ends at the DO CASE of the same level, which keeps an open CASE of
        // an outer statement untouched.
        for (; j >= 0; --j) {
            if (open(ops_[j], op::Case)) {
                ops_[j].Target = n;
                break;
            }
            if (isHead(ops_[j])) break;
        }
        if (j < 0) throw ESyntaxError(unmatched);
        // Every open GOTO back to the head is a way out of a finished branch and lands behind
        // ENDCASE. Those of inner DO CASE statements have their targets already and are passed
        // over.
        for (j = last; j >= 0 && !isHead(ops_[j]); --j)
            if (open(ops_[j], op::GoTo)) ops_[j].Target = n;
        if (j < 0) throw ESyntaxError(unmatched);
        break;
    }
    case op::EndDo:
    case op::EndFor: {
        const int head = operation.OpCode == op::EndDo ? op::LabelWhile : op::LabelFor;
        const int loop = operation.OpCode == op::EndDo ? op::DoWhile : op::For;
        int j = last;
        // On the way back to the head, the loop test and each open EXIT get the index behind the
        // loop's end. Example: head at index 0, DO WHILE at 2, ENDDO at 4 gives n = 5, so the test
        // and any EXIT go to 5 and ENDDO goes back to 0.
        for (; j >= 0; --j) {
            TOperInfo& o = ops_[j];
            if (open(o, head)) {
                // Closes the head, so that a later LOOP or loop end does not pair with it. Inner
                // loops closed this way are passed over here, together with their EXITs.
                o.Target = n;
                operation.Target = j;
                break;
            }
            if (open(o, loop) || open(o, op::Exit)) o.Target = n;
        }
        if (j < 0) RaiseSyntaxError(kIfMismatch, lexeme.Line, QString());
        break;
    }
    case op::Loop: {
        // The head stays open, as the loop's end still has to find it. The jump goes to the label
        // itself, so the condition or the FOR test runs again.
        const int j = nearest([&](const TOperInfo& o) { return open(o, op::LabelWhile) || open(o, op::LabelFor); });
        if (j < 0) RaiseSyntaxError(kIfMismatch, lexeme.Line, QString());
        operation.Target = j;
        break;
    }
    case op::LabelWhile:
    case op::LabelFor:
    case op::Exit:
    case op::GoTo:
    // A head label stays open until its ENDDO or ENDFOR, EXIT until the end of its loop, and GOTO
    // until ENDCASE. DO CASE is found by its Index instead.
    case op::DoCase: operation.Target = -1; break;
    default: break;
    }
}
