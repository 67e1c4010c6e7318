// The database choice against the private server: opening and checking a database, creating a product database
// from its script, importing a script, and the two windows driven without a screen.
#include "shell/database_choice.h"
#include "shell/select_db.h"
#include "shell/setup_file.h"
#include "support/recorders.h"
#include "support/testdb.h"

#include "common/shell_services.h"
#include "database/dmform.h"
#include "platform/tdatetime.h"
#include "support/controls.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>

#include <unistd.h>

namespace {

// Fixture with two routes to the server: db holds a scratch database on its own connection, while
// dm is the form under test and starts unconnected. Tests change and inspect the server through
// db, so they can do it while dm is closed, and read what the user would have seen from rec.
class DatabaseChoice : public ::testing::Test {
protected:
    // dm is given shell while the members are still being initialised, which works because shell
    // is declared above it. Only then is the same object made the program's shell and settings
    // filled with the defaults the windows take their captions from.
    DatabaseChoice() : dm(shell) {
        SetShell(&shell);
        SetSetupDefaults(settings);
    }
    // The destructor body runs before the members are destroyed, so the registered pointer is
    // withdrawn while shell still exists.
    ~DatabaseChoice() override { SetShell(nullptr); }

    // An entry for a database of the test server.
    TDataBase Entry(const QString& name, const QString& database) const {
        // Host, port and account come from the test server's parameters, so only the database name
        // decides whether an entry can be opened.
        const auto p = testing_support::ServerParams();
        TDataBase e;
        e.Name = name;
        e.Host = p.host;
        e.Port = p.port;
        e.UserName = p.user;
        e.Password = p.password;
        e.Protocol = "mysql-5";
        e.Database = database;
        return e;
    }

    bool Exists(const QString& database) {
        // Looks in the server's catalogue through db's connection, so the answer does not depend
        // on dm being open. The name is pasted into a quoted literal and must not contain a quote
        // itself.
        auto ds = db.Conn().Open(QStringLiteral("select count(*) from `information_schema`.`SCHEMATA` where "
                                                "`SCHEMA_NAME`='%1'").arg(database));
        return ds->AsInteger(0) > 0;
    }

    // Takes bytes rather than a QString, so a script in another code page reaches the disk
    // unconverted. The file object goes out of scope on return, which closes and flushes it before
    // the caller uses the path.
    QString WriteScript(const QString& name, const QByteArray& text) {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
    }

    // Members are destroyed in reverse order: dm goes first, before the shell it was given and
    // before the scratch database it may be connected to.
    testing_support::ScratchDatabase db;
    QTemporaryDir dir;
    ScopedMessageRecorder rec;
    MapShell shell;
    TDMform dm;
    QVariantMap settings;
};

}  // namespace

TEST_F(DatabaseChoice, CompleteDatabaseOpensAndBecomesTheOnlyActiveEntry) {
    TArrDataBase list{Entry("first", "nowhere"), Entry("mine", db.Name())};
    // The flag starts on the entry that is not opened, so the checks below show both halves of the
    // change: entry 0 loses it and entry 1 gains it.
    list[0].Active = true;
    TDatabaseChoice choice(dm, "eng");
    ASSERT_TRUE(choice.Open(list, 1)) << rec.Texts().join('\n').toStdString();
    EXPECT_TRUE(rec.boxes.empty());
    EXPECT_FALSE(list[0].Active);
    EXPECT_TRUE(list[1].Active);
    // An assertion rather than an expectation, because the next lines ask the connection for its
    // current database.
    ASSERT_TRUE(dm.Conn().Connected());
    EXPECT_EQ(dm.Conn().CurrentDatabase(), db.Name());
    EXPECT_EQ(dm.DatabaseName(), db.Name());
}

