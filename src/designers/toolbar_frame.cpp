/*
 * Shows a toolbar tree in a Qt tree view and turns clicks, menu choices and drops into calls on
 * that tree. The TToolbarTree passed to InitFrame holds the structure and decides what is allowed,
 * while the view's items are a copy that carries node ids. After a structural change Rebuild
 * throws the copy away, builds it again and selects a node by id, and Changed is emitted. A change
 * of the current row runs SelectionChanged, which may itself alter the tree, then sets the tools
 * and emits NodeSelected. InitFrame must come first: until then the handlers find no tree and do
 * nothing.
 */
#include "designers/toolbar_frame.h"

#include "common/captions.h"
#include "common/messages.h"
#include "common/text_helpers.h"
#include "shell/program_icons.h"

#include <QDropEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QHBoxLayout>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using designers::TToolbarTree;

namespace {

constexpr int kNodeRole = Qt::UserRole + 1;
// Negative like the "no node" value -1, so the checks for ids of 0 and above exclude the holder
// too, yet distinct from it so that Rebuild can recognise the row.
constexpr int kOrphanHolder = -2;  // the node "Без родителя"

QString Cap(const QString& caption, const char* fallback) {
    return caption.isEmpty() ? QString::fromUtf8(fallback) : caption;
}

}  // namespace

TFrameInterface::TFrameInterface(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FrameInterface"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(1);
    const auto tool = [&](const QString& name, const QString& text, int icon) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(text);
        b->setIcon(QIcon(ProgramIcon(icon, 16)));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        b->setIconSize(QSize(16, 16));
        bar->addWidget(b);
        return b;
    };
    NewButton = tool(QStringLiteral("newButton"), Cap(CapNew, "New"), 0);
    newMenu_ = new QMenu(NewButton);
    AddButtonAction = newMenu_->addAction(QStringLiteral("Tool button"));
    AddSpacerAction = newMenu_->addAction(QStringLiteral("Spacer"));
    AddToolbarAction = newMenu_->addAction(QStringLiteral("Toolbar"));
    NewButton->setMenu(newMenu_);
    NewButton->setPopupMode(QToolButton::InstantPopup);
    DeleteButton = tool(QStringLiteral("deleteButton"), Cap(CapDelete, "Delete"), 2);
    // The icon passed here does not show: a tool button with an arrow type draws the arrow
    // instead.
    UpButton = tool(QStringLiteral("upButton"), QString(), 0);
    UpButton->setArrowType(Qt::UpArrow);
    UpButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    DownButton = tool(QStringLiteral("downButton"), QString(), 0);
    DownButton->setArrowType(Qt::DownArrow);
    DownButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    EditButton = tool(QStringLiteral("editButton"), Cap(CapEdit, "Edit"), 1);
    bar->addStretch(1);
    layout->addLayout(bar);

    view_ = new QTreeView(this);
    view_->setObjectName(QStringLiteral("buttonTree"));
    view_->setModel(&items_);
    view_->setHeaderHidden(true);
    view_->setIconSize(QSize(16, 16));
    view_->setDragEnabled(true);
    view_->setAcceptDrops(true);
    view_->setDropIndicatorShown(true);
    view_->setDragDropMode(QAbstractItemView::InternalMove);
    // Drops arrive at the viewport but key events at the view itself, so eventFilter has to watch
    // both.
    view_->viewport()->installEventFilter(this);
    view_->installEventFilter(this);
    layout->addWidget(view_, 1);

    connect(AddButtonAction, &QAction::triggered, this, [this] { AddNode(TToolbarTree::AddKind::Button); });
    connect(AddSpacerAction, &QAction::triggered, this, [this] { AddNode(TToolbarTree::AddKind::Spacer); });
    connect(AddToolbarAction, &QAction::triggered, this, [this] { AddNode(TToolbarTree::AddKind::Toolbar); });
    connect(DeleteButton, &QToolButton::clicked, this, [this] { DeleteSelected(); });
    connect(UpButton, &QToolButton::clicked, this, [this] { MoveSelected(true); });
    connect(DownButton, &QToolButton::clicked, this, [this] { MoveSelected(false); });
    connect(EditButton, &QToolButton::clicked, this, [this] { EditSelected(); });
    // The selection model exists only once setModel has run. Rebuild clears items_ rather than
    // replacing it, so this connection stays valid.
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { SelectionChanged(); });
    connect(view_, &QTreeView::doubleClicked, this, [this] {
        if (EditButton->isEnabled()) EditSelected();
    });
    // Stores the user's opening or closing of a row in the tree, so that the next Rebuild restores
    // it. The holder of the orphans is no tree node, so its state is not kept.
    const auto expansion = [this](const QModelIndex& index, bool open) {
        QStandardItem* item = items_.itemFromIndex(index);
        if (!tree_ || rebuilding_ || !item) return;
        const int node = item->data(kNodeRole).toInt();
        if (tree_->Contains(node)) {
            tree_->SetExpanded(node, open);
            FillItem(item, node);
        }
        UpdateTools();
    };
    connect(view_, &QTreeView::expanded, this, [expansion](const QModelIndex& i) { expansion(i, true); });
    connect(view_, &QTreeView::collapsed, this, [expansion](const QModelIndex& i) { expansion(i, false); });
}

