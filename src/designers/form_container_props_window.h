// The property dialog of the form itself, a sheet or a Panel (TFormAdminObj1): the form's name, caption and alias
// (the alias refused while another form of the table bears it), a sheet's caption, icon and place among the
// sheets (moved at once), a Panel's name, caption and bounds; the font, and a Panel's background, applied at once.
#pragma once

#include "designers/form_props_window.h"

class TIconCombo;

class TFormAdminObj1 : public TFormPropDialog {
    Q_OBJECT
public:
    explicit TFormAdminObj1(TFormAdminForm& designer, QWidget* parent = nullptr);
    void Execute(int index);
    bool Apply() override;

private:
    void UpdateOk();

    QLineEdit* editObj_ = nullptr;
    QLineEdit* editCaption_ = nullptr;
    QLineEdit* editHint_ = nullptr;  // the form: its alias
    QLabel* labelHint_ = nullptr;
    QLabel* hintError_ = nullptr;
    QToolButton* buttonEditAlias_ = nullptr;
    QCheckBox* cbTabs_ = nullptr;
    TIconCombo* icon_ = nullptr;
    QSpinBox* spinnerOrder_ = nullptr;
    QGroupBox* groupBoxCoord_ = nullptr;
};
