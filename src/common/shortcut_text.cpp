/*
 * Converts shortcuts between their stored text, such as "Ctrl+Alt+F5", and Qt key sequences. Both
 * directions work from the same two tables, one of key names and one of modifier prefixes, so a
 * key added to the table is both read and written. Text or keys the tables can't express give an
 * empty result instead of an error. An edited shortcut is first compared with the stored one, and
 * is written anew only when the keys differ.
 */
#include "common/shortcut_text.h"

#include <QList>

namespace {

// The keypad flag tells apart names that share a Qt key code: "-" and "Num -" are both
// Qt::Key_Minus.
struct KeyName {
    QString name;
    Qt::Key key;
    bool keypad;
};

// The stored key names: letters, digits, function keys, the named keys, and the punctuation and keypad keys
// under the names a stored text gives them.
const QList<KeyName>& KeyNames() {
    // Built once on the first call and kept for the life of the process, so pointers to its
    // entries stay valid.
    static const QList<KeyName> table = [] {
        QList<KeyName> t = {{QStringLiteral("BkSp"), Qt::Key_Backspace, false},
                            {QStringLiteral("Tab"), Qt::Key_Tab, false},
                            {QStringLiteral("Enter"), Qt::Key_Return, false},
                            {QStringLiteral("Esc"), Qt::Key_Escape, false},
                            {QStringLiteral("Space"), Qt::Key_Space, false},
                            {QStringLiteral("PgUp"), Qt::Key_PageUp, false},
                            {QStringLiteral("PgDn"), Qt::Key_PageDown, false},
                            {QStringLiteral("End"), Qt::Key_End, false},
                            {QStringLiteral("Home"), Qt::Key_Home, false},
                            {QStringLiteral("Left"), Qt::Key_Left, false},
                            {QStringLiteral("Up"), Qt::Key_Up, false},
                            {QStringLiteral("Right"), Qt::Key_Right, false},
                            {QStringLiteral("Down"), Qt::Key_Down, false},
                            {QStringLiteral("Ins"), Qt::Key_Insert, false},
                            {QStringLiteral("Del"), Qt::Key_Delete, false},
                            {QStringLiteral("Pause"), Qt::Key_Pause, false},
                            {QStringLiteral(";"), Qt::Key_Semicolon, false},
                            {QStringLiteral("="), Qt::Key_Equal, false},
                            {QStringLiteral(","), Qt::Key_Comma, false},
                            {QStringLiteral("-"), Qt::Key_Minus, false},
                            {QStringLiteral("."), Qt::Key_Period, false},
                            {QStringLiteral("/"), Qt::Key_Slash, false},
                            {QStringLiteral("`"), Qt::Key_QuoteLeft, false},
                            {QStringLiteral("["), Qt::Key_BracketLeft, false},
                            {QStringLiteral("\\"), Qt::Key_Backslash, false},
                            {QStringLiteral("]"), Qt::Key_BracketRight, false},
                            {QStringLiteral("'"), Qt::Key_Apostrophe, false},
                            {QStringLiteral("Num *"), Qt::Key_Asterisk, true},
                            {QStringLiteral("Num +"), Qt::Key_Plus, true},
                            {QStringLiteral("Num -"), Qt::Key_Minus, true},
                            {QStringLiteral("Num /"), Qt::Key_Slash, true}};
        // The three loops rely on Qt numbering digits, letters and function keys consecutively: f
        // = 12 gives Qt::Key_F1 + 11, which is Qt::Key_F12.
        for (int d = 0; d <= 9; ++d) t.append({QString::number(d), Qt::Key(Qt::Key_0 + d), false});
        for (int c = 0; c < 26; ++c) t.append({QString(QChar('A' + c)), Qt::Key(Qt::Key_A + c), false});
        for (int f = 1; f <= 24; ++f) t.append({QStringLiteral("F%1").arg(f), Qt::Key(Qt::Key_F1 + f - 1), false});
        return t;
    }();
    return table;
}

struct Modifier {
    QString prefix;
    Qt::KeyboardModifier modifier;
};

// In the order a stored text writes them.
const Modifier kModifiers[] = {{QStringLiteral("Shift+"), Qt::ShiftModifier},
                               {QStringLiteral("Ctrl+"), Qt::ControlModifier},
                               {QStringLiteral("Alt+"), Qt::AltModifier}};

}  // namespace

QKeySequence ShortCutTextToKeys(const QString& text) {
    QString rest = text;
    Qt::KeyboardModifiers mods;
    // Passes repeat until no prefix matches, so the prefixes may come in any order: "Alt+Ctrl+A"
    // loses "Alt+" in the first pass and "Ctrl+" in the second.
    for (bool found = true; found;) {
        found = false;
        for (const Modifier& m : kModifiers) {
            // The text must be longer than the prefix, so something is left to name the key. A
            // bare "Shift+" stays whole, matches no key name and ends as an empty sequence.
            if (rest.size() > m.prefix.size() && rest.startsWith(m.prefix, Qt::CaseInsensitive)) {
                mods |= m.modifier;
                rest = rest.mid(m.prefix.size());
                found = true;
            }
        }
    }
    for (const KeyName& k : KeyNames()) {
        if (rest.compare(k.name, Qt::CaseInsensitive) != 0) continue;
        // Without this flag "Num +" would not equal the sequence of a real keypad press.
        if (k.keypad) mods |= Qt::KeypadModifier;
        return QKeySequence(QKeyCombination(mods, k.key));
    }
    return QKeySequence();
}

bool IsKnownShortCutText(const QString& text) { return !ShortCutTextToKeys(text).isEmpty(); }

QString KeysToShortCutText(const QKeySequence& keys) {
    if (keys.isEmpty()) return QString();
    // Only the first combination of a sequence of several is stored.
    const QKeyCombination combination = keys[0];
    const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
    // The stored form has no prefix for Meta; ignoring the modifier would turn Meta+A into a plain
    // "A".
    if (mods & Qt::MetaModifier) return QString();
    Qt::Key key = combination.key();
    // Keys that arrive under another code: the keypad's Enter and Shift+Tab.
    if (key == Qt::Key_Enter) key = Qt::Key_Return;
    // Shift is still in mods here, so the result reads "Shift+Tab".
    if (key == Qt::Key_Backtab) key = Qt::Key_Tab;
    const bool keypad = mods & Qt::KeypadModifier;
    const KeyName* found = nullptr;
    for (const KeyName& k : KeyNames()) {
        if (k.key != key) continue;
        // An entry with the same keypad flag wins and ends the search; failing that, the first
        // entry with the key code stands. Keypad minus meets "-" first but ends as "Num -", while
        // keypad 5, which has no entry of its own, becomes "5".
        if (k.keypad == keypad || !found) found = &k;
        if (k.keypad == keypad) break;
    }
    if (!found) return QString();
    QString text;
    // Prefixes come out in table order whatever order was read, so "alt+ctrl+a" is written back as
    // "Ctrl+Alt+A".
    for (const Modifier& m : kModifiers)
        if (mods & m.modifier) text += m.prefix;
    return text + found->name;
}

QString ShortCutTextAfterEdit(const QString& stored, const QKeySequence& edited) {
    // Unchanged keys keep the stored spelling, letter case and prefix order included. A stored
    // text that names no known key reads as empty, so it also survives when the edited sequence is
    // empty.
    if (ShortCutTextToKeys(stored) == edited) return stored;
    return KeysToShortCutText(edited);
}
