// The fixed name tables of the settings windows: report kinds and modes, the comparison modes of text and date
// filters, and the kinds of organisation. A name is found by its code (its position) and back.
#pragma once

#include <QString>

namespace nametables {
// Report kinds "list", "template": an unknown code gives "", an empty text -1, an unknown text 0.
QString GetNameTypeReport(int kind);
int GetNumTypeReport(const QString& text);
// Report modes "report", "calc", read as the kinds.
QString GetNameModeReport(int mode);
int GetNumModeReport(const QString& text);
// Filter modes of a text ("exact", "left", "right", "substr") and of a date ("date", "year", "month", "day").
QString RetModeString(int mode);
QString RetModeDate(int mode);
// Kinds of organisation "УО", "РСО", "ОМС": an unknown code gives the first, an unknown or empty text 0.
QString RetTypeOrg(int kind);
int GetTypeOrg(const QString& text);
}  // namespace nametables
