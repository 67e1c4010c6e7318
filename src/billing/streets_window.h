// The streets window: the streets and the houses of the selected street. Opened by the command "streets" it is a
// streets book; opened by a key-selection frame (mode 2) it is a house picker ("Выбор адреса") whose checked
// houses go back to the window that hosts the frame.
//
// The address finder: a small pop-up in which the user picks street, house and flat; the matching personal
// account is handed back through the data module's data-changed mark, and the calling window moves to it when it
// is activated again.
#pragma once

#include "shell/work_window.h"
#include "billing/streets_model.h"

#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStatusBar;
class QTableView;
class QToolBar;
class QToolButton;
class TDatasetModel;
class TDMform;
class WindowFactory;
namespace sql {
class Dataset;
}

class TFormStreet : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormStreet(TDMform& dm, QWidget* parent = nullptr);
    ~TFormStreet() override;

    // HouseIds: the picked-houses text; CallerName: the component name of the window that hosts the key frame
    // (empty: the streets book); Button: the caller's control; Mode 2: the house picker.
    void Execute(const QString& houseIds, const QString& callerName, QWidget* button, int mode);

    // Reads the streets again, keeping the selected street when it is still there.
    void RefreshStreets();
    // The street of the selected row; empty when none.
    QString CurrentStreet() const;
    bool SelectStreet(const QString& prefix);
    // The houses of the selected street (ids and captions, in list order).
    const QList<int>& HouseIds() const { return houseIds_; }
    QStringList HouseCaptions() const;
    // Checks or unchecks a house of the list (as the user does) or every house ("Все дома").
    void CheckHouse(int row, bool checked);
    void CheckAll(bool checked);
    const QString& Picked() const { return picked_; }

    // Commands.
    void SelectClick();  // "Выбрать": hands the picked houses back to the caller
    void DeleteClick();
    void FindClick();
    void FindExit();     // leaving the find field: to the first street that starts with its text
    // A key typed into the streets grid or the house list (incremental search).
    void SearchKey(QWidget* target, const QString& text);
    // Milliseconds of the search clock (tests set it).
    std::function<qint64()> Clock;

    QToolBar* ToolBar;
    QAction* ActionNew;
    QAction* ActionEdit;
    QAction* ActionDelete;
    QAction* ActionFind;
    QAction* ActionSelect;
    QAction* ActionCopy;
    QLabel* LabelFind;
    QLineEdit* EditFind;
    QTableView* Grid;
    QLabel* LabelHouses;
    QCheckBox* CheckAllHouses;
    QListWidget* ListHouses;
    QStatusBar* StatusBar;
    QLabel* StatusStreets;
    QLabel* StatusHouses;
    QLabel* StatusPicked;

    void OnActivate() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LoadHouses();
    void ShowCounts();
    void EnterCommand();
    void EnableCommands();
    void SelectRow(int row);

    TDMform& dm_;
    std::unique_ptr<sql::Dataset> streets_;
    TDatasetModel* model_ = nullptr;
    QString callerName_;
    QPointer<QWidget> callerControl_;
    int mode_ = 0;
    QString picked_;
    QList<int> houseIds_;
    TIncrementalSearch search_{2000};
    bool filling_ = false;
};

class TFormFindHome : public QWidget {
    Q_OBJECT
public:
    explicit TFormFindHome(TDMform& dm, QWidget* owner = nullptr);

    // Places the finder at the screen point (Left, Top), shows it and fills it, the street list at the first
    // street that starts with Street.
    void Execute(const QString& street, int left, int top);
    // Loads the houses of the chosen street.
    void LoadHouses();
    // "Искать": the account of the chosen house and typed flat; found, the data-changed mark is set. The finder
    // closes in any case (but without a house nothing is searched).
    void SearchClick();
    // The account a search finds (0: none); the mark is set only for one found.
    int FindAccount(int houseId, const QString& flat);
    const QList<int>& HouseIds() const { return houseIds_; }

    QLabel* Caption;
    QToolButton* ButtonX;
    QComboBox* StreetBox;
    QComboBox* HouseBox;
    QLineEdit* FlatEdit;
    QPushButton* ButtonSearch;
    QPushButton* ButtonClose;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDMform& dm_;
    QList<int> houseIds_;
};

// Registers with the window factory: the command "streets" (every call a new streets window; arguments
// HouseIds, CallerName, Button, Mode) and the kind "findhome" (arguments Street, Left, Top and Owner, the
// calling window, which keeps one finder and shows it again for every search).
void RegisterStreetWindows(WindowFactory& factory, TDMform& dm);
