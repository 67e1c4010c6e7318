#include "shell/rve_work.h"

#include "common/messages.h"
#include "common/report_desc.h"
#include "database/db_session.h"
#include "database/records.h"
#include "platform/richdoc/container.h"
#include "script/builtins_reporttables.h"

#include <memory>

using richdoc::Document;

void TFormRveWork::Clear() {
    for (Document* d : {&Work, &Main, &TableBuffer, &AdvertisingBuffer, &BarCodeBuffer}) d->Clear();
}

int TFormRveWork::ReplaceText(Document& doc, const QString& placeholder, const QString& value) {
    return richdoc::ReplaceText(doc, placeholder, value);
}

void TFormRveWork::InsertDocument(const Document& source, Document& target, QTextCursor& caret) {
    richdoc::InsertDocument(source, target, caret);
}

void TFormRveWork::InsertDocument(const Document& source, Document& target) {
    QTextCursor caret(&target.Text());
    richdoc::InsertDocument(source, target, caret);
}

void TFormRveWork::AppendDocument(const Document& source, Document& target) {
    richdoc::AppendDocument(source, target);
}

bool TFormRveWork::LoadAdvertising(const QString& alias) {
    AdvertisingBuffer.Clear();
    if (!DataModule) return false;
    QByteArray bytes;
    if (!TTemplates(*DataModule).LoadTemplate(alias, QStringLiteral("recl"), bytes)) return false;  // it said so
    const richdoc::LoadResult loaded = richdoc::LoadDocument(bytes, AdvertisingBuffer);
    if (!loaded.ok) {
        // A block of the older format is reported, never put into the document empty.
        ShowMessage(QStringLiteral("\"%1\": %2").arg(alias, loaded.error));
        return false;
    }
    // A block switched off for receipts comes without text: it is read, and puts nothing.
    return true;
}

int TFormRveWork::FillField(TLexicalAnalyzer* scriptTables, Document& target, const QString& value,
                            const TInfoColumn& column) {
    QTextDocument& text = target.Text();
    QTextCursor at(&text);
    int visited = 0, replaced = 0;
    bool advertisingRead = false, advertisingOk = false;
    while (column.CountIn <= 0 || visited < column.CountIn) {
        QTextCursor found = richdoc::FindWord(text, column.Name, at);
        if (found.isNull()) break;
        ++visited;
        const int end = found.selectionEnd();
        const int lengthBefore = text.characterCount();
        bool inserted = false;
        if (column.Type != QLatin1String("G")) {
            if (column.NumberTable > 0) {
                // The table is copied cell by cell straight to the placeholder: a table with merged cells does not
                // survive the trip through a document fragment.
                if (scriptTables && IsCreatedReportTable(*scriptTables, column.NumberTable)) {
                    found.removeSelectedText();
                    inserted = PlaceReportTable(*scriptTables, column.NumberTable, found);
                }
            } else if (column.NumberBarCode <= 0) {
                richdoc::ReplaceSelection(found, value);
                inserted = true;
            } else if (DrawBarCode) {
                QTextCursor probe(&text);
                probe.setPosition(found.selectionStart() + 1);
                const int styleNo = target.StyleNoAt(probe);
                BarCodeBuffer.Clear();
                DrawBarCode(column.NumberBarCode, value, BarCodeBuffer, styleNo >= 0 && styleNo < 3 ? styleNo : 1);
                if (!BarCodeBuffer.IsEmpty()) {
                    InsertDocument(BarCodeBuffer, target, found);
                    inserted = true;
                }
            }
        } else if (column.Number == 0 && !value.isEmpty()) {
            // One block for all occurrences: it is read (and a failure reported) once.
            if (!advertisingRead) {
                advertisingRead = true;
                advertisingOk = LoadAdvertising(value);
            }
            if (advertisingOk) {
                if (AdvertisingBuffer.IsEmpty()) found.removeSelectedText();  // nothing stands in its place
                else InsertDocument(AdvertisingBuffer, target, found);
                inserted = true;
            }
        }
        // The search goes on after what was inserted (or after the placeholder left in place), so a value that
        // holds the placeholder is not filled again.
        at = QTextCursor(&text);
        at.setPosition(inserted ? end + (text.characterCount() - lengthBefore) : end);
        if (inserted) ++replaced;
    }
    return replaced;
}

TFormRveWork& FormRveWork() {
    static std::unique_ptr<TFormRveWork> form;
    if (!form) form = std::make_unique<TFormRveWork>();
    return *form;
}
