// The list window (TFormListOne): the rows of any table described in the metadata, in a grid built from a list
// view, with the view's toolbar of buttons and menus, the find panel, the folder tree and toolbar of tables with
// folders, and the row count and request time below. Standard buttons act on the current row (new, copy, edit,
// delete, find, filter, report, date, view, select); every other button runs its command through the command
// runner. As a picker it hands the chosen row back to the window that opened it.
//
// Windows it opens through the window factory (an unregistered one says it is not available in this version):
//   "editor"           the record editor. Args "Execute" (TExecute), "Id", "Mode", and "EditForm" when the Edit
//                      or New button's script chose the edit form (SETFORMEDIT).
//   "tariffeditor"     args "CallerName", "Id", "Execute" (its Access the rights), "Mode".
//   "serviceeditor"    args "Id", "Mode".
//   "listfilter"       args "Execute".
//   "reestr"           the register builder: "Table", "View", "Where", "KeyField", "OwnerId", "PeriodFrom",
//                      "PeriodTo".
//   "listviewdesigner" args "Table", "View", "Mode" ("l"), "Caller" ("List"), "Id".
//   "addfolder"        args "Table", "Folder", "Id", "Mode" ("n" new folder, "e" or "k" edit the folder), "HasCode".
//   "movefolder"       args "Table", "Id", "SelectId".
//   "findhome"         the address finder: "Street" (the typed text), "Left", "Top" (a screen point below the
//                      find panel), "Owner" (this window).
//   "command"          a button or menu item that is no standard command: "Item" (TMyInterface), "Menu" (bool).
#pragma once

#include "shell/work_window.h"
#include "windows/list_data.h"

#include <QEvent>
#include <QMap>
#include <QPointer>
#include <functional>

class QLabel;
class QLineEdit;
class QMenu;
class QTableView;
class QToolBar;
class QToolButton;
class QTreeView;
class QSplitter;
class TDMform;
class TDbSession;
class WindowFactory;

// A window that takes a row picked in a list into one of its elements (the record editor).
class TPickedValueTaker {
public:
    virtual ~TPickedValueTaker() = default;
    // Element (its index in the form, the edit's Tag; 0 is the form itself) gets the row id; Edit shows the element's new text.
    virtual void TakePickedValue(int element, qint64 id, QLineEdit* edit) = 0;
};

