// The lexer: the script text becomes one flat list of lexemes, statement ends included. It already decides much
// of the syntax: words become keywords, variables, array references, table fields, built-in or procedure calls;
// variables are declared on their first assignment; unary signs get their hidden zero; block statements are
// checked for nesting as they come.
#include "script/analyzer.h"
#include "script/functions.h"

namespace {

const QString kErrorInExpression = QStringLiteral("Error in expression");
const QString kIfMismatch = QStringLiteral("Inconsistency <If..Else..EndIf>");
const QString kCaseMismatch = QStringLiteral("Inconsistency <Do Case....EndCase>");
const QString kForMismatch = QStringLiteral("Error in statement <For..to..[step]>");

bool IsLatin(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z');
}
// The Cyrillic letters А-я (bytes 0xC0-0xFF of code page 1251); Ё and ё are not among them.
bool IsCyrillic(QChar c) { return c.unicode() >= 0x0410 && c.unicode() <= 0x044F; }
// Accepts the ten ASCII digits alone, where QChar::isDigit would also take the digits of other
// scripts.
bool IsDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }
bool IsWordStart(QChar c) { return IsLatin(c) || IsCyrillic(c) || c == QLatin1Char('_'); }
bool IsWordChar(QChar c) { return IsWordStart(c) || IsDigit(c); }
bool IsSign(QChar c) { return c == QLatin1Char('+') || c == QLatin1Char('-'); }

// Past either end of the text this gives the null character, which matches none of the character
// tests in this code, so a look ahead at pos + 1 needs no bounds check of its own.
QChar At(const QString& text, int pos) { return pos >= 0 && pos < text.size() ? text[pos] : QChar(); }

// A word of at least 4 letters that begins the keyword ("ENDI", "RETU", "PROC").
bool KeywordPrefix(const QString& word, const char* keyword) {
    return word.size() >= 4 && QLatin1String(keyword).startsWith(word);
}

// Moves pos past the word and returns it upper-cased. With no word character at pos it returns an
// empty string and leaves pos alone; ProcedureHeader tests for that. A leading digit is accepted
// here, but NextLexeme sends digits to NumberLiteral before it would call Word.
QString ReadWord(const QString& text, int& pos) {
    const int start = pos;
    while (IsWordChar(At(text, pos))) ++pos;
    return ScriptUpper(text.mid(start, pos - start));
}

// The run a dot word is read from: ".", Latin and Cyrillic letters, upper-cased (".T.", ".AND.", ".ИЛИ.").
QString ReadDotRun(const QString& text, int& pos) {
    const int start = pos;
    // The run goes on through dots and letters and does not stop at the second dot: ".AND. b"
    // yields ".AND.", while ".AND.b" yields ".AND.B", which is none of the dot words.
    while (pos < text.size() && (text[pos] == QLatin1Char('.') || IsLatin(text[pos]) || IsCyrillic(text[pos])))
        ++pos;
    return ScriptUpper(text.mid(start, pos - start));
}

// True when the run at pos is one of the dot words: the logical literals and the dotted AND and OR.
bool IsDotWordAt(const QString& text, int pos) {
    // pos is this function's own copy, so looking ahead does not move the caller's position.
    const QString run = ReadDotRun(text, pos);
    return run == QLatin1String(".T.") || run == QLatin1String(".F.") || run == QLatin1String(".AND.") ||
           run == QLatin1String(".OR.") || run == QStringLiteral(".И.") || run == QStringLiteral(".ИЛИ.");
}

}  // namespace

// Lex calls this before each text, so nothing of an earlier one, whether finished or broken off by
// an error, is carried over. The lent tables (Vars, Procs, Arrays) and Mode are left as they are.
void TLexicalAnalyzer::ResetCompileState() {
    lexemes_.clear();
    ops_.clear();
    UsedFields.clear();
    line_ = 1;
    procName_.clear();
    stmtCount_ = 0;
    stmtFirst_ = -1;
    openParens_ = closeParens_ = assigns_ = 0;
    forStatement_ = stepSeen_ = declStatement_ = opensOperand_ = false;
    declArrays_ = 0;
    ifCount_ = elseCount_ = endIfCount_ = 0;
    doCaseCount_ = caseCount_ = endCaseCount_ = 0;
    std::fill(std::begin(caseCounts_), std::end(caseCounts_), 0);
    doWhileCount_ = endDoCount_ = 0;
    forCount_ = toCount_ = stepCount_ = endForCount_ = 0;
}

void TLexicalAnalyzer::Lex(const QString& text) {
    // Checked once here because VariableLexeme and DeclarationList use Vars without a test, while
    // Procs and Arrays may be null and are tested where they are used. The throw comes before the
    // reset, so the previous lexemes are still there after it.
    if (!Vars) throw std::logic_error("TLexicalAnalyzer: no variable table lent");
    ResetCompileState();
    int pos = 0;
    while (pos < text.size()) NextLexeme(text, pos);
}

