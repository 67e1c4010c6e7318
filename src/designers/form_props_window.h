// The form designer's property dialogs: TFormAdminObj1 (the form, a sheet or a Panel), TFormAdminObj2 (inputs),
// TFormAdminObj3 (labels, lines, frames and the period and key frames) and TFormAdminObj4 (buttons, pictures and
// rich text). Each is a modeless window on top of the designer, created once per designer, that edits one element
// of the designer's list and has the canvas show it (RebuildElement). OK writes the dialog's values, drops the
// designer's selection and sets its changed mark; Close and Esc keep only what was applied at once. Nothing is
// written to the database here: the designer's save stores the elements.
//
// Their decisions are in form_props_model.h.
#pragma once

#include "designers/form_props_model.h"

#include <QDialog>
#include <QPointer>
#include <QRect>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class TColorChooser;
class TDMform;
class TFontChooser;
class TFormAdminForm;
class TIconCombo;
class TScriptPane;

// What the dialogs share: the designer, the element, the name box with its check and error line, the bounds,
// the script tabs with their marks, and OK / Close.
class TFormPropDialog : public QDialog {
    Q_OBJECT
public:
    // Dialog: its number (1 the form, sheet and panel dialog .. 4 the button dialog).
    TFormPropDialog(TFormAdminForm& designer, int dialog, QWidget* parent);

    int Index() const { return index_; }
    QLineEdit* EditName = nullptr;
    QToolButton* ButtonEdit = nullptr;  // unlocks the name
    QLabel* NameError = nullptr;        // the refusal of a name, at the name box
    QSpinBox* EditTop = nullptr;
    QSpinBox* EditLeft = nullptr;
    QSpinBox* EditWidth = nullptr;
    QSpinBox* EditHeight = nullptr;
    QPushButton* ButtonOk = nullptr;
    QPushButton* ButtonClose = nullptr;
    // The script panes by their event names.
    QList<QPair<QString, TScriptPane*>> Scripts;
    TScriptPane* Script(const QString& event) const;
    // Presses OK: false when a check refused it (the dialog stays open).
    virtual bool Apply() = 0;

protected:
    TObjInfo& Element();
    // The language text of a key; Fallback where the language table has none.
    QString Lang(const QString& key, const QString& fallback = {}) const;
    QWidget* MakeNameRow(QWidget* parent);
    QTabWidget* MakePages();  // the dialog's tabs (Enter moves the focus on the first of them)
    // The first tab: the kind (EditObj) and the name row; its layout, for the rows of the dialog.
    QFormLayout* MakeCommonTab(QTabWidget* pages, QLineEdit*& editObj);
    // A change applied at once: the element changed, the canvas rebuilt, the changed mark set (not while filling).
    void AtOnce(const std::function<void(TObjInfo&)>& change);
    // Whether the element is no longer there (deleted on the canvas meanwhile); the dialog then closes.
    bool ElementGone();
    // OK's end: the element renamed when Name differs, Apply run on it, the canvas rebuilt, the dialog finished.
    void Commit(const QString& name, const std::function<void(TObjInfo&)>& apply);
    QGroupBox* MakeBounds(QWidget* parent);
    void SetBounds(const QRect& r);
    // The four bound boxes into a dialog's values.
    void TakeBounds(formprops::TBoundsValues& v) const;
    // The element's bounds as the canvas shows them (a button's top counted as stored).
    QRect ControlBounds() const;
    // The script tabs of Events on Tabs, each marked while its script is not blank.
    void MakeScriptTabs(QTabWidget* tabs, const QStringList& events);
    void MarkScriptTabs();
    QWidget* MakeButtons();
    // Checks the name box: the refusal's text shown at it and the focus kept there; false when refused.
    bool CheckName();
    // After OK: the selection dropped, the changed mark set, the dialog closed.
    void Finish();
    void keyPressEvent(QKeyEvent* event) override;

    TFormAdminForm& designer_;
    int dialog_;
    QTabWidget* pages_ = nullptr;
    int index_ = -1;
    QString oldName_;
    QTabWidget* scriptTabs_ = nullptr;
    int firstScriptTab_ = 0;
    bool loading_ = false;  // the dialog is being filled: its controls' signals change nothing
};

class TFormAdminObj1 : public TFormPropDialog {
    Q_OBJECT
public:
    explicit TFormAdminObj1(TFormAdminForm& designer, QWidget* parent = nullptr);
    void Execute(int index);
    bool Apply() override;

    QLineEdit* EditObj = nullptr;
    QLineEdit* EditCaption = nullptr;
    QLineEdit* EditHint = nullptr;  // the form: its alias
    QLabel* LabelHint = nullptr;
    QLabel* HintError = nullptr;
    QToolButton* ButtonEditAlias = nullptr;
    QCheckBox* cbTabs = nullptr;
    TIconCombo* Icon = nullptr;
    QSpinBox* SpinnerOrder = nullptr;
    QGroupBox* GroupBoxCoord = nullptr;
    TFontChooser* Font = nullptr;
    TColorChooser* Background = nullptr;

private:
    void UpdateOk();
};

class TFormAdminObj2 : public TFormPropDialog {
    Q_OBJECT
public:
    explicit TFormAdminObj2(TFormAdminForm& designer, QWidget* parent = nullptr);
    void Execute(int index);
    bool Apply() override;

