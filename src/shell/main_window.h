// The main window: the frame that holds every work window in its work area, with a tab per window on the window
// tab strip, the Window menu, the caption with the working month, the status bar and the desktop alerts. It is the
// program's implementation of the shell services the lower libraries ask for.
#pragma once

#include "common/shell_services.h"
#include "shell/command_dispatch.h"

#include <QColor>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

class LangCatalog;
class QAction;
class QFontMetrics;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSettings;
class QToolBar;
class TDbSession;
class TDesktopAlert;
class TServiceCharges;
class TTabStrip;
class TWorkWindow;
struct TInterfaceTree;
class WindowFactory;

// The server-and-base pane's text in Room pixels of the pane's font: whole when it fits; else the base's name whole
// after as much of the server as is left room for ("127.0…, base"); on less room than the name needs, the name
// alone, cut at its end.
QString DatabasePaneText(const QString& server, const QString& base, const QFontMetrics& metrics, int room);

class TForm1 : public QMainWindow, public ShellServices, public TDispatchHost {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The database session whose connection answers caption lookups and the status bar; null for none.
    void AttachDataModule(TDbSession* session);
    TDbSession* DataModule() const { return dm_; }
    // The working date of the attached session's month (0 without one), as the caption and status bar show it.
    double WorkDate() const;

    // ---- captions
    QString GetLangItem(const QString& item, const QString& defaultText = QString()) override;
    // Changes the language of captions (the attached session's, TDbSession::LanguageCode; a session attached
    // later takes it too); cached captions of the old language are dropped.
    void SetLanguage(const QString& code);

    // ---- work windows and the tab strip
    void PanelMDI(QWidget* window = nullptr) override;
    void ActiveChild(QWidget* window) override;
    void DestroyChild(QWidget* window) override;
    void FitTabs();
    // ChildActive: brings forward the open work window whose component name is Name (compared in capitals, whole
    // name). SprActive: brings forward the open list window of the table, account text and view.
    // Closes every work window whose component name is not Name (exact); ActionCloseAllExecute closes them all.
    void CloseAllWindows(const QString& name) override;
    void CloseTableWindows(const QString& table) override;
    void SetChildCaption(QWidget* window, const QString& caption) override;
    void ActionCloseAllExecute();
    // The strip's place (0 bottom, 1 top, 2 left, 3 right, 9 hidden), vertical text, height (0: the setting) and
    // width (0: 150).
    void SetTabShow(int place, bool verticalText, int height, int width);
    // Tab shape by number (0 square ... 5 rounded); the strip and the colour panel take the selected colour.
    void SetTabStyle(int style);
    // ActionLockExecute: hides the program until the user's password is entered again in the lock window.
    QList<TWorkWindow*> WorkWindows() const;  // in the work area's order
    QMdiSubWindow* FrameOf(QWidget* window) const;

    // ---- menus and toolbars of the user's menu set
    // Reads the `interface` row of the menu set and builds its menus (before the fixed Window and Help menus) and
    // toolbars (top to bottom in the text's order); a set without a row builds nothing. Built once at start; a
    // second call replaces what the first built.
    void BuildInterface(int menuSetId);
    // The same from the two item texts.
    void BuildInterfaceFromTexts(const QString& menuText, const QString& panelText);
    // The icon sets: a strip of square icons of the set's size (16 or 24), one per position of the icon-name
    // table. An empty or unreadable picture gives the built-in set (an unreadable one is reported once).
    // An empty or unreadable strip takes the built-in set of its size (a strip of another format is reported once).
    void SetIconSets(const QByteArray& strip16, const QByteArray& strip24, const QByteArray& strip32 = {});
    // The icon at a position of the 16- or 24-pixel set; a null icon for a position the set lacks.
    QIcon Icon(int index, int size = 16) const override;
    // Toolbar row height, button size and icon size for size 16 (25 px) or 24 (30 px); other sizes change nothing.
    void SetIcoSize(QToolBar* bar, int size);
    // Translates the captions of the fixed menus (Window, Help) and their items.
    void TranslateFixedMenus();
    // Click handlers of built items: a menu entry (from the menu list) or a toolbar button (from the panel list)
    // becomes the current command; a menu entry runs only with action "command", a button always. An entry of a
    // drop-down menu or a panel item in a menu runs with action "command" and does not become the current command.
    void MenuClick(int index, bool isButton);
    void PanelMenuClick(int index);

