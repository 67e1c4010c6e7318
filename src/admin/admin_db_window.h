// The administration window: the rows of the table registry in four tabs (Reference, Enums, Documents,
// Registers), each grid sorted by the server on a click of the Table or Name title (the header shows the
// direction), typing search on the sort column, and the commands New, Copy, Edit and Delete, which open the table
// designer ("adminref") or the enumeration editor ("adminenum") through the window factory. One window at a time:
// the command "admindb" brings an open one forward. On activation after a save the current tab is read again and
// the saved row selected. Its decisions are admin::TAdminDbModel.
#pragma once

#include "admin/admin_db_model.h"
#include "shell/work_window.h"

#include <array>

class QLabel;
class QPushButton;
class QTabWidget;
class QTableView;
class TDatasetModel;
class TDbSession;

class TFormAdmin : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormAdmin(TDbSession& dm, QWidget* parent = nullptr);

    void Execute();
    void OnActivate() override;
    // Reads the current tab again and selects the row of the id (the current row's when 0).
    void Refresh(int selectId = 0);

    int CurrentTab() const;
    void SetTab(int tab);
    int CurrentRow() const;
    void SelectRow(int row);
    QString CurrentAlias() const;
    int CurrentId() const;

    // The commands (the buttons call them; tests too).
    bool NewClick();
    bool CopyClick();
    bool EditClick();
    bool DeleteClick();
    // A click on a title of the current grid.
    void TitleClick(int column);
    // A character typed in the current grid.
    void TypeKey(QChar ch, qint64 nowMs);

    admin::TAdminDbModel& Model() { return model_; }
    TDatasetModel* GridModel(int tab) const { return rows_[tab]; }

    // ---- for tests: the state of the commands and the status line's count of rows.
    bool NewEnabled() const;
    bool CopyEnabled() const;
    bool EditEnabled() const;
    bool DeleteEnabled() const;
    QString CountText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool titleDisarmed_ = false;  // after a double click on a grid the next title click is no sort
    bool OpenEditor(editor::TRecordMode mode);
    void UpdateStatus();

    TDbSession& dm_;
    admin::TAdminDbModel model_;
    admin::TTypingSearch search_;
    QTabWidget* tabs_ = nullptr;
    std::array<QTableView*, admin::kTabCount> grids_{};
    std::array<TDatasetModel*, admin::kTabCount> rows_{};
    QPushButton* newButton_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* editButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QLabel* countLabel_ = nullptr;
};

void RegisterAdministrationWindow(class WindowFactory& factory, TDbSession& dm);
