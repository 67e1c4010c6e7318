// The program's start-up sequence and shut-down, run headless on a scratch information base with the windows of
// the database choice, the login and the exit confirmation replaced by scripted answers.
#include "shell/startup.h"

#include "common/captions.h"
#include "database/dmform.h"
#include "platform/tdatetime.h"
#include "script/charges.h"
#include "script/script_fixture.h"
#include "script/script_tables.h"
#include "shell/command_dispatch.h"
#include "shell/main_window.h"
#include "shell/window_factory.h"
#include "support/recorders.h"
#include "support/testdb.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

class StartUpTest : public ::testing::Test {
protected:
    StartUpTest() : dm(form), start(form, dm) {
        SetShell(&form);
        form.ScreenWidth = [] { return 1920; };
        const QString ini = dir.filePath("registry.ini");
        form.Registry = [ini] { return std::make_unique<QSettings>(ini, QSettings::IniFormat); };
        form.AttachDataModule(&dm);
        form.Factory = &factory;
        factory.Register("start", [this](const QVariantMap&) {
            opened << "start";
            return true;
        });
        start.WorkRoot = dir.filePath("work");
        start.ExportFolder = dir.filePath("Export");
        start.VersionText = "15.5.0";
        start.ReadSettings = [this](QVariantMap& s, int userId) {
            settingsRead << userId;
            for (auto it = settings.cbegin(); it != settings.cend(); ++it) s.insert(it.key(), it.value());
        };
        start.ReadDatabaseList = [] { return true; };
        start.ChooseDatabase = [this](bool ask) {
            EXPECT_TRUE(ask);
            if (!chooses) return false;
            const auto p = db.Params();
            return dm.Connection(p.host, "mysql-5", p.user, p.password, p.database, p.port);
        };
        start.SaveDatabaseList = [this] { ++listsSaved; };
        start.SplashLogin = [this]() -> std::optional<TStartUser> { return login; };
        start.SaveSettings = [this](int userId) {
            settingsSaved << userId;
            return true;
        };
        start.ConfirmExit = [this] { return confirms; };
        TStartUser admin;
        admin.Id = 1;
        admin.UserName = "admin";
        admin.StatusText = "Администратор (администратор)";
        login = admin;
    }
    ~StartUpTest() override {
        form.Charges.reset();
        SetShell(nullptr);
        ClearCaptions();
    }

    // Rows of the operations journal: "func author yyyymm".
    QStringList Journal() {
        QStringList rows;
        auto ds = db.Conn().Open("select `func`, `author`, `date_month` from `jurop` order by `id`");
        for (ds->First(); !ds->Eof(); ds->Next())
            rows << QString("%1 %2 %3").arg(ds->AsString(0), ds->AsString(1), ds->AsString(2));
        return rows;
    }
    QString WorkMonth() {
        auto ds = db.Conn().Open("select date_format(`date_calc`, '%Y%m') from `setup` where `id`=1");
        return ds->AsString(0);
    }

    QTemporaryDir dir;
    testing_support::ScratchDatabase db;
    ScopedMessageRecorder rec;
    WindowFactory factory;
    TForm1 form;
    TDMform dm;
    TStartUp start;
    QVariantMap settings{{"lang.code", "rus"}, {"other.starthelp", true}, {"other.menustyle", 1}};
    bool chooses = true;
    std::optional<TStartUser> login;
    bool confirms = true;
    QStringList opened;
    QList<int> settingsRead, settingsSaved;
    int listsSaved = 0;
};

}  // namespace

