/*
 * Checks how a choice of company, sectors or houses becomes a condition text for a query. The
 * first tests call the text functions directly. The rest drive a frame over a small sector tree
 * and three houses: SetKind selects what the tree holds, check marks narrow it, and Selection
 * turns the checked leaves into a condition or a readable list. Houses arrive through a round
 * trip, in which the frame asks for the streets window and later takes the picked ids back through
 * TakePickedHouses.
 */
#include "windows/key_frame.h"

#include "database/dm_fixture.h"
#include "shell/window_factory.h"
#include "support/frame_host.h"
#include "support/controls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QToolButton>
#include <QTreeView>

using frame_test::Grab;
using frame_test::Settle;

// For houses the base table picks the column: houses.id for "houses" in either case,
// accounts.addres for the others tried here, such as "pay". Sectors use houses.sector1 whatever
// the table.
TEST(KeySelection, ConditionTextsOfHousesAndSectors) {
    EXPECT_EQ(KeySelectionSql(kkListHouses, "accounts", {5, 9}), "accounts.addres=5 or accounts.addres=9");
    EXPECT_EQ(KeySelectionSql(kkListHouses, "Houses", {5, 9}), "houses.id=5 or houses.id=9");
    EXPECT_EQ(KeySelectionSql(kkListHouses, "pay", {7}), "accounts.addres=7");
    // Each sector term ends in a space inside its bracket and another after it, also when it is
    // the last one. The comparison is exact, so the spacing counts.
    EXPECT_EQ(KeySelectionSql(kkListLocality, "accounts", {3, 4}), "(houses.sector1=3 ) or (houses.sector1=4 ) ");
    EXPECT_EQ(KeySelectionSql(kkListLocality, "houses", {3}), "(houses.sector1=3 ) ");
    EXPECT_EQ(KeySelectionSql(kkListHouses, "accounts", {}), "");
    // The company kind ignores the ids it is given.
    EXPECT_EQ(KeySelectionSql(kkCompany, "accounts", {1}), "");
}

TEST(KeySelection, PickedHousesTextGivesItsIdsAndTheirCondition) {
    EXPECT_EQ(PickedHouseIds("12,15,40,"), (QList<int>{12, 15, 40}));
    // An item that is no number is dropped and the ones after it are still read.
    EXPECT_EQ(PickedHouseIds("12,x,40,"), (QList<int>{12, 40}));
    EXPECT_EQ(PickedHouseIds("12,15"), (QList<int>{12}));  // only items followed by ","
    EXPECT_TRUE(PickedHouseIds("").isEmpty());
    const sql::Statement houses = PickedHousesSql({5, 9});
    // Parameters are numbered by position in the list, not by id: house0 is 5 and house1 is 9.
    EXPECT_EQ(houses.lines.value(1), "where `id`=:house0 or `id`=:house1");
    EXPECT_EQ(houses.params.value("house0"), 5);
    EXPECT_EQ(houses.params.value("house1"), 9);
}

namespace {

// A base with a sector tree and houses on two streets:
//   1 Центральный (folder): 3 Сектор 3, 4 Сектор 4, 7 Окраина (folder): 8 Сектор 8
//   2 Заречный (folder, empty)
//   6 Сектор 6
class KeyFrameTest : public DmTest {
protected:
    // Captions must stay unique, because the helpers below find nodes by text. The frame starts in
    // the company kind; tests change it with SetKind.
    KeyFrameTest() {
        Sql({"insert into `sector` (`id`, `name`, `isfolder`, `parent`) values "
             "(1, 'Центральный', 1, 0), (2, 'Заречный', 1, 0), (6, 'Сектор 6', 2, 0), "
             "(3, 'Сектор 3', 2, 1), (4, 'Сектор 4', 2, 1), (7, 'Окраина', 1, 1), (8, 'Сектор 8', 2, 7)",
             "insert into `streets` (`id`, `street`) values (1, 'Ленина'), (2, 'Мира')",
             "insert into `houses` (`id`, `street`, `home`, `home_alpha`) values "
             "(5, 'Ленина', 3, ''), (9, 'Ленина', 10, 'а'), (11, 'Мира', 1, '')"});
        host = new TFrameHost("FormTools");
        // The host is the parent and deletes the frame with itself.
        frame = new TFrameKey(&dm, host);
        frame->setGeometry(8, 8, 360, 260);
        frame->CallerName = "FormTools";
        frame->InitFrame("KeyExecute");
        // The streets window belongs to a higher library: here its opener only records what it is asked.
        Windows().Register("streets", [this](const QVariantMap& args) {
            streetsRequests.push_back(args);
            return true;
        });
    }
    // The frame goes first, while its streets opener is still registered. The opener captures this
    // fixture, so it has to be removed before the fixture is gone.
    ~KeyFrameTest() override {
        delete host;
        Settle();
        Windows().Register("streets", nullptr);
    }
    QModelIndex Node(const QString& text) { return frame->Model->FindText(text); }
    Qt::CheckState State(const QString& text) { return frame->Model->CheckState(Node(text)); }
    void Uncheck(const QString& text) { frame->Model->SetCheckState(Node(text), Qt::Unchecked); }

