/*
 * Holds the form designer's data and rules apart from its windows: the list of elements, the
 * palette defaults, the control chosen for a table column, and the reading and writing of the
 * stored description. A design starts with Begin, Refusal tells whether it may be opened, and Load
 * reads the text, parses it and fills Elements and Fields. SaveOrder turns the registry back into
 * a list, and Save makes the text from such a list and writes it to `forme` or, for a report, to
 * `reports`. Elements are addressed by index, with the form at 0, so deletion only flags an entry.
 * After a successful insert the model switches to Edit, and later saves update the same row.
 */
#include "designers/form_designer_model.h"

#include "common/captions.h"
#include "common/dates.h"
#include "common/lang.h"
#include "common/proptext.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/table_catalog.h"
#include "database/report_rows.h"
#include "database/write_exec.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"

#include <QSet>

#include <algorithm>

namespace formdesign {

// ---- the element registry

void TElementRegistry::Reset(const TArrObjInfo& items) {
    // Replaces the whole list and drops the deletion marks, so indices taken earlier no longer
    // hold.
    items_ = items;
    deleted_ = QList<bool>(items_.size(), false);
    byName_.clear();
    for (int i = 0; i < items_.size(); ++i) Map(i);
}

// Enters the element under its lower-cased name unless that name is taken, so the first of several
// equal names is the one found. With "Edit1" at 3 and "EDIT1" at 7, both spellings lead to 3.
// Unnamed elements are not entered.
void TElementRegistry::Map(int index) {
    const QString key = items_[index].Name.toLower();
    if (!key.isEmpty() && !byName_.contains(key)) byName_.insert(key, index);
}

// Ignores case and returns -1 for an empty or unknown name. Deleted elements are not found, as
// MarkDeleted takes them out of the map.
int TElementRegistry::Find(const QString& name) const {
    if (name.isEmpty()) return -1;
    return byName_.value(name.toLower(), -1);
}

// Appends and returns the new index. A repeated name is accepted, but Find keeps returning the
// earlier element.
int TElementRegistry::Add(const TObjInfo& element) {
    items_ << element;
    deleted_ << false;
    Map(Count() - 1);
    return Count() - 1;
}

// An element that already exists is returned as it is; type and parent count only for a new one.
int TElementRegistry::FindOrAdd(const QString& name, const QString& type, const QString& parent) {
    const int found = Find(name);
    if (found >= 0) return found;
    TObjInfo e;
    e.Name = name;
    e.Caption = name;
    e.Type = type;
    e.Parent = parent;
    return Add(e);
}

void TElementRegistry::Rename(int index, const QString& name) {
    if (index < 0 || index >= Count()) return;
    const QString old = items_[index].Name.toLower();
    // The old name is released only if it leads to this element; when an earlier element of the
    // same name owns the entry, that entry stays.
    if (byName_.value(old, -1) == index) byName_.remove(old);
    items_[index].Name = name;
    // A deleted element gets its new name but stays out of the map, or Find would return it.
    if (!deleted_[index]) Map(index);
}

void TElementRegistry::MarkDeleted(int index) {
    // Index 0 is the form, which cannot be deleted.
    if (index <= 0 || index >= Count()) return;
    deleted_[index] = true;
    const QString key = items_[index].Name.toLower();
    // Another element owns the name, so nothing has to be passed on.
    if (byName_.value(key, -1) != index) return;
    byName_.remove(key);
    // A later element of the same name (a repeated name of a text) becomes the one found.
    for (int i = index + 1; i < Count(); ++i)
        if (!deleted_[i] && items_[i].Name.toLower() == key) {
            byName_.insert(key, i);
            break;
        }
}

// Guarantees that index 0 is a form. When one has to be put in front, the other elements move up
// by one and the deletion marks are reset, so this belongs right after loading, before an index is
// handed out.
void TElementRegistry::EnsureForm() {
    if (!items_.isEmpty() && items_[0].Type.toUpper() == u"FORM") return;
    TObjInfo form;
    form.Type = QStringLiteral("Form");
    TArrObjInfo items{form};
    items << items_;
    Reset(items);
}

// Counts up from 1: with prefix "Edit" and Edit1 and Edit2 taken it returns "Edit3". The loop ends
// only when the callback reports a free name.
QString FreeName(const QString& prefix, const std::function<bool(const QString&)>& taken) {
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!taken(name)) return name;
    }
}

