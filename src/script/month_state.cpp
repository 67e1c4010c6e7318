/*
 * Sets the session's working month from the organisation row, then gathers suppliers, services,
 * tariffs and percents for that month. The second routine takes its date from the session, so the
 * first has to run before it. The new state is built in a local object and handed over last.
 */
#include "script/month_state.h"

#include "database/db_session.h"
#include "database/registers.h"
#include "database/tariffs.h"
#include "platform/tdatetime.h"
#include "script/charges.h"

namespace monthstate {

bool ReadWorkingMonth(TDbSession& dm) {
    auto setup = dm.OpenRead({QStringLiteral("select `date_calc` from `setup` where `id`=1")});
    const double month = setup->IsEmpty() ? 0 : setup->AsDateTime(QStringLiteral("date_calc"));
    // A missing row gives 0, so it is refused here together with a date below day 1.
    if (month < 1) return false;
    int y = 0, m = 0, d = 0;
    tdt::DecodeDate(month, y, m, d);
    dm.SetWorkDate(tdt::EncodeDate(y, m, 1));
    return true;
}

void LoadWorkingMonthState(TDbSession& dm, TRegisters& registers, TServiceCharges& charges) {
    TTariffs tariffs(dm);
    TMonthState next;
    next.WorkDate = dm.Month().WorkDate;
    next.MainSuppliers = tariffs.ReadMainSuppliers();
    registers.InitListNacService();
    next.ServiceFlags = charges.ReadServices();
    next.FirstChargedService = charges.FirstChargedService;
    next.Tariffs = tariffs.ReadTariffs(next.WorkDate);
    next.PenaltyPercent = TTariffs::TariffOfAlias(next.Tariffs, QStringLiteral("PROCPENI"), QStringLiteral("value"));
    next.VatPercent = TTariffs::TariffOfAlias(next.Tariffs, QStringLiteral("NDS"), QStringLiteral("value"));
    dm.ReplaceMonth(std::move(next));
}

}  // namespace monthstate
