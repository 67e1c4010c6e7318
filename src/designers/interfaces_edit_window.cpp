/*
 * Shows one set of menu and toolbar items as two trees, lets the user add, delete, move, drop and
 * edit items, and saves the set through the model. The model's trees hold the truth: a command
 * changes the model, marks that tree changed and then rebuilds the whole view, so entries carry
 * nothing but a node id that leads back to the model. Execute has to load the row before the
 * window is shown. The tree worked in last is remembered and decides which of the two toolbars is
 * enabled. OK and closing both copy the typed texts into the model before it is asked anything.
 */
#include "designers/interfaces_edit_window.h"

#include "common/lang.h"
#include "common/messages.h"
#include "common/shell_services.h"
#include "database/db_session.h"
#include "designers/admin_menu_window.h"
#include "designers/open_dialog.h"
#include "shell/window_factory.h"
#include "shell/window_names.h"
#include "shell/program_icons.h"

#include <QAction>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QStandardItemModel>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>

using designers::ItemTreeKind;
using designers::NewNodeKind;

namespace {

// Differs from -1, "no node", so that the mark's collapsed state can be remembered under an id of
// its own, while every test for id >= 0 still turns it away.
constexpr int kOrphansMark = -2;  // the node that holds the orphans: shown, never written

// An entry without a stored id would read as 0 and pass the id >= 0 tests, so each entry made here
// gets its Qt::UserRole set.
int NodeId(const QModelIndex& node) { return node.isValid() ? node.data(Qt::UserRole).toInt() : -1; }
int NodeId(const QStandardItem* node) { return node ? NodeId(node->index()) : -1; }

// Every entry of a tree, an entry before the ones under it.
QList<QStandardItem*> ItemsInOrder(const QStandardItemModel& items) {
    // For a root A with B and C under it, followed by a root D, the list is A, B, C, D. The
    // pointers belong to the item model and are dead after its next clear().
    QList<QStandardItem*> out;
    std::function<void(QStandardItem*)> walk = [&](QStandardItem* parent) {
        for (int r = 0; r < parent->rowCount(); ++r) {
            out << parent->child(r);
            walk(parent->child(r));
        }
    };
    walk(items.invisibleRootItem());
    return out;
}

}  // namespace

// The widgets of one tree. The pointers own nothing: Qt's parent chain from the group box down
// deletes the widgets, and the item model goes with its tree view.
struct TFormAdminInterfacesEdit::Pane {
    QGroupBox* Box = nullptr;
    QToolBar* Bar = nullptr;
    QToolButton* New = nullptr;
    QAction* AddItem = nullptr;
    QAction* AddSeparator = nullptr;
    QAction* AddGroup = nullptr;
    QAction* Delete = nullptr;
    QAction* Down = nullptr;
    QAction* Up = nullptr;
    QAction* Edit = nullptr;
    QTreeView* Tree = nullptr;
    QStandardItemModel* Items = nullptr;
    // Ids of the entries the user closed. Rebuild makes all entries anew and would lose their
    // state without it; an id not in the set, such as that of a new node, is shown open.
    QSet<int> Collapsed;
};

TFormAdminInterfacesEdit::Pane& TFormAdminInterfacesEdit::pane(ItemTreeKind kind) {
    return kind == ItemTreeKind::Menu ? *menu_ : *panel_;
}

const TFormAdminInterfacesEdit::Pane& TFormAdminInterfacesEdit::pane(ItemTreeKind kind) const {
    return kind == ItemTreeKind::Menu ? *menu_ : *panel_;
}

