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
#include "common/rows_model.h"

#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStatusBar;
class QTableView;
class QToolBar;
class QToolButton;
class TDatasetModel;
class TDbSession;
class WindowFactory;
namespace sql {
class Dataset;
}

class TFormStreet : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormStreet(TDbSession& dm, QWidget* parent = nullptr);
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
    const QStringList& HouseCaptions() const { return houseCaptions_; }
    // The list of those houses, checked by the picked-houses text in the picker.
    TRowsModel& Houses() { return houseRows_; }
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

    // ---- for tests: the controls as the user sees and works them
    bool SelectShown() const;    // "Выбрать" offered (the house picker)
    bool AllHousesShown() const;  // "Все дома" offered
    bool AllHousesChecked() const;
    void ClickAllHouses();
    bool DeleteEnabled() const;
    void TriggerSelect();
    bool HouseCheckable(int row) const;
    Qt::CheckState HouseState(int row) const;
    // The status bar's counts: streets, houses, picked houses.
    QString StreetsCountText() const;
    QString HousesCountText() const;
    QString PickedCountText() const;
    void TypeFind(const QString& text);
    // A key pressed in the streets grid or the house list.
    void KeyInStreets(int key, const QString& text = QString());
    void KeyInHouses(int key);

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

    TDbSession& dm_;
    std::unique_ptr<sql::Dataset> streets_;
    TDatasetModel* model_ = nullptr;
    QString callerName_;
    QPointer<QWidget> callerControl_;
    int mode_ = 0;
    QString picked_;
    QList<int> houseIds_;
    QStringList houseCaptions_;
    TRowsModel houseRows_;
    TIncrementalSearch search_{2000};
    bool filling_ = false;

    QToolBar* toolBar_;
    QAction* newAction_;
    QAction* editAction_;
    QAction* deleteAction_;
    QAction* findAction_;
    QAction* selectAction_;
    QAction* copyAction_;
    QLabel* findLabel_;
    QLineEdit* findEdit_;
    QTableView* streetsGrid_;
    QLabel* housesLabel_;
    QCheckBox* allHousesTick_;
    QListView* housesList_;
    QStatusBar* statusBar_;
    QLabel* streetsCount_;
    QLabel* housesCount_;
    QLabel* pickedCount_;
};

class TFormFindHome : public QWidget {
    Q_OBJECT
public:
    explicit TFormFindHome(TDbSession& dm, QWidget* owner = nullptr);
    // The finder a calling window keeps (made on its first search); nullptr when it has none yet.
    static TFormFindHome* Of(const QWidget* owner);

    // Places the finder at the screen point (Left, Top), shows it and fills it, the street list at the first
    // street that starts with Street.
    void Execute(const QString& street, int left, int top);
    // Loads the houses of the chosen street.
    void LoadHouses();
    // "Искать": the account of the chosen house and typed flat; found, the data-changed mark is set. The finder
    // closes in any case (but without a house nothing is searched).
    void SearchClick();
    // The account a search finds (0: none); the mark is set only for one found.
    ModelResult<int> FindAccount(int houseId, const QString& flat);
    const QList<int>& HouseIds() const { return houseIds_; }

    // ---- for tests
    QString StreetText() const;
    void ChooseStreet(const QString& street);
    int HouseCount() const;
    QString HouseText() const;
    void TypeFlat(const QString& flat);
    // Enter in the flat field.
    void EnterInFlat();
    void PressSearch();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDbSession& dm_;
    QList<int> houseIds_;

    QLabel* caption_;
    QToolButton* closeCross_;
    QComboBox* streetCombo_;
    QComboBox* houseCombo_;
    QLineEdit* flatEdit_;
    QPushButton* searchButton_;
    QPushButton* closeButton_;
};

// Registers with the window factory: the command "streets" (every call a new streets window; arguments
// HouseIds, CallerName, Button, Mode) and the kind "findhome" (arguments Street, Left, Top and Owner, the
// calling window, which keeps one finder and shows it again for every search).
void RegisterStreetWindows(WindowFactory& factory, TDbSession& dm);
