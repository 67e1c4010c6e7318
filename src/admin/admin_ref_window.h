// The table designer: one reference book, document or register of the registry with its header (alias, name,
// comment, synonyms, subject table, levels), the tabs Structure (the field list with New, Edit, Delete, Up, Down
// and, for registers and pay, Refresh), Code, Indices and Description, and OK / Cancel. The administration window
// opens it through the window factory as "adminref" with Kind ("ref", "doc", "reg"), Alias, Id and Mode ("n" new,
// "c" copy, "k" edit). Its state and decisions are admin::TAdminRefModel; the field dialog and the field picker
// are stay-on-top tool windows it owns; the Indices and Forms tabs are pages of their own (admin_index_page.h,
// admin_forms_page.h).
#pragma once

#include "admin/admin_ref_model.h"
#include "admin/admin_struc_window.h"
#include "shell/work_window.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTextEdit;
class TAdminIndexPage;
class TAdminFormsPage;
class TDbSession;
class TRegisters;

class TFormAdminRef : public TWorkWindow {
    Q_OBJECT
public:
    TFormAdminRef(TDbSession& dm, TRegisters& registers, QWidget* parent = nullptr);
    ~TFormAdminRef() override;

    // Opens the designer on the table; false (after the message, the window closed) when its registry row is gone.
    bool Execute(const QString& kind, const QString& alias, int id, editor::TRecordMode mode);

    // OK: saves; closes on success, stays open with the input otherwise.
    admin::TAdminRefModel::SaveEnd OkClick();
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
    // The tabs in their order.
    enum class Page { Structure, Code, Indices, Forms, Description };
    void ShowPage(Page page);
    TAdminIndexPage* IndexPage() const { return indexPage_; }
    TAdminFormsPage* FormsPage() const { return formsPage_; }
    void OnActivate() override;
    // Shows the field list again from the model (after the field dialog wrote into it).
    void FillFields(int select);
    void FillIndexes();
    void UpdateStatus();

    QSize sizeHint() const override;

    // ---- for tests. The header's and the Code tab's boxes by the `files` column they show ("alias", "name",
    // "comment", "synonym", "ref" (the row of the Subject box), "levels", "name_key", "codeuse", "codesimbol" (the
    // row of the Use box), "codeauto"), read and typed as shell/field_access.h does.
    QVariant FieldValue(const QString& key) const;
    void SetFieldValue(const QString& key, const QVariant& value);
    bool FieldEnabled(const QString& key) const;
    bool OkEnabled() const;
    bool NewEnabled() const;
    bool RefreshShown() const;
    // A key pressed on the field list, as the user presses it.
    void PressFieldListKey(int key);
    // The key field's type and length as the Code tab shows them.
    QString KeyTypeText() const;
    QString KeyLengthText() const;
    // The Description tab's text: typed, read, and whether it is read-only (a document of an older format).
    void TypeDescription(const QString& text);
    QString DescriptionText() const;
    bool DescriptionReadOnly() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TakeHeader();
    void UpdateCaption();
    QWidget* FieldOf(const QString& key) const;

    TDbSession& dm_;
    TRegisters& registers_;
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
    QListView* fieldList_ = nullptr;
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
    TAdminIndexPage* indexPage_ = nullptr;
    TAdminFormsPage* formsPage_ = nullptr;
    QTextEdit* descEditor_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPointer<TFormAdminStruc> fieldDialog_;
    QPointer<TFormAdminListFields> fieldPicker_;
};
