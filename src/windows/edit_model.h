// The record editor apart from its controls. First the rules that need no database: the element kinds of a form
// description, edit masks, which fields may be edited, new key values, the spin-edit range, the display text of a
// button edit, the window caption, the starting values of the scripts' element variables, the error texts of event
// scripts, and the INSERT and UPDATE statements of a save with their journal texts. Then the editor's state
// (TEditModel): the call's values, the table's settings, the form description, the edited record, what each
// element keeps besides its control, the script tables and the analyzer of the event scripts, and the reads and
// the one-transaction write of a save. The window (edit_window.h) builds the controls and wires them to it.
#pragma once

#include "common/field_types.h"
#include "common/form_desc.h"
#include "common/interface_items.h"
#include "database/model_result.h"
#include "platform/value.h"
#include "windows/record_mode.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

class TDMform;
class TDbSession;
class TRegisters;
class TVars;
class TArrays;
class TProcs;
class TLexicalAnalyzer;
class TEditorForm;
namespace sql {
class Connection;
class Dataset;
}

// A `photo` row of a record's picture.
struct TPhotoPicture {
    bool Found = false;  // a row exists
    QByteArray Image;    // its `image` blob
};
// The picture of type Type ("jpg", "rvf") of element Alias of the record Id of Table. Throws sql::Error.
TPhotoPicture ReadPhotoPicture(TDbSession& dm, const QString& table, const QString& alias, const QString& type, int id);

