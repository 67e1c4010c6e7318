// The tariff editor: one tariff or rate (a `price` row) with its dated values (`priceval`). The values are listed
// on the left; on the right the value editor (value and period) sits above the tariff's properties (identifier,
// name, service, unit of measure, length and decimals, VAT). The list window opens it for rows of `price` by the
// name "tariffeditor"; after a save the tariff cache of the working month is rebuilt and the list window comes
// forward again.
#pragma once

#include "billing/tariff_editor_model.h"
#include "common/interface_items.h"
#include "common/rows_model.h"
#include "shell/work_window.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableView;
class TDbSession;
class WindowFactory;

class TFormTarEdit : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormTarEdit(TDbSession& dm, QWidget* parent = nullptr);
    ~TFormTarEdit() override;

    // Fills the window for tariff Id as a new tariff, a copy of it or the tariff itself, with the user's rights on
    // `price`, and shows it; CallerName is the list window brought forward after a save.
    void Execute(const QString& callerName, qint64 id, const TAccess& access, editor::TRecordMode mode);

    // "Добавить значение": the value editor starts a new period from the working month.
    void AddValueClick();
    // "Править значение тарифа": the value editor changes the selected value.
    void EditValueClick();
    // The value save button ("Сохранить изменения" / "Добавить значение"): true when the value was saved or there
    // was nothing to save, false after a refusal or a failed write.
    bool SaveValueClick();
    // "Удалить" (and Delete in the grid): the selected value after a confirmation.
    void DeleteValueClick();
    // "Записать": in mode Edit the value first, then the tariff; the window closes after a successful save.
    bool SaveClick();

    bool NewValueMode() const { return newValue_; }
    qint64 TariffId() const { return id_; }
    const TPriceValues& Values() const { return values_; }
    // The grid of those values: the value and its period, the value in force in bold on a light background.
    TRowsModel& ValueRows() { return valueRows_; }
    // The text of the error panel; empty while it is hidden.
    QString PanelMessage() const;

    // ---- for tests. The fields by key: "value", "date_start", "date_end", "alias", "name", "service" (a choice:
    // its text), "size_len", "size_dec", "nds"; the buttons by key: "addvalue", "editvalue", "savevalue",
    // "deletevalue", "save", "close".
    QVariant FieldValue(const QString& key) const;  // as field_access.h reads it; a choice gives its text
    void SetFieldText(const QString& key, const QString& text);  // a text field set as the program sets it
    void SetFieldValue(const QString& key, const QVariant& value);  // a number or a tick
    bool FieldEnabled(const QString& key) const;
    bool FieldReadOnly(const QString& key) const;
    bool FieldMarked(const QString& key) const;  // a date field's red border
    void FocusField(const QString& key);
    // Choosing the service of that id in its list, as the user does.
    void ChooseService(int serviceId);
    QString ButtonText(const QString& key) const;
    // The value editor's group (enabled, title), whether the error panel shows.
    bool ValueGroupEnabled() const;
    QString ValueGroupTitle() const;
    bool ErrorPanelShown() const;
    // The value grid: the current row, choosing a row, a cell's text and whether it is bold.
    int ValueRow() const;
    void ChooseValueRow(int row);

    // The size a new window opens at: room for every layout of its controls.
    QSize sizeHint() const override { return {860, 470}; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void OnActivate() override;

private:
    QTableView* GridValues;
    QGroupBox* GroupValue;
    QLineEdit* EditValue;
    QLineEdit* EditDateStart;
    QLineEdit* EditDateEnd;
    QPushButton* ButtonAddValue;
    QPushButton* ButtonEditValue;
    QPushButton* ButtonSaveValue;
    QPushButton* ButtonDeleteValue;
    QGroupBox* GroupProperties;
    QLineEdit* EditAlias;
    QLineEdit* EditName;
    QComboBox* ComboService;
    QPushButton* ButtonClearService;
    QComboBox* ComboMeasure;
    QPushButton* ButtonClearMeasure;
    QSpinBox* SpinLen;
    QSpinBox* SpinDec;
    QCheckBox* CheckNds;
    QWidget* PanelError;
    QLabel* LabelError;
    QPushButton* ButtonSave;
    QPushButton* ButtonClose;

    void LoadLookups();
    void ReloadValues(qint64 selectId);
    void FillGrid();
    QVariant ValueCellData(int row, int column, int role) const;
    void ShowCurrentRow();
    int CurrentRow() const;
    void ValueButtons();
    void CheckValueList();
    void SetValueDecimals();
    void MarkDateField(QLineEdit* field, bool blankIsValid);
    void UpdateSaveEnabled();
    // Reads a date field: false (after the boxes) when its text is no date; Date 0 for a blank field.
    bool ReadDateField(QLineEdit* field, double& date);
    double ValueTyped() const;
    void ShowValue(double value);
    TTariffRecord RecordOfFields() const;
    QWidget* FieldOf(const QString& key) const;

    TDbSession& dm_;
    TTariffStore store_;
    QString callerName_;
    editor::TRecordMode mode_ = editor::TRecordMode::Edit;
    qint64 id_ = 0;
    TAccess access_;
    TPriceValues values_;
    TRowsModel valueRows_;
    bool quietRow_ = false;  // the current row is being set by the program, not chosen
    int countAtOpening_ = 0;
    bool newValue_ = false;
    // The stored keys of the look-ups: kept when the key is not in the look-up's list (as a tariff of no charged
    // service), changed by a choice or cleared (-1) by "Очистить".
    int serviceKey_ = -1;
    int measureKey_ = -1;
};

// Registers the window under "tariffeditor" (arguments CallerName, Id, Mode and Execute, whose Access gives the
// rights) with the window factory.
void RegisterTariffEditor(WindowFactory& factory, TDbSession& dm);
