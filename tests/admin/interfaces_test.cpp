// The list of menu sets: the commands the number of sets allows, one list at a time, the set saved in the designer
// selected on activation, and the delete of a set nobody works with.
#include "admin/interfaces_model.h"
#include "admin/interfaces_window.h"
#include "admin_fixture.h"
#include "shell/dataset_model.h"
#include "shell/window_factory.h"

using namespace admin;

namespace {

// Opens the real list window against the test base, while a stub in place of the set designer
// records what the list asks of it, so a test can compare the requests in order.
class InterfacesList : public AdminTest {
protected:
    InterfacesList() {
        // The set designer of another library: the requests it gets.
        Windows().Register("menusetdesigner", [this](const QVariantMap& args) {
            // One request becomes one string, mode then id: Copy on set 2 gives "c 2".
            designer << args.value("Mode").toString() + u' ' + args.value("Id").toString();
            return true;
        });
    }
    // Null when the factory refuses to open the window, so callers assert the result before using
    // it.
    TFormAdminInterfaces* Open() {
        if (!Windows().Open("admininterfaces")) return nullptr;
        return Opened<TFormAdminInterfaces>();
    }
    QStringList designer;
};

TEST_F(InterfacesList, CommandsFollowTheNumberOfSetsAndOpenTheDesigner) {
    // The author is stored as a user id; the grid must show that user's name, "chief", in column 2
    // of the second row.
    Sql({"update `interface` set `author`=7 where `id`=2"});
    TFormAdminInterfaces* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), form.GetLangItem("AdminInterfaces"));
    const TDatasetModel* grid = w->GridModel();
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(grid->headerData(2, Qt::Horizontal).toString(), form.GetLangItem("Author"));
    EXPECT_EQ(grid->index(1, 2).data().toString(), "chief");
    EXPECT_EQ(w->CountText(), form.GetLangItem("NumberRecords") + ": 2");
    EXPECT_TRUE(w->NewEnabled());
    EXPECT_TRUE(w->CopyEnabled());
    EXPECT_TRUE(w->EditEnabled());
    EXPECT_TRUE(w->DeleteEnabled());
    Grab(w, "menu_sets.png");

    // Copy and Edit pass on the selected id, so the selection has to come first. New passes 0
    // whatever is selected.
    w->SelectId(2);  // the second row
    EXPECT_TRUE(w->CopyClick());
    EXPECT_TRUE(w->EditClick());
    // The answers are used up in order: the first New is declined and never reaches the designer,
    // the second is confirmed, which leaves a single "n 0" in the list.
    rec.answers = {mrNo, mrYes};
    EXPECT_FALSE(w->NewClick());
    EXPECT_TRUE(w->NewClick());
    EXPECT_EQ(rec.boxes.back().text, form.GetLangItem("CreateNewInter?"));
    EXPECT_EQ(designer, QStringList({"c 2", "e 2", "n 0"}));

    // One set: no Delete; none: neither Copy nor Edit.
    const struct {
        const char* rows;
        bool copyEdit, del;
    } cases[] = {{"`id`=2", true, false}, {"1", false, false}};
    // The cases build on each other, so their order matters: the first removes set 2 and leaves
    // one set, the second has the condition "1", true for every row, and empties the table.
    for (const auto& c : cases) {
        Sql({QStringLiteral("delete from `interface` where %1").arg(c.rows)});
        // The rows were deleted behind the window's back, with no change mark. A request while the
        // list is open only brings it forward, so it is closed first to have the next one read the
        // table.
        w->CloseWindow();
        Settle();
        w = Open();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->CopyEnabled(), c.copyEdit) << c.rows;
        EXPECT_EQ(w->EditEnabled(), c.copyEdit) << c.rows;
        EXPECT_EQ(w->DeleteEnabled(), c.del) << c.rows;
        EXPECT_TRUE(w->NewEnabled());
    }
    designer.clear();
    EXPECT_FALSE(w->EditClick());
    EXPECT_TRUE(designer.isEmpty());
}

