// The login against the private server: who may log in, the password hashes, the first password of a user who
// has none, the growing wait after failures; the splash with the structure upgrade, the lock window and the exit
// confirmation driven without a screen.
#include "shell/login_forms.h"
#include "shell/main_window.h"
#include "shell/setup_file.h"
#include "shell/work_window.h"
#include "support/recorders.h"
#include "support/testdb.h"

#include "common/files_helpers.h"
#include "common/help.h"
#include "common/shell_services.h"
#include "database/dmform.h"
#include "database/user_login.h"
#include "support/controls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Runs the login classes and windows against a scratch database filled with a few chosen users. A
// test changes or reads the table through db, while the code under test works through dm, which
// makes its own connection to the same server, so what a login stores is checked from outside it.
// Message boxes land in rec and captions come from shell. The windows are driven by calling
// OkClick, by replacing their callbacks and clocks, or by a timer that answers modal windows while
// an entry point blocks.
class Login : public ::testing::Test {
protected:
    // The rows cover the cases the login must tell apart: anna has a password in the clear and 0
    // in interface and setform, boris is blocked, Cashiers is a folder (isfolder 1), and zed
    // already has a hash of "zz". The hash uses a count of 1000.
    Login() : dm(shell) {
        SetShell(&shell);
        const auto p = db.Params();
        // Without this connection no test of the fixture can run, so the constructor throws and
        // the test body is not entered.
        if (!dm.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port))
            throw std::runtime_error("cannot connect to the scratch database");
        // admin (id 1, empty password) comes with the base
        Sql("insert into `users` (`id`, `isfolder`, `UserName`, `last_name`, `first_name`, `password`, `stat`, "
            "`interface`, `setform`, `block`) values "
            "(2, 2, 'anna', 'Иванова', 'Анна', 'Secret1', 2, 0, 0, 0),"
            "(3, 2, 'boris', '', '', 'b', 5, 1, 1, 1),"
            "(4, 1, 'Cashiers', '', '', 'f', 5, 1, 1, 0),"
            "(5, 2, 'zed', '', '', '" + HashPassword("zz", false, 1000) + "', 5, 1, 1, 0)");
    }
    // The destructor body runs before the members are destroyed, so the global shell pointer is
    // cleared while shell still exists.
    ~Login() override { SetShell(nullptr); }

    // The commit makes the change visible to dm, which reads through a connection of its own.
    void Sql(const QString& statement) {
        db.Conn().Execute(statement);
        db.Conn().Commit();
    }
    // Reads the column from the table and not from a TUserInfo, so a test sees what was really
    // written.
    QString StoredPassword(int id) {
        return db.Conn().Open(QStringLiteral("select `password` from `users` where `id`=%1").arg(id))->AsString(0);
    }

    // The order of declaration counts: dm is constructed from shell and so must come after it, and
    // the reverse order of destruction takes dm down before shell and the scratch database.
    testing_support::ScratchDatabase db;
    ScopedMessageRecorder rec;
    MapShell shell;
    TDMform dm;
};

}  // namespace

TEST(PasswordHash, SelfDescribingSaltedAndCaseByPrefix) {
    const QString h = HashPassword("Пароль 1", false, 1000);
    EXPECT_TRUE(h.startsWith("pbkdf2-sha256$1000$")) << h;
    // Four parts also mean that neither the salt nor the digest may contain a "$", since the text
    // is split on it.
    EXPECT_EQ(h.split('$').size(), 4);
    // Because of the salt two hashes of one password differ, so hashes can't be compared as text;
    // PasswordMatches has to do it.
    EXPECT_NE(h, HashPassword("Пароль 1", false, 1000));  // a fresh salt each time
    EXPECT_TRUE(IsPasswordHash(h));
    EXPECT_TRUE(PasswordMatches("Пароль 1", h, false));
    EXPECT_FALSE(PasswordMatches("пароль 1", h, true));  // the prefix, not the rule, decides the case
    const QString upper = HashPassword("Пароль 1", true, 1000);
    EXPECT_TRUE(upper.startsWith("pbkdf2-sha256-upper$1000$")) << upper;
    // The rule passed is false and the case of the letters is reversed, yet the password matches,
    // because the "-upper" prefix says it was hashed in capitals.
    EXPECT_TRUE(PasswordMatches("пАРОЛЬ 1", upper, false));
    // values in the clear: exact, or in capitals with the rule
    EXPECT_FALSE(IsPasswordHash("Secret"));
    EXPECT_TRUE(PasswordMatches("Secret", "Secret", false));
    EXPECT_FALSE(PasswordMatches("secret", "Secret", false));
    // Same pair as the line before; the third argument alone turns the refusal into a match, as a
    // value in the clear has no prefix to decide by.
    EXPECT_TRUE(PasswordMatches("secret", "Secret", true));
    // a damaged hash matches nothing
    EXPECT_FALSE(PasswordMatches("x", "pbkdf2-sha256$abc$x$y", false));
    // An empty password is tried against a prefix with nothing after it, so that missing fields
    // don't pass for an empty stored password.
    EXPECT_FALSE(PasswordMatches("", "pbkdf2-sha256$", false));
}

