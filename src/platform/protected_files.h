// The files of the program's own that text a user types may never read, whatever folder they lie in: the
// connection file named on the command line (it holds the database account's password) and, by their names,
// the settings files (Setup.ini, Setup<user>.ini) and the database list (DataBase.ini).
#pragma once

#include <QString>

namespace protectedfiles {

// Adds a file (the connection file the program read).
void Add(const QString& path);
// The path names such a file (judged by its real path, RealPath).
bool Contains(const QString& path);

// The path the system reaches when it opens the text: every symbolic link followed, in the folders as in the last
// name and also when it points nowhere (a file made through it is made where it points), "." dropped and ".."
// taken after the link before it is followed, as the kernel takes it. A part that does not exist is taken as
// written. A relative path is taken from the current folder. A chain of links that does not end gives an empty
// text.
QString RealPath(const QString& path);
// The real path of the file an open descriptor reads (the object opened, whatever name reached it), or empty.
QString OpenedPath(int descriptor);

}  // namespace protectedfiles
