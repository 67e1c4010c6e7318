/*
 * Provides the script editor's parts: syntax colouring, a factory for the text widget, a text
 * search and a find bar on top of it. Classify gives each character of a line a kind, and
 * highlightBlock turns runs of equal kinds into formats. NewScriptEditor attaches the highlighter
 * to the document. The find bar must be given its editor through ShowFor before FindNext can
 * search; FindNext passes the bar's options to FindInEditor, which also reports a miss and places
 * the caret.
 */
#include "windows/script_highlighter.h"

#include "common/lang.h"
#include "script/functions.h"

#include "common/messages.h"
#include "common/shell_services.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QTextCursor>
#include <QToolButton>

namespace {

// Accepts Latin letters, the Cyrillic range U+0410 to U+044F and the underscore. Ё and ё lie
// outside that range, so they end a word.
bool IsLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= 0x0410 && u <= 0x044F) || u == '_';
}
bool IsDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

// Keywords the language takes whole, and those it also takes by their first four letters or more.
const QSet<QString>& WholeKeywords() {
    static const QSet<QString> words = {
        QStringLiteral("OR"),   QStringLiteral("XOR"),  QStringLiteral("AND"),  QStringLiteral("NOT"),
        QStringLiteral("IF"),   QStringLiteral("CASE"), QStringLiteral("DO"),   QStringLiteral("SET"),
        QStringLiteral("FOR"),  QStringLiteral("STEP"), QStringLiteral("TO"),   QStringLiteral("ENDFOR"),
        QStringLiteral("ELSE"), QStringLiteral("LOOP"), QStringLiteral("EXIT"), QStringLiteral("WHILE")};
    return words;
}
const char* const kPrefixKeywords[] = {"RETURN",  "ENDIF",     "ENDCASE", "ENDDO",     "PROCEDURE",
                                       "FUNCTION", "PARAMETERS", "PRIVATE", "PUBLIC",    "DIMENSION",
                                       "DECLARE", "ARRAY",     "REPLACE", "WITH",      "OTHERWISE"};

// Expects upper case. "RETU" is a keyword as the start of RETURN, while "RET" is too short and
// "RETURNS" is longer than the keyword. The words of the whole list get no such shortening: "ENDF"
// is not taken for ENDFOR.
bool IsKeyword(const QString& upper) {
    if (WholeKeywords().contains(upper)) return true;
    if (upper.size() < 4) return false;
    for (const char* k : kPrefixKeywords)
        if (QLatin1String(k).startsWith(upper)) return true;
    return false;
}

// The three lookups return an index, so 0 is a hit and a negative number means not found.
bool IsFunction(const QString& upper) {
    return FindGeneralFunction(upper) >= 0 || FindAccountingFunction(upper) >= 0 ||
           FindSpreadsheetFunction(upper) >= 0;
}

}  // namespace

TScriptHighlighter::TScriptHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
    keyword_.setForeground(QColor(0, 0, 160));
    keyword_.setFontWeight(QFont::Bold);
    function_.setForeground(QColor(0, 110, 110));
    text_.setForeground(QColor(160, 0, 0));
    number_.setForeground(QColor(128, 0, 128));
    comment_.setForeground(QColor(0, 128, 0));
    comment_.setFontItalic(true);
}

