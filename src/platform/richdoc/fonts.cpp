#include "platform/richdoc/fonts.h"

#include <QFont>
#include <QStringList>

namespace richdoc {

const std::vector<std::pair<QString, QString>>& MetricCompatibleFamilies() {
    static const std::vector<std::pair<QString, QString>> table = {
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("Helvetica"), QStringLiteral("Liberation Sans")},
        {QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("Times"), QStringLiteral("Liberation Serif")},
        {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")},
        {QStringLiteral("Courier"), QStringLiteral("Liberation Mono")},
    };
    return table;
}

void InstallDocumentFontSubstitutions() {
    // A substitution set explicitly wins over fontconfig's aliases, so the result does not depend on which other
    // font packages (URW, DejaVu, Noto) are installed.
    for (const auto& [windowsFamily, liberation] : MetricCompatibleFamilies())
        if (!QFont::substitutes(windowsFamily).contains(liberation, Qt::CaseInsensitive)) QFont::insertSubstitution(windowsFamily, liberation);
}

}  // namespace richdoc
