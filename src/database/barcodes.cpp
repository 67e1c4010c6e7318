/*
 * Draws bar codes from stored definitions and hands them to documents and workbooks. InitBarCodes
 * fills barCodes_, and callers then name a definition by its position there, counted from 1. The
 * definition's dimension picks the linear or the QR path; a QR code that passes the checks in
 * StartBarCode2D is drawn on a worker thread while its place in the document is taken at once.
 * Names of codes too small to read gather in smallBarCodes_: a drawing made at once is measured on
 * the spot, a pending one when SmallBarCodes is called. ClearSmallBarCodes starts a new
 * collection.
 */
#include "database/barcodes.h"

#include "common/messages.h"
#include "common/numbers.h"
#include "database/dmform.h"
#include "platform/richdoc/document.h"

#include <QBuffer>
#include <QTextCursor>

// ---------------------------------------------------------------- pictures of a definition

richdoc::CodeDrawing DrawBarCode1D(const TInfoBarCode& def, const QString& text, QString* error) {
    const barcode::LinearPicture picture = barcode::DrawLinear(def, text);
    if (error) *error = picture.error;
    return picture.drawing;
}

richdoc::CodeDrawing DrawBarCode2D(const TInfoBarCode& def, const QString& text, TBarCodeMetrics* metrics,
                                   QString* error) {
    // Zeroed before any step can fail, so the caller never sees metrics left from an earlier code.
    if (metrics) *metrics = {};
    QString why;
    const QByteArray content = barcode::QrContentBytes(text, barcode::ShowEncoding(def.CSMethod), &why);
    richdoc::CodeDrawing drawing;
    if (why.isEmpty()) {
        // Top 2 gives 4 modules and 10 gives 10, while 101 or more falls back to 4.
        const int quietZone = def.Top > 100 ? barcode::kQrQuietZone : qMax(def.Top, barcode::kQrQuietZone);
        const barcode::QrModules modules = barcode::EncodeQr(content, def.Error, quietZone);
        why = modules.error;
        if (!modules.image.isNull()) {
            const int size = def.Height > 0 ? def.Height : modules.columns;
            drawing = barcode::QrDrawing(modules.image, size);
            if (metrics) *metrics = {modules.columns, modules.rows, modules.quietZone, size};
        }
    }
    // Written whatever the outcome, so an older message in the caller's variable does not survive
    // a success.
    if (error) *error = why;
    return drawing;
}

std::optional<richdoc::PendingCode> StartBarCode2D(const TInfoBarCode& def, const QString& text) {
    // Bytes version 40 holds in byte mode at levels L, M, Q and H.
    static constexpr int kLargestInBytes[] = {2953, 2331, 1663, 1273};
    if (def.Height <= 0) return std::nullopt;  // the picture's size would be the modules'
    QString why;
    const QByteArray content = barcode::QrContentBytes(text, barcode::ShowEncoding(def.CSMethod), &why);
    const int level = def.Error >= 0 && def.Error <= 3 ? def.Error : 0;
    // The limit is cut in whole bytes: 2953 * 3 / 4 lets 2214 bytes through at level 0, and 1273 *
    // 3 / 4 lets 954 through at level 3. One byte more sends the text to the immediate drawing.
    if (!why.isEmpty() || content.isEmpty() || content.size() > kLargestInBytes[level] * 3 / 4) return std::nullopt;
    // The definition and the text are captured by value, because the worker may run after the
    // caller's references are gone. No error pointer is passed, so a failure here would go untold;
    // the checks above exist to rule it out.
    return richdoc::PendingCode::Start([def, text] { return DrawBarCode2D(def, text); });
}

QImage CreateBarCode1D(const TInfoBarCode& def, const QString& text, QString* error) {
    return DrawBarCode1D(def, text, error).Raster();
}

QImage CreateBarCode2D(const TInfoBarCode& def, const QString& text, TBarCodeMetrics* metrics, QString* error) {
    return DrawBarCode2D(def, text, metrics, error).Raster();
}

QString QrMetricsText(const TBarCodeMetrics& m) {
    // With 29 columns and rows, a quiet zone of 4 and size 100 this reads "29x29 (21x21), real
    // size 100x100". The last argument fills both %5 marks.
    return QStringLiteral("%1x%2 (%3x%4), real size %5x%5")
        .arg(m.Columns)
        .arg(m.Rows)
        .arg(m.Columns - 2 * m.QuietZone)
        .arg(m.Rows - 2 * m.QuietZone)
        .arg(m.Size);
}

