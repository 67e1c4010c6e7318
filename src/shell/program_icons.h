// The program's icon sets for windows that draw icons by position (launcher windows, designers): the main
// window's sets when it has them, otherwise the built-in ones.
#pragma once

#include <QPixmap>

// The icon at a position of the 16-, 24- or 32-pixel set, each drawn at its size (any other size gives the
// 16-pixel set); a null picture for a position the set lacks.
QPixmap ProgramIcon(int index, int size);
