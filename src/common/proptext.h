// Property texts: the notation of the descriptions stored in metadata columns (forms, list views, reports,
// menus, launcher windows, rights). A text is a list of lines; an entry is a run of key-value pairs
// separated by "," and ended by ";"; a key and its value are separated by "=" or ":"; values usually stand
// between double quotes. Tag lines open and close script blocks that belong to the entry read last.
//
// Every tokenizer here treats a ",", ";", "=" or ":" between double quotes as part of the key or value it
// stands in, and reads several pairs of one line one after another.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// ---- Escape codec: free text inside a quoted value -----------------------------------------------------

// Tab, LF, CR, double quote, apostrophe, comma, semicolon and the backslash become "\u" and the code as four
// decimal digits ("\u0010" is LF, "\u0092" the backslash). Empty for an empty or blank text.
QString EscapePropText(const QString& text);
// Every "\u" followed by four decimal digits becomes the character of that code modulo 256 (a Windows-1251
// code); a "\u" without four digits after it is copied as it stands. Empty for an empty or blank text.
QString UnescapePropText(const QString& text);
// Each line escaped, the lines joined with "\u0010".
QString LinesToPropText(const QStringList& lines);

// ---- Lines of a stored text ----

// A stored column value split into lines at CR LF, CR or LF.
QStringList SplitPropLines(const QString& text);
// Lines joined with CR LF, as the texts are stored.
QString JoinPropLines(const QStringList& lines);
// The entries of a control's item list (a combo box, radio group or list box) as the form shows them: the
// text split like SplitPropLines, empty lines left out.
QStringList ItemListLines(const QString& text);

// ---- Tokenizers ----------------------------------------------------------------------------------------

// What becomes of the characters outside double quotes.
enum class PropTokenizer {
    QuotedValue,  // list views, menus, templates, report headers: a value is its quoted characters only
    Plain,        // report columns and parameters, launcher items: unquoted value characters count too
    QuotedOnly,   // rights and structure entries: keys and values are their quoted characters only
};

// Called for every pair ended by "," or ";": the key trimmed and lower-cased, the value as read (not
// trimmed; quotes removed).
using PropPairHandler = std::function<void(const QString& key, const QString& value)>;

// Reads the pairs of one text. A pair without its closing "," or ";" is dropped; a key without a separator
// is dropped at the next "," or ";". Returns true when a ";" closed the entry after at least one pair.
bool ParsePropEntry(const QString& text, PropTokenizer kind, const PropPairHandler& onPair);

// The text with ";" appended when it does not end with one (the list-view and template readers).
QString WithEntryEnd(const QString& text);

// The tokenizer of form descriptions: an entry may span lines, a line end is not a separator. Before a key
// or value blanks are skipped; a token that begins with a double quote keeps the characters up to the next
// double quote, and what follows it up to the separator is dropped; an unquoted token keeps every character
// but a further "=" or ":". The key is lower-cased but not trimmed, the value trimmed.
class FormTokenizer {
public:
    // OnPair gets each pair; OnEntryEnd is called after the pair that ";" ended.
    void Feed(const QString& line, const PropPairHandler& onPair, const std::function<void()>& onEntryEnd);

private:
    void EndPair(const PropPairHandler& onPair);

    QString key_;
    QString value_;
    bool inValue_ = false;
    bool tokenStart_ = true;
    bool quoted_ = false;
    bool quoteClosed_ = false;
};

// ---- Values ----

// Appends a script line to a script: CR LF between when the script is not empty.
void AppendScriptLine(QString& script, const QString& line);
// Lenient number: the digits and "-" of the text; 0 when they do not read as a 32-bit number.
int PropInt(const QString& text);
// Quotes a value: "value".
QString Quoted(const QString& value);

// ---- Writing ----

// A value as the writers put it between double quotes: no escape exists for a double quote, so it becomes an
// apostrophe, and a line break (the texts are read line by line) becomes a blank.
QString QuotableValue(const QString& value);
// The lines of a script as a block writer puts them out: split at CR LF, CR or LF, without the lines that
// the block's reader would drop (keepLine false).
QStringList ScriptBlockLines(const QString& script, const std::function<bool(const QString&)>& keepLine);

// The stored text when reading it gives the same records as the edited ones, so that a part nobody changed is
// written back byte for byte; otherwise the text of the edited records.
template <class Records, class Read, class Write, class Same>
QString KeepUnchangedText(const QString& stored, const Records& edited, Read read, Write write, Same same) {
    Records storedRecords{};
    bool readable = true;
    try {
        read(stored, storedRecords);
    } catch (...) {
        readable = false;  // a text that no longer reads is replaced
    }
    if (readable && same(storedRecords, edited)) return stored;
    return write(edited);
}
