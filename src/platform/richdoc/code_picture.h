// Pictures of bar codes and QR codes in documents. A code is kept as what it is made of: dark rectangles (its
// bars and modules) and text lines on white, in units of its own. It is painted as rectangles on every paint
// device (PDF, paper, the screen), so it is sharp at any resolution, and it is stored in files as a lossless
// picture whose modules are whole pixels (Raster). In a document the code is a picture item whose format carries
// the drawing (CodeDrawingProperty); the picture resource holds the same drawing, and its raster is made when a
// writer of another format asks for the picture (Picture, pictures.h).
#pragma once

#include "platform/richdoc/document.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QAbstractTextDocumentLayout;
class QPainter;
class QTextDocument;

namespace richdoc {

// The format property of a picture item that holds its code drawing (CodeDrawing::ToBytes).
constexpr int CodeDrawingProperty = QTextFormat::UserProperty + 100;

struct CodeLabel {
    QRectF box;             // in units
    QString text;
    double pixelSize = 10;  // height of the font in units
};

struct CodeDrawing {
    QSizeF units;           // the drawing's extent in units, before turning
    QSizeF size;            // the picture's size in a document, pixels at 96 per inch, before turning
    double module = 1;      // units of the narrowest bar or of a module
    QList<QRectF> dark;     // dark areas in units
    QList<CodeLabel> labels;  // text on white (no dark area reaches into a label's box)
    int angle = 0;          // turned counter-clockwise by this many degrees; the picture holds the turned drawing

    bool IsNull() const { return units.isEmpty() || size.isEmpty(); }
    // The picture's size in a document once turned (the bounding box of the turned drawing).
    QSizeF PictureSize() const;
    // Millimetres one module takes on paper.
    double ModuleMm() const;
    // The raster: every unit a square of whole pixels, at least minModulePixels pixels per module and enough for
    // about 300 dots per inch at the picture's size; drawn without smoothing (turned by a multiple of 90 degrees
    // exactly, by another angle by plain sampling).
    QImage Raster(int minModulePixels = 4) const;
    int RasterScale(int minModulePixels = 4) const;  // pixels per unit of Raster
    // Paints the drawing filling the target rectangle (white behind it): modules of whole device pixels where a
    // module takes four device pixels or more, centred in the target.
    void Paint(QPainter& painter, const QRectF& target) const;

    QByteArray ToBytes() const;
    static CodeDrawing FromBytes(const QByteArray& bytes);  // null for bytes that are no drawing
};

// Whether bytes are those of a code drawing (ToBytes), without reading the drawing.
bool IsCodeDrawing(const QByteArray& bytes);
// Puts a code at a cursor as a picture item of the drawing's size: the drawing in the item's format and as its
// picture resource. Returns the resource name.
QString InsertCode(Document& doc, QTextCursor& cursor, const CodeDrawing& drawing);
// The drawing a picture item's format carries; null for other pictures.
CodeDrawing CodeOf(const QTextFormat& format);
// Makes the layout of a text paint the pictures that carry a code drawing as their rectangles (other pictures as
// before). Idempotent.
void InstallCodePainter(QTextDocument& text);
// The same when the document first gets its layout (to be shown, measured or printed). A document with a layout
// lays itself out again on every edit, which costs a builder of a long document the square of its length; a
// document that is only built and saved never gets one.
void InstallCodePainterOnLayout(QTextDocument& text);

}  // namespace richdoc
