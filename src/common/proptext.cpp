/*
 * Escapes, splits and parses stored texts made of key-value pairs, and helps to write them back.
 * ParsePropEntry reads one complete text with local state, while FormTokenizer keeps its state in
 * members, so an entry can run on over several Feed calls. Both pass pairs to a callback in
 * reading order and leave escape codes undecoded. Decoding with UnescapePropText belongs after the
 * split, since a decoded quote or comma would otherwise act as a delimiter.
 */
#include "common/proptext.h"

#include "common/numbers.h"
#include "common/text_helpers.h"
#include "common/convert_error.h"
#include "platform/codepage.h"

namespace {

bool IsEscapedCode(int code) {
    return code == 9 || code == 10 || code == 13 || code == 34 || code == 39 || code == 44 || code == 59 ||
           code == 92;
}

bool IsDecimalDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

bool OnlyBlanks(const QString& text) {
    for (QChar c : text)
        if (c != QLatin1Char(' ')) return false;
    return true;
}

}  // namespace

QString EscapePropText(const QString& text) {
    if (OnlyBlanks(text)) return QString();
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const int code = c.unicode();
        if (code < 128 && IsEscapedCode(code))
            out += QStringLiteral("\\u%1").arg(code, 4, 10, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString UnescapePropText(const QString& text) {
    if (OnlyBlanks(text)) return QString();
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        // The bound i + 5 < size is tested before the digits are indexed, so a code cut off at the
        // end is copied as plain characters.
        if (text[i] == QLatin1Char('\\') && i + 5 < text.size() && text[i + 1] == QLatin1Char('u') &&
            IsDecimalDigit(text[i + 2]) && IsDecimalDigit(text[i + 3]) && IsDecimalDigit(text[i + 4]) &&
            IsDecimalDigit(text[i + 5])) {
            const int code = text.mid(i + 2, 4).toInt() % 256;
            out += codepage::Cp1251Char(static_cast<unsigned char>(code));
            // Skips the whole code, so a decoded backslash is not scanned again as the start of
            // another code.
            i += 6;
        } else {
            out += text[i];
            ++i;
        }
    }
    return out;
}

QString LinesToPropText(const QStringList& lines) {
    QStringList escaped;
    escaped.reserve(lines.size());
    for (const QString& line : lines) escaped << EscapePropText(line);
    return escaped.join(QStringLiteral("\\u0010"));
}

QStringList SplitPropLines(const QString& text) {
    if (text.isEmpty()) return {};
    QString t = text;
    // CR LF has to go first; otherwise each pair would turn into two breaks with an empty line
    // between.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    if (t.endsWith(QLatin1Char('\n'))) lines.removeLast();  // a final line break ends the last line
    return lines;
}

QString JoinPropLines(const QStringList& lines) { return lines.join(QStringLiteral("\r\n")); }

QStringList ItemListLines(const QString& text) {
    QStringList lines = SplitPropLines(text);
    lines.removeAll(QString());  // an empty line is no item
    return lines;
}

// For Width="10",Height=5; the QuotedValue kind reports width as 10 and height as empty, while
// Plain reports height as 5.
bool ParsePropEntry(const QString& text, PropTokenizer kind, const PropPairHandler& onPair) {
    QString key;
    QString value;
    bool inValue = false;
    bool inQuotes = false;
    // Once set it stays true, even if a later entry in the same text is left unfinished.
    bool complete = false;
    int pairs = 0;  // pairs ended since the last ";"
    for (QChar c : text) {
        if (c == QLatin1Char('"')) {
            // Quotes only toggle the mode, so quoted and unquoted stretches can join in one token.
            // After an unclosed quote no further pair ends.
            inQuotes = !inQuotes;
            continue;
        }
        if (inQuotes) {
            (inValue ? value : key) += c;
            continue;
        }
        if (!inValue) {
            if (c == QLatin1Char('=') || c == QLatin1Char(':')) {
                inValue = true;
            } else if (c == QLatin1Char(',') || c == QLatin1Char(';')) {
                // A key without a separator: dropped. ";" still closes an entry that holds pairs.
                if (c == QLatin1Char(';') && pairs > 0) {
                    complete = true;
                    pairs = 0;
                }
                key.clear();
            } else if (kind != PropTokenizer::QuotedOnly) {
                key += c;
            }
            continue;
        }
        if (c == QLatin1Char(',') || c == QLatin1Char(';')) {
            onPair(LowerText(TrimText(key)), value);
            ++pairs;
            if (c == QLatin1Char(';')) {
                complete = true;
                pairs = 0;
            }
            key.clear();
            value.clear();
            inValue = false;
        } else if (kind == PropTokenizer::Plain) {
            value += c;
        }
    }
    return complete;
}

// Lets ParsePropEntry deliver the last pair, which it drops without a closing separator.
QString WithEntryEnd(const QString& text) {
    return text.endsWith(QLatin1Char(';')) ? text : text + QLatin1Char(';');
}

// Also runs for a key without a separator, which is reported with an empty value, unlike in
// ParsePropEntry.
void FormTokenizer::EndPair(const PropPairHandler& onPair) {
    onPair(LowerText(key_), TrimText(value_));
    key_.clear();
    value_.clear();
    inValue_ = false;
    tokenStart_ = true;
    quoted_ = false;
    quoteClosed_ = false;
}

// Lines must be fed in order to the same object; a token cut by a line end continues with nothing
// inserted.
void FormTokenizer::Feed(const QString& line, const PropPairHandler& onPair,
                         const std::function<void()>& onEntryEnd) {
    for (QChar c : line) {
        QString& token = inValue_ ? value_ : key_;
        if (tokenStart_) {
            if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) continue;
            tokenStart_ = false;
            // A quote opens quoting only as the first character of a token; later in an unquoted
            // token it is ordinary text.
            if (c == QLatin1Char('"')) {
                quoted_ = true;
                quoteClosed_ = false;
                continue;
            }
            quoted_ = false;
        }
        if (quoted_ && !quoteClosed_) {
            if (c == QLatin1Char('"'))
                quoteClosed_ = true;
            else
                token += c;
            continue;
        }
        if (c == QLatin1Char('=') || c == QLatin1Char(':')) {
            if (!inValue_) {
                inValue_ = true;
                tokenStart_ = true;
                quoted_ = false;
                quoteClosed_ = false;
            }
            continue;  // a second separator inside a value is dropped
        }
        if (c == QLatin1Char(',') || c == QLatin1Char(';')) {
            EndPair(onPair);
            // Runs after EndPair, so the handler has the last pair before the entry closes. A lone
            // ";" triggers both callbacks.
            if (c == QLatin1Char(';')) onEntryEnd();
            continue;
        }
        if (!quoted_) token += c;  // after a closing quote the rest of the token is dropped
    }
}

void AppendScriptLine(QString& script, const QString& line) {
    if (!script.isEmpty()) script += QStringLiteral("\r\n");
    script += line;
}

// Other characters are skipped, not treated as an end: "12 px" gives 12, but "1.5" gives 15.
int PropInt(const QString& text) {
    try {
        return TextToInt(text);
    } catch (const EConvertError&) {
        // A text that is no number reads as 0.
        return 0;
    }
}

// Inner double quotes are left alone, so pass the value through QuotableValue or EscapePropText
// first.
QString Quoted(const QString& value) { return QLatin1Char('"') + value + QLatin1Char('"'); }

QString QuotableValue(const QString& value) {
    QString v = value;
    v.replace(QLatin1Char('"'), QLatin1Char('\''));
    // Replaced before the single CR and LF so that one line break gives one blank, not two.
    v.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return v;
}

// The predicate sees each line without its break, empty lines included, and the order is kept.
QStringList ScriptBlockLines(const QString& script, const std::function<bool(const QString&)>& keepLine) {
    QStringList out;
    for (const QString& line : SplitPropLines(script))
        if (keepLine(line)) out << line;
    return out;
}
