/*
 * Turns field descriptions into list lines and a line back into its column name, so both functions
 * must keep to the same two-character prefix and slash.
 */
#include "designers/field_picker_model.h"

namespace fieldpicker {

QStringList PickerLines(const TArrStrucDb& fields, const std::function<bool(const QString&)>& bound, bool onlyNew) {
    QStringList lines;
    for (const TStrucDb& f : fields) {
        const bool placed = bound(f.Name);
        if (onlyNew && placed) continue;
        lines << QString(placed ? QStringLiteral("+") : QStringLiteral("-")) + u' ' + f.Name + QStringLiteral(" / ") +
                     f.Caption;
    }
    return lines;
}

QString ColumnOfLine(const QString& line) {
    if (line.size() < 3) return {};
    const QString rest = line.mid(2);
    // For "+ city / Town" rest is "city / Town", the slash is at 5 and "city " trims to "city".
    const qsizetype slash = rest.indexOf(u'/');
    return (slash < 0 ? rest : rest.left(slash)).trimmed();
}

}  // namespace fieldpicker
