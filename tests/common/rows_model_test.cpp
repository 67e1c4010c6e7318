#include "common/rows_model.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Entry {
    QString Name;
    bool Ticked = false;
};

// A list of entries as a window's model keeps them: names in column 0, a tick in column 1 that only an entry
// not named "fixed" takes.
struct Owner {
    std::vector<Entry> entries;
    TRowsModel rows{{"Name", "Tick"},
                    [this] { return int(entries.size()); },
                    [this](int row, int column, int role) -> QVariant {
                        const Entry& e = entries.at(std::size_t(row));
                        if (column == 0 && role == Qt::DisplayRole) return e.Name;
                        if (column == 1 && role == Qt::CheckStateRole) return e.Ticked ? Qt::Checked : Qt::Unchecked;
                        return {};
                    }};
    Owner() {
        rows.SetWriter([this](int row, int column, const QVariant& value, int role) {
            Entry& e = entries.at(std::size_t(row));
            if (column != 1 || role != Qt::CheckStateRole || e.Name == "fixed") return false;
            e.Ticked = value.toInt() == Qt::Checked;
            return true;
        });
    }
};

}  // namespace

TEST(RowsModel, ShowsTheOwnersRowsAsTheyAreAfterAReset) {
    Owner o;
    EXPECT_EQ(o.rows.rowCount(), 0);
    EXPECT_EQ(o.rows.headerData(1, Qt::Horizontal).toString(), "Tick");
    o.entries = {{"a"}, {"b", true}};
    int resets = 0;
    QObject::connect(&o.rows, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    o.rows.Reset();
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(o.rows.Texts(), QStringList({"a", "b"}));
    EXPECT_EQ(o.rows.data(o.rows.index(1, 1), Qt::CheckStateRole).toInt(), Qt::Checked);
    // An editor opens on the shown text; a cell outside the rows reads nothing.
    EXPECT_EQ(o.rows.data(o.rows.index(0, 0), Qt::EditRole).toString(), "a");
    EXPECT_FALSE(o.rows.data(o.rows.index(2, 0)).isValid());
    // Cells are selectable and enabled but not editable unless the owner says so.
    EXPECT_EQ(o.rows.flags(o.rows.index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEnabled);

    // A changed row is told for all its columns; a row outside the list tells nothing.
    o.entries[0].Name = "c";
    std::vector<std::pair<QModelIndex, QModelIndex>> changed;
    QObject::connect(&o.rows, &QAbstractItemModel::dataChanged,
                     [&changed](const QModelIndex& from, const QModelIndex& to) { changed.emplace_back(from, to); });
    o.rows.RowChanged(0);
    o.rows.RowChanged(5);
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].first, o.rows.index(0, 0));
    EXPECT_EQ(changed[0].second, o.rows.index(0, 1));
    EXPECT_EQ(o.rows.Text(0), "c");
}

TEST(RowsModel, AWriteTheOwnerRefusesChangesNothing) {
    Owner o;
    o.entries = {{"fixed"}, {"free"}};
    o.rows.Reset();
    int changed = 0;
    QObject::connect(&o.rows, &QAbstractItemModel::dataChanged, [&changed] { ++changed; });
    EXPECT_FALSE(o.rows.setData(o.rows.index(0, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(o.entries[0].Ticked);
    EXPECT_EQ(changed, 0);
    EXPECT_TRUE(o.rows.setData(o.rows.index(1, 1), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(o.entries[1].Ticked);
    EXPECT_EQ(changed, 1);
    // No writer: nothing is written.
    TRowsModel plain({"Name"}, [] { return 1; }, [](int, int, int) { return QVariant("x"); });
    EXPECT_FALSE(plain.setData(plain.index(0, 0), "y"));
}

TEST(CheckListModel, ABoxTheViewClicksChecksItsEntryAndTheKeysFollow) {
    TCheckListModel list;
    list.SetEntries({{3, "Отопление", true}, {5, "Вода", true}});
    list.Add({12, "Вывоз мусора", false});
    EXPECT_EQ(list.Texts(), QStringList({"Отопление", "Вода", "Вывоз мусора"}));
    EXPECT_TRUE(list.Contains(12));
    EXPECT_FALSE(list.Contains(4));
    EXPECT_TRUE(list.flags(list.index(0, 0)) & Qt::ItemIsUserCheckable);
    // A view writes the state as a number, as a click on the box does.
    EXPECT_TRUE(list.setData(list.index(0, 0), int(Qt::Unchecked), Qt::CheckStateRole));
    EXPECT_FALSE(list.setData(list.index(1, 0), "typed", Qt::EditRole)) << "texts are not edited";
    EXPECT_EQ(list.data(list.index(0, 0), Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_EQ(list.CheckedIds(), QList<int>({5}));
    EXPECT_EQ(list.CheckedStates(), QList<bool>({false, true, false}));
    int changed = 0;
    QObject::connect(&list, &QAbstractItemModel::dataChanged, [&changed] { ++changed; });
    list.SetAllChecked(true);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(list.CheckedIds(), QList<int>({3, 5, 12}));
    list.SetChecked(1, true);  // no change, nothing told
    EXPECT_EQ(changed, 1);
}
