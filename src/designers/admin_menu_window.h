// The item property dialog (TFormAdminMenu): one menu item or tool button edited in place, page "Common" (names,
// caption with its font and background, hint, hot key, icon, state, style) and page "Execute" (what it runs).
// Modeless and on top; OK hands the edited record to the owner, Cancel, Esc and the close box drop the changes.
#pragma once

#include "designers/admin_menu_model.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QKeySequenceEdit;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class TColorChooser;
class TFontChooser;
class TIconCombo;

class TFormAdminMenu : public QDialog {
    Q_OBJECT
public:
    explicit TFormAdminMenu(TDMform& dm, QWidget* parent = nullptr);

    // Shows the dialog for the item. OnApply receives the edited record when OK is pressed with a valid name.
    void Execute(const TMyInterface& item, designers::ItemTreeKind kind, bool separator, bool hasChildren,
                 std::function<void(const TMyInterface&)> onApply);
    // Fills the controls from the model's item.
    void InitForm();
    // The controls' values as OK takes them.
    designers::TMenuDialogValues Values() const;
    // What OK does: the record to the owner and the dialog closed; false when the name is refused (said).
    bool OkClick();

    designers::TAdminMenuModel& Model() { return model_; }

    QTabWidget* Pages = nullptr;
    QWidget* CommonPage = nullptr;
    QWidget* ExecutePage = nullptr;
    QLineEdit* NameEdit = nullptr;
    QToolButton* NameButton = nullptr;
    QLineEdit* ItemEdit = nullptr;
    QLineEdit* CaptionEdit = nullptr;
    QCheckBox* CheckBoxUseCaption = nullptr;
    QLineEdit* PromptEdit = nullptr;
    QKeySequenceEdit* HotKeyEdit = nullptr;
    TIconCombo* IconCombo = nullptr;
    QCheckBox* EnabledCheck = nullptr;
    QCheckBox* VisibleCheck = nullptr;
    QComboBox* StyleCombo = nullptr;
    TFontChooser* FontChooser = nullptr;
    TColorChooser* BackgroundChooser = nullptr;
    QComboBox* TypeCombo = nullptr;
    QComboBox* ObjectCombo = nullptr;
    QComboBox* CommandCombo = nullptr;
    QComboBox* ParamsCombo = nullptr;
    QLineEdit* QueryEdit = nullptr;
    QComboBox* DialogCombo = nullptr;
    QCheckBox* CurrentItemCheck = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FillObjects(const QString& select);
    void FillCommands(const QString& command);
    void UpdatePreview();
    QString Lang(const char* key) const;

    designers::TAdminMenuModel model_;
    std::function<void(const TMyInterface&)> onApply_;
    QWidget* styleLabel_ = nullptr;
    QList<QWidget*> commonOnly_;  // hidden for a separator
    bool filling_ = false;
};