TEST_F(DatabaseChoice, MissingTablesAreNamedOneByOneAndTheTwoNewerTablesAreMade) {
    // Five tables are dropped, but only three messages may follow: jurop and balance_start are
    // made again without a word, while ico, reg_uni and orders are reported and make the opening
    // fail.
    for (const char* t : {"jurop", "balance_start", "ico", "reg_uni", "orders"})
        db.Conn().Execute(QStringLiteral("drop table `%1`").arg(QLatin1String(t)));
    TArrDataBase list{Entry("mine", db.Name())};
    list[0].Active = false;
    TDatabaseChoice choice(dm, "eng");
    EXPECT_FALSE(choice.Open(list, 0));
    // The whole list is compared, so order and wording both count: ico is called a system table,
    // the other two required ones, and nothing is said about the two that were recreated.
    EXPECT_EQ(rec.Texts(), (QStringList{"No system table found \"ico\"", "Required table not found \"reg_uni\"",
                                        "Required table not found \"orders\""}));
    EXPECT_FALSE(list[0].Active);
    EXPECT_FALSE(dm.Conn().Connected());
    // Asked through db's connection, since the failed opening left dm closed. The two tables must
    // be there even though Open returned false.
    for (const char* t : {"jurop", "balance_start"}) {
        auto ds = db.Conn().Open(QStringLiteral("select count(*) from `information_schema`.`TABLES` where "
                                                "`TABLE_SCHEMA`=database() and `TABLE_NAME`='%1'").arg(QLatin1String(t)));
        EXPECT_EQ(ds->AsInteger(0), 1) << t;
    }
    // in Russian
    rec.Clear();
    TDatabaseChoice rus(dm, "rus");
    // The language code given to the constructor picks the wording. The same three tables are
    // still absent from the first attempt, so only the first and last texts are compared.
    EXPECT_FALSE(rus.Open(list, 0));
    EXPECT_EQ(rec.Texts().first(), "Не найдена системная таблица \"ico\"");
    EXPECT_EQ(rec.Texts().last(), "Не найдена обязательная таблица \"orders\"");
}

TEST_F(DatabaseChoice, WorkDatabaseIsCreatedFromItsScriptAfterTheQuestion) {
    db.Conn().Execute("drop database if exists `brelvik`");  // left over by an interrupted run
    TArrDataBase list{Entry("work", "brelvik")};
    TDatabaseChoice choice(dm, "rus");
    // No: nothing is made, and the database cannot be opened
    rec.answers = {mrNo};
    EXPECT_FALSE(choice.Open(list, 0));
    // The question comes first and the failed opening is reported after it. The size is asserted
    // because boxes 0 and 1 are indexed next.
    ASSERT_GE(rec.boxes.size(), 2u);
    EXPECT_EQ(rec.boxes[0].text, "Не найдена база данных \"brelvik\"! Создать базу данных?");
    EXPECT_EQ(rec.boxes[0].kind, MsgDlgType::Confirmation);
    EXPECT_EQ(rec.boxes[1].kind, MsgDlgType::Error);
    EXPECT_FALSE(Exists("brelvik"));
    // Yes: created, loaded, checked and open
    rec.Clear();
    rec.answers = {mrYes};
    int pumps = 0;
    // Counts the calls Open makes to the hook while it creates and loads the database; the whole
    // run with this script must make exactly one.
    choice.Pump = [&pumps] { ++pumps; };
    const bool opened = choice.Open(list, 0);
    EXPECT_TRUE(opened) << rec.Texts().join('\n').toStdString();
    EXPECT_EQ(rec.Texts(), QStringList{"Не найдена база данных \"brelvik\"! Создать базу данных?"});
    EXPECT_EQ(pumps, 1);
    EXPECT_TRUE(list[0].Active);
    // Guarded instead of asserted: a fatal assertion would leave the test here and skip the drop
    // at the end, so the database would stay on the server for later tests.
    if (opened) {
        EXPECT_EQ(dm.Conn().CurrentDatabase(), "brelvik");
        auto users = dm.Conn().Open("select `UserName` from `users`");
        EXPECT_EQ(users->AsString(0), "admin");
    }
    // This name is fixed, not derived from the scratch database, so the test has to remove it
    // itself.
    db.Conn().Execute("drop database if exists `brelvik`");
}

