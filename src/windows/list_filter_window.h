// The list filter window (TFormAdminFilter, "Filters"): the user puts together conditions over the fields of one
// table, joined by "and" / "or", and OK opens one more list window of the same command showing only the rows that
// match. The window stays open, so the conditions can be changed and applied again. The where text and the
// condition lines come from list_filter.h.
//
// Windows it opens through the window factory: "list" with args "Execute" (the filter's command record) and
// "Where" (the where text on alias `m`).
#pragma once

#include "common/interface_items.h"
#include "common/rows_model.h"
#include "database/db_session.h"
#include "database/structure_types.h"
#include "shell/work_window.h"
#include "windows/list_filter.h"

#include <QHash>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListView;
class QDoubleSpinBox;
class QSpinBox;
class QStackedWidget;
class QToolButton;
class QPushButton;
class WindowFactory;

class TFormAdminFilter : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormAdminFilter(TDbSession& dm, QWidget* parent = nullptr);

    // Opens the filter of the command's table; false (after the "ErrorStruct" balloon) when the table has no
    // structure text, and the window is then to be freed.
    bool Execute(const TExecute& exec);

    // ---- commands
    // Shows the editor of the field at that row of the field list.
    void SelectField(int row);
    // Appends the condition of the selected field from its editor.
    void AddClick();
    void DeleteClick();
    void ClearClick();
    // OK: adds the selected field's condition when there is none, tests the where text with a count and opens
    // the filtered list.
    enum class OkOutcome { Opened, WhereError, NoRows, NoConditions };
    OkOutcome OkClick();

    const TArrFilter& Filters() const { return filters_; }
    QString Where() const { return BuildFilterWhere(filters_); }
    // The fields the list shows, in the list's order.
    const TArrStrucDb& ShownFields() const { return shown_; }
    // The working value and key of a field, as its editor left them.
    QString WorkingValue(const QString& field) const { return values_.value(field); }

    // ---- test interface: the field list, the value editors, the modes and the conditions as a user sees them
    // The field list (ShownFields by caption with the badge of their type, every other row shaded) and the
    // lines of the conditions.
    TRowsModel& FieldRows() { return fieldRows_; }
    TTextListModel& ConditionRows() { return conditionRows_; }
    int ChosenFieldRow() const;
    void ChooseFieldRow(int row);
    void SetAllItems(bool on);
    void SetSorted(bool on);
    bool CaseChecked() const;
    // The editor of the value shown for the chosen field.
    enum class ValueEditor { Text, Logical, Date, Number, Whole, Reference };
    bool ValueEditorShown(ValueEditor editor) const;
    void SetTextValue(const QString& text);
    void SetDateValue(const QString& text);
    void SetWholeValue(int value);
    int WholeMaximum() const;
    void ClickLogical();
    void SetLogical(bool on);
    // A key pressed in the focused logical value's box.
    void KeyInLogical(int key);
    int RefCount() const;
    QString RefText(int index) const;
    QString RefKey(int index) const;
    void ChooseRef(int index);
    int ModeCount() const;
    int ModeIndex() const;
    void SetMode(int index);
    // The connector of the next condition (0 "and", 1 "or").
    void SetConnector(int index);
    bool DeleteEnabled() const;

    // The size a new window opens at in the work area.
    QSize sizeHint() const override { return QSize(780, 500); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCheckBox* JvCheckBoxAllItems;
    QToolButton* SbSort;
    QListView* ListBoxFields;
    QGroupBox* GroupBoxField;
    QLineEdit* EditField;
    QComboBox* ComboBoxOperator;
    QStackedWidget* PanelValue;
    QLineEdit* EditValue;        // C
    QCheckBox* CheckBoxValue;    // L
    QLineEdit* DateEditValue;    // D, DT ("dd.mm.yyyy")
    QDoubleSpinBox* NumberEdit;  // N with decimals
    QSpinBox* SpinEdit;          // N without decimals; year, month or day of a date
    QComboBox* RefCombo;         // N with a reference
    QComboBox* ComboBoxMode;
    QCheckBox* CheckBoxCase;
    QToolButton* SbAdd;
    QComboBox* cbAndOr;
    QListView* ListBoxFilter;
    QToolButton* SbDel;
    QToolButton* SbClear;
    QPushButton* BitBtnHelp;
    QPushButton* BitBtnOk;
    QPushButton* BitBtnCancel;
    QWidget* EditorOf(ValueEditor editor) const;
    void FillFieldList();
    void ShowEditor();
    void ModeChanged(int index);
    void StoreValue();
    void LoadReference(const TStrucDb& field);
    void RefreshConditions();
    const TStrucDb* Current() const;
    QString Lang(const QString& key) const;

    TDbSession& dm_;
    TExecute exec_;
    QString table_;
    TArrStrucDb all_;
    TArrStrucDb shown_;
    TArrFilter filters_;
    TRowsModel fieldRows_;
    TTextListModel conditionRows_;
    QHash<QString, QString> values_;  // per field: the value being entered
    QHash<QString, QString> keys_;    // per field: the key of the chosen reference row
    QHash<QString, int> modes_;       // per field: the chosen match mode
    bool loading_ = false;
};

void RegisterListFilterWindow(WindowFactory& factory, TDbSession& dm);
