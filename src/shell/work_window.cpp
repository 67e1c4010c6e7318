#include "shell/work_window.h"

#include "common/help.h"
#include "common/shell_services.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// A scroll area whose size hint is its contents' whole size (a plain one caps it at a few dozen lines).
class ContentsScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override {
        const int frame = 2 * frameWidth();
        return widget() ? widget()->sizeHint().expandedTo(widget()->minimumSizeHint()) + QSize(frame, frame)
                        : QScrollArea::sizeHint();
    }
};

}  // namespace

TWorkWindow::TWorkWindow(const QString& componentName, const QString& helpTopic, QWidget* parent)
    : QWidget(parent), helpTopic_(helpTopic) {
    setObjectName(componentName);
    setAttribute(Qt::WA_DeleteOnClose);
    qApp->installEventFilter(this);
}

TWorkWindow::~TWorkWindow() {
    qApp->removeEventFilter(this);
    Shell().DestroyChild(this);
}

void TWorkWindow::ShowInMain() {
    if (!contentsScroll_ || isVisible()) {
        Shell().PanelMDI(this);
        return;
    }
    UpdateLayouts(this);
    // The window opens with its contents whole (as far as the work area has room), also when it names a smaller
    // size of its own; once placed it may be made smaller, and scrolls.
    const QSize own = minimumSize();
    const QWidget* contents = contentsScroll_->widget();
    setMinimumSize(own.expandedTo(contents->minimumSize().expandedTo(contents->minimumSizeHint())));
    Shell().PanelMDI(this);
    setMinimumSize(own);
}

QWidget* TWorkWindow::ScrollContents() {
    if (contentsScroll_) return contentsScroll_->widget();
    const QList<QWidget*> children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // The scroll area and its contents are in the window before the controls move, so the controls stay in the
    // window's focus chain in the order the window gave them.
    contentsScroll_ = new ContentsScrollArea(this);
    contentsScroll_->setObjectName(QStringLiteral("ScrollContents"));
    contentsScroll_->setFrameShape(QFrame::NoFrame);
    contentsScroll_->setFocusPolicy(Qt::NoFocus);
    contentsScroll_->setWidgetResizable(true);
    auto* contents = new QWidget;
    contents->setObjectName(QStringLiteral("WindowContents"));
    contentsScroll_->setWidget(contents);
    // The window's layout takes the controls it lays out along; the others keep their place and visibility.
    if (QLayout* own = layout()) contents->setLayout(own);
    for (QWidget* c : children) {
        if (c->isWindow() || c->parentWidget() != this) continue;
        const bool hidden = c->isHidden();
        c->setParent(contents);
        if (c->isHidden() != hidden) c->setHidden(hidden);
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(contentsScroll_);
    // A control that takes the focus (Tab, Enter moving on, a window choosing it) is scrolled into view.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && contentsScroll_ && contentsScroll_->widget()->isAncestorOf(now))
            contentsScroll_->ensureWidgetVisible(now, 0, 0);
    });
    return contents;
}

bool TWorkWindow::ContentsScroll() const {
    return contentsScroll_ && (contentsScroll_->horizontalScrollBar()->maximum() > 0 ||
                               contentsScroll_->verticalScrollBar()->maximum() > 0);
}

bool TWorkWindow::MatchesList(const QString&, const QString&, const QString&) const { return false; }

void TWorkWindow::CloseWindow() {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) frame->close();
    else close();
}

void TWorkWindow::OnActivate() {
    Shell().SetHelpTopic(helpTopic_);
    Shell().ActiveChild(this);
}

void TWorkWindow::keyPressEvent(QKeyEvent* event) {
    if (!HandleKey(event)) QWidget::keyPressEvent(event);
}

bool TWorkWindow::eventFilter(QObject* watched, QEvent* event) {
    // Keys pressed anywhere inside the window reach it before the control that has the focus, so the window's
    // keys work whatever control the user is in (the window's "key preview").
    // A key the window owns is claimed before the shortcuts are looked up, so the main menu's shortcut of the
    // same key stays silent and the key comes as a key press.
    if (event->type() == QEvent::ShortcutOverride && !ownKeys_.isEmpty()) {
        auto* w = qobject_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        if (w && (w == this || isAncestorOf(w)) && w == QApplication::focusWidget() &&
            ownKeys_.contains(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())))) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w != this && isAncestorOf(w) && w == QApplication::focusWidget())
            return HandleKey(static_cast<QKeyEvent*>(event));
    }
    return QWidget::eventFilter(watched, event);
}

bool TWorkWindow::focusNextPrevChild(bool next) {
    QWidget* from = QApplication::focusWidget();
    if (!from || from->window() != window()) from = window()->focusWidget();  // the window is not the active one
    if (!from || (from != this && !isAncestorOf(from))) return QWidget::focusNextPrevChild(next);
    for (QWidget* w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w && w != from;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (w != this && isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && !w->focusProxy() &&
            (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return true;  // no other control takes the focus: it stays where it is
}

bool TWorkWindow::HandleKey(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (key == Qt::Key_Escape && mods == Qt::NoModifier) {
        CloseWindow();
        return true;
    }
    if (key == Qt::Key_F1 && mods == Qt::NoModifier) {
        ShowHelpTopic(helpTopic_);
        return true;
    }
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    if (mods == Qt::ControlModifier) {
        if (defaultButton_ && defaultButton_->isEnabled() && defaultButton_->isVisible()) defaultButton_->click();
        return defaultButton_ != nullptr;
    }
    if (mods != Qt::NoModifier) return false;
    QWidget* focus = QApplication::focusWidget();
    // Text editors take Enter as a new line, buttons as a press, lists and grids as their own command.
    if (!focus || qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus) ||
        qobject_cast<QAbstractButton*>(focus) || qobject_cast<QAbstractItemView*>(focus))
        return false;
    focusNextChild();
    return true;
}

void UpdateLayouts(QWidget* root) {
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
        (*it)->updateGeometry();
        if (QLayout* layout = (*it)->layout()) {
            layout->invalidate();
            layout->activate();
        }
    }
}

void ShowHelpTopic(const QString& topic) {
    static TChm help(QStringLiteral("mvq.chm"));
    help.ShowTopic(topic);
}

namespace {

const char* const kHelpTopicProperty = "helpTopic";

// F1 pressed in a window outside the main window: a modal dialog blocks the main window's F1, and a window of its
// own is no work window that would answer it.
class WindowHelpKey : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        // Answered where the key comes first (the control with the focus), so it goes no further.
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w) return false;
        QWidget* window = w->window();
        if (qobject_cast<QMainWindow*>(window)) return false;  // the main window and its work windows answer it
        ShowHelpTopic(WindowHelpTopic(window));
        return true;
    }
};

}  // namespace

void SetWindowHelpTopic(QWidget* window, const QString& topic) { window->setProperty(kHelpTopicProperty, topic); }

QString WindowHelpTopic(const QWidget* window) {
    for (const QWidget* w = window; w; w = w->parentWidget()) {
        if (const auto* work = qobject_cast<const TWorkWindow*>(w)) return work->HelpTopic();
        if (const QString topic = w->property(kHelpTopicProperty).toString(); !topic.isEmpty()) return topic;
    }
    return Shell().HelpTopic();
}

void InstallWindowHelpKey() {
    static QPointer<WindowHelpKey> installed;
    if (installed || !qApp) return;
    installed = new WindowHelpKey(qApp);
    qApp->installEventFilter(installed);
}
