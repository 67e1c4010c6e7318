// The menu and toolbar set designer (TFormAdminInterfacesEdit): Name, Comment and the two trees "MainMenu" and
// "Toolbar", each with its toolbar (New with its menu, Delete, Down, Up, Edit); items are edited in the item
// property dialog. Reached through the window factory as "menusetdesigner" (Id, Mode "e", "c" or "n").
#pragma once

#include "designers/interfaces_edit_model.h"
#include "shell/work_window.h"

#include <memory>

class QLineEdit;
class QPushButton;
class QStandardItem;
class QStandardItemModel;
class TDbSession;
class TFormAdminMenu;

class TFormAdminInterfacesEdit : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormAdminInterfacesEdit(TDbSession& dm, QWidget* parent = nullptr);
    ~TFormAdminInterfacesEdit() override;

    // Loads the set and gives the window its tab; false (said) when the row cannot be read.
    bool Execute(int id, editor::TRecordMode mode);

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

    // ---- for tests: the fields, the trees as shown and their toolbars
    QString NameText() const;
    void TypeName(const QString& name);
    void TypeComment(const QString& comment);
    // The texts of a tree's top-level entries, and of the entries under one of them.
    QStringList TopTexts(designers::ItemTreeKind kind) const;
    QStringList ChildTexts(designers::ItemTreeKind kind, int topRow) const;
    // The entries of a tree as it shows them, "Без родителя" with the orphans last.
    const QStandardItemModel& Items(designers::ItemTreeKind kind) const;
    // Opens or closes the selected entry as its arrow does.
    void ExpandSelected(designers::ItemTreeKind kind, bool expanded);
    bool ToolbarEnabled(designers::ItemTreeKind kind) const;
    // The commands of the toolbar as enabled now.
    designers::TTreeButtons ButtonsShown(designers::ItemTreeKind kind) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // A tree with its group box and toolbar (interfaces_edit_window.cpp).
    struct Pane;
    Pane& pane(designers::ItemTreeKind kind);
    const Pane& pane(designers::ItemTreeKind kind) const;
    void BuildPane(designers::ItemTreeKind kind, QWidget* parent);
    void Rebuild(designers::ItemTreeKind kind, int selectId);
    QStandardItem* AddNode(designers::ItemTreeKind kind, int id);
    void ShowNode(designers::ItemTreeKind kind, QStandardItem* node);
    void NodeChanged(designers::ItemTreeKind kind);
    void UpdateTreeButtons();
    void NameOrCommentEdited();
    QStandardItem* FindNode(designers::ItemTreeKind kind, int id) const;

    TDbSession& dm_;
    designers::TInterfacesEditModel model_;
    std::unique_ptr<Pane> menu_;
    std::unique_ptr<Pane> panel_;
    designers::ItemTreeKind active_ = designers::ItemTreeKind::Menu;
    bool activeSet_ = false;
    TFormAdminMenu* props_ = nullptr;
    bool rebuilding_ = false;
    bool closing_ = false;

    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* commentEdit_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* helpButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};

class WindowFactory;

namespace designers {
// Registers "menusetdesigner" (Id, Mode) and its open command "adminmenusets" (the open dialog over the rows of
// `interface`); both refuse a user above level 1 with "NoAuthority".
void RegisterMenuSetWindows(WindowFactory& factory, TDbSession& dm);
}  // namespace designers
