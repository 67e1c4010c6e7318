// The guard of the operations that need the information base to themselves (rolling the working month back,
// closing the month): they run only while no other workstation is connected to the open database.
//
// The connections are counted on the server: the sessions of "show processlist" whose current database is the
// open one, this program's own connection included. The account needs no global right for it: without PROCESS the
// server lists the account's own sessions, and every workstation works under the one account (on a cluster, where a
// node lists its own sessions only, the `workstations` table tells the others). Callers check again right before
// they write, since a workstation may connect while the operation is being prepared.
#pragma once

#include "database/model_result.h"

#include <QString>

class QWidget;
class TDMform;

// "Кол-во подключений - <count>. Выполнение операции возможно только в монопольном режиме!!!"
QString TooManyConnectionsText(int count);

// True when at most one connection (this program's) uses the open database. Otherwise, or when the server cannot
// be asked, an error box pointing at Control says why and the result is false.
bool OnlyConnectionToDatabase(TDMform& dm, QWidget* control);

// Clears the exclusive-work marks a month closing left behind when it was killed: only while this workstation is
// the one session of the base, when no closing can run. Done with whether it cleared them; the refused clearing
// of the marks comes back for the caller to show.
ModelResult<bool> ClearStaleExclusiveMarks(TDMform& dm);