    // The system popup menu of administrators (administration window, reports, users, menu designer); others get
    // none.
    void BuildSystemPopup(bool administrator);
    // Tooltips: their colour (invalid: the standard one); Qt's tooltips have one shape, so the balloon style and
    // its corner change nothing.
    void SetHintStyle(int style, int corner, const QColor& color);
    // Reads every caption of the current language at once (after the database is chosen).
    void PreloadCaptions();

    // ---- commands and rights
    void ActionOneExecute(const TExecute& command);
    // Runs a command of the menus for another window (the installed command runner): filled as a menu item would
    // fill it, under the user's rights.
    void RunCommand(const struct TMenuCommand& command);
    // Loads the user's rights list from a rights set (0 is read as 1).
    void LoadRights(int rightsSetId);
    TAccess SetAccess(const QString& table, bool defaultValue = true) const override;
    TCommandDispatcher& Dispatcher();
    // TDispatchHost
    int UserLevel() const override { return Level; }
    bool ChildActive(const QString& name) override;
    bool SprActive(const QString& table, const QString& account, const QString& view) override;
    void ActionLockExecute() override;
    void ActionHelpExecute() override;
    void ActionSiteExecute() override;

    // ---- caption, status bar, alerts, registry
    void ViewDateRas() override;
    // The server pane shows the warning (in red) before the server's name while it is not empty.
    void ShowServerLink(const QString& warning);
    void ShowOrganisationName(const QString& name) override;
    void DefineStatus();
    void ShowAlert(const QString& text, const QString& header, int height) override;
    void WriteReestr(const QString& name, const QString& text);
    QString ReadReestr(const QString& name, const QString& keyPath);
    // Maximises the active work window (the start-up's setting "other.winmax"); nothing without one.
    void MaximizeActiveWindow();

    // ---- the user, the rights and the interface
    QString UserName;
    int Level = 0;          // `users`.`stat`: 0 and 1 are administrators
    int MenuSetId = 1;      // `users`.`interface`
    int RightsSetId = 1;    // `users`.`setright`
    int FormSetId = 1;      // `users`.`setform`
    TArrAccess Rights;
    TExecute CurrentCommand;
    TArrMyInterface MenuItems;   // parsed from the menu set's `menu` text
    TArrMyInterface PanelItems;  // parsed from its `panel` text
    // The window factory the commands open windows through (the program's own unless a test gives another).
    WindowFactory* Factory = nullptr;

    // ---- state and settings read by the window
    bool Locked = false;
    QString OrganisationName;   // `setup`.`name`
    QString UserText;           // names and role of the user, made at login
    QString ComputerName;
    QString VersionText;
    QString SiteUrl;            // the product's web page when the setting "about.site" gives none
    // The address the "site" command opens: the setting "about.site", else SiteUrl; empty when neither is set.
    QString SiteAddress() const;
    QString ApplicationTitle;
    QColor SelectedColor;       // view.panel.selectedcolor; invalid: the button face
    int TabPlace = 1;           // view.panel.tabplace
    bool TabVerticalText = false;
    int PanelHeight = 30;       // view.panel.height
    int TabWidth = 150;         // view.panel.tabwidth
    int TabShape = 0;

    // ---- caches of the working month (besides those of ShellServices)
    std::unique_ptr<TServiceCharges> Charges;  // the service list and the compiled formulas
    double RefinancingRate = 0;                 // tariff "ST_REF"

    // ---- the close request (true: the window may close) and the close, installed by the start-up
    std::function<bool()> OnCloseQuery;
    std::function<void()> OnClose;

    // ---- injected for tests: the screen width, the registry store, the lock window
    std::function<int()> ScreenWidth;
    std::function<std::unique_ptr<QSettings>()> Registry;
    std::function<void()> RunLockWindow;

