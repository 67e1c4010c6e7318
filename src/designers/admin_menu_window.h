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
class TDbSession;
class TFontChooser;
class TIconCombo;

class TFormAdminMenu : public QDialog {
    Q_OBJECT
public:
    explicit TFormAdminMenu(TDbSession& dm, QWidget* parent = nullptr);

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

    // ---- for tests: typing and choosing as the user does, and what the controls show (the values: Values())
    void TypeName(const QString& name);
    void TypeCaption(const QString& caption);
    void TypeHint(const QString& hint);
    // The Execute page's type and object chosen by their value.
    void ChooseKind(const QString& kind);
    void ChooseObject(const QString& object);
    void SetItemVisible(bool visible);
    void PressNameButton();
    void ShowExecutePage();
    bool NameEnabled() const;
    bool OkEnabled() const;
    bool CancelFocused() const;
    // The prompt, hot key, icon and state rows shown (not for a separator).
    bool CommonRowsShown() const;
    bool ExecuteTabShown() const;
    bool ExecutePageEnabled() const;
    // The Execute controls as enabled now.
    designers::TExecuteControls ExecuteShown() const;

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

    QTabWidget* pages_ = nullptr;
    QWidget* commonPage_ = nullptr;
    QWidget* executePage_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QToolButton* nameButton_ = nullptr;
    QLineEdit* itemEdit_ = nullptr;
    QLineEdit* captionEdit_ = nullptr;
    QCheckBox* useCaptionCheck_ = nullptr;
    QLineEdit* promptEdit_ = nullptr;
    QKeySequenceEdit* hotKeyEdit_ = nullptr;
    TIconCombo* iconCombo_ = nullptr;
    QCheckBox* enabledCheck_ = nullptr;
    QCheckBox* visibleCheck_ = nullptr;
    QComboBox* styleCombo_ = nullptr;
    TFontChooser* fontChooser_ = nullptr;
    TColorChooser* backgroundChooser_ = nullptr;
    QComboBox* typeCombo_ = nullptr;
    QComboBox* objectCombo_ = nullptr;
    QComboBox* commandCombo_ = nullptr;
    QComboBox* paramsCombo_ = nullptr;
    QLineEdit* queryEdit_ = nullptr;
    QComboBox* dialogCombo_ = nullptr;
    QCheckBox* currentItemCheck_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
};