// Appends one lexeme and brings the statement state up to date from its code, so the handlers
// below have to write through here and not into lexemes_ directly. The returned reference points
// into the list and is good only until the next lexeme is appended.
TLexeme& TLexicalAnalyzer::AddLexeme(int code, int position, int index, const QString& text) {
    TLexeme l;
    l.Code = static_cast<std::uint8_t>(code);
    l.Position = position;
    l.Line = line_;
    l.Index = index;
    l.Text = text;
    // Taken before assigns_ is raised below, so the assignment sign itself still counts as before:
    // in "a = b" the lexemes a and := get 1, and b gets 0.
    l.BeforeAssign = assigns_ == 0 ? 1 : 0;
    lexemes_.append(l);
    const int at = lexemes_.size() - 1;
    // What belongs to one statement is cleared here. The block counters are kept, because IF, DO
    // CASE, DO WHILE and FOR blocks stretch over many statements.
    if (code == op::EndOfStatement) {
        stmtCount_ = 0;
        stmtFirst_ = -1;
        openParens_ = closeParens_ = assigns_ = 0;
        forStatement_ = stepSeen_ = declStatement_ = opensOperand_ = false;
        declArrays_ = 0;
    } else {
        if (stmtCount_ == 0) stmtFirst_ = at;
        ++stmtCount_;
        if (code == op::LParen) ++openParens_;
        if (code == op::RParen) ++closeParens_;
        if (code == op::Assign) ++assigns_;
        // True when the next lexeme should start an operand, which is how a "-" is known to be
        // unary. The first test relies on the numeric order of the codes in op: whatever is
        // numbered up to Ne counts as an operator here, so a new code's number matters.
        opensOperand_ = code <= op::Ne || code == op::LParen || code == op::Comma || code == op::Assign;
    }
    // Passes the stored lexeme and not the local copy, because CheckNesting writes the DO CASE
    // level or the CASE number into its Index.
    CheckNesting(lexemes_[at]);
    return lexemes_[at];
}

// Compares running counts of openers and closers and raises an error as soon as a closer or a
// branch word has no opener to belong to. The IF counts run on through the whole text; the counts
// of DO CASE, DO WHILE and FOR go back to zero whenever all blocks of that kind are closed.
void TLexicalAnalyzer::CheckNesting(TLexeme& l) {
    switch (l.Code) {
    case op::If: ++ifCount_; break;
    case op::Else:
        if (++elseCount_ > ifCount_) RaiseSyntaxError(kIfMismatch, line_, QString());
        break;
    case op::EndIf:
        if (++endIfCount_ > ifCount_) RaiseSyntaxError(kIfMismatch, line_, QString());
        break;
    case op::DoCase: {
        // Counted before the level is read, so that the level is the one of the block just opened.
        ++doCaseCount_;
        const int level = OpenDoCaseLevel();
        l.Index = level;
        // The limit is tested before caseCounts_ is written, because the level is the index into
        // that array.
        if (level > kMaxDoCaseNesting)
            RaiseSyntaxError(QStringLiteral("<Do Case> nested deeper than %1 levels").arg(kMaxDoCaseNesting), line_,
                             QString());
        // An earlier DO CASE at the same level has left its number of branches here. Without the
        // reset CaseKeyword would take the first CASE of this block for a later one and put a GoTo
        // in front of it.
        caseCounts_[level] = 0;
        break;
    }
    case op::Case: {
        const int level = OpenDoCaseLevel();
        if (level <= 0) RaiseSyntaxError(kCaseMismatch, line_, QString());
        // Two counts are kept: caseCounts_ holds the branches of one level, for CaseKeyword, while
        // caseCount_ numbers the branches through all nested blocks and starts again at 1 after
        // the outermost ENDCASE.
        ++caseCounts_[level];
        l.Index = ++caseCount_;
        break;
    }
    case op::EndCase:
        // Read before the closer is counted, so ENDCASE carries the same level in Index as the DO
        // CASE it closes.
        l.Index = OpenDoCaseLevel();
        if (++endCaseCount_ > doCaseCount_) RaiseSyntaxError(kCaseMismatch, line_, QString());
        if (endCaseCount_ == doCaseCount_) doCaseCount_ = caseCount_ = endCaseCount_ = 0;
        break;
    case op::DoWhile: ++doWhileCount_; break;
    case op::EndDo:
        if (OpenDoWhileCount() <= 0)
            RaiseSyntaxError(QStringLiteral("Operator <EndDo> outside the loop"), line_, QString());
        if (++endDoCount_ == doWhileCount_) doWhileCount_ = endDoCount_ = 0;
        break;
    case op::For: ++forCount_; break;
    case op::EndFor:
        if (OpenForCount() <= 0) RaiseSyntaxError(QStringLiteral("Operator <EndFor> outside the loop"), line_, QString());
        // The TO and STEP counts go back together with the FOR pair, so that the comparison of
        // STEP with TO starts afresh at the next outermost loop.
        if (++endForCount_ == forCount_) forCount_ = toCount_ = stepCount_ = endForCount_ = 0;
        break;
    case op::To:
        ++toCount_;
        if (OpenForCount() <= 0) RaiseSyntaxError(kForMismatch, line_, QString());
        break;
    case op::Step:
        ++stepCount_;
        // A STEP must follow a TO. In "FOR i=1 STEP 2" the counts are 1 STEP against 0 TO, which
        // raises the error.
        if (OpenForCount() <= 0 || stepCount_ > toCount_) RaiseSyntaxError(kForMismatch, line_, QString());
        break;
    case op::Loop:
        // LOOP and EXIT serve both kinds of loop, so one open FOR or one open DO WHILE is enough.
        if (OpenForCount() + OpenDoWhileCount() <= 0)
            RaiseSyntaxError(QStringLiteral("Operator <Loop> outside the loop"), line_, QString());
        break;
    case op::Exit:
        if (OpenForCount() + OpenDoWhileCount() <= 0)
            RaiseSyntaxError(QStringLiteral("Operator <Exit> outside the loop"), line_, QString());
        break;
    default: break;
    }
}

