// The decisions of the record editor that need no widgets: the element kinds of a form description, edit masks,
// which fields may be edited, new key values, the spin-edit range, the display text of a button edit, the
// window caption, the starting values of the scripts' element variables, the error texts of event scripts, and
// the INSERT and UPDATE statements of a save with their journal texts.
#pragma once

#include "common/form_desc.h"
#include "platform/value.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <vector>

// ---- element kinds

// The kind of an element in capitals, after the description's conversions: a MASKEDIT with the mask
// "YYYY-MM" is a month frame (DATEMONTH), one with ButtonSelect a button edit (COMBOEDIT); a COMBOBOX without
// Sprav takes Table as its reference. The element keeps the new kind.
void NormalizeElementKind(TObjInfo& e);
// Kinds whose control holds the value of a column (the only ones a save reads or writes).
bool IsValueKind(const QString& upperKind);
// Kinds that can take the focus first when the window opens.
bool IsFirstFocusKind(const QString& upperKind);

// ---- edit masks

// An input mask of the stored form ("mask;keep literals;blank") as a Qt input mask.
struct TQtMask {
    QString Mask;               // empty: no mask
    bool SaveLiterals = true;   // the value keeps the mask's literal characters
};
TQtMask EditMaskToQt(const QString& storedMask);
// The value of a masked edit: the text the user typed with the blanks removed, without the mask's literal
// characters when the mask does not keep them.
QString MaskedValue(const QString& displayText, const TQtMask& mask);

// ---- the table's settings and what may be edited

// The `files` row's settings the editor uses.
struct TEditorTable {
    QString Type;      // lower case: "doc" switches on the document rules
    QString Ref;       // lower case: the owner table
    QString CodeFill;  // its first character pads new codes
    int LenKey = 0;
    int AllowEdit = 0;  // 1: every field stays editable
};

// A bound field of a document may be edited unless the document belongs to a closed month (or the field is
// the document's "date") and the element asks for the current month only.
bool FieldEditable(const TEditorTable& table, bool dateLocked, const TObjInfo& e, bool bound);
// Disabled without the Write right; else the element's Enabled key and, for a bound element, FieldEditable.
bool ElementEnabled(bool writeRight, const TEditorTable& table, bool dateLocked, const TObjInfo& e, bool bound);
// The date-lock rule: a document whose month ("yyyymm") sorts before the working month.
bool DocumentDateLocked(const QString& rowMonth, const QString& workPeriod);

// ---- new key values

// The statement that reads the largest key: the column "id" as a number, any other column cast to a number.
QString NextCodeSql(const QString& table, const QString& column);
// The next key after Max: Max + 1 padded on the left to LenKey characters with the first character of
// CodeFill (a blank when empty); for "id" the number alone.
QString NextCodeValue(qint64 max, const QString& column, int lenKey, const QString& codeFill);

// ---- controls

// The range of a spin edit on a column of Len digits: unsigned 0 .. Len nines, signed -(Len-1 nines) .. Len-1
// nines; 0 .. 99999 when that run of nines is empty or does not fit a 32-bit integer.
struct TSpinRange {
    int Min = 0;
    int Max = 99999;
};
TSpinRange SpinRange(int len, bool isUnsigned);

// The text of a button edit from the reference row: Fields is a ";" list whose empty items count as a blank,
// items starting with one of " !%*,-/:<=>\_" are copied as they stand, and other items name a column whose
// value Column gives. The result is trimmed.
QString ComboEditText(const QString& fields, const std::function<QString(const QString& column)>& column);

// The picture kind of a button edit's button: folder (6) unless the element picks from a table (ButtonMode
// "table"), where Button names it: "accept" 4, "calendar" 3, "dropdown" 2, "find" 7, "folder" 6, "reject" 5,
// "search" 8, anything else 1 (an ellipsis).
int ButtonEditGlyphKind(const QString& buttonMode, const QString& button);

// The value of what was typed into a numeric edit's calculator: one arithmetic line ("120*3+5", a trailing "="
// allowed) run as a formula without tables. False for a line that gives no number, with the formula's error text
// when it has one.
bool CalculatorValue(const QString& line, double* value, QString* error);

// The window caption: the form's caption and a blank, then in mode "e" the record's names (accounts and
// registered: last, first and middle name; houses: street, house and letter; other tables their `name` when
// they have one), in other modes NewText. Column gives a value of the record ("" when it has no such column).
QString EditorCaption(const QString& formCaption, const QString& mode, const QString& table, const QString& newText,
                      const std::function<QString(const QString& column)>& column, bool hasNameColumn);

// ---- scripts

// The starting value of an element's variable by its column's letter: "N" the integer 1, "C" the empty text,
// "D" the working month "yyyymm", "L" false. Other letters get no variable (false).
bool ElementVariableStart(const QString& letter, const QString& workPeriod, ::Value& value);
enum class TEditEvent { Activate, Enter, Exit, Change, Click };
QString EventName(TEditEvent event);
// The context text of an analyzer compiling an event: "event \"OnChange\", field \"NAME\"".
QString EventContext(TEditEvent event, const QString& name);
QString CompileErrorText(TEditEvent event, const QString& name, const QString& error);
// A run-time error; the OnClick text names its event without quotes.
QString RuntimeErrorText(TEditEvent event, const QString& name, const QString& error);

// ---- saving

// One value a save writes: the column, the element's name (the UPDATE names its parameters so) and the text.
struct TWrittenValue {
    QString Column;
    QString Element;
    QString Value;
};
struct TSaveStatement {
    QStringList Lines;
    QVariantMap Params;  // every value bound as text
    QString JournalInfo;  // "column=value" pairs joined by ";"
};
// insert into `table` (`idowner`, columns..., `date_ins`, `author`) values (owner, :column..., "now", user).
// The owner line only when OwnerId is not empty.
TSaveStatement InsertStatement(const QString& table, const QString& ownerId, const std::vector<TWrittenValue>& values,
                               const QString& now, int userId);
// UPDATE `table` SET `column`=:element, ..., `date_upd`='now', `author`=user where `id`=id.
TSaveStatement UpdateStatement(const QString& table, const std::vector<TWrittenValue>& changed, const QString& now,
                               int userId, qint64 id);
// The number a text of an "N" masked edit stands for: its digits and minus signs, 0 when none.
QString NumberText(const QString& text);
// A number as the numeric edit writes it: general format with up to 15 significant digits, "." as decimal point.
QString NumericValueText(double value);
