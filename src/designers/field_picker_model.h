// The field picker's lines: the described columns of the designed table, each marked "+" when a control of
// the design is bound to it and "-" when none is, and the column a line names.
#pragma once

#include "common/field_types.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace fieldpicker {

// One line a column: the mark, a blank, the name, " / ", the caption. OnlyNew lists the "-" lines only.
QStringList PickerLines(const TArrStrucDb& fields, const std::function<bool(const QString&)>& bound, bool onlyNew);
// The column of a line: from the third character up to the blank before the first "/", trimmed ("- name /
// caption" gives "name"); empty for a line too short to hold one.
QString ColumnOfLine(const QString& line);

}  // namespace fieldpicker
