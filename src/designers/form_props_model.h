// The decisions of the form designer's property dialogs (form_props_window.h) apart from their widgets: the words
// and choices they show, which panels an input kind gets, the checks of a new name and of a form alias, and how
// the values of each dialog are written into the element.
#pragma once

#include "common/field_types.h"
#include "common/form_desc.h"

#include <QList>
#include <QPair>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class TDbSession;

namespace formprops {

// ---- what the dialogs share

// Whether Enter moves the focus to the next control: in the form, sheet and panel dialog (1) everywhere, in the
// input dialog (2) on its first three tabs, in the decoration dialog (3) on its first two, in the button dialog
// (4) on its first only (Tab counts every tab, shown or hidden). Never while the focused control takes Enter as a
// new line (a script editor, the values box).
bool EnterMovesFocus(int dialog, int tab, bool lineBreakControl);

// The bounds every dialog shows and writes; each dialog's values begin with them.
struct TBoundsValues {
    int Top = 0, Left = 0, Width = 0, Height = 0;
};

// ---- the form, sheet and panel dialog

// "Форма", "Закладка на форме" or "Панель" by the type word; empty for another type.
QString ContainerKindCaption(const QString& type);
// A form alias can be confirmed only while it is longer than two characters.
inline bool AliasLongEnough(const QString& alias) { return alias.trimmed().size() > 2; }
// Whether another form of that table bears the alias (any case); CurrentAlias is the designed form's own.
bool AliasTakenByOtherForm(TDbSession& dm, const QString& table, const QString& alias, const QString& currentAlias);

struct TContainerValues : TBoundsValues {
    QString Name;
    QString Caption;
    QString Hint;  // the form: its alias
    bool Tabs = true;
    int Image = -1;
};
// OK of the container dialog: Name, Caption and Hint for every kind (a sheet keeps its name), the form's Tabs,
// a sheet's Image, a Panel's bounds. The form's alias is not an element field: the caller keeps it.
void ApplyContainer(const TContainerValues& v, TObjInfo& e);

// ---- the input dialog

// The description of a kind by its type word (any case); Sprav tells the reference kinds apart.
QString InputKindCaption(const QString& type, bool hasSprav, const std::function<QString(const QString&)>& lang);
// The format choices of a kind and the one chosen for the element.
QStringList FormatChoices(const QString& type, bool hasSprav);
int FormatIndexOf(const TObjInfo& e);

struct TViewPanels {
    bool Mask = false;
    bool Number = false;
    bool Grid = false;
    bool Values = false;        // the value list
    bool RadioNumbers = false;  // top, left, columns and spacing of a radio group
    bool ColumnsOnly = false;   // the column count alone (a list box)
    bool Reference = false;
    bool ClearButton = false;
    bool ListTab = false;
    bool DataTab = false;
    bool Caption = false;  // the caption row of the common tab
};
TViewPanels ShowViewPanels(const QString& type, bool hasSprav);
// Whether the values box can be typed into: a value list (COMBOBOX without Sprav) only while its format is the
// value list (0); every other kind always.
bool ValuesEditable(const QString& type, bool hasSprav, int format);
// The column of the table an input is bound to: the last of that name (any case, the name trimmed); nullptr for
// an empty name or none.
const TStrucDb* BoundColumn(const TArrStrucDb& fields, const QString& name);

// "table" 0, "file" 1, "directory" 2, any other 0; and back.
int ButtonModeIndex(const QString& mode);
QString ButtonModeText(int index);

// Why a new name cannot be taken: "InvalidId!!!" when the trimmed name is not an identifier, "RepeatNameID!!!"
// when it differs from the old one (any case) and Taken says another control bears it; empty when it can.
QString NameRefusal(const QString& name, const QString& oldName, const std::function<bool(const QString&)>& taken);

// A ComboBox's values as stored: each line followed by CR LF, the whole escaped as one text; and back.
QString ComboItemsText(const QStringList& lines);
QStringList ComboItemLines(const QString& items);
// A RadioGroup's or ListBox's values as stored (each line escaped, joined with "\u0010"); and back.
QString ListItemsText(const QStringList& lines);
QStringList ListItemLines(const QString& items);

struct TInputValues : TBoundsValues {
    QString Type;
    QString Name;
    QString Hint;
    QString Caption;
    bool OnlyCurrentDateDoc = false;
    QString Field;
    QString Sprav;
    QString EditMask;
    QString Fields, SortFields, Filter;  // the reference panel
    bool ButtonSelect = false;           // MASKEDIT
    int ButtonMode = 0;
    QString SelectSprav;                 // the select lookup's alias
    QString SelectFields;
    QString CaptionItems, SizeItems, GridItems;  // the grid panel
    QStringList Values;
    int StartY = 0, StartX = 0, Columns = 0, Space = 0;
    int Format = 0;
    QString ListTable, ListRoot, ListFields, ListSort, ListFilter;  // the List tab
    int Len = 0, Dec = 0;
    bool Calculator = false;
    bool ReadOnly = false;
    bool NotEnabled = false;
    bool NotVisible = false;
    bool ButtonClear = false;
    QString OnActivate, OnEnter, OnExit, OnClick, OnChange;
};
// What the dialog shows for an element.
TInputValues InputValuesOf(const TObjInfo& e);
// The length and decimals a NUMERICEDIT shows: its own, or while its length is 0 those of its column (the last of
// that name, any case). Other kinds show their own.
QPair<int, int> ShownNumberLength(const TInputValues& v, const TArrStrucDb& fields);
// Whether OK may write them: a RadioGroup needs at least one value (one without is left out of the saved text).
// The language key of the refusal, or empty.
QString InputRefusal(const TInputValues& v);
// OK of the input dialog. The grid panel writes CaptionItems, SizeItems and Items of a StringGrid only.
void ApplyInput(const TInputValues& v, TObjInfo& e);
// The format choice made at once: a COMBOEDIT or a COMBOBOX with Sprav becomes COMBOEDIT (0) or COMBOBOX (1).
void ApplyFormatType(int format, TObjInfo& e);

// ---- the decoration dialog

QString DecorationKindCaption(const QString& type);  // "Text", "TextHtml", ... (language keys)
// What the decoration dialog offers for a kind: the caption (not a frame's) with its list of lines (a label's),
// the rows of the View tab (a label's angle; a line's slope, style, arrows and width; a frame's border style; the
// style of the period and key frames, chosen only in the period frame, whose display ticks it alone has), and the
// View tab itself (not for a rich-text label).
struct TDecorationRows {
    bool Caption = true;
    bool CaptionList = false;
    bool Angle = false;
    bool Line = false;
    bool Border = false;
    bool Style = false;
    bool StyleChoice = false;
    bool PeriodTicks = false;
    bool ViewTab = true;
};
TDecorationRows DecorationRows(const QString& type);
QStringList LineStyleChoices();    // "Нет" ... "Сплошная линия"
int LineStyleIndex(const QString& word);  // unknown: 0 ("Нет")
QString LineStyleWord(int index);
QStringList BorderStyleChoices();  // "Паз", "Плоский", "Плоский закругленный"
int BorderStyleIndex(const QString& word);  // unknown: 0 ("Паз")
QString BorderStyleWord(int index);
QStringList PeriodStyleChoices();  // "MМ-YYYY" (a Latin M, then a Cyrillic М), "DD.ММ.YYYY"
int PeriodStyleIndex(const QString& style);  // "M" 0, else 1
QString PeriodStyleWord(int index);
QStringList SlopeChoices();  // "Вверх", "Вниз"
int SlopeIndex(const QString& slope);  // "down" 1, else 0
QString SlopeWord(int index);
QStringList ArrowChoices();

struct TDecorationValues : TBoundsValues {
    QString Type;
    QString Name;
    QString Caption;
    QString Hint;
    bool NotVisible = false;
    int Angle = 0;
    int Slope = 0;
    int LineStyle = 0;
    int Arrow = 0;
    int LineWidth = 1;
    int BorderStyle = 0;
    int PeriodStyle = 0;
    bool ShowBorder = true, ShowTitle = true, ShowMenu = true, ShowLabel = true;
    QString OnActivate, OnClick;
};
TDecorationValues DecorationValuesOf(const TObjInfo& e);
void ApplyDecoration(const TDecorationValues& v, TObjInfo& e);

// ---- the button and picture dialog

QString ButtonKindCaption(const QString& type);  // "Кнопка", "Картинка", "Гипертекст"
// 1 for the button named BitBtn1, 2 for BitBtn2 (any case), else 0: their function is fixed, their name locked.
int FixedButton(const QString& name);
QStringList FunctionValues();  // "None", "Ok", "Close", "Help", "LastReport", "PropReport"
int FunctionIndex(const QString& value);  // "None" (0) when empty or unknown

struct TButtonValues : TBoundsValues {
    QString Type;
    QString Name;
    QString Caption;
    QString Hint;
    bool ReadOnly = false, NotEnabled = false, NotVisible = false;
    bool Stretch = false, Proportional = false;
    bool OnSheet = false;
    int Image = -1;
    int Function = 0;
    QString IdHiperObj;
    QString OnActivate, OnEnter, OnExit, OnClick;
};
TButtonValues ButtonValuesOf(const TObjInfo& e);
// A picture or rich text names its object after the element until it is given another name (done on opening).
void NameObjectAfterElement(TObjInfo& e);
// OK of the button dialog. A button going onto a sheet gets Parent Sheet and moves up and left by SheetShift (to
// keep its place: a sheet's controls count from the sheet's corner); going back onto the form its Parent is
// emptied and it moves back down and right.
void ApplyButton(const TButtonValues& v, const QString& sheet, QPoint sheetShift, TObjInfo& e);

}  // namespace formprops

namespace formprops {
// The item of the column-type box ("Числовой", "Символьный", "Дата", "Логический") of a type letter; -1 for
// another letter.
int FieldTypeChoice(const QString& letter);
// The `files` rows a lookup offers, by `name`: the List tab's reference tables (type "ref" or "list" as stored)
// or the mask's select tables (type "ref" or "doc", any case). Alias and name.
struct TFilesRow {
    QString Alias;
    QString Name;
};
QList<TFilesRow> FilesLookup(TDbSession& dm, bool selectTables);
// Both lookups of an input element, the List tab's then the mask's. A lookup that cannot be read stays empty (and
// the one after it is not read): the element keeps what it holds, and the designer goes on without the offer.
struct TFilesLookups {
    QList<TFilesRow> References;
    QList<TFilesRow> SelectTables;
};
TFilesLookups InputFilesLookups(TDbSession& dm);
// Whether the table's `files` row has the type "doc".
bool IsDocTable(TDbSession& dm, const QString& table);
}  // namespace formprops
