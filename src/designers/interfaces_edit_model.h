// The menu and toolbar set designer's state and SQL (TFormAdminInterfacesEdit): one row of `interface` with its
// name, comment and the two item trees "MainMenu" (`menu`) and "Toolbar" (`panel`), whose item names are one scope.
// Edit edits row Id; Copy starts from row Id and New from nothing, and both save a new row "Interface-<n>";
// after that insert the set is edited as that row.
#pragma once

#include "designers/item_tree_model.h"
#include "designers/open_model.h"
#include "database/model_result.h"

#include <QString>
#include <QStringList>

class TDbSession;

namespace designers {

// Which commands of a tree's toolbar act for the selected node.
struct TTreeButtons {
    bool AddItem = false;
    bool AddSeparator = false;
    bool AddGroup = false;
    bool Delete = false;
    bool Down = false;
    bool Up = false;
    bool Edit = false;
    bool operator==(const TTreeButtons&) const = default;
};

class TInterfacesEditModel {
public:
    TInterfacesEditModel();
    TInterfacesEditModel(const TInterfacesEditModel&) = delete;
    TInterfacesEditModel& operator=(const TInterfacesEditModel&) = delete;

    // Reads row Id (none for mode New or Id 0) into the name, comment and both trees. Refused with the reason
    // when the row cannot be read or does not exist.
    ModelResult<void> Load(TDbSession& dm, int id, editor::TRecordMode mode);
    // The language lookup of the new nodes' captions, for both trees.
    void SetTranslate(const std::function<QString(const QString&)>& translate);

    int Id() const { return id_; }
    editor::TRecordMode Mode() const { return mode_; }
    const QString& Alias() const { return alias_; }
    bool Inserting() const { return mode_ != editor::TRecordMode::Edit; }
    QString Name;
    QString Comment;

    TItemTree& Tree(ItemTreeKind kind) { return kind == ItemTreeKind::Menu ? menu_ : panel_; }
    const TItemTree& Tree(ItemTreeKind kind) const { return kind == ItemTreeKind::Menu ? menu_ : panel_; }

    // A node of the tree was selected: its text counts as changed from now on (once loaded); a drop-down button
    // without entries gets one. The id of a node added, or -1.
    int NodeSelected(ItemTreeKind kind, int id);
    void MarkChanged(ItemTreeKind kind);
    bool Changed(ItemTreeKind kind) const { return kind == ItemTreeKind::Menu ? menuChanged_ : panelChanged_; }
    // Whether closing has anything to ask about: a set not yet stored, an edit of a tree (a selection alone is
    // none), or a name or comment other than the loaded ones.
    bool HasChanges() const;
    void SetLoaded(bool loaded) { loaded_ = loaded; }
    bool Saved() const { return saved_; }

    // The toolbar of a tree for its selected node (-1: none), shown expanded or not: an expanded group and a
    // top-level node are not edited, an expanded group does not move, the orphans' mark holds still, items go
    // below the top level, a group of the menu goes anywhere and a toolbar only among the toolbars.
    TTreeButtons TreeButtons(ItemTreeKind kind, int selected, bool expanded) const;

    // Names of the set that are no identifiers or that several items bear, each once, in tree order.
    QStringList OffendingNames() const;
    // The question before deleting a node.
    QString DeleteQuestion(ItemTreeKind kind, int id) const;
    // The question on closing an unsaved window.
    QString CloseQuestion() const;

    // The texts a save writes: the stored text while its tree is not marked changed or saves the same items.
    QString MenuText() const;
    QString PanelText() const;
    // The update of mode Edit: `menu` and `panel` only when marked changed; every value bound.
    QStringList UpdateLines() const;
    // Saves: mode Edit one update, otherwise one insert under a new "Interface-<n>" alias, each one statement
    // committed on its own. On success the set is saved, its texts are the stored ones and, after an insert, the
    // window edits the new row. Refused before any write: NameRefusal; a failed write is refused with its message
    // or, when it said what failed itself, shown already.
    ModelResult<void> Save(TDbSession& dm);
    // Why the set may not be saved: no name, or a name or comment longer than its column (100, 255 characters);
    // empty when it may. (A copy keeps its source's name, so names are not unique.)
    QString NameRefusal() const;

private:
    ItemTreeKind KindOf(const TItemTree& tree) const;

    int id_ = 0;
    editor::TRecordMode mode_ = editor::TRecordMode::Edit;
    QString alias_;
    QString storedMenu_;
    QString storedPanel_;
    TItemTree menu_;
    TItemTree panel_;
    bool menuChanged_ = false;
    bool panelChanged_ = false;
    bool edited_ = false;  // a tree was changed by the user
    QString loadedName_;
    QString loadedComment_;
    bool loaded_ = false;
    bool saved_ = false;
};

// The level (`users`.`stat`) of the working user; a user that cannot be read counts as no administrator.
int AuthorLevel(TDbSession& dm);

// The open command "adminmenusets": the rows of `interface` in the order of their id; a choice opens
// "menusetdesigner" (Id, Mode).
TOpenSource MenuSetOpenSource();

}  // namespace designers
