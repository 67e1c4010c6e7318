// The exchange window: the organisation and the export month, the template list with the output folder and the
// export options, the import page, the options page with the key frame, and the status bar that holds the progress
// during a run. Its state and decisions are the model's.
#pragma once

#include "exchange/importgis_model.h"
#include "shell/work_window.h"
#include "windows/key_frame.h"

#include <QVariant>

#include <memory>

class QCheckBox;
class WindowFactory;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class TChargeCalculator;
class TDbSession;
class TRegisters;

class TFormImportGIS : public TWorkWindow, public TPickedHousesTarget {
    Q_OBJECT
public:
    // The session, its registers and the slot of the charge calculation the script engine installs (read at
    // each use).
    TFormImportGIS(TDbSession& dm, TRegisters& registers, TChargeCalculator* const* charges, QWidget* parent = nullptr);
    ~TFormImportGIS() override;

    // Prepares the window from the settings and the base and gives it its tab.
    bool Execute();

    exchange::ImportGisModel& Model() { return model_; }
    // The choices of the controls as a run takes them.
    exchange::TGisOptions Options() const;
    // "Ok": runs the export of the selected template.
    void RunExport();
    // The run of Ok with the options given: the model's run, then what it ends with shown in order. False when it
    // stopped before an export or failed.
    bool RunWith(const exchange::TGisOptions& options);
    // "Продолжить": imports a result workbook with the selected reader.
    void RunImport();
    // "Принять шаблон ПД": accepts a payment-document template and refreshes the list.
    void AcceptTemplate();

    void SetPendingHouses(const QString& pickedHouses) override;
    void OnActivate() override;

    // ---- for tests. The controls of the options by what they set in a run (TGisOptions and its setup): "Year",
    // "Month" (the month box's row, January 0), "OutputFolder", "MaxPd", "VarKr", "ServKr", "NoServNul", "GisMop",
    // "GisPayIns", "GisAllPay", "OnlyNew", "OnlyCalculated", "CountMeters", "TenantColumn", "ResidentsColumn",
    // "ReceiptKind", "AccountType". Read and set as field_access.h does; a choice's text and item data, and the
    // item of that data chosen (false when the box has none).
    QVariant FieldValue(const QString& key) const;
    void SetFieldValue(const QString& key, const QVariant& value);
    bool FieldEnabled(const QString& key) const;
    QString ChoiceText(const QString& key) const;
    QVariant ChoiceData(const QString& key) const;
    bool ChooseData(const QString& key, const QVariant& data);
    // The template list's items and the row selected; the items of the template download button's menu.
    const QStringList& TemplateItems() const { return model_.Templates; }
    int TemplateRow() const;
    void SelectTemplate(int row);
    QStringList TemplateMenuItems() const;
    // The import page: the reader selected, "Продолжить" clicked and enabled.
    void SelectReader(int row);
    void ClickContinue();
    bool ContinueEnabled() const;
    // "Ok" clicked and enabled.
    void ClickOk();
    bool OkEnabled() const;
    // The pages shown one at a time; the status bar's text and whether its progress shows.
    int PageCount() const;
    void ShowPage(int index);
    QString StatusText() const;
    bool ProgressShown() const;

private:
    void BuildControls();
    void FillControls();
    void KapRemChanged();
    void UpdateOk();
    QWidget* FieldOf(const QString& key) const;

    TDbSession& dm_;
    exchange::ImportGisModel model_;
    QString pendingHouses_;

    QComboBox* orgTypeCombo_;
    QSpinBox* yearSpin_;
    QComboBox* monthCombo_;
    QComboBox* orgCombo_;
    QComboBox* capitalRepairCombo_;
    QComboBox* capitalRepairServiceCombo_;
    QTabWidget* pages_;
    QListView* templateList_;
    QLineEdit* outputFolderEdit_;
    QPushButton* okButton_;
    QPushButton* closeButton_;
    QPushButton* downloadTemplateButton_;
    QPushButton* acceptTemplateButton_;
    QComboBox* documentKindCombo_;
    QLabel* documentKindLabel_;
    QComboBox* accountKindCombo_;
    QLabel* accountKindLabel_;
    QCheckBox* onlyNewCheck_;
    QCheckBox* onlyChargedHousesCheck_;
    QCheckBox* computeMeterDataCheck_;
    QLabel* versionLabel_;
    TFrameKey* keyFrame_;
    QSpinBox* maxDocumentsSpin_;
    QCheckBox* skipZeroChargesCheck_;
    QCheckBox* commonPropertyLineCheck_;
    QCheckBox* paymentsInTotalCheck_;
    QCheckBox* allPaymentsCheck_;
    QCheckBox* tenantColumnCheck_;
    QCheckBox* residentsColumnCheck_;
    QLineEdit* inputFileEdit_;
    QListView* importList_;
    TTextListModel importKinds_;
    QPushButton* continueButton_;
    QStatusBar* statusBar_;
    QProgressBar* progress_;
    QLabel* statusText_;
};

// Registers the exchange window under "importgis" (one window; a second request brings it forward).
void RegisterExchangeWindows(WindowFactory& factory, TDbSession& dm, TRegisters& registers,
                             TChargeCalculator* const* charges);
