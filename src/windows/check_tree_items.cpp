// Nodes of the frames' check trees.
#include "windows/check_tree_items.h"

#include "database/db_session.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QTreeWidget>
#include <QTreeWidgetItem>

namespace {
// Qt reserves the roles below UserRole for itself, so the record cannot collide with an item's
// text, icon or check state.
constexpr int kRecRole = Qt::UserRole + 1;
}

void SetItemRec(QTreeWidgetItem* item, const TItemRec& rec) {
    // The four values are stored by position. ItemRecOf reads them in the same order and checks
    // their number, so both functions must change together.
    item->setData(0, kRecRole, QVariantList{rec.Id, rec.ParentKey, rec.IsFolder, rec.Loaded});
}

TItemRec ItemRecOf(const QTreeWidgetItem* item) {
    TItemRec rec;
    const QVariantList v = item->data(0, kRecRole).toList();
    // An item without a stored record gives the default one: zeros and not loaded. Use HasItemRec
    // to tell that from a real record.
    if (v.size() == 4) {
        rec.Id = v[0].toInt();
        rec.ParentKey = v[1].toInt();
        rec.IsFolder = v[2].toInt();
        rec.Loaded = v[3].toBool();
    }
    return rec;
}

bool HasItemRec(const QTreeWidgetItem* item) { return item->data(0, kRecRole).isValid(); }

QTreeWidgetItem* AddCheckedItem(QTreeWidgetItem* parent, const QString& text, const TItemRec& rec, bool hasChildren) {
    // Every node starts checked; children loaded later under an unchecked folder follow their folder. (The
    // folder's state is read before the new node joins it: a folder's state comes from its children's.)
    const bool parentUnchecked = HasItemRec(parent) && parent->checkState(0) == Qt::Unchecked;
    auto* item = new QTreeWidgetItem(parent, QStringList{text});
    // With the automatic tristate, checking a folder passes down to its children, and a folder's
    // own state follows from theirs.
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
    // Only a fully unchecked parent passes its state on; under a partly checked folder a new node
    // starts checked.
    item->setCheckState(0, parentUnchecked ? Qt::Unchecked : Qt::Checked);
    // ShowIndicator draws the expand mark before any child exists. LoadAllChildren also relies on
    // it to find nodes that still have something to load.
    item->setChildIndicatorPolicy(hasChildren ? QTreeWidgetItem::ShowIndicator
                                              : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    SetItemRec(item, rec);
    return item;
}

void LoadAllChildren(QTreeWidgetItem* root, const std::function<void(QTreeWidgetItem*)>& load) {
    // The queue goes through the tree level by level. Children added by load are queued right
    // after it, so new levels are handled in the same pass. The root itself is never loaded here,
    // so its top level must already be present. The loader has to mark the node as loaded, or a
    // later pass would load it again.
    QList<QTreeWidgetItem*> pending{root};
    while (!pending.isEmpty()) {
        QTreeWidgetItem* item = pending.takeFirst();
        if (item != root && item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator &&
            !ItemRecOf(item).Loaded)
            load(item);
        for (int i = 0; i < item->childCount(); ++i) pending.append(item->child(i));
    }
}

QList<QTreeWidgetItem*> NodesInTreeOrder(QTreeWidgetItem* root) {
    QList<QTreeWidgetItem*> out;
    // The lambda is held in a std::function so that it can call itself. A node is added before its
    // children: A with A1 and A2, followed by B, gives A, A1, A2, B.
    std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
        for (int i = 0; i < item->childCount(); ++i) {
            out.append(item->child(i));
            walk(item->child(i));
        }
    };
    walk(root);
    return out;
}

void ShowFolderState(QTreeWidgetItem* item, bool expanded) {
    item->setIcon(0, QApplication::style()->standardIcon(expanded ? QStyle::SP_DirOpenIcon : QStyle::SP_DirClosedIcon));
}

