// Pictures a test makes to try the readers: large images packed small, and icons whose directory says less than
// the image they hold. Made by hand, so that making one costs the test little.
#pragma once

#include <QByteArray>

// A PNG of width x height transparent pixels (RGBA, 4 bytes each when decoded), packed to a few hundred KB.
QByteArray BlankPng(int width, int height);

// An icon whose directory says 256 x 256 and whose image is the PNG given.
QByteArray IconOf(const QByteArray& png);

// The peak of the process's resident memory: set back to what it holds now, and read (in MB).
void ResetPeakMemory();
long PeakMemoryMb();
