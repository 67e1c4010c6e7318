// The register builder window: the run, its output in a document window or a workbook, cancelling and closing.
#include "reports/reestr_window.h"

#include "reports/reestr_window_pieces.h"

#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "platform/tdatetime.h"
#include "reports/document_window.h"
#include "reports/reestr_output.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"
#include "windows/date_frames.h"
#include "windows/key_frame.h"
#include "windows/script_highlighter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace reestrwindow;

// ---------------------------------------------------------------------------------------------- run

TPrintForm* TFormAdminReestr::LastDocumentWindow() const { return lastWindow_; }

// Gives an empty text while the key frame is not visible; RunReport puts the same condition on the
// frame's "Sql" selection, so text and condition come or stay away together.
QString TFormAdminReestr::KeyText() const {
    return keyFrame_->isVisible() ? keyFrame_->Selection(QStringLiteral("Text")) : QString();
}

// When the model says IsEnum the date frame is not read and the period stays as TDateRange
// constructs it.
TDateRange TFormAdminReestr::Period() const {
    TDateRange period;
    if (!model_.IsEnum()) dateFrame_->GetPeriod(period);
    return period;
}

// Takes the controls into the model, runs it and hands a finished result to ShowOutput. Returns
// true only when output was shown, so a refused second run, a run that did not end as Done and a
// failed or declined output all give false.
bool TFormAdminReestr::RunReport() {
    if (model_.Running()) return false;
    GatherControls();
    okButton_->setEnabled(false);
    progressBar_->setValue(0);
    progressBar_->show();
    runClock_.start();
    const QString keySql = keyFrame_->isVisible() ? keyFrame_->Selection(QStringLiteral("Sql")) : QString();
    // Comes after GatherControls because the input is built from the model's definition. The sort
    // direction is passed here separately, as GatherControls does not collect it.
    const TReestrResult& result = model_.Run(model_.RunInput(Period(), KeyText(), keySql, sortDownCheck_->isChecked()));
    progressBar_->hide();
    statusLabel_->clear();
    okButton_->setEnabled(true);
    bool shown = false;
    if (result.State == TReestrResult::Done) shown = ShowOutput(result);
    // Asked after the output step, since ShowOutput is where the document is kept for LastReport.
    lastButton_->setEnabled(model_.HasLastRich());
    return shown;
}

// Turns the result into a workbook or a document window, by the model's format. An empty result is
// reported but still goes on to the output, so a register without rows can appear.
bool TFormAdminReestr::ShowOutput(const TReestrResult& result) {
    // What the run brings is about the Ok that started it: the balloons point at it, not at the window's corner.
    if (result.Rows.empty()) ShowError(okButton_, Lang("NoFindRecords") + QStringLiteral(" !!!"));
    const TReestrOutput out = model_.Output(result, KeyText(), Period());
    statusLabel_->setText(Lang("Sorting..."));
    if (model_.IsExcel()) {
        const QString file = model_.WriteWorkbook(out, windowTitle());
        statusLabel_->clear();
        if (file.isEmpty()) {
            ShowError(okButton_, Lang("CouldNotCreateFile") + QStringLiteral(" !!!"));
            return false;
        }
        if (OpenWithAssociated) OpenWithAssociated(file);
        return true;
    }
    // The question is put only when the model finds the row count large for a document; No ends
    // here with nothing built.
    if (model_.IsLargeRich(result.Rows.size()) &&
        !AskYesNo(okButton_, Lang("LargeRichRegister") + QStringLiteral(" (") + QString::number(result.Rows.size()) +
                            QStringLiteral(") ?"))) {
        statusLabel_->clear();
        return false;
    }
    // Building a large document takes a while: its progress shows and Cancel stops it.
    progressBar_->setValue(0);
    progressBar_->show();
    std::unique_ptr<richdoc::Document> doc = model_.BuildDocument(out);
    progressBar_->hide();
    statusLabel_->clear();
    // Without a document there is nothing to keep or show, and the output counts as not shown.
    if (!doc) return false;
    // Must come before SetDocument, which is handed the document by move. A failure to write the
    // file is only reported: the window still opens.
    if (!model_.KeepRichFile(*doc))
        ShowError(okButton_, Lang("CouldNotCreateFile") + QStringLiteral(" \"") + model_.LastRichFile() + QStringLiteral("\" !!!"));
    auto* window = new TPrintForm();
    window->setWindowTitle(Lang("Report") + QStringLiteral(": ") + model_.Define().Caption);
    window->SetDocument(std::move(doc));
    ShowDocumentWindow(window);
    return true;
}

// Shared by a fresh run and LastReport. Any Orient other than 1 becomes 0, and the orientation is
// set before ExecuteOt opens the window.
void TFormAdminReestr::ShowDocumentWindow(TPrintForm* window) {
    window->PageOrientation = model_.Define().Orient == 1 ? 1 : 0;
    window->ExecuteOt(QString(), nullptr);
    lastWindow_ = window;
}

// Gathers the controls first because the format chosen now, not the one of the last run, decides
// whether the last workbook or the last document is opened.
void TFormAdminReestr::LastReport() {
    GatherControls();
    if (model_.IsExcel()) {
        const QString& file = model_.LastExcelFile();
        if (!file.isEmpty() && QFileInfo::exists(file) && OpenWithAssociated) OpenWithAssociated(file);
        return;
    }
    std::unique_ptr<richdoc::Document> kept = model_.LastRichDocument();
    // The document held by the model is preferred and the file is the fallback; with neither there
    // is no window to open.
    if (!kept && !QFileInfo::exists(model_.LastRichFile())) return;
    auto* window = new TPrintForm();
    window->setWindowTitle(windowTitle());
    if (kept) window->SetDocument(std::move(kept));
    else window->FileToOpen = model_.LastRichFile();
    ShowDocumentWindow(window);
}

void TFormAdminReestr::OnActivate() {
    TWorkWindow::OnActivate();
    if (opened_ && keyFrame_->isVisible()) keyFrame_->TakePickedHouses(pendingHouses_);
}

// During a run the button only asks the model to stop and the window stays open; otherwise it
// closes the window.
void TFormAdminReestr::CancelClick() {
    if (model_.Running()) {
        model_.RequestCancel();
        return;
    }
    close();
}

// Closing during a run is turned into a cancel request and the event is ignored, so the window
// outlives the RunReport call still using its controls. It has to be closed again once the run has
// ended.
void TFormAdminReestr::closeEvent(QCloseEvent* event) {
    if (model_.Running()) {
        model_.RequestCancel();
        event->ignore();
        return;
    }
    TWorkWindow::closeEvent(event);
}