    TFrameHost* host;
    TFrameKey* frame;
    // The arguments of each request for the streets window, in order.
    std::vector<QVariantMap> streetsRequests;
};

}  // namespace

// Without a SetKind call the frame stands on the company, where both the condition and the
// readable text are empty.
TEST_F(KeyFrameTest, CompanyRestrictsNothing) {
    EXPECT_EQ(frame->title(), "KeyExecute");
    EXPECT_EQ(frame->Kind(), kkCompany);
    EXPECT_FALSE(Control<QToolButton>(frame, "ButtonStreets")->isEnabled());
    EXPECT_EQ(frame->Selection("Sql"), "");
    EXPECT_EQ(frame->Selection("Text"), "");
}

TEST_F(KeyFrameTest, SectorsCountOnlyCheckedLeaves) {
    frame->SetKind(kkListLocality);
    EXPECT_TRUE(Control<QPushButton>(frame, "ButtonExpand")->isEnabled());
    EXPECT_FALSE(Control<QToolButton>(frame, "ButtonStreets")->isEnabled());
    TFolderTreeModel* m = frame->Model;
    const QModelIndex root = m->Root();
    ASSERT_TRUE(root.isValid());
    EXPECT_EQ(m->TextOf(root), "ListLocality");
    EXPECT_TRUE(Control<QTreeView>(frame, "Tree")->isExpanded(root));
    // The top level holds nodes 1, 2 and 6; the other four sectors lie deeper.
    ASSERT_EQ(m->rowCount(root), 3);
    // Children load when first wanted; a folder with children shows the mark before that.
    const QModelIndex central = Node("Центральный");
    ASSERT_TRUE(central.isValid());
    EXPECT_EQ(m->rowCount(central), 0);
    EXPECT_TRUE(m->hasChildren(central));
    // This one is a folder too, but without rows under it, so the mark follows the actual children
    // and not the isfolder column.
    EXPECT_FALSE(m->hasChildren(Node("Заречный")));

    // Everything checked: every leaf in tree order, an empty folder being a leaf too.
    EXPECT_EQ(frame->Selection("Sql"), "(houses.sector1=3 ) or (houses.sector1=4 ) or (houses.sector1=8 ) or "
                                       "(houses.sector1=2 ) or (houses.sector1=6 ) ");
    // Selection loaded the missing levels to reach the leaves: 3, 4 and folder 7. The tree view
    // stays collapsed, as loading does not expand.
    EXPECT_EQ(m->rowCount(central), 3);
    EXPECT_FALSE(Control<QTreeView>(frame, "Tree")->isExpanded(central));

    // A folder whose children are all unchecked gives nothing; the others stay.
    Uncheck("Окраина");
    Uncheck("Заречный");
    Uncheck("Сектор 6");
    // Unchecking folder 7 removed sector 8, and the other two calls removed 2 and 6, which leaves
    // 3 and 4.
    EXPECT_EQ(frame->Selection("Sql"), "(houses.sector1=3 ) or (houses.sector1=4 ) ");
    EXPECT_EQ(frame->Selection("Text"), "Сектор 3, Сектор 4");
    EXPECT_EQ(m->CheckState(central), Qt::PartiallyChecked);
    Grab(host, "frame_key_sectors.png");

    Uncheck("Центральный");
    // With no leaf checked the condition is empty, the same text the company kind gives.
    EXPECT_EQ(frame->Selection("Sql"), "");

    frame->SetKind(kkCompany);
    // The root is gone as well, since this counts rows at the top of the model.
    EXPECT_EQ(m->rowCount(), 0);
}