// Lists the names that repeat or are not identifiers, each once regardless of case. For "a1",
// "A1", "b" the result is "A1", since the first bearer of a name is not counted as a repeat. Form
// entries, and entries with neither name nor type, are skipped.
QStringList BadNames(const TArrObjInfo& items) {
    QStringList bad;
    QSet<QString> seen;
    for (const TObjInfo& e : items) {
        const QString type = e.Type.toUpper();
        if (type == u"FORM" || (e.Name.isEmpty() && type.isEmpty())) continue;
        const QString key = e.Name.toLower();
        const bool repeated = seen.contains(key);
        seen.insert(key);
        if ((repeated || !IsIdentifier(e.Name)) && !bad.contains(e.Name, Qt::CaseInsensitive)) bad << e.Name;
    }
    return bad;
}

// ---- the palette

namespace {

// The rows must follow the order of TPaletteKind, because PaletteEntry uses the enum value as the
// index. A width or height of 0 means that the palette sets no size of its own.
const TPaletteEntry kPalette[kPaletteCount] = {
    {TPaletteKind::Panel, "btnPanel", "Panel", "PANEL", "PANEL", 180, 60, false, false},
    {TPaletteKind::Label, "btnLabel", "Text", "LABEL", "LABEL", 0, 0, false, true},
    {TPaletteKind::LabelHtml, "btnLabelHtml", "TextHtml", "LABELHTML", "LABELHTML", 0, 0, false, true},
    {TPaletteKind::Line, "btnLine", "Line", "LINE", "LINE", 100, 41, false, true},
    {TPaletteKind::Button, "btnButton", "Button", "BITBTN", "BITBTN", 75, 25, false, false},
    {TPaletteKind::Frame, "btnFrame", "Border", "Bevel", "BEVEL", 50, 50, false, true},
    {TPaletteKind::Image, "btnImage", "Image", "Image", "Image", 50, 50, false, false},
    {TPaletteKind::HiperText, "btnHiperText", "Hypertext", "RichViewEdit", "RichView", 50, 50, false, false},
    {TPaletteKind::Edit, "btnEdit", "EditField", "EDIT", "MaskEdit", 121, kFieldInputHeight, false, true},
    {TPaletteKind::EditNumeric, "btnEditNumeric", "NumericEdit", "NUMERICEDIT", "NumericEdit", 121,
     kFieldInputHeight, false, true},
    {TPaletteKind::SpinEdit, "btnSpinEdit", "IntegerEdit", "SPINEDIT", "SpinEdit", 121, kFieldInputHeight, false,
     true},
    {TPaletteKind::EditDate, "btnEditDate", "DateEdit", "DATEEDIT", "DateEdit", 121, kFieldInputHeight, false, true},
    {TPaletteKind::ComboBox, "btnComboBox", "ComboBox", "COMBOBOX", "ComboBox", 121, kFieldInputHeight, false, true},
    {TPaletteKind::CheckBox, "btnCheckBox", "CheckBox", "CHECKBOX", "CHECKBOX", 0, 15, false, false},
    {TPaletteKind::EditRadio, "btnEditRadio", "RadioGroup", "RADIOGROUP", "RadioGroup", 180, 60, false, false},
    {TPaletteKind::ListBox, "btnListBox", "ListBox", "LISTBOX", "ListBox", 120, 100, false, false},
    {TPaletteKind::Table, "btnTable", "Table", "STRINGGRID", "StringGrid", 320, 150, false, true},
    {TPaletteKind::CheckTree, "btnCheckTree", "CheckTree", "CHECKTREE", "CHECKTREE", 350, 180, false, true},
    {TPaletteKind::PeriodDates, "btnPeriodDates", "DateRange", "DATES", "SYSTEMDATE", 320, 110, true, true},
    {TPaletteKind::KeyRun, "btnKeyRun", "KeyExecute", "KEYRUN", "SYSTEMKEY", 350, 210, true, true},
};

}  // namespace

const TPaletteEntry& PaletteEntry(TPaletteKind kind) { return kPalette[static_cast<int>(kind)]; }

// An index out of range is clamped: -1 gives the first entry and a too large one the last.
TPaletteKind PaletteKind(int index) { return kPalette[std::clamp(index, 0, kPaletteCount - 1)].Kind; }

