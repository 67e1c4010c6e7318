// The billing windows in the window factory: payments, meters, streets and houses, the service and tariff
// editors, services of many accounts, opening balances, the penalty recalculation and the month closing.
#pragma once

class TDMform;
class WindowFactory;

namespace billing {
void Register(WindowFactory& factory, TDMform& dm);
}  // namespace billing