// Scans the line once from left to right. Each branch moves pos past what it has read, so the loop
// ends, and text inside a string or a date literal is not examined again for comments or keywords.
// Characters that no branch marks stay Plain.
std::vector<TScriptHighlighter::Kind> TScriptHighlighter::Classify(const QString& line) {
    const int n = static_cast<int>(line.size());
    std::vector<Kind> kinds(static_cast<size_t>(n), Kind::Plain);
    auto mark = [&](int from, int to, Kind k) {
        for (int i = from; i < to && i < n; ++i) kinds[static_cast<size_t>(i)] = k;
    };
    int pos = 0;
    while (pos < n && line[pos].isSpace()) ++pos;
    // A statement that starts with "*" is a comment.
    if (pos < n && line[pos] == QLatin1Char('*')) {
        // The leading asterisk is tested once, before the loop; later in a line "*" is an ordinary
        // character, as in "a * b".
        mark(pos, n, Kind::Comment);
        return kinds;
    }
    while (pos < n) {
        const QChar c = line[pos];
        const QChar next = pos + 1 < n ? line[pos + 1] : QChar();
        if ((c == QLatin1Char('&') && next == QLatin1Char('&')) || (c == QLatin1Char('/') && next == QLatin1Char('/'))) {
            mark(pos, n, Kind::Comment);
            break;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            int end = static_cast<int>(line.indexOf(c, pos + 1));
            // A string without its closing quote is coloured to the end of the line. For "ab" in
            // quotes at position 0 the closing quote is at 3, so end becomes 4, one past it.
            end = end < 0 ? n : end + 1;
            mark(pos, end, Kind::Text);
            pos = end;
        } else if (c == QLatin1Char('{')) {  // a date literal
            int end = static_cast<int>(line.indexOf(QLatin1Char('}'), pos + 1));
            end = end < 0 ? n : end + 1;
            mark(pos, end, Kind::Number);
            pos = end;
        } else if (IsDigit(c)) {
            // Digits and dots are taken together, so 12.50 is one number.
            int end = pos;
            while (end < n && (IsDigit(line[end]) || line[end] == QLatin1Char('.'))) ++end;
            mark(pos, end, Kind::Number);
            pos = end;
        } else if (c == QLatin1Char('.') && pos + 1 < n && IsLetter(line[pos + 1])) {
            // The dot words .T., .F., .AND., .OR. (and their Russian forms).
            int end = pos + 1;
            while (end < n && IsLetter(line[end])) ++end;
            if (end < n && line[end] == QLatin1Char('.')) {
                mark(pos, end + 1, Kind::Keyword);
                pos = end + 1;
            } else {
                // Without a closing dot the letters are skipped unmarked, so the part after the
                // dot in "t.set" is not coloured as the keyword SET.
                pos = end;
            }
        } else if (IsLetter(c)) {
            int end = pos;
            while (end < n && (IsLetter(line[end]) || IsDigit(line[end]))) ++end;
            const QString word = line.mid(pos, end - pos).toUpper();
            int after = end;
            while (after < n && line[after] == QLatin1Char(' ')) ++after;
            // A function name is coloured only when a bracket follows, with spaces allowed
            // between, so a variable of the same name stays plain. Keywords are tested first and
            // need no bracket: "IF (" is a keyword.
            const bool call = after < n && line[after] == QLatin1Char('(');
            if (IsKeyword(word)) mark(pos, end, Kind::Keyword);
            else if (call && IsFunction(word)) mark(pos, end, Kind::Function);
            pos = end;
        } else {
            ++pos;
        }
    }
    return kinds;
}

// Each block is classified on its own and no block state is set, so a string or comment does not
// carry over to the next line.
void TScriptHighlighter::highlightBlock(const QString& text) {
    const std::vector<Kind> kinds = Classify(text);
    int start = 0;
    while (start < static_cast<int>(kinds.size())) {
        int end = start;
        // Finds the end of the run of equal kinds, so setFormat is called once per run instead of
        // once per character.
        while (end < static_cast<int>(kinds.size()) && kinds[static_cast<size_t>(end)] == kinds[static_cast<size_t>(start)])
            ++end;
        switch (kinds[static_cast<size_t>(start)]) {
        case Kind::Keyword: setFormat(start, end - start, keyword_); break;
        case Kind::Function: setFormat(start, end - start, function_); break;
        case Kind::Text: setFormat(start, end - start, text_); break;
        case Kind::Number: setFormat(start, end - start, number_); break;
        case Kind::Comment: setFormat(start, end - start, comment_); break;
        case Kind::Plain: break;
        }
        start = end;
    }
}

QPlainTextEdit* NewScriptEditor(QWidget* parent) {
    auto* editor = new QPlainTextEdit(parent);
    QFont font(QStringLiteral("Liberation Mono"));
    font.setStyleHint(QFont::Monospace);
    editor->setFont(font);
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tabs are four spaces wide in the editor's own font, so the font has to be set before this is
    // measured.
    editor->setTabStopDistance(QFontMetricsF(editor->font()).horizontalAdvance(QLatin1Char(' ')) * 4);
    // The document becomes the highlighter's parent and deletes it, so no pointer is kept.
    new TScriptHighlighter(editor->document());
    return editor;
}