// The comparison is exact, so the kind must be passed in lower case, as Begin stores it.
bool PaletteShown(TPaletteKind kind, const QString& designKind) {
    return !PaletteEntry(kind).ReportOnly || designKind == u"report";
}

// Gives a newly placed element its name, type, size and the starting values of its kind. Kinds
// without a case of their own get the common values only. The captions of the two report frames
// come through the lang callback.
void ApplyPaletteDefaults(TPaletteKind kind, const QString& name, TObjInfo& e,
                          const std::function<QString(const QString&)>& lang) {
    const TPaletteEntry& p = PaletteEntry(kind);
    e.Name = name;
    e.Type = QString::fromLatin1(p.Type);
    // A size of 0 in the table leaves the element's own width or height as the caller set it.
    if (p.Width > 0) e.Width = p.Width;
    if (p.Height > 0) e.Height = p.Height;
    e.Enabled = true;
    e.Visible = true;
    switch (kind) {
    case TPaletteKind::Panel:
    case TPaletteKind::Label:
    case TPaletteKind::LabelHtml:
    case TPaletteKind::CheckBox:
        e.Caption = name;
        break;
    case TPaletteKind::Line:
        e.Arrow = 2;
        e.Style = QStringLiteral("solid");
        e.Slope = QStringLiteral("down");
        break;
    case TPaletteKind::Button:
        e.Caption = name;
        e.FunctionExec = QStringLiteral("None");
        e.ImageSize = 16;
        e.Image = -1;
        // A new button starts without a parent, even if the caller had filled one in.
        e.Parent.clear();
        break;
    case TPaletteKind::Frame:
        e.Style = QStringLiteral("groove");
        break;
    case TPaletteKind::Image:
    case TPaletteKind::HiperText:
        e.IdHiperObj = name;
        break;
    case TPaletteKind::EditRadio:
        e.Caption = name;
        e.Style = QStringLiteral("Flat");
        e.Columns = 1;
        e.StartX = 10;
        e.StartY = 4;
        e.Space = 3;
        e.Items = QStringLiteral("1111\r\n2222");
        break;
    case TPaletteKind::ListBox:
        e.Columns = 1;
        e.Items = QStringLiteral("1111\r\n2222");
        break;
    case TPaletteKind::Table:
        // The three lists run in parallel, one entry per column: Services has the second list's
        // first caption and a width of 150. A column added to one list must be added to the other
        // two. The widths total 300, within the table's 320.
        e.Items = QStringLiteral("Services,Org");
        e.CaptionItems = QStringLiteral("Услуга,Орг");
        e.SizeItems = QStringLiteral("150,150");
        break;
    case TPaletteKind::CheckTree:
        e.Style = QStringLiteral("T");
        break;
    case TPaletteKind::PeriodDates:
        e.Style = QStringLiteral("M");
        e.Caption = lang(QStringLiteral("DateRange"));
        e.ShowBorder = e.ShowTitle = e.ShowLabel = e.ShowMenu = true;
        break;
    case TPaletteKind::KeyRun:
        e.Style = QStringLiteral("M");
        e.Caption = lang(QStringLiteral("KeyExecute"));
        break;
    default:
        break;
    }
}

// ---- table columns

QString FieldControlType(const TStrucDb& f) {
    const QString t = f.Type.toUpper();
    if (t == u"C") return f.Style.compare(QLatin1String("list"), Qt::CaseInsensitive) == 0 ? QStringLiteral("STRINGGRID")
                                                                                          : QStringLiteral("MASKEDIT");
    if (t == u"D" || t == u"DT") return QStringLiteral("DATEEDIT");
    if (t == u"N") {
        if (!f.Ref.isEmpty()) return QStringLiteral("COMBOEDIT");
        return f.Dec > 0 ? QStringLiteral("NUMERICEDIT") : QStringLiteral("SPINEDIT");
    }
    if (t == u"L") return QStringLiteral("CHECKBOX");
    return {};
}

// A logical column becomes a check box and a list-style column a grid, and neither gets a separate
// label.
bool FieldGetsLabel(const TStrucDb& f, bool withCaption) {
    return withCaption && f.Type.toUpper() != u"L" && f.Style.compare(QLatin1String("list"), Qt::CaseInsensitive) != 0;
}

