// The table designer: one reference book, document or register of the registry with its header (alias, name,
// comment, synonyms, subject table, levels), the tabs Structure (the field list with New, Edit, Delete, Up, Down
// and, for registers and pay, Refresh), Code, Indices and Description, and OK / Cancel. The administration window
// opens it through the window factory as "adminref" with Kind ("ref", "doc", "reg"), Alias, Id and Mode ("n" new,
// "c" copy, "k" edit). Its state and decisions are admin::TAdminRefModel; the field dialog and the field picker
// are stay-on-top tool windows it owns.
//
// Tabs() gives the tab widget, so the index editing and the Forms tab can be added beside the others.
#pragma once

#include "admin/admin_ref_model.h"
#include "admin/admin_struc_window.h"
#include "shell/work_window.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTextEdit;
class QTreeWidget;
class TAdminIndexPage;
class TAdminFormsPage;
class TDMform;

class TFormAdminRef : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormAdminRef(TDMform& dm, QWidget* parent = nullptr);
    ~TFormAdminRef() override;

    // Opens the designer on the table; false (after the message, the window closed) when its registry row is gone.
    bool Execute(const QString& kind, const QString& alias, int id, editor::TRecordMode mode);

    // OK: saves; closes on success, stays open with the input otherwise.
    admin::TAdminRefModel::SaveResult OkClick();
    // The field list commands at the selected position.
    void NewClick();
    void EditClick();
    void DeleteClick();
    void UpClick();
    void DownClick();
    void RefreshClick();
    void SelectField(int position);
    int SelectedField() const;
    // Opens the description in the document window; it comes back into the editor when that window closes.
    void OpenDescriptionEditor();

    admin::TAdminRefModel& Model() { return model_; }
    TFormAdminStruc* FieldDialog() const { return fieldDialog_; }
    TFormAdminListFields* FieldPicker() const { return fieldPicker_; }
    QTabWidget* Tabs() const { return tabs_; }
    TAdminIndexPage* IndexPage() const { return indexPage_; }
    TAdminFormsPage* FormsPage() const { return formsPage_; }
    void OnActivate() override;
    // Shows the field list again from the model (after the field dialog wrote into it).
    void FillFields(int select);
    void FillIndexes();
    void UpdateStatus();

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TakeHeader();
    void UpdateCaption();

    TDMform& dm_;
    admin::TAdminRefModel model_;
    bool loaded_ = false;
    QLineEdit* aliasEdit_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* commentEdit_ = nullptr;
    QLineEdit* synonymEdit_ = nullptr;
    QComboBox* subjectCombo_ = nullptr;
    QPushButton* subjectClear_ = nullptr;
    QSpinBox* levelsSpin_ = nullptr;
    QLabel* levelsLabel_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QListWidget* fieldList_ = nullptr;
    QLabel* positionLabel_ = nullptr;
    QPushButton* newButton_ = nullptr;
    QPushButton* editButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* upButton_ = nullptr;
    QPushButton* downButton_ = nullptr;
    QPushButton* refreshButton_ = nullptr;
    QWidget* codePage_ = nullptr;
    QCheckBox* useCodeCheck_ = nullptr;
    QLineEdit* keyEdit_ = nullptr;
    QLabel* keyTypeLabel_ = nullptr;
    QLabel* keyLenLabel_ = nullptr;
    QComboBox* codeUseCombo_ = nullptr;
    QCheckBox* autoGenCheck_ = nullptr;
    QTreeWidget* indexList_ = nullptr;
    TAdminIndexPage* indexPage_ = nullptr;
    TAdminFormsPage* formsPage_ = nullptr;
    QTextEdit* descEditor_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPointer<TFormAdminStruc> fieldDialog_;
    QPointer<TFormAdminListFields> fieldPicker_;
};
