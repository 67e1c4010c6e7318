// The toolbar-tree frame: the tree of a list view's toolbars and buttons (designers::TToolbarTree) with the tools
// New (Tool button, Spacer, Toolbar), Delete, Up, Down and Edit. Items whose parent is missing stand greyed under
// a node "Без родителя" at the end, from which they may be dragged under a parent or deleted. The owner (the
// list-view designer) shows the selected node's item in its property panel.
#pragma once

#include "designers/toolbar_tree_model.h"

#include <QStandardItemModel>
#include <QWidget>

#include <functional>

class QAction;
class QMenu;
class QToolButton;
class QStandardItem;
class QTreeView;

class TFrameInterface : public QWidget {
    Q_OBJECT
public:
    explicit TFrameInterface(QWidget* parent = nullptr);

    // Shows the tree; Kind "panellist" works as "panel".
    void InitFrame(const QString& kind, designers::TToolbarTree& tree);
    QString Kind() const { return kind_; }
    // The selected node (-1: none).
    int Selected() const;
    void Select(int node);
    // Shows the node's text and icon again (after its item changed).
    void RefreshNode(int node);
    QString TreeToText() const;

    // The frame's actions (tests press them as the user does).
    void AddNode(designers::TToolbarTree::AddKind kind);
    void DeleteSelected();
    void MoveSelected(bool up);
    void EditSelected();
    void DropOn(int node, int target);

    // Opens the item property dialog for a node; its OK refreshes the node (the designer's property panel when
    // not set).
    std::function<void(int node)> EditItem;

    QTreeView* Tree() const { return view_; }
    // The nodes as the tree shows them: the toolbars with their buttons, then "Без родителя" with the orphans.
    const QStandardItemModel& Items() const { return items_; }
    // Whether the tools Edit and Delete are offered for the selected node.
    bool EditEnabled() const;
    bool DeleteEnabled() const;
    QAction* AddButtonAction = nullptr;
    QAction* AddSpacerAction = nullptr;
    QAction* AddToolbarAction = nullptr;

signals:
    void NodeSelected(int node);
    // Something of the tree changed (added, removed, moved, edited).
    void Changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Rebuild(int select);
    QStandardItem* ItemOf(int node) const;
    QStandardItem* NewItem(int node);
    void FillItem(QStandardItem* item, int node);
    void AddChildren(QStandardItem* parent, int node);
    void UpdateTools();
    void SelectionChanged();

    QToolButton* NewButton = nullptr;
    QToolButton* DeleteButton = nullptr;
    QToolButton* UpButton = nullptr;
    QToolButton* DownButton = nullptr;
    QToolButton* EditButton = nullptr;
    designers::TToolbarTree* tree_ = nullptr;
    QString kind_;
    QStandardItemModel items_;
    QTreeView* view_ = nullptr;
    QMenu* newMenu_ = nullptr;
    bool rebuilding_ = false;
};