// LoadUsers fills the list for the window and FindUser looks up a typed name; both must leave out
// the same rows, or a name absent from the list could still be typed in.
TEST_F(Login, OnlyUsersWhoMayLogInAreListedOrFoundByTypedName) {
    TUserLogin login(dm);
    ASSERT_TRUE(login.LoadUsers());
    QStringList names;
    for (const TUserInfo& u : login.Users) names << u.UserName;
    EXPECT_EQ(names, (QStringList{"admin", "anna", "zed"}));
    EXPECT_FALSE(login.CaseInsensitive);

    TUserInfo u;
    EXPECT_FALSE(login.FindUser("boris", u));     // blocked
    EXPECT_FALSE(login.FindUser("Cashiers", u));  // a folder row
    EXPECT_FALSE(login.FindUser("nobody", u));
    // A name with quotes has to be looked up as plain text. Pasted into a statement, the "or" part
    // would be true for any row and some user would be found. Both kinds of quotes are tried,
    // since MySQL can take either as a string delimiter.
    EXPECT_FALSE(login.FindUser("x\" or \"1\"=\"1", u));
    EXPECT_FALSE(login.FindUser("x' or '1'='1", u));
    // Spaces around the typed name are ignored, so this finds the same row as "anna".
    ASSERT_TRUE(login.FindUser("  anna ", u));
    EXPECT_EQ(u.Id, 2);
    EXPECT_EQ(u.Interface, 1);  // 0 reads as 1
    // The column setform holds 0 for anna too, and it is read as 1 like interface.
    EXPECT_EQ(u.SetForm, 1);
    EXPECT_EQ(UserStatusText(u), "Иванова Анна (" + UserRoleName(2) + ")");
    ASSERT_TRUE(login.FindUser("zed", u));
    // With both last and first name empty, the login name takes their place before the role.
    EXPECT_EQ(UserStatusText(u), "zed (" + UserRoleName(5) + ")");
}

// CheckPassword does more than compare: on a match with a value in the clear it writes a hash to
// the table and into the TUserInfo it was given. A refusal leaves the column as it was.
TEST_F(Login, PasswordInTheClearBecomesAHashAfterTheLogin) {
    TUserLogin login(dm);
    login.LoadUsers();
    TUserInfo anna;
    ASSERT_TRUE(login.FindUser("anna", anna));
    EXPECT_EQ(login.CheckPassword(anna, "secret1"), TUserLogin::Check::Wrong);
    EXPECT_EQ(StoredPassword(2), "Secret1");
    // The spaces around the password are dropped before the comparison; with them "Secret1" would
    // not match.
    EXPECT_EQ(login.CheckPassword(anna, " Secret1 "), TUserLogin::Check::Accepted);
    const QString stored = StoredPassword(2);
    EXPECT_TRUE(stored.startsWith("pbkdf2-sha256$")) << stored;
    // The caller's record must follow the table, or a second check with the same record would
    // still compare with the old clear value.
    EXPECT_EQ(anna.StoredPassword, stored);
    // the next login checks the hash
    TUserLogin again(dm);
    again.LoadUsers();
    ASSERT_TRUE(again.FindUser("anna", anna));
    EXPECT_EQ(again.CheckPassword(anna, "Secret1"), TUserLogin::Check::Accepted);
    EXPECT_EQ(again.CheckPassword(anna, "Secret2"), TUserLogin::Check::Wrong);
    // A new hash would get a new salt and a different text, so equality here shows that a login
    // against an existing hash doesn't write it again.
    EXPECT_EQ(StoredPassword(2), stored);
}

