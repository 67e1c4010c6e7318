// The small pictures and control helpers the files of the register builder window share.
#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

class QSpinBox;
class QToolButton;
class QWidget;

namespace reestrwindow {

// A picture of a field or column type by its letter: a calculator for numbers, lines of text for characters, a
// calendar for dates (with a clock for date and time), a ticked box for logicals, a page for memo and hypertext.
QIcon TypePicture(const QString& letter);
// A page upright or on its side.
QIcon OrientationPicture(bool landscape);
// A text document (blue lines) or a workbook (a green grid).
QIcon FormatPicture(bool excel);
QColor ColorOf(int value);
// Paints a colour button with the colour value.
void PaintButton(QToolButton* b, int color);
QSpinBox* Spin(int lo, int hi, QWidget* parent);

}  // namespace reestrwindow
