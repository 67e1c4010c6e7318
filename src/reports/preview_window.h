// The print preview: the pages of one document window as they print, with zoom, page navigation and a print
// button that prints through the document window that opened it.
#pragma once

#include "shell/work_window.h"

#include <QPointer>
#include <QString>

class QComboBox;
class QLabel;
class QPrintPreviewWidget;
class QPrinter;
class QToolButton;
class TPrintForm;

// ---- decisions of the zoom box and the page panel
struct ZoomRequest {
    enum Kind { Percent, FitWidth, FullPage, OutOfRange } kind = OutOfRange;
    int percent = 0;
};
// The zoom box text: "На ширину страницы", "Во весь экран", or a whole number with one optional trailing "%"
// (a text that is no number reads as 0); a number outside 10..500 is out of range.
ZoomRequest ParseZoomText(const QString& text);
// The zoom after a step of the zoom-in or zoom-out buttons (5 points), kept within 10..500.
int SteppedZoom(int percent, int step);
struct PageButtonStates {
    bool first = false, prior = false, next = false, last = false;
    bool operator==(const PageButtonStates&) const = default;
};
// Page 1: first and previous off, next and last on; the last page (not 1): the other way round; else all on.
PageButtonStates PageButtons(int page, int count);
QString PageLabelText(int page, int count);  // "%d из %d"
QString ZoomRangeMessage();                  // shown for a number outside 10..500

class TPreviewForm : public TWorkWindow {
    Q_OBJECT
public:
    // A preview of the document window's pages.
    TPreviewForm(TPrintForm* documentWindow, QWidget* parent = nullptr);
    ~TPreviewForm() override;

    // Remembers the document window's name, shows the window in the main window's work area and goes to the
    // first page.
    void Execute(const QString& documentWindowName);
    const QString& DocumentWindowName() const { return documentWindowName_; }

    // Applies the zoom box text (on a choice, on leaving the box, on Enter); false when it was out of range.
    bool ApplyZoomText(const QString& text);
    void ZoomIn();
    void ZoomOut();
    int ZoomPercent() const;
    void FitWidth();
    void FullPage();
    // Page navigation (1-based); each refreshes the page panel.
    void GoFirst();
    void GoPrior();
    void GoNext();
    void GoLast();
    int CurrentPage() const;
    int PageCount() const;
    // Prints through the document window (with its printer dialog); nothing when that window is closed.
    bool PrintDocument();
    // Lays the pages out again (after the document changed).
    void UpdatePreview();

    // ---- test interface: the page panel and the zoom box as shown
    QString PageLabel() const;
    PageButtonStates ButtonStates() const;
    QString ZoomText() const;
    bool FitsWidth() const;
    // Types a text into the zoom box and presses Enter there.
    void TypeZoomAndEnter(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPrintPreviewWidget* rvpp = nullptr;
    QComboBox* cmb = nullptr;
    QLabel* LabelPage = nullptr;
    QToolButton* BtnPrint = nullptr;
    QToolButton* BtnZoomIn = nullptr;
    QToolButton* BtnZoomOut = nullptr;
    QToolButton* BtnFirst = nullptr;
    QToolButton* BtnPrior = nullptr;
    QToolButton* BtnNext = nullptr;
    QToolButton* BtnLast = nullptr;
    QToolButton* BtnFitWidth = nullptr;
    QToolButton* BtnFullPage = nullptr;
    QToolButton* BtnClose = nullptr;

    void RefreshPagePanel();
    void ShowZoom();
    void Paint(QPrinter* printer);

    QPointer<TPrintForm> document_;
    QString documentWindowName_;
    QPrinter* printer_ = nullptr;
};
