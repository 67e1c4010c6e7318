// Charges of the current account over the analyzer's period, for the accounting built-ins.
#include "script/period_charges.h"

#include "script/account_charges.h"

double AccountChargesTotal(TLexicalAnalyzer& an, const QList<int>& services) {
    std::vector<Value> args;
    args.reserve(static_cast<std::size_t>(services.size()));
    for (int s : services) args.emplace_back(s);
    return ChargesTotal(an, args, static_cast<int>(args.size()));
}

QString AccountChargesList(TLexicalAnalyzer& an) {
    QString list;
    ServiceChargesList(an, list);
    return list;
}
