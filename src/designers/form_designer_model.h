// The form designer's state and decisions apart from its widgets: the element registry (one element per name,
// any case), free names, the palette and its defaults, the controls of table columns, the offset of buttons
// on sheets, which property dialog a control opens, and the design's load and save (one statement in one
// transaction, values bound).
//
// An edit form is a `forme` row (`file` the table, `alias` the form); a report's parameter dialog is the column
// `dialog1` of its `reports` row. Both hold a form description (common/form_desc.h).
#pragma once

#include "common/field_types.h"
#include "common/form_desc.h"
#include "database/model_result.h"
#include "windows/record_mode.h"

#include <QHash>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>

class TDbSession;

namespace formdesign {

// The Tag of the window's own controls and of the sheets' inner panels: never an element.
inline constexpr int kOwnTag = 999999;
// The form panel's title bar and the page control's tab strip.
inline constexpr int kTitleHeight = 25;
inline constexpr int kTabHeight = 20;
// The height of inputs placed for a column.
inline constexpr int kFieldInputHeight = 21;

// ---- the element registry

// The design's elements: element 0 is the form; an element's index is the Tag of its control. Names are
// looked up without case through one map. A deleted control's element stays in the list (indices of the
// other controls stay valid) but is marked deleted: it is never found, never saved, and a later control of
// that name gets a fresh element.
class TElementRegistry {
public:
    // Takes the elements of a text as they are; the map keeps the first element of each name.
    void Reset(const TArrObjInfo& items);
    int Count() const { return static_cast<int>(items_.size()); }
    TObjInfo& operator[](int index) { return items_[index]; }
    const TObjInfo& operator[](int index) const { return items_[index]; }
    const TArrObjInfo& Items() const { return items_; }
    // The live element of that name (any case); -1 when none.
    int Find(const QString& name) const;
    // The live element of that name, or a new element: name and caption as given, type and parent as given,
    // everything else at the defaults. Its index.
    int FindOrAdd(const QString& name, const QString& type, const QString& parent);
    // Appends an element (registered under its name when no live element bears it). Its index.
    int Add(const TObjInfo& element);
    // Changes an element's name and keeps the map true.
    void Rename(int index, const QString& name);
    void MarkDeleted(int index);
    bool IsDeleted(int index) const { return index >= 0 && index < deleted_.size() && deleted_[index]; }
    // Puts a Form element in front when the first element is none (a text without a Form entry).
    void EnsureForm();

private:
    void Map(int index);
    TArrObjInfo items_;
    QList<bool> deleted_;
    QHash<QString, int> byName_;  // lower-cased name -> live element
};

// The first name Prefix + n (n = 1, 2, ...) that Taken refuses; it goes on past any count, so it is never a
// name in use.
QString FreeName(const QString& prefix, const std::function<bool(const QString&)>& taken);

// The names of a loaded text that cannot name a control: not an identifier, or borne by an earlier element
// (without case). Each listed once, in text order; the form and the empty element after the last entry are
// passed over.
QStringList BadNames(const TArrObjInfo& items);

// ---- the palette

enum class TPaletteKind {
    Panel, Label, LabelHtml, Line, Button, Frame, Image, HiperText, Edit, EditNumeric, SpinEdit, EditDate,
    ComboBox, CheckBox, EditRadio, ListBox, Table, CheckTree, PeriodDates, KeyRun,
};
inline constexpr int kPaletteCount = 20;

struct TPaletteEntry {
    TPaletteKind Kind;
    const char* Button;   // the button's name
    const char* HintKey;  // language key of its hint
    const char* Prefix;   // of the names it arms
    const char* Type;     // the type word of a placed element
    int Width;
    int Height;           // 0: the control's own
    bool ReportOnly;      // shown for report dialogs only
    bool SelectAfter;     // the placed control is selected
};
const TPaletteEntry& PaletteEntry(TPaletteKind kind);
TPaletteKind PaletteKind(int index);
// Whether the kind's button is shown for that designer kind ("form" or "report").
bool PaletteShown(TPaletteKind kind, const QString& designKind);

// The defaults of a placed element, written into Element (its name set): size, caption, style, items and the
// rest of the palette table; Enabled and Visible set. Lang gives the captions of language keys.
void ApplyPaletteDefaults(TPaletteKind kind, const QString& name, TObjInfo& element,
                          const std::function<QString(const QString&)>& lang);

// ---- table columns

// The type word of a column's control: "STRINGGRID" for "C" with style "list"; "MASKEDIT" for "C";
// "DATEEDIT" for "D" and "DT"; for "N" "COMBOEDIT" with a reference table, "NUMERICEDIT" with decimals,
// otherwise "SPINEDIT"; "CHECKBOX" for "L"; empty (nothing placed) for other types.
QString FieldControlType(const TStrucDb& field);
// A caption label goes in front of the column's control: asked for, and not for "L" nor style "list".
bool FieldGetsLabel(const TStrucDb& field, bool withCaption);
// The width of a column's input: the width of "X" times the length, within 70 and 300.
int FieldInputWidth(int widthOfX, int len);
// The tab order of a control placed next: one after the largest the form's elements have, so the inputs picked
// one after the other are tabbed through in that order.
int NextTabOrder(const TArrObjInfo& elements);
// The label's place before a column's control and the control's left after it.
inline int FieldLabelTop(int y) { return y + 4; }
inline int FieldControlLeft(int x, int labelWidth) { return x + labelWidth + 5; }
// The values a column gives its element: Field, Sprav, Enabled and Visible; an input also Calculator off,
// Len and Dec.
void ApplyFieldDefaults(const TStrucDb& field, TObjInfo& element);
// The five inputs and the inputs of columns.
bool IsInputType(const QString& type);

// ---- buttons on sheets

// The record editor puts a button without a Parent on its window at the stored "Top", counted from the top of the
// window's client area, and a button whose Parent names a sheet or a Panel into that container at the stored
// "Top", as every control there. The canvas shows it the same way: on the form panel the top counts from below
// the title bar, in a sheet's inner panel or a Panel from the container's top.
int BitBtnCanvasTop(int storedTop, bool onFormPanel);
int BitBtnStoredTop(int canvasTop, bool onFormPanel);
// The stored "Left" and "Top" of a button that moves from the form onto a sheet (OnSheet) or back, keeping its
// place on the screen: SheetShift is where a sheet's controls begin, counted from the form's top left corner
// under the title bar (the tab strip above them, the sheets' frame around them). A button that would come to lie
// above or left of a sheet's edge is put at that edge.
QPoint BitBtnMoved(QPoint stored, bool ontoSheet, QPoint sheetShift);

// ---- the design look of inputs

enum class TInputButton { None, Lookup, Folder, UpDown, Calendar, DropDown };
struct TInputLook {
    TInputButton Button = TInputButton::None;
    bool Clear = false;  // a clear button in front of it
};
// The buttons an input shows on the canvas, by its type: a masked edit a lookup button (select mode "table") or
// a folder button ("file", "directory") only with ButtonSelect; a spin edit its up-down arrows; a date edit a
// calendar button; a number edit a drop-down button with the calculator; a button edit a lookup button; a combo
// box a drop-down button. A button edit or combo box with ButtonClear also a clear button.
TInputLook InputLook(const TObjInfo& element);

// ---- property dialogs

// Which property dialog a control opens: the form, a sheet or a Panel (1); an input, check box, radio group,
// list, value grid or check tree (2); a label, line, frame, period or key frame (3); a button, picture or
// rich text (4). 0 for a type without one.
int PropertyDialogOf(const QString& type);

// ---- saving

// The elements a save writes, in their order: the Form (element 0), then the live elements in list order. When
// the tabs (SheetOrder, element indices) no longer follow the list, the sheets come first in the tabs' order.
// Repeated Form entries, sheets not in the order and deleted elements are left out.
TArrObjInfo SaveOrder(const TElementRegistry& elements, const QList<int>& sheetOrder);

// ---- statements

QStringList LoadFormLines();
QStringList LoadDialogLines();
// With AliasChanged the new alias is written too (:alias); the row is addressed by :file and :oldalias.
QStringList UpdateFormLines(bool aliasChanged);
// Inserts nothing when the table has a form of that alias already (any case).
QStringList InsertFormLines();
QStringList UpdateDialogLines();

// ---- the design

class TFormDesignModel {
public:
    explicit TFormDesignModel(TDbSession& dm);

