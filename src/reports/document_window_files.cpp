// The document window's file and printer commands: save, save as, the write back to the caller's file, open and
// new; printing with and without the dialog and the preview.
#include "reports/document_window.h"

#include "common/file_dialogs.h"
#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "platform/richdoc/container.h"
#include "platform/richdoc/pictures.h"
#include "platform/richdoc/writer_util.h"
#include "platform/richdoc/writers.h"
#include "reports/document_dialogs.h"
#include "reports/document_formats.h"
#include "reports/preview_window.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QStatusBar>
#include <QTextDocumentFragment>
#include <QTextEdit>

using namespace richdoc;
using namespace docwindow;

// ---------------------------------------------------------------- saving

bool TPrintForm::IsModified() const {
    return !doc_->TextPending() && doc_->Text().isModified();  // a text still to be built is as it was made
}

void TPrintForm::ShowWriteError(const QString& reason) {
    const QString error = Lang(QStringLiteral("Error"));
    ShowError(rve, reason.isEmpty() ? error : error + QStringLiteral(": ") + reason);
}

bool TPrintForm::Save() {
    accepted_ = true;
    if (callerMode_) return true;
    if (currentFile_.isEmpty()) return SaveAs(1);
    const DocumentFormat* format = DocumentFormatByExtension(currentFile_);
    if (!format) {
        // Nothing is written to a file of an extension the window has no writer for; the document stays marked
        // as changed.
        ShowError(rve, QStringLiteral("Документ не может быть записан в файл \"%1\": формат этого расширения не "
                                      "поддерживается. Сохраните документ командой \"Сохранить как\".")
                           .arg(currentFile_));
        return false;
    }
    DocumentWriteResult r;
    {
        WaitCursor wait;
        r = WriteDocumentAs(*doc_, currentFile_, *format, windowTitle());
    }
    if (!r.Ok) {
        ShowWriteError(r.Error);
        return false;
    }
    doc_->Text().setModified(false);
    panel0_->clear();
    panel1_->clear();
    panel2_->setText(QStringLiteral("Записан файл %1").arg(QFileInfo(r.Written).fileName()));
    return true;
}

