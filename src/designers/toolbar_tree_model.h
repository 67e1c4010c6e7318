// The toolbar tree of a list view as the list-view designer edits it: toolbars at the top, their buttons and
// spacers below, the entries of a drop-down button below that button. Nodes own a copy of their item; the tree
// gives the `buttons` text back in the order the list window reads it. Items whose parent no item bears are kept
// apart (the window shows them under a node of their own) and written back after the others with their parent
// unchanged.
#pragma once

#include "common/interface_items.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace designers {

class TToolbarTree {
public:
    // Icons of the main window's 16-pixel set the tree shows.
    static constexpr int kIconGroup = 39;
    static constexpr int kIconGroupOpen = 40;
    static constexpr int kIconNoImage = 97;

    // What the "New" menu adds.
    enum class AddKind { Button, Spacer, Toolbar };

    struct Node {
        int Id = 0;
        int Parent = -1;  // -1: a top-level node (or an orphan's root, see Orphan)
        std::vector<int> Children;
        TMyInterface Item;
        bool Expanded = false;
        bool Orphan = false;  // the root of a subtree whose parent no item bears
    };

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

    // Captions of new nodes by language key ("New group", "New button", "New item", "New separator"); the key
    // itself when not set.
    std::function<QString(const QString& key)> Translate;

    // Builds the tree from the items as the reader gave them (items without a name are left out).
    void Build(const TArrMyInterface& items);

    // Top-level nodes (toolbars) in their order, and the orphan roots in read order.
    const std::vector<int>& TopLevel() const { return top_; }
    const std::vector<int>& Orphans() const { return orphans_; }
    const Node* Find(int id) const;
    Node* Find(int id);
    // The sibling list a node stands in.
    const std::vector<int>& Siblings(int id) const;
    int Depth(int id) const;  // 0 for a top-level node or an orphan root
    bool HasChildren(int id) const;

    // The text a node shows: 50 "-" for a spacer, else the caption, or the name when the caption is empty.
    QString Text(int id) const;
    // The icon a node shows: the fixed icons of the standard buttons new, edit, delete, find, filter, view and
    // date (0, 1, 2, 3, 4, 37, 5), 39 (40 expanded) for a toolbar or a group without its own icon, else the
    // item's icon or 97.
    int Icon(int id) const;
    // "spacer", "toolbar", "group", "systembutton" or "button".
    QString Kind(int id) const;
    static bool IsStandardName(const QString& name);

    // Every node in tree order (depth-first, top-level first; the orphans after them).
    std::vector<int> TreeOrder() const;
    // The items in the order they are saved: every top-level node, then every deeper node depth-first in tree
    // order, then the orphans' subtrees; parents set from the tree, captions from the node text.
    TArrMyInterface Items() const;
    // The `buttons` text of the tree, lines joined by CR LF.
    QString TreeToText() const;

    // The tools for the selected node (-1: none).
    Tools ToolsFor(int id) const;

    // Adds a node of that kind right before the selected node as its sibling (nothing selected: a toolbar at the
    // end of the top level, anything else at the end of "PanelList1"); a new toolbar gets one button. The new
    // node's id, -1 when there is nowhere to put it.
    int Add(AddKind kind, int selected);
    // A drop-down button without entries gets one; the new entry's id or -1.
    int CompleteDropDown(int id);
    // Moves the node before its previous sibling / the next sibling before it; false when it cannot move.
    bool MoveUp(int id);
    bool MoveDown(int id);
    // Moves a node right before another as its sibling (a drag and drop); refused for a standard button, onto
    // itself or into its own subtree.
    bool MoveBefore(int id, int target);
    // "Remove tool button "X" and all subitems ?" (toolbar at the top level; the tail only with children).
    QString DeleteQuestion(int id) const;
    void Remove(int id);

    // A name for a new node: Prefix + Number, the number raised until no node bears the name (any case).
    QString UniqueName(const QString& prefix, int number) const;
    // Whether another node than Id bears the name (any case).
    bool NameTaken(const QString& name, int id) const;
    // The node's 1-based position in tree order.
    int Position(int id) const;

private:
    int NewNode(const TMyInterface& item);
    std::vector<int>& SiblingsOf(int id);
    void Detach(int id);
    bool InSubtree(int id, int root) const;
    void AppendSubtree(int id, std::vector<int>& out) const;
    TMyInterface NewItem(AddKind kind, const QString& caption, int position) const;
    QString Tr(const char* key) const;

    std::vector<Node> nodes_;  // indexed by id; removed nodes have Id -1
    std::vector<int> top_;
    std::vector<int> orphans_;
};

}  // namespace designers
