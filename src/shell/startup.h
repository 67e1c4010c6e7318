// The program's start-up and shut-down around the main window: the settings, the database choice and connection,
// the work folders, the captions, the splash with the structure upgrade and the login, the user's rights, the
// organisation row and the working month, the caches, the menus and toolbars, the start table and the journal
// entries of program start and end. The steps run in a fixed order; the windows they show (database choice,
// splash and login, exit confirmation) and the settings files are reached through hooks, so tests run the whole
// sequence headless on a scratch base.
#pragma once


#include <QMargins>
#include <QRect>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>

class TDMform;

class TForm1;

// The user the login let in: the parts of the `users` row the main window keeps.
// The main window's place at start from the one stored at the last close ("top,left,height,width" of the window
// without its frame; 0 for height and width when it was maximised). The window fits the screen's available area
// with its frame (the window manager's title bar and borders): a stored size the area cannot hold opens maximised,
// a stored place partly or wholly off the area moves in; without a usable stored place the window takes the area.
// A window opened maximised has a normal place of its own, smaller than the area and inside it with its frame: the
// window manager gives it back when the user un-maximises the window.
struct TMainPlace {
    QRect Geometry;  // the window without its frame
    bool Maximised = false;
    QRect Normal;    // the window un-maximised, without its frame (Geometry when not maximised)
};
TMainPlace FitMainPlace(const QString& stored, const QRect& available, const QMargins& frame);

struct TStartUser {
    int Id = 0;
    QString UserName;
    QString StatusText;  // names and role, for the status bar
    int Level = 0;       // `stat`: 0 and 1 are administrators
    int MenuSet = 1;     // `interface` (0 read as 1)
    int RightsSet = 1;   // `setright`
    int FormSet = 1;     // `setform` (0 read as 1)
};

class TStartUp {
public:
    TStartUp(TForm1& form, TDMform& dm);

    // ---- hooks (the program installs its windows and files; tests install fakes)
    // Reads the settings file into the settings block for a user (0: before the login).
    std::function<void(QVariantMap& settings, int userId)> ReadSettings;
    // Reads the database list; whether the first entry asks for the database choice.
    std::function<bool()> ReadDatabaseList;
    // Runs the database choice; true when the data module is connected to the chosen database. With no choice
    // asked, the hook connects to the list's active entry.
    std::function<bool(bool ask)> ChooseDatabase;
    // Writes the database list (after the choice, whether or not a database was chosen).
    std::function<void()> SaveDatabaseList;
    // The splash: the structure upgrade, then the login; the user who logged in, or none.
    std::function<std::optional<TStartUser>()> SplashLogin;
    // Puts the logged-in user into the windows that need it (the lock window's check).
    std::function<void(const TStartUser&)> ApplyLogin;
    // The exit confirmation; true for yes.
    std::function<bool()> ConfirmExit;
    // Writes the settings files of the user; false when they could not be written (the hook says so).
    std::function<bool(int userId)> SaveSettings;

    // The folder below which each database gets its work folders (the user's application-data folder unless
    // replaced; DatabaseWorkFolder() names the same folder), and
    // the folder of exported files (the program folder's "Export").
    QString WorkRoot;
    QString ExportFolder;
    // The program's version text, written to the organisation row.
    QString VersionText;

    // ---- start-up
    enum class Ended { Running, NoDatabase, NoLogin, NoWorkFolder };
    // Runs the sequence once; false when the program is to end (Outcome says why).
    bool Run();
    Ended Outcome = Ended::Running;
    std::optional<TStartUser> User;
    // The work folder of the open database ("<work root>/<database>").
    QString DatabaseFolder;

    // The single steps, in the order Run takes them (public for tests).
    bool MakeWorkFolders();
    // Shows the main window where it was at the last close (maximised again when it was), else over the screen's
    // work area from the top-left corner.
    void PlaceWindow();
    // The organisation row: the organisation's name into the main window, the other values into the settings
    // block as "setup.<column in lower case>" (texts; Olson, MaxPd, ServKr, VarKr, balance_mode as numbers;
    // NoServNul, GisMop, GisPayIns, GisAllPay as yes/no).
    void ReadSetupTable();
    // The working month of the organisation row (monthstate::ReadWorkingMonth, as the tools read it).
    void ReadWorkingMonth();
    void ReadLastShift();
    // The state of the working month (monthstate::LoadWorkingMonthState, as the tools load it) and the
    // refinancing rate the main window keeps.
    void LoadCaches();
    void OpenStartTable();

    // ---- shut-down
    // The close request: the window position in the registry, then the confirmation when the settings ask for
    // it. True when the window may close.
    bool CloseQuery();
    // The close: work windows closed; only while the server answers are the settings files written and the
    // journal entry of program end made; the connection closed.
    void Close();

    // Installs CloseQuery and Close as the main window's close handlers.
    void AttachToWindow();

private:
    void WriteJournal(int func);

    TForm1& form_;
    TDMform& dm_;
};
