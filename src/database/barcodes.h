// Pictures of bar-code definitions: the linear picture and the QR picture of a definition for a text, the QR
// metrics the bar-code window shows, and the message that names a definition whose picture cannot be made. The
// module's list of definitions and its two entries (a picture into a document, a picture for a workbook) are
// members of the module (barcodes.cpp).
#pragma once

#include "platform/barcode/barcode.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

namespace richdoc {
class Document;
}

// What a QR picture is made of.
struct TBarCodeMetrics {
    int Columns = 0;    // modules across, quiet zone included
    int Rows = 0;
    int QuietZone = 0;  // modules on each side
    int Size = 0;       // side of the square picture, pixels at 96 per inch
};

// The one-dimensional drawing of the definition (see barcode::DrawLinear); null with error set on failure.
richdoc::CodeDrawing DrawBarCode1D(const TInfoBarCode& def, const QString& text, QString* error = nullptr);
// The QR drawing of the definition: the encoding of CSMethod, a quiet zone of Top modules but at least the 4 the
// symbology asks for, level Error; the picture is Height x Height pixels at 96 per inch (the size the definition
// gives is kept; without one, one pixel a module) and the code's whole modules fill it. Null with error set when
// the text does not fit any QR version or the encoding cannot hold it.
richdoc::CodeDrawing DrawBarCode2D(const TInfoBarCode& def, const QString& text, TBarCodeMetrics* metrics = nullptr,
                                   QString* error = nullptr);
// The QR drawing of the definition (DrawBarCode2D) made on a worker thread, where nothing about it is left to
// the encoding but the modules: the definition gives the picture's size (Height), the encoding holds the text
// (not empty), and its bytes are few enough for the largest QR version at the definition's level (three
// quarters of what version 40 holds in bytes, which no choice of the encoder's modes can exceed). Otherwise
// nothing: the caller draws it at once, and a failure is told where it was asked for.
std::optional<richdoc::PendingCode> StartBarCode2D(const TInfoBarCode& def, const QString& text);
// The rasters of the two drawings (whole pixels, at least 4 a module); null with error set on failure.
QImage CreateBarCode1D(const TInfoBarCode& def, const QString& text, QString* error = nullptr);
QImage CreateBarCode2D(const TInfoBarCode& def, const QString& text, TBarCodeMetrics* metrics = nullptr,
                       QString* error = nullptr);
// "<columns>x<rows> (<columns less the quiet zones>x<rows less them>), real size <size>x<size>"
QString QrMetricsText(const TBarCodeMetrics& metrics);
// The message for a definition whose picture could not be made for a text.
QString BarCodeFailureText(const TInfoBarCode& def, const QString& text, const QString& error);
// True when a module of the drawing takes less than 0.25 mm on paper: too small to be read from a print.
bool BarCodeTooSmall(const richdoc::CodeDrawing& drawing);
// The message for definitions whose pictures came out too small (their names).
QString BarCodesTooSmallText(const QStringList& names);
// Puts a code into a document as its only content, in paragraph style paraNo, in the middle of its line; a null
// drawing leaves the document empty. A pending code takes the size its picture will have.
void PutBarCodePicture(richdoc::Document& view, const richdoc::CodeDrawing& drawing, int paraNo);
void PutBarCodePicture(richdoc::Document& view, const richdoc::PendingCode& code, const QSizeF& pictureSize,
                       int paraNo);
