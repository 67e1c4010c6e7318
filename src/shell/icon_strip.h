// The stored icon sets (`ico` rows "Ico16", "Ico24", "Ico32"): a PNG strip of square icons of the set's size, one
// per number from the left. The main window cuts a saved strip at start; the icon-set editor cuts and joins them.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

// The icons of a strip of square pictures of that size; empty when the bytes are no picture of that height.
// Decoded in the program: for the strips it brings along and makes itself.
QList<QImage> CutStrip(const QByteArray& bytes, int size);
// The same for a strip stored in the base (which every workstation reads): its size is read from its data first,
// and a picture of that height and of at most kMostStripIcons icons is decoded in the program's reader
// (platform/read_apart.h). Throws readlimits::Refusal when the reader refused the picture or failed.
QList<QImage> CutStoredStrip(const QByteArray& bytes, int size);
constexpr int kMostStripIcons = 10000;
// The icons side by side as one PNG strip (each icon made exactly size × size, transparency kept).
QByteArray JoinStrip(const QList<QImage>& icons, int size);
// The set the program brings along for that size (16, 24 or 32).
QList<QImage> BuiltInStrip(int size);
