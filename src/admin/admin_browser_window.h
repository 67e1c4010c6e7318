// The object browser (TFormAdminReport): the rows of one administration table in folders, the door to their
// editors, which it opens through the window factory by name. Opened anew for each menu command with the kind;
// in pick mode (a caller is named) it hands the chosen row to the caller's box: a report for the settings window,
// a template for the report definition editor (with the report part and the template format).
#pragma once

#include "admin/admin_browser_model.h"
#include "shell/work_window.h"
#include "windows/record_mode.h"
#include "windows/report_filter.h"

#include <QElapsedTimer>
#include <QPointer>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableView;
class QToolButton;
class TDatasetModel;
class TDbSession;

// What the browser is opened with (the factory's arguments "Kind", "Locate", "Caller", "Target", "Part",
// "Format").
struct TBrowserArgs {
    QString Kind;
    QString LocateAlias;
    QString CallerName;        // not empty: pick mode
    QPointer<QObject> Target;  // the caller's box
    QString Part;              // a template pick: "item" or "sum"
    QString Format;            // a template pick: "rvf" or "xls"
};

class TFormAdminReport : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormAdminReport(TDbSession& dm, QWidget* parent = nullptr);

    // Prepares the kind, opens the list and shows the window; false (nothing shown) for an unknown kind.
    bool Execute(const TBrowserArgs& args);
    void OnActivate() override;

    // The commands (buttons, menu items and keys call them; tests too).
    bool NewClick();
    bool CopyClick();
    bool EditClick();
    bool DeleteClick();
    bool SelectClick();
    bool NewFolderClick();
    bool MoveFolderClick();
    void SetFolderView(bool on);
    void FilterClick();
    // Enter or a double-click on a row.
    void ActivateRow(int row);
    // A click on the title of the column showing Field.
    void TitleClick(const QString& field);
    // The find box's text applied.
    void FindText(const QString& text);
    // A key typed in the grid (type-ahead) at that time.
    void TypeAhead(QChar ch, qint64 nowMs);
    // A row dragged onto another; false when nothing moved.
    bool DropRow(int fromRow, int onRow);

    // State for tests.
    admin::TBrowserModel& Model() { return model_; }
    TReportListFilter& Filter() { return filter_; }
    int CurrentRow() const;
    void SetCurrentRow(int row);
    qint64 CurrentId() const { return model_.IdAt(CurrentRow()); }
    bool PickMode() const { return !args_.CallerName.isEmpty(); }
    // The grid, painted by the browser's benchmark.
    QTableView* Grid() const { return grid_; }
    QString FindBoxText() const;
    // The grid's number of columns, and the column and direction its header marks as the sort.
    int ColumnCount() const;
    int SortColumnShown() const;
    Qt::SortOrder SortOrderShown() const;
    bool NewEnabled() const;
    bool DeleteEnabled() const;
    bool SelectEnabled() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildColumns();
    void Requery(qint64 findId);
    void FindId(qint64 id);
    void UpdateCommands();
    void UpdateHeader();
    bool OpenEditor(editor::TRecordMode mode);
    bool OpenFolderDialog(editor::TRecordMode mode);
    qint64 NeighbourId(int row) const;

    TDbSession& dm_;
    admin::TBrowserModel model_;
    admin::TTypeAhead typeAhead_;
    TBrowserArgs args_;
    TReportListFilter filter_;
    TDatasetModel* rows_ = nullptr;
    QTableView* grid_ = nullptr;
    QPushButton* newButton_ = nullptr;
    QPushButton* copyButton_ = nullptr;
    QPushButton* editButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* selectButton_ = nullptr;
    QPushButton* filterButton_ = nullptr;
    QToolButton* newFolderButton_ = nullptr;
    QToolButton* moveFolderButton_ = nullptr;
    QToolButton* folderViewButton_ = nullptr;
    QLineEdit* findEdit_ = nullptr;
    QLabel* countLabel_ = nullptr;
    QLabel* filterMark_ = nullptr;
    QMenu* popup_ = nullptr;
    QAction* copyAction_ = nullptr;
    QAction* newAction_ = nullptr;
    QAction* editAction_ = nullptr;
    QAction* deleteAction_ = nullptr;
    bool titleGuard_ = true;
    QPoint dragStart_;
    int dragRow_ = -1;
};
