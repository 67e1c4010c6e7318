// The menu and toolbar set designer (TFormAdminInterfacesEdit): Name, Comment and the two trees "MainMenu" and
// "Toolbar", each with its toolbar (New with its menu, Delete, Down, Up, Edit); items are edited in the item
// property dialog. Reached through the window factory as "menusetdesigner" (Id, Mode "e", "c" or "n").
#pragma once

#include "designers/interfaces_edit_model.h"
#include "shell/work_window.h"

#include <QSet>

class QAction;
class QGroupBox;
class QLineEdit;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDMform;
class TFormAdminMenu;

class TFormAdminInterfacesEdit : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormAdminInterfacesEdit(TDMform& dm, QWidget* parent = nullptr);

    // Loads the set and gives the window its tab; false (said) when the row cannot be read.
    bool Execute(int id, const QString& mode);

    // The commands of a tree's toolbar and the window's buttons (the controls call them; tests too).
    bool AddTreeItem(designers::ItemTreeKind kind, designers::NewNodeKind what);
    bool DeleteClick(designers::ItemTreeKind kind);
    bool MoveUpClick(designers::ItemTreeKind kind);
    bool MoveDownClick(designers::ItemTreeKind kind);
    bool EditClick(designers::ItemTreeKind kind);
    bool OkClick();
    // A node dropped onto another node: moved before it within its tree; refused from the other tree.
    bool DropNode(designers::ItemTreeKind from, int id, designers::ItemTreeKind to, int target);
    // Selects a node as a click does (-1: none).
    void SelectNode(designers::ItemTreeKind kind, int id);
    int SelectedNode(designers::ItemTreeKind kind) const;

    designers::TInterfacesEditModel& Model() { return model_; }
    TFormAdminMenu* Properties() const { return props_; }
    QTreeWidget* TreeWidget(designers::ItemTreeKind kind) const { return pane(kind).Tree; }
    QToolBar* TreeBar(designers::ItemTreeKind kind) const { return pane(kind).Bar; }
    // The tool buttons' actions: New's entries (item, separator, group), Delete, Down, Up, Edit.
    QAction* AddAction(designers::ItemTreeKind kind, designers::NewNodeKind what) const;
    QAction* DeleteAction(designers::ItemTreeKind kind) const { return pane(kind).Delete; }
    QAction* UpAction(designers::ItemTreeKind kind) const { return pane(kind).Up; }
    QAction* DownAction(designers::ItemTreeKind kind) const { return pane(kind).Down; }
    QAction* EditAction(designers::ItemTreeKind kind) const { return pane(kind).Edit; }

    QLineEdit* NameEdit = nullptr;
    QLineEdit* CommentEdit = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* HelpButton = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Pane {
        QGroupBox* Box = nullptr;
        QToolBar* Bar = nullptr;
        QToolButton* New = nullptr;
        QAction* AddItem = nullptr;
        QAction* AddSeparator = nullptr;
        QAction* AddGroup = nullptr;
        QAction* Delete = nullptr;
        QAction* Down = nullptr;
        QAction* Up = nullptr;
        QAction* Edit = nullptr;
        QTreeWidget* Tree = nullptr;
        QSet<int> Collapsed;
    };
    Pane& pane(designers::ItemTreeKind kind) { return kind == designers::ItemTreeKind::Menu ? menu_ : panel_; }
    const Pane& pane(designers::ItemTreeKind kind) const {
        return kind == designers::ItemTreeKind::Menu ? menu_ : panel_;
    }
    void BuildPane(designers::ItemTreeKind kind, QWidget* parent);
    void Rebuild(designers::ItemTreeKind kind, int selectId);
    QTreeWidgetItem* AddNode(designers::ItemTreeKind kind, QTreeWidgetItem* parent, int id);
    void ShowNode(designers::ItemTreeKind kind, QTreeWidgetItem* node);
    void NodeChanged(designers::ItemTreeKind kind);
    void UpdateTreeButtons();
    void NameOrCommentEdited();
    QTreeWidgetItem* FindNode(designers::ItemTreeKind kind, int id) const;

    TDMform& dm_;
    designers::TInterfacesEditModel model_;
    Pane menu_;
    Pane panel_;
    designers::ItemTreeKind active_ = designers::ItemTreeKind::Menu;
    bool activeSet_ = false;
    TFormAdminMenu* props_ = nullptr;
    bool rebuilding_ = false;
    bool closing_ = false;
};

class WindowFactory;

namespace designers {
// Registers "menusetdesigner" (Id, Mode) and its open command "adminmenusets" (the open dialog over the rows of
// `interface`); both refuse a user above level 1 with "NoAuthority".
void RegisterMenuSetWindows(WindowFactory& factory, TDMform& dm);
}  // namespace designers