QString BarCodeFailureText(const TInfoBarCode& def, const QString& text, const QString& error) {
    QString shown = text;
    // A text of 60 characters stays whole; one of 61 is cut to 57 plus the dots, so the result is
    // never longer than 60.
    if (shown.size() > 60) shown = shown.left(57) + QStringLiteral("...");
    // The three values go in with one arg call, so a "%1" or "%2" inside the bar-code text is not
    // taken for a placeholder.
    return QStringLiteral("Штрих-код \"%1\" не построен для текста \"%2\": %3").arg(def.Name, shown, error);
}

bool BarCodeTooSmall(const richdoc::CodeDrawing& drawing) {
    // The small tolerance keeps a module of exactly the limit from being reported because of
    // floating-point error. A null drawing is not small: its failure is told separately.
    return !drawing.IsNull() && drawing.ModuleMm() < barcode::kSmallestModuleMm - 1e-9;
}

QString BarCodesTooSmallText(const QStringList& names) {
    QStringList quoted;
    for (const QString& n : names) quoted << QLatin1Char('"') + n + QLatin1Char('"');
    return QStringLiteral("Штрих-код %1 слишком мал, чтобы его прочли с бумаги: модуль меньше 0,25 мм. "
                          "Увеличьте размер в окне \"Штрих-кодирование\".")
        .arg(quoted.join(QStringLiteral(", ")));
}

namespace {

// Expects a cleared document, since the cursor starts at its beginning. Insert must leave the
// cursor just behind the picture, which counts as one character: the step back selects exactly
// that character for the alignment.
template <typename Insert>
void PutCode(richdoc::Document& view, int paraNo, Insert insert) {
    QTextCursor at(&view.Text());
    at.setBlockFormat(view.BlockFormat(paraNo));
    insert(at);
    // The picture stands in the middle of its line.
    at.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
    QTextCharFormat middle;
    middle.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    // Merging changes the vertical alignment alone; setting the format would wipe the properties
    // that make the character a picture.
    at.mergeCharFormat(middle);
}

}  // namespace

void PutBarCodePicture(richdoc::Document& view, const richdoc::CodeDrawing& drawing, int paraNo) {
    view.Clear();
    if (drawing.IsNull()) return;
    PutCode(view, paraNo, [&](QTextCursor& at) { richdoc::InsertCode(view, at, drawing); });
}

void PutBarCodePicture(richdoc::Document& view, const richdoc::PendingCode& code, const QSizeF& pictureSize,
                       int paraNo) {
    view.Clear();
    // The drawing may not be finished yet, so the size has to come from the caller for the layout
    // to be right from the start.
    PutCode(view, paraNo, [&](QTextCursor& at) { richdoc::InsertCode(view, at, code, pictureSize); });
}

// ---------------------------------------------------------------- the data module's list

void TDMform::InitBarCodes() {
    barCodes_.clear();
    try {
        auto ds = OpenRead({QStringLiteral("select * from `barcode`")});
        for (ds->First(); !ds->Eof(); ds->Next()) {
            TInfoBarCode b;
            b.Name = ds->AsString(QStringLiteral("NAME"));
            // Upper case here lets the exact comparisons with "1D" and "2D" accept a lower-case
            // value from the table.
            b.Dimension = ds->AsString(QStringLiteral("DIMENSION")).toUpper();
            b.Top = static_cast<int>(ds->AsInteger(QStringLiteral("TOP")));
            b.Left = static_cast<int>(ds->AsInteger(QStringLiteral("LEFT")));
            b.Height = static_cast<int>(ds->AsInteger(QStringLiteral("HEIGHT")));
            b.Modul = static_cast<int>(ds->AsInteger(QStringLiteral("MODUL")));
            b.Angle = static_cast<int>(ds->AsInteger(QStringLiteral("ANGLE")));
            b.Error = static_cast<int>(ds->AsInteger(QStringLiteral("ERROR")));
            b.Ratio = ds->AsFloat(QStringLiteral("RATIO"));
            b.CS = ds->AsString(QStringLiteral("CS")) == QLatin1String("1");
            b.Type = ds->AsString(QStringLiteral("TYPE"));
            b.ShowText = ds->AsString(QStringLiteral("SHOWTEXT"));
            b.CSMethod = ds->AsString(QStringLiteral("CS_METHOD"));
            barCodes_.push_back(b);
        }
    } catch (const sql::Error& e) {
        // Rows read before the error are dropped too: the list is either complete or empty, and
        // with an empty one every index is unknown.
        barCodes_.clear();
        ShowError(nullptr, e.Message());
    }
}