// Reads what stands at pos and moves pos behind it. One call may append several lexemes, or none,
// as for a comment or a run of blanks at the end. Positions stored in lexemes count from 1, hence
// pos + 1.
void TLexicalAnalyzer::NextLexeme(const QString& text, int& pos) {
    const int n = text.size();
    while (pos < n && text[pos] == QLatin1Char(' ')) ++pos;
    if (pos >= n) return;
    const QChar c = text[pos];
    const QChar next = At(text, pos + 1);
    const int position = pos + 1;
    // The first character of the text has no lexeme before it, so opensOperand_ is still false and
    // the sign case below would add no zero. It is added here, and "-5" becomes 0 - 5.
    if (pos == 0 && IsSign(c)) AddLexeme(op::Number, 0, 0, QStringLiteral("0"));

    switch (c.unicode()) {
    case '\r':
    case '\n': EndOfStatement(text, pos); return;
    case '!':
        if (next == QLatin1Char('=')) {
            AddLexeme(op::Ne, position, 0, QStringLiteral("<>"));
            pos += 2;
        } else {
            // Negation is no operator code but a call of the general function Not, written without
            // needing parentheses; the word NOT gives the same lexeme.
            AddLexeme(op::CallGeneral, position, general_fn::Not, QStringLiteral("not"));
            ++pos;
        }
        return;
    case '"':
    case '\'': StringLiteral(text, pos); return;
    case '%':
        AddLexeme(op::Percent, position, 0, QStringLiteral("%"));
        ++pos;
        return;
    case '&':
        // A single "&" has no meaning in the language; only "&&" opens a comment.
        if (next != QLatin1Char('&')) RaiseSyntaxError(kErrorInExpression, line_, QStringLiteral("Com"));
        Comment(text, pos);
        return;
    case '(':
        AddLexeme(op::LParen, position, 0, QStringLiteral("("));
        ++pos;
        if (IsSign(At(text, pos))) AddLexeme(op::Number, 0, 0, QStringLiteral("0"));
        return;
    case ')':
        AddLexeme(op::RParen, position, 0, QStringLiteral(")"));
        ++pos;
        return;
    case '*':
        // At the start of a statement "*" makes the whole line a comment; after any lexeme of the
        // statement it is multiplication, or power when doubled. The test therefore depends on
        // stmtCount_ being cleared at each statement end.
        if (stmtCount_ == 0) {
            Comment(text, pos);
        } else if (next == QLatin1Char('*')) {
            AddLexeme(op::Pow, position, 0, QStringLiteral("^"));
            pos += 2;
        } else {
            AddLexeme(op::Mul, position, 0, QStringLiteral("*"));
            ++pos;
        }
        return;
    case '+':
    case '-':
        // A sign where an operand is due is unary and becomes a subtraction from, or addition to,
        // zero: "x = -5" gives x := 0 - 5.
        if (opensOperand_) AddLexeme(op::Number, position, 0, QStringLiteral("0"));
        AddLexeme(c == QLatin1Char('+') ? op::Plus : op::Minus, position, 0, QString(c));
        ++pos;
        return;
    case ',':
        AddLexeme(op::Comma, position, 0, QStringLiteral(","));
        ++pos;
        return;
    case '.': DotWord(text, pos); return;
    case '/':
        if (next == QLatin1Char('/')) {
            Comment(text, pos);
        } else {
            AddLexeme(op::Div, position, 0, QStringLiteral("/"));
            ++pos;
        }
        return;
    case ';':  // continuation: the line ends skipped here are not counted
        // No end of statement is added, so the statement counters and the FOR and declaration
        // flags stay in force on the next line. Blank lines after the ";" are swallowed as well.
        ++pos;
        while (pos < n && (text[pos] == QLatin1Char(' ') || text[pos] == QLatin1Char('\r') ||
                           text[pos] == QLatin1Char('\n')))
            ++pos;
        return;
    case '<':
        if (next == QLatin1Char('=')) {
            AddLexeme(op::Le, position, 0, QStringLiteral("<="));
            pos += 2;
        } else if (next == QLatin1Char('>')) {
            AddLexeme(op::Ne, position, 0, QStringLiteral("<>"));
            pos += 2;
        } else {
            AddLexeme(op::Lt, position, 0, QStringLiteral("<"));
            ++pos;
        }
        return;
    case '=':
        // After an array item at the start of a statement, the first "=" outside parentheses
        // assigns: in "a(i) = b = c" the first sign is the assignment and the second a comparison.
        // In "a(i = 1)" the parentheses are still open, so it compares. For a plain variable
        // VariableLexeme has already consumed the assigning "=", and "IF x = 1" compares because
        // the statement starts with IF.
        if (stmtCount_ == 0 || (lexemes_[stmtFirst_].Code == op::ArrayItem && openParens_ == closeParens_ &&
                                assigns_ == 0)) {
            // Saved before the lexeme is added: in an empty statement AddLexeme would make the
            // assignment sign itself the first lexeme, and it would then be marked as its own
            // target.
            const int target = stmtCount_ > 0 ? stmtFirst_ : -1;
            AddLexeme(op::Assign, position, 0, QStringLiteral(":="));
            if (target >= 0) lexemes_[target].IsTarget = true;
        } else {
            AddLexeme(op::Eq, position, 0, QStringLiteral("="));
        }
        ++pos;
        return;
    case '>':
        if (next == QLatin1Char('=')) {
            AddLexeme(op::Ge, position, 0, QStringLiteral(">="));
            pos += 2;
        } else {
            AddLexeme(op::Gt, position, 0, QStringLiteral(">"));
            ++pos;
        }
        return;
    case '^':
        AddLexeme(op::Pow, position, 0, QStringLiteral("^"));
        ++pos;
        return;
    case '{': DateLiteral(text, pos); return;
    default: break;
    }
    if (IsDigit(c)) {
        NumberLiteral(text, pos);
    } else if (IsWordStart(c)) {
        Word(text, pos);
    } else {
        // ":", tab, "#", "$", "?", "@", "[", "]", "\", "`", "}", "~", Ё, ё and every other character
        RaiseSyntaxError(kErrorInExpression, line_, QStringLiteral("Lex"));
    }
}

