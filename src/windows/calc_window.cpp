// The formula calculator window.
#include "windows/calc_window.h"

#include "common/messages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QVBoxLayout>

#include <memory>

namespace {

// How often a running calculation lets window events through (and so sees Esc), at most.
constexpr int kPumpEveryMs = 25;

// The character format of a result style.
QTextCharFormat StyleFormat(int style, const QString& kindName) {
    QTextCharFormat f;
    // Styles without a case of their own, csOther among them, fall to the default and are drawn
    // black. A new TCalcStyle value shows black until it gets a case here.
    switch (style) {
    case csNumber: f.setForeground(QColor(0x00, 0x00, 0xA0)); break;
    case csText: f.setForeground(QColor(0x00, 0x64, 0x00)); break;
    case csDate: f.setForeground(QColor(0x80, 0x00, 0x80)); break;
    case csLogical: f.setForeground(QColor(0xA0, 0x50, 0x00)); break;
    case csError:
        f.setForeground(QColor(0xC0, 0x00, 0x00));
        f.setFontItalic(true);
        break;
    default: f.setForeground(QColor(0x00, 0x00, 0x00)); break;
    }
    // The tooltip belongs to the character format, so it appears over the result text itself and
    // not over the whole pane. An empty kind name sets none.
    if (!kindName.isEmpty()) f.setToolTip(kindName);
    return f;
}

// The two panes scroll together, so each result stays beside its line.
void ScrollTogether(QPlainTextEdit* a, QPlainTextEdit* b) {
    // The two connections form a loop that ends by itself, because setValue emits valueChanged
    // only when the value really changes. Scrolling the left pane to 12 sets the right one to 12,
    // which sets the left to 12 again, and nothing more is emitted.
    QObject::connect(a->verticalScrollBar(), &QScrollBar::valueChanged, b->verticalScrollBar(),
                     &QScrollBar::setValue);
    QObject::connect(b->verticalScrollBar(), &QScrollBar::valueChanged, a->verticalScrollBar(),
                     &QScrollBar::setValue);
}

}  // namespace