bool TFrameInterface::EditEnabled() const { return EditButton->isEnabled(); }

bool TFrameInterface::DeleteEnabled() const { return DeleteButton->isEnabled(); }

// Keeps only a pointer: the caller owns the tree and must keep it alive while the frame uses it.
// Nothing is selected afterwards.
void TFrameInterface::InitFrame(const QString& kind, TToolbarTree& tree) {
    kind_ = LowerText(kind);
    if (kind_ == u"panellist") kind_ = QStringLiteral("panel");
    tree_ = &tree;
    Rebuild(-1);
}

// Sets text, icon and id only. Child rows and the grey colour of an orphan stay as they are, so a
// changed structure needs Rebuild instead.
void TFrameInterface::FillItem(QStandardItem* item, int node) {
    item->setText(tree_->Text(node));
    const int icon = tree_->Icon(node);
    item->setIcon(icon >= 0 ? QIcon(ProgramIcon(icon, 16)) : QIcon());
    item->setData(node, kNodeRole);
}

QStandardItem* TFrameInterface::NewItem(int node) {
    auto* item = new QStandardItem;
    // Nodes are picked and dragged, never edited in place.
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled |
                   Qt::ItemIsDropEnabled);
    FillItem(item, node);
    return item;
}

void TFrameInterface::AddChildren(QStandardItem* parent, int node) {
    for (int c : tree_->Children(node)) {
        QStandardItem* item = NewItem(c);
        parent->appendRow(item);
        AddChildren(item, c);
    }
}

// Deletes every item, so no QStandardItem pointer or model index may be held across this call;
// callers keep node ids. If select has no row, the selection ends up empty.
void TFrameInterface::Rebuild(int select) {
    // While this is set, signals caused by clearing and expanding are ignored; otherwise
    // half-built rows would reach SelectionChanged and the stored open states.
    rebuilding_ = true;
    items_.clear();
    for (int id : tree_->TopLevel()) {
        QStandardItem* item = NewItem(id);
        items_.appendRow(item);
        AddChildren(item, id);
    }
    if (!tree_->Orphans().empty()) {
        auto* holder = new QStandardItem(QIcon(ProgramIcon(designers::kIconGroup, 16)), QStringLiteral("Без родителя"));
        holder->setData(kOrphanHolder, kNodeRole);
        holder->setForeground(palette().brush(QPalette::Disabled, QPalette::Text));
        // Enabled only: the holder can be opened, but it can be neither selected, dragged nor
        // dropped on.
        holder->setFlags(Qt::ItemIsEnabled);
        items_.appendRow(holder);
        for (int id : tree_->Orphans()) {
            QStandardItem* item = NewItem(id);
            item->setForeground(palette().brush(QPalette::Disabled, QPalette::Text));
            holder->appendRow(item);
            AddChildren(item, id);
        }
    }
    // Each node opens as the tree keeps it; the holder of the orphans is open, the orphans themselves closed.
    std::function<void(const QModelIndex&)> expand = [&](const QModelIndex& parent) {
        // The root index has no id and reads as 0, so it does not count as the holder. Only the
        // orphans directly below the holder are forced closed; their descendants follow the stored
        // state.
        const bool orphans = parent.data(kNodeRole).toInt() == kOrphanHolder;
        for (int r = 0; r < items_.rowCount(parent); ++r) {
            const QModelIndex index = items_.index(r, 0, parent);
            const int node = index.data(kNodeRole).toInt();
            view_->setExpanded(index, node == kOrphanHolder || (!orphans && tree_->Expanded(node)));
            expand(index);
        }
    };
    expand({});
    // Cleared before the current row is set, so that SelectionChanged runs for the new selection
    // and NodeSelected goes out from within Rebuild.
    rebuilding_ = false;
    if (QStandardItem* item = ItemOf(select)) view_->setCurrentIndex(item->index());
    else view_->setCurrentIndex({});
    // Needed when nothing is selected: the current index then does not change and no signal would
    // update the tools.
    UpdateTools();
}

QStandardItem* TFrameInterface::ItemOf(int node) const {
    // An empty model has no first index from which the search could start.
    if (node < 0 || items_.rowCount() == 0) return nullptr;
    const QModelIndexList found =
        items_.match(items_.index(0, 0), kNodeRole, node, 1, Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchWrap);
    return found.isEmpty() ? nullptr : items_.itemFromIndex(found.first());
}

