/*
 * Turns a flat list of toolbar items into an item tree, then answers what a frame asks about a
 * node: its icon, its kind, its tools. Build normalises the parents, loads the tree and resets the
 * expanded set, so it comes before the queries. The ids of tree_ also key expanded_, which is more
 * than display state: ToolsFor refuses deletion and moves on an open group. Kind and ToolsFor in
 * turn guard the moves.
 */
#include "designers/toolbar_tree_model.h"

#include "common/proptext.h"
#include "common/text_helpers.h"

#include <algorithm>

namespace designers {

namespace {

// The two arrays are parallel: the position found in names picks the icon, so "view" at position 5
// gives 37 and "date" at 6 gives 5. A new name needs its icon at the same position. -1 means that
// the name has no fixed icon.
int FixedIcon(const QString& name) {
    static const QStringList names = {"new", "edit", "delete", "find", "filter", "view", "date"};
    static const int icons[] = {0, 1, 2, 3, 4, 37, 5};
    const qsizetype k = names.indexOf(LowerText(name));
    return k < 0 ? -1 : icons[k];
}

}  // namespace

TToolbarTree::TToolbarTree() = default;

// Wider than FixedIcon's list: "copy", "select" and "report" are standard names too, but Icon
// shows their item's own image or kIconNone.
bool TToolbarTree::IsStandardName(const QString& name) {
    static const QStringList names = {"new",    "copy", "edit", "delete", "find",
                                      "filter", "view", "date", "select", "report"};
    return names.contains(LowerText(name));
}

void TToolbarTree::Build(const TArrMyInterface& items) {
    // Works on a copy, so the caller's items keep their empty parents and gain no extra toolbar.
    TArrMyInterface named;
    // The list window puts a button without parent, or under "PanelList1", on its own toolbar even when the view
    // names other toolbars only: the tree shows that toolbar too, so those buttons are not taken for orphans.
    bool hasPanel = false, onPanel = false;
    for (const TMyInterface& item : items) {
        if (IsTopLevelItem(item)) hasPanel = hasPanel || LowerText(item.Name) == u"panellist1";
        else if (!item.Name.isEmpty()) onPanel = onPanel || item.Parent.isEmpty() || LowerText(item.Parent) == u"panellist1";
    }
    for (const TMyInterface& item : items) {
        if (IsTopLevelItem(item)) {
            named << item;
            continue;
        }
        if (item.Name.isEmpty()) continue;  // the reader's spare row for editing
        TMyInterface it = item;
        // Without a parent name the item could not be matched to a toolbar; the lower-case
        // spelling is the one the comparisons above use.
        if (it.Parent.isEmpty()) it.Parent = QStringLiteral("panellist1");
        named << it;
    }
    // The toolbar is made up only when some named button needs it and no top-level item bears its
    // name. It is appended last, after the toolbars the view names.
    if (onPanel && !hasPanel) {
        TMyInterface panel;
        panel.Type = QStringLiteral("panel");
        panel.Name = QStringLiteral("PanelList1");
        panel.Caption = QStringLiteral("ToolBar 1");
        panel.Parent = QStringLiteral("_root");
        named << panel;
    }
    tree_.Load(named);
    // Load builds new nodes, so ids remembered from the previous tree must not mark nodes of this
    // one as open.
    expanded_.clear();
    if (tree_.Roots().size() == 1) expanded_.insert(tree_.Roots().front());
}

void TToolbarTree::SetExpanded(int id, bool open) {
    if (open) expanded_.insert(id);
    else expanded_.erase(id);
}

int TToolbarTree::Icon(int id) const {
    if (!tree_.Contains(id)) return -1;
    const TMyInterface& item = tree_.Item(id);
    if (tree_.IsSeparator(id)) return -1;
    const bool group = IsTop(id) || tree_.HasChildren(id);
    // Fixed icons are tried before the group test, so a "find" button with entries still shows 3.
    // A toolbar that happens to be called "find" skips this and gets a group icon.
    if (!IsTop(id)) {
        const int fixed = FixedIcon(item.Name);
        if (fixed >= 0) return fixed;
    }
    const bool own = item.Image >= 0 && item.Image != kIconNone;
    // A toolbar ignores its own image, whereas a button with entries uses it if it has one. The
    // open icon needs children as well as the expanded mark, so an emptied group looks closed.
    if (group && (IsTop(id) || !own)) return Expanded(id) && tree_.HasChildren(id) ? kIconGroupOpen : kIconGroup;
    return own ? item.Image : kIconNone;
}

// The order of the tests decides: a standard button that has entries is a "group", not a
// "systembutton", and so escapes the limits that ToolsFor and MoveBefore put on standard buttons.
QString TToolbarTree::Kind(int id) const {
    if (!tree_.Contains(id)) return {};
    if (tree_.IsSeparator(id)) return QStringLiteral("spacer");
    if (IsTop(id)) return QStringLiteral("toolbar");
    if (tree_.HasChildren(id)) return QStringLiteral("group");
    if (IsStandardName(tree_.Item(id).Name)) return QStringLiteral("systembutton");
    return QStringLiteral("button");
}

QString TToolbarTree::TreeToText() const {
    return JoinPropLines(InterfaceListToText(tree_.SaveOrder(), ItemDialect::ListButtons));
}

TToolbarTree::Tools TToolbarTree::ToolsFor(int id) const {
    Tools t;
    // With nothing selected each kind can be added, because Add then finds the place itself.
    if (!tree_.Contains(id)) {
        t.AddButton = t.AddSpacer = t.AddToolbar = true;
        return t;
    }
    const bool top = IsTop(id);
    // An orphan has no parent in the tree but is no toolbar either. It can be edited and deleted,
    // yet offers no adding and no moves.
    const bool orphanRoot = tree_.Parent(id) < 0 && !top;
    t.AddButton = t.AddSpacer = !top && !orphanRoot;
    t.AddToolbar = top;
    const bool open = Expanded(id) && tree_.HasChildren(id);
    // Standard buttons and open groups stop here with only the adding tools; a group must be
    // collapsed before it can be edited, deleted or moved.
    if (Kind(id) == u"systembutton" || open) return t;
    t.Delete = true;
    t.Edit = !top;
    if (orphanRoot) return t;
    // The previous visible node is at the same level only when it is the previous sibling with its children
    // closed; the next visible one when this node's children are closed.
    const int prev = tree_.PreviousSibling(id);
    // With siblings A, B (open, with entries) and C, C gets no Up, since the row above it is an
    // entry of B. Once B is collapsed, Up is offered.
    t.Up = prev >= 0 && !(Expanded(prev) && tree_.HasChildren(prev));
    t.Down = tree_.NextSibling(id) >= 0;
    return t;
}

int TToolbarTree::Add(AddKind kind, int selected) {
    const NewNodeKind k = kind == AddKind::Toolbar ? NewNodeKind::Group
                          : kind == AddKind::Spacer ? NewNodeKind::Separator
                                                    : NewNodeKind::Item;
    int id = -1;
    if (tree_.Contains(selected)) {
        id = tree_.Add(k, selected);
    } else if (kind == AddKind::Toolbar) {
        id = tree_.AddUnder(k, -1);
    } else {
        int panel = -1;
        for (int r : tree_.Roots())
            if (panel < 0 && LowerText(tree_.Item(r).Name) == u"panellist1") panel = r;
        // The first toolbar stands in when none is named "PanelList1"; with no toolbar at all, a
        // button or spacer has nowhere to go.
        if (panel < 0 && !tree_.Roots().empty()) panel = tree_.Roots().front();
        if (panel < 0) return -1;
        id = tree_.AddUnder(k, panel);
    }
    if (id < 0) return -1;
    // A new spacer is the list view's "spacer" item.
    if (kind == AddKind::Spacer) {
        TMyInterface& item = tree_.Item(id);
        item.Type = QStringLiteral("spacer");
        item.Name = QStringLiteral("spacer");
    }
    // Opening the parent makes the new node visible at once.
    if (tree_.Parent(id) >= 0) expanded_.insert(tree_.Parent(id));
    if (kind == AddKind::Toolbar) expanded_.insert(id);
    return id;
}

int TToolbarTree::CompleteDropDown(int id) {
    const int entry = tree_.EnsureDropDownEntry(id);
    if (entry >= 0) expanded_.insert(id);
    return entry;
}

// The tools are checked first, so a call that bypasses the frame's buttons obeys the same limits.
bool TToolbarTree::MoveUp(int id) { return ToolsFor(id).Up && tree_.MoveUp(id); }

bool TToolbarTree::MoveDown(int id) { return ToolsFor(id).Down && tree_.MoveDown(id); }

// Looser than MoveUp and MoveDown: only the kind is checked here, not the expanded state, so an
// open group can be dragged.
bool TToolbarTree::MoveBefore(int id, int target) {
    if (!tree_.Contains(id) || Kind(id) == u"systembutton") return false;
    return tree_.MoveBefore(id, target);
}

QString TToolbarTree::DeleteQuestion(int id) const {
    if (!tree_.Contains(id)) return {};
    return QStringLiteral("Remove ") + (IsTop(id) ? QStringLiteral("toolbar") : QStringLiteral("tool button")) +
           QStringLiteral(" \"") + Text(id) + QLatin1Char('"') +
           (tree_.HasChildren(id) ? QStringLiteral(" and all subitems") : QString()) + QStringLiteral(" ?");
}

void TToolbarTree::Remove(int id) {
    tree_.Remove(id);
    expanded_.erase(id);
}

}  // namespace designers
