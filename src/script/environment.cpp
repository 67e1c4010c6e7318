// The standard variables, the procedure file compiler and the analyzer every script-running window starts with.
#include "script/environment.h"

#include "common/dates.h"
#include "common/text_helpers.h"

// The analyzer stores the addresses of the tables, not copies, so analyzers made on the same
// tables work on shared data. The tables must outlive every analyzer that points at them.
std::unique_ptr<TLexicalAnalyzer> CreateAnalyzer(const QString& context, TVars& vars, TArrays& arrays,
                                                 TProcs& procs) {
    auto an = std::make_unique<TLexicalAnalyzer>();
    an->Context = context;
    an->Vars = &vars;
    an->Arrays = &arrays;
    an->Procs = &procs;
    return an;
}

std::unique_ptr<TVars> CreateStdVars(double workDate, const QString& mode, const QString& periodFrom,
                                     const QString& periodTo) {
    auto vars = std::make_unique<TVars>();
    const ::Value work = ::Value::Date(WorkPeriodDate(workDate, QStringLiteral("min")));
    const QString owner;
    vars->Add(QStringLiteral("Дата"), work, 1, owner);
    vars->Add(QStringLiteral("ТекДата"), work, 1, owner);
    vars->Add(QStringLiteral("CurrentDate"), work, 1, owner);
    vars->Add(QStringLiteral("ДатНач"), ::Value::Date(PeriodToDate(periodFrom, QStringLiteral("min"))), 1, owner);
    vars->Add(QStringLiteral("ДатКон"), ::Value::Date(PeriodToDate(periodTo, QStringLiteral("max"))), 1, owner);
    vars->Add(QStringLiteral("IndexNumber"), ::Value(0), 1, owner);
    vars->Add(QStringLiteral("ПорядковыйНомер"), ::Value(0), 1, owner);
    vars->Add(QStringLiteral("NPP"), ::Value(0), 1, owner);
    vars->Add(QStringLiteral("Excel"), ::Value(false), 1, owner);
    vars->Add(QStringLiteral("RowsTemplate"), ::Value(0), 1, owner);
    vars->Add(QStringLiteral("KeyReport"), ::Value(QString()), 1, owner);
    vars->Add(QStringLiteral("КлючОтчета"), ::Value(QString()), 1, owner);
    vars->Add(QStringLiteral("НоваяЗапись"), ::Value(false), 1, owner);
    vars->Add(QStringLiteral("NewRecord"), ::Value(false), 1, owner);
    // The Russian and the English mark are two separate entries, not aliases, so both are switched
    // from the false they were added with. In any other mode both stay false.
    if (mode == QLatin1String("n")) {
        vars->SetValue(QStringLiteral("НоваяЗапись"), ::Value(true), 1, owner);
        vars->SetValue(QStringLiteral("NewRecord"), ::Value(true), 1, owner);
    }
    return vars;
}

namespace {

// A line that holds a blank and whose first word (four or more letters) abbreviates PROCEDURE or FUNCTION.
bool StartsProcedure(const QString& line) {
    return IsKeywordAbbrev(line, QStringLiteral("PROCEDURE")) || IsKeywordAbbrev(line, QStringLiteral("FUNCTION"));
}

bool IsParameterLine(const QString& line) { return IsKeywordAbbrev(line, QStringLiteral("PARAMETERS")); }

// One procedure block between the line scan and the compilation. Name keeps the spelling of the
// source; it is passed through ScriptUpper only when it is used as a key of the procedure table.
struct PendingProc {
    QString Name;
    QString Body;
    QString Params;
};

}  // namespace

std::unique_ptr<TProcs> CompileProcFile(const QStringList& lines, TVars& vars, TArrays& arrays) {
    auto procs = std::make_unique<TProcs>();
    std::vector<PendingProc> pending;
    for (const QString& raw : lines) {
        const QString l = raw.trimmed();
        if (StartsProcedure(l)) {
            // The second word of the header is the name, so "PROCEDURE Calc" gives "Calc". The
            // header line itself stays as the first line of the body.
            pending.push_back({GetListItem(l, 2, QStringLiteral(" ")), l, QString()});
        } else if (pending.empty()) {
            continue;  // lines before the first procedure are dropped
        } else if (IsParameterLine(l)) {
            pending.back().Params = l;
            // The parameter line goes to both places: Params for the registration, and Body so
            // that the compiled text keeps its lines. If a block has two such lines, the later one
            // replaces Params while Body holds both.
            pending.back().Body += QStringLiteral("\r\n") + l;
        } else {
            pending.back().Body += QStringLiteral("\r\n") + l;
        }
    }
    for (const PendingProc& p : pending) procs->Add(ScriptUpper(p.Name), p.Params, false);
    for (const PendingProc& p : pending) {
        // Each body gets a fresh analyzer, but all of them share the same variables, arrays and
        // procedure table. SetCode must use the same upper-case key as the Add above.
        auto an = CreateAnalyzer(QStringLiteral("Algorithm procedures \"") + p.Name + QLatin1Char('"'), vars, arrays,
                                 *procs);
        an->Mode = 2;
        const int n = an->Compile(p.Body);
        procs->SetCode(ScriptUpper(p.Name), an->Operations(), n - 1);
    }
    return procs;
}
