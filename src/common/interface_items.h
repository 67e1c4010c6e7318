// Menu and toolbar items, launcher-window items and rights lists: their records and the readers of the
// property texts that hold them (menu set columns `menu` and `panel`, launcher `details`, rights `info`).
#pragma once

#include "platform/operinfo.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <functional>

// One menu item, toolbar, toolbar button or list-view button.
struct TMyInterface {
    QString Type;     // "panel", "button", "spacer", "separator", "menu"...
    QString Item;     // language key of the caption, used when Caption is empty
    QString Name;
    QString Parent;   // "_root" for a top-level menu or a toolbar
    QString Caption;
    QString Hint;
    QString List;
    QString Shortcut;
    QString IdObject;  // "system", "file", "report", "interface"
    QString Object;
    QString Command;
    QString Id;
    QString Key;
    QString Action;
    QString Query;
    QString Dialog;
    QString Style;
    QString OnClick;  // click script of a list-view button
    TOperList OnClickCode;
    int ImageList = 0;
    int Image = -1;
    int Color = 0;
    int FontColor = 0;
    int FontSize = 0;  // kept so that a save writes it back; the main window does not apply it
    QString FontName;
    bool Panel = false;
    bool FontBold = false;
    bool FontItalic = false;
    bool FontUnderline = false;
    bool FontStrikeOut = false;
    bool UseCaption = false;
    bool Visible = true;
    bool Enabled = true;
    bool ShowInLists = false;  // a standard button of the main window shown in every list window
    bool Redefined = false;    // a list view defines its own button of this standard button's name
};
using TArrMyInterface = QList<TMyInterface>;
Q_DECLARE_METATYPE(TMyInterface)

// One item of a launcher window: a line of its details text, or an entry bound to it.
struct TInfoItems {
    QString Type;   // "action" (starts something) or "label" (plain text)
    QString Table;  // lower-cased: "reports", "files", "formi" or "system"
    QString Name;   // the text shown (not stored: the caption or the bound row's name)
    QString Id;
    QString Alias;
    QString Caption;
    QString Hint;
    bool Bound = false;  // starts something when clicked (not stored)
    int Ico = -1;
    int SizeIco = -1;
    int Top = 0;
    int Left = 0;
    int Color = -1;
    int FontColor = -1;
    int FontSize = 0;
    QString FontName;
    bool FontBold = false;
    bool FontItalic = false;
    bool FontUnderline = false;
    bool FontStrikeOut = false;
    int Angle = 0;
};
using TArrInfoItems = QList<TInfoItems>;

// The rights of a user on one table ("*" for every table).
struct TAccess {
    QString Table;
    bool Show = false;
    bool Read = false;
    bool Write = false;
    bool Insert = false;
    bool Edit = false;
    bool Delete = false;
    QString FormL;  // list view to use
    QString FormE;  // edit form to use
    bool Loaded = false;  // set for every entry read
};
using TArrAccess = QList<TAccess>;
// The user's rights on a table: every right and no view or form when the table is empty or the list is empty;
// otherwise, starting from Default, each entry whose table is exactly "*" or equals Table (without case) replaces
// the rights, views and forms, so the last match wins.
TAccess SetAccess(const TArrAccess& rights, const QString& table, bool defaultValue = true);

// One command of a menu item, toolbar button, launcher item or list window; texts lower-cased.
struct TExecute {
    QString Action;       // menu items run only when it is "command"
    QString ObjectKind;   // "system", "file", "report" or "interface"
    QString ObjectAlias;  // the system command, table, report or launcher window
    QString Table;        // the table whose rights apply
    QString Command;      // "list" opens a list
    QString FormAlias;    // the list view (empty: "main")
    QString KeyField;     // a report without dialog needs "id"
    QString Query;        // an extra condition handed to the window
    QString Dialog;       // empty means "form"
    TAccess Access;       // the user's rights on Table
};
Q_DECLARE_METATYPE(TExecute)

