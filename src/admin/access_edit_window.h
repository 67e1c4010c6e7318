// The editor of one rights set (a row of `access`): its name, comment and the grid of per-table rights, one row per
// entry of the rights text. The object browser opens it through the window factory as "adminaccessedit" with the
// arguments Id and Mode ("n" new, "c" copy of Id, "e" edit Id).
#pragma once

#include "admin/access_edit_model.h"
#include "shell/work_window.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTableView;
class TDbSession;

class TFormAdminAccessEdit : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormAdminAccessEdit(TDbSession& dm, QWidget* parent = nullptr);

    // Fills the window for set Id in the mode and gives it its tab.
    void Execute(int id, editor::TRecordMode mode);
    // OK: saves and closes; after a refusal or a failed write the window stays open with the input.
    bool SaveClick();

    const admin::TAccessEditModel& Model() const { return model_; }

    // ---- for tests: the name and comment boxes as the program sets them, the grid's selected row (its rows are
    // Model().Rows()), the table box of the selected row (enabled, its tables, the alias shown, one chosen as the
    // user does: false when it offers no such table), a right's box clicked, and Add, Delete and OK.
    QString NameText() const;
    void SetNameText(const QString& text);
    void SetCommentText(const QString& text);
    void SelectGridRow(int row);
    bool TableBoxEnabled() const;
    int TableCount() const;
    QString ChosenTable() const;
    bool ChooseTable(const QString& alias);
    void ClickRight(admin::Right right);
    void ClickAdd();
    void ClickDelete();
    bool DeleteEnabled() const;
    bool OkEnabled() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void FillGrid(int selectRow);
    void ShowEntry();
    int CurrentRow() const;
    void AddClick();
    void DeleteClick();
    void TableChosen(int index);
    void RightClicked(admin::Right right, bool on);

    TDbSession& dm_;
    admin::TAccessEditModel model_;
    bool filling_ = false;
    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* commentEdit_ = nullptr;
    QTableView* grid_ = nullptr;
    QComboBox* tableBox_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    std::array<QCheckBox*, admin::kRightCount> rightBoxes_{};
    QPushButton* addButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* okButton_ = nullptr;
};
