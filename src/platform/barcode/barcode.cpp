#include "platform/barcode/barcode.h"

#include "platform/codepage.h"

#include <QFont>
#include <QFontMetrics>

#include <zint.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace barcode {

namespace {

struct NamedSymbology {
    const char* name;
    Symbology symbology;
};

// The stored names, exactly as `type` holds them.
constexpr NamedSymbology kSymbologies[] = {
    {"Code 25 Interleaved", Symbology::Code25Interleaved},
    {"Code 25 Industrial", Symbology::Code25Industrial},
    {"Code 25 Matrix", Symbology::Code25Matrix},
    {"Code128A", Symbology::Code128A},
    {"Code128B", Symbology::Code128B},
    {"Code128C", Symbology::Code128C},
    {"Code39", Symbology::Code39},
    {"Code39 Extended", Symbology::Code39Extended},
    {"Code93", Symbology::Code93},
    {"Code93 Extended", Symbology::Code93Extended},
    {"Codabar", Symbology::Codabar},
    {"EAN128A", Symbology::Ean128A},
    {"EAN128B", Symbology::Ean128B},
    {"EAN128C", Symbology::Ean128C},
    {"EAN13", Symbology::Ean13},
    {"EAN8", Symbology::Ean8},
    {"MSI", Symbology::Msi},
    {"PostNet", Symbology::PostNet},
    {"UPC_A", Symbology::UpcA},
    {"UPC_E0", Symbology::UpcE0},
    {"UPC_E1", Symbology::UpcE1},
    {"UPC Supp2", Symbology::UpcSupp2},
    {"UPC Supp5", Symbology::UpcSupp5},
};

// zint's symbol, freed with the object.
struct Symbol {
    Symbol() : s(ZBarcode_Create()) {}
    ~Symbol() { ZBarcode_Delete(s); }
    Symbol(const Symbol&) = delete;
    Symbol& operator=(const Symbol&) = delete;
    zint_symbol* operator->() const { return s; }
    zint_symbol* s;
};

bool Module(const zint_symbol* s, int row, int column) {
    return (s->encoded_data[row][column >> 3] >> (column & 7)) & 1;
}

// Encodes bytes; the error text of zint when it refuses them (warnings pass).
bool Encode(Symbol& symbol, const QByteArray& bytes, QString* error) {
    const int rc = ZBarcode_Encode(symbol.s, reinterpret_cast<const unsigned char*>(bytes.constData()),
                                   static_cast<int>(bytes.size()));
    if (rc >= ZINT_ERROR) {
        if (error) *error = QString::fromUtf8(symbol->errtxt);
        return false;
    }
    return true;
}

QString DigitsLeftPadded(const QString& digits, int length) {
    return digits.size() >= length ? digits : QString(length - digits.size(), QLatin1Char('0')) + digits;
}

bool IsQrAlphanumeric(QChar c) {
    static const QString set = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ $%*+-./:");
    return set.contains(c);
}

bool AllDigits(const QString& text) {
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

}  // namespace

// ---------------------------------------------------------------- names

Symbology BarCodeType(const QString& name) {
    for (const NamedSymbology& n : kSymbologies)
        if (name == QLatin1String(n.name)) return n.symbology;
    return Symbology::Code25Interleaved;
}

TextUnderBars BarCodeShowText(const QString& name) {
    if (name == QLatin1String("bcoCode")) return TextUnderBars::Code;
    if (name == QLatin1String("bcoTyp")) return TextUnderBars::Type;
    if (name == QLatin1String("bcoBoth")) return TextUnderBars::Both;
    return TextUnderBars::None;
}

CheckDigit BarCodeKC(const QString& name) {
    return name == QLatin1String("csmModulo10") ? CheckDigit::Modulo10 : CheckDigit::None;
}

const QStringList& QrEncodingNames() {
    static const QStringList names = {
        QStringLiteral("Auto"),          QStringLiteral("Numeric"),           QStringLiteral("Alphanumeric"),
        QStringLiteral("ISO-8859-1"),    QStringLiteral("UTF-8 without BOM"), QStringLiteral("UTF-8 with BOM"),
        QStringLiteral("URL encoding"),  QStringLiteral("Windows-1251"),
    };
    return names;
}

int ShowEncoding(const QString& name) {
    const int i = static_cast<int>(QrEncodingNames().indexOf(name));
    return i < 0 ? QrAuto : i;
}

// ---------------------------------------------------------------- QR contents

QString UrlEncodeContent(const QString& text) {
    static const QByteArray kept = QByteArrayLiteral("!#$&'()*+,-./:;=?@_~");
    QString out;
    QString rest = text;
    const int scheme = static_cast<int>(text.indexOf(QLatin1String("://")));
    if (scheme >= 0) {
        out = text.left(scheme + 1);
        rest = text.mid(scheme + 1);
    }
    for (const char ch : rest.toUtf8()) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || kept.contains(ch))
            out += QLatin1Char(ch);
        else if (b == ' ')
            out += QLatin1Char('+');
        else
            out += QStringLiteral("%%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString Win1251FilterContent(const QString& text) {
    QString out;
    for (QChar c : text)
        if (c.unicode() < 256 || codepage::InCp1251(c)) out += c;
    return out;
}

QByteArray QrContentBytes(const QString& text, int encoding, QString* error) {
    if (error) error->clear();
    switch (encoding) {
    case QrNumeric:
        if (!AllDigits(text)) {
            if (error) *error = QStringLiteral("в числовом QR-коде могут быть только цифры");
            return {};
        }
        return text.toLatin1();
    case QrAlphanumeric:
        for (QChar c : text)
            if (!IsQrAlphanumeric(c)) {
                if (error) *error = QStringLiteral("символ \"%1\" нельзя записать в буквенно-цифровой QR-код").arg(c);
                return {};
            }
        return text.toLatin1();
    case QrIso88591: {
        QByteArray out;
        for (QChar c : text) out += c.unicode() < 256 ? static_cast<char>(c.unicode()) : '?';
        return out;
    }
    case QrUtf8WithoutBom:
        return text.toUtf8();
    case QrUtf8WithBom:
        return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
    case QrUrlEncoding:
        return UrlEncodeContent(text).toLatin1();
    case QrWindows1251:
        return codepage::ToCp1251(Win1251FilterContent(text));
    default: {
        // Auto: the narrowest of the QR code's own character sets that holds the text; a text with a character
        // outside ISO-8859-1 goes as UTF-8, so no letter is lost.
        bool latin1 = true;
        for (QChar c : text) latin1 = latin1 && c.unicode() < 256;
        return latin1 ? QrContentBytes(text, QrIso88591) : text.toUtf8();
    }
    }
}

// ---------------------------------------------------------------- QR modules

QrModules EncodeQr(const QByteArray& content, int level, int quietZone) {
    QrModules out;
    out.quietZone = quietZone >= 0 && quietZone <= 100 ? quietZone : 4;
    Symbol symbol;
    symbol->symbology = BARCODE_QRCODE;
    symbol->input_mode = DATA_MODE;  // the bytes as they are: the encoders above chose them
    symbol->option_1 = level >= 0 && level <= 3 ? level + 1 : 1;
    if (content.isEmpty()) {
        out.error = QStringLiteral("нет текста");
        return out;
    }
    if (!Encode(symbol, content, &out.error)) return out;
    out.columns = symbol->width + 2 * out.quietZone;
    out.rows = symbol->rows + 2 * out.quietZone;
    out.image = QImage(out.columns, out.rows, QImage::Format_RGB32);
    out.image.fill(Qt::white);
    for (int r = 0; r < symbol->rows; ++r)
        for (int c = 0; c < symbol->width; ++c)
            if (Module(symbol.s, r, c)) out.image.setPixel(c + out.quietZone, r + out.quietZone, qRgb(0, 0, 0));
    return out;
}

richdoc::CodeDrawing QrDrawing(const QImage& modules, double size) {
    richdoc::CodeDrawing d;
    if (modules.isNull()) return d;
    const int w = modules.width(), h = modules.height();
    d.units = QSizeF(w, h);
    d.size = size > 0 ? QSizeF(size, size) : d.units;
    d.module = 1;
    // The dark modules covered by rectangles that do not overlap, each as large as the scan finds it: from the
    // first module not yet covered (rows from the top, each from the left), as wide as the dark modules run
    // uncovered, then as far down as the rows below are dark and uncovered under the whole width. A code of
    // random modules takes about a sixth fewer rectangles than its rows' runs (a PDF page holds each as an
    // operator, and a viewer fills each on its own), and the finder patterns a few each.
    const QImage image = modules.convertToFormat(QImage::Format_RGB32);
    std::vector<char> dark(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) dark[std::size_t(y) * w + x] = qGray(line[x]) < 128;
    }
    auto at = [&](int x, int y) -> char& { return dark[std::size_t(y) * w + x]; };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w;) {
            if (!at(x, y)) {
                ++x;
                continue;
            }
            int end = x + 1;
            while (end < w && at(end, y)) ++end;
            int bottom = y + 1;
            for (; bottom < h; ++bottom) {
                int k = x;
                while (k < end && at(k, bottom)) ++k;
                if (k < end) break;
            }
            for (int r = y; r < bottom; ++r) std::fill(&at(x, r), &at(x, r) + (end - x), char(0));
            d.dark.append(QRectF(x, y, end - x, bottom - y));
            x = end;
        }
    return d;
}