// Width in pixels for len characters, kept between 70 and 300. With an X of 8 pixels, 5 characters
// give 40 and so 70, 20 give 160, and 100 give 800 and so 300.
int FieldInputWidth(int widthOfX, int len) { return std::clamp(widthOfX * len, 70, 300); }

// One more than the largest tab order: 1, 5, 3 gives 6 and an empty list gives 1. Gaps are not
// filled.
int NextTabOrder(const TArrObjInfo& elements) {
    int largest = 0;
    for (const TObjInfo& e : elements) largest = std::max(largest, e.TabOrder);
    return largest + 1;
}

// The kinds that take a length and decimals from their column; grids and check boxes are not among
// them.
bool IsInputType(const QString& type) {
    static const QSet<QString> inputs{"MASKEDIT", "COMBOEDIT", "COMBOBOX", "NUMERICEDIT", "SPINEDIT", "DATEEDIT"};
    return inputs.contains(type.toUpper());
}

// Ties the element to its column. The element's type must be set before the call, since it decides
// whether length and decimals are copied.
void ApplyFieldDefaults(const TStrucDb& f, TObjInfo& e) {
    e.Field = f.Name;
    e.Sprav = f.Ref;
    if (IsInputType(e.Type)) {
        e.Calculator = false;
        e.Len = f.Len;
        e.Dec = f.Dec;
    }
    e.Enabled = true;
    e.Visible = true;
}

// ---- buttons on sheets

int BitBtnCanvasTop(int storedTop, bool onFormPanel) { return storedTop + (onFormPanel ? kTitleHeight : 0); }

int BitBtnStoredTop(int canvasTop, bool onFormPanel) { return canvasTop - (onFormPanel ? kTitleHeight : 0); }

// Converts a stored position when a button moves onto a sheet or off it. Onto a sheet the shift is
// subtracted and the result kept at 0 or more: (50,30) with a shift of (20,40) gives (30,-10) and
// so (30,0). Moving back adds the shift and gives (50,40), so a clamped move is not reversible.
QPoint BitBtnMoved(QPoint stored, bool ontoSheet, QPoint sheetShift) {
    if (!ontoSheet) return stored + sheetShift;
    const QPoint p = stored - sheetShift;
    return {std::max(p.x(), 0), std::max(p.y(), 0)};
}

// ---- the design look of inputs

TInputLook InputLook(const TObjInfo& e) {
    TInputLook look;
    const QString type = e.Type.toUpper();
    if (type == u"MASKEDIT") {
        // A masked edit shows a button only with ButtonSelect set and a known mode: a table gives
        // the lookup, a file or directory the folder.
        if (e.ButtonSelect) {
            const QString mode = e.ButtonMode.toLower();
            if (mode == u"table") look.Button = TInputButton::Lookup;
            else if (mode == u"file" || mode == u"directory") look.Button = TInputButton::Folder;
        }
    } else if (type == u"SPINEDIT") {
        look.Button = TInputButton::UpDown;
    } else if (type == u"DATEEDIT") {
        look.Button = TInputButton::Calendar;
    } else if (type == u"NUMERICEDIT") {
        if (e.Calculator) look.Button = TInputButton::DropDown;
    } else if (type == u"COMBOEDIT") {
        look.Button = TInputButton::Lookup;
    } else if (type == u"COMBOBOX") {
        look.Button = TInputButton::DropDown;
    }
    // The clear button is shown for the two combo kinds only, even if ButtonClear is set on
    // another type.
    look.Clear = e.ButtonClear && (type == u"COMBOEDIT" || type == u"COMBOBOX");
    return look;
}

// ---- property dialogs

int PropertyDialogOf(const QString& type) {
    static const QHash<QString, int> dialogs{
        {"FORM", 1},      {"LIST", 1},        {"PANEL", 1},      {"MASKEDIT", 2},   {"COMBOEDIT", 2},
        {"COMBOBOX", 2},  {"NUMERICEDIT", 2}, {"SPINEDIT", 2},   {"DATEEDIT", 2},   {"STRINGGRID", 2},
        {"CHECKBOX", 2},  {"RADIOGROUP", 2},  {"LISTBOX", 2},    {"CHECKTREE", 2},  {"LABEL", 3},
        {"LABELHTML", 3}, {"BEVEL", 3},       {"LINE", 3},       {"SYSTEMDATE", 3}, {"SYSTEMKEY", 3},
        {"BITBTN", 4},    {"IMAGE", 4},       {"RICHVIEW", 4}};
    return dialogs.value(type.toUpper(), 0);
}

