// Values of the working month that the per-account built-ins of charge formulas read (working meters of a
// service, metered volume, the account's debt), loaded for all accounts in a few set-based queries when a run
// over many accounts starts, so a formula run for one account asks the database nothing.
//
// The built-ins consult RunPreload(an): when it is null (no run is active, or the analyzer's period is not the
// working month) they query as usual; otherwise they answer from memory with the same values.
#pragma once

#include "database/dmform.h"
#include "script/analyzer.h"

#include <QString>

class TRunPreload;

// Loads the working month's values for every account and attaches them to the analyzer until EndRunPreload.
void PrepareRunPreload(TLexicalAnalyzer& an, TDMform& dm);
void EndRunPreload(TLexicalAnalyzer& an);
// The preloaded values when a run is active and the analyzer's period is the working month; null otherwise.
const TRunPreload* RunPreload(TLexicalAnalyzer& an);
