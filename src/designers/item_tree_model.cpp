/*
 * Keeps the item tree as a flat vector of nodes whose index is the node's id, plus ordered id
 * lists for the top level, the orphans and the children of a node. Load turns a flat record list
 * into that shape, the editing methods relink ids, and SaveOrder flattens the tree again. While
 * editing, only the links change: a record's own parent name and type go stale after a move, and
 * SaveOrder derives them from the node's place. Removed nodes stay in the vector marked dead, so
 * an id is not given out twice until Clear or Load starts over.
 */
#include "designers/item_tree_model.h"

#include "common/proptext.h"
#include "common/text_helpers.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace designers {

QString SeparatorNodeText() { return QString(50, QLatin1Char('-')); }

TItemTree::TItemTree(ItemTreeKind kind) : kind_(kind) {}

void TItemTree::Clear() {
    nodes_.clear();
    roots_.clear();
    orphans_.clear();
    count_ = 0;
}

// Appends a node that is not linked yet; the caller sets Parent and enters the id in a list. The
// push may reallocate nodes_, so a Node reference or a Children reference taken before this call
// must not be used after it.
int TItemTree::NewNode(const TMyInterface& item, bool created) {
    Node n;
    n.Item = item;
    n.Created = created;
    n.Alive = true;
    nodes_.push_back(std::move(n));
    ++count_;
    return static_cast<int>(nodes_.size()) - 1;
}

void TItemTree::Load(const TArrMyInterface& items) {
    Clear();
    const int n = static_cast<int>(items.size());
    nodes_.reserve(static_cast<size_t>(n));
    QHash<QString, int> firstByName;
    for (int i = 0; i < n; ++i) {
        // Clear has emptied the vector, so here a node's id equals its position in items; the
        // index arrays below rely on that.
        NewNode(items[i], false);
        firstByName.insert(LowerText(items[i].Name), i);  // replaced below by the first
    }
    // QHash::insert replaces the value of an existing key, so going backwards leaves the lowest
    // index. With the same name at 2 and 5, the pass above ends with 5 and this one with 2.
    for (int i = n - 1; i >= 0; --i) firstByName.insert(LowerText(items[i].Name), i);

    // The parent each item names (-1: none found), and the tentative children in text order.
    std::vector<int> named(static_cast<size_t>(n), -1);
    std::vector<std::vector<int>> children(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (IsTopLevelItem(items[i])) continue;
        const int p = firstByName.value(LowerText(items[i].Parent), -1);
        // An item that names itself as parent is treated like one whose parent is missing: named
        // stays -1, and the first orphan pass picks it up.
        if (p < 0 || p == i) continue;
        named[static_cast<size_t>(i)] = p;
        children[static_cast<size_t>(p)].push_back(i);
    }
    // Places a subtree; a node already placed (a cycle of parents) is not entered again.
    std::vector<bool> placed(static_cast<size_t>(n), false);
    std::vector<int> stack;
    // Links whatever hangs below top, with an explicit stack instead of recursion. Marking a child
    // when it is pushed, not when it is popped, gives each node one parent and ends a cycle: for A
    // under B and B under A, starting at A links B below A and then skips A.
    const auto place = [&](int top) {
        placed[static_cast<size_t>(top)] = true;
        stack.assign(1, top);
        while (!stack.empty()) {
            const int x = stack.back();
            stack.pop_back();
            for (int c : children[static_cast<size_t>(x)]) {
                if (placed[static_cast<size_t>(c)]) continue;
                placed[static_cast<size_t>(c)] = true;
                node(c).Parent = x;
                node(x).Children.push_back(c);
                stack.push_back(c);
            }
        }
    };
    for (int i = 0; i < n; ++i)
        if (IsTopLevelItem(items[i])) {
            roots_.push_back(i);
            place(i);
        }
    // Orphans: first those whose parent is missing, then members of parent cycles, each in text order.
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < n; ++i) {
            // Pass 0 leaves out nodes that named an existing parent, since that parent may still
            // be placed as part of another orphan's subtree. What pass 1 finds unplaced is in a
            // cycle or hangs below one, and the first such node in the text becomes the top.
            if (placed[static_cast<size_t>(i)] || (pass == 0 && named[static_cast<size_t>(i)] >= 0)) continue;
            node(i).Orphan = true;
            orphans_.push_back(i);
            place(i);
        }
    // Children were pushed as found; keep them in text order.
    for (Node& x : nodes_) std::sort(x.Children.begin(), x.Children.end());
}

