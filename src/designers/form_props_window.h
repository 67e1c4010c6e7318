// The form designer's property dialogs: TFormAdminObj1 (the form, a sheet or a Panel,
// form_container_props_window.h), TFormAdminObj2 (inputs, form_input_props_window.h), TFormAdminObj3 (labels,
// lines, frames and the period and key frames, form_decoration_props_window.h) and TFormAdminObj4 (buttons,
// pictures and rich text, form_button_props_window.h). Each is a modeless window on top of the designer, created
// once per designer, that edits one element of the designer's list and has the canvas show it (RebuildElement).
// OK writes the dialog's values, drops the designer's selection and sets its changed mark; Close and Esc keep only
// what was applied at once. Nothing is written to the database here: the designer's save stores the elements.
//
// This header holds what the dialogs share: their base with its test interface, and the table of fields a page of
// plain fields is built, loaded and taken from. Their decisions are in form_props_model.h.
#pragma once

#include "designers/form_props_model.h"

#include <QDialog>
#include <QHash>
#include <QRect>
#include <QVariant>

#include <functional>
#include <span>
#include <variant>

class QCheckBox;
class QComboBox;
class QFont;
class QFormLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;
class TColorChooser;
class TFontChooser;
class TFormAdminForm;
class TScriptPane;
struct TFontLook;

namespace formprops {

// What a field of a table holds: a text line, a tick (its caption beside it, no row caption), a number, or a list
// whose row is the value.
enum class TFieldKind { Text, Tick, Number, Choice };

// A field of a page built from a table: its key (the name of its value in the dialog's values, and the key of the
// test interface), the control's object name, its caption (a language key with its fallback, or the fallback as it
// stands where LangKey is null), its kind, the range of a number, the choices of a list (null: filled on opening),
// and the member of the values V it loads from and OK takes into.
template <class V>
struct TFieldDef {
    using Member = std::variant<QString V::*, int V::*, bool V::*>;
    const char* Key;
    const char* Name;
    const char* LangKey;
    const char* Fallback;
    TFieldKind Kind;
    Member Value;
    int Low = 0, High = 0;
    QStringList (*Choices)() = nullptr;
};

}  // namespace formprops

// What the dialogs share: the designer, the element, the name box with its check and error line, the bounds,
// the script tabs with their marks, OK / Close, and every control by its key.
class TFormPropDialog : public QDialog {
    Q_OBJECT
public:
    // Dialog: its number (1 the form, sheet and panel dialog .. 4 the button dialog).
    TFormPropDialog(TFormAdminForm& designer, int dialog, QWidget* parent);

    int Index() const { return index_; }
    // The script pane of an event; nullptr for an event the dialog has no tab of.
    TScriptPane* Script(const QString& event) const;
    // Presses OK: false when a check refused it (the dialog stays open).
    virtual bool Apply() = 0;

    // ---- for tests: the controls by their keys (the names of the dialog's values: "Caption", "Hint", "Top",
    // "Format" ...; "Kind" the kind box, "Name" the name box, "NameError" / "HintError" / "InfoLine" the refusal
    // lines, "Bounds" the bounds group, "Font" and "Background" the choosers, "FieldFound" the mark of a bound
    // column, "MaskPanel" ... the input's panels; the buttons "ButtonEdit", "ButtonEditAlias", "ButtonList").
    // A text is the box's (a refusal line's) text, a list its row, a number its value, a tick its state, an icon
    // choice its index.
    QVariant FieldValue(const QString& key) const;
    // Sets it as the user would; a text given to a list chooses the row of that text.
    void SetFieldValue(const QString& key, const QVariant& value);
    // The text a list shows; the number of its rows.
    QString FieldText(const QString& key) const;
    int FieldChoices(const QString& key) const;
    // Whether the control is shown while its tab is up, and whether it can be used.
    bool FieldShown(const QString& key) const;
    bool FieldEnabled(const QString& key) const;
    // Brings the control's tabs forward and gives it the focus.
    void FocusField(const QString& key);
    // Clicks a button of the dialog.
    void Press(const QString& key);
    void PressClose();
    bool OkEnabled() const;
    // The tabs of the dialog (none in the form, sheet and panel dialog).
    int PageCount() const;
    int CurrentPage() const;
    void ShowPage(int page);
    bool PageShown(int page) const;
    bool PageEnabled(int page) const;
    // The font and colour dialogs answered: the font changed by Change, the colour chosen.
    void PickFont(const std::function<void(QFont&)>& change);
    void PickBackground(const QColor& color);
    // The clear button of the icon choice.
    void ClearIcon();

protected:
    TObjInfo& Element();
    // The language text of a key; Fallback where the language table has none.
    QString Lang(const QString& key, const QString& fallback = {}) const;
    // The control of a key, kept for loading, taking and the tests.
    template <typename W>
    W* Keyed(const QString& key, W* control) {
        fields_.insert(key, control);
        return control;
    }
    template <typename W>
    W* Field(const QString& key) const {
        return qobject_cast<W*>(fields_.value(key));
    }
    QWidget* MakeNameRow(QWidget* parent);
    QTabWidget* MakePages();  // the dialog's tabs (Enter moves the focus on the first of them)
    // The first tab: the kind ("Kind") and the name row; its layout, for the rows of the dialog.
    QFormLayout* MakeCommonTab(QTabWidget* pages);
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
    // The font and background choosers (objects "BitBtnSrift" and "BitBtnFon", keys "Font" and "Background").
    TFontChooser* MakeFont(QWidget* parent);
    TColorChooser* MakeBackground(QWidget* parent);
    // Checks the name box: the refusal's text shown at it and the focus kept there; false when refused.
    bool CheckName();
    // After OK: the selection dropped, the changed mark set, the dialog closed.
    void Finish();
    void keyPressEvent(QKeyEvent* event) override;

