// The files of the program's own that text a user types may never read, whatever folder they lie in: the
// connection file named on the command line (it holds the database account's password) and, by their names,
// the settings files (Setup.ini, Setup<user>.ini) and the database list (DataBase.ini).
#pragma once

#include <QString>

namespace protectedfiles {

// Adds a file (the connection file the program read).
void Add(const QString& path);
// The path names such a file (its links resolved when it exists).
bool Contains(const QString& path);

}  // namespace protectedfiles