void TLexicalAnalyzer::EndOfStatement(const QString& text, int& pos) {
    // A FOR without STEP gets "step 1", so later stages find a step in either case. This has to
    // come before the end of statement, which clears both flags. With i not yet known, "FOR i=1 TO
    // 10" yields for, i, :=, 1, LabelFor, to, 10, step, 1, ~. If TO is missing, the added step
    // raises the FOR error in CheckNesting.
    if (forStatement_ && !stepSeen_) {
        AddLexeme(op::Step, pos + 1, 0, QStringLiteral("step"));
        AddLexeme(op::Number, pos + 1, 0, QStringLiteral("1"));
    }
    AddLexeme(op::EndOfStatement, pos + 1, 0, QStringLiteral("~"));
    const QChar c = text[pos];
    const QChar next = At(text, pos + 1);
    // CR LF and LF CR count as one line end; two equal characters in a row are two line ends and
    // give two statement ends.
    const bool pair = (c == QLatin1Char('\r') && next == QLatin1Char('\n')) ||
                      (c == QLatin1Char('\n') && next == QLatin1Char('\r'));
    pos += pair ? 2 : 1;
    // Raised last, so that the end of statement still carries the number of the line it closes.
    ++line_;
}

// A comment runs to the end of its line; the line end stays to end the statement. Texts written on Windows end
// their lines with CR LF, ours may end them with LF alone, so either character ends the comment.
void TLexicalAnalyzer::Comment(const QString& text, int& pos) {
    while (pos < text.size() && text[pos] != QLatin1Char('\r') && text[pos] != QLatin1Char('\n')) ++pos;
}

