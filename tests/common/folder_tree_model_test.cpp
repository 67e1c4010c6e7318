/*
 * Checks a tree model that reads folders level by level through a callback and can carry check
 * boxes. SetRoot starts a tree; a level is then read by fetchMore, Load or LoadAll, and the
 * fixture logs each id the callback is asked for, so the tests can tell when reading happens.
 * Checks spread downwards to children and are then worked out again for the parents. The check
 * tests call SetCheckable before SetRoot.
 */
#include "common/folder_tree_model.h"

#include <gtest/gtest.h>

#include <QMap>

namespace {

using TFolder = TFolderTreeModel::TFolder;

// Folders by parent: 1 "Город" holds 2 "Квартал" (which holds 4 "Двор") and 3 "Пустая папка", whose level is empty
// although its row said it had folders.
struct Folders {
    QMap<qint64, QList<TFolder>> byParent{{0, {{1, "Город", true}}},
                                          {1, {{2, "Квартал", true}, {3, "Пустая папка", true}}},
                                          {2, {{4, "Двор", false}}}};
    // Holds the ids in the order of reading, repeats included, so a level read twice would show
    // up.
    QList<qint64> asked;
    // The callback keeps `this`, so a Folders object must stay where it was created and not be
    // copied. An id without an entry, such as 3, yields an empty list.
    TFolderTreeModel tree{[this](qint64 id) {
        asked << id;
        return byParent.value(id);
    }};
};

}  // namespace

TEST(FolderTreeModel, ALevelIsReadOnceWhenItsNodeIsOpenedAndAnEmptyOneLosesItsMark) {
    Folders f;
    f.tree.SetRoot("Участки", 0, {});
    const QModelIndex root = f.tree.Root();
    EXPECT_TRUE(f.tree.hasChildren(root));
    // The node claims children while it has no rows yet; this is what lets a view offer to expand
    // it.
    EXPECT_EQ(f.tree.rowCount(root), 0);
    EXPECT_TRUE(f.asked.isEmpty()) << "nothing is read before the root is opened";
    ASSERT_TRUE(f.tree.canFetchMore(root));
    f.tree.fetchMore(root);  // what a view does when the node is expanded
    // The second call must not reach the callback: `asked` still holds a single 0 below.
    f.tree.fetchMore(root);
    EXPECT_EQ(f.asked, QList<qint64>({0}));
    EXPECT_FALSE(f.tree.canFetchMore(root));
    const QModelIndex city = f.tree.index(0, 0, root);
    EXPECT_EQ(city.data().toString(), "Город");
    EXPECT_EQ(f.tree.parent(city), root);
    f.tree.Load(city);
    const QModelIndex empty = f.tree.index(1, 0, city);
    EXPECT_TRUE(f.tree.hasChildren(empty)) << "the row said it has folders";
    f.tree.Load(empty);
    EXPECT_FALSE(f.tree.hasChildren(empty));
    EXPECT_FALSE(f.tree.canFetchMore(empty));
    // A leaf is never read.
    EXPECT_FALSE(f.tree.canFetchMore(f.tree.Find(4)));
}

TEST(FolderTreeModel, LoadAllReadsEveryLevelInTreeOrderAndFindsItsNodes) {
    Folders f;
    f.tree.SetRoot("Участки", 0, {});
    f.tree.LoadAll();
    // The order is depth first: "Двор" stands directly after its parent "Квартал" and before that
    // folder's sibling.
    EXPECT_EQ(f.tree.TextsInOrder(), QStringList({"Участки", "Город", "Квартал", "Двор", "Пустая папка"}));
    // Id 4 is not asked for, because its row says that it has no folders.
    EXPECT_EQ(f.asked, QList<qint64>({0, 1, 2, 3}));
    const QModelIndex yard = f.tree.Find(4);
    EXPECT_EQ(f.tree.IdOf(yard), 4);
    EXPECT_EQ(f.tree.IdOf(f.tree.parent(yard)), 2);
    EXPECT_FALSE(f.tree.Find(99).isValid());
    f.tree.SetLook(yard, "look");
    EXPECT_EQ(yard.data(Qt::DecorationRole).toString(), "look");
    // A new root starts over: the old nodes are gone.
    f.tree.SetRoot("Другая", 0, {});
    EXPECT_EQ(f.tree.TextsInOrder(), QStringList({"Другая"}));
}

