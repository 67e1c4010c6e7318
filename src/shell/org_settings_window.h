// The options window "Options": the organisation's settings (the `setup` row, partly mirrored into `constant`)
// and the workstation's settings (the settings block) on the pages Common, Address, View, Report, Payment, KKM and
// Penalty. Changes on the View page show at once on the main window's tab strip; everything is stored only by OK.
//
// OK writes the `setup` row in one UPDATE and, in the same transaction, the `constant` rows of the controls the
// user changed after the window was loaded. When that fails the window says so, keeps nothing of the save and
// stays open with the user's input.
//
// The fiscal-register buttons reach the register layer through the window factory: "kkm.driverproperties" shows
// the driver's settings dialog and "kkm.status" asks the register for its state, both with the arguments
// "driver" (the driver name), "type" (the producer: 0 АТОЛ, 1 Штрих-М, 2 test mode) and "target" (this window,
// whose ShowDeviceStatus the status query calls with the device and date-time texts); "kkm.testmodeinfo" gives
// the test mode's text the same way. The receipt report is picked in the object browser, opened as "adminbrowser"
// with "Kind" = "reports", "Locate" = the current alias, "Caller" = "FormSet" and "Target" = the report edit,
// into whose text the browser puts the report's name and into whose property "id" the report's id.
#pragma once

#include "shell/org_settings.h"
#include "shell/work_window.h"

#include <QColor>
#include <QHash>
#include <QSet>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTextBrowser;
class QToolButton;
class TDbSession;
class TForm1;

class TFormSet : public TWorkWindow {
    Q_OBJECT
public:
    TFormSet(TForm1& form, TDbSession& dm, QWidget* parent = nullptr);
    ~TFormSet() override;

    // Loads the settings, shows page Page and puts the window into the work area.
    void Execute(int page = 0);
    // OK: stores everything and closes; false (the window stays open) when the database refused the save.
    bool OkClick();
    // The first field whose text or number does not fit its `setup` column: refused by its label with the page
    // brought forward; true when one was.
    bool CapacityRefused();

    // The values of the UPDATE as the controls hold them now.
    TSetupValues CollectSetupValues() const;
    // The changed constants with their control's text, in the order of SetupConstants().
    std::vector<std::pair<QString, QString>> ChangedConstants() const;

    // The register state the status query found (called by the register layer through the factory).
    Q_INVOKABLE void ShowDeviceStatus(const QString& device, const QString& dateTime);

    // Chooses a colour (tests answer it); empty: the standard colour dialog.
    std::function<QColor(const QColor&)> ChooseColor;

    // ---- for tests: the fields by their keys (the `setup` column, or the settings-block key; "device" and
    // "devicedatetime" for the register's answer). A text is typed over, a choice is its row, a tick its state.
    QVariant FieldValue(const QString& key) const;
    void SetFieldValue(const QString& key, const QVariant& value);
    bool FieldEnabled(const QString& key) const;
    int PageCount() const;
    void ShowPage(int page);
    // The buttons, as a click on them.
    void PressDriver();
    void PressStatus();
    void PressCancel();
    void PickSelectedColor();
    // Whether OK can be pressed (the buttons wait while the register answers).
    bool OkEnabled() const;
    bool StatusEnabled() const;

private:
    void ShowRefusal(QWidget* field, const QString& refusal);
    void BuildCommonPage();
    void BuildAddressPage();
    void BuildViewPage();
    void BuildReportPage();
    void BuildPaymentPage();
    void BuildKkmPage();
    void BuildPenaltyPage();
    void ConnectChangeMarks();
    void ConnectPreview();
    void LoadSettingsBlock();
    bool LoadSetupRow();
    void StoreSettingsBlock();
    void AfterSave();
    void RestoreOnClose();

