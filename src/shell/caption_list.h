// The caption list editor: a modal memo for a multi-line caption or a list of values (label captions of the
// designers and of launcher windows).
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QPlainTextEdit;

class TFormCaptionList : public QDialog {
    Q_OBJECT
public:
    explicit TFormCaptionList(QWidget* parent = nullptr);

    // Shows List under the caption Title. Ok: Result is every line of the memo followed by a line feed, and true;
    // Cancel or Esc: Result is List unchanged, and false.
    static bool Execute(const QString& list, const QString& title, QString& result);

    // The memo's lines of a list: split at line feeds (a carriage return stays in its line), a last part without
    // a line feed kept when not empty.
    static QStringList ListLines(const QString& list);
    // The result of lines: each followed by a line feed.
    static QString LinesResult(const QStringList& lines);

    // The memo's lines as ListLines gives them (a carriage return at a line's end kept), and back.
    void SetLines(const QStringList& lines);
    QStringList Lines() const;

private:
    QPlainTextEdit* Memo;
    QLabel* LineCount;  // "Line " and the number of memo lines
};