TEST(FolderTreeModel, ACheckGoesDownToTheChildrenAndTheParentsFollowThem) {
    using C = Qt::CheckState;
    constexpr C Y = Qt::Checked, N = Qt::Unchecked, P = Qt::PartiallyChecked;
    struct Case {
        const char* what;
        QList<QPair<qint64, C>> steps;
        QList<C> states;  // of the nodes 0 (root) to 4
    };
    // Nodes start checked. Unchecking 4 leaves 2 with no checked child, so 2 is unchecked too; 1
    // then has one unchecked and one checked child and becomes partial, and so does the root.
    // Setting a partial state by hand changes nothing, as the last case shows.
    const Case cases[] = {
        {"nothing changed", {}, {Y, Y, Y, Y, Y}},
        {"a leaf unchecked", {{4, N}}, {P, P, N, Y, N}},
        {"a parent unchecked", {{1, N}}, {N, N, N, N, N}},
        {"a parent checked again", {{4, N}, {1, Y}}, {Y, Y, Y, Y, Y}},
        {"the last checked child unchecked", {{2, N}, {3, N}}, {N, N, N, N, N}},
        {"a partial state is no choice", {{4, N}, {1, P}}, {P, P, N, Y, N}},
    };
    for (const Case& c : cases) {
        Folders f;
        f.tree.SetCheckable(true);
        f.tree.SetRoot("Участки", 0, {});
        f.tree.LoadAll();
        for (const auto& [id, state] : c.steps) f.tree.SetCheckState(f.tree.Find(id), state);
        QList<C> states;
        // Id 0 finds the root, since SetRoot was given that id.
        for (qint64 id = 0; id <= 4; ++id) states << f.tree.CheckState(f.tree.Find(id));
        EXPECT_EQ(states, c.states) << c.what;
    }
}

TEST(FolderTreeModel, NodesReadUnderAnUncheckedNodeFollowItAndAViewChecksThroughTheModel) {
    Folders f;
    f.tree.SetCheckable(true);
    f.tree.SetRoot("Участки", 0, {});
    // Only the level below the root is read, so the children of "Город" do not exist yet when it
    // is unchecked. They have to take over its state when LoadAll brings them in.
    f.tree.Load(f.tree.Root());
    const QModelIndex city = f.tree.Find(1);
    EXPECT_TRUE(f.tree.flags(city) & Qt::ItemIsUserCheckable);
    // What a view does when the box is clicked.
    EXPECT_TRUE(f.tree.setData(city, int(Qt::Unchecked), Qt::CheckStateRole));
    EXPECT_EQ(f.tree.Root().data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    f.tree.LoadAll();
    const QModelIndex yard = f.tree.Find(4);
    EXPECT_EQ(f.tree.CheckState(yard), Qt::Unchecked);
    // A node found by id is the node its parent holds at its row.
    EXPECT_EQ(yard, f.tree.index(yard.row(), 0, f.tree.parent(yard)));
    EXPECT_EQ(f.tree.Find(3), f.tree.index(1, 0, city));
    f.tree.SetCheckState(yard, Qt::Checked);
    // Checking 4 also checks 2, its only parent link, but 3 remains unchecked, so "Город" is
    // partial.
    EXPECT_EQ(f.tree.CheckState(city), Qt::PartiallyChecked);
    // Without checks a tree shows no boxes.
    Folders plain;
    plain.tree.SetRoot("Участки", 0, {});
    EXPECT_FALSE(plain.tree.Root().data(Qt::CheckStateRole).isValid());
    EXPECT_FALSE(plain.tree.flags(plain.tree.Root()) & Qt::ItemIsUserCheckable);
}
