// The guard of the operations that need the information base to themselves (rolling the working month back,
// closing the month): they run only while no other workstation is connected to the open database.
//
// The connections are counted on the server: the sessions of "show processlist" whose current database is the
// open one, this program's own connection included. An account without the PROCESS privilege sees only its own
// sessions, so the count may miss other workstations: the guard then warns that it cannot see them. Callers check
// again right before they write, since a workstation may connect while the operation is being prepared.
#pragma once

#include <QString>

class QWidget;
class TDMform;

// "Кол-во подключений - <count>. Выполнение операции возможно только в монопольном режиме!!!"
QString TooManyConnectionsText(int count);
// The warning shown when the account may not see other users' sessions.
QString HiddenConnectionsText();

// True when at most one connection (this program's) uses the open database. Otherwise, or when the server cannot
// be asked, an error box pointing at Control says why and the result is false. With warnWhenHidden, an account
// that cannot see other users' sessions gets the warning first.
bool OnlyConnectionToDatabase(TDMform& dm, QWidget* control, bool warnWhenHidden);

// Clears the exclusive-work marks a month closing left behind when it was killed: only while this workstation is
// the one session of the base (and it sees every session), when no closing can run. True when it cleared them.
bool ClearStaleExclusiveMarks(TDMform& dm);
