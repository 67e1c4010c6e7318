// List-view descriptions: the grid columns, toolbar buttons, sort orders, colour rules and grid options of
// a list view (the texts of a `forml` row), the merging of the main window's standard buttons, and the
// columns that every table or the program itself owns.
#pragma once

#include "common/field_types.h"
#include "common/interface_items.h"
#include "platform/operinfo.h"

#include <QList>
#include <QString>
#include <QStringList>


// One grid column. Text values are lower-cased except Caption, which is kept exactly as quoted.
struct TInfoGrid {
    QString Type;
    QString Name;
    QString Caption;
    QString Mode;
    bool ZeroEmpty = false;
    bool Sort = false;
    QString FieldsSort;
    QString Ref;     // referenced table, "listings" for an enumeration
    QString Fields;  // columns of the referenced table shown
    QString IdEnum;
    QString Date;
    QString FieldsJson;
    int Width = 0;
    quint8 Align = 0;
    bool ReadOnly = false;
    bool Fixed = false;
};
using TArrInfoGrid = QList<TInfoGrid>;

// One sort order; Fields defaults to Name.
struct TSort {
    QString Name;
    QString Caption;
    QString Fields;
};
using TArrSort = QList<TSort>;

// One conditional row style; every value lower-cased (the condition included).
struct TInfoColors {
    QString Condition;
    int Column = 0;
    bool Active = true;
    QString Name;
    QString FontName;
    int FontColor = 0;
    int FontSize = 0;
    bool FontBold = false;
    bool FontItalic = false;
    bool FontUnderline = false;
    bool FontStrikeOut = false;
    int Background = 0;
    TOperList ConditionCode;  // compiled Condition, filled by the list window
};
using TArrInfoColors = QList<TInfoColors>;

// The grid options of a view.
struct TGridProps {
    bool DotNetHighlighting = false;
    bool RowLines = true;
    bool ColumnLines = true;
    bool RowIndicator = false;
    bool UseXPThemes = true;
    bool AlwaysShowSelection = true;
    bool WordWrap = true;
    quint16 TitleRowHeight = 170;  // percent of the grid's title height
};

// The texts of one view as stored in its row.
struct TListFormTexts {
    QString List;
    QString Buttons;
    QString Colors;
    QString Sort;
    QString Properties;
};

// The texts of the default list view "main" of a new table, lines joined by CR LF: the buttons New, Edit, Delete,
// Find, a spacer, Filter, View, for a document Date, and Select; the columns id, name, name_short and author; the
// sort orders id and name; the default colour rule; the grid options.
TListFormTexts DefaultListFormTexts(bool document);

// ---- Readers of the single texts ----
void ReadGridProps(const QString& text, TGridProps& props);
void ReadGridColumns(const QStringList& lines, TArrInfoGrid& columns);  // empty lines skipped
// Buttons with their "<OnClick>" blocks. Values trimmed; Type and Parent lower-cased. Marks the standard
// buttons whose name a button of the text takes (Redefined).
void ReadListButtons(const QStringList& lines, TArrMyInterface& buttons, TArrMyInterface& stdButtons);
void ReadSortList(const QStringList& lines, TArrSort& sort);
void ReadColorList(const QStringList& lines, TArrInfoColors& colors);

// Completes the buttons as the list window and the designer see them: for editing, a toolbar panel
// "PanelList1" when no button stands on "_root", else an empty row for a new button; then every standard
// button shown in lists and not redefined, placed right after the standard button before it. The Redefined
// marks are cleared again.
void CompleteListButtons(TArrMyInterface& buttons, TArrMyInterface& stdButtons, bool forEditing);

// Parses the five texts of a view (the row reader in the database layer calls it). The standard buttons are a
// copy the parse marks, so the shell's set is never written.
void ParseListFormTexts(const TListFormTexts& texts, TArrInfoGrid& columns, TArrMyInterface& buttons, TArrSort& sort,
                        TArrInfoColors& colors, TGridProps& props, TArrMyInterface stdButtons, bool forEditing);

// ---- Writers (the list-view designer's save and the default views of a new table) ----
// Lines are stored joined by CR LF. Values stand between double quotes; a double quote in a value becomes an
// apostrophe. Keys that the designer does not edit but the reader takes (a column's Type, ReadOnly, Fixed,
// FieldsJson; a rule's Active) are written when they differ from their default, so that a save keeps them.

// One line per column: Name, Caption, Width; with a reference Ref (and IdEnum for "listings"), Fields and
// Date when set; Align when not 0; Mode when set; Sort="y" with FieldsSort, or else ZeroEmpty="y".
QStringList GridColumnsToText(const TArrInfoGrid& columns);
// One line: the seven options as "y"/"n", then TitleRowHeight.
QString GridPropsToText(const TGridProps& props);
// One line per rule, keys in double quotes: Name, Condition, Column, Background, FontColor, FontName,
// FontSize, then the styles that are set.
QStringList ColorListToText(const TArrInfoColors& colors);
// One line per sort order: Name, Caption, Fields. The designer never rewrites a stored sort text; this is the
// form of new views.
QStringList SortListToText(const TArrSort& sort);
// The toolbar buttons in the given order (the tree's), in the list-view dialect with their click blocks.
QStringList ListButtonsToText(const TArrMyInterface& buttons);

// The values each text carries are equal (working and compiled fields are not compared).
bool SameStoredColumns(const TArrInfoGrid& a, const TArrInfoGrid& b);
bool SameStoredProps(const TGridProps& a, const TGridProps& b);
bool SameStoredColors(const TArrInfoColors& a, const TArrInfoColors& b);
bool SameStoredSort(const TArrSort& a, const TArrSort& b);

// The texts to store after the designer's edit: each of list, buttons, colors and properties stays the stored
// text, byte for byte, when it reads back to the edited records, else it is the edited records' text; sort is
// never rewritten.
TListFormTexts ListFormTextsToSave(const TListFormTexts& stored, const TArrInfoGrid& columns,
                                   const TArrMyInterface& buttons, const TArrInfoColors& colors,
                                   const TGridProps& props);

// Moves the last item right after the first item named Name (ignoring case); nothing when none matches or
// the match is the last item.
void MoveLastAfter(TArrMyInterface& items, const QString& name);

// The columns every table, every document table or the tables "accounts" and "services" own.
bool IsLockedColumn(const QString& tableType, const QString& table, const QString& column);