    // ---- for tests: what the user sees of the window, and a few of the user's actions. The menus and toolbars of
    // the menu set, their entries and buttons keep the names the menu set gives them (scripts and stored forms
    // address them so), and tests find them by those names.
    enum class StatusPane { Month, Computer, User, Caps, Num, Insert, Site, Organisation, Version, Database };
    QString StatusText(StatusPane pane) const;
    int StatusWidth(StatusPane pane) const;
    // The window tab strip: its tabs (caption, hint, window), the current one, the size of a tab and the strip's
    // colour; a click on a tab. The strip's panel: shown or not (place 9), and its width.
    int TabCount() const;
    QString TabText(int index) const;
    QString TabHint(int index) const;
    QWidget* TabWindow(int index) const;
    int TabIndexOf(QWidget* window) const;
    int CurrentTab() const;
    QSize TabSize() const;
    QColor TabStripColor() const;
    void ClickTab(int index);
    bool TabPanelShown() const;
    int TabPanelWidth() const;
    // The work area: the frames of the work windows in the order they were opened, the active one, making one
    // active, the area's size (its viewport) and the keyboard focus on it.
    QList<QMdiSubWindow*> Frames() const;
    QMdiSubWindow* ActiveFrame() const;
    void ActivateFrame(QMdiSubWindow* frame);
    QSize WorkAreaSize() const;
    void FocusWorkArea();
    // The menus: the names of those built from the menu set (left to right) and of its toolbars (top to bottom);
    // whether the administrators' popup of the work area exists; the Window menu's "close all" and the tab menu's
    // restore, minimise, maximise and close enabled as they are when the menu opens.
    QStringList BuiltMenuNames() const;
    QStringList ToolBarNames() const;
    bool HasSystemPopup() const;
    bool CloseAllEnabled();
    QList<bool> TabMenuEnabled();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void BuildWindowMenu();
    void BuildHelpMenu();
    void ClearInterface();
    QAction* CreateMenuAction(const TInterfaceTree& tree, int node, QMenu* owner);
    void CreateToolBar(const TInterfaceTree& tree, int node);
    void BuildTabMenu();
    void BuildStatusBar();
    QString serverLinkWarning_;
    // Shows the status bar's panes whole, side by side, as far as the bar is wide: the greyed keyboard panes give
    // way first, then the server pane shortens the server (the base's name stays whole).
    void FitStatusPanes();
    QLabel* Pane(StatusPane pane) const { return panes_[static_cast<size_t>(pane)]; }
    // The states of the menus' items, set as the menu opens.
    void PrepareWindowMenu();
    void PrepareTabMenu();
    void TileWindows(Qt::Orientation orientation);
    // Moves a work window that is neither minimised nor maximised back inside the work area (and cuts it to the
    // area's size as far as its minimum size allows).
    void FitFrame(QMdiSubWindow* frame);
    void OnTabChanged(int index);
    void OnSubWindowActivated(QMdiSubWindow* frame);

    // ---- parts of the window
    QMdiArea* MdiArea = nullptr;
    QWidget* PanelTab = nullptr;     // the strip's panel
    TTabStrip* PageControlInfo = nullptr;
    QWidget* PanelColor = nullptr;   // the empty colour panel opposite the strip
    QMenu* WindowMenu = nullptr;
    QAction* CloseAllAction = nullptr;
    QMenu* TabMenu = nullptr;
    QList<QAction*> TabMenuItems;    // restore, minimise, maximise, close
    QMenu* SystemPopup = nullptr;
    QMenu* HelpMenu = nullptr;
    QList<QMenu*> BuiltMenus;        // the top-level menus built from the menu set
    QList<QToolBar*> ToolBars;       // top to bottom
    std::array<QLabel*, 10> panes_{};  // the status bar's panes by StatusPane

    TDbSession* dm_ = nullptr;
    std::unique_ptr<TCommandDispatcher> dispatcher_;
    QList<QPixmap> icons16_, icons24_, icons32_;
    bool menuStyleDrawn_ = false;
    std::unique_ptr<LangCatalog> catalog_;
    QString chosenLanguage_;  // the language SetLanguage was given; empty: the session's own
    QWidget* body_ = nullptr;
};
