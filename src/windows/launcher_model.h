// Launcher windows (`formi` rows) without widgets: the row a window is built from, its shown items and where they
// stand, the details text written back from the labels, the count of a window's items, and the row's reads and
// writes. The window (launcher_window.h) wires these to its labels.
#pragma once

#include "common/interface_items.h"
#include "database/model_result.h"
#include "platform/sql.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

class TDbSession;
class TDbSession;

// The launcher row as a window keeps it. A window without a row keeps the defaults (no caption, 500 x 350).
struct TLauncherRow {
    bool Found = false;
    QString Id;  // as text, the window's number in the `interfaces` lists
    QString Alias;
    QString Caption;
    QString FontName;  // empty: the default font
    int FontSize = 0;  // 0: the default size
    int SizeIco = 16;
    int Ico = 73;      // image of the 16-pixel set; a negative stored value reads as 73
    int Width = 500;   // a stored 0 reads as 500
    int Height = 350;  // a stored 0 reads as 350
    QString Details;
};

// What a window shows: the entries bound to it first, then the details items that are commands ("system") or
// text labels, in the details text's order; each with its place. MaxTop is the largest Top of all details items.
struct TLauncherItems {
    TArrInfoItems Details;
    TArrInfoItems Shown;
    int MaxTop = 0;
};

// ---- SQL texts

// The row of a window by its alias (bound, compared in lower case).
QStringList LauncherRowSql();
// The rows of `reports`, `files` and `formi` bound to window Id: each names it between commas in `interfaces`
// (",<id>," bound as :key).
sql::Statement BoundEntriesSql(qint64 id);
// The count of one table's rows bound to window Id ("CountResult").
sql::Statement BoundCountSql(const QString& table, qint64 id);

// ---- Items and their places

// A bound row as a shown item: Type "action", Bound, Hint from its comment, a negative icon 10 (73 for a launcher).
TInfoItems BoundEntryItem(const QString& table, const QString& id, const QString& alias, const QString& name,
                          const QString& comment, int ico);
// The shown items of a window from its bound entries (in their order) and its details items, with their places:
// a command or text label where its details item stands; a bound entry where the last details item of its table
// (without case) and id stands, taking that item's look (icon, icon size, angle, colours, font) while its text and
// hint stay the row's; a bound entry without such an item below everything stored, the j-th of them at left 25,
// top MaxTop + 35 * j.
TLauncherItems CollectShownItems(const TArrInfoItems& bound, const TArrInfoItems& details);

// ---- The details text

// A label as the writer sees it on the window.
struct TLauncherLabelState {
    bool Action = false;       // hot-tracked: a bound entry or a command; false: a text label
    QString Table, Alias, Id;  // of the shown item (empty for a label placed with the Text tool)
    QString Caption;
    QString Hint;
    int Top = 0, Left = 0;
    int Angle = 0;
    int Ico = -1;
    int SizeIco = 0;           // the size of the label's icon list; 0 for a text label
    QString FontName;          // the label's font family
    int FontSize = 0;          // the label's font size in points
    bool FontBold = false, FontItalic = false, FontUnderline = false, FontStrikeOut = false;
    int Color = -1, FontColor = -1;  // kept as read
};

// The window's own look the labels are compared with.
struct TLauncherLook {
    QString FontName;
    int FontSize = 0;
    int SizeIco = 16;
};

// One line: "Type", and for actions "Table", "Alias", "Id"; "Caption" (double quotes removed); "Hint" when there is
// one; "Top", "Left"; "Angle" above 0; "Ico" of an action with an image; "SizeIco" of an action whose icon size is not
// the window's; "Font" and "FontSize" when not the window's; the styles that are set as "y"; "Color" and
// "FontColor" when not -1. Pairs are "key"="value" joined by ",", the line ended by ";".
QString LauncherItemLine(const TLauncherLabelState& label, const TLauncherLook& look);
// The lines of every label joined with CR LF.
QString BuildDetailsText(const QList<TLauncherLabelState>& labels, const TLauncherLook& look);
// The label of a shown item as the window builds it (for the writer's round trip): its details look applied,
// fonts and icon sizes of 0 or less taking the window's.
TLauncherLabelState LabelOfItem(const TInfoItems& item, const TLauncherLook& look);

// ---- Database

// Reads the window's row by alias; Found false (and the defaults) when there is none. Refused with the server's
// text when the read fails.
ModelResult<TLauncherRow> ReadLauncherRow(TDbSession& dm, const QString& alias);
// The items of a details text; a number that does not read ends the reading: the items read before it stay and
// the conversion's message is returned (empty when all was read).
QString ReadDetailsItems(const QString& details, TArrInfoItems& items);
// The items bound to the window of that id (none for an id that is no number); refused with the server's text.
ModelResult<TArrInfoItems> ReadBoundEntries(TDbSession& dm, const QString& id);
// Whether the user may design launcher windows: a user of level 0 or 1. No answer of the base: no.
bool UserMayDesign(TDbSession& dm, int user);
// The number of items of window Id (alias Alias): the rows bound to it in `reports`, `files` and `formi`, plus the
// details items of kind "system". An id that is no number has no bound rows.
int GetActionsCount(TDbSession& dm, const QString& id, const QString& alias);

// What SaveWindow writes.
struct TLauncherSave {
    QString Id;      // existing window
    QString Alias;   // new window: set by the save
    QString Caption;
    QString Details;
    QString FontName;
    int Ico = 73;
    int SizeIco = 16;
    int FontSize = 0;
    int Width = 0;
    int Height = 0;
    int Author = 0;
    QString Now;     // "yyyy-mm-dd hh:mm:ss", the insert time of a new window
};
// The statements and their parameters: every value is bound.
QStringList UpdateLauncherSql();
QStringList InsertLauncherSql();
QVariantMap UpdateLauncherParams(const TLauncherSave& s);
QVariantMap InsertLauncherParams(const TLauncherSave& s);
// The alias of a new window: "formi_<m>" for m = the next free id plus 0, 1 ... 100, the first not in use (else
// the last tried).
QString NewLauncherAlias(TDbSession& dm);
// Updates the row (isNew false) or inserts it with a new alias (isNew true, Id and Alias then set). Refused with
// "ErrCorTableEntries" or "ErrAddTableEntries", "Formi" and the server's message for the window to show; Shown
// when there was no connection.
WriteResult SaveLauncherRow(TDbSession& dm, TLauncherSave& s, bool isNew);