bool TItemTree::Contains(int id) const {
    return id >= 0 && id < static_cast<int>(nodes_.size()) && nodes_[static_cast<size_t>(id)].Alive;
}

// The Orphan flag is set on the topmost node only, so the answer is found by climbing to it.
bool TItemTree::IsOrphan(int id) const {
    while (node(id).Parent >= 0) id = node(id).Parent;
    return node(id).Orphan;
}

int TItemTree::Level(int id) const {
    int level = 0;
    while (node(id).Parent >= 0) {
        id = node(id).Parent;
        ++level;
    }
    return level;
}

bool TItemTree::IsSeparator(int id) const { return IsSeparatorItem(node(id).Item); }

void TItemTree::Walk(int id, const std::function<void(int)>& visit) const {
    visit(id);
    for (int c : node(id).Children) Walk(c, visit);
}

std::vector<int> TItemTree::AllNodes() const {
    std::vector<int> all;
    all.reserve(static_cast<size_t>(count_));
    for (const auto* tops : {&roots_, &orphans_})
        for (int r : *tops) Walk(r, [&all](int x) { all.push_back(x); });
    return all;
}

QString TItemTree::NodeText(int id) const {
    const TMyInterface& it = node(id).Item;
    // Separators come first because new ones carry the caption "-", which would otherwise be
    // shown. Without a caption the translated Item key is tried, and an empty translation falls
    // through to the name.
    if (IsSeparatorItem(it)) return SeparatorNodeText();
    if (!it.Caption.isEmpty()) return it.Caption;
    if (!it.Item.isEmpty() && Translate) {
        const QString t = Translate(it.Item);
        if (!t.isEmpty()) return t;
    }
    return it.Name;
}

int TItemTree::NodeIcon(int id, bool expanded) const {
    const Node& n = node(id);
    if (!n.Item.Visible) return kIconHidden;
    if (IsSeparatorItem(n.Item)) return -1;
    // A stored image equal to kIconNone counts as no icon of its own, so such a node with children
    // still gets the group icon.
    if (n.Item.Image >= 0 && n.Item.Image != kIconNone) return n.Item.Image;
    // A top-level node shows the group icon even without children; an orphan at the top needs
    // children for it.
    if (!n.Children.empty() || (n.Parent < 0 && !n.Orphan)) return expanded ? kIconGroupOpen : kIconGroup;
    return kIconNone;
}

bool TItemTree::HasName(const QString& name, int exceptId) const {
    const QString lower = LowerText(name);
    for (size_t i = 0; i < nodes_.size(); ++i) {
        const Node& n = nodes_[i];
        if (!n.Alive || static_cast<int>(i) == exceptId || IsSeparatorItem(n.Item)) continue;
        if (LowerText(n.Item.Name) == lower) return true;
    }
    return false;
}

// Unlike HasName, this also avoids the names of separators. Counting starts at the node count:
// with three nodes and "ItemMenu3" taken, the result is "ItemMenu4". A name is reserved only once
// its node exists, so two calls without a NewNode between them give the same name.
QString TItemTree::UniqueName() const {
    QSet<QString> taken;
    for (const Node& n : nodes_)
        if (n.Alive) taken.insert(LowerText(n.Item.Name));
    const QString prefix = kind_ == ItemTreeKind::Menu ? QStringLiteral("ItemMenu") : QStringLiteral("ItemPanel");
    for (int k = count_;; ++k) {
        const QString name = prefix + QString::number(k);
        const QString lower = LowerText(name);
        if (taken.contains(lower) || (NameTakenElsewhere && NameTakenElsewhere(lower))) continue;
        return name;
    }
}

// Returns the list that holds the node, chosen by its current Parent and Orphan values. Callers
// that relink a node must therefore fetch its old list before changing either.
std::vector<int>& TItemTree::Siblings(int id) {
    const Node& n = node(id);
    if (n.Parent >= 0) return node(n.Parent).Children;
    return n.Orphan ? orphans_ : roots_;
}

QString TItemTree::Word(const char* key) const {
    const QString k = QString::fromLatin1(key);
    return Translate ? Translate(k) : k;
}

QString TItemTree::ExpectedType(int id) const {
    if (kind_ == ItemTreeKind::Menu) return QStringLiteral("menu");
    if (node(id).Parent < 0) return QStringLiteral("Panel");
    return IsSeparator(id) ? QStringLiteral("spacer") : QStringLiteral("button");
}