    void TabPlaceChosen(int choice);
    void UpdatePlaceControls(int choice);
    void ApplyTabShow(bool withHeight);
    void ProducerChosen(int producer);
    void KkmOnClicked(bool on);
    void UpdateOfficePicture();
    void UpdateHintCorner();
    void PickColor(QToolButton* button, int& stored, bool preview);
    void ShowColor(QToolButton* button, int stored);
    void RunDriverCommand(const QString& name);
    void SetDriverButtonsEnabled(bool on);
    void MarkChanged(const QString& alias);
    // The field of a key, kept for loading, saving and the tests.
    template <typename W>
    W* Keyed(const QString& key, W* field) {
        fields_.insert(key, field);
        return field;
    }
    QLineEdit* TextField(const QString& key) const;
    QComboBox* ChoiceField(const QString& key) const;

    TForm1& form_;
    TDbSession& dm_;
    bool loaded_ = false;
    QSet<QString> changed_;  // aliases of the constants whose control changed after loading
    // Values kept from loading: written back unchanged, or where a control shows no choice.
    int storedTabPlace_ = 0;
    int storedHintCorner_ = 0;
    int selectedColor_ = 0;
    int hintColor_ = 0;
    QString storedOlson_;
    QString reportId_;
    int keptKkmType_ = 0;
    QMap<QString, int> hiddenColumns_;  // the settings without a control on any shown page

    // Every field by its key; those of the Common and Address pages only here (they are built from a table).
    QHash<QString, QWidget*> fields_;
    QTabWidget* pages_;
    // View
    QComboBox* iconMainCombo_;
    QComboBox* iconPanelCombo_;
    QComboBox* tabStyleCombo_;
    QComboBox* tabPlaceCombo_;
    QComboBox* tabDirectionCombo_;
    QSpinBox* tabWidthSpin_;
    QSpinBox* panelHeightSpin_;
    QCheckBox* boldTabTick_;
    QCheckBox* tabDraggingTick_;
    QCheckBox* softCornersTick_;
    QToolButton* selectedColorButton_;
    QCheckBox* closeButtonTick_;
    QComboBox* hintStyleCombo_;
    QComboBox* hintCornerCombo_;
    QToolButton* hintColorButton_;
    QCheckBox* winMaxTick_;
    // Report
    QRadioButton* wordRadio_;
    QRadioButton* excelRadio_;
    QLabel* officePicture_;
    QCheckBox* skipEmptyTick_;
    QSpinBox* f3PaymentsSpin_;
    QSpinBox* f3MetersSpin_;
    QCheckBox* peniStartTick_;
    QCheckBox* peniChargedTick_;
    QCheckBox* peniPaidTick_;
    QCheckBox* f3TotalTick_;
    // Payment
    QCheckBox* ticketTick_;
    QCheckBox* payInfoTick_;
    QComboBox* payModeCombo_;
    QSpinBox* cashNumberSpin_;
    QComboBox* payDateCombo_;
    QLineEdit* reportEdit_;
    QToolButton* reportButton_;
    // KKM
    QCheckBox* kkmOnTick_;
    QRadioButton* portModeRadio_;
    QRadioButton* driverModeRadio_;
    QGroupBox* portGroup_;
    QGroupBox* driverGroup_;
    QComboBox* portTypeCombo_;
    QSpinBox* comPortSpin_;
    QComboBox* baudCombo_;
    QSpinBox* portTimeoutSpin_;
    QComboBox* producerCombo_;
    QLineEdit* driverEdit_;
    QLineEdit* deviceEdit_;
    QLineEdit* deviceTimeEdit_;
    QSpinBox* tax1Spin_;
    QCheckBox* writeOperTick_;
    QPushButton* driverButton_;
    QPushButton* statusButton_;
    // Penalty
    QSpinBox* monPeniSpin_;
    QSpinBox* dayPeniSpin_;
    QTextBrowser* penaltyText_;
    // Buttons
    QPushButton* okButton_;
    QPushButton* helpButton_;
    QPushButton* cancelButton_;
};
