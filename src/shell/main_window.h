// The main window: the frame that holds every work window in its work area, with a tab per window on the window
// tab strip, the Window menu, the caption with the working month, the status bar and the desktop alerts. It is the
// program's implementation of the shell services the lower libraries ask for.
#pragma once

#include "common/shell_services.h"

#include <QColor>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>

class LangCatalog;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QSettings;
class TDMform;
class TDesktopAlert;
class TTabStrip;
class TWorkWindow;

class TForm1 : public QMainWindow, public ShellServices {
    Q_OBJECT
public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // The data module whose connection answers caption lookups and the status bar; null for none.
    void AttachDataModule(TDMform* dm);
    TDMform* DataModule() const { return dm_; }

    // ---- captions
    QString GetLangItem(const QString& item, const QString& defaultText = QString()) override;
    // Changes the language of captions; cached captions of the old language are dropped.
    void SetLanguage(const QString& code);

    // ---- work windows and the tab strip
    void PanelMDI(QWidget* window = nullptr) override;
    void ActiveChild(QWidget* window) override;
    void DestroyChild(QWidget* window) override;
    void FitTabs();
    // Brings forward the open work window whose component name is Name (compared in capitals, whole name).
    bool ChildActive(const QString& name);
    // Brings forward the open list window of the table, account text and view.
    bool SprActive(const QString& table, const QString& account, const QString& view);
    // Closes every work window whose component name is not Name (exact); ActionCloseAllExecute closes them all.
    void CloseAllWindows(const QString& name);
    void ActionCloseAllExecute();
    // The strip's place (0 bottom, 1 top, 2 left, 3 right, 9 hidden), vertical text, height (0: the setting) and
    // width (0: 150).
    void SetTabShow(int place, bool verticalText, int height, int width);
    // Tab shape by number (0 square ... 5 rounded); the strip and the colour panel take the selected colour.
    void SetTabStyle(int style);
    // Hides the program until the user's password is entered again in the lock window.
    void ActionLockExecute();
    QList<TWorkWindow*> WorkWindows() const;  // in the work area's order
    QMdiSubWindow* FrameOf(QWidget* window) const;

    // ---- caption, status bar, alerts, registry
    void ViewDateRas();
    void DefineStatus();
    TDesktopAlert* ShowAlert(const QString& text, const QString& header, int height);
    void WriteReestr(const QString& name, const QString& text);
    QString ReadReestr(const QString& name, const QString& keyPath);

    // ---- parts of the window
    QMdiArea* MdiArea = nullptr;
    QWidget* PanelTab = nullptr;     // the strip's panel
    TTabStrip* PageControlInfo = nullptr;
    QWidget* PanelColor = nullptr;   // the empty colour panel opposite the strip
    QMenu* WindowMenu = nullptr;
    QMenu* TabMenu = nullptr;
    struct Panes {
        QLabel* Month = nullptr;
        QLabel* Computer = nullptr;
        QLabel* User = nullptr;
        QLabel* Caps = nullptr;
        QLabel* Num = nullptr;
        QLabel* Insert = nullptr;
        QLabel* Site = nullptr;
        QLabel* Organisation = nullptr;
        QLabel* Version = nullptr;
        QLabel* Database = nullptr;
    } StatusPanes;

    // ---- state and settings read by the window
    bool Locked = false;
    QString OrganisationName;   // `setup`.`name`
    QString UserText;           // names and role of the user, made at login
    QString ComputerName;
    QString VersionText;
    QString SiteUrl;            // the product's web page; empty opens nothing
    QString ApplicationTitle;
    QColor SelectedColor;       // view.panel.selectedcolor; invalid: the button face
    int TabPlace = 1;           // view.panel.tabplace
    bool TabVerticalText = false;
    int PanelHeight = 30;       // view.panel.height
    int TabWidth = 150;         // view.panel.tabwidth
    int TabShape = 0;

    // ---- injected for tests: the screen width, the registry store, the lock window
    std::function<int()> ScreenWidth;
    std::function<std::unique_ptr<QSettings>()> Registry;
    std::function<void()> RunLockWindow;

signals:
    void ComputerPaneClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildWindowMenu();
    void BuildTabMenu();
    void BuildStatusBar();
    void TileWindows(Qt::Orientation orientation);
    void OnTabChanged(int index);
    void OnSubWindowActivated(QMdiSubWindow* frame);

    TDMform* dm_ = nullptr;
    std::unique_ptr<LangCatalog> catalog_;
    QWidget* body_ = nullptr;
};