// The calculator is taken over by value, while the draft is shared with whoever opens the window,
// so the text outlives it.
TFormCalc::TFormCalc(TFormulaCalculator calc, std::shared_ptr<QString> draft, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormCalc"), QStringLiteral("mvqcalc.htm"), parent),
      calc_(std::move(calc)),
      draft_(std::move(draft)) {
    setWindowTitle(QStringLiteral("Формульный калькулятор"));
    // The callback captures this window. It stays valid because calc_ is a member, but a copy of
    // calc_ that outlived the window would hold a dangling pointer.
    calc_.CancelCheck = [this] { return PumpAndAskCancel(); };

    rve = new QPlainTextEdit(this);
    rve->setObjectName(QStringLiteral("rve"));
    // Without wrapping, each line of text takes exactly one row. The pairing of a line with its
    // result depends on that in both panes.
    rve->setLineWrapMode(QPlainTextEdit::NoWrap);
    rve->setTabChangesFocus(true);
    rvR = new QPlainTextEdit(this);
    rvR->setObjectName(QStringLiteral("rvR"));
    rvR->setLineWrapMode(QPlainTextEdit::NoWrap);
    rvR->setReadOnly(true);
    rvR->setTabChangesFocus(true);
    // The same font gives both panes the same row height, which keeps equal scroll positions level
    // with each other.
    rvR->setFont(rve->font());
    // The results are read, not typed: a faint background tells the two panes apart.
    QPalette results = rvR->palette();
    results.setColor(QPalette::Base, QColor(0xF6, 0xF7, 0xF9));
    rvR->setPalette(results);
    ScrollTogether(rve, rvR);

    JvxSplitter2 = new QSplitter(Qt::Horizontal, this);
    JvxSplitter2->setObjectName(QStringLiteral("JvxSplitter2"));
    JvxSplitter2->addWidget(rve);
    JvxSplitter2->addWidget(rvR);
    JvxSplitter2->setChildrenCollapsible(false);
    JvxSplitter2->setStretchFactor(0, 1);
    JvxSplitter2->setStretchFactor(1, 1);

    auto* buttons = new QWidget(this);
    buttons->setObjectName(QStringLiteral("PanelButtons"));
    QStyle* st = style();
    BitBtn1 = new QPushButton(st->standardIcon(QStyle::SP_DialogApplyButton), QStringLiteral("Расчитать"), buttons);
    BitBtn2 = new QPushButton(st->standardIcon(QStyle::SP_DialogResetButton), QStringLiteral("Очистить"), buttons);
    BitBtn3 = new QPushButton(st->standardIcon(QStyle::SP_DialogHelpButton), QStringLiteral("Справка"), buttons);
    BitBtn4 = new QPushButton(st->standardIcon(QStyle::SP_DialogCloseButton), QStringLiteral("Закрыть"), buttons);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn4->setObjectName(QStringLiteral("BitBtn4"));
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 4, 0, 0);
    row->addWidget(BitBtn1);
    row->addWidget(BitBtn2);
    row->addStretch(1);
    row->addWidget(BitBtn3);
    row->addWidget(BitBtn4);
    // Capping the row at its natural height sends all extra height to the panes, also when the
    // splitter handle is dragged.
    buttons->setMaximumHeight(buttons->sizeHint().height());

    JvxSplitter1 = new QSplitter(Qt::Vertical, this);
    JvxSplitter1->setObjectName(QStringLiteral("JvxSplitter1"));
    JvxSplitter1->addWidget(JvxSplitter2);
    JvxSplitter1->addWidget(buttons);
    JvxSplitter1->setChildrenCollapsible(false);
    JvxSplitter1->setStretchFactor(0, 1);
    JvxSplitter1->setStretchFactor(1, 0);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(JvxSplitter1);

    SetDefaultButton(BitBtn1);
    connect(BitBtn1, &QPushButton::clicked, this, &TFormCalc::Calculate);
    connect(BitBtn2, &QPushButton::clicked, this, &TFormCalc::Clear);
    connect(BitBtn3, &QPushButton::clicked, this, [this] { ShowHelpTopic(HelpTopic()); });
    connect(BitBtn4, &QPushButton::clicked, this, &TWorkWindow::CloseWindow);

    if (draft_) rve->setPlainText(*draft_);
    resize(640, 400);
}

TFormCalc::~TFormCalc() {
    // The editor is a child widget and is deleted only by the base destructor, so it can still be
    // read here.
    if (draft_) *draft_ = rve->toPlainText();
}

void TFormCalc::Execute() {
    // The window may or may not sit in an MDI frame after this call, so both cases follow: the
    // frame is shown and activated, or the window itself is shown and raised.
    ShowInMain();
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        frame->show();
        if (QMdiArea* area = frame->mdiArea()) area->setActiveSubWindow(frame);
    } else {
        show();
        raise();
    }
    rve->setFocus();
    rve->moveCursor(QTextCursor::End);
}

void TFormCalc::Calculate() {
    // The run lets events through, so a click or a key can lead back here before the first call
    // has returned. The guard keeps calculations from nesting.
    if (running_) return;
    const QString text = rve->toPlainText();
    if (text.trimmed().isEmpty()) return;
    running_ = true;
    cancel_ = false;
    // An invalid timer makes the first cancel check pump events at once instead of after the first
    // interval.
    pump_.invalidate();
    rvR->clear();
    rvR->setEnabled(false);
    // The editor is made read-only rather than disabled, so it can keep the keyboard focus and Esc
    // pressed in it still arrives.
    rve->setReadOnly(true);
    BitBtn1->setEnabled(false);
    BitBtn2->setEnabled(false);

    // This blocks until the run ends. Window events are handled meanwhile only inside
    // PumpAndAskCancel, which the calculator calls through CancelCheck.
    const TFormulaCalculator::Outcome outcome = calc_.Calculate(text);

    // Reset before anything is shown: the message box below runs an event loop of its own, and
    // while running_ is set Esc and close requests only ask for a stop.
    running_ = false;
    results_ = outcome.Lines;
    ShowResults();
    rvR->setEnabled(true);
    rve->setReadOnly(false);
    BitBtn1->setEnabled(true);
    BitBtn2->setEnabled(true);
    rve->moveCursor(QTextCursor::End);
    // Refilling the results moved their scroll position, and the cursor move may have scrolled the
    // editor, so the panes are levelled again.
    rvR->verticalScrollBar()->setValue(rve->verticalScrollBar()->value());
    if (!outcome.Errors.isEmpty()) ShowError(rve, outcome.Errors.join(QLatin1Char('\n')));
}