// ---- statements

QStringList LoadFormLines() {
    return {QStringLiteral("select * from `forme`"),
            QStringLiteral("where lower(`file`)=:file and lower(`alias`)=:alias")};
}

QStringList LoadDialogLines() {
    return {QStringLiteral("select `name`,`dialog1` from `reports`"), QStringLiteral("where lower(`alias`)=:alias")};
}

// The new alias appears as a parameter only when it has changed, and SaveForm must bind :alias
// under the same condition. The row is found by :oldalias, because :alias already stands for the
// new value.
QStringList UpdateFormLines(bool aliasChanged) {
    QStringList lines{QStringLiteral("UPDATE `forme` SET ")};
    if (aliasChanged) lines << QStringLiteral("`alias`=:alias,");
    lines << QStringLiteral("`name`=:name,`caption`=:caption,`forms`=:forms")
          << QStringLiteral(",`date_upd`=:date_upd") << QStringLiteral(",`author`=:author")
          << QStringLiteral("where lower(`file`)=:file and lower(`alias`)=:oldalias");
    return lines;
}

// The check for an existing alias and the insert are one statement, so a taken alias shows as zero
// affected rows and not as an error. The row keeps the given spelling of :file and :alias, while
// :lfile and :lalias carry the lower-case forms for the comparison.
QStringList InsertFormLines() {
    return {QStringLiteral("INSERT into `forme` ("),
            QStringLiteral("`file`, `alias`, `name`, `caption`, `forms`, `formula`,"),
            QStringLiteral("`date_ins`, `author`) "),
            QStringLiteral("SELECT :file, :alias, :name, :caption, :forms, '', :date_ins, :author FROM DUAL"),
            QStringLiteral("WHERE NOT EXISTS (SELECT 1 FROM `forme` WHERE lower(`file`)=:lfile and "
                           "lower(`alias`)=:lalias)")};
}

// A report's row is updated but never inserted here, and its name is left alone.
QStringList UpdateDialogLines() {
    return {QStringLiteral("UPDATE `reports` SET "), QStringLiteral("`dialog1`=:dialog1"),
            QStringLiteral(",`author`=:author"), QStringLiteral("where lower(`alias`)=:alias")};
}

// ---- the design

TFormDesignModel::TFormDesignModel(TDbSession& dm) : dm_(dm) {}

// The leading :: reaches the global function; without it the method would call itself.
QString TFormDesignModel::Lang(const QString& key) const { return ::Lang(key); }

// Sets what is to be edited, before Refusal and Load. A kind other than "report" counts as a form,
// and a blank table name becomes "accounts".
void TFormDesignModel::Begin(const QString& kind, const QString& table, const QString& alias, editor::TRecordMode mode) {
    kind_ = kind.toLower() == u"report" ? QStringLiteral("report") : QStringLiteral("form");
    table_ = table.trimmed().isEmpty() ? QStringLiteral("accounts") : table.trimmed();
    alias_ = alias.trimmed();
    mode_ = mode;
    NewAlias = alias_;
}

// Returns the reason why the design may not be opened, or an empty string if it may. An author
// level above 1 is refused first; a report can be opened only for editing, not as new or as a
// copy.
QString TFormDesignModel::Refusal() const {
    if (dm_.AuthorLevel() > 1) return Lang(QStringLiteral("NoAuthority"));
    if (IsReport() && mode_ != editor::TRecordMode::Edit)
        return Lang(QStringLiteral("NotAvailableInVersion")) + QStringLiteral(": ") + editor::LetterOf(mode_);
    return {};
}

