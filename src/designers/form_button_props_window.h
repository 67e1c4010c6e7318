// The property dialog of a button, a picture or a rich text (TFormAdminObj4): caption, hint, bounds and flags; a
// button's place (on the form or on the sheet), icon (cleared at once) and function (fixed for BitBtn1 and BitBtn2),
// font and background at once; a picture's or rich text's object with a picture's stretch; the script tabs.
#pragma once

#include "designers/form_props_window.h"

class TIconCombo;

class TFormAdminObj4 : public TFormPropDialog {
    Q_OBJECT
public:
    explicit TFormAdminObj4(TFormAdminForm& designer, QWidget* parent = nullptr);
    void Execute(int index);
    bool Apply() override;

private:
    QLineEdit* editObj_ = nullptr;
    QLineEdit* editCaption_ = nullptr;
    QLineEdit* editHint_ = nullptr;
    QCheckBox* cbReadOnly_ = nullptr;
    QCheckBox* cbNotEnabled_ = nullptr;
    QCheckBox* cbNotVisible_ = nullptr;
    QWidget* buttonPanel_ = nullptr;
    QComboBox* cbShow_ = nullptr;  // "OnForm", "OnSheet"
    TIconCombo* icon_ = nullptr;
    QComboBox* cbFunction_ = nullptr;
    QWidget* picturePanel_ = nullptr;
    QLabel* labelPicture_ = nullptr;
    QLineEdit* editPicture_ = nullptr;
    QCheckBox* cbStretch_ = nullptr;
    QCheckBox* cbProportional_ = nullptr;
};