TEST_F(DatabaseChoice, MissingScriptAndFailedLoadLeaveNoDatabase) {
    TArrDataBase list{Entry("demo", "brelvik_demo")};
    TDatabaseChoice choice(dm, "eng");
    choice.FindScript = [](const QString&) { return QString(); };
    // With an empty path from FindScript there is nothing to create the database from, so the
    // question is not asked: the single message says that it was not found.
    EXPECT_FALSE(choice.Open(list, 0));
    EXPECT_EQ(rec.Texts(), QStringList{"Not found Dbase \"brelvik_demo\""});
    EXPECT_FALSE(dm.Conn().Connected());

    rec.Clear();
    const QString bad = WriteScript("bad.sql", "create table a (id int primary key);\n"
                                               "insert into a values (1);\n"
                                               "insert into nowhere values (1);\n");
    QString asked;
    choice.FindScript = [&](const QString& relative) {
        // Keeps the relative name that was asked for and hands back the broken script whatever it
        // was, so the lookup and the failing load are tested in one go.
        asked = relative;
        return bad;
    };
    rec.answers = {mrYes};
    EXPECT_FALSE(choice.Open(list, 0));
    EXPECT_EQ(asked, "db/demo_db.sql");
    ASSERT_EQ(rec.boxes.size(), 2u) << rec.Texts().join('\n').toStdString();
    // Box 0 is the question and box 1 the import error. Only the start is compared, which leaves
    // the text after the colon open.
    EXPECT_TRUE(rec.boxes[1].text.startsWith("Error importing into the database (line 3): ")) << rec.boxes[1].text;
    EXPECT_FALSE(Exists("brelvik_demo"));
    // The script depends on the database name alone, compared without regard to case: Brelvik_Demo
    // still gives the demo script. Any other name, such as "other", gives an empty string.
    EXPECT_EQ(TDatabaseChoice::ScriptOf("brelvik"), "db/work_db.sql");
    EXPECT_EQ(TDatabaseChoice::ScriptOf("Brelvik_Demo"), "db/demo_db.sql");
    EXPECT_EQ(TDatabaseChoice::ScriptOf("other"), "");
}

TEST_F(DatabaseChoice, CheckConnectionAndImport) {
    TDatabaseChoice choice(dm, "eng");
    EXPECT_TRUE(choice.CheckConnection(Entry("mine", db.Name())));
    EXPECT_EQ(rec.Texts(), QStringList{"Ok! Connection \"" + db.Name() + "\" checked!"});
    // A check only tries the connection: even after success dm must be closed again.
    EXPECT_FALSE(dm.Conn().Connected());
    rec.Clear();
    TDataBase wrong = Entry("mine", db.Name());
    wrong.Password += "x";
    wrong.UserName = "nobody_here";
    EXPECT_FALSE(choice.CheckConnection(wrong));
    // A refused login gives one error box and no offer to create anything, because nothing can be
    // learned about the database without a connection.
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].kind, MsgDlgType::Error);

    // a new database, created after the question, gets the chosen script
    ScopedFileDialogRecorder files;
    // The escaped bytes are "привет" in cp1251, matching the table's charset. Reading the same
    // word back at the end shows that the import kept the script's encoding instead of taking the
    // bytes for UTF-8.
    const QString script =
        WriteScript("import.sql", "create table t (id int primary key, txt varchar(20)) default charset=cp1251;\n"
                                  "insert into t values (1, '\xEF\xF0\xE8\xE2\xE5\xF2');\n");
    const QString target = db.Name() + "_imp";
    rec.Clear();
    // Cancelling the question has to stop the import before the file dialog: no file is requested
    // and the target is not created.
    rec.answers = {mrCancel};
    EXPECT_FALSE(choice.ImportDB(Entry("imp", target)));
    EXPECT_EQ(rec.Texts(), QStringList{"Dbase \"" + target + "\" not exist! Create Dbase?"});
    EXPECT_TRUE(files.requests.empty());
    EXPECT_FALSE(Exists(target));

    rec.Clear();
    rec.answers = {mrYes};
    files.answers = {script};
    QList<bool> busy;
    // The callback brackets the work: true once at the start and false once at the end, so a
    // caller can show and then remove a busy state.
    EXPECT_TRUE(choice.ImportDB(Entry("imp", target), [&busy](bool b) { busy << b; }));
    EXPECT_EQ(busy, (QList<bool>{true, false}));
    ASSERT_EQ(files.requests.size(), 1u);
    EXPECT_TRUE(files.requests[0].Filter.contains("*.sql"));
    EXPECT_EQ(rec.Texts().last(), "Import into database \"" + target + "\" is complete!");
    // Read through db's connection with the target's name in front of the table, because ImportDB
    // closes dm's connection when it is done.
    auto ds = db.Conn().Open(QStringLiteral("select txt from `%1`.t").arg(target));
    EXPECT_EQ(ds->AsString(0), "привет");
    EXPECT_FALSE(dm.Conn().Connected());
}