// Both panes are created in the initializer list because BuildPane fills them through pane(),
// which dereferences the pointers.
TFormAdminInterfacesEdit::TFormAdminInterfacesEdit(TDbSession& dm, QWidget* parent)
    : TWorkWindow(QStringLiteral("FormAdminInterfacesEdit"), QStringLiteral("mvqadmininter.htm"), parent),
      dm_(dm),
      menu_(std::make_unique<Pane>()),
      panel_(std::make_unique<Pane>()) {
    // Closing destroys the window, so a window that was never shown and closed has to be deleted
    // by whoever made it, as the factory handler below does.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Lang("Interface"));
    model_.SetTranslate([](const QString& key) { return Lang(key); });

    auto* layout = new QVBoxLayout(this);
    auto* fields = new QFormLayout;
    nameEdit_ = new QLineEdit(this);
    nameEdit_->setObjectName(QStringLiteral("nameEdit"));
    commentEdit_ = new QLineEdit(this);
    commentEdit_->setObjectName(QStringLiteral("commentEdit"));
    commentEdit_->setMinimumWidth(50);
    fields->addRow(Lang("Name"), nameEdit_);
    fields->addRow(Lang("Comment"), commentEdit_);
    layout->addLayout(fields);

    auto* trees = new QHBoxLayout;
    BuildPane(ItemTreeKind::Menu, this);
    BuildPane(ItemTreeKind::Panel, this);
    trees->addWidget(menu_->Box, 1);
    trees->addWidget(panel_->Box, 1);
    layout->addLayout(trees, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    okButton_ = new QPushButton(QStringLiteral("OK"), this);
    okButton_->setObjectName(QStringLiteral("okButton"));
    helpButton_ = new QPushButton(Lang("Help"), this);
    cancelButton_ = new QPushButton(Lang("Cancel"), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    buttons->addWidget(okButton_);
    buttons->addWidget(helpButton_);
    buttons->addWidget(cancelButton_);
    layout->addLayout(buttons);
    SetDefaultButton(okButton_);

    connect(okButton_, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(helpButton_, &QPushButton::clicked, this, [this] { ShowHelpTopic(HelpTopic()); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { CloseWindow(); });
    // textEdited fires for the user's typing and not for setText, so filling the fields in Execute
    // does not mark the OK button.
    connect(nameEdit_, &QLineEdit::textEdited, this, [this] { NameOrCommentEdited(); });
    connect(commentEdit_, &QLineEdit::textEdited, this, [this] { NameOrCommentEdited(); });

    // One property dialog serves both trees; EditClick gives it the node, the name check and the
    // callback anew for each edit.
    props_ = new TFormAdminMenu(dm_, this);
    resize(900, 560);
}

// Defined here and not in the header because unique_ptr<Pane> needs the complete Pane to delete
// it.
TFormAdminInterfacesEdit::~TFormAdminInterfacesEdit() = default;

void TFormAdminInterfacesEdit::BuildPane(ItemTreeKind kind, QWidget* parent) {
    Pane& p = pane(kind);
    const bool menu = kind == ItemTreeKind::Menu;
    p.Box = new QGroupBox(Lang(menu ? "MainMenu" : "Toolbar"), parent);
    p.Box->setObjectName(menu ? QStringLiteral("menuBox") : QStringLiteral("panelBox"));
    auto* box = new QVBoxLayout(p.Box);
    p.Bar = new QToolBar(p.Box);
    p.Bar->setIconSize(QSize(16, 16));
    p.Bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    p.New = new QToolButton(p.Bar);
    p.New->setText(Lang("Add"));
    p.New->setIcon(QIcon(ProgramIcon(0, 16)));
    p.New->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    p.New->setPopupMode(QToolButton::InstantPopup);
    auto* newMenu = new QMenu(p.New);
    p.AddItem = newMenu->addAction(Lang(menu ? "MenuItem" : "ToolButton"));
    p.AddSeparator = newMenu->addAction(Lang(menu ? "Separator" : "Spacer"));
    p.AddGroup = newMenu->addAction(Lang(menu ? "Group" : "Toolbar"));
    p.New->setMenu(newMenu);
    p.Bar->addWidget(p.New);
    p.Delete = p.Bar->addAction(QIcon(ProgramIcon(2, 16)), Lang("Delete"));
    p.Down = p.Bar->addAction(QStringLiteral("▼"));
    p.Up = p.Bar->addAction(QStringLiteral("▲"));
    p.Edit = p.Bar->addAction(QIcon(ProgramIcon(1, 16)), Lang("Edit"));
    box->addWidget(p.Bar);
    p.Tree = new QTreeView(p.Box);
    p.Tree->setObjectName(menu ? QStringLiteral("MainMenu") : QStringLiteral("Toolbar"));
    p.Items = new QStandardItemModel(p.Tree);
    p.Tree->setModel(p.Items);
    p.Tree->setHeaderHidden(true);
    p.Tree->setIconSize(QSize(16, 16));
    p.Tree->setDragDropMode(QAbstractItemView::DragDrop);
    // A drag starts as a move, but eventFilter answers it with a copy action, so the view never
    // takes the dragged rows out by itself.
    p.Tree->setDefaultDropAction(Qt::MoveAction);
    p.Tree->setDragEnabled(true);
    p.Tree->viewport()->setAcceptDrops(true);
    // Drag and drop events arrive at the viewport, focus and key events at the tree itself, so the
    // filter is needed on both.
    p.Tree->viewport()->installEventFilter(this);
    p.Tree->installEventFilter(this);
    box->addWidget(p.Tree, 1);

    connect(p.AddItem, &QAction::triggered, this, [this, kind] { AddTreeItem(kind, NewNodeKind::Item); });
    connect(p.AddSeparator, &QAction::triggered, this, [this, kind] { AddTreeItem(kind, NewNodeKind::Separator); });
    connect(p.AddGroup, &QAction::triggered, this, [this, kind] { AddTreeItem(kind, NewNodeKind::Group); });
    connect(p.Delete, &QAction::triggered, this, [this, kind] { DeleteClick(kind); });
    connect(p.Down, &QAction::triggered, this, [this, kind] { MoveDownClick(kind); });
    connect(p.Up, &QAction::triggered, this, [this, kind] { MoveUpClick(kind); });
    connect(p.Edit, &QAction::triggered, this, [this, kind] { EditClick(kind); });
    // The selection model exists only since setModel above, so this connection has to come after
    // it.
    connect(p.Tree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this, kind](const QModelIndex& index) {
        // Rebuild sets the current entry itself; without this guard, every redraw would count as a
        // selection by the user and could start another rebuild.
        if (rebuilding_) return;
        QStandardItem* current = pane(kind).Items->itemFromIndex(index);
        active_ = kind;
        activeSet_ = true;
        const int id = NodeId(current);
        if (id >= 0) {
            const int added = model_.NodeSelected(kind, id);
            if (added >= 0) {
                // The model gave a drop-down button its first entry, so the tree is drawn again.
                // Rebuild deletes the old entries, which leaves "current" dangling; hence the
                // return right after it.
                Rebuild(kind, id);
                return;
            }
            ShowNode(kind, current);
        }
        UpdateTreeButtons();
    });
    connect(p.Tree, &QTreeView::doubleClicked, this, [this, kind] { EditClick(kind); });
    // Keeps the user's opening and closing of entries for the next Rebuild and redraws the entry,
    // since both its icon and the enabled commands depend on the state. The orphans' mark is
    // remembered too, under -2, though ShowNode leaves it alone.
    const auto expansion = [this, kind](const QModelIndex& node, bool open) {
        if (rebuilding_) return;
        Pane& p = pane(kind);
        if (open) p.Collapsed.remove(NodeId(node));
        else p.Collapsed.insert(NodeId(node));
        ShowNode(kind, p.Items->itemFromIndex(node));
        UpdateTreeButtons();
    };
    connect(p.Tree, &QTreeView::expanded, this, [expansion](const QModelIndex& node) { expansion(node, true); });
    connect(p.Tree, &QTreeView::collapsed, this, [expansion](const QModelIndex& node) { expansion(node, false); });
}

// On a refused Load nothing has been shown yet and the caller still owns the window.
bool TFormAdminInterfacesEdit::Execute(int id, editor::TRecordMode mode) {
    if (!ShowResult(nullptr, model_.Load(dm_, id, mode))) return false;
    nameEdit_->setText(model_.Name);
    commentEdit_->setText(model_.Comment);
    Rebuild(ItemTreeKind::Menu, -1);
    Rebuild(ItemTreeKind::Panel, -1);
    // Set only after both trees are filled, because from here on selecting a node counts its
    // tree's text as changed.
    model_.SetLoaded(true);
    UpdateTreeButtons();
    ShowInMain();
    nameEdit_->setFocus();
    // A stored text whose names the main window cannot use is opened and kept as it is; its names said once.
    const QStringList wrong = model_.OffendingNames();
    if (!wrong.isEmpty())
        ShowError(nullptr, Lang("WrongNameID") + QStringLiteral(":\n") + wrong.join(QStringLiteral(", ")), false);
    return true;
}

// Builds the bare entry with everything under it, by recursion. Text and icon are left to
// ShowNode, which needs the entry to be in the view already to ask whether it is expanded.
QStandardItem* TFormAdminInterfacesEdit::AddNode(ItemTreeKind kind, int id) {
    const designers::TItemTree& tree = model_.Tree(kind);
    auto* node = new QStandardItem;
    node->setData(id, Qt::UserRole);
    node->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled);
    for (int c : tree.Children(id)) node->appendRow(AddNode(kind, c));
    return node;
}

// Draws one entry from the model's present item. The mark and a null entry have negative ids and
// are left as they are.
void TFormAdminInterfacesEdit::ShowNode(ItemTreeKind kind, QStandardItem* node) {
    const int id = NodeId(node);
    if (id < 0) return;
    const designers::TItemTree& tree = model_.Tree(kind);
    node->setText(tree.NodeText(id));
    const int icon = tree.NodeIcon(id, pane(kind).Tree->isExpanded(node->index()));
    // A negative icon number means no picture; the empty QIcon then clears one set earlier.
    node->setIcon(icon >= 0 ? QIcon(ProgramIcon(icon, 16)) : QIcon());
    if (!tree.Item(id).Hint.isEmpty()) node->setToolTip(tree.Item(id).Hint);
}

// Redraws a whole tree from the model and makes selectId current; -1 selects nothing. All
// QStandardItem pointers and indexes taken before the call are invalid after it, so callers carry
// ids across it.
void TFormAdminInterfacesEdit::Rebuild(ItemTreeKind kind, int selectId) {
    Pane& p = pane(kind);
    const designers::TItemTree& tree = model_.Tree(kind);
    // Mutes the selection and expansion handlers while setExpanded and setCurrentIndex below send
    // their signals; otherwise drawing would be taken for actions of the user.
    rebuilding_ = true;
    p.Items->clear();
    for (int r : tree.Roots()) p.Items->appendRow(AddNode(kind, r));
    if (!tree.Orphans().empty()) {
        // Items whose parent no item of the tree bears: shown apart, written back as they were.
        auto* mark = new QStandardItem(QStringLiteral("Без родителя"));
        mark->setData(kOrphansMark, Qt::UserRole);
        // Enabled only: the mark can be opened and closed, but not selected, dragged or dropped
        // upon.
        mark->setFlags(Qt::ItemIsEnabled);
        mark->setForeground(palette().brush(QPalette::Disabled, QPalette::Text));
        QFont f = mark->font();
        f.setItalic(true);
        mark->setFont(f);
        for (int o : tree.Orphans()) mark->appendRow(AddNode(kind, o));
        p.Items->appendRow(mark);
    }
    QStandardItem* select = nullptr;
    for (QStandardItem* node : ItemsInOrder(*p.Items)) {
        const int id = NodeId(node);
        // The state is set before ShowNode because the icon is chosen by it. Parents come before
        // their children in this list.
        p.Tree->setExpanded(node->index(), !p.Collapsed.contains(id));
        ShowNode(kind, node);
        if (id == selectId && id >= 0) select = node;
    }
    if (select) {
        p.Tree->setCurrentIndex(select->index());
        p.Tree->scrollTo(select->index());
    }
    rebuilding_ = false;
    // Called by hand, since the handler that normally does it was muted when the current entry was
    // set.
    UpdateTreeButtons();
}

QStandardItem* TFormAdminInterfacesEdit::FindNode(ItemTreeKind kind, int id) const {
    for (QStandardItem* node : ItemsInOrder(*pane(kind).Items))
        if (NodeId(node) == id) return node;
    return nullptr;
}

void TFormAdminInterfacesEdit::SelectNode(ItemTreeKind kind, int id) {
    pane(kind).Tree->setFocus();
    active_ = kind;
    activeSet_ = true;
    if (QStandardItem* node = FindNode(kind, id)) pane(kind).Tree->setCurrentIndex(node->index());
    UpdateTreeButtons();
}

// Gives -1 for no entry, for the orphans' mark (-2) and for an id the model's tree no longer
// holds, so callers need to test only for a negative value.
int TFormAdminInterfacesEdit::SelectedNode(ItemTreeKind kind) const {
    const int id = NodeId(pane(kind).Tree->currentIndex());
    return id >= 0 && model_.Tree(kind).Contains(id) ? id : -1;
}

QString TFormAdminInterfacesEdit::NameText() const { return nameEdit_->text(); }
// setText sends no textEdited, so the OK button does not turn bold here as it does when a user
// types.
void TFormAdminInterfacesEdit::TypeName(const QString& name) { nameEdit_->setText(name); }
void TFormAdminInterfacesEdit::TypeComment(const QString& comment) { commentEdit_->setText(comment); }

QStringList TFormAdminInterfacesEdit::TopTexts(ItemTreeKind kind) const {
    QStringList texts;
    const QStandardItemModel& items = Items(kind);
    for (int i = 0; i < items.rowCount(); ++i) texts << items.item(i)->text();
    return texts;
}

QStringList TFormAdminInterfacesEdit::ChildTexts(ItemTreeKind kind, int topRow) const {
    QStringList texts;
    const QStandardItem* top = Items(kind).item(topRow);
    for (int i = 0; top && i < top->rowCount(); ++i) texts << top->child(i)->text();
    return texts;
}

const QStandardItemModel& TFormAdminInterfacesEdit::Items(ItemTreeKind kind) const { return *pane(kind).Items; }

// Goes through the view's own signals, so the state is also remembered in Collapsed and the
// commands are updated.
void TFormAdminInterfacesEdit::ExpandSelected(ItemTreeKind kind, bool expanded) {
    QTreeView* tree = pane(kind).Tree;
    if (tree->currentIndex().isValid()) tree->setExpanded(tree->currentIndex(), expanded);
}

bool TFormAdminInterfacesEdit::ToolbarEnabled(ItemTreeKind kind) const { return pane(kind).Bar->isEnabled(); }

// Reads the actions themselves, not the model. A disabled toolbar does not show in the result;
// ToolbarEnabled tells that.
designers::TTreeButtons TFormAdminInterfacesEdit::ButtonsShown(ItemTreeKind kind) const {
    const Pane& p = pane(kind);
    designers::TTreeButtons b;
    b.AddItem = p.AddItem->isEnabled();
    b.AddSeparator = p.AddSeparator->isEnabled();
    b.AddGroup = p.AddGroup->isEnabled();
    b.Delete = p.Delete->isEnabled();
    b.Down = p.Down->isEnabled();
    b.Up = p.Up->isEnabled();
    b.Edit = p.Edit->isEnabled();
    return b;
}

// Brings both toolbars in line with the model after a change of focus, selection, expansion or
// content. It has to run after each of these, because the key handling in eventFilter trusts the
// enabled state it sets.
void TFormAdminInterfacesEdit::UpdateTreeButtons() {
    for (ItemTreeKind kind : {ItemTreeKind::Menu, ItemTreeKind::Panel}) {
        Pane& p = pane(kind);
        // A tree's toolbar acts for the tree worked in last.
        p.Bar->setEnabled(!activeSet_ || active_ == kind);
        // The tree worked in shows its title in the selection colour.
        const QString look = activeSet_ && active_ == kind
                                 ? QStringLiteral("QGroupBox::title { color: palette(highlight); }")
                                 : QString();
        // Setting a style sheet makes Qt style the box and its children again even when the text
        // is the same, so it is set only when it differs.
        if (p.Box->styleSheet() != look) p.Box->setStyleSheet(look);
        const QModelIndex node = p.Tree->currentIndex();
        const designers::TTreeButtons b = model_.TreeButtons(kind, SelectedNode(kind), node.isValid() && p.Tree->isExpanded(node));
        p.Delete->setEnabled(b.Delete);
        p.Edit->setEnabled(b.Edit);
        p.Up->setEnabled(b.Up);
        p.Down->setEnabled(b.Down);
        p.AddItem->setEnabled(b.AddItem);
        p.AddSeparator->setEnabled(b.AddSeparator);
        p.AddGroup->setEnabled(b.AddGroup);
    }
}

void TFormAdminInterfacesEdit::NodeChanged(ItemTreeKind kind) { model_.MarkChanged(kind); }

bool TFormAdminInterfacesEdit::AddTreeItem(ItemTreeKind kind, NewNodeKind what) {
    designers::TItemTree& tree = model_.Tree(kind);
    // The new node's place follows from the selected one; a negative id means the tree took no
    // node, and nothing is marked or redrawn.
    const int id = tree.Add(what, SelectedNode(kind));
    if (id < 0) return false;
    NodeChanged(kind);
    Rebuild(kind, id);
    return true;
}

bool TFormAdminInterfacesEdit::DeleteClick(ItemTreeKind kind) {
    designers::TItemTree& tree = model_.Tree(kind);
    const int id = SelectedNode(kind);
    if (id < 0) return false;
    if (!AskYesNo(pane(kind).Tree, model_.DeleteQuestion(kind, id))) return false;
    // The node to select next is found before Remove, while the deleted one still has neighbours.
    // Among siblings 4, 7, 9, deleting 7 selects 9 and deleting 9 selects 7; an only child hands
    // the selection to its parent.
    int next = tree.NextSibling(id);
    if (next < 0) next = tree.PreviousSibling(id);
    if (next < 0) next = tree.Parent(id);
    tree.Remove(id);
    NodeChanged(kind);
    Rebuild(kind, next);
    return true;
}

bool TFormAdminInterfacesEdit::MoveUpClick(ItemTreeKind kind) {
    const int id = SelectedNode(kind);
    if (id < 0 || !model_.Tree(kind).MoveUp(id)) return false;
    NodeChanged(kind);
    Rebuild(kind, id);
    return true;
}

bool TFormAdminInterfacesEdit::MoveDownClick(ItemTreeKind kind) {
    const int id = SelectedNode(kind);
    if (id < 0 || !model_.Tree(kind).MoveDown(id)) return false;
    NodeChanged(kind);
    Rebuild(kind, id);
    return true;
}

bool TFormAdminInterfacesEdit::DropNode(ItemTreeKind from, int id, ItemTreeKind to, int target) {
    if (from != to) return false;  // the two trees hold different kinds of items
    // The model decides whether the move is allowed; a refused one leaves the tree unmarked and
    // the view untouched.
    if (!model_.Tree(to).MoveBefore(id, target)) return false;
    NodeChanged(to);
    Rebuild(to, id);
    return true;
}

// Opens the property dialog for the selected node. True means the dialog was called, not that the
// item was changed; changes arrive through the callback.
bool TFormAdminInterfacesEdit::EditClick(ItemTreeKind kind) {
    designers::TItemTree& tree = model_.Tree(kind);
    const int id = SelectedNode(kind);
    if (id < 0) return false;
    // The check looks the tree up at each call and is given the node's own id along with the name.
    // It is set before Execute so that the dialog never runs with the check of the node edited
    // before.
    props_->Model().CheckName = [this, kind, id](const QString& name) {
        return designers::CheckItemName(model_.Tree(kind), id, name);
    };
    const bool separator = tree.IsSeparator(id);
    const bool children = kind == ItemTreeKind::Menu && tree.HasChildren(id);
    props_->Execute(tree.Item(id), kind, separator, children, [this, kind, id](const TMyInterface& item) {
        designers::TItemTree& t = model_.Tree(kind);
        // The node is looked up again by id, because it may have been deleted before the dialog
        // hands its item back.
        if (!t.Contains(id)) return;
        t.Item(id) = item;
        NodeChanged(kind);
        // The edit may have made the node a drop-down button without entries; this gives it one,
        // and has to come before Rebuild so that the new entry is drawn.
        model_.NodeSelected(kind, id);
        Rebuild(kind, id);
    });
    return true;
}

// The bold OK button is only a sign for the user; whether there is something to save is decided by
// the model's HasChanges.
void TFormAdminInterfacesEdit::NameOrCommentEdited() {
    QFont f = okButton_->font();
    f.setBold(true);
    okButton_->setFont(f);
}

bool TFormAdminInterfacesEdit::OkClick() {
    model_.Name = nameEdit_->text();
    model_.Comment = commentEdit_->text();
    if (!ShowResult(nullptr, model_.Save(dm_))) return false;  // the window stays with everything entered
    nameEdit_->setFocus();
    // The model now counts as saved, so closeEvent closes without its question.
    CloseWindow();
    return true;
}

// Handles the focus, the keys and the drags of both trees. Returning true keeps an event from the
// view; a FocusIn goes on to the base class because the tree still needs it.
bool TFormAdminInterfacesEdit::eventFilter(QObject* watched, QEvent* event) {
    for (ItemTreeKind kind : {ItemTreeKind::Menu, ItemTreeKind::Panel}) {
        Pane& p = pane(kind);
        if (!p.Tree) continue;  // still being built
        if (watched == p.Tree && event->type() == QEvent::FocusIn) {
            active_ = kind;
            activeSet_ = true;
            UpdateTreeButtons();
        }
        if (watched == p.Tree && event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
                if (p.Edit->isEnabled()) EditClick(kind);
                // The key is consumed even when the command is disabled, so it does not travel on
                // and set off something else in the window.
                return true;
            }
            if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
                if (p.Delete->isEnabled()) DeleteClick(kind);
                return true;
            }
        }
        if (watched == p.Tree->viewport() &&
            (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove || event->type() == QEvent::Drop)) {
            // The cast fits all three events, as Qt derives the drag enter and drag move events
            // from QDropEvent.
            auto* drop = static_cast<QDropEvent*>(event);
            const ItemTreeKind from =
                drop->source() == menu_->Tree ? ItemTreeKind::Menu : ItemTreeKind::Panel;
            // For a source outside this window "from" falls to Panel, so it means something only
            // together with this test.
            const bool ours = drop->source() == menu_->Tree || drop->source() == panel_->Tree;
            if (!ours || from != kind) {
                drop->ignore();  // nothing comes from the other tree or from outside
                return true;
            }
            if (event->type() != QEvent::Drop) {
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
                return true;
            }
            // The dragged node is taken from the selection, not from the drag's data, since
            // pressing the mouse on an entry makes it current.
            const int id = SelectedNode(kind);
            const int target = NodeId(p.Tree->indexAt(drop->position().toPoint()));
            // A drop on empty space gives -1 and one on the orphans' mark -2; neither moves
            // anything.
            if (id >= 0 && target >= 0) DropNode(from, id, kind, target);
            // The tree is rebuilt from the model; the view must not move or remove anything itself.
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            return true;
        }
    }
    return TWorkWindow::eventFilter(watched, event);
}

