// The shell's state of the working month, read from the information base in one place: the program's start-up
// and the tools that run scripts against a base call the same routines, so a script (a penalty, a charge, a split
// over the main suppliers) computes the same amounts in both.
#pragma once

class TDbSession;
class TRegisters;
class TServiceCharges;

namespace monthstate {

// The working month of the organisation row (`setup`.`date_calc` of row 1) as the shell's WorkDate, the first
// day of its month. False, with the shell's month left as it was, when the row is missing or names no month.
bool ReadWorkingMonth(TDbSession& dm);

// What the shell and the module keep for the working month (Shell().WorkDate): the main suppliers, the
// charged services (the registers' list and the charge environment's services with the first charged
// service), the tariff cache of the month, and from it the VAT and penalty percents. Database errors pass to
// the caller.
void LoadWorkingMonthState(TDbSession& dm, TRegisters& registers, TServiceCharges& charges);

}  // namespace monthstate