// An account the server's administrator let create no base: a base it has no right on is reported as such and
// never offered for creation (whether it exists or not), and creating one where it has some right but not CREATE
// says which right is missing.
TEST_F(DatabaseChoice, BasesTheAccountHasNoRightOnAreNamedNotOfferedForCreation) {
    // The process number keeps test runs going on at the same time from replacing each other's
    // account.
    const QString user = QStringLiteral("tchoice_%1").arg(getpid());
    const QString someone = db.Name() + "_else", readable = db.Name() + "_ro";
    {
        sql::Connection admin;  // the program's account may not make accounts
        admin.Connect(testing_support::AdminParams());
        admin.Execute("create database if not exists " + sql::QuoteName(someone));
        // The server treats the same user at two hosts as two accounts, and which one is matched
        // depends on how the client connects. Both are made with the same password and grant.
        for (const char* host : {"localhost", "127.0.0.1"}) {
            const QString account = "'" + user + "'@'" + QLatin1String(host) + "'";
            admin.Execute("create or replace user " + account + " identified by 'pw1'");
            // The base named here is never created: the server accepts a grant on a database that
            // does not exist yet. That gives an account with some right on the name but not
            // CREATE, while the base called someone exists without any grant.
            admin.Execute("grant select on " + sql::QuoteName(readable) + ".* to " + account);
        }
    }
    auto entry = [&](const QString& database) {
        TDataBase e = Entry("limited", database);
        e.UserName = user;
        e.Password = "pw1";
        return e;
    };
    auto denied = [&](const QString& base) {
        return "У учётной записи «" + user + "» нет прав на базу данных «" + base +
               "»: сервер её не показывает и не даёт создать, даже если она уже есть. Права на базу даёт "
               "администратор сервера.";
    };
    TDatabaseChoice choice(dm, "rus");
    // The first base exists and the account has no right on it; the second is a name it was
    // granted nothing on. The server hides both from this account, so the text must be the same.
    // No answer is queued, and the exact comparison also proves that no question was put.
    for (const QString& base : {someone, QStringLiteral("brelvik")}) {
        TArrDataBase list{entry(base)};
        rec.Clear();
        EXPECT_FALSE(choice.Open(list, 0));
        EXPECT_EQ(rec.Texts(), QStringList{denied(base)}) << base.toStdString();
        EXPECT_FALSE(dm.Conn().Connected());
        rec.Clear();
        EXPECT_FALSE(choice.ImportDB(entry(base)));
        EXPECT_EQ(rec.Texts(), QStringList{denied(base)}) << base.toStdString();
    }
    // A base it may read but not create: the question, then the box with the missing right on its second line.
    rec.Clear();
    rec.answers = {mrYes};
    EXPECT_FALSE(choice.ImportDB(entry(readable)));
    EXPECT_EQ(rec.Texts(), (QStringList{"База данных \"" + readable + "\" не существует. Создать базу данных?",
                                        "Error creating database \"" + readable + "\"!\nУ учётной записи «" + user +
                                            "» нет права CREATE на базу данных «" + readable +
                                            "»: его даёт администратор сервера."}));
    EXPECT_FALSE(Exists(readable));
}

// ------------------------------------------------------------------------------------------------- windows

