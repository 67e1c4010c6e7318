/*
 * Turns operations into text without changing them. DumpCode hands each operation of the list to
 * DumpOperation, which puts together the code number, a mnemonic, the index, the operands and the
 * jump target. Two predicates decide whether the index and the target are shown, and a switch on
 * the operation code picks the operand fields that the code generator fills for that kind.
 * Operands are written by DumpOperand, and the names of functions, procedures and arrays come from
 * CalleeName. Without a name table, a generated name such as V3 takes the place of the real one.
 */
#include "script/codedump.h"

#include "script/functions.h"

namespace {

// A code with no name here comes out as "op"; the number that DumpOperation puts in front still
// tells such operations apart.
QString Mnemonic(int code) {
    switch (code) {
    case op::Eq: return QStringLiteral("=");
    case op::Lt: return QStringLiteral("<");
    case op::Gt: return QStringLiteral(">");
    case op::Le: return QStringLiteral("<=");
    case op::Ge: return QStringLiteral(">=");
    case op::Ne: return QStringLiteral("<>");
    case op::Plus: return QStringLiteral("+");
    case op::Minus: return QStringLiteral("-");
    case op::Mul: return QStringLiteral("*");
    case op::Div: return QStringLiteral("/");
    case op::Pow: return QStringLiteral("^");
    case op::Percent: return QStringLiteral("%");
    case op::And: return QStringLiteral("and");
    case op::Or: return QStringLiteral("or");
    case op::Xor: return QStringLiteral("xor");
    case op::CallGeneral: return QStringLiteral("call");
    case op::CallAccounting: return QStringLiteral("acc");
    case op::CallSpreadsheet: return QStringLiteral("xls");
    case op::CallProc: return QStringLiteral("proc");
    case op::ProcHeader: return QStringLiteral("procedure");
    case op::ArrayDecl: return QStringLiteral("dimension");
    case op::ArrayItem: return QStringLiteral("item");
    case op::Copy: return QStringLiteral("copy");
    case op::Assign: return QStringLiteral(":=");
    case op::Replace: return QStringLiteral("replace");
    case op::Return: return QStringLiteral("return");
    case op::If: return QStringLiteral("if");
    case op::Else: return QStringLiteral("else");
    case op::EndIf: return QStringLiteral("endif");
    case op::DoCase: return QStringLiteral("docase");
    case op::Case: return QStringLiteral("case");
    case op::EndCase: return QStringLiteral("endcase");
    case op::DoWhile: return QStringLiteral("dowhile");
    case op::EndDo: return QStringLiteral("enddo");
    case op::For: return QStringLiteral("for");
    case op::EndFor: return QStringLiteral("endfor");
    case op::Label: return QStringLiteral("label");
    case op::LabelWhile: return QStringLiteral("labelwhile");
    case op::LabelFor: return QStringLiteral("labelfor");
    case op::Loop: return QStringLiteral("loop");
    case op::Exit: return QStringLiteral("exit");
    case op::GoTo: return QStringLiteral("goto");
    default: return QStringLiteral("op");
    }
}

// Picks the operations whose Index says something the operands do not: which function, procedure
// or array is meant, the loop variable of FOR, the level that pairs DO CASE with ENDCASE, and for
// := whether the target is an operand (1) or the array item before it.
bool ShowsIndex(int code) {
    switch (code) {
    case op::CallGeneral:
    case op::CallAccounting:
    case op::CallSpreadsheet:
    case op::CallProc:
    case op::ArrayDecl:
    case op::ArrayItem:
    case op::Assign:
    case op::DoCase:
    case op::Case:
    case op::EndCase:
    case op::For: return true;
    default: return false;
    }
}

// The loop head labels are left out although ResolveJumps sets their Target too: there it marks
// the loop as closed.
bool Jumps(int code) {
    switch (code) {
    case op::If:
    case op::Else:
    case op::Case:
    case op::DoWhile:
    case op::EndDo:
    case op::For:
    case op::EndFor:
    case op::Loop:
    case op::Exit:
    case op::GoTo: return true;
    default: return false;
    }
}

QString CalleeName(const TOperInfo& o, const CodeDumpNames& names) {
    const int i = o.Index;
    // An index outside the table gives an empty name, so the operation is still listed, e.g. "18
    // call#999 (5)" if the table is shorter than that.
    auto from = [i](const std::vector<TFunction>& table) {
        return i >= 0 && i < static_cast<int>(table.size()) ? table[static_cast<std::size_t>(i)].Name : QString();
    };
    switch (o.OpCode) {
    case op::CallGeneral: return from(GeneralFunctions());
    case op::CallAccounting: return from(AccountingFunctions());
    case op::CallSpreadsheet: return from(SpreadsheetFunctions());
    case op::CallProc:
        return names.Procs && i < names.Procs->Count() ? names.Procs->Item(i).Name : QStringLiteral("P%1").arg(i);
    // Only ArrayDecl and ArrayItem get here, as DumpOperation asks for a name for calls and arrays
    // alone.
    default:
        return names.Arrays && i < names.Arrays->Count() ? names.Arrays->Item(i).Name : QStringLiteral("A%1").arg(i);
    }
}

}  // namespace

