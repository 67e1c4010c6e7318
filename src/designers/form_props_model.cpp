/*
 * Holds the rules behind the property dialogs, apart from any widget. For inputs, decorations and
 * buttons, a ...ValuesOf function copies an element into plain values for the dialog, and its
 * Apply... partner writes the edited values back, touching kind-specific fields just where the
 * type calls for them. Small converters between list indexes and stored words serve both
 * directions, so each pair must keep the same order. ShowViewPanels and DecorationRows say what a
 * kind shows. The remaining functions check names and values or read the database for aliases,
 * tables and table types.
 */
#include "designers/form_props_model.h"

#include <QHash>

#include <algorithm>

#include "common/proptext.h"
#include "common/text_helpers.h"
#include "common/field_types.h"
#include "database/db_session.h"
#include "database/table_catalog.h"
#include "designers/form_designer_model.h"

namespace formprops {

namespace {

// Puts a type into the form that the comparisons below expect, so " ComboBox " and "COMBOBOX"
// count as the same. FixedButton uses it for names as well.
QString Up(const QString& type) { return type.trimmed().toUpper(); }

// The braces fill the bounds by position: top, left, width, height. The dialog value types are
// passed in through their bounds part, so their other members stay untouched.
void BoundsFrom(const TObjInfo& e, TBoundsValues& v) { v = {e.Top, e.Left, e.Width, e.Height}; }

void BoundsTo(const TBoundsValues& v, TObjInfo& e) {
    e.Top = v.Top;
    e.Left = v.Left;
    e.Width = v.Width;
    e.Height = v.Height;
}

}  // namespace

// Tells whether Enter moves on to the next control. A control that takes line breaks keeps Enter
// for itself, whatever the dialog. Otherwise the first tabs qualify: dialog 2 answers true for
// tabs 0, 1 and 2 and false from 3 on. An unknown dialog number gives false.
bool EnterMovesFocus(int dialog, int tab, bool lineBreakControl) {
    if (lineBreakControl) return false;
    switch (dialog) {
    case 1: return true;
    case 2: return tab < 3;
    case 3: return tab < 2;
    case 4: return tab < 1;
    default: return false;
    }
}

// ---- the form, sheet and panel dialog

QString ContainerKindCaption(const QString& type) {
    const QString t = Up(type);
    if (t == u"FORM") return QStringLiteral("Форма");
    if (t == u"LIST") return QStringLiteral("Закладка на форме");
    if (t == u"PANEL") return QStringLiteral("Панель");
    return {};
}

// Asks whether another form of the same table already has this alias, ignoring case and outer
// spaces. The form's own alias is let through before the query, because its own row would
// otherwise be counted as a clash.
bool AliasTakenByOtherForm(TDbSession& dm, const QString& table, const QString& alias, const QString& currentAlias) {
    if (alias.trimmed().compare(currentAlias.trimmed(), Qt::CaseInsensitive) == 0) return false;
    auto ds = dm.OpenRead({QStringLiteral("select count(*) from `forme`"),
                           QStringLiteral("where `file`=:file and lower(`alias`)=lower(:alias)")},
                          {{QStringLiteral("file"), table}, {QStringLiteral("alias"), alias.trimmed()}});
    ds->First();
    return !ds->Eof() && ds->AsInteger(0) > 0;
}

// Writes the name, caption and hint, plus what belongs to the kind: tabs for a FORM, the picture
// for a LIST, the bounds for a PANEL. A LIST keeps its name, so an edited one is ignored here. Any
// negative picture number is stored as -1.
void ApplyContainer(const TContainerValues& v, TObjInfo& e) {
    const QString t = Up(e.Type);
    if (t != u"LIST") e.Name = v.Name.trimmed();
    e.Caption = v.Caption;
    e.Hint = v.Hint;
    if (t == u"FORM") e.Tabs = v.Tabs;
    if (t == u"LIST") e.Image = v.Image < 0 ? -1 : v.Image;
    if (t == u"PANEL") BoundsTo(v, e);
}

// ---- the input dialog

QString InputKindCaption(const QString& type, bool hasSprav, const std::function<QString(const QString&)>& lang) {
    const QString t = Up(type);
    // Built once, on the first call. COMBOEDIT, COMBOBOX and CHECKTREE are missing from it because
    // their captions depend on the reference or on the translator and are settled below; a type
    // found nowhere gives an empty caption.
    static const QHash<QString, QString> plain = {
        {QStringLiteral("LIST"), QStringLiteral("Лист")},
        {QStringLiteral("PANEL"), QStringLiteral("Панель")},
        {QStringLiteral("MASKEDIT"), QStringLiteral("Поле ввода по маске")},
        {QStringLiteral("SPINEDIT"), QStringLiteral("Поле ввода для целых чисел")},
        {QStringLiteral("DATEEDIT"), QStringLiteral("Поле ввода даты dd.mm.yyyy")},
        {QStringLiteral("RADIOGROUP"), QStringLiteral("Переключатели")},
        {QStringLiteral("NUMERICEDIT"), QStringLiteral("Поле ввода для десятичных чисел")},
        {QStringLiteral("STRINGGRID"), QStringLiteral("Таблица списочных значений")},
        {QStringLiteral("DBGRID"), QStringLiteral("Таблица подчиненных документов")},
        {QStringLiteral("CHECKBOX"), QStringLiteral("Флажок")},
        {QStringLiteral("LISTBOX"), QStringLiteral("Список элементов")},
        {QStringLiteral("LABEL"), QStringLiteral("Текст")},
        {QStringLiteral("BEVEL"), QStringLiteral("Рамка")},
        {QStringLiteral("LINE"), QStringLiteral("Линия")},
        {QStringLiteral("IMAGE"), QStringLiteral("Картинка")},
        {QStringLiteral("RICHVIEW"), QStringLiteral("Гипертекст")},
        {QStringLiteral("BITBTN"), QStringLiteral("Кнопка")},
        {QStringLiteral("FORM"), QStringLiteral("Форма")},
    };
    if (t == u"COMBOEDIT")
        return hasSprav ? QStringLiteral("Поле ввода с кнопкой выбора справочника") : QStringLiteral("Поле ввода с кнопкой");
    if (t == u"COMBOBOX")
        return hasSprav ? QStringLiteral("Выпадающий список справочника") : QStringLiteral("Выпадающий список элементов");
    // An empty lang function is allowed: the type itself then serves as the caption.
    if (t == u"CHECKTREE") return lang ? lang(QStringLiteral("CHECKTREE")) : t;
    return plain.value(t);
}

// The position of an entry is its format number, which FormatIndexOf, ApplyFormatType and
// ApplyInput all rely on, so entries cannot be reordered here alone. A type without formats gives
// an empty list.
QStringList FormatChoices(const QString& type, bool hasSprav) {
    const QString t = Up(type);
    if (t == u"MASKEDIT") return {QStringLiteral("Поле ввода по маске")};
    if (t == u"CHECKBOX") return {QStringLiteral("Флаг (Да/Нет)")};
    if (t == u"RADIOGROUP") return {QStringLiteral("Группа переключателей")};
    if (t == u"STRINGGRID") return {QStringLiteral("Таблица значений")};
    if (t == u"DATEEDIT") return {QStringLiteral("DD.MM.YYYY"), QStringLiteral("YYYY.MM")};
    // Must stand above the plain COMBOBOX test, which would otherwise catch a combo box with a
    // reference. Both types get the same list, so index 0 means COMBOEDIT and 1 means COMBOBOX
    // whichever one is open.
    if (t == u"COMBOEDIT" || (t == u"COMBOBOX" && hasSprav))
        return {QStringLiteral("Поле ввода с кнопкой выбора справочника"), QStringLiteral("Выпадающий список справочника")};
    if (t == u"LISTBOX") return {QStringLiteral("Список элементов")};
    if (t == u"COMBOBOX")
        return {QStringLiteral("Выпадающий список значений"), QStringLiteral("Выпадающий список сортировки"),
                QStringLiteral("Выпадающий список таблицы")};
    if (t == u"SPINEDIT") return {QStringLiteral("Поле ввода для целых чисел")};
    if (t == u"NUMERICEDIT") return {QStringLiteral("Поле ввода для десятичных чисел")};
    return {};
}

// Finds the entry of FormatChoices that fits the stored element. For a reference the type alone
// decides; for a combo box of values it is FunctionExec, where "Sort" gives 1, "Table" gives 2 and
// anything else, an empty text included, gives 0; for a date it is FormatDate.
int FormatIndexOf(const TObjInfo& e) {
    const QString t = Up(e.Type);
    const bool sprav = !e.Sprav.trimmed().isEmpty();
    if (t == u"COMBOBOX" && sprav) return 1;
    if (t == u"COMBOBOX") {
        const QString f = e.FunctionExec.trimmed().toLower();
        return f == u"sort" ? 1 : f == u"table" ? 2 : 0;
    }
    if (t == u"DATEEDIT") return e.FormatDate.trimmed().compare(u"yyyy.mm", Qt::CaseInsensitive) == 0 ? 1 : 0;
    return 0;
}

// Decides what the View tab and the tab bar show. A COMBOBOX without a reference gets the values
// panel and the List tab; with one it gets the reference panel, the clear button and the Data tab.
TViewPanels ShowViewPanels(const QString& type, bool hasSprav) {
    const QString t = Up(type);
    TViewPanels p;
    p.Mask = t == u"MASKEDIT";
    p.Number = t == u"NUMERICEDIT";
    p.Grid = t == u"STRINGGRID";
    const bool valueCombo = t == u"COMBOBOX" && !hasSprav;
    p.Values = t == u"RADIOGROUP" || t == u"LISTBOX" || valueCombo;
    p.RadioNumbers = t == u"RADIOGROUP";
    p.ColumnsOnly = t == u"LISTBOX";
    // A MASKEDIT is left out because its reference and fields are edited on the mask panel.
    p.Reference = hasSprav && t != u"MASKEDIT";
    p.ClearButton = t == u"COMBOEDIT" || (t == u"COMBOBOX" && hasSprav);
    p.ListTab = t == u"CHECKTREE" || valueCombo;
    // The two tabs exclude each other: an input shows either its list or its column.
    p.DataTab = !p.ListTab;
    p.Caption = t == u"CHECKBOX" || t == u"STRINGGRID" || t == u"RADIOGROUP" || t == u"CHECKTREE" || p.ListTab;
    return p;
}

// A combo box without a reference takes typed values in format 0 alone. In formats 1 and 2 the
// values stay visible but locked; all other kinds are editable.
bool ValuesEditable(const QString& type, bool hasSprav, int format) {
    return Up(type) != u"COMBOBOX" || hasSprav || format == 0;
}

// Finds a column by name, ignoring case and outer spaces. The loop does not stop at a match, so of
// two equal names the last wins. A blank name gives nullptr. The result points into fields and is
// valid as long as that list is neither changed nor destroyed.
const TStrucDb* BoundColumn(const TArrStrucDb& fields, const QString& name) {
    const QString n = name.trimmed();
    const TStrucDb* found = nullptr;
    for (const TStrucDb& f : fields)
        if (!n.isEmpty() && f.Name.compare(n, Qt::CaseInsensitive) == 0) found = &f;
    return found;
}

// A length of 0 on a NUMERICEDIT means that the column decides. An element with 10 and 2 keeps
// showing them even if its column has 12 and 4; with length 0 it shows 12 and 4. If no column
// matches, the element's own numbers stay.
QPair<int, int> ShownNumberLength(const TInputValues& v, const TArrStrucDb& fields) {
    QPair<int, int> shown(v.Len, v.Dec);
    if (Up(v.Type) == u"NUMERICEDIT" && v.Len == 0)
        for (const TStrucDb& f : fields)
            if (f.Name.compare(v.Field, Qt::CaseInsensitive) == 0) shown = {f.Len, f.Dec};
    return shown;
}

// An empty or unknown mode counts as 0, so together with ButtonModeText it is stored as "table"
// once a MASKEDIT is applied.
int ButtonModeIndex(const QString& mode) {
    const QString m = mode.trimmed().toLower();
    return m == u"file" ? 1 : m == u"directory" ? 2 : 0;
}

QString ButtonModeText(int index) {
    return index == 1 ? QStringLiteral("file") : index == 2 ? QStringLiteral("directory") : QStringLiteral("table");
}

// Returns a message key, or an empty string when the name is acceptable. The name must be an
// identifier; after that, taken is asked only if the name differs from the old one by more than
// case. Changing Sum to SUM therefore passes without finding the element itself as a clash. An
// empty taken function skips that test.
QString NameRefusal(const QString& name, const QString& oldName, const std::function<bool(const QString&)>& taken) {
    const QString n = name.trimmed();
    if (!IsIdentifier(n)) return QStringLiteral("InvalidId!!!");
    if (n.compare(oldName.trimmed(), Qt::CaseInsensitive) != 0 && taken && taken(n))
        return QStringLiteral("RepeatNameID!!!");
    return {};
}

QString ComboItemsText(const QStringList& lines) {
    return EscapePropText(JoinPropLines(lines) + QStringLiteral("\r\n"));  // each line ends with CR LF
}

// Undoes ComboItemsText. The text a CR LF b CR LF splits at the line feeds into a, b and an empty
// rest; the carriage returns are cut off and the rest is dropped. Just one empty line is removed
// at the end, so empty items before it survive.
QStringList ComboItemLines(const QString& items) {
    QStringList out = UnescapePropText(items).split(u'\n');
    for (QString& l : out)
        if (l.endsWith(u'\r')) l.chop(1);
    if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
    return out;
}

QString ListItemsText(const QStringList& lines) { return LinesToPropText(lines); }

// The same reader serves both kinds, because it gives equal lines whether or not the text closes
// with a line end.
QStringList ListItemLines(const QString& items) { return ComboItemLines(items); }

// Copies an element into dialog values. Fields fills three members, Fields, SelectFields and
// ListFields, as the reference, mask and list panels each have their own box for it; the sorting,
// the filter and the reference are doubled in the same way. ApplyInput later takes back the one
// that belongs to the kind.
TInputValues InputValuesOf(const TObjInfo& e) {
    TInputValues v;
    const QString t = Up(e.Type);
    v.Type = t;
    v.Name = e.Name;
    v.Hint = e.Hint;
    v.Caption = e.Caption;
    BoundsFrom(e, v);
    v.OnlyCurrentDateDoc = e.OnlyCurrentDateDoc;
    v.Field = e.Field;
    v.Sprav = e.Sprav;
    v.EditMask = e.EditMask;
    v.Fields = e.Fields;
    v.SortFields = e.SortFields;
    v.Filter = e.Filter;
    v.ButtonSelect = e.ButtonSelect;
    v.ButtonMode = ButtonModeIndex(e.ButtonMode);
    v.SelectSprav = e.Sprav;
    v.SelectFields = e.Fields;
    // Items means something different for each kind: the cell text of a grid, kept as it is, or
    // the lines of a list, which are split below. For other kinds these values stay empty.
    if (t == u"STRINGGRID") {
        v.CaptionItems = e.CaptionItems;
        v.SizeItems = e.SizeItems;
        v.GridItems = e.Items;
    }
    if (t == u"COMBOBOX") v.Values = ComboItemLines(e.Items);
    if (t == u"RADIOGROUP" || t == u"LISTBOX") v.Values = ListItemLines(e.Items);
    v.StartY = e.StartY;
    v.StartX = e.StartX;
    v.Columns = e.Columns;
    v.Space = e.Space;
    v.Format = FormatIndexOf(e);
    v.ListTable = e.Table;
    v.ListRoot = e.Root;
    v.ListFields = e.Fields;
    v.ListSort = e.SortFields;
    v.ListFilter = e.Filter;
    v.Len = e.Len;
    v.Dec = e.Dec;
    v.Calculator = e.Calculator;
    v.ReadOnly = e.ReadOnly;
    v.NotEnabled = !e.Enabled;
    v.NotVisible = !e.Visible;
    v.ButtonClear = e.ButtonClear;
    v.OnActivate = e.OnActivate;
    v.OnEnter = e.OnEnter;
    v.OnExit = e.OnExit;
    v.OnClick = e.OnClick;
    v.OnChange = e.OnChange;
    return v;
}

// Refuses a radio group that has no line with visible text: an empty line and one of two spaces
// are not enough. Other kinds pass.
QString InputRefusal(const TInputValues& v) {
    if (Up(v.Type) == u"RADIOGROUP") {
        bool any = false;
        for (const QString& l : v.Values) any = any || !l.trimmed().isEmpty();
        if (!any) return QStringLiteral("RadioGroupWithoutItems");
    }
    return {};
}

// Writes dialog values into the element, choosing among the competing members by kind. Where a
// kind does not own a setting, the element keeps what it had, so the contents of a hidden panel do
// not overwrite it.
void ApplyInput(const TInputValues& v, TObjInfo& e) {
    const QString t = Up(e.Type);
    // Read before e.Sprav is replaced below, so the kind is judged as the dialog displayed it. If
    // a reference is typed into a combo box of values, this call still stores the values and list
    // settings that were on screen.
    const bool sprav = !e.Sprav.trimmed().isEmpty();
    BoundsTo(v, e);
    e.Hint = v.Hint;
    e.OnlyCurrentDateDoc = v.OnlyCurrentDateDoc;
    e.Name = v.Name.trimmed();
    e.Field = v.Field.trimmed();
    e.Sprav = v.Sprav.trimmed();
    e.EditMask = v.EditMask;
    // Without a reference this panel is hidden, and its copies must not replace Fields, SortFields
    // and Filter, which other kinds write further down.
    if (sprav && t != u"MASKEDIT") {
        e.Fields = v.Fields;
        e.SortFields = v.SortFields;
        e.Filter = v.Filter;
    }
    // The mask panel has its own reference box, so for this kind its choice replaces the reference
    // written a few lines above.
    if (t == u"MASKEDIT") {
        e.ButtonSelect = v.ButtonSelect;
        e.ButtonMode = ButtonModeText(v.ButtonMode);
        e.Sprav = v.SelectSprav.trimmed();
        e.Fields = v.SelectFields;
    }
    if (t == u"STRINGGRID" || t == u"CHECKBOX" || t == u"CHECKTREE" || t == u"RADIOGROUP") e.Caption = v.Caption;
    if (t == u"STRINGGRID") {
        e.CaptionItems = v.CaptionItems;
        e.SizeItems = v.SizeItems;
        e.Items = v.GridItems;
    }
    if (t == u"RADIOGROUP") {
        e.Items = ListItemsText(v.Values);
        e.StartY = v.StartY;
        e.StartX = v.StartX;
        e.Columns = v.Columns;
        e.Space = v.Space;
    }
    // A LISTBOX takes over the columns but not the offsets or spacing, in line with ColumnsOnly in
    // ShowViewPanels.
    if (t == u"LISTBOX") {
        e.Items = ListItemsText(v.Values);
        e.Columns = v.Columns;
    }
    // Any date format other than 1 is stored as "dd.mm.yyyy", which also replaces an empty or
    // unknown text.
    if (t == u"DATEEDIT") e.FormatDate = v.Format == 1 ? QStringLiteral("yyyy.mm") : QStringLiteral("dd.mm.yyyy");
    if (t == u"COMBOBOX" && !sprav) {
        e.Items = ComboItemsText(v.Values);
        // FormatIndexOf reads these words back without regard to case: "Sort" as 1, "Table" as 2
        // and "List" as 0.
        e.FunctionExec = v.Format == 1 ? QStringLiteral("Sort") : v.Format == 2 ? QStringLiteral("Table") : QStringLiteral("List");
    }
    if ((t == u"COMBOBOX" && !sprav) || t == u"CHECKTREE") {
        e.Root = v.ListRoot;
        e.Table = v.ListTable;
        e.Fields = v.ListFields;
        e.SortFields = v.ListSort;
        e.Filter = v.ListFilter;
    }
    e.Len = v.Len;
    e.Dec = v.Dec;
    e.Calculator = v.Calculator;
    e.ReadOnly = v.ReadOnly;
    e.Enabled = !v.NotEnabled;
    e.Visible = !v.NotVisible;
    // Asks the same rule that shows the box, so a kind without a clear button keeps its stored
    // flag.
    if (ShowViewPanels(t, sprav).ClearButton) e.ButtonClear = v.ButtonClear;
    e.OnActivate = v.OnActivate;
    e.OnEnter = v.OnEnter;
    e.OnExit = v.OnExit;
    e.OnClick = v.OnClick;
    e.OnChange = v.OnChange;
}

// Switches a reference input between its two controls: format 1 makes a COMBOBOX, any other number
// a COMBOEDIT. Other types are left alone, as their format is stored in FormatDate or FunctionExec
// by ApplyInput.
void ApplyFormatType(int format, TObjInfo& e) {
    const QString t = Up(e.Type);
    if (t == u"COMBOEDIT" || (t == u"COMBOBOX" && !e.Sprav.trimmed().isEmpty()))
        e.Type = format == 1 ? QStringLiteral("COMBOBOX") : QStringLiteral("COMBOEDIT");
}

// ---- the decoration dialog

QString DecorationKindCaption(const QString& type) {
    const QString t = Up(type);
    if (t == u"LABEL") return QStringLiteral("Text");
    if (t == u"LABELHTML") return QStringLiteral("TextHtml");
    if (t == u"BEVEL") return QStringLiteral("Border");
    if (t == u"LINE") return QStringLiteral("Line");
    if (t == u"SYSTEMKEY") return QStringLiteral("KeyExecute");
    if (t == u"SYSTEMDATE") return QStringLiteral("DateRange");
    return {};
}

// Tells which rows and tabs a decoration shows. The rules go with ApplyDecoration: a BEVEL has no
// caption row, and its caption is not written either.
TDecorationRows DecorationRows(const QString& type) {
    const QString t = Up(type);
    TDecorationRows r;
    r.Caption = t != u"BEVEL";
    r.CaptionList = t == u"LABEL" || t == u"LABELHTML";
    r.Angle = t == u"LABEL";
    r.Line = t == u"LINE";
    r.Border = t == u"BEVEL";
    r.Style = t == u"SYSTEMDATE" || t == u"SYSTEMKEY";
    r.StyleChoice = t == u"SYSTEMDATE";
    r.PeriodTicks = t == u"SYSTEMDATE";
    r.ViewTab = t != u"LABELHTML";
    return r;
}

namespace {
// The stored words in the order of LineStyleChoices: "clear" at 0 belongs to the first caption and
// "solid" at 5 to the last. The border words below pair with BorderStyleChoices in the same way,
// so a change to either list must be made in both.
const QStringList kLineWords = {QStringLiteral("clear"), QStringLiteral("dash"), QStringLiteral("dashdot"),
                                QStringLiteral("dashdotdot"), QStringLiteral("dot"), QStringLiteral("solid")};
const QStringList kBorderWords = {QStringLiteral("groove"), QStringLiteral("flat"), QStringLiteral("flatrounded")};
// Ignores case and outer spaces, so " DashDot" gives 2 among the line words. An unknown or empty
// word gives 0, the first choice.
int WordIndex(const QStringList& words, const QString& word) {
    const int i = words.indexOf(word.trimmed().toLower());
    return i < 0 ? 0 : i;
}
// An index outside the list, such as the -1 of a box without a selection, gives the first word.
// The list must therefore not be empty.
QString IndexWord(const QStringList& words, int index) { return words.value(index, words.first()); }
}  // namespace

QStringList LineStyleChoices() {
    return {QStringLiteral("Нет"), QStringLiteral("Тире"), QStringLiteral("Тире-точка"),
            QStringLiteral("Тире-точка-точка"), QStringLiteral("Точка"), QStringLiteral("Сплошная линия")};
}
int LineStyleIndex(const QString& word) { return WordIndex(kLineWords, word); }
QString LineStyleWord(int index) { return IndexWord(kLineWords, index); }

QStringList BorderStyleChoices() {
    return {QStringLiteral("Паз"), QStringLiteral("Плоский"), QStringLiteral("Плоский закругленный")};
}
int BorderStyleIndex(const QString& word) { return WordIndex(kBorderWords, word); }
QString BorderStyleWord(int index) { return IndexWord(kBorderWords, index); }

QStringList PeriodStyleChoices() {
    // The first choice begins with a Latin M followed by a Cyrillic М; the second has two Cyrillic М.
    return {QStringLiteral("M\u041C-YYYY"), QStringLiteral("DD.\u041C\u041C.YYYY")};
}
// Only an exact capital "M" selects the month style; everything else, an empty style included,
// counts as 1.
int PeriodStyleIndex(const QString& style) { return style.trimmed() == u"M" ? 0 : 1; }
QString PeriodStyleWord(int index) { return index == 0 ? QStringLiteral("M") : QStringLiteral("D"); }

QStringList SlopeChoices() { return {QStringLiteral("Вверх"), QStringLiteral("Вниз")}; }
int SlopeIndex(const QString& slope) { return slope.trimmed().toLower() == u"down" ? 1 : 0; }
QString SlopeWord(int index) { return index == 1 ? QStringLiteral("down") : QStringLiteral("up"); }

QStringList ArrowChoices() {
    return {QStringLiteral("Нет"), QStringLiteral("В начале"), QStringLiteral("В конце"), QStringLiteral("Обе")};
}

// Style is one field shared by lines, borders and date ranges, so line and border words are looked
// up for their own type and are 0 elsewhere.
TDecorationValues DecorationValuesOf(const TObjInfo& e) {
    TDecorationValues v;
    const QString t = Up(e.Type);
    v.Type = t;
    v.Name = e.Name;
    v.Caption = e.Caption;
    v.Hint = e.Hint;
    BoundsFrom(e, v);
    v.NotVisible = !e.Visible;
    v.Angle = e.Angle;
    v.Slope = SlopeIndex(e.Slope);
    v.LineStyle = t == u"LINE" ? LineStyleIndex(e.Style) : 0;
    // Keeps the index within the four entries of ArrowChoices: 7 becomes 3 and -1 becomes 0.
    v.Arrow = std::clamp(e.Arrow, 0, 3);
    // A stored width of 0 or less is shown, and later written back, as 1.
    v.LineWidth = std::max(e.LineWidth, 1);
    v.BorderStyle = t == u"BEVEL" ? BorderStyleIndex(e.Style) : 0;
    v.PeriodStyle = PeriodStyleIndex(e.Style);
    v.ShowBorder = e.ShowBorder;
    v.ShowTitle = e.ShowTitle;
    v.ShowMenu = e.ShowMenu;
    v.ShowLabel = e.ShowLabel;
    v.OnActivate = e.OnActivate;
    v.OnClick = e.OnClick;
    return v;
}

// Style is written by the block of the matching type alone, so the style of any other decoration
// stays as it was. Slope, arrow and line width are written for every type.
void ApplyDecoration(const TDecorationValues& v, TObjInfo& e) {
    const QString t = Up(e.Type);
    BoundsTo(v, e);
    e.Angle = v.Angle;
    e.Slope = SlopeWord(v.Slope);
    if (t == u"LINE") e.Style = LineStyleWord(v.LineStyle);
    if (t == u"BEVEL") e.Style = BorderStyleWord(v.BorderStyle);
    e.Arrow = v.Arrow;
    e.LineWidth = v.LineWidth;
    if (t != u"BEVEL") e.Caption = v.Caption;
    e.Hint = v.Hint;
    if (t == u"SYSTEMDATE") {
        e.Style = PeriodStyleWord(v.PeriodStyle);
        e.ShowBorder = v.ShowBorder;
        e.ShowTitle = v.ShowTitle;
        e.ShowMenu = v.ShowMenu;
        e.ShowLabel = v.ShowLabel;
    }
    e.Name = v.Name.trimmed();
    e.Visible = !v.NotVisible;
    e.OnActivate = v.OnActivate;
    e.OnClick = v.OnClick;
}

// ---- the button and picture dialog

QString ButtonKindCaption(const QString& type) {
    const QString t = Up(type);
    if (t == u"BITBTN") return QStringLiteral("Кнопка");
    if (t == u"IMAGE") return QStringLiteral("Картинка");
    if (t == u"RICHVIEW") return QStringLiteral("Гипертекст");
    return {};
}

// The names BITBTN1 and BITBTN2, in any case, carry a fixed function. The result doubles as an
// index into FunctionValues: 1 is Ok, 2 is Close, and 0 leaves the choice to the user.
int FixedButton(const QString& name) {
    const QString n = Up(name);
    return n == u"BITBTN1" ? 1 : n == u"BITBTN2" ? 2 : 0;
}

QStringList FunctionValues() {
    return {QStringLiteral("None"), QStringLiteral("Ok"), QStringLiteral("Close"), QStringLiteral("Help"),
            QStringLiteral("LastReport"), QStringLiteral("PropReport")};
}

// An empty or unknown function gives 0, which is "None".
int FunctionIndex(const QString& value) {
    const QStringList values = FunctionValues();
    for (int i = 0; i < values.size(); ++i)
        if (values[i].compare(value.trimmed(), Qt::CaseInsensitive) == 0) return i;
    return 0;
}

// Gives a picture or hypertext without an object id its own name as id. An id already set is kept,
// and buttons are skipped.
void NameObjectAfterElement(TObjInfo& e) {
    if (Up(e.Type) != u"BITBTN" && e.IdHiperObj.trimmed().isEmpty()) e.IdHiperObj = e.Name;
}

TButtonValues ButtonValuesOf(const TObjInfo& e) {
    TButtonValues v;
    v.Type = Up(e.Type);
    v.Name = e.Name;
    v.Caption = e.Caption;
    v.Hint = e.Hint;
    BoundsFrom(e, v);
    v.ReadOnly = e.ReadOnly;
    v.NotEnabled = !e.Enabled;
    v.NotVisible = !e.Visible;
    v.Stretch = e.Stretch;
    v.Proportional = e.Proportional;
    v.OnSheet = !e.Parent.trimmed().isEmpty();
    v.Image = e.Image;
    const int fixed = FixedButton(e.Name);
    // The name outranks the stored function: a BITBTN1 shows Ok even if FunctionExec says
    // otherwise.
    v.Function = fixed == 1 ? 1 : fixed == 2 ? 2 : FunctionIndex(e.FunctionExec);
    v.IdHiperObj = e.IdHiperObj;
    v.OnActivate = e.OnActivate;
    v.OnEnter = e.OnEnter;
    v.OnExit = e.OnExit;
    v.OnClick = e.OnClick;
    return v;
}

// Writes button values back; parent, picture and function apply to a BITBTN alone. The old parent
// is noted first, because it is overwritten before the comparison that decides whether the button
// has moved. The new bounds are also written before that, so the shift is added to the position
// just entered.
void ApplyButton(const TButtonValues& v, const QString& sheet, QPoint sheetShift, TObjInfo& e) {
    const bool wasOnSheet = !e.Parent.trimmed().isEmpty();
    e.Name = v.Name.trimmed();
    e.Caption = v.Caption;
    e.Hint = v.Hint;
    BoundsTo(v, e);
    e.Stretch = v.Stretch;
    e.Proportional = v.Proportional;
    e.ReadOnly = v.ReadOnly;
    e.Enabled = !v.NotEnabled;
    e.Visible = !v.NotVisible;
    if (Up(e.Type) == u"BITBTN") {
        // With no sheet name given, a ticked box still leaves the button on the form.
        const bool onSheet = v.OnSheet && !sheet.isEmpty();
        e.Parent = onSheet ? sheet : QString();
        // The position is converted only when the button goes onto a sheet or leaves it; doing so
        // at every OK would move it a little further each time.
        if (onSheet != wasOnSheet) {
            const QPoint moved = formdesign::BitBtnMoved({e.Left, e.Top}, onSheet, sheetShift);
            e.Left = moved.x();
            e.Top = moved.y();
        }
        e.Image = v.Image < 0 ? -1 : v.Image;
        e.ImageSize = 16;
        // Uses the name just written, so renaming a button to BITBTN2 makes its function Close in
        // the same step. An index outside the list falls back to "None".
        const int fixed = FixedButton(e.Name);
        e.FunctionExec = FunctionValues().value(fixed == 1 ? 1 : fixed == 2 ? 2 : v.Function, QStringLiteral("None"));
    }
    e.IdHiperObj = v.IdHiperObj;
    e.OnActivate = v.OnActivate;
    e.OnEnter = v.OnEnter;
    e.OnExit = v.OnExit;
    e.OnClick = v.OnClick;
}

}  // namespace formprops

