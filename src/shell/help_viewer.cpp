#include "shell/help_viewer.h"

#include <QDir>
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
// The viewer's window: Esc closes it, as it closes every window of the program.
class HelpWindow : public QWidget {
protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            close();
            return;
        }
        QWidget::keyPressEvent(event);
    }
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

TextBrowserHelpViewer::~TextBrowserHelpViewer() { delete window_.data(); }

void TextBrowserHelpViewer::ShowPage(const QString& path, const QString& folder) {
    if (!window_) {
        window_ = new HelpWindow();
        window_->setObjectName(QLatin1String(kViewerClass));
        window_->setAttribute(Qt::WA_DeleteOnClose, false);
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
        window_->resize(760, 560);
        QObject::connect(contents_, &QToolButton::clicked, window_, [this] { ShowContents(); });
        QObject::connect(back, &QToolButton::clicked, browser_, &QTextBrowser::backward);
        QObject::connect(browser_, &QTextBrowser::backwardAvailable, back, &QToolButton::setEnabled);
        back->setEnabled(false);
    }
    folder_ = folder;
    browser_->setSearchPaths({folder});
    browser_->setSource(QUrl::fromLocalFile(path));
    window_->show();
    window_->raise();
}

void TextBrowserHelpViewer::ShowContents() {
    if (browser_) browser_->setSource(QUrl::fromLocalFile(folder_ + QLatin1Char('/') + kContentsPage));
}

void TextBrowserHelpViewer::ClosePage() {
    if (window_) window_->close();
}

QString TextBrowserHelpViewer::WindowClass() const { return window_ ? window_->objectName() : QString(); }
