/*
 * Shows a document window's pages as they would print and lets the user zoom, turn pages and
 * print. The free functions at the top decide on zoom text, zoom steps and button states without
 * touching a widget, and the form's methods apply the results. Each zoom command ends in ShowZoom
 * and each page command in RefreshPagePanel, and the preview widget's own change signal calls
 * both, so the toolbar follows the view. Painting and printing are handed to the document window,
 * held by a pointer that turns null when that window is destroyed.
 */
#include "reports/preview_window.h"

#include "common/messages.h"
#include "reports/doc_icons.h"
#include "reports/document_window.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>

namespace {

// These two texts fill the zoom list and are also matched by ParseZoomText, so sharing the
// constants keeps the list choices recognisable when the wording changes.
const QString kFitWidthText = QStringLiteral("На ширину страницы");
const QString kFullPageText = QStringLiteral("Во весь экран");
// Entered values outside these limits are refused, while stepped values are pulled back to them.
// ZoomRangeMessage spells the same limits out as text, so it has to change along with them.
constexpr int kMinZoom = 10;
constexpr int kMaxZoom = 500;

// The count lasts as long as the program and starts at 1, so the first preview is named
// PreviewForm1 and the number of a closed preview is not handed out again.
int NextPreviewNumber() {
    static int n = 0;
    return ++n;
}

}  // namespace

// The fixed texts are compared first; then one trailing % is dropped and the rest trimmed again,
// so "75 %" gives 75. "100%%" keeps one % and fails to convert, which makes it 0 and so out of
// range, as an empty text is.
ZoomRequest ParseZoomText(const QString& text) {
    const QString t = text.trimmed();
    if (t == kFitWidthText) return {ZoomRequest::FitWidth, 0};
    if (t == kFullPageText) return {ZoomRequest::FullPage, 0};
    QString number = t;
    if (number.endsWith(QLatin1Char('%'))) number.chop(1);
    bool ok = false;
    int value = number.trimmed().toInt(&ok);
    if (!ok) value = 0;
    if (value < kMinZoom || value > kMaxZoom) return {ZoomRequest::OutOfRange, value};
    return {ZoomRequest::Percent, value};
}

// The result is clamped, so a step of 5 from 498 gives 500 and a step of -5 from 12 gives 10.
// ApplyZoomText therefore accepts whatever the step buttons pass to it.
int SteppedZoom(int percent, int step) { return qBound(kMinZoom, percent + step, kMaxZoom); }

// The test for page 1 comes first and wins for a one-page document: PageButtons(1, 1) leaves next
// and last on, and GoNext and GoLast then stay on page 1.
PageButtonStates PageButtons(int page, int count) {
    if (page <= 1) return {false, false, true, true};
    if (page >= count) return {true, true, false, false};
    return {true, true, true, true};
}

QString PageLabelText(int page, int count) { return QStringLiteral("%1 из %2").arg(page).arg(count); }

QString ZoomRangeMessage() { return QStringLiteral("Пожалуйста введите число от 10 до 500"); }