// The literal ends at the next quote of the same kind, so "it's" may hold the other one. There is
// no escape character, and the stored text is without its quotes.
void TLexicalAnalyzer::StringLiteral(const QString& text, int& pos) {
    const QChar quote = text[pos];
    const int start = pos + 1;
    const int close = text.indexOf(quote, start);
    if (close >= 0) {
        AddLexeme(op::String, pos + 1, 0, text.mid(start, close - start));
        pos = close + 1;
    } else {
        // Unterminated: the rest of the text less its last character.
        const int len = text.size() - start - 1;
        // A quote that is the last character of the text gives a length of -1, which is turned
        // into an empty string here.
        AddLexeme(op::String, pos + 1, 0, len > 0 ? text.mid(start, len) : QString());
        pos = text.size();
    }
}

void TLexicalAnalyzer::NumberLiteral(const QString& text, int& pos) {
    const int start = pos;
    while (IsDigit(At(text, pos))) ++pos;
    // The dot belongs to the number only when a digit follows: "12.5" is one number, while "1.AND.
    // b" leaves the dot for DotWord.
    if (At(text, pos) == QLatin1Char('.') && IsDigit(At(text, pos + 1))) {
        ++pos;
        while (IsDigit(At(text, pos))) ++pos;
    }
    AddLexeme(op::Number, start + 1, 0, text.mid(start, pos - start));
}

void TLexicalAnalyzer::DateLiteral(const QString& text, int& pos) {
    const int brace = pos++;
    const int start = pos;
    while (pos < text.size() &&
           (text[pos] == QLatin1Char(' ') || text[pos] == QLatin1Char('.') || IsDigit(text[pos])))
        ++pos;
    QString date = text.mid(start, pos - start).toUpper();
    ++pos;  // the closing character, normally "}", is not checked
    // The empty date "{..}" stands for day 0 of the TDateTime count, 30.12.1899.
    if (date == QLatin1String("..")) date = QStringLiteral("30.12.1899");
    AddLexeme(op::Date, brace + 1, 0, date);
}

// Reached when a lexeme begins with a dot. The Latin and the Russian spellings give the same
// lexemes, so later stages see one form. A number cannot start this way: for ".5" the run is just
// ".", and the error is raised.
void TLexicalAnalyzer::DotWord(const QString& text, int& pos) {
    const int start = pos;
    const QString word = ReadDotRun(text, pos);
    if (word == QLatin1String(".AND.") || word == QStringLiteral(".И.")) {
        AddLexeme(op::And, start + 1, 0, QStringLiteral("and"));
    } else if (word == QLatin1String(".OR.") || word == QStringLiteral(".ИЛИ.")) {
        AddLexeme(op::Or, start + 1, 0, QStringLiteral("or"));
    } else if (word == QLatin1String(".T.")) {
        AddLexeme(op::Logical, start + 1, 0, QStringLiteral("t"));
    } else if (word == QLatin1String(".F.")) {
        AddLexeme(op::Logical, start + 1, 0, QStringLiteral("f"));
    } else {
        RaiseSyntaxError(kErrorInExpression, line_, QStringLiteral("Log"));
    }
}

void TLexicalAnalyzer::Word(const QString& text, int& pos) {
    const int position = pos + 1;
    const QString word = ReadWord(text, pos);
    while (At(text, pos) == QLatin1Char(' ')) ++pos;
    // The blanks after the word are already skipped, so "IF (" and "IF(" are read alike, and the
    // handlers called below find pos on the next significant character.
    const QChar c = At(text, pos);
    // A "." or "->" after the word makes a table field ("acc.code", "acc->code", "acc .code"), except a dot word:
    // "IF .T.", "RETURN NOT .F.", "a .AND. b" read the word and then the dot word as their own lexemes.
    if ((c == QLatin1Char('.') && !IsDotWordAt(text, pos)) ||
        (c == QLatin1Char('-') && At(text, pos + 1) == QLatin1Char('>'))) {
        // Tested ahead of the keywords, so an alias that is spelled like one, as in "set.code", is
        // still read as a table field.
        TableField(word, text, pos);
        return;
    }
    const bool paren = c == QLatin1Char('(');
    if (KeywordLexemes(word, position, text, pos, paren)) return;
    if (!paren) {
        VariableLexeme(word, position, text, pos);
    } else if (declStatement_ && Arrays) {
        // The keyword itself has added the lexeme for the first array; the later ones get their
        // own. "DIMENSION a(3), b(4)" gives declare a ( 3 ) , declare b ( 4 ).
        if (declArrays_ > 0) AddLexeme(op::Declare, position, 0, QStringLiteral("declare"));
        // An array declared before keeps its entry. The lookup uses the same arguments as the one
        // in CallLexeme, which is how later items find the array, whichever procedure they stand
        // in.
        int index = Arrays->IndexOf(word, QString(), 1);
        if (index < 0) index = Arrays->Add(word, 0, 1, QString(), 0);
        AddLexeme(op::ArrayDecl, position, index, word);
        ++declArrays_;
    } else {
        CallLexeme(word, position);
    }
}