TEST_F(InterfacesList, ASecondRequestBringsTheListForwardAndASavedSetIsSelected) {
    TFormAdminInterfaces* w = Open();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(Windows().Open("admininterfaces"));
    int lists = 0;
    for (TWorkWindow* x : form.WorkWindows()) lists += qobject_cast<TFormAdminInterfaces*>(x) != nullptr;
    EXPECT_EQ(lists, 1);

    // The designer saved a new set: on activation the list reads it and selects it.
    Sql({"insert into `interface` (`id`, `alias`, `name`) values (9, 'Interface-9', 'Кассир')"});
    // Stands in for the designer's save: the insert alone tells the list nothing, the mark carries
    // the table and the id to select.
    dm.MarkChanged("interface", 9);
    w->OnActivate();
    EXPECT_EQ(w->GridModel()->rowCount(), 3);
    EXPECT_EQ(w->SelectedId(), 9);
    // Activation uses up the mark, so the next one finds nothing pending and leaves the grid
    // alone.
    EXPECT_FALSE(dm.ChangePending());
    EXPECT_EQ(dm.Mark().Id, 0);
    // Without a change mark nothing is read again.
    Sql({"insert into `interface` (`id`, `alias`, `name`) values (10, 'Interface-10', 'x')"});
    w->OnActivate();
    EXPECT_EQ(w->GridModel()->rowCount(), 3);
}

TEST_F(InterfacesList, OnlyASetNobodyWorksWithIsDeletedAfterAConfirmation) {
    // Set 3 has no users and can go; set 2 gets exactly two, the number its refusal shows.
    Sql({"insert into `interface` (`id`, `alias`, `name`) values (3, 'Interface-3', 'Третий')",
         "update `users` set `interface`=2 where `id` in (1, 7)"});
    TFormAdminInterfaces* w = Open();
    ASSERT_NE(w, nullptr);
    const auto select = [w](int id) {
        w->SelectId(id);
        return w->SelectedId() == id;
    };
    const struct {
        int id;
        const char* message;  // the refusal's language item
    } refused[] = {{1, "InterfaceOneKept"}, {2, "InterfaceInUse"}};
    for (const auto& r : refused) {
        ASSERT_TRUE(select(r.id));
        rec.Clear();
        EXPECT_FALSE(w->DeleteClick());
        // A single box means the refusal came instead of the confirmation, not after it.
        ASSERT_EQ(rec.boxes.size(), 1u) << r.id;
        EXPECT_TRUE(rec.boxes[0].text.startsWith(form.GetLangItem(r.message))) << rec.boxes[0].text.toStdString();
    }
    // Reads the box left by the last pass of the loop, so set 2 has to stay last in the table
    // above.
    EXPECT_EQ(rec.boxes[0].text, form.GetLangItem("InterfaceInUse") + ": 2");

    ASSERT_TRUE(select(3));
    rec.Clear();
    rec.answers = {mrNo};
    EXPECT_FALSE(w->DeleteClick());
    EXPECT_EQ(rec.boxes[0].text, form.GetLangItem("DeleteInterface") + " \"Третий\"?");
    EXPECT_EQ(Count("select count(*) from `interface`"), 3);
    rec.answers = {mrYes};
    EXPECT_TRUE(w->DeleteClick());
    EXPECT_EQ(Count("select count(*) from `interface`"), 2);
    EXPECT_EQ(w->GridModel()->rowCount(), 2);

    // A user given the set between the question and the delete keeps it.
    TInterfacesModel m;
    Sql({"insert into `interface` (`id`, `alias`, `name`) values (4, 'Interface-4', 'Четвертый')"});
    // Passes because nobody has set 4 yet. The user assigned next makes this answer stale, so
    // Delete has to look at the users again itself and refuse with a count of 1.
    ASSERT_TRUE(m.CheckDelete(dm, 4).Ok());
    Sql({"update `users` set `interface`=4 where `id`=7"});
    const ModelResult<void> deleted = m.Delete(dm, 4);
    EXPECT_TRUE(deleted.Refused());
    EXPECT_EQ(deleted.Message(), form.GetLangItem("InterfaceInUse") + ": 1");
    EXPECT_EQ(Count("select count(*) from `interface` where `id`=4"), 1);
}

}  // namespace
