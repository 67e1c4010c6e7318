// Pictures of bar codes and QR codes in documents. A code is kept as what it is made of: dark rectangles (its
// bars and modules) and text lines on white, in units of its own. It is painted as rectangles on every paint
// device (PDF, paper, the screen), so it is sharp at any resolution, and it is stored in files as a lossless
// picture whose modules are whole pixels (Raster). In a document the code is a picture item whose format carries
// the drawing (CodeDrawingProperty); the picture resource holds the same drawing, and its raster is made when a
// writer of another format asks for the picture (Picture, pictures.h).
// A code whose size is known before it is encoded may be put in while a worker thread still makes its drawing
// (PendingCode): the item's format and its resource then hold the pending code, and whatever reads the drawing
// (CodeBytes, CodeOf, Picture, a variant's toByteArray) waits for it. Laying out needs only the item's size.
#pragma once

#include "platform/richdoc/document.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>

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

// The bytes (ToBytes) of a drawing being made on a worker thread. Copies share the one drawing; the drawing is
// made once, by the first of the worker and a reader that needs it before a worker took it up (so a reader on a
// worker thread never waits for a queue it stands in). A document dropped before the drawing is made leaves the
// worker to finish and throw it away.
class PendingCode {
public:
    PendingCode() = default;
    // Starts making the drawing on the code pool's threads.
    static PendingCode Start(std::function<CodeDrawing()> draw);
    // The drawing's bytes: waits for the worker, or draws on this thread when no worker has begun. Empty for a
    // default-made value.
    QByteArray Bytes() const;
    bool operator==(const PendingCode& other) const { return state_ == other.state_; }

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Whether bytes are those of a code drawing (ToBytes), without reading the drawing.
bool IsCodeDrawing(const QByteArray& bytes);
// The bytes of a drawing a format property or a picture resource holds: bytes as they are, a pending code's once
// it is made (waited for); empty for any other value.
QByteArray CodeBytes(const QVariant& value);
// Whether a value holds a pending code.
bool IsPendingCode(const QVariant& value);
// Puts a code at a cursor as a picture item of the drawing's size: the drawing in the item's format and as its
// picture resource. Returns the resource name.
QString InsertCode(Document& doc, QTextCursor& cursor, const CodeDrawing& drawing);
// The same for a code still being drawn, whose picture takes pictureSize (pixels at 96 per inch, turned): the
// pending code in the item's format and as its resource.
QString InsertCode(Document& doc, QTextCursor& cursor, const PendingCode& code, const QSizeF& pictureSize);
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

Q_DECLARE_METATYPE(richdoc::PendingCode)
