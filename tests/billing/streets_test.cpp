/*
 * Checks street and house lookup at two levels: plain functions on id lists, typed prefixes and
 * captions, then the windows themselves, driven against a database the fixture fills. The fixture
 * registers the windows by name together with its data module, and tests open them through the
 * window factory with named parameters. Picked houses travel as text of comma-ended ids: the
 * picker receives it, edits it and hands it back to the window whose name it was given. The house
 * finder instead leaves the account it found as a mark in the data module. Questions and messages
 * land in a recorder, so an answer has to be queued before the action that asks.
 */
#include "billing/streets_model.h"
#include "billing/streets_window.h"

#include "database/dm_fixture.h"
#include "shell/window_factory.h"
#include "support/frame_host.h"
#include "windows/key_frame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTreeView>

using frame_test::Grab;
using frame_test::Key;
using frame_test::Settle;

// The list is text in which each id ends with a comma, the last one too. A new id goes to the end
// and a removal leaves the others in their order, so results are compared as exact text.
TEST(PickedHouses, KeepHousesOfOtherStreets) {
    EXPECT_EQ(PickHouse("100,5,", 9, true), "100,5,9,");
    EXPECT_EQ(PickHouse("100,5,", 5, true), "100,5,");  // already picked
    EXPECT_EQ(PickHouse("100,5,9,", 5, false), "100,9,");
    EXPECT_EQ(PickHouse("100,5,9,", 100, false), "5,9,");
    EXPECT_EQ(PickHouse("100,", 7, false), "100,");
    EXPECT_EQ(PickHouse("", 7, true), "7,");
    EXPECT_EQ(PickHouse("7,", 7, false), "");
    // "Все дома" adds only the missing ids.
    EXPECT_EQ(PickHouses("100,9,", {5, 9, 11}, true), "100,9,5,11,");
    EXPECT_EQ(PickHouses("100,9,5,11,", {5, 9, 11}, false), "100,");
    EXPECT_EQ(PickedCount("100,9,5,"), 3);
    // Ids are compared whole: a plain substring search would find 10 inside "100,".
    EXPECT_FALSE(IsHousePicked("100,", 10));
}

TEST(StreetSearch, CollectsSearchCharactersUntilAPause) {
    for (QChar c : QStringLiteral("-./\\09АЯаяЖ")) EXPECT_TRUE(IsStreetSearchChar(c)) << QString(c).toStdString();
    // The letter ё is refused although it is Russian: in Unicode it stands outside the run from А
    // to я.
    for (QChar c : QStringLiteral(" aZ+Ёё*")) EXPECT_FALSE(IsStreetSearchChar(c)) << QString(c).toStdString();
    TIncrementalSearch s(2000);
    // The second argument is the time of the key in milliseconds, passed in so that no real
    // waiting is needed. The pause is measured from the previous key, not the first: 13500 is 3500
    // after the start but exactly 2000 after 11500, so the text goes on, while 15501 is 2001 later
    // and starts over.
    s.Add(u'М', 10000);
    EXPECT_EQ(s.Add(u'и', 11500), "Ми");
    EXPECT_EQ(s.Add(u'р', 13500), "Мир");  // 2000 ms is no pause yet
    EXPECT_EQ(s.Add(u'Л', 15501), "Л");
    // The result is a zero-based index. Case is ignored and the first match wins: "Мирная" at 2
    // fits as well, but "мира" at 1 comes earlier.
    EXPECT_EQ(FindByPrefix({"Ленина", "мира", "Мирная"}, "МИР"), 1);
    EXPECT_EQ(FindByPrefix({"Ленина"}, "Б"), -1);
    // With the last argument true a zero number is left out and the letter part is trimmed; with
    // false the zero stays.
    EXPECT_EQ(HouseCaption(0, " к1", true), "к1");
    EXPECT_EQ(HouseCaption(12, "а", true), "12а");
    EXPECT_EQ(HouseCaption(0, "", false), "0");
}

