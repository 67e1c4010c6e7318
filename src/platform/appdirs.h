// Folders of the program on Linux: the program folder, read-only program data (db scripts, help) and the
// user's writable folders.
#pragma once

#include <QString>

namespace appdirs {

// The folder of the executable, without a trailing slash (or the folder set by SetProgramFolder).
QString ProgramFolder();
// Makes another folder stand for the program's folder; empty goes back to the executable's. Tests use it to put
// files beside "the program" without writing into the folder the test program runs from.
void SetProgramFolder(const QString& folder);
// The first existing folder named sub beside the executable, one level up, in the installed share folder,
// or in the source tree of a development build; empty when none exists.
QString FindDataFolder(const QString& sub);
// The same for a file ("db/work_db.sql").
QString FindDataFile(const QString& relativePath);
// Where Setup.ini and DataBase.ini live: the folder set by SetSettingsFolder, else the program folder when
// writable, else the user's config folder.
QString SettingsFolder();
// Makes the settings live in another folder (created when missing); empty goes back to the default.
void SetSettingsFolder(const QString& folder);
// The user's application-data folder (per-database work folders live below it).
QString UserDataFolder();

}  // namespace appdirs
