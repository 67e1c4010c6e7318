// The enumeration editor: the alias, name, comment, code type (numeric only) and code width of one enumeration,
// and its values in a grid with New, Edit and Delete and an edit panel (code and name with its own OK). A new
// enumeration or a copy asks to create its registry row when a valid alias is entered and left; OK and New stay
// disabled until then. Its state and decisions are admin::TAdminEnumModel.
#pragma once

#include "admin/admin_enum_model.h"
#include "shell/work_window.h"
#include "windows/record_mode.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class TDatasetModel;
class TDbSession;

class TFormAdminEnum : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormAdminEnum(TDbSession& dm, QWidget* parent = nullptr);

    // Opens the editor on the enumeration; false (after the message, the window closed) when it is gone.
    bool Execute(const QString& alias, editor::TRecordMode mode);

    // Leaving the alias box of a new enumeration: checks it and asks to create the row; true when created.
    bool AcceptAlias();
    bool OkClick();
    void NewClick();
    void EditClick();
    bool PanelOkClick();
    bool DeleteClick();
    void SelectRow(int row);
    int CurrentRow() const;
    void TypeKey(QChar ch, qint64 nowMs);

    admin::TAdminEnumModel& Model() { return model_; }
    bool PanelVisible() const;

    // ---- for tests. The boxes by the `files` column they show ("alias", "name", "comment", "type_key",
    // "len_key") and the panel's "code" and "value" (the value's name), read and typed as shell/field_access.h
    // does; the state of the commands and the number of columns the value grid shows.
    QVariant FieldValue(const QString& key) const;
    void SetFieldValue(const QString& key, const QVariant& value);
    bool FieldEnabled(const QString& key) const;
    bool OkEnabled() const;
    bool NewEnabled() const;
    int ValueColumnCount() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowValues(qint64 selectId);
    void UpdateButtons();
    void LoadPanel(int row);
    QWidget* FieldOf(const QString& key) const;

    TDbSession& dm_;
    admin::TAdminEnumModel model_;
    bool loaded_ = false;
    bool panelNew_ = false;  // the value panel holds a new value (else the current row)
    qint64 currentId_ = 0;
    QLineEdit* aliasEdit_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* commentEdit_ = nullptr;
    QComboBox* typeCombo_ = nullptr;
    QSpinBox* widthSpin_ = nullptr;
    QTableView* grid_ = nullptr;
    TDatasetModel* rows_ = nullptr;
    QPushButton* newButton_ = nullptr;
    QPushButton* editButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QWidget* panel_ = nullptr;
    QLabel* panelCaption_ = nullptr;
    QLineEdit* codeEdit_ = nullptr;
    QLineEdit* valueEdit_ = nullptr;
    QPushButton* panelOk_ = nullptr;
    QPushButton* okButton_ = nullptr;
};

void RegisterEnumEditor(class WindowFactory& factory, TDbSession& dm);
