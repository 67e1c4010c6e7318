// The common start of every script-running window: the standard variables, a procedure table compiled from a
// procedure text, and an analyzer holding the three tables.
#pragma once

#include "script/analyzer.h"
#include "script/tables.h"

#include <QString>
#include <QStringList>
#include <memory>

// A new analyzer with the context text and the three tables lent to it (the caller keeps and frees them).
std::unique_ptr<TLexicalAnalyzer> CreateAnalyzer(const QString& context, TVars& vars, TArrays& arrays,
                                                 TProcs& procs);
// The standard variables scripts may read: the first day of the working month of workDate (the session's
// TMonthState::WorkDate) under three names, the period's bounds (PeriodFrom/PeriodTo "yyyymm" or "yyyymmdd"),
// counters and marks. Mode "n" marks a new record.
std::unique_ptr<TVars> CreateStdVars(double workDate, const QString& mode, const QString& periodFrom,
                                     const QString& periodTo);
// A procedure table holding every PROCEDURE/FUNCTION block of the lines, compiled. Every procedure is
// registered before any body is compiled, so a procedure may call one defined later. Lines before the first
// procedure are dropped. The first syntax error throws ESyntaxError.
std::unique_ptr<TProcs> CompileProcFile(const QStringList& lines, TVars& vars, TArrays& arrays);