TEST_F(Login, CaseRuleComesFromTheFirstListedUserAndAnOldNarrowColumnIsWidened) {
    // The rule for the whole login is read from PARM of admin, the first user in the list, though
    // it is anna who logs in below.
    Sql("update `users` set `PARM`='Yes' where `id`=1");
    // The prefix "pbkdf2-sha256-upper$" alone is 20 characters long, so a column of this width has
    // no room for the count, salt and digest. The login must widen it before it stores the hash.
    Sql("alter table `users` modify `password` varchar(20) not null default ''");
    TUserLogin login(dm);
    login.LoadUsers();
    EXPECT_TRUE(login.CaseInsensitive);
    TUserInfo anna;
    ASSERT_TRUE(login.FindUser("anna", anna));
    EXPECT_EQ(login.CheckPassword(anna, "SECRET1"), TUserLogin::Check::Accepted);
    EXPECT_TRUE(StoredPassword(2).startsWith("pbkdf2-sha256-upper$")) << StoredPassword(2);
    auto width = db.Conn().Open("select `CHARACTER_MAXIMUM_LENGTH` from `information_schema`.`COLUMNS` where "
                                "`TABLE_SCHEMA`=database() and `TABLE_NAME`='users' and `COLUMN_NAME`='password'");
    EXPECT_EQ(width->AsInteger(0), kPasswordColumnWidth);
    // The record of anna now holds the hash made in capitals, so "secret1" and "SECRET1" are the
    // same password to it.
    EXPECT_EQ(login.CheckPassword(anna, "secret1"), TUserLogin::Check::Accepted);
}

TEST_F(Login, UserWithoutPasswordMustSetOneTypedTwice) {
    // Selects the Russian texts that the two error messages below are compared with.
    dm.SetLanguageCode("rus");
    TUserLogin login(dm);
    login.LoadUsers();
    TUserInfo admin;
    ASSERT_TRUE(login.FindUser("admin", admin));
    // A typed password for a user who has none is simply wrong; the empty one alone leads to
    // setting a new password.
    EXPECT_EQ(login.CheckPassword(admin, "guess"), TUserLogin::Check::Wrong);
    EXPECT_EQ(login.CheckPassword(admin, ""), TUserLogin::Check::MustSetPassword);
    QString error;
    EXPECT_FALSE(login.SetNewPassword(admin, "One1", "One2", error));
    EXPECT_EQ(error, "Пароли не совпадают");
    // The two entries are equal, so the comparison passes, but blanks count as empty and are
    // refused on their own.
    EXPECT_FALSE(login.SetNewPassword(admin, "  ", "  ", error));
    EXPECT_EQ(error, "Пароль не может быть пустым");
    // Neither refused try may have touched the table.
    EXPECT_EQ(StoredPassword(1), "");
    ASSERT_TRUE(login.SetNewPassword(admin, "Adm1n!", "Adm1n!", error)) << error.toStdString();
    EXPECT_TRUE(IsPasswordHash(StoredPassword(1)));
    TUserLogin next(dm);
    next.LoadUsers();
    ASSERT_TRUE(next.FindUser("admin", admin));
    // Once a password is stored, the empty one no longer offers to set another.
    EXPECT_EQ(next.CheckPassword(admin, ""), TUserLogin::Check::Wrong);
    EXPECT_EQ(next.CheckPassword(admin, "Adm1n!"), TUserLogin::Check::Accepted);
}