// Produces the text according to the mode: a default description for New without reading a row,
// the stored text for Edit and Copy. A row that is not found is a refusal, and the caller's text
// then stays as it was.
ModelResult<> TFormDesignModel::LoadForm(QString& text) {
    if (mode_ == editor::TRecordMode::New) {
        // A new form without an alias gets a generated one, checked again when it is inserted.
        if (alias_.isEmpty()) {
            copyAlias_ = NextFreeAlias(dm_, QStringLiteral("forme"), QStringLiteral("forme-"));
            alias_ = copyAlias_;
            NewAlias = alias_;
        }
        FormName = QStringLiteral("Default");
        FormCaption = kind_;
        QStringList lines;
        DefaultDialogDescription(lines);
        text = lines.join(QStringLiteral("\r\n"));
        return ModelResult<>::Done();
    }
    auto ds = dm_.OpenRead(LoadFormLines(),
                           {{QStringLiteral("file"), table_.toLower()}, {QStringLiteral("alias"), alias_.toLower()}});
    if (ds->IsEmpty())
        return WriteResult::Refusal(Lang(QStringLiteral("NotFoundDescForm")) + QStringLiteral(" \"") + alias_ +
                                    QStringLiteral("\" ") + Lang(QStringLiteral("ForTable")) + QStringLiteral(" \"") +
                                    table_ + QStringLiteral("\"!!!"));
    text = ds->AsString(QStringLiteral("forms"));
    stored_ = text;
    FormName = ds->AsString(QStringLiteral("name"));
    FormCaption = ds->AsString(QStringLiteral("caption"));
    if (mode_ == editor::TRecordMode::Copy) {
        copyAlias_ = NextFreeAlias(dm_, QStringLiteral("forme"), QStringLiteral("forme-"));
        alias_ = copyAlias_;
        NewAlias = alias_;
        // A copy has no stored text of its own yet, so the source's text must not serve as the
        // earlier version when it is saved.
        stored_.clear();
    } else {
        // The row's own spelling addresses it from now on.
        alias_ = ds->AsString(QStringLiteral("alias"));
        NewAlias = alias_;
    }
    return ModelResult<>::Done();
}

// Unlike a form, a missing row or an empty dialog is no refusal: the design then starts from the
// default description.
void TFormDesignModel::LoadDialog(QString& text) {
    auto ds = dm_.OpenRead(LoadDialogLines(), {{QStringLiteral("alias"), alias_.toLower()}});
    if (!ds->IsEmpty()) {
        text = ds->AsString(QStringLiteral("dialog1"));
        FormName = ds->AsString(QStringLiteral("name"));
    }
    // Taken before the default is filled in, so stored_ holds what the database has and not the
    // generated text.
    stored_ = text;
    FormCaption.clear();
    if (text.trimmed().isEmpty()) {
        QStringList lines;
        DefaultDialogDescription(lines);
        text = lines.join(QStringLiteral("\r\n"));
    }
}

// Reads the text, parses it into elements and loads the table's columns. A refusal or a database
// error while reading the text leaves an empty registry, so elements of an earlier design do not
// remain.
ModelResult<> TFormDesignModel::Load() {
    QString text;
    try {
        if (IsReport()) {
            LoadDialog(text);
        } else if (ModelResult<> loaded = LoadForm(text); !loaded.Ok()) {
            Elements.Reset({});
            return loaded;
        }
    } catch (const sql::Error& e) {
        Elements.Reset({});
        return WriteResult::Refusal(e.Message());
    }
    TArrObjInfo items;
    ReadFormInfo(SplitPropLines(text), items);
    Elements.Reset(items);
    // Must follow Reset at once, because inserting a form shifts the indices.
    Elements.EnsureForm();
    Fields.clear();
    // A report's dialog is not tied to a table's columns, so its field list stays empty.
    if (!IsReport()) TTableCatalog::ReadStrucDbList(TTableCatalog(dm_).ReadStrucTable(table_), 0, Fields);
    Modified = false;
    return ModelResult<>::Done();
}

// Builds the list to save: the form, then the remaining live elements. With form 0, sheet 1, edit
// 2 and sheet 3, the tab order 1,3 keeps 0,1,2,3, while 3,1 gives 0,3,1,2.
TArrObjInfo SaveOrder(const TElementRegistry& elements, const QList<int>& sheetOrder) {
    TArrObjInfo out;
    if (elements.Count() == 0) return out;
    QList<int> sheets;
    // Index 0, indices out of range and deleted sheets are dropped, so the order test below sees
    // live sheets only.
    for (int s : sheetOrder)
        if (s > 0 && s < elements.Count() && !elements.IsDeleted(s)) sheets << s;
    // Sheets still in the order of the list keep the list's order (a stored text keeps its own); moved
    // sheets come first, in the tabs' order.
    const bool inListOrder = std::is_sorted(sheets.begin(), sheets.end());
    const QSet<int> shown(sheets.begin(), sheets.end());
    out << elements[0];
    if (!inListOrder)
        for (int s : sheets) out << elements[s];
    for (int i = 1; i < elements.Count(); ++i) {
        if (elements.IsDeleted(i)) continue;
        const QString type = elements[i].Type.toUpper();
        // Only the first Form entry is the form; a sheet the canvas does not show is gone.
        if (type == u"FORM") continue;
        // Moved sheets were written above, and adding them here would repeat them.
        if (type == u"LIST" && (!inListOrder || !shown.contains(i))) continue;
        out << elements[i];
    }
    return out;
}

