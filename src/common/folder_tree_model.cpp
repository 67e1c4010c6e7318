#include "common/folder_tree_model.h"

TFolderTreeModel::TFolderTreeModel(Loader loader, QObject* parent) : QAbstractItemModel(parent), loader_(std::move(loader)) {}

TFolderTreeModel::~TFolderTreeModel() = default;

void TFolderTreeModel::SetRoot(const QString& caption, qint64 id, const QVariant& look) {
    beginResetModel();
    root_ = std::make_unique<TNode>();
    root_->Id = id;
    root_->Text = caption;
    root_->Look = look;
    root_->HasChildren = true;
    endResetModel();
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

QModelIndex TFolderTreeModel::Root() const { return IndexOf(root_.get()); }

qint64 TFolderTreeModel::IdOf(const QModelIndex& index) const {
    const TNode* node = NodeOf(index);
    return node ? node->Id : 0;
}

QModelIndex TFolderTreeModel::Find(qint64 id) const {
    for (const QModelIndex& index : NodesInOrder())
        if (NodeOf(index)->Id == id) return index;
    return {};
}

QList<QModelIndex> TFolderTreeModel::NodesInOrder() const {
    QList<QModelIndex> out;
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

void TFolderTreeModel::Load(const QModelIndex& index) {
    TNode* node = NodeOf(index);
    if (!node || node->Loaded || !node->HasChildren) return;
    node->Loaded = true;  // read once, also when the read fails
    const QList<TFolder> folders = loader_ ? loader_(node->Id) : QList<TFolder>();
    if (folders.isEmpty()) {
        // The level proved empty: the node loses its expand mark.
        node->HasChildren = false;
        emit dataChanged(index, index);
        return;
    }
    beginInsertRows(index, 0, int(folders.size()) - 1);
    for (const TFolder& f : folders) {
        auto child = std::make_unique<TNode>();
        child->Id = f.Id;
        child->Text = f.Name;
        child->Look = folderLook_;
        child->HasChildren = f.HasChildren;
        child->Parent = node;
        node->Children.push_back(std::move(child));
    }
    endInsertRows();
}

void TFolderTreeModel::LoadAll() {
    // The list of nodes grows as levels are read; every node read is visited once.
    for (int i = 0;; ++i) {
        const QList<QModelIndex> nodes = NodesInOrder();
        if (i >= nodes.size()) break;
        Load(nodes[i]);
    }
}

QModelIndex TFolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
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
    return {};
}

TFolderTreeModel::TNode* TFolderTreeModel::NodeOf(const QModelIndex& index) const {
    return index.isValid() && index.model() == this ? static_cast<TNode*>(index.internalPointer()) : nullptr;
}

QModelIndex TFolderTreeModel::IndexOf(const TNode* node) const {
    if (!node) return {};
    if (!node->Parent) return createIndex(0, 0, const_cast<TNode*>(node));
    const auto& siblings = node->Parent->Children;
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == node) return createIndex(int(i), 0, const_cast<TNode*>(node));
    return {};
}
