// Form descriptions: the edit forms of tables and the parameter dialogs of reports, one entry per control
// with script blocks for the controls' events.
#pragma once

#include "platform/operinfo.h"

#include <QList>
#include <QString>
#include <QStringList>


// One control of a form, or (type "Form") the window itself. Fields without a key in the text are working
// fields of the window that shows the form.
struct TObjInfo {
    QString Type;
    QString Name;
    QString Caption;
    QString Parent;
    QString Fields;
    QString SortFields;
    QString Field;
    QString FieldType;  // working: type letter of the bound column
    QString Mode;
    QString Sprav;
    QString Button;
    QString EditMask;
    QString Hint;
    QString Items;
    QString SizeItems;
    QString CaptionItems;
    QString SystemId;
    bool Tabs = true;
    QString IdHiperObj;
    bool Stretch = false;
    bool Proportional = false;
    QString Style;
    QString Slope;
    bool IsValueControl = false;  // working
    bool ActivateDone = false;    // working
    bool Changed = false;         // working
    int Top = 0;
    int Left = 0;
    int Height = 0;
    int Width = 0;
    int Size = 0;
    int TabOrder = 0;
    int Arrow = 0;
    int LineColor = 0;
    int LineWidth = 0;
    int Angle = 0;
    int Columns = 0;
    int StartX = 0;
    int StartY = 0;
    int Space = 0;
    int Len = 0;
    int Dec = 0;
    bool Unsigned = false;
    bool Calculator = false;
    bool ButtonSelect = false;
    bool ButtonClear = false;
    QString ButtonMode;
    QString ActionReport;
    QString Kladr;
    QString Table;
    QString Filter;
    QString Root;
    int Color = 0;      // 0: not set
    int FontColor = 0;  // 0: not set
    QString Font;       // empty: not set
    bool FontBold = false;
    bool FontItalic = false;
    bool FontUnderline = false;
    bool FontStrikeOut = false;
    bool ReadOnly = false;
    bool Enabled = true;
    bool UseSprav = false;
    bool Visible = true;
    bool VisibleCod = false;
    int Number = 0;
    int Align = 0;
    int DropDownCount = 0;
    int DropDownWidth = 0;
    int Need = 0;
    int RecordId = 0;  // working: id of the record picked from Sprav
    int ImageSize = 16;
    int Image = -1;
    QString FunctionExec;
    QString FormatDate;
    QString OnActivate;
    QString OnExit;
    QString OnEnter;
    QString OnClick;
    QString OnChange;
    TOperList OnActivateCode;
    TOperList OnExitCode;
    TOperList OnEnterCode;
    TOperList OnClickCode;
    TOperList OnChangeCode;
    bool HasRecordId = false;  // working
    bool IsColumn = false;     // working
    bool ShowBorder = true;
    bool ShowTitle = true;
    bool ShowLabel = true;
    bool ShowMenu = true;
    bool OnlyCurrentDateDoc = false;
};
using TArrObjInfo = QList<TObjInfo>;

// Replaces Items with the controls of the description. The list always ends with one element in its
// default state, opened by the last ";". Unknown keys are ignored; numbers are read leniently.
void ReadFormInfo(const QStringList& lines, TArrObjInfo& items);
// Clears Lines and fills them with the description of a new report dialog.
void DefaultDialogDescription(QStringList& lines);

// ---- Writing (the form designer's save) ----

// The description of the elements, one entry line per element in array order, each followed by its script
// blocks (OnActivate, OnEnter, OnExit, OnClick, OnChange, each when not empty; the Form's and the sheets'
// scripts too). Each kind is written in the designer's form: its head, its keys in their order and under
// their conditions, the kind word spelt as the designer spells it (inputs keep the element's spelling).
// Every other value of the element that differs from its default (keys the designer does not edit, such as
// Mode, SystemId, UseSprav, VisibleCod and Need) follows before the ";", so a save keeps what was read.
// Values are taken from the element as they stand (the captions of labels and the items of lists already
// escaped); a double quote becomes an apostrophe, and a value the designer writes bare is quoted when it
// holds a character that would end it (",", ";", ":", "=" or a double quote). Elements whose stored values
// are all at their defaults (the empty element after the last entry) are not written.
QStringList FormInfoToText(const TArrObjInfo& items);
// The designer's own changes before a save: an input (MaskEdit ... StringGrid) with Len 0 and Dec 0 gets
// Len 10 and Dec 2; a RadioGroup without items is left out.
void PrepareFormInfoForSave(TArrObjInfo& items);
// The values a form description carries are equal (working and compiled fields are not compared).
bool SameStoredObjInfo(const TObjInfo& a, const TObjInfo& b);
bool SameStoredForm(const TArrObjInfo& a, const TArrObjInfo& b);
// The text to store after the designer's save: the stored text itself, byte for byte, when it reads back to
// the elements being saved; otherwise their description, lines joined by CR LF.
QString FormTextToSave(const QString& stored, const TArrObjInfo& items);
