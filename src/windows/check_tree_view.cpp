// The frames' check tree views.
#include "windows/check_tree_view.h"

#include "common/folder_tree_model.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>
#include <QTreeView>

// Joins a tree view to a folder model that is read in parts and keeps folder pictures in step with
// the expansion. Expanding a node sends the view's signal back to the model, which loads that
// level and gets the open picture; the Expand button loads the rest in one go. OpenRootLevel
// starts a tree by showing its first level, and the house picture is painted in memory.
QVariant FolderLook(bool open) {
    return QApplication::style()->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon);
}

void WireLazyTree(QTreeView* tree, TFolderTreeModel* model, QAbstractButton* expand, QAbstractButton* turn) {
    model->SetCheckable(true);
    tree->setModel(model);
    QObject::connect(expand, &QAbstractButton::clicked, tree, [tree, model] {
        // The load comes first because expandAll reaches just the nodes the model already holds.
        model->LoadAll();
        tree->expandAll();
        // Expanding all at once tells no node: the folders are shown open here.
        model->SetLookOfFolders(FolderLook(true));
    });
    QObject::connect(turn, &QAbstractButton::clicked, tree, [tree, model] {
        tree->collapseAll();
        model->SetLookOfFolders(FolderLook(false));
    });
    QObject::connect(tree, &QTreeView::expanded, model, [model](const QModelIndex& index) {
        model->Load(index);
        if (model->IsFolder(index)) model->SetLook(index, FolderLook(true));
    });
    QObject::connect(tree, &QTreeView::collapsed, model, [model](const QModelIndex& index) {
        if (model->IsFolder(index)) model->SetLook(index, FolderLook(false));
    });
}

void OpenRootLevel(QTreeView* tree, TFolderTreeModel* model) {
    const QModelIndex root = model->Root();
    model->Load(root);
    tree->expand(root);
    // Set here too, since expand() emits no signal for a root that is already expanded.
    model->SetLook(root, FolderLook(true));
}

QIcon HouseIcon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x5A, 0x3A, 0x1E), 1));
    p.setBrush(QColor(0xE8, 0xD0, 0xA8));
    // The half-pixel corners centre the one-pixel pen on whole pixels, which keeps the wall lines
    // sharp under antialiasing.
    p.drawRect(QRectF(3.5, 7.5, 9, 7));  // the walls
    QPainterPath roof;
    roof.moveTo(1.5, 8);
    roof.lineTo(8, 1.5);
    roof.lineTo(14.5, 8);
    roof.closeSubpath();
    p.setBrush(QColor(0xB8, 0x3A, 0x2A));
    p.drawPath(roof);
    p.setBrush(QColor(0x4A, 0x7E, 0xC0));
    p.drawRect(QRectF(6.5, 9.5, 3, 5));  // the door
    return QIcon(pm);
}