// Searches from the caret in the chosen direction; a hit becomes the editor's selection. On a miss
// it shows the caller's message, moves the caret and returns false. A null editor or an empty text
// returns false without a message.
bool FindInEditor(QPlainTextEdit* editor, const QString& text, bool wholeWord, bool caseSensitive, bool backward,
                  const TFindMiss& miss) {
    if (!editor || text.isEmpty()) return false;
    QTextDocument::FindFlags flags;
    if (wholeWord) flags |= QTextDocument::FindWholeWords;
    if (caseSensitive) flags |= QTextDocument::FindCaseSensitively;
    if (backward) flags |= QTextDocument::FindBackward;
    if (editor->find(text, flags)) return true;
    // The search text goes in only where the message has a place for it, since QString::arg warns
    // when there is no marker to replace.
    QString message = miss.Text.contains(QLatin1String("%1")) ? miss.Text.arg(text) : miss.Text;
    if (!miss.Title.isEmpty()) message = miss.Title + u'\n' + message;
    if (miss.Warning) ShowWarning(editor, message);
    else ShowInfo(editor, message);
    // The caret moves after the message. It goes either to the start of the current selection,
    // which drops the selection, or to the start of the document, from where a repeated forward
    // search covers the whole text.
    QTextCursor caret = editor->textCursor();
    if (miss.CaretToSelectionStart) caret.setPosition(caret.selectionStart());
    else caret = QTextCursor(editor->document());
    editor->setTextCursor(caret);
    return false;
}

TScriptFindBar::TScriptFindBar(QWidget* parent) : QWidget(parent) {
    const auto cap = [](const char* key) { return Lang(QLatin1String(key)); };
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(cap("Find") + QLatin1Char(':'), this));
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("findText"));
    text_->setMinimumWidth(140);
    row->addWidget(text_, 1);
    word_ = new QCheckBox(cap("WholeWord"), this);
    word_->setObjectName(QStringLiteral("findWholeWord"));
    match_ = new QCheckBox(cap("MatchCase"), this);
    match_->setObjectName(QStringLiteral("findMatchCase"));
    back_ = new QCheckBox(cap("Backward"), this);
    back_->setObjectName(QStringLiteral("findBackward"));
    row->addWidget(word_);
    row->addWidget(match_);
    row->addWidget(back_);
    auto* next = new QPushButton(cap("FindNext"), this);
    next->setObjectName(QStringLiteral("findNext"));
    row->addWidget(next);
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("×"));
    row->addWidget(close);
    // The bar starts hidden and appears through ShowFor.
    hide();
    connect(next, &QPushButton::clicked, this, [this] { FindNext(); });
    // Enter in the text field searches just as the button does; the lambda drops FindNext's
    // result, since the miss has been reported by then.
    connect(text_, &QLineEdit::returnPressed, this, [this] { FindNext(); });
    connect(close, &QToolButton::clicked, this, &QWidget::hide);
}

void TScriptFindBar::ShowFor(QPlainTextEdit* editor) {
    editor_ = editor;
    show();
    const QString selected = editor ? editor->textCursor().selectedText() : QString();
    // Without a selection the previous search text stays, ready to be repeated.
    if (!selected.isEmpty()) text_->setText(selected);
    text_->setFocus();
    // Selecting the whole text lets typing replace it at once.
    text_->selectAll();
}

void TScriptFindBar::SetOptions(const QString& text, bool wholeWord, bool caseSensitive, bool backward) {
    text_->setText(text);
    word_->setChecked(wholeWord);
    match_->setChecked(caseSensitive);
    back_->setChecked(backward);
}

// Searched is emitted after a hit and after a miss, but not when no editor is set.
bool TScriptFindBar::FindNext() {
    if (!editor_) return false;
    const bool found = FindInEditor(editor_, text_->text(), word_->isChecked(), match_->isChecked(),
                                    back_->isChecked(), miss_);
    emit Searched();
    return found;
}
