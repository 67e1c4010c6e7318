/*
 * Walks environ directly to copy and wipe password values in place, and builds child environments
 * with the same list of names removed.
 */
#include "platform/process_env.h"

#include <cstdlib>
#include <cstring>

extern char** environ;

namespace processenv {

namespace {
const char* const kPasswordVariables[] = {kPasswordVariable, "MYSQL_PWD"};
}  // namespace

QString Take(const char* name) {
    const std::size_t length = std::strlen(name);
    QString value;
    bool found = false;
    for (char** entry = environ; entry && *entry; ++entry) {
        char* text = *entry;
        // The "=" test rejects longer names: for AB, the entry ABC=1 matches two characters but
        // has C next.
        if (std::strncmp(text, name, length) != 0 || text[length] != '=') continue;
        char* bytes = text + length + 1;
        if (!found) value = QString::fromLocal8Bit(bytes);
        found = true;
        // A volatile write, so that no compiler drops it as a store to memory nobody reads again.
        for (volatile char* p = bytes; *p; ++p) *p = '\0';
    }
    // Left until the walk is over, since unsetenv shifts the array being walked; with duplicate
    // entries the first value is returned and all are wiped.
    if (found) unsetenv(name);
    return value;
}

QString TakePasswords() {
    const QString password = Take(kPasswordVariable);
    for (const char* name : kPasswordVariables)
        if (std::strcmp(name, kPasswordVariable) != 0) Take(name);
    return password;
}

QProcessEnvironment ChildEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : kPasswordVariables) environment.remove(QString::fromLatin1(name));
    return environment;
}

}  // namespace processenv
