// The decisions of the bar-code definitions window, apart from its widgets: the lists its controls offer, the
// sample-text cut and the check-digit group of the linear page, and the SQL of saving and adding definitions.
#pragma once

#include "database/write_exec.h"
#include "platform/barcode/barcode.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

// The symbology list of the linear page (Interleaved first, with the trailing blank it has always had there).
const QStringList& BarCodeTypeList();
// Text under the bars: captions and the stored names in the same order.
const QStringList& BarCodeShowTextCaptions();
const QStringList& BarCodeShowTextNames();
// Check-digit methods: captions and stored names.
const QStringList& BarCodeMethodCaptions();
const QStringList& BarCodeMethodNames();
// The error levels of the QR page.
const QStringList& QrLevelCaptions();

// The sample text a linear symbology draws: at most 8 characters for EAN-8, 13 for EAN-13 and 10 for the UPC
// 2-digit supplement; other symbologies take it whole.
QString CutBarCodeSample(barcode::Symbology symbology, const QString& sample);
// The check-digit group is offered for Code 93, EAN-8 and EAN-13 only.
bool BarCodeCheckDigitOffered(barcode::Symbology symbology);
// "Образец штрих-кода (<length>)"
QString BarCodeSampleCaption(const QString& sample);

class TDbSession;

// One statement and its bound parameters.
struct BarCodeStatement {
    QStringList Lines;
    QVariantMap Params;
};
// The update of a linear definition: name, type (as shown, trailing blank included) and sample text bound, the
// numbers and the fixed choices written out, the time and the author.
BarCodeStatement BarCodeUpdate1D(int id, const TInfoBarCode& def, const QString& sample, int width,
                                 const QString& now, int author);
// The update of a QR definition: the indent as both margins, the size, its read-only copy as the width, the
// encoding name, the level and the text.
BarCodeStatement BarCodeUpdate2D(int id, const TInfoBarCode& def, const QString& text, int widthCopy,
                                 const QString& now, int author);
// A new linear definition "New 1D barcode" with the settings shown.
BarCodeStatement BarCodeInsert1D(const TInfoBarCode& shown, const QString& sample, int width, const QString& now,
                                 int author);
// A new QR definition "New 2D barcode" with the standard settings.
BarCodeStatement BarCodeInsert2D(const QString& now, int author);

// The list of the window: every definition in the order of its id.
QStringList BarCodeListLines();
// Runs one of the statements above as one write. NewId, when given, takes the id of an inserted row.
WriteResult WriteBarCode(TDbSession& dm, const BarCodeStatement& statement, quint64* newId = nullptr);
