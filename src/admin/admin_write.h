// What the administration editors share when they write: one transaction with auto-commit switched on again
// afterwards, and the wording of a failed save.
#pragma once

#include <QString>

#include <functional>

class TDMform;

namespace sql {
class Connection;
}

namespace admin {

// Runs Body as one transaction (ExecTransaction) and switches the connection's auto-commit on again afterwards,
// so later reads of the program see what others commit. False with the server's text in Error when the body
// failed; nothing of it is then written.
bool WriteInTransaction(TDMform& dm, const std::function<void(sql::Connection&)>& body, QString& error);

// The text of a failed save: the caption of "ErrCorTableEntries" (update) or "ErrAddTableEntries" (insert),
// " \"<what>\"+", ". ", the caption of "Error", a blank and the server's text.
QString SaveFailedText(bool update, const QString& what, const QString& serverText);

// The local time as the editors write it into `date_ins` and `date_upd` ("yyyy-mm-dd hh:mm:ss").
QString NowText();

}  // namespace admin
