// The report dialog: the record editor window built from a report's dialog (`reports`.`dialog1`) instead of an
// edit form. It restores the values the user entered last time, runs the report's OnActive script, and on its run
// button (BITBTN1) puts the dialog's values into the script variables and runs the report (TEditReportRun);
// BITBTN2 asks a running report to stop (the question comes at the next record) and otherwise closes the window.
// The output button at the bottom chooses Excel or rich text and opens the last result; a button whose function
// is "LastReport" does the latter too. A status strip shows the run's progress, its elapsed time and "Done...".
//
// Opened by the record editor's opener for kind "report" (the command dispatcher and the launcher windows open
// reports so); registered under "editreport" with the editor's arguments.
#pragma once

#include "reports/edit_report_run.h"
#include "windows/edit_window.h"

#include <QElapsedTimer>
#include <QPointer>

class QLabel;
class QProgressBar;
class QToolButton;
class QAction;
class TFrameDate;
class TFrameKey;
class QComboBox;
class WindowFactory;

class TFormEditReport : public TFormEditN, public TReportWindow {
    Q_OBJECT
public:
    explicit TFormEditReport(TDMform& dm, QWidget* parent = nullptr);
    ~TFormEditReport() override;

    // ---- commands
    // The run button: false when the run did not produce its output (the message was shown).
    bool RunReport();
    // Opens the last result of the current output kind; false with "File not found!" when there is none.
    bool OpenLastReport();
    // The output menu: Excel (true) or rich text.
    void ChooseOutput(bool excel);

    // ---- what tests look at and set
    const TEditReportDef& Definition() const { return def_; }
    TEditReportRun& Runner() { return *run_; }
    bool ExcelOutput() const { return excel_; }
    bool ExcelResult() const { return excelResult_; }
    bool Running() const { return running_; }
    void RequestStop() { stop_ = true; }
    double PeriodStart() const { return date1_; }
    double PeriodEnd() const { return date2_; }
    QString DoneText() const;
    QAction* ExcelAction() const { return excelAction_; }
    QAction* WordAction() const { return wordAction_; }
    QAction* LastReportAction() const { return lastAction_; }
    // The dialog values as they are saved.
    QList<TDialogValue> DialogValues();
    QString ValuesFile() const { return DialogValuesFile(def_.Id); }

    // ---- TReportWindow
    void ProgressOn(unsigned max) override;
    void SetPartsComplete(unsigned index) override;
    void ShowTimeInfo() override;
    void ProcessMessages() override;

protected:
    bool AcceptsReports() const override { return true; }
    bool ReadFormDescription() override;
    ModelResult<void> ReadRecord() override { return {}; }
    void DeclareVariables() override;
    void FillControls() override;
    void BitBtn1Click() override { RunReport(); }
    void BitBtn2Click() override;
    void LastReportClick() override { OpenLastReport(); }
    QStringList SortChoiceItems() const override { return SortChoices(def_.Columns); }
    bool ScrollsWhenSmall() const override { return true; }
    void PlaceClient(QSize area) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void RestoreValues();
    void StartingValues();
    void RunOnActive();
    void ValuesIntoVariables();
    void SaveValues();
    void ProgressOff();
    void UpdateOutputMenu();
    TFrameDate* PeriodFrame() const;
    TFrameKey* KeyFrame() const;
    QComboBox* SortChooser() const;
    QStringList ProcedureText();

    TEditReportDef def_;
    std::unique_ptr<TEditReportRun> run_;
    QString fixedList_;
    bool excel_ = false;
    bool excelResult_ = false;
    bool running_ = false;
    bool stop_ = false;
    double date1_ = 0, date2_ = 0;
    QString lastExcel_;
    QWidget* status_ = nullptr;
    QLabel* pane_ = nullptr;
    QLabel* timeLabel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QToolButton* output_ = nullptr;
    QAction* excelAction_ = nullptr;
    QAction* wordAction_ = nullptr;
    QAction* lastAction_ = nullptr;
    QElapsedTimer clock_;
    bool progressShown_ = false;
};

// Registers the report dialog under "editreport" (the editor's arguments "Execute", "Id", "Mode").
void RegisterEditReportWindow(WindowFactory& factory, TDMform& dm);