TEST_F(StartUpTest, TheSequenceOpensTheBaseForTheUserAndJournalsTheStart) {
    // A cashier whose rights refuse the start table: the start goes on after the refusal.
    db.Conn().Execute("insert into `access` (`id`, `name`, `info`) values (3, 'Cashier', "
                      "'\"Table\" = \"*\", \"Read\" = \"y\", \"Write\" = \"y\";\\r\\n\"Table\" = \"houses\", \"Read\" = \"n\";')");
    db.Conn().Commit();
    login->Level = 3;
    login->RightsSet = 3;
    settings.insert("other.starttable", "Houses");

    ASSERT_TRUE(start.Run());
    EXPECT_EQ(start.Outcome, TStartUp::Ended::Running);
    EXPECT_EQ(settingsRead, QList<int>({0, 1}));  // before the login, then the user's own file
    EXPECT_EQ(listsSaved, 1);
    EXPECT_EQ(rec.Texts(), QStringList({"Нет прав доступа к этой таблице!!!"}));
    EXPECT_EQ(opened, QStringList({"start"}));  // the getting-started window, by the setting

    // The journal entry of program start, by the user, in the working month of the organisation row.
    EXPECT_EQ(Journal(), QStringList({"1 1 " + WorkMonth()}));
    EXPECT_EQ(dm.AuthorIdText(), "1");
    EXPECT_EQ(tdt::ToSqlDate(dm.Month().WorkDate).remove('-').left(6), WorkMonth());
    // The versions written back to the organisation row.
    auto setup = db.Conn().Open("select `Version`, `VersionSQL` from `setup` where `id`=1");
    EXPECT_EQ(setup->AsString(0), "15.5.0");
    EXPECT_FALSE(setup->AsString(1).isEmpty());
    // Caches of the working month.
    EXPECT_FALSE(dm.Month().Tariffs.empty());
    EXPECT_DOUBLE_EQ(dm.Month().VatPercent, 20);
    EXPECT_DOUBLE_EQ(form.RefinancingRate, 9.5);
    EXPECT_DOUBLE_EQ(dm.Month().PenaltyPercent, 0.1);
    ASSERT_TRUE(form.Charges);
    // Captions in the chosen language, the menus of the user's set, the standard buttons' captions.
    EXPECT_EQ(CapNew, "Новый");
    EXPECT_EQ(form.StdButtons().first().Caption, "Новый");
    EXPECT_EQ(form.BuiltMenuNames().size(), 6);
    EXPECT_TRUE(form.windowTitle().startsWith("Квартплата и коммунальные услуги - ")) << form.windowTitle().toStdString();
    EXPECT_FALSE(form.HasSystemPopup());  // a level-3 user has no system popup
    // The work folders of the database.
    for (const char* sub : {"Backup", "Cookies", "Work", "Txt", "FR"})
        EXPECT_TRUE(QDir(start.DatabaseFolder + "/" + sub).exists()) << sub;
    EXPECT_TRUE(QDir(dir.filePath("Export")).exists());
    EXPECT_TRUE(form.isVisible());
    // The temporary lock hides and shows the window again; the start-up does not run a second time.
    form.RunLockWindow = [] {};
    form.ActionLockExecute();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(Journal().size(), 1);
    EXPECT_EQ(settingsRead.size(), 2);
    form.resize(1100, 600);
    QApplication::processEvents();
    ASSERT_TRUE(form.grab().save(QDir::temp().filePath("startup_main.png")));
}

// A script's penalty of the working month comes out the same in the program after its start-up and in the
// scriptrun tool on the same base: both prepare the month's state (the penalty percent among it) alike.
TEST_F(StartUpTest, PenaltyOfTheWorkingMonthIsTheSameInTheProgramAndInTheScriptTool) {
    for (const char* statement :
         {"update `setup` set `date_calc`='2021-03-01' where `id`=1",
          "insert into `accounts` (`id`, `code`, `last_name`, `penalty_is`) values (9001, '9001', 'Иванов', 1)",
          "insert into `reg_accounts` (`idowner`, `date`, `balance`) values (9001, '202103', -400)"})
        db.Conn().Execute(statement);
    db.Conn().Commit();
    const QString script = "RETURN CALCULATEPENALTY(CTOD(\"10.03.2021\"))";
    // 0.1 % a day (the base's PROCPENI) of the debt of 400 over ten days.
    const double expected = 4.0;

    ASSERT_TRUE(start.Run());
    ScriptRunner program;
    program.an.LendModule(&dm);
    ScriptTables(program.an).AccountCode = "9001";
    EXPECT_DOUBLE_EQ(program.Run(script).ToNumber(), expected);

    EXPECT_EQ(RunScriptTool(db.Params(), {"--account", "9001"}, script), "N " + QString::number(expected) + "\n");
}

TEST_F(StartUpTest, AUserWhoseRightsSetIsGoneGetsNoRightAtLogin) {
    // The set was deleted after the user was given it: the login reads no rights at all, never every right.
    login->Level = 3;
    login->RightsSet = 42;
    ASSERT_TRUE(start.Run());
    EXPECT_EQ(start.Outcome, TStartUp::Ended::Running);
    for (const char* table : {"accounts", "pay", "houses"}) {
        const TAccess a = SetAccess(form.Rights, table);
        EXPECT_FALSE(a.Show || a.Read || a.Write || a.Insert || a.Edit || a.Delete) << table;
    }
    // The shipped set of new users grants showing and reading only.
    form.LoadRights(2);
    const TAccess a = SetAccess(form.Rights, "accounts");
    EXPECT_TRUE(a.Show && a.Read);
    EXPECT_FALSE(a.Write || a.Insert || a.Edit || a.Delete);
}

TEST_F(StartUpTest, WithoutADatabaseOrALoginTheProgramEndsWithoutAJournalEntry) {
    chooses = false;
    EXPECT_FALSE(start.Run());
    EXPECT_EQ(start.Outcome, TStartUp::Ended::NoDatabase);
    EXPECT_EQ(listsSaved, 1);  // the list is written though nothing was chosen
    EXPECT_TRUE(settingsRead == QList<int>({0}));

    chooses = true;
    login.reset();
    EXPECT_FALSE(start.Run());
    EXPECT_EQ(start.Outcome, TStartUp::Ended::NoLogin);
    EXPECT_TRUE(Journal().isEmpty());
    EXPECT_TRUE(form.BuiltMenuNames().isEmpty());
    EXPECT_FALSE(form.isVisible());
    EXPECT_TRUE(rec.Texts().isEmpty()) << rec.Texts().join("; ").toStdString();
}

