// The meter list window: the meters of one personal account (kind "flat") or house (any other kind) with the
// readings of the selected meter, an entry panel that adds and corrects readings as values or as volumes, and the
// commands that open the meter parameters and the meter report. Its decisions live in TMeterListModel.
#pragma once

#include "billing/meter_list_model.h"
#include "shell/work_window.h"

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QSplitter;
class QTableView;
class QToolBar;
class TDbSession;
class TDatasetModel;

class TFormCount : public TWorkWindow {
    Q_OBJECT
public:
    explicit TFormCount(TDbSession& dm, QWidget* parent = nullptr);
    ~TFormCount() override;

    // Kind "flat" or "house", the user's rights for the command, the owner (account or house id). Loads the lists
    // and shows the window in the main window.
    void Execute(const QString& kind, const TAccess& access, qint64 ownerId);

    TMeterListModel& Model() { return model_; }
    QSize sizeHint() const override { return {1040, 640}; }

    // ---- commands (the buttons and keys)
    void NewMeter();
    void EditMeter();
    void DeleteMeter();
    void OpenReport();
    void MoveUp();
    void MoveDown();
    void AddReading();
    void EditReading();
    void DeleteReading();
    // OK of the entry panel; true when a reading was saved.
    bool SaveReading();
    void CancelEntry();
    void SetInputMode(int mode);
    // The data-changed mark of the data module is taken here: the meter list is read again and the changed
    // meter selected.
    void OnActivate() override;

    // ---- for tests: the rows of the two grids, their current rows, a reading cell's text and choosing a row
    // (as a click does); the entry panel's fields by key ("value", "volume", "date"): their text, whether they can
    // be typed into, and typing a value (as a user does); the archive box; the commands' states by key ("new",
    // "edit", "delete", "up", "down", "addreading", "editreading", "deletereading", "ok").
    int MeterRows() const;
    int ReadingRows() const;
    int MeterRow() const;
    int ReadingRow() const;
    QString ReadingCell(int row, int column) const;
    void ChooseMeterRow(int row);
    void ChooseReadingRow(int row);
    QString FieldText(const QString& key) const;
    bool FieldEnabled(const QString& key) const;
    void TypeValue(const QString& text);
    // Typing into the field of the input mode (the value, or the volume in volume mode).
    void TypeEntry(const QString& text);
    bool ByVolume() const;
    bool ArchiveEnabled() const;
    void ShowArchive(bool on);
    bool CommandEnabled(const QString& key) const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A refused change of the lists in a plain box; Shown runs when it was written.
    void ShowWritten(const ModelResult<>& written, const std::function<void()>& shown);
    bool Confirmed(const ModelResult<TMeterListModel::TQuestion>& asked);
    // ---- controls
    QToolBar* MeterBar = nullptr;
    QAction* ActNew = nullptr;
    QAction* ActEdit = nullptr;
    QAction* ActDelete = nullptr;
    QAction* ActReport = nullptr;
    QAction* ActUp = nullptr;
    QAction* ActDown = nullptr;
    QTableView* MeterGrid = nullptr;
    QToolBar* ReadingBar = nullptr;
    QAction* ActAddReading = nullptr;
    QAction* ActEditReading = nullptr;
    QAction* ActDeleteReading = nullptr;
    QTableView* ReadingGrid = nullptr;
    QWidget* PanelEntry = nullptr;
    QFrame* PanelOverdue = nullptr;
    QGroupBox* GroupDate = nullptr;
    QSpinBox* SpinYear = nullptr;
    QComboBox* ComboMonth = nullptr;
    QLineEdit* EditDate = nullptr;
    QRadioButton* RadioValue = nullptr;
    QRadioButton* RadioVolume = nullptr;
    QLineEdit* EditValue = nullptr;
    QLineEdit* EditVolume = nullptr;
    QLineEdit* EditNote = nullptr;
    QPushButton* ButtonOk = nullptr;
    QPushButton* ButtonHelp = nullptr;
    QPushButton* ButtonCancel = nullptr;
    QCheckBox* CheckArchive = nullptr;

    void BuildControls();
    void ShowMeters(qint64 selectId);
    void OnMeterRowChanged(int row);
    void OnReadingRowChanged(int row);
    void ShowReadings();
    void ShowCurrentReading();
    void SetButtons();
    void SetOkLook(const QString& caption, bool bold);
    void EnableEntry(bool on);
    void OnMonthChosen();
    void OnValueEdited();
    void OnVolumeEdited();
    QLineEdit* ModeField() const;
    QString Caption() const;
    QLineEdit* TextField(const QString& key) const;

    TDbSession& dm_;
    TMeterListModel model_;
    TDatasetModel* meterModel_ = nullptr;
    TDatasetModel* readingModel_ = nullptr;
    bool loaded_ = false;
};