QIcon HouseIcon() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x5A, 0x3A, 0x1E), 1));
    p.setBrush(QColor(0xE8, 0xD0, 0xA8));
    // Half coordinates centre the one-pixel pen on whole pixels: the left edge at 3.5 covers
    // exactly column 3. The roof is drawn later and covers the top of the walls.
    p.drawRect(QRectF(3.5, 7.5, 9, 7));  // the walls
    QPainterPath roof;
    roof.moveTo(1.5, 8);
    roof.lineTo(8, 1.5);
    roof.lineTo(14.5, 8);
    roof.closeSubpath();
    p.setBrush(QColor(0xB8, 0x3A, 0x2A));
    p.drawPath(roof);
    p.setBrush(QColor(0x4A, 0x7E, 0xC0));
    p.drawRect(QRectF(6.5, 9.5, 3, 5));  // the door
    return QIcon(pm);
}

void WireLazyTree(QTreeWidget* tree, QAbstractButton* expand, QAbstractButton* turn,
                  const std::function<void(QTreeWidgetItem*)>& load) {
    // The tree is the context object of these connections, so they end with it. The lambdas keep
    // their own copy of load, and whatever it refers to must live as long as the tree.
    QObject::connect(expand, &QAbstractButton::clicked, tree, [tree, load] {
        // Loading comes before expandAll, which would otherwise have to fetch children one node at
        // a time through itemExpanded.
        if (QTreeWidgetItem* root = tree->topLevelItem(0)) LoadAllChildren(root, load);
        tree->expandAll();
    });
    QObject::connect(turn, &QAbstractButton::clicked, tree, &QTreeWidget::collapseAll);
    // A node without a record is the root, which is shown as a folder too.
    auto isFolder = [](QTreeWidgetItem* item) { return !HasItemRec(item) || ItemRecOf(item).IsFolder == 1; };
    QObject::connect(tree, &QTreeWidget::itemExpanded, tree, [load, isFolder](QTreeWidgetItem* item) {
        // Only nodes with a record load on expansion; the frame fills the root's level itself.
        if (HasItemRec(item) && !ItemRecOf(item).Loaded) load(item);
        if (isFolder(item)) ShowFolderState(item, true);
    });
    QObject::connect(tree, &QTreeWidget::itemCollapsed, tree, [isFolder](QTreeWidgetItem* item) {
        if (isFolder(item)) ShowFolderState(item, false);
    });
}

int BeginLoadingChildren(QTreeWidgetItem* node) {
    if (!HasItemRec(node)) return 0;
    TItemRec rec = ItemRecOf(node);
    // Set before the rows are read, so that an expansion arriving during the read does not load
    // the children twice. The record is a copy and has to be stored back on the node.
    rec.Loaded = true;
    SetItemRec(node, rec);
    return rec.ParentKey;
}

std::set<qint64> RowsWithChildren(TDbSession& dm, const QString& table, int parent, bool foldersOnly) {
    // The inner select takes the rows under the parent, and the outer one counts the rows below
    // each of them, so one query serves the whole level. If parent 5 holds rows 8 and 9 and only 8
    // has three children, the query returns 8 with a count of 3, and the set is {8}. The table
    // name is quoted because it cannot be bound; the parent id is bound.
    auto counts = dm.OpenRead(
        {QStringLiteral("select `parent`, count(*) as `ChildCount` from %1").arg(sql::QuoteName(table.toLower())),
         QStringLiteral("where `parent` in (select `id` from %1 where `parent`=:parent").arg(sql::QuoteName(table.toLower())) +
             (foldersOnly ? QStringLiteral(" and `isfolder`<>2)") : QStringLiteral(")")),
         QStringLiteral("group by `parent`")},
        {{QStringLiteral("parent"), parent}});
    std::set<qint64> out;
    for (counts->First(); !counts->Eof(); counts->Next())
        if (counts->AsInteger("ChildCount") > 0) out.insert(counts->AsInteger("parent"));
    return out;
}