// Kind is the code that MakeOperand copied from the lexeme, or ResultRef for a value made by an
// earlier operation.
QString DumpOperand(const TOperand& o, const CodeDumpNames& names) {
    switch (o.Kind) {
    case 0: return QStringLiteral("_");
    case op::Variable:
        return names.Vars && o.VarIndex < names.Vars->Count() ? names.Vars->Item(o.VarIndex).Name
                                                              : QStringLiteral("V%1").arg(o.VarIndex);
    case op::Field: return o.Alias + QLatin1Char('.') + o.Field;
    case op::ResultRef: return QStringLiteral("R%1").arg(o.OpNo);
    case op::Number: return o.Value.ToText();
    case op::String: return QLatin1Char('"') + o.Value.ToText() + QLatin1Char('"');
    case op::Date: return QLatin1Char('{') + o.Value.ToText() + QLatin1Char('}');
    case op::Logical: return o.Value.RawLogical() ? QStringLiteral(".T.") : QStringLiteral(".F.");
    default: return QStringLiteral("k%1").arg(o.Kind);
    }
}

QString DumpOperation(const TOperInfo& o, const CodeDumpNames& names) {
    QString line = QString::number(o.OpCode) + QLatin1Char(' ') + Mnemonic(o.OpCode);
    if (ShowsIndex(o.OpCode)) line += QLatin1Char('#') + QString::number(o.Index);
    QStringList parts;
    switch (o.OpCode) {
    case op::CallGeneral:
    case op::CallAccounting:
    case op::CallSpreadsheet:
    case op::CallProc:
    case op::ArrayDecl:
    case op::ArrayItem: {
        QStringList args;
        for (const TOperand& a : o.Args) args << DumpOperand(a, names);
        QString call = CalleeName(o, names) + QLatin1Char('(') + args.join(QStringLiteral(", ")) + QLatin1Char(')');
        // GenerateCode sets this flag on Operand1 for an array item that is assigned to rather
        // than read; the subscripts themselves are in Args.
        if (o.Operand1.IsTarget) call += QStringLiteral(" target");
        parts << call;
        break;
    }
    case op::ProcHeader: parts << o.Text; break;
    case op::Return:
    case op::If:
    case op::Case:
    // These work on one value, which GenerateCode puts in Operand2.
    case op::DoWhile: parts << DumpOperand(o.Operand2, names); break;
    default:
        // Codes up to Xor are the binary operators. Copy holds its operand twice, so the script
        // "5" lists "5, 5", and an assignment to an array item shows its value twice as well. For
        // FOR the two operands are the bound and the step. Anything else has no operands to show.
        if (o.OpCode <= op::Xor || o.OpCode == op::Copy || o.OpCode == op::Assign || o.OpCode == op::Replace ||
            o.OpCode == op::For)
            parts << DumpOperand(o.Operand1, names) + QStringLiteral(", ") + DumpOperand(o.Operand2, names);
        break;
    }
    if (!parts.isEmpty()) line += QLatin1Char(' ') + parts.join(QLatin1Char(' '));
    // A jump that was not resolved shows as "-> -1".
    if (Jumps(o.OpCode)) line += QStringLiteral(" -> ") + QString::number(o.Target);
    return line;
}

QString DumpCode(const TOperList& code, const CodeDumpNames& names) {
    QString out;
    for (int i = 0; i < code.size(); ++i)
        out += QString::number(i + 1) + QStringLiteral(": ") + DumpOperation(code[i], names) + QLatin1Char('\n');
    return out;
}
