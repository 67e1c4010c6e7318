/*
 * Serves a lazily read tree to Qt's views from heap nodes that own their children, so an index can
 * carry the bare node pointer and the id hash can share it. A view asks hasChildren and
 * canFetchMore, then fetchMore runs the loader once for that node and announces the new rows. A
 * check change runs down through the read nodes and then up through the parents. Replacing or
 * clearing the root frees the whole tree, so the hash is emptied with it inside a model reset.
 */
#include "common/folder_tree_model.h"

#include <deque>

TFolderTreeModel::TFolderTreeModel(Loader loader, QObject* parent) : QAbstractItemModel(parent), loader_(std::move(loader)) {}

TFolderTreeModel::~TFolderTreeModel() = default;

void TFolderTreeModel::SetRoot(const QString& caption, qint64 id, const QVariant& look) {
    // The reset makes views and persistent indexes let go of the old nodes. The hash is emptied
    // first, as its pointers dangle once root_ is replaced.
    beginResetModel();
    byId_.clear();
    root_ = std::make_unique<TNode>();
    root_->Id = id;
    root_->Text = caption;
    root_->Look = look;
    // Assumed until the loader is asked, so that the root can be expanded; Load takes it back if
    // the level is empty.
    root_->HasChildren = true;
    Register(root_.get());
    endResetModel();
}

void TFolderTreeModel::Clear() {
    beginResetModel();
    byId_.clear();
    root_.reset();
    endResetModel();
}

void TFolderTreeModel::Register(TNode* node) {
    // The first node read with an id keeps it, as a walk in tree order would find it.
    if (!byId_.contains(node->Id)) byId_.insert(node->Id, node);
}

void TFolderTreeModel::SetLook(const QModelIndex& index, const QVariant& look) {
    if (TNode* node = NodeOf(index)) {
        node->Look = look;
        emit dataChanged(index, index, {Qt::DecorationRole});
    }
}

void TFolderTreeModel::SetLookOfAll(const QVariant& look) {
    for (const QModelIndex& index : NodesInOrder()) SetLook(index, look);
}

void TFolderTreeModel::SetLookOfFolders(const QVariant& look) {
    for (const QModelIndex& index : NodesInOrder())
        if (IsFolder(index)) SetLook(index, look);
}

QModelIndex TFolderTreeModel::Root() const { return IndexOf(root_.get()); }

qint64 TFolderTreeModel::IdOf(const QModelIndex& index) const {
    const TNode* node = NodeOf(index);
    return node ? node->Id : 0;
}

QString TFolderTreeModel::TextOf(const QModelIndex& index) const {
    const TNode* node = NodeOf(index);
    return node ? node->Text : QString();
}

bool TFolderTreeModel::IsFolder(const QModelIndex& index) const {
    const TNode* node = NodeOf(index);
    return node && node->Folder;
}

bool TFolderTreeModel::IsLoaded(const QModelIndex& index) const {
    const TNode* node = NodeOf(index);
    return node && node->Loaded;
}

QModelIndex TFolderTreeModel::Find(qint64 id) const { return IndexOf(byId_.value(id, nullptr)); }

QModelIndex TFolderTreeModel::FindText(const QString& text) const {
    for (const QModelIndex& index : NodesInOrder())
        if (NodeOf(index)->Text == text) return index;
    return {};
}

QList<QModelIndex> TFolderTreeModel::NodesInOrder() const {
    QList<QModelIndex> out;
    // A std::function can call itself by name. A root with children A (holding A1) and B comes out
    // as root, A, A1, B.
    std::function<void(const TNode*)> walk = [&](const TNode* node) {
        out << IndexOf(node);
        for (const auto& child : node->Children) walk(child.get());
    };
    if (root_) walk(root_.get());
    return out;
}

QStringList TFolderTreeModel::TextsInOrder() const {
    QStringList texts;
    for (const QModelIndex& index : NodesInOrder()) texts << NodeOf(index)->Text;
    return texts;
}

QStringList TFolderTreeModel::ChildTexts(const QModelIndex& index) const {
    QStringList texts;
    if (const TNode* node = NodeOf(index))
        for (const auto& child : node->Children) texts << child->Text;
    return texts;
}

void TFolderTreeModel::Load(const QModelIndex& index) {
    TNode* node = NodeOf(index);
    // A second call for the same node ends here, so its rows are inserted once and the range below
    // starts from an empty child list.
    if (!node || node->Loaded || !node->HasChildren) return;
    node->Loaded = true;  // read once, also when the read fails
    const QList<TFolder> folders = loader_ ? loader_(node->Id) : QList<TFolder>();
    if (folders.isEmpty()) {
        // The level proved empty: the node loses its expand mark.
        node->HasChildren = false;
        emit dataChanged(index, index);
        return;
    }
    // Nodes read under an unchecked node start unchecked like it; the others start checked.
    const Qt::CheckState start = node->Check == Qt::Unchecked ? Qt::Unchecked : Qt::Checked;
    // Qt wants the range announced before the rows exist, both ends included: three folders
    // announce rows 0 to 2. An empty list would give 0 to -1, so it has to leave above.
    beginInsertRows(index, 0, int(folders.size()) - 1);
    for (const TFolder& f : folders) {
        auto child = std::make_unique<TNode>();
        child->Id = f.Id;
        child->Text = f.Name;
        child->Folder = f.Folder;
        child->Look = f.Look.isValid() || !f.Folder ? f.Look : folderLook_;
        child->HasChildren = f.HasChildren;
        child->Check = start;
        child->Row = int(node->Children.size());
        child->Parent = node;
        Register(child.get());
        // The vector may move its entries as it grows, but each node stays where it is, so the
        // pointers in the hash and in indexes hold.
        node->Children.push_back(std::move(child));
    }
    endInsertRows();
}

