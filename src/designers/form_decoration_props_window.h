// The property dialog of a decoration (TFormAdminObj3): a label, a rich-text label, a line, a frame, the period
// frame and the key frame. The common tab (caption with its list of lines, hint, bounds), the View tab built from
// a table of fields (the rows a kind lacks hidden; slope, arrows, width, frame and period styles, font and
// background applied at once, a line's style shown at once and taken on OK) and the script tabs.
#pragma once

#include "designers/form_props_window.h"

class TFormAdminObj3 : public TFormPropDialog {
    Q_OBJECT
public:
    explicit TFormAdminObj3(TFormAdminForm& designer, QWidget* parent = nullptr);
    void Execute(int index);
    bool Apply() override;

protected:
    void done(int result) override;

private:
    void Immediate(const std::function<void(TObjInfo&)>& change);

    bool styleShown_ = false;  // the canvas shows a line style the element does not have yet
    QLineEdit* editObj_ = nullptr;
    QLineEdit* editCaption_ = nullptr;
    QToolButton* buttonList_ = nullptr;
    QLineEdit* editHint_ = nullptr;
    QComboBox* cbSlope_ = nullptr;
    QComboBox* cbLineStyle_ = nullptr;
    QComboBox* cbArrow_ = nullptr;
    QSpinBox* editLineWidth_ = nullptr;
    QComboBox* cbBorder_ = nullptr;
    QComboBox* cbStyle_ = nullptr;
};
