// The editor of one user (a row of `users`): the login name, the person's names, level, menu set, rights set, the
// block flag and a comment on the page User, a new password typed twice on the page Password. The object browser
// opens it through the window factory as "adminuseredit" with the arguments Id and Mode ("n" new, "e" edit Id).
#pragma once

#include "admin/user_edit_model.h"
#include "shell/work_window.h"

#include <QVariant>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TDbSession;

class TFormAdminUserEdit : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormAdminUserEdit(TDbSession& dm, QWidget* parent = nullptr);

    // Fills the window for user Id in the mode and gives it its tab.
    void Execute(int id, editor::TRecordMode mode);
    // OK: checks and saves, then closes; after a refusal or a failed write the message shows at its control and
    // the window stays open with the input.
    bool SaveClick();

    const admin::TUserEditModel& Model() const { return model_; }

    // ---- for tests. The controls by the `users` column they show: "UserName", "LastName", "FirstName",
    // "MiddleName", the choices "stat", "interface" and "SetRight", "block", "comment", and on the page Password
    // "password" and its "repeat". Read and set as field_access.h does (a line edit pasted into); SetFieldText sets
    // a line edit's text as the program does; a choice's item data and text. Field is the control a message is
    // shown at or that holds the focus.
    QVariant FieldValue(const QString& key) const;
    void SetFieldValue(const QString& key, const QVariant& value);
    void SetFieldText(const QString& key, const QString& text);
    bool FieldEnabled(const QString& key) const;
    QVariant ChoiceData(const QString& key) const;
    QString ChoiceText(const QString& key) const;
    const QWidget* Field(const QString& key) const;
    void FocusField(const QString& key);
    // A key pressed in a control, as the keyboard sends it there.
    void PressKey(const QString& key, QKeyCombination keys);
    bool OkEnabled() const;
    // The pages User (0) and Password (1).
    int CurrentPage() const;
    void ShowPage(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    QWidget* BuildUserPage();
    QWidget* BuildPasswordPage();
    void FillSets(QComboBox* box, const QList<admin::TSetItem>& sets, int id);
    void ReadControls();
    QWidget* ControlOf(admin::TUserEditModel::Field field);
    QWidget* FieldOf(const QString& key) const;
    void RepeatLeft();

    TDbSession& dm_;
    admin::TUserEditModel model_;
    QTabWidget* pages_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* lastNameEdit_ = nullptr;
    QLineEdit* firstNameEdit_ = nullptr;
    QLineEdit* middleNameEdit_ = nullptr;
    QComboBox* levelBox_ = nullptr;
    QComboBox* interfaceBox_ = nullptr;
    QComboBox* accessBox_ = nullptr;
    QCheckBox* blockBox_ = nullptr;
    QLineEdit* commentEdit_ = nullptr;
    QLineEdit* passwordEdit_ = nullptr;
    QLineEdit* repeatEdit_ = nullptr;
    QPushButton* okButton_ = nullptr;
    bool passwordLeft_ = false;  // the password box was left once: its repeat may be checked
};