int TFrameInterface::Selected() const {
    const QModelIndex current = view_->currentIndex();
    if (!current.isValid()) return -1;
    const int node = current.data(kNodeRole).toInt();
    return node >= 0 ? node : -1;
}

// An unknown node leaves the selection as it was, whereas Rebuild clears it.
void TFrameInterface::Select(int node) {
    if (QStandardItem* item = ItemOf(node)) view_->setCurrentIndex(item->index());
}

void TFrameInterface::RefreshNode(int node) {
    if (QStandardItem* item = ItemOf(node)) FillItem(item, node);
    UpdateTools();
}

QString TFrameInterface::TreeToText() const { return tree_ ? tree_->TreeToText() : QString(); }

void TFrameInterface::SelectionChanged() {
    if (rebuilding_ || !tree_) return;
    const int node = Selected();
    if (node >= 0) {
        // A drop-down button shows at least one entry.
        const int entry = tree_->CompleteDropDown(node);
        // An entry was added, so the rows are out of date. Rebuild selects the node again and so
        // enters this method a second time; that inner call ends normally once CompleteDropDown
        // has nothing to add.
        if (entry >= 0) {
            Rebuild(node);
            emit Changed();
            emit NodeSelected(node);
            return;
        }
        RefreshNode(node);
    }
    UpdateTools();
    emit NodeSelected(node);
}

void TFrameInterface::UpdateTools() {
    if (!tree_) return;
    const int node = Selected();
    const TToolbarTree::Tools t = tree_->ToolsFor(node);
    EditButton->setEnabled(t.Edit);
    DeleteButton->setEnabled(t.Delete);
    UpButton->setEnabled(t.Up);
    DownButton->setEnabled(t.Down);
    AddButtonAction->setEnabled(t.AddButton);
    AddSpacerAction->setEnabled(t.AddSpacer);
    AddToolbarAction->setEnabled(t.AddToolbar);
}

void TFrameInterface::AddNode(TToolbarTree::AddKind kind) {
    if (!tree_) return;
    // The selected node, or -1, tells the tree where to add; a negative result means nothing was
    // added.
    const int id = tree_->Add(kind, Selected());
    if (id < 0) return;
    Rebuild(id);
    emit Changed();
    emit NodeSelected(id);
}

void TFrameInterface::DeleteSelected() {
    const int node = Selected();
    if (!tree_ || node < 0 || !tree_->ToolsFor(node).Delete) return;
    if (!AskYesNo(nullptr, tree_->DeleteQuestion(node))) return;
    // The neighbour is looked up before Remove, while the node still has its links. With buttons
    // A, B, C under a toolbar, deleting B selects C, deleting C selects B, and deleting an only
    // button selects the toolbar.
    const auto& tree = tree_->Items();
    int next = tree.NextSibling(node);
    if (next < 0) next = tree.PreviousSibling(node);
    if (next < 0) next = tree.Parent(node);
    tree_->Remove(node);
    Rebuild(next);
    emit Changed();
    // Reports what the view really selected, which is -1 if next has no row.
    emit NodeSelected(Selected());
}

void TFrameInterface::MoveSelected(bool up) {
    const int node = Selected();
    if (!tree_ || node < 0) return;
    // A refused move returns false, and then neither the view is rebuilt nor Changed emitted.
    if (!(up ? tree_->MoveUp(node) : tree_->MoveDown(node))) return;
    Rebuild(node);
    emit Changed();
}

void TFrameInterface::EditSelected() {
    const int node = Selected();
    if (!tree_ || node < 0 || !tree_->ToolsFor(node).Edit) return;
    if (EditItem) EditItem(node);
    // Looks the row up by id again, so it still works if EditItem caused a rebuild.
    RefreshNode(node);
}

void TFrameInterface::DropOn(int node, int target) {
    if (!tree_ || !tree_->MoveBefore(node, target)) return;
    Rebuild(node);
    emit Changed();
}

bool TFrameInterface::eventFilter(QObject* watched, QEvent* event) {
    if (tree_ && watched == view_->viewport() && event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QModelIndex target = view_->indexAt(drop->position().toPoint());
        // The dragged node is taken to be the current one; the drop's own data is not read.
        const int node = Selected();
        // The tree moves nothing itself: the model decides, the view is built again.
        drop->setDropAction(Qt::IgnoreAction);
        drop->accept();
        if (target.isValid() && node >= 0) {
            const int to = target.data(kNodeRole).toInt();
            // Queued because DropOn rebuilds the model, which must not happen while the view is
            // still handling the drop. A drop on empty space or on the holder does nothing.
            if (to >= 0) QMetaObject::invokeMethod(this, [this, node, to] { DropOn(node, to); }, Qt::QueuedConnection);
        }
        // Keeps the event from the view, whose own handling would move the rows without the tree
        // knowing.
        return true;
    }
    if (tree_ && watched == view_ && event->type() == QEvent::KeyRelease) UpdateTools();
    return QWidget::eventFilter(watched, event);
}