    QTabWidget* Pages = nullptr;
    QLineEdit* EditObj = nullptr;
    QLineEdit* EditHint = nullptr;
    QLineEdit* EditCaption = nullptr;
    QLabel* LabelCaption = nullptr;
    QCheckBox* cbOnlyCurrentDateDoc = nullptr;
    QLineEdit* EditField = nullptr;
    QLabel* ImageOk = nullptr;
    QComboBox* cbType = nullptr;
    QSpinBox* SpinEditLen = nullptr;
    QSpinBox* SpinEditDec = nullptr;
    QLineEdit* EditSprav = nullptr;
    QLineEdit* EditFile = nullptr;
    QComboBox* Ref = nullptr;  // the List tab's table
    QLineEdit* EditFieldsList = nullptr;
    QLineEdit* EditSortList = nullptr;
    QLineEdit* EditFilterList = nullptr;
    QComboBox* cbFormat = nullptr;
    QWidget* MaskPanel = nullptr;
    QLineEdit* EditMask = nullptr;
    QCheckBox* cbButtonSelect = nullptr;
    QComboBox* SelectTable = nullptr;
    QLineEdit* EditFieldSelect = nullptr;
    QComboBox* ComboBoxMode = nullptr;
    QWidget* NumberPanel = nullptr;
    QSpinBox* fSpinEditLen = nullptr;
    QSpinBox* fSpinEditDec = nullptr;
    QCheckBox* cbCalculator = nullptr;
    QWidget* GridPanel = nullptr;
    QLineEdit* EditCaptions = nullptr;
    QLineEdit* EditSizes = nullptr;
    QLineEdit* EditValues = nullptr;
    QWidget* ValuesPanel = nullptr;
    QPlainTextEdit* MemoRg = nullptr;
    QSpinBox* RgSpinEditTop = nullptr;
    QSpinBox* RgSpinEditLeft = nullptr;
    QSpinBox* RgSpinEditColumns = nullptr;
    QSpinBox* RgSpinEditSpace = nullptr;
    QWidget* ReferencePanel = nullptr;
    QLineEdit* EditFields = nullptr;
    QLineEdit* EditSort = nullptr;
    QLineEdit* EditFilter = nullptr;
    QCheckBox* cbReadOnly = nullptr;
    QCheckBox* cbEnable = nullptr;
    QCheckBox* cbVisible = nullptr;
    QCheckBox* cbButtonClear = nullptr;
    TFontChooser* Font = nullptr;
    TColorChooser* Background = nullptr;
    QLabel* InfoLine = nullptr;  // a refusal of OK that is not the name's

private:
    void ShowKind();
    void LookUpField();
    void FormatChanged(int format);
    void ModeChanged();
    QWidget* dataTab_ = nullptr;
    QWidget* listTab_ = nullptr;
    QWidget* viewTab_ = nullptr;
};

class TFormAdminObj3 : public TFormPropDialog {
    Q_OBJECT
public:
    explicit TFormAdminObj3(TFormAdminForm& designer, QWidget* parent = nullptr);
    void Execute(int index);
    bool Apply() override;

    QTabWidget* Pages = nullptr;
    QLineEdit* EditObj = nullptr;
    QLineEdit* EditCaption = nullptr;
    QToolButton* ButtonList = nullptr;
    QLineEdit* EditHint = nullptr;
    QCheckBox* cbNotVisible = nullptr;
    QSpinBox* EditAngle = nullptr;
    QWidget* LinePanel = nullptr;
    QComboBox* cbSlope = nullptr;
    QComboBox* cbLineStyle = nullptr;
    QComboBox* cbArrow = nullptr;
    QSpinBox* EditLineWidth = nullptr;
    QComboBox* cbBorder = nullptr;
    QComboBox* cbStyle = nullptr;
    QCheckBox* cbShowBorder = nullptr;
    QCheckBox* cbShowTitle = nullptr;
    QCheckBox* cbShowMenu = nullptr;
    QCheckBox* cbShowLabel = nullptr;
    TFontChooser* Font = nullptr;
    TColorChooser* Background = nullptr;

protected:
    void done(int result) override;

private:
    void Immediate(const std::function<void(TObjInfo&)>& change);
    bool styleShown_ = false;  // the canvas shows a line style the element does not have yet
};

class TFormAdminObj4 : public TFormPropDialog {
    Q_OBJECT
public:
    explicit TFormAdminObj4(TFormAdminForm& designer, QWidget* parent = nullptr);
    void Execute(int index);
    bool Apply() override;

    QLineEdit* EditObj = nullptr;
    QLineEdit* EditCaption = nullptr;
    QLineEdit* EditHint = nullptr;
    QCheckBox* cbReadOnly = nullptr;
    QCheckBox* cbNotEnabled = nullptr;
    QCheckBox* cbNotVisible = nullptr;
    QWidget* ButtonPanel = nullptr;
    QComboBox* cbShow = nullptr;  // "OnForm", "OnSheet"
    TIconCombo* Icon = nullptr;
    QComboBox* cbFunction = nullptr;
    QWidget* PicturePanel = nullptr;
    QLabel* LabelPicture = nullptr;
    QLineEdit* EditPicture = nullptr;
    QCheckBox* cbStretch = nullptr;
    QCheckBox* cbProportional = nullptr;
    TFontChooser* Font = nullptr;
    TColorChooser* Background = nullptr;
};

namespace designers {
// Plugs the four dialogs into the form designer's Properties.
void InstallFormPropertyDialogs();
// The dialog a designer shows for that number (1..4), created on first use; nullptr for another number.
TFormPropDialog* FormPropertyDialog(TFormAdminForm& designer, int dialog);
}  // namespace designers