// The keywords. Followed by "(" only AND, OR, XOR, NOT, IF, RETURN, CASE, and TO and STEP inside an open FOR,
// stay keywords; every other word followed by "(" is a call or an array.
bool TLexicalAnalyzer::KeywordLexemes(const QString& word, int position, const QString& text, int& pos,
                                      bool paren) {
    auto is = [&word](const char* keyword) { return word == QLatin1String(keyword); };
    auto add = [&](int code, const char* t) { AddLexeme(code, position, 0, QString::fromLatin1(t)); };

    // The order of this chain is part of the rule: a keyword tested above the check of paren is
    // recognised before "(" too, one tested below it is not. Where a new keyword is put decides
    // how it behaves.
    if (is("OR")) {
        add(op::Or, "or");
    } else if (is("XOR")) {
        add(op::Xor, "xor");
    } else if (is("AND")) {
        add(op::And, "and");
    } else if (is("NOT")) {
        AddLexeme(op::CallGeneral, position, general_fn::Not, QStringLiteral("not"));
    } else if (is("IF")) {
        add(op::If, "if");
    } else if (KeywordPrefix(word, "RETURN")) {
        add(op::Return, "return");
    } else if (is("CASE")) {
        CaseKeyword(position);
    } else if (paren && !((is("TO") || is("STEP")) && OpenForCount() > 0)) {
        return false;
    } else if (is("DO")) {
        DoStatement(text, pos, position);
    } else if (is("SET")) {
        SetOption(text, pos);
    } else if (is("FOR")) {
        add(op::For, "for");
        // Stays set to the end of the statement. It makes VariableLexeme declare the loop variable
        // and EndOfStatement supply a missing step.
        forStatement_ = true;
    } else if (is("STEP")) {
        stepSeen_ = true;
        add(op::Step, "step");
    } else if (is("TO")) {
        add(op::LabelFor, "LabelFor");
        add(op::To, "to");
    } else if (is("ENDFOR")) {
        add(op::EndFor, "endfor");
    } else if (is("ELSE")) {
        add(op::Else, "else");
    } else if (KeywordPrefix(word, "ENDIF")) {
        add(op::EndIf, "endif");
    } else if (KeywordPrefix(word, "ENDCASE")) {
        add(op::EndCase, "endcase");
    } else if (KeywordPrefix(word, "ENDDO")) {
        add(op::EndDo, "enddo");
    } else if (is("LOOP")) {
        add(op::Loop, "loop");
    } else if (is("EXIT")) {
        add(op::Exit, "exit");
    } else if (KeywordPrefix(word, "PROCEDURE") || KeywordPrefix(word, "FUNCTION")) {
        ProcedureHeader(text, pos);
    } else if (KeywordPrefix(word, "PARAMETERS")) {
        DeclarationList(QStringLiteral("PARAMETERS"), text, pos);
    } else if (KeywordPrefix(word, "PRIVATE")) {
        DeclarationList(QStringLiteral("PRIVATE"), text, pos);
    } else if (KeywordPrefix(word, "PUBLIC")) {
        DeclarationList(QStringLiteral("PUBLIC"), text, pos);
    } else if (KeywordPrefix(word, "DIMENSION") || KeywordPrefix(word, "DECLARE") || KeywordPrefix(word, "ARRAY")) {
        add(op::Declare, "declare");
        // Makes Word take each name followed by "(" in this statement for an array to declare
        // instead of a call.
        declStatement_ = true;
    } else if (KeywordPrefix(word, "REPLACE")) {
        add(op::Replace, "replace");
    } else if (KeywordPrefix(word, "WITH")) {
        add(op::With, "with");
    } else if (KeywordPrefix(word, "OTHERWISE")) {
        // Separates this branch from the one before in the same way CaseKeyword does, but adds no
        // case lexeme, as there is no condition to follow.
        add(op::GoTo, "GoTo");
        add(op::Label, "Label");
    } else {
        return false;
    }
    return true;
}

// From the second CASE of a block on, a GoTo and a Label are put between the previous branch and
// this one: three branches give case, then GoTo Label case twice. The count is read before the
// case lexeme is added, since adding it raises the count. A CASE outside any block skips this and
// is refused by CheckNesting.
void TLexicalAnalyzer::CaseKeyword(int position) {
    const int level = OpenDoCaseLevel();
    if (level > 0 && level <= kMaxDoCaseNesting && caseCounts_[level] > 0) {
        AddLexeme(op::GoTo, position, 0, QStringLiteral("GoTo"));
        AddLexeme(op::Label, position, 0, QStringLiteral("Label"));
    }
    AddLexeme(op::Case, position, 0, QStringLiteral("case"));
}

