#include "shell/help_viewer.h"

#include "shell/widget_helpers.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <algorithm>

namespace {
const char* kViewerClass = "TalvexHelpViewer";
// The contents page has no file: the browser makes it when asked for this name in the help folder.
const QString kContentsPage = QStringLiteral("contents-of-help.htm");

// The title of a topic file; its file name when it has none.
QString TopicTitle(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QFileInfo(path).fileName();
    static const QRegularExpression title(QStringLiteral("<title>([^<]*)</title>"), QRegularExpression::CaseInsensitiveOption);
    const auto m = title.match(QString::fromUtf8(f.read(4096)));
    const QString text = m.hasMatch() ? m.captured(1).trimmed() : QString();
    return text.isEmpty() ? QFileInfo(path).fileName() : text;
}

// A browser that makes the contents page itself.
class HelpBrowser : public QTextBrowser {
public:
    using QTextBrowser::QTextBrowser;
    QVariant loadResource(int type, const QUrl& name) override {
        if (type == QTextDocument::HtmlResource && name.fileName() == kContentsPage)
            return HelpContentsHtml(QFileInfo(name.toLocalFile()).absolutePath());
        return QTextBrowser::loadResource(type, name);
    }
};
const char* kHelpBesideProperty = "helpBeside";

// The viewer's window: Esc closes it, as it closes every window of the program. Enter not taken by a link ends
// here: it never reaches the window the help belongs to (a question box waiting for its answer).
class HelpWindow : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            close();
            return;
        }
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }
};
// Closes the help window when the window it belongs to is hidden (closed, or its dialog done): the help goes with
// the window that asked, and with the main window the program.
class OwnerWatch : public QObject {
public:
    explicit OwnerWatch(QWidget* help) : QObject(help), help_(help) {}
    void Watch(QWidget* owner) {
        if (owner_) owner_->removeEventFilter(this);
        owner_ = owner;
        if (owner_) owner_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == owner_ && event->type() == QEvent::Hide && !event->spontaneous()) help_->close();
        return false;
    }

private:
    QWidget* help_;
    QPointer<QWidget> owner_;
};
}  // namespace

QString HelpContentsHtml(const QString& folder) {
    struct Topic {
        QString title, file;
    };
    std::vector<Topic> topics;
    for (const QString& file : QDir(folder).entryList({QStringLiteral("*.htm"), QStringLiteral("*.html")}, QDir::Files))
        if (file != kContentsPage) topics.push_back({TopicTitle(folder + QLatin1Char('/') + file), file});
    std::sort(topics.begin(), topics.end(), [](const Topic& a, const Topic& b) {
        return QString::localeAwareCompare(a.title, b.title) < 0;
    });
    QString html = QStringLiteral("<html><head><meta charset=\"utf-8\"><title>Содержание</title></head><body>"
                                  "<h2>Содержание</h2><ul>");
    for (const Topic& t : topics)
        html += QStringLiteral("<li><a href=\"%1\">%2</a></li>").arg(t.file.toHtmlEscaped(), t.title.toHtmlEscaped());
    return html + QStringLiteral("</ul></body></html>");
}

QRect HelpWindowPlace(const QRect& available, const QRect& owner, const QSize& wanted, const QMargins& frame) {
    QRect place(QPoint(0, 0), wanted.boundedTo(available.size().shrunkBy(frame)));
    place.moveCenter(owner.isValid() ? owner.center() : available.center());
    return PlaceInside(place.marginsAdded(frame), available).marginsRemoved(frame);
}

QRect HelpPlaceBeside(const QRect& available, const QRect& box, const QSize& wanted, const QMargins& frame) {
    const QSize least(360, 240);  // a help smaller than this beside the box is no help: it goes over the box
    const QRect rooms[] = {
        QRect(QPoint(box.right() + 1, available.top()), available.bottomRight()),    // right of the box
        QRect(available.topLeft(), QPoint(box.left() - 1, available.bottom())),      // left
        QRect(QPoint(available.left(), box.bottom() + 1), available.bottomRight()),  // below
        QRect(available.topLeft(), QPoint(available.right(), box.top() - 1)),        // above
    };
    QRect best;
    for (const QRect& room : rooms) {
        if (!room.isValid()) continue;
        const QSize inner = wanted.boundedTo(room.size().shrunkBy(frame));
        if (inner.width() < least.width() || inner.height() < least.height()) continue;
        QRect place(QPoint(0, 0), inner);
        place.moveCenter(box.center());
        place = PlaceInside(place.marginsAdded(frame), room).marginsRemoved(frame);
        if (best.isNull() || place.width() * place.height() > best.width() * best.height()) best = place;
    }
    return best.isNull() ? HelpWindowPlace(available, box, wanted, frame) : best;
}

void ShowHelpBeside(QWidget* window) { window->setProperty(kHelpBesideProperty, true); }

TextBrowserHelpViewer::~TextBrowserHelpViewer() { delete window_.data(); }