void TPrintForm::ProgressStep(int page, int count) {
    panel2_->setText(QStringLiteral("Collecting PDF pages (%1 of %2)...").arg(page).arg(count));
    Gauge->setValue(count > 0 ? page * 100 / count : 0);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool TPrintForm::SaveAs(int entry) {
    const DocumentFormat* selected = DocumentFormatByEntry(entry);
    if (!selected) selected = DocumentFormatByEntry(1);
    FileDialogRequest request;
    request.Kind = FileDialogKind::Save;
    request.Caption = QStringLiteral("Сохранить как");
    request.Filter = DocumentFormatsFilter();
    request.SelectedFilter = selected->Filter;
    request.FileName = SafeFileName(windowTitle()) + selected->Extension;
    const FileDialogAnswer answer = FileDialogs().ChooseWithFilter(request);
    if (answer.Path.isEmpty()) return false;
    const DocumentFormat* format = DocumentFormatByFilter(answer.Filter);
    if (!format) format = selected;
    // The entry decides the format; its extension replaces whatever was typed.
    const QString fileName = WithExtension(answer.Path, format->Extension);

    PaintOptions options;
    if (format->Kind == DocumentFormatKind::Pdf) {
        Gauge->setGeometry(0, 0, panel0_->width(), qMax(4, StatusBar->height() - 2));
        Gauge->setValue(0);
        Gauge->show();
        options.progress = [this](int page, int count) { ProgressStep(page, count); };
    }
    DocumentWriteResult r;
    {
        WaitCursor wait;
        r = WriteDocumentAs(*doc_, fileName, *format, windowTitle(), options);
    }
    Gauge->hide();
    panel2_->clear();
    rve->setFocus();
    if (!r.Ok) {
        ShowWriteError(r.Error);
        return false;
    }
    panel2_->setText(QStringLiteral("Записан файл %1").arg(r.Written));
    return true;
}

bool TPrintForm::AskSaveChanges() {
    if (rve->isReadOnly() || callerMode_ || !IsModified()) return true;
    switch (AskYesNoCancel(rve, QStringLiteral("Сохранить изменения?"))) {
    case mrYes: return Save();
    case mrNo: return true;
    default: return false;
    }
}

bool TPrintForm::CloseQuery() { return AskSaveChanges(); }

bool TPrintForm::SaveBack() {
    if (FileToSaveBack.isEmpty()) return true;
    // By the extension as Save writes; a name of another extension gets our own document container, which the
    // program reads back whatever the name.
    const DocumentFormat* format = DocumentFormatByExtension(FileToSaveBack);
    if (!format) format = DocumentFormatByEntry(6);
    const DocumentWriteResult r = WriteDocumentAs(*doc_, FileToSaveBack, *format, windowTitle());
    if (!r.Ok) ShowWriteError(r.Error);
    return r.Ok;
}

void TPrintForm::CopyBack() {
    if (!callerMode_ || !callerEditor_) return;
    // The document goes straight into the caller's editor (pictures included), leaving the clipboard alone.
    QTextDocument* target = callerEditor_->document();
    target->clear();
    const auto pictures = Pictures(doc_->Text());
    for (auto it = pictures.begin(); it != pictures.end(); ++it)
        target->addResource(QTextDocument::ImageResource, QUrl(it.key()), it.value());
    QTextCursor at(target);
    at.insertFragment(QTextDocumentFragment(&doc_->Text()));
    target->setModified(accepted_);
}

bool TPrintForm::NewDocument() {
    if (!AskSaveChanges()) return false;
    doc_->Clear();
    if (bound_) BindEditor();  // the editor in place of pages shown
    currentFile_.clear();
    doc_->Text().setModified(false);
    panel1_->clear();
    return true;
}

bool TPrintForm::OpenFile() {
    if (!AskSaveChanges()) return false;
    const QString path = ChooseFileToOpen(FileDialogKind::Open, QStringLiteral("Открыть"), kDocumentFilter);
    if (path.isEmpty()) return false;
    auto loaded = std::make_unique<Document>();
    const LoadResult r = LoadDocumentFile(path, *loaded);
    if (!r.ok) {
        ShowError(rve, r.error);
        return false;
    }
    const bool readOnly = rve->isReadOnly();
    SetDocument(std::move(loaded));
    SetReadOnly(readOnly);
    currentFile_ = QFileInfo(path).absoluteFilePath();
    doc_->Text().setModified(false);
    panel1_->clear();
    return true;
}

// ---------------------------------------------------------------- printing and preview

void TPrintForm::PreparePrinter(QPrinter& printer) const {
    printer.setPageLayout(PageLayoutOf(doc_->page));
    printer.setDocName(windowTitle());
}

bool TPrintForm::PaintTo(QPrinter& printer) {
    PaintOptions options;
    options.numberHeader = QStringLiteral("- &p -");
    QString error;
    if (!PaintPages(*doc_, printer, options, &error)) {
        ShowError(rve, error);
        return false;
    }
    return true;
}

bool TPrintForm::PrintWithDialog() {
    QPrinter printer(QPrinter::HighResolution);
    PreparePrinter(printer);
    if (!RunPrintDialog || !RunPrintDialog(printer)) return false;
    WaitCursor wait;
    return PaintTo(printer);
}

bool TPrintForm::QuickPrint() {
    const QPrinterInfo printerInfo = QPrinterInfo::defaultPrinter();
    QPrinter printer(QPrinter::HighResolution);
    if (printerInfo.isNull()) {
        // No printer is installed: the pages go to a PDF file of the user's choice.
        FileDialogRequest request;
        request.Kind = FileDialogKind::Save;
        request.Caption = QStringLiteral("Печать в файл");
        request.Filter = DocumentFormatByEntry(5)->Filter;
        request.SelectedFilter = request.Filter;
        request.DefaultExt = QStringLiteral("pdf");
        request.FileName = SafeFileName(windowTitle()) + QStringLiteral(".pdf");
        const QString path = FileDialogs().Choose(request);
        if (path.isEmpty()) return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(WithExtension(path, QStringLiteral(".pdf")));
    } else {
        printer.setPrinterName(printerInfo.printerName());
    }
    PreparePrinter(printer);
    WaitCursor wait;
    return PaintTo(printer);
}

TPreviewForm* TPrintForm::Preview() {
    // Nothing to preview in a document without content; one with any content has a page, so the text is not laid
    // out here only to count them.
    if (doc_->IsEmpty()) return nullptr;
    auto* preview = new TPreviewForm(this);
    previews_.append(preview);
    preview->Execute(objectName());
    return preview;
}

QList<TPreviewForm*> TPrintForm::Previews() const {
    QList<TPreviewForm*> out;
    for (const QPointer<TPreviewForm>& p : previews_)
        if (p) out.append(p);
    return out;
}
