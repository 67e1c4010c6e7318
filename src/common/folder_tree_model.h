// The item model of a tree of folders read level by level: one root, and under each node the folders its loader
// gives, read the first time the node is expanded (or when every level is asked for). A node shows an expand
// mark until its level is read and proves empty. The window keeps what each node is (its id) here and says which
// picture a node shows; the view and a test read the same nodes.
#pragma once

#include <QAbstractItemModel>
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
    // A folder as its loader gives it.
    struct TFolder {
        qint64 Id = 0;
        QString Name;
        bool HasChildren = false;
    };
    using Loader = std::function<QList<TFolder>(qint64 parentId)>;

    explicit TFolderTreeModel(Loader loader, QObject* parent = nullptr);
    ~TFolderTreeModel() override;

    // Starts the tree anew with one root (its level not read yet) showing Caption and the picture Look.
    void SetRoot(const QString& caption, qint64 id, const QVariant& look);
    // The picture the folders read from now on start with.
    void SetFolderLook(const QVariant& look) { folderLook_ = look; }
    void SetLook(const QModelIndex& index, const QVariant& look);
    void SetLookOfAll(const QVariant& look);

    QModelIndex Root() const;
    qint64 IdOf(const QModelIndex& index) const;
    // The node of a folder among those read; invalid for none.
    QModelIndex Find(qint64 id) const;
    // Every node read, a node before its children.
    QList<QModelIndex> NodesInOrder() const;
    QStringList TextsInOrder() const;
    // Reads the level under Index when it is not read yet; LoadAll reads every level down to the leaves.
    void Load(const QModelIndex& index);
    void LoadAll();

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    struct TNode {
        qint64 Id = 0;
        QString Text;
        QVariant Look;
        bool HasChildren = false;
        bool Loaded = false;
        TNode* Parent = nullptr;
        std::vector<std::unique_ptr<TNode>> Children;
    };
    TNode* NodeOf(const QModelIndex& index) const;
    QModelIndex IndexOf(const TNode* node) const;

    Loader loader_;
    std::unique_ptr<TNode> root_;
    QVariant folderLook_;
};
