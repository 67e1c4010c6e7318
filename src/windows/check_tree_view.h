// What the check trees of the frames share: the view over a tree model read level by level, with Expand and Turn
// buttons and folder pictures that follow the expansion, the count that tells which nodes of a level have
// children (RowsWithChildren, tree_frames_model.h), and the picture of a house.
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

// The picture of a house node: a small house drawn in the colours of the folder pictures.
QIcon HouseIcon();
// The folder picture: open or closed.
QVariant FolderLook(bool open);
