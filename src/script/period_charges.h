// Charges of the current account over the analyzer's period, for the accounting built-ins ACCRUALS and
// LISTNACSERV: months before the working month are read from the monthly register, the working month (when the
// period reaches it) is computed live for the services of the account's service list, unless the account's
// house is not charged or the account is closed.
#pragma once

#include <QList>
#include <QString>

class TLexicalAnalyzer;

// The charges of the period added into one number: of every service, or only of the listed services.
double AccountChargesTotal(TLexicalAnalyzer& an, const QList<int>& services);
// The charges of the period as a "service,amount;" list: amounts rounded to two decimals, zero amounts left out.
QString AccountChargesList(TLexicalAnalyzer& an);
