// Syntax colours of the script language in a text editor: keywords, names of built-in functions, text literals,
// numbers and comments ("&&" and "//" to the end of the line, "*" at the start of a statement). The editor of a
// script (a service's charge formula, a procedure library) is a QPlainTextEdit with this highlighter on its
// document.
#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <vector>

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