    // The designer's arguments: Kind "form" or "report", the table (empty: "accounts"), the form alias (a
    // report's alias for a report dialog), the mode.
    void Begin(const QString& kind, const QString& table, const QString& alias, editor::TRecordMode mode);
    // Whether this opening is allowed: a user above level 1 is refused ("NoAuthority"); a report dialog opens
    // only to be edited (mode Edit), there being nothing to store a new one in. The reason's text, or empty.
    QString Refusal() const;
    // Reads the text (a new form or an empty report dialog: the default description) into the elements and the
    // table's columns into the field list. Refused with "NotFoundDescForm" when the form's row is missing, or
    // with the server's text; the design then stays empty.
    ModelResult<> Load();

    TArrObjInfo SaveItems(const QList<int>& sheetOrder) const { return SaveOrder(Elements, sheetOrder); }
    // The radio groups of Items without items (the writer leaves them out), by name.
    static QStringList EmptyRadioGroups(const TArrObjInfo& items);
    // Stores the design: the text from Items (the stored text byte for byte when it reads back to them), by
    // kind and mode, in one transaction. On a failure: rolled back, refused with the server's text (Shown when
    // the session said why), the changed mark kept. After an insert the design is the inserted row (mode Edit,
    // its alias); after an alias change the row of the new alias.
    ModelResult<> Save(const TArrObjInfo& items);

    bool IsReport() const { return kind_ == u"report"; }
    const QString& Kind() const { return kind_; }
    const QString& Table() const { return table_; }
    const QString& Alias() const { return alias_; }
    editor::TRecordMode Mode() const { return mode_; }
    const QString& StoredText() const { return stored_; }
    int InsertedId() const { return insertedId_; }
    QString Lang(const QString& key) const;

    // Element 0's name, alias and caption: the row's `name`, `alias` and `caption` (the form dialog edits them).
    QString FormName;
    QString FormCaption;
    QString NewAlias;
    TElementRegistry Elements;
    TArrStrucDb Fields;
    bool Modified = false;

private:
    ModelResult<> LoadForm(QString& text);
    void LoadDialog(QString& text);
    ModelResult<> SaveForm(const QString& text);
    ModelResult<> SaveDialog(const QString& text);
    // A failed write: Shown as it was, else refused with "<caption> "<what>"!!! <error> <server's text>".
    WriteResult SaveFailed(bool update, const QString& what, const WriteResult& written) const;
    WriteResult SaveFailed(bool update, const QString& what, const QString& serverText) const;

    TDbSession& dm_;
    QString kind_ = QStringLiteral("form");
    QString table_ = QStringLiteral("accounts");
    QString alias_;
    editor::TRecordMode mode_ = editor::TRecordMode::Edit;
    QString stored_;
    QString copyAlias_;  // the alias generated for a copy
    int insertedId_ = 0;
};

}  // namespace formdesign
