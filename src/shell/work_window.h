// The base class of every work window: a child of the main window's work area with a tab on its tab strip.
//
// The registration protocol: a window that may be open only once is looked up by its component name first
// (TForm1::ChildActive); the window is created on demand, its Execute prepares it and ends with ShowInMain(), which
// gives it a tab; activating it makes its help topic current and its tab active; closing it deletes it, and its
// destruction removes its tab.
//
// Keys common to all work windows: Esc closes the window, Enter moves to the next control (except in text editors,
// lists and on buttons, which keep their own Enter), Ctrl+Enter presses the default button, F1 shows the window's
// help topic.
#pragma once

#include <QKeyCombination>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

class QScrollArea;

class TWorkWindow : public QWidget {
    Q_OBJECT
public:
    // The component name (compared in capitals by the once-only lookup) and the help topic ("mvq<window>.htm").
    TWorkWindow(const QString& componentName, const QString& helpTopic, QWidget* parent = nullptr);
    ~TWorkWindow() override;

    const QString& HelpTopic() const { return helpTopic_; }
    void SetHelpTopic(const QString& topic) { helpTopic_ = topic; }

    // The button Ctrl+Enter presses (none by default).
    void SetDefaultButton(QPushButton* button) { defaultButton_ = button; }
    QPushButton* DefaultButton() const { return defaultButton_; }

    // A key of the window's own (Ctrl+P in the users' editor): while the focus is inside the window the key
    // reaches the window's keyPressEvent and never a main-menu shortcut of the same key.
    void OwnKey(QKeyCombination key) { ownKeys_.append(key); }

    // Puts the window into the main window's work area and gives it its tab (the last step of Execute).
    void ShowInMain();

    // A list window answers whether it shows this table, account text and view (the once-only lookup of lists).
    // The dispatcher asks with the view "main" when a menu item names none, so a list window compares the view it
    // was opened with in the same form.
    virtual bool MatchesList(const QString& table, const QString& account, const QString& view) const;
    // The window shows rows of the table (a list or a record editor of it); none by default.
    virtual bool ShowsTable(const QString& /*table*/) const { return false; }

    // Closes the window's frame in the work area (or the window itself when it has none).
    void CloseWindow();

    // Called by the main window when the window becomes the active one: makes its help topic current and its tab
    // active.
    virtual void OnActivate();

    // Whether the window, made smaller than its contents need, shows a scroll bar now (see ScrollContents).
    bool ContentsScroll() const;

protected:
    // Puts the window's controls into a scroll area that asks for their whole size: the window opens at the size
    // its contents need, and made smaller than their minimum (tiled beside other windows, dragged small) it scrolls
    // instead of laying its controls over each other. Called once the window's layout is set: the layout and every
    // control of the window move into the scrolled contents, which this returns (their parent from then on). The
    // layouts are brought up to date again when the window is placed, so it opens at its filled-in contents' size.
    QWidget* ScrollContents();

    void keyPressEvent(QKeyEvent* event) override;
    // Tab goes round the window's own controls: the frame around the window is no stop, so the window's keys
    // keep working.
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool HandleKey(QKeyEvent* event);

    QString helpTopic_;
    QPointer<QPushButton> defaultButton_;
    QList<QKeyCombination> ownKeys_;
    QScrollArea* contentsScroll_ = nullptr;
};

// Brings the layouts of a window not shown yet up to date with its controls. Until the first show a control's new
// size (a text, rows built) does not reach the layouts above it, which keep the sizes read before; they are redone
// from the innermost out, so the window's size hint is what its contents need.
void UpdateLayouts(QWidget* root);

// Shows a topic of the program's help (the windows' F1 and Help buttons).
void ShowHelpTopic(const QString& topic);

// Dialogs and windows of their own (not work windows) answer F1 with a help topic too: the one given here, else the
// topic of the window that opened them, else the main window's current topic (that of the active work window).
void SetWindowHelpTopic(QWidget* window, const QString& topic);
QString WindowHelpTopic(const QWidget* window);
// Makes F1 in such a window show its topic; installed once by the main window (a second call does nothing).
void InstallWindowHelpKey();
