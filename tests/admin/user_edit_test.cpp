// The user editor: who may edit whom, the checks before a save, passwords stored only as hashes that the login
// accepts, and the saves on the scratch base.
#include "admin/user_edit_model.h"
#include "admin/user_edit_window.h"
#include "admin_fixture.h"
#include "database/command_lists.h"
#include "database/user_login.h"
#include "shell/command_dispatch.h"
#include "shell/window_factory.h"

#include <QAction>
#include <QApplication>
#include <QtTest/QTest>

using namespace admin;
using Field = TUserEditModel::Field;

namespace {

// Checks the user editor twice over: the model alone, then the window built on it, both against a
// scratch base. A test opens a model on a user, changes its record or password boxes, saves, and
// reads the outcome back with plain SQL or through the login. The signed-in editor is user 7 of
// level 1, and a lower number is a higher level, so of the two added rows Anna (3) may be edited
// and root (0) may not. The failure tests also check that the stored rows and the change mark stay
// as they were.
class UserEditor : public AdminTest {
protected:
    // Anna's password is readable text and no hash, so a test can compare the column literally to
    // see that a save left it alone.
    UserEditor() {
        Sql({"insert into `users` (`id`, `isfolder`, `UserName`, `password`, `stat`, `interface`, `SetRight`, `block`) "
             "values (10, 2, 'Anna', 'stored-secret', 3, 1, 2, 0), (11, 2, 'root', '', 0, 1, 1, 0)"});
    }
    // A model opened on that user (0 and New for a new one).
    TUserEditModel Open(int id, editor::TRecordMode mode) {
        // The test macros that stop at once cannot stand in a function that returns a value, so a
        // failed opening is only reported here and the test goes on with the model as it is.
        TUserEditModel m;
        EXPECT_TRUE(m.Open(dm, id, mode));
        return m;
    }
    // Returns the message of the save, empty when it succeeded. The box the message belongs to
    // goes into field, which is overwritten in both cases, so its earlier value plays no part.
    QString Save(TUserEditModel& m, Field& field) {
        const ModelResult<Field> saved = m.Save(dm);
        field = saved.Value();
        return saved.Message();
    }
    QString Lang(const char* key) { return form.GetLangItem(key); }
};

TEST_F(UserEditor, ANewUserStartsAsACashierOnSetsTwoAndLogsInWithTheTypedPassword) {
    TUserEditModel m = Open(0, editor::TRecordMode::New);
    EXPECT_EQ(m.Record.Stat, 2);
    EXPECT_EQ(m.Record.Interface, 2);
    EXPECT_EQ(m.Record.SetRight, 2);
    EXPECT_FALSE(m.Record.Block);
    // Level 0 is missing: it is above the editor's own, and no editor may hand out more than they
    // have.
    EXPECT_EQ(m.OfferedLevels(), QList<int>({1, 2, 3, 4, 5}));  // the editor is of level 1
    m.Record.UserName = "  olga ";
    m.Record.LastName = "Петрова";
    m.NewPassword = "  Tulip 7 ";
    m.RepeatPassword = "Tulip 7";  // differs only by blanks around it
    Field field;
    EXPECT_EQ(Save(m, field), "");
    const QString id = Value("select `id` from `users` where `UserName`='olga'");
    // The save puts the number of the new row back into the record, so the model then knows the
    // user it has created.
    EXPECT_EQ(QString::number(m.Record.Id), id);
    // One digit for each column, in the order asked: level 2, menu set 2, rights set 2, not
    // blocked 0, isfolder 2 and author 7, the user who is signed in.
    EXPECT_EQ(Value("select concat(`stat`, `interface`, `SetRight`, `block`, `isfolder`, `author`) from `users` "
                    "where `id`=" + id),
              "222027");
    // The start of the stored text names the hashing rule. Here it is the case-sensitive one; the
    // next test expects "-upper" in the same place.
    EXPECT_TRUE(Value("select `password` from `users` where `id`=" + id).startsWith("pbkdf2-sha256$"));
    EXPECT_EQ(dm.Mark().Table, "users");

    // The user list is loaded only after the save, so the check goes the whole way from the typed
    // password through the stored row to the login.
    TUserLogin login(dm);
    ASSERT_TRUE(login.LoadUsers());
    TUserInfo user;
    ASSERT_TRUE(login.FindUser("olga", user));
    EXPECT_EQ(login.CheckPassword(user, "Tulip 7"), TUserLogin::Check::Accepted);
    EXPECT_EQ(login.CheckPassword(user, "tulip 7"), TUserLogin::Check::Wrong);
    // Rights set 2 of the fresh base: every table shown and read, nothing changed.
    const TArrAccess rights = LoadRights(dm, user.SetRight);
    EXPECT_TRUE(SetAccess(rights, "accounts").Read);
    EXPECT_FALSE(SetAccess(rights, "accounts").Write);
    EXPECT_FALSE(SetAccess(rights, "pay").Insert);
}

TEST_F(UserEditor, PasswordsFollowTheLoginsCaseRule) {
    // Without a where clause this marks every user, Anna included. It has to come before the save,
    // which picks the hashing rule by it.
    Sql({"update `users` set `PARM`='Y'"});  // the case-insensitive login
    TUserEditModel m = Open(10, editor::TRecordMode::Edit);
    m.NewPassword = m.RepeatPassword = "MiXed";
    Field field;
    ASSERT_EQ(Save(m, field), "");
    TUserLogin login(dm);
    ASSERT_TRUE(login.LoadUsers());
    ASSERT_TRUE(login.CaseInsensitive);
    TUserInfo user;
    ASSERT_TRUE(login.FindUser("Anna", user));
    // The rule is kept with the hash itself: a password typed as "MiXed" is stored under the
    // "-upper" mark and is then accepted as "mixed".
    EXPECT_TRUE(user.StoredPassword.startsWith("pbkdf2-sha256-upper$"));
    EXPECT_EQ(login.CheckPassword(user, "mixed"), TUserLogin::Check::Accepted);
}

TEST_F(UserEditor, AnUntouchedPasswordPageKeepsTheStoredPasswordAndTheLevelStays) {
    TUserEditModel m = Open(10, editor::TRecordMode::Edit);
    // An existing user is offered just the level they have, so the list leaves nothing to change.
    EXPECT_EQ(m.OfferedLevels(), QList<int>({3}));
    EXPECT_FALSE(m.UpdateLines(false).join(' ').contains("password"));
    EXPECT_TRUE(m.UpdateLines(true).join(' ').contains(",`password`=:password"));
    // Columns and values of an insert line up, with the password and without it.
    m.Record.Stat = 4;
    // The password is the only optional column and must enter both lists at the same place, after
    // the comment. That makes 11 columns and 11 values without it, 12 and 12 with it; a shift in
    // one list alone would write values into the wrong columns.
    for (bool withPassword : {false, true}) {
        const QString pw = withPassword ? "`password`," : "";
        const QString pv = withPassword ? ":password," : "";
        EXPECT_EQ(m.InsertLines(withPassword).join(""),
                  "insert into `users` (`username`,`last_name`,`first_name`,`middle_name`,`comment`," + pw +
                      "`stat`,`interface`,`SetRight`,`block`,`date_ins`,`author`)  values (:username,:last_name,"
                      ":first_name,:middle_name,:comment," + pv + ":stat,:interface,:setright,:block,:now,:author )");
    }
    // Level 0 would be refused for a new user of this editor. Here the save succeeds and the
    // column still reads 3, so the record's level is ignored for an existing row.
    m.Record.Stat = 0;  // not written for an existing user
    m.Record.UserName = "ANNA";  // only the case changes: still unique
    m.Record.Comment = "бухгалтер";
    Field field;
    EXPECT_EQ(Save(m, field), "");
    EXPECT_EQ(Value("select concat(`UserName`, ' ', `password`, ' ', `stat`, ' ', `comment`) from `users` where `id`=10"),
              "ANNA stored-secret 3 бухгалтер");
}

TEST_F(UserEditor, BadInputIsRefusedAtItsBoxAndWritesNothing) {
    // concat_ws skips a null column, where concat would turn the whole row into null and
    // group_concat would then drop it unnoticed. Ordering by id makes the two snapshots comparable
    // as text.
    const QString before = Value("select group_concat(concat_ws(',', `id`, `UserName`, `block`, `password`) order by `id`) "
                                 "from `users`");
    // Each case makes one mistake in an otherwise acceptable record and names the box and the
    // language key of the message expected. An id of 0 opens a new user.
    const struct {
        const char* what;
        int id;
        std::function<void(TUserEditModel&)> edit;
        Field field;
        const char* message;
    } cases[] = {
        {"empty name", 10, [](TUserEditModel& m) { m.Record.UserName = "   "; }, Field::Name, "UserNameEmpty"},
        {"over-long name", 10, [](TUserEditModel& m) { m.Record.UserName = QString(51, u'ж'); }, Field::Name,
         "UserNameTooLong"},
        {"another user's name in another case", 10, [](TUserEditModel& m) { m.Record.UserName = " ROOT "; },
         Field::Name, "RepeatNameUser!!!"},
        {"a new user with a taken name", 0,
         [](TUserEditModel& m) {
             m.Record.UserName = "anna";
             // The password is filled in so that the taken name is the only thing left to refuse.
             m.NewPassword = m.RepeatPassword = "x";
         },
         Field::Name, "RepeatNameUser!!!"},
        {"a new user without a password", 0, [](TUserEditModel& m) { m.Record.UserName = "new"; }, Field::Password,
         "PasswordEmpty"},
        {"a password of blanks", 10, [](TUserEditModel& m) { m.NewPassword = m.RepeatPassword = "   "; },
         Field::Password, "PasswordEmpty"},
        {"a differing repeat", 10,
         [](TUserEditModel& m) {
             m.NewPassword = "abc";
             m.RepeatPassword = "abd";
         },
         Field::Repeat, "PasswordsDiffer"},
        {"a vanished menu set", 10, [](TUserEditModel& m) { m.Record.Interface = 77; }, Field::Interface,
         "SetNotFound"},
        {"a vanished rights set", 10, [](TUserEditModel& m) { m.Record.SetRight = 77; }, Field::Access,
         "SetNotFound"},
        {"a level above the editor's own", 0,
         [](TUserEditModel& m) {
             m.Record.UserName = "boss";
             // Tried on a new user, because the level of an existing one is not written and could
             // not show this refusal.
             m.Record.Stat = 0;
             m.NewPassword = m.RepeatPassword = "x";
         },
         Field::Level, "NoAuthority"},
        {"a user of a higher level", 11, [](TUserEditModel& m) { m.Record.Comment = "x"; }, Field::None,
         "NoAuthority"},
        {"blocking oneself", 7, [](TUserEditModel& m) { m.Record.Block = true; }, Field::Block,
         "CannotBlockYourself"},
    };
    // Every case gets a freshly opened model, so no mistake carries over into the next one. The
    // case's description is printed on a failure, as the line number is the same for all.
    for (const auto& c : cases) {
        TUserEditModel m = Open(c.id, c.id ? editor::TRecordMode::Edit : editor::TRecordMode::New);
        c.edit(m);
        Field field = Field::None;
        EXPECT_EQ(Save(m, field), Lang(c.message)) << c.what;
        EXPECT_EQ(field, c.field) << c.what;
    }
    // Texts past their column: refused by their label, nothing cut.
    const QString names = Value("select concat_ws(',', `last_name`, `first_name`, `middle_name`, `comment`) from `users` "
                                "where `id`=10");
    // Pointers to members let one loop fill a different text of the record each time.
    const struct {
        Field field;
        const char* label;
        int width;
        QString TUserRecord::*text;
    } texts[] = {{Field::LastName, "LastName", 50, &TUserRecord::LastName},
                 {Field::FirstName, "FirstName", 50, &TUserRecord::FirstName},
                 {Field::MiddleName, "MiddleName", 50, &TUserRecord::MiddleName},
                 {Field::Comment, "Comment", 255, &TUserRecord::Comment}};
    for (const auto& t : texts) {
        TUserEditModel m = Open(10, editor::TRecordMode::Edit);
        // The name columns get 51 letters, one more than the 50 they hold; the comment gets 10000
        // against 255.
        m.Record.*t.text = QString(t.field == Field::Comment ? 10000 : t.width + 1, u'ж');  // a paste
        Field field = Field::None;
        EXPECT_EQ(Save(m, field), QStringLiteral("Поле \"%1\" вмещает не больше %2 символов").arg(Lang(t.label)).arg(t.width))
            << t.label;
        EXPECT_EQ(field, t.field) << t.label;
    }
    EXPECT_EQ(Value("select concat_ws(',', `last_name`, `first_name`, `middle_name`, `comment`) from `users` where `id`=10"),
              names);
    // The ids are part of the snapshot, so a row added by one of the refused new users would show
    // here as well as a changed one.
    EXPECT_EQ(Value("select group_concat(concat_ws(',', `id`, `UserName`, `block`, `password`) order by `id`) "
                    "from `users`"),
              before);
    EXPECT_FALSE(dm.ChangePending());
}

TEST_F(UserEditor, NamesThatLookLikeSqlAreStoredAsTyped) {
    // The first name closes a double-quoted literal and the second a single-quoted one, with a
    // comment mark after it.
    for (const QString name : {R"(x" or "1"="1)", "admin'--"}) {
        TUserEditModel m = Open(0, editor::TRecordMode::New);
        m.Record.UserName = name;
        m.NewPassword = m.RepeatPassword = "pw";
        Field field;
        EXPECT_EQ(Save(m, field), "") << name.toStdString();
        // The row is looked up by its number, which keeps the odd name out of the test's own SQL.
        EXPECT_EQ(Value(QStringLiteral("select `UserName` from `users` where `id`=%1").arg(m.Record.Id)), name);
    }
    EXPECT_EQ(Value("select `UserName` from `users` where `id`=1"), "admin");
}

TEST_F(UserEditor, ANameTakenBetweenTheCheckAndTheWriteIsRefusedByTheKey) {
    TUserEditModel m = Open(0, editor::TRecordMode::New);
    m.Record.UserName = "vera";
    m.NewPassword = m.RepeatPassword = "pw";
    // Runs after the model has found the name free and before it writes, as if another workstation
    // had saved first. The key ignores case, so 'VERA' collides with "vera".
    m.BeforeWrite = [this] { Sql({"insert into `users` (`UserName`) values ('VERA')"}); };
    Field field;
    // The refusal by the key reads just like the one by the check, and points to the same box.
    EXPECT_EQ(Save(m, field), Lang("RepeatNameUser!!!"));
    EXPECT_EQ(field, Field::Name);
    // The one row counted is the rival's 'VERA', as the comparison ignores case too.
    EXPECT_EQ(Count("select count(*) from `users` where `UserName`='vera'"), 1);
    // Nothing of the failed change stays pending on the session, which keeps auto-commit as it was set up.
    EXPECT_FALSE(dm.Conn().HasPendingWrites());
}

TEST_F(UserEditor, AFailedWriteRollsBackAndSetsNoChangeMark) {
    FailWrites("users", "update");
    TUserEditModel m = Open(10, editor::TRecordMode::Edit);
    m.Record.Comment = "x";
    Field field;
    const QString error = Save(m, field);
    // Only the beginning is compared; the text after it is left open.
    EXPECT_TRUE(error.startsWith(Lang("ErrCorTableEntries") + " \"Users\"+. ")) << error.toStdString();
    EXPECT_FALSE(dm.ChangePending());
    EXPECT_EQ(Value("select `comment` from `users` where `id`=10"), "");
}

TEST_F(UserEditor, TheWindowCreatesABlockedUserWhomTheLoginNoLongerLists) {
    ASSERT_TRUE(Windows().Open("adminuseredit", {{"Id", "0"}, {"Mode", "n"}}));
    auto* w = Opened<TFormAdminUserEdit>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), Lang("User") + "  " + Lang("New"));
    // A paste is kept whole in its box (the save refuses what its column cannot hold).
    w->SetFieldValue("comment", QString(10000, u'x'));
    EXPECT_EQ(w->FieldValue("comment").toString().size(), 10000);
    // Emptied again, or the save below would be refused for the comment instead of the missing
    // password.
    w->SetFieldText("comment", "");
    EXPECT_FALSE(w->OkEnabled());
    EXPECT_TRUE(w->FieldEnabled("stat"));
    EXPECT_EQ(w->ChoiceData("stat").toInt(), 2);
    EXPECT_EQ(w->ChoiceText("SetRight"), "Только просмотр");
    w->SetFieldText("UserName", "ivan");
    w->SetFieldText("LastName", "Иванов");
    w->SetFieldValue("block", true);
    Grab(w, "user_editor_user.png");

    // OK without a password goes to the Password page.
    EXPECT_FALSE(w->SaveClick());
    EXPECT_EQ(w->CurrentPage(), 1);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, Lang("PasswordEmpty"));
    // A repeat typed before the password box was ever left is refused with the caption of "Error".
    rec.Clear();
    w->SetFieldText("repeat", "secret");
    w->PressKey("repeat", Qt::Key_Return);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, Lang("Error"));
    rec.Clear();
    w->SetFieldText("password", "secret");
    // The blank at the end is deliberate: the window's save, like the model's, ignores blanks
    // around the two passwords.
    w->SetFieldText("repeat", "secret ");
    Grab(w, "user_editor_password.png");
    ASSERT_TRUE(w->SaveClick());
    Settle();
    // The row must be there with its block, or the login's silence about the user below would
    // prove nothing.
    EXPECT_EQ(Count("select count(*) from `users` where `UserName`='ivan' and `block`=1 and `stat`=2"), 1);
    TUserLogin login(dm);
    ASSERT_TRUE(login.LoadUsers());
    for (const TUserInfo& u : login.Users) EXPECT_NE(u.UserName, "ivan");
    TUserInfo user;
    EXPECT_FALSE(login.FindUser("ivan", user));
}