TEST_F(DatabaseChoice, ChoiceWindowButtonsFollowTheList) {
    TArrDataBase list{Entry("one", db.Name())};
    {
        // The form works on the caller's list by reference, so it lives in its own block and is
        // gone before entries are appended below. With a single entry there is nothing to move and
        // it may not be deleted, so all three buttons are off.
        TFormSelectBD form(dm, list, settings, "15.5");
        EXPECT_EQ(form.Rows().rowCount(), 1);
        EXPECT_FALSE(Control<QPushButton>(form, "ButtonDelete")->isEnabled());
        EXPECT_FALSE(Control<QPushButton>(form, "ButtonUp")->isEnabled());
        EXPECT_FALSE(Control<QPushButton>(form, "ButtonDown")->isEnabled());
        EXPECT_EQ(form.windowTitle(), "Selecting DB \"Rents Zuq SQL\"");
        EXPECT_EQ(Control<QLabel>(form, "LabelVersion")->text(), "Version 15.5");
    }
    list.push_back(Entry("two", "b2"));
    list.push_back(Entry("three", "b3"));
    list[1].Active = true;
    TFormSelectBD form(dm, list, settings, "15.5");
    // The row chosen at the start is the one flagged Active, here index 1. In the middle of three
    // entries it can move either way.
    EXPECT_EQ(form.CurrentRow(), 1);
    EXPECT_TRUE(Control<QPushButton>(form, "ButtonDelete")->isEnabled());
    EXPECT_TRUE(Control<QPushButton>(form, "ButtonUp")->isEnabled());
    EXPECT_TRUE(Control<QPushButton>(form, "ButtonDown")->isEnabled());
    EXPECT_EQ(Control<QLabel>(form, "PaneDatabase")->text(), "b2");
    EXPECT_EQ(Control<QLabel>(form, "PaneServer")->text(), list[1].Host + ":" + QString::number(list[1].Port));

    form.SelectItem(0);
    EXPECT_FALSE(Control<QPushButton>(form, "ButtonUp")->isEnabled());
    EXPECT_TRUE(list[0].Active);
    EXPECT_FALSE(list[1].Active);
    form.MoveDown();  // "one" goes below "two" and stays chosen
    EXPECT_EQ(list[0].Name, "two");
    EXPECT_EQ(list[1].Name, "one");
    EXPECT_EQ(form.CurrentRow(), 1);
    EXPECT_EQ(form.SelectedEntry(), 1);
    EXPECT_TRUE(list[1].Active);
    // From two, one, three this gives two, three, one, and the Down button goes off on the last
    // row. The MoveUp after it returns to two, one, three.
    form.MoveDown();
    EXPECT_EQ(list[2].Name, "one");
    EXPECT_FALSE(Control<QPushButton>(form, "ButtonDown")->isEnabled());
    form.MoveUp();
    EXPECT_EQ(list[1].Name, "one");

    // Delete asks, then marks the entry; the list shown and the file written leave it out
    rec.answers = {mrYes};
    form.SelectItem(0);
    form.DeleteEntry();
    EXPECT_EQ(rec.Texts(), QStringList{"Database \"two\"\r Will be removed !!!\r Confirm the deletion !"});
    // The entry stays in the list with its mark, so from here on rows and list positions differ:
    // the list still has three entries but two rows, and row 0 shows list[1].
    EXPECT_TRUE(list[0].Deleted);
    EXPECT_EQ(form.Rows().rowCount(), 2);
    EXPECT_FALSE(DataBaseListText(list).contains("\"two\""));
    rec.answers = {mrNo};
    form.DeleteEntry();
    EXPECT_EQ(form.Rows().rowCount(), 2);

    // Add: the new entry is chosen
    form.RunEntryEditor = [&list](QChar mode, int) {
        EXPECT_EQ(mode, u'n');
        list.push_back(TDataBase());
        list.back().Name = "four";
        // Returns the position in the list, not the row. With the deleted entry still counted that
        // is 3, while "four" is shown in row 2, so the form has to translate one into the other.
        return static_cast<int>(list.size()) - 1;
    };
    form.AddEntry();
    EXPECT_EQ(form.Rows().rowCount(), 3);
    EXPECT_EQ(form.Rows().Text(form.CurrentRow()), "four");
    EXPECT_TRUE(list.back().Active);

    // Esc leaves without a database
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&form, &esc);
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

