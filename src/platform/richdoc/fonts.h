// Fonts of documents. Stored templates and reports name Windows font families ("Arial", "Times New Roman",
// "Courier New"). Left to fontconfig they resolve to whatever the machine happens to have, so a receipt or a
// register would paginate differently from one machine to the next. The Liberation families have the same
// glyph widths as those three; the program maps the names to them explicitly at start.
#pragma once

#include <QString>
#include <utility>
#include <vector>

namespace richdoc {

// The Windows families of documents and their metric-compatible Liberation families.
const std::vector<std::pair<QString, QString>>& MetricCompatibleFamilies();

// Registers the mapping with Qt's font substitutions (once per process, after the application object exists).
// Families not in the table fall back as Qt and fontconfig decide.
void InstallDocumentFontSubstitutions();

}  // namespace richdoc
