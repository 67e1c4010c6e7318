// The list of menu and toolbar sets (the rows of `interface`): New, Copy and Edit open the set designer through
// the window factory ("menusetdesigner" with Id and Mode "n", "c" or "e"), Delete removes a set no user works
// with. One window at a time: the command "admininterfaces" brings an open list forward. On activation after a
// set was saved the list is read again and that set selected.
#pragma once

#include "admin/interfaces_model.h"
#include "shell/work_window.h"
#include "windows/record_mode.h"

class QLabel;
class QModelIndex;
class QPushButton;
class QTableView;
class TDatasetModel;
class TDbSession;

class TFormAdminInterfaces : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormAdminInterfaces(TDbSession& dm, QWidget* parent = nullptr);

    // Reads the sets and gives the window its tab.
    void Execute();
    void OnActivate() override;

    // The commands (the buttons call them; tests too).
    bool NewClick();
    bool CopyClick();
    bool EditClick();
    bool DeleteClick();

    // The id of the selected set; 0 for none. Selecting a set (the first row for an id the list lacks).
    int SelectedId() const;
    void SelectId(int id);
    const admin::TInterfacesModel& Model() const { return model_; }

    // ---- for tests: the rows as the grid shows them, the state of the commands and the status line's count.
    const TDatasetModel* GridModel() const { return rows_; }
    bool NewEnabled() const;
    bool CopyEnabled() const;
    bool EditEnabled() const;
    bool DeleteEnabled() const;
    QString CountText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refresh(int selectId);
    void EnableCommands();
    bool OpenDesigner(editor::TRecordMode mode);

    TDbSession& dm_;
    admin::TInterfacesModel model_;
    TDatasetModel* rows_ = nullptr;
    QTableView* grid_ = nullptr;
    QPushButton* newButton_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* editButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QLabel* countLabel_ = nullptr;
};