// The folder is unchecked before its children exist in the model. Selection then loads them, and
// they take the state of their parent, down through folder 7 to sector 8.
TEST_F(KeyFrameTest, FoldersLoadedUnderAnUncheckedFolderFollowIt) {
    frame->SetKind(kkListLocality);
    Uncheck("Центральный");
    EXPECT_EQ(frame->Selection("Sql"), "(houses.sector1=2 ) or (houses.sector1=6 ) ");
    // Asked only after Selection, which brought this node into the model.
    EXPECT_EQ(State("Сектор 8"), Qt::Unchecked);
    Control<QPushButton>(frame, "ButtonExpand")->click();
    EXPECT_TRUE(Control<QTreeView>(frame, "Tree")->isExpanded(Node("Окраина")));
    Control<QPushButton>(frame, "ButtonTurn")->click();
    // Turning collapses the root as well, not just the folders below it.
    EXPECT_FALSE(Control<QTreeView>(frame, "Tree")->isExpanded(frame->Model->Root()));
}

TEST_F(KeyFrameTest, HousesPickedInTheStreetsWindowComeBackChecked) {
    host->resize(380, 280);
    host->show();
    // Set before SetKind, because that call sends the picks to the streets window immediately.
    frame->PickedHouses = "11,";
    frame->SetKind(kkListHouses);  // asks for the streets window at once
    ASSERT_EQ(streetsRequests.size(), 1u);
    EXPECT_EQ(streetsRequests[0], (QVariantMap{{"HouseIds", "11,"}, {"CallerName", "FormTools"}, {"Mode", 2}}));
    EXPECT_TRUE(Control<QToolButton>(frame, "ButtonStreets")->isEnabled());
    Control<QToolButton>(frame, "ButtonStreets")->click();
    EXPECT_EQ(streetsRequests.size(), 2u);

    // The streets window hands the houses back to the host; the host's activation passes them on, once.
    QString handedBack = "11,5,9,";
    frame->TakePickedHouses(handedBack);
    // The text is taken by reference and reset to null, so a later activation finds nothing to
    // pass on.
    EXPECT_TRUE(handedBack.isNull());
    EXPECT_EQ(frame->PickedHouses, "11,5,9,");
    TFolderTreeModel* m = frame->Model;
    const QModelIndex root = m->Root();
    ASSERT_TRUE(root.isValid());
    EXPECT_EQ(m->TextOf(root), "ListHouses");
    // The rows do not keep the order of the picks, which was 11, 5, 9. A caption joins street,
    // number and letter, as in 'Ленина 10а'.
    EXPECT_EQ(m->ChildTexts(root), (QStringList{"Ленина 3", "Ленина 10а", "Мира 1"}));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m->CheckState(m->index(i, 0, root)), Qt::Checked);
    EXPECT_EQ(frame->Selection("Sql"), "accounts.addres=5 or accounts.addres=9 or accounts.addres=11");
    // Selection reads BaseTable on each call, so the column changes without reloading the tree.
    frame->BaseTable = "houses";
    EXPECT_EQ(frame->Selection("Sql"), "houses.id=5 or houses.id=9 or houses.id=11");
    EXPECT_EQ(frame->Selection("Text"), "Ленина 3, Ленина 10а, Мира 1");
    Grab(host, "frame_key_houses.png");

    // An activation without a hand-back keeps the picks and the tree; a hand-back of no houses empties it.
    frame->TakePickedHouses(handedBack);
    // The first call left handedBack null, so this one changes nothing.
    EXPECT_EQ(frame->PickedHouses, "11,5,9,");
    EXPECT_EQ(m->rowCount(m->Root()), 3);
    m->SetCheckState(m->index(1, 0, m->Root()), Qt::Unchecked);
    // Row 1 is house 9, which drops out while 5 and 11 stay.
    EXPECT_EQ(frame->Selection("Sql"), "houses.id=5 or houses.id=11");
    m->SetCheckState(m->Root(), Qt::Unchecked);
    EXPECT_EQ(frame->Selection("Sql"), "");
    frame->StreetsClick();
    handedBack = "";
    frame->TakePickedHouses(handedBack);
    EXPECT_EQ(m->rowCount(m->Root()), 0);
    EXPECT_EQ(frame->Selection("Sql"), "");
    host->close();
}