namespace {

// Streets, houses that name their street in any case, and accounts of house 5 ("Ленина 3").
class StreetsTest : public DmTest {
protected:
    // Houses refer to their street by name, while `addres` of an account holds a house id. The ids
    // 10 and 100 share digits, house 100 has number 0, and flat 12 of house 5 exists both with and
    // without a letter, which gives the tests their edge cases.
    StreetsTest() {
        Sql({"insert into `streets` (`id`, `street`) values (1, 'Ленина'), (2, 'Мира'), (3, 'О''Коннора'), "
             "(4, 'Садовая'), (5, 'Мирная')",
             "insert into `houses` (`id`, `street`, `home`, `home_alpha`) values "
             "(5, 'Ленина', 3, ''), (6, 'ЛЕНИНА', 3, 'а'), (7, 'ленина', 10, ''), (9, 'Мира', 1, ''), "
             "(10, 'О''Коннора', 2, 'б'), (100, 'Садовая', 0, 'к1')",
             "insert into `accounts` (`id`, `code`, `addres`, `flat`, `flat_alpha`) values "
             "(19, '0000000019', 5, 3, ''), (20, '0000000020', 5, 12, ''), (21, '0000000021', 5, 12, 'а'), "
             "(22, '0000000022', 10, 4, '')"});
        RegisterStreetWindows(Windows(), dm);
    }
    // Runs before the base class destroys the data module, so the windows are closed and pending
    // events handled while it still exists. The null registrations then replace the entries that
    // were made with this test's data module.
    ~StreetsTest() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TFormStreet*>(w)) w->close();
        Settle();
        Windows().Register("streets", nullptr);
        Windows().Register("findhome", nullptr);
    }

    // Looks for a visible window only, so one that is closed but not yet destroyed counts as gone.
    // Returns null when none is open.
    static TFormStreet* OpenStreets() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* s = qobject_cast<TFormStreet*>(w); s && s->isVisible()) return s;
        return nullptr;
    }
    // A failed open is recorded without stopping the test and the result may be null, so callers
    // assert on the pointer before using it. Mode 0 gives the plain book, mode 2 the picker with
    // check boxes.
    TFormStreet* Open(const QString& picked, const QString& caller, int mode) {
        EXPECT_TRUE(Windows().Open("streets", {{"HouseIds", picked}, {"CallerName", caller}, {"Mode", mode}}));
        return OpenStreets();
    }
    int Count(const char* select) { return static_cast<int>(db.Conn().Open(QString::fromUtf8(select))->AsInteger(0)); }
};

}  // namespace