// Menu and toolbar text: values kept exactly as quoted; a line without a closing ";" adds no item.
void ReadInterfaceList(const QStringList& lines, TArrMyInterface& items);
// ---- Writing item texts ----

// The two writers of item texts: the menu and toolbar set designer (`interface`.`menu` and `panel`: pairs
// joined by ",") and the toolbar frame of the list-view designer (`forml`.`buttons`: pairs joined by ", ",
// a click script as an "<OnClick>" block after its button).
enum class ItemDialect { MenuSet, ListButtons };

// A top-level item: a menu of the menu bar or a toolbar (parent "_root", any case).
bool IsTopLevelItem(const TMyInterface& item);
// A separator or spacer: name or type "spacer" or "separator" (any case), or a caption beginning with "-".
bool IsSeparatorItem(const TMyInterface& item);
// One item as one line. The pairs a designer writes come in their fixed order; every other value the item
// holds that differs from its default (a key the designer does not edit, read from the stored text) is
// written too, so that nothing read is lost. Double quotes become apostrophes.
QString InterfaceItemToText(const TMyInterface& item, ItemDialect dialect);
// The items in the given order, one line each; in the ListButtons dialect a click script follows its line.
QStringList InterfaceListToText(const TArrMyInterface& items, ItemDialect dialect);
// The order the designers save a tree in: the top-level items in their order, then every other item
// depth-first (a parent before its children, siblings in their order; parents matched without case). Items
// whose parent is missing keep their order at the end.
TArrMyInterface InterfaceTreeOrder(const TArrMyInterface& items);
// The values an item text carries are equal (compiled scripts and the standard-button marks are not).
bool SameStoredItem(const TMyInterface& a, const TMyInterface& b);
bool SameStoredItems(const TArrMyInterface& a, const TArrMyInterface& b);
// The item text to store after a designer's save: the stored text itself, byte for byte, when it reads back
// to the items being saved (in the dialect's reader); otherwise the items' text, lines joined by CR LF.
QString ItemTextToSave(const QString& stored, const TArrMyInterface& items, ItemDialect dialect);

// Launcher items: lines trimmed; ico, left, angle, fontsize, color and fontcolor are strict numbers (a
// conversion error ends the reading, the items read so far stay); sizeico and top read 0 when not a number.
void ReadItemsList(const QStringList& lines, TArrInfoItems& items);
// Rights: only quoted characters count; an entry grants only the rights it names with a yes value.
void ReadAccessList(const QStringList& lines, TArrAccess& rights);
// Rights lines as the administration writes them: "Table" = "x", "Show" = "y", ... one line per entry.
QStringList AccessListToText(const TArrAccess& rights);

// The ten standard buttons of list windows in their order (items SbNew ... SbSelect; names and commands New,
// Copy, Edit, Delete, Find, Filter, Report, View, Date, Select) with their images; New, Edit, Delete, Find,
// Filter, Report and View are shown in lists, View and Select show their captions. Captions come from the caption
// globals (the name while they are not loaded; Filter, Report and Date take the keys "Filter", "Report" and
// "DateRange", so a button that shows its caption speaks the user's language); the shell fills them again once the
// captions are loaded.
TArrMyInterface DefaultStdButtons();

// ---- The list loop shared by the list readers ----
// Each line is parsed into a spare slot that starts at the record's defaults (also when it is re-used after
// an incomplete line, unless keepIncomplete); a complete entry is appended and a new spare slot begins. The
// spare slot is never appended; a conversion error leaves the entries completed so far.
template <class T>
void ReadEntryList(const QStringList& lines, QList<T>& items, const std::function<bool(const QString&, T&)>& parse,
                   bool keepIncomplete = false) {
    items.clear();
    T slot{};
    for (const QString& line : lines) {
        if (!keepIncomplete) slot = T{};
        if (parse(line, slot)) {
            items.append(slot);
            slot = T{};
        }
    }
}
