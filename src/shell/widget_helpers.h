// Helpers of the window layer: fonts and colours of described elements, growing a window to its content, the
// from/to period pickers, the search of a menu tree and the fitting of a window into an area.
#pragma once

#include "common/field_types.h"
#include "common/form_desc.h"

#include <QRect>
#include <QString>

class QComboBox;
class QListWidget;
class QSpinBox;
class QTreeWidget;
class QWidget;

// A window's rectangle fitted into an area (a screen's available area, the main window's work area): cut to the
// area's size and moved inside it. Moved in from the right and the bottom first, so that on an area too small for
// it the top-left corner (a title bar) is what stays.
QRect PlaceInside(const QRect& rect, const QRect& area);

// Applies the font and colour settings of element Index to a string grid, group box, label, line or spin
// edit, combo box, check box or button: the font name when not empty, the size when above 0, the font and
// background colours when not 0 (system colours are left to the style), and the styles that are set
// (added, never removed). Other controls are left alone.
void ApplyFontInfo(QWidget* control, const TArrObjInfo& items, int index);
// Moves a from/to period picker (year spinners, month lists indexed 0..11) by Months months. Mode 0 moves
// the from pickers only; mode 1 moves From and pulls To up to it; other modes move To and pull From down.
void ShiftPeriodPickers(int mode, int months, QSpinBox* fromYear, QSpinBox* toYear, QComboBox* fromMonth,
                        QComboBox* toMonth);
// True when the menu item record kept by some node of the tree (Qt::UserRole, a TMyInterface) has that
// name, ignoring case. False for a tree without nodes.
bool TreeHasNodeName(QTreeWidget* tree, const QString& name);
// Lists the columns in a list widget: the text by Mode (0 name, 1 caption, 2 name - caption), the column's
// index in Qt::UserRole and its image number (5 key, 0 locked, else the type's image) in Qt::UserRole + 1.
// Sets each column's Lock flag. Always true.
bool FillFieldListView(const QString& tableType, const QString& table, const QString& keyField, quint8 mode,
                       QListWidget* listView, TArrStrucDb& fields);
