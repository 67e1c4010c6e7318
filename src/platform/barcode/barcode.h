// Bar codes and QR codes of documents: the definition record of the table `barcode`, the names its columns
// hold, the texts a QR code carries in each of its encodings, and the module patterns that zint encodes. The
// pictures are drawings of rectangles made from those patterns (bar widths, ratio, margins, quiet zones, text,
// rotation), so every symbol is zint's encoding and every picture is ours, sharp at any resolution.
#pragma once

#include "platform/richdoc/code_picture.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <vector>

// One bar-code definition (a row of `barcode`).
struct TInfoBarCode {
    QString Name;
    QString Dimension;  // "1D" or "2D", upper-cased when read
    int Top = 0;        // 1D: top margin in pixels; 2D: quiet zone in modules
    int Left = 0;       // 1D: left margin in pixels; 2D: equal to Top
    int Height = 0;     // 1D: bar height in pixels; 2D: wanted picture size in pixels
    int Modul = 0;      // 1D: width of the narrowest bar in pixels
    int Angle = 0;      // 1D: rotation in degrees, counter-clockwise
    int Error = 0;      // 2D: error-correction level 0 L, 1 M, 2 Q, 3 H
    double Ratio = 0;   // 1D: wide to narrow bars
    bool CS = false;    // 1D: add a check digit
    QString Type;       // 1D: symbology name; 2D: "QR-code"
    QString ShowText;   // 1D: "bcoNone", "bcoCode", "bcoTyp", "bcoBoth"
    QString CSMethod;   // 1D: "csmNone", "csmModulo10"; 2D: the text encoding's name
};

namespace barcode {

// ---- names of the definition's columns
enum class Symbology {
    Code25Interleaved, Code25Industrial, Code25Matrix, Code128A, Code128B, Code128C, Code39, Code39Extended,
    Code93, Code93Extended, Codabar, Ean128A, Ean128B, Ean128C, Ean13, Ean8, Msi, PostNet, UpcA, UpcE0, UpcE1,
    UpcSupp2, UpcSupp5,
};
enum class TextUnderBars { None, Code, Type, Both };
enum class CheckDigit { None, Modulo10 };

// The symbology of a `type` text, compared exactly (case and blanks included); any other text is Code 2 of 5
// Interleaved.
Symbology BarCodeType(const QString& name);
// "bcoNone", "bcoCode", "bcoTyp", "bcoBoth"; any other text none.
TextUnderBars BarCodeShowText(const QString& name);
// "csmModulo10" modulo 10; any other text none.
CheckDigit BarCodeKC(const QString& name);

// QR text encodings by number, as the `cs_method` names give them.
enum QrEncoding : int {
    QrAuto = 0, QrNumeric = 1, QrAlphanumeric = 2, QrIso88591 = 3, QrUtf8WithoutBom = 4, QrUtf8WithBom = 5,
    QrUrlEncoding = 6, QrWindows1251 = 7,
};
// The encoding names in number order ("Auto" ... "Windows-1251").
const QStringList& QrEncodingNames();
// The number of an encoding name, compared exactly; any other text 0 (Auto).
int ShowEncoding(const QString& name);

// ---- what a QR code carries
// The URL encoder's text: up to and including the colon of the first "://" unchanged, the rest as UTF-8 bytes
// with letters, digits and ! # $ & ' ( ) * + , - . / : ; = ? @ _ ~ as they are, a blank as "+", any other byte
// as "%" and two upper-case hexadecimal digits.
QString UrlEncodeContent(const QString& text);
// The Windows-1251 encoder's filter: characters below 256 stay, characters above it stay only when Windows-1251
// has them; all others are dropped.
QString Win1251FilterContent(const QString& text);
// The bytes a QR code of that encoding carries for the text; empty with error set when the encoding cannot hold
// the text (a letter in a numeric code). Auto: digits, then the alphanumeric set, then ISO-8859-1 when every
// character is in it, otherwise UTF-8. ISO-8859-1 writes "?" for a character outside it; Windows-1251 writes
// "?" for a character below 256 that it lacks.
QByteArray QrContentBytes(const QString& text, int encoding, QString* error = nullptr);

// ---- module patterns
// The quiet zones the symbologies ask for: modules on each side of a QR code, and left and right of a linear code.
constexpr int kQrQuietZone = 4;
constexpr int kLinearQuietZone = 10;
// The smallest module that prints readably, in millimetres.
constexpr double kSmallestModuleMm = 0.25;

// A QR code as a square of modules, the quiet zone included: one pixel per module, black dark, white light.
struct QrModules {
    QImage image;           // null on failure
    int columns = 0;        // modules across, quiet zone included
    int rows = 0;
    int quietZone = 0;      // modules of the quiet zone on each side
    QString error;          // why there is no code
};
// The QR code of the bytes at an error-correction level (0 L ... 3 H; other values L), with a quiet zone of
// 0 to 100 modules (another value gives 4). A content too long for any version gives the error.
QrModules EncodeQr(const QByteArray& content, int level, int quietZone);
// The drawing of a module square: its dark modules as rectangles (one unit a module), the picture size x size
// pixels at 96 per inch (at least one pixel a module when size is smaller than the module count is not given).
richdoc::CodeDrawing QrDrawing(const QImage& modules, double size);

// A linear code as zint encodes it: rows of bar/space runs in modules.
struct LinearPattern {
    std::vector<std::vector<int>> runs;  // per row: run lengths in modules, starting with a bar
    std::vector<double> rowHeights;      // per row: relative height (0: the row takes what the others leave)
    QString text;                        // the human-readable text (with check digits and start/stop marks)
    int wideModules = 0;                 // two-width symbologies: the modules of a wide element; else 0
    QString error;                       // why there is no code
};
// Encodes a text in a symbology; checkDigit adds the symbology's modulo-10 digit where it has one (Code 2 of 5,
// MSI) and recomputes the check digit of EAN and UPC codes. Fixed-length codes (EAN, UPC and their supplements)
// take the leading digits they carry.
LinearPattern EncodeLinear(Symbology symbology, const QString& text, bool checkDigit);

// The linear picture of a definition: bars Modul pixels per module (wide elements of two-width codes Ratio
// times as wide), Height pixels tall, moved down by Top; left of the bars the larger of Left and the quiet zone
// of 10 modules, right of them the quiet zone; the text under the bars as the definition asks; rotated by Angle.
// Its size before rotation is (left margin + bar width + quiet zone) x (Height + Top), in pixels at 96 per inch
// (one unit of the drawing a pixel). The drawing's raster is made only when asked for (Image): a document puts
// the drawing in and paints it as rectangles.
struct LinearPicture {
    richdoc::CodeDrawing drawing;  // null on failure
    QImage Image() const { return drawing.Raster(); }
    int barWidth = 0;
    int left = 0;  // the margin left of the bars
    QString error;
};
LinearPicture DrawLinear(const TInfoBarCode& def, const QString& text);

}  // namespace barcode
