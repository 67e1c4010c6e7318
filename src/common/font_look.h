// A font as the descriptions keep it (report headers, colour rules, form elements): the face name (empty: not set),
// the size in points (0: not set), the colour as a TColor and the styles.
#pragma once

#include <QString>

struct TFontLook {
    QString Name;
    int Size = 0;
    int Color = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    bool operator==(const TFontLook&) const = default;
};
