/*
 * Holds the state of one list view while it is being designed, together with the small rules for
 * its columns, colour rules and captions. Read fills the state from the database, the editing
 * methods change the lists and raise a flag for the part they touched, and Save writes the flagged
 * texts back. Stored keeps the texts as they are in the database and is the base against which new
 * texts are built, so it moves on only after a successful write. The row models read the same
 * lists live, and the add panel works through its own index list that FillAddPanel must build
 * first.
 */
#include "designers/listview_designer_model.h"

#include "common/dates.h"
#include "common/proptext.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/listview_read.h"
#include "database/lookups.h"
#include "database/table_catalog.h"
#include "database/write_exec.h"
#include "platform/tdatetime.h"

#include <algorithm>

namespace designers {

namespace {

constexpr int kWindowBackground = 16777215;  // white, as the first rule of a view stores it

}  // namespace

// ---- column rules

int ColumnFormatIndex(const QString& mode) {
    if (mode.compare(QStringLiteral("F-XXX"), Qt::CaseInsensitive) == 0) return 1;
    if (mode.compare(QStringLiteral("L"), Qt::CaseInsensitive) == 0) return 2;
    return 0;
}

// Compared with case, unlike the format mode above: "Now" gives 0.
int ColumnDateIndex(const QString& date) { return date == u"now" ? 1 : date == u"prior" ? 2 : 0; }

QString ColumnDateWord(int index) {
    return index == 1 ? QStringLiteral("now") : index == 2 ? QStringLiteral("prior") : QString();
}

// The reverse of ColumnFormatIndex up to case: "f-xxx" gives 1 and comes back as "F-XXX". Index 0
// gives an empty mode, also when it came from a mode not known there.
QString ColumnFormatMode(int index) {
    if (index == 1) return QStringLiteral("F-XXX");
    if (index == 2) return QStringLiteral("L");
    return {};
}

TInfoGrid ColumnOfField(const TStrucDb& field) {
    TInfoGrid c;
    c.Name = LowerText(field.Name);
    c.Caption = field.Caption;
    c.Ref = LowerText(field.Ref);
    // Ten per unit of field length, held between 50 and 200: length 3 gives 50, length 12 gives
    // 120 and length 40 gives 200.
    c.Width = std::min(200, std::max(field.Len * 10, 50));
    const QString type = field.Type.toUpper();
    if (type == u"N") {
        c.Align = 2;
    } else if (type == u"L") {
        c.Align = 1;
        c.Mode = QStringLiteral("L");
    }
    return c;
}

bool FieldShown(const TStrucDb& field, const TArrInfoGrid& columns) {
    return std::any_of(columns.begin(), columns.end(), [&](const TInfoGrid& c) {
        return c.Name.compare(field.Name, Qt::CaseInsensitive) == 0;
    });
}

QString AddPanelLine(const TStrucDb& field, const TArrInfoGrid& columns) {
    return (FieldShown(field, columns) ? QStringLiteral("+ ") : QStringLiteral("- ")) + field.Name +
           QStringLiteral(" / ") + field.Caption;
}

// The selected index counts from 0 and is shown from 1, so no selection (-1) shows as 0. Index 2
// of 7 with 4 ticked gives "3:7 / 4" after the prefix.
QString CounterText(const QString& prefix, int selected, int count, int ticked) {
    QString text = prefix + QString::number(selected + 1) + QLatin1Char(':') + QString::number(count);
    if (ticked > 0) text += QStringLiteral(" / ") + QString::number(ticked);
    return text;
}

// ---- colour rules

TInfoColors FirstColorRule(const QString& comment) {
    TInfoColors r;
    r.Name = comment;
    r.Background = kWindowBackground;
    r.FontColor = kClWindowText;
    r.FontSize = 8;
    r.FontName = QStringLiteral("MS Sans Serif");
    r.Active = true;
    return r;
}

TInfoColors NewColorRule(const QString& comment, int size) {
    TInfoColors r = FirstColorRule(comment);
    r.FontSize = size;
    return r;
}

// Rule 0 is the view's base font and background and keeps its place. It cannot be deleted or
// moved, and rule 1 may not move up because that would displace it. Of four rules, 1 may only go
// down, 2 both ways and 3 only up.
bool RuleMayDelete(int index) { return index > 0; }
bool RuleMayMoveUp(int index) { return index >= 2; }
bool RuleMayMoveDown(int index, int count) { return index >= 1 && index < count - 1; }

// Pads to 50 characters so that short names still show a strip of the rule's colours; a longer
// name is not cut.
QString RuleSample(const TInfoColors& rule) { return rule.Name.leftJustified(50, QLatin1Char(' ')); }

// The order of the words is the index, and the match is exact, with case; an unknown kind gives
// -1.
int ButtonTypeIndex(const QString& kind) {
    static const QStringList kinds = {"button", "systembutton", "spacer", "group", "toolbar"};
    return static_cast<int>(kinds.indexOf(kind));
}

// ---- the model

ModelResult<bool> TViewDesignerModel::Load(TDbSession& dm, const QString& table, const QString& view,
                                           const QString& mode, const QString& caller, qint64 currentId) {
    return Attempt([&] { return Read(dm, table, view, mode, caller, currentId); });
}

// Fills the model from the view's row. False means the row was not found, and the model is then
// left with no columns, colour rules or buttons.
bool TViewDesignerModel::Read(TDbSession& dm, const QString& table, const QString& view, const QString& mode,
                              const QString& caller, qint64 currentId) {
    Table = table;
    View = view;
    // Mode "l" is worked on as "e"; FromList remembers the difference, and Save uses it to mark
    // the view as changed.
    Mode = mode.compare(QStringLiteral("l"), Qt::CaseInsensitive) == 0 ? QStringLiteral("e") : mode;
    FromList = mode.compare(QStringLiteral("l"), Qt::CaseInsensitive) == 0;
    Caller = caller;
    CurrentId = currentId;
    ClearChanged();
    Columns.clear();
    Colors.clear();
    Sorts.clear();
    Fields.clear();
    RefTables.clear();
    Stored = {};
    TableName = TLookups(dm).GetName(table, QStringLiteral("name"));
    TArrMyInterface buttons;
    Found = ReadListFormRow(dm, table, view, Stored, &ViewName, &ViewCaption);
    if (Found) {
        ParseListFormTexts(Stored, Columns, buttons, Sorts, Colors, Grid, dm.Shell().StdButtons(), true);
    } else {
        ViewName.clear();
        ViewCaption.clear();
        ReadListFormInfo(dm, table, view, Columns, buttons, Sorts, Colors, Grid, true);  // says the view is missing
    }
    if (!Found) {
        // The call above may have filled these lists although the view has no row, so they are
        // emptied again. Fields and RefTables are still empty at this point.
        Columns.clear();
        Colors.clear();
        Tree.Build({});
        return false;
    }
    TTableCatalog::ReadStrucDbList(TTableCatalog(dm).ReadStrucTable(table), 0, Fields);
    // The view's own table is left out of the tables offered as references.
    const auto refs = dm.OpenRead({QStringLiteral("select `type`, `alias`, `name`, `name_key` from `files`"),
                                   QStringLiteral("where (`alias`<>:table)"), QStringLiteral("order by name")},
                                  {{QStringLiteral("table"), table}});
    // The type is trimmed and put in lower case here because SetColumnReference compares it
    // exactly with "list".
    for (; !refs->Eof(); refs->Next())
        RefTables.push_back({LowerText(refs->AsString(QStringLiteral("type")).trimmed()),
                             refs->AsString(QStringLiteral("alias")), refs->AsString(QStringLiteral("name"))});
    // Gives the rule methods their rule 0. ColorsChanged stays false, so this default is not
    // written unless the colours are edited.
    if (Colors.isEmpty())
        Colors << FirstColorRule(dm.Shell().GetLangItem(QStringLiteral("The main font and the background of the list")));
    // The lookup keeps a reference to dm, so the session must outlive any use of it by the tree.
    Tree.SetTranslate([&dm](const QString& key) { return dm.Shell().GetLangItem(key); });
    Tree.Build(buttons);
    return true;
}

// HeaderChanged matters for this question only: UpdateLines writes the name and caption whether or
// not it is set.
bool TViewDesignerModel::AsksOnClose() const {
    return HeaderChanged || ColumnsChanged || ButtonsChanged || ColorsChanged || GridChanged;
}

void TViewDesignerModel::ClearChanged() {
    HeaderChanged = ColumnsChanged = ButtonsChanged = ColorsChanged = GridChanged = false;
}

// Returns positions in Fields, not panel rows; addFields_ translates between the two.
std::vector<int> TViewDesignerModel::AddEntries(bool onlyNew) const {
    std::vector<int> out;
    for (int i = 0; i < Fields.size(); ++i)
        if (!onlyNew || !FieldShown(Fields[i], Columns)) out.push_back(i);
    return out;
}

// The row models hold lambdas over this and read the lists when asked, with no copy of their own.
// They are therefore bound to this object's address, and a change in the number of rows has to be
// announced to them, as FillAddPanel does with Reset.
TViewDesignerModel::TViewDesignerModel()
    : columnRows_({QString()}, [this] { return int(Columns.size()); },
                  [this](int row, int, int role) {
                      if (role != Qt::DisplayRole) return QVariant();
                      const TInfoGrid& c = Columns.at(row);
                      return QVariant(c.Caption.isEmpty() ? c.Name : c.Caption);
                  }),
      ruleRows_({QString()}, [this] { return int(Colors.size()); },
                [this](int row, int, int role) { return role == Qt::DisplayRole ? QVariant(Colors.at(row).Name) : QVariant(); }),
      addRows_({QString()}, [this] { return int(addFields_.size()); },
               [this](int row, int, int role) {
                   // The mark is worked out from Columns at each call, so a field changes from "-
                   // " to "+ " once it has a column, without refilling the panel.
                   if (role == Qt::DisplayRole) return QVariant(AddPanelLine(Fields[addFields_[std::size_t(row)]], Columns));
                   if (role == Qt::CheckStateRole) return QVariant(addTicked_[std::size_t(row)] ? Qt::Checked : Qt::Unchecked);
                   return QVariant();
               }) {
    addRows_.SetFlags([](int, int) { return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable; });
    addRows_.SetWriter([this](int row, int, const QVariant& value, int role) {
        if (role != Qt::CheckStateRole) return false;
        addTicked_[std::size_t(row)] = value.toInt() == Qt::Checked;
        return true;
    });
}

// Ticks belong to rows, so they are dropped together with the old rows, and both arrays must have
// the same length before Reset lets a view read them. Since the rows hold indexes into Fields, the
// panel has to be filled again after a new Read.
void TViewDesignerModel::FillAddPanel(bool onlyNew) {
    addFields_ = AddEntries(onlyNew);
    addTicked_.assign(addFields_.size(), false);
    addRows_.Reset();
}

void TViewDesignerModel::TickAddEntry(int row, bool on) {
    // Goes through setData, so a tick from code takes the same path through the writer as one made
    // in the list.
    addRows_.setData(addRows_.index(row, 0), on ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

int TViewDesignerModel::TickedCount() const { return int(std::count(addTicked_.begin(), addTicked_.end(), true)); }

// Ticked rows win over the current row. For rows holding fields 2, 5 and 7, ticks on the first and
// last give 2 and 7 whatever row is; with no ticks, row 1 gives 5, and row -1 gives nothing.
std::vector<int> TViewDesignerModel::FieldsToAdd(int row) const {
    std::vector<int> fields;
    for (std::size_t i = 0; i < addFields_.size(); ++i)
        if (addTicked_[i]) fields.push_back(addFields_[i]);
    if (fields.empty() && row >= 0 && std::size_t(row) < addFields_.size()) fields.push_back(addFields_[std::size_t(row)]);
    return fields;
}

// Returns the position of the last new column for selection, or -1 if none was added: with 4
// columns, two valid fields give 5. Indexes out of range are skipped, and a field that is already
// shown gets a further column.
int TViewDesignerModel::AddColumns(const std::vector<int>& fields) {
    int last = -1;
    for (int f : fields) {
        if (f < 0 || f >= Fields.size()) continue;
        Columns << ColumnOfField(Fields[f]);
        last = static_cast<int>(Columns.size()) - 1;
        ColumnsChanged = true;
    }
    return last;
}

// Returns the column to select next: of 5 columns, deleting 1 gives 1 and deleting 4 gives 3. A
// bad index deletes nothing and gives 0, or -1 when there are no columns.
int TViewDesignerModel::DeleteColumn(int index) {
    if (index < 0 || index >= Columns.size()) return Columns.isEmpty() ? -1 : 0;
    Columns.removeAt(index);
    ColumnsChanged = true;
    return Columns.isEmpty() ? -1 : std::min(index, static_cast<int>(Columns.size()) - 1);
}

bool TViewDesignerModel::SwapColumns(int a, int b) {
    if (a < 0 || b < 0 || a >= Columns.size() || b >= Columns.size() || a == b) return false;
    Columns.swapItemsAt(a, b);
    ColumnsChanged = true;
    return true;
}

void TViewDesignerModel::SetColumnReference(int index, const QString& alias) {
    if (index < 0 || index >= Columns.size()) return;
    TInfoGrid& c = Columns[index];
    const auto it = std::find_if(RefTables.begin(), RefTables.end(),
                                 [&](const TRefTable& t) { return t.Alias.compare(alias, Qt::CaseInsensitive) == 0; });
    // A table of type "list" is stored as the reference "listings" with its own alias in IdEnum.
    // For other tables IdEnum is cleared, because ReferenceShown and the stored column would
    // otherwise carry a leftover alias. An alias not in RefTables is kept as an ordinary
    // reference.
    if (it != RefTables.end() && it->Type == u"list") {
        c.Ref = QStringLiteral("listings");
        c.IdEnum = LowerText(alias);
    } else {
        c.Ref = LowerText(alias);
        c.IdEnum.clear();
    }
    ColumnsChanged = true;
}

QString TViewDesignerModel::ReferenceShown(const TInfoGrid& column) {
    return column.Ref == u"listings" ? column.IdEnum : column.Ref;
}

int TViewDesignerModel::AddRule(const QString& comment) {
    // A new rule takes over the font size of rule 0, so it matches the list's main font; 8 serves
    // when there are no rules.
    Colors << NewColorRule(comment, Colors.isEmpty() ? 8 : Colors.front().FontSize);
    ColorsChanged = true;
    return static_cast<int>(Colors.size()) - 1;
}

// Returns the rule to select next: of 3 rules, deleting 2 gives 1. A refused index comes back
// unchanged.
int TViewDesignerModel::DeleteRule(int index) {
    if (!RuleMayDelete(index) || index >= Colors.size()) return index;
    Colors.removeAt(index);
    ColorsChanged = true;
    return std::min(index, static_cast<int>(Colors.size()) - 1);
}

bool TViewDesignerModel::MoveRule(int index, bool up) {
    if (up ? !RuleMayMoveUp(index) : !RuleMayMoveDown(index, static_cast<int>(Colors.size()))) return false;
    // RuleMayMoveUp checks only the lower bound, so an index past the end is stopped here.
    if (index >= Colors.size()) return false;
    Colors.swapItemsAt(index, up ? index - 1 : index + 1);
    ColorsChanged = true;
    return true;
}

bool TViewDesignerModel::ButtonNameAccepted(int node, const QString& name) const {
    return Tree.NameAccepted(node, name);
}

TListFormTexts TViewDesignerModel::TextsToSave() const {
    // Handed over as a copy, so nothing done to the list while the texts are built reaches Columns
    // from this const method.
    TArrInfoGrid columns = Columns;
    return ListFormTextsToSave(Stored, columns, Tree.SaveOrder(), Colors, Grid);
}

QStringList TViewDesignerModel::UpdateLines(QVariantMap& params, const QString& now, int author) const {
    const TListFormTexts texts = TextsToSave();
    QStringList l;
    l << QStringLiteral("update `forml` set ") << QStringLiteral("`name`=:name") << QStringLiteral(",`caption`=:caption");
    params.insert(QStringLiteral("name"), ViewName);
    params.insert(QStringLiteral("caption"), ViewCaption);
    // Adds one text column to the statement only if its part was edited; an untouched part keeps
    // what the database holds. Column and parameter names may differ, as with `properties` and
    // :grid, and the text itself travels as a bound parameter.
    const auto part = [&](bool changed, const char* column, const char* param, const QString& text) {
        if (!changed) return;
        l << QStringLiteral(",") + sql::QuoteName(QLatin1String(column)) + QStringLiteral("=:") + QLatin1String(param);
        params.insert(QLatin1String(param), text);
    };
    part(ColumnsChanged, "list", "list", texts.List);
    part(ButtonsChanged, "buttons", "buttons", texts.Buttons);
    part(ColorsChanged, "colors", "colors", texts.Colors);
    part(GridChanged, "properties", "grid", texts.Properties);
    l << QStringLiteral(",`date_upd`=:now") << QStringLiteral(",`author`=:author")
      << QStringLiteral("where `file`=:file and `alias`=:alias");
    params.insert(QStringLiteral("now"), now);
    params.insert(QStringLiteral("author"), author);
    params.insert(QStringLiteral("file"), Table);
    params.insert(QStringLiteral("alias"), View);
    return l;
}

ModelResult<void> TViewDesignerModel::Save(TDbSession& dm) {
    // A reference to an enumeration table is stored as "listings" with the enumeration's alias.
    const TArrInfoGrid before = Columns;
    // Done before UpdateLines, which builds the list text from Columns. The copy taken above puts
    // the columns back if the write fails, and the change flags then stay set for another try.
    ResolveEnumReferences(dm, Columns);
    QVariantMap params;
    const QStringList lines = UpdateLines(params, DateTimeToKey(2, QStringLiteral("-"), tdt::Now()), dm.AuthorId());
    if (const WriteResult r = ExecWrite(dm, lines, params); !r.Ok()) {
        Columns = before;
        return r;
    }
    // What is stored now is what the next save compares with.
    const TListFormTexts written = TextsToSave();
    // Only the parts that were written move on; the others still match the database. The flags are
    // read here, so ClearChanged has to come after.
    if (ColumnsChanged) Stored.List = written.List;
    if (ButtonsChanged) Stored.Buttons = written.Buttons;
    if (ColorsChanged) Stored.Colors = written.Colors;
    if (GridChanged) Stored.Properties = written.Properties;
    ClearChanged();
    if (FromList) {
        dm.MarkViewChanged(Table, View, static_cast<int>(CurrentId));
    }
    return {};
}

}  // namespace designers