// Names the radio groups without a single choice; items made of blanks or line breaks count as
// empty.
QStringList TFormDesignModel::EmptyRadioGroups(const TArrObjInfo& items) {
    QStringList names;
    for (const TObjInfo& e : items)
        if (e.Type.toUpper() == u"RADIOGROUP" && e.Items.trimmed().isEmpty()) names << e.Name;
    return names;
}

WriteResult TFormDesignModel::SaveFailed(bool update, const QString& what, const QString& serverText) const {
    return WriteResult::Refusal(Lang(update ? QStringLiteral("ErrCorTableEntries") : QStringLiteral("ErrAddTableEntries")) +
                                QStringLiteral(" \"") + what + QStringLiteral("\"!!!\n\r") + CapError + u' ' + serverText);
}

// A failure already shown to the user is passed on unchanged, so it is not reported twice; others
// get the heading with the table's name.
WriteResult TFormDesignModel::SaveFailed(bool update, const QString& what, const WriteResult& written) const {
    return written.Shown() ? written : SaveFailed(update, what, written.Message);
}

// Makes the text and writes it. The preparation works on a copy, so the caller's items stay
// unchanged. After a failure stored_ and Modified keep their values, and the save can be tried
// again.
ModelResult<> TFormDesignModel::Save(const TArrObjInfo& items) {
    TArrObjInfo prepared = items;
    PrepareFormInfoForSave(prepared);
    const QString text = FormTextToSave(stored_, prepared);
    ModelResult<> saved = IsReport() ? SaveDialog(text) : SaveForm(text);
    if (!saved.Ok()) return saved;
    // The next save has to build on what the database now holds.
    stored_ = text;
    Modified = false;
    dm_.MarkChanged();
    return saved;
}

ModelResult<> TFormDesignModel::SaveDialog(const QString& text) {
    const WriteResult written = ExecTransaction(
        dm_,
        [&](sql::Connection& c) {
            sql::Query q(c);
            for (const QString& line : UpdateDialogLines()) q.Add(line);
            q.BindText(QStringLiteral("dialog1"), text)
                .Bind(QStringLiteral("author"), dm_.AuthorId())
                .BindText(QStringLiteral("alias"), alias_.toLower());
            q.Exec();
        });
    if (!written.Ok()) return SaveFailed(true, QStringLiteral("Reports"), written);
    return ModelResult<>::Done();
}

