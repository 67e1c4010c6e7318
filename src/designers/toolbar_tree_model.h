// The toolbar tree of a list view as the list-view designer's frame edits it, on the designers' plain item tree
// (designers::TItemTree of kind Panel): toolbars at the top, their buttons and spacers below, the entries of a
// drop-down button below that button. This adds what a list view's toolbar needs: a button without parent stands
// under "PanelList1", the standard buttons keep their place and their fixed icons, expanded groups stay put, and
// which tools the frame offers for a node. Items whose parent no item bears are kept apart by the item tree and
// written back after the others with their parent unchanged.
#pragma once

#include "designers/item_tree_model.h"

#include <QString>

#include <set>
#include <vector>

namespace designers {

class TToolbarTree {
public:
    // What the "New" menu adds.
    enum class AddKind { Button, Spacer, Toolbar };

    // The enabled state of the frame's tools for a selection.
    struct Tools {
        bool Edit = false;
        bool Delete = false;
        bool Up = false;
        bool Down = false;
        bool AddButton = false;   // "Tool button"
        bool AddSpacer = false;   // "Spacer"
        bool AddToolbar = false;  // "Toolbar"
        bool operator==(const Tools&) const = default;
    };

    TToolbarTree();

    // Captions of new nodes by language key ("New group", "New button", "New item", "New separator").
    void SetTranslate(std::function<QString(const QString& key)> translate) { tree_.Translate = std::move(translate); }

    // Builds the tree from the buttons as the reader gave them for editing: items without a name below the top
    // level are left out, an empty parent means "PanelList1". With exactly one toolbar it is expanded.
    void Build(const TArrMyInterface& items);

    const TItemTree& Items() const { return tree_; }
    bool Contains(int id) const { return tree_.Contains(id); }
    TMyInterface& Item(int id) { return tree_.Item(id); }
    const TMyInterface& Item(int id) const { return tree_.Item(id); }
    const std::vector<int>& TopLevel() const { return tree_.Roots(); }
    const std::vector<int>& Orphans() const { return tree_.Orphans(); }
    const std::vector<int>& Children(int id) const { return tree_.Children(id); }
    int Parent(int id) const { return tree_.Parent(id); }
    bool IsTop(int id) const { return tree_.Parent(id) < 0 && !tree_.IsOrphan(id); }
    bool Expanded(int id) const { return expanded_.count(id) > 0; }
    void SetExpanded(int id, bool open);

    // The text a node shows (50 "-" for a spacer).
    QString Text(int id) const { return tree_.NodeText(id); }
    // The icon a node shows: the fixed icons of the standard buttons new, edit, delete, find, filter, view and
    // date (0, 1, 2, 3, 4, 37, 5) whatever their item says; 39 (40 expanded) for a toolbar or a group without its
    // own icon; the item's icon; 97 for a button without one; none for a spacer.
    int Icon(int id) const;
    // "spacer", "toolbar", "group", "systembutton" or "button".
    QString Kind(int id) const;
    static bool IsStandardName(const QString& name);

    // The items in saving order and the `buttons` text of the tree (lines joined by CR LF): the top-level items,
    // then every deeper item depth-first, then the orphans.
    TArrMyInterface SaveOrder() const { return tree_.SaveOrder(); }
    QString TreeToText() const;

    // The tools for the selected node (-1: none).
    Tools ToolsFor(int id) const;

    // Adds a node of that kind right before the selected node as its sibling; with nothing selected a toolbar is
    // appended at the top level and anything else at the end of "PanelList1" (else of the first toolbar). The new
    // node's id, -1 when there is nowhere to put it.
    int Add(AddKind kind, int selected);
    // A drop-down button without entries gets one; the new entry's id or -1.
    int CompleteDropDown(int id);
    // Moves the node before its previous sibling / the next sibling before it, when its tools allow.
    bool MoveUp(int id);
    bool MoveDown(int id);
    // Moves a node right before another (a drag and drop); refused for a standard button.
    bool MoveBefore(int id, int target);
    // "Remove tool button "X" and all subitems ?" ("toolbar" at the top level; the tail only with children).
    QString DeleteQuestion(int id) const;
    void Remove(int id);
    // Whether a name may be typed for the node: an identifier that no other button bears (any case).
    bool NameAccepted(int id, const QString& name) const { return CheckItemName(tree_, id, name).isEmpty(); }
    bool NameTaken(const QString& name, int exceptId) const { return tree_.HasName(name, exceptId); }

private:
    TItemTree tree_{ItemTreeKind::Panel};
    std::set<int> expanded_;
};

}  // namespace designers
