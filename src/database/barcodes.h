// Pictures of bar-code definitions: the linear picture and the QR picture of a definition for a text, the QR
// metrics the bar-code window shows, and the message that names a definition whose picture cannot be made. The
// data module's list of definitions and its two entries (a picture into a document, a picture for a workbook)
// are members of TDMform (barcodes.cpp).
#pragma once

#include "platform/barcode/barcode.h"

#include <QImage>
#include <QString>

namespace richdoc {
class Document;
}

// What a QR picture is made of.
struct TBarCodeMetrics {
    int Columns = 0;    // modules across, quiet zone included
    int Rows = 0;
    int QuietZone = 0;  // modules on each side
    int Size = 0;       // pixels of the square picture
};

// The one-dimensional picture of the definition (see barcode::DrawLinear); null with error set on failure.
QImage CreateBarCode1D(const TInfoBarCode& def, const QString& text, QString* error = nullptr);
// The QR picture of the definition: the encoding of CSMethod, quiet zone Top, level Error, one module a square
// of whole pixels; its side is the largest multiple of the module count not above Height, but at least the
// module count (FloorMultiple). Null with error set when the text does not fit any QR version or the encoding
// cannot hold it.
QImage CreateBarCode2D(const TInfoBarCode& def, const QString& text, TBarCodeMetrics* metrics = nullptr,
                       QString* error = nullptr);
// "<columns>x<rows> (<columns less the quiet zones>x<rows less them>), real size <size>x<size>"
QString QrMetricsText(const TBarCodeMetrics& metrics);
// The message for a definition whose picture could not be made for a text.
QString BarCodeFailureText(const TInfoBarCode& def, const QString& text, const QString& error);
// Puts a picture into a document as its only content, in paragraph style paraNo, in the middle of its line.
void PutBarCodePicture(richdoc::Document& view, const QImage& picture, int paraNo);
