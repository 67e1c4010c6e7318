// Codes of the shipped payment documents drawn with zint, for tests and the benchmark of receipts: definition 1 the
// account code as Code 128, definition 2 the payment string as a QR code of its UTF-8 bytes (error level M). The
// program draws them from the definitions of the open base; this stands in for that drawing where no base
// definitions are read.
#pragma once

#include "platform/richdoc/document.h"

#include <QImage>
#include <QString>

#include <cstring>
#include <zint.h>

inline void DrawShippedCode(int number, const QString& value, richdoc::Document& into, int /*paraNo*/) {
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = number == 2 ? BARCODE_QRCODE : BARCODE_CODE128;
    symbol->input_mode = DATA_MODE;
    symbol->scale = 1.0f;
    if (number == 2) symbol->option_1 = 2;
    const QByteArray data = value.toUtf8();
    if (ZBarcode_Encode_and_Buffer(symbol, reinterpret_cast<const unsigned char*>(data.constData()),
                                   static_cast<int>(data.size()), 0) < ZINT_ERROR) {
        QImage image(symbol->bitmap_width, symbol->bitmap_height, QImage::Format_RGB888);
        for (int y = 0; y < symbol->bitmap_height; ++y)
            std::memcpy(image.scanLine(y), symbol->bitmap + 3 * y * symbol->bitmap_width, 3 * symbol->bitmap_width);
        into.Clear();
        into.AddPicture(image);
    }
    ZBarcode_Delete(symbol);
}