TEST_F(UserEditor, TheWindowFixesAnExistingLevelAndCtrlPOpensThePasswordPage) {
    ASSERT_TRUE(Windows().Open("adminuseredit", {{"Id", "10"}, {"Mode", "e"}}));
    auto* w = Opened<TFormAdminUserEdit>();
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->FieldEnabled("stat"));
    EXPECT_EQ(w->ChoiceData("stat").toInt(), 3);
    EXPECT_EQ(w->FieldValue("UserName").toString(), "Anna");
    w->PressKey("comment", Qt::ControlModifier | Qt::Key_P);  // from a box of the page
    EXPECT_EQ(w->CurrentPage(), 1);
    EXPECT_TRUE(rec.boxes.empty());  // nothing stored is shown

    // Real keys with the editor in the main window, whose menu has Ctrl+P too (the payment window): the
    // editor's own key wins while the focus is in it; elsewhere the main menu's works as before.
    auto* payments = new QAction(&form);
    payments->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_P));
    form.addAction(payments);
    int paymentsOpened = 0;
    QObject::connect(payments, &QAction::triggered, [&] { ++paymentsOpened; });
    form.show();
    form.activateWindow();
    // Qt reports a focus widget only for the active window, so the main window is shown and
    // activated before the focus is read.
    QApplication::setActiveWindow(&form);
    // The Ctrl+P above left the Password page open; the comment box is on the first one.
    w->ShowPage(0);
    w->FocusField("comment");
    QWidget* comment = QApplication::focusWidget();
    ASSERT_EQ(comment, w->Field("comment"));
    // Unlike a direct call, this offers the key to the shortcuts first, as a real key press does.
    QTest::keyClick(comment, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(paymentsOpened, 0);
    // Needed beside the count: two equal shortcuts that Qt finds ambiguous would trigger neither
    // action, and the count would be 0 then too.
    EXPECT_EQ(w->CurrentPage(), 1);
    EXPECT_EQ(QApplication::focusWidget(), w->Field("password"));
    form.FocusWorkArea();
    ASSERT_TRUE(QApplication::focusWidget());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(paymentsOpened, 1) << "outside the editor the main menu's key works";

    // A user of a higher level: nothing can be changed.
    ASSERT_TRUE(Windows().Open("adminuseredit", {{"Id", "11"}, {"Mode", "e"}}));
    EXPECT_FALSE(Opened<TFormAdminUserEdit>()->OkEnabled());
    EXPECT_FALSE(Opened<TFormAdminUserEdit>()->FieldEnabled("UserName"));
    // One's own row: Block cannot be ticked.
    ASSERT_TRUE(Windows().Open("adminuseredit", {{"Id", "7"}, {"Mode", "e"}}));
    // User 7 is the one signed in, the same one the model refuses to block.
    EXPECT_FALSE(Opened<TFormAdminUserEdit>()->FieldEnabled("block"));
}

}  // namespace
