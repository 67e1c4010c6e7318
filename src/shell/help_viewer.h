// The program's help viewer: a window of the HTML help topics with a contents page of all of them; Esc closes it.
#pragma once

#include "common/help.h"

#include <QPointer>
#include <QTextBrowser>

class QWidget;
#include <QToolButton>

// The contents page of a help folder: a link to every topic (*.htm) under its title, in the order of the titles.
QString HelpContentsHtml(const QString& folder);

class TextBrowserHelpViewer : public HelpViewer {
public:
    ~TextBrowserHelpViewer() override;
    void ShowPage(const QString& path, const QString& folder) override;
    void ClosePage() override;
    QString WindowClass() const override;
    QTextBrowser* Browser() const { return browser_; }  // null until the first page
    QWidget* Window() const { return window_; }         // null until the first page
    QToolButton* ContentsButton() const { return contents_; }
    // Shows the contents page of the folder of the current topic.
    void ShowContents();

private:
    QPointer<QWidget> window_;
    QPointer<QTextBrowser> browser_;
    QPointer<QToolButton> contents_;
    QString folder_;
};