TEST_F(DatabaseChoice, ChoiceWindowOkOpensTheChosenDatabaseAndShowsItsCaptions) {
    TArrDataBase list{Entry("Основная база", db.Name()), Entry("Нет такой", "missing_base")};
    // These values replace the defaults set by the fixture. The Edit button's caption is left
    // alone on purpose of comparison: it still reads "Edit" below, so each caption is looked up
    // separately.
    settings.insert("lang.code", "rus");
    settings.insert("select.selectdb", "Выбор ИБ");
    settings.insert("select.namepgm", "Квартплата");
    settings.insert("select.listdb", "Список ИБ:");
    settings.insert("select.buttonadd", "Добавить");
    settings.insert("select.version", "Версия");
    TFormSelectBD form(dm, list, settings, "15.5.0.25 SQL");
    EXPECT_EQ(form.windowTitle(), "Выбор ИБ \"Квартплата\"");
    EXPECT_EQ(Control<QLabel>(form, "LabelList")->text(), "Список ИБ:");
    EXPECT_EQ(Control<QPushButton>(form, "ButtonAdd")->text(), "Добавить");
    EXPECT_EQ(Control<QPushButton>(form, "ButtonEdit")->text(), "Edit");
    form.show();
    // Lets the window be laid out and painted before its picture is taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.grab().save(QDir::temp().filePath("select_db.png")));

    // a database that cannot be opened keeps the window
    form.SelectItem(1);
    // A failed opening returns false and reports its reason, and the window stays so that another
    // entry can be chosen.
    EXPECT_FALSE(form.OkClick());
    EXPECT_FALSE(rec.boxes.empty());
    EXPECT_TRUE(form.isVisible());
    // Enter on the list presses Ok
    rec.Clear();
    form.SelectItem(0);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Sent to the list itself, not to the form, because the list has the focus in use and would
    // otherwise keep the key.
    QCoreApplication::sendEvent(Control<QListView>(form, "ListDB"), &enter);
    EXPECT_EQ(form.result(), QDialog::Accepted) << rec.Texts().join('\n').toStdString();
    EXPECT_TRUE(list[0].Active);
    EXPECT_EQ(dm.Conn().CurrentDatabase(), db.Name());
}

