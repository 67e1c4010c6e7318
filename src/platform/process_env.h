// Passwords in the process's environment: taken out as soon as the program reads them, so that neither
// /proc/<pid>/environ of the running program nor any program it starts (office conversions, viewers, the mail
// client, a file manager) shows them.
#pragma once

#include <QProcessEnvironment>
#include <QString>

namespace processenv {

// The variable the database password may come in.
inline constexpr const char* kPasswordVariable = "TALVEX_DB_PASSWORD";

// The value of NAME, taken out of the environment: the bytes of its value are overwritten where they lie (the
// kernel shows the memory the process was started with, which unsetenv leaves as it was) and the variable is
// removed. Empty when it is not set. Call it before any thread of the program reads the environment.
QString Take(const char* name);

// Takes out every password variable (kPasswordVariable, and MYSQL_PWD, which the client library and tools read);
// the value of kPasswordVariable comes back.
QString TakePasswords();

// The environment for a program the workstation starts: its own, without the password variables. Every
// QProcess of the program is given it.
QProcessEnvironment ChildEnvironment();

}  // namespace processenv
