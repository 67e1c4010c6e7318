// The bulk service changes window: changes the service lists of many personal accounts at once. It adds a service
// with a tariff (optionally only to accounts that have a condition service), replaces one service by another,
// deletes a service, or puts every account's services into the common order kept in `setup`.`sortserv`. The
// accounts are chosen with the key-selection frame (the whole company, sectors, or houses picked in the streets
// window, which hands them back when this window is activated again). The dispatcher opens it by the command
// "tools"; an open one is brought forward.
#pragma once

#include "billing/bulk_services_model.h"
#include "common/rows_model.h"
#include "shell/work_window.h"
#include "windows/key_frame.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QListView;
class QMenu;
class QProgressBar;
class QToolButton;
class TDbSession;
class WindowFactory;

class TFormTools : public TWorkWindow, public TPickedHousesTarget {
    Q_OBJECT
public:
    TFormTools(TDbSession& db, QWidget* parent = nullptr);
    ~TFormTools() override;

    // Initialises the window (help topic, key frame, lists, the sort order of `setup`) and shows it.
    void Execute();
    // The houses the streets window picked for the key frame; the frame takes them at the next activation.
    void SetPendingHouses(const QString& pickedHouses) override;
    void OnActivate() override;

    // Chooses a function (the index of the function list, -1 none).
    void SetFunction(int index);
    // Chooses a service in group 1 or 2 by its id (0 clears it); its tariffs are listed and the first one chosen.
    void SetService(int group, int serviceId);
    // Chooses a tariff of group 1 or 2 by its `price` id (0 clears the choice).
    void SetTariff(int group, int priceId);
    // "Ok": runs the function over the accounts; the result of the last run.
    void OkClick();
    const TBulkResult& LastResult() const { return last_; }

    // The sort list: insert a service before the selected one, delete the selected one, move it up or down.
    void InsertSortService(int serviceId);
    void DeleteSortService();
    void MoveSortService(int delta);
    const std::vector<int>& SortOrder() const { return sortOrder_; }
    // The names of that order, as its list shows them.
    TTextListModel& SortList() { return sortList_; }

    // The change the controls describe now.
    TBulkChange ChangeOfControls() const;

    // ---- for tests: the key frame (which accounts), whether OK can be pressed, group 1 or 2 (enabled, shown,
    // title, its chosen tariff's `price` id), the sort panel shown, the sort list (texts, current row, choosing a
    // row, the up and down buttons) and the status text.
    TFrameKey& KeyFrame() { return *FrameKey; }
    bool OkEnabled() const;
    bool GroupEnabled(int group) const;
    bool GroupShown(int group) const;
    QString GroupTitle(int group) const;
    int ChosenTariff(int group) const;
    bool SortShown() const;
    int SortRow() const;
    void SetSortRow(int row);
    bool SortUpEnabled() const;
    bool SortDownEnabled() const;
    QString StatusText() const;

    // The size a new window opens at: room for every layout of its controls.
    QSize sizeHint() const override { return {920, 450}; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QComboBox* ComboFunction;
    TFrameKey* FrameKey;
    QGroupBox* Group1;
    QComboBox* ComboService1;
    QComboBox* ComboTariff1;
    QGroupBox* Group2;
    QComboBox* ComboService2;
    QComboBox* ComboTariff2;
    QGroupBox* PanelSort;
    QToolButton* ButtonSortInsert;
    QToolButton* ButtonSortDelete;
    QToolButton* ButtonSortUp;
    QToolButton* ButtonSortDown;
    QListView* ListSort;
    QProgressBar* Progress;
    QLabel* LabelStatus;
    QPushButton* ButtonOk;
    QPushButton* ButtonHelp;
    QPushButton* ButtonCancel;

    void FunctionChanged();
    void UpdateOk();
    void LoadTariffs(int group);
    void FillSortList(int selectRow);
    void SortButtons();
    QComboBox* ServiceCombo(int group) const { return group == 1 ? ComboService1 : ComboService2; }
    QComboBox* TariffCombo(int group) const { return group == 1 ? ComboTariff1 : ComboTariff2; }

    TDbSession& dm_;
    QMenu* insertMenu_ = nullptr;
    QString pendingHouses_;  // null: nothing handed back
    std::vector<int> sortOrder_;
    TTextListModel sortList_;
    QString sortAtOpening_;
    TBulkResult last_;
    bool running_ = false;
    bool cancel_ = false;
};

// Registers the window under the command "tools" with the window factory.
void RegisterBulkServices(WindowFactory& factory, TDbSession& db);
