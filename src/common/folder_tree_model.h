// The item model of a tree read level by level: one root, and under each node the nodes its loader gives, read
// the first time the node is expanded (or when every level is asked for). A node shows an expand mark until its
// level is read and proves empty. The folder trees of the list windows and the check trees of the key and record
// frames keep their nodes here; a check tree also keeps a check state on each node: checking a node checks its
// read children with it, and a node whose children differ is partly checked. Nodes are found by id through a hash.
// The window says which picture a node shows; the view and a test read the same nodes.
#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TFolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // A node as its loader gives it: a folder, or an element (a leaf of a check tree). Look is its picture; an
    // empty one takes the folder picture (SetFolderLook) for a folder and none for an element.
    struct TFolder {
        qint64 Id = 0;
        QString Name;
        bool HasChildren = false;
        bool Folder = true;
        QVariant Look;
    };
    using Loader = std::function<QList<TFolder>(qint64 parentId)>;

    explicit TFolderTreeModel(Loader loader, QObject* parent = nullptr);
    ~TFolderTreeModel() override;

    void SetLoader(Loader loader) { loader_ = std::move(loader); }
    // With checks, every node carries a check box the user may change; nodes start checked.
    void SetCheckable(bool checkable) { checkable_ = checkable; }
    // Starts the tree anew with one root (its level not read yet) showing Caption and the picture Look.
    void SetRoot(const QString& caption, qint64 id, const QVariant& look);
    // Empties the tree: no root.
    void Clear();
    // The picture the folders read from now on start with.
    void SetFolderLook(const QVariant& look) { folderLook_ = look; }
    void SetLook(const QModelIndex& index, const QVariant& look);
    void SetLookOfAll(const QVariant& look);
    // The same for every folder node (the root counts as one), elements keep theirs.
    void SetLookOfFolders(const QVariant& look);

    QModelIndex Root() const;
    qint64 IdOf(const QModelIndex& index) const;
    QString TextOf(const QModelIndex& index) const;
    bool IsFolder(const QModelIndex& index) const;
    // Whether the level under Index has been read.
    bool IsLoaded(const QModelIndex& index) const;
    // The node of an id among those read; invalid for none.
    QModelIndex Find(qint64 id) const;
    // The first node read showing Text, a node before its children; invalid for none.
    QModelIndex FindText(const QString& text) const;
    // Every node read, a node before its children.
    QList<QModelIndex> NodesInOrder() const;
    QStringList TextsInOrder() const;
    // The texts of the children read under Index.
    QStringList ChildTexts(const QModelIndex& index) const;
    // Reads the level under Index when it is not read yet; LoadAll reads every level down to the leaves.
    void Load(const QModelIndex& index);
    void LoadAll();

    Qt::CheckState CheckState(const QModelIndex& index) const;
    // Checks or unchecks a node and every read node below it; the nodes above it follow their children. A partly
    // checked state is no choice (it comes from the children) and is ignored.
    void SetCheckState(const QModelIndex& index, Qt::CheckState state);

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct TNode {
        qint64 Id = 0;
        QString Text;
        QVariant Look;
        bool HasChildren = false;
        bool Loaded = false;
        bool Folder = true;
        Qt::CheckState Check = Qt::Checked;
        int Row = 0;
        TNode* Parent = nullptr;
        std::vector<std::unique_ptr<TNode>> Children;
    };
    TNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const TNode* node) const;
    void Register(TNode* node);
    // Sets the state on every read node below Node, a level's change told at once.
    void CheckChildren(TNode* node, Qt::CheckState state);
    static Qt::CheckState StateOfChildren(const TNode* node);

    Loader loader_;
    std::unique_ptr<TNode> root_;
    QHash<qint64, TNode*> byId_;
    QVariant folderLook_;
    bool checkable_ = false;
};