QWidget* TextBrowserHelpViewer::Owner() const {
    // A modal dialog blocks every window but its own children: while one is open the help belongs to it (the top
    // one of a stack of them). Otherwise it belongs to the window that asked, which keeps it above itself; a popup
    // closes as soon as another window is active, so the help of a popup belongs to the window under it.
    const auto notPopup = [](QWidget* w) {
        while (w && w->windowType() == Qt::Popup) w = w->parentWidget() ? w->parentWidget()->window() : nullptr;
        return w;
    };
    if (QWidget* modal = notPopup(QApplication::activeModalWidget()); modal && modal != window_) return modal;
    if (QWidget* active = notPopup(QApplication::activeWindow()); active && active != window_) return active;
    return window_ ? window_->parentWidget() : nullptr;
}

void TextBrowserHelpViewer::MakeWindow(QWidget* owner) {
    window_ = new HelpWindow(owner, Qt::Window);
    window_->setObjectName(QLatin1String(kViewerClass));
    window_->setAttribute(Qt::WA_DeleteOnClose, false);
    // The help never keeps the program running: it closes when the last window of the program does.
    window_->setAttribute(Qt::WA_QuitOnClose, false);
    QObject::connect(qApp, &QGuiApplication::lastWindowClosed, window_, &QWidget::close);
    new OwnerWatch(window_);
    window_->setWindowTitle(QStringLiteral("Справка"));
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QHBoxLayout;
    contents_ = new QToolButton(window_);
    contents_->setText(QStringLiteral("Содержание"));
    auto* back = new QToolButton(window_);
    back->setText(QStringLiteral("Назад"));
    bar->addWidget(contents_);
    bar->addWidget(back);
    bar->addStretch(1);
    layout->addLayout(bar);
    browser_ = new HelpBrowser(window_);
    browser_->setOpenExternalLinks(false);
    layout->addWidget(browser_, 1);
    QObject::connect(contents_, &QToolButton::clicked, window_, [this] { ShowContents(); });
    QObject::connect(back, &QToolButton::clicked, browser_, &QTextBrowser::backward);
    QObject::connect(browser_, &QTextBrowser::backwardAvailable, back, &QToolButton::setEnabled);
    back->setEnabled(false);
}

void TextBrowserHelpViewer::ShowPage(const QString& path, const QString& folder) {
    QWidget* owner = Owner();
    // A window opened while the help was the active window may have taken the help as its parent: the help cannot
    // belong to its own child (nor show over a modal one), so that window gets a help window of its own and the old
    // one stays, hidden, as its parent.
    for (QWidget* w = owner; w && window_; w = w->parentWidget()) {
        if (w != window_) continue;
        window_->hide();
        window_ = nullptr;
        browser_ = nullptr;
        contents_ = nullptr;
    }
    const bool wasShown = window_ && window_->isVisible();
    if (!window_) MakeWindow(owner);
    else if (window_->parentWidget() != owner) window_->setParent(owner, window_->windowFlags() | Qt::Window);
    window_->findChild<OwnerWatch*>(QString(), Qt::FindDirectChildrenOnly)->Watch(owner);
    folder_ = folder;
    browser_->setSearchPaths({folder});
    QUrl url = QUrl::fromLocalFile(path.section(QLatin1Char('#'), 0, 0));
    url.setFragment(path.section(QLatin1Char('#'), 1));
    browser_->setSource(url);
    // Placed over the window that asked (beside a question box), inside the available area of its screen; a
    // window that stays open and on the screen keeps the place the user gave it, unless it would cover the box.
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QRect frame = window_->frameGeometry(), inner = window_->geometry();
    if (wasShown && frame.width() > inner.width())
        frame_ = QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                          frame.bottom() - inner.bottom());
    const QRect ownerPlace = owner ? owner->frameGeometry() : QRect();
    const bool beside = owner && owner->property(kHelpBesideProperty).toBool();
    const bool keep = wasShown && available.contains(frame) && !(beside && frame.intersects(ownerPlace));
    const QSize wanted = wasShown && !beside ? window_->size() : QSize(760, 560);
    if (available.isValid() && !keep)
        window_->setGeometry(beside ? HelpPlaceBeside(available, ownerPlace, wanted, frame_)
                                    : HelpWindowPlace(available, ownerPlace, wanted, frame_));
    window_->show();
    window_->raise();
    // Activated to take the keyboard, unless a popup asked: a popup closes when another window becomes active.
    if (!QApplication::activePopupWidget()) window_->activateWindow();
}

void TextBrowserHelpViewer::ShowContents() {
    if (browser_) browser_->setSource(QUrl::fromLocalFile(folder_ + QLatin1Char('/') + kContentsPage));
}

void TextBrowserHelpViewer::ClosePage() {
    if (window_) window_->close();
}

QString TextBrowserHelpViewer::WindowClass() const { return window_ ? window_->objectName() : QString(); }