// Only DO CASE and DO WHILE exist; a procedure is called by its name with parentheses, so any
// other word after DO is an error. LabelWhile goes in front of the loop's own lexeme, as LabelFor
// does before TO.
void TLexicalAnalyzer::DoStatement(const QString& text, int& pos, int position) {
    const QString next = ReadWord(text, pos);
    if (next == QLatin1String("CASE")) {
        AddLexeme(op::DoCase, position, 0, QStringLiteral("DoCase"));
    } else if (KeywordPrefix(next, "WHILE")) {
        AddLexeme(op::LabelWhile, position, 0, QStringLiteral("LabelWhile"));
        AddLexeme(op::DoWhile, position, 0, QStringLiteral("DoWhile"));
    } else {
        RaiseSyntaxError(QStringLiteral("Operator \"%1\" not defined").arg(next), line_, QString());
    }
}

void TLexicalAnalyzer::SetOption(const QString& text, int& pos) {
    static const char* const kOptions[] = {"DATE",    "ESCAPE",  "DECIMALS", "EXACT", "SECONDS", "CENTURE",
                                           "DEFAULT", "FIXED",   "HOURS",    "CLEAR", "TALK"};
    const int position = pos + 1;
    const int start = pos;
    while (IsLatin(At(text, pos)) || IsCyrillic(At(text, pos))) ++pos;
    const QString word = ScriptUpper(text.mid(start, pos - start));
    QString option;
    for (const char* name : kOptions) {
        // The first match in the order of the list wins, and the lexeme gets the full name from
        // the list, however the word was written.
        if (FunctionNameMatches(word, QLatin1String(name))) {
            option = QLatin1String(name);
            break;
        }
    }
    if (option.isEmpty()) RaiseSyntaxError(QStringLiteral("\"%1\" Operator \"Set\" is not defined").arg(word), line_, {});
    while (At(text, pos) == QLatin1Char(' ')) ++pos;
    // The optional TO is consumed here. Left in the text it would be read as the TO of a loop,
    // which CheckNesting refuses when no FOR is open.
    if (text.mid(pos, 2).compare(QLatin1String("TO"), Qt::CaseInsensitive) == 0) pos += 2;
    AddLexeme(op::Set, position, 0, option);
}

void TLexicalAnalyzer::ProcedureHeader(const QString& text, int& pos) {
    const int position = pos + 1;
    const QString name = ReadWord(text, pos);
    if (name.isEmpty()) throw ESyntaxError(QStringLiteral("Error at the description of a name of procedure"));
    // Procedures are accepted in Mode 2 alone; in other modes the header ends the analysis with an
    // error.
    if (Mode != 2) throw ESyntaxError(QStringLiteral("<Procedure> statement can only be procedurally file"));
    if (!Procs) return;
    int index = Procs->IndexOf(name);
    if (index >= 0) {
        // A second procedure of the same name: its body replaces the first one's when the code is stored.
        Procs->Item(index).Defined = 1;
    } else {
        index = Procs->Add(name, QString(), true);
    }
    // From here to the next header, variable names are looked up as locals of this procedure, and
    // declarations are booked under it.
    procName_ = name;
    AddLexeme(op::ProcHeader, position, index, name);
}

// Fills the variable and procedure tables and adds no lexemes, so a declaration leaves nothing but
// its end of statement in the list. A blank that does not follow a comma ends the names: from "a,
// b c" it takes a and b.
void TLexicalAnalyzer::DeclarationList(const QString& keyword, const QString& text, int& pos) {
    // Names and commas; blanks are allowed after a comma.
    QString list;
    bool afterComma = false;
    for (; pos < text.size(); ++pos) {
        const QChar c = text[pos];
        if (IsWordChar(c)) {
            afterComma = false;
        } else if (c == QLatin1Char(',')) {
            afterComma = true;
        } else if (!(c == QLatin1Char(' ') && afterComma)) {
            break;
        }
        list += c;
    }
    list = ScriptUpper(list);
    QStringList items = list.split(QLatin1Char(','));
    for (QString& item : items) item = item.trimmed();
    // The same kinds as in VariableLexeme: 1 for global names, 0 for locals; parameters count as
    // locals.
    const int kind = keyword == QLatin1String("PUBLIC") ? 1 : 0;
    if (keyword == QLatin1String("PARAMETERS")) {
        if (items.size() > kMaxParamNames)
            throw ESyntaxError(QStringLiteral("Error in string of parametres: more than %1 names").arg(kMaxParamNames));
        if (Procs) Procs->SetParams(procName_, list);
    }
    for (const QString& item : items) {
        // Catches a doubled or trailing comma, and also a keyword with no names at all, because
        // splitting an empty list still gives one empty item.
        if (item.isEmpty()) throw ESyntaxError(QStringLiteral("Error in string of parametres"));
        Vars->SetValue(item, Value(false), kind, procName_);
        if (Procs) {
            if (kind == 1) {
                // VariableLexeme asks this list to tell a public name from a local when it meets
                // the name inside the procedure.
                Procs->AddPublic(procName_, item);
            } else {
                Procs->AddLocal(procName_, item);
            }
        }
    }
}

