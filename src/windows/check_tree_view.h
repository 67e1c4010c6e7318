// What the check trees of the frames share: the view over a tree model read level by level, with Expand and Turn
// buttons and folder pictures that follow the expansion, the count that tells which nodes of a level have
// children, and the picture of a house.
#pragma once

#include <QIcon>
#include <QVariant>

#include <set>

class QAbstractButton;
class QString;
class QTreeView;
class TDbSession;
class TFolderTreeModel;

// Puts Model in Tree and wires them: a node's level is read the first time it is expanded, folders show the
// open picture while expanded and the closed one otherwise, Expand reads and expands the whole tree and Turn
// collapses it.
void WireLazyTree(QTreeView* tree, TFolderTreeModel* model, QAbstractButton* expand, QAbstractButton* turn);
// Reads the level under the root and expands it.
void OpenRootLevel(QTreeView* tree, TFolderTreeModel* model);

// The ids among the rows of Table under Parent that have rows of their own under them (one count for the
// level); with foldersOnly, only rows that are no element (`isfolder` other than 2) are asked. Table is a
// checked name. Throws sql::Error.
std::set<qint64> RowsWithChildren(TDbSession& dm, const QString& table, int parent, bool foldersOnly);

// The picture of a house node: a small house drawn in the colours of the folder pictures.
QIcon HouseIcon();
// The folder picture: open or closed.
QVariant FolderLook(bool open);
