// The editor of one named constant (a row of `constant`): on the page Value its identifier, name, type with length
// and decimals, the value in the editor of its type (a number box grouped by thousands, a text box, a date box that
// may stay empty, an on/off switch) and a comment; on the page Access the reading and writing rights of every rights
// set on it. The object browser opens it through the window factory as "adminconstant" with the arguments Id, Mode
// ("n" new, "e" edit Id) and Parent (the folder a new constant goes into).
#pragma once

#include "admin/constant_edit_model.h"
#include "shell/work_window.h"

#include <QVariant>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class TDbSession;

class TFormAdminConstant : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormAdminConstant(TDbSession& dm, QWidget* parent = nullptr);

    // Fills the window for constant Id in the mode and gives it its tab; false (after the message, the window
    // closed) when the constant of an edit cannot be read.
    bool Execute(int id, editor::TRecordMode mode, int parent);
    // OK: checks and saves, then closes; after a refusal or a failed write the message shows at its control and
    // the window stays open with the input.
    bool SaveClick();

    const admin::TConstantEditModel& Model() const { return model_; }

    // ---- for tests. The controls by key: "alias", "name", "type", "length", "decimals", the value boxes of the
    // four types "number", "text", "date" and "on", "comment", and on the page Access the ticks "read" and "write"
    // of the current rights set. Read and set as field_access.h does (a line edit pasted into); SetFieldText sets a
    // line edit's text as the program does. Field is the control a message is shown at.
    QVariant FieldValue(const QString& key) const;
    void SetFieldValue(const QString& key, const QVariant& value);
    void SetFieldText(const QString& key, const QString& text);
    bool FieldEnabled(const QString& key) const;
    bool FieldReadOnly(const QString& key) const;
    const QWidget* Field(const QString& key) const;
    // A type chosen in the type box, as the user does.
    void ChooseType(int index);
    // Leaving the alias box: the identifier is checked at once.
    void AliasLeft();
    // The page Access: whether it opens, its rights sets and the current one.
    bool AccessPageEnabled() const;
    int CurrentRightsSet() const;
    void ChooseRightsSet(int row);

private:
    void BuildControls();
    QWidget* BuildValuePage();
    QWidget* BuildAccessPage();
    void ShowType();
    void TypeChosen(int index);
    void DecimalsChanged(int decimals);
    void ShowRights();
    void ReadControls();
    QWidget* ControlOf(admin::TConstantEditModel::Field field);
    QWidget* FieldOf(const QString& key) const;
    void UpdateOk();

    TDbSession& dm_;
    admin::TConstantEditModel model_;
    bool filling_ = false;
    bool checkingAlias_ = false;
    QTabWidget* pages_ = nullptr;
    QLineEdit* aliasEdit_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QComboBox* typeBox_ = nullptr;
    QSpinBox* lengthBox_ = nullptr;
    QSpinBox* decimalsBox_ = nullptr;
    QLabel* valueLabel_ = nullptr;
    QStackedWidget* valueStack_ = nullptr;
    QLineEdit* numberEdit_ = nullptr;
    QLineEdit* textEdit_ = nullptr;
    QLineEdit* dateEdit_ = nullptr;
    QCheckBox* onSwitch_ = nullptr;
    QLineEdit* commentEdit_ = nullptr;
    QListView* rightsList_ = nullptr;
    QCheckBox* readBox_ = nullptr;
    QCheckBox* writeBox_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};