void TLexicalAnalyzer::TableField(const QString& alias, const QString& text, int& pos) {
    pos += text[pos] == QLatin1Char('.') ? 1 : 2;  // "." or "->"
    const int start = pos;
    if (pos < text.size()) ++pos;  // the field's first character, whatever it is
    while (IsWordChar(At(text, pos))) ++pos;
    const QString field = ScriptUpper(text.mid(start, pos - start));
    // Collects each field once as "CODE,NAME,". The list is split for the test so that whole names
    // are compared; a plain search would find CODE inside CODE2.
    if (Mode == 1 && !UsedFields.split(QLatin1Char(',')).contains(field)) UsedFields += field + QLatin1Char(',');
    if (alias == QLatin1String("CONSTANT") && ConstantExists && !ConstantExists(field))
        RaiseSyntaxError(QStringLiteral("Constant %1.%2 not defined!!!").arg(alias, field), line_, QString());
    // The position is that of the field name, not of the alias. The reference is used at once,
    // before another lexeme is appended.
    TLexeme& l = AddLexeme(op::Field, start + 1, 0, alias + QLatin1Char('.') + field);
    l.Alias = alias;
    l.Field = field;
}

// A word followed by "(": general library (by abbreviation, first entry in table order), accounting library,
// spreadsheet library (both exact), user procedures, arrays.
void TLexicalAnalyzer::CallLexeme(const QString& word, int position) {
    // The order settles clashes of names: a library function hides a procedure or an array of the
    // same name. Index counts within the table that matched, so it has a meaning only together
    // with the lexeme code.
    int index = FindGeneralFunction(word);
    if (index >= 0) {
        AddLexeme(op::CallGeneral, position, index, word);
    } else if ((index = FindAccountingFunction(word)) >= 0) {
        AddLexeme(op::CallAccounting, position, index, word);
    } else if ((index = FindSpreadsheetFunction(word)) >= 0) {
        AddLexeme(op::CallSpreadsheet, position, index, word);
    } else if (Procs && (index = Procs->IndexOf(word)) >= 0) {
        AddLexeme(op::CallProc, position, index, word);
    } else if (Arrays && (index = Arrays->IndexOf(word, QString(), 1)) >= 0) {
        AddLexeme(op::ArrayItem, position, index, word);
    } else {
        RaiseSyntaxError(QStringLiteral("Function \"%1\" not defined").arg(word), line_, QString());
    }
}

// A word that is no keyword and not followed by "(". Outside a procedure it names a global; inside one a local
// of the procedure, unless the procedure declared it PUBLIC. A new name is declared (with False) when it starts
// an assignment statement; in a FOR statement the loop variable is declared afresh even when it exists.
void TLexicalAnalyzer::VariableLexeme(const QString& word, int position, const QString& text, int& pos) {
    int kind = 1;
    QString owner;
    if (!procName_.isEmpty() && !(Procs && Procs->IndexOfPublic(procName_, word) >= 0)) {
        kind = 0;
        owner = procName_;
    }
    const bool first = stmtCount_ == 0;
    int index = Vars->IndexOf(word, owner, kind);
    if (index >= 0) {
        AddLexeme(op::Variable, position, index, word);
        // A known variable that opens the statement takes its "=" here, so the "=" case of
        // NextLexeme does not see it and cannot read it as a comparison.
        if (first && At(text, pos) == QLatin1Char('=')) {
            AddLexeme(op::Assign, pos + 1, 1, QStringLiteral(":="));
            ++pos;
        }
    }
    if (At(text, pos) == QLatin1Char('=') && ((index < 0 && first) || forStatement_)) {
        // Declared before the right side is read, so in "x = x + 1" with a new x the second x is
        // already known. A new name that is used without being assigned first ends in the error
        // below.
        index = Vars->SetValue(word, Value(false), kind, owner);
        AddLexeme(op::Variable, position, index, word);
        AddLexeme(op::Assign, pos + 1, 1, QStringLiteral(":="));
        ++pos;
    } else if (index < 0) {
        RaiseSyntaxError(QStringLiteral("The unknown variable \"%1\"").arg(word), line_, QString());
    }
}
