// The parts of the module an analyzer was lent (TLexicalAnalyzer::DM) that the built-ins and the charge code
// use, handed out one by one: a built-in names the session or the service it works with, and only the source of
// this header knows the whole module. Each part is null when the analyzer was lent no module.
#pragma once

#include "common/money.h"

#include <QString>
#include <QtGlobal>

class TDbSession;
class TLexicalAnalyzer;
class TRegisters;
class TReportPeriod;
class TResultMatrices;
class TTableCatalog;
class TTableRegistry;
struct TReportMarks;
namespace sql {
class Dataset;
}

TDbSession* LentSession(const TLexicalAnalyzer& an);
TRegisters* LentRegisters(const TLexicalAnalyzer& an);
TTableRegistry* LentRegistry(const TLexicalAnalyzer& an);
TTableCatalog* LentCatalog(const TLexicalAnalyzer& an);
TResultMatrices* LentResultMatrices(const TLexicalAnalyzer& an);
TReportPeriod* LentReportPeriod(const TLexicalAnalyzer& an);
TReportMarks* LentReportMarks(const TLexicalAnalyzer& an);
// The lent module's registers carry the error mark (a failed register sum or write): the running script stops.
bool LentErrorMarked(const TLexicalAnalyzer& an);

// A part that must be there: raises EScriptError with the text Missing when the analyzer was lent no module.
[[noreturn]] void NoLentModule(const QString& missing);
template <class T>
T& Required(T* part, const QString& missing) {
    if (!part) NoLentModule(missing);
    return *part;
}

// The module's own routines that have no service of their own yet; both raise EScriptError when the analyzer
// was lent no module.
// The split of a payment over the charged services it covers, as "N,amount,org;" records (billing::SplitPayment
// over the module's registers).
QString LentPaymentSplit(TLexicalAnalyzer& an, const QString& accountId, const QString& payId, Money amount,
                         int serviceId, bool force, const QString& division);
// The penalty of the dataset's current account by the daily percent (the module's CalculatePeni).
Money LentPenalty(TLexicalAnalyzer& an, const sql::Dataset& account, quint16 days, const QString& month);