// Inserts for New and Copy, updates for Edit. A blank name is written as "Default form", and a
// blank NewAlias falls back to the current alias.
ModelResult<> TFormDesignModel::SaveForm(const QString& text) {
    const QString name = FormName.trimmed().isEmpty() ? QStringLiteral("Default form") : FormName;
    const QString now = DateTimeToKey(2, QStringLiteral("-"), tdt::Now());
    const QString alias = NewAlias.trimmed().isEmpty() ? alias_ : NewAlias.trimmed();
    if (mode_ != editor::TRecordMode::Edit) {
        int id = 0;
        QString inserted = alias;
        bool ok = false;
        // The alias is still the one LoadForm generated, so another number may be taken if it has
        // been used since. An alias typed by the user is never replaced, only refused when taken.
        if (!copyAlias_.isEmpty() && alias.compare(copyAlias_, Qt::CaseInsensitive) == 0) {
            // A generated alias: the next free number at the time of the insert.
            ok = InsertWithNewAlias(dm_, QStringLiteral("forme"), QStringLiteral("forme-"),
                                    {{QStringLiteral("file"), table_},
                                     {QStringLiteral("name"), name},
                                     {QStringLiteral("caption"), FormCaption},
                                     {QStringLiteral("forms"), text},
                                     {QStringLiteral("formula"), QString()},
                                     {QStringLiteral("date_ins"), now},
                                     {QStringLiteral("author"), dm_.AuthorId()}},
                                    QStringLiteral("ErrAddTableEntries"), inserted, id);
            if (!ok) return WriteResult::AlreadyShown();  // the insert said why
        } else {
            quint64 affected = 0;
            const WriteResult written = ExecTransaction(
                dm_,
                [&](sql::Connection& c) {
                    sql::Query q(c);
                    for (const QString& line : InsertFormLines()) q.Add(line);
                    q.BindText(QStringLiteral("file"), table_)
                        .BindText(QStringLiteral("alias"), alias)
                        .BindText(QStringLiteral("name"), name)
                        .BindText(QStringLiteral("caption"), FormCaption)
                        .BindText(QStringLiteral("forms"), text)
                        .BindText(QStringLiteral("date_ins"), now)
                        .Bind(QStringLiteral("author"), dm_.AuthorId())
                        .BindText(QStringLiteral("lfile"), table_.toLower())
                        .BindText(QStringLiteral("lalias"), alias.toLower());
                    affected = q.Exec();
                    // The id belongs to this connection's last insert, so it is read here, within
                    // the transaction. Without an inserted row it stays 0.
                    id = affected > 0 ? static_cast<int>(c.LastInsertId()) : 0;
                });
            if (!written.Ok()) return SaveFailed(false, QStringLiteral("FormE"), written);
            // The statement ran without an error but inserted nothing, which means the alias
            // exists.
            if (affected == 0)
                return SaveFailed(false, QStringLiteral("FormE"),
                                  QStringLiteral("\"") + alias + QStringLiteral("\": ") + Lang(QStringLiteral("AliasExists")));
        }
        // From now on the window edits the inserted row.
        insertedId_ = id;
        alias_ = inserted;
        NewAlias = inserted;
        // Without this switch the next save would try to insert the form again.
        mode_ = editor::TRecordMode::Edit;
        dm_.SetMarkedRow(QStringLiteral("forme"), id);
        return ModelResult<>::Done();
    }
    // Compared with case, so that changing "Main" to "main" is written to the row.
    const bool aliasChanged = alias.compare(alias_, Qt::CaseSensitive) != 0;
    bool taken = false;
    const WriteResult written = ExecTransaction(
        dm_,
        [&](sql::Connection& c) {
            // Reset inside the lambda, so that each run of it decides afresh.
            taken = false;
            // A change of case alone skips the check, because the lower-cased search would find
            // this very row and refuse it. The search runs in the same transaction as the update.
            if (aliasChanged && alias.compare(alias_, Qt::CaseInsensitive) != 0) {
                sql::Query check(c);
                check.Add(QStringLiteral("select `id` from `forme` where lower(`file`)=:file and lower(`alias`)=:alias"))
                    .Add(QStringLiteral("for update"));
                check.BindText(QStringLiteral("file"), table_.toLower()).BindText(QStringLiteral("alias"), alias.toLower());
                if (!check.Open()->IsEmpty()) {
                    taken = true;
                    return;
                }
            }
            sql::Query q(c);
            for (const QString& line : UpdateFormLines(aliasChanged)) q.Add(line);
            if (aliasChanged) q.BindText(QStringLiteral("alias"), alias);
            q.BindText(QStringLiteral("name"), name)
                .BindText(QStringLiteral("caption"), FormCaption)
                .BindText(QStringLiteral("forms"), text)
                .BindText(QStringLiteral("date_upd"), now)
                .Bind(QStringLiteral("author"), dm_.AuthorId())
                .BindText(QStringLiteral("file"), table_.toLower())
                .BindText(QStringLiteral("oldalias"), alias_.toLower());
            q.Exec();
        });
    // Tested before the result of the transaction, because the early return skips the update
    // without raising an error.
    if (taken)
        return SaveFailed(true, QStringLiteral("FormE"),
                          QStringLiteral("\"") + alias + QStringLiteral("\": ") + Lang(QStringLiteral("AliasExists")));
    if (!written.Ok()) return SaveFailed(true, QStringLiteral("FormE"), written);
    // Changed only after success: until then alias_ is the old alias by which the update finds the
    // row.
    alias_ = alias;
    NewAlias = alias;
    dm_.SetMarkedTable(QStringLiteral("forme"));
    return ModelResult<>::Done();
}

}  // namespace formdesign