TMyInterface TItemTree::NewItem(NewNodeKind kind, const QString& caption) const {
    TMyInterface it;
    // Separators share one name, which works because HasName passes over them.
    it.Name = kind == NewNodeKind::Separator ? QStringLiteral("Separator") : UniqueName();
    it.Caption = kind == NewNodeKind::Separator ? QStringLiteral("-") : caption;
    it.Image = -1;
    it.FontColor = kClWindowText;
    if (kind_ == ItemTreeKind::Panel) it.Style = QStringLiteral("Button");
    it.Action = kind == NewNodeKind::Group  ? QStringLiteral("menu")
                : kind == NewNodeKind::Item ? QStringLiteral("command")
                                            : QString();
    return it;
}

bool TItemTree::CanAddBefore(int before) const {
    return before < 0 || !Contains(before) || !(node(before).Parent < 0 && node(before).Orphan);
}

int TItemTree::Add(NewNodeKind kind, int before) {
    if (!Contains(before)) return Insert(kind, -1, -1);
    if (!CanAddBefore(before)) return -1;
    return Insert(kind, node(before).Parent, before);
}

int TItemTree::AddUnder(NewNodeKind kind, int parent) {
    if (parent >= 0 && !Contains(parent)) return -1;
    return Insert(kind, parent, -1);
}

// Does the work of Add and AddUnder, which have checked the ids. A before of -1 is not found among
// the siblings, so the insert position is the end.
int TItemTree::Insert(NewNodeKind kind, int parent, int before) {
    const int level = parent < 0 ? 0 : Level(parent) + 1;
    QString caption;
    switch (kind) {
    case NewNodeKind::Group: caption = Word("New group"); break;
    case NewNodeKind::Separator: caption = Word("New separator"); break;
    case NewNodeKind::Item:
        // In a toolbar tree level 0 is the toolbar, level 1 its buttons and level 2 the entries
        // below a button, hence "New item" from level 2 on.
        caption = kind_ == ItemTreeKind::Menu || level >= 2 ? Word("New item") : Word("New button");
        break;
    }
    const int id = NewNode(NewItem(kind, caption), true);
    node(id).Parent = parent;
    // Taken after NewNode on purpose: with a parent given, this refers into nodes_, which that
    // call may have moved.
    std::vector<int>& siblings = parent >= 0 ? node(parent).Children : roots_;
    const auto at = std::find(siblings.begin(), siblings.end(), before);
    siblings.insert(at, id);
    // The type depends on the node's parent, so it is set once the parent is known.
    Item(id).Type = ExpectedType(id);
    if (kind == NewNodeKind::Group) {
        // The group is already in nodes_, so UniqueName sees its name and gives the child a
        // different one.
        TMyInterface child = NewItem(NewNodeKind::Item, kind_ == ItemTreeKind::Menu ? Word("New item") : Word("New button"));
        if (kind_ == ItemTreeKind::Panel) child.Action = QStringLiteral("menu");
        const int c = NewNode(child, true);
        node(c).Parent = id;
        node(id).Children.push_back(c);
        Item(c).Type = ExpectedType(c);
    }
    return id;
}

int TItemTree::EnsureDropDownEntry(int id) {
    // Contains is tested before HasChildren and node, because those use at(), which throws for an
    // id out of range.
    if (kind_ != ItemTreeKind::Panel || !Contains(id) || HasChildren(id) || node(id).Parent < 0) return -1;
    if (LowerText(Item(id).Style) != u"dropdown") return -1;
    TMyInterface entry = NewItem(NewNodeKind::Item, Word("New item"));
    const int c = NewNode(entry, true);
    node(c).Parent = id;
    node(id).Children.push_back(c);
    Item(c).Type = ExpectedType(c);
    return c;
}

int TItemTree::PreviousSibling(int id) const {
    // Siblings has no const form; the list is only read here.
    const auto& s = const_cast<TItemTree*>(this)->Siblings(id);
    const auto it = std::find(s.begin(), s.end(), id);
    return it == s.begin() || it == s.end() ? -1 : *(it - 1);
}

int TItemTree::NextSibling(int id) const {
    const auto& s = const_cast<TItemTree*>(this)->Siblings(id);
    const auto it = std::find(s.begin(), s.end(), id);
    return it == s.end() || it + 1 == s.end() ? -1 : *(it + 1);
}