TPreviewForm::TPreviewForm(TPrintForm* documentWindow, QWidget* parent)
    : TWorkWindow(QStringLiteral("PreviewForm%1").arg(NextPreviewNumber()), QStringLiteral("mvqpreview.htm"), parent),
      document_(documentWindow) {
    setWindowTitle(QStringLiteral("Предосмотр"));
    // The printer takes on the document's page layout before the preview widget is built on it
    // further down.
    printer_ = new QPrinter(QPrinter::HighResolution);
    if (document_) document_->PreparePrinter(*printer_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setIconSize(QSize(20, 20));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(bar);

    // The helper captures the constructor's locals by reference and is used only while the
    // constructor runs; the click handler is moved into the connection and outlives it. The
    // handlers read rvpp when clicked, so the toolbar can be built before rvpp exists.
    auto button = [&](const QString& name, const QString& icon, const QString& glyph, const QString& text,
                      const QString& hint, std::function<void()> onClick) {
        auto* b = new QToolButton(bar);
        b->setObjectName(name);
        b->setIcon(DocIcon(icon, glyph));
        b->setText(text);
        b->setToolTip(hint);
        b->setToolButtonStyle(text.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, std::move(onClick));
        bar->addWidget(b);
        return b;
    };
    BtnPrint = button(QStringLiteral("BtnPrint"), QStringLiteral("document-print"), QStringLiteral("P"),
                      QStringLiteral("Печать"), QStringLiteral("Печать"), [this] { PrintDocument(); });
    bar->addSeparator();

    cmb = new QComboBox(bar);
    cmb->setObjectName(QStringLiteral("cmb"));
    cmb->setEditable(true);
    // Entered values are not added to the list, which keeps its fixed choices.
    cmb->setInsertPolicy(QComboBox::NoInsert);
    cmb->addItems({QStringLiteral("200%"), QStringLiteral("150%"), QStringLiteral("100%"), QStringLiteral("75%"),
                   QStringLiteral("50%"), QStringLiteral("25%"), QStringLiteral("10%"), kFitWidthText, kFullPageText});
    cmb->setMinimumContentsLength(16);
    cmb->setToolTip(QStringLiteral("Масштаб"));
    bar->addWidget(cmb);
    connect(cmb, &QComboBox::textActivated, this, [this](const QString& t) { ApplyZoomText(t); });
    BtnZoomIn = button(QStringLiteral("BtnZoomIn"), QStringLiteral("zoom-in"), QStringLiteral("+"), QString(),
                       QStringLiteral("Увеличить"), [this] { ZoomIn(); });
    BtnZoomOut = button(QStringLiteral("BtnZoomOut"), QStringLiteral("zoom-out"), QStringLiteral("−"), QString(),
                        QStringLiteral("Уменьшить"), [this] { ZoomOut(); });
    bar->addSeparator();

    auto* pagePanel = new QWidget(bar);
    auto* pageLayout = new QHBoxLayout(pagePanel);
    pageLayout->setContentsMargins(6, 0, 6, 0);
    pageLayout->addWidget(new QLabel(QStringLiteral("Страница:"), pagePanel));
    LabelPage = new QLabel(pagePanel);
    LabelPage->setObjectName(QStringLiteral("LabelPage"));
    LabelPage->setMinimumWidth(60);
    pageLayout->addWidget(LabelPage);
    bar->addWidget(pagePanel);
    BtnFirst = button(QStringLiteral("BtnFirst"), QStringLiteral("go-first"), QStringLiteral("|<"), QString(),
                      QStringLiteral("Первая страница"), [this] { GoFirst(); });
    BtnPrior = button(QStringLiteral("BtnPrior"), QStringLiteral("go-previous"), QStringLiteral("<"), QString(),
                      QStringLiteral("Предыдущая страница"), [this] { GoPrior(); });
    BtnNext = button(QStringLiteral("BtnNext"), QStringLiteral("go-next"), QStringLiteral(">"), QString(),
                     QStringLiteral("Следующая страница"), [this] { GoNext(); });
    BtnLast = button(QStringLiteral("BtnLast"), QStringLiteral("go-last"), QStringLiteral(">|"), QString(),
                     QStringLiteral("Последняя страница"), [this] { GoLast(); });
    bar->addSeparator();
    BtnFitWidth = button(QStringLiteral("BtnFitWidth"), QStringLiteral("zoom-fit-best"), QStringLiteral("<->"),
                         QString(), QStringLiteral("На ширину страницы"), [this] { FitWidth(); });
    BtnFullPage = button(QStringLiteral("BtnFullPage"), QStringLiteral("zoom-original"), QStringLiteral("[ ]"),
                         QString(), QStringLiteral("Страница целиком"), [this] { FullPage(); });
    bar->addSeparator();
    BtnClose = button(QStringLiteral("BtnClose"), QStringLiteral("window-close"), QStringLiteral("X"),
                      QStringLiteral("Закрыть"), QStringLiteral("Закрыть"), [this] { CloseWindow(); });

    rvpp = new QPrintPreviewWidget(printer_, this);
    rvpp->setObjectName(QStringLiteral("rvpp"));
    layout->addWidget(rvpp, 1);
    connect(rvpp, &QPrintPreviewWidget::paintRequested, this, &TPreviewForm::Paint);
    // The widget can change page and zoom by itself, for example when the user scrolls, so the
    // zoom box and the page panel are refreshed from its signal as well as from the commands.
    connect(rvpp, &QPrintPreviewWidget::previewChanged, this, [this] {
        ShowZoom();
        RefreshPagePanel();
    });
    resize(900, 700);
}

// The printer has no Qt parent and is freed here. Left to parent ownership, rvpp would be
// destroyed in the base class destructor, after printer_ was already gone.
TPreviewForm::~TPreviewForm() {
    delete rvpp;  // before the printer it paints on
    rvpp = nullptr;
    delete printer_;
}

// Runs whenever the preview widget asks for the pages. Once the document window is destroyed,
// document_ is null and nothing is drawn.
void TPreviewForm::Paint(QPrinter* printer) {
    if (document_) document_->PaintTo(*printer);
}

void TPreviewForm::Execute(const QString& documentWindowName) {
    documentWindowName_ = documentWindowName;
    rvpp->updatePreview();
    ShowInMain();
    GoFirst();
    ShowZoom();
}

// List choices and the step buttons share this path. A refused value leaves the view as it is,
// reports the range and puts the zoom in effect back into the box.
bool TPreviewForm::ApplyZoomText(const QString& text) {
    const ZoomRequest z = ParseZoomText(text);
    switch (z.kind) {
    case ZoomRequest::FitWidth: FitWidth(); return true;
    case ZoomRequest::FullPage: FullPage(); return true;
    case ZoomRequest::OutOfRange:
        ShowError(cmb, ZoomRangeMessage());
        ShowZoom();
        return false;
    case ZoomRequest::Percent:
        rvpp->setZoomMode(QPrintPreviewWidget::CustomZoom);
        // The widget takes a ratio, so 75 percent becomes 0.75; ZoomPercent multiplies by 100 and
        // rounds to get back.
        rvpp->setZoomFactor(z.percent / 100.0);
        ShowZoom();
        return true;
    }
    return false;
}

int TPreviewForm::ZoomPercent() const { return qRound(rvpp->zoomFactor() * 100); }

// The step starts from the zoom in effect, also when a fit mode chose it: from 83 percent the two
// buttons give 88 and 78. Going through ApplyZoomText with a number ends the fit mode.
void TPreviewForm::ZoomIn() { ApplyZoomText(QString::number(SteppedZoom(ZoomPercent(), 5))); }
void TPreviewForm::ZoomOut() { ApplyZoomText(QString::number(SteppedZoom(ZoomPercent(), -5))); }

void TPreviewForm::FitWidth() {
    rvpp->fitToWidth();
    ShowZoom();
}

void TPreviewForm::FullPage() {
    rvpp->fitInView();
    ShowZoom();
}

void TPreviewForm::ShowZoom() {
    if (cmb->lineEdit()->hasFocus() && cmb->lineEdit()->isModified()) return;  // not while the user types
    // The second % is a literal sign after the %1 marker, so 75 shows as "75%", a form
    // ParseZoomText reads back.
    cmb->setEditText(QStringLiteral("%1%").arg(ZoomPercent()));
}

int TPreviewForm::CurrentPage() const { return rvpp->currentPage(); }
int TPreviewForm::PageCount() const { return rvpp->pageCount(); }

void TPreviewForm::GoFirst() {
    rvpp->setCurrentPage(1);
    RefreshPagePanel();
}
void TPreviewForm::GoPrior() {
    // Held at 1 here, as GoNext holds at the page count, so a step past either end stays on the
    // outermost page.
    rvpp->setCurrentPage(qMax(1, CurrentPage() - 1));
    RefreshPagePanel();
}
void TPreviewForm::GoNext() {
    rvpp->setCurrentPage(qMin(PageCount(), CurrentPage() + 1));
    RefreshPagePanel();
}
void TPreviewForm::GoLast() {
    rvpp->setCurrentPage(PageCount());
    RefreshPagePanel();
}

// Page and count are read from the widget each time instead of being kept in the form, so the
// label and the buttons cannot disagree with the view after a new layout.
void TPreviewForm::RefreshPagePanel() {
    const int page = CurrentPage(), count = PageCount();
    LabelPage->setText(PageLabelText(page, count));
    const PageButtonStates s = PageButtons(page, count);
    BtnFirst->setEnabled(s.first);
    BtnPrior->setEnabled(s.prior);
    BtnNext->setEnabled(s.next);
    BtnLast->setEnabled(s.last);
}

bool TPreviewForm::PrintDocument() {
    // The window that opened the preview prints, with its printer dialog; once it is closed there is nothing to
    // print (a pointer, not the name, so a later window that happens to get the same name is never printed).
    if (!document_) return false;
    return document_->PrintWithDialog();
}

void TPreviewForm::UpdatePreview() { rvpp->updatePreview(); }

bool TPreviewForm::eventFilter(QObject* watched, QEvent* event) {
    if (cmb && watched == cmb->lineEdit()) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                ApplyZoomText(cmb->currentText());
                cmb->lineEdit()->setModified(false);
                return true;  // swallowed
            }
        } else if (event->type() == QEvent::FocusOut && cmb->lineEdit()->isModified()) {
            cmb->lineEdit()->setModified(false);
            ApplyZoomText(cmb->currentText());
        }
    }
    return TWorkWindow::eventFilter(watched, event);
}

QString TPreviewForm::PageLabel() const { return LabelPage->text(); }

PageButtonStates TPreviewForm::ButtonStates() const {
    // The values are matched to PageButtonStates by position, so their order has to follow its
    // fields: first, prior, next, last.
    return {BtnFirst->isEnabled(), BtnPrior->isEnabled(), BtnNext->isEnabled(), BtnLast->isEnabled()};
}

QString TPreviewForm::ZoomText() const { return cmb->currentText(); }
bool TPreviewForm::FitsWidth() const { return rvpp->zoomMode() == QPrintPreviewWidget::FitToWidth; }

void TPreviewForm::TypeZoomAndEnter(const QString& text) {
    cmb->lineEdit()->setText(text);
    // sendEvent delivers the event before it returns, so the event can live on the stack.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(cmb->lineEdit(), &enter);
}
