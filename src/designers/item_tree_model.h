// A plain tree of menu or toolbar items (TMyInterface records) as the designers edit them: the menu set designer's
// "MainMenu" and "Toolbar" trees and the list-view designer's toolbar. It knows nothing of widgets; a window shows
// it by walking Roots(), Children() and Orphans() and asks it for each node's text and icon.
//
// Reading (Load): the items whose parent is "_root" (any case) are the top-level nodes in text order; every other
// item goes under the first item of the list whose name equals its parent without case, wherever that stands in the
// text (as the main window and InterfaceTreeOrder match parents). An item whose parent no item bears is an orphan:
// kept apart with its own children, written back after the others with its parent unchanged.
//
// Writing (SaveOrder): the top-level items, then every deeper item in tree order, then the orphans with their
// children; each item's parent is "_root" or its parent node's name (a stored parent that differs only in case is
// kept), and its type follows its place ("menu" in a menu tree; "Panel", "button" or "spacer" in a toolbar tree)
// unless the stored type already says the same without case. The records are never changed for display: a hidden
// item keeps its own icon in Image (the tree shows kIconHidden), an item without icon keeps -1 (shown kIconNone).
#pragma once

#include "common/interface_items.h"

#include <QString>

#include <functional>
#include <vector>

namespace designers {

enum class ItemTreeKind { Menu, Panel };     // a menu tree; a toolbar tree (toolbars with buttons and spacers)
enum class NewNodeKind { Item, Separator, Group };  // a menu item or button; a separator or spacer; a group or toolbar

// Icon numbers of the main window's 16-pixel set the trees show.
inline constexpr int kIconNone = 97;       // an item without an icon of its own
inline constexpr int kIconGroup = 39;      // a group or toolbar
inline constexpr int kIconGroupOpen = 40;  // an expanded group or toolbar
inline constexpr int kIconHidden = 33;     // a hidden item
// TColor values of new items: the window's background and text colours.
inline constexpr int kClWindow = -16777211;
inline constexpr int kClWindowText = -16777208;

// The text a tree shows for a separator or spacer.
QString SeparatorNodeText();

class TItemTree {
public:
    explicit TItemTree(ItemTreeKind kind);

    ItemTreeKind Kind() const { return kind_; }
    // The language lookup of the new nodes' captions ("New group", "New item", "New separator", "New button");
    // the key itself when not set.
    std::function<QString(const QString& key)> Translate;
    // Names held outside this tree that new names must avoid too (the other tree of a menu set); none when unset.
    std::function<bool(const QString& lowerName)> NameTakenElsewhere;

    // ---- Reading ----
    void Load(const TArrMyInterface& items);
    void Clear();

    // ---- Structure (nodes are ids that stay valid until their node is removed) ----
    const std::vector<int>& Roots() const { return roots_; }
    const std::vector<int>& Orphans() const { return orphans_; }  // orphan nodes at their own top, read order
    const std::vector<int>& Children(int id) const { return node(id).Children; }
    int Parent(int id) const { return node(id).Parent; }  // -1 for a top-level or orphan node
    bool Contains(int id) const;
    bool IsOrphan(int id) const;                    // the node or one of its ancestors is an orphan
    int Level(int id) const;                        // 0 for a top-level (or orphan) node
    int NodeCount() const { return count_; }
    bool HasChildren(int id) const { return !node(id).Children.empty(); }
    bool IsSeparator(int id) const;
    bool IsNew(int id) const { return node(id).Created; }  // added in this session
    TMyInterface& Item(int id) { return node(id).Item; }
    const TMyInterface& Item(int id) const { return node(id).Item; }
    // Every node in display order: the roots with their subtrees, then the orphans with theirs.
    std::vector<int> AllNodes() const;

    // ---- Display ----
    // Separators: 50 "-"; a toolbar with an empty caption: its name; otherwise the caption.
    QString NodeText(int id) const;
    // kIconHidden for a hidden item; no icon (-1) for a separator; the item's icon; kIconGroup (kIconGroupOpen
    // when expanded) for a node with children and no icon of its own; kIconNone otherwise.
    int NodeIcon(int id, bool expanded) const;

    // ---- Names ----
    // Whether a node of this tree other than exceptId (separators and spacers aside) bears the name, any case.
    bool HasName(const QString& name, int exceptId = -1) const;
    // "Item" + "Menu" or "Panel" + n, n from the node count up, the first free in this tree and elsewhere.
    QString UniqueName() const;

    // ---- Editing ----
    // Whether a new node may go before that node (-1: appended at the top level); not before an orphan.
    bool CanAddBefore(int before) const;
    // Adds a new node right before `before`, as its sibling (-1 or an unknown id: appended at the top level);
    // a new group or toolbar gets one child. The new node's id, or -1 when refused.
    int Add(NewNodeKind kind, int before);
    // The same, appended as the last child of `parent` (-1: at the top level).
    int AddUnder(NewNodeKind kind, int parent);
    // A toolbar button of style "DropDown" without entries gets a first entry; its id, or -1 when nothing added.
    int EnsureDropDownEntry(int id);
    // The previous and next siblings (-1 for none).
    int PreviousSibling(int id) const;
    int NextSibling(int id) const;
    // Moves the node (with its children) right before the target, as its sibling. Refused (false) for the node
    // itself, a target inside the node's subtree, and a node or target unknown to this tree.
    bool MoveBefore(int id, int target);
    bool MoveUp(int id);    // before its previous sibling
    bool MoveDown(int id);  // the next sibling before it
    // Removes the node with all its children.
    void Remove(int id);

    // ---- Writing ----
    TArrMyInterface SaveOrder() const;
    // The item text to store. Menu-set dialect: the stored text itself, byte for byte, when this tree built from
    // it would save the same items (whatever order the stored text has), else the items' text. List-button
    // dialect: ItemTextToSave of the saved items.
    QString TextToSave(const QString& stored, ItemDialect dialect = ItemDialect::MenuSet) const;

private:
    struct Node {
        TMyInterface Item;
        int Parent = -1;
        std::vector<int> Children;
        bool Created = false;
        bool Orphan = false;  // at the top of the orphans
        bool Alive = false;
    };
    Node& node(int id) { return nodes_.at(static_cast<size_t>(id)); }
    const Node& node(int id) const { return nodes_.at(static_cast<size_t>(id)); }
    std::vector<int>& Siblings(int id);
    int NewNode(const TMyInterface& item, bool created);
    TMyInterface NewItem(NewNodeKind kind, const QString& caption) const;
    QString Word(const char* key) const;
    QString ExpectedType(int id) const;
    int Insert(NewNodeKind kind, int parent, int before);
    void Walk(int id, const std::function<void(int)>& visit) const;

    ItemTreeKind kind_;
    std::vector<Node> nodes_;
    std::vector<int> roots_;
    std::vector<int> orphans_;
    int count_ = 0;
};

// Checks a name typed for the node: an identifier, held by no other item of the tree or elsewhere (any case).
// Empty when it is fine; otherwise the language key of the complaint ("WrongNameID" or "AlreadyExists").
QString CheckItemName(const TItemTree& tree, int id, const QString& name);

}  // namespace designers
