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
#include <QSet>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTextBrowser;
class QToolButton;
class TDMform;
class TForm1;

class TFormSet : public TWorkWindow {
    Q_OBJECT
public:
    TFormSet(TForm1& form, TDMform& dm, QWidget* parent = nullptr);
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

    // ---- controls, by page
    QTabWidget* PageControl;
    // Common
    QLineEdit* EditWorkMonth;
    QLineEdit* EditName;
    QLineEdit* EditFioHead;
    QLineEdit* EditPosHead;
    QLineEdit* EditFioAccGen;
    QLineEdit* EditFioCashier;
    QLineEdit* EditKindActiv;
    QLineEdit* EditTypeOwn;
    QLineEdit* EditPhone;
    QLineEdit* EditFioPassport;
    QComboBox* ComboTypeOrg;
    QCheckBox* CheckAskExit;
    QComboBox* ComboStartTable;
    // Address
    QLineEdit* EditZipCode;
    QLineEdit* EditCodeReg;
    QLineEdit* EditRegion;
    QLineEdit* EditDistrict;
    QLineEdit* EditCity;
    QLineEdit* EditStreet;
    QLineEdit* EditHouse;
    QLineEdit* EditHouseAlpha;
    QLineEdit* EditFlat;
    QComboBox* ComboOlson;
    QLineEdit* EditAddres;
    QLineEdit* EditOktmo;
    QLineEdit* EditCodSubs;
    QLineEdit* EditCodLgot;
    QLineEdit* EditSberServ;
    // View
    QComboBox* ComboIcoMainPanel;
    QComboBox* ComboIcoPanel;
    QComboBox* ComboTabStyle;
    QComboBox* ComboTabPlace;
    QComboBox* ComboTabPlaceHV;
    QSpinBox* SpinTabWidth;
    QSpinBox* SpinPanelHeight;
    QCheckBox* CheckBoldTab;
    QCheckBox* CheckTabDragging;
    QCheckBox* CheckSoftCorners;
    QToolButton* ButtonSelectedColor;
    QCheckBox* CheckCloseButton;
    QComboBox* ComboHintStyle;
    QComboBox* ComboHintCorner;
    QToolButton* ButtonHintColor;
    QCheckBox* CheckWinMax;
    // Report
    QRadioButton* RadioWord;
    QRadioButton* RadioExcel;
    QLabel* LabelOfficePicture;
    QCheckBox* CheckSkipEmpty;
    QSpinBox* SpinF3MonthPlat;
    QSpinBox* SpinF3MonthPu;
    QCheckBox* CheckPeniStart;
    QCheckBox* CheckPeniNac;
    QCheckBox* CheckPeniPay;
    QCheckBox* CheckCF3Result;
    // Payment
    QCheckBox* CheckTicket;
    QCheckBox* CheckPayInfo;
    QComboBox* ComboPayWorkMode;
    QSpinBox* SpinCashNumber;
    QComboBox* ComboTypeDate;
    QLineEdit* EditReport;
    QToolButton* ButtonReport;
    // KKM
    QCheckBox* CheckKkmOn;
    QRadioButton* RadioPortMode;
    QRadioButton* RadioDriverMode;
    QGroupBox* GroupPort;
    QGroupBox* GroupDriver;
    QComboBox* ComboPortType;
    QSpinBox* SpinComPort;
    QComboBox* ComboBaud;
    QSpinBox* SpinPortTimeout;
    QComboBox* ComboProducer;
    QLineEdit* EditDriver;
    QLineEdit* EditDevice;
    QLineEdit* EditDeviceDateTime;
    QSpinBox* SpinTax1;
    QCheckBox* CheckWriteOper;
    QPushButton* ButtonDriver;
    QPushButton* ButtonStatus;
    // Penalty
    QSpinBox* SpinMonPeni;
    QSpinBox* SpinDayPeni;
    QTextBrowser* RichPenalty;
    // Buttons
    QPushButton* BitBtnOk;
    QPushButton* BitBtnHelp;
    QPushButton* BitBtnCancel;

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

    TForm1& form_;
    TDMform& dm_;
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
};