void TFormAdminInterfacesEdit::closeEvent(QCloseEvent* event) {
    // Copied first, because HasChanges compares the model's name and comment with the loaded ones,
    // and Save writes them.
    model_.Name = nameEdit_->text();
    model_.Comment = commentEdit_->text();
    // An untouched set closes without the question.
    if (!model_.Saved() && !closing_ && model_.HasChanges()) {
        if (AskYesNo(this, model_.CloseQuestion())) {
            if (!ShowResult(nullptr, model_.Save(dm_))) {
                // A failed save keeps the window open with its contents; closing_ is still false,
                // so the next attempt to close asks again. Answering No goes on and drops the
                // changes.
                event->ignore();
                return;
            }
        }
    }
    // Keeps a second close event from asking again.
    closing_ = true;
    props_->hide();
    TWorkWindow::closeEvent(event);
}

// ================================================================================================= registration

namespace designers {

namespace {

// Levels up to 1 pass; level 2 and above get the message and are refused.
bool Administrator(TDbSession& dm) {
    if (AuthorLevel(dm) <= 1) return true;
    ShowError(nullptr, Lang(QStringLiteral("NoAuthority")));
    return false;
}

}  // namespace

// The handler keeps a reference to the session, so the session has to outlive the factory's use of
// it.
void RegisterMenuSetWindows(WindowFactory& factory, TDbSession& dm) {
    factory.Register(QLatin1String(winname::kMenuSetDesigner), [&dm](const QVariantMap& args) {
        const auto mode = editor::ModeOfCall(editor::TModeReader::Editor, args, QStringLiteral("e"));
        // The mode is checked first, so a call with an unusable mode ends without a read of the
        // user's level or a message about it.
        if (!mode || !Administrator(dm)) return false;
        auto* window = new TFormAdminInterfacesEdit(dm);
        // An Id missing from the arguments reads as 0, for which Load reads no row.
        if (window->Execute(args.value(QStringLiteral("Id")).toInt(), *mode))
            return true;
        // The window was never shown, so no close event will delete it; after a successful Execute
        // it deletes itself on closing.
        delete window;
        return false;
    });
    RegisterOpenCommand(factory, dm, QLatin1String(winname::kOpenMenuSets), MenuSetOpenSource());
}

}  // namespace designers
