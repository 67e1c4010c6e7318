// The exchange window: the organisation and the export month, the template list with the output folder and the
// export options, the import page, the options page with the key frame, and the status bar that holds the progress
// during a run. Its state and decisions are the model's.
#pragma once

#include "exchange/importgis_model.h"
#include "shell/work_window.h"
#include "windows/key_frame.h"

#include <memory>

class QCheckBox;
class WindowFactory;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QSpinBox;
class QStatusBar;
class QTabWidget;
class TDMform;

class TFormImportGIS : public TWorkWindow, public TPickedHousesTarget {
    Q_OBJECT
public:
    explicit TFormImportGIS(TDMform& dm, QWidget* parent = nullptr);
    ~TFormImportGIS() override;

    // Prepares the window from the settings and the base and gives it its tab.
    bool Execute();

    exchange::ImportGisModel& Model() { return model_; }
    // The choices of the controls as a run takes them.
    exchange::TGisOptions Options() const;
    // "Ok": runs the export of the selected template.
    void RunExport();
    // "Продолжить": imports a result workbook with the selected reader.
    void RunImport();
    // "Принять шаблон ПД": accepts a payment-document template and refreshes the list.
    void AcceptTemplate();

    void SetPendingHouses(const QString& pickedHouses) override;
    void OnActivate() override;

private:
    void BuildControls();
    void FillControls();
    void KapRemChanged();
    void UpdateOk();

    TDMform& dm_;
    exchange::ImportGisModel model_;
    QString pendingHouses_;

    QComboBox* orgTypeCombo_;
    QSpinBox* yearSpin_;
    QComboBox* monthCombo_;
    QComboBox* orgCombo_;
    QComboBox* capitalRepairCombo_;
    QComboBox* capitalRepairServiceCombo_;
    QTabWidget* pages_;
    QListWidget* templateList_;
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
    QListWidget* importList_;
    QPushButton* continueButton_;
    QStatusBar* statusBar_;
    QProgressBar* progress_;
    QLabel* statusText_;
};

// Registers the exchange window under "importgis" (one window; a second request brings it forward).
void RegisterExchangeWindows(WindowFactory& factory, TDMform& dm);