namespace {

// The drawing of definition Index for Text; null when there is nothing to draw (Known false: an unknown index or
// dimension) or when drawing failed (error set).
richdoc::CodeDrawing DrawDefinition(const std::vector<TInfoBarCode>& list, int index, const QString& text, bool& known,
                                    QString& error, TBarCodeMetrics* metrics) {
    known = false;
    error.clear();
    // Position 1 is list[0]; zero, negative numbers and positions past the end leave known false.
    if (index < 1 || index > static_cast<int>(list.size())) return {};
    const TInfoBarCode& def = list[index - 1];
    if (def.Dimension == QLatin1String("1D")) {
        known = true;
        return DrawBarCode1D(def, text, &error);
    }
    if (def.Dimension == QLatin1String("2D")) {
        known = true;
        return DrawBarCode2D(def, text, metrics, &error);
    }
    return {};
}

}  // namespace

// The index must already have been found valid, as it is used unchecked. A name is kept once
// however many of its pictures are too small.
void TDMform::NoteSmallBarCode(int index, const richdoc::CodeDrawing& drawing) {
    if (!BarCodeTooSmall(drawing)) return;
    const QString& name = barCodes_[index - 1].Name;
    if (!smallBarCodes_.contains(name)) smallBarCodes_.append(name);
}

const QStringList& TDMform::SmallBarCodes() {
    // Pending entries hold positions in barCodes_, not names, so the list has to stay the same
    // between CreateBarCode and this call. Clearing them afterwards means each is measured once.
    for (const auto& [index, code] : pendingBarCodes_) NoteSmallBarCode(index, richdoc::CodeDrawing::FromBytes(code.Bytes()));
    pendingBarCodes_.clear();
    return smallBarCodes_;
}

void TDMform::ClearSmallBarCodes() {
    smallBarCodes_.clear();
    // Pending codes go as well, or drawings of the previous run would add their names to the next
    // one.
    pendingBarCodes_.clear();
}

void TDMform::CreateBarCode(int index, const QString& text, richdoc::Document& view, int paraNo) {
    // A QR code whose drawing cannot fail is drawn on a worker thread while the document goes on being built.
    if (index >= 1 && index <= static_cast<int>(barCodes_.size()) &&
        barCodes_[index - 1].Dimension == QLatin1String("2D")) {
        const TInfoBarCode& def = barCodes_[index - 1];
        // No value means the code is drawn below instead, where a failure can be shown to the
        // user.
        if (const std::optional<richdoc::PendingCode> code = StartBarCode2D(def, text)) {
            PutBarCodePicture(view, *code, QSizeF(def.Height, def.Height), paraNo);
            pendingBarCodes_.emplace_back(index, *code);
            return;
        }
    }
    bool known = false;
    QString error;
    const richdoc::CodeDrawing drawing = DrawDefinition(barCodes_, index, text, known, error, nullptr);
    // An unknown index or dimension leaves the document as it was, whereas a failed drawing
    // empties it in the next step.
    if (!known) return;
    PutBarCodePicture(view, drawing, paraNo);
    // An empty text that gives no drawing is passed over in silence; a message appears just for a
    // text that was really there.
    if (drawing.IsNull() && !text.isEmpty()) ShowError(nullptr, BarCodeFailureText(barCodes_[index - 1], text, error));
    NoteSmallBarCode(index, drawing);
}

// Returns false, with an empty stream, when there is no picture. The size is set for QR codes
// alone; for a linear code the caller's value stays.
bool TDMform::CreateBarCodeExcel(int index, const QString& text, QSize& size, QByteArray& stream) {
    stream.clear();
    bool known = false;
    QString error;
    TBarCodeMetrics metrics;
    const richdoc::CodeDrawing drawing = DrawDefinition(barCodes_, index, text, known, error, &metrics);
    if (!known) return false;
    if (drawing.IsNull()) {
        if (!text.isEmpty()) ShowError(nullptr, BarCodeFailureText(barCodes_[index - 1], text, error));
        return false;
    }
    NoteSmallBarCode(index, drawing);
    // PNG keeps every module sharp, so the code in the workbook reads as well as the one in a document; its
    // resolution gives the size the picture takes on the sheet.
    QBuffer buffer(&stream);
    buffer.open(QIODevice::WriteOnly);
    drawing.Raster().save(&buffer, "PNG");
    if (barCodes_[index - 1].Dimension == QLatin1String("2D")) size = drawing.PictureSize().toSize();
    return true;
}
