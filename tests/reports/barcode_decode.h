// The independent reader of the bar codes and QR codes the tests make: zbarimg (zbar-tools) decoding a picture
// to the exact bytes its symbol carries.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// The bytes of the one symbol in the picture, read by zbarimg without any character-set conversion. The picture
// is put on a white border first (a linear code's own picture has no right-hand quiet zone). Empty with the
// tool's output in log when nothing was read.
QByteArray DecodeSymbol(const QImage& picture, QString* log);
// The same for a picture file.
QByteArray DecodeSymbolFile(const QString& path, QString* log);