TEST_F(DatabaseChoice, EntryWindowPresetsAndKeepsWhatIsTyped) {
    // Fixes the date so that DateIns of the new entry can be compared; the last line of the test
    // puts the real clock back.
    tdt::SetClock([] { return tdt::EncodeDate(2024, 3, 15); });
    TArrDataBase list{Entry("a", "x"), Entry("b", "y"), Entry("c", "z")};
    settings.insert("lang.code", "rus");
    TFormDbEdit form(dm, list, settings);
    form.Prepare(u'n', 0);
    // The proposed name is numbered one past the entries present: three in the list give #4.
    EXPECT_EQ(Control<QLineEdit>(form, "EditName")->text(), "Информационная база #4");
    EXPECT_EQ(Control<QLineEdit>(form, "EditHost")->text(), "localhost");
    EXPECT_EQ(Control<QLineEdit>(form, "EditDatabase")->text(), "brelvik");
    EXPECT_EQ(Control<QLineEdit>(form, "EditLogin")->text(), "root");
    EXPECT_EQ(Control<QLineEdit>(form, "EditPassword")->text(), "tremvix_lq");
    EXPECT_EQ(Control<QSpinBox>(form, "EditPort")->value(), 3306);
    EXPECT_EQ(Control<QComboBox>(form, "ComboProtocol")->currentText(), "mysql-5");
    EXPECT_EQ(Control<QComboBox>(form, "ComboLanguage")->currentText(), "RUS");
    // The language shown comes from lang.code in capitals and cannot be changed here; the setting
    // itself must still be "rus" after Ok.
    EXPECT_FALSE(Control<QComboBox>(form, "ComboLanguage")->isEnabled());
    Control<QLineEdit>(form, "EditName")->clear();
    EXPECT_FALSE(Control<QPushButton>(form, "ButtonOk")->isEnabled());
    Control<QLineEdit>(form, "EditName")->setText("Филиал Север");
    EXPECT_TRUE(Control<QPushButton>(form, "ButtonOk")->isEnabled());
    // Mixed case is typed on purpose: host, database, login and password must be stored exactly
    // so, without folding to lower case.
    Control<QLineEdit>(form, "EditHost")->setText("DB-Server.Local");
    Control<QLineEdit>(form, "EditDatabase")->setText("Brelvik_North");
    Control<QLineEdit>(form, "EditLogin")->setText("Kassa");
    Control<QLineEdit>(form, "EditPassword")->setText("PassWord!");
    form.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(form.grab().save(QDir::temp().filePath("db_edit.png")));
    // Enter moves to the next box; Ctrl+Enter is the Ok
    form.activateWindow();
    // Focus is set by hand because the test compares the focus widget after the key: Enter in the
    // host box must move to the database box and leave the window open.
    Control<QLineEdit>(form, "EditHost")->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(Control<QLineEdit>(form, "EditHost"), &enter);
    EXPECT_EQ(form.focusWidget(), Control<QLineEdit>(form, "EditDatabase"));
    EXPECT_TRUE(form.isVisible());
    QKeyEvent ctrlEnter(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    QCoreApplication::sendEvent(Control<QLineEdit>(form, "EditDatabase"), &ctrlEnter);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // One new entry has joined the three. This is asserted because index 3 is read next.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[3].Name, "Филиал Север");
    EXPECT_EQ(list[3].Host, "DB-Server.Local");
    EXPECT_EQ(list[3].Database, "Brelvik_North");
    EXPECT_EQ(list[3].UserName, "Kassa");
    EXPECT_EQ(list[3].Password, "PassWord!");
    EXPECT_EQ(list[3].DateIns, tdt::EncodeDate(2024, 3, 15));
    EXPECT_EQ(settings.value("lang.code"), "rus");

    TFormDbEdit edit(dm, list, settings);
    // In mode 'e' the number is the position of the entry to edit, so its stored values fill the
    // boxes instead of the presets.
    edit.Prepare(u'e', 3);
    EXPECT_EQ(Control<QLineEdit>(edit, "EditName")->text(), "Филиал Север");
    EXPECT_EQ(Control<QLineEdit>(edit, "EditPassword")->text(), "PassWord!");
    Control<QSpinBox>(edit, "EditPort")->setValue(3310);
    // Ok returns the position of the saved entry. It stays 3 and the list keeps its four entries,
    // so editing changes the entry in place.
    EXPECT_EQ(edit.OkClick(), 3);
    EXPECT_EQ(list.size(), 4u);
    EXPECT_EQ(list[3].Port, 3310);
    tdt::SetClock(nullptr);
}

TEST_F(DatabaseChoice, StartUpEntryPointGivesTheChoice) {
    TArrDataBase list{Entry("one", "missing_base"), Entry("two", db.Name())};
    list[1].Active = true;
    // Leaving comes before choosing: dm must still be closed after Esc, and a connection opened by
    // an earlier round would spoil that check.
    for (const bool choose : {false, true}) {
        // RunDatabaseChoice does not return until its window closes, so the key has to come from
        // inside its event loop. The timer does that, and is made anew for each round.
        QTimer driver;
        driver.setInterval(10);
        QObject::connect(&driver, &QTimer::timeout, [choose] {
            auto* form = qobject_cast<TFormSelectBD*>(QApplication::activeModalWidget());
            // The window may not be up yet at a tick, or another one may be on top; the timer
            // simply tries again 10 ms later.
            if (!form) return;
            QKeyEvent key(QEvent::KeyPress, choose ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier);
            // Enter goes to the list and opens the active entry, "two", without selecting it
            // first; Esc goes to the form. The cast is needed because the two pointer types have
            // no common type for the conditional.
            QCoreApplication::sendEvent(choose ? static_cast<QWidget*>(Control<QListView>(form, "ListDB")) : form, &key);
        });
        driver.start();
        EXPECT_EQ(RunDatabaseChoice(dm, list, settings, "15.5"), choose) << rec.Texts().join('\n').toStdString();
        EXPECT_EQ(dm.Conn().Connected(), choose);
    }
    EXPECT_EQ(dm.Conn().CurrentDatabase(), db.Name());
    EXPECT_TRUE(list[1].Active);
    EXPECT_EQ(shell.HelpTopic(), "mvqselectbd.htm");
}