TEST_F(StartUpTest, AWorkFolderThatCannotBeMadeEndsTheStartNamingIt) {
    QFile blocker(dir.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    start.WorkRoot = dir.filePath("blocked");  // a file where the folder should be
    EXPECT_FALSE(start.Run());
    EXPECT_EQ(start.Outcome, TStartUp::Ended::NoWorkFolder);
    ASSERT_EQ(rec.Texts().size(), 1);
    EXPECT_TRUE(rec.Texts().first().startsWith("Не удалось создать папку \"" + QDir::toNativeSeparators(dir.filePath("blocked/"))))
        << rec.Texts().first().toStdString();
    EXPECT_TRUE(Journal().isEmpty());
}

TEST_F(StartUpTest, ShutDownStoresThePositionAsksAndJournalsTheEndOnlyWithALiveServer) {
    settings.insert("other.closepgm", true);
    settings.insert("other.starthelp", false);
    ASSERT_TRUE(start.Run());
    start.AttachToWindow();
    form.setGeometry(30, 40, 900, 600);

    // The confirmation says no: the window stays; the position is stored all the same.
    confirms = false;
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    const QRect g = form.geometry();
    EXPECT_EQ(form.ReadReestr("TalvexMvq4", "\\Software\\TalvexSQL"),
              QString("%1,%2,%3,%4").arg(g.top()).arg(g.left()).arg(g.height()).arg(g.width()));
    // A maximised window stores 0 for its height and width.
    form.showMaximized();
    QApplication::processEvents();
    start.CloseQuery();
    EXPECT_TRUE(form.ReadReestr("TalvexMvq4", "\\Software\\TalvexSQL").endsWith(",0,0"));

    // Yes: the settings files and the journal entry of program end, then the connection closes.
    confirms = true;
    EXPECT_TRUE(form.close());
    EXPECT_EQ(settingsSaved, QList<int>({1}));
    EXPECT_EQ(Journal(), QStringList({"1 1 " + WorkMonth(), "2 1 " + WorkMonth()}));
    EXPECT_FALSE(dm.Conn().Connected());
    EXPECT_TRUE(dm.Closing());
}

TEST_F(StartUpTest, ClosingWhileTheServerIsGoneWritesNothing) {
    settings.insert("other.closepgm", false);
    ASSERT_TRUE(start.Run());
    rec.Clear();
    dm.Conn().Disconnect();
    dm.Connection("127.0.0.1", "mysql-5", "nobody", "wrong", "none", 1);  // no server answers there
    rec.Clear();
    start.Close();
    EXPECT_TRUE(settingsSaved.isEmpty());
    EXPECT_EQ(Journal(), QStringList({"1 1 " + WorkMonth()}));
    EXPECT_EQ(rec.Texts().size(), 1);  // the data module's own error, nothing more
}

// The main window's stored place fitted into the screen's available area with the window manager's frame.
TEST(MainPlace, TheStoredPlaceIsFittedIntoTheAvailableArea) {
    const QRect screen(0, 0, 1024, 768);
    const QMargins frame(4, 30, 4, 4);
    const struct {
        const char* stored;
        bool maximised;
        QRect geometry;  // when not maximised
    } cases[] = {
        {"0,0,0,0", true, {}},                                  // maximised at the last close
        {"0,0,1024,1280", true, {}},                            // a 1280x1024 window on a 1024x768 screen
        {"0,0,768,1025", true, {}},                             // one pixel wider than the screen
        {"100,200,600,800", false, {200, 100, 800, 600}},       // inside: kept
        {"900,1500,600,800", false, {220, 164, 800, 600}},      // off the bottom right: moved in
        {"-50,-300,600,800", false, {4, 30, 800, 600}},         // off the top left: moved in
        {"0,0,768,1024", false, {0, 0, 1024, 768}},             // the screen's size, inside it: kept
        {"0,-20,768,1024", false, {4, 30, 1016, 734}},          // the screen's size, above it: the frame cuts it
        {"none", true, {}},                                     // nothing stored: maximised
        {"10,10,50,50", true, {}},                              // too small to be a window
    };
    for (const auto& c : cases) {
        const TMainPlace place = FitMainPlace(QString::fromLatin1(c.stored), screen, frame);
        EXPECT_EQ(place.Maximised, c.maximised) << c.stored;
        if (c.maximised) {
            EXPECT_EQ(place.Geometry, screen) << c.stored;  // the area, should no manager maximise it
            // Un-maximised it is smaller than the area, its frame (the title bar too) inside it.
            EXPECT_LT(place.Normal.width(), screen.width() - frame.left() - frame.right()) << c.stored;
            EXPECT_LT(place.Normal.height(), screen.height() - frame.top() - frame.bottom()) << c.stored;
            EXPECT_TRUE(screen.contains(place.Normal.marginsAdded(frame))) << c.stored;
            continue;
        }
        EXPECT_EQ(place.Geometry, c.geometry) << c.stored;
        EXPECT_EQ(place.Normal, place.Geometry) << c.stored;
        EXPECT_TRUE(screen.contains(place.Geometry)) << c.stored;
    }
}
