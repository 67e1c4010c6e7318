// Pictures of the meter windows: the toolbar commands and the working / closed mark of a meter in the grid.
#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// A toolbar picture by command: "new", "edit", "delete", "report", "up", "down", "warning".
QIcon MeterToolPicture(const QString& command);
// The mark of a meter row: a green disc for a working meter, a grey one with a bar for a closed meter.
QPixmap MeterStatePicture(bool working);
// The direction picture of the quick entry rows: an arrow to the right (forward) or to the left (backward).
QPixmap MeterDirectionPicture(bool backward);
