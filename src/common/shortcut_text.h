// Shortcut texts: the key combinations that menu items and list-view buttons store in their "ShortCut" value
// ("Ctrl+S", "Shift+Ctrl+F5", "Alt+Del"...), converted to and from QKeySequence through one fixed table of the
// stored modifier and key names.
#pragma once

#include <QKeySequence>
#include <QString>

// The key combination a stored text names: modifier prefixes "Shift+", "Ctrl+", "Alt+" in any order and case,
// then one key name of the table (any case). Empty for an empty text and for a text the table does not know.
QKeySequence ShortCutTextToKeys(const QString& text);
// Whether the text names a key combination of the table.
bool IsKnownShortCutText(const QString& text);
// The stored text of a key combination: "Shift+", "Ctrl+", "Alt+" in that order, then the key's name. Empty for
// an empty sequence and for a combination that has no stored name (a key outside the table, the Meta key).
QString KeysToShortCutText(const QKeySequence& keys);
// The text to store after an edit: the stored text itself while it still names the edited combination, so an
// unknown or differently spelt text is written back verbatim; otherwise the edited combination's text.
QString ShortCutTextAfterEdit(const QString& stored, const QKeySequence& edited);
