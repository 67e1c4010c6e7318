// The parts of the module lent to an analyzer.
#include "script/lent_module.h"

#include "database/dmform.h"
#include "script/analyzer.h"
#include "script/builtins.h"

// Lends a module to an analyzer and hands out its parts. The lent module supplies the work date
// from which ResetPeriod derives the periods; the accessors return pointers into it, or null
// without one, while the payment split and the penalty raise EScriptError instead.
void TLexicalAnalyzer::LendModule(TDMform* dm) {
    // Lending the same module again keeps the periods, with whatever was changed in them since.
    if (dm == dm_) return;
    dm_ = dm;
    // Must follow the assignment: ResetPeriod reads WorkDate, which looks at dm_.
    ResetPeriod();
}

double TLexicalAnalyzer::WorkDate() const { return dm_ ? dm_->Month().WorkDate : workDate_; }

// While a module is lent, the periods are still recomputed from its month; the date stored here
// counts once LendModule is given null.
void TLexicalAnalyzer::SetWorkDate(double date) {
    workDate_ = date;
    ResetPeriod();
}

TDbSession* LentSession(const TLexicalAnalyzer& an) { return an.DM(); }

TRegisters* LentRegisters(const TLexicalAnalyzer& an) { return an.DM() ? &an.DM()->Registers() : nullptr; }

TTableRegistry* LentRegistry(const TLexicalAnalyzer& an) { return an.DM() ? &an.DM()->Registry() : nullptr; }

TTableCatalog* LentCatalog(const TLexicalAnalyzer& an) { return an.DM() ? &an.DM()->Catalog() : nullptr; }

TResultMatrices* LentResultMatrices(const TLexicalAnalyzer& an) { return an.DM() ? &an.DM()->ResultMatrices : nullptr; }

TReportPeriod* LentReportPeriod(const TLexicalAnalyzer& an) { return an.DM() ? &an.DM()->ReportPeriod : nullptr; }

TReportMarks* LentReportMarks(const TLexicalAnalyzer& an) { return an.DM() ? &an.DM()->ReportMarks : nullptr; }

bool LentErrorMarked(const TLexicalAnalyzer& an) { return an.DM() && an.DM()->Registers().ErrorMarked(); }

void NoLentModule(const QString& missing) { throw EScriptError(missing); }

namespace {

// Turns a null module into an EScriptError, so the callers below use the reference unchecked.
TDMform& LentModule(const TLexicalAnalyzer& an) {
    return Required(an.DM(), QStringLiteral("No database is open for the script"));
}

}  // namespace

QString LentPaymentSplit(TLexicalAnalyzer& an, const QString& accountId, const QString& payId, Money amount,
                         int serviceId, bool force, const QString& division) {
    TDMform& dm = LentModule(an);
    return billing::SplitText(billing::SplitPayment(dm, dm.Registers(), accountId, payId, amount, serviceId, force, division));
}

Money LentPenalty(TLexicalAnalyzer& an, const sql::Dataset& account, quint16 days, const QString& month) {
    return LentModule(an).CalculatePeni(account, days, month);
}
