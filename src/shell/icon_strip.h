// The stored icon sets (`ico` rows "Ico16", "Ico24", "Ico32"): a PNG strip of square icons of the set's size, one
// per number from the left. The main window cuts a saved strip at start; the icon-set editor cuts and joins them.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

// The icons of a strip of square pictures of that size; empty when the bytes are no picture of that height.
QList<QImage> CutStrip(const QByteArray& bytes, int size);
// The icons side by side as one PNG strip (each icon made exactly size × size, transparency kept).
QByteArray JoinStrip(const QList<QImage>& icons, int size);
// The set the program brings along for that size (16, 24 or 32).
QList<QImage> BuiltInStrip(int size);
