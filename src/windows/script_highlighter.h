// Syntax colours of the script language in a text editor: keywords, names of built-in functions, text literals,
// numbers and comments ("&&" and "//" to the end of the line, "*" at the start of a statement). The editor of a
// script (a service's charge formula, a procedure library) is a QPlainTextEdit with this highlighter on its
// document.
#pragma once

#include <QPointer>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>
#include <QWidget>

#include <vector>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;

class TScriptHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit TScriptHighlighter(QTextDocument* document);

    // What a run of text is, as the highlighter colours it.
    enum class Kind { Plain, Keyword, Function, Text, Number, Comment };
    // The kind of each character of one line (a text literal does not continue on the next line).
    static std::vector<Kind> Classify(const QString& line);

protected:
    void highlightBlock(const QString& text) override;

private:
    QTextCharFormat keyword_, function_, text_, number_, comment_;
};

// A script editor: fixed-pitch font, no wrapping, tab stops of four characters, the highlighter installed.
QPlainTextEdit* NewScriptEditor(QWidget* parent);

// What a search does when it finds nothing: the message box (its first line Title when that is not empty, then
// Text with "%1" standing for the searched text; a warning box when Warning, else an information box) and where
// the caret goes (the start of the current selection, or the start of the text).
struct TFindMiss {
    QString Title;
    QString Text = QStringLiteral("Not found");
    bool Warning = false;
    bool CaretToSelectionStart = false;
};

// Finds a text in an editor (whole word and case as chosen) from the caret on, backwards when asked, and selects
// the hit. When nothing is found the miss is shown as Miss says; false then.
bool FindInEditor(QPlainTextEdit* editor, const QString& text, bool wholeWord, bool caseSensitive, bool backward,
                  const TFindMiss& miss = {});

// The find bar of the script editors: the text, whole word, match case and backward, "Find next" and a close
// button. ShowFor points it at an editor (taking the editor's selection as the text) and gives it the focus;
// Enter in the text or "Find next" searches that editor.
class TScriptFindBar : public QWidget {
    Q_OBJECT
public:
    explicit TScriptFindBar(QWidget* parent = nullptr);

    void ShowFor(QPlainTextEdit* editor);
    // Searches the editor shown for with the bar's options; false when nothing was found (or no editor).
    bool FindNext();
    void SetMiss(const TFindMiss& miss) { miss_ = miss; }
    // The options, as the user sets them (tests set them too).
    void SetOptions(const QString& text, bool wholeWord, bool caseSensitive, bool backward);

signals:
    // After every search, found or not.
    void Searched();

private:
    QLineEdit* text_ = nullptr;
    QCheckBox* word_ = nullptr;
    QCheckBox* match_ = nullptr;
    QCheckBox* back_ = nullptr;
    QPointer<QPlainTextEdit> editor_;
    TFindMiss miss_;
};
