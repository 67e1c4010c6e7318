// Editing commands of the document window that are more than widget wiring: hyperlinks and special characters put
// into the text. No widgets here: the window asks the user and calls these on its editor's cursor.
#pragma once

#include <QList>
#include <QString>
#include <QTextCursor>

namespace docedit {

// The address a typed link goes to: "www.site.ru" gets "http://", "name@host.ru" "mailto:"; an address with its own
// scheme stays as typed; empty (no link) for a blank entry or one with blanks inside.
QString LinkAddress(const QString& typed);

// Makes a hyperlink at the cursor: over the selection when there is one (its text kept), else the text (the address
// when the text is blank) is inserted. The link is shown blue and underlined; typing after it is plain text again.
// False when the address is no link (nothing changes).
bool InsertHyperlink(QTextCursor& cursor, const QString& text, const QString& typedAddress);

// The address of the hyperlink at the cursor, empty when it stands in none.
QString HyperlinkAt(const QTextCursor& cursor);

struct SpecialCharacter {
    QChar ch;
    QString name;
};
// The characters the "symbol" command offers, in the order shown.
const QList<SpecialCharacter>& SpecialCharacters();
// Inserts a character in the format at the cursor (replacing the selection); a link's format is not continued.
void InsertCharacter(QTextCursor& cursor, QChar ch);

// The per-cell border buttons: one side (SideLeft...SideBottom of richdoc) is switched for the selected cells (or
// the cell at the caret): on when the first of them lacks it, else off; SidesAll draws every side, 0 none. False
// when the cursor is in no table.
enum class CellBorderCommand { Left, Right, Top, Bottom, All, None };
bool SetCellBorders(const QTextCursor& cursor, CellBorderCommand command);

}  // namespace docedit
