// What the check trees of the frames keep on each node, and the walks they share: the record of a node, the
// loading of every child before a selection is read, and the nodes in tree order.
#pragma once

#include <QIcon>
#include <QList>
#include <QStyle>
#include <functional>
#include <set>

class QAbstractButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDbSession;

// The record of a node below the root: the row id, the id again as the parent key for loading its children,
// the row's `isfolder` (1 folder, 2 element) and whether its children are loaded.
struct TItemRec {
    int Id = 0;
    int ParentKey = 0;
    int IsFolder = 0;
    bool Loaded = false;
};

void SetItemRec(QTreeWidgetItem* item, const TItemRec& rec);
TItemRec ItemRecOf(const QTreeWidgetItem* item);
bool HasItemRec(const QTreeWidgetItem* item);

// A new checked node under Parent showing Text, with an expand mark when HasChildren. A node loaded under an
// unchecked parent starts unchecked like it.
QTreeWidgetItem* AddCheckedItem(QTreeWidgetItem* parent, const QString& text, const TItemRec& rec, bool hasChildren);

// Wires a check tree whose children load when wanted: a node's children are loaded (Load) the first time it is
// expanded, folders show the open picture while expanded and the closed one otherwise, Expand loads and expands
// the whole tree and Turn collapses it.
void WireLazyTree(QTreeWidget* tree, QAbstractButton* expand, QAbstractButton* turn,
                  const std::function<void(QTreeWidgetItem*)>& load);
// Before the children of Node are read: marks them loaded and gives the parent key to read them by (0 for the
// root, which holds the top level).
int BeginLoadingChildren(QTreeWidgetItem* node);
// The ids among the rows of Table under Parent that have rows of their own under them (one count for the
// level); with foldersOnly, only rows that are no element (`isfolder` other than 2) are asked. Table is a
// checked name. Throws sql::Error.
std::set<qint64> RowsWithChildren(TDbSession& dm, const QString& table, int parent, bool foldersOnly);

// Loads the children of every node that shows an expand mark and has not loaded them (Load is the frame's
// loader), down to the leaves, without changing which nodes are expanded.
void LoadAllChildren(QTreeWidgetItem* root, const std::function<void(QTreeWidgetItem*)>& load);

// Every node below Root in tree order (a node before its children).
QList<QTreeWidgetItem*> NodesInTreeOrder(QTreeWidgetItem* root);

// The picture of a house node: a small house drawn in the colours of the folder pictures.
QIcon HouseIcon();

// The folder pictures of a node: open while it is expanded, closed otherwise.
void ShowFolderState(QTreeWidgetItem* item, bool expanded);
