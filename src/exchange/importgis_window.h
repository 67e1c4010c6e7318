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

    QComboBox* cbTypeOrg_;
    QSpinBox* JvSpinEditYear_;
    QComboBox* ComboBoxMonth_;
    QComboBox* DBLookupComboBoxOrg_;
    QComboBox* cbKapRem_;
    QComboBox* USLUGA_;
    QTabWidget* RzPageControl1_;
    QListWidget* JvListBoxOut_;
    QLineEdit* JvDirectoryEditOut_;
    QPushButton* BitBtn1_;
    QPushButton* BitBtnClose_;
    QPushButton* BitBtnTemplate_;
    QPushButton* BitBtn2_;
    QComboBox* cbPD_;
    QLabel* LabelPD_;
    QComboBox* cbLS_;
    QLabel* LabelLS_;
    QCheckBox* CheckBoxNew_;
    QCheckBox* cbRas_;
    QCheckBox* cbCount_;
    QLabel* LabelVer_;
    TFrameKey* FrameKey1_;
    QSpinBox* JvSpinEditPD_;
    QCheckBox* cbNoServNul_;
    QCheckBox* cbMOP_;
    QCheckBox* cbPayIns_;
    QCheckBox* cbAllPay_;
    QCheckBox* cbPr1_;
    QCheckBox* cbKol_;
    QLineEdit* JvFilenameEditIn_;
    QListWidget* JvListBox1_;
    QStatusBar* StatusBar1_;
    QProgressBar* Progress_;
    QLabel* StatusText_;
};

// Registers the exchange window under "importgis" (one window; a second request brings it forward).
void RegisterExchangeWindows(WindowFactory& factory, TDMform& dm);
