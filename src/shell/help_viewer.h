// The program's help viewer: a browser window of the HTML help topics.
#pragma once

#include "common/help.h"

#include <QPointer>
#include <QTextBrowser>


class TextBrowserHelpViewer : public HelpViewer {
public:
    ~TextBrowserHelpViewer() override;
    void ShowPage(const QString& path, const QString& folder) override;
    void ClosePage() override;
    QString WindowClass() const override;
    QTextBrowser* Browser() const { return browser_; }  // null until the first page

private:
    QPointer<QTextBrowser> browser_;
};