namespace editor {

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

// The window caption: the form's caption and a blank, then in mode Edit the record's names (accounts and
// registered: last, first and middle name; houses: street, house and letter; other tables their `name` when
// they have one), in other modes NewText. Column gives a value of the record ("" when it has no such column).
QString EditorCaption(const QString& formCaption, TRecordMode mode, const QString& table, const QString& newText,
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

// ---- checks before a save

// The words an element is named by in a message: its own caption, else the caption of its label (the label
// element "L_<name>", a trailing ":" dropped), else its column.
QString ElementCaption(const TArrObjInfo& items, int index);
// Why a value of an element may not be written, empty when it may: a needed element (Need) left empty (an empty
// text, no key picked, no date, or 0 in a number box) "Не заполнено поле \"<caption>\"", a negative number in
// an element of an unsigned column (or one the form marks Unsigned) "Поле \"<caption>\" не может быть
// отрицательным", a number or a text its column cannot hold (NumberFitRefusal, TextFitRefusal).
QString ValueRefusal(const TObjInfo& e, const QString& value, const QString& caption);
// The words of a save that a unique key refused, from the error's text (sql::ServerErrorText of 1062):
// "<caption> <value> уже есть", the caption of the element of the key's column (the element that wrote the
// value when no element has the key's name), else "Запись". Empty for any other error.
QString DuplicateKeyText(const QString& serverMessage, const TArrObjInfo& items,
                         const std::vector<TWrittenValue>& values);

// ---- the editor's state

// What the editor keeps of an element besides its control.
struct TElementState {
    bool Bound = false;         // the control holds the value of a column of the record
    bool IsEnum = false;        // the reference table is an enumeration
    bool Lookup = false;        // a combo box on a reference table
    qint64 Key = 0;             // the current key of a button edit or lookup combo box
    QString LoadedText;         // the date text a date edit was loaded with
    bool PictureFound = false;  // the edited record has a stored picture of the element
    bool RichChanged = false;   // the rich text was edited
    QByteArray RichStored;      // an older-format document, kept as it is
    TQtMask Mask;
    bool Attached[5] = {};      // the control has the handler of the event (by TEditEvent)
};

// The controls of an element that watch the focus and the mouse for the event handlers.
struct TWatch {
    bool Focus = false;
    bool Click = false;
};

// A picture of an element that a save writes into `photo` (an image as "jpg", a rich text as "rvf").
struct TPictureWrite {
    QString Alias;
    QString Type;
    QByteArray Bytes;
    bool Found = false;  // the record already has its `photo` row
};

// One item of a lookup combo box: the shown fields and the record's key.
struct TLookupItem {
    QString Text;
    qint64 Key = 0;
};

// What an element shows when the window fills it, read before any of its controls changes.
struct TElementLoad {
    bool FromRow = false;             // the value is the record's own (an edited or copied record that was read)
    QString Value;                    // the record's text of the column
    bool Enabled = false;             // the element may be changed
    QString NewKey;                   // a new or copied record's next code or id ("" when none)
    QString ButtonText;               // a button edit's text of its key (without a new key)
    std::vector<TLookupItem> Lookup;  // a lookup combo box's entries
    double Date = 0;                  // a date edit's date of the record
    TPhotoPicture Picture;            // a picture or document element's stored picture
};

class TEditModel {
public:
    explicit TEditModel(TDMform& dm);
    ~TEditModel();
    TEditModel(const TEditModel&) = delete;
    TEditModel& operator=(const TEditModel&) = delete;

    // ---- the state the window and a report dialog share
    TExecute Exec;
    QString FormCaption;
    TArrObjInfo Items;
    std::vector<TElementState> States;  // one per element, made by PrepareElements
    std::unique_ptr<TVars> Vars;
    std::unique_ptr<TArrays> Arrays;
    std::unique_ptr<TProcs> Procs;
    std::unique_ptr<TLexicalAnalyzer> Analyzer;

    // ---- opening
    // The call's values: the kind, table and form of Exec, the record id and the mode (the record editor's
    // letters, TModeReader::RecordEditor: "e" edit, "n" new, "c" copy, "k" a report run; the letter is handed on
    // as text only to the scripts). EditForm, when given, is the edit form to build in place of Exec's (a list
    // button's script chose it; Exec's form is the one the caller checked). The form alias "main" when none is
    // given. False for a letter the editor does not take.
    bool Begin(const TExecute& exec, int id, const QString& mode, const QString& editForm = QString());
    QString Kind() const { return kind_; }
    QString Table() const { return table_; }
    QString Mode() const { return mode_; }
    TRecordMode RecordMode() const { return recordMode_; }
    qint64 RecordId() const { return id_; }
    // A new or copied record is inserted; an edited one updated.
    bool Inserting() const { return recordMode_ != TRecordMode::Edit; }
    // Reads the table's `files` settings and the edit form (`forme`) into Items and FormCaption. Refused with
    // the message when the form cannot be read or does not exist.
    ModelResult<> ReadFormDescription();
    // Reads the table's columns and the edited record, the owner and the date lock. Refused with the server's
    // text (kept as the session's last error too) when a read fails.
    ModelResult<void> ReadRecord();
    // The element kinds after the description's conversions, each bound to its column (an element whose column
    // the table lacks keeps no column), and the element states: a combo box with a reference table is a lookup
    // (showing "name" unless it names its fields), a masked edit gets its Qt mask.
    void PrepareElements();
    // The script tables: the standard variables, one variable of each built element (Built tells which elements
    // have a control), and the procedures (an edit form has none of its own).
    void DeclareVariables(const std::function<bool(int)>& built);
    // Compiles the elements' event scripts; a compile error leaves that event without code. The texts of the
    // compile errors, in order, for the window to show.
    QStringList CompileEvents();
    // Which elements carry which handlers (by the event scripts the form has), and which of their controls
    // watch the focus and the mouse.
    std::vector<TWatch> AttachHandlers(const std::function<bool(int)>& built);
    // The analyzer of the handlers, on the tables with the edited record (the owner's row too); a failure to
    // load them is refused with its text (the analyzer stays). Form: the editor-form seam the scripts reach the
    // controls through.
    ModelResult<> StartAnalyzer(TEditorForm* form);

    // ---- elements
    int ElementIndex(const QString& name) const;
    bool Valid(int index) const { return index >= 0 && index < Items.size(); }
    TElementState& State(int index) { return States[static_cast<size_t>(index)]; }
    const TElementState& State(int index) const { return States[static_cast<size_t>(index)]; }
    bool Bound(int index) const { return Valid(index) && index < static_cast<int>(States.size()) && State(index).Bound; }
    bool HandlerAttached(int index, TEditEvent event) const;
    bool ScriptPresent(TEditEvent event) const { return present_[static_cast<int>(event)]; }
    // Runs an element's event script (Change marks the element changed first; Activate runs once until reset).
    // A run-time error is refused with its text.
    ModelResult<> RunEvent(int index, TEditEvent event);
    // Whether a control of the element is enabled (Bound: the element edits its column).
    bool Enabled(int index, bool bound) const;
    bool Editable(int index) const;
    // The element is the date of a document, checked against closed months when it is left.
    bool ChecksDocumentDate(int index) const;
    // A date of a document in a closed month (0 is no date).
    bool DateInClosedMonth(double date) const;

    // ---- the record
    const QString& OwnerId() const { return ownerId_; }
    bool DateLocked() const { return dateLocked_; }
    // The edited record is a payment of a fiscal receipt (TRecords::FiscalReceiptRow): its fields stay disabled
    // and a save writes nothing.
    bool FiscalLocked() const { return fiscal_; }
    bool HasRow() const { return row_ != nullptr; }
    // A column of the edited record ("" without a record or such a column).
    QString RowText(const QString& column) const;
    double RowDate(const QString& column) const;
    // The next key of a new or copied record for the element's column ("code" or "id"); "" when the element
    // gets none. The element of "id" gives the id of an inserted record.
    QString NewKey(int index);
    // The element whose value is the id of a new record (-1 when the database gives the id).
    int IdElement() const { return idElement_; }
    // The text of a button edit: an enumeration's name of the key, else the reference row's fields (the record's
    // own value when there is no such row); the reference row is opened for the scripts.
    QString ButtonEditText(int index);
    // The records of a lookup combo box's reference table: an enumeration's codes, else the ids.
    std::vector<TLookupItem> LookupItems(int index);
    // Opens the element's reference table on the record's value for the scripts.
    void OpenReferenceForScripts(int index, const QString& value);
    // What the bound element of Index (or a picture or document element) shows, with the element's key set and
    // its reference table opened for the scripts, as the window fills it; refused with what failed.
    ModelResult<TElementLoad> LoadElement(int index);
    // A code padded as the table keeps its codes.
    QString PaddedCode(const QString& text) const;
    // The window caption; NewText names a record not yet written.
    QString Caption(const QString& newText) const;

    // ---- the save
    // Writes the record in one transaction: the INSERT of Values (new and copied records) or the UPDATE of the
    // changed ones, the pictures and the journal row (4 insert, 5 update); then the data-changed mark. An edited
    // record with nothing changed writes nothing (SavedId 0). IdText: the value of the "id" element of a new
    // record. Refused when nothing was written, with SaveErrorText of the server's message (of the data module's
    // last error when the connection is gone); any other failure with "ErrorWrite" and its text.
    ModelResult<void> Save(const std::vector<TWrittenValue>& values, const std::vector<TPictureWrite>& pictures,
                           const QString& idText);
    // The first value of a save that may not be written (ValueRefusal), with its message; -1 when every value
    // may. Values: every bound element's value.
    int RefusedValue(const std::vector<TWrittenValue>& values, QString& message) const;
    // The message of a failed save: a refused unique key in words, else the server's text after the caption.
    QString SaveErrorText(const QString& error) const;
    const TSaveStatement& LastStatement() const { return lastStatement_; }
    qint64 SavedId() const { return savedId_; }

    TDMform& Dm() const { return dm_; }
    // The session the record is read and written through, and its registers (their error mark ends a script).
    TDbSession& Session() const;
    TRegisters& Registers() const;
    QString Lang(const QString& key) const;

private:
    // ReadRecord's reads; raises sql::Error.
    void ReadRecordRows();
    // Save without its last word: what it throws besides the write's own failure goes on to Save.
    ModelResult<void> Write(const std::vector<TWrittenValue>& values, const std::vector<TPictureWrite>& pictures,
                            const QString& idText);
    void WritePictures(sql::Connection& c, const std::vector<TPictureWrite>& pictures, qint64 id);

    TDMform& dm_;
    QString kind_;
    QString table_;
    QString mode_;  // the letter of the call
    TRecordMode recordMode_ = TRecordMode::Copy;
    qint64 id_ = 0;
    QString formAlias_;
    TEditorTable tableInfo_;
    TArrStrucDb columns_;
    std::unique_ptr<sql::Dataset> row_;
    QString ownerId_;
    bool dateLocked_ = false;
    bool fiscal_ = false;
    int idElement_ = -1;
    bool present_[5] = {};
    TSaveStatement lastStatement_;
    std::vector<TWrittenValue> lastValues_;
    qint64 savedId_ = 0;
};

}  // namespace editor