// The first two failures cost nothing. The third, at 1000, sets a wait of 1000 ms, so at 1999 a
// try is still refused and at 2000 it is compared again. That fourth failure sets 2000 ms, and at
// 4000 the right password is accepted.
TEST_F(Login, RepeatedFailuresMakeTheNextTryWaitLongerEachTime) {
    qint64 now = 1000;
    TUserLogin login(dm);
    // The clock is a variable of the test, so the waits pass without sleeping and can be checked
    // to the millisecond.
    login.Clock = [&now] { return now; };
    TUserInfo zed;
    ASSERT_TRUE(login.FindUser("zed", zed));
    EXPECT_EQ(login.CheckPassword(zed, "a"), TUserLogin::Check::Wrong);
    EXPECT_EQ(login.CheckPassword(zed, "b"), TUserLogin::Check::Wrong);
    EXPECT_EQ(login.WaitMs(), 0);
    EXPECT_EQ(login.CheckPassword(zed, "c"), TUserLogin::Check::Wrong);
    EXPECT_EQ(login.WaitMs(), 1000);
    now += 999;
    // The password is the right one; the answer is Wait because 1 ms is left.
    EXPECT_EQ(login.CheckPassword(zed, "zz"), TUserLogin::Check::Wait);  // not even compared
    now += 1;
    EXPECT_EQ(login.CheckPassword(zed, "d"), TUserLogin::Check::Wrong);
    EXPECT_EQ(login.WaitMs(), 2000);
    now += 2000;
    EXPECT_EQ(login.CheckPassword(zed, "zz"), TUserLogin::Check::Accepted);
    // A success clears the wait.
    EXPECT_EQ(login.WaitMs(), 0);
}

TEST_F(Login, LoginWindowListsUsersAndRefusesBlockedAndFolderRows) {
    // The second argument is the id of the user to preselect, which makes anna the current entry
    // after Prepare.
    TSecretForm form(dm, 2);
    form.Prepare();
    EXPECT_EQ(Control<QComboBox>(form, "ComboUser")->count(), 3);
    EXPECT_EQ(Control<QComboBox>(form, "ComboUser")->currentText(), "anna");
    EXPECT_EQ(Control<QComboBox>(form, "ComboUser")->maxVisibleItems(), 3);
    EXPECT_EQ(form.windowTitle(), "AuthorizationAccess");

    // These names aren't entries of the box, so they are typed into its edit field; OkClick must
    // refuse them with a message and leave LoginResult false.
    for (const char* name : {"boris", "Cashiers"}) {
        rec.Clear();
        Control<QComboBox>(form, "ComboUser")->setEditText(name);
        EXPECT_FALSE(form.OkClick());
        EXPECT_EQ(rec.Texts(), QStringList{"Not in user list!!!\r\nTry again."}) << name;
        EXPECT_FALSE(form.LoginResult);
    }
    rec.Clear();
    Control<QComboBox>(form, "ComboUser")->setEditText("anna");
    Control<QLineEdit>(form, "EditPassword")->setText("wrong");
    EXPECT_FALSE(form.OkClick());
    EXPECT_EQ(rec.Texts(), QStringList{"InvalidPassword!!!"});
    // One failure sets no wait yet, so the right password can follow at once.
    Control<QLineEdit>(form, "EditPassword")->setText("Secret1");
    form.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.grab().save(QDir::temp().filePath("login.png")));
    Control<QLineEdit>(form, "EditPassword")->setFocus();
    EXPECT_TRUE(form.OkClick());
    EXPECT_TRUE(form.LoginResult);
    EXPECT_EQ(form.User.Id, 2);
}

TEST_F(Login, EmptyPasswordAdministratorSetsOneBeforeTheLoginEnds) {
    TSecretForm form(dm, 1);
    form.Prepare();
    EXPECT_EQ(Control<QComboBox>(form, "ComboUser")->currentText(), "admin");
    // the window of the new password, answered as a user would
    form.RunNewPassword = [this, &form](TUserInfo& user) {
        TFormNewPassword set(form.Login, user);
        set.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(set.grab().save(QDir::temp().filePath("new_password.png")));
        Control<QLineEdit>(set, "EditFirst")->setText("Start#1");
        Control<QLineEdit>(set, "EditSecond")->setText("Start#2");
        EXPECT_FALSE(set.OkClick());
        EXPECT_EQ(rec.Texts().last(), "The two passwords differ");
        Control<QLineEdit>(set, "EditFirst")->setText("Start#1");
        Control<QLineEdit>(set, "EditSecond")->setText("Start#1");
        return set.OkClick();
    };
    bool asked = false;
    // This has to be a copy: the next statement replaces form.RunNewPassword, and a reference
    // would make the wrapper call itself without end.
    const auto run = form.RunNewPassword;
    form.RunNewPassword = [&](TUserInfo& user) {
        asked = true;
        return run(user);
    };
    // The password box is left empty, which for admin is what leads to the window of the new
    // password.
    EXPECT_TRUE(form.OkClick());
    EXPECT_TRUE(asked);
    EXPECT_TRUE(form.LoginResult);
    EXPECT_TRUE(IsPasswordHash(StoredPassword(1)));
    EXPECT_TRUE(PasswordMatches("Start#1", StoredPassword(1), false));
}

