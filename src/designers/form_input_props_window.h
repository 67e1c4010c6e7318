// The property dialog of an input (TFormAdminObj2): the common tab (hint, caption, bounds, the archive-date box
// on a document table), the Data tab (the bound column with its type, the reference table), the List tab (the
// table, fields, sort and filter of a list), the View tab (the format, chosen at once, and the panels of the
// input's kind: mask and select button, number, grid, values, reference; the flags; font and background at once)
// and the Actions tab with the scripts. OK refuses a radio group without values.
#pragma once

#include "designers/form_props_window.h"

class QPlainTextEdit;

class TFormAdminObj2 : public TFormPropDialog {
    Q_OBJECT
public:
    explicit TFormAdminObj2(TFormAdminForm& designer, QWidget* parent = nullptr);
    void Execute(int index);
    bool Apply() override;

private:
    void ShowKind();
    void LookUpField();
    void FormatChanged(int format);
    void ModeChanged();

    QWidget* dataTab_ = nullptr;
    QWidget* listTab_ = nullptr;
    QWidget* viewTab_ = nullptr;
    QLineEdit* editObj_ = nullptr;
    QLineEdit* editHint_ = nullptr;
    QLineEdit* editCaption_ = nullptr;
    QLabel* labelCaption_ = nullptr;
    QCheckBox* cbOnlyCurrentDateDoc_ = nullptr;
    QLineEdit* editField_ = nullptr;
    QLabel* imageOk_ = nullptr;
    QComboBox* cbType_ = nullptr;
    QSpinBox* spinEditLen_ = nullptr;
    QSpinBox* spinEditDec_ = nullptr;
    QLineEdit* editSprav_ = nullptr;
    QLineEdit* editFile_ = nullptr;
    QComboBox* ref_ = nullptr;  // the List tab's table
    QComboBox* cbFormat_ = nullptr;
    QWidget* maskPanel_ = nullptr;
    QLineEdit* editMask_ = nullptr;
    QCheckBox* cbButtonSelect_ = nullptr;
    QComboBox* selectTable_ = nullptr;
    QLineEdit* editFieldSelect_ = nullptr;
    QComboBox* comboBoxMode_ = nullptr;
    QWidget* numberPanel_ = nullptr;
    QSpinBox* fSpinEditLen_ = nullptr;
    QSpinBox* fSpinEditDec_ = nullptr;
    QCheckBox* cbCalculator_ = nullptr;
    QWidget* gridPanel_ = nullptr;
    QWidget* valuesPanel_ = nullptr;
    QPlainTextEdit* memoRg_ = nullptr;
    QSpinBox* rgSpinEditTop_ = nullptr;
    QSpinBox* rgSpinEditLeft_ = nullptr;
    QSpinBox* rgSpinEditColumns_ = nullptr;
    QSpinBox* rgSpinEditSpace_ = nullptr;
    QWidget* referencePanel_ = nullptr;
    QCheckBox* cbReadOnly_ = nullptr;
    QCheckBox* cbEnable_ = nullptr;
    QCheckBox* cbVisible_ = nullptr;
    QCheckBox* cbButtonClear_ = nullptr;
    QLabel* infoLine_ = nullptr;  // a refusal of OK that is not the name's
};
