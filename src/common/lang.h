// The program's texts by key: the one way a window or a model reads a caption from the language table.
#pragma once

#include <QString>

// The text of `key` in the installed shell's language table (the key itself when the table lacks it).
QString Lang(const QString& key);
QString Lang(const char* key);