void TFolderTreeModel::LoadAll() {
    // Level by level: the nodes a read adds join the end of the queue.
    std::deque<TNode*> pending;
    if (root_) pending.push_back(root_.get());
    while (!pending.empty()) {
        TNode* node = pending.front();
        pending.pop_front();
        // Does nothing for a node already read, but its children are queued all the same, so a
        // partly read tree is completed.
        Load(IndexOf(node));
        for (const auto& child : node->Children) pending.push_back(child.get());
    }
}

Qt::CheckState TFolderTreeModel::CheckState(const QModelIndex& index) const {
    const TNode* node = NodeOf(index);
    return node ? node->Check : Qt::Unchecked;
}

void TFolderTreeModel::CheckChildren(TNode* node, Qt::CheckState state) {
    // Leaves end the recursion here, before front() and back() would be taken from an empty list.
    if (node->Children.empty()) return;
    for (const auto& child : node->Children) {
        child->Check = state;
        CheckChildren(child.get(), state);
    }
    emit dataChanged(IndexOf(node->Children.front().get()), IndexOf(node->Children.back().get()), {Qt::CheckStateRole});
}

// Needs at least one child, which holds for a node reached through its child's Parent. Checked,
// Checked, Unchecked gives partly checked; so does any level holding a partly checked child.
Qt::CheckState TFolderTreeModel::StateOfChildren(const TNode* node) {
    const Qt::CheckState first = node->Children.front()->Check;
    for (const auto& child : node->Children)
        if (child->Check != first) return Qt::PartiallyChecked;
    return first;
}

void TFolderTreeModel::SetCheckState(const QModelIndex& index, Qt::CheckState state) {
    TNode* node = NodeOf(index);
    if (!node || state == Qt::PartiallyChecked) return;
    node->Check = state;
    CheckChildren(node, state);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    // The nodes above follow their children, up to the first that does not change.
    for (TNode* up = node->Parent; up; up = up->Parent) {
        const Qt::CheckState s = StateOfChildren(up);
        // A node's state follows from its direct children alone, so an unchanged one leaves
        // everything above it as it is. Unchecking the second of three children under a partly
        // checked folder stops at that folder.
        if (s == up->Check) break;
        up->Check = s;
        const QModelIndex i = IndexOf(up);
        emit dataChanged(i, i, {Qt::CheckStateRole});
    }
}

QModelIndex TFolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    // The invalid index stands for the invisible parent of the root, which has the single row 0.
    if (!parent.isValid()) return row == 0 && root_ ? createIndex(0, 0, root_.get()) : QModelIndex();
    const TNode* node = NodeOf(parent);
    if (!node || row >= int(node->Children.size())) return {};
    return createIndex(row, 0, node->Children[std::size_t(row)].get());
}

QModelIndex TFolderTreeModel::parent(const QModelIndex& child) const {
    const TNode* node = NodeOf(child);
    return node && node->Parent ? IndexOf(node->Parent) : QModelIndex();
}

int TFolderTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return root_ ? 1 : 0;
    const TNode* node = NodeOf(parent);
    return node ? int(node->Children.size()) : 0;
}

int TFolderTreeModel::columnCount(const QModelIndex&) const { return 1; }

bool TFolderTreeModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid()) return root_ != nullptr;
    const TNode* node = NodeOf(parent);
    // Before the read the loader's word counts, so the view offers to expand; afterwards only real
    // children do.
    return node && (node->Loaded ? !node->Children.empty() : node->HasChildren);
}

bool TFolderTreeModel::canFetchMore(const QModelIndex& parent) const {
    const TNode* node = NodeOf(parent);
    return node && !node->Loaded && node->HasChildren;
}

void TFolderTreeModel::fetchMore(const QModelIndex& parent) { Load(parent); }

QVariant TFolderTreeModel::data(const QModelIndex& index, int role) const {
    const TNode* node = NodeOf(index);
    if (!node) return {};
    if (role == Qt::DisplayRole) return node->Text;
    if (role == Qt::DecorationRole) return node->Look;
    if (role == Qt::CheckStateRole && checkable_) return int(node->Check);
    return {};
}

bool TFolderTreeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !checkable_ || !NodeOf(index)) return false;
    SetCheckState(index, static_cast<Qt::CheckState>(value.toInt()));
    return true;
}

Qt::ItemFlags TFolderTreeModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractItemModel::flags(index);
    if (checkable_ && NodeOf(index)) f |= Qt::ItemIsUserCheckable;
    return f;
}

TFolderTreeModel::TNode* TFolderTreeModel::NodeOf(const QModelIndex& index) const {
    // An index of another model, such as a proxy's, carries a foreign pointer and counts as no
    // node. An index kept across SetRoot or Clear still names this model although its node is
    // gone, so nodes must be looked up again after a reset.
    return index.isValid() && index.model() == this ? static_cast<TNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TFolderTreeModel::IndexOf(const TNode* node) const {
    return node ? createIndex(node->Row, 0, const_cast<TNode*>(node)) : QModelIndex();
}