TEST_F(Login, SplashRunsTheUpgradeWithItsQuestionsThenTheLogin) {
    // a charged service whose columns the registers lack yet
    Sql("insert into `services` (`id`, `name`, `flag_nac`) values (7, 'Содержание жилья', 1)");
    // Comes after the insert, so that the new service 7 is known when the splash looks for missing
    // columns.
    dm.InitListNacService();
    QVariantMap settings;
    SetSetupDefaults(settings);
    TFormPict pict(dm, dm.Registers(), settings);
    // The splash shows the time since its start, so a start at 50000 must still read as zero; the
    // label further down shows 5 s at 55000.
    qint64 now = 50000;
    pict.ElapsedMs = [&now] { return now; };
    int logins = 0;
    // Stands in for the login window and names the user directly; its return value becomes
    // LoginResult.
    pict.RunLogin = [&](TUserInfo& user) {
        ++logins;
        EXPECT_TRUE(pict.Finished());  // the login comes after the upgrade
        TUserLogin login(dm);
        return login.FindUser("anna", user);
    };
    pict.SetVersion("15.5.0.25 SQL");
    EXPECT_EQ(Control<QLabel>(pict, "LabelVersion")->text(), "Version 15.5.0.25 SQL");
    // The answers are used in the order of the questions: yes for "pay", no for "reg_accounts",
    // yes for "reg_houses".
    rec.answers = {mrYes, mrNo, mrYes};
    pict.Start();
    EXPECT_EQ(rec.Texts(), (QStringList{QStringLiteral("Внести изменения в структуру файла оплаты \"pay\" (2)"),
                                        "Внести изменения в структуру регистра \"reg_accounts\" (5)",
                                        "Внести изменения в структуру регистра \"reg_houses\" (4)"}));
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(pict.LoginResult);
    EXPECT_EQ(pict.UserText, "Иванова Анна (" + UserRoleName(2) + ")");
    // Without a caption in the language table the settings' default stands.
    EXPECT_EQ(Control<QLabel>(pict, "LabelDone")->text(), "Check complete...");
    // Asks the server's catalogue whether a table has a column, so the result doesn't depend on
    // what dm believes about the structure.
    auto has = [this](const char* table, const QString& column) {
        return db.Conn()
                   .Open(QStringLiteral("select count(*) from `information_schema`.`COLUMNS` where `TABLE_SCHEMA`="
                                        "database() and `TABLE_NAME`='%1' and `COLUMN_NAME`='%2'")
                             .arg(QLatin1String(table), column))
                   ->AsInteger(0) > 0;
    };
    EXPECT_TRUE(has("pay", "org7"));
    // A refused question leaves its table alone, but stops neither the next question nor the
    // login. The column names end in 7, the id of the service.
    EXPECT_FALSE(has("reg_accounts", "sum7"));
    EXPECT_TRUE(has("reg_houses", "pay7"));

    // the clock shows the time and closes the splash once more than 5 s have passed
    now += 5000;
    pict.Tick();
    EXPECT_EQ(Control<QLabel>(pict, "LabelTime")->text(), "00:00:05");
    // Exactly 5000 ms is not yet more than 5 s, so the splash stays; the tick at 6000 ms closes
    // it.
    EXPECT_NE(pict.result(), QDialog::Accepted);
    pict.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(pict.grab().save(QDir::temp().filePath("splash.png")));
    now += 1000;
    pict.Tick();
    EXPECT_EQ(pict.result(), QDialog::Accepted);
    EXPECT_FALSE(pict.isVisible());

    // The splash speaks the program's language: the table's caption stands for the settings' default, a text of
    // the settings' own stays.
    shell.Captions["CheckComplete"] = QStringLiteral("Проверка завершена");
    // An empty first value means that the settings keep their default, which the caption may
    // replace. "Готово" is a text of the settings' own and wins over the caption; the dots are
    // added in both cases.
    for (const auto& [own, shown] : {std::pair{QString(), QStringLiteral("Проверка завершена...")},
                                     std::pair{QStringLiteral("Готово"), QStringLiteral("Готово...")}}) {
        QVariantMap s = settings;
        if (!own.isEmpty()) s.insert("select.checkcomplete", own);
        TFormPict again(dm, dm.Registers(), s);
        again.ElapsedMs = [&now] { return now; };
        // The login is refused here, as the label of the finished check doesn't depend on its
        // outcome.
        again.RunLogin = [](TUserInfo&) { return false; };
        again.Start();
        EXPECT_EQ(Control<QLabel>(again, "LabelDone")->text(), shown);
    }
    shell.Captions.remove("CheckComplete");

    // a slow login: the clock ticks on behind it, but the splash closes only after it, at the next tick
    TFormPict slow(dm, dm.Registers(), settings);
    slow.ElapsedMs = [&now] { return now; };
    int closed = 0;
    // Counts the closings, so that one that comes too early is noticed even while Start is still
    // running.
    QObject::connect(&slow, &QDialog::finished, [&closed] { ++closed; });
    slow.RunLogin = [&](TUserInfo& user) {
        now += 9000;
        // Called from inside the login, as a timer would do while the login window is open. Nine
        // seconds are past the limit of five, yet the splash must not close under an unfinished
        // login.
        slow.Tick();
        EXPECT_EQ(Control<QLabel>(slow, "LabelTime")->text(), "00:00:09");
        EXPECT_EQ(closed, 0);
        TUserLogin login(dm);
        return login.FindUser("zed", user);
    };
    slow.Start();
    // The end of the login alone doesn't close the splash; the time limit is looked at on a tick.
    EXPECT_EQ(closed, 0);
    slow.Tick();
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(slow.result(), QDialog::Accepted);
}

