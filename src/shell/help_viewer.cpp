#include "shell/help_viewer.h"

#include <QTextBrowser>
#include <QUrl>

namespace {
const char* kViewerClass = "TalvexHelpViewer";
}

TextBrowserHelpViewer::~TextBrowserHelpViewer() { delete browser_.data(); }

void TextBrowserHelpViewer::ShowPage(const QString& path, const QString& folder) {
    if (!browser_) {
        browser_ = new QTextBrowser();
        browser_->setObjectName(QLatin1String(kViewerClass));
        browser_->setAttribute(Qt::WA_DeleteOnClose, false);
        browser_->setOpenExternalLinks(false);
        browser_->resize(760, 560);
        browser_->setWindowTitle(QStringLiteral("Справка"));
    }
    browser_->setSearchPaths({folder});
    browser_->setSource(QUrl::fromLocalFile(path));
    browser_->show();
    browser_->raise();
}

void TextBrowserHelpViewer::ClosePage() {
    if (browser_) browser_->close();
}

QString TextBrowserHelpViewer::WindowClass() const { return browser_ ? browser_->objectName() : QString(); }