class TFormListOne : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormListOne(TDMform& dm, QWidget* parent = nullptr);
    ~TFormListOne() override;

    // Opens the list of the command's table and view. LocateValue/LocateField: the row to show first; Where: an
    // extra condition (the list filter's); CallerName and CallerEdit: the picker's caller. False when the table
    // or its view is missing: the window then stays without rows.
    bool Execute(const TExecute& exec, const QString& locateValue = {}, const QString& where = {},
                 const QString& callerName = {}, const QString& locateField = {}, QLineEdit* callerEdit = nullptr);

    TListData& Data() { return data_; }
    bool MatchesList(const QString& table, const QString& account, const QString& view) const override;
    bool ShowsTable(const QString& table) const override;
    void OnActivate() override;
    void OnDeactivate();

    // ---- commands (buttons, context menu, keys)
    void EditClick(editor::TRecordMode mode, int buttonIndex);
    void DeleteClick();
    void ShowFind();
    // Esc in the find edit: the search ends, not the list. A panel shown by Ctrl+F (or the Find button) hides
    // again, one the view shows always stays; the grid takes the focus.
    void LeaveFind();
    void FindText();
    void FilterClick();
    void ReportClick();
    void DatesClick();
    void ViewClick();
    void SelectClick();
    void FolderAddClick();
    void EditFolder();
    void MoveToFolder();
    // Enter or a double click on the current row.
    void OpenCurrentRow();
    void SetButtonStates();
    int ButtonIndex(const QString& name) const;

    // The period dialog the date command asks (the real dialog unless a test puts another here).
    static inline std::function<bool(QString& from, QString& to, QString& format, const QString& info,
                                     bool allowDays)>
        PeriodDialog;
    // The icon of an image number of the main window's list (none: the buttons show their captions).
    static inline std::function<QIcon(int image)> IconProvider;

    // ---- for tests: the controls as the user sees and works them
    // The standard button of that name (lower case): whether the view shows it, whether it is enabled, a click.
    bool HasStdButton(const QString& name) const;
    bool StdButtonEnabled(const QString& name) const;
    void ClickStdButton(const QString& name);
    // A click on the toolbar button the stored view names so (any case); false when the toolbar has none.
    bool ClickButton(const QString& name);
    // An item of the grid's context menu ("FindItem", "NewItem", "EditItem", "DeleteItem", "ViewItem").
    bool ContextItemEnabled(const QString& name) const;
    void TriggerContextItem(const QString& name);
    // The grid: the keyboard to it, a key pressed in it, its current row, and a mouse event (press, release or
    // double click) at the middle of a column title.
    void FocusGrid();
    void KeyInGrid(int key, const QString& text = QString(), Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    int GridRow() const;
    void MouseOnTitle(int section, QEvent::Type type);
    // A column's width, and the widths its title (with or without the sort marker) and a value's text need to
    // show whole.
    int ColumnWidth(int column) const;
    int TitleWidthNeeded(int column, bool sortMarker);
    int TextWidthNeeded(const QString& text) const;
    // The row count in the status bar, and whether the find panel shows.
    QString CountText() const;
    bool FindShown() const;
    // The find panel: its text as typed, what the status bar says of the last search (empty after one that found a
    // row), and whether its label (the sorted column's title) shows whole.
    void SetFindText(const QString& text);
    QString FindStatusText() const;
    bool FindLabelWhole() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildButtons();
    QToolButton* CreateButton(QToolBar* bar, const TMyInterface& item, int index);
    void BuildKeyMenu();
    void BuildContextMenu();
    void BuildFolderTree();
    void ApplyGridProps();
    void OpenAddressFinder(const QString& street);
    // The folder dialog: a new folder (New) or the current folder row (Edit).
    void OpenFolderDialog(editor::TRecordMode mode);
    void SystemButtonClick(int index);
    void CommandClick(int index, bool fromMenu);
    void AfterRowsChanged();
    void SyncGridToData();
    void ShowCounts();
    void SetCaptionText(const QString& caption);
    bool HandleKey(QWidget* target, QKeyEvent* event);
    int BalloonX() const;
    int BalloonY() const;
    QString Lang(const QString& key) const;
    // Says in the status bar that a search for the text found nothing (empty: it found a row).
    void ShowFindResult(const QString& notFound);
    // Fits the find panel's label to the sorted column's title and the edit after it.
    void LayOutFind();

    // ---- controls (the toolbar's buttons and menu items carry the names the stored view gives them)
    QToolBar* PanelList;
    QWidget* PanelFind = nullptr;
    QLabel* LabelFind = nullptr;
    QLineEdit* EditFind = nullptr;
    bool findPanelAlways_ = false;  // the view shows the find panel always (its item's panel flag)
    QToolBar* RzToolbarLevels;
    QToolButton* SbFolderAdd;
    QToolButton* SbFolderMove;
    QToolButton* SbFolderBack;
    QToolButton* SbFolderIs;
    QSplitter* Splitter;
    QWidget* RzSizePanelInfo;
    QTreeView* RzTreeViewInfo;
    QTableView* RxDBGrid1;
    QLabel* RzFieldStatus1;
    QLabel* RzFieldStatus2;
    QLabel* RzGlyphStatusFilter;
    QLabel* findStatus_;  // "not found" after a search that found nothing
    QMenu* PopupMenuContext;
    QMenu* RxMenuKey = nullptr;

    struct THotKey {
        QString Kind;  // "button" or "menu"
        QObject* Target = nullptr;
        QKeySequence Keys;
    };

    TListData data_;
    TDbSession& dm_;  // the session of the list's data
    QPointer<QLineEdit> callerEdit_;
    QMap<QString, QToolButton*> std_;
    QList<THotKey> hotKeys_;
    bool syncing_ = false;
    // The release that ends a double click on a column title is no title click of its own.
    bool titleDoubleClick_ = false;
    QObject* titleViewport_ = nullptr;  // the grid's title row, watched for double clicks
    bool opened_ = false;
};

// Registers the list window under "list" (args "Execute" (TExecute), and for pickers or filtered lists
// "LocateValue", "Where", "CallerName", "LocateField", "CallerEdit" (a QLineEdit as QObject*)).
void RegisterListWindows(WindowFactory& factory, TDMform& dm);