namespace formprops {

// Translates a column's type letter into an entry of the dialog's type box. Two of the type
// indexes, 2 and 4, share the date entry; an index not listed gives -1, which leaves the box
// blank.
int FieldTypeChoice(const QString& letter) {
    switch (FieldTypeIndex(letter.trimmed().toUpper())) {
    case 0: return 0;
    case 1: return 1;
    case 2:
    case 4: return 2;
    case 5: return 3;
    default: return -1;
    }
}

// Reads alias and name, in that order, for one of the two table boxes, sorted by name. The select
// box offers types ref and doc, the list box ref and list.
QList<TFilesRow> FilesLookup(TDbSession& dm, bool selectTables) {
    QList<TFilesRow> rows;
    auto ds = selectTables
                  ? dm.OpenRead({QStringLiteral("select `alias`, `name` from `files`"),
                                 QStringLiteral("where lower(`type`) in (:t1, :t2)"), QStringLiteral("order by `name`")},
                                {{QStringLiteral("t1"), QStringLiteral("ref")}, {QStringLiteral("t2"), QStringLiteral("doc")}})
                  : dm.OpenRead({QStringLiteral("select `alias`, `name` from `files`"),
                                 QStringLiteral("where `type` in (:t1, :t2)"), QStringLiteral("order by `name`")},
                                {{QStringLiteral("t1"), QStringLiteral("ref")}, {QStringLiteral("t2"), QStringLiteral("list")}});
    for (ds->First(); !ds->Eof(); ds->Next()) rows.push_back({ds->AsString(0), ds->AsString(1)});
    return rows;
}

// The two lists are read one after the other, so if the second query fails the first list is still
// returned and the second stays empty. A failure in the first leaves both empty, and the dialog
// opens all the same.
TFilesLookups InputFilesLookups(TDbSession& dm) {
    TFilesLookups lookups;
    try {
        lookups.References = FilesLookup(dm, false);
        lookups.SelectTables = FilesLookup(dm, true);
    } catch (const std::exception&) {
        // What was read is offered; the element's own values are kept as they are.
    }
    return lookups;
}

// Looks the table up in the catalogue and compares its type with "doc", ignoring case and outer
// spaces.
bool IsDocTable(TDbSession& dm, const QString& table) {
    TFiles info;
    TTableCatalog(dm).RetTableInfo(table, info);
    return info.Type.trimmed().toLower() == u"doc";
}

}  // namespace formprops
