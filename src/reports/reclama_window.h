// The advertising texts of receipts: short rich-text blocks kept as rows of `template` of type "Recl", which
// receipt templates insert by their identifier "Info-<n>". The window lists them by name, edits the name, the
// "show on receipts" mark and the text (here or in the document window), makes new ones as copies of the name
// shown and deletes any row but the first. Each row keeps its own changed mark: leaving a changed row, or
// closing the window on one, asks whether to save it.
#pragma once

#include "platform/richdoc/document.h"
#include "reports/reclama_model.h"
#include "reports/work_list.h"
#include "shell/work_window.h"

#include <QStringList>
#include <memory>

class QCheckBox;
class QPushButton;
class QLabel;
class QLineEdit;
class QTableView;
class QTextEdit;
class QToolButton;
class TDbSession;
class TDatasetModel;
class TPrintForm;
class WindowFactory;
namespace sql {
class Dataset;
}

class TFormReclama : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormReclama(TDbSession& dm, QWidget* parent = nullptr);
    ~TFormReclama() override;

    // Opens the list on its first row and shows the window in the main window's work area.
    void Execute();

    // ---- commands
    // Writes the row shown ("OK") in one transaction; false when it failed.
    bool Save();
    // A new block after a confirmation: the next free identifier, the name shown with " (copy)".
    bool NewBlock();
    // Deletes the row shown after a confirmation (never the first row) and moves to the row before it.
    bool DeleteBlock();
    // Opens the text in the document window through a file in the work folder; the text comes back when that
    // window closes.
    TPrintForm* OpenEditor();
    // Moves to the row of that id (a changed row is asked about first); false when not listed or refused.
    bool ShowRow(int id);

    // ---- state
    int CurrentId() const { return rows_.ShownId(); }
    int RowCount() const { return rows_.Count(); }
    bool IsChanged() const { return changed_; }
    // The text is of an older format: shown as a notice, never written back.
    bool IsOldFormat() const { return oldFormat_; }
    richdoc::Document& Text() { return text_; }

    // ---- for tests: the list's rows (text, bold when shown on receipts), the fields and the buttons
    QString ListText(int row) const;
    bool ListBold(int row) const;
    void SelectListRow(int row);
    QString Name() const;
    // Types the name over, as the user does (the row is marked changed).
    void TypeName(const QString& name);
    QString Alias() const;
    bool AliasReadOnly() const;
    bool OnReceipts() const;
    void ClickOnReceipts();
    bool OkEnabled() const;
    void PressOk();
    bool DeleteEnabled() const;
    bool EditorReadOnly() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildControls();
    bool OpenList(int positionId);
    void ShowCurrentRow();
    bool LeaveChangedRow();
    void MarkChanged();
    void SetChanged(bool on);

    TDbSession& dm_;
    WorkRows rows_;
    TDatasetModel* model_ = nullptr;
    richdoc::Document text_;
    bool changed_ = false;
    bool oldFormat_ = false;
    bool loading_ = false;

    QTableView* list_ = nullptr;
    QToolButton* newButton_ = nullptr;
    QToolButton* editButton_ = nullptr;
    QToolButton* deleteButton_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* aliasEdit_ = nullptr;
    QCheckBox* onReceiptsTick_ = nullptr;
    QLabel* editorLink_ = nullptr;
    QTextEdit* editor_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* helpButton_ = nullptr;
};

// Registers the command "reclama" (one window at a time) with the factory; the window works on dm.
void RegisterReclamaWindow(WindowFactory& factory, TDbSession& dm);
