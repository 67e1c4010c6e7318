// What the administration editors share when they write: the wording of a failed save and the time of a write.
// Their changes are ExecTransaction (database/write_exec.h).
#pragma once

#include <QString>

namespace admin {

// The text of a failed save: the caption of "ErrCorTableEntries" (update) or "ErrAddTableEntries" (insert),
// " \"<what>\"+", ". ", the caption of "Error", a blank and the server's text.
QString SaveFailedText(bool update, const QString& what, const QString& serverText);

// The local time as the editors write it into `date_ins` and `date_upd` ("yyyy-mm-dd hh:mm:ss").
QString NowText();

}  // namespace admin