void TFormCalc::Clear() {
    rve->clear();
    rvR->clear();
    // Emptied along with the pane, so that Results() keeps matching what is shown.
    results_.clear();
    rve->setFocus();
}

void TFormCalc::ShowResults() {
    rvR->clear();
    QTextCursor cursor(rvR->document());
    for (std::size_t i = 0; i < results_.size(); ++i) {
        // The block break goes before every result but the first, so three results give three rows
        // with no blank row at the end. An empty result still takes its row, which keeps later
        // ones beside their lines.
        if (i > 0) cursor.insertBlock();
        cursor.insertText(results_[i].Text, StyleFormat(results_[i].Style, results_[i].KindName));
    }
}

bool TFormCalc::PumpAndAskCancel() {
    // Scripts may ask very often and pumping events is slow, so it happens at most once per
    // interval; other calls just return the flag. With checks at 0, 10, 24 and 26 ms, events are
    // handled at 0 and 26. The handlers for Esc and closing set cancel_ during processEvents, so
    // the answer is already current on return.
    if (!pump_.isValid() || pump_.elapsed() >= kPumpEveryMs) {
        QCoreApplication::processEvents();
        pump_.restart();
    }
    return cancel_;
}

bool TFormCalc::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the numeric keypad carries KeypadModifier. Dropping it lets both Enter keys
        // pass the test for no modifiers below.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (w && (w == this || isAncestorOf(w))) {
            if (running_) {
                // While lines run, Esc stops the run instead of closing the window.
                if (key->key() == Qt::Key_Escape) {
                    cancel_ = true;
                    // Consuming the key keeps it from the editor and from the base class filter.
                    return true;
                }
            } else if (w == rve && mods == Qt::NoModifier &&
                       (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                // Enter in the editor calculates; the editor then takes the Enter as a new line at the end.
                Calculate();
                // By now the editor is writable again with its cursor at the end, which is why the
                // new line lands there. For a blank text Calculate returns early, and Enter breaks
                // the line at the cursor as usual.
                return false;
            }
        }
    }
    return TWorkWindow::eventFilter(watched, event);
}

void TFormCalc::keyPressEvent(QKeyEvent* event) {
    // Covers an Esc that reaches the window's own handler during a run, so the base class does not
    // act on it.
    if (running_ && event->key() == Qt::Key_Escape) {
        cancel_ = true;
        return;
    }
    TWorkWindow::keyPressEvent(event);
}

void TFormCalc::closeEvent(QCloseEvent* event) {
    // A running calculation is stopped first; the window closes on the next request.
    if (running_) {
        // The request arrives inside processEvents, with calc_.Calculate still on the call stack.
        // A window destroyed at this point would take the running calculator with it.
        cancel_ = true;
        event->ignore();
        return;
    }
    TWorkWindow::closeEvent(event);
}

QString TFormCalc::ExpressionsText() const { return rve->toPlainText(); }
void TFormCalc::SetExpressionsText(const QString& text) { rve->setPlainText(text); }
QString TFormCalc::ResultsText() const { return rvR->toPlainText(); }
const QTextDocument* TFormCalc::ResultsDocument() const { return rvR->document(); }

namespace {

void SendKey(QWidget* target, int key) {
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    // Enter sent to the editor therefore returns only after the calculation is done.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

}  // namespace

void TFormCalc::KeyInExpressions(int key) { SendKey(rve, key); }
void TFormCalc::KeyInResults(int key) { SendKey(rvR, key); }
void TFormCalc::QueueKeyInExpressions(int key) {
    // postEvent takes ownership, so the event must come from the heap. Posted before a
    // calculation, an Esc is delivered by the pumping inside it and stops the run.
    QCoreApplication::postEvent(rve, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
}
QString TFormCalc::CalculateCaption() const { return BitBtn1->text(); }