bool TItemTree::MoveBefore(int id, int target) {
    if (!Contains(id) || !Contains(target) || id == target) return false;
    // Nothing goes among the orphans; an orphan may be moved into the tree.
    if (node(target).Parent < 0 && node(target).Orphan) return false;
    // Climbs from the target's parent; meeting id on the way means the target lies inside the
    // moved subtree, and the move would cut that subtree off in a cycle.
    for (int a = node(target).Parent; a >= 0; a = node(a).Parent)
        if (a == id) return false;
    std::vector<int>& from = Siblings(id);
    // Erased while Parent and Orphan still describe the old place. Both lists may be the same one,
    // so the target is searched for after the erase: moving C before A in A, B, C gives A, B and
    // then C, A, B.
    from.erase(std::find(from.begin(), from.end(), id));
    node(id).Orphan = false;
    node(id).Parent = node(target).Parent;
    std::vector<int>& to = Siblings(target);
    to.insert(std::find(to.begin(), to.end(), target), id);
    return true;
}

bool TItemTree::MoveUp(int id) {
    const int prev = Contains(id) ? PreviousSibling(id) : -1;
    return prev >= 0 && MoveBefore(id, prev);
}

// Moves the next sibling before this node, which gives the same order. Top-level orphans stay put
// in both directions, as MoveBefore refuses them as targets.
bool TItemTree::MoveDown(int id) {
    const int next = Contains(id) ? NextSibling(id) : -1;
    return next >= 0 && MoveBefore(next, id);
}

void TItemTree::Remove(int id) {
    if (!Contains(id)) return;
    std::vector<int>& s = Siblings(id);
    s.erase(std::find(s.begin(), s.end(), id));
    // Only the top of the subtree leaves its list; the nodes below keep their links and are marked
    // dead, which makes Contains false for them.
    Walk(id, [this](int x) {
        node(x).Alive = false;
        --count_;
    });
}

TArrMyInterface TItemTree::SaveOrder() const {
    TArrMyInterface out;
    out.reserve(count_);
    const auto add = [&](int id, bool keepParent) {
        TMyInterface it = node(id).Item;
        // True only for the top node of an orphan subtree, whose parent and type stay as stored.
        // Its descendants do have a parent node and are written by the normal rules.
        if (!keepParent) {
            const int p = node(id).Parent;
            const QString parent = p < 0 ? QStringLiteral("_root") : node(p).Item.Name;
            if (LowerText(it.Parent) != LowerText(parent)) it.Parent = parent;
        }
        const QString type = ExpectedType(id);
        const QString stored = LowerText(it.Type);
        // A stored "separator" is accepted where "spacer" is expected, so the older word is not
        // rewritten.
        const bool same = stored == LowerText(type) || (type == u"spacer" && stored == u"separator");
        if (!same && !keepParent) it.Type = type;
        out << it;
    };
    for (int r : roots_) add(r, false);
    // For roots M1 with A (holding B) and M2 with C, the result is M1, M2, A, B, C.
    for (int r : roots_)
        for (int c : node(r).Children) Walk(c, [&](int x) { add(x, false); });
    for (int o : orphans_) Walk(o, [&](int x) { add(x, x == o); });
    return out;
}

QString TItemTree::TextToSave(const QString& stored, ItemDialect dialect) const {
    // The stored text as this tree would write it: when that equals what the tree holds now, nothing changed (a
    // text not in tree order, with orphans or with parents in another case included) and the stored text stays.
    const TArrMyInterface items = SaveOrder();
    if (dialect != ItemDialect::MenuSet) return ItemTextToSave(stored, items, dialect);
    TArrMyInterface read;
    ReadInterfaceList(SplitPropLines(stored), read);
    // The same kind is needed so that SaveOrder applies the same type rules to both sides of the
    // comparison.
    TItemTree before(kind_);
    before.Load(read);
    if (SameStoredItems(before.SaveOrder(), items)) return stored;
    return JoinPropLines(InterfaceListToText(items, dialect));
}

// The node's own id is left out of the tree search, so keeping its name or changing only its case
// is no clash there. The outside check gets the name in lower case, as NameTakenElsewhere expects.
QString CheckItemName(const TItemTree& tree, int id, const QString& name) {
    if (!IsIdentifier(name)) return QStringLiteral("WrongNameID");
    if (tree.HasName(name, id) || (tree.NameTakenElsewhere && tree.NameTakenElsewhere(LowerText(name))))
        return QStringLiteral("AlreadyExists");
    return {};
}

}  // namespace designers
