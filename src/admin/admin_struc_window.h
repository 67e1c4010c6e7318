// The field dialog and the field picker of the table designer: stay-on-top tool windows shown without blocking it.
// The dialog shows one field of the designer's list (mode "k") or a new one after it (mode "n") and writes OK into
// the designer's list; Cancel, Esc or leaving the dialog closes it without saving. The picker lists the fields of a
// table's structure text and appends the chosen name to a comma list in a line edit ("code" becomes "code,name").
#pragma once

#include "admin/admin_struc_model.h"
#include "common/rows_model.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QSpinBox;
class TDbSession;

namespace admin {
class TAdminRefModel;
}

class TFormAdminStruc : public QWidget {
    Q_OBJECT
public:
    TFormAdminStruc(TDbSession& dm, QWidget* owner);

    // Shows the field at Position of the designer's list in Mode; Saved gets the field's position after OK.
    void Execute(admin::TAdminRefModel& designer, int position, editor::TRecordMode mode,
                 std::function<void(int)> saved);
    // OK (SaveField, then close), Cancel, and what leaving the dialog does (close without saving).
    bool OkClick();
    void CancelClick();
    void FormDeactivate();
    // Leaving the name box: a bad name, or in new mode a name the table has, is refused with a message.
    bool NameExit();

    const admin::TFieldDialogModel& Model() const { return model_; }
    const admin::TFieldControls& Controls() const { return controls_; }

    // ---- for tests. The controls by the field property they show ("name", "caption", "comment", "type" (the row
    // of the type box), "len", "dec", "ref", "style", "periodic", "unsigned", "clear"), read and set as
    // shell/field_access.h does; TypeKeys types the text into a control key by key, as a user does.
    QVariant FieldValue(const QString& key) const;
    void SetFieldValue(const QString& key, const QVariant& value);
    bool FieldEnabled(const QString& key) const;
    void TypeKeys(const QString& key, const QString& text);

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ApplyControls(bool typeChanged);
    void TakeControls();
    QWidget* FieldOf(const QString& key) const;

    TDbSession& dm_;
    admin::TAdminRefModel* designer_ = nullptr;
    admin::TFieldDialogModel model_;
    admin::TFieldControls controls_;
    std::function<void(int)> saved_;
    bool applying_ = false;
    bool wasActive_ = false;
    QString letter_;
    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* captionEdit_ = nullptr;
    QLineEdit* commentEdit_ = nullptr;
    QComboBox* typeCombo_ = nullptr;
    QSpinBox* lenSpin_ = nullptr;
    QSpinBox* decSpin_ = nullptr;
    QLabel* typeHint_ = nullptr;
    QComboBox* refCombo_ = nullptr;
    QPushButton* refClear_ = nullptr;
    QComboBox* styleCombo_ = nullptr;
    QCheckBox* periodicCheck_ = nullptr;
    QCheckBox* unsignedCheck_ = nullptr;
    QCheckBox* clearCheck_ = nullptr;
    QPushButton* okButton_ = nullptr;
};

class TFormAdminListFields : public QWidget {
    Q_OBJECT
public:
    explicit TFormAdminListFields(TDbSession& dm, QWidget* owner);

    // The picker over the structure text of Table for the target line edit; false (after "MissingStruct") when the
    // table has no text.
    bool Execute(QLineEdit* target, const QString& table, const QString& caption);
    // The same over a field list in hand (the designer's, before its table exists).
    void ExecuteFields(QLineEdit* target, const TArrStrucDb& fields, const QString& caption);
    // Choose: appends the selected field's name to the target's list and closes.
    bool ChooseClick();
    void SelectRow(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Fill(const TArrStrucDb& fields, const QString& caption);
    void ShowPosition();

    TDbSession& dm_;
    QPointer<QLineEdit> target_;
    TTextListModel names_;
    QListView* list_ = nullptr;
    QLabel* positionLabel_ = nullptr;
};