namespace {

// Answers the modal windows that open while a start-up entry point runs: each active modal window is handed to
// the answer until the entry point returns.
class ModalDriver {
public:
    // A modal window runs its own event loop, in which this timer goes on firing. The answer is
    // called again every 10 ms while a modal window stays active, so it must bear being given the
    // same window more than once.
    explicit ModalDriver(std::function<void(QWidget*)> answer) : answer_(std::move(answer)) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* w = QApplication::activeModalWidget()) answer_(w);
        });
        timer_.start();
    }

private:
    // Declared before the timer, so it is destroyed after it and no tick can find the answer gone.
    std::function<void(QWidget*)> answer_;
    QTimer timer_;
};

}  // namespace

TEST_F(Login, StartUpEntryPointsGiveTheUserAndPutItIntoTheMainWindow) {
    QVariantMap settings;
    SetSetupDefaults(settings);
    settings.insert("prg.lastuser", 2);
    QStringList seen;
    // One window may be noted several times, as the driver calls on each tick; that is why the
    // test asks whether a name is contained and doesn't compare the whole list.
    ModalDriver driver([&seen](QWidget* w) {
        seen << w->objectName();
        if (auto* login = qobject_cast<TSecretForm*>(w)) {
            EXPECT_EQ(Control<QComboBox>(login, "ComboUser")->currentText(), "anna");  // the last user is preselected
            Control<QLineEdit>(login, "EditPassword")->setText("Secret1");
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(Control<QLineEdit>(login, "EditPassword"), &enter);  // Enter in the password box is the Ok
        } else if (auto* pict = qobject_cast<TFormPict*>(w); pict && pict->Finished()) {
            // The branch waits for Finished, so no key is sent while the upgrade or the login is
            // still going on.
            QKeyEvent key(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
            QCoreApplication::sendEvent(pict, &key);  // any key closes the splash once its work is done
        }
    });
    const std::optional<TUserInfo> user = RunSplashLogin(dm, dm.Registers(), settings, "15.5", "Квартплата");
    ASSERT_TRUE(user.has_value()) << seen.join(',').toStdString();
    EXPECT_EQ(user->Id, 2);
    EXPECT_TRUE(seen.contains("SecretForm"));
    EXPECT_TRUE(IsPasswordHash(StoredPassword(2)));
    EXPECT_EQ(settings.value("prg.lastuser"), 2);  // the entry point changes nothing of the caller's

    TForm1 form;
    // Carries the result of the login over to the main window: the user id goes into the setting
    // that preselects the next login, the text into UserText, and the lock window gets its
    // callback.
    ApplyLogin(form, dm, *user);
    EXPECT_EQ(form.Setting("prg.lastuser"), 2);
    EXPECT_EQ(form.UserText, "Иванова Анна (" + UserRoleName(2) + ")");
    EXPECT_TRUE(static_cast<bool>(form.RunLockWindow));
}

TEST_F(Login, LeavingTheLoginGivesNoUser) {
    QVariantMap settings;
    SetSetupDefaults(settings);
    // Cancel clicked, or Enter pressed on it (Ok is the box's default button, which Enter presses elsewhere).
    for (const bool byKey : {false, true}) {
        bool okDefault = false;
        ModalDriver driver([&](QWidget* w) {
            auto* login = qobject_cast<TSecretForm*>(w);
            // The splash is modal as well and gets no answer here; leaving the login must end it
            // without a key.
            if (!login) return;
            // Read before the click, while the window is still open.
            okDefault = Control<QPushButton>(login, "ButtonOk")->isDefault();
            if (!byKey) return Control<QPushButton>(login, "ButtonCancel")->click();
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(Control<QPushButton>(login, "ButtonCancel"), &enter);
        });
        EXPECT_FALSE(RunSplashLogin(dm, dm.Registers(), settings, "15.5", "Квартплата").has_value());
        // The flag starts as false, so this also shows that the login window really appeared.
        EXPECT_TRUE(okDefault);
    }
}

TEST_F(Login, LockWindowLeavesOnlyWithThePasswordOfTheHash) {
    TUserInfo user;
    user.Id = 5;
    user.UserName = "zed";
    // This hash is in the record alone; the row of zed in the base keeps the hash of "zz". The
    // first part of the test goes by the record, the second by the base.
    user.StoredPassword = HashPassword("Lock me", false, 1000);
    TFormLock lock(user);
    lock.show();
    // F1 shows the lock window's own help page.
    struct Pages : HelpViewer {
        // Keeps the file name without its folder, so the check doesn't depend on where the help is
        // installed.
        void ShowPage(const QString& path, const QString&) override { shown << QFileInfo(path).fileName(); }
        void ClosePage() override {}
        QString WindowClass() const override { return {}; }
        QStringList shown;
    } pages;
    SetHelpViewer(&pages);
    InstallWindowHelpKey();
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(Control<QLineEdit>(lock, "EditPassword"), &f1);
    // The viewer is a local object, so the global pointer to it is taken back as soon as the key
    // has been handled.
    SetHelpViewer(nullptr);
    EXPECT_EQ(pages.shown, QStringList{"mvqlock.htm"});
    // Differs from the password in the case of one letter, which a hash without "-upper" must
    // refuse.
    Control<QLineEdit>(lock, "EditPassword")->setText("lock me");
    EXPECT_FALSE(lock.OkClick());
    EXPECT_EQ(rec.Texts(), QStringList{"Пароль задан неверно"});
    EXPECT_EQ(rec.boxes[0].kind, MsgDlgType::Warning);
    // A dialog normally goes away on reject, on close and on Escape; the lock window has to stay
    // through all three.
    lock.reject();
    lock.close();
    EXPECT_TRUE(lock.isVisible());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(Control<QLineEdit>(lock, "EditPassword"), &esc);
    EXPECT_TRUE(lock.isVisible());
    // Enter in the password box is the Ok.
    Control<QLineEdit>(lock, "EditPassword")->setText("Lock me");
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(Control<QLineEdit>(lock, "EditPassword"), &enter);
    EXPECT_EQ(lock.result(), QDialog::Accepted);
    EXPECT_FALSE(lock.isVisible());

    // through the main window's lock, with the password read again from the base
    TForm1 form;
    InstallLockWindow(form, dm, user);
    form.show();
    QStringList seen;
    int tries = 0;
    // Looks for the lock window and, if it isn't up yet, posts itself again after 10 ms, at most
    // 99 times, so a window that never comes doesn't keep it going for ever.
    std::function<void()> answer = [&] {
        auto* w = qobject_cast<TFormLock*>(QApplication::activeModalWidget());
        if (!w) {
            if (++tries < 100) QTimer::singleShot(10, answer);
            return;
        }
        seen << Control<QLabel>(w, "LabelUser")->text();
        w->grab().save(QDir::temp().filePath("lock.png"));
        Control<QLineEdit>(w, "EditPassword")->setText("Lock me");  // the base holds the hash of "zz"
        w->OkClick();
        // A window still visible after OkClick has refused the password, and then the one from the
        // base is entered.
        if (w->isVisible()) {
            Control<QLineEdit>(w, "EditPassword")->setText("zz");
            w->OkClick();
        }
    };
    // Has to be posted before the lock is run, because ActionLockExecute doesn't return until the
    // lock window is closed.
    QTimer::singleShot(0, answer);
    form.ActionLockExecute();
    EXPECT_EQ(seen, QStringList{"zed"});
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.Locked);
}

