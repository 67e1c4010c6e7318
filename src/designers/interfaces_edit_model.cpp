/*
 * Keeps one row of the `interface` table in memory while it is edited: its name, its comment and
 * two item trees parsed from the `menu` and `panel` texts. Load fills the fields and trees and
 * remembers the stored texts, edits and selections raise change flags, and Save turns the flagged
 * trees back into text and writes the row. Two kinds of flag run side by side: one per tree
 * decides whether its column is rewritten, while edited_ feeds the question about unsaved changes.
 * The rest answers the window from that state: clashing names, button states, question texts and
 * the list to open a set from.
 */
#include "designers/interfaces_edit_model.h"

#include "common/captions.h"
#include "common/dates.h"
#include "common/field_types.h"
#include "common/lang.h"
#include "common/proptext.h"
#include "common/shell_services.h"
#include "common/text_helpers.h"
#include "database/db_session.h"
#include "database/report_rows.h"
#include "database/write_exec.h"
#include "platform/sql.h"
#include "platform/tdatetime.h"
#include "shell/window_names.h"

#include <QHash>

namespace designers {

// Each tree asks the other through a lambda that captures this, so the lambdas are tied to this
// object's address; a copied or moved model would go on asking the trees of the first one.
TInterfacesEditModel::TInterfacesEditModel() : menu_(ItemTreeKind::Menu), panel_(ItemTreeKind::Panel) {
    // The main window makes every item name a component name: one scope for both trees.
    menu_.NameTakenElsewhere = [this](const QString& lower) { return panel_.HasName(lower); };
    panel_.NameTakenElsewhere = [this](const QString& lower) { return menu_.HasName(lower); };
}

void TInterfacesEditModel::SetTranslate(const std::function<QString(const QString&)>& translate) {
    menu_.Translate = translate;
    panel_.Translate = translate;
}

ModelResult<void> TInterfacesEditModel::Load(TDbSession& dm, int id, editor::TRecordMode mode) {
    id_ = id;
    mode_ = mode;
    alias_.clear();
    Name.clear();
    Comment.clear();
    storedMenu_.clear();
    storedPanel_.clear();
    // loaded_ stays false to the end of Load, so MarkChanged and NodeSelected record nothing until
    // it is set.
    menuChanged_ = panelChanged_ = saved_ = loaded_ = edited_ = false;
    // A New record with a positive id is read too and serves as the source of a copy; New with id
    // 0 skips the query and starts from empty texts.
    if (mode_ != editor::TRecordMode::New || id > 0) {
        try {
            auto ds = dm.OpenRead({QStringLiteral("select `id`, `alias`, `name`, `comment`, `menu`, `panel`"),
                                   QStringLiteral("from `interface`"), QStringLiteral("where `id`=:id")},
                                  {{QStringLiteral("id"), id}});
            if (ds->IsEmpty())
                return ModelResult<void>::Refusal(
                    QStringLiteral("%1 \"interface\" id=%2").arg(Lang(QStringLiteral("NotFound"))).arg(id));
            alias_ = ds->AsString(1);
            Name = ds->AsString(2);
            Comment = ds->AsString(3);
            storedMenu_ = ds->AsString(4);
            storedPanel_ = ds->AsString(5);
        } catch (const sql::Error& e) {
            return ModelResult<void>::Refusal(e.Message());
        }
    }
    // A copy takes over the name, comment and both texts but not the alias, since Save obtains a
    // new one on insert.
    if (mode_ != editor::TRecordMode::Edit) alias_.clear();
    loadedName_ = Name;
    loadedComment_ = Comment;
    TArrMyInterface items;
    ReadInterfaceList(SplitPropLines(storedMenu_), items);
    menu_.Load(items);
    ReadInterfaceList(SplitPropLines(storedPanel_), items);
    panel_.Load(items);
    return {};
}

ItemTreeKind TInterfacesEditModel::KindOf(const TItemTree& tree) const { return tree.Kind(); }

// Raises both flags: the tree's own, so that Save writes its column, and edited_, so that
// HasChanges reports it.
void TInterfacesEditModel::MarkChanged(ItemTreeKind kind) {
    if (!loaded_) return;
    (kind == ItemTreeKind::Menu ? menuChanged_ : panelChanged_) = true;
    edited_ = true;
}

// Selecting a node flags its tree for rewriting but leaves edited_ alone, so a mere click makes no
// unsaved change by itself. In the panel tree it may also add an entry under the node; that counts
// as a real edit, and the new entry's id is returned. The result is -1 when nothing was added.
int TInterfacesEditModel::NodeSelected(ItemTreeKind kind, int id) {
    if (loaded_) (kind == ItemTreeKind::Menu ? menuChanged_ : panelChanged_) = true;
    if (kind != ItemTreeKind::Panel || !panel_.Contains(id)) return -1;
    const int added = panel_.EnsureDropDownEntry(id);
    if (added >= 0) MarkChanged(kind);
    return added;
}

bool TInterfacesEditModel::HasChanges() const {
    return Inserting() || edited_ || Name != loadedName_ || Comment != loadedComment_;
}

// Lists names that are no identifiers or occur more than once across both trees, ignoring case.
// Each appears once, in its first spelling, menu before panel: "Open" in the menu and "open" in
// the panel share the key "open" with count 2, and only "Open" is returned. Separators are not
// counted.
QStringList TInterfacesEditModel::OffendingNames() const {
    QHash<QString, int> count;
    QStringList order;
    for (const TItemTree* t : {&menu_, &panel_})
        for (int id : t->AllNodes()) {
            if (t->IsSeparator(id)) continue;
            const QString& name = t->Item(id).Name;
            if (!count.contains(LowerText(name))) order << name;
            ++count[LowerText(name)];
        }
    QStringList out;
    for (const QString& name : order)
        if (!IsIdentifier(name) || count.value(LowerText(name)) > 1) out << name;
    return out;
}

QString TInterfacesEditModel::DeleteQuestion(ItemTreeKind kind, int id) const {
    const TItemTree& t = Tree(kind);
    const QString quoted = u'"' + t.NodeText(id) + u'"';
    if (kind == ItemTreeKind::Menu)
        return QStringLiteral("Удалить пункт меню ") + quoted +
               (t.HasChildren(id) ? QStringLiteral(" и все подпункты ?") : QStringLiteral(" ?"));
    // An orphan has no parent either but is no toolbar, so it gets the question for a button.
    const bool top = t.Parent(id) < 0 && !t.IsOrphan(id);
    return QStringLiteral("Удалить ") +
           (top ? QStringLiteral("панель инструментов ") : QStringLiteral("кнопку быстрого доступа ")) + quoted +
           QStringLiteral(" ?");
}

// Quotes Name as it stands now, so a rename not yet saved already shows in the question.
QString TInterfacesEditModel::CloseQuestion() const {
    return Lang(QStringLiteral("SaveChangesInterface")) + QStringLiteral(" \"") + Name +
           QStringLiteral("\" ?");
}

// An unflagged tree gives back the stored text as it was read, not a newly generated one, so
// saving a rename alone leaves it untouched.
QString TInterfacesEditModel::MenuText() const {
    return menuChanged_ ? menu_.TextToSave(storedMenu_) : storedMenu_;
}

QString TInterfacesEditModel::PanelText() const {
    return panelChanged_ ? panel_.TextToSave(storedPanel_) : storedPanel_;
}

// The :menu and :panel placeholders appear under the same flags by which Save adds their
// parameters; both places must change together.
QStringList TInterfacesEditModel::UpdateLines() const {
    QStringList lines{QStringLiteral("UPDATE `interface` SET "), QStringLiteral("`name`=:name"),
                      QStringLiteral(",`comment`=:comment")};
    if (menuChanged_) lines << QStringLiteral(",`menu`=:menu");
    if (panelChanged_) lines << QStringLiteral(",`panel`=:panel");
    lines << QStringLiteral(",`date_upd`=:date_upd") << QStringLiteral(",`author`=:author")
          << QStringLiteral("WHERE `id`=:id");
    return lines;
}

// Returns the first refusal found, or an empty string when name and comment fit. Trimming serves
// only the blank test: the name is saved with its outer spaces.
QString TInterfacesEditModel::NameRefusal() const {
    const QString caption = Lang(QStringLiteral("Name"));
    if (Name.trimmed().isEmpty()) return QStringLiteral("Не заполнено поле \"%1\"").arg(caption);
    const QString refusal = TextFitRefusal(caption, Name, 100);
    return refusal.isEmpty() ? TextFitRefusal(Lang(QStringLiteral("Comment")), Comment, 255) : refusal;
}

// Updates the row in Edit mode and inserts it in the others. Every failure returns before the
// flags and stored texts are reset, so the changes stay pending and Save can be called again.
ModelResult<void> TInterfacesEditModel::Save(TDbSession& dm) {
    if (const QString refusal = NameRefusal(); !refusal.isEmpty()) return ModelResult<void>::Refusal(refusal);
    const QString menu = MenuText();
    const QString panel = PanelText();
    const QString now = DateTimeToKey(2, QStringLiteral("-"), tdt::Now());
    if (mode_ == editor::TRecordMode::Edit) {
        QVariantMap params{{QStringLiteral("name"), Name},         {QStringLiteral("comment"), Comment},
                           {QStringLiteral("date_upd"), now},      {QStringLiteral("author"), dm.AuthorId()},
                           {QStringLiteral("id"), id_}};
        if (menuChanged_) params.insert(QStringLiteral("menu"), menu);
        if (panelChanged_) params.insert(QStringLiteral("panel"), panel);
        // A refused write gets the table's error heading before its message; other failures are
        // passed on as they came.
        if (const WriteResult r = ExecWrite(dm, UpdateLines(), params); !r.Ok()) {
            if (r.Refused())
                return ModelResult<void>::Refusal(Shell().GetLangItem(QStringLiteral("ErrCorTableEntries")) +
                                                  QStringLiteral(" \"Interface\"!!!\n\r") + CapError + u' ' + r.Message);
            return r;
        }
        dm.MarkChanged(QStringLiteral("interface"), id_);
    } else {
        const TRowValues values{{QStringLiteral("name"), Name},      {QStringLiteral("comment"), Comment},
                                {QStringLiteral("menu"), menu},      {QStringLiteral("panel"), panel},
                                {QStringLiteral("date_ins"), now},   {QStringLiteral("author"), dm.AuthorId()}};
        QString alias;
        int id = 0;
        // InsertWithNewAlias says what failed itself.
        if (!InsertWithNewAlias(dm, QStringLiteral("interface"), QStringLiteral("Interface-"), values,
                                QStringLiteral("ErrAddTableEntries"), alias, id))
            return ModelResult<void>::AlreadyShown();
        // From here the model edits the new row, so a second Save updates it instead of inserting
        // another.
        id_ = id;
        alias_ = alias;
        mode_ = editor::TRecordMode::Edit;
    }
    // The written state becomes the new baseline: MenuText and PanelText return these texts until
    // a tree is flagged again, and HasChanges compares with the names just saved.
    storedMenu_ = menu;
    storedPanel_ = panel;
    menuChanged_ = panelChanged_ = edited_ = false;
    loadedName_ = Name;
    loadedComment_ = Comment;
    saved_ = true;
    return {};
}

// A negative selected means no selection, which leaves only AddGroup on. An expanded group can be
// deleted but not edited or moved. For a collapsed toolbar that is first of two, Delete, Down and
// AddGroup are on, while Edit, Up, AddItem and AddSeparator are off.
TTreeButtons TInterfacesEditModel::TreeButtons(ItemTreeKind kind, int selected, bool expanded) const {
    const TItemTree& tree = Tree(kind);
    TTreeButtons b;
    const bool isSelected = selected >= 0;
    const bool expandedGroup = isSelected && tree.HasChildren(selected) && expanded;
    const bool orphanTop = isSelected && tree.Parent(selected) < 0 && tree.IsOrphan(selected);
    const bool top = isSelected && tree.Parent(selected) < 0 && !orphanTop;
    b.Delete = isSelected;
    b.Edit = isSelected && !top && !expandedGroup;
    b.Up = isSelected && !expandedGroup && !orphanTop && tree.PreviousSibling(selected) >= 0;
    b.Down = isSelected && !expandedGroup && !orphanTop && tree.NextSibling(selected) >= 0;
    const bool below = isSelected && !top && !orphanTop;
    b.AddItem = below;
    b.AddSeparator = below;
    // The menu takes a group anywhere except at an orphan; the panel only with nothing or a
    // toolbar selected, so its groups are not offered below the top level.
    b.AddGroup = kind == ItemTreeKind::Menu ? !orphanTop : (!isSelected || top);
    return b;
}

// A missing user row and a failed read both yield 99, so the caller gets a number and no
// sql::Error.
int AuthorLevel(TDbSession& dm) {
    constexpr int kNoAdministrator = 99;
    try {
        auto ds = dm.OpenRead({QStringLiteral("select `stat` from `users` where `id`=:id")},
                              {{QStringLiteral("id"), dm.AuthorId()}});
        return ds->IsEmpty() ? kNoAdministrator : static_cast<int>(ds->AsInteger(0));
    } catch (const sql::Error&) {
        // The author's level could not be read: treated as no administrator.
        return kNoAdministrator;
    }
}

TOpenSource MenuSetOpenSource() {
    TOpenSource source;
    source.Title = QStringLiteral("Наборы меню");
    source.Sql = {QStringLiteral("select `id`, `alias`, `name`, `comment` from `interface` order by `id`")};
    source.NewCaption = QStringLiteral("Новый");
    source.Target = QLatin1String(winname::kMenuSetDesigner);
    source.HelpTopic = QStringLiteral("mvqadmininter.htm");
    // Passes the chosen row's id and the mode, as its letter, to the target window.
    source.Args = [](editor::TRecordMode mode, const TOpenRow& row) {
        return QVariantMap{{QStringLiteral("Id"), row.Id}, {QStringLiteral("Mode"), editor::LetterOf(mode)}};
    };
    return source;
}

}  // namespace designers