    // The rows of a table of fields added to Form (on its parent widget), one control each, in the table's order.
    template <class V>
    void BuildFields(QFormLayout* form, std::span<const formprops::TFieldDef<V>> fields);
    // The table's controls filled from the values, and the values taken from them.
    template <class V>
    void LoadFields(std::span<const formprops::TFieldDef<V>> fields, const V& v);
    template <class V>
    void TakeFields(std::span<const formprops::TFieldDef<V>> fields, V& v) const;

    static QLineEdit* Line(QWidget* parent, const QString& name);
    static QCheckBox* Check(QWidget* parent, const QString& name, const QString& text);
    static QSpinBox* Spin(QWidget* parent, const QString& name, int lo, int hi);
    static QComboBox* Combo(QWidget* parent, const QString& name, const QStringList& items);
    // The font source of an element and back (the element's font keys).
    static TFontLook FontOf(const TObjInfo& e);
    static void SetFont(TObjInfo& e, const TFontLook& s);

    TFormAdminForm& designer_;
    int dialog_;
    QTabWidget* pages_ = nullptr;
    int index_ = -1;
    QString oldName_;
    QTabWidget* scriptTabs_ = nullptr;
    int firstScriptTab_ = 0;
    bool loading_ = false;  // the dialog is being filled: its controls' signals change nothing
    QLineEdit* editName_ = nullptr;
    QToolButton* buttonEdit_ = nullptr;  // unlocks the name
    QLabel* nameError_ = nullptr;        // the refusal of a name, at the name box
    QSpinBox* editTop_ = nullptr;
    QSpinBox* editLeft_ = nullptr;
    QSpinBox* editWidth_ = nullptr;
    QSpinBox* editHeight_ = nullptr;
    QPushButton* buttonOk_ = nullptr;
    QPushButton* buttonClose_ = nullptr;
    TFontChooser* font_ = nullptr;
    TColorChooser* background_ = nullptr;

private:
    // The row of a table's field added to Form: its control made by its kind and kept by its key.
    void AddField(QFormLayout* form, const char* key, const char* name, const char* langKey, const char* fallback,
                  formprops::TFieldKind kind, int low, int high, QStringList (*choices)());
    void LoadField(const QString& key, const QVariant& value);
    QVariant TakeField(const QString& key) const;

    QHash<QString, QWidget*> fields_;
    // The script panes by their event names.
    QList<QPair<QString, TScriptPane*>> scripts_;
};

template <class V>
void TFormPropDialog::BuildFields(QFormLayout* form, std::span<const formprops::TFieldDef<V>> fields) {
    for (const auto& f : fields) AddField(form, f.Key, f.Name, f.LangKey, f.Fallback, f.Kind, f.Low, f.High, f.Choices);
}

template <class V>
void TFormPropDialog::LoadFields(std::span<const formprops::TFieldDef<V>> fields, const V& v) {
    for (const auto& f : fields)
        std::visit([&](auto member) { LoadField(QString::fromLatin1(f.Key), QVariant::fromValue(v.*member)); }, f.Value);
}

template <class V>
void TFormPropDialog::TakeFields(std::span<const formprops::TFieldDef<V>> fields, V& v) const {
    for (const auto& f : fields)
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(v.*member)>;
                v.*member = TakeField(QString::fromLatin1(f.Key)).template value<T>();
            },
            f.Value);
}

namespace designers {
// Plugs the four dialogs into the form designer's Properties.
void InstallFormPropertyDialogs();
// The dialog a designer shows for that number (1..4), created on first use; nullptr for another number.
TFormPropDialog* FormPropertyDialog(TFormAdminForm& designer, int dialog);
// The property dialog the designer shows now (the one Properties last opened); nullptr when none is shown.
TFormPropDialog* ShownFormPropertyDialog(const TFormAdminForm& designer);
}  // namespace designers
