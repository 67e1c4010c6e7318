// The program's help viewer: a window of the HTML help topics with a contents page of all of them; Esc closes it.
#pragma once

#include "common/help.h"

#include <QPointer>
#include <QTextBrowser>

#include <QMargins>
#include <QRect>
#include <QToolButton>

class QWidget;

// The contents page of a help folder: a link to every topic (*.htm) under its title, in the order of the titles.
QString HelpContentsHtml(const QString& folder);

// The place of the help window: its wanted size, cut to what the available area of the screen holds with the
// window's frame, centred over the window that asked for it (the area's centre when none did), and moved so that its
// frame lies inside the area.
QRect HelpWindowPlace(const QRect& available, const QRect& owner, const QSize& wanted, const QMargins& frame);

// The place of the help window beside a box it must not cover (a question waiting for its answer): on the side of
// the box with the most room for it, cut to that room, as near the box as the room allows, its frame inside the
// available area; over the box (HelpWindowPlace) only when no side holds a help of a useful size.
QRect HelpPlaceBeside(const QRect& available, const QRect& box, const QSize& wanted, const QMargins& frame);

// F1 in this window shows the help beside it, never over it: a question box stays in sight with its answer to its
// own keys while the user reads the help.
void ShowHelpBeside(QWidget* window);

// The help window belongs to the window that asked (a modal dialog when one is open, which blocks every other
// window but its own children), shows above it and closes with it (OwnerWatch); it never keeps the program running.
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
    QWidget* Owner() const;
    void MakeWindow(QWidget* owner);

    QPointer<QWidget> window_;
    QPointer<QTextBrowser> browser_;
    QPointer<QToolButton> contents_;
    QString folder_;
    QMargins frame_{4, 30, 4, 4};  // the window manager's frame: a guess until the window has been shown
};