TEST(ExitConfirmation, ShapeOfThePictureAndTheAnswer) {
    QImage img(5, 3, QImage::Format_ARGB32);
    img.fill(Qt::white);
    img.setPixel(1, 0, qRgb(255, 0, 0));
    img.setPixel(2, 0, qRgb(255, 0, 0));
    img.setPixel(4, 0, qRgb(0, 0, 255));
    img.setPixel(0, 2, qRgb(0, 0, 0));
    // The white pixels are left out and the coloured ones kept, black included. The two red pixels
    // side by side make one piece 2 wide, the blue and the black one a piece each, and the middle
    // row gives nothing.
    const QRegion r = PictureRegion(img);
    EXPECT_EQ(r, QRegion(1, 0, 2, 1) + QRegion(4, 0, 1, 1) + QRegion(0, 2, 1, 1));

    TFormClosePGM confirm;
    // The window has the shape of its picture: the corner lies outside the mask, the middle
    // inside.
    EXPECT_FALSE(confirm.mask().contains(QPoint(0, 0)));
    EXPECT_TRUE(confirm.mask().contains(QPoint(confirm.width() / 2, confirm.height() / 2)));
    EXPECT_EQ(confirm.size(), confirm.Picture().size());
    confirm.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(confirm.grab().save(QDir::temp().filePath("close_pgm.png")));
    Control<QPushButton>(confirm, "ButtonYes")->click();
    EXPECT_EQ(confirm.result(), QDialog::Accepted);
    TFormClosePGM no;
    no.show();
    Control<QPushButton>(no, "ButtonNo")->click();
    EXPECT_EQ(no.result(), QDialog::Rejected);
    // Enter answers the button it is pressed on, and Yes, the default, anywhere else in the box.
    for (const bool onNo : {false, true}) {
        TFormClosePGM box;
        box.show();
        EXPECT_TRUE(Control<QPushButton>(box, "ButtonYes")->isDefault());
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // The cast gives both branches a common type, since a button and the box are unrelated
        // classes below QWidget.
        QApplication::sendEvent(onNo ? static_cast<QWidget*>(Control<QPushButton>(box, "ButtonNo")) : &box, &enter);
        EXPECT_EQ(box.result(), onNo ? QDialog::Rejected : QDialog::Accepted);
    }

    // the entry point of the shut-down
    for (const bool yes : {true, false}) {
        // ConfirmExit blocks on its own box, so the driver has to press the button from the timer
        // while it runs.
        ModalDriver driver([yes](QWidget* w) {
            if (auto* c = qobject_cast<TFormClosePGM*>(w)) (yes ? Control<QPushButton>(c, "ButtonYes") : Control<QPushButton>(c, "ButtonNo"))->click();
        });
        EXPECT_EQ(ConfirmExit(), yes);
    }
}