// ---------------------------------------------------------------- linear codes

LinearPattern EncodeLinear(Symbology symbology, const QString& text, bool checkDigit) {
    LinearPattern out;
    Symbol symbol;
    QString data = text;
    int wide = 0;
    switch (symbology) {
    case Symbology::Code25Interleaved:
    case Symbology::Code25Industrial:
    case Symbology::Code25Matrix:
        symbol->symbology = symbology == Symbology::Code25Interleaved  ? BARCODE_C25INTER
                            : symbology == Symbology::Code25Industrial ? BARCODE_C25IND
                                                                       : BARCODE_C25STANDARD;
        symbol->option_2 = checkDigit ? 1 : 0;  // the standard modulo-10 digit of 2 of 5
        wide = 3;
        break;
    case Symbology::Code128A:
    case Symbology::Code128C:
        symbol->symbology = BARCODE_CODE128;  // zint chooses the code sets: the data read is the same
        break;
    case Symbology::Code128B:
        symbol->symbology = BARCODE_CODE128B;
        break;
    case Symbology::Code39:
        symbol->symbology = BARCODE_CODE39;
        wide = 2;
        break;
    case Symbology::Code39Extended:
        symbol->symbology = BARCODE_EXCODE39;
        wide = 2;
        break;
    case Symbology::Code93:
    case Symbology::Code93Extended:
        // Code 93 always carries its two check characters; the check-digit option shows them in the text.
        symbol->symbology = BARCODE_CODE93;
        symbol->option_2 = checkDigit ? 1 : 0;
        break;
    case Symbology::Codabar:
        symbol->symbology = BARCODE_CODABAR;
        // Codabar data stands between start and stop characters A to D; a text without them gets A and B.
        if (data.isEmpty() || !QStringLiteral("ABCDabcd").contains(data.at(0)))
            data = QLatin1Char('A') + data + QLatin1Char('B');
        wide = 2;
        break;
    case Symbology::Ean128A:
    case Symbology::Ean128B:
    case Symbology::Ean128C:
        // GS1 data with application identifiers in brackets or parentheses is GS1-128; any other text is the
        // plain Code 128 of the text.
        if (data.startsWith(QLatin1Char('['))) {
            symbol->symbology = BARCODE_GS1_128;
            symbol->input_mode = GS1_MODE;
        } else if (data.startsWith(QLatin1Char('('))) {
            symbol->symbology = BARCODE_GS1_128;
            symbol->input_mode = GS1_MODE | GS1PARENS_MODE;
        } else {
            symbol->symbology = symbology == Symbology::Ean128B ? BARCODE_CODE128B : BARCODE_CODE128;
        }
        break;
    case Symbology::Ean13:
    case Symbology::Ean8:
    case Symbology::UpcA: {
        const int full = symbology == Symbology::Ean13 ? 13 : symbology == Symbology::Ean8 ? 8 : 12;
        data = data.left(full);
        // With the check digit asked for, a given one is replaced by the computed one; without it a full-length
        // text carries its own, which zint verifies.
        if (checkDigit && data.size() == full) data.chop(1);
        const bool withCheck = data.size() == full;
        if (!withCheck) data = DigitsLeftPadded(data, full - 1);  // the length decides EAN-8 or EAN-13
        symbol->symbology = symbology == Symbology::UpcA ? (withCheck ? BARCODE_UPCA_CHK : BARCODE_UPCA)
                                                         : (withCheck ? BARCODE_EANX_CHK : BARCODE_EANX);
        break;
    }
    case Symbology::UpcE0:
    case Symbology::UpcE1: {
        // Number system (0 or 1, by the symbology), six data digits, check digit.
        QString digits = data.left(8), check;
        QString body = digits.size() >= 7 ? digits.mid(1, 6) : DigitsLeftPadded(digits, 6);
        if (digits.size() == 8 && !checkDigit) check = digits.right(1);
        data = (symbology == Symbology::UpcE0 ? QStringLiteral("0") : QStringLiteral("1")) + body + check;
        symbol->symbology = check.isEmpty() ? BARCODE_UPCE : BARCODE_UPCE_CHK;
        break;
    }
    case Symbology::UpcSupp2:
    case Symbology::UpcSupp5: {
        const int n = symbology == Symbology::UpcSupp2 ? 2 : 5;
        data = DigitsLeftPadded(data.left(n), n);
        symbol->symbology = BARCODE_EANX;  // two or five digits alone are the add-on symbol
        break;
    }
    case Symbology::Msi:
        symbol->symbology = BARCODE_MSI_PLESSEY;
        symbol->option_2 = checkDigit ? 1 : 0;  // modulo 10
        wide = 2;
        break;
    case Symbology::PostNet:
        symbol->symbology = BARCODE_POSTNET;
        break;
    }
    if (data.isEmpty()) {
        out.error = QStringLiteral("нет текста");
        return out;
    }
    // Linear symbologies carry ASCII; a character outside it is refused by zint as an invalid character.
    if (!Encode(symbol, data.toUtf8(), &out.error)) return out;
    out.wideModules = wide;
    out.text = QString::fromUtf8(reinterpret_cast<const char*>(symbol->text));
    if (out.text.isEmpty()) out.text = data;
    for (int r = 0; r < symbol->rows; ++r) {
        std::vector<int> runs;
        bool dark = true;
        int length = 0;
        for (int c = 0; c < symbol->width; ++c) {
            if (Module(symbol.s, r, c) == dark) {
                ++length;
            } else {
                runs.push_back(length);  // a row that starts with a space gets a bar of 0 modules first
                dark = !dark;
                length = 1;
            }
        }
        runs.push_back(length);
        out.runs.push_back(runs);
        out.rowHeights.push_back(symbol->row_height[r]);
    }
    return out;
}

