#include "designers/toolbar_tree_model.h"

#include "common/proptext.h"
#include "common/text_helpers.h"

#include <algorithm>

namespace designers {

namespace {

constexpr int kClWindow = -16777211;      // the system's window colour as a stored colour
constexpr int kClWindowText = -16777208;  // the system's window text colour

QString Dashes() { return QString(50, QLatin1Char('-')); }

bool IsSpacer(const TMyInterface& item) {
    const QString type = LowerText(item.Type);
    return type == u"spacer" || type == u"separator";
}

int FixedIcon(const QString& name) {
    static const QStringList names = {"new", "edit", "delete", "find", "filter", "view", "date"};
    static const int icons[] = {0, 1, 2, 3, 4, 37, 5};
    const qsizetype k = names.indexOf(LowerText(name));
    return k < 0 ? -1 : icons[k];
}

}  // namespace

QString TToolbarTree::Tr(const char* key) const {
    const QString k = QLatin1String(key);
    return Translate ? Translate(k) : k;
}

bool TToolbarTree::IsStandardName(const QString& name) {
    static const QStringList names = {"new",    "copy", "edit", "delete", "find",
                                      "filter", "view", "date", "select", "report"};
    return names.contains(LowerText(name));
}

int TToolbarTree::NewNode(const TMyInterface& item) {
    Node n;
    n.Id = static_cast<int>(nodes_.size());
    n.Item = item;
    nodes_.push_back(n);
    return n.Id;
}

const TToolbarTree::Node* TToolbarTree::Find(int id) const {
    if (id < 0 || id >= static_cast<int>(nodes_.size()) || nodes_[id].Id < 0) return nullptr;
    return &nodes_[id];
}

TToolbarTree::Node* TToolbarTree::Find(int id) {
    return const_cast<Node*>(static_cast<const TToolbarTree*>(this)->Find(id));
}

void TToolbarTree::Build(const TArrMyInterface& items) {
    nodes_.clear();
    top_.clear();
    orphans_.clear();
    // Every item with a name gets a node; parents are matched by name without case wherever they stand.
    std::vector<int> pending;
    for (const TMyInterface& item : items) {
        if (LowerText(item.Parent) == u"_root") {
            top_.push_back(NewNode(item));
            continue;
        }
        if (item.Name.isEmpty()) continue;
        TMyInterface it = item;
        if (IsSpacer(it)) {
            it.Name = QStringLiteral("spacer");
            it.Caption = Dashes();
        }
        pending.push_back(NewNode(it));
    }
    const auto parentOf = [this](int id) {
        QString p = LowerText(nodes_[id].Item.Parent);
        if (p.isEmpty()) p = QStringLiteral("panellist1");
        for (const Node& n : nodes_)
            if (n.Id != id && LowerText(n.Item.Name) == p) return n.Id;
        return -1;
    };
    std::vector<int> parent(nodes_.size(), -1);
    for (int id : pending) parent[id] = parentOf(id);
    // A node joins the tree once its parent has; what never reaches a toolbar is an orphan.
    std::vector<bool> placed(nodes_.size(), false);
    for (int id : top_) placed[id] = true;
    bool progress = true;
    while (progress) {
        progress = false;
        for (int id : pending) {
            if (placed[id] || parent[id] < 0 || !placed[parent[id]]) continue;
            placed[id] = true;
            progress = true;
        }
    }
    // Children in read order under their parents: a second pass in read order keeps siblings in text order.
    std::vector<bool> inTree(nodes_.size(), false);
    for (int id : top_) inTree[id] = true;
    for (int id : pending) {
        if (!placed[id]) continue;
        nodes_[id].Parent = parent[id];
        nodes_[parent[id]].Children.push_back(id);
    }
    // Orphans: a pending node not placed whose parent is not itself an unplaced pending node (or is missing)
    // starts a subtree of its own; the rest hang under their parents inside those subtrees.
    for (int id : pending) {
        if (placed[id]) continue;
        const int p = parent[id];
        const bool underOrphan = p >= 0 && !placed[p] && !InSubtree(p, id);
        if (underOrphan) {
            nodes_[id].Parent = p;
            nodes_[p].Children.push_back(id);
        } else {
            nodes_[id].Orphan = true;
            orphans_.push_back(id);
        }
    }
    // A cycle of unplaced nodes has no root yet: its first node in read order becomes one.
    for (int id : pending) {
        if (placed[id] || nodes_[id].Orphan) continue;
        int root = id;
        std::vector<int> seen;
        while (root >= 0 && !nodes_[root].Orphan && std::find(seen.begin(), seen.end(), root) == seen.end()) {
            seen.push_back(root);
            root = nodes_[root].Parent;
        }
        if (root >= 0 && nodes_[root].Orphan) continue;
        Node& n = nodes_[id];
        auto& from = nodes_[n.Parent].Children;
        from.erase(std::remove(from.begin(), from.end(), id), from.end());
        n.Parent = -1;
        n.Orphan = true;
        orphans_.push_back(id);
    }
    if (top_.size() == 1) nodes_[top_.front()].Expanded = true;
}

const std::vector<int>& TToolbarTree::Siblings(int id) const {
    const Node* n = Find(id);
    if (n && n->Parent >= 0) return nodes_[n->Parent].Children;
    if (n && n->Orphan) return orphans_;
    return top_;
}

std::vector<int>& TToolbarTree::SiblingsOf(int id) { return const_cast<std::vector<int>&>(Siblings(id)); }

int TToolbarTree::Depth(int id) const {
    int d = 0;
    for (const Node* n = Find(id); n && n->Parent >= 0; n = Find(n->Parent)) ++d;
    return d;
}

bool TToolbarTree::HasChildren(int id) const {
    const Node* n = Find(id);
    return n && !n->Children.empty();
}

QString TToolbarTree::Text(int id) const {
    const Node* n = Find(id);
    if (!n) return {};
    if (n->Parent >= 0 || n->Orphan) {
        if (IsSpacer(n->Item)) return Dashes();
    }
    return n->Item.Caption.isEmpty() ? n->Item.Name : n->Item.Caption;
}

int TToolbarTree::Icon(int id) const {
    const Node* n = Find(id);
    if (!n) return -1;
    const bool group = n->Parent < 0 && !n->Orphan;
    if (!group) {
        const int fixed = FixedIcon(n->Item.Name);
        if (fixed >= 0) return fixed;
    }
    const bool own = n->Item.Image >= 0 && n->Item.Image != kIconNoImage;
    if (group || (!n->Children.empty() && !own)) return n->Expanded && !n->Children.empty() ? kIconGroupOpen : kIconGroup;
    return own ? n->Item.Image : kIconNoImage;
}

QString TToolbarTree::Kind(int id) const {
    const Node* n = Find(id);
    if (!n) return {};
    if (IsSpacer(n->Item) || LowerText(n->Item.Name) == u"spacer") return QStringLiteral("spacer");
    if (!n->Children.empty() || (n->Parent < 0 && !n->Orphan))
        return n->Parent < 0 && !n->Orphan ? QStringLiteral("toolbar") : QStringLiteral("group");
    if (IsStandardName(n->Item.Name)) return QStringLiteral("systembutton");
    return QStringLiteral("button");
}

void TToolbarTree::AppendSubtree(int id, std::vector<int>& out) const {
    out.push_back(id);
    for (int c : nodes_[id].Children) AppendSubtree(c, out);
}

std::vector<int> TToolbarTree::TreeOrder() const {
    std::vector<int> out;
    for (int id : top_) AppendSubtree(id, out);
    for (int id : orphans_) AppendSubtree(id, out);
    return out;
}

int TToolbarTree::Position(int id) const {
    const auto order = TreeOrder();
    const auto it = std::find(order.begin(), order.end(), id);
    return it == order.end() ? static_cast<int>(order.size()) + 1 : static_cast<int>(it - order.begin()) + 1;
}

TArrMyInterface TToolbarTree::Items() const {
    TArrMyInterface out;
    const auto add = [&](int id) {
        const Node& n = nodes_[id];
        TMyInterface item = n.Item;
        item.Caption = Text(id);
        if (n.Parent >= 0) item.Parent = nodes_[n.Parent].Item.Name;
        else if (!n.Orphan) item.Parent = QStringLiteral("_root");
        out << item;
    };
    for (int id : top_) add(id);
    for (int id : top_) {
        std::vector<int> below;
        AppendSubtree(id, below);
        for (size_t k = 1; k < below.size(); ++k) add(below[k]);
    }
    for (int id : orphans_) {
        std::vector<int> below;
        AppendSubtree(id, below);
        for (int b : below) add(b);
    }
    return out;
}

QString TToolbarTree::TreeToText() const { return JoinPropLines(InterfaceListToText(Items(), ItemDialect::ListButtons)); }

TToolbarTree::Tools TToolbarTree::ToolsFor(int id) const {
    Tools t;
    const Node* n = Find(id);
    if (!n) {
        t.AddButton = t.AddSpacer = t.AddToolbar = true;
        return t;
    }
    const bool top = n->Parent < 0 && !n->Orphan;
    t.AddButton = t.AddSpacer = !top;
    t.AddToolbar = top;
    t.Edit = t.Delete = true;
    const bool fixed = Kind(id) == u"systembutton" || (n->Expanded && !n->Children.empty());
    if (fixed) {
        t.Edit = t.Delete = false;
        return t;
    }
    t.Edit = !top;
    if (n->Orphan) return t;
    // The previous visible node is at the same level only when it is the previous sibling without open children.
    const auto& sib = Siblings(id);
    const auto at = std::find(sib.begin(), sib.end(), id) - sib.begin();
    if (at > 0) {
        const Node& prev = nodes_[sib[at - 1]];
        t.Up = !(prev.Expanded && !prev.Children.empty());
    }
    t.Down = at + 1 < static_cast<qsizetype>(sib.size()) && !(n->Expanded && !n->Children.empty());
    return t;
}

QString TToolbarTree::UniqueName(const QString& prefix, int number) const {
    for (;; ++number) {
        const QString name = prefix + QString::number(number);
        if (!NameTaken(name, -1)) return name;
    }
}

bool TToolbarTree::NameTaken(const QString& name, int id) const {
    for (const Node& n : nodes_)
        if (n.Id >= 0 && n.Id != id && n.Item.Name.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

TMyInterface TToolbarTree::NewItem(AddKind kind, const QString& caption, int position) const {
    TMyInterface item;
    item.Type = kind == AddKind::Toolbar ? QStringLiteral("panel")
                : kind == AddKind::Spacer ? QStringLiteral("spacer")
                                          : QStringLiteral("button");
    item.Name = kind == AddKind::Spacer ? QStringLiteral("spacer") : UniqueName(QStringLiteral("Itempanel"), position);
    item.Caption = caption;
    item.Image = kIconNoImage;
    item.Color = kClWindow;
    item.FontColor = kClWindowText;
    item.Style = QStringLiteral("Button");
    item.Action = kind == AddKind::Toolbar ? QStringLiteral("menu")
                  : kind == AddKind::Button ? QStringLiteral("command")
                                            : QString();
    return item;
}

int TToolbarTree::Add(AddKind kind, int selected) {
    int parent = -1;
    std::vector<int>* list = nullptr;
    qsizetype at = 0;
    const Node* sel = Find(selected);
    if (sel) {
        parent = sel->Parent;
        list = &SiblingsOf(selected);
        at = std::find(list->begin(), list->end(), selected) - list->begin();
    } else if (kind == AddKind::Toolbar) {
        list = &top_;
        at = static_cast<qsizetype>(top_.size());
    } else {
        for (int id : top_)
            if (LowerText(nodes_[id].Item.Name) == u"panellist1") parent = id;
        if (parent < 0 && !top_.empty()) parent = top_.front();
        if (parent < 0) return -1;
        list = &nodes_[parent].Children;
        at = static_cast<qsizetype>(list->size());
    }
    const bool orphanRoot = sel && sel->Orphan;
    const int depth = sel ? Depth(selected) : 1;
    QString caption;
    if (kind == AddKind::Toolbar) caption = Tr("New group");
    else if (kind == AddKind::Spacer) caption = Dashes();
    else caption = Tr(depth > 1 ? "New item" : "New button");
    const int id = NewNode(TMyInterface{});
    // The position counts the new node where it will stand.
    list->insert(list->begin() + at, id);
    nodes_[id].Parent = parent;
    nodes_[id].Orphan = orphanRoot;
    nodes_[id].Item = NewItem(kind, caption, Position(id));
    if (kind == AddKind::Toolbar) {
        const int child = NewNode(TMyInterface{});
        nodes_[id].Children.push_back(child);
        nodes_[child].Parent = id;
        nodes_[child].Item = NewItem(AddKind::Button, Tr("New button"), Position(child));
    }
    return id;
}

int TToolbarTree::CompleteDropDown(int id) {
    Node* n = Find(id);
    if (!n || !n->Children.empty() || LowerText(n->Item.Style) != u"dropdown") return -1;
    const int child = NewNode(TMyInterface{});
    nodes_[id].Children.push_back(child);
    nodes_[child].Parent = id;
    TMyInterface item = NewItem(AddKind::Button, Tr("New item"), 0);
    item.Name = UniqueName(QStringLiteral("ItemPanel"), Position(id) + 1);
    nodes_[child].Item = item;
    return child;
}

bool TToolbarTree::MoveUp(int id) {
    if (!ToolsFor(id).Up) return false;
    auto& sib = SiblingsOf(id);
    const auto at = std::find(sib.begin(), sib.end(), id);
    std::iter_swap(at, at - 1);
    return true;
}

bool TToolbarTree::MoveDown(int id) {
    if (!ToolsFor(id).Down) return false;
    auto& sib = SiblingsOf(id);
    const auto at = std::find(sib.begin(), sib.end(), id);
    std::iter_swap(at, at + 1);
    return true;
}

bool TToolbarTree::InSubtree(int id, int root) const {
    for (const Node* n = Find(id); n; n = Find(n->Parent)) {
        if (n->Id == root) return true;
        if (n->Parent < 0) break;
    }
    return false;
}

void TToolbarTree::Detach(int id) {
    auto& sib = SiblingsOf(id);
    sib.erase(std::remove(sib.begin(), sib.end(), id), sib.end());
}

bool TToolbarTree::MoveBefore(int id, int target) {
    const Node* n = Find(id);
    const Node* t = Find(target);
    if (!n || !t || id == target || Kind(id) == u"systembutton" || InSubtree(target, id)) return false;
    Detach(id);
    Node& moved = nodes_[id];
    moved.Parent = nodes_[target].Parent;
    moved.Orphan = nodes_[target].Orphan;
    auto& sib = SiblingsOf(target);
    sib.insert(std::find(sib.begin(), sib.end(), target), id);
    return true;
}

QString TToolbarTree::DeleteQuestion(int id) const {
    const Node* n = Find(id);
    if (!n) return {};
    const bool top = n->Parent < 0 && !n->Orphan;
    return QStringLiteral("Remove ") + (top ? QStringLiteral("toolbar") : QStringLiteral("tool button")) +
           QStringLiteral(" \"") + Text(id) + QLatin1Char('"') +
           (n->Children.empty() ? QString() : QStringLiteral(" and all subitems")) + QStringLiteral(" ?");
}

void TToolbarTree::Remove(int id) {
    if (!Find(id)) return;
    Detach(id);
    std::vector<int> gone;
    AppendSubtree(id, gone);
    for (int g : gone) nodes_[g].Id = -1;
}

}  // namespace designers
