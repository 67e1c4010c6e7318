// The session's state of the working month (TDbSession::Month, database/working_month.h), read from the
// information base in one place: the program's start-up and the tools that run scripts against a base call the
// same routines, so a script (a penalty, a charge, a split over the main suppliers) computes the same amounts in
// both.
#pragma once

class TDbSession;
class TRegisters;
class TServiceCharges;

namespace monthstate {

// The working month of the organisation row (`setup`.`date_calc` of row 1), the first day of its month, as the
// session's working date (the rest of its month state kept). False, with the session's month left as it was,
// when the row is missing or names no month.
bool ReadWorkingMonth(TDbSession& dm);

// The session's month state for its working date, built whole and put in place of the old one: the main
// suppliers, the charged services (the registers' list and the charge environment's services with the first
// charged service), the tariffs of the month, and from them the VAT and penalty percents. Database errors pass to
// the caller, the session's month state then left as it was.
void LoadWorkingMonthState(TDbSession& dm, TRegisters& registers, TServiceCharges& charges);

}  // namespace monthstate
