// Captions of the language keys of the meter windows. The language table gives them; while it has no row for a key,
// the window shows this program's own English or Russian text (by the user's language) instead of the bare key.
#pragma once

#include <QString>

QString MeterCaption(const char* key);

// What a refused write of a meter table says: the caption of Key (adding, correcting or deleting entries), the
// table's name in quotes, the word "error" and the server's message.
QString MeterWriteRefusal(const char* key, const QString& table, const QString& message);