LinearPicture DrawLinear(const TInfoBarCode& def, const QString& text) {
    LinearPicture out;
    const Symbology symbology = BarCodeType(def.Type);
    const LinearPattern pattern =
        EncodeLinear(symbology, text, def.CS && BarCodeKC(def.CSMethod) == CheckDigit::Modulo10);
    if (!pattern.error.isEmpty()) {
        out.error = pattern.error;
        return out;
    }
    const int modul = qMax(1, def.Modul);
    // A wide element of a two-width code is Ratio narrow ones wide; an element longer than the narrow one is
    // scaled in proportion (the start bar of Matrix 2 of 5). A ratio below 1 keeps the symbology's own.
    auto runWidth = [&](int modules) {
        if (pattern.wideModules < 2 || modules <= 1 || def.Ratio < 1) return modules * modul;
        return qMax(1, qRound(modul * (1 + (modules - 1) * (def.Ratio - 1) / (pattern.wideModules - 1))));
    };
    for (const auto& row : pattern.runs) {
        int w = 0;
        for (int m : row) w += runWidth(m);
        out.barWidth = qMax(out.barWidth, w);
    }
    const int barHeight = qMax(1, def.Height);
    const int quiet = kLinearQuietZone * modul;
    const int top = qMax(0, def.Top), left = qMax(qMax(0, def.Left), quiet);
    out.left = left;
    richdoc::CodeDrawing& d = out.drawing;
    d.units = QSizeF(left + out.barWidth + quiet, barHeight + top);
    d.size = d.units;  // one unit a pixel at 96 per inch
    d.module = modul;
    d.angle = ((def.Angle % 360) + 360) % 360;

    // Rows share the bar height by their relative heights (the tall and short bars of POSTNET); a row of
    // height 0 takes the height the others leave.
    double given = 0;
    int open = 0;
    for (double h : pattern.rowHeights) h > 0 ? given += h : ++open;
    const double free = open > 0 ? (given > 0 ? given / (pattern.rowHeights.size() - open) : 1.0) : 0.0;
    const double total = given + free * open;
    double y = 0;
    for (size_t r = 0; r < pattern.runs.size(); ++r) {
        const double h = pattern.rowHeights[r] > 0 ? pattern.rowHeights[r] : free;
        const int y0 = top + qRound(y * barHeight / total), y1 = top + qRound((y + h) * barHeight / total);
        y += h;
        int x = left;
        bool dark = true;
        for (int m : pattern.runs[r]) {
            const int w = runWidth(m);
            if (dark && m > 0 && y1 > y0) d.dark.append(QRectF(x, y0, w, y1 - y0));
            x += w;
            dark = !dark;
        }
    }

    // The text stands on a white band over the bars: at their foot the code, at their head the type.
    const TextUnderBars show = BarCodeShowText(def.ShowText);
    if (show != TextUnderBars::None) {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(qBound(8, barHeight / 4, 16));
        const int band = qMin(barHeight, QFontMetrics(font).height());
        auto label = [&](int y0, const QString& s) {
            d.labels.append({QRectF(left, y0, out.barWidth, band), s, double(font.pixelSize())});
        };
        if (show == TextUnderBars::Code || show == TextUnderBars::Both)
            label(top + barHeight - band, pattern.text);
        if (show == TextUnderBars::Type || show == TextUnderBars::Both) label(top, def.Type.trimmed());
        // The bars stop at the bands: the text stands on white, and no edge of a band is drawn over a bar.
        QList<QRectF> cut;
        for (QRectF bar : d.dark) {
            for (const richdoc::CodeLabel& l : d.labels) {
                if (l.box.top() <= bar.top() && l.box.bottom() > bar.top()) bar.setTop(l.box.bottom());
                if (l.box.bottom() >= bar.bottom() && l.box.top() < bar.bottom()) bar.setBottom(l.box.top());
            }
            if (bar.height() > 0) cut.append(bar);
        }
        d.dark = cut;
    }
    return out;
}

}  // namespace barcode