// Houses are ordered by number and then letter: 3, 3а, 10. Ordering them as text would put 10
// first.
TEST_F(StreetsTest, TheBookListsStreetsAndTheHousesOfEachByName) {
    TFormStreet* w = Open("", "", 0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Улицы");
    EXPECT_FALSE(w->SelectShown());
    EXPECT_FALSE(w->AllHousesShown());
    EXPECT_EQ(w->CurrentStreet(), "Ленина");
    // Houses whose street differs from the book entry in case still belong to it.
    EXPECT_EQ(w->HouseCaptions(), (QStringList{"3", "3а", "10"}));
    EXPECT_EQ(w->HouseIds(), (QList<int>{5, 6, 7}));
    EXPECT_FALSE(w->HouseCheckable(0));
    EXPECT_EQ(w->StreetsCountText(), "Улиц: 5");
    EXPECT_EQ(w->HousesCountText(), "Домов: 3");

    // A street named with a quote is matched as it stands.
    ASSERT_TRUE(w->SelectStreet("о'к"));
    EXPECT_EQ(w->CurrentStreet(), "О'Коннора");
    EXPECT_EQ(w->HouseCaptions(), QStringList{"2б"});

    // The find field moves to the first street beginning with its trimmed text, ignoring case.
    w->TypeFind("  мир ");
    w->FindExit();
    EXPECT_EQ(w->CurrentStreet(), "Мира");

    // Typed letters search the grid, a pause starts over, other keys clear the text.
    qint64 now = 100000;
    // The window reads the time through this function, so the test sets the pauses itself. It
    // refers to a local variable and must not be called after the test body ends.
    w->Clock = [&now] { return now; };
    w->KeyInStreets(Qt::Key_unknown, "С");
    EXPECT_EQ(w->CurrentStreet(), "Садовая");
    now += 500;
    w->KeyInStreets(Qt::Key_unknown, "м");  // "См": no street; the row stays
    EXPECT_EQ(w->CurrentStreet(), "Садовая");
    // 2500 ms after the last key the pending "См" is dropped, so this "м" begins a new text and
    // finds "Мира".
    now += 2500;
    w->KeyInStreets(Qt::Key_unknown, "м");
    EXPECT_EQ(w->CurrentStreet(), "Мира");
    now += 100;
    w->KeyInStreets(Qt::Key_unknown, "и");
    w->KeyInStreets(Qt::Key_unknown, "р");
    // "м", "ми" and "мир" all fit "Мира"; only the fourth letter rules it out and moves the row on
    // to "Мирная".
    w->KeyInStreets(Qt::Key_unknown, "н");
    EXPECT_EQ(w->CurrentStreet(), "Мирная");
    w->resize(560, 360);
    Grab(w, "streets_book.png");
    w->close();
}

namespace {

// A calling window that keeps the houses handed back to it.
class TPickingHost : public TFrameHost, public TPickedHousesTarget {
public:
    using TFrameHost::TFrameHost;
    void SetPendingHouses(const QString& pickedHouses) override { Pending = pickedHouses; }
    QString Pending;
};

}  // namespace

TEST_F(StreetsTest, ThePickerKeepsHousesOfOtherStreetsAndAddsOnlyMissingOnes) {
    // The host is named "FormTools" but the picker is told "formtools": the caller is found
    // whatever the case of its name.
    TPickingHost host("FormTools");
    // House 100 belongs to "Садовая" and 6 to "Ленина", so one pick is on the first street shown
    // and the other is out of sight.
    TFormStreet* w = Open("100,6,", "formtools", 2);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Выбор адреса");
    EXPECT_TRUE(w->SelectShown());
    EXPECT_TRUE(w->AllHousesShown());
    ASSERT_EQ(w->HouseIds(), (QList<int>{5, 6, 7}));
    EXPECT_EQ(w->HouseState(0), Qt::Unchecked);
    EXPECT_EQ(w->HouseState(1), Qt::Checked);
    EXPECT_EQ(w->PickedCountText(), "Выбрано домов: 2");

    // The argument is a row of the shown list, not an id: row 0 is house 5, which is appended
    // after the earlier picks.
    w->CheckHouse(0, true);
    EXPECT_EQ(w->Picked(), "100,6,5,");
    w->CheckHouse(1, false);
    EXPECT_EQ(w->Picked(), "100,5,");
    w->ClickAllHouses();  // "Все дома": only 6 and 7 are added
    EXPECT_EQ(w->Picked(), "100,5,6,7,");
    EXPECT_TRUE(w->AllHousesChecked());
    EXPECT_EQ(w->PickedCountText(), "Выбрано домов: 4");
    w->resize(560, 360);
    Grab(w, "streets_picker.png");
    // With all houses of the street checked, the same click removes them: 5, 6 and 7 go, and 100
    // of the other street stays.
    w->ClickAllHouses();
    EXPECT_EQ(w->Picked(), "100,");

    // Another street shows its own houses unchecked; coming back shows the picks again.
    w->SelectStreet("Садовая");
    EXPECT_EQ(w->HouseCaptions(), QStringList{"0к1"});
    // The check state comes from the picked text, where 100 has stayed through the changes made on
    // "Ленина".
    EXPECT_EQ(w->HouseState(0), Qt::Checked);
    w->SelectStreet("Мира");
    w->CheckHouse(0, true);
    EXPECT_EQ(w->Picked(), "100,9,");

    // Enter in the house list chooses: the caller gets the text, the picker closes.
    w->KeyInHouses(Qt::Key_Return);
    Settle();
    EXPECT_EQ(OpenStreets(), nullptr);
    EXPECT_EQ(host.Pending, "100,9,");
}

TEST_F(StreetsTest, AStreetWithHousesCannotBeDeleted) {
    TFormStreet* w = Open("", "", 0);
    ASSERT_NE(w, nullptr);
    w->DeleteClick();  // "Ленина" has houses
    EXPECT_EQ(rec.Texts(), QStringList{"Нельзя удалять улицу, если по ней есть список домов!!!"});
    EXPECT_EQ(Count("select count(*) from `streets`"), 5);

    // A street without houses: asked first; No keeps it, Yes deletes it.
    ASSERT_TRUE(w->SelectStreet("Мирная"));
    // Clearing leaves only the next question in the recorder. The answer is queued before the key
    // press because the question is asked while the key is handled.
    rec.Clear();
    rec.answers.push_back(mrNo);
    w->KeyInStreets(Qt::Key_Delete);
    EXPECT_EQ(rec.Texts(), QStringList{"Улица \"Мирная\" будет удалена !!!\nПодтвердите удаление !"});
    EXPECT_EQ(Count("select count(*) from `streets`"), 5);
    rec.Clear();
    rec.answers.push_back(mrYes);
    // F8 deletes just as the Delete key does, and the count below drops from 5 to 4 without
    // reopening the window.
    w->KeyInStreets(Qt::Key_F8);
    EXPECT_EQ(Count("select count(*) from `streets` where `id`=5"), 0);
    EXPECT_EQ(w->StreetsCountText(), "Улиц: 4");
    EXPECT_TRUE(w->DeleteEnabled());
    w->close();
}

// Calls the model function directly, without the window's own check. It takes the name beside the
// id because houses are tied to a street by name, and "МИРНАЯ" must count as "Мирная".
TEST_F(StreetsTest, TheDeleteCountsTheHousesAgainInItsOwnTransaction) {
    // A house added after the window's check (by another workstation) still keeps its street.
    Sql({"insert into `houses` (`street`, `home`) values ('МИРНАЯ', 1)"});
    EXPECT_EQ(DeleteStreet(dm, 5, "Мирная").Value(), TStreetDelete::HasHouses);
    EXPECT_EQ(Count("select count(*) from `streets` where `id`=5"), 1);
    EXPECT_EQ(DeleteStreet(dm, 4, "Садовая").Value(), TStreetDelete::HasHouses);
    Sql({"delete from `houses` where `street`='МИРНАЯ'"});
    // The result is kept in a variable so that the error text can be printed before the value is
    // read.
    const ModelResult<TStreetDelete> deleted = DeleteStreet(dm, 5, "Мирная");
    ASSERT_TRUE(deleted.Ok()) << deleted.Message().toStdString();
    EXPECT_EQ(deleted.Value(), TStreetDelete::Deleted);
    EXPECT_EQ(Count("select count(*) from `streets` where `id`=5"), 0);
}

// The finder belongs to the window passed as owner and is looked up again through it. The street
// parameter is a prefix: "лен" selects "Ленина" and its first house, 3.
TEST_F(StreetsTest, TheFinderSplitsTheFlatIntoNumberAndLetter) {
    TFrameHost caller("FormListOne");
    ASSERT_TRUE(Windows().Open("findhome", {{"Street", "лен"}, {"Left", 40}, {"Top", 60},
                                            {"Owner", QVariant::fromValue<QWidget*>(&caller)}}));
    TFormFindHome* finder = TFormFindHome::Of(&caller);
    ASSERT_NE(finder, nullptr);
    EXPECT_TRUE(finder->isVisible());
    EXPECT_EQ(finder->pos(), QPoint(40, 60));
    EXPECT_EQ(finder->StreetText(), "Ленина");
    ASSERT_EQ(finder->HouseCount(), 3);
    EXPECT_EQ(finder->HouseText(), "3");
    Grab(finder, "find_home.png");

    finder->TypeFlat("12а");
    // "12а" is split into flat 12 and letter а, which is account 21 and not 20, the same flat
    // without a letter. A hit hides the finder and leaves the mark for the data module's reader.
    finder->EnterInFlat();
    EXPECT_FALSE(finder->isVisible());
    EXPECT_TRUE(dm.ChangePending());
    EXPECT_EQ(dm.Mark().Table, "accounts");
    EXPECT_EQ(dm.Mark().Id, 21);

    struct Case {
        int house;
        const char* flat;
        int account;
    };
    // A flat without a letter matches only an account without one, so "12" gives 20. An empty flat
    // gives 19, the lowest of the house by both id and flat number; spaces around the number are
    // ignored. Zero means no account, as for house 6, which has none.
    const Case cases[] = {{5, "12", 20}, {5, "", 19}, {5, " 3 ", 19}, {5, "12б", 0}, {5, "99", 0}, {6, "", 0}};
    for (const Case& c : cases) EXPECT_EQ(finder->FindAccount(c.house, c.flat).Value(), c.account) << c.flat;

    // Shown again for the next search, the same finder; a street matching none starts at the first street.
    dm.TakeChange();
    ASSERT_TRUE(Windows().Open("findhome", {{"Street", "Я"}, {"Left", 0}, {"Top", 0},
                                            {"Owner", QVariant::fromValue<QWidget*>(&caller)}}));
    EXPECT_EQ(TFormFindHome::Of(&caller), finder);
    EXPECT_EQ(finder->StreetText(), "Ленина");
    // A street named with a quote finds its houses; no account for the flat sets no mark.
    finder->ChooseStreet("О'Коннора");
    EXPECT_EQ(finder->HouseText(), "2б");
    finder->TypeFlat("7");
    finder->SearchClick();
    // The earlier mark was taken above, so a pending change here could only come from this search.
    // House 10 has flat 4 but no flat 7.
    EXPECT_FALSE(dm.ChangePending());
    finder->ChooseStreet("О'Коннора");
    finder->TypeFlat("4");
    finder->PressSearch();
    EXPECT_EQ(dm.Mark().Id, 22);
}

// Opening still succeeds and the finder object exists, but it stays hidden after the message.
TEST_F(StreetsTest, TheFinderOfAnEmptyStreetBookSaysSo) {
    Sql({"delete from `streets`"});
    TFrameHost caller("FormListOne");
    ASSERT_TRUE(Windows().Open("findhome", {{"Street", "Л"}, {"Left", 0}, {"Top", 0},
                                            {"Owner", QVariant::fromValue<QWidget*>(&caller)}}));
    EXPECT_EQ(rec.Texts(), QStringList{"Справочник улиц пуст !!!"});
    TFormFindHome* finder = TFormFindHome::Of(&caller);
    ASSERT_NE(finder, nullptr);
    EXPECT_FALSE(finder->isVisible());
}

namespace {

// A window that hosts a key frame and keeps the houses picked for it in a field of its own.
class TKeyHost : public TFrameHost, public TPickedHousesTarget {
public:
    // The frame is given the host's own name as caller, which is how the picker finds its way back
    // to SetPendingHouses. It has to be set before a kind is chosen that opens the picker.
    explicit TKeyHost(TDMform& dm) : TFrameHost(QStringLiteral("FormRegister")) {
        Frame = new TFrameKey(&dm, this);
        Frame->setGeometry(8, 8, 360, 240);
        Frame->CallerName = objectName();
        Frame->InitFrame("KeyExecute");
    }
    void SetPendingHouses(const QString& pickedHouses) override { Pending = pickedHouses; }
    // Picks are handed over in two steps: the picker stores them in Pending, and the next
    // activation passes them to the frame. Taking them resets Pending to null, so a later
    // activation does not apply them twice.
    void OnActivate() override {
        TFrameHost::OnActivate();
        Frame->TakePickedHouses(Pending);
    }
    TFrameKey* Frame;
    QString Pending;
};

}  // namespace

TEST_F(StreetsTest, TheKeyFrameOpensThePickerAndGetsItsHousesBack) {
    TKeyHost host(dm);
    host.resize(380, 260);
    host.show();
    // Set before the kind, since the picker opens during SetKind and starts from these picks.
    host.Frame->PickedHouses = "9,";
    host.Frame->SetKind(kkListHouses);  // opens the picker at once
    TFormStreet* w = OpenStreets();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Выбор адреса");
    EXPECT_EQ(w->CurrentStreet(), "Ленина");
    w->CheckHouse(0, true);
    w->CheckHouse(2, true);
    EXPECT_EQ(w->Picked(), "9,5,7,");
    w->TriggerSelect();
    Settle();
    EXPECT_EQ(OpenStreets(), nullptr);
    EXPECT_EQ(host.Pending, "9,5,7,");

    host.OnActivate();
    // Tests for null rather than empty: a null string means nothing was handed back, which an
    // empty list of picks could not tell apart.
    EXPECT_TRUE(host.Pending.isNull());
    const QModelIndex root = host.Frame->Model->Root();
    ASSERT_TRUE(root.isValid());
    // Houses appear under their own spelling of the street, hence "ленина 10", and are ordered by
    // street and number rather than by picking. The condition below likewise lists ids as 5, 7, 9
    // although the picks read "9,5,7,".
    EXPECT_EQ(host.Frame->Model->ChildTexts(root), (QStringList{"Ленина 3", "ленина 10", "Мира 1"}));
    EXPECT_EQ(host.Frame->Selection("Sql"), "accounts.addres=5 or accounts.addres=7 or accounts.addres=9");

    // A picker closed without choosing hands nothing back: the picks stay.
    host.Frame->StreetsClick();
    w = OpenStreets();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->HouseState(0), Qt::Checked);
    w->KeyInStreets(Qt::Key_Escape);
    Settle();
    EXPECT_EQ(OpenStreets(), nullptr);
    // Pending is still null from the previous take, so this activation leaves the frame's picks
    // and its three rows as they were.
    host.OnActivate();
    EXPECT_EQ(host.Frame->PickedHouses, "9,5,7,");
    EXPECT_EQ(host.Frame->Model->rowCount(host.Frame->Model->Root()), 3);
    host.close();
}
